/*
 * Records each rpc that reaches a fake server and picks its scripted answer. `Serve` calls
 * `Record`, which logs a copy of the call, then looks for a sequence of answers and after that for
 * a function; with neither it returns nothing and the server's fallback answers. One mutex guards
 * the log and both script maps. Each `On` erases the method from the other map, so a method has
 * one kind of script at a time.
 */
#include "testing/network/calls.h"

#include <gtest/gtest.h>

namespace vyn::testing {

std::string RecordedCall::Metadata(const std::string& key) const {
  for (const auto& [k, v] : metadata) {
    if (k == key) return v;
  }
  return "";
}

bool RecordedCall::HasMetadata(const std::string& key) const {
  for (const auto& entry : metadata) {
    if (entry.first == key) return true;
  }
  return false;
}

std::string RecordedCall::RequestText() const { return request ? request->ShortDebugString() : "<none>"; }

void ReportWrongRequestType(const RecordedCall& call, const std::string& wanted) {
  ADD_FAILURE() << "the request of " << call.method << " is a "
                << (call.request ? call.request->GetDescriptor()->full_name() : std::string("<none>")) << ", not a "
                << wanted;
}

Answer Answer::Reply(const google::protobuf::Message& reply) {
  // `New` makes an empty message of the reply's actual class, so the copy works through the base
  // type and the test may change or drop its own message afterwards.
  std::shared_ptr<google::protobuf::Message> copy(reply.New());
  copy->CopyFrom(reply);
  return Answer{grpc::Status::OK, std::move(copy)};
}

Answer Answer::Error(grpc::StatusCode code, std::string message) {
  return Answer{grpc::Status(code, std::move(message)), nullptr};
}

Answer Unscripted(const std::string& method) {
  return Answer::Error(grpc::StatusCode::UNIMPLEMENTED, "no answer scripted for " + method);
}

void CallLog::On(const std::string& method, Answer answer) { On(method, std::vector<Answer>{std::move(answer)}); }

void CallLog::On(const std::string& method, std::vector<Answer> answers) {
  auto sequence = std::make_shared<Sequence>();
  sequence->answers = std::move(answers);
  // `Record` indexes up to `size() - 1`, which would wrap around for an empty list, so an empty
  // list becomes a single OK.
  if (sequence->answers.empty()) sequence->answers.push_back(Answer::Ok());
  std::lock_guard lock(mu_);
  scripts_.erase(method);
  sequences_[method] = std::move(sequence);
}

void CallLog::On(const std::string& method, Script script) {
  std::lock_guard lock(mu_);
  sequences_.erase(method);
  scripts_[method] = std::move(script);
}

void CallLog::ClearScripts() {
  std::lock_guard lock(mu_);
  scripts_.clear();
  sequences_.clear();
}

std::vector<RecordedCall> CallLog::Calls() const {
  std::lock_guard lock(mu_);
  return calls_;
}

std::vector<RecordedCall> CallLog::CallsTo(const std::string& method) const {
  std::lock_guard lock(mu_);
  std::vector<RecordedCall> out;
  for (const RecordedCall& call : calls_) {
    if (call.method == method) out.push_back(call);
  }
  return out;
}

void CallLog::ClearCalls() {
  std::lock_guard lock(mu_);
  calls_.clear();
}

namespace {

bool RuntimeKey(const std::string& key) {
  // `rfind` with position 0 can match only at the start, so this is a prefix test: "grpc-timeout"
  // is dropped, "token" is kept.
  return key.rfind("grpc-", 0) == 0 || key == "user-agent" || (!key.empty() && key[0] == ':');
}

}  // namespace

std::optional<Answer> CallLog::Record(const grpc::ServerContext* ctx, const std::string& method,
                                      const google::protobuf::Message& request) {
  RecordedCall call;
  call.method = method;
  for (const auto& [key, value] : ctx->client_metadata()) {
    std::string k(key.data(), key.size());
    if (!RuntimeKey(k)) call.metadata.emplace_back(std::move(k), std::string(value.data(), value.size()));
  }
  // The log outlives the rpc and its request object, so it keeps a copy of its own.
  std::shared_ptr<google::protobuf::Message> copy(request.New());
  copy->CopyFrom(request);
  call.request = std::move(copy);

  Script script;
  {
    std::lock_guard lock(mu_);
    // Logged before an answer is chosen, so calls that fail or have no script are in the log too.
    calls_.push_back(call);
    if (auto it = sequences_.find(method); it != sequences_.end()) {
      Sequence& s = *it->second;
      // With two answers the calls use index 0, then 1, then min(2, 1) = 1 again; `next` stops at
      // 2.
      Answer answer = s.answers[std::min(s.next, s.answers.size() - 1)];
      if (s.next < s.answers.size()) ++s.next;
      return answer;
    }
    auto it = scripts_.find(method);
    if (it == scripts_.end()) return std::nullopt;
    // Copied under the lock, since `On` or `ClearScripts` may remove the map's entry while the
    // script runs.
    script = it->second;
  }
  // Outside the lock: a script may read the log.
  return script(call);
}

}  // namespace vyn::testing
