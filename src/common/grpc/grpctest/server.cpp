/*
 * Runs an in-process gRPC server on a loopback port, with a service that echoes what it receives.
 * Each handler first bumps its call counter, then hands over to the test's own hook if one is set;
 * otherwise the default echo runs. An Echo message can carry a status code and text, which decide
 * how the default handlers end, except in ClientStream.
 */
#include "common/grpc/grpctest/server.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "common/grpc/grpctest/tsan_options.h"

namespace vyn::grpctest {
namespace {

grpc::Status Fail(const Echo& e) {
  if (e.fail_code() == 0) return grpc::Status::OK;
  return grpc::Status(static_cast<grpc::StatusCode>(e.fail_code()), e.fail_message());
}

}  // namespace

std::vector<std::string> ClientMetadata(const grpc::ServerContext* ctx) {
  std::vector<std::string> out;
  for (const auto& [k, v] : ctx->client_metadata()) {
    std::string key(k.data(), k.size());
    // Leaves out entries that gRPC itself adds, such as user-agent, so results don't shift with
    // the library.
    if (key.rfind("grpc-", 0) == 0 || key == "user-agent" || key[0] == ':') continue;
    out.push_back(key + "=" + std::string(v.data(), v.size()));
  }
  return out;
}

grpc::Status TesterService::Unary(grpc::ServerContext* ctx, const Echo* in, Echo* out) {
  ++unary_calls;
  if (unary) return unary(ctx, *in, out);
  out->set_text(in->text());
  for (const std::string& m : ClientMetadata(ctx)) out->add_metadata(m);
  return Fail(*in);
}

grpc::Status TesterService::ServerStream(grpc::ServerContext* ctx, const Echo* in, grpc::ServerWriter<Echo>* w) {
  ++server_stream_calls;
  if (server_stream) return server_stream(ctx, *in, w);
  for (int i = 0; i < in->count(); ++i) {
    Echo e;
    e.set_text(in->text() + "-" + std::to_string(i));
    if (!w->Write(e)) break;
  }
  return Fail(*in);
}

grpc::Status TesterService::ClientStream(grpc::ServerContext* ctx, grpc::ServerReader<Echo>* r, Echo* out) {
  ++client_stream_calls;
  if (client_stream) return client_stream(ctx, r, out);
  Echo e;
  std::string joined;
  while (r->Read(&e)) {
    if (!joined.empty()) joined += ",";
    joined += e.text();
  }
  out->set_text(joined);
  return grpc::Status::OK;
}

grpc::Status TesterService::Bidi(grpc::ServerContext* ctx, grpc::ServerReaderWriter<Echo, Echo>* s) {
  ++bidi_calls;
  if (bidi) return bidi(ctx, s);
  Echo e;
  while (s->Read(&e)) {
    // A message with a fail code ends the call unechoed; those before it have already been echoed.
    if (e.fail_code() != 0) return Fail(e);
    if (!s->Write(e)) break;
  }
  return grpc::Status::OK;
}

TestServer::TestServer(std::vector<grpc::Service*> services, const KeyPair* tls) {
  LinkTSanOptions();
  grpc::ServerBuilder builder;
  std::shared_ptr<grpc::ServerCredentials> creds = grpc::InsecureServerCredentials();
  if (tls) {
    grpc::SslServerCredentialsOptions options;
    options.pem_key_cert_pairs.push_back({tls->key_pem, tls->cert_pem});
    creds = grpc::SslServerCredentials(options);
  }
  // Port 0 lets the system pick a free port, which BuildAndStart stores in port_.
  builder.AddListeningPort("127.0.0.1:0", creds, &port_);
  // The builder takes no ownership, so the services must outlive this server.
  for (grpc::Service* s : services) builder.RegisterService(s);
  server_ = builder.BuildAndStart();
  if (!server_ || port_ == 0) {
    std::fprintf(stderr, "test server did not start\n");
    std::abort();
  }
}

TestServer::~TestServer() { Shutdown(); }

std::string TestServer::Address() const { return "127.0.0.1:" + std::to_string(port_); }

void TestServer::Shutdown() {
  // Lets the destructor run after an explicit Shutdown, which has already emptied server_.
  if (!server_) return;
  // A deadline of now cancels calls still in progress instead of waiting for clients to finish
  // them.
  server_->Shutdown(std::chrono::system_clock::now());
  server_->Wait();
  server_.reset();
}

}  // namespace vyn::grpctest
