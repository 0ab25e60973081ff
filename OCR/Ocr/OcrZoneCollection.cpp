/*
 * Keeps the zones of a page in one vector, answers requests on it by index, and works out the
 * order in which the zones are read. Status results are 1 for success and an error code otherwise.
 * A zone's Id is its position, so changes of position must be followed by renumbering. Sorting
 * runs from SortIntoReadingOrder through GetSortedIndexMap, which turns zones into rectangles, to
 * OcrZoneSort_Order, which cuts those into bands and columns; the map then reorders the vector.
 * Memory hanging on an entry is given back through OcrZoneEntry_Release, needed before an entry is
 * dropped or overwritten but not when it only moves.
 */
#include "OcrZoneCollection.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <deque>
#include <new>

#include "OcrEngine.h"
#include "OcrMemory.h"
#include "OcrPage.h"
#include "PageImage.h"
#include "vkstatus.h"

namespace vkocr {

OcrZoneCollection::~OcrZoneCollection() {
  for (OcrZoneEntry& entry : entries_) OcrZoneEntry_Release(&entry);
}

// The gate in front of most calls: a collection without a page, or a page without an engine, is an
// invalid parameter, and otherwise the engine's own started check decides. Callers compare with 1
// and pass any other value on unchanged.
int32_t OcrZoneCollection::CheckEngine() const {
  OcrEngine* engine = page_ ? page_->Engine() : nullptr;
  if (!engine) return VK_ERR_INVALID_PARAMETER;
  return engine->CheckStarted();
}

// Restores the rule that Id equals position. Remove and IndexOf rely on it, so it has to run after
// an insertion, removal, swap or sort; an Id supplied by a caller is overwritten here.
void OcrZoneCollection::Renumber() {
  for (size_t i = 0; i < entries_.size(); ++i) entries_[i].zone.Id = static_cast<int32_t>(i);
}

int32_t OcrZoneCollection::GetCount(uint32_t* count) const {
  if (!count) return VK_ERR_INVALID_PARAMETER;
  *count = 0;
  int32_t status = CheckEngine();
  if (status != 1) return status;
  *count = static_cast<uint32_t>(entries_.size());
  return 1;
}

int32_t OcrZoneCollection::GetZone(int32_t index, OcrZoneRecord* zone) const {
  if (!zone) return VK_ERR_INVALID_PARAMETER;
  // The caller has to fill in uStructSize before the call, even though the record is only written
  // to; a record of another size is refused before anything is copied.
  if (zone->uStructSize != sizeof(OcrZoneRecord)) return VK_ERR_RECORD_SIZE;
  int32_t status = CheckEngine();
  if (status != 1) return status;
  if (!InRange(index)) return VK_ERR_INVALID_PARAMETER;
  *zone = entries_[index].zone;
  return 1;
}

// Looks the zone up by its Id alone; the other fields are not compared. A zone that is not found
// still gives status 1, with *index left at -1, so callers must test the index as well.
int32_t OcrZoneCollection::IndexOf(const OcrZoneRecord* zone, int32_t* index) const {
  if (!zone || !index) return VK_ERR_INVALID_PARAMETER;
  if (zone->uStructSize != sizeof(OcrZoneRecord)) return VK_ERR_RECORD_SIZE;
  *index = -1;
  int32_t status = CheckEngine();
  if (status != 1) return status;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].zone.Id == zone->Id) {
      *index = static_cast<int32_t>(i);
      break;
    }
  return 1;
}

int32_t OcrZoneCollection::Insert(int32_t index, const OcrZoneRecord* zone) {
  if (!zone) return VK_ERR_INVALID_PARAMETER;
  if (zone->uStructSize != sizeof(OcrZoneRecord)) return VK_ERR_RECORD_SIZE;
  int32_t status = CheckEngine();
  if (status != 1) return status;
  size_t count = entries_.size();
  // An index of -1 means append, and count itself is accepted for the same place: with 3 zones, -1
  // and 3 both add at the end, while 4 is refused.
  if (index == -1) index = static_cast<int32_t>(count);
  if (index < 0 || static_cast<size_t>(index) > count) return VK_ERR_INVALID_PARAMETER;
  OcrZoneEntry entry;
  OcrZoneEntry_Init(&entry);
  entry.zone = *zone;
  // A zone that comes in through this call is marked as not made by the engine, whatever the
  // caller's record says.
  entry.zone.IsEngineZone = 0;
  if (entry.zone.ViewPerspective == 0) entry.zone.ViewPerspective = 1;
  entries_.insert(entries_.begin() + index, entry);
  Renumber();
  return 1;
}

