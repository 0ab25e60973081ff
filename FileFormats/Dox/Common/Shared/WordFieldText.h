// Field-instruction texts the Word readers (DOCX, DOC, RTF) share: prefix and
// substring tests, and the split of an "=" formula from its field, handed to
// the calling format's own evaluation.
#ifndef VK_WORD_FIELD_TEXT_H
#define VK_WORD_FIELD_TEXT_H

// 1 when the text, after blanks at its start, begins with the pattern.
int DocxConv_StartsWith(const char* text, const char* pattern);
// 1 when the text contains the pattern.
int DocxConv_Contains(const char* text, const char* pattern);

// A format's formula evaluation: the formula text (never null) into *result.
using DocxFormulaEvaluation = int (*)(void* context, const char* formula, char** result);
// The text after the first '=' of the field, blanks skipped, through
// evaluate; its status, with -13 (an absent formula) taken as 1.
int DocxParser_SplitFieldArgument(const char* text, char** result, DocxFormulaEvaluation evaluate, void* context);

#endif
