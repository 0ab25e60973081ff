/* Document builders of libvkdocwrt: a document-core JSON document written as
 * DOCX or as plain text. Every function returns a signed 32-bit status. */
#ifndef VKDOCWRT_BUILDER_H
#define VKDOCWRT_BUILDER_H

#include <stdint.h>

#include "vkexport.h"

#define DOCUMENTBUILDER_DOCX 0
#define DOCUMENTBUILDER_TEXT 1
#define DOCUMENTBUILDER_RTF 2

#ifdef __cplusplus
namespace vkDocWrtBuilder {
class DocumnetBuilder;
}
typedef vkDocWrtBuilder::DocumnetBuilder DocumentBuilder;
#else
typedef struct DocumentBuilder DocumentBuilder;
#endif

VK_BEGIN_C

/* Reads jsonPath (the document core's JSON form) and writes outputPath as
 * kind; the builder that wrote it goes to *builder (destroy it with
 * V_DocumentBuilder_Destroy). -9 for a kind not built here. */
VK_EXPORT int32_t V_DocumentBuilder_CreateA(DocumentBuilder** builder, const char* jsonPath, const char* outputPath,
                                            int32_t kind);
VK_EXPORT int32_t V_DocumentBuilder_Destroy(DocumentBuilder* builder);
VK_EXPORT int32_t V_DocxBuilder_Create(DocumentBuilder** builder);
VK_EXPORT int32_t V_DocxBuilder_Destroy(DocumentBuilder* builder);
VK_EXPORT int32_t V_TextBuilder_Create(DocumentBuilder** builder);
VK_EXPORT int32_t V_TextBuilder_Destroy(DocumentBuilder* builder);

VK_END_C

#endif