// Replaces the whole entry, not just its record: the old one is released and initialised afresh
// before the new record goes in. Cells of the old zone do not carry over, so a table needs
// SetCells after this call.
int32_t OcrZoneCollection::SetZone(int32_t index, const OcrZoneRecord* zone) {
  if (!zone) return VK_ERR_INVALID_PARAMETER;
  if (zone->uStructSize != sizeof(OcrZoneRecord)) return VK_ERR_RECORD_SIZE;
  int32_t status = CheckEngine();
  if (status != 1) return status;
  if (!InRange(index)) return VK_ERR_INVALID_PARAMETER;
  OcrZoneEntry& entry = entries_[index];
  OcrZoneEntry_Release(&entry);
  OcrZoneEntry_Init(&entry);
  entry.zone = *zone;
  entry.zone.IsEngineZone = 0;
  Renumber();
  return 1;
}

int32_t OcrZoneCollection::Swap(int32_t first, int32_t second) {
  if (!InRange(first) || !InRange(second)) return VK_ERR_INVALID_PARAMETER;
  std::swap(entries_[first], entries_[second]);
  Renumber();
  return 1;
}

int32_t OcrZoneCollection::RemoveAt(int32_t index) {
  int32_t status = CheckEngine();
  if (status != 1) return status;
  if (!InRange(index)) return VK_ERR_INVALID_PARAMETER;
  // Release must come before erase: afterwards the same index names the following entry, and the
  // pointers of the removed one are lost.
  OcrZoneEntry_Release(&entries_[index]);
  entries_.erase(entries_.begin() + index);
  Renumber();
  return 1;
}

int32_t OcrZoneCollection::Remove(const OcrZoneRecord* zone) {
  if (!zone) return VK_ERR_INVALID_PARAMETER;
  if (zone->uStructSize != sizeof(OcrZoneRecord)) return VK_ERR_RECORD_SIZE;
  // The Id serves directly as the index, which works because Ids equal positions. A record fetched
  // before an earlier removal or sort may therefore name a different zone by now.
  return RemoveAt(zone->Id);
}

int32_t OcrZoneCollection::Clear() {
  int32_t status = CheckEngine();
  if (status != 1) return status;
  // All at once: removing from the front one by one moves the rest each time.
  for (OcrZoneEntry& entry : entries_) OcrZoneEntry_Release(&entry);
  entries_.clear();
  return 1;
}

// Hands out a copy of the cells that belongs to the caller, so later changes to the zone do not
// reach it. A zone without cells gives status 1 with a null pointer and a count of 0.
int32_t OcrZoneCollection::GetCells(int32_t index, OcrCellRecord** cells, uint32_t* count) const {
  if (!cells || !count) return VK_ERR_INVALID_PARAMETER;
  *cells = nullptr;
  *count = 0;
  int32_t status = CheckEngine();
  if (status != 1) return status;
  if (!InRange(index)) return VK_ERR_INVALID_PARAMETER;
  const OcrZoneEntry& entry = entries_[index];
  if (!entry.cellCount) return 1;
  OcrCellRecord* copy = static_cast<OcrCellRecord*>(OCR_ALLOC(entry.cellCount, sizeof(OcrCellRecord)));
  if (!copy) return VK_ERR_NO_MEMORY;
  memcpy(copy, entry.cells, entry.cellCount * sizeof(OcrCellRecord));
  *cells = copy;
  *count = entry.cellCount;
  return 1;
}

