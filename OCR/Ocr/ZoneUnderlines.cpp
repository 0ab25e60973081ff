// Underlines and strike-outs: horizontal lines found on the processing
// bitmap mark the characters they run under or through.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "OcrPage.h"
#include "PageImage.h"
#include "ZonePostProcessing.h"

namespace vkocr {

namespace {

// These are bits of FontStyles, written straight into the character records.
enum : uint32_t { kUnderline = 4, kStrikeout = 0x100 };
constexpr int kBands = 64;

// Wide coordinates keep sums and products with the band count from overflowing 32 bits.
struct Rect64 {
  int64_t left, top, right, bottom;
};

int64_t Baseline(const OcrCharacterRecord& c) { return static_cast<int64_t>(c.Bounds.top) + c.Base; }
int64_t Centre(const OcrCharacterRecord& c) { return (static_cast<int64_t>(c.Bounds.top) + c.Bounds.bottom) / 2; }

// Marks the characters touched by one line at a time, writing into the caller's records, which
// must outlive it. Prepare must run first, with at least one character and a positive page height,
// since both are divisors. Each line then collects candidates through Search, and ends by keeping
// or withdrawing the marks, which empties the working list for the next line.
class LineMarker {
 public:
  LineMarker(OcrCharacterRecord* c, uint32_t n, int64_t pageHeight) : c_(c), n_(n), H_(pageHeight) {}

  void Prepare() {
    bands_.assign(kBands, {});
    marked_.assign(n_, 0);
    box_ = {c_[0].Bounds.left, c_[0].Bounds.top, c_[0].Bounds.right, c_[0].Bounds.bottom};
    int64_t heights = 0;
    for (uint32_t i = 0; i < n_; ++i) {
      const OcrRect& b = c_[i].Bounds;
      // Sorts characters into 64 horizontal bands by their vertical centre, so a line need not be
      // tested against all of them. On a page 3200 high, a character from 980 to 1020 falls in
      // band 20. Centres off the page go to the first or last band.
      int64_t band = ((static_cast<int64_t>(b.top) + b.bottom) * kBands) / (2 * H_);
      band = std::clamp<int64_t>(band, 0, kBands - 1);
      bands_[static_cast<size_t>(band)].push_back(i);
      box_.left = std::min<int64_t>(box_.left, b.left);
      box_.top = std::min<int64_t>(box_.top, b.top);
      box_.right = std::max<int64_t>(box_.right, b.right);
      box_.bottom = std::max<int64_t>(box_.bottom, b.bottom);
      heights += b.bottom - b.top;
    }
    a_ = heights / n_;
    // The average height in bands, rounded up: 60 on a page of 3200 is 1.2 bands and gives 2.
    reach_ = (a_ * kBands + H_ - 1) / H_;
  }

