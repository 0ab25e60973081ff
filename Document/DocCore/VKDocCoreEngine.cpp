// The engine object: every slot forwards to the exported function of the
// same name, so plug-ins can build documents without linking this library.
#include "VKDocCoreApiGuard.h"
#include "VKDocCoreCommon.h"
#include "vkdoccore.h"

namespace vkdoccore {

// Nothing is released here by hand. The forwards below read and write no member and never pass on
// this, so an exported function cannot tell which engine a call came through. Two engine objects
// therefore act alike, and a handle obtained through one can be used through another or with the
// exported functions directly.
VKDocCoreEngine::~VKDocCoreEngine() = default;

// The prefix follows the kind of call: V_DC_ for attributes and handles, V_DCE_ for building and
// editing documents. Statuses come back unchanged, and no check or guard is added at this level.
// The key must stay unread here: the JSON reader hands atoms to the element setters as const
// char*, so a key of this type may be a number such as 0x41 instead of an address, and a strlen or
// a log of it would crash.
int32_t VKDocCoreEngine::DeleteAttribute(DocCoreHandle h, const char* key) { return V_DC_DeleteAttribute(h, key); }
// Rectangles and points travel as bare pointers without a count, so the compiler cannot catch an
// array that is too short. The D forms take doubles and the plain ones int32_t.
int32_t VKDocCoreEngine::SetRECTD(DocCoreHandle h, const char* key, const double* rect) { return V_DC_SetRECTD(h, key, rect); }
int32_t VKDocCoreEngine::SetPOINTD(DocCoreHandle h, const char* key, const double* xy) { return V_DC_SetPOINTD(h, key, xy); }
int32_t VKDocCoreEngine::SetRECT(DocCoreHandle h, const char* key, const int32_t* rect) { return V_DC_SetRECT(h, key, rect); }
int32_t VKDocCoreEngine::SetPOINT(DocCoreHandle h, const char* key, const int32_t* xy) { return V_DC_SetPOINT(h, key, xy); }
int32_t VKDocCoreEngine::SetMATRIX(DocCoreHandle h, const char* key, const struct VK_MATRIX* matrix) { return V_DC_SetMATRIX(h, key, matrix); }
int32_t VKDocCoreEngine::SetDOUBLE(DocCoreHandle h, const char* key, double value) { return V_DC_SetDOUBLE(h, key, value); }
// The parameter type rounds before the forward runs: a double 0.1 passed here arrives as about
// 0.10000000149. Use SetDOUBLE where the full value matters.
int32_t VKDocCoreEngine::SetFLOAT(DocCoreHandle h, const char* key, float value) { return V_DC_SetFLOAT(h, key, value); }
// The value is not reduced to 0 or 1 here: a 2 is handed on as 2. The JSON reader stores its
// booleans as exactly 1 or 0.
int32_t VKDocCoreEngine::SetBOOL(DocCoreHandle h, const char* key, int32_t value) { return V_DC_SetBOOL(h, key, value); }
// A wider argument is cut at the call, before any code here sees it: 4294967296 arrives as 0. Such
// values need SetUINT64.
int32_t VKDocCoreEngine::SetUINT32(DocCoreHandle h, const char* key, uint32_t value) { return V_DC_SetUINT32(h, key, value); }
int32_t VKDocCoreEngine::SetUINT64(DocCoreHandle h, const char* key, uint64_t value) { return V_DC_SetUINT64(h, key, value); }
int32_t VKDocCoreEngine::SetINT32(DocCoreHandle h, const char* key, int32_t value) { return V_DC_SetINT32(h, key, value); }
int32_t VKDocCoreEngine::SetINT64(DocCoreHandle h, const char* key, int64_t value) { return V_DC_SetINT64(h, key, value); }
int32_t VKDocCoreEngine::SetSTRING(DocCoreHandle h, const char* key, const char* text) { return V_DC_SetSTRING(h, key, text); }
// The explicit length lets the callee know of text that holds a zero byte or has no terminator;
// SetSTRING passes a bare pointer, which can only be measured by its terminator.
int32_t VKDocCoreEngine::SetSTRINGLength(DocCoreHandle h, const char* key, const char* text, int32_t length) { return V_DC_SetSTRINGLength(h, key, text, length); }
int32_t VKDocCoreEngine::SetBLOB(DocCoreHandle h, const char* key, const void* bytes, int32_t count) { return V_DC_SetBLOB(h, key, bytes, count); }
int32_t VKDocCoreEngine::SetCOLOR(DocCoreHandle h, const char* key, const DocCoreColor* color) { return V_DC_SetCOLOR(h, key, color); }
int32_t VKDocCoreEngine::SetBITMAP(DocCoreHandle h, const char* key, const struct BITMAPHANDLE* bitmap) { return V_DC_SetBITMAP(h, key, bitmap); }
int32_t VKDocCoreEngine::SetELEMENT(DocCoreHandle h, const char* key, DocCoreHandle element) { return V_DC_SetELEMENT(h, key, element); }
// Destination comes first, as with memcpy. Both handles have the same type, so swapped arguments
// compile without a warning.
int32_t VKDocCoreEngine::CopyAttributes(DocCoreHandle destination, DocCoreHandle source) { return V_DC_CopyAttributes(destination, source); }
int32_t VKDocCoreEngine::SetHTMLCOLOR(DocCoreHandle h, const char* key, const char* text) { return V_DC_SetHTMLCOLOR(h, key, text); }
int32_t VKDocCoreEngine::GetRECTD(DocCoreHandle h, const char* key, double* rect) { return V_DC_GetRECTD(h, key, rect); }
int32_t VKDocCoreEngine::GetPOINTD(DocCoreHandle h, const char* key, double* xy) { return V_DC_GetPOINTD(h, key, xy); }
int32_t VKDocCoreEngine::GetRECT(DocCoreHandle h, const char* key, int32_t* rect) { return V_DC_GetRECT(h, key, rect); }
int32_t VKDocCoreEngine::GetPOINT(DocCoreHandle h, const char* key, int32_t* xy) { return V_DC_GetPOINT(h, key, xy); }
int32_t VKDocCoreEngine::GetMATRIX(DocCoreHandle h, const char* key, struct VK_MATRIX* matrix) { return V_DC_GetMATRIX(h, key, matrix); }
int32_t VKDocCoreEngine::GetDOUBLE(DocCoreHandle h, const char* key, double* value) { return V_DC_GetDOUBLE(h, key, value); }
int32_t VKDocCoreEngine::GetFLOAT(DocCoreHandle h, const char* key, float* value) { return V_DC_GetFLOAT(h, key, value); }
int32_t VKDocCoreEngine::GetBOOL(DocCoreHandle h, const char* key, int32_t* value) { return V_DC_GetBOOL(h, key, value); }
int32_t VKDocCoreEngine::GetUINT32(DocCoreHandle h, const char* key, uint32_t* value) { return V_DC_GetUINT32(h, key, value); }
int32_t VKDocCoreEngine::GetUINT64(DocCoreHandle h, const char* key, uint64_t* value) { return V_DC_GetUINT64(h, key, value); }
int32_t VKDocCoreEngine::GetINT32(DocCoreHandle h, const char* key, int32_t* value) { return V_DC_GetINT32(h, key, value); }
int32_t VKDocCoreEngine::GetINT64(DocCoreHandle h, const char* key, int64_t* value) { return V_DC_GetINT64(h, key, value); }
int32_t VKDocCoreEngine::GetSTRINGLength(DocCoreHandle h, const char* key, int32_t* length) { return V_DC_GetSTRINGLength(h, key, length); }
// bufferSize is the room the caller offers and is unsigned, while length is a signed result. A
// signed -1 given as the size would arrive as 4294967295.
int32_t VKDocCoreEngine::GetSTRING(DocCoreHandle h, const char* key, char* buffer, uint32_t bufferSize, int32_t* length) { return V_DC_GetSTRING(h, key, buffer, bufferSize, length); }
int32_t VKDocCoreEngine::GetBLOBSize(DocCoreHandle h, const char* key, int32_t* size) { return V_DC_GetBLOBSize(h, key, size); }
int32_t VKDocCoreEngine::GetBLOB(DocCoreHandle h, const char* key, void* buffer, uint32_t bufferSize, int32_t* size) { return V_DC_GetBLOB(h, key, buffer, bufferSize, size); }
int32_t VKDocCoreEngine::GetCOLOR(DocCoreHandle h, const char* key, DocCoreColor* color) { return V_DC_GetCOLOR(h, key, color); }
// The type found after a JSON import can differ from the one in the text. The reader puts an
// underscore before the key of each attribute triple, and stores a string as DOCCORE_ATTR_COLOR
// when that key contains "color" in any letter case. A string triple with key "bgColor" whose
// value parses as a colour is thus found under "_bgColor" as a colour, not as a string.
int32_t VKDocCoreEngine::GetAttributeType(DocCoreHandle h, const char* key, int32_t* type) { return V_DC_GetAttributeType(h, key, type); }
int32_t VKDocCoreEngine::GetBITMAP(DocCoreHandle h, const char* key, struct BITMAPHANDLE** bitmap) { return V_DC_GetBITMAP(h, key, bitmap); }
int32_t VKDocCoreEngine::GetELEMENT(DocCoreHandle h, const char* key, DocCoreHandle* element) { return V_DC_GetELEMENT(h, key, element); }
int32_t VKDocCoreEngine::GetHTMLCOLORLength(DocCoreHandle h, const char* key, int32_t* length) { return V_DC_GetHTMLCOLORLength(h, key, length); }
int32_t VKDocCoreEngine::GetHTMLCOLOR(DocCoreHandle h, const char* key, char* buffer, uint32_t bufferSize, int32_t* length) { return V_DC_GetHTMLCOLOR(h, key, buffer, bufferSize, length); }
int32_t VKDocCoreEngine::CreateDocument(DocCoreHandle* document) { return V_DCE_CreateDocument(document); }
int32_t VKDocCoreEngine::CreateParagraph(DocCoreHandle doc, DocCoreHandle* paragraph) { return V_DCE_CreateParagraph(doc, paragraph); }
int32_t VKDocCoreEngine::CreateTab(DocCoreHandle doc, DocCoreHandle* tab) { return V_DCE_CreateTab(doc, tab); }
int32_t VKDocCoreEngine::CreatePageBreak(DocCoreHandle doc, DocCoreHandle* pageBreak) { return V_DCE_CreatePageBreak(doc, pageBreak); }
int32_t VKDocCoreEngine::CreateList(DocCoreHandle doc, int32_t preset, DocCoreHandle* list) { return V_DCE_CreateList(doc, preset, list); }
int32_t VKDocCoreEngine::CreateHorzLine(DocCoreHandle doc, DocCoreHandle* line) { return V_DCE_CreateHorzLine(doc, line); }
int32_t VKDocCoreEngine::CreateText(DocCoreHandle doc, const char* text, DocCoreHandle* run) { return V_DCE_CreateText(doc, text, run); }
int32_t VKDocCoreEngine::AppendToContent(DocCoreHandle doc, DocCoreHandle container, DocCoreHandle child) { return V_DCE_AppendToContent(doc, container, child); }
int32_t VKDocCoreEngine::AppendToLists(DocCoreHandle doc, DocCoreHandle owner, DocCoreHandle list) { return V_DCE_AppendToLists(doc, owner, list); }
int32_t VKDocCoreEngine::SetParagraphList(DocCoreHandle doc, DocCoreHandle paragraph, DocCoreHandle list, int32_t level) { return V_DCE_SetParagraphList(doc, paragraph, list, level); }
// The index is passed on without an offset. The JSON reader asks the document class for its first
// section with index 0.
int32_t VKDocCoreEngine::GetSection(DocCoreHandle doc, int32_t index, DocCoreHandle* section) { return V_DCE_GetSection(doc, index, section); }
int32_t VKDocCoreEngine::GetSectionCount(DocCoreHandle doc, int32_t* count) { return V_DCE_GetSectionCount(doc, count); }
// kind and position are both int32_t, so a swap goes unnoticed by the compiler. The order matches
// FindMarginal as the JSON reader calls it: type, then position.
int32_t VKDocCoreEngine::GetMarginal(DocCoreHandle doc, DocCoreHandle section, int32_t kind, int32_t position, DocCoreHandle* marginal) { return V_DCE_GetMarginal(doc, section, kind, position, marginal); }
int32_t VKDocCoreEngine::CreateTable(DocCoreHandle doc, int32_t rows, int32_t columns, DocCoreHandle* table) { return V_DCE_CreateTable(doc, rows, columns, table); }
// Row comes before column here, but the JSON reader stores a cell's point with the column first.
// The cell at row 2, column 5 is requested as 2, 5, while its imported point is written as 5, 2.
int32_t VKDocCoreEngine::GetTableCell(DocCoreHandle doc, DocCoreHandle table, int32_t row, int32_t column, DocCoreHandle* cell) { return V_DCE_GetTableCell(doc, table, row, column, cell); }
int32_t VKDocCoreEngine::ExportJSON(DocCoreHandle doc, const char* fileName) { return V_DCE_ExportJSON(doc, fileName); }
// There is no document argument: the result comes back through the last parameter, whereas
// ExportJSON takes an existing document first.
int32_t VKDocCoreEngine::ImportJSON(const char* fileName, DocCoreHandle* document) { return V_DCE_ImportJSON(fileName, document); }
int32_t VKDocCoreEngine::CreateTextLength(DocCoreHandle doc, const char* text, int32_t length, DocCoreHandle* run) { return V_DCE_CreateTextLength(doc, text, length, run); }
// The result pointer stands before position, unlike the other Create slots that put it last.
// CreateImage likewise has it in the middle, ahead of four doubles whose order the compiler cannot
// check.
int32_t VKDocCoreEngine::CreateStop(DocCoreHandle doc, DocCoreHandle* stop, double position) { return V_DCE_CreateStop(doc, stop, position); }
int32_t VKDocCoreEngine::AppendToStops(DocCoreHandle doc, DocCoreHandle paragraph, DocCoreHandle stop) { return V_DCE_AppendToStops(doc, paragraph, stop); }
// The region goes straight on; CanMergeTableCells is not asked first at this level. A caller that
// wants to know beforehand makes that call itself with the same arguments.
int32_t VKDocCoreEngine::MergeTableCells(DocCoreHandle doc, DocCoreHandle table, const DocCoreCellRegion* region) { return V_DCE_MergeTableCells(doc, table, region); }
int32_t VKDocCoreEngine::UnmergeTableCells(DocCoreHandle doc, DocCoreHandle table, const DocCoreCellRegion* region) { return V_DCE_UnmergeTableCells(doc, table, region); }
int32_t VKDocCoreEngine::CanMergeTableCells(DocCoreHandle doc, DocCoreHandle table, const DocCoreCellRegion* region) { return V_DCE_CanMergeTableCells(doc, table, region); }
int32_t VKDocCoreEngine::CanUnmergeTableCells(DocCoreHandle doc, DocCoreHandle table, const DocCoreCellRegion* region) { return V_DCE_CanUnmergeTableCells(doc, table, region); }
int32_t VKDocCoreEngine::SetTableColWidth(DocCoreHandle doc, DocCoreHandle table, int32_t column, double width) { return V_DCE_SetTableColWidth(doc, table, column, width); }
int32_t VKDocCoreEngine::SetTableRowHeight(DocCoreHandle doc, DocCoreHandle table, int32_t row, double height) { return V_DCE_SetTableRowHeight(doc, table, row, height); }
int32_t VKDocCoreEngine::SetTableBorderWidth(DocCoreHandle doc, DocCoreHandle table, const DocCoreCellRegion* region, int32_t side, double width) { return V_DCE_SetTableBorderWidth(doc, table, region, side, width); }
// side and style are adjacent int32_t values, so exchanging them compiles. SetTableBorderWidth
// differs only in its last type, and an integer passed there converts silently to double.
int32_t VKDocCoreEngine::SetTableBorderStyle(DocCoreHandle doc, DocCoreHandle table, const DocCoreCellRegion* region, int32_t side, int32_t style) { return V_DCE_SetTableBorderStyle(doc, table, region, side, style); }
int32_t VKDocCoreEngine::SetTableBorderColor(DocCoreHandle doc, DocCoreHandle table, const DocCoreCellRegion* region, int32_t side, const DocCoreColor* color) { return V_DCE_SetTableBorderColor(doc, table, region, side, color); }
int32_t VKDocCoreEngine::SetTableCellColor(DocCoreHandle doc, DocCoreHandle table, const DocCoreCellRegion* region, const DocCoreColor* color) { return V_DCE_SetTableCellColor(doc, table, region, color); }
int32_t VKDocCoreEngine::CreateTextProps(DocCoreHandle doc, DocCoreHandle* props) { return V_DCE_CreateTextProps(doc, props); }
int32_t VKDocCoreEngine::CreateParagraphProps(DocCoreHandle doc, DocCoreHandle* props) { return V_DCE_CreateParagraphProps(doc, props); }
int32_t VKDocCoreEngine::DeleteHandle(DocCoreHandle handle) { return V_DC_DeleteHandle(handle); }
int32_t VKDocCoreEngine::CopyHandle(DocCoreHandle handle, DocCoreHandle* copy) { return V_DC_CopyHandle(handle, copy); }
int32_t VKDocCoreEngine::CreateImage(DocCoreHandle doc, const char* imageUrl, int32_t style, int32_t flags, DocCoreHandle* image, double x, double y, double width, double height) { return V_DCE_CreateImage(doc, imageUrl, style, flags, image, x, y, width, height); }
// Closing and writing receive nothing but the document, so an open output cannot be tied to the
// engine object. On the reading side, a root with a "segments" array builds the document from its
// first entry and merges the later ones: the content of a later top-level section block joins
// section 0 instead of adding a section.
int32_t VKDocCoreEngine::CreateSegmentedJSON(DocCoreHandle doc, const char* fileName) { return V_DCE_CreateSegmentedJSON(doc, fileName); }
int32_t VKDocCoreEngine::CloseSegmentedJSON(DocCoreHandle doc) { return V_DCE_CloseSegmentedJSON(doc); }
int32_t VKDocCoreEngine::WriteSegmentedJSON(DocCoreHandle doc) { return V_DCE_WriteSegmentedJSON(doc); }
int32_t VKDocCoreEngine::CreateSegmentedJSONCallback(DocCoreHandle doc, DocCoreOutputRecord* record) { return V_DCE_CreateSegmentedJSONCallback(doc, record); }

}  // namespace vkdoccore

