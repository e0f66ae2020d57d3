#include "vynctl/cmd/command.h"

#include <algorithm>

namespace vyn::cmd {
namespace {

// The words of `path` split at white space, as a stream reads them (space,
// tab, newline, vertical tab, form feed, carriage return); a scan, since a
// stream costs a locale set-up per call and the tree splits every path.
std::vector<std::string> Words(const std::string& path) {
  auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  std::vector<std::string> words;
  for (size_t i = 0; i < path.size();) {
    while (i < path.size() && space(path[i])) ++i;
    size_t start = i;
    while (i < path.size() && !space(path[i])) ++i;
    if (i > start) words.emplace_back(path, start, i - start);
  }
  return words;
}

}  // namespace

std::string Node::Name() const {
  const std::string& use = command_.use;
  return use.substr(0, use.find(' '));
}

std::string Node::Path() const { return parent_ ? parent_->Path() + " " + Name() : Name(); }

std::string Node::UseLine() const {
  return parent_ ? parent_->Path() + " " + command_.use : command_.use;
}

bool Node::HasVisibleChildren() const {
  return std::any_of(children_.begin(), children_.end(),
                     [](const auto& c) { return !c->command().hidden; });
}

Node* Node::Child(std::string_view word) const {
  for (const auto& c : children_) {
    if (c->Name() == word) return c.get();
    const auto& aliases = c->command().aliases;
    if (std::find(aliases.begin(), aliases.end(), word) != aliases.end()) return c.get();
  }
  return nullptr;
}

std::vector<const Flag*> Node::InheritedFlags() const {
  std::vector<const Flag*> flags;
  // A name declared nearer (by this command or a closer ancestor) shadows
  // the farther declaration, which is then no flag of this command.
  auto shadowed = [&](const std::string& name) {
    for (const auto& f : command_.flags)
      if (f.name == name) return true;
    for (const auto& f : command_.persistent_flags)
      if (f.name == name) return true;
    for (const Flag* f : flags)
      if (f->name == name) return true;
    return false;
  };
  for (const Node* n = parent_; n; n = n->parent_)
    for (const auto& f : n->command_.persistent_flags)
      if (!shadowed(f.name)) flags.push_back(&f);
  return flags;
}

std::vector<const Flag*> Node::VisibleFlags() const {
  std::vector<const Flag*> flags;
  for (const auto& f : command_.flags) flags.push_back(&f);
  for (const auto& f : command_.persistent_flags) flags.push_back(&f);
  for (const Flag* f : InheritedFlags()) flags.push_back(f);
  return flags;
}

const Step* Node::NearestPreRun() const {
  for (const Node* n = this; n; n = n->parent_)
    if (n->command_.persistent_pre_run) return &n->command_.persistent_pre_run;
  return nullptr;
}

Node* Node::AddChild(Command command) {
  children_.push_back(std::make_unique<Node>(std::move(command), this));
  return children_.back().get();
}

Tree::Tree(Command root) : root_(std::make_unique<Node>(std::move(root), nullptr)) {}

void Tree::Add(std::string parent_path, Command command) {
  pending_.emplace_back(std::move(parent_path), std::move(command));
}

std::string Tree::Build() {
  // Parents first: a shallower parent path never depends on a deeper one.
  // Sorted as (depth, index) pairs, so that each path is split once and no
  // command is moved before it joins the tree (this runs at every start).
  std::vector<std::pair<size_t, size_t>> order;
  order.reserve(pending_.size());
  for (size_t i = 0; i < pending_.size(); i++) order.emplace_back(Words(pending_[i].first).size(), i);
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string problems;
  for (const auto& [depth, index] : order) {
    auto& [path, command] = pending_[index];
    Node* parent = Find(Words(path));
    if (!parent) {
      problems += "command \"" + command.use + "\" has no parent \"" + path + "\"\n";
      continue;
    }
    parent->AddChild(std::move(command));
  }
  pending_.clear();
  return problems;
}

Node* Tree::Find(const std::vector<std::string>& path) {
  Node* node = root_.get();
  for (const auto& word : path) {
    node = node->Child(word);
    if (!node) return nullptr;
  }
  return node;
}

void Tree::RunInitializers(Invocation& c) const {
  for (const auto& f : initializers_) f(c);
}

}  // namespace vyn::cmd
