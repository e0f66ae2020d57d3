// The Discovery client against a real in-process Discovery server built
// from protoc's service, and the dialling of the announcements it hands
// out: the server announces itself, in plaintext or over TLS with a
// certificate made by the test, and the tool dials it back with `Dial`.
#include "api/discovery/client.h"

#include <gtest/gtest.h>

#include <mutex>

#include "api/pool/pool.h"
#include "common/grpc/grpctest/server.h"
#include "common/grpc/vynctx/vynctx.h"
#include "discovery/discovery.grpc.pb.h"

namespace vyn::discovery {
namespace {

using ConnPtr = std::shared_ptr<rpc::Conn>;

// Knows one announcement per service name and ID; answers NotFound for the
// rest and records the metadata of every call.
class FakeDiscovery final : public ::discovery::Discovery::Service {
 public:
  // Get and GetAll read this list without taking mu_, so a test fills it before it makes a call
  // that could look at it.
  std::vector<::discovery::Announcement> known;

  // Handlers run on the server's threads while the test reads from its own, so the getter takes
  // the lock and returns a copy. Record overwrites instead of appending, which means the copy
  // describes the latest call alone.
  std::vector<std::string> Metadata() {
    std::lock_guard lock(mu_);
    return metadata_;
  }
  std::string LastRequest() {
    std::lock_guard lock(mu_);
    return last_request_;
  }

  // Both the service name and the ID must match. With duplicates in `known`, the first one is
  // returned.
  grpc::Status Get(grpc::ServerContext* ctx, const ::discovery::GetRequest* in,
                   ::discovery::Announcement* out) override {
    Record(ctx, *in);
    for (const auto& a : known) {
      if (a.service_name() == in->service_name() && a.id() == in->id()) {
        *out = a;
        return grpc::Status::OK;
      }
    }
    return grpc::Status(grpc::StatusCode::NOT_FOUND, "Announcement not found");
  }
  // An unknown service name is no failure here: the reply is OK with an empty list, where Get
  // would answer NOT_FOUND. Matches keep the order of `known`, which the tests rely on when they
  // index the result.
  grpc::Status GetAll(grpc::ServerContext* ctx, const ::discovery::GetServiceRequest* in,
                      ::discovery::AnnouncementsResponse* out) override {
    Record(ctx, *in);
    for (const auto& a : known) {
      if (a.service_name() == in->service_name()) *out->add_services() = a;
    }
    return grpc::Status::OK;
  }
  grpc::Status Announce(grpc::ServerContext* ctx, const ::discovery::Announcement* in,
                        google::protobuf::Empty*) override {
    Record(ctx, *in);
    return grpc::Status::OK;
  }
  // Refuses whatever it is sent, after recording it, and so gives the failure test a second status
  // code besides NOT_FOUND.
  grpc::Status AddMetadata(grpc::ServerContext* ctx, const ::discovery::MetadataRequest* in,
                           google::protobuf::Empty*) override {
    Record(ctx, *in);
    return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "No access");
  }
  grpc::Status DeleteMetadata(grpc::ServerContext* ctx, const ::discovery::MetadataRequest* in,
                              google::protobuf::Empty*) override {
    Record(ctx, *in);
    return grpc::Status::OK;
  }
  // Echoes the requested ID as the announcement's ID, so one comparison on the client's side shows
  // that the request field arrived and the reply was decoded.
  grpc::Status GetByAppID(grpc::ServerContext* ctx, const ::discovery::GetByAppIDRequest* in,
                          ::discovery::Announcement* out) override {
    Record(ctx, *in);
    out->set_id(in->app_id());
    return grpc::Status::OK;
  }
  grpc::Status GetByGatewayID(grpc::ServerContext* ctx, const ::discovery::GetByGatewayIDRequest* in,
                              ::discovery::Announcement* out) override {
    Record(ctx, *in);
    out->set_id(in->gateway_id());
    return grpc::Status::OK;
  }
  grpc::Status GetByAppEUI(grpc::ServerContext* ctx, const ::discovery::GetByAppEUIRequest* in,
                           ::discovery::Announcement*) override {
    Record(ctx, *in);
    return grpc::Status::OK;  // an empty announcement
  }

