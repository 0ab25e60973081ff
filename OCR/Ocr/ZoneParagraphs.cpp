// Paragraph ends of a zone: a line ends a paragraph when the next line does
// not continue it where a reader's eye would go.
#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include "OcrZone.h"
#include "ZonePostProcessing.h"

namespace vkocr {

namespace {

// Bits of a character's Positions; they are set and cleared singly so that its other bits survive.
enum : uint32_t { kEndOfLine = 1, kEndOfParagraph = 2 };

enum class Geometry { kHorizontal, kRotated, kVertical };

// A line's extent along its direction (start of its first character, end of
// its last), in a coordinate that grows in reading order, and its position
// across.
struct Span {
  int64_t firstStart, lastEnd, cross;
};

Span LineSpan(const OcrCharacterRecord& f, const OcrCharacterRecord& l, Geometry g) {
  switch (g) {
    case Geometry::kHorizontal:
      // Across the line, the mean baseline of the two end characters counts: tops 100 and 104 with
      // Base 20 and 18 give (120 + 122) / 2 = 121. The cast keeps the sum in 64 bits.
      return {f.Bounds.left, l.Bounds.right,
              (static_cast<int64_t>(f.Bounds.top) + f.Base + l.Bounds.top + l.Base) / 2};
    case Geometry::kRotated:  // lines run upward
      // y is negated so that values grow upwards: a first bottom of 900 and a last top of 200 give
      // -900 to -200.
      return {-static_cast<int64_t>(f.Bounds.bottom), -static_cast<int64_t>(l.Bounds.top),
              (static_cast<int64_t>(f.Bounds.left) + l.Bounds.left) / 2};
    case Geometry::kVertical:
      return {f.Bounds.top, l.Bounds.bottom, (static_cast<int64_t>(f.Bounds.left) + l.Bounds.left) / 2};
  }
  return {0, 0, 0};
}

bool Breaks(const Span& L, const Span& N, double a, double b, double unit) {
  const int64_t c = std::llabs(N.cross - L.cross);
  // Lines that do not overlap along the reading direction continue only if c is at most the larger
  // of g and a, and g at most the larger of c and b. With a 50 and b 60, gap 40 and offset 30
  // continue, while gap 80 and offset 30 break.
  auto beside = [&](int64_t g) { return !((c <= g || c <= a) && (g <= c || g <= b)); };
  if (L.lastEnd < N.firstStart) return beside(N.firstStart - L.lastEnd);
  if (N.lastEnd < L.firstStart) return beside(L.firstStart - N.lastEnd);
  // Overlapping lines continue unless they lie too far apart, the next one runs over 10 units past
  // this one's end, which shows this one stopped short, or it starts over 3 units further in, as
  // an indent does. With unit 20, an indent of 70 breaks and one of 60 does not.
  return !((c == 0 || c <= a) && N.lastEnd - L.lastEnd <= 10 * unit && N.firstStart - L.firstStart <= 3 * unit);
}

bool ValidLine(const LineFontFit& line, uint32_t count) {
  return line.first >= 0 && line.last >= line.first && static_cast<uint32_t>(line.last) < count;
}

// Vertical text comes one record per character: a line runs up to the
// record whose last character ends a line.
void MergeVerticalLines(const OcrCharacterRecord* c, std::vector<LineFontFit>& lines) {
  std::vector<LineFontFit> merged;
  merged.reserve(lines.size());
  size_t i = 0;
  while (i < lines.size()) {
    size_t j = i;
    while (j < lines.size() && !(ValidLine(lines[j], UINT32_MAX) && (c[lines[j].last].Positions & kEndOfLine))) ++j;
    // Only the end is taken from record j; the other fields stay those of the first record. If
    // records 0 to 2 are one character each and the third ends a line, they become one line.
    LineFontFit line = lines[i];
    if (j < lines.size()) {
      line.last = lines[j].last;
      merged.push_back(line);
      i = j + 1;
    } else {
      merged.push_back(line);
      break;
    }
  }
  lines.swap(merged);
}

}  // namespace

// Works on a copy of the records, so the caller's line ranges stay as they were; only Positions
// changes. Returns -13 for bad arguments, 1 when done or when there is nothing to mark, and -1
// without memory.
int32_t PagesHelper_MarkParagraphEnds(OcrZoneCharactersRecord* list, LineFontFit* records, int32_t count,
                                      const OcrZoneEntry* entry, double unit) {
  if (!list || !entry || (count > 0 && !records)) return -13;
  if (count <= 0 || !list->Characters || list->Count == 0) return 1;
  OcrCharacterRecord* c = list->Characters;
  const uint32_t n = list->Count;
  const bool vertical = entry->zone.TextDirection == 2;
  const bool sideways = entry->zone.ViewPerspective == 6 || entry->zone.ViewPerspective == 8;
  const Geometry geometry = sideways ? Geometry::kRotated : vertical ? Geometry::kVertical : Geometry::kHorizontal;
  // Old marks are cleared only for vertical text; elsewhere this function just adds marks.
  if (vertical)
    for (uint32_t i = 0; i < n; ++i) c[i].Positions &= ~kEndOfParagraph;
  try {
    std::vector<LineFontFit> lines(records, records + count);
    if (geometry == Geometry::kVertical) {
      // Records beyond the list would be read by the merge; drop them first.
      lines.erase(std::remove_if(lines.begin(), lines.end(), [&](const LineFontFit& l) { return !ValidLine(l, n); }),
                  lines.end());
      MergeVerticalLines(c, lines);
    }
    std::vector<uint8_t> skipped(lines.size(), 0);
    for (size_t i = 0; i < lines.size(); ++i) {
      LineFontFit& line = lines[i];
      if (!ValidLine(line, n)) {
        skipped[i] = 1;
        continue;
      }
      while (line.first < line.last && c[line.first].FontSize == 0) ++line.first;
      while (line.last > line.first && c[line.last].FontSize == 0) --line.last;
      const OcrCharacterRecord& f = c[line.first];
      const OcrCharacterRecord& l = c[line.last];
      const int64_t width = std::max(f.Bounds.right, l.Bounds.right) - std::min(f.Bounds.left, l.Bounds.left);
      const int64_t height = std::max(f.Bounds.bottom, l.Bounds.bottom) - std::min(f.Bounds.top, l.Bounds.top);
      // After the trimming, a first character of size 0 means the whole line has none. With unit
      // 20, a line whose longer side is under 10 is skipped too: it gets no mark and is not
      // compared as a next line.
      if (f.FontSize == 0 || std::max(width, height) < 0.5 * unit) skipped[i] = 1;
    }
    const double a = (geometry == Geometry::kHorizontal ? 2.5 : 3.5) * unit;
    const double b = (geometry == Geometry::kHorizontal ? 3.0 : 4.0) * unit;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (skipped[i]) continue;
      const LineFontFit& L = lines[i];
      size_t next = i + 1;
      while (next < lines.size() && skipped[next]) ++next;
      // Stays true when no usable line follows, so the last usable line ends a paragraph.
      bool mark = true;
      if (next < lines.size()) {
        const LineFontFit& N = lines[next];
        mark = Breaks(LineSpan(c[L.first], c[L.last], geometry), LineSpan(c[N.first], c[N.last], geometry), a, b,
                      unit);
      }
      if (mark) c[L.last].Positions |= kEndOfParagraph;
    }
  } catch (const std::bad_alloc&) {
    // The vectors are complete before the marking loop, so no mark has been added at this point,
    // though a vertical zone's old ones may already be cleared.
    return -1;
  }
  return 1;
}

}  // namespace vkocr
