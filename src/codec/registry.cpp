/*
 * Keeps pointers to schema files, enums and messages in maps by name and answers lookups from
 * them. Start-up code only queues source functions; each lookup first calls Resolve, which runs
 * the queued sources and inserts what they list. resolve_mu_ is held while sources run, and mu_
 * only for short steps on the queue and maps, taken after resolve_mu_ when both are needed. The
 * tables are not copied, so they must live as long as the registry.
 */
#include "codec/registry.h"

namespace vyn::codec {

// Being a local static, the registry is built on the first call, so registrations in other source
// files can use it whatever the order of static initialisation.
Registry& Registry::Global() {
  static Registry* registry = new Registry();  // never destroyed: used by static registrations
  return *registry;
}

void Registry::Add(const SchemaFile& file, std::initializer_list<const EnumType*> enums,
                   std::initializer_list<const MessageType*> messages) {
  Resolve();  // sources kept earlier come first
  Insert(file, std::span<const EnumType* const>(enums.begin(), enums.size()),
         std::span<const MessageType* const>(messages.begin(), messages.size()));
}

// A source queued after the first lookup is still picked up by the next one.
void Registry::AddLater(Source source) {
  std::lock_guard<std::mutex> lock(mu_);
  pending_.push_back(source);
}

// The mutex is recursive because a source may look something up and so re-enter Resolve on the
// same thread. Other threads wait here until the queue is drained.
void Registry::Resolve() const {
  std::lock_guard<std::recursive_mutex> resolving(resolve_mu_);
  for (;;) {
    Source next = nullptr;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (pending_.empty()) return;
      next = pending_.front();
      // Removed before it runs, so that a nested Resolve does not run the same source again.
      pending_.erase(pending_.begin());
    }
    // Outside mu_: building the tables may itself read the registry.
    Entries e = next();
    const_cast<Registry*>(this)->Insert(*e.file, e.enums, e.messages);
  }
}

void Registry::Insert(const SchemaFile& file, std::span<const EnumType* const> enums,
                      std::span<const MessageType* const> messages) {
  std::lock_guard<std::mutex> lock(mu_);
  for (const EnumType* e : enums) enums_.emplace(e->full_name, e);
  for (const MessageType* m : messages) {
    // The first registration of a name wins; a repeated name is not added to order_, so Messages
    // lists it once.
    if (messages_.emplace(m->full_name, m).second) order_.push_back(m);
    // Example: the map field Meta of "vyntest.Sample" gives "vyntest.Sample.MetaEntry".
    for (const FieldInfo& f : m->fields)
      if (f.kind == Kind::kMap) map_entries_.emplace(m->full_name + "." + f.name + "Entry", true);
  }
  files_.emplace(file.ImportPath(), &file);
}

const MessageType* Registry::FindMessage(std::string_view name) const {
  Resolve();
  std::lock_guard<std::mutex> lock(mu_);
  auto it = messages_.find(name);
  return it == messages_.end() ? nullptr : it->second;
}

const EnumType* Registry::FindEnum(std::string_view name) const {
  Resolve();
  std::lock_guard<std::mutex> lock(mu_);
  auto it = enums_.find(name);
  return it == enums_.end() ? nullptr : it->second;
}

const SchemaFile* Registry::FindFile(std::string_view path) const {
  Resolve();
  std::lock_guard<std::mutex> lock(mu_);
  auto it = files_.find(path);
  return it == files_.end() ? nullptr : it->second;
}

bool Registry::HasMapEntry(std::string_view name) const {
  Resolve();
  std::lock_guard<std::mutex> lock(mu_);
  return map_entries_.find(name) != map_entries_.end();
}

// Returns a copy, so the caller can iterate without holding the lock.
std::vector<const MessageType*> Registry::Messages() const {
  Resolve();
  std::lock_guard<std::mutex> lock(mu_);
  return order_;
}

std::vector<const EnumType*> Registry::Enums() const {
  Resolve();
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<const EnumType*> out;
  for (const auto& [name, e] : enums_) out.push_back(e);
  return out;
}

std::vector<const SchemaFile*> Registry::Files() const {
  Resolve();
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<const SchemaFile*> out;
  for (const auto& [path, f] : files_) out.push_back(f);
  return out;
}

}  // namespace vyn::codec
