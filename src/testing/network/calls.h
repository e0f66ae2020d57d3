// What the fake network servers share: the record of every call they
// received and the per-test script of their answers.
//
//   CallLog log;
//   log.On("GetDevice", Answer::Reply(device));                  // every call
//   log.On("SetDevice", {Answer::Error(grpc::StatusCode::UNAVAILABLE, "busy"), Answer::Ok()});
//   log.On("GetDevice", [](const RecordedCall& c) { ... return Answer::Reply(d); });
//   ... run the code under test ...
//   std::vector<RecordedCall> seen = log.CallsTo("GetDevice");
//   EXPECT_EQ(seen[0].Metadata("token"), "scoped-token");
//   EXPECT_EQ(seen[0].Request<::handler::DeviceIdentifier>().dev_id(), "test");
//
// A method is named by its rpc name ("GetDevice", "GetDevAddr"). A sequence
// of answers is used in turn and its last answer repeats; a later `On` for
// the same method replaces the earlier script. All members are thread-safe:
// the servers' threads record and answer while the test thread scripts and
// reads.
#pragma once

#include <google/protobuf/message.h>
#include <grpcpp/grpcpp.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vyn::testing {

// One call as it arrived.
struct RecordedCall {
  std::string method;  // the rpc name
  // The client's metadata without the runtime's own keys ("user-agent",
  // "grpc-...", ":..."), sorted by key (values of one key in the order sent).
  std::vector<std::pair<std::string, std::string>> metadata;
  // The decoded request (protoc's class of the rpc's request type).
  std::shared_ptr<const google::protobuf::Message> request;

  // The first value of a metadata key; empty when absent.
  std::string Metadata(const std::string& key) const;
  bool HasMetadata(const std::string& key) const;
  // The request as its own class; a test failure and an empty message when
  // the request is of another type.
  template <class T>
  const T& Request() const;
  // The request in protobuf's one-line text form, for failure messages.
  std::string RequestText() const;
};

// How a method answers one call: an error status, or OK with a reply (the
// rpc's reply type; none gives an empty reply).
struct Answer {
  grpc::Status status = grpc::Status::OK;
  std::shared_ptr<const google::protobuf::Message> reply{};

  static Answer Ok() { return {}; }
  static Answer Reply(const google::protobuf::Message& reply);
  static Answer Error(grpc::StatusCode code, std::string message);
};

using Script = std::function<Answer(const RecordedCall&)>;

class CallLog {
 public:
  void On(const std::string& method, Answer answer);
  void On(const std::string& method, std::vector<Answer> answers);
  void On(const std::string& method, Script script);
  // Forgets every script.
  void ClearScripts();

  // Every call so far, oldest first, and those of one method.
  std::vector<RecordedCall> Calls() const;
  std::vector<RecordedCall> CallsTo(const std::string& method) const;
  void ClearCalls();

  // For the servers: records the call and gives the scripted answer, or
  // nothing when the method has no script.
  std::optional<Answer> Record(const grpc::ServerContext* ctx, const std::string& method,
                               const google::protobuf::Message& request);

 private:
  struct Sequence {
    std::vector<Answer> answers;
    size_t next = 0;
  };
  mutable std::mutex mu_;
  std::vector<RecordedCall> calls_;
  std::map<std::string, Script> scripts_;
  std::map<std::string, std::shared_ptr<Sequence>> sequences_;
};

// Serves one call: records it, then answers from the script, or with
// `fallback` when the method has none. A scripted reply of another type
// than the rpc's ends the call with INTERNAL, so a mistyped script shows.
template <class Req, class Resp>
grpc::Status Serve(CallLog& log, const grpc::ServerContext* ctx, const std::string& method, const Req& request,
                   Resp* out, const std::function<Answer()>& fallback) {
  std::optional<Answer> answer = log.Record(ctx, method, request);
  if (!answer) answer = fallback();
  if (!answer->status.ok()) return answer->status;
  if (!answer->reply) return grpc::Status::OK;
  if (answer->reply->GetDescriptor() != Resp::descriptor()) {
    return grpc::Status(grpc::StatusCode::INTERNAL, "scripted reply of " + method + " is a " +
                                                        answer->reply->GetDescriptor()->full_name());
  }
  out->CopyFrom(*answer->reply);
  return grpc::Status::OK;
}

// The answer of a method that a test did not script.
Answer Unscripted(const std::string& method);

void ReportWrongRequestType(const RecordedCall& call, const std::string& wanted);

template <class T>
const T& RecordedCall::Request() const {
  if (const T* typed = dynamic_cast<const T*>(request.get())) return *typed;
  ReportWrongRequestType(*this, T::descriptor()->full_name());
  return T::default_instance();
}

}  // namespace vyn::testing
