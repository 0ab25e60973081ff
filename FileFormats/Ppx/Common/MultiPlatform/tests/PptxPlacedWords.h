// Words a page drew into the document core's recording engine, read back
// and placed by measuring each with its recorded font (96-dpi page pixels),
// for the tests that judge slide text against LibreOffice's PDF.
#ifndef VK_PPX_TESTS_PPTXPLACEDWORDS_H
#define VK_PPX_TESTS_PPTXPLACEDWORDS_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "VkDocCoreText.h"
#include "vkbitmap.h"
#include "vkdoccore.h"
#include "vkdrw.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace pptx_placed_words {

// DocumentCoreWords plays one page into a recorded document at 96 dpi, walks that document's child
// elements and hands those of kind 12 or 13 to PlaceWords. PlaceWords reads an element's text,
// font and origin, splits the text at spaces and appends one PlacedWord per word to the shared
// vector. Words therefore come out in recording order, not sorted by position. An empty result can
// mean a failed load as well as a page without text.
struct PlacedWord {
  std::string text;
  double cx, cy;  // centre, 96-dpi page pixels
  double height;  // of pdftotext's box (LibreOffice's words only)
  double left = 0, baseline = 0;  // 96-dpi page pixels
  double points = 0;
  bool bold = false;
  bool italic = false;
  bool startsLine = false;  // mutool's words: the first of its line
};

using vk_doccore::TextOf;

inline void PlaceWords(vkdrw::Engine* measurer, DocCoreHandle element, std::vector<PlacedWord>* out) {
  const std::string text = TextOf(element, "#24");
  const std::string family = TextOf(element, "#48");
  double em = 0, origin[4] = {0, 0, 0, 0};
  uint32_t style = 0, align = 0, lineAlign = 0;
  if (text.empty() || V_DC_GetDOUBLE(element, "#49", &em) != VK_SUCCESS) return;
  V_DC_GetUINT32(element, "#50", &style);
  V_DC_GetUINT32(element, "#52", &align);
  V_DC_GetUINT32(element, "#53", &lineAlign);
  // A point origin is tried first, then a rectangle, which is why the array holds four doubles;
  // only the first two are used below.
  if (V_DC_GetPOINTD(element, "#9", origin) != VK_SUCCESS && V_DC_GetRECTD(element, "#13", origin) != VK_SUCCESS)
    return;
  VK_MATRIX m{1, 0, 0, 1, 0, 0};
  // Starts as the identity because the result of this read is not checked.
  V_DC_GetMATRIX(element, "#5", &m);
  vkdrw::Font* font = nullptr;
  if (measurer->CreateFont(&font, nullptr, family.c_str(), style, em) != VK_SUCCESS || !font) return;
  auto measure = [&](size_t from, size_t count, double size[2]) {
    size[0] = size[1] = 0;
    measurer->MeasureString(text.c_str() + from, static_cast<int32_t>(count), font, size);
  };
  double whole[2];
  measure(0, text.size(), whole);
  const double left = origin[0];
  // Runs are drawn at their baseline (4, recorded as either alignment):
  // pdftotext's boxes reach from the font's ascent to its descent.
  const vkdrw::FontMetrics metrics = font->GetTextMetrics(measurer, measurer->GetDpi());
  const bool baseline = align == 4 || lineAlign == 4;
  // All words of a run share this centre. With the baseline at 100, ascent 12 and descent 4 it is
  // 100 + (4 - 12) / 2 = 96; otherwise the origin is the top and half the measured height is
  // added.
  const double centre = baseline ? origin[1] + (metrics.descent - metrics.ascent) / 2.0 : origin[1] + whole[1] / 2;
  for (size_t start = 0; start < text.size();) {
    if (text[start] == ' ') {
      ++start;
      continue;
    }
    // The last word has no space after it, so find gives npos and min cuts it to the text's
    // length: in "ab cd" the second word runs from 3 to 5.
    const size_t end = std::min(text.find(' ', start), text.size());
    double before[2], word[2];
    // Measures everything before the word, spaces included, to get its offset from the run's left
    // edge.
    measure(0, start, before);
    measure(start, end - start, word);
    const double x = left + before[0] + word[0] / 2, y = centre;
    PlacedWord placed{text.substr(start, end - start), m.m11 * x + m.m21 * y + m.dx, m.m12 * x + m.m22 * y + m.dy, 0};
    placed.left = left + before[0];
    placed.baseline = baseline ? origin[1] : origin[1] + metrics.ascent;
    placed.points = std::fabs(em);
    placed.bold = (style & 1) != 0;
    placed.italic = (style & 2) != 0;
    out->push_back(placed);
    start = end;
  }
  measurer->DisposeObject(font);
}

inline std::vector<PlacedWord> DocumentCoreWords(const std::string& path, int32_t page) {
  std::vector<PlacedWord> words;
  RenderSettings settings{};
  settings.uStructSize = sizeof settings;
  settings.XResolution = settings.YResolution = 96;
  DocCoreHandle doc = vk_doccore::PageOntoDocCore(path, page, &settings);
  vkdrw::Engine* measurer = nullptr;
  DocCoreHandle children = nullptr;
  // The order matters: the iterator is opened only once both document and measurer exist.
  if (doc && V_Drw_Create(V_Drw_GetDefaultEngine(), &measurer) == VK_SUCCESS &&
      V_DC_IterateElementChildren(doc, &children) == VK_SUCCESS) {
    for (; V_DC_MoreElementChildren(children) == 1; V_DC_NextElementChild(children)) {
      DocCoreHandle element = nullptr;
      if (V_DC_GetElementChild(children, &element) != VK_SUCCESS) continue;
      uint32_t kind = 0;
      if (V_DC_GetUINT32(element, "#4", &kind) == VK_SUCCESS && (kind == 12 || kind == 13))
        PlaceWords(measurer, element, &words);
      V_DC_DeleteHandle(element);
    }
    V_DC_DeleteHandle(children);
  }
  // Either one may exist without the other after a failure, so each is released on its own.
  if (measurer) V_Drw_Destroy(measurer);
  if (doc) V_DC_DestroyDocument(doc);
  return words;
}

}  // namespace pptx_placed_words

#endif
