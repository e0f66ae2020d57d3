// Reading a JSON array answer element by element, as the account client's
// application and gateway streams do.
//
//   JSONArrayStream<Application> s(body);
//   if (Error err = s.Start()) ...          // reads the opening "["
//   for (;;) {
//     Application app;
//     Error err = s.Next(app);
//     if (err == errors::EndOfStream()) break;
//     ...
//   }
//
// Each element is read as the first JSON value of what follows it (see
// fields.h); the separating commas are taken where they stand, and a
// missing one is not an error.
#pragma once

#include <string>
#include <utility>

#include "accountlib/util/fields.h"

namespace vyn::accountutil {

template <class T>
class JSONArrayStream {
 public:
  explicit JSONArrayStream(std::string body) : body_(std::move(body)) {}

  // Reads the opening bracket. Fails with "EOF" for an empty body, or an
  // error naming the character found instead.
  Error Start() {
    SkipBlanks();
    if (pos_ >= body_.size()) return errors::EndOfStream();
    if (body_[pos_] != '[') return Unexpected();
    pos_++;
    return Error();
  }

  // The next element into `out`. At "]" (or "}", or the end of the body) the
  // end-of-stream error; a cut-off or malformed element gives the decoding
  // error, with whatever was decoded left in `out`.
  Error Next(T& out) {
    SkipBlanks();
    if (pos_ < body_.size() && body_[pos_] == ',') {
      pos_++;
      SkipBlanks();
    }
    if (pos_ >= body_.size()) return errors::EndOfStream();
    if (body_[pos_] == ']' || body_[pos_] == '}') {
      pos_++;
      return errors::EndOfStream();
    }
    const std::string_view rest = std::string_view(body_).substr(pos_);
    json::Reader in(rest, json::Syntax::kFirstValue);
    json::FieldReader r(in);
    Error err = Kinds::Read(r, out, {});
    in.End();
    if (!in.failed()) {
      pos_ += in.position();
      return err;
    }
    // A bad element still ends where its brackets end.
    if (Result<size_t> end = json::ScanValue(rest, 0); end.ok()) pos_ += *end;
    return in.SyntaxError();
  }

  // Releases the body.
  void Close() {
    body_.clear();
    pos_ = 0;
  }

 private:
  void SkipBlanks() {
    while (pos_ < body_.size() &&
           (body_[pos_] == ' ' || body_[pos_] == '\t' || body_[pos_] == '\n' || body_[pos_] == '\r'))
      pos_++;
  }
  Error Unexpected() const {
    return errors::New(std::string("invalid character '") + body_[pos_] +
                       "' looking for beginning of array");
  }

  std::string body_;
  size_t pos_ = 0;
};

}  // namespace vyn::accountutil
