// Annotation fonts on arbitrary bytes: the bytes are shaped as text with an
// installed font, written as a PDF string and read back, used as an object
// name, and handed over as the font file of a drawing font.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "../FontWarmUp.h"
#include "DocWrtPdf/PdfAnnotFont.h"
#include "vkdrw.h"
#include "vkkrn.h"

namespace {

// A drawing font whose file is the input.
class BytesFont : public vkdrw::Font {
 public:
  // Keeps the pointer without copying the bytes, so the input must outlive the font.
  BytesFont(const uint8_t* d, size_t n) : data(d), size(n) {}
  const uint8_t* data;
  size_t size;
  void* GetUserData() override { return nullptr; }
  void SetUserData(void*) override {}
  uint32_t Slot4() override { return 0; }
  int32_t GetFamilyNameW(wchar_t*, int32_t) override { return VK_ERR_NOT_AVAILABLE; }
  // The name takes two bytes, the letter and its terminator, so a capacity below 2 is refused
  // before the copy.
  int32_t GetFamilyName(char* b, int32_t c) override {
    if (c < 2) return VK_ERR_INVALID_PARAMETER;
    std::strcpy(b, "F");
    return 1;
  }
  int32_t Slot7(char* b, int32_t c) override { return GetFamilyName(b, c); }
  // A null buffer asks for the full size. Otherwise the smaller of n and size is copied and
  // returned: n = 4 on a 10-byte input gives 4.
  uint32_t Slot8(void* buffer, uint32_t n) override {
    if (!buffer) return uint32_t(size);
    const uint32_t k = n < size ? n : uint32_t(size);
    std::memcpy(buffer, data, k);
    return k;
  }
  double Slot9() override { return 12; }
  vkdrw::FontMetrics Slot10(vkdrw::Engine*, double) override { return {}; }
  int32_t Slot11(vkdrw::Engine*) override { return 1000; }
  // Answers one glyph, id 0, whatever the text, so g needs room for one entry.
  int32_t Slot12(vkdrw::Engine*, const wchar_t*, int32_t, uint16_t* g) override {
    g[0] = 0;
    return 1;
  }
  int32_t Slot13(vkdrw::Engine*, uint16_t*) override { return VK_ERR_NOT_AVAILABLE; }
  int32_t Slot14(vkdrw::Engine*, uint32_t, uint32_t, vkdrw::AbcWidth*) override { return VK_ERR_NOT_AVAILABLE; }
  int32_t Slot15(vkdrw::Engine*, uint32_t, uint32_t, void*, uint32_t*) override { return VK_ERR_NOT_AVAILABLE; }
  int32_t Slot16(vkdrw::Engine*, uint32_t, uint32_t, double*, int32_t) override { return VK_ERR_NOT_AVAILABLE; }
  int32_t Slot17(vkdrw::Engine*, const wchar_t*, int32_t) override { return 0; }
  int32_t HasFamilyNameW(const wchar_t*) override { return 0; }
  int32_t HasFamilyName(const char*) override { return 0; }
  double Slot20(vkdrw::Engine*) override { return 12; }
};

// Reads back what AppendPdfString wrote.
std::string DecodePdfString(const std::string& s) {
  std::string out;
  // The shortest accepted form is an empty string: two delimiters and one trailing byte.
  if (s.size() < 3) std::abort();
  if (s[0] == '<') {
    // Two hex digits make one byte: "<41>" gives 0x41 at i = 1 and stops at the closing bracket at
    // i = 3.
    for (size_t i = 1; i + 1 < s.size() && s[i] != '>'; i += 2)
      out += char(std::stoi(s.substr(i, 2), nullptr, 16));
    return out;
  }
  // The bound leaves out the last two bytes, the closing parenthesis and the byte after it.
  for (size_t i = 1; i < s.size() - 2; ++i) {
    if (s[i] != '\\') {
      out += s[i];
      continue;
    }
    const char e = s[++i];
    if (e == 't') out += '\t';
    else if (e == 'n') out += '\n';
    else if (e == 'f') out += '\f';
    else if (e == 'r') out += '\r';
    else if (e >= '0' && e <= '7') {
      // An octal escape is read as exactly three digits: \101 gives 1 << 6 | 0 << 3 | 1 = 65, the
      // letter A. The index moves past two digits here and the third is already current.
      out += char((e - '0') << 6 | (s[i + 1] - '0') << 3 | (s[i + 2] - '0'));
      i += 2;
    } else out += e;
  }
  return out;
}

PdfFontFactory* Factory() {
  // The static runs its initialiser once, so a failed creation is remembered as null and later
  // inputs return at once.
  static PdfFontFactory* factory = [] {
    PdfFontFactory* f = nullptr;
    return PdfFontFactory::Create(&f, VK_SRC) == 1 ? f : nullptr;
  }();
  return factory;
}

}  // namespace

