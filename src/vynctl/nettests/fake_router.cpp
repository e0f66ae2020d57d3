/*
 * Plays the router side of three gateway streams. Each handler first records the caller's
 * metadata; Uplink then stores messages and, under the shared mutex, queues an answer or sets
 * ended_ before waking Subscribe, which sends what is queued. ended_ is not reset, so a Subscribe
 * opened after the ending uplink returns once the queue is empty.
 */
#include "vynctl/nettests/fake_router.h"

#include <chrono>

namespace vyn::nettest {

void FakeRouter::Record(grpc::ServerContext* ctx, const std::string& method) {
  GatewayCall call{method, "", "", false};
  for (const auto& [key, value] : ctx->client_metadata()) {
    std::string k(key.data(), key.size()), v(value.data(), value.size());
    if (k == "id") call.id = v;
    if (k == "token") {
      call.token = v;
      // Tells a token sent empty from one not sent at all.
      call.has_token = true;
    }
  }
  std::lock_guard lock(mu_);
  calls_.push_back(call);
}

grpc::Status FakeRouter::Uplink(grpc::ServerContext* ctx, grpc::ServerReader<::router::UplinkMessage>* reader,
                                google::protobuf::Empty*) {
  Record(ctx, "Uplink");
  ::router::UplinkMessage m;
  // The emptiness test below must precede push_back: only the first uplink of the object's
  // lifetime, across streams, queues the answer.
  while (reader->Read(&m)) {
    {
      std::lock_guard lock(mu_);
      // The answer waits here until the Subscribe stream, which may start
      // later, takes it.
      if (uplinks_.empty() && answer) pending_.push_back(*answer);
      if (end_on_uplink) ended_ = true;
      uplinks_.push_back(m);
    }
    changed_.notify_all();
  }
  return grpc::Status::OK;
}

grpc::Status FakeRouter::GatewayStatus(grpc::ServerContext* ctx, grpc::ServerReader<::gateway::Status>* reader,
                                       google::protobuf::Empty*) {
  Record(ctx, "GatewayStatus");
  ::gateway::Status s;
  while (reader->Read(&s)) {
  }
  return grpc::Status::OK;
}

grpc::Status FakeRouter::Subscribe(grpc::ServerContext* ctx, const ::router::SubscribeRequest*,
                                   grpc::ServerWriter<::router::DownlinkMessage>* writer) {
  Record(ctx, "Subscribe");
  std::unique_lock lock(mu_);
  for (;;) {
    // Drained before ended_ is checked, so an answer queued together with the end still goes out.
    while (!pending_.empty()) {
      ::router::DownlinkMessage d = pending_.front();
      pending_.pop_front();
      // Write may block, and holding the mutex would stall Uplink and Record meanwhile.
      lock.unlock();
      writer->Write(d);
      lock.lock();
    }
    if (ended_) return grpc::Status::OK;
    if (ctx->IsCancelled()) return grpc::Status::CANCELLED;
    // Cancellation has no wake-up of its own; look again now and then.
    changed_.wait_for(lock, std::chrono::milliseconds(10));
  }
}

std::vector<::router::UplinkMessage> FakeRouter::Uplinks() {
  std::lock_guard lock(mu_);
  return uplinks_;
}

std::vector<GatewayCall> FakeRouter::Calls() {
  std::lock_guard lock(mu_);
  return calls_;
}

}  // namespace vyn::nettest
