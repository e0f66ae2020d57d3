// What a command's steps are handed: the chosen command, its positional
// arguments and its flag values.
//
//   void GatewaysInfo(Invocation& c) {
//     const std::string& id = c.args()[0];
//     auto owner = c.flags().GetString("owner");
//   }
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vynctl/cmd/command.h"
#include "vynctl/cmd/flags.h"

namespace vyn::cmd {

class Invocation {
 public:
  Invocation(Node& command, std::vector<std::string> args, std::shared_ptr<FlagSet> flags)
      : command_(&command), args_(std::move(args)), flags_(std::move(flags)) {}

  Node& command() const { return *command_; }
  const std::vector<std::string>& args() const { return args_; }
  FlagSet& flags() const { return *flags_; }
  // The command's path, "vynctl applications add".
  std::string Path() const { return command_->Path(); }

 private:
  Node* command_;
  std::vector<std::string> args_;
  std::shared_ptr<FlagSet> flags_;
};

}  // namespace vyn::cmd
