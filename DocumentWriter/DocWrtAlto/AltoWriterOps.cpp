// ALTO as an output format of the writer engine: positioned text items are
// collected per page and written as text blocks when the page ends.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>

#include "AltoWriter.h"
#include "DocWrt/WriterFunctionTable.h"
#include "DocWrt/WriterMeasure.h"
#include "DocWrt/WriterSettings.h"
#include "vkdrw.h"
#include "vkkrn.h"
#include "DocWrt/Wide2Utf8.h"

namespace {

// Splits an item into words and gaps. A no-break space is not in the set and stays part of a word.
bool IsWhite(wchar_t c) { return c == L'\t' || c == L'\n' || c == L'\r' || c == L' '; }

// A box by its edges, with y growing downwards. AltoWriteItems also uses it for boxes in output
// units.
struct PixelBox {
  double left, top, right, bottom;
};

// Box of a run of extent (w, h) drawn from the pen at (penX, penY), turned
// by the item's escapement.
PixelBox RunBox(int penX, int penY, double ascent, double w, double h, int escapement) {
  // Unturned text starts at the pen with its top one ascent above it. Pen (100, 200), ascent 15.5
  // and extent 40.3 by 20 give left 100, top 184.5, right 140 and bottom 205.
  if (escapement == 0) {
    double left = penX;
    double top = penY - ascent;
    return {left, top, static_cast<double>(static_cast<long>(left + w + 0.5)),
            static_cast<double>(static_cast<long>(top + h + 0.5))};
  }
  // The escapement counts tenths of a degree, so 1800 is half a turn. At 900 the box starts one
  // ascent to the left of the pen; the run's width then goes upwards and its height to the right.
  double theta = escapement * 3.1415926535 / 1800.0;
  double c = std::cos(theta), s = std::sin(theta);
  double cx = 0 * c + (-ascent) * s, cy = (-ascent) * c - 0 * s;
  double ex = w * c + h * s, ey = h * c - w * s;
  double x1 = cx, x2 = cx + ex, y1 = cy, y2 = cy + ey;
  auto round = [](double v) { return static_cast<double>(static_cast<long>(v + 0.5)); };
  return {round(std::min(x1, x2)) + penX, round(std::min(y1, y2)) + penY, round(std::max(x1, x2)) + penX,
          round(std::max(y1, y2)) + penY};
}

void Widen(PixelBox& into, const PixelBox& box) {
  into.left = std::min(into.left, box.left);
  into.top = std::min(into.top, box.top);
  into.right = std::max(into.right, box.right);
  into.bottom = std::max(into.bottom, box.bottom);
}

// A box that nothing has widened is still inverted and becomes all zeros instead of getting a
// negative size.
AltoBox ToAlto(const PixelBox& box) {
  if (box.right < box.left || box.bottom < box.top) return {0, 0, 0, 0};
  return {box.left, box.top, box.right - box.left, box.bottom - box.top};
}

std::string Utf8(const wchar_t* text, size_t length) {
  std::string out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    uint32_t c = static_cast<uint32_t>(text[i]);
    // XML carries no control characters, surrogates or non-characters.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF || c < 0x20 || c == 0xFFFE || c == 0xFFFF) c = 0xFFFD;
    AppendUtf8(out, c);
  }
  return out;
}

// Output-unit box of a pixel box on the writer's page.
AltoBox Converted(const ALTOWriter* w, const PixelBox& box) {
  double left = w->ConvertX(box.left), right = w->ConvertX(box.right);
  double top = w->ConvertY(box.top), bottom = w->ConvertY(box.bottom);
  return {left, top, right - left, bottom - top};
}

