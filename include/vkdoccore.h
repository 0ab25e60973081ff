/* libvkdoccore: document objects with typed, keyed attributes behind handles,
 * the editable document, its JSON form and the engine object that hands the
 * C functions to plug-ins that do not link the library. Every function returns
 * a signed 32-bit status: 1 success, 0 or negative as documented. */
#ifndef VKDOCCORE_H
#define VKDOCCORE_H

#include <stddef.h>
#include <stdint.h>

#include "vkdoccore_output.h"
#include "vkexport.h"

// Declares the library's C interface, then the same document calls again as a C++ class of virtual
// functions, so that a plug-in can be handed an object instead of linking the exports. Documents,
// elements and iterators travel as one opaque handle type, and results come back through pointer
// arguments while the return value carries the status. Content is built by creating an element
// from a document, setting its keyed attributes and appending it to a container. Further groups
// record drawing calls into a document, replay them onto an engine, and forward to a vector kernel
// that is loaded on demand.
struct BITMAPHANDLE;
// Named ahead of the prototypes and left incomplete, so callers that never touch a matrix need not
// include the kernel's header. A struct tag first seen inside a C parameter list would be visible
// in that one prototype alone.
struct VK_MATRIX;

// One pointer type stands for documents, elements, iterators and renderers, so the compiler
// accepts any of them wherever a handle is expected. Telling them apart is left to run time:
// V_DC_Render, for one, answers -13 for a handle that is not a renderer.
typedef struct _DocCoreHandle* DocCoreHandle;

// Codes for the value types an attribute can hold, as reported by V_DC_GetAttributeType. The
// numbers are written out because separately built plug-ins compile them in: inserting a value in
// the middle and renumbering would make those plug-ins misread the types that follow.
typedef enum DocCoreAttributeType {
  // Counting starts at 1, so a zeroed type variable matches none of the types.
  DOCCORE_ATTR_UINT32 = 1,
  DOCCORE_ATTR_UINT64 = 2,
  DOCCORE_ATTR_INT32 = 3,
  DOCCORE_ATTR_INT64 = 4,
  DOCCORE_ATTR_FLOAT = 5,
  DOCCORE_ATTR_DOUBLE = 6,
  DOCCORE_ATTR_STRING = 7,
  DOCCORE_ATTR_BLOB = 8,
  // Passed as int32_t in the set and get calls, which keeps the C interface free of a bool type
  // whose size would have to agree between modules.
  DOCCORE_ATTR_BOOL = 9,
  // The D forms carry doubles. Their integer counterparts are not the neighbouring values but 16
  // and 17, so the integer form cannot be reached by adding a fixed step within this group.
  DOCCORE_ATTR_POINTD = 10,
  DOCCORE_ATTR_RECTD = 11,
  DOCCORE_ATTR_COLOR = 12,
  DOCCORE_ATTR_MATRIX = 13,
  DOCCORE_ATTR_BITMAP = 14,
  DOCCORE_ATTR_ELEMENT = 15,
  // Integer pair and rectangle, exchanged as int32_t arrays. Handing such an array to the POINTD
  // or RECTD getter after a cast would overrun it, since a double takes twice the room.
  DOCCORE_ATTR_POINT = 16,
  DOCCORE_ATTR_RECT = 17
} DocCoreAttributeType;

/* Alpha, red, green, blue; all four 0 means no colour. */
typedef struct DocCoreColor {
  // Alpha comes first, so a brace initialiser reads alpha, red, green, blue: opaque red is {255,
  // 255, 0, 0}. Opaque black is {255, 0, 0, 0} and differs from "no colour" in its alpha byte
  // alone, so a test for no colour has to look at alpha as well.
  uint8_t alpha;
  uint8_t red;
  uint8_t green;
  uint8_t blue;
} DocCoreColor;

/* Cells of a table: ends are exclusive. */
typedef struct DocCoreCellRegion {
  // Columns come before rows here, whereas V_DCE_CreateTable and V_DCE_GetTableCell take the row
  // first. The fields are all int32_t, so a swapped pair compiles and addresses other cells.
  int32_t firstColumn;
  int32_t firstRow;
  // With exclusive ends the width is endColumn - firstColumn. For example {1, 0, 3, 2} covers
  // columns 1 and 2 of rows 0 and 1, four cells, and a single cell at column 2, row 5 is {2, 5, 3,
  // 6}.
  int32_t endColumn;
  int32_t endRow;
} DocCoreCellRegion;

/* Size of the kernel's matrix record that MATRIX values copy whole. */
#define DOCCORE_MATRIX_SIZE 56

/* The host's request for a document-core document (DocCoreOutputRecord),
 * delivered in chunks, is the file host's record. */
typedef DocCoreChunkCallback DocCoreOutputCallback;

#ifdef __cplusplus
namespace vkdoccore {
// A forward declaration is enough for the typedef below. The full class follows at the end of the
// header, after the C functions that mention it by pointer.
class DocCoreEngine;
}
// Gives C++ callers the real class under the same name that C callers see as an opaque struct, so
// one prototype of V_DC_CreateDocumentEngine serves both languages.
typedef vkdoccore::DocCoreEngine DocCoreEngineObject;
#else
// In C the object can be held and passed back but not called, as its functions are reached through
// a C++ virtual table.
typedef struct DocCoreEngineObject DocCoreEngineObject;
#endif

/* The drawing library's engine interface (vkdrw.h). */
#ifdef __cplusplus
namespace vkdrw {
// Declared here rather than included, so users of the document calls do not pull in the drawing
// library's header. Calling into a draw engine does need that header.
class Engine;
}
// Same arrangement as for the document engine: a C++ alias of the real class, and a struct of the
// same name for C.
typedef vkdrw::Engine DocCoreDrawEngine;
#else
typedef struct DocCoreDrawEngine DocCoreDrawEngine;
#endif

// The prototypes from here to VK_END_C have to stay readable by a C compiler: no references,
// default arguments, overloads or bool. This is why there is one function name per value type
// instead of an overloaded setter.
VK_BEGIN_C

/* Handles and documents */
VK_EXPORT int32_t V_DC_CreateDocument(DocCoreHandle* document);
// Separate from V_DC_DeleteHandle although both take a DocCoreHandle, so the compiler does not
// notice when one is called in place of the other.
VK_EXPORT int32_t V_DC_DestroyDocument(DocCoreHandle document);
VK_EXPORT int32_t V_DC_DeleteHandle(DocCoreHandle handle);
// The new handle is delivered through copy and the status through the return value. Failure codes
// can be negative and count as true in C, so compare the result with 1 instead of testing it for
// non-zero.
VK_EXPORT int32_t V_DC_CopyHandle(DocCoreHandle handle, DocCoreHandle* copy);
// Takes the bitmap pointer itself, the type V_DC_GetBITMAP delivers, and not the attribute's
// document handle or key.
VK_EXPORT int32_t V_DC_FreeBITMAP(struct BITMAPHANDLE* bitmap);

