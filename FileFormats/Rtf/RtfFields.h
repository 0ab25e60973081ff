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

#endif
