// The document's fonts described to the annotation font factory, so that
// annotation text reuses the fonts the pages already carry.
#include <cstdio>
#include <cstring>

#include "PdfAnnotFont.h"
#include "PdfWrtDoc.h"
#include "PdfWrtFontFactory.h"
#include "vkstatus.h"

namespace {

// Rebuilds objectName from the record's kind, its position among the document's fonts and its
// name, so two records with the same name still differ: position 3 with the name Arial ends in
// ".3.Arial}". A null name leaves that part empty. The appends are not checked one by one; the
// valid flag is read once at the end.
int RenameRecord(PdfFontRecord* r, int32_t owner) {
  char head[48];
  std::snprintf(head, sizeof head, "{DocWrtPdf%d.%d.", r->kind, owner);
  const char* name = r->NameText();
  if (r->objectName.Resize(0) != 1) return VK_ERR_NO_MEMORY;
  r->objectName.AppendText(head, std::strlen(head));
  r->objectName.AppendText(name ? name : "", name ? std::strlen(name) : 0);
  r->objectName.AppendText("}", 1);
  return r->objectName.valid ? 1 : VK_ERR_NO_MEMORY;
}

// A font the factory answers with a positive "not this font" status (another
// style, another name) is left out: annotations then find their own font.
int Load(PdfFontFactory* factory, const char* family, const char* name, int kind, PdfFontRecord** record) {
  static const uint8_t kRegular = 0;
  uint64_t index = 0;
  *record = nullptr;
  const int rc = factory->LoadFont(family, name, kind, &kRegular, &index, 0);
  // The caller has to test the record as well as the status: 1 with a null record means skip this
  // font, while 0 or a negative status ends the seeding.
  if (rc > 1) return 1;
  if (rc != 1) return rc;
  *record = factory->Record(index);
  return *record ? 1 : VK_ERR_INDEX_RANGE;
}

int Seed(PDFWRTDoc* doc, PdfFontFactory* factory) {
  PDFWRTFontState& s = doc->fonts;
  for (int32_t i = 0; i < s.fontInfoCount; ++i) {
    PDFWRTFontInfo& f = s.fontInfos[i];
    // A font with no encoding at all passes this test; only a named encoding other than
    // WinAnsiEncoding excludes it.
    if (f.encoding && std::strcmp(f.encoding, "WinAnsiEncoding") != 0) continue;
    const char* family = f.familyName && *f.familyName ? f.familyName : f.keyName;
    PdfFontRecord* r = nullptr;
    int rc = Load(factory, family, f.keyName, kAnnotFontSimple, &r);
    if (rc != 1) return rc;
    if (!r) continue;
    r->ownerIndex = i;
    // The record keeps the address of the array element, so doc->fonts.fontInfos must stay in
    // place while the owner is in use.
    r->owner = &f;
    if ((rc = RenameRecord(r, i)) != 1) return rc;
    r->firstChar = f.firstChar;
    r->lastChar = f.lastChar;
    for (int code = 1; code <= 255; ++code) {
      if (!f.used[code]) continue;
      const uint16_t glyph = r->GetGlyphId(code);
      if (glyph && (rc = r->AddUsedGlyph(static_cast<uint32_t>(code), glyph)) != 1) return rc;
    }
  }
  // The glyph lists read here are freed and emptied by pdfwrt_writeType0Font, so seeding has to
  // happen before the composite fonts are written.
  for (int32_t i = 0; i < s.type0Count; ++i) {
    PDFWRTType0Font& f = s.type0Fonts[i];
    PdfFontRecord* r = nullptr;
    int rc = Load(factory, f.logFont.lfFaceName, f.baseFont, kAnnotFontComposite, &r);
    if (rc != 1) return rc;
    if (!r) continue;
    r->ownerIndex = i;
    r->owner = &f;
    if ((rc = RenameRecord(r, i)) != 1) return rc;
    for (uint16_t g = 0; g < f.glyphCount; ++g)
      if ((rc = r->AddUsedGlyph(f.glyphs[g].character, f.glyphs[g].glyph)) != 1) return rc;
  }
  return 1;
}

}  // namespace

int pdfwrt_createFontFactory(PDFWRTDoc* doc, PdfFontFactory** out) {
  if (!doc || !out) return VK_ERR_NULL_POINTER;
  *out = nullptr;
  PdfFontFactory* factory = nullptr;
  int rc = PdfFontFactory::Create(&factory, __LINE__, __FILE__);
  if (rc != 1) return rc;
  rc = Seed(doc, factory);
  // A half-seeded factory is never handed out: it is destroyed and *out stays null.
  if (rc != 1) {
    PdfFontFactory::Destroy(__LINE__, __FILE__, factory);
    return rc;
  }
  *out = factory;
  return 1;
}

// The eight tag bytes are the seven letters and their terminating NUL.
int pdfwrt_attachFontFactory(PDFWRTDoc* doc, PdfFontFactory* factory) {
  if (!doc) return VK_ERR_NULL_POINTER;
  if (!factory) return VK_ERR_INVALID_PARAMETER;
  // The outside library recognises the factory by its tag.
  std::memcpy(factory->tag, "PdfFont", 8);
  return 1;
}

int pdfwrt_freeFontFactory(PDFWRTDoc* doc, PdfFontFactory* factory) {
  if (!doc || !factory) return VK_ERR_NULL_POINTER;
  PdfFontFactory::Destroy(__LINE__, __FILE__, factory);
  return 1;
}
