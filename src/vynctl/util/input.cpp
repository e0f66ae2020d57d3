/*
 * Turns console text into typed answers in two stages. ReadLine and ScanNumber take bytes from a
 * stream under the kMaxInputLine cap; the parsers then work on complete strings and touch no
 * stream. The prompt readers write their label, call ReadInput on Stdin() and parse the line,
 * passing a read error on before any parsing. They share one stream, so answers are consumed in
 * the order of the calls.
 */
#include "vynctl/util/input.h"

#include <cctype>
#include <charconv>
#include <sstream>
#include <string_view>

#include "common/format/format.h"
#include "core/types/hex.h"
#include "utils/ascii/ascii.h"

namespace vyn::util {

std::istream& Stdin() { return std::cin; }

// The static error is made on the first call and returned by reference from then on, which
// comparison by identity relies on.
const errors::Error& ErrInvalidPayload() {
  static const errors::Error err = errors::New("Invalid payload (Should be hexadecimal)");
  return err;
}

const errors::Error& ErrInputTooLong() {
  static const errors::Error err =
      errors::New("the input line is longer than " + std::to_string(kMaxInputLine) + " bytes");
  return err;
}

Result<InputLine> ReadLine(std::istream& in) {
  InputLine line;
  for (;;) {
    const int c = in.get();
    if (c == std::char_traits<char>::eof()) return line;
    if (c == '\n') {
      line.finished = true;
      return line;
    }
    // This test comes after the one for the line feed and before the append: a line of exactly
    // 65536 bytes passes, while byte 65537 fails without being stored.
    if (line.text.size() == kMaxInputLine) return ErrInputTooLong();
    line.text += static_cast<char>(c);
  }
}

std::string AnswerWord(const std::string& line) {
  std::string word;
  std::istringstream(line) >> word;
  return ascii::ToLower(word);
}

Result<long long> ScanNumber(std::istream& in) {
  size_t read = 0;
  std::string number;
  // Takes the next character (into `number` when `keep`); false once more
  // than kMaxInputLine characters were taken.
  auto take = [&](bool keep) {
    const int c = in.get();
    if (keep) number += static_cast<char>(c);
    return ++read <= kMaxInputLine;
  };
  // Skipped blanks are not kept but still count towards the limit, so an endless run of them ends
  // with an error. At the end of input peek() gives a value that is neither blank nor digit, which
  // stops both loops.
  while (std::isspace(in.peek())) {
    if (!take(false)) return ErrInputTooLong();
  }
  if (in.peek() == '+' || in.peek() == '-') {
    if (!take(true)) return ErrInputTooLong();
  }
  while (std::isdigit(in.peek())) {
    if (!take(true)) return ErrInputTooLong();
  }
  std::string_view digits = number;
  // from_chars accepts a minus but no plus, so "+7" is parsed as "7". A lone "+" is left in place,
  // fails to parse and gives 0.
  if (digits.size() > 1 && digits[0] == '+') digits.remove_prefix(1);
  long long value = 0;
  const char* end = digits.data() + digits.size();
  auto [stop, ec] = std::from_chars(digits.data(), end, value);
  if (ec != std::errc() || stop != end) return 0;
  return value;
}

Result<std::string> ReadInput(std::istream& in) {
  Result<InputLine> line = ReadLine(in);
  if (!line.ok()) return line.error();
  // A last line without a line feed was not finished by the user, so it
  // counts as the end of input.
  if (!line->finished) return errors::EndOfStream();
  return std::move(line->text);
}

Result<uint8_t> ParsePort(const std::string& text) {
  auto syntax = [&] {
    return errors::New(format::Sprintf("strconv.ParseUint: parsing %q: invalid syntax", text));
  };
  if (text.empty()) return syntax();
  // from_chars stops at the first non-digit without an error, so "1a" would read as 1 if the
  // characters were not checked first.
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return syntax();
  uint64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // When the digits overflow 64 bits, from_chars reports it in ec and leaves v at 0, so the test
  // against 255 alone would accept them as port 0.
  if (ec != std::errc() || v > 255) {
    auto range =
        errors::New(format::Sprintf("strconv.ParseUint: parsing %q: value out of range", text));
    return errors::New("The port number is too big (Should be uint8): " + range.Text());
  }
  (void)end;
  return static_cast<uint8_t>(v);
}

// This recognises ParsePort's wrapped error too, because the parser's text is put last there.
bool IsErrOutOfRange(const errors::Error& err) {
  static const std::string suffix = "value out of range";
  const std::string text = err.Text();
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

Result<std::vector<uint8_t>> ParsePayload(const std::string& text) {
  if (text.size() % 2 != 0) return ErrInvalidPayload();
  return types::ParseHEX(text, text.size() / 2);
}

Result<uint8_t> ReadPort(std::ostream& out) {
  out << "Port: " << std::flush;
  auto line = ReadInput(Stdin());
  if (!line.ok()) return line.error();
  return ParsePort(*line);
}

Result<std::map<std::string, nlohmann::json>> ReadFields(std::ostream& out) {
  out << "Fields: " << std::flush;
  auto line = ReadInput(Stdin());
  if (!line.ok()) return line.error();
  // The false argument turns exceptions off: malformed text, an empty line included, comes back as
  // a discarded value.
  nlohmann::json doc = nlohmann::json::parse(*line, nullptr, false);
  if (doc.is_discarded()) return errors::New("invalid character in JSON input");
  if (!doc.is_object()) {
    return errors::New("json: cannot unmarshal " + std::string(doc.type_name()) +
                       " into a map of fields");
  }
  std::map<std::string, nlohmann::json> fields;
  for (auto it = doc.begin(); it != doc.end(); ++it) fields[it.key()] = it.value();
  return fields;
}

Result<std::vector<uint8_t>> ReadPayload(std::ostream& out) {
  out << "Payload: " << std::flush;
  auto line = ReadInput(Stdin());
  if (!line.ok()) return line.error();
  return ParsePayload(*line);
}

}  // namespace vyn::util