 private:
  // Takes the protobuf base class so that every handler can pass its own request type. Both fields
  // are replaced under one lock, which keeps them from mixing two calls. ShortDebugString gives a
  // one-line text without unset fields, such as `id: "x"`.
  void Record(grpc::ServerContext* ctx, const google::protobuf::Message& in) {
    std::lock_guard lock(mu_);
    metadata_ = grpctest::ClientMetadata(ctx);
    last_request_ = in.ShortDebugString();
  }

  // Guards metadata_ and last_request_, but not `known`.
  std::mutex mu_;
  std::vector<std::string> metadata_;
  std::string last_request_;
};

::discovery::Announcement Known(const std::string& service, const std::string& id, const std::string& address,
                                const std::string& cert = "") {
  ::discovery::Announcement a;
  a.set_service_name(service);
  a.set_id(id);
  a.set_net_address(address);
  // The default empty text leaves the announcement without a certificate, which the dialling side
  // takes to mean plaintext.
  a.set_certificate(cert);
  a.set_service_version("v1");
  // protoc appends the underscore because `public` is a C++ keyword.
  a.set_public_(true);
  a.add_metadata()->set_app_id("app");
  return a;
}

// Fixture with one pool, one scripted service and a server that starts only on request. Members
// are destroyed in reverse order of declaration, so server_ goes before the service_ it holds a
// pointer to; keep server_ declared last. Connections and clients local to a test body are gone
// before either of them.
class DiscoveryClientTest : public ::testing::Test {
 protected:
  // The server is scripted before it starts, so that its threads see the
  // script.
  void Start(const grpctest::KeyPair* tls = nullptr) {
    // The server gets a plain pointer to service_ and does not own it. A null `tls` makes it serve
    // plaintext.
    server_ = std::make_unique<grpctest::TestServer>(std::vector<grpc::Service*>{&service_}, tls);
  }
  // Valid only after Start, since server_ is null until then.
  std::string Address() const { return server_->Address(); }

  std::unique_ptr<pool::Pool> pool_ = pool::NewPool(vynctx::Background(), pool::DefaultDialOptions());
  FakeDiscovery service_;
  std::unique_ptr<grpctest::TestServer> server_;
};

TEST_F(DiscoveryClientTest, GetAndGetAllOverPlaintext) {
  service_.known = {Known("handler", "h1", "127.0.0.1:1"), Known("router", "r1", "127.0.0.1:2"),
                    Known("router", "r2", "127.0.0.1:3")};
  Start();
  ConnPtr conn = *pool_->DialInsecure(Address());
  std::unique_ptr<DiscoveryClient> client = NewDiscoveryClient(conn);

  // Each call wraps the context it is given, so the resulting context carries both the ID and the
  // token.
  vynctx::Context ctx = vynctx::OutgoingContextWithToken(vynctx::OutgoingContextWithID(vynctx::Background(), "me"),
                                                         "secret-token");
  GetRequest req;
  req.ServiceName = "handler";
  req.ID = "h1";
  Result<Announcement> got = client->Get(ctx, req);
  ASSERT_TRUE(got.ok()) << got.error().Text();
  EXPECT_EQ(got->ID, "h1");
  EXPECT_EQ(got->NetAddress, "127.0.0.1:1");
  EXPECT_EQ(got->ServiceVersion, "v1");
  EXPECT_TRUE(got->Public);
  // Known adds a single metadata entry, an application ID, and this is the list collected from it.
  EXPECT_EQ(got->AppIDs(), (std::vector<std::string>{"app"}));
  // Exactly the caller's metadata travels.
  std::vector<std::string> md = service_.Metadata();
  // Looks for each entry anywhere in the recorded list, so the check does not depend on the order
  // of the metadata.
  EXPECT_NE(std::find(md.begin(), md.end(), "id=me"), md.end());
  EXPECT_NE(std::find(md.begin(), md.end(), "token=secret-token"), md.end());

  GetServiceRequest all;
  all.ServiceName = "router";
  Result<AnnouncementsResponse> routers = client->GetAll(vynctx::Background(), all);
  ASSERT_TRUE(routers.ok()) << routers.error().Text();
  ASSERT_EQ(routers->Services.size(), 2u);
  // The handler h1 is filtered out by name, and the two routers come back in the order in which
  // they were scripted.
  EXPECT_EQ(routers->Services[0].ID, "r1");
  EXPECT_EQ(routers->Services[1].ID, "r2");

  // No announcement has this service name: the call must succeed with an empty list rather than
  // fail.
  all.ServiceName = "broker";
  Result<AnnouncementsResponse> none = client->GetAll(vynctx::Background(), all);
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->Services.empty());
}