int32_t OcrZoneCollection::SetCells(int32_t index, const OcrCellRecord* cells, uint32_t count) {
  if (count && !cells) return VK_ERR_INVALID_PARAMETER;
  int32_t status = CheckEngine();
  if (status != 1) return status;
  if (!InRange(index)) return VK_ERR_INVALID_PARAMETER;
  OcrZoneEntry& entry = entries_[index];
  if (entry.zone.ZoneType != OcrZoneType_Table) return VK_ERR_OCR_NOT_TABLE_ZONE;
  // All sizes are checked before the entry is touched, so one bad cell leaves the present cells as
  // they were.
  for (uint32_t i = 0; i < count; ++i)
    if (cells[i].uStructSize != sizeof(OcrCellRecord)) return VK_ERR_RECORD_SIZE;
  return OcrZoneEntry_SetCells(&entry, cells, count);
}

// A zone must start inside the page and be a real rectangle: a zone that
// reaches left of or above the page is cut at the edge like one that reaches
// beyond it, and one that lies wholly outside or whose edges are reversed is
// refused (they would give the engine negative or empty row ranges).
int32_t OcrZoneCollection::CheckBounds(OcrRect* bounds) const {
  Internal::PageImage* image = page_ ? page_->Image() : nullptr;
  if (!image) return VK_ERR_INVALID_PARAMETER;
  const BITMAPHANDLE* bitmap = image->PageBitmap();
  int32_t width = bitmap->Width, height = bitmap->Height;
  int32_t view = bitmap->ViewPerspective;
  // For these view values the page is seen with its sides exchanged: a bitmap of 2000 by 3000 with
  // view 6 is checked as 3000 wide and 2000 high.
  if (view >= 5 && view <= 8) std::swap(width, height);
  // Reversed edges are tested before clipping, because clipping could hide them. On a page 1000
  // wide, left -20 and right 1200 become 0 and 1000, while left 1000 is already outside.
  if (bounds->right < bounds->left || bounds->bottom < bounds->top) return VK_ERR_INVALID_PARAMETER;
  if (bounds->left >= width || bounds->top >= height || bounds->right < 0 || bounds->bottom < 0)
    return VK_ERR_ZONE_OUTSIDE_PAGE;
  bounds->left = std::max(bounds->left, 0);
  bounds->top = std::max(bounds->top, 0);
  bounds->right = std::min(bounds->right, width);
  bounds->bottom = std::min(bounds->bottom, height);
  return 1;
}

int32_t OcrZoneCollection::AddEntry(OcrZoneEntry* entry) {
  if (!entry) return VK_ERR_INVALID_PARAMETER;
  // The bounds are clipped in the caller's entry itself, so the copy stored below has the clipped
  // values.
  int32_t status = CheckBounds(&entry->zone.Bounds);
  if (status != 1) {
    OcrZoneEntry_Release(entry);
    return status;
  }
  try {
    entries_.push_back(*entry);
  } catch (const std::bad_alloc&) {
    OcrZoneEntry_Release(entry);
    return VK_ERR_NO_MEMORY;
  }
  entries_.back().zone.Id = static_cast<int32_t>(entries_.size() - 1);  // the others keep their positions
  return 1;
}

// Attaches a words record that the entry does not own: with wordsOwned at 0 a later call here
// replaces it without freeing it. A null argument or a record of another size is ignored and still
// gives 1, so this cannot be used to detach the present words.
int32_t OcrZoneCollection::SetWordsRecord(OcrZoneEntry* entry, OcrZoneWordsData* words) {
  if (!entry || !words || words->uStructSize != 16) return 1;
  if (words->Inner && words->Inner->uStructSize != 16) return 1;
  if (entry->words && entry->wordsOwned) OcrZoneWords_Free(entry->words);
  entry->words = words;
  entry->wordsOwned = 0;
  return 1;
}