/* Attributes: key is UTF-8 text, "#n", or a number 1..0xFFFF passed as the pointer. */
VK_EXPORT int32_t V_DC_SetUINT32(DocCoreHandle h, const char* key, uint32_t value);
// A numbered key has to be cast to const char* at the call, for example (const char*)(uintptr_t)4.
// Code that logs or compares keys must first test for a value up to 0xFFFF, because such a key
// points at no text. Null is outside the numbered range, which begins at 1.
VK_EXPORT int32_t V_DC_SetUINT64(DocCoreHandle h, const char* key, uint64_t value);
VK_EXPORT int32_t V_DC_SetINT32(DocCoreHandle h, const char* key, int32_t value);
VK_EXPORT int32_t V_DC_SetINT64(DocCoreHandle h, const char* key, int64_t value);
VK_EXPORT int32_t V_DC_SetFLOAT(DocCoreHandle h, const char* key, float value);
VK_EXPORT int32_t V_DC_SetDOUBLE(DocCoreHandle h, const char* key, double value);
// Any int32_t can be passed; 0 and 1 are the plain C truth values.
VK_EXPORT int32_t V_DC_SetBOOL(DocCoreHandle h, const char* key, int32_t value);
// Reads two doubles, x then y, from the caller's array. C passes just the address, so a shorter
// array is not caught by the compiler.
VK_EXPORT int32_t V_DC_SetPOINTD(DocCoreHandle h, const char* key, const double* xy);
VK_EXPORT int32_t V_DC_SetRECTD(DocCoreHandle h, const char* key, const double* rect);
VK_EXPORT int32_t V_DC_SetCOLOR(DocCoreHandle h, const char* key, const DocCoreColor* color);
// The type is incomplete in this header; the amount taken from the pointer is the 56 bytes of
// DOCCORE_MATRIX_SIZE. A change to the kernel's matrix record has to be matched in that constant.
VK_EXPORT int32_t V_DC_SetMATRIX(DocCoreHandle h, const char* key, const struct VK_MATRIX* matrix);
VK_EXPORT int32_t V_DC_SetPOINT(DocCoreHandle h, const char* key, const int32_t* xy);
VK_EXPORT int32_t V_DC_SetRECT(DocCoreHandle h, const char* key, const int32_t* rect);
VK_EXPORT int32_t V_DC_SetSTRING(DocCoreHandle h, const char* key, const char* text);
// For text that is part of a longer buffer or has no terminator: "abcdef" with length 3 stands for
// "abc". The length is signed, so a size_t from strlen or std::string needs a range check before
// it is narrowed.
VK_EXPORT int32_t V_DC_SetSTRINGLength(DocCoreHandle h, const char* key, const char* text, int32_t length);
// The count is an int32_t, which limits one blob to 2147483647 bytes. Larger sizes wrap in the
// conversion at the call, before the function can see them.
VK_EXPORT int32_t V_DC_SetBLOB(DocCoreHandle h, const char* key, const void* bytes, int32_t count);
VK_EXPORT int32_t V_DC_SetBITMAP(DocCoreHandle h, const char* key, const struct BITMAPHANDLE* bitmap);
// Nests one element under a key of another, which is how the flat set of keyed values becomes a
// tree. It is distinct from V_DCE_AppendToContent, which takes a container and no key.
VK_EXPORT int32_t V_DC_SetELEMENT(DocCoreHandle h, const char* key, DocCoreHandle element);
// DocCoreAttributeType has no entry for an HTML colour, so this is a textual way to give a colour
// and not a further stored type of its own name.
VK_EXPORT int32_t V_DC_SetHTMLCOLOR(DocCoreHandle h, const char* key, const char* text);
// The destination comes first, as with memcpy. Both arguments have the same type, so a swapped
// call compiles and changes the element that was meant to be read.
VK_EXPORT int32_t V_DC_CopyAttributes(DocCoreHandle destination, DocCoreHandle source);
// Removes the key itself, which is different from setting a zero or empty value: such a value
// still exists and still has a type.
VK_EXPORT int32_t V_DC_DeleteAttribute(DocCoreHandle h, const char* key);

// The getters mirror the setters by type and write through the last pointer. Test the status
// before using the result, or give the variable a default first, since a failed call is not
// promised to fill it.
VK_EXPORT int32_t V_DC_GetUINT32(DocCoreHandle h, const char* key, uint32_t* value);
VK_EXPORT int32_t V_DC_GetUINT64(DocCoreHandle h, const char* key, uint64_t* value);
VK_EXPORT int32_t V_DC_GetINT32(DocCoreHandle h, const char* key, int32_t* value);
VK_EXPORT int32_t V_DC_GetINT64(DocCoreHandle h, const char* key, int64_t* value);
VK_EXPORT int32_t V_DC_GetFLOAT(DocCoreHandle h, const char* key, float* value);
VK_EXPORT int32_t V_DC_GetDOUBLE(DocCoreHandle h, const char* key, double* value);
VK_EXPORT int32_t V_DC_GetBOOL(DocCoreHandle h, const char* key, int32_t* value);
VK_EXPORT int32_t V_DC_GetPOINTD(DocCoreHandle h, const char* key, double* xy);
// Fills an array of doubles supplied by the caller, which must have room for the whole rectangle.
// No size argument exists by which a short array could be recognised.
VK_EXPORT int32_t V_DC_GetRECTD(DocCoreHandle h, const char* key, double* rect);
VK_EXPORT int32_t V_DC_GetCOLOR(DocCoreHandle h, const char* key, DocCoreColor* color);
VK_EXPORT int32_t V_DC_GetMATRIX(DocCoreHandle h, const char* key, struct VK_MATRIX* matrix);
VK_EXPORT int32_t V_DC_GetPOINT(DocCoreHandle h, const char* key, int32_t* xy);
VK_EXPORT int32_t V_DC_GetRECT(DocCoreHandle h, const char* key, int32_t* rect);
// First half of a two-step read: ask for the length, provide a buffer, then call V_DC_GetSTRING.
// Allow for a terminating zero when sizing the buffer.
VK_EXPORT int32_t V_DC_GetSTRINGLength(DocCoreHandle h, const char* key, int32_t* length);
// bufferSize is unsigned while the reported length is signed. Check the length for a negative
// value before using it as a size, because -1 converts to 4294967295.
VK_EXPORT int32_t V_DC_GetSTRING(DocCoreHandle h, const char* key, char* buffer, uint32_t bufferSize, int32_t* length);
VK_EXPORT int32_t V_DC_GetBLOBSize(DocCoreHandle h, const char* key, int32_t* size);
// Same two steps as for strings, with V_DC_GetBLOBSize first. A blob may contain zero bytes, so
// its extent has to come from size and cannot be found with strlen.
VK_EXPORT int32_t V_DC_GetBLOB(DocCoreHandle h, const char* key, void* buffer, uint32_t bufferSize, int32_t* size);
// Delivers a pointer to a bitmap, unlike the colour and matrix getters, which fill a record the
// caller already owns. V_DC_FreeBITMAP is the call that accepts this pointer.
VK_EXPORT int32_t V_DC_GetBITMAP(DocCoreHandle h, const char* key, struct BITMAPHANDLE** bitmap);
VK_EXPORT int32_t V_DC_GetELEMENT(DocCoreHandle h, const char* key, DocCoreHandle* element);
// The result is an int32_t and not the enum, whose size a compiler may choose. Read into an
// int32_t and compare or cast afterwards; passing the address of an enum variable is a type
// mismatch.
VK_EXPORT int32_t V_DC_GetAttributeType(DocCoreHandle h, const char* key, int32_t* type);
VK_EXPORT int32_t V_DC_GetHTMLCOLORLength(DocCoreHandle h, const char* key, int32_t* length);
// The length comes from V_DC_GetHTMLCOLORLength beforehand, as with V_DC_GetSTRING.
VK_EXPORT int32_t V_DC_GetHTMLCOLOR(DocCoreHandle h, const char* key, char* buffer, uint32_t bufferSize, int32_t* length);

