/*
 * Locates fixtures, reads tab-separated expectation tables, drives the workbook reader over a
 * package and writes small workbooks for the tests. Both workbook holders keep one order: fill in
 * the settings, create the lock and hand it to the workbook, open the package, and read the sheet
 * list if the open succeeded. The outcome stays in status values for the test to check. Their
 * destructors close the workbook before they free what it points to. Written workbooks go from a
 * list of named parts through a zip in memory to a file.
 */
#include "XlsxTestSupport.h"

#include <dirent.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "FormulaTypes.h"
#include "XlsxCells.h"
#include "XlsxUnZip.h"
#include "ZipFiles.h"
#include "vkdrw.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace xlsx_test {

// Without the environment variable the path starts at the working directory: "a.xlsx" becomes
// "./fixtures/a.xlsx". The null test matters because a std::string must not be built from a null
// pointer.
std::string FixturePath(const std::string& name) {
  const char* dir = std::getenv("VK_TEST_SOURCE_DIR");
  return std::string(dir ? dir : ".") + "/fixtures/" + name;
}

// Columns and rows count from 1. A column of 0 or less yields no letters, so just the row number
// would be left.
std::string CellRangeText(int32_t firstColumn, int32_t firstRow, int32_t lastColumn, int32_t lastRow) {
  auto name = [](int32_t column, int32_t row) {
    std::string letters;
    // Column letters have no zero digit, hence the c - 1 before both the remainder and the
    // division. Column 28: 27 % 26 = 1 gives "B", 27 / 26 = 1 gives "A" in front, so "AB". Column
    // 26: 25 gives "Z" and 25 / 26 = 0 ends the loop.
    for (int32_t c = column; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), char('A' + (c - 1) % 26));
    return letters + std::to_string(row);
  };
  if (firstColumn == lastColumn && firstRow == lastRow) return name(firstColumn, firstRow);
  return name(firstColumn, firstRow) + ":" + name(lastColumn, lastRow);
}

// A file that cannot be opened gives an empty list, not an error, so a test that loops over the
// lines should also check how many it saw. A '#' marks a comment in the first column only.
std::vector<std::string> FixtureTsvLines(const std::string& name) {
  std::ifstream in(FixturePath(name));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  return lines;
}

// The root is VK_SOURCE_ROOT, not the environment variable that FixturePath reads, so setting that
// variable does not move these fixtures.
std::string DecryptFixturePath(const std::string& name) {
  return std::string(VK_SOURCE_ROOT) + "/FileFormats/Dox/Common/Shared/tests/fixtures/decrypt/" + name;
}

// The table is read on the first call and kept for the rest of the run, so the source directory
// must be set before that. The returned reference stays valid, and a missing file leaves the table
// empty for good.
const std::vector<ExpectedRecord>& ExpectedRecords() {
  static const std::vector<ExpectedRecord> records = [] {
    std::vector<ExpectedRecord> out;
    std::ifstream in(FixturePath("expected.tsv"));
    std::string line;
    while (std::getline(in, line)) {
      // A fresh record for each line, so fields that a short line lacks stay empty. Such lines are
      // kept here, while ReadRecordTable drops them.
      ExpectedRecord r;
      std::istringstream fields(line);
      std::getline(fields, r.fixture, '\t');
      std::getline(fields, r.sheet, '\t');
      std::getline(fields, r.cell, '\t');
      std::getline(fields, r.field, '\t');
      // No delimiter here: the value runs to the end of the line and may itself hold tabs. Escapes
      // are left as written.
      std::getline(fields, r.value);
      out.push_back(r);
    }
    return out;
  }();
  return records;
}

namespace xlsx_test_support_detail {

// Only a backslash followed by t or n is replaced; before any other character, or at the end of
// the text, it is copied as it is. There is no escape for the backslash itself.
std::string UnescapeRecordField(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 't' || text[i + 1] == 'n')) {
      // The increment steps onto the letter, and the loop's own increment then passes it, so the
      // letter is not copied as well.
      out += text[++i] == 't' ? '\t' : '\n';
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace xlsx_test_support_detail

// Reads the file anew on each call, unlike ExpectedRecords. Lines that do not split into exactly
// five fields are left out without notice, which also passes over blank lines and headings of
// another width.
std::vector<ExpectedRecord> ReadRecordTable(const std::string& tsvName) {
  std::vector<ExpectedRecord> list;
  std::ifstream in(FixturePath(tsvName));
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream fields(line);
    std::string part;
    while (std::getline(fields, part, '\t')) f.push_back(part);
    if (f.size() == 5) list.push_back({f[0], f[1], f[2], f[3], xlsx_test_support_detail::UnescapeRecordField(f[4])});
  }
  return list;
}

// Compares fixture and field but not sheet and cell, so the first match in file order answers. An
// empty recorded value and a missing record look the same to the caller.
std::string ExpectedValue(const std::string& fixture, const std::string& field) {
  for (const ExpectedRecord& r : ExpectedRecords())
    if (r.fixture == fixture && r.field == field) return r.value;
  return "";
}

