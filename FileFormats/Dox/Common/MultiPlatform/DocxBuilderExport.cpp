/*
 * Translates parsed paragraph and run properties into the document builder's records and
 * classifies field instructions. Codes go through lookup tables with a fallback for values out of
 * range, and lengths are converted from the reader's units to the builder's. Some record fields
 * are written only when the source has a value, which is why the records must arrive zero-filled.
 * No state is kept between calls.
 */
#include "DocxBuilderExport.h"

#include <cstring>

#include "DocBuilder.h"
#include "DocxConv.h"
#include "DocxProps.h"
#include "DocxTool.h"
#include "vkkrn_memory.h"

namespace docx_builder_export_detail {

// The divisor is the paginating pass's resolution, in which the builder is bound.
constexpr double kPixelsPerInch = 150.0;

// The index is the reader's code and the entry is the builder's: code 2 becomes 1. A code outside
// 0 to 11 becomes 0.
uint32_t ExportJustification(int32_t code) {
  static const uint32_t kMap[12] = {0, 5, 1, 2, 6, 3, 9, 4, 7, 8, 10, 11};
  return code >= 0 && code <= 11 ? kMap[code] : 0;
}

int32_t BuilderHighlight(int32_t code) {
  static const int32_t kMap[17] = {0, 2, 3, 11, 13, 14, 16, 15, 4, 5, 7, 8, 9, 10, 6, 12, 1};
  return code >= 0 && code <= 16 ? kMap[code] : 0;
}

// Unlike the other two maps, a code past the end does not become 0: above 17 the answer is 12, the
// same as for code 1. Negative codes give 0.
int32_t BuilderUnderline(int32_t code) {
  static const int32_t kMap[18] = {0, 12, 11, 13, 9, 10, 1, 4, 5, 6, 7, 3, 8, 2, 14, 16, 15, 17};
  if (code < 0) return 0;
  return code <= 17 ? kMap[code] : 12;
}

// A face list "A;B;" names its last non-empty part.
void CopyFamily(char* out, size_t capacity, const char* name) {
  const char* start = name;
  size_t length = std::strlen(name);
  if (std::strchr(name, ';')) {
    // Trailing semicolons are dropped first, then the scan goes back to the one before. For "A;B;"
    // end stops after B and begin on it, giving "B". A name of semicolons only gives an empty
    // family.
    const char* end = name + length;
    while (end > name && end[-1] == ';') --end;
    const char* begin = end;
    while (begin > name && begin[-1] != ';') --begin;
    start = begin;
    length = static_cast<size_t>(end - begin);
  }
  // The smaller of the two bounds, so the terminator written at out[length] stays inside the
  // buffer. The capacity must be at least 1.
  const size_t limit = capacity - 1 < static_cast<size_t>(kDocxPropNameCapacity) ? capacity - 1
                                                                                   : static_cast<size_t>(kDocxPropNameCapacity);
  if (length > limit) length = limit;
  std::memcpy(out, start, length);
  out[length] = 0;
}

bool IsEvaluatedField(const char* word) {
  static const char* const kNames[] = {"TIME",     "DATE",         "PAGE", "FORMCHECKBOX",
                                       "NUMPAGES", "FORMDROPDOWN", "IF",   "COMPARE"};
  for (const char* name : kNames)
    if (std::strcmp(word, name) == 0) return true;
  return false;
}

}  // namespace docx_builder_export_detail

void DocxParser_ExportParagraphFormat(const DocxParaProps* para, DocBuilderParagraph* record) {
  using namespace docx_builder_export_detail;
  if (!para || !record) return;
  record->spaceAfter = (para->spaceAfter + para->spaceAfterLines) * 0.5;
  record->spaceBefore = (para->spaceBefore + para->spaceBeforeLines) * 0.5;
  // Rule 0 counts 240ths of a line, so 360 gives 1.5 lines. The exact and at-least rules turn
  // twentieths of a point into inches: 240 gives 12 points, about 0.167. Under any other rule the
  // record's value stays as it was.
  if (para->lineRule == 0)
    record->lineSpacing = para->line / 240.0;
  else if (para->lineRule == kDocxExactLineRule || para->lineRule == kDocxAtLeastLineRule)
    record->lineSpacing = para->line / 10.0 * 0.5 / 72.0;
  record->alignment = ExportJustification(para->justification);
  record->indents.left = para->indentLeft / kPixelsPerInch;
  // With a hanging first line the builder's left indent is where that first line starts: left 150
  // and hanging 75 pixels give 1.0 - 0.5 = 0.5 inch.
  if (para->firstLineKind == 2) record->indents.left -= para->indentHanging / kPixelsPerInch;
  record->indents.right = para->indentRight / kPixelsPerInch;
  record->indents.firstLine = para->indentFirstLine / kPixelsPerInch;
  record->indents.hanging = para->indentHanging / kPixelsPerInch;
  record->indents.kind = para->firstLineKind;
  int32_t tabs = para->tabCount;
  if (tabs < 0) tabs = 0;
  // The count is held to the size of both arrays, the record's and the paragraph's, as either may
  // be the shorter.
  if (tabs > kDocBuilderMaxTabs) tabs = kDocBuilderMaxTabs;
  if (tabs > kDocxMaxTabStops) tabs = kDocxMaxTabStops;
  for (int32_t i = 0; i < tabs; ++i) record->tabs[i] = para->tabStops[i].position / kPixelsPerInch;
  record->tabCount = tabs;
  // Level 0 and list id 0 are valid, so only negative values mean no list. The list fields are
  // then left untouched.
  if (para->labelLevel >= 0 && para->labelNumId >= 0) {
    record->listFlag = 1;
    record->listLevel = para->labelLevel;
    record->listId = para->labelNumId;
    record->listType = para->labelKind;
  }
}