/* Iteration over attribute keys and child elements */
VK_EXPORT int32_t V_DC_IterateAttributeKeys(DocCoreHandle element, DocCoreHandle* iterator);
// Write the loop condition as a comparison with 1. A negative status counts as true, so a bare
// while (V_DC_MoreAttributeKeys(it)) would keep running on an error.
VK_EXPORT int32_t V_DC_MoreAttributeKeys(DocCoreHandle iterator);
// Moving on is a call of its own, apart from reading, so the length and then the text of a key can
// both be asked for at one position.
VK_EXPORT int32_t V_DC_NextAttributeKey(DocCoreHandle iterator);
VK_EXPORT int32_t V_DC_GetAttributeKeyLength(DocCoreHandle iterator, int32_t* length);
// Has no length output, unlike V_DC_GetSTRING, so the size of the key must be obtained from
// V_DC_GetAttributeKeyLength while the iterator is at the same position.
VK_EXPORT int32_t V_DC_GetAttributeKey(DocCoreHandle iterator, char* buffer, uint32_t bufferSize);
// The iterator has the same static type as one over attribute keys. Keep the two families apart by
// hand: passing a child iterator to the key functions compiles.
VK_EXPORT int32_t V_DC_IterateElementChildren(DocCoreHandle element, DocCoreHandle* iterator);
VK_EXPORT int32_t V_DC_MoreElementChildren(DocCoreHandle iterator);
VK_EXPORT int32_t V_DC_NextElementChild(DocCoreHandle iterator);
// Yields a handle to the child, which can in turn be given to V_DC_IterateElementChildren; a walk
// over the whole tree is a recursion over these two calls.
VK_EXPORT int32_t V_DC_GetElementChild(DocCoreHandle iterator, DocCoreHandle* child);

/* Editable document */
VK_EXPORT int32_t V_DCE_CreateDocument(DocCoreHandle* document);
// Takes the document but no place in it. A new paragraph gets its position through
// V_DCE_AppendToContent, so building usually runs create, set attributes, append.
VK_EXPORT int32_t V_DCE_CreateParagraph(DocCoreHandle doc, DocCoreHandle* paragraph);
VK_EXPORT int32_t V_DCE_CreateText(DocCoreHandle doc, const char* text, DocCoreHandle* run);
// Length-limited form of V_DCE_CreateText, for a run cut out of a larger buffer without copying it
// to add a terminator.
VK_EXPORT int32_t V_DCE_CreateTextLength(DocCoreHandle doc, const char* text, int32_t length, DocCoreHandle* run);
VK_EXPORT int32_t V_DCE_CreateTab(DocCoreHandle doc, DocCoreHandle* tab);
// The output handle stands in the middle, before the four doubles, while most create functions put
// it last. The doubles are x, y, width, height; giving right and bottom edges instead would
// compile unnoticed.
VK_EXPORT int32_t V_DCE_CreateImage(DocCoreHandle doc, const char* imageUrl, int32_t style, int32_t flags,
                                    DocCoreHandle* image, double x, double y, double width, double height);
VK_EXPORT int32_t V_DCE_CreatePageBreak(DocCoreHandle doc, DocCoreHandle* pageBreak);
VK_EXPORT int32_t V_DCE_CreateHorzLine(DocCoreHandle doc, DocCoreHandle* line);
VK_EXPORT int32_t V_DCE_CreateTextProps(DocCoreHandle doc, DocCoreHandle* props);
VK_EXPORT int32_t V_DCE_CreateParagraphProps(DocCoreHandle doc, DocCoreHandle* props);
// All three arguments are handles, so their order is not checked by the compiler: the document,
// then the container that receives, then the child that is added. For a run in a paragraph, the
// paragraph is the container.
VK_EXPORT int32_t V_DCE_AppendToContent(DocCoreHandle doc, DocCoreHandle container, DocCoreHandle child);
// Lists have their own append call next to the one for content: this makes a list known to its
// owner, and V_DCE_SetParagraphList then ties a paragraph to it.
VK_EXPORT int32_t V_DCE_AppendToLists(DocCoreHandle doc, DocCoreHandle owner, DocCoreHandle list);
VK_EXPORT int32_t V_DCE_AppendToStops(DocCoreHandle doc, DocCoreHandle paragraph, DocCoreHandle stop);
VK_EXPORT int32_t V_DCE_GetSectionCount(DocCoreHandle doc, int32_t* count);
// Sections are fetched by index instead of being made by a create call of this group, and
// V_DCE_GetSectionCount gives the bound for the index.
VK_EXPORT int32_t V_DCE_GetSection(DocCoreHandle doc, int32_t index, DocCoreHandle* section);
// kind and position are both plain int32_t and adjacent, so exchanging them compiles and selects a
// different marginal.
VK_EXPORT int32_t V_DCE_GetMarginal(DocCoreHandle doc, DocCoreHandle section, int32_t kind, int32_t position,
                                    DocCoreHandle* marginal);
VK_EXPORT int32_t V_DCE_CreateList(DocCoreHandle doc, int32_t preset, DocCoreHandle* list);
// The paragraph precedes the list, and both are handles. The level belongs to this paragraph's use
// of the list, so paragraphs sharing one list can sit at different levels.
VK_EXPORT int32_t V_DCE_SetParagraphList(DocCoreHandle doc, DocCoreHandle paragraph, DocCoreHandle list, int32_t level);
// The handle comes before the position, as in V_DCE_CreateImage. The stop is attached to a
// paragraph with V_DCE_AppendToStops.
VK_EXPORT int32_t V_DCE_CreateStop(DocCoreHandle doc, DocCoreHandle* stop, double position);
// Rows first, then columns. A table of 2 rows and 3 columns is (doc, 2, 3, &table), while the
// region covering it is {0, 0, 3, 2}.
VK_EXPORT int32_t V_DCE_CreateTable(DocCoreHandle doc, int32_t rows, int32_t columns, DocCoreHandle* table);
VK_EXPORT int32_t V_DCE_GetTableCell(DocCoreHandle doc, DocCoreHandle table, int32_t row, int32_t column,
                                     DocCoreHandle* cell);
