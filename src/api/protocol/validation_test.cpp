// Validation of the protocol wrappers: which field each reports, how the
// member's failure is nested in the wrapper's, and that the inner rules of
// the LoRaWAN records come through.
#include <gtest/gtest.h>

#include <functional>

#include "api/protocol/protocol.h"
#include "api/validation.h"
#include "utils/errors/gtest.h"

namespace vyn::protocol {
namespace {

// Builds a wrapper whose oneof is set and whose record is present. `emplace` selects the `Member`
// alternative and returns a reference to it, so `LoRaWAN` can be filled in the same statement. `W`
// must be named at the call, since only `Inner` can be deduced from the argument.
template <class W, class Inner>
W Wrap(Inner inner) {
  W w;
  w.Protocol.template emplace<typename W::Member>().LoRaWAN = std::move(inner);
  return w;
}

// Builds the state between an empty oneof and a complete wrapper: the member is selected, but its
// `LoRaWAN` stays unset. A plain `W()` can't test the member's own check for a missing record,
// because the wrapper stops earlier, at the unset oneof.
template <class W>
W AbsentRecord() {
  W w;
  w.Protocol.template emplace<typename W::Member>();
  return w;
}

// Fixes the data rate so that the coding rate alone decides the result: "4/5" passes and "" fails
// with an error about `CodingRate`.
lorawan::Metadata LoRaMetadata(std::string coding_rate) {
  lorawan::Metadata m;
  m.DataRate = "SF7BW125";
  m.CodingRate = std::move(coding_rate);
  return m;
}

// The transmit counterpart of `LoRaMetadata`, with the same two values, so that the same fault can
// be compared in both wrappers.
lorawan::TxConfiguration LoRaTx(std::string coding_rate) {
  lorawan::TxConfiguration t;
  t.DataRate = "SF7BW125";
  t.CodingRate = std::move(coding_rate);
  return t;
}

// The major version is a parameter so that a bad one can be tried on a message that otherwise
// passes. The first `emplace` selects the payload alternative, the second creates the record
// inside it.
lorawan::Message JoinRequest(lorawan::Major major = lorawan::Major::LORAWAN_R1) {
  lorawan::Message m;
  m.MHDR.Major = major;
  m.Payload.emplace<lorawan::Message_JoinRequestPayload>().JoinRequestPayload.emplace();
  return m;
}

// The optional keeps two cases apart: `nullopt` means no key, which is valid, while a key that is
// present but zero is refused.
lorawan::ActivationMetadata Activation(std::optional<types::NwkSKey> key) {
  lorawan::ActivationMetadata a;
  a.NwkSKey = key;
  return a;
}

// One nonzero byte is enough to tell this key from a default `NwkSKey()`, which the table expects
// to be refused as empty.
types::NwkSKey SomeKey() {
  types::NwkSKey k;
  // Sets the first byte to 1; the language zeroes the other fifteen.
  uint8_t bytes[16] = {1};
  (void)k.Unmarshal(bytes);
  return k;
}

// `validate` is a function, so each record is built and checked inside the test loop, under the
// trace that names its case.
struct Case {
  std::string name;
  std::function<errors::Error()> validate;
  std::string want;  // empty: valid
};

// Texts are written out in full because they pin how often an error is wrapped. For receive
// metadata without a coding rate, the record reports `CodingRate`, the member puts `LoRaWAN`
// before it and the wrapper `Protocol`. For transmit settings with the same fault neither level
// adds anything, so the record's text stands alone.
std::vector<Case> Cases() {
  // Holds for the transmit settings too: the wrapper tests for an unset oneof before it reaches
  // the branch that passes a member's error on.
  const std::string empty = "Protocol not valid: can not be empty";
  return {
      // No member: the same error from all four.
      {"Message without member", [] { return Message().Validate(); }, empty},
      {"RxMetadata without member", [] { return RxMetadata().Validate(); }, empty},
      {"TxConfiguration without member", [] { return TxConfiguration().Validate(); }, empty},
      {"ActivationMetadata without member", [] { return ActivationMetadata().Validate(); }, empty},

      // Receive metadata: the member names its field, the wrapper its oneof.
      {"valid receive metadata", [] { return Wrap<RxMetadata>(LoRaMetadata("4/5")).Validate(); }, ""},
      {"receive metadata without coding rate", [] { return Wrap<RxMetadata>(LoRaMetadata("")).Validate(); },
       "Protocol not valid: LoRaWAN not valid: CodingRate not valid: can not be empty"},
      // Transmit settings pass the inner error on unchanged, twice.
      {"valid transmit settings", [] { return Wrap<TxConfiguration>(LoRaTx("4/5")).Validate(); }, ""},
      {"transmit settings without coding rate", [] { return Wrap<TxConfiguration>(LoRaTx("")).Validate(); },
       "CodingRate not valid: can not be empty"},
      {"transmit settings with a bad data rate",
       [] {
         // Starts from settings that pass and spoils only the data rate, so the error can have no
         // other source.
         lorawan::TxConfiguration t = LoRaTx("4/5");
         t.DataRate = "SF6BW125";
         return Wrap<TxConfiguration>(t).Validate();
       },
       "DataRate not valid: vyn/core: Invalid DataRate"},
      // Messages and activations: the inner error inside the wrapper's.
      {"valid join request", [] { return Wrap<Message>(JoinRequest()).Validate(); }, ""},
      {"message of another major version",
       [] { return Wrap<Message>(JoinRequest(static_cast<lorawan::Major>(1))).Validate(); },
       "Protocol not valid: Major not valid: invalid value 1"},
      {"empty message: a join request without payload", [] { return Wrap<Message>(lorawan::Message()).Validate(); },
       "Protocol not valid: JoinRequestPayload not valid: can not be empty"},
      {"activation without NwkSKey", [] { return Wrap<ActivationMetadata>(Activation(std::nullopt)).Validate(); },
       ""},
      {"activation with a NwkSKey", [] { return Wrap<ActivationMetadata>(Activation(SomeKey())).Validate(); }, ""},
      {"activation with a zero NwkSKey",
       [] { return Wrap<ActivationMetadata>(Activation(types::NwkSKey())).Validate(); },
       "Protocol not valid: NwkSKey not valid: can not be empty"},

      // A member without its record is reported as an empty LoRaWAN field.
      {"message member without record", [] { return AbsentRecord<Message>().Validate(); },
       "Protocol not valid: LoRaWAN not valid: can not be empty"},
      {"receive member without record", [] { return AbsentRecord<RxMetadata>().Validate(); },
       "Protocol not valid: LoRaWAN not valid: can not be empty"},
      {"transmit member without record", [] { return AbsentRecord<TxConfiguration>().Validate(); },
       "LoRaWAN not valid: can not be empty"},
      {"activation member without record", [] { return AbsentRecord<ActivationMetadata>().Validate(); },
       "Protocol not valid: LoRaWAN not valid: can not be empty"},

      // The members on their own.
      {"receive member", [] { return RxMetadata_LoRaWAN{LoRaMetadata("")}.Validate(); },
       "LoRaWAN not valid: CodingRate not valid: can not be empty"},
      {"transmit member", [] { return TxConfiguration_LoRaWAN{LoRaTx("")}.Validate(); },
       "CodingRate not valid: can not be empty"},
      {"message member", [] { return Message_LoRaWAN{lorawan::Message()}.Validate(); },
       "JoinRequestPayload not valid: can not be empty"},
      {"activation member", [] { return ActivationMetadata_LoRaWAN{Activation(types::NwkSKey())}.Validate(); },
       "NwkSKey not valid: can not be empty"},
  };
}

TEST(Validation, Rules) {
  for (const Case& c : Cases()) {
    // The checks below don't end the test, so one run reports each failing case, under its name.
    SCOPED_TRACE(c.name);
    errors::Error err = c.validate();
    // A valid record is expected to give an empty text, so this one comparison covers both
    // outcomes.
    EXPECT_EQ(err.Text(), c.want);
    // The wrapper builds a new error from the inner one's text, so the type needs its own check
    // besides the wording.
    if (!c.want.empty()) {
      EXPECT_EQ(errors::GetErrType(err), "invalid argument");
    }
  }
}

TEST(Validation, TheArgumentIsTheFaultyField) {
  errors::Error err = Wrap<RxMetadata>(LoRaMetadata("")).Validate();
  const auto* outer = err.As<errors::ErrInvalidArgument>();
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(outer->argument, "Protocol");
  // The inner levels survive only as text within the reason. By type, a caller gets the outermost
  // argument and nothing deeper.
  EXPECT_EQ(outer->reason, "LoRaWAN not valid: CodingRate not valid: can not be empty");
  // No level wraps here, so the argument is the record's own field, not `Protocol`.
  err = Wrap<TxConfiguration>(LoRaTx("")).Validate();
  ASSERT_NE(err.As<errors::ErrInvalidArgument>(), nullptr);
  EXPECT_EQ(err.As<errors::ErrInvalidArgument>()->argument, "CodingRate");
}

TEST(Validation, ValidationLeavesTheMessageAsItWas) {
  // An invalid record is used so that the path that builds and wraps errors runs through all three
  // levels.
  RxMetadata r = Wrap<RxMetadata>(LoRaMetadata(""));
  RxMetadata before = r;
  (void)r.Validate();
  EXPECT_TRUE(r.Equal(before));
}

TEST(Validation, OuterMessagesCheckWrappersThroughNotNilAndValid) {
  // How the router, broker and handler records hand over their wrappers.
  codec::Owned<RxMetadata> absent;
  // `absent` owns no wrapper, so the failure is reported under the name passed in, without any
  // `Protocol` part.
  EXPECT_EQ(api::NotNilAndValid(absent.get(), "ProtocolMetadata").Text(),
            "ProtocolMetadata not valid: can not be empty");
  codec::Owned<RxMetadata> invalid(Wrap<RxMetadata>(LoRaMetadata("")));
  errors::Error err = api::NotNilAndValid(invalid.get(), "ProtocolMetadata");
  // A wrapper that is present but invalid gets the prefix "Invalid ProtocolMetadata: ", unlike the
  // "not valid" form for an absent one.
  EXPECT_EQ(err.Text(),
            "Invalid ProtocolMetadata: Protocol not valid: LoRaWAN not valid: CodingRate not valid: can not be empty");
  // The cause is the wrapper's own error without that prefix.
  EXPECT_EQ(err.Cause().Text(), "Protocol not valid: LoRaWAN not valid: CodingRate not valid: can not be empty");
  codec::Owned<RxMetadata> valid(Wrap<RxMetadata>(LoRaMetadata("4/5")));
  EXPECT_FALSE(api::NotNilAndValid(valid.get(), "ProtocolMetadata"));
  // Calls through the interface, as code that doesn't know the wrapper's type would.
  const api::Validator& as_interface = *valid;
  EXPECT_OK(as_interface.Validate());
}

}  // namespace
}  // namespace vyn::protocol
