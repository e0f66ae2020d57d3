// The Handler manager client against a real in-process ApplicationManager
// (and DevAddrManager) built from protoc's service: the requests and
// metadata it sends, the replies it returns and the errors it wraps.
#include "api/handler/handlerclient/handlerclient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "api/pool/pool.h"
#include "common/grpc/grpctest/server.h"
#include "handler/handler.grpc.pb.h"
#include "protocol/lorawan/device_address.grpc.pb.h"
#include "utils/errors/place.h"

namespace vyn::handlerclient {
namespace {

// Notes each request in `last` before looking at `fail`, so a test can check what was sent even
// when the call is refused. Methods it does not override answer UNIMPLEMENTED from the generated
// base class, which the DeleteApplication and DryUplink cases rely on.
class FakeHandler final : public ::handler::ApplicationManager::Service {
 public:
  grpc::Status GetDevice(grpc::ServerContext* ctx, const ::handler::DeviceIdentifier* in,
                         ::handler::Device* out) override {
    metadata = grpctest::ClientMetadata(ctx);
    last = in->app_id() + "/" + in->dev_id();
    if (fail) return grpc::Status(*fail, "no such device");
    out->set_app_id(in->app_id());
    out->set_dev_id(in->dev_id());
    out->set_altitude(-3);
    return grpc::Status::OK;
  }
  grpc::Status SetDevice(grpc::ServerContext*, const ::handler::Device* in, google::protobuf::Empty*) override {
    last = in->dev_id();
    if (fail) return grpc::Status(*fail, "not yours");
    return grpc::Status::OK;
  }
  grpc::Status GetDevicesForApplication(grpc::ServerContext* ctx, const ::handler::ApplicationIdentifier* in,
                                        ::handler::DeviceList* out) override {
    metadata = grpctest::ClientMetadata(ctx);
    last = in->app_id();
    if (fail) return grpc::Status(*fail, "no such application");
    // With `devices` at 3 the names are d0, d1 and d2, so a test can check the order as well as
    // the count; 0 leaves the list empty.
    for (int i = 0; i < devices; ++i) out->add_devices()->set_dev_id(std::string("d").append(std::to_string(i)));
    return grpc::Status::OK;
  }
  grpc::Status DryDownlink(grpc::ServerContext*, const ::handler::DryDownlinkMessage* in,
                           ::handler::DryDownlinkResult* out) override {
    // The bars are written even around empty parts, so a request without fields reads "|app|1|hi"
    // and one without a payload ends in a bar.
    last = in->fields() + "|" + in->app().app_id() + "|" + std::to_string(in->port()) + "|" + in->payload();
    out->set_payload("\x01\x02");
    return grpc::Status::OK;
  }
  grpc::Status SimulateUplink(grpc::ServerContext*, const ::handler::SimulatedUplinkMessage* in,
                              google::protobuf::Empty*) override {
    last = in->app_id() + "/" + in->dev_id() + "/" + std::to_string(in->port()) + "/" + in->payload();
    return grpc::Status::OK;
  }

  // When set, GetDevice, SetDevice and GetDevicesForApplication return this code; the dry run and
  // the simulation ignore it.
  std::optional<grpc::StatusCode> fail;
  int devices = 0;
  // Overwritten by each served call. A test that must show that nothing was sent clears it first.
  std::string last;
  // Entries of the form "key=value", replaced as a whole by GetDevice and
  // GetDevicesForApplication. The other methods leave the pairs of an earlier call in place.
  std::vector<std::string> metadata;
};

class FakeDevAddr final : public ::lorawan::DevAddrManager::Service {
 public:
  grpc::Status GetDevAddr(grpc::ServerContext*, const ::lorawan::DevAddrRequest* in,
                          ::lorawan::DevAddrResponse* out) override {
    usage = static_cast<int>(in->usage_size());
    // Four raw bytes in the order in which the address is printed: 26 01 1B DA reads back as
    // "26011BDA".
    out->set_dev_addr(std::string("\x26\x01\x1B\xDA", 4));
    return grpc::Status::OK;
  }
  // Starts at -1 to tell a call that never arrived from one with an empty usage list, which sets
  // 0.
  int usage = -1;
};

// Serves both fakes on one in-process server and points a fresh client at it for each test. The
// fakes are declared before `server_`, so they are destroyed after the server that calls into
// them.
class ManagerClientTest : public testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<grpctest::TestServer>(std::vector<grpc::Service*>{&handler_, &devaddr_});
    // The global pool outlives the fixture, so the entry made here stays until TearDown closes it.
    Result<std::shared_ptr<rpc::Conn>> conn = pool::Global().DialInsecure(server_->Address());
    ASSERT_TRUE(conn.ok()) << conn.error().Text();
    conn_ = *conn;
    client_ = std::move(*NewManagerClient(conn_, "secret"));
    client_->SetID("tester");
  }
  // Without this, a later server on the same address would be handed this test's old connection
  // from the pool. `conn_` is null when the dial in SetUp failed or a test has reset it.
  void TearDown() override {
    if (conn_) pool::Global().CloseConn(conn_);
  }
  // Compares whole "key=value" entries of the metadata recorded last, so a prefix of a token does
  // not match.
  bool Sent(const std::string& pair) const {
    return std::find(handler_.metadata.begin(), handler_.metadata.end(), pair) != handler_.metadata.end();
  }

