// Text-body layout: paragraphs, runs, fields and breaks of a txBody turned
// into lines of measured runs inside the text rectangle.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "DrawText.h"
#include "OfficeUtf8Text.h"
#include "PendingPptxTextStyles.h"
#include "Pptx.h"
#include "PptxText.h"
#include "PptxView.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

std::atomic<time_t (*)()> g_clock{nullptr};

constexpr int32_t kInitialRunCapacity = 16;
// Pixel lengths beyond this are no slide's: clamped so sums stay finite.
constexpr double kMaxPixels = 1.0e7;

double Clamp(double v) { return std::isfinite(v) ? std::max(-kMaxPixels, std::min(kMaxPixels, v)) : 0.0; }

double EmuText(const char* text, double dpi) {
  if (!text) return 0;
  const double v = std::strtod(text, nullptr);
  return Clamp(std::isfinite(v) ? static_cast<double>(static_cast<int64_t>(Clamp(v * 1e-6) * 1e6)) * dpi / 914400.0
                                : 0.0);
}

// Hundredths of a point in a spcPts element's val: whole points, in pixels.
double PointsOf(pugi::xml_node spcPts, double dpi) {
  const double v = std::strtod(Xml_AttributeNoCase(spcPts, "val").value(), nullptr);
  if (!std::isfinite(v)) return 0;
  return Clamp(std::trunc(Clamp(v) / 100.0) * dpi / 72.0);
}

bool IsSymbolChar(const char* text, int32_t remaining) {
  if (remaining < 3) return false;
  const auto lead = static_cast<uint8_t>(text[0]);
  if ((lead & 0xF0) != 0xE0) return false;
  const uint32_t code = DocxUtf8Decode(text, 3);
  return code >= 0xF020 && code <= 0xF0FF;
}

int32_t CharCount(const char* text, int32_t length) {
  int32_t count = 0;
  for (int32_t at = 0; at < length; at += Pptx_Utf8CharLength(text + at, length - at)) ++count;
  return count;
}

TextLine* LinesOf(TextBodyLayout* layout) { return static_cast<TextLine*>(layout->lines); }

// Running sums of line tops, added to as each line is finished (while it is
// still in the cache), not in a later pass over every line of the body.
struct LineSumsBuilder {
  std::vector<double> heights{0.0}, befores{0.0};
  void Add(const TextLine* line, int32_t index) {
    double height, before;
    PptxText_LineSumTerms(line, index, &height, &before);
    heights.push_back(heights.back() + height);
    befores.push_back(befores.back() + before);
  }
};

// The line above is finished once a line follows it.
TextLine* AppendLine(TextBodyLayout* layout, LineSumsBuilder* sums) {
  if (layout->lineCount > 0) sums->Add(&LinesOf(layout)[layout->lineCount - 1], layout->lineCount - 1);
  if (layout->lineCount >= layout->lineCapacity) {
    const int32_t capacity = layout->lineCapacity < 4 ? 4 : layout->lineCapacity * 2;
    void* grown = V_LocalRealloc(layout->lines, static_cast<size_t>(capacity) * sizeof(TextLine), VK_SRC);
    if (!grown) return nullptr;
    layout->lines = grown;
    layout->lineCapacity = capacity;
  }
  TextLine* line = &LinesOf(layout)[layout->lineCount++];
  std::memset(line, 0, sizeof *line);
  line->spacingFactor = 1.0;
  return line;
}

TextRun* AppendRun(TextBodyLayout* layout, TextLine* line, int32_t capacity) {
  if (line->runCount >= line->runCapacity) {
    // Most lines hold one run: its array is a small piece of the run store.
    const int32_t grow = line->runCapacity < 1 ? 1 : line->runCapacity * 2;
    void* grown = PptxText_StoreGrow(layout, line->runs, static_cast<size_t>(line->runCapacity) * sizeof(TextRun),
                                     static_cast<size_t>(grow) * sizeof(TextRun));
    if (!grown) return nullptr;
    line->runs = static_cast<TextRun*>(grown);
    line->runCapacity = grow;
  }
  TextRun* run = &line->runs[line->runCount];
  std::memset(run, 0, sizeof *run);
  if (capacity < 1) capacity = 1;
  capacity = (capacity + 7) & ~7;
  run->text = static_cast<char*>(PptxText_StoreGrow(layout, nullptr, 0, static_cast<size_t>(capacity)));
  if (!run->text) return nullptr;
  run->text[0] = 0;
  run->capacity = capacity;
  ++line->runCount;
  return run;
}

// Appends bytes to a run's text, growing it; false when memory runs out.
bool RunAppend(TextBodyLayout* layout, TextRun* run, const char* bytes, int32_t length) {
  // The kept length, not strlen: a run gathering many words stays linear.
  if (run->used <= 0 || run->text[run->used] != 0) run->used = static_cast<int32_t>(std::strlen(run->text));
  const size_t used = static_cast<size_t>(run->used);
  const size_t needed = used + static_cast<size_t>(length) + 1;
  if (needed > static_cast<size_t>(run->capacity)) {
    // The run being filled is mostly the store's last block: it grows in
    // place, so no reserve is needed.
    size_t capacity = (needed + 7) & ~static_cast<size_t>(7);
    if (capacity > INT32_MAX) return false;
    void* grown = PptxText_StoreGrow(layout, run->text, static_cast<size_t>(run->capacity), capacity);
    if (!grown) return false;
    run->text = static_cast<char*>(grown);
    run->capacity = static_cast<int32_t>(capacity);
  }
  std::memcpy(run->text + used, bytes, static_cast<size_t>(length));
  run->text[used + length] = 0;
  run->used = static_cast<int32_t>(used + length);
  return true;
}

struct Body {
  PptxView* view;
  vkdrw::Engine* engine;   // the one handed in
  vkdrw::Engine* measure;  // the view's measuring engine, else the one handed in
  TextBodyLayout* layout;
  pugi::xml_node shapeElement, body, bodyPr;
  pugi::xml_node listStyle;  // found once: a body may hold 10^5 paragraphs
  const PptxShape* shape;
  const void* cellDefaults;
  int32_t inTable;
  double dpiX, dpiY;
  double lineStart, lineEnd, tolerance, defaultTab, reduction;
  bool wrap;
  bool hasFontScale;
  double fontScale;

