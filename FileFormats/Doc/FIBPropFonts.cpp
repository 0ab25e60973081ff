// The font table: names and alternative names, two alias groups made
// canonical, and the document's default font.
#include <cstring>
#include <string>

#include "DecrypterBinary.h"
#include "FIBProp.h"
#include "FIBPropStream.h"
#include "FontAvailability.h"

using namespace docread;

namespace {

constexpr int kFixedFfn = 39;  // the FFN's fixed part after cbFfnM1

std::string WithoutSpaces(const char* text) {
  std::string out;
  for (; *text; ++text)
    if (*text != ' ') out += *text;
  return out;
}

// A UTF-16 copy of an ASCII name (its length without terminator).
uint16_t* AsciiName(const char* name, int32_t* length, int32_t* status) {
  const size_t n = std::strlen(name);
  auto* units = static_cast<uint16_t*>(Alloc(2 * (n + 1), status));
  if (!units) return nullptr;
  for (size_t i = 0; i < n; ++i) units[i] = static_cast<uint8_t>(name[i]);
  *length = static_cast<int32_t>(n);
  return units;
}

// (bytes + 1) / 2 units; after an odd count the stream steps back one byte.
int32_t ReadName(VKRHANDLE h, uint32_t bytes, uint16_t** name, int32_t* length) {
  const uint32_t units = (bytes + 1) / 2;
  int32_t status = VK_SUCCESS;
  *name = static_cast<uint16_t*>(Alloc(2 * (units + 1), &status));
  if (!*name) return status;
  *length = static_cast<int32_t>(units);
  if (!ReadExact(h, *name, 2 * units)) return VK_ERR_FILE_READ;
  if ((bytes & 1) && V_RedirectedSeek(h, -1, VK_SEEK_CUR) < 0) return VK_ERR_FILE_READ;
  return VK_SUCCESS;
}

const char* const kCourierAliases[] = {"Courier New", "CourierNew"};
const char* const kTimesAliases[] = {"Times New Roman", "TimesNewRoman", "TimesNewRoman,Bold"};

const char* Canonical(const char* name) {
  const std::string bare = WithoutSpaces(name);
  for (const char* alias : kCourierAliases)
    if (bare == WithoutSpaces(alias)) return "Courier New";
  for (const char* alias : kTimesAliases)
    if (bare == WithoutSpaces(alias)) return "Times New Roman";
  return nullptr;
}

}  // namespace

int32_t FIBProp_ReadFontTable(DocReader* reader) {
  if (!reader) return VK_ERR_INVALID_PARAMETER;
  const VKRHANDLE h = reader->tableStream;
  uint16_t cData = 0, cbExtra = 0;
  if (!SeekTo(h, reader->fib.fc(kFibSttbfFfn)) || !ReadValue(h, &cData) || !ReadValue(h, &cbExtra))
    return VK_ERR_FILE_READ;
  if (cbExtra != 0) return VK_ERR_MALFORMED_GLYPH;
  int32_t status = VK_SUCCESS;
  if (cData == 0) {
    reader->fonts = static_cast<DocFont*>(Alloc(sizeof(DocFont), &status));
    if (!reader->fonts) return status;
    reader->fontCount = 1;
    reader->fonts[0].weight = 400;
    reader->fonts[0].name = AsciiName("Times New Roman", &reader->fonts[0].nameLength, &status);
    reader->defaultFont = 0;
    return reader->fonts[0].name ? VK_SUCCESS : status;
  }
  // Every entry takes at least its 40-byte fixed part.
  const uint32_t lcb = reader->fib.lcb(kFibSttbfFfn);
  if (static_cast<uint64_t>(cData) * (kFixedFfn + 1) > lcb) return VK_ERR_FILE_READ;
  reader->fonts = static_cast<DocFont*>(Alloc(sizeof(DocFont) * cData, &status));
  if (!reader->fonts) return status;
  reader->fontCount = cData;
  int32_t times = -1, calibri = -1, arial = -1;
  const auto fail = [&](int32_t code) {
    FIBProp_FreeFontTable(reader->fonts, reader->fontCount);
    reader->fonts = nullptr;
    reader->fontCount = 0;
    return code;
  };
  for (int32_t i = 0; i < cData; ++i) {
    DocFont& f = reader->fonts[i];
    uint8_t cbFfnM1 = 0;
    if (!ReadValue(h, &cbFfnM1) || !ReadValue(h, &f.ffid) || !ReadValue(h, &f.weight) || !ReadValue(h, &f.chs) ||
        !ReadValue(h, &f.ixchSzAlt) || !ReadExact(h, f.panose, sizeof f.panose) || !ReadExact(h, f.fs, sizeof f.fs))
      return fail(VK_ERR_FILE_READ);
    f.index = i;
    // The name bytes follow the fixed part; an alternative name past them is malformed.
    if (cbFfnM1 < kFixedFfn) return fail(VK_ERR_FILE_READ);
    const uint32_t total = cbFfnM1 - kFixedFfn;
    if (2u * f.ixchSzAlt > total) return fail(VK_ERR_FILE_READ);
    const uint32_t mainBytes = f.ixchSzAlt ? 2u * f.ixchSzAlt : total;
    status = ReadName(h, mainBytes, &f.name, &f.nameLength);
    if (status != VK_SUCCESS) return fail(status);
    const OfficeDecrypter::UINT16ORWIDE_2_UTF8 utf8(f.name, static_cast<size_t>(f.nameLength));
    if (!utf8.Utf8()) return fail(VK_ERR_NO_MEMORY);
    // The stored name ends at its terminator.
    std::string name(utf8.Utf8());
    name = name.c_str();
    if (const char* canonical = Canonical(name.c_str())) {
      Free(f.name);
      f.name = AsciiName(canonical, &f.nameLength, &status);
      if (!f.name) return fail(status);
      name = canonical;
    }
    if (name == "Times New Roman") times = i;
    if (name == "Calibri") calibri = i;
    if (name == "Arial") arial = i;
    if (f.ixchSzAlt) {
      status = ReadName(h, total - mainBytes, &f.altName, &f.altNameLength);
      if (status != VK_SUCCESS) return fail(status);
      const vkdrw::Engine* engine = reader->layout ? reader->layout->engine : nullptr;
      if (!DocxFont_IsFontAvailable(const_cast<vkdrw::Engine*>(engine), name.c_str(), reader->units.dpi))
        f.useAlternative = 1;
    }
    const int32_t answer = Doc_CallStatusCallback(reader->status);
    if (answer != VK_SUCCESS) return answer;
  }
  reader->defaultFont = calibri >= 0 ? calibri : times >= 0 ? times : arial >= 0 ? arial : 0;
  return VK_SUCCESS;
}

void FIBProp_FreeFontTable(DocFont* fonts, int32_t count) {
  if (!fonts) return;
  for (int32_t i = 0; i < count; ++i) {
    Free(fonts[i].name);
    Free(fonts[i].altName);
  }
  Free(fonts);
}