// Adds one Glyph for each wchar_t of a token. With single set, all glyphs share the token's box;
// otherwise each gets its own horizontal part of it.
int WriteGlyphs(ALTOWriter* w, pugi::xml_node string, const wchar_t* token, size_t length, const PixelBox& box,
                const MeasureFont* font, bool single) {
  const char* id = string.attribute("ID").value();
  std::vector<PixelBox> boxes(length, box);
  if (!single && length > 1) {
    double right = box.right;
    // Measures the rest of the token from character k on and sets its left edge back from the
    // box's right edge; the right edge is the left edge of the next glyph, so neighbours meet
    // without gaps. With the right edge at 200 and rests of 10 and 22 pixels, the last glyph spans
    // 189 to 200 and the one before it 177 to 189.
    for (size_t k = length; k-- > 0;) {
      double width = 0, height = 0;
      if (!font || !font->Measure(token + k, static_cast<int>(length - k), w->yResolution, &width, &height))
        return VK_ERR_FILE_WRITE;
      boxes[k].left = static_cast<double>(static_cast<long>(box.right - width - 0.5));
      boxes[k].right = right;
      right = boxes[k].left;
    }
  }
  for (size_t k = 0; k < length; ++k) {
    pugi::xml_node glyph = string.append_child("Glyph");
    if (!glyph) return VK_ERR_NO_MEMORY;
    // Glyph IDs count from 0 here, unlike those of the OCR conversion, which start at 1.
    std::string glyphId = std::string(id) + "_G" + std::to_string(k);
    glyph.append_attribute("ID") = glyphId.c_str();
    glyph.append_attribute("CONTENT") = Utf8(token + k, 1).c_str();
    AltoBox out = Converted(w, boxes[k]);
    char number[64];
    const std::pair<const char*, double> values[] = {
        {"HPOS", out.left}, {"VPOS", out.top}, {"HEIGHT", out.height}, {"WIDTH", out.width}};
    for (const auto& value : values) {
      std::snprintf(number, sizeof number, "%0.1f", value.second);
      glyph.append_attribute(value.first) = number;
    }
  }
  return VK_SUCCESS;
}

}  // namespace

