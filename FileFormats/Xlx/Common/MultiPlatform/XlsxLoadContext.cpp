// The load context kept in the host's slot, the snapshot of a parsed
// workbook, the release of the model's members and the page-to-sheet rule.
#include <pugixml.hpp>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "XlsxCells.h"
#include "XlsxModel.h"
#include "XlsxView.h"
#include "XlsxTables.h"
#include "XlsxFormulaAdapter.h"
#include "Xlsb/XlsbReader.h"
#include "XlsxStyles.h"
#include "XlsxUnZip.h"
#include "vkdrw.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace xlsx_load_context_detail {

// Atomic because parses may finish on several threads at once; it counts over the whole process,
// not per context.
std::atomic<uint64_t> gParseCount{0};

// Clears the caller's pointer, so a second call does nothing. The registration is removed while
// the document still exists.
void FreeDocument(pugi::xml_document** document) {
  if (!*document) return;
  V_ResourceRemove(VK_RESOURCE_OBJECT, *document, VK_SRC);
  delete *document;
  *document = nullptr;
}

void FreeRelationships(XlsxRelationship** records, int32_t* count) {
  XlsxRelationships_Free(*records, *count);
  *records = nullptr;
  *count = 0;
}

// Shared by Reset and Free: drops what belongs to one opened file and leaves the context's tag,
// lock and settings alone.
void ReleaseSnapshotMembers(XlsxLoadContext* context) {
  XlsxWorkbookSnapshot* snapshot = context->snapshot;
  if (snapshot) {
    XlsxWorkbookSnapshot_Free(snapshot);
    context->snapshot = nullptr;
  }
  if (context->drawEngine) V_Drw_Destroy(context->drawEngine);
  context->drawEngine = nullptr;
  // The temporary file is deleted only when the context is marked as decrypted and a path was
  // recorded, so a file opened directly is not touched.
  if (context->decrypted && context->tempPath[0]) V_DeleteTempFileA(context->tempPath);
}

}  // namespace xlsx_load_context_detail

uint64_t XlsxLoadContext_ParseCount() { return xlsx_load_context_detail::gParseCount.load(); }

// Counted by the sheet list reader once per full parse.
void XlsxLoadContext_CountParse() { ++xlsx_load_context_detail::gParseCount; }

// *out is null on every failure past the first check. Null settings leave the values the new
// context starts with.
int XlsxLoadContext_Create(XlsxLoadContext** out, const RenderSettings* settings, uint32_t loadFlags) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  auto* context = new (std::nothrow) XlsxLoadContext();
  if (!context) return VK_ERR_NO_MEMORY;
  context->tag = kXlsxContextTag;
  // The context isn't registered yet at this point, so a plain delete is enough; after the
  // registration below, XlsxLoadContext_Free has to be used.
  if (context->lock.Init() != VK_SUCCESS) {
    delete context;
    return VK_ERR_NO_MEMORY;
  }
  V_ResourceAdd(VK_RESOURCE_OBJECT, context, VK_SRC);
  // A byte copy: the context keeps its own settings structure, and the caller's may go away,
  // though anything it points to is still shared.
  if (settings) std::memcpy(&context->settings, settings, sizeof context->settings);
  context->loadFlags = loadFlags;
  *out = context;
  return VK_SUCCESS;
}

// Makes a context ready for another file while keeping its address and lock. Null settings keep
// the earlier ones.
int XlsxLoadContext_Reset(XlsxLoadContext* context, const RenderSettings* settings, uint32_t loadFlags) {
  // A null context or one with a foreign tag is left untouched and still reported as success, so
  // the caller can't tell from the status that nothing was reset.
  if (!context || context->tag != kXlsxContextTag) return VK_SUCCESS;
  xlsx_load_context_detail::ReleaseSnapshotMembers(context);
  context->pageCount = 0;
  context->loadFlags = loadFlags;
  if (settings) std::memcpy(&context->settings, settings, sizeof context->settings);
  return VK_SUCCESS;
}

int XlsxLoadContext_Free(XlsxLoadContext* context) {
  if (!context) return VK_SUCCESS;
  xlsx_load_context_detail::ReleaseSnapshotMembers(context);
  context->pageCount = 0;
  context->tag = 0;
  V_ResourceRemove(VK_RESOURCE_OBJECT, context, VK_SRC);
  delete context;
  return VK_SUCCESS;
}

