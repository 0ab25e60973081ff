// Text organisation: positioned text pieces sorted into reading order, joined
// into runs and marked where lines end, for the flow-document writers and the
// OCR text pass.
#ifndef VK_DOCWRT_TXTORG_H
#define VK_DOCWRT_TXTORG_H

#include <cstring>

#include "vkdocwrt.h"

#pragma pack(push, 1)
// Text flags of a recognised run (beside 1 paragraph end, 2 vertical, 4
// recognised, 8 scaled): its last letter ends a word and the line goes on,
// so one blank follows it; or its last letter and the next run's first are
// one word (a change of look inside the word). With neither the run ends
// its line or zone.
constexpr int kDocWriterRunEndsWord = 0x20;
constexpr int kDocWriterRunInWord = 0x40;

// How a recognised run meets the next on its line: 1 with a blank, 0 with
// nothing, -1 unknown (the page's gap decides).
inline int DocWriter_RunJoin(int flags) {
  return (flags & kDocWriterRunInWord) ? 0 : (flags & kDocWriterRunEndsWord) ? 1 : -1;
}

struct TxtOrgItem {
  double dX;
  double dY;
  int32_t nLineY;
  int32_t nUser1;
  wchar_t* pszText;  // taken over by AddItem; allocate with TxtOrg::NewText
  int32_t bConverted;
  char szFaceName[32];
  LOGFONT Font;
  LOGPEN Pen;
  LOGBRUSH Brush;
  double dWidth;
  double dMaxGap;
  double dScale;
  int32_t nTag;
  int32_t bEndsLine;
  int32_t nUser2;
  int32_t nUser3;
  double dUser4;
};
#pragma pack(pop)

// Face names are cut to 31 bytes and always end in a terminator.
inline void TxtOrg_SetFaceName(TxtOrgItem& item, const char* face) {
  const size_t n = face ? strnlen(face, sizeof item.szFaceName - 1) : 0;
  if (n) std::memcpy(item.szFaceName, face, n);
  item.szFaceName[n] = 0;
}
static_assert(sizeof(TxtOrgItem) == 208, "TxtOrgItem is 208 bytes");

struct TxtOrgEntry {
  int32_t nTag;
  double dX;
  double dY;
  int32_t nLineY;
  int32_t nUser1;
  wchar_t* pszText;
  int32_t bConverted;
  char szFaceName[32];
  LOGFONT Font;
  LOGPEN Pen;
  LOGBRUSH Brush;
  double dWidth;
  double dMaxGap;
  double dScale;
  int32_t bEndsLine;
  int32_t bClosed;
  double dLineExtent;
  double dRunExtent;
  int32_t nUser2;
  int32_t nUser3;
  double dUser4;
  int32_t nBlock;  // text block (recognised zone) in reading order; 0 for none
};

// Run flags of a recognised run carry its zone's place in reading order
// (1-based) above bit 16, so the organiser never joins lines of two zones,
// such as neighbouring columns.
constexpr int kTxtOrgBlockShift = 16;
constexpr uint32_t kTxtOrgBlockLimit = 0x7FFF;
inline int TxtOrg_BlockFlags(uint32_t zoneOrder) {
  const uint32_t block = zoneOrder < kTxtOrgBlockLimit - 1 ? zoneOrder + 1 : kTxtOrgBlockLimit;
  return static_cast<int>(block << kTxtOrgBlockShift);
}
inline int32_t TxtOrg_BlockOfFlags(int flags) {
  return static_cast<int32_t>((static_cast<uint32_t>(flags) >> kTxtOrgBlockShift) & kTxtOrgBlockLimit);
}

struct TxtOrg {
  TxtOrgEntry* Items = nullptr;
  uint32_t Count = 0;
  uint32_t Capacity = 0;  // entries Items has room for
  uint32_t nXResolution = 0;
  int32_t nYResolution = 0;
  uint32_t nLineWeight = 0;
  int32_t nBlock = 0;  // given to the items added from now on

  // The block of the items that follow, from a text run's flags.
  void SetBlockFromFlags(int flags) { nBlock = TxtOrg_BlockOfFlags(flags); }

  // Kernel copy of a wide text for AddItem; null when memory runs out.
  static wchar_t* NewText(const wchar_t* text);
  static void FreeText(wchar_t* text);

  int Init(uint32_t xResolution, int32_t yResolution, uint32_t lineWeight);
  int AddItem(TxtOrgItem* item, int merge);
  void Free(int freeTexts);
  int Organize();
  void GetItem(uint32_t index, TxtOrgItem* out) const;
  int GetItemChecked(uint32_t index, TxtOrgItem* out) const;
  int CheckTempFontItem(uint32_t index, TxtOrgItem* out);
  int MarkLineEnds();
  int UnifyFontHeight();
  int GetLineEndGap(uint32_t index, double* out) const;
  int GetLineExtent(uint32_t index, double* left, int32_t* wraps) const;
  int GetSpaceAfter(uint32_t index, double* out) const;
  int SetItemTag(uint32_t index, int32_t value);
  int CompareItems(const TxtOrgEntry& a, const TxtOrgEntry& b) const;
  // Whether item index begins a block other than the one before it's.
  bool StartsBlock(uint32_t index) const {
    return index < Count && (index == 0 || Items[index].nBlock != Items[index - 1].nBlock);
  }

 private:
  double Points(int32_t fontHeight) const;
  double HalfHeight(const TxtOrgEntry& item) const;
};

int IsAsciiText(const wchar_t* text);

#endif
