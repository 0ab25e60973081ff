// Opening a workbook: the package with its relationships, the sheet list
// with the sheet states and page numbering, the page measurement of the info
// call and the page render of the load call.
#include <pugixml.hpp>

#include <cstring>
#include <new>

#include "FilterData.h"
#include "XlsxCells.h"
#include "XlsxModel.h"
#include "XlsxFormulaAdapter.h"
#include "XlsxView.h"
#include "XlsxRelationships.h"
#include "XlsxStyles.h"
#include "XlsxTables.h"
#include "XlsxUnZip.h"
#include "Xlsb/XlsbReader.h"
#include "vkdrw.h"
#include "vkkrn.h"
#include "vkstatus.h"

void XlsxLoadContext_CountParse();

namespace xlsx_prsr_detail {

// The nothrow new turns a lack of memory into a null result, and only a document that exists is
// registered as a resource.
pugi::xml_document* NewDocument() {
  auto* document = new (std::nothrow) pugi::xml_document();
  if (document) V_ResourceAdd(VK_RESOURCE_OBJECT, document, VK_SRC);
  return document;
}

// Loads a part into a new document held by *slot: 1 or the failure.
int LoadPart(XlsxWorkbook* workbook, const char* path, pugi::xml_document** slot, unsigned extraOptions = 0) {
  pugi::xml_document* document = NewDocument();
  if (!document) return VK_ERR_NO_MEMORY;
  *slot = document;
  // The slot already holds the document at this point, so after a failed load it still has an
  // owner that can free it.
  return XlsxUnZip_LoadXmlPart(workbook->packageFile, workbook->packageData, workbook->packageSize,
                               workbook->package, path, document, extraOptions);
}

// The workbook and sheet parts themselves must be in the package; a missing
// related part (drawing, comments, shared strings) loads as an empty one.
int LoadEssentialPart(XlsxWorkbook* workbook, const char* path, pugi::xml_document** slot, unsigned extraOptions = 0) {
  if (!path || !XlsxUnZip_HasPart(workbook->package, path)) return VK_ERR_FORMAT;
  return LoadPart(workbook, path, slot, extraOptions);
}

// A worksheet: its tree without the rows, which wait in the sheet as text.
int LoadSheetPart(XlsxWorkbook* workbook, XlsxSheet* sheet) {
  const char* path = sheet->part.path;
  if (!path || !XlsxUnZip_HasPart(workbook->package, path)) return VK_ERR_FORMAT;
  pugi::xml_document* document = NewDocument();
  if (!document) return VK_ERR_NO_MEMORY;
  // Stored before the load, as in LoadPart. A non-null `xml` also tells XlsxSheet_LoadFromPackage
  // that the tree needs no second parse.
  sheet->xml = document;
  return XlsxUnZip_LoadSheetPart(workbook->packageFile, workbook->packageData, workbook->packageSize,
                                 workbook->package, path, document, pugi::parse_embed_pcdata, &sheet->rowsText,
                                 &sheet->rowsOffset, &sheet->rowsLength);
}

bool Contains(const char* text, const char* part) { return text && std::strstr(text, part) != nullptr; }

// ReadSheetList uses this test both to count the sheets and to walk them, so the two agree on
// which elements get a record. A sheet without a `state` attribute is visible; when hidden sheets
// are not wanted, any value other than "visible" leaves the sheet out.
bool SheetCounts(const pugi::xml_node& sheet, int32_t includeHidden) {
  if (includeHidden) return true;
  const pugi::xml_attribute state = sheet.attribute("state");
  return !state || std::strcmp(state.as_string(), "visible") == 0;
}

// A missing attribute reads as an empty text and so falls through to 0, as an unknown value does.
int32_t StateOf(const pugi::xml_node& sheet) {
  const char* state = sheet.attribute("state").as_string();
  if (std::strcmp(state, "hidden") == 0) return 1;
  if (std::strcmp(state, "veryHidden") == 0) return 2;
  return 0;
}

// A part that a relationship of the given type names: location, document and
// relationships. Missing relationship: nothing done, 1.
int LoadRelatedPart(XlsxWorkbook* workbook, const XlsxRelationship* records, int32_t count, const char* type,
                    XlsxPartLocation* location, pugi::xml_document** document, XlsxRelationship** relationships,
                    int32_t* relationshipCount) {
  const XlsxRelationship* found = XlsxRelationships_FindByType(records, count, type);
  if (!found) return VK_SUCCESS;
  int status = XlsxPartLocation_FromRelationship(location, found);
  if (status == VK_SUCCESS) status = LoadPart(workbook, location->path, document);
  if (status == VK_SUCCESS && relationships)
    status = workbook->ReadRelationships(location->folder, location->name, relationships, relationshipCount);
  return status;
}

// A missing package or document gives an empty node. pugixml answers questions to an empty node
// with more empty nodes, so the callers' loops over `sheet` simply do not run.
pugi::xml_node SheetsElement(const XlsxPackage* package) {
  return package && package->workbookXml ? package->workbookXml->child("workbook").child("sheets") : pugi::xml_node();
}

// ReadSheetList takes an empty node as a workbook without styles and sets up the defaults.
pugi::xml_node StyleSheetElement(const XlsxPackage* package) {
  return package && package->stylesXml ? package->stylesXml->child("styleSheet") : pugi::xml_node();
}

// Takes the members of a workbook that a snapshot keeps.
void MoveToSnapshot(XlsxWorkbook* workbook, XlsxWorkbookSnapshot* snapshot) {
  // Ownership moves with the pointers. A member added to the snapshot has to be copied and cleared
  // here and copied in BorrowSnapshot as well.
  snapshot->package = workbook->package;
  snapshot->sheets = workbook->sheets;
  snapshot->evaluator = workbook->evaluator;
  snapshot->tables = workbook->tables;
  snapshot->tableCount = workbook->tableCount;
  snapshot->styles = workbook->styles;
  snapshot->sharedStrings = workbook->sharedStrings;
  snapshot->sheetNames = workbook->sheetNames;
  snapshot->sheetCount = workbook->sheetCount;
  snapshot->definedNames = workbook->definedNames;
  snapshot->definedNameCount = workbook->definedNameCount;
  // Cleared so that a later XlsxWorkbook_Close, which frees what the workbook owns, no longer
  // reaches what the snapshot now holds.
  workbook->package = nullptr;
  workbook->sheets = nullptr;
  workbook->evaluator = nullptr;
  workbook->tables = nullptr;
  workbook->tableCount = 0;
  workbook->styles = nullptr;
  workbook->sharedStrings = nullptr;
  workbook->sheetNames = nullptr;
  workbook->sheetCount = 0;
  workbook->definedNames = nullptr;
  workbook->definedNameCount = 0;
}

// Copies the pointers but leaves the snapshot their owner. The workbook must pass through
// ForgetBorrowed before XlsxWorkbook_Close, or the parts cached in the context would be freed
// while the context still points at them.
void BorrowSnapshot(XlsxWorkbook* workbook, const XlsxWorkbookSnapshot* snapshot) {
  workbook->package = snapshot->package;
  workbook->sheets = snapshot->sheets;
  workbook->evaluator = snapshot->evaluator;
  workbook->tables = snapshot->tables;
  workbook->tableCount = snapshot->tableCount;
  workbook->styles = snapshot->styles;
  workbook->sharedStrings = snapshot->sharedStrings;
  workbook->sheetNames = snapshot->sheetNames;
  workbook->sheetCount = snapshot->sheetCount;
  workbook->definedNames = snapshot->definedNames;
  workbook->definedNameCount = snapshot->definedNameCount;
}

// Uses MoveToSnapshot for its clearing half; the local snapshot that receives the pointers goes
// out of scope without freeing them.
void ForgetBorrowed(XlsxWorkbook* workbook) {
  XlsxWorkbookSnapshot ignored{};
  MoveToSnapshot(workbook, &ignored);
}

void CopyViewFlags(XlsxWorkbook* workbook, const XlsxViewParams* view) {
  workbook->includeHiddenSheets = view->includeHiddenSheets;
  workbook->pageGrid = static_cast<uint32_t>(view->pageGrid);
  workbook->useMargins = static_cast<uint32_t>(view->useMargins);
  workbook->showGridLines = view->showGridLines;
  workbook->gridLineColor = view->gridLineColor;
  workbook->pageOrder = static_cast<uint32_t>(view->pageOrder);
  workbook->fitOnePageWide = static_cast<uint32_t>(view->fitOnePageWide);
  workbook->sheetPaper = static_cast<uint32_t>(view->sheetPaper);
  XlsxGroupTransform_Reset(&workbook->groupTransform);
  // OpenPackage or XlsxLoadPage puts the real handle here later, so the flags have to be copied
  // before either opens a file.
  workbook->packageFile = VK_INVALID_RHANDLE;
}

// No constructor runs on this memory: later steps count on the null pointers and zero counts of
// the allocation. The file handle is set separately because "no file" has its own value.
XlsxWorkbook* NewWorkbook() {
  auto* workbook = static_cast<XlsxWorkbook*>(V_LocalAllocInit(1, sizeof(XlsxWorkbook), VK_SRC));
  if (workbook) workbook->packageFile = VK_INVALID_RHANDLE;
  return workbook;
}

// Page size of a page: its rectangle plus the margins, else the page size.
void MeasurePage(const XlsxWorkbook* workbook, const XlsxSheet* sheets, int32_t sheetCount, int32_t page,
                 int32_t* width, int32_t* height) {
  *width = static_cast<int32_t>(workbook->pageWidthPx + 0.5);
  *height = static_cast<int32_t>(workbook->pageHeightPx + 0.5);
  // The rounded page size set above remains the answer whenever the page cannot be found: no
  // sheets, no page list, or an index outside either.
  int32_t sheetIndex = 0, pageInSheet = 0;
  XlsxWorkbook_LocatePage(sheets, sheetCount, workbook->pageMode, page, &sheetIndex, &pageInSheet);
  if (!sheets || sheetIndex < 0 || sheetIndex >= sheetCount) return;
  const XlsxSheet& sheet = sheets[sheetIndex];
  if (!sheet.pages || pageInSheet < 0 || pageInSheet >= sheet.pageCount) return;
  // The paper frame is the whole sheet of paper with its margins already inside, so they must not
  // be added again.
  if (sheet.paperFrame[2] > 0 && sheet.paperFrame[3] > 0) {
    *width = sheet.paperFrame[2];
    *height = sheet.paperFrame[3];
    return;
  }
  // The two margins are summed before they are rounded. Margins of 48.3 and 48.4 pixels make 96.7,
  // which rounds to 97, and a rectangle 600 wide then gives 697; rounding each margin alone would
  // give 696.
  const XlsxPageRect& rect = sheet.pages[pageInSheet];
  *width = static_cast<int32_t>(workbook->marginLeftPx + workbook->marginRightPx + 0.5) + rect.width;
  *height = static_cast<int32_t>(workbook->marginTopPx + workbook->marginBottomPx + 0.5) + rect.height;
}

// A parse of the package for one call: engine, sheet list; everything
// released again on failure.
int ParsePrivately(XlsxWorkbook* workbook, const char* path, int32_t tempFile) {
  int status = XlsxCallStatusCallback(workbook->statusCallback);
  if (status == VK_SUCCESS) status = workbook->OpenPackage(path, tempFile);
  if (status == VK_SUCCESS) {
    vkdrw::Engine* engine = nullptr;
    // A failed engine creation does not fail the parse: the status stays as it was and
    // `drawEngine` stays null.
    if (V_Drw_Create(V_Drw_GetDefaultEngine(), &engine) == VK_SUCCESS) workbook->drawEngine = engine;
    status = XlsxCallStatusCallback(workbook->statusCallback);
  }
  // A failure leaves the half-built workbook as it is; both callers close it and destroy its
  // engine whatever the status.
  if (status == VK_SUCCESS) status = workbook->ReadSheetList();
  return status;
}

// The formula evaluator, then every sheet with its pages.
int LoadSheets(XlsxWorkbook* workbook) {
  // Tables and pivot tables are read by their own reader.
  int status = XlsxCallStatusCallback(workbook->statusCallback);
  if (status != VK_SUCCESS) return status;
  FormulaEvaluator_Free(VK_SRC, workbook->evaluator);
  // Nulled at once, because the early returns below would otherwise leave a freed pointer for
  // XlsxWorkbook_Close.
  workbook->evaluator = nullptr;
  // Before the evaluator, whose names may refer to tables of any sheet.
  status = XlsxWorkbook_ReadTables(workbook);
  if (status != VK_SUCCESS) return status;
  status = XlsxWorkbook_CreateEvaluator(workbook);
  if (status != VK_SUCCESS) return status;
  status = XlsxCallStatusCallback(workbook->statusCallback);
  if (status != VK_SUCCESS) return status;
  workbook->pageCount = 0;
  for (int32_t j = 0; j < workbook->sheetCount; ++j) {
    // Moved on before the load, since workbook methods such as CurrentSheetBackground answer for
    // the current sheet.
    workbook->currentSheet = j;
    // A sheet an earlier sheet's formulas read is loaded already.
    if (workbook->sheets[j].loadState != kXlsxSheetLoaded) {
      status = XlsxSheet_LoadFromPackage(&workbook->sheets[j], workbook);
      if (status != VK_SUCCESS) return status;
    }
    // In mode 2 the page numbers run on across the sheets: sheets of 3, 2 and 4 pages start at
    // pages 1, 4 and 6 and make 9 pages. In the other modes a sheet is one page however many
    // rectangles it has, so the same sheets are pages 1, 2 and 3.
    if (workbook->pageMode == 2) {
      workbook->sheets[j].firstPage = workbook->pageCount + 1;
      workbook->pageCount += workbook->sheets[j].pageCount;
    } else {
      workbook->sheets[j].firstPage = j + 1;
      ++workbook->pageCount;
    }
  }
  // Reached only when every sheet has loaded, so a parse that fails or is stopped is not counted.
  XlsxLoadContext_CountParse();
  return VK_SUCCESS;
}

// A binary workbook: its record tables; the theme stays XML.
int OpenBinaryParts(XlsxWorkbook* workbook) {
  XlsxPackage* package = workbook->package;
  int status = XlsbWorkbook_ReadSheetEntries(workbook);
  const XlsxRelationship* rels = package->workbookRelationships;
  const int32_t relCount = package->workbookRelationshipCount;
  if (status == VK_SUCCESS)
    status = LoadRelatedPart(workbook, rels, relCount, "theme", &package->themePart, &package->themeXml,
                             &package->themeRelationships, &package->themeRelationshipCount);
  // Both parts go through the same steps, so each row ties a relationship type to the package
  // members for its binary and its XML form.
  const struct {
    const char* type;
    XlsxPartLocation* location;
    XlsbRecordTable** table;
    pugi::xml_document** xml;
  } parts[] = {{"sharedStrings", &package->sharedStringsPart, &package->sharedStringsTable, &package->sharedStringsXml},
               {"styles", &package->stylesPart, &package->stylesTable, &package->stylesXml}};
  for (const auto& part : parts) {
    if (status != VK_SUCCESS) break;
    status = XlsbWorkbook_OpenBinaryPart(workbook, part.type, part.location, part.table);
    // When no binary part was found the same relationship is tried as XML, where a missing one
    // counts as success. Any other failure stays in `status` and ends the loop on the next round.
    if (status == VK_FALSE_OR_NOT_FOUND)
      status = LoadRelatedPart(workbook, rels, relCount, part.type, part.location, part.xml, nullptr, nullptr);
  }
  return status;
}

// Clearing the member makes a second call do nothing. A workbook whose engine belongs to a context
// must have the member nulled first, or the context would be left with a destroyed engine.
void DestroyEngine(XlsxWorkbook* workbook) {
  if (workbook->drawEngine) V_Drw_Destroy(workbook->drawEngine);
  workbook->drawEngine = nullptr;
}

}  // namespace xlsx_prsr_detail