  // Finds candidates, fills in between them, extends the run both ways, and only then judges
  // whether the line fits the marked text; if not, the marks are withdrawn.
  void Underline(const Rect64& line) {
    if (!Search(line, true)) return;
    const int64_t a = a_;
    // Candidates whose base lines differ by more than half a character height are taken as not
    // sharing one row, and the line is dropped.
    if (BaselineSpread() > a / 2) return Unmark(kUnderline);
    const uint32_t first = First(), last = Last();
    // Characters between the first and last candidate that Search passed over are added if the
    // line runs under them and lies no more than one average height below their base line.
    for (uint32_t i = first; i <= last; ++i) {
      const OcrRect& b = c_[i].Bounds;
      if (b.left <= line.right && b.right >= line.left && line.bottom - Baseline(c_[i]) <= a) Mark(i, kUnderline);
    }
    int64_t tops = 0;
    for (uint32_t i : list_) tops += c_[i].Bounds.top;
    const int64_t g = line.top - tops / (static_cast<int64_t>(last) - first + 1);
    // Sets the upper limit for a neighbour's centre. With the whole span marked, a mean top of 100
    // and the line at 140, g is 40 and the limit is 80.
    const int64_t m = line.top - (g * 3) / 2;
    auto markable = [&](uint32_t j) {
      const int64_t centre = Centre(c_[j]);
      return line.bottom - Baseline(c_[j]) <= a / 2 && m <= centre && centre <= line.bottom;
    };
    auto reaches = [&](uint32_t j) {
      return c_[j].Bounds.top <= line.bottom && c_[j].Bounds.right >= line.left && line.right >= c_[j].Bounds.left;
    };
    // Stops at the first character that fails, so the run stays unbroken. One that begins to the
    // right of the first candidate also ends it, as happens when the preceding index is the end of
    // the row above.
    for (int64_t j = static_cast<int64_t>(first) - 1; j >= 0; --j) {
      const uint32_t k = static_cast<uint32_t>(j);
      if (!(c_[first].Bounds.right >= c_[k].Bounds.left && reaches(k) && markable(k))) break;
      Mark(k, kUnderline);
    }
    for (uint32_t j = last + 1; j < n_; ++j) {
      if (!(reaches(j) && c_[j].Bounds.right >= c_[last].Bounds.left && markable(j))) break;
      Mark(j, kUnderline);
    }
    int64_t widths = 0, lowest = INT64_MIN, left = INT64_MAX, right = INT64_MIN;
    for (uint32_t i : list_) {
      widths += c_[i].Bounds.right - c_[i].Bounds.left;
      lowest = std::max(lowest, Baseline(c_[i]));
      left = std::min<int64_t>(left, c_[i].Bounds.left);
      right = std::max<int64_t>(right, c_[i].Bounds.right);
    }
    const int64_t length = line.right - line.left;
    // A line at most a quarter of the height below the lowest base line is kept without further
    // tests.
    if (line.bottom - lowest <= a / 4) return Keep();
    // A more distant line must be at least 60% covered by characters and reach no more than three
    // heights past them. Widths of 300 support a line of 450 but not one of 600. The length test
    // also prevents a division by zero.
    if (length > 0 && static_cast<double>(widths) / length >= 0.6 && line.left >= left - 3 * a &&
        line.right <= right + 3 * a)
      return Keep();
    Unmark(kUnderline);
  }

  // Fills the gaps between first and last candidate but, unlike Underline, neither extends the run
  // nor tests coverage.
  void Strikeout(const Rect64& line) {
    if (!Search(line, false)) return;
    if (BaselineSpread() > a_ / 2) return Unmark(kStrikeout);
    const uint32_t first = First(), last = Last();
    for (uint32_t i = first; i <= last; ++i)
      if (c_[i].Bounds.left <= line.right && c_[i].Bounds.right >= line.left) Mark(i, kStrikeout);
    Keep();
  }

  // Whether the line meets the zone: not wholly above it nor more than one
  // average height below it.
  bool Meets(const Rect64& line) const {
    return line.left <= box_.right && line.right >= box_.left && line.top <= box_.bottom + a_ &&
           line.bottom >= box_.top;
  }

 private:
  // Marks the candidates of the bands from the line's bottom up to one
  // character height above it; true when any was marked.
  bool Search(const Rect64& line, bool underline) {
    list_.clear();
    if (!Meets(line)) return false;
    const int64_t bt = (line.top * kBands) / H_, bb = (line.bottom * kBands) / H_;
    // Limiting v to bb keeps the lowest band index at 0. For a line from 1000 to 1004 on a page of
    // 3200 with a reach of 1, bands 20 and 19 are searched.
    const int64_t v = bt == bb ? std::min(bb, reach_) : std::min(bb, reach_ + bb - bt);
    // A line at or below the page's end would index past the last band.
    if (bb >= kBands || v < 0) return false;
    const uint32_t bit = underline ? kUnderline : kStrikeout;
    for (int64_t band = bb; band >= bb - v; --band) {
      for (uint32_t i : bands_[static_cast<size_t>(band)]) {
        const OcrCharacterRecord& ch = c_[i];
        const OcrRect& b = ch.Bounds;
        const int64_t h = b.bottom - b.top;
        bool hit;
        // An underline must reach at least the character's centre and start no more than the
        // character's own height below its base line and its bottom. A strike-out only has to
        // overlap the box.
        if (underline)
          hit = line.bottom >= b.top && b.right >= line.left && line.right >= b.left &&
                line.top - Baseline(ch) <= h && line.top - b.bottom <= h && line.bottom >= Centre(ch);
        else
          hit = line.bottom >= b.top && b.bottom >= line.top && b.right >= line.left && line.right >= b.left;
        if (hit) Mark(i, bit);
      }
    }
    return !list_.empty();
  }

