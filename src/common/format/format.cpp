/*
 * Turns a percent-style format text and typed arguments into a string. Format parses one directive
 * at a time and hands it with the next argument to One, which picks the conversion by the type the
 * argument holds and has Pad apply the width last. Mistakes in the format text or the argument
 * count become markers such as "%!d(MISSING)" inside the result. Value is the plain "%v" form of
 * the same path, and Render and Concat build on it. The functions share no mutable state.
 */
#include "common/format/format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "utils/hex/hex.h"

namespace vyn::format {
namespace {

// One formatting directive of the format text: flags, width, precision and
// the verb, as in "%-08.3f".
struct Directive {
  bool minus = false;
  bool plus = false;
  bool space = false;
  bool zero = false;
  bool sharp = false;
  // -1 means "not given", for width and precision alike. For the precision this differs from 0:
  // "%.0f" rounds to an integer, "%f" uses six digits.
  int width = -1;
  int precision = -1;
  char verb = 'v';
};

// Fills `s` up to the width and never shortens it. The minus flag wins over the zero flag, and
// zeros are used just for numbers, so other text is filled with spaces.
std::string Pad(std::string s, const Directive& directive, bool numeric = false) {
  if (directive.width < 0) return s;
  // The width counts code points, not bytes, so that "µs" takes two columns rather than three.
  size_t len = RuneCount(s);
  if (len >= static_cast<size_t>(directive.width)) return s;
  size_t fill = directive.width - len;
  if (directive.minus) return s + std::string(fill, ' ');
  if (directive.zero && numeric) {
    // Zeros go between the sign and the digits: "-5" at width 5 becomes "-0005", not "000-5".
    size_t sign = (!s.empty() && (s[0] == '-' || s[0] == '+' || s[0] == ' ')) ? 1 : 0;
    return s.substr(0, sign) + std::string(fill, '0') + s.substr(sign);
  }
  return std::string(fill, ' ') + s;
}

std::string Hex(std::span<const uint8_t> b, bool upper) {
  return hex::Encode(b, upper ? hex::Case::kUpper : hex::Case::kLower);
}

std::string HexString(std::string_view s, bool upper) {
  return hex::Encode(s, upper ? hex::Case::kUpper : hex::Case::kLower);
}

std::string Quote(std::string_view s) {
  std::string out = "\"";
  // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative and count
  // as control characters. As it is, they pass through and UTF-8 text stays intact.
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02x", c);
          out += buf;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  return out + "\"";
}

// Shortest 'g' formatting: exponent form when the decimal exponent is < -4
// or >= 6, with at least two exponent digits (1e+06, 1.5e-05).
std::string ShortestG(double v, bool is32) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  char buf[64];
  // Without a precision, to_chars gives the fewest digits that read back as the same value. A
  // float must be narrowed first: 0.1f would otherwise print the digits of its double value,
  // 0.10000000149011612. The scientific form is then taken apart and laid out anew below.
  std::to_chars_result r = is32 ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v),
                                                std::chars_format::scientific)
                                : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string sci(buf, r.ptr);
  // sci: [-]d[.ddd]e[+-]XX
  size_t epos = sci.find('e');
  int exp = std::atoi(sci.c_str() + epos + 1);
  bool neg = sci[0] == '-';
  std::string mant = sci.substr(neg ? 1 : 0, epos - (neg ? 1 : 0));
  std::string digits;
  for (char c : mant)
    if (c != '.') digits.push_back(c);
  // Zero ends up in the whole-number branch below and prints as "0"; a negative zero keeps its
  // sign as "-0".
  if (digits == "0") exp = 0;
  int nd = static_cast<int>(digits.size());
  const int eprec = 6;
  std::string out = neg ? "-" : "";
  if (exp < -4 || exp >= eprec) {
    out += digits.substr(0, 1);
    // A single digit gets no point: 1e+06, but 1.5e+06.
    if (nd > 1) out += "." + digits.substr(1);
    char e[16];
    std::snprintf(e, sizeof e, "e%c%02d", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
    return out + e;
  }
  if (exp < 0) {
    // 0.0015 has the digits "15" and exponent -3, so two zeros go between the point and the
    // digits.
    out += "0." + std::string(-exp - 1, '0') + digits;
  } else if (exp + 1 >= nd) {
    // All digits lie before the point, and zeros fill the missing places: "15" with exponent 3
    // becomes "1500".
    out += digits + std::string(exp + 1 - nd, '0');
  } else {
    // The point falls inside the digits: "12345" with exponent 3 becomes "1234.5".
    out += digits.substr(0, exp + 1) + "." + digits.substr(exp + 1);
  }
  return out;
}