// The answer is the status itself, as there is no output argument: 1 for yes. Both 0 and a
// negative code are something else, so test for equality with 1 before merging.
VK_EXPORT int32_t V_DCE_CanMergeTableCells(DocCoreHandle doc, DocCoreHandle table, const DocCoreCellRegion* region);
VK_EXPORT int32_t V_DCE_MergeTableCells(DocCoreHandle doc, DocCoreHandle table, const DocCoreCellRegion* region);
// Asks the reverse question with the same kind of region. The four merge functions share one
// signature, so a wrong pick among them is not a compile error.
VK_EXPORT int32_t V_DCE_CanUnmergeTableCells(DocCoreHandle doc, DocCoreHandle table, const DocCoreCellRegion* region);
VK_EXPORT int32_t V_DCE_UnmergeTableCells(DocCoreHandle doc, DocCoreHandle table, const DocCoreCellRegion* region);
// Acts on a whole column by index, whereas borders and cell colours below are set per region; a
// width cannot differ between cells of one column through this call.
VK_EXPORT int32_t V_DCE_SetTableColWidth(DocCoreHandle doc, DocCoreHandle table, int32_t column, double width);
VK_EXPORT int32_t V_DCE_SetTableRowHeight(DocCoreHandle doc, DocCoreHandle table, int32_t row, double height);
// Width, style and colour of a border are three separate calls, so a full border change repeats
// the same region and side three times.
VK_EXPORT int32_t V_DCE_SetTableBorderWidth(DocCoreHandle doc, DocCoreHandle table, const DocCoreCellRegion* region,
                                            int32_t side, double width);
VK_EXPORT int32_t V_DCE_SetTableBorderStyle(DocCoreHandle doc, DocCoreHandle table, const DocCoreCellRegion* region,
                                            int32_t side, int32_t style);
VK_EXPORT int32_t V_DCE_SetTableBorderColor(DocCoreHandle doc, DocCoreHandle table, const DocCoreCellRegion* region,
                                            int32_t side, const DocCoreColor* color);
VK_EXPORT int32_t V_DCE_SetTableCellColor(DocCoreHandle doc, DocCoreHandle table, const DocCoreCellRegion* region,
                                          const DocCoreColor* color);

/* JSON */
VK_EXPORT int32_t V_DCE_ExportJSON(DocCoreHandle doc, const char* fileName);
// The file name comes first and the new document last, the reverse of V_DCE_ExportJSON. No
// existing document is passed in; the result is a handle of its own.
VK_EXPORT int32_t V_DCE_ImportJSON(const char* fileName, DocCoreHandle* document);
// Opens a series: this call names the destination, V_DCE_WriteSegmentedJSON takes just the
// document, and V_DCE_CloseSegmentedJSON ends it. The destination is therefore tied to the
// document between calls, and writing needs a preceding create on the same handle.
VK_EXPORT int32_t V_DCE_CreateSegmentedJSON(DocCoreHandle doc, const char* fileName);
// Alternative start of the same series, with a host record in place of a file name. The write and
// close calls that follow are the same for both.
VK_EXPORT int32_t V_DCE_CreateSegmentedJSONCallback(DocCoreHandle doc, DocCoreOutputRecord* record);
VK_EXPORT int32_t V_DCE_WriteSegmentedJSON(DocCoreHandle doc);
VK_EXPORT int32_t V_DCE_CloseSegmentedJSON(DocCoreHandle doc);

/* Engine object */
VK_EXPORT int32_t V_DC_CreateDocumentEngine(DocCoreEngineObject** engine);
// Return the object here instead of using delete in the plug-in, so it is released by the module
// that allocated it. This matters on platforms where modules have separate heaps.
VK_EXPORT int32_t V_DC_DestroyDocumentEngine(DocCoreEngineObject* engine);

/* Recording drawing engine: every drawing call appends one element to the
 * document (draw kind under "#4"). Kind 12, or the caller's kind for the
 * alias. -13 for a handle that is not a plain document. Destroying null or
 * an engine of another origin does nothing; both answer 1. */
VK_EXPORT int32_t V_DC_CreateDrawEngine(DocCoreHandle document, DocCoreDrawEngine** engine);
// Same recording engine, with a kind chosen by the caller, for code that looks at the engine's
// kind and expects a particular one.
VK_EXPORT int32_t V_DC_CreateDrawEngineAlias(DocCoreHandle document, int32_t kind, DocCoreDrawEngine** engine);
VK_EXPORT int32_t V_DC_DestroyDrawEngine(DocCoreDrawEngine* engine);

/* The vector kernel, bound on first use (vkvkrn.h gives the types). Each
 * V_Call_Vec* takes the arguments of the V_Vec* function of the same name
 * and returns its result; -16 while the vector kernel cannot be loaded or
 * lacks one of the bound functions (null from V_Call_VecObjectGetPolyPoint).
 * The three whose kernel function returns nothing answer 1 once called. */
struct VecDrawing;
// These tags must be visible at file scope before the prototypes use them. Otherwise a C compiler
// would treat struct VecPoint in two parameter lists as two unrelated types.
struct VecPoint;
struct VecUnit;
struct VecObject;
struct VecPolyPoint;
struct VecGroup;
struct VecGroupDesc;
struct VecPenDesc;
struct VecLogPen;
struct VecBrushDesc;
struct VecLogBrush;
struct VecCamera;
struct VecDevicePoint;
struct VecArray;
struct VecLayer;
struct VecLayerDesc;
struct VecDisplayOptions;
struct VecHyperlink;
// A plain function pointer, so a C++ lambda with captures does not convert to it; state goes
// through user, which the enumerating call accepts as its own argument.
typedef int (*DocCoreVecEnumCallback)(struct VecDrawing* drawing, struct VecObject* object, void* user);
VK_EXPORT int32_t DocCore_EnsureVectorKernel(void);
// lower and upper are not const and receive the result. V_Call_VecSetParallelogram takes the same
// pair in the same order as const input.
VK_EXPORT int V_Call_VecGetParallelogram(struct VecDrawing* d, struct VecPoint* lower, struct VecPoint* upper);
VK_EXPORT int V_Call_VecGetUnit(struct VecDrawing* d, struct VecUnit* out);
VK_EXPORT int V_Call_VecEnumObjects(struct VecDrawing* d, DocCoreVecEnumCallback callback, void* user, uint32_t flags);
// out is untyped and kind alone says which record it is meant to be. The record supplied has to
// match the kind, or the call writes beyond it or fills it with another layout.
VK_EXPORT int V_Call_VecGetObjectA(struct VecDrawing* d, const struct VecObject* handle, uint32_t kind, void* out);
VK_EXPORT struct VecPolyPoint* V_Call_VecObjectGetPolyPoint(struct VecDrawing* d, const struct VecObject* handle);
// Writes into a list record supplied by the caller and needs no drawing, in contrast to
// V_Call_VecObjectGetPolyPoint, which takes a drawing and returns a pointer.
VK_EXPORT int V_Call_VecCreatePolyPoint(const struct VecObject* object, struct VecPolyPoint* out);
VK_EXPORT int V_Call_VecEnumObjectsInGroup(struct VecDrawing* d, const struct VecGroup* group,
                                           DocCoreVecEnumCallback callback, void* user, uint32_t flags);
