/*
 * Keeps the page starts of a text in a growing array and turns the table into a block, and back,
 * so that it can outlive the call that made it. The block holds positions instead of pointers:
 * after the head come the offsets, then the settings, then the options. Reading checks each
 * position against the used length before copying, and storing puts the block into the slot alone
 * or as a further entry of a list. A table owns its offsets array; a stored block belongs to the
 * slot.
 */
#include "TxtPageTable.h"

#include <cstring>

#include "FilterData.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

constexpr uint64_t kHeadSize = sizeof(TxtLayoutBlockHead);
// The parts take 40 + 68 + 108 = 216 bytes, which leaves 4 spare.
constexpr uint64_t kBlockExtra = 220;  // head, settings and options copies, and slack

// Only the fields that change where lines break.
bool SameLayoutOptions(const TxtLoadOptions& a, const TxtLoadOptions& b) {
  return a.FontSize == b.FontSize && std::strncmp(a.FaceName, b.FaceName, sizeof a.FaceName) == 0 &&
         a.Bold == b.Bold && a.Italic == b.Italic && a.Underline == b.Underline &&
         a.Strikeout == b.Strikeout && a.EncodingHint == b.EncodingHint && a.WordWrap == b.WordWrap &&
         a.TabSize == b.TabSize && a.AutoSize == b.AutoSize;
}

}  // namespace

// Pages may be set in any order: the counts only grow, and skipped entries read 0.
int TxtPageTable_SetOffset(TxtPageTable* t, int32_t index, int64_t offset) {
  if (!t) return VK_ERR_NULL_POINTER;
  // The upper limit keeps index + 10 below from overflowing.
  if (index < 0 || index > INT32_MAX - 10) return VK_ERR_INVALID_PARAMETER;
  if (index >= t->offsetCapacity) {
    // Room for nine more pages is made each time: index 0 on an empty table gives 10 entries,
    // index 10 then gives 20.
    const int32_t capacity = index + 10;
    void* grown = V_LocalRealloc(t->offsets, (size_t)capacity * sizeof(int64_t), VK_SRC);
    // The table still holds its old array and capacity here, so it stays usable after a failure.
    if (!grown) return VK_ERR_NO_MEMORY;
    t->offsets = static_cast<int64_t*>(grown);
    std::memset(t->offsets + t->offsetCapacity, 0, (size_t)(capacity - t->offsetCapacity) * sizeof(int64_t));
    t->offsetCapacity = capacity;
  }
  t->offsets[index] = offset;
  if (t->offsetCount < index + 1) t->offsetCount = index + 1;
  if (t->pageCount < index + 1) t->pageCount = index + 1;
  return VK_SUCCESS;
}

// Page count, content size, settings and options stay; only the array and its counts are reset.
void TxtPageTable_Free(TxtPageTable* t) {
  if (!t) return;
  V_LocalFree(t->offsets, VK_SRC);
  t->offsets = nullptr;
  t->offsetCount = t->offsetCapacity = 0;
}

// The table is changed only after the checks on head and offsets and the allocation have passed,
// so on false it is as it was.
bool TxtPageTable_FromBlock(TxtPageTable* t, const void* block, uint64_t blockSize) {
  if (!t || !block) return false;
  TxtLayoutBlockHead head;
  std::memcpy(&head, block, sizeof head);
  // A used length below 40 would make the subtraction for the data area wrap around.
  if (head.Tag != kTxtLayoutTag || head.UsedLength < kHeadSize) return false;
  if (blockSize != 0 && head.UsedLength > blockSize) return false;
  if (head.PageCount < 0 || head.OffsetCount < 0 || head.ContentWidth < 0 || head.ContentHeight < 0)
    return false;
  const uint64_t area = head.UsedLength - kHeadSize;
  // Written with a subtraction so that huge values cannot wrap: in an area of 200 bytes, position
  // 24 leaves 176, enough for 68. A position of -1 fails the first test.
  auto inside = [&](int32_t at, uint64_t bytes) {
    return at >= 0 && (uint64_t)at <= area && bytes <= area - (uint64_t)at;
  };
  const uint8_t* data = static_cast<const uint8_t*>(block) + kHeadSize;
  if (head.OffsetCount > 0 && !inside(head.OffsetsAt, (uint64_t)head.OffsetCount * sizeof(int64_t)))
    return false;
  int64_t* offsets = nullptr;
  if (head.OffsetCount > 0) {
    offsets = static_cast<int64_t*>(V_LocalAlloc((size_t)head.OffsetCount, sizeof(int64_t), VK_SRC));
    if (!offsets) return false;
    std::memcpy(offsets, data + head.OffsetsAt, (size_t)head.OffsetCount * sizeof(int64_t));
  }
  TxtPageTable_Free(t);
  t->pageCount = head.PageCount;
  t->contentWidth = head.ContentWidth;
  t->contentHeight = head.ContentHeight;
  // The array was allocated for exactly this count, so the capacity stored in the head is not
  // used.
  t->offsetCount = t->offsetCapacity = head.OffsetCount;
  t->offsets = offsets;
  // Settings or options that do not fit are skipped without refusing the block; the table keeps
  // the values it had.
  if (inside(head.SettingsAt, sizeof(RenderSettings)))
    std::memcpy(&t->settings, data + head.SettingsAt, sizeof(RenderSettings));
  if (inside(head.OptionsAt, sizeof(TxtLoadOptions)))
    std::memcpy(&t->options, data + head.OptionsAt, sizeof(TxtLoadOptions));
  return true;
}

