// The bullet run of a paragraph: character, picture bullet or number label,
// its face, size and colour, and its width with the gap before the text.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DrawText.h"
#include "Kernel/Utf.h"
#include "Pptx.h"
#include "PptxBullet.h"
#include "PptxFill.h"
#include "PptxText.h"
#include "PptxTextStyles.h"
#include "PptxView.h"
#include "SymbolFaceCodes.h"
#include "vkkrn_memory.h"

namespace {

const char* AttributeText(pugi::xml_node element, const char* name) {
  // Null tells a missing attribute from an empty one, and PptxView_BulletSize chooses its rule by
  // that. The text belongs to the XML document and lasts no longer than it does.
  const pugi::xml_attribute a = Xml_AttributeNoCase(element, name);
  return a ? a.value() : nullptr;
}

double Width(vkdrw::Engine* engine, const char* text, const DrawFontDesc* font) {
  if (!engine || !text || !*text) return 0;
  DrawTextSize size{};
  // A failed or non-finite measurement counts as no width, so it cannot spoil the sums made from
  // it.
  if (DrawObjs_MeasureText(engine, text, static_cast<int32_t>(std::strlen(text)), font, &size) < 0) return 0;
  return std::isfinite(size.width) ? size.width : 0;
}

}  // namespace

void PptxView_AutoNumberLabel(PptxView* view, const ParagraphProperties* properties, char* buffer, int32_t size,
                              int32_t* gapUnits) {
  if (gapUnits) *gapUnits = 0;
  if (buffer && size >= 1) buffer[0] = '\0';
  if (!properties || !properties->buAutoNum || !buffer || size < 1) return;
  // This only reads the counter. Moving it on is left to the caller, once per numbered paragraph.
  PptxView_FormatAutoNumber(AttributeText(properties->buAutoNum, "type"), PptxView_AutoNumberCounter(view), buffer,
                            size, gapUnits);
}

