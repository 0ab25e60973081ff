// Loading a Word binary document into a laid-out DocLayout, its pagination,
// the drawing of laid-out text and of whole pages, and the document-core
// output: what the plug-in's entry points call.
#ifndef VK_DOC_DOCLOAD_H
#define VK_DOC_DOCLOAD_H

#include <cstdint>

#include "CpsProp.h"
#include "CpsPropStory.h"
#include "DocPageContext.h"
#include "FIBPropTables.h"
#include "Read.h"

// Units, engine, streams, tables, sections, stories, then pagination up to
// the layout's requested page (or the document-core output). 1 or a status.
// The layout shares the reader's Data stream handle until the caller moves
// the stream to it with DocRead_MoveDataToLayout, which it must do before
// freeing the reader.
int32_t DocReader_LoadDocument(DocReader* reader, VKRHANDLE input, const DocPageSettings* settings,
                               DocUnitConversion convert);
// Every story of the document in CP order, section headers and footers measured.
int32_t CpsProp_ReadStories(DocReader* reader);
// INDEX fields with a column switch get a continuous section of their own
// with that many columns. 1, or -1 out of memory. Linear in the main story;
// work, when given, gets the characters visited added (for tests).
int32_t DocRead_SplitIndexColumns(DocReader* reader, int64_t* work = nullptr);
int32_t CpsProp_ReadSectionStory(DocReader* reader, DocTextCursor* cursor, DocSection* section,
                                 DocMarginalStory* story, int32_t isHeader);

// Lays the main story out into pages: from the start (resume 0, up to the
// layout's requested page) or from the last page record (resume 1, up to
// page). Pagination stops once the page after the wanted one has begun,
// unless the layout's all-pages flag is set.
int32_t CpsProp_Paginate(DocReader* reader, DocStory* story, int32_t resume, int32_t page);
// 1 when the page table reaches the story's end.
int32_t DocLayout_IsComplete(const DocLayout* layout);

// Draws first..limit - 1 of a story line by line from the context's pen
// (mode 1 body text, 0 headers and footers).
int32_t CpsProp_DrawParagraphs(DocPageContext* context, DocStory* story, int32_t first, int32_t limit, int32_t mode);

// The whole document to the reader's document-core builder.
int32_t CpsProp_OutputDocument(DocReader* reader);
// Inflates a compressed metafile: at most limit bytes (0: 256 MB); a stream
// that is cut short or makes no progress fails with -9.
int32_t CpsProp_Inflate(const uint8_t* data, uint32_t size, uint64_t limit, uint8_t** out, uint64_t* outSize);

// Frees a layout and everything it holds (the Data copy and picture files deleted).
int32_t DocLayout_Free(DocLayout* layout);

// Draws page number (1-based) of the layout into engine at layout units
// scaled to outputDpi; pictures are decoded with loadFromMemory (null: the
// layout's decoder).
int32_t DocPage_DrawPage(DocLayout* layout, vkdrw::Engine* engine, int32_t page, double outputDpi,
                         const StatusCallbackRecord* status, int32_t hostEngine,
                         decltype(DocLayout::loadFromMemory) loadFromMemory = nullptr);

#endif
