// WordprocessingML enumerated values to the reader's integer codes. Matching
// is exact and case-sensitive; an absent attribute reads as empty text and
// gives the table's default. None fails.
#ifndef VK_DOCX_VALUE_TABLES_H
#define VK_DOCX_VALUE_TABLES_H

#include <cstdint>

namespace pugi {
class xml_attribute;
class xml_node;
}  // namespace pugi

int DocxParser_ParseJustification(pugi::xml_attribute value);
int DocxParser_ParseTextAlignment(pugi::xml_attribute value);
int DocxParser_ParseLineRule(pugi::xml_attribute value);
int DocxParser_ParseHeightRule(pugi::xml_attribute value);
int DocxParser_ParseUnderline(pugi::xml_attribute value);
int DocxParser_ParseHighlight(pugi::xml_attribute value);
int DocxParser_ParseVertAlign(pugi::xml_attribute value);
int DocxParser_ParseFontHint(pugi::xml_attribute value);
int DocxParser_ParseThemeFont(pugi::xml_attribute value);
int DocxParser_ParseBorderStyle(pugi::xml_attribute value);
int DocxParser_ParseBorderArt(pugi::xml_attribute value);
int DocxParser_ParseTabFill(pugi::xml_attribute value);
int DocxParser_ParseTabType(pugi::xml_attribute value);
int DocxParser_ParseFrameWrap(pugi::xml_attribute value);
int DocxParser_ParseFrameAlignX(pugi::xml_attribute value);
int DocxParser_ParseFrameAlignY(pugi::xml_attribute value);
int DocxParser_ParseFrameAnchorH(pugi::xml_attribute value);
int DocxParser_ParseFrameAnchorV(pugi::xml_attribute value);
int DocxParser_ParsePtabAlignment(pugi::xml_attribute value);
int DocxParser_ParsePtabFill(pugi::xml_attribute value);
int DocxParser_ParsePtabRelativeTo(pugi::xml_attribute value);
int DocxParser_ParseBreakType(pugi::xml_attribute value);
int DocxParser_ParseFldCharType(pugi::xml_attribute value);
int DocxParser_ParseNumberFormat(pugi::xml_attribute value);
int DocxParser_ParseLevelSuffix(pugi::xml_attribute value);
int DocxParser_ParseMultiLevelType(pugi::xml_attribute value);
int DocxParser_ParseStyleType(pugi::xml_attribute value);
int DocxParser_ParseTableStyleCondition(pugi::xml_attribute value);
int DocxParser_ParseFontFamily(pugi::xml_attribute value);
int DocxParser_ParseFontPitch(pugi::xml_attribute value);
int DocxParser_ParseOrientation(pugi::xml_attribute value);
int DocxParser_ParseSectionType(pugi::xml_attribute value);
int DocxParser_ParseHdrFtrType(pugi::xml_attribute value);
int DocxParser_ParseWidthType(pugi::xml_attribute value);
int DocxParser_ParseLeftCenterRight(pugi::xml_attribute value);
int DocxParser_ParseTopCenterBottom(pugi::xml_attribute value);
int DocxParser_ParseVMerge(pugi::xml_attribute value);
int DocxParser_ParseTextDirection(pugi::xml_attribute value);
int DocxParser_ParseShadingPattern(pugi::xml_attribute value);
uint32_t DocxParser_ShadingPatternColor(int pattern);
int DocxParser_ParseTableLayout(pugi::xml_attribute value);
// These two read the element's text.
int DocxParser_ParseAlignV(pugi::xml_node element);
int DocxParser_ParseAlignH(pugi::xml_node element);
int DocxParser_ParseRelativeFromV(pugi::xml_attribute value);
int DocxParser_ParseRelativeFromH(pugi::xml_attribute value);
int DocxParser_ParseWrapText(pugi::xml_attribute value);
// Field kind of an instruction's first word: 1 DATE, 20 NUMPAGES,
// 28 FORMCHECKBOX, 29 FORMDROPDOWN, 64 PAGE, else 72.
int DocxParser_FieldKindOfInstr(const char* instruction);
int DocxParser_FieldKindOfElement(pugi::xml_node element);

// The code of text in a table of names whose codes are their positions, or
// fallback. Exposed for tests.
int DocxValueTable_Position(const char* text, const char* const* names, int count, int fallback);

#endif