namespace {

// A set of items still to be ordered, together with the slots it will fill: its members take the
// output positions from start onwards. The last fields carry the state of the shrinking rounds
// from one pass to the next.
struct SortGroup {
  std::vector<uint32_t> members;
  uint32_t start;
  int32_t direction;  // 1 bands by vertical position, 0 columns by horizontal position
  double factor;
  bool shrinkLargest;
  int32_t largest;
  bool turned = false;  // already tried on the other axis
};

inline int32_t Low(const OcrRect& r, int32_t direction) { return direction ? r.top : r.left; }
inline int32_t High(const OcrRect& r, int32_t direction) { return direction ? r.bottom : r.right; }

// Pulls both edges towards the centre on one axis. With 100 to 200 and factor 0.95 the centre is
// 150 and the result 102 to 197, as the casts drop the fraction. The sum is taken in 64 bits so
// that large coordinates cannot overflow.
void Shrink(OcrRect& r, int32_t direction, double factor) {
  int32_t& a = direction ? r.top : r.left;
  int32_t& b = direction ? r.bottom : r.right;
  int32_t c = static_cast<int32_t>((static_cast<int64_t>(a) + b) / 2);
  int32_t newB = static_cast<int32_t>((b - static_cast<double>(c)) * factor + c);
  int32_t newA = static_cast<int32_t>(c + factor * (a - static_cast<double>(c)));
  a = newA;
  b = newB;
}

// The items sorted by their low edge on the axis and swept into runs whose
// intervals overlap (touching intervals do not).
std::vector<std::vector<uint32_t>> CutOnAxis(const std::vector<OcrRect>& items, std::vector<uint32_t>& members,
                                             int32_t d) {
  // Sorts the caller's vector in place, so members comes back in a new order. Equal low edges keep
  // their former order, which makes the result repeatable.
  std::stable_sort(members.begin(), members.end(),
                   [&](uint32_t x, uint32_t y) { return Low(items[x], d) < Low(items[y], d); });
  std::vector<std::vector<uint32_t>> parts;
  for (uint32_t item : members) {
    bool joins = false;
    // Comparing with the last part is enough because low edges only rise. Intervals 0 to 50, 40 to
    // 90 and 90 to 120 give two parts: the first two overlap, the third merely touches.
    if (!parts.empty())
      for (uint32_t member : parts.back())
        if (Low(items[item], d) < High(items[member], d) && Low(items[member], d) < High(items[item], d)) {
          joins = true;
          break;
        }
    if (!joins) parts.emplace_back();
    parts.back().push_back(item);
  }
  return parts;
}

// The widest empty interval between consecutive parts of a cut.
int64_t WidestGap(const std::vector<OcrRect>& items, const std::vector<std::vector<uint32_t>>& parts, int32_t d) {
  int64_t widest = 0;
  for (size_t k = 1; k < parts.size(); ++k) {
    int64_t end = INT64_MIN, begin = INT64_MAX;
    for (uint32_t item : parts[k - 1]) end = std::max<int64_t>(end, High(items[item], d));
    for (uint32_t item : parts[k]) begin = std::min<int64_t>(begin, Low(items[item], d));
    widest = std::max(widest, begin - end);
  }
  return widest;
}

// The cut of a group on both axes. Bands that share a gutter wider than the
// gap between them are one band: columns whose paragraph gaps happen to line
// up are not read across. Then the wider gap decides, bands on a tie; a
// title above columns, or a figure across them, still makes bands of its
// own. *axis receives the axis cut (unchanged when none is).
std::vector<std::vector<uint32_t>> ColumnsOrBands(const std::vector<OcrRect>& items,
                                                  const std::vector<uint32_t>& members, int32_t* axis,
                                                  bool rightToLeft) {
  // Two copies are needed, since CutOnAxis sorts the vector it is given.
  std::vector<uint32_t> byTop(members), byLeft(members);
  std::vector<std::vector<uint32_t>> bands = CutOnAxis(items, byTop, 1);
  std::vector<std::vector<uint32_t>> columns = CutOnAxis(items, byLeft, 0);
  std::vector<std::vector<uint32_t>> merged;
  // Each merge test cuts the bands so far again; a page of thousands of
  // zones (a zones file, not a scan) keeps its bands as they are.
  constexpr size_t kMostZonesMerged = 2000;
  const bool mergeBands = members.size() <= kMostZonesMerged;
  for (auto& band : bands) {
    if (mergeBands && !merged.empty()) {
      std::vector<std::vector<uint32_t>> pair{merged.back(), band};
      const int64_t gap = WidestGap(items, pair, 1);
      std::vector<uint32_t> both(merged.back());
      both.insert(both.end(), band.begin(), band.end());
      std::vector<std::vector<uint32_t>> split = CutOnAxis(items, both, 0);
      // Take two columns at 0 to 100 and 140 to 240, each with paragraphs at heights 0 to 50 and
      // 70 to 120. The bands lie 20 apart but share a gutter of 40, so they merge and the columns
      // win below. With a gutter of 15 they would stay two bands.
      if (split.size() > 1 && WidestGap(items, split, 0) > gap) {
        merged.back() = std::move(both);
        continue;
      }
    }
    merged.push_back(std::move(band));
  }
  if (columns.size() > 1 && (merged.size() == 1 || WidestGap(items, columns, 0) > WidestGap(items, merged, 1))) {
    *axis = 0;
    if (rightToLeft) std::reverse(columns.begin(), columns.end());
    return columns;
  }
  // The merge test has left merged bands sorted by left edge, as CutOnAxis reorders its input; the
  // sort by top undoes that.
  if (merged.size() > 1) {
    // Members of a merged band keep the order of their tops.
    for (auto& band : merged)
      std::stable_sort(band.begin(), band.end(), [&](uint32_t x, uint32_t y) { return items[x].top < items[y].top; });
    *axis = 1;
    return merged;
  }
  // An empty result tells the caller that neither axis separates the group.
  return {};
}

}  // namespace

