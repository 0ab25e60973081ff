// Field evaluators: DATE and TIME pictures formatted in the run's language.
#ifndef VK_DOCX_FIELD_H
#define VK_DOCX_FIELD_H

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "WordNumberText.h"

// A growable result text (V_LocalAlloc), at least 128 bytes once used.
struct DocxFieldResult {
  char* text;
  int32_t capacity;
};
void DocxFieldResult_Free(DocxFieldResult* result);
// At least wanted bytes (the text kept); false out of memory.
bool DocxFieldResult_Reserve(DocxFieldResult* result, int32_t wanted);
// The text (null as empty) in place of the result's; false out of memory.
bool DocxFieldResult_Set(DocxFieldResult* result, const char* text);

struct DocxDocument;
struct DocxRunProps;
// A FORMCHECKBOX's picture (checked or not, shaded unless w:doNotShadeFormData)
// to the bound builder, as wide and high as the box's size or the run's font
// height. 1 (also without a builder), or the builder's failure.
int DocxParser_BuilderCheckBox(DocxDocument* document, DocxRunProps* run);
// The form check box as a square in the current line: the box's own size,
// else the run's font height, standing on the font's descent; drawn white
// with w:doNotShadeFormData, else light grey, crossed when checked.
int DocxParser_LayOutCheckBox(DocxDocument* document, DocxRunProps* run);

// The clock DATE and TIME read; null restores the system clock.
void DocxField_SetClock(time_t (*clock)());

// strftime in the locale a language tag names (en-US -> en_US.UTF-8); the
// default locale for a tag that is not letters, digits and '-' (at most 15)
// or cannot be opened. Bytes written.
size_t DocxParser_StrftimeInLocale(char* out, size_t capacity, const char* format, const struct tm* time,
                                   const char* languageTag);
// The result of a DATE or TIME instruction. 1, or -1 out of memory.
int DocxParser_FormatDateField(const char* instruction, int32_t length, DocxFieldResult* result,
                               const char* languageTag);

struct DocxDocument;
struct DocxFlowContext;
struct DocxRunProps;
struct DocxFormFieldData;
namespace pugi {
struct xml_node_struct;
}

// 1 when the first blank-separated word of text (leading blanks skipped) is word.
int DocxField_FirstWordIs(const char* text, const char* word);

// Field code and instruction texts collected from a file stop growing here:
// appending piece by piece costs the length each time.
constexpr int32_t kDocxMaxFieldCodeBytes = 32768;
// Field nesting levels that keep a brace offset; deeper ones count only.
constexpr int32_t kDocxMaxFieldFlags = 100;

// The collected result (fieldText) stretch by stretch, each with the run it
// was read in (text before the first, fallback's): layOut gets the stretch
// (not terminated) and its run. VK_SUCCESS, or layOut's first failure.
using DocxFieldStretchLayOut = int (*)(DocxDocument* document, DocxRunProps* run, const char* text, size_t length);
int DocxField_LayOutCollected(DocxDocument* document, DocxRunProps* fallback, DocxFieldStretchLayOut layOut);

// A w:fldChar: begin, separate or end of a complex field. 1 (the status
// callback's answer), -100 cancelled, -1 out of memory, or an evaluator's failure.
int DocxParser_FieldChar(DocxDocument* document, pugi::xml_node_struct* fldChar, DocxFlowContext* flow,
                         DocxRunProps* run);
// A w:fldSimple: PAGE and NUMPAGES evaluated, other fields' cached runs shown
// (nothing for a locked dirty field). 1, -100, or a failure passed on.
int DocxParser_ParseSimpleField(DocxDocument* document, pugi::xml_node_struct* fldSimple, DocxFlowContext* flow,
                                int32_t runOffset);
// The result of an instruction into result, or the form kind (1 check box,
// 2 drop-down, 3 date or time) for the caller to show.
int DocxParser_FieldResult(DocxDocument* document, const char* instruction, DocxFieldResult* result, int32_t* kind);
// 1 with the result; 2 a formula without value; 0 no word; -1 out of memory.
int DocxParser_EvaluateField(DocxDocument* document, const char* instruction, int32_t length,
                             DocxFieldResult* result);
// The value of a = formula as text into *result (kernel memory, replaced
// only when there is a value). 1, 2 when it has no value, -1 out of memory.
int DocxParser_EvaluateFormula(const char* formula, char** result);
// The formula after the first '=' of text; an empty one is no failure.
int DocxParser_SplitFieldArgument(const char* text, char** result);
// New 256-byte texts (kernel memory) the caller frees; null out of memory.
char* DocxParser_EvaluateIf(const char* instruction);
char* DocxParser_EvaluateCompare(const char* instruction);
// One token from *position into out (cut at capacity - 1). 1.
int DocxParser_ReadFieldToken(const char* instruction, int32_t* position, int32_t length, char* out,
                              size_t capacity, int32_t keepQuotes);
// 1 upper roman, 2 lower roman from the \* switch, else the default.
int32_t DocxParser_PageNumberFormatSwitch(const char* instruction, int32_t defaultFormat);
// The page number within its section, and the number as the format writes it.
int32_t DocxParser_PageInSection(const DocxDocument* document);
void DocxParser_FormatPageNumber(int32_t number, int32_t format, char* out, size_t capacity);
int DocxParser_ReadFormFieldData(DocxDocument* document, pugi::xml_node_struct* ffData, DocxFormFieldData* record);
// The builder's run gets the target of an open HYPERLINK field. 1 or its failure.
int DocxParser_HyperlinkFieldRun(DocxDocument* document, const DocxRunProps* run);

#endif
