// The text operation of the PDF writer: one run of text with its font, pen,
// brush and position becomes background and line rectangles, a font
// selection and a text object, written as one-byte codes in a simple font or
// as glyph ids in a composite font.
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "DocWrt/TxtOrg.h"
#include "PdfWriterData.h"
#include "PdfWrtDoc.h"
#include "PdfWrtEngineFont.h"
#include "PdfWrtFontNames.h"
#include "PdfWrtFonts.h"
#include "PdfWrtGraphics.h"
#include "PdfWrtText.h"
#include "PdfWrtTextRun.h"
#include "vkkrn.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int kAlignBottom = 8;
// The value 24 contains the bit of 8, so alignment must be masked with 24 before it is compared
// with either constant; testing bit 8 alone would take a baseline run for a bottom-aligned one.
constexpr int kAlignBaseline = 24;
constexpr int kFlagScales = 8;
constexpr uint8_t kSymbolCharset = 2;

void ApplyPen(PdfWriterData* data, const LOGPEN* pen) {
  if (pen) PdfWriter_ApplyPen(data, pen);
}

void ApplyBrush(PdfWriterData* data, const LOGBRUSH* brush) { PdfWriter_ApplyBrush(data, brush); }

// The rectangle is filled with the current fill colour, so ApplyBrush has to come first. y is the
// lower edge and h reaches upwards.
void FillRect(PDFWRTDoc* doc, double x, double y, double w, double h) {
  pdfwrt_rect(doc, static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h));
  pdfwrt_fill(doc);
}

// The length is bounded because a face name may fill the whole array without a terminator.
std::string FaceOf(const LOGFONT* font) {
  return std::string(font->lfFaceName, strnlen(font->lfFaceName, sizeof font->lfFaceName));
}

// One wide character per element: surrogate pairs the caller split are joined.
std::vector<wchar_t> Characters(const wchar_t* text) {
  // A null text gives just the terminator. Reading p[1] stays inside the string because *p is not
  // zero. The pair D83D DE00 becomes 0x10000 + 0xF400 + 0x200 = 0x1F600, which needs a wchar_t
  // wider than 16 bits.
  std::vector<wchar_t> out;
  for (const wchar_t* p = text; p && *p; ++p) {
    const uint32_t c = static_cast<uint32_t>(*p);
    const uint32_t next = static_cast<uint32_t>(p[1]);
    if (c >= 0xD800 && c < 0xDC00 && next >= 0xDC00 && next < 0xE000) {
      out.push_back(static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00)));
      ++p;
    } else {
      out.push_back(*p);
    }
  }
  out.push_back(0);
  return out;
}

// Low bytes of the characters for one-byte text; a character beyond Latin-1
// cannot be shown in it and is written as '?'.
std::vector<uint8_t> LowBytes(const std::vector<wchar_t>& text) {
  std::vector<uint8_t> out;
  // One byte is written for each element, so byte i, character i and advance i keep belonging
  // together.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    const uint32_t c = static_cast<uint32_t>(text[i]);
    out.push_back(c <= 0xFF ? static_cast<uint8_t>(c) : static_cast<uint8_t>('?'));
  }
  out.push_back(0);
  return out;
}

}  // namespace

