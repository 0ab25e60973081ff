// Number-format codes from outside: the first eight bytes are the value (its
// bits, so NaN, infinities and -0 come up), the rest the code. Every
// renderer runs on it at several output sizes; the output must stay
// terminated inside its buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "NumFmt.h"

namespace {

void CheckTerminated(const char* out, int size) {
  if (size > 0 && !std::memchr(out, 0, size_t(size))) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  double value = 0;
  if (size >= sizeof value) {
    std::memcpy(&value, data, sizeof value);
    data += sizeof value;
    size -= sizeof value;
  }
  const std::string code(reinterpret_cast<const char*>(data), size);
  const double values[] = {value, -value, value * 100, 0.0, 45000.5};
  for (int outSize : {0, 1, 7, 256}) {
    char out[256];
    for (double v : values) {
      NumFmt_FormatNumber(code.c_str(), out, outSize, v);
      CheckTerminated(out, outSize);
      NumFmt_FormatDateTime(0, code.c_str(), out, outSize, v);
      CheckTerminated(out, outSize);
      int32_t colour = 0;
      NumFmt_FormatCode(code.c_str(), v, out, outSize, &colour);
      CheckTerminated(out, outSize);
      if (colour < -1 || colour > 63) std::abort();
      if (NumFmt_SectionColour(code.c_str(), v) != colour && outSize > 0) std::abort();
    }
  }
  uint8_t cls = 0;
  NumFmt_Classify(code.c_str(), &cls);
  int numerator = 0, denominator = 0;
  NumFmt_ApproxFraction(&numerator, &denominator, value);
  NumFmtDateParts parts;
  NumFmt_SerialToDate(0, &parts, value);
  if (parts.month < 1 || parts.month > 12 || parts.day < 1 || parts.day > 31 || parts.hour > 23) std::abort();
  char token[64] = "";
  NumFmt_DateToken(&parts, int(size & 1), int(size & 2), code.c_str(), token, sizeof token);
  CheckTerminated(token, sizeof token);
  return 0;
}
