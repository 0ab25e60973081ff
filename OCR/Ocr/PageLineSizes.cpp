// Page-wide harmony of font sizes: lines are linked to their neighbours,
// lines whose size differs a little from their neighbours' take theirs,
// sizes of similar lines across the page agree, captions take the size of
// the text beside them, and marked-box zones take the nearest text's font.
#include <algorithm>
#include <cmath>
#include <cwctype>
#include <new>
#include <vector>

#include "OcrMemory.h"
#include "OcrPage.h"
#include "OcrZone.h"
#include "OcrZoneCollection.h"
#include "PageImage.h"
#include "ZonePostProcessing.h"

namespace vkocr {

namespace {

// The three end-of bits are tested against a character's Positions, the last two against its
// FontStyles, so the two groups must not be combined in one test.
enum : uint32_t { kEndOfLine = 1, kEndOfWord = 4, kEndOfZone = 8, kSerif = 0x10, kProportional = 0x20 };

// The longer side stands for the size, so a flat character does not read as a tiny one: a dash 20
// wide and 4 high counts as 20.
int32_t CharSize(const OcrCharacterRecord& c) {
  return std::max(c.Bounds.right - c.Bounds.left, c.Bounds.bottom - c.Bounds.top);
}
// Digits count with the capitals. Codes of zero or below are refused before they reach the
// wide-character tests, whose answers follow the C locale in force.
bool Capital(int32_t code) {
  return code > 0 && (std::iswupper(static_cast<wint_t>(code)) || std::iswdigit(static_cast<wint_t>(code)));
}

// Neighbour lists kept inside the caller's line records. A line has at most eight neighbours,
// their keys ascend so that the nearest comes first, and links are mutual: when b is in a's list,
// a is in b's. Insert and Remove edit one side only, so whoever calls them must see to the other
// side.
struct Lines {
  std::vector<PageLineRecord>& l;
  bool Linked(int32_t a, int32_t b) const {
    for (int32_t i = 0; i < l[a].neighbourCount; ++i)
      if (l[a].neighbours[i] == b) return true;
    return false;
  }
  void Remove(int32_t a, int32_t b) {
    PageLineRecord& r = l[a];
    for (int32_t i = 0; i < r.neighbourCount; ++i)
      if (r.neighbours[i] == b) {
        // Neighbours and keys shift together, as an entry of one array belongs to the entry of the
        // other at the same position.
        for (int32_t k = i + 1; k < r.neighbourCount; ++k) r.neighbours[k - 1] = r.neighbours[k], r.keys[k - 1] = r.keys[k];
        --r.neighbourCount;
        return;
      }
  }
  // Enters b in a's list alone. A full list is first pruned, once in the line's life; if it is
  // still full, the farthest neighbour yields to a nearer one. Otherwise b is refused without a
  // result, which is why Link looks the entry up afterwards.
  void Insert(int32_t a, int32_t b, int32_t key) {
    PageLineRecord& r = l[a];
    if (r.neighbourCount == 8) {
      if (r.prunable) Prune(a);
      if (r.neighbourCount == 8) {
        if (r.keys[7] <= key) return;  // farther than every kept neighbour
        // The neighbour pushed out must lose its own entry for this line too, or the link would
        // remain one-sided.
        const int32_t dropped = r.neighbours[7];
        --r.neighbourCount;
        Remove(dropped, a);
      }
    }
    int32_t at = r.neighbourCount;
    // The strict comparison puts a newcomer behind entries of equal key, so keys 0, 3, 7 with a
    // new 3 become 0, 3, 3, 7.
    while (at > 0 && r.keys[at - 1] > key) {
      r.neighbours[at] = r.neighbours[at - 1], r.keys[at] = r.keys[at - 1];
      --at;
    }
    r.neighbours[at] = b, r.keys[at] = key;
    ++r.neighbourCount;
  }
  // Makes a link on both sides or on neither. Links of a line to itself and repeated links are
  // ignored, so the first key given to a pair stands.
  void Link(int32_t a, int32_t b, int32_t key) {
    if (a == b || Linked(a, b)) return;
    Insert(a, b, key);
    if (!Linked(a, b)) return;
    Insert(b, a, key);
    // b's list may be full of nearer lines and refuse a; the half already made is then taken back.
    if (!Linked(b, a)) Remove(a, b);
  }
  // Of two neighbours in one direction, the farther one goes when the
  // nearer lies between the line and it; at most one goes.
  void Prune(int32_t a) {
    PageLineRecord& r = l[a];
    // Cleared before the search, so the line is not searched again even when nothing is found to
    // drop.
    r.prunable = 0;
    // Sorts a neighbour into left, right, above or below by the longer of the two centre
    // distances. Equal distances count as vertical.
    auto direction = [&](const PageLineRecord& n) {
      const int32_t dx = n.cx - r.cx, dy = n.cy - r.cy;
      if (std::abs(dx) > std::abs(dy)) return dx < 0 ? 0 : 1;
      return dy < 0 ? 2 : 3;
    };
    // The list ascends by key, so going from its end drops the farthest candidate first.
    for (int32_t far = r.neighbourCount - 1; far > 0; --far) {
      const PageLineRecord& f = l[r.neighbours[far]];
      // Lines that lie inside another line neither give way nor push others out.
      if (f.container >= 0) continue;
      for (int32_t near = 0; near < far; ++near) {
        const PageLineRecord& n = l[r.neighbours[near]];
        if (n.container >= 0 || direction(n) != direction(f)) continue;
        // The nearer centre must fall in the rectangle spanned by the two other centres. With the
        // line at (100,100) and neighbours at (100,150) and (100,200), the second one is dropped.
        const bool between = std::min(r.cx, f.cx) <= n.cx && n.cx <= std::max(r.cx, f.cx) &&
                             std::min(r.cy, f.cy) <= n.cy && n.cy <= std::max(r.cy, f.cy);
        if (!between) continue;
        const int32_t dropped = r.neighbours[far];
        Remove(a, dropped);
        Remove(dropped, a);
        return;
      }
    }
  }
};

// One font size with its votes. key is the largest character size seen with it, capital the size
// of its capitals or -1 for none, size the font size, mapped the size MapBands chose, and count
// the number of lines behind it.
struct SizeEntry {
  int32_t key = 0, capital = -1;
  double size = 0, mapped = 0;
  int32_t count = 0;
};

// Bands of keys from the largest down take the size of their most frequent entry.
template <typename KeyOf>
void MapBands(std::vector<SizeEntry*>& entries, KeyOf keyOf) {
  std::stable_sort(entries.begin(), entries.end(), [&](const SizeEntry* a, const SizeEntry* b) { return keyOf(a) < keyOf(b); });
  int32_t top = static_cast<int32_t>(entries.size()) - 1;
  while (top >= 0) {
    const int32_t key = keyOf(entries[static_cast<size_t>(top)]);
    // A band reaches a tenth below its largest key, or 1 below for keys under 10: key 100 takes in
    // 90 to 100, key 8 takes in 7 and 8.
    const int32_t floorKey = std::max(1, key - (key < 10 ? 1 : key / 10));
    int32_t low = top;
    while (low > 0 && keyOf(entries[static_cast<size_t>(low - 1)]) >= floorKey) --low;
    // Starting at the low end and replacing only on a higher count gives ties to the entry with
    // the smallest key.
    int32_t best = low;
    for (int32_t i = low; i <= top; ++i)
      if (entries[static_cast<size_t>(i)]->count > entries[static_cast<size_t>(best)]->count) best = i;
    for (int32_t i = low; i <= top; ++i) entries[static_cast<size_t>(i)]->mapped = entries[static_cast<size_t>(best)]->size;
    // Bands do not overlap: the next one begins with the largest key left below this one.
    top = low - 1;
  }
}

// Brings lines of one class, serif or not, to common sizes across the page. Each zone first counts
// its lines by font size, the zones' entries then vote in one page table by key, bands of that
// table pick a size, and the lines take it back through their zone's entries.
void ClusterSizes(std::vector<PageLineRecord>& lines, const OcrPageCharactersRecord* results, uint32_t zones,
                  bool serif) {
  // Lines with several size clusters stay out of both the vote and the change. The first character
  // decides the serif class of the whole line.
  auto member = [&](const PageLineRecord& line) {
    const bool isSerif = (results->Zones[line.zone].Characters[line.first].FontStyles & kSerif) != 0;
    return line.clusters == 1 && isSerif == serif;
  };
  std::vector<std::vector<SizeEntry>> zoneEntries(zones);
  std::vector<SizeEntry> page;
  for (uint32_t z = 0; z < zones; ++z) {
    std::vector<SizeEntry>& mine = zoneEntries[z];
    for (const PageLineRecord& line : lines) {
      if (line.zone != static_cast<int32_t>(z) || !member(line)) continue;
      auto found = std::find_if(mine.begin(), mine.end(), [&](const SizeEntry& e) { return e.size == line.fontSize; });
      if (found == mine.end()) {
        SizeEntry e;
        e.key = line.largest, e.capital = line.capital, e.size = line.fontSize, e.count = 1;
        mine.push_back(e);
      } else {
        // An entry keeps the largest extents of its lines, so one tall line moves the whole entry
        // to a higher key.
        found->key = std::max(found->key, line.largest);
        found->capital = std::max(found->capital, line.capital);
        ++found->count;
      }
    }
    for (const SizeEntry& e : mine) {
      auto same = std::find_if(page.begin(), page.end(), [&](const SizeEntry& p) { return p.key == e.key; });
      if (same == page.end()) {
        page.push_back(e);
      } else if (same->size == e.size) {
        same->count += e.count;
      } else {
        // Two sizes claiming one key weigh against each other. A size with 5 lines met by another
        // with 3 keeps 2 votes; met next by one with 4 it falls to -2, and the newcomer replaces
        // it with its 4.
        same->count -= e.count;
        if (same->count < 1) *same = e;
      }
    }
  }
  if (page.empty()) return;
  std::vector<SizeEntry*> all;
  for (SizeEntry& e : page) all.push_back(&e);
  MapBands(all, [](const SizeEntry* e) { return e->key; });
  std::vector<SizeEntry*> capitals;
  for (SizeEntry& e : page)
    if (e.capital > 0) capitals.push_back(&e);
  // This second pass writes mapped again, so where capitals were seen their bands overrule the
  // bands of the largest characters.
  MapBands(capitals, [](const SizeEntry* e) { return e->capital; });
  for (uint32_t z = 0; z < zones; ++z)
    for (SizeEntry& e : zoneEntries[z]) {
      auto same = std::find_if(page.begin(), page.end(), [&](const SizeEntry& p) { return p.key == e.key; });
      // The lookup goes by key, so an entry that lost the vote still gets the size chosen for its
      // key. The test below lets a line move by at most 1.
      e.mapped = same == page.end() ? e.size : same->mapped;
      for (PageLineRecord& line : lines)
        if (line.zone == static_cast<int32_t>(z) && member(line) && line.fontSize == e.size &&
            std::fabs(e.mapped - e.size) <= 1)
          line.fontSize = e.mapped;
    }
}

// Measures of one zone for the caption step. Heights here are box heights, not the longer side
// used for lines, and the capital fields stay at -1 while no capital or digit has been met.
struct ZoneSummary {
  double meanHeight = 0;
  int32_t smallest = 0, largest = 0;
  int32_t words = 0, shortWords = 0, lines = 0, oneWordLines = 0;
  bool fixed = false, mixed = false, caption = false;
  double size = 0;
  int64_t wideEnough = 0, count = 0;
  OcrRect box{0, 0, 0, 0};
  int32_t capitalMin = -1, capitalMax = -1;
};

// Gathers the measures in one walk over the characters. The list must not be empty: the first
// character is read at once and the count is a divisor. Both callers' loops skip empty zones
// beforehand.
ZoneSummary Summarise(const OcrZoneCharactersRecord& list) {
  ZoneSummary s;
  const OcrCharacterRecord* c = list.Characters;
  s.count = list.Count;
  s.fixed = !(c[0].FontStyles & kProportional);
  s.box = c[0].Bounds;
  s.smallest = s.largest = c[0].Bounds.bottom - c[0].Bounds.top;
  int64_t heights = 0;
  std::vector<std::pair<float, int32_t>> sizes;
  int32_t wordLength = 0, lineWords = 0;
  for (uint32_t i = 0; i < list.Count; ++i) {
    const int32_t h = c[i].Bounds.bottom - c[i].Bounds.top;
    heights += h;
    s.smallest = std::min(s.smallest, h);
    s.largest = std::max(s.largest, h);
    s.box.left = std::min(s.box.left, c[i].Bounds.left);
    s.box.top = std::min(s.box.top, c[i].Bounds.top);
    s.box.right = std::max(s.box.right, c[i].Bounds.right);
    s.box.bottom = std::max(s.box.bottom, c[i].Bounds.bottom);
    if (Capital(c[i].Code)) {
      // The height of a Q is reduced to 92 percent before it is compared with other capitals: 50
      // counts as 46.
      const int32_t ch = c[i].Code == 'Q' ? h * 92 / 100 : h;
      s.capitalMin = s.capitalMin < 0 ? ch : std::min(s.capitalMin, ch);
      s.capitalMax = std::max(s.capitalMax, ch);
    }
    auto found = std::find_if(sizes.begin(), sizes.end(), [&](const auto& p) { return p.first == c[i].FontSize; });
    if (found == sizes.end()) sizes.emplace_back(c[i].FontSize, 1);
    else ++found->second;
    ++wordLength;
    const bool last = i + 1 == list.Count;
    // The end of a line or zone also ends a word, and so does the last character without any flag,
    // so the last word is counted too.
    if ((c[i].Positions & (kEndOfWord | kEndOfLine | kEndOfZone)) || last) {
      ++s.words, ++lineWords;
      if (wordLength <= 4) ++s.shortWords;
      wordLength = 0;
    }
    if ((c[i].Positions & (kEndOfLine | kEndOfZone)) || last) {
      ++s.lines;
      if (lineWords == 1) ++s.oneWordLines;
      lineWords = 0;
    }
  }
  s.meanHeight = static_cast<double>(heights) / list.Count;
  // Needs the finished mean, hence a second walk. It counts characters at least as wide as the
  // zone's mean height.
  for (uint32_t i = 0; i < list.Count; ++i)
    if (c[i].Bounds.right - c[i].Bounds.left >= s.meanHeight) ++s.wideEnough;
  // The size borne by most characters is the zone's size; of equal counts the one met first wins.
  auto majority = std::max_element(sizes.begin(), sizes.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  s.size = majority->first;
  float lo = sizes[0].first, hi = sizes[0].first;
  for (const auto& p : sizes) lo = std::min(lo, p.first), hi = std::max(hi, p.first);
  // A spread of exactly 1 still counts as one size; 10 and 11.5 together make the zone mixed.
  s.mixed = hi - lo > 1.0f;
  return s;
}

// Tells short labels from running text by word and line shape. A zone passes with two thirds of
// its words short and four fifths of its lines of one word, as with 4 short words of 6 and 4 such
// lines of 5. A tall narrow column passes with half its words short, at most three words a line on
// average and lines not set too far apart.
bool IsCaption(const ZoneSummary& s) {
  if (s.mixed || s.words == 0) return false;
  const int64_t height = s.box.bottom - s.box.top, width = s.box.right - s.box.left;
  bool caption = (s.shortWords * 3 >= s.words * 2 && s.oneWordLines * 10 >= s.lines * 8) ||
                 (s.shortWords * 2 >= s.words && height >= 4 * width && s.lines * 3 >= s.words &&
                  height < static_cast<int64_t>(s.lines) * s.largest * 2);
  // Uneven heights call for further proof: past 15 percent of the mean height, two thirds of the
  // characters must be about as wide as they are high.
  if (caption && s.largest - s.smallest > 0.15 * s.meanHeight) caption = s.wideEnough * 3 >= s.count * 2;
  return caption;
}

}  // namespace

// Runs the steps in a fixed order, each reading the sizes the former left: lines are cut and
// linked, adjusted and written back, then captions and marked-box zones follow. Returns 1 on
// success, also when there are no lines, -13 for bad arguments and -1 when memory runs out. The
// records are handed over only if both output pointers are given, and OcrPage_FreeLineRecords
// releases them.
int32_t OcrPage_HarmonizeLineFontSizes(OcrPage* page, OcrPageCharactersRecord* results, PageLineRecord** outLines,
                                       int32_t* outCount) {
  if (outLines) *outLines = nullptr;
  if (outCount) *outCount = 0;
  if (!page || !results || (results->Count && !results->Zones)) return -13;
  // Results and page zones are paired by index, so only indices present in both are visited.
  const uint32_t zones = std::min<uint32_t>(results->Count, static_cast<uint32_t>(page->Zones()->Size()));
  auto marked = [&](uint32_t z) { return page->Zones()->Entry(static_cast<int32_t>(z))->markedBoxes != 0; };
  try {
    std::vector<PageLineRecord> lines;
    for (uint32_t z = 0; z < zones; ++z) {
      const OcrZoneCharactersRecord& list = results->Zones[z];
      if (list.Count == 0 || marked(z)) continue;
      for (uint32_t i = 0, first = 0; i < list.Count; ++i) {
        if (!((list.Characters[i].Positions & kEndOfLine) || i + 1 == list.Count)) continue;
        PageLineRecord line = {};
        line.index = static_cast<int32_t>(lines.size());
        line.zone = static_cast<int32_t>(z);
        line.first = static_cast<int32_t>(first);
        line.last = static_cast<int32_t>(i);
        const OcrCharacterRecord& c0 = list.Characters[first];
        line.box = c0.Bounds;
        line.largest = line.smallest = CharSize(c0);
        int64_t sum = line.largest;
        line.capital = Capital(c0.Code) ? CharSize(c0) : -1;
        line.clusterSize[0] = c0.FontSize;
        line.clusterCount[0] = 1;
        line.clusters = 1;
        for (uint32_t k = first + 1; k <= i; ++k) {
          const OcrCharacterRecord& c = list.Characters[k];
          line.box.left = std::min(line.box.left, c.Bounds.left);
          line.box.top = std::min(line.box.top, c.Bounds.top);
          line.box.right = std::max(line.box.right, c.Bounds.right);
          line.box.bottom = std::max(line.box.bottom, c.Bounds.bottom);
          const int32_t size = CharSize(c);
          line.largest = std::max(line.largest, size);
          line.smallest = std::min(line.smallest, size);
          sum += size;
          if (Capital(c.Code)) line.capital = size;
          // A character of exactly the first one's size goes to cluster 0 without moving its mean.
          // Others join the first cluster within 5 and shift it: a mean of 10 over 3 characters
          // met by 12 becomes 10.5. Once eight clusters exist, a size that fits none is not
          // counted.
          if (c.FontSize == c0.FontSize) {
            ++line.clusterCount[0];
            continue;
          }
          int32_t j = 0;
          while (j < line.clusters && std::fabs(line.clusterSize[j] - c.FontSize) > 5) ++j;
          if (j < line.clusters) {
            line.clusterSize[j] = (line.clusterSize[j] * line.clusterCount[j] + c.FontSize) / (line.clusterCount[j] + 1);
            ++line.clusterCount[j];
          } else if (line.clusters < 8) {
            line.clusterSize[line.clusters] = c.FontSize;
            line.clusterCount[line.clusters++] = 1;
          }
        }
        line.mean = static_cast<int32_t>(sum / (i - first + 1));
        line.fontSize = line.clusterSize[0];
        if (line.clusters > 1) {
          int32_t best = 0;
          for (int32_t j = 0; j < line.clusters; ++j) {
            // Means are rounded half up, 10.5 to 11, only on lines with several clusters; a line
            // with a single one keeps its mean as it is.
            line.clusterSize[j] = std::floor(line.clusterSize[j] + 0.5);
            if (line.clusterCount[j] > line.clusterCount[best]) best = j;
          }
          line.fontSize = line.clusterSize[best];
        }
        lines.push_back(line);
        first = i + 1;
      }
    }
    if (lines.empty()) return 1;
    const int32_t n = static_cast<int32_t>(lines.size());

    double a = 0;
    const bool inStep = PageImageInStep(page);
    const BITMAPHANDLE* bitmap = inStep ? page->Image()->PageBitmap() : nullptr;
    for (PageLineRecord& line : lines) {
      if (bitmap) {
        line.box.left = std::max(line.box.left, 0);
        line.box.top = std::max(line.box.top, 0);
        line.box.right = std::min(line.box.right, bitmap->Width);
        line.box.bottom = std::min(line.box.bottom, bitmap->Height);
      }
      line.cx = (line.box.left + line.box.right) / 2;
      line.cy = (line.box.top + line.box.bottom) / 2;
      line.container = -1;
      line.prunable = 1;
      a += line.largest;
    }
    // The early return above guarantees at least one line for this division.
    a /= n;

    // Linking, in order of the lines' tops.
    const double f = 4 * a / 3;
    std::vector<int32_t> order(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
    std::stable_sort(order.begin(), order.end(), [&](int32_t x, int32_t y) { return lines[x].box.top < lines[y].box.top; });
    Lines links{lines};
    for (int32_t oi = 0; oi < n; ++oi) {
      PageLineRecord& line = lines[order[static_cast<size_t>(oi)]];
      // An enclosing box cannot start lower, so only lines earlier in the order are tried. The
      // first that encloses wins, and of two equal boxes the later lies inside the earlier.
      for (int32_t oj = 0; oj < oi && line.container < 0; ++oj) {
        const OcrRect& o = lines[order[static_cast<size_t>(oj)]].box;
        if (line.box.left >= o.left && line.box.right <= o.right && line.box.top >= o.top && line.box.bottom <= o.bottom)
          line.container = order[static_cast<size_t>(oj)];
      }
    }
    for (int32_t oi = 0; oi < n; ++oi)
      for (int32_t oj = oi + 1; oj < n; ++oj) {
        // Overlapping boxes are linked first, with key 0, so they head the lists before any line
        // that is merely close.
        const int32_t x = order[static_cast<size_t>(oi)], y = order[static_cast<size_t>(oj)];
        const OcrRect &p = lines[x].box, &q = lines[y].box;
        if (p.left < q.right && q.left < p.right && p.top < q.bottom && q.top < p.bottom) links.Link(x, y, 0);
      }
    // With a mean largest character of 30, f is 40 and each box grows by 39 on every side. Pairs
    // whose grown boxes stay apart need no distance.
    const int32_t grow = static_cast<int32_t>(f - 1);
    for (PageLineRecord& line : lines)
      line.work = {line.box.left - grow, line.box.top - grow, line.box.right + grow, line.box.bottom + grow};
    for (int32_t oi = 0; oi < n; ++oi)
      for (int32_t oj = oi + 1; oj < n; ++oj) {
        const int32_t x = order[static_cast<size_t>(oi)], y = order[static_cast<size_t>(oj)];
        // Lines inside a box link by distance only to lines inside the same one, and free lines
        // only to free lines.
        if (lines[x].container != lines[y].container) continue;
        const OcrRect &pw = lines[x].work, &qw = lines[y].work;
        if (!(pw.left < qw.right && qw.left < pw.right && pw.top < qw.bottom && qw.top < pw.bottom)) continue;
        const OcrRect &p = lines[x].box, &q = lines[y].box;
        const int64_t ox = static_cast<int64_t>(std::min(p.right, q.right)) - std::max(p.left, q.left);
        const int64_t oy = static_cast<int64_t>(std::min(p.bottom, q.bottom)) - std::max(p.top, q.top);
        int64_t distance;
        // A negative overlap is a gap. Boxes sharing a stretch of at least 2 in one direction are
        // measured straight across the other; the rest are measured corner to corner. A vertical
        // gap of 9 gives distance 10 and key 5.
        if (ox >= 2) distance = 1 - oy;
        else if (oy >= 2) distance = 1 - ox;
        else distance = static_cast<int64_t>(std::sqrt(static_cast<double>((ox - 1) * (ox - 1) + (oy - 1) * (oy - 1))));
        const int64_t key = distance / 2;
        if (key < f) links.Link(x, y, static_cast<int32_t>(key));
      }

    // Groups of neighbours of one size.
    std::vector<uint8_t> visited(static_cast<size_t>(n), 0);
    for (int32_t i = 0; i < n; ++i) {
      if (visited[static_cast<size_t>(i)]) continue;
      visited[static_cast<size_t>(i)] = 1;
      if (lines[i].clusters > 1) {
        lines[i].groupSize = -1;
        continue;
      }
      std::vector<int32_t> group{i};
      for (size_t k = 0; k < group.size(); ++k) {
        const PageLineRecord& g = lines[group[k]];
        for (int32_t m = 0; m < g.neighbourCount; ++m) {
          const int32_t next = g.neighbours[m];
          if (visited[static_cast<size_t>(next)] || lines[next].clusters > 1 || lines[next].fontSize != lines[i].fontSize)
            continue;
          visited[static_cast<size_t>(next)] = 1;
          group.push_back(next);
        }
      }
      for (int32_t member : group) lines[member].groupSize = static_cast<int32_t>(group.size());
    }
    for (PageLineRecord& line : lines) {
      // Grouped lines keep their size and only they lend it, so the outcome does not depend on the
      // order of this loop.
      if (line.groupSize > 1) continue;
      const double tolerance = line.clusters > 1 ? 5 : 2;
      for (int32_t m = 0; m < line.neighbourCount; ++m) {
        const PageLineRecord& other = lines[line.neighbours[m]];
        // Keys ascend, so the search ends at the first neighbour farther off than the largest
        // character of both lines.
        if (std::max(line.largest, other.largest) < line.keys[m]) break;
        if (other.groupSize <= 1 || std::fabs(other.fontSize - line.fontSize) >= tolerance) continue;
        // The cluster that gave the line its size follows the change, so the record stays
        // consistent with itself.
        for (int32_t j = 0; j < line.clusters; ++j)
          if (line.clusters > 1 && line.clusterSize[j] == line.fontSize) line.clusterSize[j] = other.fontSize;
        line.fontSize = other.fontSize;
        break;
      }
    }

    ClusterSizes(lines, results, zones, false);
    bool anySerif = false;
    for (const PageLineRecord& line : lines)
      anySerif |= (results->Zones[line.zone].Characters[line.first].FontStyles & kSerif) != 0;
    if (anySerif) ClusterSizes(lines, results, zones, true);

    // Characters take the line's size here, before the zones are summarised, as the caption step
    // reads the characters and not the line records. In a mixed line only those within 5 of the
    // new size change: at 10, a 12 becomes 10 and a 24 stays.
    for (const PageLineRecord& line : lines) {
      OcrCharacterRecord* c = results->Zones[line.zone].Characters;
      for (int32_t i = line.first; i <= line.last; ++i)
        if (line.clusters < 2 || std::fabs(c[i].FontSize - line.fontSize) <= 5) c[i].FontSize = static_cast<float>(line.fontSize);
    }

    // Captions and labels take the size of the text beside them.
    std::vector<ZoneSummary> summaries(zones);
    std::vector<uint8_t> summarised(zones, 0);
    for (uint32_t z = 0; z < zones; ++z) {
      if (results->Zones[z].Count == 0 || marked(z)) continue;
      summaries[z] = Summarise(results->Zones[z]);
      summaries[z].caption = IsCaption(summaries[z]);
      summarised[z] = 1;
    }
    for (uint32_t z = 0; z < zones; ++z) {
      if (!summarised[z] || !summaries[z].caption) continue;
      const ZoneSummary& cap = summaries[z];
      int64_t bestOverlap = 0;
      int32_t partner = -1;
      for (uint32_t o = 0; o < zones; ++o) {
        // Captions do not serve as partners, and the summaries are not updated below, so one
        // caption's change cannot affect the next.
        if (o == z || !summarised[o] || summaries[o].caption) continue;
        const ZoneSummary& body = summaries[o];
        if (!(body.meanHeight <= cap.largest && cap.largest <= body.largest) || body.fixed != cap.fixed) continue;
        const double difference = std::fabs(body.size - cap.size);
        if (difference > 2) continue;
        if (difference > 1) {
          // Sizes more than 1 and up to 2 apart need capitals as a witness: both zones must have
          // some, differing by less than a tenth of the smaller. 30 against 32 passes, 30 against
          // 33 does not.
          if (cap.capitalMax < 0 || body.capitalMax < 0) continue;
          if (std::abs(cap.capitalMax - body.capitalMax) >= std::min(cap.capitalMax, body.capitalMax) / 10.0) continue;
        }
        if (body.words < 2 * cap.words) continue;
        const int64_t overlap = static_cast<int64_t>(std::min(cap.box.bottom, body.box.bottom)) -
                                std::max(cap.box.top, body.box.top);
        // The partner is the text sharing the most height with the caption; zones wholly above or
        // below it have no positive overlap and drop out.
        if (overlap > bestOverlap) bestOverlap = overlap, partner = static_cast<int32_t>(o);
      }
      if (partner < 0) continue;
      const ZoneSummary& body = summaries[static_cast<size_t>(partner)];
      // The sideways gap, negative when the zones overlap across. With a largest caption character
      // of 20, the text must lie closer than 120.
      const int64_t gap = std::max<int64_t>(static_cast<int64_t>(body.box.left) - cap.box.right,
                                            static_cast<int64_t>(cap.box.left) - body.box.right);
      if (gap >= 6 * static_cast<int64_t>(cap.largest)) continue;
      for (uint32_t i = 0; i < results->Zones[z].Count; ++i) results->Zones[z].Characters[i].FontSize = static_cast<float>(body.size);
    }

    // Marked-box zones take font, styles and colour of the nearest text.
    for (uint32_t z = 0; z < zones; ++z) {
      OcrZoneCharactersRecord& list = results->Zones[z];
      if (list.Count == 0 || !marked(z)) continue;
      const OcrCharacterRecord& c0 = list.Characters[0];
      const int64_t s = 5 * static_cast<int64_t>(CharSize(c0));
      const int64_t cx = (static_cast<int64_t>(c0.Bounds.left) + c0.Bounds.right) / 2;
      const int64_t cy = (static_cast<int64_t>(c0.Bounds.top) + c0.Bounds.bottom) / 2;
      const OcrCharacterRecord* nearest = nullptr;
      uint32_t nearestZone = 0;
      int64_t best = INT64_MAX;
      // Near enough means centres within twice s, ten times the first box's size: a box of 20
      // gives s 100 and a reach of 200. The first character inside that reach ends the search;
      // failing one, the closest in the height band is taken, however far sideways.
      for (uint32_t o = 0; o < zones && best > 4 * s * s; ++o) {
        if (o == z) continue;
        const OcrZoneCharactersRecord& other = results->Zones[o];
        for (uint32_t i = 0; i < other.Count; ++i) {
          const OcrCharacterRecord& c = other.Characters[i];
          if (c.Bounds.bottom < c0.Bounds.top - s || c.Bounds.top > c0.Bounds.bottom + s) continue;
          const int64_t dx = (static_cast<int64_t>(c.Bounds.left) + c.Bounds.right) / 2 - cx;
          const int64_t dy = (static_cast<int64_t>(c.Bounds.top) + c.Bounds.bottom) / 2 - cy;
          if (dx * dx + dy * dy < best) best = dx * dx + dy * dy, nearest = &c, nearestZone = o;
          if (best <= 4 * s * s) break;
        }
      }
      if (!nearest) continue;
      const OcrCharacterRecord source = *nearest;
      for (uint32_t i = 0; i < list.Count; ++i) {
        list.Characters[i].FontSize = source.FontSize;
        list.Characters[i].FontStyles = source.FontStyles;
        list.Characters[i].Color = source.Color;
      }
      // The background belongs to the zone and not to its characters, so it is copied separately.
      page->Zones()->Entry(static_cast<int32_t>(z))->zone.BackColor =
          page->Zones()->Entry(static_cast<int32_t>(nearestZone))->zone.BackColor;
    }

    if (outLines && outCount) {
      auto* out = static_cast<PageLineRecord*>(OCR_ALLOC_ZERO(lines.size(), sizeof(PageLineRecord)));
      // The characters already carry their new sizes at this point; only the records are missing
      // for the caller.
      if (!out) return -1;
      std::copy(lines.begin(), lines.end(), out);
      *outLines = out;
      *outCount = n;
    }
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return 1;
}

void OcrPage_FreeLineRecords(PageLineRecord* lines) {
  if (lines) OCR_FREE(lines);
}

}  // namespace vkocr
