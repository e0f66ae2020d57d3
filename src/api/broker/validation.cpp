// The checks a broker record passes before it is used. Each runs its rules
// in a fixed order and reports the first failure.
#include "api/broker/activation.h"
#include "api/broker/status.h"

namespace vyn::broker {
namespace {

// Tests length only, so a value of one blank passes. The default-constructed error returned at the
// end means success and converts to false, which is what lets callers chain these checks with `if
// (Error err = ...)`.
errors::Error NotEmpty(const std::string& value, std::string_view argument) {
  if (value.empty()) return errors::NewErrInvalidArgument(std::string(argument), "can not be empty");
  return {};
}

// A present record whose own rules fail is reported under `argument` with
// that failure's text as the reason; an absent one is not checked.
template <class R>
errors::Error IfPresentValid(const R* record, std::string_view argument) {
  // Absence counts as success here, so a record that must be present cannot rely on this helper.
  if (!record) return {};
  // Only the text of the inner failure is carried over; the result is a new invalid-argument error
  // naming the outer field.
  if (errors::Error err = record->Validate()) return errors::NewErrInvalidArgument(std::string(argument), err.Text());
  return {};
}

}  // namespace

// Score and Deadline are not looked at, so an option with both at zero passes if the other fields
// do.
errors::Error DownlinkOption::Validate() const {
  if (errors::Error err = NotEmpty(Identifier, "Identifier")) return err;
  if (errors::Error err = NotEmpty(GatewayID, "GatewayID")) return err;
  if (errors::Error err = api::NotNilAndValid(ProtocolConfiguration, "ProtocolConfiguration")) return err;
  return api::NotNilAndValid(GatewayConfiguration, "GatewayConfiguration");
}

// AppID, DevID, the EUIs, the downlink options and the trace play no part in the result, so an
// uplink with no application or device set can pass.
errors::Error UplinkMessage::Validate() const {
  if (errors::Error err = api::NotNilAndValid(ProtocolMetadata, "ProtocolMetadata")) return err;
  if (errors::Error err = api::NotNilAndValid(GatewayMetadata, "GatewayMetadata")) return err;
  return IfPresentValid(Message.get(), "Message");
}

// When both IDs are bad, DevID is the one reported, because it is checked first. DownlinkOption
// goes through the not-nil check, unlike Message, which may be absent.
errors::Error DownlinkMessage::Validate() const {
  if (errors::Error err = api::NotEmptyAndValidID(DevID, "DevID")) return err;
  if (errors::Error err = api::NotEmptyAndValidID(AppID, "AppID")) return err;
  if (errors::Error err = api::NotNilAndValid(DownlinkOption.get(), "DownlinkOption")) return err;
  return IfPresentValid(Message.get(), "Message");
}

// Here AppID comes before DevID, so with both bad the error names AppID, the reverse of
// DownlinkMessage. ResponseTemplate may be absent.
errors::Error DeduplicatedUplinkMessage::Validate() const {
  if (errors::Error err = api::NotEmptyAndValidID(AppID, "AppID")) return err;
  if (errors::Error err = api::NotEmptyAndValidID(DevID, "DevID")) return err;
  if (errors::Error err = api::NotNilAndValid(ProtocolMetadata, "ProtocolMetadata")) return err;
  if (errors::Error err = IfPresentValid(ResponseTemplate.get(), "ResponseTemplate")) return err;
  return IfPresentValid(Message.get(), "Message");
}

// ActivationMetadata is held by pointer yet is required, so it takes the not-nil check instead of
// IfPresentValid.
errors::Error DeviceActivationRequest::Validate() const {
  if (errors::Error err = api::NotNilAndValid(ProtocolMetadata, "ProtocolMetadata")) return err;
  if (errors::Error err = api::NotNilAndValid(GatewayMetadata, "GatewayMetadata")) return err;
  if (errors::Error err = api::NotNilAndValid(ActivationMetadata.get(), "ActivationMetadata")) return err;
  return IfPresentValid(Message.get(), "Message");
}

// Gateway and activation metadata are not examined, unlike in DeviceActivationRequest.
errors::Error DeduplicatedDeviceActivationRequest::Validate() const {
  if (errors::Error err = api::NotNilAndValid(ProtocolMetadata, "ProtocolMetadata")) return err;
  return IfPresentValid(Message.get(), "Message");
}

// AppID must satisfy the ID rules, while HandlerID need only be non-empty.
errors::Error ApplicationHandlerRegistration::Validate() const {
  if (errors::Error err = api::NotEmptyAndValidID(AppID, "AppID")) return err;
  return NotEmpty(HandlerID, "HandlerID");
}

}  // namespace vyn::broker
