// Readers of the chart elements other than series: layouts, shape
// properties, markers, data labels, text and run properties, titles, the
// legend and axes. Sizes from the file are kept to the format's own range
// before they become pixels, so no conversion to an integer overflows.
#include <cmath>
#include <cstring>

#include <pugixml.hpp>

#include "ChartReaders.h"
#include "NumFmt.h"

namespace chart_element_detail {

constexpr uint32_t kOpaqueBlack = 0xFF000000u;
constexpr uint32_t kAxisGrey = 0xFF868686u;

// Without a context, or with a theme that has no colour scheme, this is an empty node. Looking up
// children of an empty node gives empty nodes again, so callers pass it on unchecked.
pugi::xml_node ColourScheme(const ChartDrawContext* context) {
  return context ? pugi::xml_node(context->theme).child("a:clrScheme") : pugi::xml_node();
}

double Dpi(const ChartDrawContext* context) { return context ? double(context->dpi) : 96.0; }
double Scale(const ChartDrawContext* context) { return context ? context->scale : 1.0; }

// NaN becomes 0, and both ends stop at 2147483647 in size. The smallest int is left out on purpose
// of range: the result can then be negated, as the font heights below are, without overflow.
int RoundToInt(double value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return 2147483647;
  if (value <= -2147483647.0) return -2147483647;
  return int(std::lround(value));
}

// A font size in points as pixels: height and the negated rounded height.
void SetFontPixels(ChartRunProps* props, double points, const ChartDrawContext* context) {
  // At 96 dpi and a scale of 1, 10 points are 13.33 pixels; the height keeps the fraction and
  // logHeight becomes -13.
  double pixels = Dpi(context) * points / 72 * Scale(context);
  if (!(pixels == pixels)) pixels = 0;
  props->font.height = pixels;
  props->font.logHeight = -RoundToInt(pixels);
}

// Zeroes the whole field first and copies at most one byte less than it holds, so a long name is
// cut and still terminated. The face must not be null.
void SetFace(ChartRunProps* props, const char* face) {
  std::memset(props->font.faceName, 0, sizeof props->font.faceName);
  std::memcpy(props->font.faceName, face, strnlen(face, sizeof props->font.faceName - 1));
}

void SetSolid(ChartFill* fill, uint32_t colour) {
  fill->kind = 0;
  fill->colour = colour;
}

// True for a val that is present but empty, which Val alone cannot tell from a missing one.
bool HasVal(const pugi::xml_node& element) { return element.attribute("val"); }
// A missing element or attribute gives an empty string, not null, so the result can go straight
// into strcmp.
const char* Val(const pugi::xml_node& element) { return element.attribute("val").value(); }

// Counts the paragraphs first so that one block holds them all, then reads them in a second pass
// over the same elements. No paragraphs is not an error.
int ReadNewParagraphs(ChartTitle* title, const pugi::xml_node& rich, ChartDrawContext* context) {
  int count = 0;
  for (pugi::xml_node p = rich.child("a:p"); p; p = p.next_sibling("a:p")) ++count;
  if (!count) return 1;
  title->paragraphs = static_cast<ChartParagraph*>(ChartMem_Alloc(sizeof(ChartParagraph) * size_t(count)));
  if (!title->paragraphs) return -1;
  // Set before the paragraphs are read, so if one fails the title still knows the full extent of
  // the array it owns.
  title->paragraphCount = count;
  int i = 0;
  for (pugi::xml_node p = rich.child("a:p"); p; p = p.next_sibling("a:p"), ++i) {
    const int status = Chart_ReadParagraph(title, p, &title->paragraphs[i], context);
    if (status != 1) return status;
  }
  return 1;
}

// Builds the title's whole text from its runs, one call for each. Empty text changes nothing, so
// hasText stays unset for a title whose runs are all empty.
void AppendTitleText(ChartTitle* title, const char* text) {
  const size_t length = std::strlen(text);
  if (!length) return;
  if (ChartStr_Append(&title->text, text) == 1) {
    // A length of -1 marks a text that could not be completed. Later calls do not add to it, so
    // the mark stays.
    if (title->textLength >= 0) title->textLength += int32_t(length);
  } else {
    title->textLength = -1;
  }
  title->hasText = 1;
}

}  // namespace chart_element_detail

// Without a c:manualLayout the layout is marked automatic with preset modes, and x, y, w and h are
// left alone. With one, the automatic mark is not touched and keeps the value the caller gave it.
int Chart_ReadManualLayout(const pugi::xml_node& element, ChartLayout* layout) {
  if (!element || !layout) return -13;
  const pugi::xml_node manual = element.child("c:manualLayout");
  if (!manual) {
    layout->automatic = 1;
    layout->innerTarget = 1;
    layout->hMode = layout->wMode = 1;
    layout->xMode = layout->yMode = 2;
    return 1;
  }
  const char* target = manual.child("c:layoutTarget").attribute("val").value();
  if (!std::strcmp(target, "inner")) layout->innerTarget = 1;
  else if (!std::strcmp(target, "outer")) layout->innerTarget = 0;
  // Each row pairs a value and its mode with the field they fill. The preset holds when the mode
  // is missing or not the one other word the row knows: c:w with mode "edge" gets 2, and without a
  // mode 1.
  struct Dimension {
    const char *value, *mode;
    double* field;
    int32_t* modeField;
    int preset;
    const char* other;
    int otherMode;
  } dimensions[] = {
      {"c:x", "c:xMode", &layout->x, &layout->xMode, 2, "factor", 1},
      {"c:y", "c:yMode", &layout->y, &layout->yMode, 2, "factor", 1},
      {"c:w", "c:wMode", &layout->w, &layout->wMode, 1, "edge", 2},
      {"c:h", "c:hMode", &layout->h, &layout->hMode, 1, "edge", 2},
  };
  for (const Dimension& d : dimensions) {
    const pugi::xml_attribute val = manual.child(d.value).attribute("val");
    // Without a value the mode is not read either, so both fields keep what they had.
    if (!val) continue;
    *d.field = val.as_double();
    *d.modeField = d.preset;
    if (!std::strcmp(manual.child(d.mode).attribute("val").value(), d.other)) *d.modeField = d.otherMode;
  }
  return 1;
}

