/*
 * Prints aligned "key: value" lines and asks yes/no questions on the streams the caller passes.
 * PrintBool picks a text and hands it to PrintKV, which turns a value into text, drops empty ones
 * and escapes the rest. Confirm loops until an answer is recognised or reading fails.
 */
#include "vynctl/util/console.h"

#include "common/format/escape.h"
#include "common/log/log.h"
#include "utils/hex/hex.h"
#include "vynctl/util/input.h"

namespace vyn::util {

void PrintKV(std::string_view key, const format::Arg& value, std::ostream& out) {
  std::string text;
  if (std::holds_alternative<format::Arg::Nil>(value.value())) return;
  if (auto* bytes = std::get_if<format::Arg::Bytes>(&value.value())) {
    text = hex::Encode(bytes->data, hex::Case::kUpper);
  } else {
    text = format::Value(value);
  }
  // Tested after the conversion, so an empty byte array, which encodes to no digits, is skipped
  // like an empty string.
  if (text.empty()) return;
  // Values come from servers and files: their control characters are shown escaped.
  out << format::Sprintf("%20s: %s\n", format::EscapeControlCharacters(key), format::EscapeControlCharacters(text));
}

void PrintBool(std::string_view key, bool value, std::string_view yes, std::string_view no,
               std::ostream& out) {
  PrintKV(key, value ? yes : no, out);
}

bool Confirm(std::string_view question, std::istream& in, std::ostream& out) {
  for (;;) {
    out << question << "\n> " << std::flush;
    Result<InputLine> line = ReadLine(in);
    if (!line.ok()) log::Fatal(log::Get(), "Could not read the answer", line.error());
    // The end of input arrives as an empty word and counts as no, so the loop cannot spin on a
    // finished stream.
    const std::string word = AnswerWord(line->text);
    if (word == "y" || word == "yes") return true;
    if (word == "n" || word == "no" || word.empty()) return false;
    out << "When you make up your mind, please answer yes or no.\n";
  }
}

}  // namespace vyn::util