// Writes the untagged items of one list as a single block. Each item either joins the open line or
// starts a new one, and is then split into String and SP elements. Boxes are gathered on the way,
// so line and block get theirs only when they close. An empty list adds no block. On an error it
// returns with the line still open; EndPage then drops the current nodes.
int AltoWriteItems(ALTOWriter* w, TxtOrg* items) {
  if (items->Count == 0) return VK_SUCCESS;
  int status = w->BeginTextBlock();
  if (status != VK_SUCCESS) return status;
  // Inverted far beyond any real coordinate, so the first Widen takes over the other box
  // completely.
  const PixelBox empty = {1e300, 1e300, -1e300, -1e300};
  PixelBox blockBox = empty;  // output units
  PixelBox lineBox = empty;
  bool lineOpen = false;
  auto closeLine = [&]() {
    if (!lineOpen) return;
    AltoBox box = ToAlto(lineBox);
    w->CloseTextLine(&box);
    Widen(blockBox, lineBox);
    lineOpen = false;
  };
  for (uint32_t i = 0; i < items->Count; ++i) {
    TxtOrgItem item;
    if ((status = items->CheckTempFontItem(i, &item)) != VK_SUCCESS) return status;
    if (item.nTag) continue;
    // The tag is set before the text is looked at, so items without text count as done too.
    items->SetItemTag(i, 1);
    if (!item.pszText || !item.pszText[0]) continue;
    const wchar_t* text = item.pszText;
    size_t length = std::wcslen(text);
    int penX = static_cast<int>(item.dX + 0.5);
    int penY = static_cast<int>(item.dY + 0.5);
    int rotation = item.Font.lfEscapement;

    // A writer that does not measure has no font here. Ascent and extents are then 0, and every
    // box shrinks to the pen position.
    const MeasureFont* font = w->measure ? w->fonts.Get(w->engine, item.Font, w->yResolution) : nullptr;
    double ascent = font ? font->Ascent(w->yResolution) : 0;

    const AltoTextStyle* style = nullptr;
    if (!w->PlainText()) {
      AltoTextStyle values;
      std::memset(&values, 0, sizeof values);
      std::memcpy(values.family, item.Font.lfFaceName, sizeof item.Font.lfFaceName);
      // The copy takes the face name field as raw bytes, so the terminator is put in by force.
      values.family[sizeof item.Font.lfFaceName - 1] = 0;
      uint8_t pitch = item.Font.lfPitchAndFamily;
      values.type = (pitch & 0x10) ? 0 : 1;
      // Fixed needs a family bit and a pitch other than variable: 0x31 counts as fixed, while 0x32
      // and 0 count as proportional.
      values.width = ((pitch & 3) != 2 && (pitch & 0x30)) ? 1 : 0;
      double resolution = w->yResolution < 0.01 ? 96.0 : w->yResolution;
      // Font heights may be negative, hence the absolute value. A height of -50 pixels at 300 dpi
      // gives 12 points.
      values.size = static_cast<float>(std::fabs(static_cast<double>(item.Font.lfHeight)) * 72.0 / resolution);
      values.flags = (item.Font.lfWeight >= 600 ? 1u : 0u) | (item.Font.lfItalic ? 2u : 0u) |
                     (item.Font.lfUnderline ? 0x20u : 0u);
      if ((status = w->Style(values, &style)) != VK_SUCCESS) return status;
    }
    double itemW = 0, itemH = 0;
    if (font && !font->Measure(text, static_cast<int>(length), w->yResolution, &itemW, &itemH)) itemW = itemH = 0;
    PixelBox itemBox = RunBox(penX, penY, ascent, itemW, itemH, rotation);
    double top = w->ConvertY(itemBox.top), bottom = w->ConvertY(itemBox.bottom);
    // An item stays on the line while its vertical range touches the line's box, which grows with
    // each token. On a line from 100 to 120, an item from 115 to 130 joins and extends it to 130;
    // one starting at 131 would then open a new line.
    if (!lineOpen || top > lineBox.bottom || bottom < lineBox.top) {
      closeLine();
      // The negative width holds back the box attributes until closeLine knows the real extent.
      if ((status = w->TextLine({0, 0, -1, -1})) != VK_SUCCESS) return status;
      lineOpen = true;
      // Left starts at the page width and right at 0, so the first token narrows the box to its
      // own sides.
      lineBox = {w->pageWidth, top, 0, bottom};
    }
    std::string styleId = style ? style->id : "";
    size_t at = 0;
    // Takes runs of white and non-white characters in turn: "ab  cd" gives a String, one SP for
    // both blanks, and another String.
    while (at < length) {
      bool white = IsWhite(text[at]);
      size_t end = at + 1;
      while (end < length && IsWhite(text[end]) == white) ++end;
      const wchar_t* token = text + at;
      size_t tokenLength = end - at;
      PixelBox box = itemBox;
      // A one-character item is its own token, so the item's box is used without measuring again.
      bool single = length == 1;
      if (!single && font) {
        double tw = 0, th = 0;
        if (font->Measure(token, static_cast<int>(tokenLength), w->yResolution, &tw, &th))
          box = RunBox(penX, penY, ascent, tw, th, rotation);
      }
      // Moves the pen to the end of this token; in unturned text the next token's box starts
      // there.
      penX = static_cast<int>(box.right);
      AltoBox out = Converted(w, box);
      Widen(lineBox, {out.left, out.top, out.left + out.width, out.top + out.height});
      if (white) {
        status = w->Space(out);
      } else {
        std::string utf8 = Utf8(token, tokenLength);
        pugi::xml_node node;
        status = w->String(style ? styleId.c_str() : nullptr, utf8.data(), utf8.size(), nullptr, nullptr, out,
                           rotation, &node);
        // The last argument makes the glyphs share the token's box when there is no font to
        // measure them with.
        if (status == VK_SUCCESS && (w->Flags() & DOCWRT_ALTOXML_ShowGlyphInfo))
          status = WriteGlyphs(w, node, token, tokenLength, box, font, single || !font);
      }
      if (status != VK_SUCCESS) return status;
      at = end;
    }
  }
  closeLine();
  w->SetBlockBox(ToAlto(blockBox));
  return VK_SUCCESS;
}