int DocxParser_FillBuilderParagraph(const DocxParaProps* para, DocBuilderParagraph* record) {
  if (para && record) DocxParser_ExportParagraphFormat(para, record);
  return 1;
}

void DocxRunProps_ToTextProps(const DocxRunProps* run, DocBuilderTextProps* record) {
  using namespace docx_builder_export_detail;
  if (!run || !record) return;
  record->bold = run->bold;
  record->italic = run->italic;
  // Half-points are rounded to whole points with halves going up: 21 is 10.5 points and becomes
  // 11.
  record->size = run->size > 0 ? static_cast<uint32_t>(run->size * 0.5 + 0.5) : 0;
  record->rightToLeft = run->rightToLeft;
  record->color = static_cast<int32_t>(run->colour);
  record->colorKind = run->colourAuto;
  record->outline = run->outline;
  record->emboss = run->emboss;
  record->imprint = run->imprint;
  record->shadow = run->shadow;
  record->caps = run->caps;
  record->smallCaps = run->smallCaps;
  record->hidden = run->vanish;
  record->position = run->position;
  record->scale = static_cast<int32_t>(run->scale);
  record->spacing = run->spacing;
  record->shadingSet = run->shadingSet;
  record->shadingKind = run->shadingSet;
  record->shadingColor = static_cast<int32_t>(run->shadingFill);
  record->shadingAuto = run->shadingAuto;
  // A single strike takes precedence when both kinds are set.
  record->strike = run->strike ? 1 : run->doubleStrike ? 2 : 0;
  record->script = run->vertAlign == 2 ? 2 : run->vertAlign == 1 ? 1 : 0;
  const char* family = run->fontAscii;
  record->fontSlotKind = 0;
  // Hint 1 switches to the East Asian face. Hint 2 only marks the slot, and the family stays the
  // ASCII one.
  if (run->fontHint == 1) {
    family = run->fontEastAsia;
    record->fontSlotKind = 1;
  } else if (run->fontHint == 2) {
    record->fontSlotKind = 2;
  }
  char bounded[kDocxPropNameCapacity + 1];
  // The fixed-size name may fill its array without a terminator, so it is copied whole and closed
  // here before CopyFamily measures it with strlen.
  std::memcpy(bounded, family, kDocxPropNameCapacity);
  bounded[kDocxPropNameCapacity] = 0;
  CopyFamily(record->family, sizeof record->family, bounded);
  if (run->highlight != 0) {
    record->highlight = BuilderHighlight(run->highlight);
    record->highlightColor = static_cast<int32_t>(DocxHighlightColor(static_cast<uint32_t>(run->highlight)));
  }
  record->underline = BuilderUnderline(run->underline);
}

int DocxParser_IsFieldInstruction(const char* instruction, const char* name, int* answer) {
  using namespace docx_builder_export_detail;
  // Set before anything can return, so a null instruction or a failed allocation also reads as no.
  if (answer) *answer = 0;
  if (!instruction) return 1;
  // The first blank-separated word, leading blanks skipped.
  const size_t length = std::strlen(instruction);
  // The word is cut out by writing a terminator, which must not happen in the caller's text.
  char* copy = static_cast<char*>(V_LocalAlloc(length + 1, 1, VK_SRC));
  if (!copy) return -1;
  std::memcpy(copy, instruction, length + 1);
  char* word = copy;
  while (*word == ' ') ++word;
  char* end = word;
  while (*end && *end != ' ') ++end;
  *end = 0;
  int yes = 0;
  // An empty or all-blank instruction matches nothing, not even an empty name. For "  PAGE x" the
  // word tested is "PAGE"; the comparison is case-sensitive and only the space character separates
  // words.
  if (*word) {
    if (name)
      yes = std::strcmp(word, name) == 0;
    else
      yes = IsEvaluatedField(word) || DocxConv_StartsWith(word, "=") || DocxConv_Contains(word, "=(");
  }
  V_LocalFree(copy, VK_SRC);
  if (answer) *answer = yes ? 1 : 0;
  return 1;
}
