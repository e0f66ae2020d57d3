// The registry of schema files, enums and message classes by their full
// names ("api.SystemStats.Loadstats", "lorawan.MType", and the file's import
// path). Each schema file registers once, at start-up, through a static
// `Registration` in the file that defines its records; afterwards the
// registry is only read. A registration hands over a function that lists the
// file's enums and messages: the field tables are built when the registry is
// first asked anything, not while the program starts, and by then every
// registration has run.
//
//   const codec::MessageType* t = codec::Registry::Global().FindMessage("api.Rates");
//   std::unique_ptr<codec::Message> m = t->make();
#pragma once

#include <initializer_list>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codec/schema.h"

namespace vyn::codec {

class Registry {
 public:
  static Registry& Global();

  // The message class of the full name, or null.
  const MessageType* FindMessage(std::string_view full_name) const;
  // The enum of the full name ("lorawan.MType"), or null.
  const EnumType* FindEnum(std::string_view full_name) const;
  // The schema file of the import path ("vynmesh/api/api.proto"), or null.
  const SchemaFile* FindFile(std::string_view import_path) const;
  // True when a map entry type of that name ("trace.Trace.MetadataEntry")
  // is registered.
  bool HasMapEntry(std::string_view full_name) const;
  // Every message class, in registration order.
  std::vector<const MessageType*> Messages() const;
  // Every enum, by full name.
  std::vector<const EnumType*> Enums() const;
  // Every schema file, by import path.
  std::vector<const SchemaFile*> Files() const;

  void Add(const SchemaFile& file, std::initializer_list<const EnumType*> enums,
           std::initializer_list<const MessageType*> messages);

  // What a schema file registers, listed on first use of the registry.
  struct Entries {
    const SchemaFile* file;
    std::vector<const EnumType*> enums;
    std::vector<const MessageType*> messages;
  };
  using Source = Entries (*)();
  // Keeps `source` to be listed (in the order of the calls) when the
  // registry is first read.
  void AddLater(Source source);

 private:
  void Insert(const SchemaFile& file, std::span<const EnumType* const> enums,
              std::span<const MessageType* const> messages);
  // Lists every source kept by AddLater and adds what it lists.
  void Resolve() const;

  mutable std::recursive_mutex resolve_mu_;  // held while sources are listed
  mutable std::mutex mu_;
  mutable std::vector<Source> pending_;
  std::vector<const MessageType*> order_;
  std::map<std::string, const MessageType*, std::less<>> messages_;
  std::map<std::string, const EnumType*, std::less<>> enums_;
  std::map<std::string, const SchemaFile*, std::less<>> files_;
  std::map<std::string, bool, std::less<>> map_entries_;
};

// Registers a schema file's enums, then its messages (with their map entry
// types), then the file itself; meant as a namespace-scope static. The
// function runs when the registry is first read:
//
//   const codec::Registration kApi([] {
//     return codec::Registry::Entries{&ApiFile(), {}, {&Rates::Schema(), ...}};
//   });
struct Registration {
  explicit Registration(Registry::Source source) { Registry::Global().AddLater(source); }
};

}  // namespace vyn::codec
