/*
 * Builds the help and usage texts of the command tree and the `help` command that prints them.
 * HelpText puts a command's description in front of UsageText, which assembles its sections from
 * the node: usage line, aliases, examples, subcommands and flags. Flag blocks and subcommand lists
 * leave out hidden entries and are sorted by name, so registration order does not show. The texts
 * are returned as strings; only the `help` command writes to standard output.
 */
#include "vynctl/cmd/help.h"

#include <algorithm>
#include <iostream>

#include "vynctl/cmd/invocation.h"

namespace vyn::cmd {
namespace {

// Pads on the right and never cuts: "ab" at width 4 gains two spaces, while text already at or
// over the width is returned unchanged.
std::string Pad(const std::string& s, size_t width) {
  return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

// Decides by comparing text, not by parsing: a Float default of "0" counts as zero but "0.0" would
// be shown. Kinds not named here count as zero only when the default is empty.
bool IsZeroDefault(const Flag& f) {
  const std::string& d = f.default_value;
  if (d.empty()) return true;
  if (f.kind == FlagKind::Bool) return d == "false";
  if (f.kind == FlagKind::Int || f.kind == FlagKind::Uint || f.kind == FlagKind::Float)
    return d == "0";
  return false;
}

// One line per flag: "      --name kind   help (default ...)", the help
// column aligned over the whole block.
std::string FlagUsages(const std::vector<const Flag*>& flags, const std::string& help_for) {
  std::vector<std::pair<std::string, std::string>> lines;
  // Added before the sorted flags, so it stays on top whatever their names. An empty `help_for`
  // leaves it out, as the inherited block needs.
  if (!help_for.empty()) lines.emplace_back("  -h, --help", "help for " + help_for);
  std::vector<const Flag*> sorted;
  for (const Flag* f : flags)
    if (!f->hidden) sorted.push_back(f);
  // Stable, so flags that share a name keep the order in which they were passed in.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Flag* a, const Flag* b) { return a->name < b->name; });
  for (const Flag* f : sorted) {
    std::string left = "      --" + f->name;
    if (f->kind != FlagKind::Bool) {
      left += ' ';
      left += KindName(f->kind);
    }
    std::string right = f->help;
    if (!IsZeroDefault(*f)) {
      if (f->kind == FlagKind::Text) {
        right += " (default \"" + f->default_value + "\")";
      } else if (f->kind == FlagKind::TextList) {
        right += " (default [" + f->default_value + "])";
      } else {
        right += " (default " + f->default_value + ")";
      }
    }
    lines.emplace_back(left, right);
  }
  // Measured over all lines before any is written. With `--ack` alone the left parts are 12 ("
  // -h, --help") and 11 characters long, so both help texts start after 15.
  size_t width = 0;
  for (const auto& [left, right] : lines) width = std::max(width, left.size());
  std::string out;
  for (const auto& [left, right] : lines) out += Pad(left, width) + "   " + right + "\n";
  return out;
}

// The pointers are borrowed from the node's children and are valid only while the tree keeps them.
std::vector<const Node*> VisibleChildren(const Node& node) {
  std::vector<const Node*> children;
  for (const auto& c : node.children())
    if (!c->command().hidden) children.push_back(c.get());
  std::sort(children.begin(), children.end(),
            [](const Node* a, const Node* b) { return a->Name() < b->Name(); });
  return children;
}

}  // namespace

std::string UsageText(const Node& node) {
  const Command& c = node.command();
  std::string out = "Usage:";
  if (node.Runnable()) {
    std::string use = node.UseLine();
    // A command whose use line already places "[flags]" itself does not get it twice.
    if (use.find("[flags]") == std::string::npos) use += " [flags]";
    out += "\n  " + use;
  }
  const bool has_children = node.HasVisibleChildren();
  if (has_children) out += "\n  " + node.Path() + " [command]";
  if (!c.aliases.empty()) {
    out += "\n\nAliases:\n  " + node.Name();
    for (const auto& a : c.aliases) out += ", " + a;
  }
  if (!c.example.empty()) out += "\n\nExamples:\n" + c.example;
  if (has_children) {
    auto children = VisibleChildren(node);
    // The name column is at least 11 wide and grows with the longest visible name.
    size_t width = 11;
    for (const Node* ch : children) width = std::max(width, ch->Name().size());
    out += "\n\nAvailable Commands:";
    for (const Node* ch : children) out += "\n  " + Pad(ch->Name(), width) + " " + ch->command().short_help;
  }
  std::vector<const Flag*> local;
  // Points into the node's own command, so no flag is copied. Persistent flags declared on this
  // node are listed as its own, not as global ones.
  for (const auto& f : c.flags) local.push_back(&f);
  for (const auto& f : c.persistent_flags) local.push_back(&f);
  std::string local_usage = FlagUsages(local, node.Name());
  out += "\n\nFlags:\n" + local_usage;
  std::string inherited = FlagUsages(node.InheritedFlags(), "");
  // Empty when nothing visible is inherited, and the heading is then dropped too. The local block
  // always has at least its help line.
  if (!inherited.empty()) out += "\nGlobal Flags:\n" + inherited;
  if (has_children) {
    out += "\nUse \"" + node.Path() + " [command] --help\" for more information about a command.\n";
  }
  return out;
}

// Falls back to the short description when there is no long one; with neither, the text starts
// directly at the usage.
std::string HelpText(const Node& node) {
  const Command& c = node.command();
  const std::string& text = c.long_help.empty() ? c.short_help : c.long_help;
  std::string out;
  if (!text.empty()) out = text + "\n\n";
  return out + UsageText(node);
}

Command HelpCommand(Tree& tree) {
  Command help;
  help.use = "help [command]";
  help.short_help = "Help about any command";
  help.long_help =
      "Help provides help for any command in the application.\n"
      "Simply type " + tree.root().Name() + " help [path to command] for full details.";
  // Captures the tree by reference and searches it when the command runs, so commands added later
  // are found too. The tree must outlive the command.
  help.run = [&tree](Invocation& c) {
    Node* target = tree.Find(c.args());
    if (!target) {
      // The words are joined again for the message, so `help foo bar` names the topic as "foo
      // bar". The root usage follows and the command returns normally.
      std::string topic;
      for (const auto& a : c.args()) topic += (topic.empty() ? "" : " ") + a;
      std::cout << "Unknown help topic [`" << topic << "`]\n" << UsageText(tree.root());
      return;
    }
    std::cout << HelpText(*target);
  };
  return help;
}

}  // namespace vyn::cmd
