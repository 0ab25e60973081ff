// Conditional formats of a binary sheet: BrtBeginConditionalFormatting
// blocks with their ranges and BrtBeginCFRule records.
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "ChartString.h"
#include "../XlsxCfRead.h"
#include "../XlsxModel.h"
#include "XlsbReader.h"
#include "vkstatus.h"

namespace xlsb_cf_detail {

// A block runs from key 973 to 974 and holds its rules, each from 975 to 976.
constexpr int32_t kKeyBeginCf = 973, kKeyEndCf = 974, kKeyBeginCfRule = 975, kKeyEndCfRule = 976;
// Fixed part of a rule record before its text.
constexpr int32_t kCfRuleTextOffset = 42;

// An int32 of the record; bytes past what the part held read as zeros.
int32_t CfLe32(const XlsbRecord& record, int32_t offset) {
  uint32_t v = 0;
  for (int32_t k = 0; k < 4; ++k) {
    // The position is formed in 64 bits so that an offset near the int32 limit cannot wrap before
    // the bounds test.
    const int64_t at = int64_t(offset) + k;
    if (record.data && at < record.stored) v |= uint32_t(record.data[at]) << (8 * k);
  }
  return int32_t(v);
}

uint16_t CfLe16(const XlsbRecord& record, int32_t offset) { return uint16_t(uint32_t(CfLe32(record, offset)) & 0xFFFF); }

// The largest int32 as priority puts a rule that never gets one of its own behind the others when
// the block is sorted.
void CfAddDefault(VuviVodurezeduzov::XlsxCfBlock* format) {
  format->rules.emplace_back();
  format->rules.back().priority = 2147483647;
}

// The index past the next end record (or the table's end).
int32_t CfPastEnd(const XlsbRecordTable* table, int32_t from) {
  // Returns a usable index in both cases: one past the end record, or table->count when no end
  // record follows.
  int32_t i = from;
  while (i < table->count && table->records[i].key != kKeyEndCf) ++i;
  return i < table->count ? i + 1 : i;
}

// One formula of `size` bytes at the cursor into `text`; false when it
// cannot be converted (the rule keeps what it has).
int CfFormula(XlsxWorkbook* workbook, const uint8_t** at, const uint8_t* end, int32_t size,
              const XlsbFormulaCell* cell, std::string* text) {
  if (size <= 0 || *at >= end) return 0;
  // A size reaching past the record is cut to its end. Comparing the distance first avoids forming
  // a pointer beyond the buffer.
  const uint8_t* stop = end - *at > size ? *at + size : end;
  // The conversion moves a copy of the cursor. The caller's cursor goes to stop whatever the
  // conversion consumed, so a second formula is looked for at its own start.
  const uint8_t* cursor = *at;
  ChartString out{nullptr, -1};
  const int status = XlsbFormulaToText(workbook, &cursor, stop, cell, &out);
  const bool ok = status == VK_SUCCESS && out.text;
  // As in the XML form, two double quotes alone stand for the empty text.
  if (ok) text->assign(std::strcmp(out.text, "\"\"") == 0 ? "" : out.text);
  // Released on both outcomes, and after the assignment that copies the text.
  out.Release();
  *at = stop;
  return ok ? 1 : 0;
}

}  // namespace xlsb_cf_detail