VK_API(int32_t) V_DC_CreateDocumentEngine(DocCoreEngineObject** engine) {
  return VkGuard([&]() -> int32_t {
    // Checked before the allocation, so that no engine is made that could not be handed back. In
    // this case the caller's variable is not touched.
    if (!engine) return VK_ERR_INVALID_PARAMETER;
    // The nothrow form turns a shortage into a null pointer, which becomes a status below. It does
    // not cover an exception from a constructor, so it does not replace the guard around this
    // body.
    auto* created = new (std::nothrow) vkdoccore::VKDocCoreEngine();
    *engine = created;
    // The caller's variable has already been overwritten, so after this status it holds null and
    // not its earlier value.
    if (!created) return VK_ERR_NO_MEMORY;
    // Reached only with a real object. The resource kind must stay the same as in the removal in
    // V_DC_DestroyDocumentEngine, since the two calls form a pair.
    V_ResourceAdd(VK_RESOURCE_OBJECT, created, VK_SRC);
    return VK_SUCCESS;
  });
}

VK_API(int32_t) V_DC_DestroyDocumentEngine(DocCoreEngineObject* engine) {
  return VkGuard([&]() -> int32_t {
    // A null engine is reported as an error, although delete itself would accept it.
    if (!engine) return VK_ERR_INVALID_PARAMETER;
    // The entry goes before the memory does. After the delete, another thread could be given the
    // same address and register it, and a late removal could then hit the new object's entry.
    V_ResourceRemove(VK_RESOURCE_OBJECT, engine, VK_SRC);
    // Matches the new in V_DC_CreateDocumentEngine, so the pointer must come from there and be
    // passed here once. No document is closed by this, because the forwards record none in the
    // engine.
    delete engine;
    // The pointer was passed by value: the caller's variable still holds the old address and must
    // not be used again.
    return VK_SUCCESS;
  });
}
