// Character metrics through a per-document glyph cache, line heights under
// the line-spacing rules and the document grid, the height of a list
// label's font and the advance of a tab to its stop.
#include <cctype>
#include <cmath>
#include <cstring>

#include "CpsPropStory.h"
#include "FIBPropStream.h"
#include "DocPictures.h"
#include "DocText.h"
#include "FontKerning.h"
#include "LineGrid.h"

using namespace docread;

namespace {

constexpr int32_t kBucketStart = 20;

void ApplyFixedWidths(DocCharRecord* r) {
  if (r->kind == kDocCharTab) {
    r->fineWidth = 720.0 / kDocTwipsPerFineUnit;
    r->width = 720.0 / kDocTwipsPerPixel;
  }
  if (r->ch == 0x0D || r->ch == 0x07) r->fineWidth = r->width = 0;
  r->baseHeight = r->height;
  r->baseLineHeight = r->lineHeight;
}

bool IsMeasuredText(const DocCharRecord& c) {
  return c.kind != kDocCharPicture && c.kind != kDocCharHidden && c.kind != kDocCharField;
}

}  // namespace

DocPageContext CpsProp_MeasureContext(DocReader* reader) {
  DocPageContext c{};
  c.layout = reader ? reader->layout : nullptr;
  c.reader = reader;
  c.engine = c.layout ? c.layout->engine : nullptr;
  c.unitMode = kDocFineUnitMode;
  c.fineDivisor = kDocTwipsPerFineUnit;
  c.twipsPerPixel = kDocTwipsPerPixel;
  c.dpi = c.layoutResolution = c.outputResolution = kDocLayoutDpi;
  c.dataHandle = VK_INVALID_RHANDLE;
  return c;
}

// The text services' measure of one character.
int32_t MeasureDirect(DocReader* reader, DocCharRecord* record, DocRunRecord* run) {
  DocPageContext context = CpsProp_MeasureContext(reader);
  return DocText_MeasureChar(&context, record, run);
}


int32_t CpsProp_CopyGlyphMetrics(DocReader* reader, DocCharRecord* record, DocRunRecord* run, DocGlyphEntry* entry) {
  if (!record || !entry) return VK_ERR_INVALID_PARAMETER;
  DocGlyphSlot& slot = entry->slots[record->ch & 0xFF];
  // Slots hold the glyph's own advance; each run adds its letter spacing
  // (twips), as the direct measure does, so that runs of one font with
  // other spacings share them.
  const double spacing = run ? run->letterSpacing : 0;
  if (slot.valid) {
    // Most runs have no spacing: no divisions for their characters (the
    // sums are the same: 0 / k is +0).
    record->width = slot.width + (spacing != 0 ? spacing / kDocTwipsPerPixel : 0.0);
    record->fineWidth = slot.fineWidth + (spacing != 0 ? spacing / kDocTwipsPerFineUnit : 0.0);
    record->lineHeight = slot.lineHeight;
    record->height = slot.height;
    record->ascentPart = slot.ascent;
    record->descentPart = slot.descent;
    ApplyFixedWidths(record);
    return VK_SUCCESS;
  }
  const int32_t status = MeasureDirect(reader, record, run);
  if (status != VK_SUCCESS) return status;
  // Tabs and marks get fixed widths: the slot keeps the character's own measure only for others.
  if (record->kind != kDocCharTab && record->ch != 0x0D && record->ch != 0x07) {
    slot = DocGlyphSlot{record->width - spacing / kDocTwipsPerPixel, record->fineWidth - spacing / kDocTwipsPerFineUnit,
                        record->lineHeight, record->height, record->ascentPart, record->descentPart, 1};
  }
  ApplyFixedWidths(record);
  return VK_SUCCESS;
}

