// The readers of w:rPr and w:pPr into the run and paragraph records, with
// their sub-readers. Each takes the first element of a property list and
// walks it with its following siblings; a later element overrides an earlier.
#ifndef VK_DOCX_READ_H
#define VK_DOCX_READ_H

#include <cstddef>
#include <cstdint>

#include "DocxStructs.h"

struct DocxRunProps;
struct DocxParaProps;
struct DocxRunBorder;
struct DocxBorderSide;
struct DocxTabStop;
struct DocxFrameProps;
struct DocxCnfStyle;

// How deep w:rPr and w:pPr may nest inside each other, and style
// applications inside property lists: deeper ones are not read.
constexpr int32_t kDocxMaxReaderNesting = 32;
// Half-points: the largest font size a run may reach the drawing library with.
constexpr int32_t kDocxLargestRunSize = 3276;
// Twips: the largest distance a frame keeps from the text around it.
constexpr int32_t kDocxLargestFrameSpaceTwips = 32767;

// FNV-1a of a name: element dispatch and the style index compare hashes
// before they compare names.
constexpr uint32_t DocxRead_NameHash(const char* text) {
  uint32_t hash = 2166136261u;
  for (; *text; ++text) hash = (hash ^ static_cast<uint8_t>(*text)) * 16777619u;
  return hash;
}

// On/off w:val: '1', 't', 'T', 'y', 'Y' or "on" in any case is true, any other
// present text false, absent (null) the default.
int32_t DocxRead_IsOn(const char* value, int32_t absentDefault);
// Base-10 integer; text that is no number gives 0; clamped to int32.
int32_t DocxRead_Int(const char* text);
// The same in 64 bits, as strtoll reads it: leading white space and a sign,
// saturated (errno ERANGE) past the range.
int64_t DocxRead_Int64(const char* text);
constexpr int32_t kDocxMaxBorderSize = 96;
constexpr int32_t kDocxMaxBorderSpace = 31;
// A border's w:sz (eighths of a point) and w:space (points) within the
// format's ranges, 0-96 and 0-31: sizes past them only overflow the
// arithmetic they feed (a page border's space has a limit of its own).
int32_t DocxRead_BorderSize(const char* text);
int32_t DocxRead_BorderSpace(const char* text, int32_t limit = kDocxMaxBorderSpace);

// A name against a literal, inline: the names read are short, and a library
// compare costs a call per name. Stops at the first difference, so a shorter
// name is never read past its end.
template <size_t N>
constexpr bool DocxRead_NameIs(const char* name, const char (&literal)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (name[i] != literal[i]) return false;
  return true;
}

// A plain integer of one to nine digits after an optional sign, the usual
// form of a number attribute, read in the pass that checks it; false for
// any other text (which the full reader then takes).
inline bool DocxRead_SmallInt(const char* text, int32_t* value) {
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  const char* digits = text;
  int32_t read = 0;
  while (*text >= '0' && *text <= '9' && text - digits < 9) read = read * 10 + (*text++ - '0');
  if (text == digits || *text != 0) return false;
  *value = negative ? -read : read;
  return true;
}

// Only an optional sign and digits: no blank, unit or fraction to look for,
// so the length readers take the number as it is.
inline bool DocxRead_IsPlainInteger(const char* text) {
  if (*text == '-' || *text == '+') ++text;
  if (*text < '0' || *text > '9') return false;
  while (*text >= '0' && *text <= '9') ++text;
  return *text == 0;
}

// Docx_ParseLength's pixels, a plain integer of up to 18 digits (the twips
// of nearly every length attribute) read in one pass without its calls.
double DocxRead_Length(const char* text, double resolution);

// styleMode 1 for styles and document defaults. link may be null. 1 (or the
// status callback's answer), -100 cancelled.
int DocxParser_ParseRunProps(DocxDocument* document, DocxNode first, DocxRunProps* run, int32_t styleMode,
                             const DocxLinkRecord* link);
int DocxParser_ParseRunBorder(DocxNode element, DocxRunBorder* border);

// run may be null; inherited 1 while a base style's properties are applied.
int DocxParser_ParseParaProps(DocxDocument* document, DocxNode first, DocxParaProps* para, DocxRunProps* run,
                              int32_t styleMode, int32_t inherited);
int DocxParser_ParseFramePr(DocxNode element, DocxFrameProps* frame, int32_t resolution, DocxDocument* document);
int DocxParser_ParseTabs(DocxDocument* document, DocxNode firstTab, DocxParaProps* para);
int DocxParser_ParseTab(DocxDocument* document, DocxNode element, DocxTabStop* tab);
int DocxParser_ParseIndent(DocxDocument* document, DocxNode element, DocxParaProps* para);
int DocxParser_ParseSpacing(DocxDocument* document, DocxNode element, DocxParaProps* para);
int DocxParser_ParseContextualSpacing(DocxDocument* document, DocxNode element, DocxParaProps* para);
// Four consecutive sides: top, left, right, bottom.
int DocxParser_ParseBorders(DocxDocument* document, DocxNode group, DocxBorderSide* sides);
int DocxParser_ParseBorderSide(DocxNode element, DocxBorderSide* side, int32_t spaceLimit = kDocxMaxBorderSpace);
int DocxParser_ParseParaShading(DocxDocument* document, DocxNode element, DocxParaProps* para);
int DocxParser_ParseCnfStyle(DocxDocument* document, DocxNode element, DocxCnfStyle* flags);
// A style's w:rPr or w:pPr list read once into a record; applying the record
// has the effect of the reader in style mode on the same list. Null when no
// memory.
struct DocxPropRecord;
DocxPropRecord* DocxRead_CompileRunProps(DocxDocument* document, DocxNode first);
DocxPropRecord* DocxRead_CompileParaProps(DocxDocument* document, DocxNode first);
int DocxRead_ApplyRunRecord(DocxDocument* document, const DocxPropRecord* record, DocxRunProps* run);
int DocxRead_ApplyParaRecord(DocxDocument* document, const DocxPropRecord* record, DocxParaProps* para,
                             int32_t inherited);
void DocxRead_FreeRecord(DocxPropRecord* record);
// 1, or -1 when no new page record can be had.
int DocxParser_ParsePageBreakBefore(DocxDocument* document, DocxNode element);
// The paragraph being read opens a new page, as a page break before it does.
int DocxParser_OpenPageBefore(DocxDocument* document);

#endif