// Frees everything the package owns, then the package. The caller's line and file are passed on to
// the record tables and the package's own registration, so those are reported against the caller's
// place.
void XlsxPackage_Free(int line, const char* file, XlsxPackage* package) {
  using namespace xlsx_load_context_detail;
  if (!package) return;
  XlsxUnZip_FreeDirectory(package);
  FreeRelationships(&package->rootRelationships, &package->rootRelationshipCount);
  FreeRelationships(&package->workbookRelationships, &package->workbookRelationshipCount);
  if (package->sheetEntries) {
    // The strings belong to the entries, so they go before the array that holds the pointers to
    // them.
    for (int32_t i = 0; i < package->sheetEntryCount; ++i) {
      XlsxStrFree(&package->sheetEntries[i].relationshipId);
      XlsxStrFree(&package->sheetEntries[i].sheetId);
    }
    V_LocalFree(package->sheetEntries, VK_SRC);
    package->sheetEntries = nullptr;
  }
  FreeRelationships(&package->themeRelationships, &package->themeRelationshipCount);
  XlsxPartLocation_Free(&package->workbookPart);
  XlsxPartLocation_Free(&package->themePart);
  XlsxPartLocation_Free(&package->stylesPart);
  XlsxPartLocation_Free(&package->sharedStringsPart);
  FreeDocument(&package->themeXml);
  FreeDocument(&package->sharedStringsXml);
  FreeDocument(&package->stylesXml);
  FreeDocument(&package->workbookXml);
  XlsbRecordTable_Free(line, file, package->workbookTable);
  XlsbRecordTable_Free(line, file, package->stylesTable);
  XlsbRecordTable_Free(line, file, package->sharedStringsTable);
  package->workbookTable = package->stylesTable = package->sharedStringsTable = nullptr;
  V_ResourceRemove(VK_RESOURCE_OBJECT, package, line, file);
  delete package;
}

// Wipes the structure without freeing anything, so it is meant for raw memory or for a sheet that
// has been through Clear; on a sheet in use it would leak the members. The lines after the memset
// set only the defaults that aren't zero.
void XlsxSheet::Init(XlsxSheet* sheet) {
  if (!sheet) return;
  std::memset(sheet, 0, sizeof *sheet);
  sheet->backgroundColor = 0xFFFFFFFFu;
  sheet->scale = 1;
  sheet->geometry.scale = 1;
  sheet->empty = 1;
  sheet->showZeros = 1;
  sheet->defaultRowHeight = 15.0;
  sheet->defaultColumnWidth = 8.0;
  // Rows and columns count from 1, so an empty sheet's range is the single cell 1,1 and not 0.
  for (uint32_t& end : sheet->usedRange) end = 1;
  sheet->contentFirstRow = sheet->contentLastRow = sheet->contentFirstColumn = sheet->contentLastColumn = 1;
}

// Frees the members but not the sheet, which is an element of an array. Plain values such as the
// scale and default sizes stay, so Init is needed before the sheet is used again.
void XlsxSheet::Clear(XlsxSheet* sheet) {
  using namespace xlsx_load_context_detail;
  if (!sheet) return;
  XlsxStrFree(&sheet->name);
  XlsxPartLocation_Free(&sheet->part);
  FreeRelationships(&sheet->relationships, &sheet->relationshipCount);
  FreeDocument(&sheet->xml);
  XlsxSheet_FreeRowsText(sheet);
  XlsxPartLocation_Free(&sheet->drawingPart);
  FreeRelationships(&sheet->drawingRelationships, &sheet->drawingRelationshipCount);
  FreeDocument(&sheet->drawingXml);
  XlsxPartLocation_Free(&sheet->vmlPart);
  FreeRelationships(&sheet->vmlRelationships, &sheet->vmlRelationshipCount);
  FreeDocument(&sheet->vmlXml);
  if (sheet->pages) V_LocalFree(sheet->pages, VK_SRC);
  sheet->pages = nullptr;
  sheet->pageCount = 0;
  XlsxSheetGeometry::Free(&sheet->geometry);
  // The XML tree is already gone here, so freeing the cells must not follow their element
  // pointers.
  XlsxSheetCells_Free(&sheet->cells);
  XlsxStrFree(&sheet->backgroundPictureId);
  if (sheet->mergedRanges) V_LocalFree(sheet->mergedRanges, VK_SRC);
  sheet->mergedRanges = nullptr;
  sheet->mergedRangeCount = 0;
  XlsxSheet_FreeTables(sheet);
  XlsxSheet_FreeConditionalFormats(sheet);
  XlsbRecordTable_Free(VK_SRC, static_cast<XlsbRecordTable*>(sheet->xlsbTable));
  sheet->xlsbTable = nullptr;
  XlsbSheetLayout_Free(&sheet->xlsbLayout);
  XlsxSheet_FreeHeaderFooter(sheet);
}