  FakeHandler handler_;
  FakeDevAddr devaddr_;
  std::unique_ptr<grpctest::TestServer> server_;
  std::shared_ptr<rpc::Conn> conn_;
  std::unique_ptr<ManagerClient> client_;
};

TEST_F(ManagerClientTest, GetDeviceSendsIdentityAndToken) {
  Result<handler::Device> dev = client_->GetDevice("app", "dev");
  ASSERT_TRUE(dev.ok()) << dev.error().Text();
  EXPECT_EQ(dev->DevID, "dev");
  EXPECT_EQ(dev->Altitude, -3);
  EXPECT_EQ(handler_.last, "app/dev");
  EXPECT_TRUE(Sent("id=tester"));
  EXPECT_TRUE(Sent("token=secret"));
  // The same client and connection go on: the new token must show in the metadata of the very next
  // call.
  client_->UpdateAccessToken("fresh");
  ASSERT_TRUE(client_->GetDevice("app", "dev").ok());
  EXPECT_TRUE(Sent("token=fresh"));
}

TEST_F(ManagerClientTest, ItsOwnLockKeepsIdentityAndTokenSteady) {
  std::atomic<bool> changed{false};
  std::thread writer;
  {
    // While a caller holds the read lock, a change of the token waits.
    ManagerClient::ReadLocker reading = client_->RLocker();
    // The locker is itself lockable, so a standard guard can hold the read side until the end of
    // the block.
    std::lock_guard<ManagerClient::ReadLocker> held(reading);
    writer = std::thread([&] {
      client_->UpdateAccessToken("later");
      changed = true;
    });
    std::this_thread::yield();
    // Holds whatever the scheduler does: the writer has either not started yet or is waiting for
    // the read lock.
    EXPECT_FALSE(changed);
  }
  // Must stay outside the block above. Joining while the guard still holds the read lock would
  // wait forever for a writer that cannot proceed.
  writer.join();
  EXPECT_TRUE(changed);
  client_->Lock();
  client_->Unlock();
  client_->RLock();
  client_->RUnlock();
  ASSERT_TRUE(client_->GetDevice("app", "dev").ok());
  EXPECT_TRUE(Sent("token=later"));
}

TEST_F(ManagerClientTest, FailuresNameTheOperationAndKeepTheKind) {
  handler_.fail = grpc::StatusCode::NOT_FOUND;
  Result<handler::Device> dev = client_->GetDevice("app", "dev");
  ASSERT_FALSE(dev.ok());
  // rfind with position 0 can match at the very start alone, so a result of 0 means "starts with".
  // The rest of the text comes from the server's status and is left open.
  EXPECT_EQ(dev.error().Text().rfind("Could not get device from Handler: ", 0), 0u) << dev.error().Text();
  // The kind is compared with that of a freshly made error, so the wrapping may add text but must
  // not change what callers branch on.
  EXPECT_EQ(errors::GetErrType(dev.error()), errors::GetErrType(errors::NewErrNotFound("x")));
  ASSERT_TRUE(dev.error().Cause());

  handler_.fail = grpc::StatusCode::PERMISSION_DENIED;
  handler::Device d;
  // AppID and the LoRaWAN record stay empty, yet `last` becomes "x" below: the client sends the
  // record as it is and leaves the verdict to the Handler.
  d.DevID = "x";
  errors::Error err = client_->SetDevice(d);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Text().rfind("Could not set device on Handler: permission denied", 0), 0u) << err.Text();
  EXPECT_EQ(handler_.last, "x");

  // An rpc the fake does not serve.
  err = client_->DeleteApplication("app");
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Text().rfind("Could not delete application from Handler: ", 0), 0u) << err.Text();
}