// Tries a composite font for temporary faces and for runs in glyph mode, and a simple font
// otherwise. It edits the caller's font record, and the later steps of PdfWriter_Text read those
// edits.
int pdfwrt_selectRunFont(PdfWriterData* data, LOGFONT* font, int* glyphMode, int32_t count, const wchar_t* text,
                         const uint16_t* glyphs, int32_t glyphCount, const uint8_t* bytes, int* fauxItalic) {
  if (!data || !data->doc) return VK_ERR_INVALID_PARAMETER;
  PDFWRTDoc* doc = data->doc;
  *fauxItalic = 0;
  pdfwrt_normalizeFaceName(font);
  // Device units become points: a height of 50 at 300 units per inch gives 50 * 72 / 300 = 12.
  const float size = static_cast<float>(font->lfHeight * 72.0 / data->yResolution);
  std::string face = FaceOf(font);
  std::string compact, family = face;
  int embed = 0;
  bool fallback = false;
  // A temporary face keeps its name as it stands, with no spaces removed and no style resolved, so
  // fauxItalic stays 0.
  if (pdfwrt_isTemporaryFace(face.c_str())) {
    compact = face;
    pdfwrt_setTextRenderingMode(doc, 0);
    const int rc = pdfwrt_setUnicodeFont(doc, compact.c_str(), font, count, text, glyphs, size, glyphCount);
    if (rc == 0) return 1;
    // Code 2 is the one failure that leads to the one-byte fallback; other non-zero codes end the
    // run with -1.
    if (rc != 2) return -1;
    fallback = true;
  } else {
    for (char c : face)
      if (c != ' ') compact += c;
    int fauxBold = 0;
    pdfwrt_resolveStyle(font, &compact, &family, &fauxBold, fauxItalic, doc->engineKind);
    // Mode 2 fills and strokes the glyphs, which thickens them when a real bold is lacking. Mode 0
    // is set explicitly too, because the rendering mode is text state that would otherwise carry
    // over from the run before.
    pdfwrt_setTextRenderingMode(doc, fauxBold ? 2 : 0);
    if (*glyphMode) {
      const int rc = pdfwrt_setUnicodeFont(doc, compact.c_str(), font, count, text, glyphs, size, glyphCount);
      if (rc == 0) return 1;
      if (rc != 2) return -1;
      fallback = true;
    } else {
      embed = data->fontEmbed3 || data->pdfa || doc->pdfA ? 1 : 0;
    }
  }
  if (fallback) {
    // The face may not be embedded: the run goes out as one-byte text.
    compact = "Arial";
    // The family belongs to the face that was given up, so it must not travel with the substitute
    // name. embed is still 0 on both paths that lead here.
    family.clear();
    *glyphMode = 0;
  }
  if (embed) {
    if (const char* mapped = pdfwrt_embeddedFamily(face.c_str())) {
      // Clearing the array and copying one byte less than its size keeps the name terminated.
      // compact is left alone, so the PDF font name still comes from the original face.
      std::memset(font->lfFaceName, 0, sizeof font->lfFaceName);
      std::strncpy(font->lfFaceName, mapped, sizeof font->lfFaceName - 1);
    }
  }
  // Becomes 1 just when a PDF/A setting is what caused embedding: fontEmbed3 would also set embed,
  // but it rules the check out, as does fontEmbed2.
  const int check = embed && !data->fontEmbed2 && !data->fontEmbed3 ? 1 : 0;
  const int rc = pdfwrt_setFont(doc, compact.c_str(), "WinAnsiEncoding", embed, font,
                                reinterpret_cast<const char*>(bytes), count, size, family.c_str(), data->fontList, check);
  return rc == 0 ? 1 : -1;
}

