// Fields as the translator stores them: the instruction of every level,
// one entry per level with its result story, flags and form field.
#ifndef VK_RTF_RTFFIELDS_H
#define VK_RTF_RTFFIELDS_H

#include <cstdint>

struct RtfDocument;
struct RtfInputReader;
struct RtfParserState;

constexpr int kRtfFormFieldValues = 12;
constexpr int kRtfFormFieldTexts = 7;

struct RtfFormFieldProps {
  // \fftype \ffownhelp \ffownstat \ffprot \ffsize \fftypetxt \ffrecalc
  // \ffhaslistbox \ffmaxlen \ffhps \ffdefres \ffres
  int16_t values[kRtfFormFieldValues];
  int32_t listCount;
  int32_t listCapacity;
  char** list;  // \ffl entries
  // \ffname \ffdeftext \ffformat \ffhelptext \ffstattext \ffentrymcr \ffexitmcr
  char* texts[kRtfFormFieldTexts];
};

struct RtfFieldEntry {
  RtfParserState* result;  // nested levels only; the outermost result is in the story
  int32_t dirty, edit, locked, priv;
  int32_t hasFormField;
  RtfFormFieldProps form;
};

struct RtfFieldInst {
  char* instruction;  // UTF-8, each level within braces
  uint32_t length;
  uint32_t capacity;
  int32_t levels;
  RtfFieldEntry* entries;
};

// \field in the story: field-start run, instruction, result, field-end run.
int RtfTranslator_Field(RtfDocument* document, RtfInputReader* reader, RtfParserState* story);
int RtfTranslator_ReadField(RtfDocument* document, RtfInputReader* reader, RtfParserState* story,
                            RtfFieldInst* field);
int RtfTranslator_SkipDataField(RtfDocument* document, RtfInputReader* reader);
int RtfTranslator_ReadFormField(RtfInputReader* reader, RtfParserState* story, RtfFormFieldProps* form);
void RtfFieldInst_Free(RtfFieldInst* field);

struct RtfSection;

// The result buffer of a computed field.
constexpr int32_t kRtfFieldResultBytes = 128;
// Nesting levels whose braces the substitution keeps track of.
constexpr int32_t kRtfFieldNestLimit = 20;
// Longest formula handed to the evaluator; longer ones show their stored result.
constexpr int32_t kRtfMaxFormulaBytes = 32768;

// 1 when the instruction's first word (before a blank, cut at "}") is name,
// exactly; 0 otherwise. The checked form gives 0 for absent arguments.
int RtfFields_IsFieldKind(const char* instruction, const char* name);
int RtfFields_IsFieldKindChecked(const char* instruction, const char* name);
// 1 for the kinds this reader computes or draws (any case), "=" formulas and
// words holding "=(".
int RtfFields_IsSupported(const char* instruction);
// The result of a supported field into buffer (size - 1 bytes at most): 1,
// 2 when a formula gave no value (the stored result shows), or a failure.
int RtfFields_ComputeResult(const char* instruction, char* buffer, int32_t size, const RtfSection* section,
                            int32_t pageNumber, int32_t pageCount);
// The text a nested field shows: its computed result, else its stored one.
int RtfFields_FieldText(const char* instruction, int32_t length, char* buffer, int32_t size,
                        const RtfFieldEntry* entry, const RtfSection* section, int32_t pageNumber,
                        int32_t pageCount);
// The texts of the text runs of a stored result, joined (RtfMem_Free).
int RtfFields_ConcatResultText(const RtfParserState* result, char** text);
// Each nested field of *text (a copy of field's instruction) replaced by the
// text it shows; *text is replaced by a new block (RtfMem_Free).
int RtfFields_SubstituteNested(const RtfSection* section, int32_t pageNumber, int32_t pageCount,
                               const RtfFieldInst* field, char** text);
int RtfFields_FormatDate(const char* instruction, char* buffer, int32_t size);
// 1 upper, 2 lower roman after a "\*" switch; else defaultFormat.
int32_t RtfFields_PageNumberFormat(const char* instruction, int32_t defaultFormat);
int RtfFields_ReadOperand(const char* text, int32_t* position, int32_t length, char* buffer, int32_t bufferSize,
                          int32_t keepQuotes);
// New 256-byte texts (RtfMem_Free); null when memory runs out.
char* RtfFields_EvaluateIf(const char* instruction);
char* RtfFields_EvaluateCompare(const char* instruction);
// A formula's value as text into *result (replaced only when there is one).
int RtfFields_EvaluateFormula(const char* expression, char** result);
// SYMBOL: code, font name (in out, 128 bytes) and size in points (in out); -9
// without "SYMBOL". The checked form writes at most 31 characters of the name
// and gives 0 when an argument is absent.
int RtfFields_ParseSymbol(const char* instruction, int32_t length, int32_t* code, char* fontName, int32_t* size);
int RtfFields_ParseSymbolChecked(const char* instruction, int32_t length, int32_t* code, char* fontName,
                                 int32_t* size);
// The page number a page shows in its section.
int32_t RtfFields_PageShown(const RtfSection* section, int32_t pageNumber);

#endif