// Enters with *index on the rule's begin record and normally leaves it past the end record, or at
// table->count. When a formula cannot be converted it returns VK_SUCCESS with *index just past the
// begin record, and the block reader skips the rest.
int XlsxCfRule_ReadXlsb(VuviVodurezeduzov::XlsxCfRule* rule, XlsxWorkbook* workbook, XlsbRecordTable* table,
                        const VuviVodurezeduzov::XlsxCfRange* base, int32_t* index) {
  namespace d = xlsb_cf_detail;
  if (!rule || !workbook || !table || !index || *index < 0 || *index >= table->count ||
      table->records[*index].key != d::kKeyBeginCfRule)
    return VK_ERR_INVALID_PARAMETER;
  try {
    XlsbFormulaCell cell{1, 1};
    // Formulas are converted relative to the top left cell of the block's first range; without a
    // valid range, column 1 and row 1 stand in.
    if (base && base->valid) cell = XlsbFormulaCell{base->firstColumn, base->firstRow};
    for (; *index < table->count && table->records[*index].key != d::kKeyEndCfRule; ++*index) {
      const XlsbRecord& record = table->records[*index];
      if (record.key != d::kKeyBeginCfRule) continue;
      if (!record.data || record.size <= 0) return VK_ERR_FORMAT;
      const int32_t type = d::CfLe32(record, 0), templ = d::CfLe32(record, 4), parameter = d::CfLe32(record, 16);
      rule->dxfId = d::CfLe32(record, 8);
      rule->priority = d::CfLe32(record, 12);
      // Bits 1, 3 and 4 are used: 0x001A sets all three of stopIfTrue, bottom and percent.
      const uint16_t flags = d::CfLe16(record, 28);
      rule->stopIfTrue = (flags >> 1) & 1;
      rule->bottom = (flags >> 3) & 1;
      rule->percent = (flags >> 4) & 1;
      int32_t kind = type;
      // For type 2 the template decides: 15 to 24 all become 37, others move up by 6, so template
      // 8 becomes 14, the text rule below, and 25 becomes 31.
      if (type == 2) kind = templ >= 15 && templ <= 24 ? 37 : templ + 6;
      // The kind is stored in one byte, so a value that does not fit becomes 0 instead of being
      // cut to an unrelated kind.
      if (kind < 0 || kind > 255) kind = 0;
      switch (kind) {
        case 1: rule->op = uint8_t(parameter >= 1 && parameter <= 8 ? parameter : 0); break;
        case 5:
          rule->number = parameter;
          rule->rank = uint32_t(parameter);
          break;
        case 14:  // a text rule: kind 1 with a text operator
          kind = 1;
          // Text operators follow the comparison operators 1 to 8: parameter 0 to 3 becomes 9 to
          // 12, and anything else 0.
          rule->op = uint8_t(parameter >= 0 && parameter <= 3 ? parameter + 9 : 0);
          break;
        case 31: case 32: case 35: case 36:
          rule->number = parameter;
          rule->stdDev = parameter;
          break;
        case 37: rule->timePeriod = parameter; break;
        default: break;
      }
      rule->type = uint8_t(kind);
      const uint8_t* end = record.data + record.stored;
      // A record shorter than its fixed part puts the cursor at the end, so no text is read and
      // the rule's text becomes empty.
      const uint8_t* at = record.data + (record.stored > d::kCfRuleTextOffset ? d::kCfRuleTextOffset : record.stored);
      char* text = nullptr;
      const int status = at < end ? XlsbReadWideString(1, 0, &at, end, &text) : VK_SUCCESS;
      if (status != VK_SUCCESS) return status;
      rule->text = text ? text : "";
      XlsbText_Free(&text);
      // The sizes lie in the fixed part but the formula bytes follow the text, so the text must be
      // read first to bring the cursor to them. The second formula is tried only after a first
      // one.
      const int32_t size1 = d::CfLe32(record, 30), size2 = d::CfLe32(record, 34);
      if (size1 != 0) {
        if (!d::CfFormula(workbook, &at, end, size1, &cell, &rule->formula1)) { ++*index; return VK_SUCCESS; }
        if (size2 != 0 && !d::CfFormula(workbook, &at, end, size2, &cell, &rule->formula2)) {
          ++*index;
          return VK_SUCCESS;
        }
      }
    }
    if (*index < table->count) ++*index;
    return VK_SUCCESS;
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
}

// Reads the block at *index: checks the head against the table, takes the ranges, then hands each
// begin-rule record to XlsxCfRule_ReadXlsb. On success *index is past the block; on an error the
// format keeps what was read so far.
int XlsxConditionalFormat_ReadXlsb(VuviVodurezeduzov::XlsxCfBlock* format, XlsxWorkbook* workbook,
                                   XlsbRecordTable* table, int32_t* index) {
  namespace d = xlsb_cf_detail;
  if (!format || !workbook || !table || !index || *index < 0 || *index >= table->count ||
      table->records[*index].key != d::kKeyBeginCf)
    return VK_ERR_INVALID_PARAMETER;
  try {
    const XlsbRecord& head = table->records[*index];
    if (!head.data || head.size <= 0) return VK_ERR_FORMAT;
    const int32_t ruleCount = d::CfLe32(head, 0);
    int32_t counted = 0;
    // The rules are counted up to the end record before anything is stored: a head announcing 3
    // rules over 2 begin records gives VK_ERR_FORMAT.
    for (int32_t i = *index + 1; i < table->count && table->records[i].key != d::kKeyEndCf; ++i)
      counted += table->records[i].key == d::kKeyBeginCfRule;
    if (ruleCount != counted) return VK_ERR_FORMAT;
    const int32_t rangeCount = d::CfLe32(head, 8);
    if (ruleCount == 0 || rangeCount < 1) {
      // A block without rules or ranges still gets one default rule and is skipped whole.
      // Returning here also guarantees a range count of at least 1 for the front() call further
      // down.
      d::CfAddDefault(format);
      *index = d::CfPastEnd(table, *index + 1);
      return VK_SUCCESS;
    }
    // In 64 bits: 12 + 16n overflows 32 for hostile counts.
    if (int64_t(head.size) != 12 + 16 * int64_t(rangeCount)) return VK_ERR_FORMAT;
    format->pivot = d::CfLe32(head, 4) != 0;
    // As in the XML form, ranges past the bound are not kept.
    for (int32_t i = 0; i < rangeCount && format->ranges.size() < kXlsxMaxCfRanges; ++i) {
      // The ranges follow 12 bytes of head, so range 0 starts at 12 and range 1 at 28; two ranges
      // need a head of exactly 44 bytes.
      const int32_t at = 12 + 16 * i;
      const int32_t r1 = d::CfLe32(head, at), r2 = d::CfLe32(head, at + 4), c1 = d::CfLe32(head, at + 8),
                    c2 = d::CfLe32(head, at + 12);
      VuviVodurezeduzov::XlsxCfRange range;
      // A first row of -1 stands for whole columns.
      const int32_t firstRow = r1 < 0 ? 0 : r1, lastRow = r1 < 0 ? kXlsxMaxRows - 1 : r2;
      // The checks run on the record's zero-based numbers; the range kept is one-based. An invalid
      // range is pushed as well, marked as such.
      range.valid = firstRow <= lastRow && lastRow < kXlsxMaxRows && c1 >= 0 && c1 <= c2 && c2 < kXlsxMaxColumns;
      if (range.valid) {
        range.firstRow = firstRow + 1;
        range.lastRow = lastRow + 1;
        range.firstColumn = c1 + 1;
        range.lastColumn = c2 + 1;
        range.single = range.firstRow == range.lastRow && range.firstColumn == range.lastColumn;
        // A range that is just the last cell of the sheet is marked invalid too.
        if (range.single && range.lastRow == kXlsxMaxRows && range.lastColumn == kXlsxMaxColumns) range.valid = 0;
      }
      format->ranges.push_back(range);
    }
    const VuviVodurezeduzov::XlsxCfRange base = format->ranges.front();
    int32_t read = 0;
    ++*index;
    while (*index < table->count && table->records[*index].key != d::kKeyEndCf) {
      // Steps over records between rules, including those left by a rule whose formula could not
      // be converted.
      if (table->records[*index].key != d::kKeyBeginCfRule) {
        ++*index;
        continue;
      }
      if (read >= ruleCount) return VK_ERR_FORMAT;
      d::CfAddDefault(format);
      ++read;
      // The rule reader moves *index itself, so the loop must not advance it again here.
      const int status = XlsxCfRule_ReadXlsb(&format->rules.back(), workbook, table, &base, index);
      if (status != VK_SUCCESS) return status;
    }
    if (*index < table->count) ++*index;
    // Lowest priority number first; the list's sort is stable, so rules of equal priority stay in
    // record order.
    format->rules.sort([](const VuviVodurezeduzov::XlsxCfRule& a, const VuviVodurezeduzov::XlsxCfRule& b) {
      return a.priority < b.priority;
    });
    return VK_SUCCESS;
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
}

// Appends one entry to list for each block of the sheet. A sheet with no such block is a success
// with the list unchanged; on an error the blocks read before, and the one begun, stay in it.
int XlsbSheet_ReadConditionalFormats(XlsxSheet* sheet, XlsxWorkbook* workbook,
                                     std::vector<VuviVodurezeduzov::XlsxCfBlock>* list) {
  namespace d = xlsb_cf_detail;
  XlsbRecordTable* table = static_cast<XlsbRecordTable*>(sheet->xlsbTable);
  int32_t index = XlsxMapLookupLocked(table, workbook, d::kKeyBeginCf);
  if (index < 0) return VK_SUCCESS;
  try {
    int32_t n = 0;
    // The count bounds the loop below, and each pass first seeks the next begin record, since
    // other records may lie between blocks.
    for (int32_t i = index; i < table->count; ++i) n += table->records[i].key == d::kKeyBeginCf;
    for (; n > 0 && index < table->count; --n) {
      while (index < table->count && table->records[index].key != d::kKeyBeginCf) ++index;
      if (index >= table->count) break;
      list->emplace_back();
      const int status = XlsxConditionalFormat_ReadXlsb(&list->back(), workbook, table, &index);
      if (status != VK_SUCCESS) return status;
    }
    return VK_SUCCESS;
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
}
