// Block content controls (w:sdt children of w:body): their paragraphs and
// tables as one body element that pages break between and inside.
#ifndef VK_DOCX_SDT_BLOCK_H
#define VK_DOCX_SDT_BLOCK_H

#include <cstdint>

struct DocxDocument;
struct DocxFlowContext;

namespace pugi {
struct xml_node_struct;
}

// Paginates (records where pages start and end inside it: firstChild and
// lastChild are item indexes) or draws the control at the document's y.
// Nested controls count their items into the outer one; deeper than the
// body's nesting limit the control is refused (VK_ERR_FORMAT).
int DocxSdtBlock_Layout(DocxDocument* document, pugi::xml_node_struct* sdt, DocxFlowContext* flow);

// The document-core road: each item of the control (its paragraphs and
// tables, those of the controls inside it, and a paragraph made of each run
// of runs standing in its content) handed to emit with the run properties
// of the tags around it; the first failure ends the walk.
int DocxSdtBlock_EmitItems(DocxDocument* document, pugi::xml_node_struct* sdt,
                           int (*emit)(DocxDocument* document, pugi::xml_node_struct* item, void* context),
                           void* context);

// The content's height spread over the columns left beside the wrap areas
// that span the body: 1 with *bottom = startY + totalHeight / the columns
// left; 0 (nothing balanced) when no column is left.
int32_t DocxSdtBlock_BalancedBottom(double startY, double totalHeight, int32_t columnCount, int32_t spanningAreas,
                                    double* bottom);

#endif