std::string FloatVerb(double v, bool is32, const Directive& directive) {
  std::string s;
  // Handled before any digits are produced, and padded as text, so that the zero flag can't give
  // something like "00NaN".
  if (std::isnan(v) || std::isinf(v)) {
    s = std::isnan(v) ? "NaN" : (v > 0 ? "+Inf" : "-Inf");
    // The plus sign on infinity is dropped unless the plus flag asks for it; the space flag puts a
    // blank in its place.
    if (s == "+Inf" && !directive.plus) s = directive.space ? " Inf" : "Inf";
    return Pad(s, directive);
  }
  char fmt[16];
  switch (directive.verb) {
    case 'v':
    case 'g':
      if (directive.precision < 0) {
        s = ShortestG(v, is32);
        break;
      }
      // 'v' and 'g' with an explicit precision want rounding rather than the shortest form, so
      // they go to snprintf as well.
      [[fallthrough]];
    default: {
      char verb = directive.verb == 'v' ? 'g' : directive.verb;
      // Builds a printf format at run time, such as "%.2f" for precision 2. The width stays out
      // because Pad applies it afterwards, once the sign flags have been dealt with.
      std::snprintf(fmt, sizeof fmt, "%%.%d%c", directive.precision < 0 ? 6 : directive.precision, verb);
      char buf[512];
      std::snprintf(buf, sizeof buf, fmt, v);
      s = buf;
    }
  }
  // A negative value already carries its sign, so the flags affect the others alone; plus wins
  // over space.
  if (directive.plus && s[0] != '-') s = "+" + s;
  else if (directive.space && s[0] != '-') s = " " + s;
  return Pad(s, directive, true);
}

// Magnitude and sign come separately so that the lowest int64_t, whose magnitude 2^63 doesn't fit
// that type, can be printed too.
std::string Integer(uint64_t magnitude, bool negative, const Directive& directive) {
  std::string digits;
  switch (directive.verb) {
    case 'x':
    case 'X': {
      char buf[32];
      std::snprintf(buf, sizeof buf, directive.verb == 'x' ? "%llx" : "%llX",
                    static_cast<unsigned long long>(magnitude));
      digits = buf;
      if (directive.sharp) digits = (directive.verb == 'x' ? "0x" : "0X") + digits;
      break;
    }
    case 'o': {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%llo", static_cast<unsigned long long>(magnitude));
      digits = buf;
      break;
    }
    case 'b':
      // The loop below adds nothing for zero, so its digit is set here. Otherwise bits are taken
      // from the low end and put in front: 6 gives "0", "10", "110".
      if (magnitude == 0) digits = "0";
      for (uint64_t m = magnitude; m; m >>= 1) digits.insert(digits.begin(), char('0' + (m & 1)));
      break;
    default:
      digits = std::to_string(magnitude);
  }
  // For integers the precision is a minimum number of digits: 7 with "%.3d" becomes "007".
  if (directive.precision >= 0 && static_cast<int>(digits.size()) < directive.precision)
    digits = std::string(directive.precision - digits.size(), '0') + digits;
  if (negative) digits = "-" + digits;
  else if (directive.plus) digits = "+" + digits;
  else if (directive.space) digits = " " + digits;
  // An explicit precision already settles the leading zeros, so it switches the zero flag off and
  // the width is filled with spaces.
  return Pad(digits, directive, directive.precision < 0);
}

// std::visit needs a callable for every alternative of the argument's variant, so a new
// alternative must be covered here. Error and Text supply their own type names.
std::string TypeName(const Arg& arg) {
  struct V {
    std::string operator()(Arg::Nil) const { return "<nil>"; }
    std::string operator()(bool) const { return "bool"; }
    std::string operator()(int64_t) const { return "int"; }
    std::string operator()(uint64_t) const { return "uint"; }
    std::string operator()(double) const { return "float64"; }
    std::string operator()(Arg::Float32) const { return "float32"; }
    std::string operator()(const std::string&) const { return "string"; }
    std::string operator()(const Arg::Bytes&) const { return "[]uint8"; }
    std::string operator()(const errors::Error& e) const { return std::string(e.TypeName()); }
    std::string operator()(std::chrono::nanoseconds) const { return "time.Duration"; }
    std::string operator()(const Arg::Text& t) const { return t.type_name; }
    std::string operator()(const Arg::StringList&) const { return "[]string"; }
  };
  return std::visit(V{}, arg.value());
}

