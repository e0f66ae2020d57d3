// The device-address messages and the DevAddrManager client against a real
// in-process gRPC server built from protoc's service of the same schema.
#include <gtest/gtest.h>

#include <random>

#include "api/pool/pool.h"
#include "api/protocol/lorawan/device_address.h"
#include "codec/prototest/differential.h"
#include "codec/registry.h"
#include "common/grpc/grpctest/server.h"
#include "common/grpc/vynctx/vynctx.h"
#include "protocol/lorawan/device_address.grpc.pb.h"
#include "utils/errors/gtest.h"

namespace vyn::protocol::lorawan {
namespace {

using prototest::Hex;
using prototest::ToHex;

// Checks the address messages against exact bytes and texts, then drives the client through a gRPC
// server in the same process. The message tests need no server: they cover encoding, decoding
// errors, text forms and registration. The client tests share a fixture that dials a fake service
// through the global pool and closes the connection afterwards. Flags in the fake choose between a
// good reply, a status error and a reply that cannot be decoded, and its recorded request shows
// what arrived.
TEST(DeviceAddress, Goldens) {
  EXPECT_TRUE(PrefixesRequest().Marshal().empty());
  // The request has no fields, so all three are unknown and skipped by wire type: a varint (08
  // 01), an empty length-delimited value (12 00) and four fixed bytes after 1D.
  EXPECT_OK(PrefixesRequest().Unmarshal(Hex("0801 1200 1D00000000")));
  EXPECT_EQ(ToHex(DevAddrResponse().Marshal()), "0A0400000000");
  DevAddrRequest req;
  // The empty string must survive as an element of its own: "abp" gives 0A 03 61 62 70 and ""
  // gives 0A 00.
  req.Usage = {"abp", ""};
  EXPECT_EQ(ToHex(req.Marshal()), "0A036162700A00");
  DevAddrRequest req_back;
  ASSERT_OK(req_back.Unmarshal(req.Marshal()));
  EXPECT_EQ(req_back.Usage, req.Usage);

  PrefixesResponse one;
  // A mapping with nothing set still takes a tag and a zero length, so the number of elements is
  // kept.
  one.Prefixes.emplace_back();
  EXPECT_EQ(ToHex(one.Marshal()), "0A00");
  PrefixesResponse one_back;
  ASSERT_OK(one_back.Unmarshal(Hex("0A00")));
  ASSERT_EQ(one_back.Prefixes.size(), 1u);
  EXPECT_TRUE(one_back.Prefixes[0].Equal(PrefixesResponse_PrefixMapping()));
}

TEST(DeviceAddress, DecodeErrors) {
  DevAddrResponse addr;
  // The length byte announces five bytes, but an address has four. The error must leave the member
  // zero rather than partly filled.
  EXPECT_EQ(addr.Unmarshal(Hex("0A050102030405")).Text(), "vyn/core: Invalid length for DevAddr");
  EXPECT_TRUE(addr.DevAddr.IsEmpty());
  EXPECT_EQ(DevAddrResponse().Unmarshal(Hex("0800")).Text(), "proto: wrong wireType = 0 for field DevAddr");
  EXPECT_EQ(DevAddrRequest().Unmarshal(Hex("0800")).Text(), "proto: wrong wireType = 0 for field Usage");
  EXPECT_EQ(PrefixesResponse().Unmarshal(Hex("0800")).Text(), "proto: wrong wireType = 0 for field Prefixes");
  // 0C is field 1 with wire type 4, an end-group tag with no group open.
  EXPECT_EQ(PrefixesRequest().Unmarshal(Hex("0C")).Text(), "proto: PrefixesRequest: wiretype end group for non-group");
  PrefixesResponse partly;
  // 0A 00 is a complete empty mapping; 0A 01 0C is a second one whose single byte is a stray
  // end-group tag. The error names the nested message, not the response.
  EXPECT_EQ(partly.Unmarshal(Hex("0A00 0A01 0C")).Text(), "proto: PrefixMapping: wiretype end group for non-group");
  // The second element is appended before its content is decoded, so it remains after the error.
  EXPECT_EQ(partly.Prefixes.size(), 2u);
  EXPECT_EQ(PrefixesResponse_PrefixMapping().Unmarshal(Hex("0800")).Text(),
            "proto: wrong wireType = 0 for field Prefix");
  // The ten-byte varint has all 64 bits set, which is -1 as a signed length. The comparison is by
  // identity, not by text.
  EXPECT_TRUE(DevAddrRequest().Unmarshal(Hex("0AFFFFFFFFFFFFFFFFFF01")) == ErrInvalidLengthDeviceAddress());
}

TEST(DeviceAddress, TextForms) {
  PrefixesResponse r;
  r.Prefixes.emplace_back();
  r.Prefixes[0].Prefix = "26000000/24";
  r.Prefixes[0].Usage = {"abp", "world"};
  // Strings are printed without quotes and the usages are separated by spaces, so this form is for
  // reading and cannot be parsed back reliably.
  EXPECT_EQ(r.String(), "&PrefixesResponse{Prefixes:[]*PrefixesResponse_PrefixMapping{"
                        "&PrefixesResponse_PrefixMapping{Prefix:26000000/24,Usage:[abp world],},},}");
  EXPECT_EQ(PrefixesRequest().String(), "&PrefixesRequest{}");
  EXPECT_EQ(DevAddrRequest().String(), "&DevAddrRequest{Usage:[],}");
  DevAddrResponse a;
  a.DevAddr = types::DevAddr({0x26, 0x01, 0x1B, 0xDA});
  EXPECT_EQ(a.String(), "&DevAddrResponse{DevAddr:26011BDA,}");
}

TEST(DeviceAddress, Registration) {
  const codec::Registry& reg = codec::Registry::Global();
  // The lookup path has "vynmesh/api/" in front of the path that DeviceAddressFile is constructed
  // with.
  EXPECT_NE(reg.FindFile("vynmesh/api/protocol/lorawan/device_address.proto"), nullptr);
  EXPECT_EQ(PrefixesResponse_PrefixMapping().Descriptor().second, (std::vector<int>{1, 0}));
}

// A Handler's address service as protoc builds it.
class FakeHandler final : public ::lorawan::DevAddrManager::Service {
 public:
  grpc::Status GetPrefixes(grpc::ServerContext*, const ::lorawan::PrefixesRequest*,
                           ::lorawan::PrefixesResponse* out) override {
    auto* m = out->add_prefixes();
    m->set_prefix("26000000/24");
    m->add_usage("abp");
    m->add_usage("otaa");
    // This second mapping stays unset, so the client test also covers an empty element coming from
    // protoc's encoder.
    out->add_prefixes();
    return grpc::Status::OK;
  }
  // Metadata and usages are recorded before the failure check, so they are available for failing
  // calls too. If both flags are set, fail wins, because it returns before a reply is built.
  grpc::Status GetDevAddr(grpc::ServerContext* ctx, const ::lorawan::DevAddrRequest* in,
                          ::lorawan::DevAddrResponse* out) override {
    metadata = grpctest::ClientMetadata(ctx);
    usage.assign(in->usage().begin(), in->usage().end());
    if (fail) return grpc::Status(grpc::StatusCode::NOT_FOUND, "no prefix for usage");
    // The explicit lengths matter: the bad reply ends in a zero byte, which a plain C string would
    // lose, leaving a valid four-byte address.
    out->set_dev_addr(bad_reply ? std::string("\x26\x01\x1B\xDA\x00", 5) : std::string("\x26\x01\x1B\xDA", 4));
    return grpc::Status::OK;
  }

