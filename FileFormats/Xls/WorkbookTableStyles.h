// The seven built-in table and pivot-table styles the XLS reader knows by
// name, built from the workbook's theme colours on first use, and the
// TABLESTYLES record that names the workbook's default styles.
#ifndef VK_XLS_WORKBOOK_TABLE_STYLES_H
#define VK_XLS_WORKBOOK_TABLE_STYLES_H

#include <cstddef>
#include <cstdint>

struct BiffHeader;
struct XlsWorkbook;

struct XlsTableStyleElement {
  int32_t type;
  int32_t band;
  int32_t format;  // always -1
  int32_t reserved;
  int32_t fill;
  int32_t fillColour1;
  int32_t fillColour2;
  int32_t fontColour;
  int32_t bold;
  int32_t lines[12];  // {style, colour} for top, bottom, left, right, inside vertical, inside horizontal
};
static_assert(sizeof(XlsTableStyleElement) == 21 * 4, "21 ints");

enum XlsTableBorder { kTsTop, kTsBottom, kTsLeft, kTsRight, kTsInsideVertical, kTsInsideHorizontal };

struct XlsTableStyle {
  int32_t* name = nullptr;
  int32_t forTables = 1;
  int32_t forPivots = 0;
  int32_t bands[3] = {1, 1, 1};
  int32_t count = 0;
  int32_t wholeFill = 0;
  uint32_t wholeColour1 = 0xFFFFFFFFu;
  uint32_t wholeColour2 = 0xFFFFFFFFu;
  XlsTableStyleElement* elements = nullptr;
  int SetName(const int32_t* text);
};
void XlsTableStyle_Free(XlsTableStyle* style);

// Hash tables of 1031 chained buckets over trimmed, case-blind keys.
struct XlsStyleHashEntry;
class XlsStyleNameTable {
public:
  XlsStyleNameTable();
  ~XlsStyleNameTable();
  XlsStyleNameTable(const XlsStyleNameTable&) = delete;
  XlsStyleNameTable& operator=(const XlsStyleNameTable&) = delete;
  int Insert(const int32_t* name, int32_t builder, int* inserted);
  const int32_t* Find(const int32_t* name) const;

private:
  XlsStyleHashEntry* buckets_[1031];
};

class XlsTableStyleTable {
public:
  XlsTableStyleTable();
  ~XlsTableStyleTable();  // frees every style it owns
  XlsTableStyleTable(const XlsTableStyleTable&) = delete;
  XlsTableStyleTable& operator=(const XlsTableStyleTable&) = delete;
  int Insert(const int32_t* name, XlsTableStyle* style, int* inserted);
  XlsTableStyle* Find(const int32_t* name) const;

private:
  XlsStyleHashEntry* buckets_[1031];
};

struct XlsTableStyles {
  int32_t customCount = 0;
  int32_t* defaultTableName = nullptr;
  int32_t* defaultPivotName = nullptr;
  XlsTableStyle* defaultTable = nullptr;
  XlsTableStyle* defaultPivot = nullptr;
  XlsStyleNameTable* names = nullptr;
  XlsTableStyleTable* styles = nullptr;

  static void Init(XlsTableStyles* set, int* status);
  int InitBuiltInNames();
  int ReadTableStyles(XlsWorkbook* workbook, const BiffHeader& header);
  XlsTableStyle* Find(const int32_t* name, XlsWorkbook* workbook, int* status);
  int BuildBuiltIn(XlsWorkbook* workbook, const int32_t* name, int asDefault, int* built);
};
void XlsTableStyles_Free(XlsTableStyles* set);

#endif