// As with reading, kind decides how desc is interpreted, so pass the kind the description was
// filled with.
VK_EXPORT int V_Call_VecFreeObject(uint32_t kind, void* desc);
VK_EXPORT int V_Call_VecGetLogPen(const struct VecPenDesc* pen, struct VecLogPen* out);
VK_EXPORT int V_Call_VecGetLogBrush(const struct VecBrushDesc* brush, struct VecLogBrush* out);
VK_EXPORT int V_Call_VecFree(struct VecDrawing* d);
VK_EXPORT int V_Call_VecInit(struct VecDrawing* d);
VK_EXPORT int V_Call_VecSetBackgroundColor(struct VecDrawing* d, uint32_t colour);
VK_EXPORT int V_Call_VecGetSize(struct VecDrawing* d, int mode, uint32_t* width, uint32_t* height);
VK_EXPORT int V_Call_VecSetCamera(struct VecDrawing* d, const struct VecCamera* camera);
VK_EXPORT int V_Call_VecSetPan(struct VecDrawing* d, const struct VecDevicePoint* pan);
// The bitmap comes before the drawing here, while the other calls that take a drawing put it
// first.
VK_EXPORT int V_Call_VecDrawRealize(struct BITMAPHANDLE* bitmap, struct VecDrawing* d, uint32_t flags);
VK_EXPORT int V_Call_VecAddHyperlinkA(struct VecDrawing* d, const struct VecObject* handle,
                                      const struct VecHyperlink* link);
VK_EXPORT int V_Call_VecAddGroupA(struct VecDrawing* d, struct VecGroupDesc* desc, struct VecGroup* out, uint32_t flags);
// Element size and growth are stated at this point. V_Call_VecArrayAddFast has no element size
// argument, so an array has to be reset before anything is added to it.
VK_EXPORT int V_Call_VecArrayReset(struct VecArray* array, uint32_t elementSize, uint32_t growStep, uint32_t marker);
VK_EXPORT int V_Call_VecAddObjectToGroupA(struct VecDrawing* d, const struct VecGroup* group, uint32_t kind, void* desc,
                                          struct VecObject* out);
VK_EXPORT int V_Call_VecInitObject(struct VecObject* object);
VK_EXPORT int V_Call_VecAddObjectA(struct VecDrawing* d, const struct VecLayer* layer, uint32_t kind, void* desc,
                                   struct VecObject* out);
// Takes a whole options record and no mask of changed fields. To alter one option, read the
// current record with V_Call_VecGetDisplayOptions, change the field and set it again.
VK_EXPORT int V_Call_VecSetDisplayOptions(struct VecDrawing* d, const struct VecDisplayOptions* options);
VK_EXPORT int V_Call_VecGetDisplayOptions(struct VecDrawing* d, struct VecDisplayOptions* options);
VK_EXPORT int V_Call_VecArrayFree(struct VecArray* array);
VK_EXPORT int V_Call_VecGetObjectParallelogram(struct VecDrawing* d, const struct VecObject* handle, struct VecPoint* min,
                                               struct VecPoint* max, uint32_t flags);
VK_EXPORT int V_Call_VecArrayAddFast(struct VecArray* array, const void* data, uint32_t length);
VK_EXPORT int V_Call_VecAddLayerA(struct VecDrawing* d, struct VecLayerDesc* desc, struct VecLayer* out, uint32_t flags);
// object is not const here, unlike the handle arguments of the lookup calls, so the caller must be
// prepared for it to be written to. Rotation and scaling take a centre; translation does not need
// one.
VK_EXPORT int V_Call_VecSetRotation(struct VecDrawing* d, const struct VecPoint* angles, struct VecObject* object,
                                    const struct VecPoint* centre, uint32_t flags);
VK_EXPORT int V_Call_VecSetScale(struct VecDrawing* d, const struct VecPoint* factors, struct VecObject* object,
                                 const struct VecPoint* centre, uint32_t flags);
VK_EXPORT int V_Call_VecSetTranslation(struct VecDrawing* d, const struct VecPoint* translation, struct VecObject* object,
                                       uint32_t flags);
VK_EXPORT int V_Call_VecSetParallelogram(struct VecDrawing* d, const struct VecPoint* lower, const struct VecPoint* upper);
VK_EXPORT int V_Call_VecSetOrigin(struct VecDrawing* d, const struct VecPoint* origin);
VK_EXPORT int V_Call_VecSetActiveLayer(struct VecDrawing* d, const struct VecLayer* layer);
VK_EXPORT int V_Call_VecFreePolyPoint(struct VecPolyPoint* list);
VK_EXPORT int V_Call_VecDeleteObject(struct VecDrawing* d, const struct VecObject* handle, uint32_t flags);
/* A vector drawing as a recorded document: its extent centred in the page
 * box {0, 0, width, height} (key "#1"), aspect kept, y downwards; the
 * background under "#62". extent (optional) receives x, y, width, height. */
VK_EXPORT int32_t V_DC_DocumentFromVector(struct VecDrawing* drawing, double pageWidth, double pageHeight,
                                          void* reserved, DocCoreHandle* document, double* extent);

/* Replays a renderer's recorded elements onto its target engine; -13 for a
 * handle that is not a renderer. */
VK_EXPORT int32_t V_DC_Render(DocCoreHandle renderer);
// Renderers have a destroy call of their own, beside those for documents and plain handles. The
// shared handle type means that the right one has to be chosen by the caller.
VK_EXPORT int32_t V_DC_DestroyRenderer(DocCoreHandle renderer);

// The class below lies outside the C section, since classes and namespaces are not C.
VK_END_C