// Starts from no line and no fill, then replaces what the element gives. The automatic marks
// record what it left open, so that a colour can be chosen later.
int Chart_ReadSpPrLine(const pugi::xml_node& element, ChartLineFill* lineFill, ChartDrawContext* context) {
  namespace d = chart_element_detail;
  if (!element || !lineFill) return -13;
  lineFill->lineStyle = 5;
  lineFill->fill.kind = 1;
  const pugi::xml_node scheme = d::ColourScheme(context);
  if (const pugi::xml_node ln = element.child("a:ln")) {
    const ChartLineResult line = Chart_ReadLineProps(scheme, ln, &lineFill->widthAuto, &lineFill->lineAuto);
    lineFill->lineStyle = line.style;
    lineFill->lineWidth = line.width;
    lineFill->lineColour = line.colour;
    // Only a width the file gave is taken as EMU and converted; an automatic width and a missing
    // line are left as read.
    if (line.style != 5 && !lineFill->widthAuto) {
      // The format's widest line is 20116800 EMU (1584 points).
      const double emu = line.width < 0 ? 0 : line.width > 20116800 ? 20116800 : line.width;
      const double pixels = emu * d::Dpi(context) / 914400 * d::Scale(context);
      // 28575 EMU at 96 dpi are 3 pixels. A line thinner than one pixel is raised to 1, as
      // rounding could make it 0, while a width of exactly 0 stays 0.
      lineFill->lineWidth = pixels > 0 && pixels < 1 ? 1 : d::RoundToInt(pixels);
    }
  } else {
    lineFill->lineAuto = 1;
  }
  // The first kind found wins. A fill of a kind not looked for here ends up automatic, with the
  // kind still at 1.
  if (element.child("a:noFill")) {
    lineFill->fill.kind = 1;
  } else if (const pugi::xml_node solid = element.child("a:solidFill")) {
    Chart_ReadColorChoice(scheme, solid, &lineFill->fill);
  } else if (const pugi::xml_node gradient = element.child("a:gradFill")) {
    Chart_ReadGradientFill(scheme, gradient, &lineFill->fill);
  } else {
    lineFill->fillAuto = 1;
  }
  return 1;
}

int Chart_ReadMarker(const pugi::xml_node& element, ChartMarker* marker, ChartDrawContext* context) {
  namespace d = chart_element_detail;
  if (!element || !marker) return -13;
  const pugi::xml_node size = element.child("c:size");
  const double points = d::HasVal(size) ? size.attribute("val").as_double() : 7.0;
  // Seven points, the size taken when none is given, are 9.33 pixels at 96 dpi and become 9.
  // Unlike line widths and font sizes, the context's scale is not applied here.
  marker->size = d::RoundToInt(points * d::Dpi(context) / 72);
  if (const pugi::xml_node spPr = element.child("c:spPr")) {
    const int status = Chart_ReadSpPrLine(spPr, &marker->lineFill, context);
    if (status != 1) return status;
  } else {
    // Without shape properties both line and fill are left to be chosen automatically.
    marker->lineFill.fillAuto = marker->lineFill.lineAuto = 1;
  }
  const pugi::xml_node symbol = element.child("c:symbol");
  if (!d::HasVal(symbol)) {
    // No symbol given is marked by a code that none of the names in the table below has.
    marker->symbol = 11;
    return 1;
  }
  static const struct {
    const char* name;
    int32_t symbol;
  } kSymbols[] = {{"none", 0}, {"circle", 8}, {"dash", 7}, {"diamond", 2}, {"dot", 6},     {"picture", 10},
                  {"plus", 9}, {"square", 1}, {"star", 5}, {"triangle", 3}, {"x", 4}};
  // An unknown name matches no row and leaves the symbol as it was.
  for (const auto& s : kSymbols)
    if (!std::strcmp(d::Val(symbol), s.name)) marker->symbol = s.symbol;
  return 1;
}

