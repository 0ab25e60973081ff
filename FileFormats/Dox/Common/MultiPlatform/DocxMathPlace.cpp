/*
 * Measures math zones and either places them in the flow or draws them at a given point. The
 * layout entries build a template from the current formatting, then parse and measure a zone; its
 * size goes to the layout's PlaceMath if that is bound, otherwise room is booked while measuring
 * and the zone is drawn while drawing. Measuring must come first, since placement works from the
 * zone's width, height and ascent. Zones are local to a call and released before it returns. The
 * builder's text is read straight from the XML, without a zone.
 */
#include <pugixml.hpp>

#include <algorithm>
#include <cstring>

#include "DocBuilder.h"
#include "DocxBodyCalls.h"
#include "DocxHdrFtr.h"
#include "DocxMath.h"
#include "DocxProps.h"
#include "DocxSection.h"
#include "DocxText.h"
#include "DrawText.h"
#include "vkdrw.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace docx_math_place_detail {

constexpr int32_t kBitmapEngineKind = 10;

// The math layout's own entries.
int32_t MeasureZone(void*, vkdrw::Engine* engine, OmmlZone* zone) { return Omml_MeasureZone(engine, zone); }
int32_t DrawZoneAt(void*, vkdrw::Engine* engine, OmmlZone* zone, double x, double y) {
  return Omml_DrawZone(engine, zone, x, y);
}
int32_t DrawZoneThroughBitmap(void*, vkdrw::Engine* engine, OmmlZone* zone, uint32_t background, double x,
                              double y) {
  return Omml_DrawZoneToBitmap(engine, zone, background, x, y);
}
// Used when the document binds no calls of its own. The user pointer can be null because the three
// functions above ignore it.
const DocxMathZoneCalls kZoneCalls = {nullptr, MeasureZone, DrawZoneAt, DrawZoneThroughBitmap};

// Math takes room only where the layout books it: until the layout binds
// its line and area calls, math is neither measured nor drawn.
bool LayoutPlacesMath(const DocxDocument* document) { return document->reader.areas != nullptr; }

// Margins of m:mathPr are twips: converted at the layout resolution before
// they are added to pixel positions.
double TwipsToPixels(const DocxDocument* document, int32_t twips) {
  // An inch has 1440 twips, so 720 twips at a resolution of 96 give 48 pixels. A resolution of
  // zero or less falls back to kDocxLayoutDpi.
  return twips * (document->resolution > 0 ? document->resolution : kDocxLayoutDpi) / 1440.0;
}

double CursorY(const DocxDocument* document) {
  // Text box content outside a frame uses y as it stands; other content is shifted by yOrigin.
  // With y 40 and yOrigin 100 the results are 40 and 140.
  const bool noOrigin = document->textBoxContent && !document->inFrame;
  return document->y + (noOrigin ? 0 : document->yOrigin);
}

// Left edge of a display zone. A defJc of 0 sets it left, 1 right, and other values centre it; a
// table cell, the page body and a frame each have their own reference edges.
double DisplayX(const DocxDocument* document, const OmmlZone& zone) {
  const double w = zone.width;
  const double left = TwipsToPixels(document, zone.mathProps.lMargin);
  const double right = TwipsToPixels(document, zone.mathProps.rMargin);
  const double indent = document->currentPara ? document->currentPara->indentLeft : 0;
  const double x = document->x;
  const double areaWidth = document->para.areaWidth;
  const int32_t jc = zone.mathProps.defJc;
  double result;
  if (document->inTableCell) {
    // With start 50, an area 300 wide, a zone 100 wide and no right margin, left gives 50, right
    // 300 - 100 + 50 = 250, and centred 150 - 50 + 50 = 150.
    const double start = document->cellX + indent + x + left;
    result = jc == 0 ? start : jc == 1 ? areaWidth - (w + right) + start : areaWidth / 2 - w / 2 + start;
  } else {
    // Right justification counts back from the page's right edge, the other two from the column.
    // On a page 800 wide with margins of 80, one column of 640 and a zone of 200, centred gives 80
    // + 320 - 100 = 300 and right gives 800 - 80 - 200 = 520.
    const DocxSectionProps* section = document->currentSection;
    const double marginLeft = DocxSection_LeftMargin(document, section);
    const double marginRight = DocxSection_RightMargin(document, section);
    const double pageWidth = section ? section->pageWidth : 0;
    if (jc == 0)
      result = marginLeft + indent + document->columnOffsetX + x + left;
    else if (jc == 1)
      result = pageWidth - marginRight - (w + right);
    else
      result = marginLeft + indent + document->columnOffsetX + document->columnWidth / 2 - w / 2;
  }
  if (document->inFrame) {
    // A frame adjusts the result of either branch above: left adds the frame's areaX to it, while
    // right and centred are worked out afresh from the area width.
    const double start = document->areaX + indent + document->columnOffsetX + x + left;
    if (jc == 0)
      result += document->areaX;
    else if (jc == 1)
      result = areaWidth - (w + right) + start;
    else
      result = areaWidth / 2 - w / 2 + start;
  }
  return result;
}