int32_t CpsProp_MeasureCharCached(DocReader* reader, DocCharRecord* record, DocRunRecord* run,
                                  const DrawFontDesc& font) {
  if (!reader || !record || !run) return VK_ERR_INVALID_PARAMETER;
  // ASCII capitals by hand: the library call costs more than the rest of a cached measure.
  const int first = font.faceName[0] >= 'a' && font.faceName[0] <= 'z' ? font.faceName[0] - 'a' + 'A' : font.faceName[0];
  if (first < 'A' || first > 'Z') return MeasureDirect(reader, record, run);
  int32_t status = VK_SUCCESS;
  if (!reader->glyphs) {
    reader->glyphs = static_cast<DocGlyphCache*>(Alloc(sizeof(DocGlyphCache), &status));
    if (!reader->glyphs) return status;
  }
  DocGlyphCache& cache = *reader->glyphs;
  // Raised and lowered runs are measured at two thirds of their size, small
  // capitals at four fifths and capitals runs as capitals: none may share
  // another run's slots.
  const int32_t style = (font.italic == 1 ? 2 : 0) | (font.weight == 700 ? 1 : 0) | (run->subSuper & 3) << 2 |
                        (run->allCaps ? 1 : 0) << 4 | (run->smallCapStretch ? 1 : 0) << 5;
  if (cache.last && cache.last->size == run->size && cache.last->style == style &&
      std::memcmp(cache.lastFace, font.faceName, sizeof cache.lastFace) == 0)
    return CpsProp_CopyGlyphMetrics(reader, record, run, cache.last);
  DocGlyphBucket& bucket = cache.buckets[first - 'A'];
  std::memcpy(cache.lastFace, font.faceName, sizeof cache.lastFace);
  char face[256] = {};
  std::memcpy(face, font.faceName, sizeof font.faceName);
  face[sizeof font.faceName - 1] = '\0';
  for (int32_t i = 0; i < bucket.count; ++i) {
    DocGlyphEntry& e = bucket.entries[i];
    if (e.size == run->size && e.style == style && std::strcmp(e.face, face) == 0) {
      cache.last = &e;
      return CpsProp_CopyGlyphMetrics(reader, record, run, &e);
    }
  }
  cache.last = nullptr;
  if (bucket.count >= bucket.capacity) {
    const int32_t capacity = bucket.capacity == 0 ? kBucketStart : bucket.capacity + 1;
    const size_t bytes = sizeof(DocGlyphEntry) * static_cast<size_t>(capacity);
    void* grown = V_LocalReallocInit(bucket.entries, sizeof(DocGlyphEntry) * static_cast<size_t>(bucket.capacity),
                                     bytes, __LINE__, __FILE__);
    if (!grown) return Doc_ReportAllocationFailure(bytes);
    bucket.entries = static_cast<DocGlyphEntry*>(grown);
    bucket.capacity = capacity;
  }
  DocGlyphEntry& e = bucket.entries[bucket.count++];
  std::memset(&e, 0, sizeof e);
  std::memcpy(e.face, face, sizeof face);
  e.size = run->size;
  e.style = style;
  cache.last = &e;
  return CpsProp_CopyGlyphMetrics(reader, record, run, &e);
}

int32_t CpsProp_MeasureChar(DocReader* reader, DocCharRecord* record, DocRunRecord* run, const DrawFontDesc* font) {
  if (!reader || !record || !run) return VK_ERR_INVALID_PARAMETER;
  if (record->ch >= 256 || !font) {
    const int32_t status = MeasureDirect(reader, record, run);
    if (status == VK_SUCCESS) ApplyFixedWidths(record);
    return status;
  }
  return CpsProp_MeasureCharCached(reader, record, run, *font);
}

namespace {

bool Kernable(const DocCharRecord& c) {
  return (c.kind == kDocCharText || (c.kind == kDocCharBreakOpportunity && c.ch == 0x20)) && c.ch >= 0x20;
}

}  // namespace

void CpsProp_KernPair(DocReader* reader, DocRunKerning* kerning, DocCharRecord* previous, const DocCharRecord* record,
                      const DocRunRecord* run, int32_t runIndex) {
  if (!reader || !kerning || !previous || !record || !run) return;
  if (run->kerning <= 0 || run->size < run->kerning || previous->run != runIndex) return;
  // Small capitals kern among themselves at their own size, as LibreOffice
  // sets them (a pair across a change of size keeps its advances).
  if (!Kernable(*previous) || !Kernable(*record) || previous->smallCap != record->smallCap) return;
  if (kerning->run != runIndex) {
    kerning->run = runIndex;
    kerning->face = FontKerning_Find(reader->layout ? reader->layout->engine : nullptr, &run->fontDesc);
  }
  if (!kerning->face) return;
  double points = run->size / 2.0;
  if (run->subSuper == 1 || run->subSuper == 2) points = points * 2.0 / 3.0;
  if (record->smallCap) points *= kDocSmallCapScale;
  const double scale = run->horizontalScale != 100 && run->horizontalScale != 0 ? run->horizontalScale / 100.0 : 1.0;
  const double twips = FontKerning_PairPx(kerning->face, previous->ch, record->ch, points * 20.0) * scale;
  if (twips == 0) return;
  previous->width += twips / kDocTwipsPerPixel;
  previous->fineWidth += twips / kDocTwipsPerFineUnit;
}