// Works through a queue of groups, starting with all items. A group that can be cut is replaced by
// its parts, a single item is written to its slot, and a group that resists is shrunk and tried
// again. The result holds each item number once.
void OcrZoneSort_Order(const std::vector<OcrRect>& source, std::vector<uint32_t>& order, bool rightToLeft) {
  // Shrinking changes the rectangles, so it works on a copy; later cuts see the shrunken edges.
  std::vector<OcrRect> items(source);
  order.assign(items.size(), 0);
  if (items.empty()) return;
  std::deque<SortGroup> queue;
  SortGroup all{{}, 0, 1, 1.0, true, -1};
  for (uint32_t i = 0; i < items.size(); ++i) all.members.push_back(i);
  queue.push_back(std::move(all));
  while (!queue.empty()) {
    SortGroup group = std::move(queue.front());
    queue.pop_front();
    if (group.members.size() == 1) {
      order[group.start] = group.members[0];
      continue;
    }
    const int32_t d = group.direction;
    std::vector<std::vector<uint32_t>> parts;
    // The cut on both axes is tried once per group, before shrinking; later rounds use only the
    // group's own axis.
    if (!group.turned) {
      group.turned = true;
      int32_t axis = d;
      parts = ColumnsOrBands(items, group.members, &axis, rightToLeft);
      if (parts.size() > 1) group.direction = axis;
    }
    // Only a group that cannot be cut keeps the rule of its own axis.
    if (parts.size() <= 1) parts = CutOnAxis(items, group.members, d);
    if (parts.size() > 1) {
      // Parts get consecutive slots, so the order in which the queue is worked off does not
      // matter: parts of 2 and 3 items in a group starting at 4 start at 4 and 6. Each part begins
      // on the other axis with fresh shrinking state.
      uint32_t start = group.start;
      for (auto& part : parts) {
        uint32_t size = static_cast<uint32_t>(part.size());
        queue.push_back(SortGroup{std::move(part), start, 1 - group.direction, 1.0, true, -1});
        start += size;
      }
      continue;
    }
    // The group cannot be cut on its axis: shrink intervals around their
    // centres, the longest alone and then all the others, until they part.
    if (group.shrinkLargest) {
      group.factor -= 0.05;
      int32_t longest = -1;
      int64_t extent = -1;
      for (uint32_t item : group.members) {
        int64_t e = static_cast<int64_t>(High(items[item], d)) - Low(items[item], d);
        if (e > extent) {
          extent = e;
          longest = static_cast<int32_t>(item);
        }
      }
      group.largest = longest;
      Shrink(items[longest], d, group.factor);
    } else {
      for (uint32_t item : group.members)
        if (static_cast<int32_t>(item) != group.largest) Shrink(items[item], d, group.factor);
    }
    group.shrinkLargest = !group.shrinkLargest;
    queue.push_front(std::move(group));
  }
}

