// Text files of any bytes: the line reader reads every line (trim, wide
// text, tabs, offsets) and the layout counts and lays out pages on a
// measuring-only engine, from a fresh start and from the page table the
// count left. The first byte chooses the options: bit 0 wrap, bits 1-2 the
// tab size (0, 4, 8, 10^6), bits 3-5 the encoding hint, bits 6-7 the target.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FilterData.h"
#include "FontWarmUp.h"
#include "RedirectedInput.h"
#include "TextLineReader.h"
#include "TxtPage.h"
#include "vkkrn_memory.h"

namespace {

// The guard ends the loop after 100,000 lines, even if the reader never reports a last line or a
// failure.
void ReadEveryLine(const char* name, int32_t hint, int32_t tabSize) {
  TextLineReader* reader = nullptr;
  if (TextLineReader_Create(&reader, VK_INVALID_RHANDLE, name, hint) != 1) return;
  for (int guard = 0; guard < 100000; ++guard) {
    TextLine line;
    if (TextLineReader_ReadLine(reader, &line) != 1) break;
    TextLineReader_TrimLineEnd(reader, &line);
    wchar_t* text = nullptr;
    int32_t count = 0;
    if (TextLineReader_LineToWide(reader, &line, &text, &count) != 1) break;
    // Text and count are passed by address and may both change, so the split below is worked out
    // only after this call. With count 7, half is 3 and the remaining 4 characters are measured
    // from text + 3.
    TextLineReader_ExpandTabs(reader, tabSize, &text, &count);
    if (count > 0) {
      const int32_t half = count / 2;
      const int32_t extra = TextLineReader_TabExtra(reader, 0, half, count - half, tabSize);
      int64_t offset = 0;
      TextLineReader_GetCharOffset(reader, &line, text + half, count - half, extra, &offset);
    }
    if (line.isLast) break;
  }
  TextLineReader_Free(reader);
}

// Returns the first status that isn't 1, or the layout's own. With margins of 0.25 on each side, a
// 3 by 2 page leaves 2.5 by 1.5 units for text, so even short inputs can fill several pages.
int Layout(const char* name, const TxtLoadOptions& options, int32_t target, FilterDataSlot* slot) {
  RenderSettings settings = {};
  settings.uStructSize = sizeof settings;
  settings.PageWidth = 3;
  settings.PageHeight = 2;
  settings.LeftMargin = settings.TopMargin = settings.RightMargin = settings.BottomMargin = 0.25;
  settings.Unit = 1;
  settings.XResolution = settings.YResolution = 72;
  TxtPage* page = nullptr;
  int st = TxtPage_Create(&page, &settings, nullptr, VK_INVALID_RHANDLE, name, nullptr, 0, &options, slot, nullptr);
  if (st != 1) return st;
  page->targetPage = target;
  st = TxtPage_Layout(page);
  TxtPage_Free(page, 1, slot, st != 1);
  return st;
}

// The entries go first because their count and pointers live inside the block freed last. For
// other kinds only the block itself is released.
void ClearSlot(FilterDataSlot* slot) {
  if (slot->Kind == VK_KIND_LIST && slot->Block) {
    auto* list = static_cast<FilterDataList*>(slot->Block);
    for (int32_t i = 0; i < list->Count; ++i) V_LocalFree(list->Entries[i].Block, VK_SRC);
  }
  V_LocalFree(slot->Block, VK_SRC);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzWarmUpFonts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 20)) return 0;
  const uint8_t choice = data[0];
  static const int32_t kTabs[] = {0, 4, 8, 1000000};
  TxtLoadOptions options = {};
  options.uStructSize = sizeof options;
  options.FontSize = 10;
  std::strcpy(options.FaceName, "Liberation Mono");
  options.PageColor = 0xFFFFFF;
  options.WordWrap = choice & 1;
  // For example, choice 0x95 (binary 10010101) sets wrap, picks index 2 for a tab size of 8, gives
  // encoding hint 2 and target page 2.
  options.TabSize = kTabs[(choice >> 1) & 3];
  options.EncodingHint = (choice >> 3) & 7;
  const int32_t target = choice >> 6;
  FuzzWithRedirectedFile(data + 1, size - 1, [&](const char* name) {
    ReadEveryLine(name, options.EncodingHint, options.TabSize);
    FilterDataSlot slot = {};
    // The target 0 run fills the slot, and the second run reuses it only if the first succeeded.
    // The run after that passes no slot and so starts from nothing. The slot is cleared once no
    // layout needs it.
    if (Layout(name, options, 0, &slot) == 1 && target > 0) Layout(name, options, target, &slot);
    Layout(name, options, target, nullptr);
    ClearSlot(&slot);
  });
  return 0;
}
