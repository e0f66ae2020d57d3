// The publications of DefaultClient: one record as JSON on its topic, and
// the decoded fields of an uplink spread over one topic each.
#include <mutex>
#include <type_traits>
#include <variant>

#include "common/format/format.h"
#include "core/types/records_json.h"
#include "mqtt/default_client.h"
#include "mqtt/topics.h"

namespace vyn::mqtt {
namespace {

Result<std::string> EncodeValue(const nlohmann::json& value) {
  json::Writer w(types::kRecordEscapes);
  w.Value(value);
  if (w.error()) return w.error();
  return w.Text();
}

Result<std::string> Encode(const EventValue& data) {
  return std::visit(
      [](const auto& v) -> Result<std::string> {
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, nlohmann::json>) {
          return EncodeValue(v);
        } else {
          return types::MarshalJSON(v);
        }
      },
      data);
}

errors::Error MarshalError(const errors::Error& err) {
  return errors::New(format::Sprintf("Unable to marshal the message payload: %s", err));
}

// Every field and nested field under its path ("gps", "gps/lat"); objects
// are stored as a whole and entered, lists are not entered.
void Flatten(const std::string& parent, const nlohmann::json& object,
             std::map<std::string, nlohmann::json>& out) {
  for (const auto& [key, value] : object.items()) {
    std::string path = parent.empty() ? key : parent + "/" + key;
    out[path] = value;
    if (value.is_object()) Flatten(path, value, out);
  }
}

// The aggregate of several publications: complete when all are, with the
// error of the last failed one in the order they were made.
struct FieldPublications {
  explicit FieldPublications(size_t n) : errors(n), left(n) {}
  std::mutex mu;
  std::vector<errors::Error> errors;
  size_t left;
  std::shared_ptr<CompletionToken> token = std::make_shared<CompletionToken>();
};

}  // namespace

TokenPtr DefaultClient::PublishUplink(const types::UplinkMessage& message) {
  Result<std::string> body = types::MarshalJSON(message);
  if (!body.ok()) return std::make_shared<SimpleToken>(MarshalError(body.error()));
  return Publish(DeviceTopic{message.AppID, message.DevID, kUplink, ""}.String(), *body);
}

TokenPtr DefaultClient::PublishDownlink(const types::DownlinkMessage& message) {
  // The topic names the application and the device; the body does not.
  types::DownlinkMessage body_record = message;
  body_record.AppID.clear();
  body_record.DevID.clear();
  Result<std::string> body = types::MarshalJSON(body_record);
  if (!body.ok()) return std::make_shared<SimpleToken>(MarshalError(body.error()));
  return Publish(DeviceTopic{message.AppID, message.DevID, kDownlink, ""}.String(), *body);
}

TokenPtr DefaultClient::PublishDeviceEvent(const std::string& appID, const std::string& devID,
                                           const types::EventType& event, const EventValue& data) {
  Result<std::string> body = Encode(data);
  if (!body.ok()) return std::make_shared<SimpleToken>(MarshalError(body.error()));
  return Publish(DeviceTopic{appID, devID, kDeviceEvents, event.String()}.String(), *body);
}

TokenPtr DefaultClient::PublishAppEvent(const std::string& appID, const types::EventType& event,
                                        const EventValue& data) {
  Result<std::string> body = Encode(data);
  if (!body.ok()) return std::make_shared<SimpleToken>(MarshalError(body.error()));
  return Publish(ApplicationTopic{appID, kAppEvents, event.String()}.String(), *body);
}

TokenPtr DefaultClient::PublishActivation(const types::Activation& activation) {
  Result<std::string> body = types::MarshalJSON(activation);
  if (!body.ok()) return std::make_shared<SimpleToken>(MarshalError(body.error()));
  return Publish(
      DeviceTopic{activation.AppID, activation.DevID, kDeviceEvents, kActivationsEvent.String()}
          .String(),
      *body);
}

TokenPtr DefaultClient::PublishUplinkFields(const std::string& appID, const std::string& devID,
                                            const PayloadFields& fields) {
  std::map<std::string, nlohmann::json> flat;
  for (const auto& [key, value] : fields) {
    flat[key] = value;
    if (value.is_object()) Flatten(key, value, flat);
  }
  std::vector<TokenPtr> tokens;
  for (const auto& [key, value] : flat) {
    DeviceTopic topic{appID, devID, kUplink, key};
    if (!topic.ValidField()) continue;
    // A value that cannot be written goes out with an empty body.
    tokens.push_back(Publish(topic.String(), EncodeValue(value).value_or("")));
  }
  auto all = std::make_shared<FieldPublications>(tokens.size());
  if (tokens.empty()) {
    all->token->Complete({});
    return all->token;
  }
  log::Logger ctx = ctx_;
  for (size_t i = 0; i < tokens.size(); i++) {
    auto done = [all, ctx, i](const errors::Error& err) {
      if (err) ctx->Warnf("mqtt: error publishing uplink fields: %s", err);
      errors::Error last;
      {
        std::lock_guard lock(all->mu);
        all->errors[i] = err;
        if (--all->left > 0) return;
        for (const errors::Error& e : all->errors) {
          if (e) last = e;
        }
      }
      all->token->Complete(last);
    };
    if (auto* pending = dynamic_cast<CompletionToken*>(tokens[i].get())) {
      pending->OnComplete(done);
    } else {
      done(tokens[i]->Error());
    }
  }
  return all->token;
}

}  // namespace vyn::mqtt
