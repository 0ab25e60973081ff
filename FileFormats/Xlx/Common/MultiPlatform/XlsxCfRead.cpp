// Conditional formats of a worksheet's XML: `conditionalFormatting` elements
// with their `sqref` ranges and `cfRule` children.
#include "XlsxCfRead.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <new>

#include "XlsxModel.h"
#include "XlsxTables.h"
#include "vkstatus.h"

namespace xlsx_cf_read_detail {

using VuviVodurezeduzov::XlsxCfRule;

struct CfName {
  const char* name;
  int32_t value;
};

constexpr CfName kCfKinds[] = {
    {"cellIs", 1},          {"colorScale", 3},         {"dataBar", 4},         {"top10", 5},
    {"iconSet", 6},         {"expression", 7},         {"uniqueValues", 13},   {"containsText", 14},
    {"containsBlanks", 15}, {"notContainsBlanks", 16}, {"containsErrors", 17}, {"notContainsErrors", 18},
    {"aboveAverage", 31},   {"duplicateValues", 33},   {"timePeriod", 37},     {"beginsWith", 38},
    {"endsWith", 39},       {"notContainsText", 40}};
constexpr CfName kCfOperators[] = {
    {"between", 1},     {"notBetween", 2},         {"equal", 3},           {"notEqual", 4},
    {"greaterThan", 5}, {"lessThan", 6},           {"greaterThanOrEqual", 7}, {"lessThanOrEqual", 8},
    {"containsText", 9}, {"notContains", 10},      {"beginsWith", 11},     {"endsWith", 12}};
constexpr CfName kCfPeriods[] = {{"today", 0},     {"yesterday", 1}, {"last7Days", 2}, {"thisWeek", 3},
                                 {"lastWeek", 4},  {"lastMonth", 5}, {"tomorrow", 6},  {"nextWeek", 7},
                                 {"nextMonth", 8}, {"thisMonth", 9}};

template <size_t N>
int32_t CfLookup(const CfName (&table)[N], const char* text, int32_t missing) {
  for (const CfName& entry : table)
    if (std::strcmp(entry.name, text) == 0) return entry.value;
  return missing;
}

// A formula's text; two double quotes alone stand for the empty text.
std::string CfFormulaText(const pugi::xml_node& formula) {
  std::string text = formula.text().get();
  if (text == "\"\"") text.clear();
  return text;
}

void CfAddDefaultRule(VuviVodurezeduzov::XlsxCfBlock* format) {
  format->rules.emplace_back();
  format->rules.back().priority = 2147483647;
}

bool CfByPriority(const XlsxCfRule& a, const XlsxCfRule& b) { return a.priority < b.priority; }

}  // namespace xlsx_cf_read_detail

