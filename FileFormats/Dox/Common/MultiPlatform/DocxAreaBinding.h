// The layout road's binding of the nested-area calls (reader.areas) that
// header, footer, note and math code lays its content out through.
#ifndef VK_DOCX_AREA_BINDING_H
#define VK_DOCX_AREA_BINDING_H

struct DocxAreaCalls;
struct DocxDocument;

const DocxAreaCalls* DocxAreaBinding_Calls();
// Binds them unless the document has a builder or other calls bound.
void DocxAreaBinding_Bind(DocxDocument* document);

// At the start of a page's render: its header and footer drawn, and the
// footnote area placed at the body's bottom. 1 or a failure.
int DocxAreaBinding_DrawPageParts(DocxDocument* document);

#endif