// Lets the sheet's XML go while its cells stay usable. The tree is freed whatever happens, so a
// failed read is reported but can't be tried again from the XML.
int XlsxSheet_ReleaseXml(XlsxSheet* sheet, XlsxWorkbook* workbook) {
  if (!sheet) return VK_ERR_INVALID_PARAMETER;
  int status = VK_SUCCESS;
  if (sheet->cells) {
    // The cells point into the tree: their values are taken before it goes,
    // a row at a time, each row's elements dropped once its cells are read,
    // so the tree's memory is reused for the values rather than added to.
    // Every cell of a row element has that element's number; a repeated row
    // number has several elements.
    std::vector<pugi::xml_node_struct*> rowElements;
    uint32_t currentRow = 0;
    // Removes the collected row elements from the tree. It may run only when no later cell points
    // into them, so the list must keep the cells of one row number together.
    auto dropRows = [&rowElements]() {
      for (pugi::xml_node_struct* element : rowElements) {
        const pugi::xml_node row(element);
        if (row.parent()) row.parent().remove_child(row);
      }
      rowElements.clear();
    };
    for (XlsxCell* each : sheet->cells->list) {
      // A cell without its rare block has neither an element nor a kept
      // formula: most cells of a large sheet.
      if (!each || !each->rare) continue;
      XlsxCell& cell = *each;
      // A new row number means the previous row is finished. If row 5 is written as two elements,
      // both are collected while its cells are read, and both are removed when the first cell of
      // row 6 arrives.
      if (cell.row != currentRow) {
        dropRows();
        currentRow = cell.row;
      }
      if (pugi::xml_node_struct* element = XlsxCell_Element(&cell)) {
        // A value the sheet pass has read or computed stands; only unread
        // cells take their stored value now.
        if (status == VK_SUCCESS && cell.kind == kXlsxCellUnknown) status = XlsxWorkbook_ReadCellValue(workbook, &cell);
        pugi::xml_node_struct* row = pugi::xml_node(element).parent().internal_object();
        // Several cells share a row element; the search keeps it in the list once, so it isn't
        // removed twice.
        if (row && std::find(rowElements.begin(), rowElements.end(), row) == rowElements.end()) {
          try {
            rowElements.push_back(row);
          } catch (const std::bad_alloc&) {
            status = VK_ERR_NO_MEMORY;  // the row stays until the tree goes
          }
        }
      } else {
        XlsxCell_FinishFormulaValue(&cell);
      }
      // Done before the row is dropped, so the cell never holds a pointer to a removed element.
      XlsxCell_SetElement(&cell, nullptr);
    }
    // The last row has no following cell to trigger its removal.
    dropRows();
  }
  xlsx_load_context_detail::FreeDocument(&sheet->xml);
  XlsxSheet_FreeRowsText(sheet);
  return status;
}

// Clears each sheet before the array is freed, since V_LocalFree releases only the block itself
// and knows nothing of what the sheets own.
void XlsxSheets_Free(int line, const char* file, XlsxSheet* sheets, int32_t count) {
  if (!sheets) return;
  for (int32_t i = count - 1; i >= 0; --i) XlsxSheet::Clear(&sheets[i]);
  V_ResourceRemove(VK_RESOURCE_ARRAY, sheets, line, file);
  V_LocalFree(sheets, line, file);
}

// Frees the same kinds of members as XlsxWorkbook_Close, so a member added to one usually needs
// handling in the other. Pointers aren't cleared one by one because the snapshot goes too.
void XlsxWorkbookSnapshot_Free(XlsxWorkbookSnapshot* snapshot) {
  if (!snapshot) return;
  XlsxPackage_Free(VK_SRC, snapshot->package);
  StyleSheet_Free(VK_SRC, snapshot->styles);
  FormulaEvaluator_Free(VK_SRC, snapshot->evaluator);
  XlsxWorkbook_FreeTables(&snapshot->tables, &snapshot->tableCount);
  if (snapshot->sheetNames) V_LocalFree(snapshot->sheetNames, VK_SRC);
  XlsbDefinedNames_Free(&snapshot->definedNames, &snapshot->definedNameCount);
  XlsxSheets_Free(VK_SRC, snapshot->sheets, snapshot->sheetCount);
  XlsxSharedStrings_Free(snapshot->sharedStrings);
  V_LocalFree(snapshot, VK_SRC);
}

