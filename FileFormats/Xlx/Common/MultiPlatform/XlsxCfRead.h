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
// The sheet's formats appended to the list, which is then ordered (stably)
// by the priority of each format's last rule: 1 or the first failure.
// Binary sheets are read by the binary reader (no formats here).
int XlsxSheet_ReadConditionalFormats(XlsxSheet* sheet, XlsxWorkbook* workbook,
                                     std::vector<VuviVodurezeduzov::XlsxCfBlock>* list);

#endif