// Marks a verb that doesn't suit the argument: a string "abc" under "%d" gives "%!d(string=abc)".
// Value formats with 'v', which One accepts for every alternative, so the two can't call each
// other endlessly.
std::string BadVerb(const Arg& arg, char verb) {
  if (std::holds_alternative<Arg::Nil>(arg.value())) return std::string("%!") + verb + "(<nil>)";
  return std::string("%!") + verb + "(" + TypeName(arg) + "=" + Value(arg) + ")";
}

// Tests the alternatives in turn, each branch returning for itself. 'T' comes first because it
// applies to every type, and what passes all the tests is Nil.
std::string One(const Arg& arg, const Directive& directive) {
  const Arg::Value& v = arg.value();
  char verb = directive.verb;
  if (verb == 'T') return Pad(TypeName(arg), directive);
  if (const auto* i = std::get_if<int64_t>(&v)) {
    if (verb == 'v' || verb == 'd' || verb == 'x' || verb == 'X' || verb == 'o' || verb == 'b') {
      Directive s = directive;
      if (s.verb == 'v') s.verb = 'd';
      // Negating in unsigned arithmetic is defined for every input; negating the lowest int64_t
      // directly would overflow. For -5 it gives 5.
      uint64_t mag = *i < 0 ? uint64_t(0) - static_cast<uint64_t>(*i) : static_cast<uint64_t>(*i);
      return Integer(mag, *i < 0, s);
    }
    if (verb == 'c') return Pad(std::string(1, static_cast<char>(*i)), directive);
    if (verb == 'q') return Pad("'" + std::string(1, static_cast<char>(*i)) + "'", directive);
    return BadVerb(arg, verb);
  }
  if (const auto* u = std::get_if<uint64_t>(&v)) {
    if (verb == 'v' || verb == 'd' || verb == 'x' || verb == 'X' || verb == 'o' || verb == 'b') {
      Directive s = directive;
      if (s.verb == 'v') s.verb = 'd';
      return Integer(*u, false, s);
    }
    if (verb == 'c') return Pad(std::string(1, static_cast<char>(*u)), directive);
    return BadVerb(arg, verb);
  }
  if (const auto* d = std::get_if<double>(&v)) {
    if (verb == 'v' || verb == 'f' || verb == 'F' || verb == 'e' || verb == 'E' || verb == 'g' ||
        verb == 'G') {
      Directive s = directive;
      if (s.verb == 'F') s.verb = 'f';
      return FloatVerb(*d, false, s);
    }
    return BadVerb(arg, verb);
  }
  // Kept apart from double so that ShortestG looks for the shortest digits at float precision.
  if (const auto* f = std::get_if<Arg::Float32>(&v)) {
    if (verb == 'v' || verb == 'f' || verb == 'F' || verb == 'e' || verb == 'E' || verb == 'g' ||
        verb == 'G') {
      Directive s = directive;
      if (s.verb == 'F') s.verb = 'f';
      return FloatVerb(f->v, true, s);
    }
    return BadVerb(arg, verb);
  }
  if (const auto* b = std::get_if<bool>(&v)) {
    if (verb == 'v' || verb == 't') return Pad(*b ? "true" : "false", directive);
    return BadVerb(arg, verb);
  }
  // Shared by strings, errors, durations, Text and, for verbs that want text, bytes. The precision
  // is a maximum length here: "%.3s" of "abcdef" gives "abc".
  auto text_verbs = [&](const std::string& s) -> std::string {
    switch (verb) {
      case 'v':
      case 's': {
        std::string t = s;
        if (directive.precision >= 0 && static_cast<size_t>(directive.precision) < t.size())
          t = t.substr(0, directive.precision);
        return Pad(t, directive);
      }
      case 'q':
        return Pad(Quote(s), directive);
      case 'x':
        return Pad(HexString(s, false), directive);
      case 'X':
        return Pad(HexString(s, true), directive);
      default:
        return BadVerb(arg, verb);
    }
  };
  if (const auto* s = std::get_if<std::string>(&v)) return text_verbs(*s);
  if (const auto* b = std::get_if<Arg::Bytes>(&v)) {
    // As a value, bytes print as decimal numbers, "[1 255]"; 'x' gives hex digits, while 's' and
    // 'q' treat the bytes as characters.
    if (verb == 'v' || verb == 'd') {
      std::string out = "[";
      for (size_t k = 0; k < b->data.size(); ++k) {
        if (k) out += " ";
        out += std::to_string(b->data[k]);
      }
      return Pad(out + "]", directive);
    }
    if (verb == 'x' || verb == 'X') return Pad(Hex(b->data, verb == 'X'), directive);
    return text_verbs(std::string(b->data.begin(), b->data.end()));
  }
  if (const auto* e = std::get_if<errors::Error>(&v)) {
    // An empty Error has to be sorted out before its text is asked for.
    if (!*e) return verb == 'v' || verb == 's' ? Pad("<nil>", directive) : BadVerb(arg, verb);
    return text_verbs(e->Text());
  }
  if (const auto* d = std::get_if<std::chrono::nanoseconds>(&v)) {
    // 'd' shows the bare nanosecond count; other verbs work on the readable text, such as "1.5s".
    if (verb == 'd') return Integer(std::abs(d->count()), d->count() < 0, directive);
    return text_verbs(DurationString(*d));
  }
  if (const auto* t = std::get_if<Arg::Text>(&v)) return text_verbs(t->text);
  if (const auto* l = std::get_if<Arg::StringList>(&v)) {
    std::string out = "[";
    for (size_t k = 0; k < l->items.size(); ++k) {
      if (k) out += " ";
      // 'q' quotes each item separately, which keeps items containing spaces apart; other verbs
      // print the items as they are.
      out += verb == 'q' ? Quote(l->items[k]) : l->items[k];
    }
    return Pad(out + "]", directive);
  }
  // Nil
  if (verb == 'v' || verb == 's') return Pad("<nil>", directive);
  return BadVerb(arg, verb);
}

}  // namespace