bool CpsProp_PictureLineDescent(const DocStory* story, int32_t picture, int32_t first, int32_t last, double* descent) {
  *descent = 0;
  if (!story || !story->chars || !story->paras || picture < 0 || picture >= story->charCount) return false;
  const DocCharRecord& p = story->chars[picture];
  if (p.kind != kDocCharPicture || p.paragraph < 0 || p.paragraph >= story->paraCount) return false;
  const uint8_t rule = story->paras[p.paragraph].lineRule;
  if (rule != 0 && rule != 2 && rule <= 4) return false;
  for (int32_t k = first < 0 ? 0 : first; k <= last && k < story->charCount; ++k) {
    const DocCharRecord& c = story->chars[k];
    const bool mark = c.ch == 0x0D || c.ch == 0x07 || c.kind == kDocCharCellMark || c.kind == kDocCharCellParaMark;
    if (IsMeasuredText(c) && !mark && c.descentPart > *descent) *descent = c.descentPart;
  }
  return true;
}

double CpsProp_FormulaLineExtra(const DocStory* story, int32_t first, int32_t last) {
  if (!story || !story->chars) return 0;
  // Most lines hold no formula: the text's descent is sought only on those that do.
  double text = 0, formula = 0;
  const int32_t from = first < 0 ? 0 : first;
  for (int32_t k = from; k <= last && k < story->charCount; ++k) {
    const DocCharRecord& c = story->chars[k];
    if (c.kind == kDocCharPicture && DocChar_Extra(c).picture && DocChar_Extra(c).picture->formulaHeight > c.height)
      formula = std::max(formula, DocChar_Extra(c).picture->formulaHeight - c.height);
  }
  if (!(formula > 0)) return 0;
  for (int32_t k = from; k <= last && k < story->charCount; ++k) {
    const DocCharRecord& c = story->chars[k];
    const bool mark = c.ch == 0x0D || c.ch == 0x07 || c.kind == kDocCharCellMark || c.kind == kDocCharCellParaMark;
    if (IsMeasuredText(c) && !mark && c.descentPart > text) text = c.descentPart;
  }
  return formula > text ? formula - text : 0;
}

namespace {

// The height of the whole grid rows (pitch g > 0) a line of height h fills.
double GridRows(double h, double g) { return h < g ? g : std::ceil(h / g - 1e-6) * g; }

}  // namespace

bool CpsProp_SnapsToGrid(const DocSection* section, int32_t lineRule, int32_t mode) {
  if (!section || section->gridType == 0 || section->linePitch <= 0 || lineRule == 3 || lineRule == 4) return false;
  return mode == 0 || (mode == 1 && section->gridSnapping == 0);
}

bool CpsProp_PlacedOnGrid(const DocSection* section, int32_t lineRule, int32_t mode) {
  // Double spacing keeps its height off the rows, but its text stands in
  // them as a single line's does (LibreOffice's place for it).
  return CpsProp_SnapsToGrid(section, lineRule == 4 ? 0 : lineRule, mode);
}

double CpsProp_GridTextLead(const DocSection* section, int32_t lineRule, int32_t mode, double lineHeight, double ascent,
                            double descent) {
  if (!CpsProp_PlacedOnGrid(section, lineRule, mode)) return 0;
  const double pitch = section->linePitch * kDocLayoutDpi / 1440.0, text = ascent + descent;
  if (!(text > 0) || !(lineHeight > 0) || !(text < 1e6) || !(lineHeight < 1e6)) return 0;
  return LineGrid_TextLead(text, lineHeight, GridRows(text, pitch));
}