TEST_F(ManagerClientTest, FailuresRecordTheOperationAsTheirPlace) {
  handler_.fail = grpc::StatusCode::NOT_FOUND;
  struct Case {
    errors::Error err;
    std::string function;
  };
  // All five calls run while the list is built, before the first check. `fail` makes the first
  // three fail; the last two fail because the fake does not serve them.
  for (const Case& c : std::initializer_list<Case>{
           {client_->GetDevice("app", "dev").error(), "vyn::handlerclient::ManagerClient::GetDevice"},
           {client_->SetDevice(handler::Device()), "vyn::handlerclient::ManagerClient::SetDevice"},
           {client_->GetDevicesForApplication("app", 0, 0).error(),
            "vyn::handlerclient::ManagerClient::GetDevicesForApplication"},
           {client_->DeleteApplication("app"), "vyn::handlerclient::ManagerClient::DeleteApplication"},
           {client_->DryUplink({}, handler::Application(), 1).error(), "vyn::handlerclient::ManagerClient::DryUplink"},
       }) {
    std::optional<errors::Place> place = errors::PlaceOf(c.err);
    ASSERT_TRUE(place) << c.function << ": " << c.err.Text();
    EXPECT_EQ(place->function, c.function);
    EXPECT_EQ(place->file, "src/api/handler/handlerclient/client.cpp");
    // The exact line is left open, so that edits to client.cpp do not break the test.
    EXPECT_GT(place->line, 0u);
  }
}

TEST_F(ManagerClientTest, DeviceListsAndPaging) {
  Result<std::vector<handler::Device>> none = client_->GetDevicesForApplication("app", 0, 0);
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());
  // A limit or offset of 0 means unset: the key is missing altogether, not sent as "limit=0".
  EXPECT_FALSE(std::any_of(handler_.metadata.begin(), handler_.metadata.end(),
                           [](const std::string& s) { return s.rfind("limit=", 0) == 0 || s.rfind("offset=", 0) == 0; }));

  handler_.devices = 3;
  Result<std::vector<handler::Device>> three = client_->GetDevicesForApplication("app", -1, 20);
  ASSERT_TRUE(three.ok());
  ASSERT_EQ(three->size(), 3u);
  EXPECT_EQ((*three)[2].DevID, "d2");
  // The limit of -1 travels as an unsigned 64-bit number, which wraps to 2^64 - 1.
  EXPECT_TRUE(Sent("limit=18446744073709551615"));
  EXPECT_TRUE(Sent("offset=20"));
  // The paging entries join the identity in the metadata and do not replace it.
  EXPECT_TRUE(Sent("id=tester"));
}

TEST_F(ManagerClientTest, DryRunsAndSimulation) {
  handler::Application app;
  app.AppID = "app";
  Result<handler::DryDownlinkResult> r =
      client_->DryDownlinkWithFields({{"b", 2}, {"a", "x"}}, app, 7);
  ASSERT_TRUE(r.ok()) << r.error().Text();
  // The fields were given as b, then a, but arrive sorted by key. The payload after the last bar
  // is empty.
  EXPECT_EQ(handler_.last, R"({"a":"x","b":2}|app|7|)");
  EXPECT_EQ(r->Payload, (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(app.AppID, "app");

  // Text that is not UTF-8 cannot be JSON: nothing is sent.
  handler_.last.clear();
  r = client_->DryDownlinkWithFields({{"a", "\xFF"}}, app, 7);
  ASSERT_FALSE(r.ok());
  // The encoding error comes back without the "Could not ..." prefix that failed calls carry.
  EXPECT_EQ(r.error().Text().find("Could not"), std::string::npos);
  // Had the call arrived, the fake would have written at least its bars here.
  EXPECT_EQ(handler_.last, "");

  ASSERT_TRUE(client_->DryDownlinkWithPayload({'h', 'i'}, app, 1).ok());
  EXPECT_EQ(handler_.last, "|app|1|hi");

  // An error that tests false is success.
  ASSERT_FALSE(client_->SimulateUplink("app", "dev", 3, {'p'}));
  EXPECT_EQ(handler_.last, "app/dev/3/p");
}

TEST_F(ManagerClientTest, GetDevAddr) {
  Result<types::DevAddr> addr = client_->GetDevAddr({});
  ASSERT_TRUE(addr.ok()) << addr.error().Text();
  EXPECT_EQ(addr->String(), "26011BDA");
  EXPECT_EQ(devaddr_.usage, 0);
}

TEST_F(ManagerClientTest, ClosedConnection) {
  ASSERT_FALSE(client_->Close());
  Result<handler::Device> dev = client_->GetDevice("app", "dev");
  ASSERT_FALSE(dev.ok());
  EXPECT_EQ(dev.error().Text().rfind("Could not get device from Handler: ", 0), 0u);
  // Makes TearDown skip CloseConn, as the client has already closed the connection.
  conn_.reset();
}

// The dash belongs to the user and the at sign to the host; each goes when its part is empty.
TEST(ClientIdentity, LeavesOutWhatIsUnknown) {
  EXPECT_EQ(ClientIdentity("bob", "host"), "client-bob@host");
  EXPECT_EQ(ClientIdentity("bob", ""), "client-bob");
  EXPECT_EQ(ClientIdentity("", "host"), "client@host");
  EXPECT_EQ(ClientIdentity("", ""), "client");
}

}  // namespace
}  // namespace vyn::handlerclient