// Below one second a single unit is used, with a fraction: 1500000ns is "1.5ms". From there on it
// is split into hours, minutes and seconds, and once a larger unit appears the smaller ones are
// printed even when zero: 90.5s is "1m30.5s", an hour is "1h0m0s".
std::string DurationString(std::chrono::nanoseconds d) {
  int64_t ns = d.count();
  if (ns == 0) return "0s";
  bool neg = ns < 0;
  uint64_t u = neg ? uint64_t(0) - static_cast<uint64_t>(ns) : static_cast<uint64_t>(ns);
  auto frac = [](uint64_t v, int digits) {
    // v holds `digits` fraction digits; drop trailing zeros.
    std::string s = std::to_string(v);
    // Restores the leading zeros that to_string drops: for 1050ns the rest 50 becomes "050", then
    // "05", giving "1.05µs". `v` must have no more than `digits` digits, or the fill count would
    // wrap around.
    s = std::string(digits - s.size(), '0') + s;
    while (!s.empty() && s.back() == '0') s.pop_back();
    return s.empty() ? std::string() : "." + s;
  };
  std::string out;
  if (u < 1000000000ULL) {
    if (u < 1000) {
      out = std::to_string(u) + "ns";
    } else if (u < 1000000) {
      out = std::to_string(u / 1000) + frac(u % 1000, 3) + "µs";
    } else {
      out = std::to_string(u / 1000000) + frac(u % 1000000, 6) + "ms";
    }
  } else {
    uint64_t secs = u / 1000000000ULL;
    std::string seconds = std::to_string(secs % 60) + frac(u % 1000000000ULL, 9) + "s";
    uint64_t mins = secs / 60;
    if (mins == 0) {
      out = seconds;
    } else {
      uint64_t hours = mins / 60;
      out = std::to_string(mins % 60) + "m" + seconds;
      if (hours) out = std::to_string(hours) + "h" + out;
    }
  }
  return neg ? "-" + out : out;
}

// A malformed sequence yields U+FFFD with size 1, so a caller that advances by `size` steps over
// one bad byte and tries again at the next.
Rune DecodeRune(std::string_view s) {
  if (s.empty()) return {};
  auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1, true};
  constexpr Rune kBad{0xFFFD, 1, false};
  // The lead byte fixes the length. A continuation byte (0x80 to 0xBF) can't start a sequence and
  // gets 0.
  size_t size = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (size == 0 || lead > 0xF4 || s.size() < size) return kBad;
  // The shift leaves just the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
  // 0x07 for four.
  char32_t value = lead & (0x7F >> size);
  for (size_t i = 1; i < size; i++) {
    if ((byte(i) & 0xC0) != 0x80) return kBad;
    value = value << 6 | (byte(i) & 0x3F);
  }
  // Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8.
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  // The minimum catches values spelled with too many bytes: C0 9B decodes to 0x1B, below the 0x80
  // that two bytes must reach.
  if (value < kMin[size] || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return kBad;
  return {value, size, true};
}

