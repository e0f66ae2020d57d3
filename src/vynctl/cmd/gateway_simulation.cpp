// `vynctl uplink` and `vynctl join`: the tool plays a gateway towards the
// configured Router. Each builds the frame an end device would send (a data
// uplink of a given session, or a join request of given root keys), hands
// it to the Router with fixed receive metadata, waits a bounded time for the
// network's answer and logs what it holds.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "api/router/routerclient/routerclient.h"
#include "core/types/hex.h"
#include "core/types/identifiers.h"
#include "vynctl/cmd/commands.h"
#include "vynctl/cmd/context.h"
#include "vynctl/cmd/steps.h"
#include "vynctl/util/connections.h"
#include "vynctl/util/frames.h"
#include "vynctl/util/session.h"
#include "vynctl/util/settings.h"

namespace vyn::cmd {
namespace {

constexpr std::chrono::milliseconds kPause(100);
constexpr std::chrono::seconds kUplinkWait(2);
constexpr std::chrono::seconds kJoinWait(6);

// `n` bytes of hexadecimal text (empty text: zeros) into a fixed-size type.
template <class T>
T FixedFromHex(const std::string& text, std::string_view message) {
  std::vector<uint8_t> bytes = Must(types::ParseHEX(text, T().Array().size()), message);
  T out;
  std::copy(bytes.begin(), bytes.end(), out.Array().begin());
  return out;
}

// A signed decimal integer and nothing else.
Result<int64_t> ParseCounter(const std::string& text) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) {
    return errors::New("Invalid input: " + text + " is not a decimal integer of 64 bits");
  }
  return value;
}

// The token the streams carry: the `gateway-token` setting for the gateway
// "dev", else the gateway's token from the account server; when that cannot
// be had, none.
std::string GatewayToken(const std::string& gateway_id) {
  std::string token = util::GetString(util::setting::kGatewayToken);
  if (gateway_id == "dev") return token;
  Result<oauth::Token> got = util::GetAccount(ctx).GetGatewayToken(gateway_id);
  if (!got.ok()) {
    ctx->WithError(got.error())->Warn("Could not get gateway token");
    ctx->Warn("Trying without token. Your message may not be processed by the router");
    return "";
  }
  return got->AccessToken.empty() ? token : got->AccessToken;
}

// The uplink of `frame` with the fixed receive metadata of the simulation.
router::UplinkMessage SimulatedUplink(std::vector<uint8_t> frame, const std::string& gateway_id) {
  router::UplinkMessage up;
  up.Payload = std::move(frame);
  up.GatewayMetadata.GatewayID = gateway_id;
  up.GatewayMetadata.Frequency = 868100000;
  up.GatewayMetadata.RSSI = -25;
  up.GatewayMetadata.SNR = 5;
  protocol::RxMetadata_LoRaWAN member;
  protocol::lorawan::Metadata& lorawan = member.LoRaWAN.emplace();
  lorawan.Modulation = protocol::lorawan::Modulation::LORA;
  lorawan.DataRate = "SF7BW125";
  lorawan.CodingRate = "4/5";
  up.ProtocolMetadata.Protocol = std::move(member);
  return up;
}

// One simulated gateway towards the Router: its connection, its stream
// client and the gateway's streams, closed in that order in reverse.
class SimulatedGateway {
 public:
  SimulatedGateway() {
    std::tie(conn_, client_) = util::GetRouter(ctx);
    gateway_id_ = util::GetString(util::setting::kGatewayID);
    std::string token = GatewayToken(gateway_id_);
    streams_ = client_->NewGatewayStreams(gateway_id_, token, true);
    std::this_thread::sleep_for(kPause);
  }

  // Hands the uplink over and lets the streams send it.
  void Send(router::UplinkMessage up) {
    streams_->Uplink(std::move(up));
    std::this_thread::sleep_for(kPause);
    ctx->Info("Sent uplink to Router");
  }
  void Send(std::vector<uint8_t> frame) { Send(SimulatedUplink(std::move(frame), gateway_id_)); }
  const std::string& gateway_id() const { return gateway_id_; }

  // The first downlink within `wait`; none when the downlink streams ended
  // or the time ran out.
  std::optional<router::DownlinkMessage> Downlink(std::chrono::seconds wait) {
    Result<std::shared_ptr<routerclient::DownlinkQueue>> queue = streams_->Downlink();
    if (!queue.ok()) return std::nullopt;
    return (*queue)->Receive(wait).item;
  }

  // Ends the streams (waiting for their tasks), then the client, then the
  // connection.
  void Close() {
    if (!streams_) return;
    streams_->Close();
    streams_.reset();
    client_->Close();
    conn_->Close().Ignore();
  }

  ~SimulatedGateway() { Close(); }

 private:
  util::ConnPtr conn_;
  std::unique_ptr<routerclient::Client> client_;
  std::unique_ptr<routerclient::GenericStream> streams_;
  std::string gateway_id_;
};

