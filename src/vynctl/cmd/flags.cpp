/*
 * Keeps the flag values of one run and converts them from text. The constructor fills a State per
 * flag from its default; Parse() lets CLI11 write given values into those same States, then does
 * the integer conversion itself, since CLI11's is too lenient. The typed getters read through
 * Lookup(), which checks name and kind, and BindSettings() copies the values into the settings
 * registry. Parse() has to come before the getters and BindSettings() for command-line values to
 * be seen, and a failed Parse() can leave the States half updated, so the set should not be used
 * after it.
 */
#include "vynctl/cmd/flags.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <type_traits>

#include <CLI/CLI.hpp>

namespace vyn::cmd {
namespace {

// Splits at commas and keeps empty items: "a,,b" gives "a", "" and "b", and "a," gives "a" and "".
// An empty text gives no items rather than one empty item.
std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> items;
  if (text.empty()) return items;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    // Without a further comma the count is npos - start, which substr() cuts to the rest of the
    // text.
    items.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return items;
}

// An integer of the kind of `out` and nothing else, read as the flags have
// always been read: an optional sign ("-" only where the kind has negative
// values), then decimal digits, "0x" and hexadecimal digits, or "0" and
// octal digits; no blanks, nothing after the digits, nothing beyond the
// kind's range.
template <class T>
bool ParseInteger(std::string_view text, T& out) {
  bool negative = false;
  // For an unsigned kind a "-" is left in place, and from_chars() then refuses it, so even "-0"
  // fails there. A second sign, as in "+-5", is refused the same way.
  if (!text.empty() && (text[0] == '+' || (std::is_signed_v<T> && text[0] == '-'))) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  // Needs a character after the prefix. A bare "0x" falls to the octal branch, where "x" is no
  // digit, and is refused.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  } else if (text.size() > 1 && text[0] == '0') {
    // A single "0" does not come here and is read as decimal. "010" leaves "10" in base 8, which
    // is 8; "08" leaves "8", which is no octal digit.
    base = 8;
    text.remove_prefix(1);
  }
  uint64_t magnitude = 0;
  const char* end = text.data() + text.size();
  auto [stop, ec] = std::from_chars(text.data(), end, magnitude, base);
  // from_chars() skips no blanks and reports overflow of 64 bits through ec. It stops at the first
  // character that is no digit, so comparing stop with end refuses "5abc" and "1e3".
  if (text.empty() || ec != std::errc() || stop != end) return false;
  using Limits = std::numeric_limits<T>;
  if constexpr (std::is_signed_v<T>) {
    // The negative range reaches one further: for int64_t, 9223372036854775808 is allowed after
    // "-" and refused without it.
    const uint64_t largest = static_cast<uint64_t>(Limits::max()) + (negative ? 1 : 0);
    if (magnitude > largest) return false;
    // Two's complement: the negation of the magnitude, also for the minimum.
    out = negative ? static_cast<T>(~magnitude + 1) : static_cast<T>(magnitude);
  } else {
    if (magnitude > Limits::max()) return false;
    out = static_cast<T>(magnitude);
  }
  return true;
}

errors::Error ValueError(const std::string& text) { return errors::New("invalid flag value: " + text); }

}  // namespace

// The names appear both in help and in the kind mismatch errors of Lookup(). The return after the
// switch covers a value that matches no enumerator.
std::string_view KindName(FlagKind kind) {
  switch (kind) {
    case FlagKind::Text: return "string";
    case FlagKind::Bool: return "bool";
    case FlagKind::Int: return "int";
    case FlagKind::Uint: return "uint";
    case FlagKind::Float: return "float";
    case FlagKind::TextList: return "strings";
  }
  return "string";
}

// Keeps pointers to the Flag declarations, not copies, so these must outlive the set.
FlagSet::FlagSet(const std::vector<const Flag*>& flags) {
  for (const Flag* f : flags) {
    // The nearest declaration of a name wins (a command's own over an inherited one).
    if (flags_.count(f->name)) continue;
    auto state = std::make_unique<State>();
    state->spec = f;
    SetFromText(*state, f->default_value);
    flags_[f->name] = std::move(state);
  }
}