// Works from the zip directory inward: root relationships, the workbook part, its relationships,
// then the sheet entries and the theme, shared strings and styles. A binary workbook branches off
// to OpenBinaryParts once its relationships are known. On failure, what was read so far stays in
// the members for the caller to close.
int XlsxWorkbook::OpenPackage(const char* path, int32_t tempFile) {
  using namespace xlsx_prsr_detail;
  package = new (std::nothrow) XlsxPackage();
  if (!package) return VK_ERR_NO_MEMORY;
  V_ResourceAdd(VK_RESOURCE_OBJECT, package, VK_SRC);
  package->byteLimit = byteLimit;
  int status;
  // Without a path the package is read from `packageData`, and the file handle keeps its invalid
  // value.
  if (path) {
    packageFile = tempFile ? V_RedirectedTempFileOpenA(path, 0, 256) : V_RedirectedOpenA(path, 0, 256);
    if (packageFile == VK_INVALID_RHANDLE) return VK_ERR_FILE_OPEN;
    packageIsTempFile = tempFile;
    status = XlsxUnZip_ReadDirectoryFromFile(packageFile, package);
  } else {
    status = XlsxUnZip_ReadDirectoryFromMemory(packageData, packageSize, package);
  }
  if (status != VK_SUCCESS) return status;
  // Empty folder and name ask for the relationships of the package itself, whose "officeDocument"
  // entry names the workbook part.
  status = ReadRelationships("", "", &package->rootRelationships, &package->rootRelationshipCount);
  // No root relationships with a good status returns success with nothing more loaded. The refusal
  // then comes from ReadSheetList, which counts no sheets in a package not marked `isXlsb` and
  // returns VK_ERR_FORMAT.
  if (status != VK_SUCCESS || !package->rootRelationships) return status;
  const XlsxRelationship* office = XlsxRelationships_FindByType(package->rootRelationships,
                                                                package->rootRelationshipCount, "officeDocument");
  if (!office) return VK_ERR_FORMAT;
  status = XlsxPartLocation_FromRelationship(&package->workbookPart, office);
  if (status != VK_SUCCESS) return status;
  status = ReadRelationships(package->workbookPart.folder, package->workbookPart.name,
                             &package->workbookRelationships, &package->workbookRelationshipCount);
  if (status != VK_SUCCESS || !package->workbookRelationships) return status;
  // The path alone decides here: one with ".bin" anywhere in it, such as "xl/workbook.bin", is
  // read as record tables.
  if (Contains(package->workbookPart.path, ".bin")) return OpenBinaryParts(this);
  status = LoadEssentialPart(this, package->workbookPart.path, &package->workbookXml);
  if (status != VK_SUCCESS) return status;
  const pugi::xml_node sheetsElement = SheetsElement(package);
  int32_t count = 0;
  // Hidden sheets are counted too. The entries and the name table are indexed by `sheet` element,
  // not by listed sheet, which is why ReadSheetList keeps an element index of its own.
  for (pugi::xml_node sheet = sheetsElement.child("sheet"); sheet; sheet = sheet.next_sibling("sheet")) ++count;
  if (count > 0) {
    package->sheetEntries =
        static_cast<XlsxSheetEntry*>(V_LocalAllocInit(static_cast<size_t>(count), sizeof(XlsxSheetEntry), VK_SRC));
    sheetNames = static_cast<char*>(V_LocalAllocInit(static_cast<size_t>(count), kXlsxSheetNameSize, VK_SRC));
    // The entry count is set only after this check, so it never promises entries that were not
    // allocated.
    if (!package->sheetEntries || !sheetNames) return VK_ERR_NO_MEMORY;
    package->sheetEntryCount = count;
    int32_t i = 0;
    for (pugi::xml_node sheet = sheetsElement.child("sheet"); sheet; sheet = sheet.next_sibling("sheet"), ++i) {
      XlsxSheetEntry& entry = package->sheetEntries[i];
      entry.relationshipId = XlsxStrDup(sheet.attribute("r:id").as_string());
      entry.sheetId = XlsxStrDup(sheet.attribute("sheetId").as_string());
      // A missing attribute reads as an empty text, not as null, so a null copy can only mean that
      // memory ran out.
      if (!entry.relationshipId || !entry.sheetId) return VK_ERR_NO_MEMORY;
      // Unlike the parts a sheet relates to, a sheet's own part cannot be missing.
      const XlsxRelationship* part = XlsxRelationships_FindById(
          package->workbookRelationships, package->workbookRelationshipCount, entry.relationshipId);
      // An id without a relationship passes here; ReadSheetList refuses it if the sheet is one
      // that counts.
      if (part && part->path && !XlsxUnZip_HasPart(package, part->path)) return VK_ERR_FORMAT;
      // At most 255 bytes go into a zeroed slot of 256, so a longer name is cut and still ends
      // with a zero.
      std::strncpy(sheetNames + static_cast<size_t>(i) * kXlsxSheetNameSize, sheet.attribute("name").as_string(),
                   kXlsxSheetNameSize - 1);
    }
  }
  const XlsxRelationship* rels = package->workbookRelationships;
  const int32_t relCount = package->workbookRelationshipCount;
  status = LoadRelatedPart(this, rels, relCount, "theme", &package->themePart, &package->themeXml,
                           &package->themeRelationships, &package->themeRelationshipCount);
  if (status != VK_SUCCESS) return status;
  // Shared strings are read by their own reader; the part is kept for it.
  status = LoadRelatedPart(this, rels, relCount, "sharedStrings", &package->sharedStringsPart,
                           &package->sharedStringsXml, nullptr, nullptr);
  if (status != VK_SUCCESS) return status;
  // Null holders skip the relationships of the styles part, as for the shared strings; only the
  // theme's are kept.
  return LoadRelatedPart(this, rels, relCount, "styles", &package->stylesPart, &package->stylesXml, nullptr, nullptr);
}

