#include "common/grpc/grpclog/grpclog.h"

#include <grpc/support/log.h>

#include <cstdlib>
#include <mutex>
#include <vector>

namespace vyn::grpclog {
namespace {

std::string Concat(std::initializer_list<format::Arg> values) {
  std::vector<format::Arg> args(values);
  return format::Concat(args);
}

// The installed wrapper. Never destroyed: the runtime's threads may log
// while the process exits.
struct Installed {
  std::mutex mu;
  std::shared_ptr<Wrapper> wrapper;
};
Installed& Current() {
  static Installed* installed = new Installed;
  return *installed;
}

// Called by the runtime on any of its threads.
void Route(gpr_log_func_args* args) {
  std::shared_ptr<Wrapper> wrapper;
  {
    std::lock_guard lock(Current().mu);
    wrapper = Current().wrapper;
  }
  if (wrapper && args && args->message) wrapper->Print({std::string_view(args->message)});
}

}  // namespace

void Wrapper::Print(std::initializer_list<format::Arg> values) { logger_->Debug(Concat(values)); }
void Wrapper::Println(std::initializer_list<format::Arg> values) { logger_->Debug(Concat(values)); }
void Wrapper::Fatal(std::initializer_list<format::Arg> values) { logger_->Fatal(Concat(values)); }
void Wrapper::Fatalln(std::initializer_list<format::Arg> values) { logger_->Fatal(Concat(values)); }

std::shared_ptr<Wrapper> Wrap(log::Logger logger) { return std::make_shared<Wrapper>(std::move(logger)); }

void SetLogger(std::shared_ptr<Wrapper> wrapper) {
  {
    std::lock_guard lock(Current().mu);
    Current().wrapper = std::move(wrapper);
  }
  // Info, warnings and errors, as the runtime's own logger interface reports
  // them, unless the user chose a verbosity for the runtime.
  if (!std::getenv("GRPC_VERBOSITY")) gpr_set_log_verbosity(GPR_LOG_SEVERITY_INFO);
  gpr_set_log_function(&Route);
}

}  // namespace vyn::grpclog
