// A worksheet's conditional formats and their rules as read from the sheet
// XML, ordered by rule priority, for the evaluation pass.
#ifndef VK_XLX_XLSXCFREAD_H
#define VK_XLX_XLSXCFREAD_H

#include <cstdint>
#include <vector>

#include "XlsxConditionalFormats.h"

namespace pugi {
class xml_node;
}
struct XlsxSheet;
struct XlsxWorkbook;

// No sheet holds more ranges in one `sqref` than this; the rest are not kept.
constexpr size_t kXlsxMaxCfRanges = 1 << 20;
// Rules of one format beyond this are not read.
constexpr size_t kXlsxMaxCfRules = 1 << 16;

// One `cfRule` into a rule that holds the defaults: 1, -13 no element,
// -284 an exception.
int XlsxCfRule_Read(VuviVodurezeduzov::XlsxCfRule* rule, const pugi::xml_node& element);
// One `conditionalFormatting`: its ranges and rules (at least one rule,
// a default one when none is read), rules by ascending priority: 1, -13 no
// element, -1 out of memory, -284 an exception.
int XlsxConditionalFormat_Read(VuviVodurezeduzov::XlsxCfBlock* format, const pugi::xml_node& element);
// The x14 form of a `conditionalFormatting` (in the sheet's `extLst`):
// ranges from its `sqref` child, rules from its `cfRule` children with
// formulas in `f` children; as XlsxConditionalFormat_Read.
int XlsxConditionalFormat_ReadX14(VuviVodurezeduzov::XlsxCfBlock* format, const pugi::xml_node& element);
// The load's conditional-format step: the sheet's formats read
// (XlsxSheet::ReadX14ConditionalFormats) and evaluated over its cells, which
// take the differential format of their first matching rule: 1, -1 out of
// memory, or the status callback's answer. Unreadable formats are skipped.
int XlsxSheet_EvaluateSheetConditionalFormats(XlsxSheet* sheet, XlsxWorkbook* workbook);

// What the load keeps of a sheet's formats for the cell-text pass.
struct XlsxSheetCfList {
  std::vector<VuviVodurezeduzov::XlsxCfBlock> formats;
};
// The sheet's formats into sheet->conditionalFormats (replacing any) while
// its tree or records are held: 1, or -1 out of memory. Formats that cannot
// be read are dropped (none kept) and the sheet loads without them.
int XlsxSheet_LoadConditionalFormats(XlsxSheet* sheet, XlsxWorkbook* workbook);

// Binary sheets. One BrtBeginConditionalFormatting block at the index, which
// moves past its end record: 1; -13 no workbook, index outside or not the
// block's first record; -9 no payload, rule or range counts that disagree
// with the records; or the rule reader's failure.
struct XlsbRecordTable;
int XlsxConditionalFormat_ReadXlsb(VuviVodurezeduzov::XlsxCfBlock* format, XlsxWorkbook* workbook,
                                   XlsbRecordTable* table, int32_t* index);
// One BrtBeginCFRule up to its end record; formulas relative to the base
// range's first cell. A formula that cannot be written ends the rule (1).
int XlsxCfRule_ReadXlsb(VuviVodurezeduzov::XlsxCfRule* rule, XlsxWorkbook* workbook, XlsbRecordTable* table,
                        const VuviVodurezeduzov::XlsxCfRange* base, int32_t* index);
// Every block of a binary sheet appended to the list (unsorted).
int XlsbSheet_ReadConditionalFormats(XlsxSheet* sheet, XlsxWorkbook* workbook,
                                     std::vector<VuviVodurezeduzov::XlsxCfBlock>* list);

#endif