// Fills every representation whatever the flag's kind, as the State passed in may have no spec
// yet; IsDefault() passes such a one. Fields that do not fit the text get a neutral value:
// "m:1883" gives false, 0, 0 and 0.0.
void FlagSet::SetFromText(State& s, const std::string& text) {
  s.text = text;
  s.boolean = text == "true";
  s.integer = 0;
  s.unsigned_integer = 0;
  // The result can be dropped: ParseInteger() writes only on success, so a text that is no integer
  // leaves the zero set above.
  ParseInteger(text, s.integer);
  ParseInteger(text, s.unsigned_integer);
  s.number = std::strtod(text.c_str(), nullptr);
  s.list = SplitList(text);
}

// Works in three steps: non-empty values go through CLI11, integers are then converted from their
// text, and empty text and list values are applied last.
errors::Error FlagSet::Parse(const std::vector<std::string>& tokens) {
  CLI::App app;
  // Called without a name, this removes CLI11's built-in help flag. Help requests were already
  // taken out by SortArguments().
  app.set_help_flag();
  app.allow_extras(false);
  for (auto& [name, state] : flags_) {
    State& s = *state;
    const std::string option = "--" + name;
    CLI::Option* opt = nullptr;
    switch (s.spec->kind) {
      case FlagKind::Text: opt = app.add_option(option, s.text); break;
      case FlagKind::Bool: opt = app.add_flag(option, s.boolean); break;
      // Taken as text and converted below: CLI11 reads a number as strtoll
      // does, so an overflow, leading blanks or a base prefix would pass.
      case FlagKind::Int: opt = app.add_option(option, s.text)->type_name("INT"); break;
      case FlagKind::Uint: opt = app.add_option(option, s.text)->type_name("UINT"); break;
      case FlagKind::Float: opt = app.add_option(option, s.number); break;
      case FlagKind::TextList:
        // A given list replaces the default; each occurrence adds its items.
        opt = app.add_option(option, s.list)
                  ->delimiter(',')
                  ->expected(1)
                  ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        break;
    }
    // Of repeated tokens passed to CLI11 the last one counts. Lists are left out, as their
    // occurrences add up.
    if (s.spec->kind != FlagKind::TextList) opt->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  }
  // CLI11 takes no empty value; an empty text is a value all the same
  // ("--mqtt-username=" clears a configured user name), and an empty list
  // value adds no items.
  std::vector<std::string> reversed;
  std::vector<State*> given_empty;
  // CLI11's vector overload of parse() takes its arguments from the back, so they are handed over
  // in reverse.
  for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) {
    const size_t eq = it->find('=');
    // True when "=" is the last character. An empty value for a number or boolean is not set aside
    // here but left for CLI11 to judge; for an integer flag it reports a missing value.
    if (eq != std::string::npos && eq + 1 == it->size()) {
      auto state = flags_.find(it->substr(2, eq - 2));
      if (state != flags_.end() && (state->second->spec->kind == FlagKind::Text ||
                                    state->second->spec->kind == FlagKind::TextList)) {
        given_empty.push_back(state->second.get());
        continue;
      }
    }
    reversed.push_back(*it);
  }
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    return ValueError(e.what());
  }
  for (auto& [name, state] : flags_) {
    State& s = *state;
    s.changed = app.get_option("--" + name)->count() > 0;
    if (!s.changed) continue;
    // For "--n=0x10" CLI11 has stored "0x10" in text, and this turns it into 16. The integer of a
    // flag that was not given still holds its default, as the loop skips it.
    const bool converted = s.spec->kind == FlagKind::Int    ? ParseInteger(s.text, s.integer)
                           : s.spec->kind == FlagKind::Uint ? ParseInteger(s.text, s.unsigned_integer)
                                                            : true;
    if (!converted) return ValueError("Could not convert: --" + name + " = " + s.text);
  }
  // Has to follow the loop above, which sets changed from CLI11's count and would reset it for
  // flags given only as empty.
  for (State* s : given_empty) {
    if (s->spec->kind == FlagKind::Text) {
      s->text.clear();
    } else if (!s->changed) {
      s->list.clear();
    }
    s->changed = true;
  }
  return {};
}

