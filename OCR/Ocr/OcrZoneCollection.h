// The zones of one page in reading order, each with its cells and working
// data; Ids always equal positions.
#ifndef VKOCR_OCRZONECOLLECTION_H
#define VKOCR_OCRZONECOLLECTION_H

#include <cstdint>
#include <vector>

#include "OcrZone.h"
#include "vkocr.h"

namespace vkocr {

class OcrPage;

class OcrZoneCollection {
 public:
  explicit OcrZoneCollection(OcrPage* page) : page_(page) {}
  virtual ~OcrZoneCollection();
  OcrZoneCollection(const OcrZoneCollection&) = delete;
  OcrZoneCollection& operator=(const OcrZoneCollection&) = delete;

  int32_t GetCount(uint32_t* count) const;
  int32_t GetZone(int32_t index, OcrZoneRecord* zone) const;
  int32_t IndexOf(const OcrZoneRecord* zone, int32_t* index) const;
  int32_t Insert(int32_t index, const OcrZoneRecord* zone);
  int32_t Add(const OcrZoneRecord* zone) { return Insert(-1, zone); }
  int32_t SetZone(int32_t index, const OcrZoneRecord* zone);
  int32_t Swap(int32_t first, int32_t second);
  int32_t RemoveAt(int32_t index);
  int32_t Remove(const OcrZoneRecord* zone);
  int32_t Clear();
  int32_t GetCells(int32_t index, OcrCellRecord** cells, uint32_t* count) const;
  int32_t SetCells(int32_t index, const OcrCellRecord* cells, uint32_t count);
  // rightToLeft: columns are taken from the right (the exported map never is).
  int32_t GetSortedIndexMap(const OcrSortedZonesOptions* options, uint32_t** map, uint32_t* count,
                            bool rightToLeft = false);

  // Checks the entry against the page and appends it; the collection owns
  // it from here, also when it is refused (it is released then).
  int32_t AddEntry(OcrZoneEntry* entry);
  // 1, or -1867 / -13 for a zone the page cannot hold; clips right and bottom.
  int32_t CheckBounds(OcrRect* bounds) const;
  void Renumber();
  // Reorders the entries by the sorted index map (cells of one table kept
  // together; columns from the right when most text zones read right to
  // left or top to bottom) and renumbers them.
  int32_t SortIntoReadingOrder();

  OcrZoneEntry* Entry(int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < entries_.size() ? &entries_[index] : nullptr;
  }
  size_t Size() const { return entries_.size(); }
  OcrPage* Page() const { return page_; }

  static int32_t SetWordsRecord(OcrZoneEntry* entry, OcrZoneWordsData* words);

 private:
  int32_t CheckEngine() const;
  bool InRange(int32_t index) const { return index >= 0 && static_cast<size_t>(index) < entries_.size(); }

  OcrPage* page_;
  std::vector<OcrZoneEntry> entries_;
};

// Reading order of rectangles (one per item): a recursive cut into bands
// and columns (from the right with rightToLeft); order receives item
// numbers by position.
void OcrZoneSort_Order(const std::vector<OcrRect>& items, std::vector<uint32_t>& order, bool rightToLeft = false);

}  // namespace vkocr

#endif