  // The paragraph.
  ParagraphProperties pp;
  double firstOffset, nextOffset;
  double spaceBefore;
  bool beforeByPercent;
  double beforePercent;
  double spacingFactor;
  bool bulleted, bulletOnLine, hangs;
  int32_t bulletLine;
  bool runPlaced;
  bool emptyRunLeft;  // a break left an empty run for the next text
  double x;
  pugi::xml_node rPr;
  bool haveLast;
  RunProperties lastProps;
  int32_t lastTextLength;
  double tabInterval;
  double marLPixels;
  bool hasMarL;
  std::vector<double> tabPos, tabMax;  // stops in document order, running maximum

  // The run being placed.
  RunProperties props;
  double letterSpacing;
  double spaceWidth;

  // The font measured last, kept while the same description is measured
  // again: a long body measures thousands of pieces in one or two fonts.
  vkdrw::Font* measureFont = nullptr;
  DrawFontDesc measureDesc{};

  LineSumsBuilder sums;

  TextLine* Line() { return &LinesOf(layout)[layout->lineCount - 1]; }
  ~Body() {
    if (measureFont) measure->DisposeObject(measureFont);
  }
};

// As PptxView_MeasureRunText measures, with the font made once per
// description rather than once per piece.
double Measure(Body& b, const char* text, int32_t length, const DrawFontDesc* font) {
  double width = 0;
  if (!b.measure || !text || length <= 0 || !font || std::memchr(text, '\t', static_cast<size_t>(length))) {
    PptxView_MeasureRunText(b.measure, text, length, font, &width, 0);
    return width;
  }
  if (!b.measureFont || !DrawObjs_SameFontDesc(b.measureDesc, *font)) {
    if (b.measureFont) b.measure->DisposeObject(b.measureFont);
    b.measureFont = DrawObjs_CreateFont(b.measure, *font);
    b.measureDesc = *font;
    if (!b.measureFont) return 0;
  }
  const int32_t n = static_cast<int32_t>(strnlen(text, static_cast<size_t>(length)));
  double size[2] = {0, 0};
  if (b.measure->MeasureString(text, n, b.measureFont, size) == 1) return size[0];
  DrawTextSize estimate{};
  DrawObjs_EstimateTextSize(n, font, &estimate);
  return estimate.width;
}

// Percentage spacing on slides is a fraction of the text's size, as
// LibreOffice and the format's definition take it (a line without text yet
// takes its height as 1.2 sizes); in table cells, of the line's height.
double PercentBase(const Body& b, const TextLine* line) {
  if (b.view && b.view->tableText) return line->height;
  return line->textSize > 0 ? line->textSize : line->height / 1.2;
}

void RecomputeBefore(Body& b) {
  if (!b.beforeByPercent) return;
  b.spaceBefore = Clamp(b.beforePercent * PercentBase(b, b.Line()));
  b.Line()->spaceBefore = b.spaceBefore;
}

void SetSpaceAfter(Body& b) {
  TextLine* line = b.Line();
  const pugi::xml_node spcAft = b.pp.spcAft;
  const pugi::xml_node pts = Xml_ChildByLocalName(spcAft, "spcPts");
  const pugi::xml_node pct = Xml_ChildByLocalName(spcAft, "spcPct");
  if (pts) line->spaceAfter = PointsOf(pts, b.dpiY);
  else if (pct) line->spaceAfter = Clamp(Pptx_ParseNumber(Xml_AttributeNoCase(pct, "val").value()) * PercentBase(b, line));
  line->paragraphEnd = 1;
}

// A run's first text bytes: it is the store's last piece, so it grows in
// place to what its text needs, and a long run broken over many lines does
// not hold a copy of all of it.
int32_t BodyCapacity(int32_t textLength) { return textLength > 0 && textLength < 64 ? textLength + 1 : 64; }

// A run with the current properties for the text that follows.
TextRun* NewTextRun(Body& b, TextLine* line) {
  TextRun* run = AppendRun(b.layout, line, kInitialRunCapacity);
  if (!run) return nullptr;
  run->props = TextRunStyleOf(b.props);
  run->font = b.props.font;
  run->colour = b.props.fill.color;
  return run;
}

TextRun* CurrentTextRun(Body& b) {
  TextLine* line = b.Line();
  if (line->runCount > 0) {
    TextRun* last = &line->runs[line->runCount - 1];
    if (!last->isTabGap && !last->isBullet) return last;
  }
  return NewTextRun(b, line);
}

void FinishRun(Body& b, TextRun* run) {
  if (!run || run->isTabGap || run->isBullet) return;
  const int32_t length = static_cast<int32_t>(std::strlen(run->text));
  run->width = Measure(b, run->text, length, &run->font) + b.letterSpacing * CharCount(run->text, length);
}

double SumOfRuns(const TextLine* line) {
  double sum = 0;
  for (int32_t i = 0; i < line->runCount; ++i) sum += line->runs[i].width;
  return sum;
}

bool AddBullet(Body& b, TextLine* line) {
  TextRun* bullet = NewTextRun(b, line);
  if (!bullet) return false;
  PptxView_MakeBulletRun(b.view, b.engine, &b.pp, line, bullet, bullet->capacity, b.firstOffset, &b.props, &b.x);
  bullet->isBullet = 1;
  b.bulletOnLine = true;
  b.bulletLine = b.layout->lineCount - 1;
  line->afterBulletX = b.x;
  return true;
}

// Wrapping, tab overflow and long words: the line ends at xEnd and the
// text goes on in a new run of a new line.
bool NewLineWrap(Body& b, double xEnd) {
  TextLine* old = b.Line();
  FinishRun(b, old->runCount > 0 ? &old->runs[old->runCount - 1] : nullptr);
  old->width = std::trunc(Clamp(xEnd - (b.lineStart + old->xOffset)));
  const int32_t alignment = old->alignment;
  const bool onBullet = b.bulletOnLine || b.hangs;
  TextLine* line = AppendLine(b.layout, &b.sums);
  if (!line) return false;
  line->alignment = alignment;
  line->continuation = 1;
  line->xOffset = b.nextOffset;
  line->spacingFactor = b.spacingFactor;
  line->spaceBefore = b.spaceBefore;
  if (onBullet) {
    line->hangsOnBullet = 1;
    line->bulletLine = b.bulletLine;
    b.x = LinesOf(b.layout)[b.bulletLine].afterBulletX;
    b.hangs = true;
  } else {
    b.x = b.lineStart + b.nextOffset;
  }
  b.bulletOnLine = false;
  PptxView_UpdateLineMetrics(b.view, line, &b.pp, &b.props.font);
  return NewTextRun(b, line) != nullptr;
}