// Fills two sets of fields from the same element. The switches here count a missing child as on,
// while Chart_ReadDataLabelLook counts it as off for what is drawn. Without a c:showVal, showVal
// is 1 but shown lacks the value bit.
int Chart_ReadDataLabels(const pugi::xml_node& element, ChartDataLabels* labels, ChartDrawContext* context) {
  if (!element || !labels) return -13;
  const struct {
    const char* name;
    int32_t* field;
  } switches[] = {{"c:delete", &labels->deleted},           {"c:showBubbleSize", &labels->showBubbleSize},
                  {"c:showCatName", &labels->showCatName},   {"c:showLeaderLines", &labels->showLeaderLines},
                  {"c:showLegendKey", &labels->showLegendKey}, {"c:showPercent", &labels->showPercent},
                  {"c:showSerName", &labels->showSerName},   {"c:showVal", &labels->showVal}};
  for (const auto& s : switches) {
    *s.field = 1;
    // A child without a val keeps the 1 set above, the same as a missing child.
    if (const pugi::xml_attribute val = element.child(s.name).attribute("val")) *s.field = val.as_bool();
  }
  return Chart_ReadDataLabelLook(element, labels, context);
}

// Reads what Chart_DrawnLabels and the label drawers use: whether to draw, which texts, where, in
// which format and which font. It sets the format, separator and position to their defaults first,
// so values from an earlier read do not linger.
int Chart_ReadDataLabelLook(const pugi::xml_node& element, ChartDataLabels* labels, ChartDrawContext* context) {
  namespace d = chart_element_detail;
  if (!element || !labels) return -13;
  // A missing c:delete reads as false, so labels are drawn unless the file deletes them.
  labels->drawn = !element.child("c:delete").attribute("val").as_bool();
  static const struct {
    const char* name;
    int32_t bit;
  } kShows[] = {{"c:showSerName", kChartLabelShowsSeriesName},
                {"c:showCatName", kChartLabelShowsCategory},
                {"c:showVal", kChartLabelShowsValue},
                {"c:showPercent", kChartLabelShowsPercent}};
  // Gathered as bits, so Chart_DrawnLabels can tell from a single zero that there is nothing to
  // show.
  labels->shown = 0;
  for (const auto& show : kShows)
    if (element.child(show.name).attribute("val").as_bool()) labels->shown |= show.bit;
  static const struct {
    const char* name;
    int32_t position;
  } kPositions[] = {{"ctr", kChartLabelCentre},      {"inEnd", kChartLabelInsideEnd}, {"outEnd", kChartLabelOutsideEnd},
                    {"bestFit", kChartLabelBestFit}, {"inBase", kChartLabelInsideBase}, {"t", kChartLabelAbove},
                    {"b", kChartLabelBelow},         {"l", kChartLabelLeft},         {"r", kChartLabelRight}};
  labels->position = kChartLabelAuto;
  // A missing position reads as an empty string, which matches no row, so it stays automatic as an
  // unknown name does.
  const char* position = element.child("c:dLblPos").attribute("val").value();
  for (const auto& p : kPositions)
    if (!std::strcmp(position, p.name)) labels->position = p.position;
  // An empty code that follows the source is the state without a number format; the labels then
  // take the series' own.
  labels->formatCode[0] = '\0';
  labels->sourceLinked = 1;
  if (const pugi::xml_node numFmt = element.child("c:numFmt")) {
    const char* code = numFmt.attribute("formatCode").value();
    // A code too long for the record falls back to the source's.
    if (std::strlen(code) < sizeof labels->formatCode) std::strcpy(labels->formatCode, code);
    // A missing sourceLinked reads as false, so a code given without it is used as the labels'
    // own.
    labels->sourceLinked = numFmt.attribute("sourceLinked").as_bool();
  }
  labels->hasSeparator = 0;
  labels->separator[0] = '\0';
  if (const pugi::xml_node separator = element.child("c:separator")) {
    labels->hasSeparator = 1;
    const char* text = separator.child_value();
    // The parser drops a separator of white space alone: a space it was.
    if (!text[0]) text = " ";
    // Cuts a separator that is too long to the size of the field and still terminates it.
    std::snprintf(labels->separator, sizeof labels->separator, "%s", text);
  }
  ChartRunProps& props = labels->textProps.runProps;
  if (const pugi::xml_node txPr = element.child("c:txPr")) {
    const int status = Chart_ReadTextProps(txPr, &labels->textProps, context);
    if (status != 1) return status;
  } else {
    // Marks all three as missing so that the defaults below fill them in, just as they fill single
    // gaps left by text properties that were read.
    props.noFill = props.noSize = props.noFace = 1;
  }
  if (props.noFill) d::SetSolid(&props.fill, d::kOpaqueBlack);
  if (props.noFace) d::SetFace(&props, "Calibri");
  if (props.noSize) d::SetFontPixels(&props, 10, context);
  return 1;
}

// A missing or unknown value leaves the caller's tick mark in place.
void Chart_ReadTickMark(const pugi::xml_node& element, int32_t* tickMark) {
  if (!tickMark) return;
  const char* val = element.attribute("val").value();
  if (!std::strcmp(val, "cross")) *tickMark = 3;
  else if (!std::strcmp(val, "in")) *tickMark = 1;
  else if (!std::strcmp(val, "none")) *tickMark = 0;
  else if (!std::strcmp(val, "out")) *tickMark = 2;
}

// A missing val means next to the axis, but an unknown word leaves the position unchanged.
void Chart_ReadTickLabelPos(ChartAxis* axis, const pugi::xml_node& element) {
  if (!axis) return;
  const char* val = element.attribute("val").value();
  // The file format's default: labels next to the axis.
  if (!element.attribute("val")) axis->tickLabelPos = 3;
  else if (!std::strcmp(val, "none")) axis->tickLabelPos = 0;
  else if (!std::strcmp(val, "high")) axis->tickLabelPos = 2;
  else if (!std::strcmp(val, "low")) axis->tickLabelPos = 1;
  else if (!std::strcmp(val, "nextTo")) axis->tickLabelPos = 3;
}