  bool fail = false;
  bool bad_reply = false;
  std::vector<std::string> usage;
  std::vector<std::string> metadata;
};

class DevAddrManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    Result<std::shared_ptr<rpc::Conn>> conn = pool::Global().DialInsecure(server_->Address());
    ASSERT_TRUE(conn.ok()) << conn.error().Text();
    conn_ = *conn;
  }
  // GoogleTest runs this even after a fatal failure in SetUp, when conn_ is still null.
  void TearDown() override {
    if (conn_) pool::Global().CloseConn(conn_);
  }
  FakeHandler handler_;
  // Declared after handler_, since it takes the handler's address; members are destroyed in
  // reverse order, so the server goes before the handler it points to.
  grpctest::LazyServer server_{&handler_};
  std::shared_ptr<rpc::Conn> conn_;
};

TEST_F(DevAddrManagerTest, GetDevAddr) {
  std::unique_ptr<DevAddrManagerClient> client = NewDevAddrManagerClient(conn_);
  DevAddrRequest req;
  req.Usage = {"local", "abp"};
  // The token travels as request metadata, not in the message, which is why the fake's metadata is
  // searched for it below.
  vynctx::Context ctx = vynctx::OutgoingContextWithToken(vynctx::Background(), "secret");
  Result<DevAddrResponse> resp = client->GetDevAddr(ctx, req);
  ASSERT_TRUE(resp.ok()) << resp.error().Text();
  EXPECT_EQ(resp->DevAddr.String(), "26011BDA");
  EXPECT_EQ(handler_.usage, req.Usage);
  EXPECT_NE(std::find(handler_.metadata.begin(), handler_.metadata.end(), "token=secret"), handler_.metadata.end());
}

