// Pivot views (SXVIEW and the SXADDL style blocks) and tables (FEATURE11
// and LIST12): the names of their table styles, their areas and formats.
#include <cstring>

#include "Wrksheet.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace wrksheet_pivots_detail {

uint16_t PivotU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t PivotU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

int ReadExact(VKRHANDLE s, void* out, int32_t n) {
  return V_RedirectedRead(s, out, n) == n ? VK_SUCCESS : VK_ERR_FILE_READ;
}

int SkipBytes(VKRHANDLE s, int64_t n) {
  return V_RedirectedSeek(s, n, VK_SEEK_CUR) >= 0 ? VK_SUCCESS : VK_ERR_FILE_READ;
}

// An XLUnicodeString (or one of a given length) within available bytes.
int ReadName(VKRHANDLE s, uint64_t available, int32_t givenLength, int32_t** out, uint64_t* consumed) {
  BiffString text;
  text.available = available;
  if (givenLength >= 0) {
    text.lengthGiven = 1;
    text.givenLength = static_cast<int16_t>(givenLength > INT16_MAX ? INT16_MAX : givenLength);
  }
  uint64_t used = 0;
  const int status = BiffReadString16(s, &text, &used);
  if (status != VK_SUCCESS) {
    BiffFreeChars(&text.chars);
    return status;
  }
  BiffFreeChars(out);
  *out = text.chars;
  if (consumed) *consumed = used;
  return VK_SUCCESS;
}

bool SameText(const int32_t* a, const int32_t* b) {
  if (!a || !b) return false;
  for (; *a && *a == *b; ++a, ++b) {
  }
  return *a == *b;
}

}  // namespace wrksheet_pivots_detail

namespace wpd = wrksheet_pivots_detail;

int XlsReadPivotView(VKRHANDLE s, const BiffHeader& h, XlsPivotView* view) {
  if (!view) return VK_ERR_INVALID_PARAMETER;
  if (h.length < 46) return VK_ERR_FORMAT;
  uint8_t b[16];
  int status = wpd::ReadExact(s, b, 16);
  if (status != VK_SUCCESS) return status;
  for (int i = 0; i < 8; ++i) view->area[i] = wpd::PivotU16(b + 2 * i);
  if ((status = wpd::SkipBytes(s, 20)) != VK_SUCCESS || (status = wpd::ReadExact(s, b, 8)) != VK_SUCCESS)
    return status;
  const uint16_t options = wpd::PivotU16(b), nameLength = wpd::PivotU16(b + 4), dataLength = wpd::PivotU16(b + 6);
  view->rowGrandTotal = options & 1;
  view->columnGrandTotal = options >> 1 & 1;
  view->autoFormat = options >> 3 & 1;
  view->appliesNumberFormat = options >> 4 & 1;
  view->appliesFont = options >> 5 & 1;
  view->appliesAlignment = options >> 6 & 1;
  view->appliesBorder = options >> 7 & 1;
  view->appliesPattern = options >> 8 & 1;
  view->appliesWidthHeight = options >> 9 & 1;
  uint64_t left = h.length - 44u, used = 0;
  if (nameLength) {
    status = wpd::ReadName(s, left, nameLength, &view->name, &used);
    if (status != VK_SUCCESS) return status;
    left -= used < left ? used : left;
    if (dataLength) status = wpd::ReadName(s, left, dataLength, &view->dataName, &used);
  }
  return status;
}

void XlsFreePivotPending(XlsPivotPending* p) {
  BiffFreeChars(&p->viewName);
  BiffFreeChars(&p->styleName);
}

void XlsApplyPivotStyle(XlsSheet* sheet, XlsPivotPending* p) {
  if (p->viewName && p->styleName) {
    for (int32_t i = 0; i < sheet->pivotCount; ++i) {
      XlsPivotView& v = sheet->pivotViews[i];
      if (v.styleApplied || !wpd::SameText(v.name, p->viewName)) continue;
      BiffFreeChars(&v.styleName);
      v.styleName = p->styleName;
      p->styleName = nullptr;
      std::memcpy(v.styleOptions, p->options, sizeof v.styleOptions);
      v.styleApplied = 1;
      break;
    }
  }
  XlsFreePivotPending(p);
}