// Needs the documents and the name table that OpenPackage leaves behind. It sets up the styles,
// then gives each counted sheet its name, part location, relationships and drawings, and ends in
// LoadSheets, where the cells are read. A binary workbook gets its sheets from its own reader and
// joins again at LoadSheets.
int XlsxWorkbook::ReadSheetList() {
  using namespace xlsx_prsr_detail;
  int status = XlsxCallStatusCallback(statusCallback);
  if (status != VK_SUCCESS) return status;
  if (!package) return VK_ERR_FORMAT;
  styles = new (std::nothrow) VuviVodurezeduzov::StyleSheet();
  if (!styles) return VK_ERR_NO_MEMORY;
  VuviVodurezeduzov::StyleSheet::Init(styles);
  V_ResourceAdd(VK_RESOURCE_OBJECT, styles, VK_SRC);
  const pugi::xml_node styleSheet = StyleSheetElement(package);
  // A record table takes precedence over XML styles; with neither, the defaults let the workbook
  // open all the same.
  if (package->stylesTable) status = styles->ReadBinaryStyles(package->stylesTable, this);
  else status = styleSheet ? styles->ReadStyles(styleSheet, this) : styles->InitDefaults(this);
  if (status != VK_SUCCESS) {
    StyleSheet_Free(VK_SRC, styles);
    // Freed and nulled together, so closing the workbook does not free the style sheet a second
    // time.
    styles = nullptr;
    return status;
  }
  formatId = package->stylesTable ? static_cast<uint32_t>(kXlsxFormatXlsb) : VK_FMT_XLSX;
  if (package->isXlsb) {
    status = XlsbWorkbook_ReadSheets(this);
    return status == VK_SUCCESS ? LoadSheets(this) : status;
  }

  const pugi::xml_node sheetsElement = SheetsElement(package);
  int32_t counted = 0;
  for (pugi::xml_node sheet = sheetsElement.child("sheet"); sheet; sheet = sheet.next_sibling("sheet"))
    if (SheetCounts(sheet, includeHiddenSheets)) ++counted;
  pageCount = 0;
  // A workbook whose sheets are all hidden is refused here unless hidden sheets are included.
  if (counted < 1) return VK_ERR_FORMAT;
  sheets = static_cast<XlsxSheet*>(V_LocalAllocInit(static_cast<size_t>(counted), sizeof(XlsxSheet), VK_SRC));
  if (!sheets) return VK_ERR_NO_MEMORY;
  V_ResourceAdd(VK_RESOURCE_ARRAY, sheets, VK_SRC);
  sheetCount = counted;
  // All records are initialized before the first is filled, because a return from the loop below
  // leaves the later ones untouched for the close to walk over.
  for (int32_t j = 0; j < counted; ++j) XlsxSheet::Init(&sheets[j]);

  // Counts every `sheet` element, while `j` counts the listed ones. With sheets A, hidden B and C,
  // the round for j = 1 skips B and reaches C with `element` 2, which is the slot of C's name.
  int32_t element = 0;
  pugi::xml_node node = sheetsElement.child("sheet");
  for (int32_t j = 0; j < counted; ++j) {
    while (node && !SheetCounts(node, includeHiddenSheets)) {
      node = node.next_sibling("sheet");
      ++element;
    }
    if (!node) return VK_ERR_FORMAT;
    for (int32_t before = 0; before < j; ++before) {
      status = XlsxCallStatusCallback(statusCallback);
      if (status != VK_SUCCESS) return status;
    }
    XlsxSheet& sheet = sheets[j];
    const char* name = sheetNames + static_cast<size_t>(element) * kXlsxSheetNameSize;
    sheet.name = XlsxStrDup(name);
    if (!sheet.name) return VK_ERR_NO_MEMORY;
    // A length in bytes, at most 255 because the name slot keeps its closing zero.
    sheet.nameLength = static_cast<int32_t>(std::strlen(name));
    pugi::xml_attribute id = node.attribute("r:id");
    // pugixml compares attribute names literally, prefix included, so the same attribute under
    // another prefix has to be asked for by its full name.
    if (!id) id = node.attribute("d3p1:id");
    if (!id) return VK_ERR_FORMAT;
    const XlsxRelationship* relationship = XlsxRelationships_FindById(
        package->workbookRelationships, package->workbookRelationshipCount, id.as_string());
    if (!relationship) return VK_ERR_FORMAT;
    sheet.state = StateOf(node);
    // The worksheet tree itself is parsed when its sheet is loaded.
    status = XlsxPartLocation_FromRelationship(&sheet.part, relationship);
    // The order matters: the location gives the folder and name that the relationships are looked
    // up by, and the relationships name the two drawing parts. A sheet without drawings passes
    // through with success.
    if (status == VK_SUCCESS)
      status = ReadRelationships(sheet.part.folder, sheet.part.name, &sheet.relationships, &sheet.relationshipCount);
    if (status == VK_SUCCESS)
      status = LoadRelatedPart(this, sheet.relationships, sheet.relationshipCount, "drawing", &sheet.drawingPart,
                               &sheet.drawingXml, &sheet.drawingRelationships, &sheet.drawingRelationshipCount);
    if (status == VK_SUCCESS)
      status = LoadRelatedPart(this, sheet.relationships, sheet.relationshipCount, "vmlDrawing", &sheet.vmlPart,
                               &sheet.vmlXml, &sheet.vmlRelationships, &sheet.vmlRelationshipCount);
    if (status == VK_SUCCESS) status = XlsxCallStatusCallback(statusCallback);
    if (status != VK_SUCCESS) return status;
    node = node.next_sibling("sheet");
    // `node` and `element` advance together here and in the skipping loop; if one fell behind,
    // sheets would take each other's names.
    ++element;
  }
  return LoadSheets(this);
}

