/*
 * Turns length and frequency rules into errors with fixed texts, where an empty Error means
 * success.
 */
#include "lorawan/checks.h"

#include <string>

#include "common/format/format.h"

namespace vyn::lorawan {

Error ExpectLength(ByteView data, size_t n) {
  if (data.size() == n) return Error();
  if (n == 1) return errors::New("lorawan: 1 byte of data is expected");
  return errors::New(format::Sprintf("lorawan: %d bytes of data are expected", n));
}

Error ReadOneByte(ByteView data, uint8_t& out) {
  if (Error err = ExpectLength(data, 1)) return err;
  Reader r(data);
  if (!r.Byte(out)) return ExpectLength({}, 1);
  return Error();
}

Error CheckFrequency(uint32_t hz, const FrequencyChecks& checks) {
  // The hundredth must fit 24 bits: 1677721500 / 100 is 0xFFFFFF and passes, 1677721600 is too
  // high. When both checks fail, multiple_first picks the text.
  bool too_high = hz / 100 > 0xFFFFFF;
  bool not_multiple = hz % 100 != 0;
  if (checks.multiple_first && not_multiple) return errors::New(std::string(checks.not_multiple));
  if (too_high) return errors::New(std::string(checks.too_high));
  if (not_multiple) return errors::New(std::string(checks.not_multiple));
  return Error();
}

}  // namespace vyn::lorawan