// Makes no drawing engine, so drawEngine keeps its initial value; tests that paint or need the
// engine use LoadedFixture.
OpenedWorkbook::OpenedWorkbook(const std::string& path, int32_t includeHidden, uint32_t resolution,
                               uint64_t byteLimit) {
  workbook_.packageFile = VK_INVALID_RHANDLE;
  workbook_.resolutionX = workbook_.resolutionY = resolution;
  workbook_.includeHiddenSheets = includeHidden;
  workbook_.byteLimit = byteLimit;
  lock_ = ReaderWriterLock_New(VK_SRC);
  lock_->Init();
  workbook_.lock = lock_;
  status_ = workbook_.OpenPackage(path.c_str(), 0);
  // The first failing step decides the status: a failed open is kept and the sheet list is not
  // tried.
  if (status_ == VK_SUCCESS) status_ = workbook_.ReadSheetList();
}

// Inches become pixels at the fixed resolution of 96, so the default page of 8.5 x 11 is 816 x
// 1056 pixels. When the open fails, loadStatus keeps its initial 0, so openStatus tells whether
// the load was tried at all.
LoadedFixture::LoadedFixture(const std::string& name, uint32_t pageMode, double pageW, double pageH, double left,
                             double top, double right, double bottom, StatusCallbackRecord* status) {
  workbook.packageFile = VK_INVALID_RHANDLE;
  workbook.pageOrder = 1;
  workbook.resolutionX = workbook.resolutionY = 96;
  workbook.includeHiddenSheets = 1;
  workbook.pageMode = pageMode;
  workbook.pageWidthPx = pageW * 96;
  workbook.pageHeightPx = pageH * 96;
  workbook.marginLeftPx = left * 96;
  workbook.marginTopPx = top * 96;
  workbook.marginRightPx = right * 96;
  workbook.marginBottomPx = bottom * 96;
  workbook.statusCallback = status;
  lock = ReaderWriterLock_New(VK_SRC);
  lock->Init();
  workbook.lock = lock;
  openStatus = workbook.OpenPackage(FixturePath(name).c_str(), 0);
  if (openStatus == VK_SUCCESS) {
    vkdrw::Engine* engine = nullptr;
    // The engine is set before the sheet list is read, because that step loads the sheets and
    // their layout. If it cannot be created the load still runs, with drawEngine left as it was.
    if (V_Drw_Create(V_Drw_GetDefaultEngine(), &engine) == VK_SUCCESS) workbook.drawEngine = engine;
    loadStatus = workbook.ReadSheetList();
  }
}

// The workbook holds pointers to the engine and the lock, so it is closed while both still exist.
// The engine may be missing after a failed open, hence the test.
LoadedFixture::~LoadedFixture() {
  XlsxWorkbook_Close(&workbook);
  if (workbook.drawEngine) V_Drw_Destroy(workbook.drawEngine);
  ReaderWriterLock_Free(VK_SRC, lock);
}

// The comparison is exact, including case, and skips sheets without a name, since comparing with a
// null pointer is undefined. The result points into the workbook's own array and must not outlive
// the fixture.
XlsxSheet* LoadedFixture::Sheet(const std::string& name) {
  for (int32_t i = 0; i < workbook.sheetCount; ++i)
    if (workbook.sheets[i].name && name == workbook.sheets[i].name) return &workbook.sheets[i];
  return nullptr;
}

XlsxCell* LoadedFixture::Cell(const std::string& sheet, const std::string& ref) {
  XlsxSheet* found = Sheet(sheet);
  if (!found) return nullptr;
  return XlsxSheet_FindCell(found, &workbook, static_cast<uint32_t>(XlsxRefColumn(ref.c_str())),
                            static_cast<uint32_t>(XlsxRefRow(ref.c_str())));
}

// The lock goes last because the workbook refers to it until it is closed.
OpenedWorkbook::~OpenedWorkbook() {
  XlsxWorkbook_Close(&workbook_);
  ReaderWriterLock_Free(VK_SRC, lock_);
}

const XlsxSheet* OpenedWorkbook::Sheet(const std::string& name) const {
  for (int32_t i = 0; i < workbook_.sheetCount; ++i)
    if (workbook_.sheets[i].name && name == workbook_.sheets[i].name) return &workbook_.sheets[i];
  return nullptr;
}

