// Conditional formats of a worksheet's XML: `conditionalFormatting` elements
// with their `sqref` ranges and `cfRule` children.
#include "XlsxCfRead.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <new>

#include "XlsxModel.h"
#include "XlsxStyles.h"
#include "XlsxTables.h"
#include "vkstatus.h"

namespace xlsx_cf_read_detail {

using VuviVodurezeduzov::XlsxCfRule;

// One row of a lookup table: the exact attribute spelling from the XML and the number that stands
// for it in the rule.
struct CfName {
  const char* name;
  int32_t value;
};

// XlsxCfRule_Read switches on these numbers, so a changed value here needs the same change there.
// 32, 35 and 36 are absent because that reader derives them from aboveAverage's 31. The value is
// stored in a uint8_t, so it must stay below 256.
constexpr CfName kCfKinds[] = {
    {"cellIs", 1},          {"colorScale", 3},         {"dataBar", 4},         {"top10", 5},
    {"iconSet", 6},         {"expression", 7},         {"uniqueValues", 13},   {"containsText", 14},
    {"containsBlanks", 15}, {"notContainsBlanks", 16}, {"containsErrors", 17}, {"notContainsErrors", 18},
    {"aboveAverage", 31},   {"duplicateValues", 33},   {"timePeriod", 37},     {"beginsWith", 38},
    {"endsWith", 39},       {"notContainsText", 40}};
// Numbers start at 1, which leaves 0 for an operator that is absent or unknown. 1 and 2 are the
// two that take a second formula.
constexpr CfName kCfOperators[] = {
    {"between", 1},     {"notBetween", 2},         {"equal", 3},           {"notEqual", 4},
    {"greaterThan", 5}, {"lessThan", 6},           {"greaterThanOrEqual", 7}, {"lessThanOrEqual", 8},
    {"containsText", 9}, {"notContains", 10},      {"beginsWith", 11},     {"endsWith", 12}};
// Here 0 is a real period, so a failed lookup has to use -1 instead.
constexpr CfName kCfPeriods[] = {{"today", 0},     {"yesterday", 1}, {"last7Days", 2}, {"thisWeek", 3},
                                 {"lastWeek", 4},  {"lastMonth", 5}, {"tomorrow", 6},  {"nextWeek", 7},
                                 {"nextMonth", 8}, {"thisMonth", 9}};

// A linear, case-sensitive search that returns the caller's `missing` value when nothing matches.
// An absent attribute arrives as an empty string and so ends up there as well.
template <size_t N>
int32_t CfLookup(const CfName (&table)[N], const char* text, int32_t missing) {
  for (const CfName& entry : table)
    if (std::strcmp(entry.name, text) == 0) return entry.value;
  return missing;
}

// A formula's text; two double quotes alone stand for the empty text.
std::string CfFormulaText(const pugi::xml_node& formula) {
  // A formula element without text also gives the empty string, so the result does not tell it
  // from a quoted empty text.
  std::string text = formula.text().get();
  if (text == "\"\"") text.clear();
  return text;
}

// The largest int32 as priority puts a rule that never gets one of its own behind the others when
// sorted.
void CfAddDefaultRule(VuviVodurezeduzov::XlsxCfBlock* format) {
  format->rules.emplace_back();
  format->rules.back().priority = 2147483647;
}

// Element names without their namespace prefix: the x14 forms come with
// whatever prefixes the writer declared.
const char* CfLocalName(const pugi::xml_node& node) {
  // Cuts at the last colon, so "x14:cfRule" gives "cfRule" and a name without a prefix comes back
  // whole. The result points into the node's own name and lives no longer than that.
  const char* name = node.name();
  const char* colon = std::strrchr(name, ':');
  return colon ? colon + 1 : name;
}
// Accepts the plain form's "formula" and, under whatever prefix, the x14 form's "f". Text and
// comment nodes are refused by the type test.
bool CfIsFormula(const pugi::xml_node& node) {
  return node.type() == pugi::node_element &&
         (std::strcmp(node.name(), "formula") == 0 || std::strcmp(CfLocalName(node), "f") == 0);
}
// The given node itself is tested first, so a caller looking for the following formula must pass
// the sibling after the one it has. Gives a null node when there is none.
pugi::xml_node CfNextFormula(pugi::xml_node node) {
  while (node && !CfIsFormula(node)) node = node.next_sibling();
  return node;
}
// A null parent has no children and gives a null node, so lookups can be chained without a test
// between them.
pugi::xml_node CfLocalChild(const pugi::xml_node& parent, const char* local) {
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_element && std::strcmp(CfLocalName(child), local) == 0) return child;
  return pugi::xml_node();
}
// Unlike CfNextFormula this starts after the given node, which lets a loop pass its current
// element to advance.
pugi::xml_node CfNextLocal(pugi::xml_node node, const char* local) {
  for (node = node.next_sibling(); node; node = node.next_sibling())
    if (node.type() == pugi::node_element && std::strcmp(CfLocalName(node), local) == 0) return node;
  return pugi::xml_node();
}

