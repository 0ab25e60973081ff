/*
 * Merges text zones that lie inside other zones of the same kind, so that a group gets one common
 * set of lines. OcrNestZones finds a zone's outermost container and pools the group's characters,
 * OcrRelayoutLines rebuilds the lines section by section, and OcrSplitZones deals the result back
 * to the zones. The source page is only read: the result's page record points into the layout's
 * own vectors, so the layout must outlive it and its vectors must not change afterwards.
 */
#include "OcrZoneNesting.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "TextGeometry.h"

namespace {

constexpr uint32_t kLineEnd = 0x1;
constexpr uint32_t kZoneEnd = 0x8;
constexpr uint32_t kSectionEnd = 0x10;

bool TextZone(const LdZoneRecord& z) { return z.ZoneType == 0 || z.ZoneType == 8; }

bool Contains(const VK_RECT& outer, const VK_RECT& inner) {
  return outer.left < inner.left && outer.top < inner.top && outer.right > inner.right && outer.bottom > inner.bottom;
}

bool SameBounds(const VK_RECT& a, const VK_RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Base is an offset from the character's top: top 100 with Base 20 puts the baseline at 120.
int32_t Baseline(const LdCharacterRecord& c) { return c.Bounds.top + c.Base; }

// The character list of a zone: the list whose index is the zone's Id.
const LdCharacterList* ListOf(const LdPageRecord* page, const LdZoneRecord& zone) {
  if (zone.Id < 0 || static_cast<uint32_t>(zone.Id) >= page->nCharListCount) return nullptr;
  return &page->pCharLists[zone.Id];
}

void AppendList(const LdCharacterList* list, std::vector<LdCharacterRecord>* out) {
  if (list && list->Characters) out->insert(out->end(), list->Characters, list->Characters + list->Count);
}

}  // namespace

void OcrRelayoutLines(std::vector<LdCharacterRecord>& section) {
  // The scan below compares neighbours only, so the characters of one line have to be adjacent
  // before it starts.
  std::stable_sort(section.begin(), section.end(), DocWriter_ByBaselineThenLeft);
  bool havePrevious = false;
  int32_t previousTop = 0, previousBase = 0;
  size_t start = 0;
  while (start < section.size()) {
    int32_t first = Baseline(section[start]);
    int32_t left = section[start].Bounds.left, right = section[start].Bounds.right;
    size_t end = start + 1;
    for (; end < section.size(); ++end) {
      const LdCharacterRecord& c = section[end];
      int32_t below = Baseline(c) - first;
      bool overlaps = c.Bounds.left < right + 5 && c.Bounds.right > left - 5;
      // Distances count from the line's first character, so a slanting line cannot drift on. With
      // a first baseline of 200, 201 joins wherever it stands, 202 only when closer than 5 units
      // to the line's extent so far, and 203 opens a new line.
      if (!(below < 2 || (overlaps && below < 3))) break;
      left = std::min(left, c.Bounds.left);
      right = std::max(right, c.Bounds.right);
    }
    double topSum = 0, baseSum = 0;
    for (size_t i = start; i < end; ++i) {
      topSum += section[i].Bounds.top;
      baseSum += section[i].Base;
    }
    size_t n = end - start;
    double topAverage = topSum / n, baseAverage = baseSum / n;
    int32_t top = static_cast<int32_t>(std::floor(topAverage));
    int32_t base = static_cast<int32_t>(std::floor(baseAverage));
    // Both averages were rounded down; when the lost fractions together exceed one half, the
    // baseline moves by one. Averages of 100.4 and 20.3 lose 0.7, so top 100 and base 21 give 121
    // for 120.7.
    if ((topAverage - top) + (baseAverage - base) > 0.5) ++base;
    if (havePrevious) {
      int32_t gap = (top + base) - (previousTop + previousBase);
      // The previous line's values are the adjusted ones. After a baseline of 121, one at 124
      // becomes 121 as well, one from 125 to 131 stays, and one at 132 moves up to 131.
      if (std::abs(gap) <= 3) {
        top = previousTop;
        base = previousBase;
      } else if (gap < 3) {
        ++base;
      } else if (gap > 10) {
        --base;
      }
    }
    std::stable_sort(section.begin() + start, section.begin() + end,
                     [](const LdCharacterRecord& a, const LdCharacterRecord& b) {
                       return a.Bounds.left < b.Bounds.left;
                     });
    for (size_t i = start; i < end; ++i) {
      section[i].Bounds.top = top;
      section[i].Base = base;
      // Pooled zones bring their own line ends, which could now sit in mid-line. Other position
      // bits travel with their character.
      section[i].Positions &= ~kLineEnd;
    }
    section[end - 1].Positions |= kLineEnd;
    previousTop = top;
    previousBase = base;
    havePrevious = true;
    start = end;
  }
}

void OcrSplitZones(const std::vector<LdCharacterRecord>& characters, const std::vector<int>& textZones,
                   std::vector<std::vector<LdCharacterRecord>>* perZone) {
  // One position runs through the pool for all the zones, so no character is given out twice. With
  // ten characters, a zone end on the sixth and three text zones, the zones get six, four and
  // none.
  size_t next = 0;
  for (size_t k = 0; k < textZones.size(); ++k) {
    std::vector<LdCharacterRecord>& out = (*perZone)[textZones[k]];
    out.clear();
    bool last = k + 1 == textZones.size();
    while (next < characters.size()) {
      out.push_back(characters[next++]);
      if (!last && (out.back().Positions & kZoneEnd)) break;
    }
  }
}

bool OcrNestZones(const LdPageRecord* page, int format, int framedText, int cameraPages, OcrZoneLayout* layout) {
  if ((format != DOCUMENTFORMAT_DOC && format != DOCUMENTFORMAT_DOCX) || !framedText || cameraPages) return false;
  if (!page->pZones || page->nZoneCount == 0 || !page->pCharLists || page->nCharListCount == 0) return false;
  // One empty list is enough to leave the whole page unnested.
  for (uint32_t i = 0; i < page->nCharListCount; ++i)
    if (page->pCharLists[i].Count == 0 || !page->pCharLists[i].Characters) return false;
  try {
    const uint32_t count = page->nZoneCount;
    std::vector<int> container(count, -1);
    std::vector<bool> duplicate(count, false);
    for (uint32_t i = 0; i < count; ++i) {
      const LdZoneRecord& z = page->pZones[i].Zone;
      // Of several zones with equal bounds only the last stays unmarked.
      for (uint32_t j = i + 1; j < count; ++j)
        if (SameBounds(z.Bounds, page->pZones[j].Zone.Bounds)) duplicate[i] = true;
      if (!TextZone(z)) continue;
      // The first match in zone order is taken, not the tightest; the walk to the root below makes
      // up for that.
      for (uint32_t j = 0; j < count && container[i] < 0; ++j) {
        const LdZoneRecord& o = page->pZones[j].Zone;
        if (j == i || o.ZoneType != z.ZoneType || o.Language != z.Language || o.IsEngineZone != z.IsEngineZone ||
            o.TextDirection != z.TextDirection || !Contains(o.Bounds, z.Bounds))
          continue;
        container[i] = static_cast<int>(j);
      }
    }
    // Outermost containers; strict containment cannot form a cycle.
    std::vector<int> root(count);
    bool nested = false;
    for (uint32_t i = 0; i < count; ++i) {
      int r = static_cast<int>(i);
      for (uint32_t guard = 0; container[r] >= 0 && guard < count; ++guard) r = container[r];
      root[i] = r;
      if (r != static_cast<int>(i)) nested = true;
    }
    if (!nested) return false;

    // From here the layout changes, and an exception may leave it partly filled: after a false
    // result its content is not to be used.
    layout->zones.clear();
    layout->chars.clear();
    for (uint32_t i = 0; i < count; ++i) {
      const LdZoneItem& item = page->pZones[i];
      if (root[i] != static_cast<int>(i)) continue;  // written with its container
      bool hasNested = false;
      for (uint32_t j = 0; j < count; ++j)
        if (j != i && root[j] == static_cast<int>(i)) hasNested = true;
      if (!hasNested) {
        // Duplicates and overlays are dropped only here, outside groups, so a page without nesting
        // keeps them.
        if (TextZone(item.Zone) && (duplicate[i] || std::strncmp(item.Zone.Name, "OVERLAY", 7) == 0)) continue;
        layout->zones.push_back(item);
        layout->chars.emplace_back();
        AppendList(ListOf(page, item.Zone), &layout->chars.back());
        continue;
      }
      // The group: the container first, then its nested zones in zone order.
      std::vector<uint32_t> members = {i};
      for (uint32_t j = 0; j < count; ++j)
        if (j != i && root[j] == static_cast<int>(i)) members.push_back(j);
      size_t base = layout->zones.size();
      std::vector<int> textZones;
      std::vector<LdCharacterRecord> collected;
      for (size_t k = 0; k < members.size(); ++k) {
        const LdZoneItem& member = page->pZones[members[k]];
        layout->zones.push_back(member);
        layout->chars.emplace_back();
        const LdCharacterList* list = ListOf(page, member.Zone);
        // Members that fail this test keep their own characters in their old order.
        if (member.Zone.ViewPerspective == 1 && member.Zone.TextDirection == 0) {
          size_t from = collected.size();
          AppendList(list, &collected);
          // Only the container's zone ends survive pooling, so the split falls at one of those and
          // not at a nested zone's end.
          if (k > 0)
            for (size_t c = from; c < collected.size(); ++c) collected[c].Positions &= ~kZoneEnd;
          textZones.push_back(static_cast<int>(base + k));
        } else {
          AppendList(list, &layout->chars.back());
        }
      }
      std::vector<LdCharacterRecord> relaid;
      size_t start = 0;
      for (size_t c = 0; c < collected.size(); ++c) {
        // A section closes at its end mark or at the last pooled character. Sections are relaid
        // apart, so lines do not join across them: 30 characters with a mark on the 12th give
        // sections of 12 and 18.
        if (!(collected[c].Positions & kSectionEnd) && c + 1 < collected.size()) continue;
        std::vector<LdCharacterRecord> section(collected.begin() + start, collected.begin() + c + 1);
        OcrRelayoutLines(section);
        relaid.insert(relaid.end(), section.begin(), section.end());
        start = c + 1;
      }
      OcrSplitZones(relaid, textZones, &layout->chars);
    }
    layout->lists.resize(layout->zones.size());
    for (size_t z = 0; z < layout->zones.size(); ++z) {
      // The Id is what finds a zone's list, so it has to follow the new order. Pointers are taken
      // only now that the character vectors have stopped growing.
      layout->zones[z].Zone.Id = static_cast<int32_t>(z);
      layout->lists[z].Count = static_cast<uint32_t>(layout->chars[z].size());
      layout->lists[z].Characters = layout->chars[z].empty() ? nullptr : layout->chars[z].data();
    }
    layout->page = *page;
    layout->page.nZoneCount = static_cast<uint32_t>(layout->zones.size());
    layout->page.pZones = layout->zones.empty() ? nullptr : layout->zones.data();
    layout->page.nCharListCount = static_cast<uint32_t>(layout->lists.size());
    layout->page.pCharLists = layout->lists.empty() ? nullptr : layout->lists.data();
    return true;
  } catch (...) {
    return false;  // no memory: the zones as they are
  }
}
