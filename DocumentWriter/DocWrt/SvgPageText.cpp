// Text elements of SVG pages: positioned glyphs written as text runs.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "SvgPageState.h"
#include "WriterContext.h"
#include "vkdrw.h"
#include "vkkrn.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Glyph data released with the library.
struct TextData {
  VKSVGTEXTDATA d;
  // Set only after a successful fetch, so the destructor releases just what the library filled,
  // whichever way the function returns.
  bool read = false;
  TextData() {
    std::memset(&d, 0, sizeof d);
    d.uStructSize = sizeof d;
  }
  ~TextData() {
    if (read) V_SvgFreeTextElementData(&d);
  }
};

struct FontData {
  VKSVGLOGFONT f{};
  bool read = false;
  ~FontData() {
    if (read) V_SvgFreeLogFontData(&f);
  }
};

// Escapement in tenths of a degree of a clockwise turn (y down) by degrees.
int Escapement(double degrees) {
  // The remainder keeps the sign of its left side, so turns beyond 360 degrees need the
  // correction: 90 gives 2700, -30 gives 3900 and then 300, 400 gives -400 and then 3200.
  int value = SvgToInt((360.0 - degrees) * 10) % 3600;
  return value < 0 ? value + 3600 : value;
}

std::wstring Widen(const char* utf8) {
  if (!utf8 || !*utf8) return std::wstring();
  int length = MultiByteToWideChar(65001, 0, utf8, -1, nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(65001, 0, utf8, -1, &wide[0], length);
  wide.resize(std::wcslen(wide.c_str()));
  return wide;
}

void CopyFace(const char* name, LOGFONT* font) {
  std::memset(font->lfFaceName, 0, sizeof font->lfFaceName);
  if (!name) return;
  // One byte stays free for the terminating zero. If the cut falls inside a multi-byte character,
  // the loop moves it back to that character's start.
  size_t length = strnlen(name, sizeof font->lfFaceName - 1);
  while (length > 0 && (static_cast<uint8_t>(name[length]) & 0xC0) == 0x80) --length;  // whole characters
  std::memcpy(font->lfFaceName, name, length);
}

// PDF face: a bracketed family stands for the original font when the node names it.
void PdfFace(HVKSVGNODE node, const char* family, LOGFONT* font) {
  std::string name = family ? family : "";
  size_t bracket = name.find_first_of("[]");
  if (bracket != std::string::npos) {
    char original[256] = {0};
    if (V_SvgGetNodeAttrValue(node, "original_font_name", original, sizeof original) == VK_SUCCESS &&
        !std::strstr(original, "Regular")) {
      CopyFace(original, font);
      return;
    }
    // Without a usable original name the family is cut at the bracket, so "Foo[Bar]" becomes
    // "Foo".
    if (bracket < 31) name.resize(bracket);
  }
  CopyFace(name.c_str(), font);
}

struct Run {
  DocWriterContext* c;
  LOGFONT* font;
  LOGPEN* pen;
  LOGBRUSH* brush;
  // What d3 to d6 carry depends on the format: PDF runs pass the x factor, 0, the extent and the y
  // factor; other runs pass the extent, the widest space or 0, the extent again and 1. The slice
  // is copied because it has no terminating zero of its own.
  int Write(const wchar_t* text, size_t n, double* advances, double x, double y, double d3, double d4, double d5,
            double d6, int flags) {
    std::wstring piece(text, n);
    return c->FunctionTable.pWriterText(c->pWriterData, piece.c_str(), font, nullptr, pen, brush, advances, x, y, d3,
                                        d4, d5, d6, 24, c->bPdfA, flags);
  }
};

}  // namespace