// The caller owns the result. With three pages the offsets take 24 bytes, so the settings start at
// 24, the options at 92, the used length is 240 and *size is 244.
void* TxtPageTable_ToBlock(const TxtPageTable* t, uint64_t* size) {
  if (!t || !size) return nullptr;
  const uint64_t offsetBytes = (uint64_t)t->offsetCount * sizeof(int64_t);
  const uint64_t bytes = offsetBytes + kBlockExtra;
  auto* block = static_cast<uint8_t*>(V_LocalAllocInit(1, (size_t)bytes, VK_SRC));
  if (!block) return nullptr;
  TxtLayoutBlockHead head = {};
  head.Tag = kTxtLayoutTag;
  head.PageCount = t->pageCount;
  head.ContentWidth = t->contentWidth;
  head.ContentHeight = t->contentHeight;
  head.OffsetCount = head.OffsetCapacity = t->offsetCount;
  head.OffsetsAt = 0;
  head.SettingsAt = (int32_t)offsetBytes;
  head.OptionsAt = (int32_t)(offsetBytes + sizeof(RenderSettings));
  head.UsedLength = (uint32_t)(kHeadSize + offsetBytes + sizeof(RenderSettings) + sizeof(TxtLoadOptions));
  std::memcpy(block, &head, sizeof head);
  if (offsetBytes) std::memcpy(block + kHeadSize, t->offsets, (size_t)offsetBytes);
  std::memcpy(block + kHeadSize + head.SettingsAt, &t->settings, sizeof(RenderSettings));
  std::memcpy(block + kHeadSize + head.OptionsAt, &t->options, sizeof(TxtLoadOptions));
  *size = bytes;
  return block;
}

bool TxtPageTable_Matches(const TxtPageTable* t, const RenderSettings* settings,
                          const TxtLoadOptions* options) {
  // A table made for other page settings stays in use: a load's settings
  // come from the destination bitmap and rarely equal the info call's.
  if (std::memcmp(&t->settings, settings, sizeof(RenderSettings)) != 0) return true;
  // Reached only when the page settings are equal byte for byte.
  return SameLayoutOptions(t->options, *options);
}

// On success the slot owns the new block; on failure it is freed here.
int TxtPageTable_Store(const TxtPageTable* t, FilterDataSlot* slot) {
  if (!t || !slot) return VK_ERR_NULL_POINTER;
  // A table already stored is never replaced, and this counts as success.
  if (FilterData_FindBlock(slot, kTxtLayoutTag) || FilterData_FindBlock(slot, kTxtPackageTag))
    return VK_SUCCESS;
  uint64_t size = 0;
  void* block = TxtPageTable_ToBlock(t, &size);
  if (!block) return VK_ERR_NO_MEMORY;
  if (!slot->Block) {
    slot->Block = block;
    slot->Size = size;
    slot->Kind = slot->KindValue;
    return VK_SUCCESS;
  }
  int32_t count = 0;
  int st = FilterData_GetListCount(slot->Block, slot->Size, slot->Kind, &count);
  // A list of fewer than two entries is malformed to the count, yet its
  // entries stay (the list reservation checks the rest of it).
  if ((st == VK_SUCCESS || st == VK_ERR_INVALID_PARAMETER) && slot->Kind == VK_KIND_LIST &&
      FilterData_Tag(slot->Block) == VK_TAG_LIST) {
    // A list holding one entry may be refused by the count, so its own Count is used: one held
    // entry leads to room for two.
    const int32_t held = static_cast<const FilterDataList*>(slot->Block)->Count;
    if (st != VK_SUCCESS) count = 0;
    if (held > count) count = held;
    st = VK_SUCCESS;
  }
  // Keeps count + 1 from overflowing.
  if (st == VK_SUCCESS && count == INT32_MAX) st = VK_ERR_NO_MEMORY;
  if (st == VK_SUCCESS) st = FilterData_ReserveList(slot, count + 1);
  if (st == VK_SUCCESS) {
    const auto* list = static_cast<const FilterDataList*>(slot->Block);
    // Checks that the reserved list really has room for one more entry before it is written.
    if (list->TotalSize < FilterDataList_Size((int64_t)list->Count + 1)) st = VK_ERR_INVALID_PARAMETER;
  }
  if (st != VK_SUCCESS) {
    V_LocalFree(block, VK_SRC);
    return st;
  }
  // Read afresh, because the reservation may have put another block into the slot.
  auto* list = static_cast<FilterDataList*>(slot->Block);
  FilterDataEntry& e = list->Entries[list->Count++];
  e.Block = block;
  e.Size = size;
  e.Kind = slot->KindValue;
  e.Flags = 0;
  return VK_SUCCESS;
}
