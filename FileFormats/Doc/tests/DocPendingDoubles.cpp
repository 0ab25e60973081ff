// Recording doubles of the text, picture and shape services the DOC core
// calls and that are built elsewhere. Weak: a real definition wins once it
// lands. The text measure is the drawing engine's own, so widths measured
// through the doubles are the engine's.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "DocPendingDoubles.h"
#include "PendingDocShapes.h"
#include "PendingDocText.h"
#include "Read.h"

DocDoubleCalls g_docDoubleCalls;

#define DOC_WEAK __attribute__((weak))

DOC_WEAK int32_t DocShapes_DrawDrawing(VKRHANDLE, const ODrawRecord*, const ODrawRecord*, DocShapeAnchor*, DocReader*) {
  ++g_docDoubleCalls.drawDrawing;
  return 1;
}

DOC_WEAK int32_t DocShapes_AttachFloatingObject(DocReader*, DocCharRecord*, int32_t, int32_t, const int32_t*) {
  ++g_docDoubleCalls.attach;
  return 1;
}

DOC_WEAK int32_t DocPictures_ReadPictureHeader(DocReader*, DocCharRecord*, DocRunRecord*) {
  ++g_docDoubleCalls.pictures;
  return 1;
}

DOC_WEAK void DocShapes_FreeAnchor(DocShapeAnchor* anchor) {
  if (anchor && anchor->children) V_LocalFree(anchor->children, __LINE__, __FILE__);
  if (anchor) anchor->children = nullptr;
}

DOC_WEAK int32_t DocText_FontHeightFromSize(const DocRunRecord* run, int32_t halfPoints, double* height,
                                            double resolution) {
  double points = halfPoints / 2.0;
  if (run && (run->subSuper == 1 || run->subSuper == 2)) points = points * 2 / 3;
  const double pixels = points * resolution / 72.0;
  if (height) *height = pixels;
  return -static_cast<int32_t>(pixels + 0.5);
}

DOC_WEAK int32_t DocText_MeasureRun(vkdrw::Engine* engine, const char* text, int32_t length, DocRunRecord* run,
                                    double size[2], double resolution) {
  ++g_docDoubleCalls.measureRun;
  double height = 0;
  run->fontDesc.logHeight = DocText_FontHeightFromSize(run, run->size, &height, resolution);
  run->fontDesc.height = height;
  DrawTextSize out{};
  const int32_t status = DrawObjs_MeasureText(engine, text, length, &run->fontDesc, &out);
  size[0] = out.width;
  size[1] = out.height;
  return status;
}

DOC_WEAK int32_t DocText_MeasureChar(DocReader* reader, DocCharRecord* record, DocRunRecord* run) {
  ++g_docDoubleCalls.measureChar;
  char utf8[4] = {};
  int32_t n = 0;
  const uint32_t c = record->ch;
  if (c < 0x80) {
    utf8[n++] = static_cast<char>(c);
  } else if (c < 0x800) {
    utf8[n++] = static_cast<char>(0xC0 | c >> 6);
    utf8[n++] = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    utf8[n++] = static_cast<char>(0xE0 | c >> 12);
    utf8[n++] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
    utf8[n++] = static_cast<char>(0x80 | (c & 0x3F));
  }
  vkdrw::Engine* engine = reader && reader->layout ? reader->layout->engine : nullptr;
  double size[2] = {0, 0};
  DocText_MeasureRun(engine, utf8, n, run, size, kDocLayoutDpi);
  double fine[2] = {0, 0};
  DocText_MeasureRun(engine, utf8, n, run, fine, 384.0);
  record->width = size[0];
  record->fineWidth = fine[0];
  record->height = record->lineHeight = size[1];
  record->ascentPart = size[1] * 0.8;
  record->descentPart = size[1] * 0.2;
  if (record->kind == kDocCharTab) {
    record->fineWidth = 720 / 3.75;
    record->width = 720 / 9.6;
  }
  if (c == 13 || c == 7) record->width = record->fineWidth = 0;
  record->baseHeight = record->height;
  record->baseLineHeight = record->lineHeight;
  return 1;
}

DOC_WEAK int32_t DocText_MapCp1252Char(uint16_t* ch) {
  static const uint16_t kHigh[32] = {0x80,   0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x8E,   0x8F,
                                     0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x9E,   0x0178};
  if (ch && *ch >= 0x80 && *ch <= 0x9F) *ch = kHigh[*ch - 0x80];
  return 1;
}

DOC_WEAK int32_t DocText_SetupRunFont(DocReader*, const DocFont* font, DocRunRecord* run, uint16_t) {
  DrawFontDesc& d = run->fontDesc;
  d.weight = run->bold ? 700 : 400;
  d.italic = run->italic ? 1 : 0;
  d.underline = run->underline ? 1 : 0;
  d.strikeout = run->strike || run->doubleStrike;
  if (!font || !font->name || font->nameLength < 1) return -1;
  int32_t i = 0;
  for (; i < font->nameLength && i < 31 && font->name[i]; ++i)
    d.faceName[i] = font->name[i] < 0x80 ? static_cast<char>(font->name[i]) : '?';
  d.faceName[i] = '\0';
  return 1;
}

DOC_WEAK int32_t DocList_MapBulletFont(DocReader*, const DocFont*, DocListLabel*) {
  ++g_docDoubleCalls.bullets;
  return 1;
}

DOC_WEAK int DocxConv_FormatRomanNumber(int32_t number, int32_t upperCase, char* output, size_t capacity) {
  static const int kValues[] = {1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1};
  static const char* kUpper[] = {"M", "CM", "D", "CD", "C", "XC", "L", "XL", "X", "IX", "V", "IV", "I"};
  std::string text;
  for (int i = 0; i < 13; ++i)
    while (number >= kValues[i]) {
      text += kUpper[i];
      number -= kValues[i];
    }
  for (size_t i = 0; i < text.size() && i + 1 < capacity; ++i)
    output[i] = upperCase ? text[i] : static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
  return 1;
}
