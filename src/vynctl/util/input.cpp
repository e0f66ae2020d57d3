#include "vynctl/util/input.h"

#include <cctype>
#include <charconv>

#include "common/format/format.h"
#include "core/types/hex.h"

namespace vyn::util {

std::istream& Stdin() { return std::cin; }

const errors::Error& ErrInvalidPayload() {
  static const errors::Error err = errors::New("Invalid payload (Should be hexadecimal)");
  return err;
}

Result<std::string> ReadInput(std::istream& in) {
  std::string line;
  if (!std::getline(in, line) || in.eof()) {
    // getline also succeeds on a last line without a line feed; that line
    // was not finished by the user, so it counts as the end of input.
    return errors::EndOfStream();
  }
  return line;
}

Result<uint8_t> ParsePort(const std::string& text) {
  auto syntax = [&] {
    return errors::New(format::Sprintf("strconv.ParseUint: parsing %q: invalid syntax", text));
  };
  if (text.empty()) return syntax();
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return syntax();
  uint64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || v > 255) {
    auto range =
        errors::New(format::Sprintf("strconv.ParseUint: parsing %q: value out of range", text));
    return errors::New("The port number is too big (Should be uint8): " + range.Text());
  }
  (void)end;
  return static_cast<uint8_t>(v);
}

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