int XlsReadPivotAddition(VKRHANDLE s, const BiffHeader& h, XlsSheet* sheet, XlsPivotPending* p) {
  if (!sheet || !p) return VK_ERR_INVALID_PARAMETER;
  if (h.length < 6) return VK_ERR_FORMAT;
  uint8_t b[8];
  int status = wpd::SkipBytes(s, 4);
  if (status == VK_SUCCESS) status = wpd::ReadExact(s, b, 2);
  if (status != VK_SUCCESS) return status;
  const uint8_t kind = b[0], type = b[1];
  if (kind != 0) {
    if (p->previousClass == 0) XlsApplyPivotStyle(sheet, p);
    p->previousClass = kind;
    return VK_SUCCESS;
  }
  if (type == 0x1E) {
    if (h.length < 14) status = VK_ERR_FORMAT;
    else if ((status = wpd::SkipBytes(s, 6)) == VK_SUCCESS && (status = wpd::ReadExact(s, b, 2)) == VK_SUCCESS) {
      const uint16_t options = wpd::PivotU16(b);
      for (int i = 0; i < 6; ++i) p->options[i] = options >> (i + 1) & 1;
      status = BiffReadWideString(s, h.length - 14u, &p->styleName);
    }
  } else if (type == 0x00) {
    if (h.length < 12) status = VK_ERR_FORMAT;
    else if ((status = wpd::SkipBytes(s, 6)) == VK_SUCCESS)
      status = wpd::ReadName(s, h.length - 12u, -1, &p->viewName, nullptr);
  } else if (type == 0xFF) {
    XlsApplyPivotStyle(sheet, p);
  }
  if (status != VK_SUCCESS) XlsFreePivotPending(p);
  p->previousClass = kind;
  return status;
}

int XlsReadTableFeature(VKRHANDLE s, const BiffHeader& h, XlsTable* t) {
  if (!t) return VK_ERR_INVALID_PARAMETER;
  uint8_t b[64];
  int status = wpd::SkipBytes(s, 4);
  if (status == VK_SUCCESS) status = wpd::ReadExact(s, b, 8);
  if (status != VK_SUCCESS) return status;
  for (int i = 0; i < 4; ++i) t->area[i] = wpd::PivotU16(b + 2 * i);
  if ((status = wpd::SkipBytes(s, 7)) != VK_SUCCESS || (status = wpd::ReadExact(s, b, 6)) != VK_SUCCESS) return status;
  t->areaCount = wpd::PivotU16(b);
  int64_t data = wpd::PivotU32(b + 2);
  if (data == 0) data = static_cast<int64_t>(h.length) - 27 - 8 * static_cast<int64_t>(t->areaCount);
  if ((status = wpd::SkipBytes(s, 2)) != VK_SUCCESS) return status;
  if (t->areaCount) {
    t->areas = static_cast<uint8_t*>(V_LocalAlloc(t->areaCount, 8, __LINE__, __FILE__));
    if (!t->areas) return VK_ERR_NO_MEMORY;
    if ((status = wpd::ReadExact(s, t->areas, 8 * t->areaCount)) != VK_SUCCESS) return status;
  }
  if (data < 64) return VK_ERR_FILE_READ;
  if ((status = wpd::ReadExact(s, b, 64)) != VK_SUCCESS) return status;
  t->listId = static_cast<int32_t>(wpd::PivotU32(b + 4));
  t->headerRows = static_cast<int32_t>(wpd::PivotU32(b + 8));
  t->totalsRows = static_cast<int32_t>(wpd::PivotU32(b + 12));
  const uint32_t options = wpd::PivotU32(b + 28);
  t->showInsertRow = options >> 3 & 1;
  t->insertRowShifts = options >> 4 & 1;
  t->totalsShown = options >> 6 & 1;
  t->singleCell = options >> 9 & 1;
  uint64_t used = 0;
  if ((status = wpd::ReadName(s, static_cast<uint64_t>(data - 64), -1, &t->name, &used)) != VK_SUCCESS) return status;
  if ((status = wpd::ReadExact(s, b, 2)) != VK_SUCCESS) return status;
  if (data < 66) return VK_ERR_FILE_READ;
  const uint64_t left = static_cast<uint64_t>(data) - 66 - (used < static_cast<uint64_t>(data) - 66 ? used : 0);
  int32_t* dropped = nullptr;
  if ((options >> 14 & 1) && (status = wpd::ReadName(s, left, -1, &dropped, &used)) != VK_SUCCESS) return status;
  BiffFreeChars(&dropped);
  if ((options >> 20 & 1) && (status = wpd::ReadName(s, left, -1, &dropped, nullptr)) != VK_SUCCESS) return status;
  BiffFreeChars(&dropped);
  return VK_SUCCESS;
}