// Line feed, vertical tab, carriage return and a:br: a line that the line
// drawers treat as a paragraph's first (continuation 0) or not.
bool NewLineBreak(Body& b, int32_t continuation, bool bullet) {
  TextLine* old = b.Line();
  FinishRun(b, old->runCount > 0 ? &old->runs[old->runCount - 1] : nullptr);
  old->width = std::trunc(Clamp(b.x - b.lineStart));
  const int32_t alignment = old->alignment;
  TextLine* line = AppendLine(b.layout, &b.sums);
  if (!line) return false;
  line->alignment = alignment;
  line->continuation = continuation;
  line->xOffset = b.nextOffset;
  line->spacingFactor = b.spacingFactor;
  line->spaceBefore = b.spaceBefore;
  b.x = b.lineStart + b.nextOffset;
  b.bulletOnLine = false;
  b.hangs = false;
  PptxView_UpdateLineMetrics(b.view, line, &b.pp, &b.props.font);
  if (bullet && !AddBullet(b, line)) return false;
  return NewTextRun(b, line) != nullptr;
}

// Where a word may end: half a tolerance past the line end, none with a
// bullet on the line.
double Limit(const Body& b) { return b.lineEnd + (b.bulletOnLine ? 0.0 : b.tolerance * 0.5); }

double WordWidth(Body& b, const char* text, int32_t length) {
  return Measure(b, text, length, &b.props.font) + b.letterSpacing * CharCount(text, length);
}

// A piece far longer than a line is judged by its first characters: once
// they pass, the whole is not measured (a word of 10^5 characters is then
// measured a line at a time, never whole). Widths only grow with the text.
constexpr int32_t kJudgedPrefix = 256;
template <typename Passes>
bool PrefixPasses(Body& b, const char* text, int32_t length, Passes passes) {
  if (length <= kJudgedPrefix) return false;
  int32_t cut = 0;
  while (cut < kJudgedPrefix && cut < length) cut += Pptx_Utf8CharLength(text + cut, length - cut);
  return cut < length && passes(WordWidth(b, text, cut));
}

// Whether the word passes the limit from the pen; its width when not.
bool Overflows(Body& b, const char* word, int32_t length, double* width) {
  const auto passes = [&](double w) { return b.x + w > Limit(b); };
  if (PrefixPasses(b, word, length, passes)) return true;
  *width = WordWidth(b, word, length);
  return passes(*width);
}

// The first prefix of two or more characters that passes the limit, found by
// doubling then halving: a word is measured O(log n) times per line, not
// once per character.
int32_t FittingBytes(Body& b, const char* text, int32_t length) {
  std::vector<int32_t> ends;  // byte end of each character
  ends.reserve(64);
  auto endOf = [&](size_t chars) -> int32_t {
    while (ends.size() < chars) {
      const int32_t at = ends.empty() ? 0 : ends.back();
      if (at >= length) return -1;
      ends.push_back(at + Pptx_Utf8CharLength(text + at, length - at));
    }
    return ends[chars - 1];
  };
  auto passes = [&](int32_t bytes) { return b.x + WordWidth(b, text, bytes) > Limit(b); };
  size_t low = 1, high = 2;  // low fits (or is the one character that must stay)
  for (;;) {
    const int32_t end = endOf(high);
    if (end < 0) {
      if (!passes(length)) return length;  // the rest fits
      high = ends.size();
      break;
    }
    if (passes(end)) break;
    low = high;
    high *= 2;
  }
  if (high <= low) return endOf(low);
  while (high - low > 1) {
    const size_t mid = (low + high) / 2;
    if (passes(endOf(mid))) high = mid;
    else low = mid;
  }
  return endOf(low);
}

// The pending word at the end of a run's text, split at character
// boundaries when it is longer than the room left.
bool PlaceLastWord(Body& b, TextRun** run, const char* word, int32_t length) {
  if (length <= 0) return true;
  double width = 0;
  if (!b.wrap || !Overflows(b, word, length, &width)) {
    if (!b.wrap) width = WordWidth(b, word, length);
    b.x += width;
    return RunAppend(b.layout, *run, word, length);
  }
  const bool runHasText = (*run)->text[0] != 0;
  const double textStart = b.lineStart + b.Line()->xOffset;
  if (b.x > textStart + 0.5 && (runHasText || !DocxHasEastAsianText(word, length))) {
    if (!NewLineWrap(b, b.x)) return false;
    *run = CurrentTextRun(b);
    if (!*run) return false;
  }
  // Only what fits on each line is measured, never the whole rest again.
  while (length > 0) {
    const int32_t keep = FittingBytes(b, word, length);
    if (keep >= length) {
      b.x += WordWidth(b, word, length);
      return RunAppend(b.layout, *run, word, length);
    }
    if (!RunAppend(b.layout, *run, word, keep)) return false;
    const double kept = WordWidth(b, word, keep);
    if (!NewLineWrap(b, b.x + kept)) return false;
    *run = CurrentTextRun(b);
    if (!*run) return false;
    word += keep;
    length -= keep;
  }
  return true;
}

double TabAdvance(const Body& b) {
  const double used = b.x - b.lineStart;
  // The first stop in document order beyond used: the running maximum is
  // sorted, so the first index whose maximum passes used is that stop.
  const auto it = std::upper_bound(b.tabMax.begin(), b.tabMax.end(), used + 0.1);
  if (it != b.tabMax.end()) return b.tabPos[static_cast<size_t>(it - b.tabMax.begin())] - used;
  if (b.hasMarL && b.marLPixels != 0 && std::trunc(b.marLPixels) > used) return b.marLPixels - used;
  const double n = std::ceil((1 + used) / b.tabInterval);
  return std::max(0.0, n * b.tabInterval - used);
}

