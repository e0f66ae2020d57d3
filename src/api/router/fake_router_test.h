// Tests only: a fake Router on protoc's generated service, on 127.0.0.1 with
// a port the system picks. It records what arrives, keeps the streams open
// until the client ends them, and sends the downlinks a test hands it.
#pragma once

#include <grpcpp/grpcpp.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/grpc/grpctest/server.h"
#include "router/router.grpc.pb.h"

namespace vyn::router::test {

// Polls `done` until it holds or ten seconds pass; returns its last answer.
inline bool WaitUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 2000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

class FakeRouter final : public ::router::Router::Service {
 public:
  // Set before the server starts: the Uplink handler reads nothing.
  bool stall_uplink = false;
  // Set before the server starts: the header and trailer metadata of every
  // stream.
  std::vector<std::pair<std::string, std::string>> header, trailer;

  grpc::Status GatewayStatus(grpc::ServerContext* ctx, grpc::ServerReader<::gateway::Status>* r,
                             google::protobuf::Empty*) override {
    Opened(ctx, "GatewayStatus");
    ::gateway::Status s;
    while (r->Read(&s)) Record([&] { statuses_.push_back(s); });
    return grpc::Status::OK;
  }
  grpc::Status Uplink(grpc::ServerContext* ctx, grpc::ServerReader<::router::UplinkMessage>* r,
                      google::protobuf::Empty*) override {
    Opened(ctx, "Uplink");
    if (stall_uplink) {
      while (!ctx->IsCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return grpc::Status::CANCELLED;
    }
    ::router::UplinkMessage m;
    while (r->Read(&m)) Record([&] { uplinks_.push_back(m); });
    return grpc::Status::OK;
  }
  grpc::Status Subscribe(grpc::ServerContext* ctx, const ::router::SubscribeRequest*,
                         grpc::ServerWriter<::router::DownlinkMessage>* w) override {
    Opened(ctx, "Subscribe");
    std::unique_lock lock(mu_);
    for (;;) {
      while (!downlinks_.empty()) {
        ::router::DownlinkMessage d = downlinks_.front();
        downlinks_.pop_front();
        lock.unlock();
        w->Write(d);
        lock.lock();
      }
      if (end_subscribe_) return grpc::Status::OK;
      if (ctx->IsCancelled()) return grpc::Status::CANCELLED;
      changed_.wait_for(lock, std::chrono::milliseconds(5));
    }
  }
  grpc::Status Activate(grpc::ServerContext* ctx, const ::router::DeviceActivationRequest* req,
                        ::router::DeviceActivationResponse*) override {
    Opened(ctx, "Activate");
    Record([&] { activations_.push_back(*req); });
    return grpc::Status::OK;
  }

  // Hands a downlink to every open (and later) Subscribe stream's writer.
  void SendDownlink(const ::router::DownlinkMessage& d) { Record([&] { downlinks_.push_back(d); }); }
  // Ends the Subscribe streams with status OK.
  void EndSubscribe() { Record([&] { end_subscribe_ = true; }); }

  std::vector<std::string> Calls() { return Read(calls_); }
  std::vector<std::string> Metadata() { return Read(metadata_); }
  std::vector<::router::UplinkMessage> Uplinks() { return Read(uplinks_); }
  std::vector<::gateway::Status> Statuses() { return Read(statuses_); }
  std::vector<::router::DeviceActivationRequest> Activations() { return Read(activations_); }

 private:
  void Opened(grpc::ServerContext* ctx, const std::string& method) {
    for (const auto& [key, value] : header) ctx->AddInitialMetadata(key, value);
    for (const auto& [key, value] : trailer) ctx->AddTrailingMetadata(key, value);
    std::vector<std::string> md = grpctest::ClientMetadata(ctx);
    Record([&] {
      calls_.push_back(method);
      metadata_.insert(metadata_.end(), md.begin(), md.end());
    });
  }
  template <class F>
  void Record(F f) {
    {
      std::lock_guard lock(mu_);
      f();
    }
    changed_.notify_all();
  }
  template <class T>
  std::vector<T> Read(const std::vector<T>& v) {
    std::lock_guard lock(mu_);
    return v;
  }

  std::mutex mu_;
  std::condition_variable changed_;
  std::vector<std::string> calls_, metadata_;
  std::vector<::router::UplinkMessage> uplinks_;
  std::vector<::gateway::Status> statuses_;
  std::vector<::router::DeviceActivationRequest> activations_;
  std::deque<::router::DownlinkMessage> downlinks_;
  bool end_subscribe_ = false;
};

}  // namespace vyn::router::test