int DrawZone(DocxDocument* document, const DocxMathZoneCalls* calls, OmmlZone& zone, double x, double y) {
  zone.pictureLoader = document->pictureLoader;
  zone.outputDpi = document->outputResolution;
  zone.measureEngine = document->measureEngine;
  // Only a non-null engine is asked for its kind. Bitmap engines take the call that also needs the
  // background colour; a null engine goes to the plain Draw call.
  vkdrw::Engine* engine = document->pageEngine;
  if (engine && engine->GetEngineKind() == kBitmapEngineKind)
    return calls->DrawToBitmap(calls->user, engine, &zone, static_cast<uint32_t>(document->backgroundColour), x, y);
  return calls->Draw(calls->user, engine, &zone, x, y);
}

int MeasureOne(DocxDocument* document, const DocxMathZoneCalls* calls, OmmlZone& zone) {
  // Must be set before Measure runs. The fallback is the same as in TwipsToPixels, so the zone's
  // size and its margins share one scale.
  zone.dpi = document->resolution > 0 ? document->resolution : kDocxLayoutDpi;
  zone.measureEngine = document->measureEngine;
  return calls->Measure(calls->user, document->measureEngine, &zone);
}

// Books an inline zone on the paragraph's lines while they are built.
int BookInline(DocxDocument* document, const DocxAreaCalls* areas, double w, double h, double d) {
  DocxLineView line = {};
  DocxLineView first = {};
  const bool hasFirst = areas->GetLine(areas->user, document, 2, &first) == 1 || document->para.lineCount != 0;
  const DocxBodyCalls* body = DocxBody_Calls(document);
  int status = VK_SUCCESS;
  if (hasFirst && areas->GetLine(areas->user, document, 0, &line) == 1) {
    // The zone wraps when it would pass the available width: 80 used plus 50 on a line of 120
    // makes 130. An empty line keeps even a zone that is too wide, because wrapping would only
    // leave a blank line behind.
    if (w + line.usedWidth > line.availableWidth && line.usedWidth != 0) {
      status = body->AppendLine(body->user, document, 0, nullptr, document->currentRun, 0, h);
      if (status != VK_SUCCESS) return status;
      // Read again because the new line is the one to update. If it cannot be read, nothing more
      // is booked and the call still succeeds.
      if (areas->GetLine(areas->user, document, 0, &line) != 1) return VK_SUCCESS;
    } else {
      line.height = std::max(line.height, h);
    }
  } else {
    DrawTextMetrics metrics;
    std::memset(&metrics, 0, sizeof metrics);
    body->GetFontMetrics(body->user, document, document->currentRun, 0, &metrics);
    status = body->AppendLine(body->user, document, 1, nullptr, document->currentRun, 0, h);
    if (status != VK_SUCCESS) return status;
    if (areas->GetLine(areas->user, document, 0, &line) != 1) return VK_SUCCESS;
    // Natural height comes from the run's font, not from the zone, whose height was passed to
    // AppendLine.
    line.naturalHeight = metrics.height;
  }
  line.lineNumber = document->para.currentLineNumber;
  document->para.widestItem = std::max(document->para.widestItem, w);
  // A hidden run adds no width, but its zone has already counted for the line's height and the
  // widest item, and still counts for the descent.
  if (!(document->currentRun && document->currentRun->vanish)) line.usedWidth += w;
  line.descent = std::max(line.descent, d);
  // The view is a local copy, so the changes reach the layout only through this call.
  areas->SetLine(areas->user, document, 0, &line);
  return VK_SUCCESS;
}