int XlsxSheet_LoadFromPackage(XlsxSheet* sheet, XlsxWorkbook* workbook) {
  if (!sheet || !workbook) return VK_ERR_INVALID_PARAMETER;
  // Set before the work starts, since the formulas of this sheet may cause other sheets to load
  // while it is still under way.
  sheet->loadState = kXlsxSheetLoading;
  // One worksheet tree at a time (two or more only while a formula reads a
  // later sheet): parsed for its load, released after it. A value is kept in
  // its element (`v`, `t`) rather than in a text node of its own.
  int status = sheet->xml || sheet->xlsbTable ? VK_SUCCESS : xlsx_prsr_detail::LoadSheetPart(workbook, sheet);
  if (status == VK_SUCCESS) status = XlsxSheet::Load(sheet, workbook);
  // Runs after a failed load too, so the tree does not outlive the attempt. Its own status counts
  // only when the load succeeded, which keeps the first failure as the one reported.
  const int released = XlsxSheet_ReleaseXml(sheet, workbook);
  if (status == VK_SUCCESS) status = released;
  sheet->loadState = status == VK_SUCCESS ? kXlsxSheetLoaded : kXlsxSheetLoadFailed;
  return status;
}

// Without `reopen` the answer comes from the context's cached snapshot and no file is opened. With
// it the package is parsed into a workbook of this call, whose parts then replace the context's
// snapshot, or are freed with the workbook when there is no context.
int XlsxLoadContext_OpenWorkbook(FilterInfoRecord* record, const XlsxViewParams* view, XlsxWorkbookOutput* output,
                                 XlsxLoadContext* context, int32_t reopen) {
  using namespace xlsx_prsr_detail;
  if (!record || !view || !output) return VK_ERR_INVALID_PARAMETER;
  if (!reopen) {
    if (!context || !context->snapshot) return VK_ERR_INVALID_PARAMETER;
    // A bare record with the page parameters is enough, because MeasurePage takes the sheets as an
    // argument. It owns nothing and so needs no close.
    XlsxWorkbook local{};
    XlsxWorkbook_SetPageParams(&local, view);
    int32_t page = view->pageNumber;
    // A page past the end is measured as the last one: with 5 pages, a request for page 9 gives
    // the size of page 5.
    if (page > context->pageCount) page = context->pageCount;
    MeasurePage(&local, context->snapshot->sheets, context->snapshot->sheetCount, page, &output->width,
                &output->height);
    output->pageCount = context->pageCount;
    output->bitsPerPixel = 24;
    output->formatId = static_cast<int32_t>(context->formatId);
    return VK_SUCCESS;
  }
  XlsxWorkbook* workbook = NewWorkbook();
  if (!workbook) return VK_ERR_NO_MEMORY;
  workbook->isInfoCall = 1;
  workbook->infoRecord = record;
  CopyViewFlags(workbook, view);
  workbook->statusCallback = record->Status;
  XlsxWorkbook_SetPageParams(workbook, view);
  // The parse takes no lock: nobody else sees the workbook before it is
  // stored (the caller may hold the context's lock), and a hold per cell was a
  // tenth of the sheet load.
  workbook->lock = nullptr;
  int status = VK_SUCCESS;
  try {
    if (status == VK_SUCCESS) {
      // The context's decrypted copy, else (no context) the call's own copy.
      const char* path = record->FileName;
      int32_t tempFile = 0;
      if (context && context->decrypted && context->tempPath[0]) {
        path = context->tempPath;
        tempFile = 1;
      } else if (!context && view->tempFileFlag && view->tempPath[0]) {
        path = view->tempPath;
        tempFile = 1;
      }
      status = ParsePrivately(workbook, path, tempFile);
    }
  } catch (...) {
    // Exceptions stop here so that the cleanup at the end still runs; the caller sees them as a
    // format error.
    status = VK_ERR_FORMAT;
  }
  if (status == VK_SUCCESS) {
    int32_t page = view->pageNumber;
    if (page > workbook->pageCount) page = workbook->pageCount;
    // Has to come before MoveToSnapshot, which empties `workbook->sheets`.
    MeasurePage(workbook, workbook->sheets, workbook->sheetCount, page, &output->width, &output->height);
    output->pageCount = workbook->pageCount;
    output->bitsPerPixel = 24;
    output->formatId = static_cast<int32_t>(workbook->formatId);
    if (context) {
      auto* snapshot =
          static_cast<XlsxWorkbookSnapshot*>(V_LocalAllocInit(1, sizeof(XlsxWorkbookSnapshot), VK_SRC));
      if (!snapshot) {
        status = VK_ERR_NO_MEMORY;
      } else {
        MoveToSnapshot(workbook, snapshot);
        // The old snapshot goes only once its replacement is complete, so a failed parse or
        // allocation leaves the context with the workbook it had.
        XlsxWorkbookSnapshot_Free(context->snapshot);
        context->snapshot = snapshot;
        // The page count and the format id are not among the moved members, so the workbook still
        // has them.
        context->pageCount = workbook->pageCount;
        if (context->drawEngine) V_Drw_Destroy(context->drawEngine);
        context->drawEngine = workbook->drawEngine;
        // The engine now belongs to the context; left in place, it would be destroyed by
        // DestroyEngine below.
        workbook->drawEngine = nullptr;
        context->formatId = workbook->formatId;
      }
    }
  }
  // What is left to free depends on the path: everything after a failure or without a context,
  // otherwise only what was not handed over.
  XlsxWorkbook_Close(workbook);
  DestroyEngine(workbook);
  V_LocalFree(workbook, VK_SRC);
  return status;
}