// Breaking procedure of one run's text. Run pointers do not outlive an
// append to the line: the current run is asked for again each time.
int BreakRun(Body& b, const char* text, int32_t length) {
  TextRun* run = CurrentTextRun(b);
  if (!run) return VK_ERR_NO_MEMORY;
  const bool symbols = b.props.symbolFace[0] != 0;
  int32_t wordStart = -1;
  auto placeWord = [&](int32_t end) -> bool {
    if (wordStart < 0) return true;
    const int32_t wordLength = end - wordStart;
    const char* word = text + wordStart;
    wordStart = -1;
    double width = 0;
    bool over = b.wrap ? Overflows(b, word, wordLength, &width) : (width = WordWidth(b, word, wordLength), false);
    if (over && b.x > b.lineStart + b.Line()->xOffset + 0.5) {
      if (!NewLineWrap(b, b.x)) return false;
      over = Overflows(b, word, wordLength, &width);
    }
    run = CurrentTextRun(b);
    if (!run) return false;
    if (over) return PlaceLastWord(b, &run, word, wordLength);
    b.x += width;
    return RunAppend(b.layout, run, word, wordLength);
  };
  int32_t at = 0;
  while (at < length) {
    const char c = text[at];
    if (symbols && IsSymbolChar(text + at, length - at)) {
      if (!placeWord(at)) return VK_ERR_NO_MEMORY;
      FinishRun(b, CurrentTextRun(b));
      TextLine* line = b.Line();
      const int taken = PptxView_SplitSymbolRun(b.view, b.layout, &line, text, &at, length, &b.x, &b.props,
                                                b.letterSpacing);
      if (taken < 0) return VK_ERR_NO_MEMORY;
      continue;
    }
    if (c == '\n' || c == '\v' || c == '\r') {
      if (!placeWord(at)) return VK_ERR_NO_MEMORY;
      if (c == '\r') SetSpaceAfter(b);
      const bool bullet = b.bulleted && at + 1 < length;
      if (!NewLineBreak(b, 0, bullet)) return VK_ERR_NO_MEMORY;
      ++at;
      continue;
    }
    if (c == ' ' || c == '-') {
      if (!placeWord(at)) return VK_ERR_NO_MEMORY;
      b.x += c == ' ' ? b.spaceWidth : WordWidth(b, "-", 1);
      run = CurrentTextRun(b);
      if (!run || !RunAppend(b.layout, run, &c, 1)) return VK_ERR_NO_MEMORY;
      ++at;
      continue;
    }
    if (c == '\t') {
      if (!placeWord(at)) return VK_ERR_NO_MEMORY;
      double advance = TabAdvance(b);
      TextLine* line = b.Line();
      if (line->runCount > 0 && line->runs[line->runCount - 1].text[0]) FinishRun(b, &line->runs[line->runCount - 1]);
      if (b.wrap && b.x + advance >= b.lineEnd && b.x > b.lineStart + line->xOffset + 0.5) {
        if (!NewLineWrap(b, b.x)) return VK_ERR_NO_MEMORY;
        advance = TabAdvance(b);
        line = b.Line();
      }
      b.x += advance;
      TextRun* gap = AppendRun(b.layout, line, 1);
      if (!gap) return VK_ERR_NO_MEMORY;
      gap->props = TextRunStyleOf(b.props);
      gap->font = b.props.font;
      gap->colour = b.props.fill.color;
      gap->isTabGap = 1;
      gap->width = advance;
      ++at;
      // The text after the tab gets its run when it comes (CurrentTextRun).
      continue;
    }
    if (wordStart < 0) wordStart = at;
    at += Pptx_Utf8CharLength(text + at, length - at);
  }
  if (wordStart >= 0) {
    const int32_t start = wordStart;
    wordStart = -1;
    run = CurrentTextRun(b);
    if (!run || !PlaceLastWord(b, &run, text + start, length - start)) return VK_ERR_NO_MEMORY;
  }
  TextLine* last = b.Line();
  FinishRun(b, last->runCount ? &last->runs[last->runCount - 1] : nullptr);
  last->width = SumOfRuns(last);
  return VK_SUCCESS;
}

void ApplyFontScale(Body& b, DrawFontDesc* font) {
  if (!b.hasFontScale) return;
  b.layout->fontScale = b.fontScale;
  font->height *= b.fontScale;
  font->logHeight = -static_cast<int32_t>(std::ceil(std::fabs(font->logHeight * b.fontScale)));
}

void Defaults18(Body& b, DrawFontDesc* font) {
  if (font->logHeight != 0) return;
  font->height = b.dpiY * 18 / 72;
  font->logHeight = -static_cast<int32_t>(font->height + 0.5);
}

void ReadRun(Body& b) {
  RunProperties& p = b.props;
  if (!b.view->diagramFlag) PptxView_InheritRunProperties(b.view, b.shapeElement, &p);
  else std::memset(&p, 0, sizeof p);
  if (b.rPr) {
    if (b.shape) {
      if (b.shape->styleTextColor) p.fill.color = b.shape->styleTextColor;
      if (b.shape->styleTypeface[0]) {
        std::memset(p.font.faceName, 0, sizeof p.font.faceName);
        std::strncpy(p.font.faceName, b.shape->styleTypeface, sizeof p.font.faceName - 1);
      }
    }
    PptxView_ReadRunProperties(b.view, b.rPr, &p);
  }
}

// Places one run or field text (steps of placing a run).
int PlaceRun(Body& b, const char* source) {
  ReadRun(b);
  RunProperties& p = b.props;
  if (b.inTable && b.cellDefaults && b.rPr && !Xml_ChildByLocalName(b.rPr, "solidFill")) {
    uint32_t colour = 0;
    int32_t bold = 0;
    if (PptxView_CellTextDefaults(b.cellDefaults, &colour, &bold)) {
      p.fill.color = colour;
      p.outline.color = colour;
      if (bold) p.font.weight = 700;
    }
  }
  if (!p.font.faceName[0]) std::strcpy(p.font.faceName, "Calibri");
  ApplyFontScale(b, &p.font);
  Defaults18(b, &p.font);
  const int32_t length = source ? static_cast<int32_t>(std::strlen(source)) : 0;
  TextLine* line = b.Line();
  TextRun* run = nullptr;
  if (!b.runPlaced) {
    line->height = 0;
    if (b.firstOffset < 0) b.firstOffset = 0;
    line->xOffset = b.firstOffset;
    b.x = b.lineStart + b.firstOffset;
  }
  if (b.emptyRunLeft && line->runCount > 0) {
    run = &line->runs[line->runCount - 1];
    run->props = TextRunStyleOf(p);
    run->font = p.font;
    run->colour = p.fill.color;
    b.emptyRunLeft = false;
  } else {
    if (!b.runPlaced && b.bulleted && !AddBullet(b, line)) return VK_ERR_NO_MEMORY;
    run = AppendRun(b.layout, line, BodyCapacity(length));
    if (!run) return VK_ERR_NO_MEMORY;
    run->props = TextRunStyleOf(p);
    run->font = p.font;
    run->colour = p.fill.color;
  }
  b.runPlaced = true;

  // Case: small capitals are shown as capitals, the text itself kept. Only
  // then is the text copied: a long run is read where it is.
  std::string upper;
  const char* work = source ? source : "";
  if (p.capsMode == 1 || p.capsMode == 2 ||
      (b.rPr && (Pptx_EqualsNoCaseSafe(Xml_AttributeNoCase(b.rPr, "cap").value(), "all") ||
                 Pptx_EqualsNoCaseSafe(Xml_AttributeNoCase(b.rPr, "cap").value(), "small")))) {
    upper.assign(work, static_cast<size_t>(length));
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    work = upper.c_str();
  }

  const int32_t state = DrawObjs_SaveTextState(b.measure, &p.font);
  b.letterSpacing = std::trunc(static_cast<double>(p.spacing / 100) * b.dpiX / 72.0);
  b.spaceWidth = Measure(b, "0 0", 3, &p.font) - Measure(b, "00", 2, &p.font);
  const auto overflows = [&](double w) { return b.wrap && b.lineEnd < std::trunc(b.x + w - b.tolerance * 0.5); };
  const bool longAndOver = PrefixPasses(b, work, length, overflows);
  const double width = longAndOver ? 0 : WordWidth(b, work, length);
  PptxView_UpdateLineMetrics(b.view, line, &b.pp, &p.font);
  RecomputeBefore(b);
  b.haveLast = true;
  b.lastProps = p;
  b.lastTextLength = length;
  const bool special = std::strpbrk(work, "\n\r\v\t") != nullptr || p.symbolFace[0] != 0;
  int status = VK_SUCCESS;
  if (longAndOver || overflows(width) || special) {
    status = BreakRun(b, work, length);
  } else {
    if (!RunAppend(b.layout, run, work, length)) status = VK_ERR_NO_MEMORY;
    run->width = width;
    b.x += width;
    line->width += width;
  }
  DrawObjs_RestoreTextState(b.measure, state, &p.font);
  return status;
}