// The set marks tell a bound given as 0 from one not given. What the element leaves out keeps its
// earlier value.
void Chart_ReadScaling(ChartAxis* axis, const pugi::xml_node& element) {
  if (!axis) return;
  if (const pugi::xml_attribute v = element.child("c:logBase").attribute("val")) axis->logBase = v.as_double();
  if (const pugi::xml_attribute v = element.child("c:max").attribute("val")) {
    axis->max = v.as_double();
    axis->maxSet = 1;
  }
  if (const pugi::xml_attribute v = element.child("c:min").attribute("val")) {
    axis->min = v.as_double();
    axis->minSet = 1;
  }
  const char* orientation = element.child("c:orientation").attribute("val").value();
  if (!std::strcmp(orientation, "minMax")) axis->orientation = 0;
  else if (!std::strcmp(orientation, "maxMin")) axis->orientation = 1;
}

// Lays the element's properties over those already in props: what it does not mention keeps its
// value. The marks noSize, noFill and noFace tell the caller which of the three were missing, so
// each caller can fill them from its own defaults.
int Chart_ReadRunProps(const pugi::xml_node& element, ChartRunProps* props, ChartDrawContext* context) {
  namespace d = chart_element_detail;
  if (!element || !props) return -13;
  if (const pugi::xml_attribute sz = element.attribute("sz")) {
    // The format's sizes run from 1 to 4000 points.
    long long hundredths = sz.as_llong();
    // Limited as an integer, before any conversion. The file counts hundredths of a point, so 1200
    // is 12 points and, at 96 dpi and a scale of 1, 16 pixels.
    hundredths = hundredths < 0 ? 0 : hundredths > 400000 ? 400000 : hundredths;
    props->sizePt = double(hundredths) / 100;
    d::SetFontPixels(props, props->sizePt, context);
    props->noSize = 0;
  } else {
    props->noSize = 1;
  }
  // A b of 0 sets the normal weight explicitly, which lets a run turn off the bold it took from
  // the title's defaults.
  if (const pugi::xml_attribute b = element.attribute("b")) props->font.weight = b.as_bool() ? 700 : 400;
  if (const pugi::xml_attribute u = element.attribute("u"))
    if (std::strcmp(u.value(), "none")) props->font.underline = 1;
  if (const pugi::xml_attribute i = element.attribute("i"))
    if (i.as_bool()) props->font.italic = 1;
  if (const pugi::xml_attribute strike = element.attribute("strike"))
    if (std::strcmp(strike.value(), "noStrike")) props->font.strikeout = 1;
  const pugi::xml_node scheme = d::ColourScheme(context);
  const pugi::xml_node noFill = element.child("a:noFill"), gradient = element.child("a:gradFill"),
                       solid = element.child("a:solidFill");
  if (!noFill && !gradient && !solid) {
    // This mark says that no fill was named. An a:noFill in the file is the opposite case: it
    // names one, so the mark is cleared and the fill's kind is set to 1.
    props->noFill = 1;
  } else {
    props->noFill = 0;
    if (noFill) props->fill.kind = 1;
    else if (gradient) Chart_ReadGradientFill(scheme, gradient, &props->fill);
    else Chart_ReadColorChoice(scheme, solid, &props->fill);
  }
  const pugi::xml_attribute typeface = element.child("a:latin").attribute("typeface");
  if (!typeface) {
    props->noFace = 1;
  } else {
    const char* face = typeface.value();
    // These two names stand for the theme's heading and body fonts for Latin text, so the
    // context's fonts replace them. Without a context the name is kept as written.
    if (context && !std::strcmp(face, "+mj-lt")) face = context->majorFont;
    else if (context && !std::strcmp(face, "+mn-lt")) face = context->minorFont;
    d::SetFace(props, face);
    props->noFace = 0;
  }
  return 1;
}

// Takes the rotation from the body and the font from the first paragraph's default run properties.
// Without those the font fields and their marks are left as the caller set them.
int Chart_ReadTextProps(const pugi::xml_node& element, ChartTextProps* props, ChartDrawContext* context) {
  if (!element || !props) return -13;
  const pugi::xml_node body = element.child("a:bodyPr");
  // Text with its own vertical setting, or kept upright, does not take the rotation.
  if (body && !body.attribute("vert") && !body.attribute("upright").as_bool()) {
    if (const pugi::xml_attribute rot = body.attribute("rot")) {
      // The file counts 60000ths of a degree and allows negative angles: -2700000 is -45, which
      // becomes 315, so the result lies from 0 up to 360.
      double degrees = std::fmod(rot.as_double() / 60000, 360.0);
      if (degrees < 0) degrees += 360;
      props->rotation = degrees;
    }
  }
  if (const pugi::xml_node defRPr = element.child("a:p").child("a:pPr").child("a:defRPr"))
    return Chart_ReadRunProps(defRPr, &props->runProps, context);
  return 1;
}