TEST_F(DiscoveryClientTest, FailuresComeBackAsErrorKindsAndLeaveTheConnection) {
  // `known` stays empty, so the Get below runs through the fake's loop without a match and ends in
  // NOT_FOUND.
  Start();
  ConnPtr conn = *pool_->DialInsecure(Address());
  std::unique_ptr<DiscoveryClient> client = NewDiscoveryClient(conn);
  GetRequest req;
  req.ServiceName = "handler";
  req.ID = "missing";
  Result<Announcement> got = client->Get(vynctx::Background(), req);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(errors::GetErrType(got.error()), "not found");
  // An empty request is enough, since the fake refuses AddMetadata and accepts DeleteMetadata
  // whatever they contain. The same request can therefore show a failure first and a success
  // afterwards.
  MetadataRequest md;
  Result<api::Empty> denied = client->AddMetadata(vynctx::Background(), md);
  ASSERT_FALSE(denied.ok());
  EXPECT_EQ(errors::GetErrType(denied.error()), "permission denied");
  // The connection is untouched and still serves.
  EXPECT_FALSE(conn->IsClosed());
  // IsClosed alone would not show that the connection still works, so a further call is sent over
  // it.
  EXPECT_TRUE(client->DeleteMetadata(vynctx::Background(), md).ok());
}

TEST_F(DiscoveryClientTest, EveryOperationReachesItsMethod) {
  Start();
  ConnPtr conn = *pool_->DialInsecure(Address());
  std::unique_ptr<DiscoveryClient> client = NewDiscoveryClient(conn);
  vynctx::Context ctx = vynctx::Background();

  Announcement a;
  a.ID = "x";
  ASSERT_TRUE(client->Announce(ctx, a).ok());
  // The fake prints what protoc's class decoded from the client's bytes. Empty strings do not
  // appear, so the ID is the whole text.
  EXPECT_EQ(service_.LastRequest(), "id: \"x\"");

  MetadataRequest md;
  md.ID = "h";
  // The first `Metadata` is the request's field, the second the one-of inside that entry;
  // assigning a member struct selects which one is set.
  md.Metadata.Metadata = Metadata_AppID{"app"};
  ASSERT_TRUE(client->DeleteMetadata(ctx, md).ok());
  EXPECT_EQ(service_.LastRequest(), "id: \"h\" metadata { app_id: \"app\" }");

  GetByAppIDRequest by_app;
  by_app.AppID = "app";
  Result<Announcement> r1 = client->GetByAppID(ctx, by_app);
  ASSERT_TRUE(r1.ok());
  // The fake copied the requested application ID into the reply's ID, so this covers the request
  // and the reply at once.
  EXPECT_EQ(r1->ID, "app");

  GetByGatewayIDRequest by_gw;
  by_gw.GatewayID = "gw";
  Result<Announcement> r2 = client->GetByGatewayID(ctx, by_gw);
  ASSERT_TRUE(r2.ok());
  EXPECT_EQ(r2->ID, "gw");

  GetByAppEUIRequest by_eui;
  by_eui.AppEUI = *types::ParseAppEUI("0102030405060708");
  Result<Announcement> r3 = client->GetByAppEUI(ctx, by_eui);
  ASSERT_TRUE(r3.ok());
  EXPECT_TRUE(r3->Equal(Announcement()));  // a reply without fields
  // Protobuf's text form writes unprintable bytes as three octal digits, so the last byte, 8,
  // shows as \010. All eight bytes must arrive, in the order of the hex text.
  EXPECT_EQ(service_.LastRequest(), "app_eui: \"\\001\\002\\003\\004\\005\\006\\007\\010\"");
}