int HardBreak(Body& b, pugi::xml_node br) {
  const pugi::xml_node rPr = Xml_ChildByLocalName(br, "rPr");
  if (rPr) b.rPr = rPr;
  if (!NewLineBreak(b, 1, false)) return VK_ERR_NO_MEMORY;
  TextLine* line = b.Line();
  // NewLineBreak gave the line its run; it takes the last run's look.
  TextRun* run = &line->runs[line->runCount - 1];
  RunProperties p = b.props;
  if (!b.view->diagramFlag) {
    ReadRun(b);
    p = b.props;
    if (!p.font.faceName[0]) std::strcpy(p.font.faceName, "Calibri");
    ApplyFontScale(b, &p.font);
    Defaults18(b, &p.font);
    const DrawFontDesc& font = b.haveLast ? b.lastProps.font : p.font;
    PptxView_UpdateLineMetrics(b.view, line, &b.pp, &font);
    RecomputeBefore(b);
  }
  const RunProperties& look = b.haveLast ? b.lastProps : p;
  run->props = TextRunStyleOf(look);
  run->font = look.font;
  run->colour = look.fill.color;
  if (b.bulleted && b.runPlaced) {
    // The line's own bullet goes before the empty run.
    line->runCount--;
    TextRun saved = *run;
    // Texts belong to the run store: the one left unused goes with it.
    if (!AddBullet(b, line)) return VK_ERR_NO_MEMORY;
    TextRun* again = AppendRun(b.layout, line, 1);
    if (!again) return VK_ERR_NO_MEMORY;
    *again = saved;
  }
  b.emptyRunLeft = true;
  return VK_SUCCESS;
}

void EndParagraphMark(Body& b, pugi::xml_node mark) {
  if (b.runPlaced) return;
  RunProperties p{};
  if (!b.view->diagramFlag) PptxView_InheritRunProperties(b.view, b.shapeElement, &p);
  const pugi::xml_attribute sz = Xml_AttributeNoCase(mark, "sz");
  if (sz) {
    const double v = std::strtod(sz.value(), nullptr);
    if (std::isfinite(v) && v >= 0 && v <= 400000) {
      p.font.height = v / 100.0 * b.dpiY / 72.0;
      p.font.logHeight = -static_cast<int32_t>(p.font.height + 0.5);
    }
  }
  ApplyFontScale(b, &p.font);
  PptxView_UpdateLineMetrics(b.view, b.Line(), &b.pp, &p.font);
  RecomputeBefore(b);
}

void FieldText(Body& b, pugi::xml_node field, std::string* out) {
  const char* type = Xml_AttributeNoCase(field, "type").value();
  static const struct {
    const char* type;
    const char* format;
  } kFormats[] = {{"datetime1", "%m/%d/%Y"},        {"datetime2", "%A, %B %d, %Y"},
                  {"datetime3", "%d %B, %Y"},       {"datetime4", "%B %d, %Y"},
                  {"datetime5", "%d-%b-%y"},        {"datetime6", "%B %y"},
                  {"datetime7", "%B-%y"},           {"datetime8", "%m/%d/%Y %I:%M %p"},
                  {"datetime9", "%m/%d/%Y %I:%M:%S %p"}, {"datetime10", "%H:%M"},
                  {"datetime11", "%H:%M:%S"},       {"datetime12", "%I:%M %p"},
                  {"datetime13", "%I:%M:%S %p"}};
  char buffer[256] = {};
  time_t (*clock)() = g_clock.load();
  const time_t now = clock ? clock() : std::time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  for (const auto& entry : kFormats)
    if (Pptx_EqualsNoCaseSafe(type, entry.type)) std::strftime(buffer, sizeof buffer, entry.format, &local);
  if (Pptx_EqualsNoCaseSafe(type, "slidenum")) {
    // The slide's own place in the list: hidden slides left out still count.
    const PptxPartRecord* slide = b.view->currentSlide;
    const int32_t position = slide && slide->listPosition > 0 ? slide->listPosition : b.view->pageNumber;
    const int64_t first = b.view->presentation ? b.view->presentation->firstSlideNum : 1;
    std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(position + first - 1));
  }
  if (buffer[0]) *out = buffer;
  else *out = Xml_ChildByLocalName(field, "t").text().get();
}

bool HasText(pugi::xml_node body) {
  // Depth first without recursion; the first non-empty a:t ends the search.
  for (pugi::xml_node node = body.first_child(); node;) {
    if ((node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) && node.value()[0] &&
        std::strcmp(Xml_LocalName(node.parent().name()), "t") == 0)
      return true;
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && !node.next_sibling() && node != body) node = node.parent();
    if (!node || node == body) break;
    node = node.next_sibling();
  }
  return false;
}