#ifdef __cplusplus
namespace vkdoccore {

/* Slot order is fixed: plug-ins built separately call by slot. */
class DocCoreEngine {
 public:
  // This is slot 0, and a call goes to the entry at its slot number: the 20 entries after it store
  // or copy attributes. The order differs from the exported list above, so that list is no guide
  // to a slot's position.
  virtual int32_t DeleteAttribute(DocCoreHandle h, const char* key) = 0;
  virtual int32_t SetRECTD(DocCoreHandle h, const char* key, const double* rect) = 0;
  virtual int32_t SetPOINTD(DocCoreHandle h, const char* key, const double* xy) = 0;
  virtual int32_t SetRECT(DocCoreHandle h, const char* key, const int32_t* rect) = 0;
  virtual int32_t SetPOINT(DocCoreHandle h, const char* key, const int32_t* xy) = 0;
  // Slots have distinct names instead of being overloads by value type. Some compilers group
  // overloaded virtual functions together in the table, which would break the agreement on slot
  // order.
  virtual int32_t SetMATRIX(DocCoreHandle h, const char* key, const struct VK_MATRIX* matrix) = 0;
  virtual int32_t SetDOUBLE(DocCoreHandle h, const char* key, double value) = 0;
  virtual int32_t SetFLOAT(DocCoreHandle h, const char* key, float value) = 0;
  virtual int32_t SetBOOL(DocCoreHandle h, const char* key, int32_t value) = 0;
  virtual int32_t SetUINT32(DocCoreHandle h, const char* key, uint32_t value) = 0;
  virtual int32_t SetUINT64(DocCoreHandle h, const char* key, uint64_t value) = 0;
  virtual int32_t SetINT32(DocCoreHandle h, const char* key, int32_t value) = 0;
  virtual int32_t SetINT64(DocCoreHandle h, const char* key, int64_t value) = 0;
  virtual int32_t SetSTRING(DocCoreHandle h, const char* key, const char* text) = 0;
  virtual int32_t SetSTRINGLength(DocCoreHandle h, const char* key, const char* text, int32_t length) = 0;
  virtual int32_t SetBLOB(DocCoreHandle h, const char* key, const void* bytes, int32_t count) = 0;
  virtual int32_t SetCOLOR(DocCoreHandle h, const char* key, const DocCoreColor* color) = 0;
  virtual int32_t SetBITMAP(DocCoreHandle h, const char* key, const struct BITMAPHANDLE* bitmap) = 0;
  virtual int32_t SetELEMENT(DocCoreHandle h, const char* key, DocCoreHandle element) = 0;
  virtual int32_t CopyAttributes(DocCoreHandle destination, DocCoreHandle source) = 0;
  virtual int32_t SetHTMLCOLOR(DocCoreHandle h, const char* key, const char* text) = 0;
  // Getters begin at slot 21, after the one delete and 20 setting or copying slots. With 8-byte
  // pointers that is byte offset 168 in the table.
  virtual int32_t GetRECTD(DocCoreHandle h, const char* key, double* rect) = 0;
  virtual int32_t GetPOINTD(DocCoreHandle h, const char* key, double* xy) = 0;
  virtual int32_t GetRECT(DocCoreHandle h, const char* key, int32_t* rect) = 0;
  virtual int32_t GetPOINT(DocCoreHandle h, const char* key, int32_t* xy) = 0;
  virtual int32_t GetMATRIX(DocCoreHandle h, const char* key, struct VK_MATRIX* matrix) = 0;
  virtual int32_t GetDOUBLE(DocCoreHandle h, const char* key, double* value) = 0;
  virtual int32_t GetFLOAT(DocCoreHandle h, const char* key, float* value) = 0;
  virtual int32_t GetBOOL(DocCoreHandle h, const char* key, int32_t* value) = 0;
  virtual int32_t GetUINT32(DocCoreHandle h, const char* key, uint32_t* value) = 0;
  virtual int32_t GetUINT64(DocCoreHandle h, const char* key, uint64_t* value) = 0;
  virtual int32_t GetINT32(DocCoreHandle h, const char* key, int32_t* value) = 0;
  virtual int32_t GetINT64(DocCoreHandle h, const char* key, int64_t* value) = 0;
  virtual int32_t GetSTRINGLength(DocCoreHandle h, const char* key, int32_t* length) = 0;
  virtual int32_t GetSTRING(DocCoreHandle h, const char* key, char* buffer, uint32_t bufferSize, int32_t* length) = 0;
  virtual int32_t GetBLOBSize(DocCoreHandle h, const char* key, int32_t* size) = 0;
  virtual int32_t GetBLOB(DocCoreHandle h, const char* key, void* buffer, uint32_t bufferSize, int32_t* size) = 0;
  virtual int32_t GetCOLOR(DocCoreHandle h, const char* key, DocCoreColor* color) = 0;
  virtual int32_t GetAttributeType(DocCoreHandle h, const char* key, int32_t* type) = 0;
  virtual int32_t GetBITMAP(DocCoreHandle h, const char* key, struct BITMAPHANDLE** bitmap) = 0;
  virtual int32_t GetELEMENT(DocCoreHandle h, const char* key, DocCoreHandle* element) = 0;
  virtual int32_t GetHTMLCOLORLength(DocCoreHandle h, const char* key, int32_t* length) = 0;
  virtual int32_t GetHTMLCOLOR(DocCoreHandle h, const char* key, char* buffer, uint32_t bufferSize, int32_t* length) = 0;
  // Slot 43. Two exports end in this name, V_DC_CreateDocument and V_DCE_CreateDocument, with the
  // same signature, so the type system cannot show which one an implementation forwards to.
  virtual int32_t CreateDocument(DocCoreHandle* document) = 0;
  virtual int32_t CreateParagraph(DocCoreHandle doc, DocCoreHandle* paragraph) = 0;
  virtual int32_t CreateTab(DocCoreHandle doc, DocCoreHandle* tab) = 0;
  virtual int32_t CreatePageBreak(DocCoreHandle doc, DocCoreHandle* pageBreak) = 0;
  virtual int32_t CreateList(DocCoreHandle doc, int32_t preset, DocCoreHandle* list) = 0;
  virtual int32_t CreateHorzLine(DocCoreHandle doc, DocCoreHandle* line) = 0;
  virtual int32_t CreateText(DocCoreHandle doc, const char* text, DocCoreHandle* run) = 0;
  virtual int32_t AppendToContent(DocCoreHandle doc, DocCoreHandle container, DocCoreHandle child) = 0;
  virtual int32_t AppendToLists(DocCoreHandle doc, DocCoreHandle owner, DocCoreHandle list) = 0;
  virtual int32_t SetParagraphList(DocCoreHandle doc, DocCoreHandle paragraph, DocCoreHandle list, int32_t level) = 0;
  virtual int32_t GetSection(DocCoreHandle doc, int32_t index, DocCoreHandle* section) = 0;
  virtual int32_t GetSectionCount(DocCoreHandle doc, int32_t* count) = 0;
  virtual int32_t GetMarginal(DocCoreHandle doc, DocCoreHandle section, int32_t kind, int32_t position,
                              DocCoreHandle* marginal) = 0;
  virtual int32_t CreateTable(DocCoreHandle doc, int32_t rows, int32_t columns, DocCoreHandle* table) = 0;
  virtual int32_t GetTableCell(DocCoreHandle doc, DocCoreHandle table, int32_t row, int32_t column,
                               DocCoreHandle* cell) = 0;
  virtual int32_t ExportJSON(DocCoreHandle doc, const char* fileName) = 0;
  virtual int32_t ImportJSON(const char* fileName, DocCoreHandle* document) = 0;
  virtual int32_t CreateTextLength(DocCoreHandle doc, const char* text, int32_t length, DocCoreHandle* run) = 0;
  virtual int32_t CreateStop(DocCoreHandle doc, DocCoreHandle* stop, double position) = 0;
  virtual int32_t AppendToStops(DocCoreHandle doc, DocCoreHandle paragraph, DocCoreHandle stop) = 0;
  // The order is merge, unmerge, can merge, can unmerge (slots 63 to 66), while the exports list
  // each question before its action. Rearranging these to match would compile, but a separately
  // built plug-in asking whether it can merge would then perform another operation.
  virtual int32_t MergeTableCells(DocCoreHandle doc, DocCoreHandle table, const DocCoreCellRegion* region) = 0;
  virtual int32_t UnmergeTableCells(DocCoreHandle doc, DocCoreHandle table, const DocCoreCellRegion* region) = 0;
  virtual int32_t CanMergeTableCells(DocCoreHandle doc, DocCoreHandle table, const DocCoreCellRegion* region) = 0;
  virtual int32_t CanUnmergeTableCells(DocCoreHandle doc, DocCoreHandle table, const DocCoreCellRegion* region) = 0;
  virtual int32_t SetTableColWidth(DocCoreHandle doc, DocCoreHandle table, int32_t column, double width) = 0;
  virtual int32_t SetTableRowHeight(DocCoreHandle doc, DocCoreHandle table, int32_t row, double height) = 0;
  virtual int32_t SetTableBorderWidth(DocCoreHandle doc, DocCoreHandle table, const DocCoreCellRegion* region,
                                      int32_t side, double width) = 0;
  virtual int32_t SetTableBorderStyle(DocCoreHandle doc, DocCoreHandle table, const DocCoreCellRegion* region,
                                      int32_t side, int32_t style) = 0;
  virtual int32_t SetTableBorderColor(DocCoreHandle doc, DocCoreHandle table, const DocCoreCellRegion* region,
                                      int32_t side, const DocCoreColor* color) = 0;
  virtual int32_t SetTableCellColor(DocCoreHandle doc, DocCoreHandle table, const DocCoreCellRegion* region,
                                    const DocCoreColor* color) = 0;
  virtual int32_t CreateTextProps(DocCoreHandle doc, DocCoreHandle* props) = 0;
  virtual int32_t CreateParagraphProps(DocCoreHandle doc, DocCoreHandle* props) = 0;
  // Handle management sits late in the table, far from document creation. The grouping of the C
  // functions was not carried over, and moving it now would shift the slots in between.
  virtual int32_t DeleteHandle(DocCoreHandle handle) = 0;
  virtual int32_t CopyHandle(DocCoreHandle handle, DocCoreHandle* copy) = 0;
  virtual int32_t CreateImage(DocCoreHandle doc, const char* imageUrl, int32_t style, int32_t flags,
                              DocCoreHandle* image, double x, double y, double width, double height) = 0;
  virtual int32_t CreateSegmentedJSON(DocCoreHandle doc, const char* fileName) = 0;
  virtual int32_t CloseSegmentedJSON(DocCoreHandle doc) = 0;
  virtual int32_t WriteSegmentedJSON(DocCoreHandle doc) = 0;
  virtual int32_t CreateSegmentedJSONCallback(DocCoreHandle doc, DocCoreOutputRecord* record) = 0;
  // Comes after 82 function slots. Inserting a function before it moves the destructor entry,
  // which matters to a module that deletes the object through this base. The virtual destructor
  // makes such a delete run the derived one, and the inline body lets code that does not link the
  // library compile a class derived from this one.
  virtual ~DocCoreEngine() {}
};

/* Forwards every slot to the exported function of the same name. */
class VK_EXPORT VKDocCoreEngine : public DocCoreEngine {
 public:
  // override makes a changed signature a compile error. Without it, a mismatch would add a new
  // slot and leave the base function pure. The order of declarations here does not affect slot
  // positions, which come from the base class.
  int32_t DeleteAttribute(DocCoreHandle h, const char* key) override;
  int32_t SetRECTD(DocCoreHandle h, const char* key, const double* rect) override;
  int32_t SetPOINTD(DocCoreHandle h, const char* key, const double* xy) override;
  int32_t SetRECT(DocCoreHandle h, const char* key, const int32_t* rect) override;
  int32_t SetPOINT(DocCoreHandle h, const char* key, const int32_t* xy) override;
  int32_t SetMATRIX(DocCoreHandle h, const char* key, const struct VK_MATRIX* matrix) override;
  int32_t SetDOUBLE(DocCoreHandle h, const char* key, double value) override;
  int32_t SetFLOAT(DocCoreHandle h, const char* key, float value) override;
  int32_t SetBOOL(DocCoreHandle h, const char* key, int32_t value) override;
  int32_t SetUINT32(DocCoreHandle h, const char* key, uint32_t value) override;
  int32_t SetUINT64(DocCoreHandle h, const char* key, uint64_t value) override;
  int32_t SetINT32(DocCoreHandle h, const char* key, int32_t value) override;
  int32_t SetINT64(DocCoreHandle h, const char* key, int64_t value) override;
  int32_t SetSTRING(DocCoreHandle h, const char* key, const char* text) override;
  int32_t SetSTRINGLength(DocCoreHandle h, const char* key, const char* text, int32_t length) override;
  int32_t SetBLOB(DocCoreHandle h, const char* key, const void* bytes, int32_t count) override;
  int32_t SetCOLOR(DocCoreHandle h, const char* key, const DocCoreColor* color) override;
  int32_t SetBITMAP(DocCoreHandle h, const char* key, const struct BITMAPHANDLE* bitmap) override;
  int32_t SetELEMENT(DocCoreHandle h, const char* key, DocCoreHandle element) override;
  int32_t CopyAttributes(DocCoreHandle destination, DocCoreHandle source) override;
  int32_t SetHTMLCOLOR(DocCoreHandle h, const char* key, const char* text) override;
  int32_t GetRECTD(DocCoreHandle h, const char* key, double* rect) override;
  int32_t GetPOINTD(DocCoreHandle h, const char* key, double* xy) override;
  int32_t GetRECT(DocCoreHandle h, const char* key, int32_t* rect) override;
  int32_t GetPOINT(DocCoreHandle h, const char* key, int32_t* xy) override;
  int32_t GetMATRIX(DocCoreHandle h, const char* key, struct VK_MATRIX* matrix) override;
  int32_t GetDOUBLE(DocCoreHandle h, const char* key, double* value) override;
  int32_t GetFLOAT(DocCoreHandle h, const char* key, float* value) override;
  int32_t GetBOOL(DocCoreHandle h, const char* key, int32_t* value) override;
  int32_t GetUINT32(DocCoreHandle h, const char* key, uint32_t* value) override;
  int32_t GetUINT64(DocCoreHandle h, const char* key, uint64_t* value) override;
  int32_t GetINT32(DocCoreHandle h, const char* key, int32_t* value) override;
  int32_t GetINT64(DocCoreHandle h, const char* key, int64_t* value) override;
  int32_t GetSTRINGLength(DocCoreHandle h, const char* key, int32_t* length) override;
  int32_t GetSTRING(DocCoreHandle h, const char* key, char* buffer, uint32_t bufferSize, int32_t* length) override;
  int32_t GetBLOBSize(DocCoreHandle h, const char* key, int32_t* size) override;
  int32_t GetBLOB(DocCoreHandle h, const char* key, void* buffer, uint32_t bufferSize, int32_t* size) override;
  int32_t GetCOLOR(DocCoreHandle h, const char* key, DocCoreColor* color) override;
  int32_t GetAttributeType(DocCoreHandle h, const char* key, int32_t* type) override;
  int32_t GetBITMAP(DocCoreHandle h, const char* key, struct BITMAPHANDLE** bitmap) override;
  int32_t GetELEMENT(DocCoreHandle h, const char* key, DocCoreHandle* element) override;
  int32_t GetHTMLCOLORLength(DocCoreHandle h, const char* key, int32_t* length) override;
  int32_t GetHTMLCOLOR(DocCoreHandle h, const char* key, char* buffer, uint32_t bufferSize, int32_t* length) override;
  // Overrides the slot whose name matches both a V_DC_ and a V_DCE_ export, so check the prefix
  // when touching its forwarding.
  int32_t CreateDocument(DocCoreHandle* document) override;
  int32_t CreateParagraph(DocCoreHandle doc, DocCoreHandle* paragraph) override;
  int32_t CreateTab(DocCoreHandle doc, DocCoreHandle* tab) override;
  int32_t CreatePageBreak(DocCoreHandle doc, DocCoreHandle* pageBreak) override;
  int32_t CreateList(DocCoreHandle doc, int32_t preset, DocCoreHandle* list) override;
  int32_t CreateHorzLine(DocCoreHandle doc, DocCoreHandle* line) override;
  int32_t CreateText(DocCoreHandle doc, const char* text, DocCoreHandle* run) override;
  int32_t AppendToContent(DocCoreHandle doc, DocCoreHandle container, DocCoreHandle child) override;
  int32_t AppendToLists(DocCoreHandle doc, DocCoreHandle owner, DocCoreHandle list) override;
  int32_t SetParagraphList(DocCoreHandle doc, DocCoreHandle paragraph, DocCoreHandle list, int32_t level) override;
  int32_t GetSection(DocCoreHandle doc, int32_t index, DocCoreHandle* section) override;
  int32_t GetSectionCount(DocCoreHandle doc, int32_t* count) override;
  int32_t GetMarginal(DocCoreHandle doc, DocCoreHandle section, int32_t kind, int32_t position,
                      DocCoreHandle* marginal) override;
  int32_t CreateTable(DocCoreHandle doc, int32_t rows, int32_t columns, DocCoreHandle* table) override;
  int32_t GetTableCell(DocCoreHandle doc, DocCoreHandle table, int32_t row, int32_t column,
                       DocCoreHandle* cell) override;
  int32_t ExportJSON(DocCoreHandle doc, const char* fileName) override;
  int32_t ImportJSON(const char* fileName, DocCoreHandle* document) override;
  int32_t CreateTextLength(DocCoreHandle doc, const char* text, int32_t length, DocCoreHandle* run) override;
  int32_t CreateStop(DocCoreHandle doc, DocCoreHandle* stop, double position) override;
  int32_t AppendToStops(DocCoreHandle doc, DocCoreHandle paragraph, DocCoreHandle stop) override;
  int32_t MergeTableCells(DocCoreHandle doc, DocCoreHandle table, const DocCoreCellRegion* region) override;
  int32_t UnmergeTableCells(DocCoreHandle doc, DocCoreHandle table, const DocCoreCellRegion* region) override;
  int32_t CanMergeTableCells(DocCoreHandle doc, DocCoreHandle table, const DocCoreCellRegion* region) override;
  int32_t CanUnmergeTableCells(DocCoreHandle doc, DocCoreHandle table, const DocCoreCellRegion* region) override;
  int32_t SetTableColWidth(DocCoreHandle doc, DocCoreHandle table, int32_t column, double width) override;
  int32_t SetTableRowHeight(DocCoreHandle doc, DocCoreHandle table, int32_t row, double height) override;
  int32_t SetTableBorderWidth(DocCoreHandle doc, DocCoreHandle table, const DocCoreCellRegion* region, int32_t side,
                              double width) override;
  int32_t SetTableBorderStyle(DocCoreHandle doc, DocCoreHandle table, const DocCoreCellRegion* region, int32_t side,
                              int32_t style) override;
  int32_t SetTableBorderColor(DocCoreHandle doc, DocCoreHandle table, const DocCoreCellRegion* region, int32_t side,
                              const DocCoreColor* color) override;
  int32_t SetTableCellColor(DocCoreHandle doc, DocCoreHandle table, const DocCoreCellRegion* region,
                            const DocCoreColor* color) override;
  int32_t CreateTextProps(DocCoreHandle doc, DocCoreHandle* props) override;
  int32_t CreateParagraphProps(DocCoreHandle doc, DocCoreHandle* props) override;
  int32_t DeleteHandle(DocCoreHandle handle) override;
  int32_t CopyHandle(DocCoreHandle handle, DocCoreHandle* copy) override;
  int32_t CreateImage(DocCoreHandle doc, const char* imageUrl, int32_t style, int32_t flags, DocCoreHandle* image,
                      double x, double y, double width, double height) override;
  int32_t CreateSegmentedJSON(DocCoreHandle doc, const char* fileName) override;
  int32_t CloseSegmentedJSON(DocCoreHandle doc) override;
  int32_t WriteSegmentedJSON(DocCoreHandle doc) override;
  int32_t CreateSegmentedJSONCallback(DocCoreHandle doc, DocCoreOutputRecord* record) override;
  // Declared without a body, so the definition lives in one source file of the library, in
  // contrast to the inline destructor of the base.
  ~VKDocCoreEngine() override;
};

}  // namespace vkdoccore
#endif

#endif
