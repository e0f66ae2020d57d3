#include "common/grpc/grpctest/recorder.h"

#include "common/grpc/grpctest/tsan_options.h"

namespace vyn::grpctest {

void Recorder::HandleLog(const log::Entry& entry) {
  std::lock_guard lock(mu_);
  entries_.push_back(entry);
}

std::vector<log::Entry> Recorder::Entries() const {
  std::lock_guard lock(mu_);
  return entries_;
}

std::vector<log::Entry> Recorder::WithMessage(const std::string& message) const {
  std::vector<log::Entry> out;
  for (const log::Entry& e : Entries())
    if (e.message == message) out.push_back(e);
  return out;
}

std::vector<std::string> Recorder::Messages() const {
  std::vector<std::string> out;
  for (const log::Entry& e : Entries()) out.push_back(e.message);
  return out;
}

std::string Recorder::Field(const log::Entry& entry, const std::string& name) {
  auto it = entry.fields.find(name);
  return it == entry.fields.end() ? "<absent>" : format::Render(it->second);
}

RecordingLogger NewRecordingLogger() {
  LinkTSanOptions();
  auto recorder = std::make_shared<Recorder>();
  return {recorder, log::Wrap(recorder, log::Level::Debug)};
}

}  // namespace vyn::grpctest