void SetUpTabs(Body& b) {
  b.tabInterval = b.defaultTab;
  if (b.pp.defTabSz) {
    const double interval = EmuText(b.pp.defTabSz, b.dpiX);
    // A non-positive or sub-pixel interval would divide by zero or make
    // numberless stops: the default interval stands.
    if (interval >= 1) b.tabInterval = interval;
  }
  b.hasMarL = b.pp.marL != nullptr;
  b.marLPixels = b.hasMarL ? EmuText(b.pp.marL, b.dpiX) : 0;
  b.tabPos.clear();
  b.tabMax.clear();
  double running = -1e300;
  for (pugi::xml_node tab = b.pp.tabLst.child("a:tab"); tab; tab = tab.next_sibling("a:tab")) {
    const double pos = EmuText(Xml_AttributeNoCase(tab, "pos").value(), b.dpiX);
    running = std::max(running, pos);
    b.tabPos.push_back(pos);
    b.tabMax.push_back(running);
  }
}

int Paragraph(Body& b, pugi::xml_node paragraph) {
  std::memset(static_cast<void*>(&b.pp), 0, sizeof b.pp);
  struct Free {
    ParagraphProperties* pp;
    ~Free() { ParagraphProperties_Free(pp); }
  } release{&b.pp};
  const pugi::xml_node pPr = Xml_ChildByLocalName(paragraph, "pPr");
  const pugi::xml_attribute lvl = Xml_AttributeNoCase(pPr, "lvl");
  int32_t level = lvl ? static_cast<int32_t>(std::strtol(lvl.value(), nullptr, 10)) + 1 : 1;
  if (level < 1 || level > 9) level = level < 1 ? 1 : 9;
  b.view->paragraphLevel = level;
  if (!b.view->diagramFlag) PptxView_InheritParagraphProperties(b.view, b.shapeElement, &b.pp);
  char levelName[16];
  std::snprintf(levelName, sizeof levelName, "a:lvl%dpPr", level);
  b.pp.Merge(b.listStyle.child(levelName));
  b.pp.Merge(pPr);

  const double indent = EmuText(b.pp.indent, b.dpiX);
  if (b.pp.marL) {
    const double marL = EmuText(b.pp.marL, b.dpiX);
    b.firstOffset = indent + marL;
    b.nextOffset = marL;
  } else {
    b.firstOffset = indent;
    b.nextOffset = std::fabs(indent) * level * 0.5;
  }
  if (b.layout->lineCount > 0 && b.Line()->width == 0) b.Line()->width = std::trunc(Clamp(b.x - b.lineStart));
  TextLine* line = AppendLine(b.layout, &b.sums);
  if (!line) return VK_ERR_NO_MEMORY;
  line->xOffset = b.firstOffset;
  b.spacingFactor = 1 - b.reduction;
  line->spacingFactor = b.spacingFactor;
  line->alignment = Pptx_EqualsNoCaseSafe(b.pp.algn, "ctr") ? 1 : Pptx_EqualsNoCaseSafe(b.pp.algn, "r") ? 2 : 0;
  const pugi::xml_attribute anchor = Xml_AttributeNoCase(b.bodyPr, "anchor");
  if (anchor) b.layout->anchor = std::strcmp(anchor.value(), "b") == 0 ? 2 : std::strcmp(anchor.value(), "ctr") == 0;
  else if (b.shape) b.layout->anchor = b.shape->anchor;
  const pugi::xml_node pct = b.pp.lnSpc.child("a:spcPct");
  if (pct) {
    b.spacingFactor = Pptx_ParseNumber(Xml_AttributeNoCase(pct, "val").value()) - b.reduction;
    line->spacingFactor = b.spacingFactor;
  }
  b.spaceBefore = 0;
  b.beforeByPercent = false;
  const pugi::xml_node beforePts = Xml_ChildByLocalName(b.pp.spcBef, "spcPts");
  const pugi::xml_node beforePct = Xml_ChildByLocalName(b.pp.spcBef, "spcPct");
  if (beforePts) {
    b.spaceBefore = PointsOf(beforePts, b.dpiY);
  } else if (beforePct) {
    b.beforeByPercent = true;
    b.beforePercent = Pptx_ParseNumber(Xml_AttributeNoCase(beforePct, "val").value());
    b.spaceBefore = Clamp(b.beforePercent * PercentBase(b, line));
  }
  line->spaceBefore = b.spaceBefore;
  SetUpTabs(b);
  b.bulleted = ParagraphProperties::HasBullet(&b.pp) != 0;
  b.bulletOnLine = b.hangs = false;
  b.runPlaced = b.emptyRunLeft = false;
  b.x = b.lineStart + std::max(0.0, b.firstOffset);

  int status = VK_SUCCESS;
  for (pugi::xml_node child = paragraph.first_child(); child && status == VK_SUCCESS;
       child = child.next_sibling()) {
    const char* name = Xml_LocalName(child.name());
    if (std::strcmp(name, "r") == 0) {
      b.rPr = Xml_ChildByLocalName(child, "rPr");
      const char* text = Xml_ChildByLocalName(child, "t").text().get();
      ++b.view->masterRunIndex;
      if ((!text || !*text) && b.view->masterRuns && b.view->masterRunIndex >= 0 &&
          b.view->masterRunIndex < b.view->masterRunCount)
        text = b.view->masterRuns[b.view->masterRunIndex];
      status = PlaceRun(b, text);
    } else if (std::strcmp(name, "fld") == 0) {
      b.rPr = Xml_ChildByLocalName(child, "rPr");
      std::string text;
      FieldText(b, child, &text);
      status = PlaceRun(b, text.c_str());
    } else if (std::strcmp(name, "br") == 0) {
      status = HardBreak(b, child);
    } else if (std::strcmp(name, "endParaRPr") == 0) {
      EndParagraphMark(b, child);
    }
  }
  if (status != VK_SUCCESS) return status;
  if (!b.Line()->paragraphEnd) SetSpaceAfter(b);
  return VK_SUCCESS;
}

}  // namespace

void PptxText_SetClock(time_t (*clock)()) { g_clock.store(clock); }

namespace {

// A block of the run store; pieces are taken from its start upwards.
struct alignas(16) StoreBlock {
  StoreBlock* next;  // the one filled before
  size_t size, used;
};

constexpr size_t kFirstStoreBlock = 2048;
constexpr size_t kLargestStoreBlock = size_t{1} << 20;

char* DataOf(StoreBlock* block) { return reinterpret_cast<char*>(block + 1); }

}  // namespace