// Returns for each reading position the index of the zone that belongs there. The array passes to
// the caller, who frees it with OCR_FREE; with a null map only the count is delivered. No zones
// gives 1, a null map and 0.
int32_t OcrZoneCollection::GetSortedIndexMap(const OcrSortedZonesOptions* options, uint32_t** map,
                                             uint32_t* count, bool rightToLeft) {
  if (!count) return VK_ERR_INVALID_PARAMETER;
  if (map) *map = nullptr;
  *count = 0;
  if (options && options->uStructSize != sizeof(OcrSortedZonesOptions)) return VK_ERR_RECORD_SIZE;
  uint32_t flags = options ? options->Flags : 0;
  if (entries_.empty()) return 1;
  // One sort item per zone, or per run of cells of one table made into zones.
  std::vector<OcrRect> rects;
  std::vector<std::vector<uint32_t>> members;
  for (size_t i = 0; i < entries_.size();) {
    const OcrZoneRecord& zone = entries_[i].zone;
    std::vector<uint32_t> group{static_cast<uint32_t>(i)};
    OcrRect rect = zone.Bounds;
    size_t next = i + 1;
    // With flag 1, neighbouring table zones with the same result word become one item with their
    // joint rectangle, so that sorting cannot scatter the cells of a table. Only a direct run is
    // gathered; another zone in between ends it.
    if ((flags & 1) && zone.ZoneType == OcrZoneType_Table && ZoneEngineWord(zone, kEngineDataCell) >= 0) {
      int32_t result = ZoneEngineWord(zone, kEngineDataResult);
      while (next < entries_.size() && entries_[next].zone.ZoneType == OcrZoneType_Table &&
             ZoneEngineWord(entries_[next].zone, kEngineDataResult) == result) {
        const OcrRect& b = entries_[next].zone.Bounds;
        rect.left = std::min(rect.left, b.left);
        rect.top = std::min(rect.top, b.top);
        rect.right = std::max(rect.right, b.right);
        rect.bottom = std::max(rect.bottom, b.bottom);
        group.push_back(static_cast<uint32_t>(next));
        ++next;
      }
    }
    rects.push_back(rect);
    members.push_back(std::move(group));
    i = next;
  }
  std::vector<uint32_t> order;
  OcrZoneSort_Order(rects, order, rightToLeft);
  uint32_t* out = static_cast<uint32_t*>(OCR_ALLOC(entries_.size(), sizeof(uint32_t)));
  if (!out) return VK_ERR_NO_MEMORY;
  size_t position = 0;
  // Items are unfolded into their zones: members {0}, {1,2}, {3} in the order 2, 0, 1 give the map
  // 3, 0, 1, 2.
  for (uint32_t item : order)
    for (uint32_t entry : members[item]) out[position++] = entry;
  *count = static_cast<uint32_t>(entries_.size());
  if (map)
    *map = out;
  else
    OCR_FREE(out);
  return 1;
}

int32_t OcrZoneCollection::SortIntoReadingOrder() {
  uint32_t* map = nullptr;
  uint32_t count = 0;
  const OcrSortedZonesOptions options = {sizeof(OcrSortedZonesOptions), 1};
  // Columns of right-to-left text, and of vertical text, are read from the right.
  size_t text = 0, fromRight = 0;
  for (const OcrZoneEntry& entry : entries_) {
    if (entry.zone.ZoneType != OcrZoneType_Text) continue;
    ++text;
    fromRight += entry.zone.TextDirection == 1 || entry.zone.TextDirection == 2;
  }
  // Strictly more than half of the text zones must read from the right: 2 of 3 is enough, 1 of 2
  // is not, and a page without text zones keeps the left-to-right order.
  const int32_t status = GetSortedIndexMap(&options, &map, &count, 2 * fromRight > text);
  if (status != 1 || !map) return status;
  std::vector<OcrZoneEntry> sorted;
  try {
    sorted.reserve(count);
  } catch (const std::bad_alloc&) {
    OCR_FREE(map);
    return VK_ERR_NO_MEMORY;
  }
  // The entries are copied with their pointers and the old vector is dropped without releasing
  // them, since the sorted ones now hold the same memory. A release here would leave them with
  // freed cells.
  for (uint32_t i = 0; i < count; ++i) sorted.push_back(entries_[map[i]]);
  OCR_FREE(map);
  entries_.swap(sorted);
  Renumber();
  return 1;
}

}  // namespace vkocr
