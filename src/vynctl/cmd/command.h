// The command records of vynctl and the tree they hang in.
//
// A command is a small record: its use line, aliases, help texts, whether it
// is hidden, its flags, argument bounds and steps. Each command group lives
// in a file of its own and adds its records to the tree by parent path:
//
//   void RegisterGateways(Tree& tree) {
//     tree.Add("", {.use = "gateways", .aliases = {"gateway"}, .short_help = ...,
//                   .persistent_pre_run = GatewaysPreRun});
//     tree.Add("gateways", {.use = "list", .aliases = {"ls"}, .args = ArgBounds{0, kNoMaximum},
//                           .run = GatewaysList});
//   }
//
// A new group is one file here (every .cpp of this folder is compiled), one
// line `VYN_COMMAND_GROUP(Gateways)` in commands.def, and, when it needs more
// libraries, a `deps_<name>.cmake` that appends them to VYN_CMD_DEPS. The
// record's argument bounds are checked before its run step starts. Its
// handlers log through `ctx` (context.h), read IDs, flags and results with
// the shared steps (steps.h: `IDArgumentOrFatal`, `FlagOrFatal`, `Must`),
// read settings with `util::GetString(util::setting::kAppID)`
// (util/settings.h; every key is a row of util/known_settings.h), and reach
// the account server through `util::GetAccount(ctx)` (util/session.h).
//
// The help output, the usage text and the `help` command are made from the
// same records (help.h). Running a command line is `Execute` (execute.h).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vynctl/util/known_settings.h"

namespace vyn::cmd {

class Invocation;
class Node;

// The value kinds a flag can take. A list flag takes several values,
// separated by commas and/or by repeating the flag.
enum class FlagKind { Text, Bool, Int, Uint, Float, TextList };

struct Flag {
  std::string name{};  // long name, without "--"; flags have no shorthands
  FlagKind kind = FlagKind::Text;
  std::string default_value{};  // in text form: "", "false", "-1", "a,b"
  std::string help{};
  // The setting this flag is bound to (null for none); a given flag then
  // wins over the environment, the configuration file and the defaults.
  const util::SettingInfo* setting = nullptr;
  bool hidden = false;
};

// "No upper bound", as the maximum of `ArgBounds`.
inline constexpr std::nullopt_t kNoMaximum = std::nullopt;

// Argument bounds checked before the run step: min <= n and, when there is a
// maximum, n <= max. A maximum of 0 takes no arguments at all:
//
//   ArgBounds{0, 0}             // none
//   ArgBounds{1, 1}             // exactly one
//   ArgBounds{2, kNoMaximum}    // two or more
struct ArgBounds {
  int min = 0;
  std::optional<int> max = kNoMaximum;

  bool Accepts(size_t n) const {
    return static_cast<long>(n) >= min && (!max || static_cast<long>(n) <= *max);
  }
};

using Step = std::function<void(Invocation&)>;

struct Command {
  std::string use{};  // "register [Device ID] [DevEUI]": the first word is the name
  std::vector<std::string> aliases{};
  std::string short_help{};
  std::string long_help{};
  std::string example{};
  bool hidden = false;
  std::vector<Flag> flags{};             // this command only
  std::vector<Flag> persistent_flags{};  // this command and all beneath it
  std::optional<ArgBounds> args{};
  // Runs before the run step of this command and of every command beneath
  // it that has no pre-run step of its own (the nearest one wins).
  Step persistent_pre_run{};
  Step run{};
};

// A command in the tree.
class Node {
 public:
  Node(Command command, Node* parent) : command_(std::move(command)), parent_(parent) {}

  const Command& command() const { return command_; }
  Command& command() { return command_; }
  Node* parent() const { return parent_; }
  const std::vector<std::unique_ptr<Node>>& children() const { return children_; }

  // The first word of the use line.
  std::string Name() const;
  // The names from the root down, joined by blanks ("vynctl applications add").
  std::string Path() const;
  // The full use line: the parent's path and this use line.
  std::string UseLine() const;
  bool Runnable() const { return static_cast<bool>(command_.run); }
  bool HasVisibleChildren() const;
  // The child named `word` (by name or alias), or null.
  Node* Child(std::string_view word) const;
  // The flags this command accepts: its own, then the persistent flags of
  // itself and its ancestors (nearest first). InheritedFlags leaves out an
  // ancestor's flag whose name a nearer declaration shadows.
  std::vector<const Flag*> VisibleFlags() const;
  std::vector<const Flag*> InheritedFlags() const;
  // The nearest persistent pre-run step of this command or an ancestor.
  const Step* NearestPreRun() const;

  Node* AddChild(Command command);

 private:
  Command command_;
  Node* parent_;
  std::vector<std::unique_ptr<Node>> children_;
};

// The command tree. Records are added by parent path ("" for the root,
// "applications collaborators" for a nested group); a parent may be added
// after its children, since the tree is put together by `Build`.
class Tree {
 public:
  explicit Tree(Command root);

  void Add(std::string parent_path, Command command);
  // Called once per run after the command line was parsed, before any step.
  void OnInitialize(Step f) { initializers_.push_back(std::move(f)); }

  // Attaches every added record to its parent. A record whose parent does
  // not exist is a programming error: its text names the missing parent.
  std::string Build();

  Node& root() { return *root_; }
  // The command at the path of names below the root (aliases allowed), or null.
  Node* Find(const std::vector<std::string>& path);
  void RunInitializers(Invocation& c) const;

 private:
  std::unique_ptr<Node> root_;
  std::vector<std::pair<std::string, Command>> pending_;
  std::vector<Step> initializers_;
};

}  // namespace vyn::cmd