int DocWriter_SvgText(DocWriterContext* c, SvgPageState* s, const VKSVGELEMENT& e) {
  TextData data;
  int status = V_SvgGetTextElementData(&e, c->hDrawing, &data.d);
  if (status != VK_SUCCESS) return status;
  data.read = true;
  const VKSVGTEXTDATA& td = data.d;
  bool ownText = e.pszText && *e.pszText;
  double opacity = 1;
  if (ownText) {
    V_SvgGetOriginalOpacity(&e, &opacity);
    s->bTextHidden = 0;
  } else {
    V_SvgGetOpacity(&e, &opacity);
    s->bTextHidden = opacity < 0.1;
  }
  SvgAffine m = DocWriter_SvgElementAffine(*s, e);
  const int glyphs = std::max(0, td.nGlyphs);
  std::vector<VK_POINTD> at(static_cast<size_t>(glyphs));
  for (int i = 0; i < glyphs; ++i) at[i] = m.Apply(td.pGlyphs[i].dX, td.pGlyphs[i].dY);
  std::string text = td.pszText ? td.pszText : "";

  // The same text drawn twice at the same place is written once.
  if (s->havePreviousText && glyphs > 0 && text == s->previousText && glyphs == s->previousGlyphs &&
      std::fabs(at[0].x - s->previousFirst.x) <= 2 && std::fabs(at[0].y - s->previousFirst.y) <= 2 &&
      std::fabs(at[glyphs - 1].x - s->previousLast.x) <= 2 && std::fabs(at[glyphs - 1].y - s->previousLast.y) <= 2)
    return VK_SUCCESS;
  // Remembered before anything is written, so a text then skipped for its clip still counts as the
  // previous one. An element without glyphs clears the memory, and the same text after it is
  // written again.
  s->havePreviousText = glyphs > 0;
  s->previousText = text;
  s->previousGlyphs = glyphs;
  if (glyphs > 0) {
    s->previousFirst = at[0];
    s->previousLast = at[glyphs - 1];
  }
  s->bTextDrawn = 0;

  if (glyphs > 0) {
    double left = at[0].x, top = at[0].y, right = left, bottom = top;
    for (const VK_POINTD& p : at) {
      left = std::min(left, p.x), right = std::max(right, p.x);
      top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    }
    // Glyph positions are points, so one horizontal line has no height; with the margin a line at
    // y 100 covers 90 to 110.
    s->TextRect = {SvgToInt(left - 10), SvgToInt(top - 10), SvgToInt(right + 10), SvgToInt(bottom + 10)};
  }
  DocWriter_SvgApplyClip(c, s, e);
  const bool pdf = c->nFormat == DOCUMENTFORMAT_PDF;
  // Skipping is no failure: success is returned and bTextDrawn stays 0. PDF output does not look
  // at the skip flag here.
  if ((!pdf && s->bSkipClipped) || !c->FunctionTable.pWriterText || glyphs == 0) return VK_SUCCESS;

  LOGPEN pen{};
  LOGBRUSH brush{};
  status = DocWriter_SvgPenAndBrush(e, &pen, &brush);
  if (status != VK_SUCCESS) return status;
  FontData svgFont;
  status = V_SvgGetLogFont(&e, &svgFont.f);
  if (status != VK_SUCCESS) return status;
  svgFont.read = true;
  LOGFONT font;
  std::memset(&font, 0, sizeof font);
  font.lfHeight = std::abs(svgFont.f.lfHeight);
  font.lfWidth = svgFont.f.lfWidth;
  font.lfWeight = svgFont.f.lfWeight;
  font.lfItalic = svgFont.f.lfItalic;
  font.lfUnderline = svgFont.f.lfUnderline;
  font.lfStrikeOut = svgFont.f.lfStrikeOut;
  font.lfCharSet = svgFont.f.lfCharSet;
  CopyFace(svgFont.f.pszFaceName, &font);

  // Turn of the whole text, and scale factors of its scale items.
  double turn = std::atan2(m.b, m.a) * 180 / kPi;
  // A tiny positive rounding residue has to count as no turn: Escapement would truncate it to
  // 3599, and upright text would be written as turned.
  int escapement = std::fabs(turn) < 1e-9 ? 0 : Escapement(turn);
  double xFactor = 1, yFactor = 1;
  for (int i = 0; i < e.nTransforms; ++i) {
    if (e.pTransforms[i].nType != VKSVG_TF_SCALE) continue;
    double sx = e.pTransforms[i].dValues[0], sy = e.pTransforms[i].dValues[1];
    // Zero and NaN are passed over because the factors are divisors below.
    if (sx != 0 && !std::isnan(sx)) xFactor = sx;
    if (sy != 0 && !std::isnan(sy)) yFactor = sy;
  }
  if (!pdf) xFactor = yFactor = 1;
  if (escapement != 0) xFactor = 1;
  font.lfEscapement = font.lfOrientation = escapement;

  bool opacitySent = false;
  // Output after this element must not stay faded, so the writer gets 100 again at the end; a
  // return added in between would skip that.
  if (opacity < 0.99 && c->FunctionTable.pWriterOpacity) {
    c->FunctionTable.pWriterOpacity(c->pWriterData, SvgToInt(opacity * 100 + 0.5));
    opacitySent = true;
  }
  std::wstring wide = Widen(text.c_str());
  // Characters beyond the last glyph have no position and are dropped.
  const size_t n = std::min(wide.size(), static_cast<size_t>(glyphs));
  Run run{c, &font, &pen, &brush};
  status = VK_SUCCESS;
  if (n > 0 && pdf) {
    PdfFace(e.hNode, svgFont.f.pszFaceName, &font);
    // The writer gets yFactor as well, so the height is divided by it: 24 at factor 2 is passed as
    // 12.
    font.lfHeight = std::max(1, SvgToInt(font.lfHeight / yFactor + 0.5));
    // An advance reaches to the next glyph's origin, and the last one is its glyph's own width.
    // They are divided by xFactor like the height by yFactor: 30 units at factor 2 become 15.
    std::vector<double> advances(n);
    for (size_t i = 0; i < n; ++i)
      advances[i] = (i + 1 < n ? at[i + 1].x - at[i].x : td.pGlyphs[i].dWidth) / xFactor;
    size_t start = 0;
    double extent = 0;
    for (size_t i = 0; i < n && status == VK_SUCCESS; ++i) {
      // Plain left-to-right ASCII is gathered into runs; a glyph outside that, or in turned text,
      // goes alone at its own position without advances. "abéc" becomes "ab", "é" and "c", the
      // last written after the loop.
      bool alone = static_cast<uint32_t>(wide[i]) > 0x7F || escapement != 0 || td.pGlyphs[i].bRightToLeft;
      if (!alone) {
        extent += advances[i];
        continue;
      }
      if (i > start)
        status = run.Write(&wide[start], i - start, &advances[start], at[start].x, at[start].y, xFactor, 0, extent,
                           yFactor, 8);
      if (status == VK_SUCCESS)
        status = run.Write(&wide[i], 1, nullptr, at[i].x, at[i].y, xFactor, 0, td.pGlyphs[i].dWidth, yFactor, 8);
      start = i + 1;
      extent = 0;
    }
    if (status == VK_SUCCESS && start < n)
      status = run.Write(&wide[start], n - start, &advances[start], at[start].x, at[start].y, xFactor, 0, extent,
                         yFactor, 8);
  } else if (n > 0) {
    std::vector<double> advances(n);
    double widestSpace = 0;
    bool haveWidths = false;
    for (size_t i = 0; i < n; ++i) {
      advances[i] = i + 1 < n ? at[i + 1].x - at[i].x : 0;
      if (wide[i] == L' ') widestSpace = std::max(widestSpace, advances[i]);
      if (td.pGlyphs[i].dWidth > 0) haveWidths = true;
    }
    // The range excludes its end. One glyph with a width is enough to use widths throughout;
    // otherwise the advances are summed, where the text's last glyph counts 0.
    auto extentOf = [&](size_t from, size_t to) {
      double sum = 0;
      for (size_t i = from; i < to; ++i) sum += haveWidths ? td.pGlyphs[i].dWidth : advances[i];
      return sum;
    };
    size_t start = 0;
    // In turned text y changes along the line itself, so a step in y marks a new line only when
    // the text is not turned.
    if (escapement == 0) {
      for (size_t i = 0; i + 1 < n && status == VK_SUCCESS; ++i) {
        // With y at 100, 100 and 120 the first two glyphs are written here; the last line is left
        // to the code after the loop.
        if (std::fabs(at[i + 1].y - at[i].y) <= 0.5) continue;
        // A line of its own, turned as its first glyph is.
        int saved = font.lfEscapement;
        font.lfEscapement = font.lfOrientation =
            td.pGlyphs[start].dRotation != 0 ? Escapement(td.pGlyphs[start].dRotation) : 0;
        size_t origin = td.pGlyphs[start].bRightToLeft ? i : start;
        double extent = extentOf(start, i + 1);
        status = run.Write(&wide[start], i + 1 - start, &advances[start], at[origin].x, at[origin].y, extent, 0,
                           extent, 1.0, 0);
        font.lfEscapement = font.lfOrientation = saved;
        start = i + 1;
      }
    }
    if (status == VK_SUCCESS && start < n) {
      double extent = extentOf(start, n);
      size_t origin = td.pGlyphs[start].bRightToLeft ? n - 1 : start;
      status = run.Write(&wide[start], n - start, &advances[start], at[origin].x, at[origin].y, extent, widestSpace,
                         extent, 1.0, 0);
    }
  }
  if (opacitySent) c->FunctionTable.pWriterOpacity(c->pWriterData, 100);
  s->bTextDrawn = !s->bTextHidden;
  return status;
}
