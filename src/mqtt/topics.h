// The topics of application traffic on the MQTT broker. A device topic names
// an application, a device, the kind of traffic and an optional field; an
// application topic names an application, the kind "events" and an optional
// event name. An empty ID stands for every application or device and
// formats as the single-level wildcard:
//
//   DeviceTopic{"app", "dev", kUplink, "a/b"}.String() == "app/devices/dev/up/a/b"
//   DeviceTopic{"", "", kUplink, ""}.String()          == "+/devices/+/up"
//   DeviceTopic{"app", "", kDeviceEvents, ""}.String() == "app/devices/+/events/+"
//   ApplicationTopic{"app", kAppEvents, ""}.String()   == "app/events/#"
//
//   ParseDeviceTopic("app/devices/dev/events/down/acks")
//       -> {"app", "dev", "events", "down/acks"}
//
// Formatting never fails and checks nothing; parsing accepts only
// lower-case IDs and fields of lower-case letters, digits and "/" (device
// topics) or also "-" (application topics), and fails with "Invalid topic
// format". Parsing is a linear scan, so a long topic from the broker costs
// no more than its length.
#pragma once

#include <string>
#include <string_view>

#include "utils/errors/result.h"

namespace vyn::mqtt {

using DeviceTopicType = std::string;
using ApplicationTopicType = std::string;

inline const DeviceTopicType kUplink = "up";
inline const DeviceTopicType kDownlink = "down";
inline const DeviceTopicType kDeviceEvents = "events";
inline const ApplicationTopicType kAppEvents = "events";

struct DeviceTopic {
  std::string AppID;
  std::string DevID;
  DeviceTopicType Type;
  // For "up" a field path of the decoded payload, for "events" the event
  // name; never part of a "down" topic.
  std::string Field;

  // The topic text; "events" without a field takes the field "+".
  std::string String() const;
  // True when Field holds none of "*", "+" and NUL, so that it can be
  // published on.
  bool ValidField() const;

  friend bool operator==(const DeviceTopic&, const DeviceTopic&) = default;
};

struct ApplicationTopic {
  std::string AppID;
  ApplicationTopicType Type;
  // The event name; empty means every event.
  std::string Field;

  // The topic text; "events" without a field takes the field "#".
  std::string String() const;

  friend bool operator==(const ApplicationTopic&, const ApplicationTopic&) = default;
};

// The record of a device topic; "+" IDs become empty, leading and trailing
// "/" of the field are dropped, and a "down" topic keeps no field. Fails
// with "Invalid topic format".
Result<DeviceTopic> ParseDeviceTopic(std::string_view topic);

// The record of an application topic; the tail "/#" gives the field "#".
// Fails with "Invalid topic format".
Result<ApplicationTopic> ParseApplicationTopic(std::string_view topic);

// True when the topic name (no wildcards) matches the subscription filter
// by the MQTT rules: "+" matches one level, a final "#" the parent level
// and any levels below it, and a wildcard in the first level does not
// match a topic that starts with "$".
bool TopicMatches(std::string_view filter, std::string_view topic);

}  // namespace vyn::mqtt