namespace xlsx_prsr_detail {

// The sheet (0-based) and page inside it whose texts page `page` needs
// alone, or -1 when it needs every sheet's: pages that do not make their
// own texts, or drawings, whose charts may read any sheet's cells.
int32_t PageTextsSheet(const XlsxWorkbookSnapshot* snapshot, int32_t page, int32_t* pageInSheet) {
  // A number below 1 names no single page, so the answer is every sheet.
  if (page < 1) return -1;
  for (int32_t i = 0; i < snapshot->sheetCount; ++i) {
    const XlsxSheetCells* cells = snapshot->sheets[i].cells;
    // One such sheet is enough to ask for all of them, even if the page lies on another sheet.
    // Sheets without cells have no say.
    if (cells && (!cells->anchors.empty() || (cells->textsPending && !cells->textsByPage))) return -1;
  }
  int32_t sheet = 0;
  XlsxWorkbook_LocatePage(snapshot->sheets, snapshot->sheetCount, kXlsxPrintPages, page, &sheet, pageInSheet);
  // A page that leads to no valid sheet falls back to -1, the wider answer.
  return sheet >= 0 && sheet < snapshot->sheetCount ? sheet : -1;
}

}  // namespace xlsx_prsr_detail

int XlsxLoadContext_TextsPending(const XlsxLoadContext* context, int32_t page) {
  const XlsxWorkbookSnapshot* snapshot = context ? context->snapshot : nullptr;
  if (!snapshot || !snapshot->sheets) return 0;
  int32_t pageInSheet = 0;
  // XlsxLoadContext_FinishCellTexts asks the same helper, so what is reported as pending here is
  // exactly the range it fills.
  const int32_t only = xlsx_prsr_detail::PageTextsSheet(snapshot, page, &pageInSheet);
  if (only >= 0) return XlsxSheet_PageTextsPending(&snapshot->sheets[only], pageInSheet);
  for (int32_t i = 0; i < snapshot->sheetCount; ++i)
    if (snapshot->sheets[i].cells && snapshot->sheets[i].cells->textsPending) return 1;
  return 0;
}

