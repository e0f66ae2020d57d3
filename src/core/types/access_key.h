// Rights and access keys as the account server hands them out: an access
// key has a name, the key text and the rights it grants.
//
//   AccessKey key{"default key", "vyn-key.x3Fq9", {"messages:up:r"}};
//   key.HasRight("messages:up:r") == true      // exact, case-sensitive
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vyn::types {

// One right ("settings", "messages:down:w", "gateway:delete", ...).
class Right {
 public:
  Right() = default;
  // NOLINTNEXTLINE(google-explicit-constructor): rights are written as texts.
  Right(std::string text) : text_(std::move(text)) {}
  // NOLINTNEXTLINE(google-explicit-constructor)
  Right(const char* text) : text_(text) {}

  const std::string& String() const { return text_; }

  friend bool operator==(const Right&, const Right&) = default;
  friend auto operator<=>(const Right&, const Right&) = default;

 private:
  std::string text_;
};

struct AccessKey {
  std::string Name;
  std::string Key;
  std::vector<Right> Rights;

  // True when one of the rights is exactly `right`.
  bool HasRight(const Right& right) const;

  friend bool operator==(const AccessKey&, const AccessKey&) = default;
};

}  // namespace vyn::types