int XlsxCfRule_Read(VuviVodurezeduzov::XlsxCfRule* rule, const pugi::xml_node& element) {
  namespace d = xlsx_cf_read_detail;
  if (!rule || !element) return VK_ERR_INVALID_PARAMETER;
  try {
    if (pugi::xml_attribute a = element.attribute("priority")) rule->priority = a.as_int();
    if (pugi::xml_attribute a = element.attribute("stopIfTrue")) rule->stopIfTrue = a.as_bool() ? 1 : 0;
    if (pugi::xml_attribute a = element.attribute("dxfId")) rule->dxfId = a.as_int();
    int32_t kind = d::CfLookup(d::kCfKinds, element.attribute("type").as_string(), 0);
    if (kind == 31) {
      const pugi::xml_attribute above = element.attribute("aboveAverage");
      if (above && !above.as_bool()) kind = 32;
      if (element.attribute("equalAverage").as_bool()) kind += 4;
    }
    rule->type = static_cast<uint8_t>(kind);
    switch (kind) {
      case 1:
        rule->op = static_cast<uint8_t>(d::CfLookup(d::kCfOperators, element.attribute("operator").as_string(), 0));
        break;
      case 5:
        if (pugi::xml_attribute a = element.attribute("rank")) rule->rank = a.as_uint();
        rule->bottom = element.attribute("bottom").as_bool() ? 1 : 0;
        rule->percent = element.attribute("percent").as_bool() ? 1 : 0;
        break;
      // Begins-with and ends-with rules need their text as well.
      case 14: case 38: case 39: case 40:
        rule->text = element.attribute("text").as_string();
        break;
      case 31: case 32: case 35: case 36:
        rule->stdDev = element.attribute("stdDev").as_int();
        break;
      case 37:
        rule->timePeriod = d::CfLookup(d::kCfPeriods, element.attribute("timePeriod").as_string(), -1);
        break;
      default:
        break;
    }
    const pugi::xml_node first = element.child("formula");
    if (first) rule->formula1 = d::CfFormulaText(first);
    if (kind == 1 && (rule->op == 1 || rule->op == 2) && first) {
      const pugi::xml_node second = first.next_sibling("formula");
      if (second) rule->formula2 = d::CfFormulaText(second);
    }
    return VK_SUCCESS;
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
}

int XlsxConditionalFormat_Read(VuviVodurezeduzov::XlsxCfBlock* format, const pugi::xml_node& element) {
  namespace d = xlsx_cf_read_detail;
  if (!format) return VK_ERR_INVALID_PARAMETER;
  if (!element) return VK_ERR_INVALID_PARAMETER;
  try {
    if (pugi::xml_attribute a = element.attribute("pivot")) format->pivot = a.as_bool() ? 1 : 0;
    const char* sqref = element.attribute("sqref").as_string();
    const char* p = sqref;
    while (*p == ' ') ++p;
    if (!*p) {
      d::CfAddDefaultRule(format);
      return VK_SUCCESS;
    }
    std::string item;
    while (*p && format->ranges.size() < kXlsxMaxCfRanges) {
      const char* end = std::strchr(p, ' ');
      item.assign(p, end ? static_cast<size_t>(end - p) : std::strlen(p));
      VuviVodurezeduzov::XlsxCfRange range;
      range.valid = XlsxParseCellRange(item.c_str(), &range.firstColumn, &range.firstRow, &range.lastColumn,
                                       &range.lastRow);
      range.single = range.valid && range.firstColumn == range.lastColumn && range.firstRow == range.lastRow;
      format->ranges.push_back(range);
      if (!end) break;
      p = end;
      while (*p == ' ') ++p;
    }
    size_t read = 0;
    for (pugi::xml_node r = element.child("cfRule"); r && read < kXlsxMaxCfRules; r = r.next_sibling("cfRule"), ++read) {
      d::CfAddDefaultRule(format);
      const int status = XlsxCfRule_Read(&format->rules.back(), r);
      if (status != VK_SUCCESS) return status;
    }
    if (!read)
      d::CfAddDefaultRule(format);
    else
      format->rules.sort(d::CfByPriority);
    return VK_SUCCESS;
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
}

int XlsxSheet_ReadConditionalFormats(XlsxSheet* sheet, XlsxWorkbook* workbook,
                                     std::vector<VuviVodurezeduzov::XlsxCfBlock>* list) {
  if (!sheet || !workbook || !list) return VK_ERR_INVALID_PARAMETER;
  try {
    if (sheet->xlsbTable) {
      const int status = XlsbSheet_ReadConditionalFormats(sheet, workbook, list);
      if (status != VK_SUCCESS) return status;
    } else if (sheet->xml) {
      const pugi::xml_node worksheet = sheet->xml->document_element();
      for (pugi::xml_node cf = worksheet.child("conditionalFormatting"); cf;
           cf = cf.next_sibling("conditionalFormatting")) {
        list->emplace_back();
        const int status = XlsxConditionalFormat_Read(&list->back(), cf);
        if (status != VK_SUCCESS) return status;
      }
    }
    std::stable_sort(list->begin(), list->end(),
                     [](const VuviVodurezeduzov::XlsxCfBlock& a, const VuviVodurezeduzov::XlsxCfBlock& b) {
                       const int32_t pa = a.rules.empty() ? 2147483647 : a.rules.back().priority;
                       const int32_t pb = b.rules.empty() ? 2147483647 : b.rules.back().priority;
                       return pa < pb;
                     });
    return VK_SUCCESS;
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
}

void XlsxSheet_FreeConditionalFormats(XlsxSheet* sheet) {
  if (!sheet) return;
  delete sheet->conditionalFormats;
  sheet->conditionalFormats = nullptr;
}

int XlsxSheet_LoadConditionalFormats(XlsxSheet* sheet, XlsxWorkbook* workbook) {
  if (!sheet || !workbook) return VK_ERR_INVALID_PARAMETER;
  XlsxSheet_FreeConditionalFormats(sheet);
  XlsxSheetCfList* list = new (std::nothrow) XlsxSheetCfList;
  if (!list) return VK_ERR_NO_MEMORY;
  const int status = XlsxSheet_ReadConditionalFormats(sheet, workbook, &list->formats);
  if (status != VK_SUCCESS || list->formats.empty()) {
    delete list;
    return status == VK_ERR_NO_MEMORY ? status : VK_SUCCESS;
  }
  sheet->conditionalFormats = list;
  return VK_SUCCESS;
}
