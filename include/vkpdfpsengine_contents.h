/* The one-pass inventory of a page range: objects, hyperlinks, bookmarks,
 * internal links, annotations, form fields and signatures from a single
 * opening of the document. */
#ifndef VKPDFPSENGINE_CONTENTS_H
#define VKPDFPSENGINE_CONTENTS_H

#include <stdint.h>

#include "vkexport.h"
#include "vkpdfpsengine.h"
#include "vkpdfpsengine_annot.h"
#include "vkpdfpsengine_forms.h"
#include "vkpdfpsengine_objects.h"
#include "vkpdfpsengine_sign.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Flags: pages loaded without the link-extraction page flag. */
#define PDF_ENGINE_CONTENTS_PLAIN_PAGES 0x2000
/* The annotation list's appearance handles become pdfmark texts at the end. */
#define PDF_ENGINE_CONTENTS_FLATTEN 0x4000

/* Lists given null are not filled; a non-null objectRequest runs the object
 * extraction without a list (nothing kept). Pages that cannot be loaded are
 * skipped. 1, or the negative status that stopped the walk (-1 without
 * memory); the lists filled so far stay the caller's to free. */
VK_API(int) V_PdfEngineExtractDocumentContents(struct PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                               void* passwordUser, int32_t firstPage, int32_t lastPage,
                                               PdfEngineList* objects, PdfEngineHyperlinkList* hyperlinks,
                                               const void* objectRequest, PdfEngineList* bookmarks,
                                               PdfEngineList* internalLinks, PdfEngineAnnotationList* annotations,
                                               PdfEngineFormFieldList* formFields, PdfEngineSignatureList* signatures,
                                               int32_t flags);
/* Frees the texts of each item, then the array; null does nothing. */
VK_API(void) V_PdfEngineFreeHyperlinks(PdfEngineHyperlinkList* list);

#ifdef __cplusplus
}
#endif

#endif