// Works through a temporary workbook that borrows the snapshot. Its `sheets` pointer is the
// snapshot's own, so the finished texts stay in the context for later page loads.
int XlsxLoadContext_FinishCellTexts(XlsxLoadContext* context, FilterLoadRecord* record, int32_t page) {
  using namespace xlsx_prsr_detail;
  if (!context) return VK_ERR_INVALID_PARAMETER;
  // Another call may have made the texts before this one got the write hold; then nothing is left
  // to do.
  if (!XlsxLoadContext_TextsPending(context, page)) return VK_SUCCESS;
  XlsxWorkbook* workbook = NewWorkbook();
  if (!workbook) return VK_ERR_NO_MEMORY;
  BorrowSnapshot(workbook, context->snapshot);
  workbook->formatId = context->formatId;
  workbook->statusCallback = record ? record->Status : nullptr;
  workbook->lock = nullptr;  // the caller holds the write side
  int status = VK_SUCCESS;
  try {
    int32_t pageInSheet = 0;
    const int32_t only = PageTextsSheet(context->snapshot, page, &pageInSheet);
    if (only >= 0) {
      status = XlsxSheet_FinishPageTexts(&workbook->sheets[only], workbook, pageInSheet);
    } else {
      // Stops at the first sheet that fails; the texts of the sheets before it are kept.
      for (int32_t i = 0; i < workbook->sheetCount && status == VK_SUCCESS; ++i)
        status = XlsxSheet_FinishCellTexts(&workbook->sheets[i], workbook);
    }
  } catch (...) {
    status = VK_ERR_NO_MEMORY;
  }
  // Must precede the close, which would otherwise free the context's snapshot. The context's
  // engine was never borrowed here, so DestroyEngine cannot reach it.
  ForgetBorrowed(workbook);
  XlsxWorkbook_Close(workbook);
  DestroyEngine(workbook);
  V_LocalFree(workbook, VK_SRC);
  return status;
}