int DrawInline(DocxDocument* document, const DocxAreaCalls* areas, const DocxMathZoneCalls* calls, OmmlZone& zone) {
  const double w = zone.width, h = zone.height, d = zone.height - zone.ascent;
  DocxLineView line = {};
  const bool drawnLine = areas->GetLine(areas->user, document, 1, &line) == 1;
  // Without a line being drawn, the other query supplies the measures, and if that fails too they
  // are all zero.
  if (!drawnLine && areas->GetLine(areas->user, document, 2, &line) != 1) line = DocxLineView{};
  const DocxParaLayout& layout = document->para;
  // When only some of the paragraph's lines are being drawn, a zone on a line outside that range
  // is skipped with success. A currentLineIndex of -1 turns the test off.
  if (drawnLine && layout.currentLineIndex != -1 &&
      !(layout.firstLineNumber <= line.indexInParagraph && line.indexInParagraph <= layout.currentLineIndex))
    return VK_SUCCESS;
  DocxParaProps* para = document->currentPara;
  const double x = areas->LineStartX(areas->user, document, para, 1, para ? para->bidi : 0, line.availableWidth,
                                     line.usedWidth, w, document->x);
  double y = CursorY(document);
  // Moves the zone down to the line's bottom, then up until the baselines meet. With line height
  // 30, extra spacing 4, line descent 8 and a zone 20 high with 5 below its baseline, y gains 6
  // and loses 3; both baselines then lie 18 below the cursor.
  if (line.height > h) y += line.height - areas->ExtraLineSpacing(areas->user, document, para) - h;
  if (line.descent > d) y -= line.descent - d;
  const int status = DrawZone(document, calls, zone, x, y);
  if (status != VK_SUCCESS) return status;
  // The cursor moves only after a successful draw, so that what follows starts behind the zone.
  return areas->AdvanceX(areas->user, document, w);
}

}  // namespace docx_math_place_detail

const DocxMathZoneCalls* DocxMath_ZoneCalls(const DocxDocument* document) {
  // A null document gets the default table, so the result is never null.
  if (document && document->reader.math) return document->reader.math;
  return &docx_math_place_detail::kZoneCalls;
}