bool FlagSet::Changed(std::string_view name) const {
  auto it = flags_.find(std::string(name));
  return it != flags_.end() && it->second->changed;
}

// Compares converted values, not texts, so "--n=-0x1" equals a default of "-1". A NaN equals
// nothing, itself included, and so never counts as the default.
bool FlagSet::IsDefault(std::string_view name) const {
  auto it = flags_.find(std::string(name));
  if (it == flags_.end()) return false;
  const State& value = *it->second;
  State default_value;
  SetFromText(default_value, value.spec->default_value);
  switch (value.spec->kind) {
    case FlagKind::Text: return value.text == default_value.text;
    case FlagKind::Bool: return value.boolean == default_value.boolean;
    case FlagKind::Int: return value.integer == default_value.integer;
    case FlagKind::Uint: return value.unsigned_integer == default_value.unsigned_integer;
    case FlagKind::Float: return value.number == default_value.number;
    case FlagKind::TextList: return value.list == default_value.list;
  }
  return false;
}

// The pointer leads into this set and is valid only as long as the set lives. The getters use it
// at once and return the value.
Result<const FlagSet::State*> FlagSet::Lookup(std::string_view name, FlagKind kind) const {
  auto it = flags_.find(std::string(name));
  if (it == flags_.end()) return errors::New("flag accessed but not defined: " + std::string(name));
  if (it->second->spec->kind != kind) {
    return errors::New("trying to get " + std::string(KindName(kind)) + " value of flag of type " +
                       std::string(KindName(it->second->spec->kind)));
  }
  return static_cast<const State*>(it->second.get());
}

Result<std::string> FlagSet::GetString(std::string_view name) const {
  auto s = Lookup(name, FlagKind::Text);
  if (!s.ok()) return s.error();
  return (*s)->text;
}
Result<bool> FlagSet::GetBool(std::string_view name) const {
  auto s = Lookup(name, FlagKind::Bool);
  if (!s.ok()) return s.error();
  return (*s)->boolean;
}
Result<int64_t> FlagSet::GetInt(std::string_view name) const {
  auto s = Lookup(name, FlagKind::Int);
  if (!s.ok()) return s.error();
  return (*s)->integer;
}
Result<uint64_t> FlagSet::GetUint(std::string_view name) const {
  auto s = Lookup(name, FlagKind::Uint);
  if (!s.ok()) return s.error();
  return (*s)->unsigned_integer;
}
Result<double> FlagSet::GetFloat(std::string_view name) const {
  auto s = Lookup(name, FlagKind::Float);
  if (!s.ok()) return s.error();
  return (*s)->number;
}
Result<std::vector<std::string>> FlagSet::GetStringList(std::string_view name) const {
  auto s = Lookup(name, FlagKind::TextList);
  if (!s.ok()) return s.error();
  return (*s)->list;
}

// Does nothing for an unknown name or a flag given on the command line. The declared default in
// spec stays as it was, and IsDefault() goes on comparing with that one.
void FlagSet::SetDefault(std::string_view name, std::string value) {
  auto it = flags_.find(std::string(name));
  if (it == flags_.end() || it->second->changed) return;
  SetFromText(*it->second, value);
}

util::Value FlagSet::AsValue(const State& s) {
  switch (s.spec->kind) {
    case FlagKind::Text: return util::Value::Text(s.text);
    case FlagKind::Bool: return util::Value::Bool(s.boolean);
    case FlagKind::Int: return util::Value::Int(s.integer);
    case FlagKind::Uint: return util::Value::Int(static_cast<int64_t>(s.unsigned_integer));
    case FlagKind::Float: return util::Value::Float(s.number);
    case FlagKind::TextList: return util::Value::List(s.list);
  }
  return util::Value::Text(s.text);
}

// Clearing first keeps a flag of an earlier run from staying bound. The changed mark goes along
// with the value, so that the registry can tell a given value from a mere default.
void FlagSet::BindSettings(util::Settings& settings) const {
  settings.ClearFlags();
  for (const auto& [name, state] : flags_) {
    if (state->spec->setting == nullptr) continue;
    settings.BindFlag(*state->spec->setting, util::FlagBinding(state->changed, AsValue(*state)));
  }
}

}  // namespace vyn::cmd