// Paints from the context's snapshot, borrowed for the call, or with `reopen` from a parse of its
// own. The two cases differ in who owns the sheets and the engine, and the cleanup at the end
// depends on that.
int XlsxLoadPage(FilterLoadRecord* record, const XlsxViewParams* view, BITMAPHANDLE* bitmap, int32_t engineOutput,
                 int32_t reopen) {
  using namespace xlsx_prsr_detail;
  if (!record || !view) return VK_ERR_INVALID_PARAMETER;
  XlsxWorkbook* workbook = NewWorkbook();
  if (!workbook) return VK_ERR_NO_MEMORY;
  XlsxWorkbook_SetPageParams(workbook, view);
  workbook->isInfoCall = 0;
  workbook->loadRecord = record;
  CopyViewFlags(workbook, view);
  workbook->statusCallback = record->Status;
  // No slot, or a slot without the tagged block, gives a null context. That is an error only when
  // the snapshot is needed.
  auto* context = static_cast<XlsxLoadContext*>(record->Slot ? FilterData_FindBlock(record->Slot, kXlsxContextTag)
                                                              : nullptr);
  int status = VK_SUCCESS;
  try {
    if (!reopen) {
      if (!context || !context->snapshot) {
        status = VK_ERR_INVALID_PARAMETER;
      } else {
        BorrowSnapshot(workbook, context->snapshot);
        workbook->pageCount = context->pageCount;
        workbook->drawEngine = context->drawEngine;
        workbook->formatId = context->formatId;
        // The snapshot may be in use by other calls, so the context's lock goes along with it.
        workbook->lock = &context->lock;
        if (context->decrypted && context->tempPath[0]) {
          // The snapshot carries no file handle, so each page load opens the package again, from
          // the decrypted copy if the context has one.
          workbook->packageFile = V_RedirectedTempFileOpenA(context->tempPath, 0, 256);
          workbook->packageIsTempFile = 1;
        } else {
          workbook->packageFile = V_RedirectedOpenA(record->FileName, 0, 256);
        }
        if (workbook->packageFile == VK_INVALID_RHANDLE) status = VK_ERR_FILE_OPEN;
      }
    } else {
      // A workbook of this call alone: no lock, as for the info call's parse.
      workbook->lock = nullptr;
      status = ParsePrivately(workbook, view->tempFileFlag ? view->tempPath : record->FileName,
                                view->tempFileFlag ? 1 : 0);
    }
    if (status == VK_SUCCESS) {
      int32_t page = view->pageNumber;
      // The upper limit is applied first. With no pages at all, a request for page 3 becomes 0 and
      // then 1, so the lookup below gets at least 1.
      if (page > workbook->pageCount) page = workbook->pageCount;
      if (page < 1) page = 1;
      int32_t sheetIndex = 0, pageInSheet = 0;
      XlsxWorkbook_LocatePage(workbook->sheets, workbook->sheetCount, workbook->pageMode, page, &sheetIndex,
                              &pageInSheet);
      workbook->currentSheet = sheetIndex;
      workbook->pageInSheet = pageInSheet;
      if (sheetIndex < 0 || sheetIndex >= workbook->sheetCount) status = VK_ERR_FORMAT;
      else status = XlsxView_PaintPage(workbook, &workbook->sheets[sheetIndex], bitmap, engineOutput);
    }
  } catch (...) {
    status = VK_ERR_FORMAT;
  }
  // Snapshot and engine are the context's in this case and are let go before the close. After
  // `reopen` they belong to this call and have to be freed with the workbook. When nothing was
  // borrowed, the members are already null and clearing them changes nothing.
  if (!reopen) {
    ForgetBorrowed(workbook);
    workbook->drawEngine = nullptr;
  }
  XlsxWorkbook_Close(workbook);
  DestroyEngine(workbook);
  V_LocalFree(workbook, VK_SRC);
  return status;
}

