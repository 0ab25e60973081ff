// What the paragraph and run parsers hand to the document builder: the
// paragraph format and the run record, and the field-instruction test.
#ifndef VK_DOCX_BUILDER_EXPORT_H
#define VK_DOCX_BUILDER_EXPORT_H

struct DocxParaProps;
struct DocxRunProps;
struct DocBuilderParagraph;
struct DocBuilderTextProps;

// Fills a zero-filled record from the paragraph's properties (pixels at 150 dpi).
void DocxParser_ExportParagraphFormat(const DocxParaProps* para, DocBuilderParagraph* record);
// The same after a null check of both; 1.
int DocxParser_FillBuilderParagraph(const DocxParaProps* para, DocBuilderParagraph* record);
// The run's properties in the builder's record (zero-filled by the caller).
void DocxRunProps_ToTextProps(const DocxRunProps* run, DocBuilderTextProps* record);

// 1 when it could answer (*answer 1 yes, 0 no), -1 when no memory (*answer 0).
// With a name: is the first word that name; without: is it a field the
// reader evaluates.
int DocxParser_IsFieldInstruction(const char* instruction, const char* name, int* answer);

#endif