void PptxView_MakeBulletRun(PptxView* view, vkdrw::Engine* engine, const ParagraphProperties* properties,
                            TextLine* line, TextRun* run, int32_t bufferSize, double offset,
                            const RunProperties* textProperties, double* x) {
  if (!view || !properties || !run || !x) return;
  // The view's own engine may be null as well. Widths are then 0 and no text state is saved or
  // restored.
  if (!engine) engine = view->measuringEngine;
  const int32_t dpiX = view->xResolution > 0 ? view->xResolution : 96;
  const int32_t dpiY = view->yResolution > 0 ? view->yResolution : 96;
  const bool number = properties->buAutoNum;
  run->font.underline = 0;
  // A number takes the text's face even when a buFont is given; a character bullet takes it only
  // without one. PptxView_BulletFace later starts from the face copied here.
  if (textProperties && (!properties->buFont || number)) {
    std::memcpy(run->font.faceName, textProperties->font.faceName, sizeof run->font.faceName);
    run->font.faceName[sizeof run->font.faceName - 1] = '\0';
  }

  // On entry the run's font height is the text's size, so it must be read before the bullet's size
  // replaces it.
  const double textSize = run->font.height;
  const double size = PptxView_BulletSize(textSize, AttributeText(properties->buSzPts, "val"),
                                          AttributeText(properties->buSzPct, "val"), dpiY);
  if (std::isfinite(size) && size > 0) {
    run->font.height = size;
    // The logical height is negative and rounded to the nearest pixel: 13.33 becomes -13.
    run->font.logHeight = -static_cast<int32_t>(size + 0.5);
  }

  if (properties->buClr) run->colour = PptxView_ShadowColor(view, properties->buClr);
  else if (textProperties) run->colour = textProperties->fill.color;
  run->props.fillColour = run->colour;

  int32_t gap = 0;
  uint32_t first = 0x2022;
  char* text = run->text;
  // The smaller of the two limits counts, and a capacity of 0 or less is ignored. Without a text
  // buffer the room is 0.
  const int32_t room = text ? (bufferSize < run->capacity || run->capacity <= 0 ? bufferSize : run->capacity) : 0;
  if (text && room >= 1) {
    text[0] = '\0';
    if (number) {
      // The label must be made before the counter advances, or the first paragraph of a list would
      // show 2.
      PptxView_AutoNumberLabel(view, properties, text, room, &gap);
      PptxView_AdvanceAutoNumber(view);
      // Labels are plain ASCII, so the first byte is the whole character and stays below the range
      // where PptxView_BulletFace looks for symbol faces. An empty label gives 0.
      first = static_cast<unsigned char>(text[0]);
    } else {
      PptxView_BulletCharacter(properties->buChar ? AttributeText(properties->buChar, "char") : nullptr, text, room,
                               &first);
    }
  } else if (number) {
    // The paragraph counts even when its label cannot be stored, so the numbers after it stay
    // right.
    PptxView_AdvanceAutoNumber(view);
  }
  const char* typeface = properties->buFont ? AttributeText(properties->buFont, "typeface") : nullptr;
  // Symbol and Wingdings are not installed: their bullet codes (writers
  // store Wingdings' "l" as U+F06C) become the characters they show, in a
  // face that has them, as LibreOffice draws them.
  bool standIn = false;
  if (text && !number && room >= 4) {
    if (const uint32_t shown = SymbolFace_BulletCodePoint(first, SymbolFace_Kind(typeface))) {
      std::string bytes;
      vkkrn::AppendUtf8(bytes, shown);
      // A character too long for the room leaves the original text, and standIn stays false so
      // that the face still matches it.
      if (bytes.size() < static_cast<size_t>(room)) {
        std::memcpy(text, bytes.c_str(), bytes.size() + 1);
        first = shown;
        standIn = true;
      }
    }
  }
  // Counted only now, because the replacement above may have changed the number of bytes.
  if (text) run->used = static_cast<int32_t>(std::strlen(text));

  PptxView_BulletFace(standIn ? kSymbolFaceStandIn : typeface, number, standIn ? 0 : first,
                      PptxView_ThemeTypeface(view, "+mj-lt"), PptxView_ThemeTypeface(view, "+mn-lt"),
                      run->font.faceName);

  // Paired with the restore at the end of the function. A return added between the two would leave
  // the engine in the bullet's font.
  const int32_t state = engine ? DrawObjs_SaveTextState(engine, &run->font) : 0;
  // The width of a space as it stands between two digits: 25 for "0 0" less 18 for "00" gives 7.
  const double space = Width(engine, "0 0", &run->font) - Width(engine, "00", &run->font);
  double label = Width(engine, text, &run->font);
  if (textProperties && textProperties->spacing)
    label = std::trunc(label + (textProperties->spacing / 100) * dpiX / 72.0);
  run->isBullet = 1;
  // 7.5 points in whole pixels, 10 at 96 dpi. An offset of exactly this value selects the widths
  // built from spaces instead of the indent.
  const double sevenAndAHalf = std::trunc(dpiX * 7.5 / 72.0 + 0.5);
  double width;
  if (offset != sevenAndAHalf) {
    // A negative indent together with marL fixes the width whatever the label measures: -342900
    // EMU at 96 dpi gives 36 pixels. Otherwise the label, its gap and at most two spaces of the
    // offset add up.
    const double indent = properties->indent ? std::strtod(properties->indent, nullptr) : 0;
    if (indent < 0 && properties->marL && std::isfinite(indent))
      width = std::trunc(std::fabs(indent) * dpiX / 914400.0);
    else
      width = std::trunc(gap * space + std::min(offset, 2 * space) + label);
  } else if (view->placeholderType || number) {
    width = 3 * space + label + gap * space;
  } else {
    width = std::trunc(space + label + gap * space);
  }
  // A hostile indent must not push the text off every page.
  if (!std::isfinite(width) || width < 0) width = 0;
  if (width > 1e6) width = 1e6;
  run->width = width;
  *x += width;
  if (line) {
    // x has already moved by the width, so afterBulletX is where the text begins.
    line->width += width;
    line->afterBulletX = *x;
  }
  if (engine) DrawObjs_RestoreTextState(engine, state, &run->font);
}