// Corners start at cell 1 and change only where an element is present. The offsets and the
// relationship id get no default here, so the caller has to pass an initialized record.
void XlsxReadOleObjectAnchor(const pugi::xml_node& element, int32_t kind, XlsxOleAnchor* anchor) {
  if (!anchor) return;
  anchor->fromColumn = anchor->fromRow = anchor->toColumn = anchor->toRow = 1;
  // Only the `mc:Choice` branch is read. If it is missing, the nodes below it are empty and the
  // record keeps its starting values.
  const pugi::xml_node object = element.child("mc:Choice").child(kind == 0 ? "oleObject" : "control");
  const pugi::xml_node properties = object.child(kind == 0 ? "objectPr" : "controlPr");
  if (pugi::xml_attribute id = properties.attribute("r:id")) {
    // An id of 64 bytes or more is cut to 63. strncpy writes no closing zero in that case, hence
    // the line after it.
    std::strncpy(anchor->relationshipId, id.as_string(), sizeof anchor->relationshipId - 1);
    anchor->relationshipId[sizeof anchor->relationshipId - 1] = 0;
  }
  const pugi::xml_node corners = properties.child("anchor");
  struct Corner {
    const char* name;
    int32_t *column, *columnOffset, *row, *rowOffset;
  } const list[] = {
      {"from", &anchor->fromColumn, &anchor->fromColumnOffset, &anchor->fromRow, &anchor->fromRowOffset},
      {"to", &anchor->toColumn, &anchor->toColumnOffset, &anchor->toRow, &anchor->toRowOffset}};
  for (const Corner& corner : list) {
    const pugi::xml_node node = corners.child(corner.name);
    // Cells saturate below INT32_MAX so the 1-based value cannot overflow.
    auto cell = [](const pugi::xml_node& n) {
      // The file counts cells from 0 and the record from 1, so 4 becomes 5. Values below -1 are
      // raised to -1 and end as 0, while 2147483647 is lowered to 2147483646 and ends as
      // 2147483647.
      const long long v = n.text().as_llong();
      return static_cast<int32_t>(v < -1 ? -1 : v > INT32_MAX - 1 ? INT32_MAX - 1 : v) + 1;
    };
    if (pugi::xml_node n = node.child("xdr:col")) *corner.column = cell(n);
    // Offsets are distances rather than cell numbers, so they are stored without the shift by one.
    if (pugi::xml_node n = node.child("xdr:colOff")) *corner.columnOffset = n.text().as_int();
    if (pugi::xml_node n = node.child("xdr:row")) *corner.row = cell(n);
    if (pugi::xml_node n = node.child("xdr:rowOff")) *corner.rowOffset = n.text().as_int();
  }
}