// Reads the runs of one paragraph and adds their texts to the title's. Chart_ReadTitle must have
// set the title's default size and text properties before, as both are used here for what the
// paragraph leaves open.
int Chart_ReadParagraph(ChartTitle* title, const pugi::xml_node& element, ChartParagraph* paragraph,
                        ChartDrawContext* context) {
  namespace d = chart_element_detail;
  if (!title || !element || !paragraph) return -13;
  const double defaultSize = title->defaultSizePt > 0 ? title->defaultSizePt : 18;
  int count = 0;
  for (pugi::xml_node r = element.child("a:r"); r; r = r.next_sibling("a:r")) ++count;
  if (!count) {
    // A paragraph without runs gets a single empty one, so it still has a font and a height. The
    // font comes from the end-of-paragraph properties laid over Calibri at the default size.
    paragraph->runs = static_cast<ChartTextRun*>(ChartMem_Alloc(sizeof(ChartTextRun)));
    if (!paragraph->runs) return -1;
    paragraph->runCount = 1;
    ChartRunProps& props = paragraph->runs[0].runProps;
    props.noFill = props.noSize = props.noFace = 1;
    d::SetFontPixels(&props, defaultSize, context);
    d::SetFace(&props, "Calibri");
    if (const pugi::xml_node end = element.child("a:endParaRPr")) return Chart_ReadRunProps(end, &props, context);
    return 1;
  }
  paragraph->runs = static_cast<ChartTextRun*>(ChartMem_Alloc(sizeof(ChartTextRun) * size_t(count)));
  if (!paragraph->runs) return -1;
  paragraph->runCount = count;
  ChartRunProps defaults;
  const pugi::xml_node defRPr = element.child("a:pPr").child("a:defRPr");
  // An element with neither attributes nor children says nothing, so it is treated like a missing
  // one and the title's properties apply.
  if (!defRPr || (!defRPr.first_child() && !defRPr.first_attribute())) {
    defaults = title->textProps.runProps;
  } else {
    // Default properties of the paragraph's own start from zero, not from the title's. What they
    // leave out becomes black, Calibri and the default size.
    std::memset(&defaults, 0, sizeof defaults);
    const int status = Chart_ReadRunProps(defRPr, &defaults, context);
    if (status != 1) return status;
    if (defaults.noFill) d::SetSolid(&defaults.fill, d::kOpaqueBlack);
    if (defaults.noFace) d::SetFace(&defaults, "Calibri");
    if (defaults.noSize) d::SetFontPixels(&defaults, defaultSize, context);
  }
  int i = 0;
  for (pugi::xml_node r = element.child("a:r"); r; r = r.next_sibling("a:r"), ++i) {
    ChartTextRun& run = paragraph->runs[i];
    // The defaults go in first and the run's own properties over them, so a run that only sets
    // bold keeps the paragraph's face, size and colour.
    run.runProps = defaults;
    if (const pugi::xml_node t = r.child("a:t")) {
      const char* text = t.child_value();
      // The run gets its own copy, since the parsed text belongs to the XML document.
      run.text = ChartMem_StrDup(text);
      if (*text) {
        run.length = int32_t(std::strlen(text));
        d::AppendTitleText(title, text);
      }
    }
    if (const pugi::xml_node rPr = r.child("a:rPr")) {
      const int status = Chart_ReadRunProps(rPr, &run.runProps, context);
      if (status != 1) return status;
    }
  }
  return 1;
}

// The order matters: the default size and the text properties are set before the text is read,
// because the paragraphs and the cached text copy them into their runs.
int Chart_ReadTitle(ChartTitle* title, const pugi::xml_node& element, ChartDrawContext* context,
                    double defaultSizePt) {
  namespace d = chart_element_detail;
  if (!title || !element) return -13;
  title->defaultSizePt = defaultSizePt;
  if (const pugi::xml_node overlay = element.child("c:overlay")) {
    // The element alone switches the overlay on; only a val can switch it off.
    title->overlay = 1;
    if (d::HasVal(overlay)) title->overlay = overlay.attribute("val").as_bool();
  }
  if (const pugi::xml_node layout = element.child("c:layout")) Chart_ReadManualLayout(layout, &title->layout);
  else title->layout.automatic = 1;
  if (const pugi::xml_node spPr = element.child("c:spPr")) {
    const int status = Chart_ReadSpPrLine(spPr, &title->lineFill, context);
    if (status != 1) return status;
  }
  if (const pugi::xml_node txPr = element.child("c:txPr")) {
    const int status = Chart_ReadTextProps(txPr, &title->textProps, context);
    if (status != 1) return status;
  } else {
    // Without text properties the title is bold black Calibri in the default size, or 18 points
    // when that is not positive. The marks still say that none of fill, size and face came from
    // the file.
    ChartRunProps& props = title->textProps.runProps;
    props.font.weight = 700;
    d::SetSolid(&props.fill, d::kOpaqueBlack);
    d::SetFace(&props, "Calibri");
    props.noFill = props.noSize = props.noFace = 1;
    d::SetFontPixels(&props, defaultSizePt > 0 ? defaultSizePt : 18, context);
  }
  title->paragraphCount = 0;
  const pugi::xml_node tx = element.child("c:tx");
  if (!tx) return 1;
  // The first child decides where the text comes from: rich text, or a reference to cells with a
  // cached string. With anything else the title has no text, which is no error.
  const pugi::xml_node first = tx.first_child();
  if (!std::strcmp(first.name(), "c:rich")) return d::ReadNewParagraphs(title, first, context);
  if (!std::strcmp(first.name(), "c:strRef")) {
    // The range is recorded before the cached text is looked at, so it is kept even when the cache
    // is empty.
    Chart_ParseCellRange(&title->range, first.child("c:f").child_value());
    // Reads the first cached point only, which makes a single paragraph of one run.
    const char* text = first.child("c:strCache").child("c:pt").child("c:v").child_value();
    if (!*text) return 1;
    title->paragraphs = static_cast<ChartParagraph*>(ChartMem_Alloc(sizeof(ChartParagraph)));
    if (!title->paragraphs) return -1;
    title->paragraphCount = 1;
    ChartParagraph& paragraph = title->paragraphs[0];
    paragraph.runs = static_cast<ChartTextRun*>(ChartMem_Alloc(sizeof(ChartTextRun)));
    if (!paragraph.runs) return -1;
    paragraph.runCount = 1;
    paragraph.runs[0].runProps = title->textProps.runProps;
    paragraph.runs[0].text = ChartMem_StrDup(text);
    paragraph.runs[0].length = int32_t(std::strlen(text));
    d::AppendTitleText(title, text);
  }
  return 1;
}

