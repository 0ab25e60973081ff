// Arbitrary texts into the length, unit and percentage readers and the UTF-8
// helpers of the DOCX layout.
#include <cstdint>
#include <string>

#include "DocxDrawing.h"
#include "DocxLayout.h"
#include "DocxStructs.h"
#include "DocxTool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const char* c = text.c_str();
  const int32_t length = static_cast<int32_t>(text.size());
  static DocxDocument* document = [] {
    DocxDocument* made = DocxDocument::New();
    made->resolution = 150;
    return made;
  }();
  volatile double sink = 0;
  sink = sink + Docx_ParseLength(c, 150) + Docx_ParsePointLength(c, nullptr, 150) +
         Docx_ParseLengthAxis(document, 2, c) + DocxDrawing_ParseVmlLength(document, c) +
         DocxDrawing_ParsePercentage(c);
  char prefix[kDocxNumberTextCapacity] = {};
  const size_t half = text.size() / 2;
  Docx_CopyPrefixBefore(c + half, std::string(text, 0, half < 3 ? half : 3).c_str(), prefix, sizeof prefix);
  for (int32_t at = 0; at < length; ++at) {
    DocxVml_IsUnitStart(c, length, at);
    DocxVml_IsSeparatorChar(c, at);
    DocxVml_IsPathCommandChar(c, at);
  }
  for (int32_t at = 0; at < length;) {
    const int32_t step = DocxUtf8CharLengthChecked(c + at, length - at);
    DocxUtf8Decode(c + at, step);
    at += step;
  }
  DocxHasEastAsianTextChecked(c, length);
  DocxIsNotChar(c, 160);
  DocxColorFromName(c);
  return 0;
}
