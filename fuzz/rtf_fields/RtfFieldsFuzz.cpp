// RTF field instructions from arbitrary bytes: every computation stays
// within its buffer and ends; the nested substitution walks a field record
// made from the text's braces (levels bounded as the translator bounds them).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "RtfFields.h"
#include "RtfLayout.h"
#include "RtfMemory.h"
#include "RtfModel.h"

namespace {
void Check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const char* instruction = text.c_str();  // cut at the first NUL, as the translator's texts are
  const int32_t length = static_cast<int32_t>(std::strlen(instruction));
  RtfSection section{};
  RtfSectionLayout layout{};
  layout.firstPage = 2;
  section.layout = &layout;
  section.props.pageNumberFormat = size > 0 ? data[0] % 5 : 0;
  section.props.pageNumberRestart = size > 1 ? data[1] & 1 : 0;
  section.props.pageNumberStart = static_cast<int16_t>(size > 2 ? data[2] * 131 : 1);
  char buffer[kRtfFieldResultBytes];
  std::memset(buffer, 0x55, sizeof buffer);
  buffer[0] = 0;
  RtfFields_IsSupported(instruction);
  RtfFields_IsFieldKind(instruction, "PAGE");
  const int status = RtfFields_ComputeResult(instruction, buffer, sizeof buffer, &section, 3, 7);
  Check(status == 1 || status == 2 || status < 0);
  Check(std::memchr(buffer, 0, sizeof buffer) != nullptr);
  RtfFields_FormatDate(instruction, buffer, sizeof buffer);
  Check(std::memchr(buffer, 0, sizeof buffer) != nullptr);
  RtfMem_Free(RtfFields_EvaluateIf(instruction), __LINE__);
  RtfMem_Free(RtfFields_EvaluateCompare(instruction), __LINE__);
  int32_t code = 0, points = 0;
  char font[128] = "Webdings";
  if (RtfFields_ParseSymbol(instruction, length, &code, font, &points) == 1) Check(code >= 0 && code <= 0xFFFF);
  Check(std::memchr(font, 0, sizeof font) != nullptr);
  int32_t at = 0;
  char operand[16];
  while (at < length) {
    const int32_t before = at;
    RtfFields_ReadOperand(instruction, &at, length, operand, sizeof operand, static_cast<int32_t>(at & 1));
    Check(std::memchr(operand, 0, sizeof operand) != nullptr);
    if (at == before) ++at;
  }
  // A field record of as many levels as the text opens braces.
  RtfFieldInst field{};
  int32_t levels = 0;
  for (int32_t i = 0; i < length; ++i) levels += instruction[i] == '{';
  if (levels > kRtfMaxStoryDepth) levels = kRtfMaxStoryDepth;
  RtfFieldEntry entries[kRtfMaxStoryDepth] = {};
  field.instruction = const_cast<char*>(instruction);
  field.length = static_cast<uint32_t>(length);
  field.levels = levels;
  field.entries = entries;
  auto* copy = static_cast<char*>(RtfMem_Alloc(static_cast<size_t>(length) + 1, __LINE__));
  if (!copy) return 0;
  std::memcpy(copy, instruction, static_cast<size_t>(length));
  if (RtfFields_SubstituteNested(&section, 3, 7, &field, &copy) == 1) Check(copy != nullptr);
  RtfMem_Free(copy, __LINE__);
  return 0;
}