double CpsProp_RuleTextDrop(int32_t lineRule, double lineHeight, double ascent, double descent) {
  if (!(lineHeight > 0) || !(lineHeight < 1e6) || !(ascent >= 0) || !(ascent < 1e6) || !(descent >= 0) ||
      !(descent < 1e6))
    return 0;
  if (lineRule == 2) return lineHeight - descent > ascent ? lineHeight - descent - ascent : 0;
  if (lineRule == 3) return 0.8 * lineHeight - ascent;
  return 0;
}

double CpsProp_LineHeight(const DocStory* story, int32_t first, int32_t alternate, double* extra, double resolution,
                          const DocSection* section, int32_t mode) {
  if (!story || first < 0 || first >= story->charCount + 2 || !story->paras) return 0;
  const DocCharRecord& c = story->chars[first];
  double h = alternate ? c.height : c.lineHeight;
  const double a = alternate ? c.baseHeight : c.baseLineHeight;
  const int32_t r = static_cast<int32_t>(resolution);
  const auto px = [r](int32_t v) { return static_cast<double>(static_cast<int64_t>(v) * r) / 1440.0; };
  const int32_t p = c.paragraph >= 0 && c.paragraph < story->paraCount ? c.paragraph : 0;
  const DocParaRecord& para = story->paras[p];
  const int32_t rule = para.lineRule, value = para.lineValue;
  if (extra) *extra = 0;
  const auto plain = [&](double height) {
    switch (rule) {
      case 2: return std::max(px(value), height);
      case 3: return px(value);
      case 1:
      case 4: {
        const double m = value / 240.0;
        double result = m * height;
        // Whole twips, as the reference layouts keep them: the single height
        // rounded, the multiple's product cut.
        if (r > 0) {
          const double twip = r / 1440.0;
          const double twips = std::floor(std::round(height / twip) * m + 1e-6);
          if (twips > 0) result = twips * twip;
        }
        if (c.kind == kDocCharPicture) {
          const double e = m * a - a;
          if (extra) *extra = e;
          return height + e;
        }
        if (extra) *extra = result - height;
        return result;
      }
      default: return height;
    }
  };
  if (!section || section->gridType == 0 || rule == 3 || rule == 4) return plain(h);
  const bool snaps = CpsProp_SnapsToGrid(section, rule, mode);
  const double g = px(section->linePitch);
  bool raised = false;
  if (snaps && h < g) {
    h = g;
    raised = true;
  }
  double result = rule == 0 || rule > 4 ? h : plain(h);
  if (!snaps || g <= 0) return result;
  if (extra) *extra = 0;
  if (raised && result >= g) return result;
  return GridRows(result, g);
}

namespace {

// LibreOffice keeps room for an emphasis mark on the line, a quarter of the
// text's height: above it, or below it for the under-dot and for the dot and
// comma of Simplified Chinese text (its convention). It draws no mark there.
double EmphasisRoom(const DocStory* s, const DocCharRecord& c, bool* below) {
  *below = false;
  if (!s->runs || c.run < 0 || c.run >= s->runCount || c.ch == 0x0D || c.ch == 0x07) return 0;
  const DocRunRecord& run = s->runs[c.run];
  if (run.emphasis == 0) return 0;
  const int32_t lid = static_cast<uint16_t>(run.eastAsianLanguage);
  const bool simplifiedChinese = lid == 0x0804 || lid == 0x1004;
  *below = run.emphasis == 4 || (simplifiedChinese && (run.emphasis == 1 || run.emphasis == 2));
  const double room = 0.25 * (c.ascentPart + c.descentPart);
  return std::isfinite(room) && room > 0 ? room : 0;
}

// What room e adds to a line whose tallest character's height is height
// and whose line height under the paragraph's rule is lineHeight.
double EmphasisLineRoom(const DocStory* s, const DocCharRecord& c, double e, double height, double lineHeight) {
  const int32_t p = c.paragraph >= 0 && c.paragraph < s->paraCount ? c.paragraph : 0;
  const DocParaRecord& para = s->paras[p];
  switch (para.lineRule) {
    case 1:
    case 4: return e * para.lineValue / 240.0;
    case 2: return height + e > lineHeight ? height + e - lineHeight : 0;
    case 3: return 0;
    default: return e;
  }
}

}  // namespace

