// A layout document over a US-letter section at 150 dpi, for tests that
// call the layout's parts directly.
#ifndef VK_DOCX_LETTER_DOCUMENT_H
#define VK_DOCX_LETTER_DOCUMENT_H

#include <cstring>

#include "DocxSection.h"
#include "DocxStructs.h"
#include "vkkrn.h"

// 1275 x 1650 px with the given side and top/bottom margins; the document
// is deleted with it.
struct DocxTestLetterDocument {
  DocxTestLetterDocument(double sideMargin, double topMargin) {
    document = DocxDocument::New();
    std::memset(&section, 0, sizeof section);
    section.pageWidth = 1275;
    section.pageHeight = 1650;
    section.marginLeft = section.marginRight = sideMargin;
    section.marginTop = section.marginBottom = topMargin;
    document->resolution = 150;
    document->currentSection = &section;
  }
  ~DocxTestLetterDocument() { DocxDocument::Delete(VK_SRC, document); }
  DocxTestLetterDocument(const DocxTestLetterDocument&) = delete;
  DocxTestLetterDocument& operator=(const DocxTestLetterDocument&) = delete;

  DocxDocument* document;
  DocxSectionProps section;
};

#endif
