/*
 * Turns one command line into one command run and its exit status. The arguments are walked twice:
 * FindCommand() settles the command and marks the words that named it, then SortArguments() splits
 * the rest into flag tokens, positionals, a help request and the first error, judged by the flags
 * of that command. Execute() answers help and errors first, then parses the flags, binds them to
 * the settings and runs the command's steps. Both walks must agree on which words are flag values,
 * or a value could be taken for a command.
 */
#include "vynctl/cmd/execute.h"

#include <cctype>
#include <iostream>
#include <memory>

#include "common/handlers/cli/handler.h"
#include "utils/process/output.h"
#include "vynctl/cmd/context.h"
#include "vynctl/cmd/flags.h"
#include "vynctl/cmd/help.h"
#include "vynctl/cmd/invocation.h"
#include "vynctl/util/settings.h"

namespace vyn::cmd {
namespace {

// A token that reads as a flag. "-12.5,4.8" and "-.5" read as values, so a
// negative number or location needs no "--" in front of it.
bool IsFlagToken(const std::string& tok) {
  // A lone "-" is too short to be a flag and stays a positional argument.
  if (tok.size() < 2 || tok[0] != '-') return false;
  if (tok[1] == '-') return true;
  return !(std::isdigit(static_cast<unsigned char>(tok[1])) || tok[1] == '.');
}

// The name between the dashes and any "=": "--count=7" gives "count". A token of nothing but
// dashes gives an empty name.
std::string FlagName(const std::string& tok) {
  const size_t start = tok.find_first_not_of('-');
  if (start == std::string::npos) return "";
  return tok.substr(start, tok.find('=') == std::string::npos ? std::string::npos : tok.find('=') - start);
}

// The first match wins, the same rule by which FlagSet keeps the first declaration of a name, so
// the kind used to sort a token is the kind it is parsed with.
const Flag* FindFlag(const Node& node, const std::string& name) {
  for (const Flag* f : node.VisibleFlags())
    if (f->name == name) return f;
  return nullptr;
}

struct Sorted {
  std::vector<std::string> flag_tokens;
  std::vector<std::string> positionals;
  bool help = false;
  std::string error;
};

// Which command the arguments name; marks the words that named it.
Node* FindCommand(Node& root, const std::vector<std::string>& args, std::vector<bool>& is_command) {
  Node* node = &root;
  bool positional_seen = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& tok = args[i];
    if (tok == "--") break;
    if (IsFlagToken(tok)) {
      // A flag with a separate value hides that value from the walk: in "--mqtt-address x:1
      // applications list", "x:1" would otherwise count as the first positional and end the search
      // for commands. The flag is looked up on the command reached so far.
      if (tok.rfind("--", 0) == 0 && tok.find('=') == std::string::npos) {
        const Flag* f = FindFlag(*node, FlagName(tok));
        if (f && f->kind != FlagKind::Bool) ++i;
      }
      continue;
    }
    // Once one word fails to name a child, later words are arguments even if they match a command.
    if (!positional_seen) {
      if (Node* child = node->Child(tok)) {
        node = child;
        is_command[i] = true;
        continue;
      }
    }
    positional_seen = true;
  }
  return node;
}

Sorted SortArguments(const Node& node, const std::vector<std::string>& args,
                     const std::vector<bool>& is_command) {
  Sorted out;
  for (size_t i = 0; i < args.size(); ++i) {
    if (is_command[i]) continue;
    const std::string& tok = args[i];
    if (tok == "--") {
      out.positionals.insert(out.positionals.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    }
    if (!IsFlagToken(tok)) {
      out.positionals.push_back(tok);
      continue;
    }
    if (tok == "-h" || tok == "--help" || tok == "--help=true") {
      out.help = true;
      continue;
    }
    if (tok.rfind("--", 0) != 0) {
      // The first error is kept and the loop goes on, so that a later "--help" is still found;
      // Execute() lets help win over errors.
      if (out.error.empty()) out.error = "unknown shorthand flag: '" + tok.substr(1, 1) + "' in " + tok;
      continue;
    }
    const std::string name = FlagName(tok);
    const Flag* f = FindFlag(node, name);
    if (!f) {
      if (out.error.empty()) out.error = "unknown flag: --" + name;
      continue;
    }
    // A boolean never takes the next word: "--yes false" leaves "false" as a positional argument.
    if (f->kind == FlagKind::Bool || tok.find('=') != std::string::npos) {
      out.flag_tokens.push_back(tok);
    } else if (i + 1 < args.size()) {
      // Joined to one token, "--count 7" becomes "--count=7". The next word is taken even if it
      // starts with a dash.
      out.flag_tokens.push_back("--" + name + "=" + args[++i]);
    } else if (out.error.empty()) {
      out.error = "flag needs an argument: --" + name;
    }
  }
  return out;
}

int FrameworkError(const Node& node, const std::string& text, bool unknown_command) {
  std::cerr << "Error: " << text << "\n";
  if (unknown_command) {
    std::cerr << "Run '" << node.Path() << " --help' for usage.\n";
  } else {
    std::cerr << UsageText(node);
  }
  std::cerr << std::flush;
  std::cout << text << "\n" << std::flush;
  return kFrameworkErrorStatus;
}

// The status of a run that did all it had to: 0 when standard output took
// everything the run printed. Otherwise the run ends with a fatal line, on
// standard error, as standard output cannot show it.
int Succeeded() {
  if (errors::Error err = process::StandardOutputError()) {
    log::Fatal(log::Wrap(cli::Handler::New(std::cerr)), "Could not write to standard output", err);
  }
  return 0;
}

}  // namespace

int Execute(Tree& tree, const std::vector<std::string>& args) {
  // One entry per argument, as both walks index it by argument position.
  std::vector<bool> is_command(args.size(), false);
  Node& node = *FindCommand(tree.root(), args, is_command);
  Sorted sorted = SortArguments(node, args, is_command);
  if (sorted.help) {
    std::cout << HelpText(node) << std::flush;
    return Succeeded();
  }
  if (!sorted.error.empty()) return FrameworkError(node, sorted.error, false);

  auto flags = std::make_shared<FlagSet>(node.VisibleFlags());
  if (auto err = flags->Parse(sorted.flag_tokens)) return FrameworkError(node, err.Text(), false);

  if (!node.Runnable()) {
    // A stray word is an unknown command only at the root; below it, a command without a run step
    // prints its help and succeeds.
    if (!node.parent() && !sorted.positionals.empty()) {
      return FrameworkError(
          node, "unknown command \"" + sorted.positionals[0] + "\" for \"" + node.Path() + "\"", true);
    }
    std::cout << HelpText(node) << std::flush;
    return Succeeded();
  }

  // Bound before the initialisers and the pre-run step, so that settings read there already
  // reflect this run's flags.
  flags->BindSettings(util::Global());
  Invocation invocation(node, std::move(sorted.positionals), flags);
  tree.RunInitializers(invocation);
  if (const Step* pre_run = node.NearestPreRun()) (*pre_run)(invocation);
  // Checked after the pre-run step, which therefore runs even when the argument count is wrong. A
  // command without bounds takes whatever count it is given.
  if (const auto& bounds = node.command().args) AssertArgsLength(invocation, *bounds);
  node.command().run(invocation);
  return Succeeded();
}

}  // namespace vyn::cmd