int32_t CpsProp_TallestChar(const DocStory* s, int32_t first, int32_t last, const DocSection* section, double* height,
                            double* ascent, double* descent) {
  double h = 0, a = 0, d = 0, tallest = -1;
  int32_t tallestAt = -1;
  if (s && s->chars && first >= 0 && last < s->charCount + 2)
    for (int32_t k = first; k <= last; ++k) {
      const DocCharRecord& c = s->chars[k];
      if (c.kind == kDocCharHidden || c.kind == kDocCharField) continue;
      if (k == first && c.kind == kDocCharTab) continue;
      if (c.ch == 0x20 && k + 1 <= last && (s->chars[k + 1].ch == 0x0B || s->chars[k + 1].kind == kDocCharLineEnd))
        continue;
      bool below = false;
      const double e = s->paras ? EmphasisRoom(s, c, &below) : 0;
      const double ca = c.ascentPart + (below ? 0 : e), cd = c.descentPart + (below ? e : 0), ch = c.height + e;
      if (ca > a) a = ca;
      if (cd > d) d = cd;
      // Only a taller character changes the line: equal ones give its height again.
      if (ch < h || ch <= tallest) continue;
      tallest = ch;
      tallestAt = k;
      h = CpsProp_LineHeight(s, k, 1, nullptr, kDocLayoutDpi, section, CpsProp_StoryLineMode(s));
      if (e > 0) h += EmphasisLineRoom(s, c, e, c.height, h);
    }
  if (height) *height = h;
  if (ascent) *ascent = a;
  if (descent) *descent = d;
  return tallestAt;
}

double CpsProp_LineLead(const DocStory* s, int32_t first, int32_t last, const DocSection* section, int32_t now,
                        int32_t before) {
  if (!s || !s->chars || !s->paras || s->paraCount <= 0 || first <= 0 || last < first || last >= s->charCount)
    return 0;
  if (section && section->gridType != 0) return 0;
  const int32_t p = s->chars[first].paragraph >= 0 && s->chars[first].paragraph < s->paraCount
                        ? s->chars[first].paragraph
                        : s->paraCount - 1;
  const int32_t paraFirst = p > 0 && s->paras[p - 1].limit > 0 ? s->paras[p - 1].limit : 0;
  const DocParaRecord& para = s->paras[p];
  if (first <= paraFirst || (para.lineRule != 1 && para.lineRule != 4) || para.lineValue <= 240) return 0;
  if (now < first || now > last) now = CpsProp_TallestChar(s, first, last, section, nullptr, nullptr, nullptr);
  if (before < paraFirst || before >= first) {
    // The line before was not measured just before: found from its line end.
    int32_t previous = first - 1;
    while (previous > paraFirst && !s->chars[previous - 1].lineEnd) --previous;
    before = CpsProp_TallestChar(s, previous, first - 1, section, nullptr, nullptr, nullptr);
  }
  if (now < first || before < 0 || s->chars[now].kind == kDocCharPicture || s->chars[before].kind == kDocCharPicture)
    return 0;
  const double lead = (para.lineValue / 240.0 - 1) * (s->chars[now].height - s->chars[before].height);
  return std::isfinite(lead) ? lead : 0;
}

int32_t CpsProp_StoryLineMode(const DocStory* story) {
  if (!story) return 0;
  switch (story->kind) {
    case kDocStoryMain: return 1;
    case kDocStoryMarginal: return 2;
    case kDocStoryTextBoxes: return 3;
    case kDocStoryHeaderTextBoxes: return 4;
    default: return 0;
  }
}