// Frees what the workbook owns but not the workbook. Pointers are cleared as they go, so closing
// twice is harmless. Members handed to a snapshot must be null here, or both would free them.
void XlsxWorkbook_Close(XlsxWorkbook* workbook) {
  if (!workbook) return;
  XlsxPackage_Free(VK_SRC, workbook->package);
  workbook->package = nullptr;
  StyleSheet_Free(VK_SRC, workbook->styles);
  workbook->styles = nullptr;
  FormulaEvaluator_Free(VK_SRC, workbook->evaluator);
  workbook->evaluator = nullptr;
  XlsxWorkbook_FreeTables(&workbook->tables, &workbook->tableCount);
  if (workbook->sheetNames) V_LocalFree(workbook->sheetNames, VK_SRC);
  workbook->sheetNames = nullptr;
  XlsbDefinedNames_Free(&workbook->definedNames, &workbook->definedNameCount);
  XlsxSheets_Free(VK_SRC, workbook->sheets, workbook->sheetCount);
  workbook->sheets = nullptr;
  workbook->sheetCount = 0;
  XlsxSharedStrings_Free(workbook->sharedStrings);
  workbook->sharedStrings = nullptr;
  // Both the invalid handle and 0 mean there is no file. A temporary file needs its own close
  // call.
  if (workbook->packageFile != VK_INVALID_RHANDLE && workbook->packageFile != 0) {
    if (workbook->packageIsTempFile)
      V_RedirectedTempFileClose(workbook->packageFile);
    else
      V_RedirectedClose(workbook->packageFile);
  }
  workbook->packageFile = VK_INVALID_RHANDLE;
}

// Turns page sizes and margins into pixels by multiplying by the resolution of the matching axis:
// a width of 8 at 96 gives 768. A null view leaves the workbook's values as they were.
void XlsxWorkbook_SetPageParams(XlsxWorkbook* workbook, const XlsxViewParams* view) {
  if (!workbook || !view) return;
  workbook->resolutionX = view->resolutionX;
  workbook->resolutionY = view->resolutionY;
  workbook->pageWidthPx = view->pageWidth * view->resolutionX;
  workbook->pageHeightPx = view->pageHeight * view->resolutionY;
  workbook->pageNumber = view->pageNumber;
  workbook->pageMode = static_cast<uint32_t>(view->pageMode);
  workbook->pageSizeMode = static_cast<uint32_t>(view->pageSizeMode);
  if (view->useMargins) {
    workbook->marginTopPx = view->marginTop * view->resolutionY;
    workbook->marginBottomPx = view->marginBottom * view->resolutionY;
    workbook->marginLeftPx = view->marginLeft * view->resolutionX;
    workbook->marginRightPx = view->marginRight * view->resolutionX;
  } else {
    // Written out so that margins from an earlier view don't stay in force.
    workbook->marginTopPx = workbook->marginBottomPx = workbook->marginLeftPx = workbook->marginRightPx = 0;
  }
}

// Returns the number, from 1, of the sheet that holds a page counted across the workbook. With
// page counts 3, 2 and 4, page 4 exceeds the first total of 3 but not the second of 5, so the
// answer is 2; page 10 is past the total of 9 and gives 4, one more than the number of sheets.
int XlsxSheets_FindSheetOfPage(const XlsxSheet* sheets, int32_t count, int32_t page) {
  if (!sheets || count < 1 || page <= sheets[0].pageCount) return 1;
  // Summed in 64 bits, so many large page counts don't overflow.
  int64_t total = sheets[0].pageCount;
  for (int32_t i = 1; i < count; ++i) {
    total += sheets[i].pageCount;
    if (page <= total) return i + 1;
  }
  return count + 1;
}

// Gives the sheet and the page within it, both from 0. In mode 2 the page runs across all sheets;
// in other modes it is the sheet number itself. With counts 3, 2 and 4, page 4 in mode 2 gives
// sheet 1, page 0, while page 2 in another mode gives sheet 1, page 0.
void XlsxWorkbook_LocatePage(const XlsxSheet* sheets, int32_t count, uint32_t pageMode, int32_t page,
                             int32_t* sheetIndex, int32_t* pageInSheet) {
  int32_t sheet = pageMode == 2 ? XlsxSheets_FindSheetOfPage(sheets, count, page) : page;
  if (sheet < 1) sheet = 1;
  // Pages past the end land on the last sheet, with a page number beyond its own: page 10 in the
  // same example gives sheet 2, page 4, though its pages are 0 to 3. With no sheets the index
  // becomes -1, which the caller has to expect.
  if (sheet > count) sheet = count;
  int64_t before = 0;
  if (pageMode == 2) {
    // Adds up the pages of the sheets before the chosen one; the loop stops short of that sheet
    // because sheet counts from 1.
    for (int32_t i = 0; i + 1 < sheet && sheets; ++i) before += sheets[i].pageCount;
  } else {
    before = sheet - 1;
  }
  *sheetIndex = sheet - 1;
  *pageInSheet = static_cast<int32_t>(page - 1 - before);
}