int DocxDocument_ParseMathParagraph(DocxDocument* document, DocxNode oMathPara) {
  using namespace docx_math_place_detail;
  if (!document || !oMathPara) return VK_ERR_INVALID_PARAMETER;
  if (!LayoutPlacesMath(document)) return VK_SUCCESS;
  const DocxMathZoneCalls* calls = DocxMath_ZoneCalls(document);
  OmmlParser parseTemplate;
  DocxMath_MakeTemplate(document, &parseTemplate);
  // Kept in a local: zones of height 30 and 40 starting at 100 are drawn at 100 and 130, while
  // document->y is not changed here. A measuring pass reports their sum, 70, through
  // displayMathHeight.
  double y = CursorY(document);
  // Zones are placed one after the other: each takes the justification in
  // force where it stands, and only one tree is held at a time.
  for (pugi::xml_node child = pugi::xml_node(oMathPara).first_child(); child; child = child.next_sibling()) {
    const char* name = child.name();
    if (std::strcmp(name, "m:oMathParaPr") == 0) {
      Omml_ReadParaJustification(child.internal_object(), &parseTemplate);
      continue;
    }
    if (std::strcmp(name, "m:oMath") != 0) continue;
    OmmlZone zone;
    // Parsing sets only the root and the math properties, so the other fields need a defined
    // start.
    std::memset(&zone, 0, sizeof zone);
    int status = Omml_ParseZone(&parseTemplate, child.internal_object(), &zone);
    if (status == VK_SUCCESS) status = MeasureOne(document, calls, zone);
    const DocxAreaCalls* areas = DocxArea_Calls(document);
    if (status == VK_SUCCESS && areas->PlaceMath) {
      // The text-line layout keeps the zone on a line of its own: it starts
      // at the line's start, whatever x the cursor holds.
      const double cursorX = document->x;
      document->x = 0;
      const double x = DisplayX(document, zone);
      document->x = cursorX;
      status = areas->PlaceMath(areas->user, document, child.internal_object(), x, zone.width, zone.height,
                                zone.ascent, 1);
      Omml_ReleaseZone(&zone);
      if (status != VK_SUCCESS) return status;
      continue;
    }
    if (status == VK_SUCCESS && document->measuring) {
      document->para.displayMath = 1;
      document->para.displayMathHeight += zone.height;
    }
    if (status == VK_SUCCESS && document->drawing) status = DrawZone(document, calls, zone, DisplayX(document, zone), y);
    y += zone.height;
    Omml_ReleaseZone(&zone);
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}

int DocxDocument_ParseInlineMath(DocxDocument* document, DocxNode oMath) {
  using namespace docx_math_place_detail;
  if (!document || !oMath) return VK_ERR_INVALID_PARAMETER;
  if (!LayoutPlacesMath(document)) return VK_SUCCESS;
  const DocxMathZoneCalls* calls = DocxMath_ZoneCalls(document);
  const DocxAreaCalls* areas = DocxArea_Calls(document);
  OmmlParser parseTemplate;
  DocxMath_MakeTemplate(document, &parseTemplate);
  OmmlZone zone;
  std::memset(&zone, 0, sizeof zone);
  int status = Omml_ParseZone(&parseTemplate, oMath, &zone);
  if (status != VK_SUCCESS) return status;
  // Set before measuring, so that the zone is measured as inline math.
  zone.inlineMath = 1;
  status = MeasureOne(document, calls, zone);
  if (status == VK_SUCCESS && areas->PlaceMath) {
    // The last argument tells inline math (0) from display math (1). No x is worked out here, so 0
    // is passed.
    status = areas->PlaceMath(areas->user, document, oMath, 0, zone.width, zone.height, zone.ascent, 0);
    Omml_ReleaseZone(&zone);
    return status;
  }
  if (status == VK_SUCCESS && document->measuring)
    status = BookInline(document, areas, zone.width, zone.height, zone.height - zone.ascent);
  // A hidden run is still booked while measuring but never drawn. With both passes flagged, an
  // inline zone is booked and not drawn.
  const bool vanish = document->currentRun && document->currentRun->vanish;
  if (status == VK_SUCCESS && document->drawing && !document->measuring && !vanish)
    status = DrawInline(document, areas, calls, zone);
  Omml_ReleaseZone(&zone);
  return status;
}

int DocxMath_AddBuilderText(DocxDocument* document, DocxNode math) {
  if (!document || !math) return VK_ERR_INVALID_PARAMETER;
  DocCoreBuilder* builder = document->builder;
  if (!builder) return VK_SUCCESS;
  // Iterative walk, bounded: a hostile tree can be deep and wide.
  const pugi::xml_node root(math);
  int32_t budget = kDocxMaxMathTextNodes;
  // Visits nodes in document order without recursion, one budget unit each. For a fraction 1 over
  // 2 with the numerator first, the builder gets "1" and then "2". Running out of budget ends the
  // walk with success and keeps the text added so far.
  for (pugi::xml_node node = root.first_child(); node && budget-- > 0;) {
    if (std::strcmp(node.name(), "m:t") == 0) {
      const char* text = node.child_value();
      if (text[0]) {
        // Clamped before the cast, since the length is passed on as a 32-bit value.
        const int32_t length = static_cast<int32_t>(std::min<size_t>(std::strlen(text), INT32_MAX - 1));
        const DocxTextRead read(text, length);
        if (!read.text) return VK_ERR_NO_MEMORY;
        const int status = builder->AddText(read.text);
        if (status != VK_SUCCESS) return status;
        document->reader.paraHasText = 1;
      }
    } else if (node.first_child() && node.first_child().type() == pugi::node_element) {
      node = node.first_child();
      continue;
    }
    while (node && node != root && !node.next_sibling()) node = node.parent();
    // The climb above stops at the nearest node with a next sibling, for example from the last run
    // of m:num up to m:num, whose sibling is m:den. Reaching the root gives an empty node, which
    // ends the loop.
    node = node && node != root ? node.next_sibling() : pugi::xml_node();
  }
  return VK_SUCCESS;
}

int DocxMath_DrawPlaced(DocxDocument* document, DocxNode oMath, DocxRunProps* run, double x, double top,
                        int32_t display) {
  using namespace docx_math_place_detail;
  if (!document || !oMath) return VK_ERR_INVALID_PARAMETER;
  const DocxMathZoneCalls* calls = DocxMath_ZoneCalls(document);
  // The zone takes the formatting of the run it was placed in.
  DocxRunProps* savedRun = document->currentRun;
  // Swapped only while the template is built and restored before the first return that follows, so
  // no failure leaves the document on the wrong run. A null run keeps the current one.
  if (run) document->currentRun = run;
  OmmlParser parseTemplate;
  DocxMath_MakeTemplate(document, &parseTemplate);
  document->currentRun = savedRun;
  OmmlZone zone;
  std::memset(&zone, 0, sizeof zone);
  int status = Omml_ParseZone(&parseTemplate, oMath, &zone);
  if (status != VK_SUCCESS) return status;
  zone.inlineMath = display ? 0 : 1;
  status = MeasureOne(document, calls, zone);
  // The given x and top are used as they are, with no cursor, margin or baseline correction.
  if (status == VK_SUCCESS) status = DrawZone(document, calls, zone, x, top);
  Omml_ReleaseZone(&zone);
  return status;
}