// Returns -1 when the sheet is unknown, has no part path or its part cannot be loaded. A 0 can
// mean style 0, a cell without the attribute, or no such cell. Each call parses the whole part, so
// it suits a few lookups and not a loop over a large sheet.
int32_t OpenedWorkbook::StyleOf(const std::string& sheet, const std::string& cell) const {
  const XlsxSheet* found = Sheet(sheet);
  if (!found || !found->part.path) return -1;
  // The sheet list keeps no worksheet tree: the part is parsed again here.
  pugi::xml_document document;
  if (XlsxUnZip_LoadXmlPart(workbook_.packageFile, workbook_.packageData, workbook_.packageSize, workbook_.package,
                            found->part.path, &document) != VK_SUCCESS)
    return -1;
  // A missing element gives pugixml's empty node, whose child range is empty, so a part without
  // sheetData simply falls through to 0.
  for (pugi::xml_node row : document.child("worksheet").child("sheetData").children("row"))
    for (pugi::xml_node c : row.children("c"))
      if (cell == c.attribute("r").as_string()) return c.attribute("s").as_int(0);
  return 0;
}

// A snapshot of names to compare before and after an operation. Names that begin with a dot are
// skipped, which covers the "." and ".." entries. A folder that cannot be opened gives an empty
// set.
std::set<std::string> TempFolderFiles() {
  char dir[VK_MAX_PATH] = {0};
  V_GetTempDirectoryA(dir, sizeof dir);
  std::set<std::string> files;
  if (DIR* d = opendir(dir)) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') files.insert(e->d_name);
    closedir(d);
  }
  return files;
}

int64_t LiveResources() { return V_ResourceCount(0); }

// A workbook of one sheet written here: its parts by name.
std::string WriteWorkbook(const std::string& path, const std::vector<std::pair<std::string, std::string>>& parts) {
  // Filled in when the writer is created and needed again after closing, to fetch the finished
  // bytes.
  ZipFileFuncs* table = nullptr;
  zipFile writer = Zip_CreateInMemory(&table);
  if (!writer) return "no zip writer";
  for (const auto& part : parts) {
    if (zipOpenNewFileInZip(writer, part.first.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6) !=
        ZIP_OK)
      return "cannot add " + part.first;
    zipWriteInFileInZip(writer, part.second.data(), static_cast<unsigned>(part.second.size()));
    zipCloseFileInZip(writer);
  }
  // Closing writes the zip's central directory, so it must come before the bytes are taken.
  zipClose(writer, nullptr);
  uint8_t* zip = nullptr;
  uint64_t size = 0;
  Zip_TakeMemoryResult(table, &zip, &size);
  // The stream is a temporary: it is flushed and closed at the end of this statement, so the file
  // is complete on return. The buffer now belongs to this function and is freed after the write.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(zip), static_cast<std::streamsize>(size));
  free(zip);
  return "";
}

// The parts of a workbook of one sheet, "Rows", but the sheet's own part;
// shared strings "zero", "one", "two"; style 1 bordered, 2 centred across.
std::vector<std::pair<std::string, std::string>> OneSheetParts() {
  // The parts refer to each other by name and id, so a change in one needs its partners changed.
  // The workbook's rId1 leads to worksheets/sheet1.xml, which the caller must add. Shared strings
  // are picked by index from 0, so index 2 is "two". Style 1 uses border 1, which has a thin black
  // left edge and nothing on the other sides.
  return {
      {"[Content_Types].xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
       "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
       "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
       "ContentType=\"application/xml\"/><Override PartName=\"/xl/workbook.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>"},
      {"_rels/.rels",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
       "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
       "Target=\"xl/workbook.xml\"/></Relationships>"},
      {"xl/workbook.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook "
       "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets><sheet "
       "name=\"Rows\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
       "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
       "Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" "
       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
       "Target=\"sharedStrings.xml\"/><Relationship Id=\"rId3\" "
       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
       "Target=\"styles.xml\"/></Relationships>"},
      {"xl/sharedStrings.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst "
       "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"3\" "
       "uniqueCount=\"3\"><si><t>zero</t></si><si><t>one</t></si><si><t>two</t></si></sst>"},
      {"xl/styles.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet "
       "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><fonts count=\"1\"><font><sz "
       "val=\"11\"/><name val=\"Calibri\"/></font></fonts><fills count=\"2\"><fill><patternFill "
       "patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills><borders "
       "count=\"2\"><border><left/><right/><top/><bottom/><diagonal/></border><border><left "
       "style=\"thin\"><color rgb=\"FF000000\"/></left><right/><top/><bottom/><diagonal/></border></borders>"
       "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
       "<cellXfs count=\"3\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/><xf "
       "numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"1\" xfId=\"0\" applyBorder=\"1\"/><xf numFmtId=\"0\" "
       "fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyAlignment=\"1\"><alignment "
       "horizontal=\"centerContinuous\"/></xf></cellXfs></styleSheet>"},
  };
}

// Both texts go into the XML unescaped, so the caller supplies well-formed elements and escapes
// special characters in cell text. What is passed as `after` follows sheetData and must be allowed
// there.
std::string WriteRowsWorkbook(const std::string& path, const std::string& rows, const std::string& after) {
  auto parts = OneSheetParts();
  parts.emplace_back("xl/worksheets/sheet1.xml",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                     "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
                         rows + "</sheetData>" + after + "</worksheet>");
  return WriteWorkbook(path, parts);
}

}  // namespace xlsx_test