namespace {

ALTOWriter* Self(void* data) { return static_cast<ALTOWriter*>(data); }

// Discards the document: the destructor closes the file without writing the tree. Finish deletes
// the writer too, so only one of the two may be called for it.
int AltoXmlWriter_Free(void* data) {
  if (!data) return VK_ERR_NULL_POINTER;
  delete Self(data);
  return VK_SUCCESS;
}

// Creates the writer and hands it over through slot. The caller owns it only on success; on
// failure it is deleted here and slot is left untouched.
int AltoXmlWriter_BeginDocument(void** slot, const char* path, int, DocWriterSettings* settings) {
  if (!slot || !settings) return VK_ERR_INVALID_PARAMETER;
  auto* w = new (std::nothrow) ALTOWriter(settings->Office.bMeasureText == 1);
  if (!w) return VK_ERR_NO_MEMORY;
  int status = w->BeginDocument(path, &settings->Alto, false);
  if (status != VK_SUCCESS) {
    delete w;
    return status;
  }
  *slot = w;
  return VK_SUCCESS;
}

// Deletes the writer even when saving failed, so the handle must not be used afterwards.
int AltoXmlWriter_Finish(void* data, int) {
  if (!data) return VK_ERR_NULL_POINTER;
  int status = Self(data)->Finish(true);
  delete Self(data);
  return status;
}

// Starts a page, first ending the one before it, since this format registers no function for the
// end of a page. That must happen before the resolutions change, because the waiting items are
// converted with the values of their own page.
int AltoXmlWriter_BeginPage(void* data, DOCWRTPAGEPROP* page, int xResolution, int yResolution) {
  if (!data) return VK_ERR_NULL_POINTER;
  if (!page) return VK_ERR_INVALID_PARAMETER;
  ALTOWriter* w = Self(data);
  if (w->PageOpen()) {
    int status = w->EndPage();
    if (status != VK_SUCCESS) return status;
  }
  const VK_RECT& r = page->PageDimensions;
  w->horizontal.Init(static_cast<uint32_t>(xResolution), yResolution, static_cast<uint32_t>(r.right - r.left));
  w->rotated.Init(0, 0, 0);
  w->xResolution = xResolution;
  w->yResolution = yResolution;
  double x = xResolution, y = yResolution;
  // The page size comes in points, goes to pixels and then to output units. A width of 612 points
  // at 300 dpi is 2550 pixels, or 10200 in inch1200.
  double width = w->ConvertX(x * (r.right - r.left) / 72.0);
  double height = w->ConvertY(y * (r.bottom - r.top) / 72.0);
  // The margin rectangle (points) gives the print area when it is not empty.
  double left = page->uLeftMargin, top = page->uTopMargin;
  // The right and bottom margins are read as edge positions, not as distances from the page
  // border: left 72 and right 540 give an area 468 points wide.
  double right = page->uRightMargin, bottom = page->uBottomMargin;
  AltoBox area{};
  bool haveArea = left < right && top < bottom;
  if (haveArea)
    area = {w->ConvertX(x * left / 72.0), w->ConvertY(y * top / 72.0), w->ConvertX(x * (right - left) / 72.0),
            w->ConvertY(y * (bottom - top) / 72.0)};
  return w->BeginPage(width, height, haveArea ? &area : nullptr);
}

// Stores one piece of text for the current page; nothing reaches the tree until the page ends.
// Missing text or font counts as success with nothing to do, while text without an open page is an
// error.
int AltoXmlWriter_Text(void* data, const wchar_t* text, LOGFONT* font, const char* faceName, LOGPEN* colour,
                       LOGBRUSH* extra, double*, double x, double y, double naturalWidth, double spaceWidth,
                       double advanceWidth, double, int flagsG, int, int flagsH) {
  if (!data) return VK_ERR_NULL_POINTER;
  if (!text || !text[0] || !font) return VK_SUCCESS;
  ALTOWriter* w = Self(data);
  if (!w->PageOpen()) return VK_ERR_NO_OUTPUT;
  TxtOrgItem item;
  std::memset(&item, 0, sizeof item);
  TxtOrg_SetFaceName(item, faceName ? faceName : font->lfFaceName);
  item.Font = *font;
  if (colour) item.Pen = *colour;
  if (extra) item.Brush = *extra;
  item.nUser2 = (flagsH & 1) ? 1 : 0;
  item.nUser3 = (flagsH & 4) ? 4 : 0;
  // The space width that counts as not given: 0 by default, or the ascent for text turned by 900
  // in the branch below.
  double sentinel = 0;
  const MeasureFont* found = w->measure ? w->fonts.Get(w->engine, *font, w->yResolution) : nullptr;
  if (found) {
    const MeasureFont& measuring = *found;
    double ascent = measuring.Ascent(w->yResolution);
    item.nLineY = static_cast<int32_t>(y + ascent);
    // With one of these bits set, nLineY takes y as given and dY moves up by the ascent, but not
    // below 0. For y 200 and ascent 15 that is 200 and 185; without the bits it is 215 and 200.
    if (flagsG & 0x18) {
      item.nLineY = static_cast<int32_t>(y);
      y = std::max(0.0, y - ascent);
      if (font->lfEscapement == 900) {
        double width = 0, height = 0;
        if (!measuring.Measure(text, -1, w->yResolution, &width, &height)) return VK_SUCCESS;
        // Takes the ascent back and moves up by the text's width instead: with y 200, ascent 15
        // and width 60, the 185 from above becomes 140.
        y -= width - ascent;
        sentinel = ascent;
      }
    }
    // Fills in a missing space width from the font, and for a single character the two text widths
    // as well.
    if (spaceWidth == sentinel) {
      double space = measuring.Advance(L' ', w->yResolution);
      if (space > 0) spaceWidth = space;
      if (text[1] == 0) {
        double one = measuring.Advance(static_cast<uint32_t>(text[0]), w->yResolution);
        if (one > sentinel) advanceWidth = naturalWidth = one;
      }
    }
  }
  item.dX = x;
  item.dY = y;
  // Horizontal stretch in percent; a natural width of 0 counts as 100 and avoids the division.
  double ratio = naturalWidth != 0 ? advanceWidth / naturalWidth * 100.0 : 100.0;
  // Above 900 percent the stretch is dropped. With flag bit 4 and a weight up to 400 it is dropped
  // from just over 90 percent: 95 becomes 100, while 80 is kept.
  if (ratio > 900 || (ratio > 90 && font->lfWeight <= 400 && (flagsH & 4))) {
    advanceWidth = naturalWidth;
    ratio = 100;
  }
  item.dWidth = advanceWidth;
  item.dMaxGap = spaceWidth;
  item.dScale = ratio;
  item.pszText = TxtOrg::NewText(text);
  if (!item.pszText) return VK_ERR_NO_MEMORY;
  // Turned or flagged text is kept in its own list and so ends up in a separate block after the
  // horizontal text.
  TxtOrg& list = ((flagsH & 2) || font->lfEscapement != 0) ? w->rotated : w->horizontal;
  return list.AddItem(&item, 1);
}

// Value initialisation leaves the entries not set here null.
DocWriterFunctionTable MakeRow() {
  DocWriterFunctionTable row{};
  row.pWriterBeginDocument = AltoXmlWriter_BeginDocument;
  row.pWriterEndDocument = AltoXmlWriter_Finish;
  row.pWriterFreeDocument = AltoXmlWriter_Free;
  row.pWriterBeginPage = AltoXmlWriter_BeginPage;
  row.pWriterText = AltoXmlWriter_Text;
  return row;
}

}  // namespace

// The row is built on the first call and lives until the program ends; callers share it and must
// not free it.
const DocWriterFunctionTable* AltoWriterRow() {
  static const DocWriterFunctionTable row = MakeRow();
  return &row;
}