// Fonts are looked up once before the first input (see FontWarmUp.h).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzWarmUpFonts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PdfFontFactory* f = Factory();
  if (!f) return 0;
  // All bits set means no font is loaded yet. After a successful load the index is kept, and later
  // inputs reuse the same record.
  static uint64_t text = ~uint64_t(0);
  const uint8_t regular = 0;
  if (text == ~uint64_t(0) && f->LoadFont("DejaVu Sans", "DejaVuSans", 0, &regular, &text, 0) != 1) return 0;
  ShapedGlyphArray glyphs;
  uint64_t count = 0;
  if (f->Record(text)->ShapeText(reinterpret_cast<const char*>(data), size, &glyphs, &count, size & 1) == 1) {
    if (count != glyphs.Count()) std::abort();
    // A cluster must be an offset inside the input, and a character must lie between -1 and the
    // last Unicode code point.
    for (uint64_t i = 0; i < count; ++i)
      if ((size && glyphs[i].cluster >= size) || glyphs[i].character > 0x10FFFF || glyphs[i].character < -1)
        std::abort();
  }
  AccountedBuffer pdf(64);
  if (PdfMark::AppendPdfString(&pdf, data, size) != 1) std::abort();
  // Both strings are built with explicit lengths, so zero bytes in the input take part in the
  // comparison.
  if (DecodePdfString(std::string(BufferText(pdf), pdf.length)) != std::string(reinterpret_cast<const char*>(data), size))
    std::abort();
  AccountedBuffer base(32), name(32);
  SetBufferText(&base, reinterpret_cast<const char*>(data), size);
  PdfMark::MakeObjectName(&name, &base, "ToUnicode");
  // The input as a font file: a record whose TrueType object comes from it.
  auto* font = new BytesFont(data, size);
  PdfFontRecord* r = nullptr;
  void* memory = V_LocalAlloc(1, sizeof(PdfFontRecord), VK_SRC);
  if (memory) {
    // The record is constructed in memory from V_LocalAlloc, so it needs the explicit destructor
    // call and V_LocalFree below instead of delete.
    r = new (memory) PdfFontRecord();
    r->font = font;
    r->engine = f->engine;
    r->unitsPerEm = 1000;
    SetBufferText(&r->family, "F");
    if (r->EnsureTtfFont() == 1) {
      r->GetGlyphId('A');
      r->GetCodeForGlyph(1);
    }
    ShapedGlyphArray more;
    // The 4 counts bytes, not characters: the last character takes two in UTF-8. This runs even
    // when no TrueType object could be made.
    r->ShapeText("Ab\xC3\xA9", 4, &more, &count, 0);
    // The TrueType object goes while the record is still alive; the font goes last, since the
    // record points to it.
    if (r->ttf.object) V_TtfFontObjectDestroy(&r->ttf);
    r->~PdfFontRecord();
    V_LocalFree(memory, VK_SRC);
  }
  delete font;
  return 0;
}