int XlsReadTableList(XlsWorkbook* wb, VKRHANDLE s, const BiffHeader& h, XlsTable* t) {
  if (!t) return VK_ERR_INVALID_PARAMETER;
  if (h.length < 18) return VK_ERR_FORMAT;
  uint8_t b[36];
  int status = wpd::SkipBytes(s, 12);
  if (status == VK_SUCCESS) status = wpd::ReadExact(s, b, 6);
  if (status != VK_SUCCESS) return status;
  const uint16_t kind = wpd::PivotU16(b);
  if (kind == 2) return VK_SUCCESS;
  if (kind == 1) {
    if ((status = wpd::ReadExact(s, b, 2)) != VK_SUCCESS) return status;
    const uint16_t options = wpd::PivotU16(b);
    t->firstColumn = options & 1;
    t->lastColumn = options >> 1 & 1;
    t->rowStripes = options >> 2 & 1;
    t->columnStripes = options >> 3 & 1;
    t->defaultStyle = options >> 6 & 1;
    return wpd::ReadName(s, h.length - 18u, -1, &t->styleName, nullptr);
  }
  if (kind != 0) return VK_ERR_FORMAT;
  if ((status = wpd::ReadExact(s, b, 36)) != VK_SUCCESS) return status;
  int32_t v[9];
  for (int i = 0; i < 9; ++i) v[i] = static_cast<int32_t>(wpd::PivotU32(b + 4 * i));
  const int32_t sizes[6] = {v[0], v[2], v[4], v[6], v[7], v[8]};
  t->styleIndex[0] = v[1];
  t->styleIndex[1] = v[3];
  t->styleIndex[2] = v[5];
  int64_t left = static_cast<int64_t>(h.length) - 54;
  for (int i = 0; i < 6; ++i) {
    if (sizes[i] <= 0) continue;
    if (sizes[i] > left) return VK_ERR_FILE_READ;
    t->formatPresent[i] = 1;
    VKRHANDLE handle = s;
    const int64_t start = V_RedirectedSeek(s, 0, VK_SEEK_CUR);
    status = XlsReadDxf(wb, &handle, sizes[i], &t->formats[i]);
    if (status != VK_SUCCESS) return status;
    if (V_RedirectedSeek(s, start + sizes[i], VK_SEEK_SET) != start + sizes[i]) return VK_ERR_FILE_READ;
    left -= sizes[i];
  }
  for (int i = 0; i < 3; ++i) {
    if (t->styleIndex[i] < 0) continue;
    uint64_t used = 0;
    status = wpd::ReadName(s, static_cast<uint64_t>(left > 0 ? left : 0), -1, &t->styleNames[i], &used);
    if (status != VK_SUCCESS) return status;
    left -= static_cast<int64_t>(used);
  }
  return VK_SUCCESS;
}

void XlsFreePivotView(XlsPivotView* v) {
  BiffFreeChars(&v->name);
  BiffFreeChars(&v->dataName);
  BiffFreeChars(&v->styleName);
}

void XlsFreeTable(XlsTable* t) {
  if (t->areas) V_LocalFree(t->areas, __LINE__, __FILE__);
  t->areas = nullptr;
  BiffFreeChars(&t->name);
  BiffFreeChars(&t->styleName);
  for (int i = 0; i < 3; ++i) BiffFreeChars(&t->styleNames[i]);
  for (int i = 0; i < 6; ++i) XlsFreeDxf(&t->formats[i]);
}