size_t RuneCount(std::string_view s) {
  size_t n = 0;
  // Ends because DecodeRune returns a size of at least 1 for non-empty input; each malformed byte
  // counts as one.
  for (size_t i = 0; i < s.size(); n++) i += DecodeRune(s.substr(i)).size;
  return n;
}

std::string FloatString(double v) { return ShortestG(v, false); }
// Widening to double is exact, so narrowing it again inside ShortestG gets the same float back.
std::string Float32String(float v) { return ShortestG(v, true); }

std::string Format(std::string_view format, std::initializer_list<Arg> args) {
  return Format(format, std::span<const Arg>(args.begin(), args.size()));
}

// Arguments are used strictly in order, one per directive. `i` marks the directive's start while
// `j` scans ahead through flags, width, precision and verb.
std::string Format(std::string_view format, std::span<const Arg> args) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c != '%') {
      out.push_back(c);
      continue;
    }
    if (i + 1 >= format.size()) {
      out += "%!(NOVERB)";
      break;
    }
    Directive directive;
    size_t j = i + 1;
    // Flags may come in any order and repeat. A leading 0 is taken here, before the width, so
    // "%08d" means the zero flag and width 8.
    for (; j < format.size(); ++j) {
      char f = format[j];
      if (f == '-') directive.minus = true;
      else if (f == '+') directive.plus = true;
      else if (f == ' ') directive.space = true;
      else if (f == '0') directive.zero = true;
      else if (f == '#') directive.sharp = true;
      else break;
    }
    auto number = [&](int& into) {
      int n = 0;
      bool any = false;
      while (j < format.size() && format[j] >= '0' && format[j] <= '9') {
        // Further digits are still consumed but no longer counted, which keeps the number at
        // 999999 or below and the int from overflowing.
        if (n < 100000) n = n * 10 + (format[j] - '0');
        ++j;
        any = true;
      }
      // `into` is left alone when no digit was found: the width stays at -1, and a bare point as
      // in "%.f" keeps the precision 0 set before the call.
      if (any) into = n;
    };
    number(directive.width);
    if (j < format.size() && format[j] == '.') {
      ++j;
      directive.precision = 0;
      number(directive.precision);
    }
    if (j >= format.size()) {
      out += "%!(NOVERB)";
      break;
    }
    directive.verb = format[j];
    // Moves the outer loop onto the verb, so that its increment continues right behind the
    // directive.
    i = j;
    // "%%" takes no argument, so it is handled before the check for missing ones.
    if (directive.verb == '%') {
      out.push_back('%');
      continue;
    }
    if (next >= args.size()) {
      out += std::string("%!") + directive.verb + "(MISSING)";
      continue;
    }
    out += One(args[next++], directive);
  }
  if (next < args.size()) {
    // Leftover arguments are listed with their types, as in "%!(EXTRA int=7, string=a)".
    out += "%!(EXTRA ";
    for (size_t k = next; k < args.size(); ++k) {
      if (k > next) out += ", ";
      out += TypeName(args[k]) + "=" + Value(args[k]);
    }
    out += ")";
  }
  return out;
}

std::string Value(const Arg& arg) { return One(arg, Directive{}); }

// Differs from Value just for bytes, which come out as upper-case hex without separators instead
// of a decimal list.
std::string Render(const Arg& arg) {
  if (const auto* b = std::get_if<Arg::Bytes>(&arg.value())) {
    // Both the declared array size and the actual length must be 21. The bytes are then grouped as
    // 1, 8, 8 and 4, joined by dashes. The first is printed without a leading zero, so 0x0A starts
    // the text as "A-", while the other groups keep theirs.
    if (arg.fixed_array() == 21 && b->data.size() == 21) {
      char first[4];
      std::snprintf(first, sizeof first, "%X", b->data[0]);
      std::span<const uint8_t> d(b->data);
      return std::string(first) + "-" + Hex(d.subspan(1, 8), true) + "-" +
             Hex(d.subspan(9, 8), true) + "-" + Hex(d.subspan(17, 4), true);
    }
    return Hex(b->data, true);
  }
  return Value(arg);
}

std::string Concat(std::span<const Arg> args) {
  std::string out;
  for (size_t k = 0; k < args.size(); ++k) {
    bool is_text = std::holds_alternative<std::string>(args[k].value());
    // A space goes only between two neighbours of which neither is a string: "n=", 1, 2 gives "n=1
    // 2".
    if (k > 0 && !is_text && !std::holds_alternative<std::string>(args[k - 1].value())) out += " ";
    out += Value(args[k]);
  }
  return out;
}

}  // namespace vyn::format