void* PptxText_StoreGrow(TextBodyLayout* layout, void* piece, size_t had, size_t want) {
  if (!layout || want > (SIZE_MAX >> 2)) return nullptr;
  had = (had + 7) & ~static_cast<size_t>(7);
  want = (want + 7) & ~static_cast<size_t>(7);
  if (piece && want <= had) return piece;
  auto* last = static_cast<StoreBlock*>(layout->runStore);
  if (piece && last && static_cast<char*>(piece) + had == DataOf(last) + last->used &&
      last->used - had + want <= last->size) {
    last->used += want - had;
    return piece;
  }
  if (!last || last->size - last->used < want) {
    size_t size = last ? std::min(kLargestStoreBlock, 2 * last->size) : kFirstStoreBlock;
    if (size < want) size = want;
    auto* block = static_cast<StoreBlock*>(V_LocalAlloc(1, sizeof(StoreBlock) + size, VK_SRC));
    if (!block) return nullptr;
    block->next = last;
    block->size = size;
    block->used = 0;
    layout->runStore = last = block;
  }
  char* fresh = DataOf(last) + last->used;
  last->used += want;
  if (piece && had) std::memcpy(fresh, piece, had);
  return fresh;
}

void PptxText_FreeStore(TextBodyLayout* layout) {
  if (!layout) return;
  for (auto* block = static_cast<StoreBlock*>(layout->runStore); block;) {
    StoreBlock* next = block->next;
    V_LocalFree(block, VK_SRC);
    block = next;
  }
  layout->runStore = nullptr;
}

TextRunStyle TextRunStyleOf(const RunProperties& properties) {
  TextRunStyle style{};
  style.outline = properties.outline;
  style.fillColour = properties.fill.color;
  style.fillKind = properties.fill.kind;
  style.fillPattern = properties.fill.patternIndex;
  style.highlightColour = properties.highlightColour;
  style.hasHighlight = properties.hasHighlight;
  style.spacing = properties.spacing;
  return style;
}

int32_t Pptx_VertTextCode(const char* text) {
  static const char* const kCodes[] = {"horz", "vert", "vert270", "wordArtVert", "eaVert", "mongolianVert",
                                       "wordArtVertRtl"};
  if (!text) return 0;
  for (int32_t i = 0; i < 7; ++i)
    if (std::strcmp(text, kCodes[i]) == 0) return i;
  return 0;
}

void PptxView_UpdateLineMetrics(PptxView* view, TextLine* line, const ParagraphProperties* properties,
                                const DrawFontDesc* font) {
  if (!line || !font) return;
  vkdrw::Engine* engine = view ? view->measuringEngine : nullptr;
  DrawTextMetrics metrics{};
  if (engine && view && view->lastMetrics.engine == engine && DrawObjs_SameFontDesc(view->lastMetrics.font, *font)) {
    metrics = view->lastMetrics.metrics;
  } else if (engine) {
    DrawObjs_GetTextMetricsEx(engine, font, &metrics);
    if (view) view->lastMetrics = {engine, *font, metrics};
  }
  const bool slideText = !(view && view->tableText);
  // Slide lines put their baseline one text size below their top whatever
  // the face's own ascent (LibreOffice's font-independent spacing): a CJK
  // face's taller ascent does not push its line's text down.
  if (!(slideText && metrics.height > 0) && metrics.ascent > line->ascent) line->ascent = metrics.ascent;
  const double dpiX = view && view->xResolution > 0 ? view->xResolution : 96;
  const double size = std::fabs(font->height);
  if (size > line->textSize && std::isfinite(size)) line->textSize = size;
  // Slide text: 1.2 sizes in fractions of a pixel (whole-pixel font heights
  // made every 11-point line 0.4 pixels taller than LibreOffice's); table
  // cells keep 1.2 whole-pixel heights, which LibreOffice's rows follow.
  if (font->height > line->height) line->height = 1.2 * (slideText ? size : std::abs(font->logHeight));
  else if (font->logHeight == 0 && line->height == 0) line->height = dpiX * 18 / 72 * 1.2;
  if (slideText && metrics.height > 0 && size > line->ascent && std::isfinite(size)) line->ascent = size;
  const pugi::xml_node pts = properties ? Xml_ChildByLocalName(properties->lnSpc, "spcPts") : pugi::xml_node();
  if (pts) {
    const double v = std::strtod(Xml_AttributeNoCase(pts, "val").value(), nullptr);
    const double height = std::isfinite(v) ? Clamp(v / 100.0 * dpiX / 72.0) : 0;
    if (line->height > 0) line->ascent *= height / line->height;
    line->height = height;
  }
}

int PptxView_MeasureRunText(vkdrw::Engine* engine, const char* text, int32_t length, const DrawFontDesc* font,
                            double* width, double start) {
  if (!width) return VK_ERR_INVALID_PARAMETER;
  *width = start;
  if (!engine || !text || length <= 0 || !font) return VK_SUCCESS;
  DrawTextSize size{};
  if (std::memchr(text, '\t', static_cast<size_t>(length))) {
    std::string copy;
    copy.reserve(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i)
      if (text[i] != '\t') copy.push_back(text[i]);
    DrawObjs_MeasureText(engine, copy.data(), static_cast<int32_t>(copy.size()), font, &size);
  } else {
    DrawObjs_MeasureText(engine, text, length, font, &size);
  }
  *width = start + size.width;
  return VK_SUCCESS;
}

int PptxView_SplitSymbolRun(PptxView* view, TextBodyLayout* layout, TextLine** line, const char* text,
                            int32_t* position, int32_t length, double* x, const RunProperties* properties,
                            double letterSpacing) {
  int32_t end = *position;
  while (IsSymbolChar(text + end, length - end)) end += 3;
  if (end == *position) return 0;
  TextRun* symbol = AppendRun(layout, *line, end - *position + 1);
  if (!symbol) return VK_ERR_NO_MEMORY;
  symbol->props = TextRunStyleOf(*properties);
  symbol->font = properties->font;
  std::memcpy(symbol->font.faceName, properties->symbolFace, sizeof symbol->font.faceName);
  symbol->font.faceName[sizeof symbol->font.faceName - 1] = 0;
  symbol->colour = properties->fill.color;
  std::memcpy(symbol->text, text + *position, static_cast<size_t>(end - *position));
  symbol->text[end - *position] = 0;
  double width = 0;
  PptxView_MeasureRunText(view ? view->measuringEngine : nullptr, symbol->text, end - *position, &symbol->font,
                          &width, 0);
  symbol->width = width + letterSpacing * ((end - *position) / 3);
  *x += symbol->width;
  TextRun* rest = AppendRun(layout, *line, kInitialRunCapacity);
  if (!rest) return VK_ERR_NO_MEMORY;
  rest->props = TextRunStyleOf(*properties);
  rest->font = properties->font;
  rest->colour = properties->fill.color;
  const int32_t taken = end - *position;
  *position = end;
  return taken;
}