TEST_F(DevAddrManagerTest, GetPrefixes) {
  std::unique_ptr<DevAddrManagerClient> client = NewDevAddrManagerClient(conn_);
  Result<PrefixesResponse> resp = client->GetPrefixes(vynctx::Background(), PrefixesRequest());
  ASSERT_TRUE(resp.ok()) << resp.error().Text();
  ASSERT_EQ(resp->GetPrefixes().size(), 2u);
  EXPECT_EQ(resp->Prefixes[0].GetPrefix(), "26000000/24");
  EXPECT_EQ(resp->Prefixes[0].GetUsage(), (std::vector<std::string>{"abp", "otaa"}));
  EXPECT_TRUE(resp->Prefixes[1].Equal(PrefixesResponse_PrefixMapping()));
}

TEST_F(DevAddrManagerTest, Failures) {
  std::unique_ptr<DevAddrManagerClient> client = NewDevAddrManagerClient(conn_);
  // The status is returned by a reachable server, so the client must map its code to "not found"
  // and keep its message.
  handler_.fail = true;
  Result<DevAddrResponse> failed = client->GetDevAddr(vynctx::Background(), DevAddrRequest());
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(errors::GetErrType(failed.error()), "not found");
  EXPECT_NE(failed.error().Text().find("no prefix for usage"), std::string::npos);

  // Must be cleared first, or the status error would hide the bad reply.
  handler_.fail = false;
  handler_.bad_reply = true;
  // The RPC itself ends with an OK status; the error arises while the client decodes the five-byte
  // address.
  Result<DevAddrResponse> bad = client->GetDevAddr(vynctx::Background(), DevAddrRequest());
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.error().Text().find("vyn/core: Invalid length for DevAddr"), std::string::npos) << bad.error().Text();

  // Cancelling before the call makes the outcome independent of timing, although the fake would
  // answer GetPrefixes normally.
  auto [ctx, cancel] = vynctx::WithCancel(vynctx::Background());
  cancel();
  EXPECT_FALSE(client->GetPrefixes(ctx, PrefixesRequest()).ok());
}

TEST(DevAddrManager, UnreachableHandler) {
  FakeHandler handler;
  grpctest::TestServer gone({&handler});
  // The address is taken while the server is running; after Shutdown it names a place where this
  // server no longer listens.
  std::string address = gone.Address();
  gone.Shutdown();
  Result<std::shared_ptr<rpc::Conn>> conn = pool::Global().DialInsecure(address);
  // Dialling succeeds with no server there, so the failure appears only at the first call, as
  // "unavailable".
  ASSERT_TRUE(conn.ok());
  std::unique_ptr<DevAddrManagerClient> client = NewDevAddrManagerClient(*conn);
  Result<DevAddrResponse> resp = client->GetDevAddr(vynctx::Background(), DevAddrRequest());
  ASSERT_FALSE(resp.ok());
  EXPECT_EQ(errors::GetErrType(resp.error()), "unavailable") << resp.error().Text();
  pool::Global().CloseConn(*conn);
}

}  // namespace
}  // namespace vyn::protocol::lorawan