bool CfByPriority(const XlsxCfRule& a, const XlsxCfRule& b) { return a.priority < b.priority; }

}  // namespace xlsx_cf_read_detail

// Overwrites only what the element supplies, so the caller's defaults survive for absent priority,
// stopIfTrue and dxfId. Formulas are searched among the direct children only.
int XlsxCfRule_Read(VuviVodurezeduzov::XlsxCfRule* rule, const pugi::xml_node& element) {
  namespace d = xlsx_cf_read_detail;
  if (!rule || !element) return VK_ERR_INVALID_PARAMETER;
  try {
    if (pugi::xml_attribute a = element.attribute("priority")) rule->priority = a.as_int();
    if (pugi::xml_attribute a = element.attribute("stopIfTrue")) rule->stopIfTrue = a.as_bool() ? 1 : 0;
    if (pugi::xml_attribute a = element.attribute("dxfId")) rule->dxfId = a.as_int();
    int32_t kind = d::CfLookup(d::kCfKinds, element.attribute("type").as_string(), 0);
    if (kind == 31) {
      // An absent aboveAverage counts as true, hence the test for presence before its value.
      const pugi::xml_attribute above = element.attribute("aboveAverage");
      if (above && !above.as_bool()) kind = 32;
      // The kind becomes 35 or 36 when the average itself counts: aboveAverage="0" with
      // equalAverage="1" goes 31, 32, 36.
      if (element.attribute("equalAverage").as_bool()) kind += 4;
    }
    // Stored after the average adjustments, so the rule holds the final kind, or 0 for a type not
    // in the table.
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
    const pugi::xml_node first = d::CfNextFormula(element.first_child());
    if (first) rule->formula1 = d::CfFormulaText(first);
    // Only a cellIs rule with between or notBetween has a second bound. The kind is tested first
    // because op is read for that kind alone.
    if (kind == 1 && (rule->op == 1 || rule->op == 2) && first) {
      const pugi::xml_node second = d::CfNextFormula(first.next_sibling());
      if (second) rule->formula2 = d::CfFormulaText(second);
    }
    return VK_SUCCESS;
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
}

namespace xlsx_cf_read_detail {

// Where x14 rules put their inline formats: the workbook's style sheet,
// keyed by the sheet and the rule's place among the sheet's x14 rules.
struct CfInlineDxfs {
  XlsxWorkbook* workbook;
  int64_t sheetKey;
  int32_t ordinal;
};

// A rule's inline `dxf` child (x14 rules carry their format so) as its
// dxf id: 1, or -1 out of memory (a format that cannot be read is none).
int CfTakeInlineDxf(VuviVodurezeduzov::XlsxCfRule* rule, const pugi::xml_node& element, CfInlineDxfs* inlineDxfs) {
  // The ordinal advances before the early returns, so rules without an inline format use up a
  // number too and a rule's key depends only on its place. Sheet index 2 and ordinal 3 give 2 *
  // 4294967296 + 3 = 8589934595.
  const int64_t key = inlineDxfs->sheetKey | static_cast<uint32_t>(inlineDxfs->ordinal++);
  VuviVodurezeduzov::StyleSheet* styles = inlineDxfs->workbook ? inlineDxfs->workbook->styles : nullptr;
  // A dxfId given by attribute wins over the inline format.
  if (rule->dxfId >= 0 || !styles) return VK_SUCCESS;
  const pugi::xml_node dxf = CfLocalChild(element, "dxf");
  if (!dxf) return VK_SUCCESS;
  const int status = styles->AddInlineDxf(inlineDxfs->workbook, key, dxf, &rule->dxfId);
  // Resets whatever the failed call may have left in the id, so the rule goes on without a format.
  if (status != VK_SUCCESS) rule->dxfId = -1;
  return status == VK_ERR_NO_MEMORY ? status : VK_SUCCESS;
}

// Ranges of a space-separated `sqref` text, then the rules (at least one, a
// default one when none is read) by ascending priority.
int CfReadBlock(VuviVodurezeduzov::XlsxCfBlock* format, const char* sqref, const pugi::xml_node& parent,
                const char* ruleName, CfInlineDxfs* inlineDxfs = nullptr) {
  const char* p = sqref;
  while (*p == ' ') ++p;
  // Without ranges the block's rule elements are not read at all; it gets just the default rule.
  if (!*p) {
    CfAddDefaultRule(format);
    return VK_SUCCESS;
  }
  std::string item;
  // Ranges past the limit are dropped without an error.
  while (*p && format->ranges.size() < kXlsxMaxCfRanges) {
    // The item's end found by hand: a library search would measure the rest
    // of a long text again for each item (the sanitizers' checked one does).
    const char* stop = p;
    while (*stop && *stop != ' ') ++stop;
    item.assign(p, static_cast<size_t>(stop - p));
    VuviVodurezeduzov::XlsxCfRange range;
    // An item that does not parse is still added, marked invalid, so readers of the ranges must
    // check `valid` before using the corners.
    range.valid = XlsxParseCellRange(item.c_str(), &range.firstColumn, &range.firstRow, &range.lastColumn,
                                     &range.lastRow);
    range.single = range.valid && range.firstColumn == range.lastColumn && range.firstRow == range.lastRow;
    format->ranges.push_back(range);
    if (!*stop) break;
    p = stop;
    while (*p == ' ') ++p;
  }
  size_t read = 0;
  // Rules past the limit are ignored, so the sort below sees only those read.
  for (pugi::xml_node r = CfLocalChild(parent, ruleName); r && read < kXlsxMaxCfRules;
       r = CfNextLocal(r, ruleName), ++read) {
    // The rule is added with its defaults first and then filled in place; one without a priority
    // keeps the largest value.
    CfAddDefaultRule(format);
    int status = XlsxCfRule_Read(&format->rules.back(), r);
    if (status == VK_SUCCESS && inlineDxfs) status = CfTakeInlineDxf(&format->rules.back(), r, inlineDxfs);
    // Leaves at once with the rules unsorted and the failed one still in the block, so the caller
    // must not use the block after an error.
    if (status != VK_SUCCESS) return status;
  }
  if (!read)
    CfAddDefaultRule(format);
  else
    format->rules.sort(CfByPriority);
  return VK_SUCCESS;
}

}  // namespace xlsx_cf_read_detail

int XlsxConditionalFormat_Read(VuviVodurezeduzov::XlsxCfBlock* format, const pugi::xml_node& element) {
  if (!format || !element) return VK_ERR_INVALID_PARAMETER;
  try {
    if (pugi::xml_attribute a = element.attribute("pivot")) format->pivot = a.as_bool() ? 1 : 0;
    return xlsx_cf_read_detail::CfReadBlock(format, element.attribute("sqref").as_string(), element, "cfRule");
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
}

namespace xlsx_cf_read_detail {

int CfReadX14Block(VuviVodurezeduzov::XlsxCfBlock* format, const pugi::xml_node& element, CfInlineDxfs* inlineDxfs) {
  if (!format || !element) return VK_ERR_INVALID_PARAMETER;
  try {
    if (pugi::xml_attribute a = element.attribute("pivot")) format->pivot = a.as_bool() ? 1 : 0;
    // In the x14 form the ranges are the text of a child element, not an attribute. A missing
    // child gives an empty text and so a block with only the default rule.
    return CfReadBlock(format, CfLocalChild(element, "sqref").child_value(), element, "cfRule", inlineDxfs);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
}

}  // namespace xlsx_cf_read_detail

// Without a place for inline formats, rules keep only the dxfId from their attribute and a `dxf`
// child is passed over.
int XlsxConditionalFormat_ReadX14(VuviVodurezeduzov::XlsxCfBlock* format, const pugi::xml_node& element) {
  return xlsx_cf_read_detail::CfReadX14Block(format, element, nullptr);
}

// Appends the blocks to the list and then sorts the whole list. After a failure the list holds
// what was read so far, unsorted, the failing block included.
int XlsxSheet::ReadX14ConditionalFormats(XlsxSheet* sheet, XlsxWorkbook* workbook,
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
      // The x14 forms, for rules the plain elements cannot hold; their
      // formats come inline.
      namespace d = xlsx_cf_read_detail;
      // A sheet outside the workbook's array takes the index one past the last, which none of the
      // array's sheets has.
      const int64_t sheetIndex = workbook->sheets && sheet >= workbook->sheets &&
                                         sheet < workbook->sheets + workbook->sheetCount
                                     ? sheet - workbook->sheets
                                     : workbook->sheetCount;
      // Made once, outside the loops, so the ordinal runs on across all blocks and extensions of
      // the sheet and no two of its rules share a key.
      d::CfInlineDxfs inlineDxfs{workbook, sheetIndex << 32, 0};
      for (pugi::xml_node ext = worksheet.child("extLst").child("ext"); ext; ext = ext.next_sibling("ext")) {
        const pugi::xml_node group = d::CfLocalChild(ext, "conditionalFormattings");
        for (pugi::xml_node cf = d::CfLocalChild(group, "conditionalFormatting"); cf;
             cf = d::CfNextLocal(cf, "conditionalFormatting")) {
          list->emplace_back();
          const int status = d::CfReadX14Block(&list->back(), cf, &inlineDxfs);
          if (status != VK_SUCCESS) return status;
        }
      }
    }
    // Stable, so blocks of equal priority keep their reading order, plain ones before x14 ones.
    std::stable_sort(list->begin(), list->end(),
                     [](const VuviVodurezeduzov::XlsxCfBlock& a, const VuviVodurezeduzov::XlsxCfBlock& b) {
                       // The last rule stands for its block. In blocks sorted by CfReadBlock that
                       // is the one with the largest priority number: rules 2 and 9 place the
                       // block at 9.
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
  // Cleared so that a second call, or a reload, does not delete the list again.
  sheet->conditionalFormats = nullptr;
}

int XlsxSheet_LoadConditionalFormats(XlsxSheet* sheet, XlsxWorkbook* workbook) {
  if (!sheet || !workbook) return VK_ERR_INVALID_PARAMETER;
  // The old list goes before the new one is read, so after any failure the sheet has none instead
  // of a stale one.
  XlsxSheet_FreeConditionalFormats(sheet);
  XlsxSheetCfList* list = new (std::nothrow) XlsxSheetCfList;
  if (!list) return VK_ERR_NO_MEMORY;
  const int status = XlsxSheet::ReadX14ConditionalFormats(sheet, workbook, &list->formats);
  // An empty list is not kept: a null conditionalFormats covers both a sheet without formats and
  // one whose formats could not be read.
  if (status != VK_SUCCESS || list->formats.empty()) {
    delete list;
    // Only lack of memory is reported. Any other reading error drops all the sheet's conditional
    // formats and lets the load go on.
    return status == VK_ERR_NO_MEMORY ? status : VK_SUCCESS;
  }
  // From here the sheet owns the list, and XlsxSheet_FreeConditionalFormats deletes it.
  sheet->conditionalFormats = list;
  return VK_SUCCESS;
}