int32_t CpsProp_MeasureListLabelHeight(DocLayout* layout, const DocStory* story, int32_t index, double pair[2]) {
  if (!layout || !story || !pair || index < 0 || index >= story->charCount) return VK_ERR_INVALID_PARAMETER;
  DocListLabel* label = DocChar_Extra(story->chars[index]).listLabel;
  if (!label || label->textLength == 0) return 2;
  vkdrw::Engine* engine = layout->engine;
  DocPageContext context = CpsProp_MeasureContext(nullptr);
  context.layout = layout;
  context.engine = engine;
  DocRunRecord run = label->run;
  const char mark[] = "\r";
  // The mark's height at a resolution, by the face's own line metrics as
  // the text's characters are measured (no line gap in a document with a
  // grid), else as the engine measures it.
  const auto height = [&](double dpi, double* out) {
    DrawTextSize measured{};
    if (DocText_MeasureRun(engine, mark, 1, &run, &measured, dpi) != VK_SUCCESS) return false;
    *out = measured.height;
    double ascent = 0, descent = 0, gap = 0;
    if (DocText_FaceLineMetrics(&context, &run.fontDesc, dpi, &ascent, &descent, &gap)) *out = ascent + descent + gap;
    return std::isfinite(*out);
  };
  double size = 0;
  if (!height(kDocLayoutDpi, &size)) return VK_SUCCESS;
  const bool replaced = size > pair[0];
  if (replaced) pair[0] = size;
  const double dpi = layout->dpi;
  if (dpi == kDocLayoutDpi) {
    if (replaced) pair[1] = size;
    return VK_SUCCESS;
  }
  double small = 0;
  if (height(96.0, &small) && small > pair[1]) pair[1] = dpi / 96.0 * small;
  return VK_SUCCESS;
}

double CpsProp_TabAdvance(DocReader* reader, DocStory* story, int32_t index, int32_t fine, int32_t mode,
                          double position, double offset) {
  if (!reader || !story || index < 0 || index >= story->charCount) return 0;
  const double t = fine ? kDocTwipsPerFineUnit : kDocTwipsPerPixel;
  const double x = position + offset;
  // A default tab width below one unit (1 to 9 twips) or negative is taken as 720 twips.
  int32_t d = reader->layout ? reader->layout->defaultTab : 720;
  if (d != 0 && (d < 0 || static_cast<int64_t>(d / t) == 0)) d = 720;
  double step = 0;
  if (d != 0) {
    const int64_t unit = static_cast<int64_t>(d / t);
    // Floor modulo: text left of the margin (x < 0) still steps to the next stop.
    int64_t into = static_cast<int64_t>(std::floor(x)) % unit;
    if (into < 0) into += unit;
    step = d / t - static_cast<double>(into);
  }
  DocCharRecord& tab = story->chars[index];
  tab.tabStop = -1;
  const int32_t p = tab.paragraph >= 0 && tab.paragraph < story->paraCount ? tab.paragraph : -1;
  if (p < 0 || !story->paras[p].tabs || story->paras[p].tabCount <= 0) return step;
  const DocParaRecord& para = story->paras[p];
  int32_t found = -1;
  for (int32_t i = 0; i < para.tabCount && found < 0; ++i)
    if (para.tabs[i].position / t > x + 0.5) found = i;
  if (found < 0) return step;
  const DocTabStop& stop = para.tabs[found];
  tab.tabStop = found;
  tab.tabFlag = 1;
  tab.tabLeader = stop.leader;
  const double v = stop.position / t - x;
  if (mode == 2 || stop.alignment == 0 || stop.alignment == 4) return v;
  tab.tabFlag = 0;
  double sum = 0;
  // Fields after the tab (a PAGE in "Page 3 of 9") stay in the aligned text;
  // the end of a field holding the tab ends it.
  int32_t fieldDepth = 0;
  for (int32_t i = index + 1; i < story->charCount; ++i) {
    const DocCharRecord& c = story->chars[i];
    if (c.ch == 0x13) ++fieldDepth;
    if (c.ch == 0x15 && fieldDepth-- == 0) break;
    if (c.ch == 0x09 || c.kind == kDocCharCellMark) break;
    if (c.kind == kDocCharLineEnd || c.kind == kDocCharPageBreak) break;
    if (stop.alignment != 3 && c.kind == kDocCharCellParaMark) break;
    if (stop.alignment == 3 && c.ch == 0x2E) break;
    if (c.kind == kDocCharText || c.kind == kDocCharPicture || c.kind == kDocCharBreakOpportunity ||
        c.kind == kDocCharOpenParen)
      sum += fine ? c.fineWidth : c.width;
  }
  const double result = stop.alignment == 1 ? v - sum / 2 : v - sum;
  return result < 0 ? 0 : result;
}