namespace {

// The finished sums join the run store; without room, the line drawers sum
// the lines themselves.
void KeepLineSums(Body& b) {
  TextBodyLayout* layout = b.layout;
  const int32_t count = layout->lineCount;
  if (count < 1 || b.sums.heights.size() != static_cast<size_t>(count)) return;
  double height, before;
  PptxText_LineSumTerms(b.Line(), count - 1, &height, &before);
  const size_t n = static_cast<size_t>(count) + 1;
  auto* sums = static_cast<double*>(PptxText_StoreGrow(layout, nullptr, 0, 2 * n * sizeof(double)));
  if (!sums) return;
  std::memcpy(sums, b.sums.heights.data(), (n - 1) * sizeof(double));
  sums[n - 1] = b.sums.heights.back() + height;
  std::memcpy(sums + n, b.sums.befores.data(), (n - 1) * sizeof(double));
  sums[2 * n - 1] = b.sums.befores.back() + before;
  layout->lineSums = sums;
  layout->lineSumCount = count;
  layout->lineSumsInStore = 1;
}

}  // namespace

int PptxView_DrawTextBody(PptxView* view, vkdrw::Engine* engine, pugi::xml_node element, pugi::xml_node body,
                          int32_t inTable, TextBodyLayout* layout, double left, double top, double right,
                          double bottom, const void* shapeDefaults, const void* cellDefaults) {
  if (!view || !layout) return VK_ERR_INVALID_PARAMETER;
  // Sums of an earlier layout of the same count would place these lines.
  PptxText_DropLineSums(layout);
  layout->lineCount = 0;
  layout->vertCode = 0;
  layout->fontScale = 1.0;
  for (int32_t& counter : view->autoNumbers) counter = 1;
  if (!body || !HasText(body) || (left == 0 && top == 0 && right == 0 && bottom == 0)) return VK_SUCCESS;
  Body b{};
  b.view = view;
  b.engine = engine;
  b.measure = view->measuringEngine ? view->measuringEngine : engine;
  b.layout = layout;
  b.shapeElement = element;
  b.body = body;
  b.shape = static_cast<const PptxShape*>(shapeDefaults);
  b.cellDefaults = cellDefaults;
  b.inTable = inTable;
  b.dpiX = view->xResolution > 0 ? view->xResolution : 96;
  b.dpiY = view->yResolution > 0 ? view->yResolution : 96;
  b.bodyPr = Xml_ChildByLocalName(body, "bodyPr");
  const pugi::xml_attribute vert = Xml_AttributeNoCase(b.bodyPr, "vert");
  if (vert) layout->vertCode = Pptx_VertTextCode(vert.value());
  const bool alongHeight = layout->vertCode == 1 || layout->vertCode == 2 || layout->vertCode == 4;
  b.lineStart = Clamp(alongHeight ? top : left);
  b.lineEnd = Clamp(alongHeight ? bottom : right);
  layout->fromWordArt = Xml_AttributeNoCase(b.bodyPr, "fromWordArt") ? 1 : 0;
  const pugi::xml_node autofit = Xml_ChildByLocalName(b.bodyPr, "normAutofit");
  const pugi::xml_attribute reduction = Xml_AttributeNoCase(autofit, "lnSpcReduction");
  b.reduction = reduction ? Pptx_ParseNumber(reduction.value()) : 0;
  // Both are fractions of 100 %: anything beyond would only blow sizes up.
  if (!std::isfinite(b.reduction)) b.reduction = 0;
  b.reduction = std::max(0.0, std::min(1.0, b.reduction));
  const pugi::xml_attribute scale = Xml_AttributeNoCase(autofit, "fontScale");
  b.hasFontScale = scale;
  b.fontScale = scale ? Pptx_ParseNumber(scale.value()) : 1.0;
  if (!std::isfinite(b.fontScale) || b.fontScale < 0) b.fontScale = b.hasFontScale ? 0 : 1.0;
  b.fontScale = std::min(1.0, b.fontScale);
  b.tolerance = 0.1 * b.dpiX;
  b.defaultTab = b.dpiX;
  // No room at all along the line: nothing can wrap into it.
  const pugi::xml_attribute wrap = Xml_AttributeNoCase(b.bodyPr, "wrap");
  b.wrap = !(wrap && Pptx_EqualsNoCaseSafe(wrap.value(), "none")) && b.lineEnd > b.lineStart;
  b.x = b.lineStart;

  // Every paragraph gives at least one line: one array of that many lines up
  // front, not a chain of doublings copying a long body over and over.
  // The same walk finds the list style: the body's children are read once
  // before the paragraphs, not twice.
  const pugi::xml_node firstParagraph = Xml_ChildByLocalName(body, "p");
  int32_t paragraphs = 0;
  bool counting = false;
  for (pugi::xml_node child = body.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    if (!b.listStyle && std::strcmp(child.name(), "a:lstStyle") == 0) b.listStyle = child;
    counting = counting || child == firstParagraph;
    if (counting && paragraphs < (1 << 20)) ++paragraphs;
  }
  if (paragraphs > layout->lineCapacity) {
    void* grown = V_LocalRealloc(layout->lines, static_cast<size_t>(paragraphs) * sizeof(TextLine), VK_SRC);
    if (!grown) return VK_ERR_NO_MEMORY;
    layout->lines = grown;
    layout->lineCapacity = paragraphs;
  }
  int status = VK_SUCCESS;
  try {
    // The sums too, for as many lines: no chain of copies as they grow.
    b.sums.heights.reserve(static_cast<size_t>(paragraphs) + 1);
    b.sums.befores.reserve(static_cast<size_t>(paragraphs) + 1);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  try {
    for (pugi::xml_node p = firstParagraph; p && status == VK_SUCCESS; p = p.next_sibling()) {
      if (p.type() != pugi::node_element) continue;
      status = Paragraph(b, p);
    }
  } catch (const std::bad_alloc&) {
    status = VK_ERR_NO_MEMORY;
  }
  if (status != VK_SUCCESS) return status;
  if (layout->lineCount > 1) b.Line()->width = SumOfRuns(b.Line());
  KeepLineSums(b);
  return VK_SUCCESS;
}