void UplinkRun(Invocation& c) {
  const std::vector<std::string>& args = c.args();
  types::DevAddr dev_addr = FixedFromHex<types::DevAddr>(args[0], "Invalid DevAddr");
  types::NwkSKey nwk_s_key = Must(types::ParseNwkSKey(args[1]), "Invalid NwkSKey");
  types::AppSKey app_s_key = Must(types::ParseAppSKey(args[2]), "Invalid AppSKey");
  int64_t fcnt = Must(ParseCounter(args[3]), "Invalid FCnt");
  std::vector<uint8_t> payload;
  if (args.size() > 4) payload = Must(types::ParseHEX(args[4], args[4].size() / 2), "Invalid Payload");
  const bool confirmed = FlagOrFatal<bool>(c, "confirmed");
  const bool ack = FlagOrFatal<bool>(c, "ack");

  // The frame is built before the Router is contacted, so a payload that
  // cannot be sent ends the run with nothing sent.
  util::Message message;
  message.SetDevice(dev_addr, nwk_s_key, app_s_key);
  message.SetMessage(confirmed, ack, fcnt, std::move(payload));
  std::vector<uint8_t> frame = Must(message.Bytes(), "Invalid Payload");

  SimulatedGateway gateway;
  gateway.Send(std::move(frame));

  std::optional<router::DownlinkMessage> down = gateway.Downlink(kUplinkWait);
  if (!down) {
    ctx->Info("Did not receive downlink");
    return;
  }
  if (errors::Error err = message.Unmarshal(down->Payload)) {
    gateway.Close();
    log::Fatal(ctx, "Could not unmarshal downlink", err);
  }
  ctx->WithField("Payload", message.Payload)
      ->WithField("FCnt", message.FCnt)
      ->WithField("FPort", message.FPort)
      ->Info("Received Downlink");
}

void JoinRun(Invocation& c) {
  const std::vector<std::string>& args = c.args();
  types::AppEUI app_eui = Must(types::ParseAppEUI(args[0]), "Could not parse AppEUI");
  types::DevEUI dev_eui = Must(types::ParseDevEUI(args[1]), "Could not parse DevEUI");
  types::AppKey app_key = Must(types::ParseAppKey(args[2]), "Could not parse AppKey");
  types::DevNonce dev_nonce = FixedFromHex<types::DevNonce>(args[3], "Could not parse DevNonce");

  SimulatedGateway gateway;
  router::UplinkMessage up =
      SimulatedUplink(util::JoinRequestBytes(app_eui, dev_eui, app_key, dev_nonce), gateway.gateway_id());
  // Always decodes: the frame was just built.
  (void)up.UnmarshalPayload();
  gateway.Send(std::move(up));

  std::optional<router::DownlinkMessage> down = gateway.Downlink(kJoinWait);
  if (!down) {
    ctx->Info("Did not receive downlink");
    return;
  }
  Result<util::JoinedSession> session = util::ReadJoinAccept(*down, app_key, dev_nonce);
  if (!session.ok() && session.error() == util::ErrNoJoinAccept()) {
    ctx->WithError(session.error())->Warn("Did not receive JoinAccept");
    return;
  }
  if (!session.ok()) {
    gateway.Close();
    log::Fatal(ctx, "Could not unmarshal downlink", session.error());
  }
  ctx->WithField("DevAddr", session->dev_addr.Array())
      ->WithField("NwkSKey", session->nwk_s_key.Array())
      ->WithField("AppSKey", session->app_s_key.Array())
      ->Info("Received JoinAccept");
}

Flag GatewayIDFlag() {
  return Flag{.name = "gateway-id",
              .help = "The ID of the gateway that you are faking (you can only fake gateways that you own)",
              .setting = &util::setting::kGatewayID};
}

}  // namespace

void RegisterGatewaySimulation(Tree& tree) {
  Command uplink;
  uplink.use = "uplink [DevAddr] [NwkSKey] [AppSKey] [FCnt] [Payload]";
  uplink.short_help = "Simulate an uplink message to the network";
  uplink.long_help = "vynctl uplink simulates an uplink message to the network";
  uplink.hidden = true;
  uplink.flags = {
      Flag{.name = "confirmed", .kind = FlagKind::Bool, .default_value = "false", .help = "Use confirmed uplink"},
      Flag{.name = "ack", .kind = FlagKind::Bool, .default_value = "false", .help = "Set ACK bit"},
      GatewayIDFlag(),
  };
  uplink.args = ArgBounds{4, 5};
  uplink.run = UplinkRun;
  tree.Add("", std::move(uplink));

  Command join;
  join.use = "join [AppEUI] [DevEUI] [AppKey] [DevNonce]";
  join.short_help = "Simulate an join message to the network";
  join.long_help = "vynctl join simulates an join message to the network";
  join.hidden = true;
  join.flags = {GatewayIDFlag()};
  join.args = ArgBounds{4, 4};
  join.run = JoinRun;
  tree.Add("", std::move(join));
}

}  // namespace vyn::cmd
