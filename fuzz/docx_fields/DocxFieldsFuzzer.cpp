// The DATE and TIME evaluators on arbitrary input: the bytes up to the first
// NUL are the run's language tag, the rest the field instruction.
#include <cstdint>
#include <cstring>
#include <string>

#include "DocxField.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (16u << 20)) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const size_t cut = bytes.find('\0');
  const std::string tag = cut == std::string::npos ? std::string() : bytes.substr(0, cut);
  const std::string instruction = cut == std::string::npos ? bytes : bytes.substr(cut + 1);
  DocxFieldResult result = {nullptr, 0};
  DocxParser_FormatDateField(instruction.c_str(), static_cast<int32_t>(instruction.size()), &result, tag.c_str());
  if (result.text && std::strlen(result.text) >= static_cast<size_t>(result.capacity)) __builtin_trap();
  DocxFieldResult_Free(&result);
  char format[256];
  DocxParser_FormatDateTime(instruction.c_str(), static_cast<int32_t>(instruction.size() > 1u << 20 ? 1u << 20 : instruction.size()),
                            format, sizeof format);
  return 0;
}