  void Mark(uint32_t i, uint32_t bit) {
    c_[i].FontStyles |= bit;
    // The bit is set in any case, but each index enters the list only once, so that the sums over
    // the list do not count a character twice.
    if (marked_[i]) return;
    marked_[i] = 1;
    list_.push_back(i);
  }
  void Keep() {
    // Resets only the listed entries instead of the whole array, leaving it clear for the next
    // line.
    for (uint32_t i : list_) marked_[i] = 0;
    list_.clear();
  }
  void Unmark(uint32_t bit) {
    for (uint32_t i : list_) c_[i].FontStyles &= ~bit;
    Keep();
  }
  // Needs a non-empty list, as do First and Last; callers reach them only after Search has
  // returned true.
  int64_t BaselineSpread() const {
    int64_t low = INT64_MAX, high = INT64_MIN;
    for (uint32_t i : list_) {
      low = std::min(low, Baseline(c_[i]));
      high = std::max(high, Baseline(c_[i]));
    }
    return high - low;
  }
  uint32_t First() const { return *std::min_element(list_.begin(), list_.end()); }
  uint32_t Last() const { return *std::max_element(list_.begin(), list_.end()); }

  OcrCharacterRecord* c_;
  uint32_t n_;
  int64_t H_;
  int64_t a_ = 0, reach_ = 0;
  Rect64 box_{0, 0, 0, 0};
  std::vector<std::vector<uint32_t>> bands_;
  std::vector<uint8_t> marked_;
  std::vector<uint32_t> list_;
};

}  // namespace

bool PageImageInStep(OcrPage* page) {
  return page && page->Image() && page->Image()->ProcessingBitmap() && page->Image()->ZoningScale() > 0;
}

int32_t PagesHelper_DetectUnderlineStrikeout(OcrPage* page, OcrZoneCharactersRecord* list, bool underline,
                                             bool strikeout, const OcrRect* pageLines, const int32_t* pageKinds,
                                             int32_t pageLineCount, const OcrRect* zoneLines, int32_t zoneLineCount) {
  if (!list || !list->Characters || list->Count == 0 || !PageImageInStep(page)) return 1;
  if (!underline && !strikeout) return 1;
  const BITMAPHANDLE* bitmap = page->Image()->PageBitmap();
  const int32_t view = bitmap->ViewPerspective;
  // In view perspectives 5 to 8 the bitmap's sides are exchanged, so its width is the page height.
  const int64_t H = (view >= 5 && view <= 8) ? bitmap->Width : bitmap->Height;
  if (H <= 0) return 1;
  const double s = page->Image()->ZoningScale();
  // Line rectangles are on the processing bitmap; characters on the page.
  auto toPage = [&](const OcrRect& r) {
    if (s == 1.0) return Rect64{r.left, r.top, r.right, r.bottom};
    // Dividing by the scale leads back to the page: at 0.5, a coordinate of 100 becomes 200.
    return Rect64{static_cast<int64_t>(r.left / s), static_cast<int64_t>(r.top / s),
                  static_cast<int64_t>(r.right / s), static_cast<int64_t>(r.bottom / s)};
  };
  try {
    LineMarker marker(list->Characters, list->Count, H);
    marker.Prepare();
    if (underline) {
      // Without kinds every page line is tried as an underline; with them, kind 1 is left for the
      // strike-outs.
      for (int32_t i = 0; pageLines && i < pageLineCount; ++i)
        if (!pageKinds || pageKinds[i] != 1) marker.Underline(toPage(pageLines[i]));
      for (int32_t i = 0; zoneLines && i < zoneLineCount; ++i) marker.Underline(toPage(zoneLines[i]));
    }
    // Strike-outs need the kinds, so without them none are marked, and zone lines never serve
    // here.
    if (strikeout)
      for (int32_t i = 0; pageLines && pageKinds && i < pageLineCount; ++i)
        if (pageKinds[i] == 1) marker.Strikeout(toPage(pageLines[i]));
  } catch (const std::bad_alloc&) {
    // Marks set before memory ran out remain on the characters.
    return -1;
  }
  return 1;
}

}  // namespace vkocr