// x and y arrive in device units with y growing downwards and leave as points with y growing
// upwards. The caller's font and brush records may be changed. The result is 1 on success and also
// when there is nothing to write.
int PdfWriter_Text(void* record, const wchar_t* text, LOGFONT* font, const char*, LOGPEN* pen, LOGBRUSH* brush,
                   double* advances, double x, double y, double scaleX, double, double width, double scaleY,
                   int alignment, int, int flags) {
  if (!(flags & kFlagScales)) scaleX = scaleY = 1.0;
  auto* data = static_cast<PdfWriterData*>(record);
  if (!data) return VK_ERR_INVALID_PARAMETER;
  PdfWriter_DecimalGuard();
  // Tested before the document and font, so switched-off text counts as success even without them.
  if (!data->writeText) return 1;
  if (!data->doc || !font || data->xResolution <= 0 || data->yResolution <= 0) return VK_ERR_INVALID_PARAMETER;
  PDFWRTDoc* doc = data->doc;
  std::vector<wchar_t> chars = Characters(text);
  // The terminator is not counted.
  const int32_t count = static_cast<int32_t>(chars.size() - 1);

  const bool baseline = (alignment & kAlignBaseline) == kAlignBaseline;
  // One engine font answers both the alignment and the bookmark candidate's top.
  int32_t ascent = 0, descent = 0;
  // Metrics are fetched for unrotated text alone, and only when the alignment or a bookmark needs
  // them; otherwise ascent stays 0.
  if (font->lfEscapement == 0 && doc->engineKind != 0 && (!baseline || data->autoMode)) {
    pdfwrt_engineFontMetrics(doc->drawingEngine, font, &ascent, &descent);
    // y must end up on the baseline. For top alignment with y = 100 and ascent = 40 the baseline
    // lies at 140, further down the page.
    if (!baseline) y += (alignment & kAlignBaseline) == kAlignBottom ? -descent : ascent;
  }
  const double sx = 72.0 / data->xResolution, sy = 72.0 / data->yResolution;
  // The page's top edge minus the distance from it: with a top of 792 and 300 units per inch, y =
  // 300 gives 792 - 72 = 720.
  const double px = x * sx, py = data->pageBox[3] - y * sy;
  const double h = font->lfHeight;
  ApplyPen(data, pen);
  const uint32_t penColor = pen ? pen->lopnColor : 0;
  // The background goes first, since later painting covers earlier painting. White, or the pen's
  // own colour, is skipped.
  if (brush && brush->lbColor != kWhite && advances && brush->lbColor != penColor) {
    ApplyBrush(data, brush);
    // A height of 60 at 300 units per inch is 14.4 points, so the box runs from 2.4 below the
    // baseline to 12 above it. The extra width pads the run at its sides.
    FillRect(doc, px - 1, py - h * sy / 6, (width + 1) * sx * 1.05, h * sy);
  }
  // Glyphs and rules are filled shapes, so the fill colour must now change from the background's
  // to the pen's.
  LOGBRUSH textBrush = brush ? *brush : LOGBRUSH{0, penColor, 0};
  textBrush.lbColor = penColor;
  // The caller's brush takes the pen colour as well; the background test above has to read it
  // before this.
  if (brush) brush->lbColor = penColor;
  ApplyBrush(data, &textBrush);
  if (font->lfUnderline == 1) FillRect(doc, px, py - h * sy / 6, width * sx, 0.7);
  if (font->lfStrikeOut) FillRect(doc, px, py + h * sy / 6, width * sx, 0.7);

  const std::string face = FaceOf(font);
  int glyphMode = (count > 0 && !IsAsciiText(chars.data())) || pdfwrt_isSymbolFace(face.c_str()) ||
                  font->lfCharSet == kSymbolCharset || pdfwrt_isTemporaryFace(face.c_str());
  // An empty run stops only here, after its colours, background and rules have been written.
  if (count == 0) return 1;

  std::vector<uint16_t> glyphs;
  uint32_t glyphCount = 0;
  // The face and the style its name implies are settled before glyph ids are
  // taken, so that the ids, the shown glyphs and the embedded file agree.
  pdfwrt_normalizeFaceName(font);
  const std::string settled = FaceOf(font);
  // The match is case-sensitive and only adds a style; it does not remove one the record already
  // asks for.
  if (settled.find("Bold") != std::string::npos) font->lfWeight = 700;
  if (settled.find("Italic") != std::string::npos) font->lfItalic = 1;
  if (glyphMode) {
    glyphs.assign(static_cast<size_t>(count) + 1, 0);
    // The glyph lookup works on a copy, so it cannot alter the record that selects the font below.
    LOGFONT copy;
    pdfwrt_copyLogFont(&copy, font);
    // Without glyph ids the run can still go out as one-byte text.
    if (V_TtfGetGlyphs(chars.data(), glyphs.data(), &glyphCount, &copy, doc->engineKind) != 1 || glyphCount == 0)
      glyphMode = 0;
  }
  // Built in glyph mode too, because font selection may still clear glyphMode and leave the bytes
  // as the text to show.
  std::vector<uint8_t> bytes = LowBytes(chars);
  int fauxItalic = 0;
  const int rc = pdfwrt_selectRunFont(data, font, &glyphMode, count, chars.data(), glyphs.data(),
                                      static_cast<int32_t>(glyphCount), bytes.data(), &fauxItalic);
  // Leaving before pdfwrt_beginText means that a failed selection opens no text object.
  if (rc != 1) return rc;
  pdfwrt_beginText(doc);
  pdfwrt_setTextPos(doc, static_cast<float>(px), static_cast<float>(py));
  // The escapement counts tenths of a degree, so 900 turns the run by 90. Rotated runs are not
  // offered as bookmarks.
  if (font->lfEscapement != 0) {
    pdfwrt_rotateText(doc, font->lfEscapement / 10.0);
  } else if (data->autoMode) {
    const int bold = font->lfWeight > 699 ? 1 : 0;
    if (glyphMode)
      PdfWriter_AddBookmarkCandidate(data, 1, chars.data(), font->lfFaceName, bold, font->lfItalic, px,
                                     py + ascent * sy, h * sy);
    else
      PdfWriter_AddBookmarkCandidate(data, 0, bytes.data(), font->lfFaceName, bold, font->lfItalic, px,
                                     py + ascent * sy, h * sy);
  }
  if (fauxItalic) pdfwrt_skewText(doc, 0, 20);
  pdfwrt_showTextGlyphs(doc, bytes.data(), chars.data(), count, glyphMode, glyphs.data(), glyphCount, advances, scaleX,
                        scaleY, font);
  pdfwrt_endText(doc);
  return 1;
}
