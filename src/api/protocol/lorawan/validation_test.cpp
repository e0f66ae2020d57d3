// The validation rules of the LoRaWAN messages, with the exact texts of
// their first fault.
#include <gtest/gtest.h>

#include <functional>

#include "api/protocol/lorawan/lorawan.h"

namespace vyn::protocol::lorawan {
namespace {

// One row of the table. `validate` builds and checks its own message when called, and `text` is
// compared with the whole error text, so an expected fault must match to the letter.
struct Case {
  std::string name;
  std::function<errors::Error()> validate;
  std::string text;  // empty: valid
};

// Wraps a filler into a call that default-constructs a T, fills it and validates it. Each call
// starts from a new T, so no case can see what another one set.
template <class T>
std::function<errors::Error()> Check(std::function<void(T&)> fill) {
  // Captured by value, since the returned function outlives the parameter `fill`.
  return [fill] {
    T m;
    fill(m);
    return m.Validate();
  };
}

// Leaves Modulation at its default, which is LORA: the "no data rate" case relies on it to reach
// the DataRate check.
Metadata Lora(std::string data_rate, std::string coding_rate) {
  Metadata m;
  m.DataRate = std::move(data_rate);
  m.CodingRate = std::move(coding_rate);
  return m;
}

std::vector<Case> Cases() {
  return {
      {"LORA valid", Check<Metadata>([](Metadata& m) { m = Lora("SF7BW125", "4/5"); }), ""},
      {"no coding rate", Check<Metadata>([](Metadata& m) { m = Lora("SF7BW125", ""); }),
       "CodingRate not valid: can not be empty"},
      {"no data rate", Check<Metadata>([](Metadata& m) { m = Lora("", "4/5"); }),
       "DataRate not valid: can not be empty"},
      {"SF6", Check<Metadata>([](Metadata& m) { m = Lora("SF6BW125", "4/5"); }),
       "DataRate not valid: vyn/core: Invalid DataRate"},
      {"rate inside text", Check<Metadata>([](Metadata& m) { m = Lora("xSF9BW250x", "4/5"); }), ""},
      {"FSK valid", Check<Metadata>([](Metadata& m) {
         // DataRate stays empty here, as the FSK branch asks for BitRate alone.
         m.Modulation = Modulation::FSK;
         m.BitRate = 50000;
         m.CodingRate = "4/5";
       }),
       ""},
      {"FSK without bit rate", Check<Metadata>([](Metadata& m) { m.Modulation = Modulation::FSK; }),
       "BitRate not valid: can not be empty"},
      {"other modulation", Check<Metadata>([](Metadata& m) {
         // Neither LORA nor FSK, so both rate checks are passed over and only the coding rate is
         // required.
         m.Modulation = static_cast<Modulation>(2);
         m.CodingRate = "4/5";
       }),
       ""},
      {"TxConfiguration same rules", Check<TxConfiguration>([](TxConfiguration& t) { t.DataRate = "SF7BW125"; }),
       "CodingRate not valid: can not be empty"},
      {"no NwkSKey", Check<ActivationMetadata>([](ActivationMetadata&) {}), ""},
      {"zero NwkSKey", Check<ActivationMetadata>([](ActivationMetadata& a) { a.NwkSKey.emplace(); }),
       "NwkSKey not valid: can not be empty"},
      {"encrypted join-accept", Check<JoinAcceptPayload>([](JoinAcceptPayload& j) {
         // Three frequencies and a zero NetID would each be a fault, but a non-empty Encrypted
         // ends the validation before either is looked at.
         j.Encrypted = {1};
         j.CFList.emplace().Freq = {1, 2, 3};
       }),
       ""},
      {"four frequencies", Check<JoinAcceptPayload>([](JoinAcceptPayload& j) {
         // NetID is zero as well. The expected text shows that the frequency count is checked
         // first.
         j.CFList.emplace().Freq = {1, 2, 3, 4};
       }),
       "CfList.Freq not valid: length must be 5"},
      {"zero NetID", Check<JoinAcceptPayload>([](JoinAcceptPayload&) {}), "NetID not valid: can not be empty"},
      {"Major 1", Check<Message>([](Message& m) {
         // InitUplink alone gives a valid message (see "uplink"), which leaves Major as the only
         // fault.
         m.InitUplink();
         m.MHDR.Major = static_cast<Major>(1);
       }),
       "Major not valid: invalid value 1"},
      {"MType 6", Check<Message>([](Message& m) { m.MHDR.MType = static_cast<MType>(6); }),
       "MType not valid: unknown type 6"},
      {"MType -1", Check<Message>([](Message& m) { m.MHDR.MType = static_cast<MType>(-1); }),
       "MType not valid: unknown type -1"},
      {"uplink with join request", Check<Message>([](Message& m) {
         // The header decides which payload is wanted: a join request under an uplink type counts
         // as a missing MACPayload.
         m.MHDR.MType = MType::UNCONFIRMED_UP;
         m.Payload = Message_JoinRequestPayload{JoinRequestPayload()};
       }),
       "MACPayload not valid: can not be empty"},
      {"uplink", Check<Message>([](Message& m) { m.InitUplink(); }), ""},
      {"confirmed down without record", Check<Message>([](Message& m) {
         // The payload member is set but holds no record, which is reported just like no payload.
         m.MHDR.MType = MType::CONFIRMED_DOWN;
         m.Payload = Message_MACPayload{};
       }),
       "MACPayload not valid: can not be empty"},
      {"join request", Check<Message>([](Message& m) { m.Payload = Message_JoinRequestPayload{JoinRequestPayload()}; }),
       ""},
      {"join request missing", Check<Message>([](Message&) {}), "JoinRequestPayload not valid: can not be empty"},
      {"join accept missing", Check<Message>([](Message& m) { m.MHDR.MType = MType::JOIN_ACCEPT; }),
       "JoinAcceptPayload not valid: can not be empty"},
      {"join accept zero NetID", Check<Message>([](Message& m) {
         // The inner error's text becomes the reason of the outer one, hence "not valid" twice in
         // the expected text.
         m.MHDR.MType = MType::JOIN_ACCEPT;
         m.Payload = Message_JoinAcceptPayload{JoinAcceptPayload()};
       }),
       "JoinAcceptPayload not valid: NetID not valid: can not be empty"},
      {"MACPayload", Check<MACPayload>([](MACPayload&) {}), ""},
      {"JoinRequestPayload", Check<JoinRequestPayload>([](JoinRequestPayload&) {}), ""},
  };
}

TEST(Validation, Rules) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    // `err` converts to true only for a fault; a valid message is compared as "".
    errors::Error err = c.validate();
    EXPECT_EQ(err ? err.Text() : "", c.text);
    if (err) {
      EXPECT_EQ(errors::GetErrType(err), "invalid argument");
    }
  }
}

// Calls Validate through the base class, so the result must come from the override in Metadata.
TEST(Validation, ThroughTheInterface) {
  Metadata m = Lora("SF7BW125", "");
  const api::Validator& v = m;
  EXPECT_EQ(v.Validate().Text(), "CodingRate not valid: can not be empty");
}

}  // namespace
}  // namespace vyn::protocol::lorawan