// An entry without text properties returns early with hasTextProps not set here, so only its index
// and deletion are taken.
int Chart_ReadLegendEntry(ChartLegend* legend, const pugi::xml_node& element, ChartLegendEntry* entry,
                          ChartDrawContext* context) {
  if (!legend || !element || !entry) return -13;
  if (const pugi::xml_attribute idx = element.child("c:idx").attribute("val")) entry->idx = idx.as_uint();
  if (const pugi::xml_attribute del = element.child("c:delete").attribute("val")) entry->deleted = del.as_bool();
  const pugi::xml_node txPr = element.child("c:txPr");
  if (!txPr) return 1;
  entry->hasTextProps = 1;
  const int status = Chart_ReadTextProps(txPr, &entry->textProps, context);
  if (status != 1) return status;
  ChartRunProps& props = entry->textProps.runProps;
  const ChartRunProps& base = legend->textProps.runProps;
  // Gaps are filled one by one from the legend's text, so an entry that only sets a colour keeps
  // the legend's face and size. The legend's own text properties must be read before any entry.
  if (props.noFill) props.fill = base.fill;
  if (props.noFace) std::memcpy(props.font.faceName, base.font.faceName, sizeof props.font.faceName);
  if (props.noSize) {
    props.font.height = base.font.height;
    props.font.logHeight = base.font.logHeight;
  }
  return 1;
}

// Settles the legend's text first, because the entries read at the end borrow from it.
int Chart_ReadLegend(ChartLegend* legend, const pugi::xml_node& element, ChartDrawContext* context) {
  namespace d = chart_element_detail;
  if (!legend || !element) return -13;
  if (const pugi::xml_node overlay = element.child("c:overlay")) {
    legend->overlay = 1;
    if (d::HasVal(overlay)) legend->overlay = overlay.attribute("val").as_bool();
  }
  ChartRunProps& props = legend->textProps.runProps;
  if (const pugi::xml_node txPr = element.child("c:txPr")) {
    const int status = Chart_ReadTextProps(txPr, &legend->textProps, context);
    if (status != 1) return status;
    // Each missing property is filled in by itself: black, Calibri, 10 points.
    if (props.noFill) d::SetSolid(&props.fill, d::kOpaqueBlack);
    if (props.noFace) d::SetFace(&props, "Calibri");
    if (props.noSize) d::SetFontPixels(&props, 10, context);
  } else {
    d::SetFace(&props, "Calibri");
    d::SetSolid(&props.fill, d::kOpaqueBlack);
    props.noFill = props.noSize = props.noFace = 1;
    d::SetFontPixels(&props, 10, context);
  }
  // No line and no fill unless shape properties follow; Chart_ReadSpPrLine starts from the same
  // state.
  legend->lineFill.lineStyle = 5;
  legend->lineFill.fill.kind = 1;
  if (const pugi::xml_node spPr = element.child("c:spPr")) {
    const int status = Chart_ReadSpPrLine(spPr, &legend->lineFill, context);
    if (status != 1) return status;
  }
  const pugi::xml_node pos = element.child("c:legendPos");
  if (!d::HasVal(pos)) {
    // A legend without a position goes to the right, the same code as "r" in the table below. An
    // unknown name leaves the position as it was.
    legend->position = 3;
  } else {
    static const struct {
      const char* name;
      int32_t position;
    } kPositions[] = {{"r", 3}, {"b", 0}, {"t", 2}, {"l", 4}, {"tr", 1}};
    for (const auto& p : kPositions)
      if (!std::strcmp(d::Val(pos), p.name)) legend->position = p.position;
  }
  if (const pugi::xml_node layout = element.child("c:layout")) Chart_ReadManualLayout(layout, &legend->layout);
  else legend->layout.automatic = 1;
  int count = 0;
  for (pugi::xml_node e = element.child("c:legendEntry"); e; e = e.next_sibling("c:legendEntry")) ++count;
  if (!count) return 1;
  legend->entries = static_cast<ChartLegendEntry*>(ChartMem_Alloc(sizeof(ChartLegendEntry) * size_t(count)));
  if (!legend->entries) return -1;
  // As with the title's paragraphs, the count is set before the entries are read, so a failure
  // part way leaves the array and its length in step.
  legend->entryCount = count;
  int i = 0;
  for (pugi::xml_node e = element.child("c:legendEntry"); e; e = e.next_sibling("c:legendEntry"), ++i) {
    const int status = Chart_ReadLegendEntry(legend, e, &legend->entries[i], context);
    if (status != 1) return status;
  }
  return 1;
}