TEST_F(DiscoveryClientTest, DialsAPlaintextAnnouncement) {
  Start();
  service_.known = {Known("router", "self", "")};
  // The server's own address is only known once it runs; an announcement
  // without certificate is dialled in plaintext.
  Announcement self;
  // Only the first address of the list is dialled; the second is there to show that a list is
  // split and not taken as one address.
  self.NetAddress = Address() + ",127.0.0.1:1";
  // Passing the fixture's pool keeps the test off the process-wide pool, which a null argument
  // would select.
  Result<ConnPtr> conn = self.Dial(pool_.get());
  ASSERT_TRUE(conn.ok()) << conn.error().Text();
  EXPECT_FALSE((*conn)->Secure());
  // The request names no service, so the list may be empty; what counts is that a call gets
  // through.
  Result<AnnouncementsResponse> r = NewDiscoveryClient(*conn)->GetAll(vynctx::Background(), GetServiceRequest());
  EXPECT_TRUE(r.ok()) << r.error().Text();
}

TEST_F(DiscoveryClientTest, DialsATLSAnnouncementTrustingOnlyItsCertificate) {
  grpctest::KeyPair pair = grpctest::MakeServerCertificate();
  Start(&pair);
  // Over TLS, the discovery server itself is found through its own
  // certificate; it then hands out an announcement of itself.
  Announcement self;
  self.NetAddress = Address();
  // The served certificate becomes the only trusted root, so the handshake can succeed without the
  // built-in roots.
  self.Certificate = pair.cert_pem;
  Result<ConnPtr> conn = self.Dial(pool_.get());
  ASSERT_TRUE(conn.ok()) << conn.error().Text();
  EXPECT_TRUE((*conn)->Secure());
  std::unique_ptr<DiscoveryClient> client = NewDiscoveryClient(*conn);
  // Dial does not wait for the connection, so its success says nothing about the handshake. This
  // call is what proves that the certificate was accepted.
  Result<AnnouncementsResponse> r = client->GetAll(vynctx::Background(), GetServiceRequest());
  ASSERT_TRUE(r.ok()) << r.error().Text();
  EXPECT_FALSE((*conn)->Close());
}

TEST_F(DiscoveryClientTest, TLSAnnouncementWithAnotherCertificateIsRefused) {
  grpctest::KeyPair served = grpctest::MakeServerCertificate();
  // A second pair made separately: well-formed, so it can be read as a root, but not the one the
  // server presents.
  grpctest::KeyPair other = grpctest::MakeServerCertificate();
  Start(&served);
  Announcement wrong;
  wrong.NetAddress = Address();
  wrong.Certificate = other.cert_pem;
  Result<ConnPtr> conn = wrong.Dial(pool_.get());
  // Dialling still succeeds, because the connection is made later. The mismatch shows only in the
  // first call, as "unavailable".
  ASSERT_TRUE(conn.ok()) << conn.error().Text();
  Result<AnnouncementsResponse> r = NewDiscoveryClient(*conn)->GetAll(vynctx::Background(), GetServiceRequest());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(errors::GetErrType(r.error()), "unavailable");
}

TEST_F(DiscoveryClientTest, UnreadableCertificateFallsBackToTheBuiltInRootsNotPlaintext) {
  grpctest::KeyPair served = grpctest::MakeServerCertificate();
  Start(&served);
  Announcement broken;
  broken.NetAddress = Address();
  // Not empty, so TLS is chosen, but it holds no certificate, so GetTLSConfig fails and the
  // default TLS client settings apply.
  broken.Certificate = "not a certificate";
  Result<ConnPtr> conn = broken.Dial(pool_.get());
  ASSERT_TRUE(conn.ok()) << conn.error().Text();
  // The rule under test: an announcement that carries certificate text is never dialled in
  // plaintext, even when the text cannot be read.
  EXPECT_TRUE((*conn)->Secure());
  // The test's self-signed certificate is not among the built-in roots.
  Result<AnnouncementsResponse> r = NewDiscoveryClient(*conn)->GetAll(vynctx::Background(), GetServiceRequest());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(errors::GetErrType(r.error()), "unavailable");
}

}  // namespace
}  // namespace vyn::discovery