// Reads the parts common to all axes first, then those that only some kinds have. Most fields
// change only when their element is present, so the caller's starting values act as defaults.
int Chart_ReadAxis(ChartAxis* axis, ChartDrawContext* context, const pugi::xml_node& element,
                   double defaultSizePt) {
  namespace d = chart_element_detail;
  if (!axis || !element) return -13;
  const double s = d::Scale(context);
  // The comparison also sends a scale of NaN to the other branch, so the axis' scale is positive
  // afterwards. At a scale of 2 the ticks are 10 and 6 pixels long.
  if (s > 0) {
    axis->scale = s;
    axis->majorTickLength = d::RoundToInt(5 * s);
    axis->minorTickLength = d::RoundToInt(3 * s);
  } else {
    axis->scale = 1;
    axis->majorTickLength = 5;
    axis->minorTickLength = 3;
  }
  const char* name = element.name();
  // 1 is a date axis, 2 a series axis, 3 a value axis, and 0 a category axis or any other name.
  // The end of this method uses the kind to choose which elements to read.
  axis->kind = !std::strcmp(name, "c:dateAx") ? 1 : !std::strcmp(name, "c:serAx") ? 2 : !std::strcmp(name, "c:valAx") ? 3 : 0;
  if (const pugi::xml_attribute id = element.child("c:axId").attribute("val")) axis->axisId = id.as_uint();
  const char* pos = element.child("c:axPos").attribute("val").value();
  const int position = !std::strcmp(pos, "b") ? 1 : !std::strcmp(pos, "l") ? 2 : !std::strcmp(pos, "r") ? 3 : !std::strcmp(pos, "t") ? 4 : 0;
  if (position) {
    axis->position = position;
    axis->horizontal = position == 1 || position == 4;
  } else {
    // Without a usable position in the file the earlier one stands, and the direction is worked
    // out from it so that the two agree.
    axis->horizontal = axis->position == 1 || axis->position == 4;
  }
  if (const pugi::xml_attribute v = element.child("c:crossAx").attribute("val")) axis->crossAxisId = v.as_uint();
  const char* crosses = element.child("c:crosses").attribute("val").value();
  if (!std::strcmp(crosses, "autoZero")) axis->crosses = 0;
  else if (!std::strcmp(crosses, "max")) axis->crosses = 1;
  else if (!std::strcmp(crosses, "min")) axis->crosses = 2;
  if (const pugi::xml_node at = element.child("c:crossesAt")) {
    // Set by the element alone; one without a val crosses at 0.
    axis->crossesAtSet = 1;
    axis->crossesAt = at.attribute("val").as_double();
  }
  if (const pugi::xml_attribute v = element.child("c:delete").attribute("val")) axis->deleted = v.as_bool();
  static const struct {
    const char* name;
    int32_t divisor;
  } kUnits[] = {{"hundreds", 100},         {"thousands", 1000},          {"tenThousands", 10000},
                {"hundredThousands", 100000}, {"millions", 1000000},     {"tenMillions", 10000000},
                {"hundredMillions", 100000000}, {"billions", 1000000000}};
  const char* unit = element.child("c:dispUnits").child("c:builtInUnit").attribute("val").value();
  // The unit is kept as its divisor, so "thousands" becomes 1000. An unknown or missing name
  // leaves the field alone.
  for (const auto& u : kUnits)
    if (!std::strcmp(unit, u.name)) axis->displayUnit = u.divisor;
  if (const pugi::xml_node major = element.child("c:majorGridlines")) {
    // The element's presence is what asks for gridlines. Without shape properties they are grey
    // and one pixel wide.
    axis->hasMajorGridlines = 1;
    if (const pugi::xml_node spPr = major.child("c:spPr")) {
      const int status = Chart_ReadSpPrLine(spPr, &axis->majorGridlines, context);
      if (status != 1) return status;
    } else {
      axis->majorGridlines.lineStyle = 0;
      axis->majorGridlines.lineWidth = 1;
      axis->majorGridlines.lineColour = d::kAxisGrey;
    }
  }
  if (const pugi::xml_node tick = element.child("c:majorTickMark")) Chart_ReadTickMark(tick, &axis->majorTickMark);
  if (const pugi::xml_node minor = element.child("c:minorGridlines")) {
    axis->hasMinorGridlines = 1;
    if (const pugi::xml_node spPr = minor.child("c:spPr")) {
      const int status = Chart_ReadSpPrLine(spPr, &axis->minorGridlines, context);
      if (status != 1) return status;
    }
  }
  if (const pugi::xml_node tick = element.child("c:minorTickMark")) Chart_ReadTickMark(tick, &axis->minorTickMark);
  const pugi::xml_attribute code = element.child("c:numFmt").attribute("formatCode");
  // Has to come before the classification below, which reads the stored code. The axis takes
  // "General" when the file gives none.
  if (Chart_SetStr(&axis->formatCode, code ? code.value() : "General") != 1) return -1;
  NumFmt_Classify(axis->formatCode, &axis->formatClass);
  // A category axis whose format falls in one of these two classes is marked as holding dates,
  // although its element is not a date axis.
  if (axis->kind == 0 && (axis->formatClass == 4 || axis->formatClass == kNumFmtDateTime)) axis->categoryDates = 1;
  if (const pugi::xml_node scaling = element.child("c:scaling")) Chart_ReadScaling(axis, scaling);
  if (const pugi::xml_node spPr = element.child("c:spPr")) {
    const int status = Chart_ReadSpPrLine(spPr, &axis->line, context);
    if (status != 1) return status;
  } else {
    // An axis without shape properties still gets a line, in the same grey as the major gridlines.
    axis->line.lineStyle = 0;
    axis->line.lineWidth = 1;
    axis->line.lineColour = d::kAxisGrey;
  }
  // Writers that leave the element out mean labels next to the axis, as
  // other readers draw them; an axis without labels is asked for by "none".
  axis->tickLabelPos = 3;
  if (const pugi::xml_node pos2 = element.child("c:tickLblPos")) Chart_ReadTickLabelPos(axis, pos2);
  if (const pugi::xml_node titleElement = element.child("c:title")) {
    axis->title = ChartTitle_New();
    if (!axis->title) return -1;
    // No line and no fill to begin with, so a title without shape properties is drawn without a
    // frame.
    axis->title->lineFill.lineStyle = 5;
    axis->title->lineFill.fill.kind = 1;
    // The title already belongs to the axis here, so when reading fails it stays attached to the
    // axis and is not lost.
    const int status = Chart_ReadTitle(axis->title, titleElement, context, defaultSizePt);
    if (status != 1) return status;
    // Only axis titles placed by hand are drawn.
    if (axis->title->hasText && axis->title->layout.automatic) {
      ChartTitle_Delete(axis->title);
      // Cleared together with the deletion so that nothing later reaches the freed title through
      // the axis.
      axis->title = nullptr;
    }
  }
  ChartRunProps& props = axis->textProps.runProps;
  if (const pugi::xml_node txPr = element.child("c:txPr")) {
    const int status = Chart_ReadTextProps(txPr, &axis->textProps, context);
    if (status != 1) return status;
    // Labels whose properties give a face and size but no fill are black,
    // as the legend's are, not transparent.
    if (props.noFill) d::SetSolid(&props.fill, d::kOpaqueBlack);
  }
  // Face and size are only useful together, so if either is missing both are replaced, and the
  // colour with them. This covers an axis without text properties as well as one whose properties
  // give just one of the two.
  if (!props.font.faceName[0] || props.font.height == 0) {
    d::SetSolid(&props.fill, d::kOpaqueBlack);
    // Rounds before scaling, unlike SetFontPixels. At 96 dpi and a scale of 1.5, 10 points are
    // 13.33, rounded to 13, and give 19.5 pixels, not 20.
    const double pixels = double(d::RoundToInt(d::Dpi(context) * defaultSizePt / 72)) * axis->scale;
    props.font.height = pixels;
    props.font.logHeight = -d::RoundToInt(pixels);
    d::SetFace(&props, "Calibri");
  }
  // Read for value axes only; on the others the field keeps its earlier value.
  if (axis->kind == 3) {
    const char* between = element.child("c:crossBetween").attribute("val").value();
    if (!std::strcmp(between, "between")) axis->crossBetween = 0;
    else if (!std::strcmp(between, "midCat")) axis->crossBetween = 1;
  }
  // Date and value axes have units in their own measure, while category and series axes count in
  // whole items through the skips below.
  if (axis->kind == 1 || axis->kind == 3) {
    if (const pugi::xml_attribute v = element.child("c:majorUnit").attribute("val")) axis->majorUnit = v.as_double();
    if (const pugi::xml_attribute v = element.child("c:minorUnit").attribute("val")) axis->minorUnit = v.as_double();
  }
  if (axis->kind == 0 || axis->kind == 1)
    if (const pugi::xml_attribute v = element.child("c:lblOffset").attribute("val")) axis->labelOffset = v.as_int();
  // Skips below 1 are raised to 1, so the step from one label or tick to the next is positive.
  if (axis->kind == 0 || axis->kind == 2) {
    if (const pugi::xml_attribute v = element.child("c:tickLblSkip").attribute("val"))
      axis->tickLabelSkip = v.as_int() < 1 ? 1 : v.as_int();
    if (const pugi::xml_attribute v = element.child("c:tickMarkSkip").attribute("val"))
      axis->tickMarkSkip = v.as_int() < 1 ? 1 : v.as_int();
  }
  // An unknown or missing unit name leaves the base unit as it was.
  if (axis->kind == 1) {
    const char* unitName = element.child("c:baseTimeUnit").attribute("val").value();
    if (!std::strcmp(unitName, "days")) axis->baseTimeUnit = 0;
    else if (!std::strcmp(unitName, "months")) axis->baseTimeUnit = 1;
    else if (!std::strcmp(unitName, "years")) axis->baseTimeUnit = 2;
  }
  return 1;
}
