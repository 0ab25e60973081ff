// Package access: part lookup, bounded extraction, relationship targets and
// the package oddities and damage the fixture script makes.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstring>
#include <fstream>
#include <iterator>

#include "XlsxRelationships.h"
#include "XlsxStyles.h"
#include "XlsxTestSupport.h"
#include "XlsxUnZip.h"
#include "XmlNesting.h"
#include "ZipFiles.h"
#include "vkkrn.h"
#include "vkstatus.h"

using namespace testing;

namespace xlsx_package_test {

// A zip in memory holding one deflated part (free() the bytes); null when
// it cannot be made.
uint8_t* OnePartZip(const char* name, const std::string& bytes, uint64_t* size) {
  // The table is kept beside the writer because the finished bytes are fetched through it once the
  // writer is gone.
  ZipFileFuncs* table = nullptr;
  zipFile writer = Zip_CreateInMemory(&table);
  if (!writer) return nullptr;
  if (zipOpenNewFileInZip(writer, name, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6) != ZIP_OK) {
    zipClose(writer, nullptr);
    return nullptr;
  }
  zipWriteInFileInZip(writer, bytes.data(), static_cast<unsigned>(bytes.size()));
  zipCloseFileInZip(writer);
  zipClose(writer, nullptr);
  uint8_t* zip = nullptr;
  *size = 0;
  // This has to follow zipClose, which writes the central directory; before that the bytes are no
  // readable zip.
  Zip_TakeMemoryResult(table, &zip, size);
  return zip;
}

// The folder and target go in; folderOut, name and path are what the record must hold afterwards.
struct TargetCase {
  const char* folder;
  const char* target;
  const char* folderOut;
  const char* name;
  const char* path;
};

class XlsxTargetCases : public TestWithParam<TargetCase> {};

TEST_P(XlsxTargetCases, ResolvesToThePartPath) {
  const TargetCase& c = GetParam();
  XlsxRelationship record{};
  ASSERT_EQ(XlsxRelationship_ResolveTarget(&record, c.folder, c.target), VK_SUCCESS);
  EXPECT_STREQ(record.folder, c.folderOut) << c.folder << " + " << c.target;
  EXPECT_STREQ(record.name, c.name) << c.folder << " + " << c.target;
  EXPECT_STREQ(record.path, c.path) << c.folder << " + " << c.target;
  // The free function releases the record array as well as its strings, so the stack record is
  // first copied into a block from V_LocalAlloc. The copy is shallow: the strings belong to it
  // from here on, and the record must not be freed or read again.
  XlsxRelationships_Free(static_cast<XlsxRelationship*>(
                             [&] {
                               auto* copy = static_cast<XlsxRelationship*>(V_LocalAlloc(1, sizeof record, VK_SRC));
                               *copy = record;
                               return copy;
                             }()),
                         1);
}

// A relative target is joined to the folder and each ".." removes one level: "xl/worksheets" with
// "../drawings/drawing1.xml" becomes "xl/drawings/drawing1.xml". Levels beyond the root are
// dropped, so four ".." from "xl" still reach "docProps/core.xml". A part at the root has an empty
// folder and no leading slash in its path.
INSTANTIATE_TEST_SUITE_P(
    Table, XlsxTargetCases,
    Values(TargetCase{"", "xl/workbook.xml", "xl", "workbook.xml", "xl/workbook.xml"},
           TargetCase{"xl", "worksheets/sheet1.xml", "xl/worksheets", "sheet1.xml", "xl/worksheets/sheet1.xml"},
           TargetCase{"xl/worksheets", "../drawings/drawing1.xml", "xl/drawings", "drawing1.xml",
                      "xl/drawings/drawing1.xml"},
           TargetCase{"xl", "/xl/styles.xml", "xl", "styles.xml", "xl/styles.xml"},
           // An absolute target is taken from the package root, whatever "xl" it holds.
           TargetCase{"xl/worksheets", "/xl/media/xlogo.png", "xl/media", "xlogo.png", "xl/media/xlogo.png"},
           TargetCase{"xl/drawings", "/xl/drawings/xldrawing1.xml", "xl/drawings", "xldrawing1.xml",
                      "xl/drawings/xldrawing1.xml"},
           TargetCase{"xl", "../../../../docProps/core.xml", "docProps", "core.xml", "docProps/core.xml"},
           TargetCase{"", "book.xml", "", "book.xml", "book.xml"}));

// Holds the fixture's bytes and the directory read from them. The directory does not replace the
// bytes: each part read takes both, so the vector has to stay unchanged for the whole test.
class XlsxPackageDirectory : public Test {
 protected:
  void SetUp() override {
    std::ifstream in(xlsx_test::FixturePath("styles.xlsx"), std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(in), {});
    // A file that could not be opened leaves the vector empty, so this stops the test before the
    // directory is read.
    ASSERT_FALSE(bytes_.empty());
    ASSERT_EQ(XlsxUnZip_ReadDirectoryFromMemory(Data(), bytes_.size(), &package_), VK_SUCCESS);
  }
  // GoogleTest calls this even when SetUp stopped at a failed assertion, so the package may still
  // be all zero here.
  void TearDown() override { XlsxUnZip_FreeDirectory(&package_); }
  const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(bytes_.data()); }
  std::vector<char> bytes_;
  XlsxPackage package_{};
};

TEST_F(XlsxPackageDirectory, LooksPartsUpByName) {
  EXPECT_EQ(package_.entryCount, 15);
  EXPECT_EQ(XlsxUnZip_HasPart(&package_, "xl/workbook.xml"), 1);
  // A leading slash, capitals and backslashes do not matter to the lookup.
  EXPECT_EQ(XlsxUnZip_HasPart(&package_, "/xl/workbook.xml"), 1);
  EXPECT_EQ(XlsxUnZip_HasPart(&package_, "XL\\WORKBOOK.xml"), 1);
  EXPECT_EQ(XlsxUnZip_HasPart(&package_, "xl/missing.xml"), 0);
  uint8_t* buffer = nullptr;
  uint64_t size = 0;
  ASSERT_EQ(XlsxUnZip_ReadPart(VK_INVALID_RHANDLE, Data(), bytes_.size(), "/xl/workbook.xml", &buffer, &size,
                               &package_),
            VK_SUCCESS);
  EXPECT_GT(size, 100u);
  // One zero byte follows the part and is not counted in size; the strstr below depends on it.
  EXPECT_EQ(buffer[size], 0);
  EXPECT_NE(std::strstr(reinterpret_cast<char*>(buffer), "<sheets>"), nullptr);
  V_LocalFree(buffer, VK_SRC);
  // The buffer variable still holds the freed address, so the null check after this shows that a
  // failed read clears it.
  EXPECT_EQ(XlsxUnZip_ReadPart(VK_INVALID_RHANDLE, Data(), bytes_.size(), "nothing", &buffer, &size, &package_),
            VK_ERR_FORMAT);
  EXPECT_EQ(buffer, nullptr);
  pugi::xml_document document;
  // The directory does list this part, but with neither a file handle nor bytes there is nothing
  // to read it from, which is a different error from a missing part.
  EXPECT_EQ(XlsxUnZip_LoadXmlPart(VK_INVALID_RHANDLE, nullptr, 0, &package_, "xl/workbook.xml", &document),
            VK_ERR_FILE_OPEN);
}

TEST_F(XlsxPackageDirectory, ThePackageBudgetRefusesPartsBeyondIt) {
  // The limit is set after the directory was read, so it takes effect as parts are read. At 3000
  // bytes the workbook part still passes and the styles part is refused.
  package_.byteLimit = 3000;
  uint8_t* buffer = nullptr;
  uint64_t size = 0;
  ASSERT_EQ(XlsxUnZip_ReadPart(VK_INVALID_RHANDLE, Data(), bytes_.size(), "xl/workbook.xml", &buffer, &size,
                               &package_),
            VK_SUCCESS);
  V_LocalFree(buffer, VK_SRC);
  EXPECT_EQ(XlsxUnZip_ReadPart(VK_INVALID_RHANDLE, Data(), bytes_.size(), "xl/styles.xml", &buffer, &size, &package_),
            VK_ERR_FORMAT);
  EXPECT_EQ(buffer, nullptr);
}

TEST(XlsxPartNames, MatchIgnoringCaseAndSlashes) {
  EXPECT_EQ(XlsxUnZip_PartNamesMatch("XL\\Worksheets\\Sheet1.XML", "xl/worksheets/sheet1.xml"), 1);
  // A null name counts as an empty one.
  EXPECT_EQ(XlsxUnZip_PartNamesMatch("", nullptr), 1);
  EXPECT_EQ(XlsxUnZip_PartNamesMatch("a", nullptr), 0);
  // A name that is merely the start of the other does not match.
  EXPECT_EQ(XlsxUnZip_PartNamesMatch("a/b", "a/bc"), 0);
  // The exact entry wins over an earlier one that only matches loosely.
  char loose[] = "XL/A.XML";
  char exact[] = "xl/a.xml";
  char* names[] = {loose, exact};
  // Built by hand around arrays on the stack, so it must not be passed to XlsxUnZip_FreeDirectory.
  XlsxPackage package{};
  package.partNames = names;
  package.entryCount = 2;
  EXPECT_EQ(XlsxUnZip_HasPart(&package, "xl/a.xml"), 1);
  // This spelling equals neither entry exactly, so it can be found by the loose match alone.
  EXPECT_EQ(XlsxUnZip_HasPart(&package, "Xl/A.xml"), 1);
}

TEST(XlsxPackageParts, AnEmptyPartCannotBeRead) {
  ZipFileFuncs* table = nullptr;
  zipFile writer = Zip_CreateInMemory(&table);
  ASSERT_NE(writer, nullptr);
  // The part "e" is opened and closed with nothing written, so the directory lists it with a size
  // of zero.
  ASSERT_EQ(zipOpenNewFileInZip(writer, "e", nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6), ZIP_OK);
  zipCloseFileInZip(writer);
  ASSERT_EQ(zipOpenNewFileInZip(writer, "f", nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6), ZIP_OK);
  zipWriteInFileInZip(writer, "x", 1);
  zipCloseFileInZip(writer);
  zipClose(writer, nullptr);
  uint8_t* zip = nullptr;
  uint64_t zipSize = 0;
  Zip_TakeMemoryResult(table, &zip, &zipSize);
  XlsxPackage package{};
  ASSERT_EQ(XlsxUnZip_ReadDirectoryFromMemory(zip, zipSize, &package), VK_SUCCESS);
  uint8_t* buffer = nullptr;
  uint64_t size = 0;
  EXPECT_EQ(XlsxUnZip_ReadPart(VK_INVALID_RHANDLE, zip, zipSize, "e", &buffer, &size, &package), VK_ERR_FORMAT);
  // One byte is enough for a part to be read, so the refusal above comes from the empty part and
  // not from the zip.
  ASSERT_EQ(XlsxUnZip_ReadPart(VK_INVALID_RHANDLE, zip, zipSize, "f", &buffer, &size, &package), VK_SUCCESS);
  EXPECT_EQ(size, 1u);
  V_LocalFree(buffer, VK_SRC);
  XlsxUnZip_FreeDirectory(&package);
  // The zip bytes go back through free(), while part buffers go through V_LocalFree; the two must
  // not be mixed.
  free(zip);
}

struct InPlaceCase {
  const char* label;
  std::string bytes;
  // Flags for pugixml's parser, passed on to XlsxUnZip_LoadXmlPart.
  unsigned extraOptions;
  const char* text;  // of the `v` element, or null when the part is not XML
};

// Writes the byte order mark FF FE and then each character as its own byte followed by a zero, so
// "A" becomes 41 00. That is right for ASCII text, which is what the cases use.
std::string Utf16Le(const char* text) {
  std::string out("\xFF\xFE", 2);
  // The zero byte is built with an explicit count, because appending the literal "\0" would add
  // nothing.
  for (const char* p = text; *p; ++p) out += std::string(1, *p) + std::string(1, '\0');
  return out;
}

// A part parsed in place owns its inflated buffer: the zip and the package
// may go first; converted encodings and damaged parts free it too (ASan).
TEST(XlsxPackageParts, PartsParsedInPlaceOutliveTheirPackage) {
  // With parse_embed_pcdata the text is kept in the element itself instead of in a child node.
  // UTF-16 text has to be converted, so it cannot stay in the inflated buffer as UTF-8 text can.
  const InPlaceCase cases[] = {
      {"utf-8", "<?xml version=\"1.0\"?><c r=\"A1\"><v>12.5</v></c>", 0, "12.5"},
      {"utf-8 embedded", "<c r=\"A1\"><v>12.5</v></c>", pugi::parse_embed_pcdata, "12.5"},
      {"utf-16", Utf16Le("<c r=\"A1\"><v>7</v></c>"), 0, "7"},
      {"utf-16 embedded", Utf16Le("<c r=\"A1\"><v>7</v></c>"), pugi::parse_embed_pcdata, "7"},
      {"cut short", "<c r=\"A1\"><v>3</v><v", 0, "3"},
      {"not xml", "\x01\x02 plain bytes", 0, nullptr},
  };
  for (const InPlaceCase& c : cases) {
    uint64_t zipSize = 0;
    uint8_t* zip = OnePartZip("p.xml", c.bytes, &zipSize);
    ASSERT_NE(zip, nullptr);
    // Declared outside the inner block so that it outlives the package.
    pugi::xml_document document;
    {
      XlsxPackage package{};
      ASSERT_EQ(XlsxUnZip_ReadDirectoryFromMemory(zip, zipSize, &package), VK_SUCCESS) << c.label;
      // Success is expected for the damaged cases too: a part cut inside a tag keeps what came
      // before it, and plain bytes give a document without elements.
      EXPECT_EQ(XlsxUnZip_LoadXmlPart(VK_INVALID_RHANDLE, zip, zipSize, &package, "p.xml", &document, c.extraOptions),
                VK_SUCCESS)
          << c.label;
      XlsxUnZip_FreeDirectory(&package);
    }
    // The bytes are wiped before they are freed, so a document that still pointed into the zip
    // would show empty text instead of passing on leftover memory.
    std::memset(zip, 0, static_cast<size_t>(zipSize));
    free(zip);
    if (c.text) {
      EXPECT_STREQ(document.child("c").attribute("r").value(), "A1") << c.label;
      // child_value() finds the text whether it is embedded in the element or held in a child
      // node, so one check serves both kinds of case.
      EXPECT_STREQ(document.child("c").child("v").child_value(), c.text) << c.label;
    } else {
      EXPECT_FALSE(document.child("c")) << c.label;
    }
  }
}

// Parts are walked and pruned node by node, so nesting past the bound is
// refused as the part is parsed (200,000 levels once overflowed the stack
// when the rows were dropped); the bound itself still reads.
TEST(XlsxPackageParts, NestingPastTheBoundIsRefused) {
  // The depth counts elements from the root down to "v": a depth of 3 gives two "x" levels around
  // it.
  struct NestingCase {
    int32_t depth;
    int status;
  };
  for (const NestingCase& c : {NestingCase{kXmlMaxPartNesting - 2, VK_SUCCESS}, NestingCase{kXmlMaxPartNesting, VK_ERR_FORMAT},
                               NestingCase{200000, VK_ERR_FORMAT}}) {
    std::string xml;
    for (int32_t i = 1; i < c.depth; ++i) xml += "<x>";
    xml += "<v>1</v>";
    for (int32_t i = 1; i < c.depth; ++i) xml += "</x>";
    uint64_t zipSize = 0;
    uint8_t* zip = OnePartZip("p.xml", xml, &zipSize);
    ASSERT_NE(zip, nullptr);
    XlsxPackage package{};
    ASSERT_EQ(XlsxUnZip_ReadDirectoryFromMemory(zip, zipSize, &package), VK_SUCCESS);
    pugi::xml_document document;
    EXPECT_EQ(XlsxUnZip_LoadXmlPart(VK_INVALID_RHANDLE, zip, zipSize, &package, "p.xml", &document), c.status)
        << c.depth;
    // A refused part must leave the document empty, not holding the levels read so far.
    EXPECT_EQ(static_cast<bool>(document.first_child()), c.status == VK_SUCCESS) << c.depth;
    XlsxUnZip_FreeDirectory(&package);
    free(zip);
  }
  // Whole workbooks (make_xlsx_extent_seeds.py): a cell nested within the
  // bound opens, one past it is refused.
  xlsx_test::LoadedFixture past("nesting_past_bound.xlsx");
  // Either step may refuse the workbook: the open status counts if opening failed, and otherwise
  // the load status.
  EXPECT_EQ(past.openStatus == VK_SUCCESS ? past.loadStatus : past.openStatus, VK_ERR_FORMAT);
  xlsx_test::LoadedFixture loaded("nesting_at_bound.xlsx");
  EXPECT_EQ(loaded.openStatus, VK_SUCCESS);
  EXPECT_EQ(loaded.loadStatus, VK_SUCCESS);
}

TEST(XlsxPackageOddities, CapitalsBackSlashesAndOtherIdsOpen) {
  // Each package spells its part names or relationships differently, yet must open as the same
  // seven sheets with theme and styles found.
  for (const char* name : {"capitals.xlsx", "backslash_rels.xlsx", "d3p1.xlsx", "absolute.xlsx"}) {
    xlsx_test::OpenedWorkbook opened(xlsx_test::FixturePath(name));
    ASSERT_EQ(opened.status(), VK_SUCCESS) << name;
    // Fatal on purpose, since sheets[6] is read below.
    ASSERT_EQ(opened.workbook().sheetCount, 7) << name;
    EXPECT_STREQ(opened.workbook().sheets[0].name, "Fonts") << name;
    EXPECT_STREQ(opened.workbook().sheets[6].name, "Last") << name;
    EXPECT_NE(opened.workbook().package->themeXml, nullptr) << name;
    EXPECT_GT(opened.workbook().styles->fontCount, 5) << name;
  }
}

TEST(XlsxPackageOddities, AbsoluteDrawingTargetIsFound) {
  xlsx_test::OpenedWorkbook opened(xlsx_test::FixturePath("absolute.xlsx"));
  ASSERT_EQ(opened.status(), VK_SUCCESS);
  const XlsxSheet& sheet = opened.workbook().sheets[0];
  ASSERT_NE(sheet.drawingPart.path, nullptr);
  EXPECT_STREQ(sheet.drawingPart.path, "xl/drawings/xldrawing1.xml");
  ASSERT_NE(sheet.drawingXml, nullptr);
  // pugixml does not resolve namespaces, so the prefix is compared as part of the element's name.
  EXPECT_TRUE(sheet.drawingXml->child("xdr:wsDr"));
}

TEST(XlsxPackageOddities, HiddenSheetsCountOnlyWhenIncluded) {
  // The 0 leaves hidden sheets out, so "Last" is at index 4 here, while it is at 6 in the
  // seven-sheet packages above.
  xlsx_test::OpenedWorkbook visible(xlsx_test::FixturePath("styles.xlsx"), 0);
  ASSERT_EQ(visible.status(), VK_SUCCESS);
  ASSERT_EQ(visible.workbook().sheetCount, 5);
  EXPECT_STREQ(visible.workbook().sheets[4].name, "Last");  // names keep their places past hidden ones
  // Leaving out the hidden sheets leaves none here, and a workbook with no sheet to show is
  // refused; the same file opens once they are included.
  xlsx_test::OpenedWorkbook hidden(xlsx_test::FixturePath("allhidden.xlsx"), 0);
  EXPECT_EQ(hidden.status(), VK_ERR_FORMAT);
  xlsx_test::OpenedWorkbook included(xlsx_test::FixturePath("allhidden.xlsx"), 1);
  EXPECT_EQ(included.status(), VK_SUCCESS);
}

// Relationships to a drawing, VML, comments and shared strings that the zip
// does not hold (make_xlsx_fixtures.py): the parts count as empty and every
// sheet loads as it does without them.
TEST(XlsxPackageOddities, RelationshipsToMissingPartsOpenAsEmpty) {
  xlsx_test::LoadedFixture plain("styles.xlsx");
  xlsx_test::LoadedFixture missing("missing_parts.xlsx");
  ASSERT_EQ(plain.openStatus, VK_SUCCESS);
  ASSERT_EQ(plain.loadStatus, VK_SUCCESS);
  ASSERT_EQ(missing.openStatus, VK_SUCCESS);
  ASSERT_EQ(missing.loadStatus, VK_SUCCESS);
  // The loop indexes both workbooks by the plain one's count, so a difference has to end the test
  // here.
  ASSERT_EQ(missing.workbook.sheetCount, plain.workbook.sheetCount);
  for (int32_t s = 0; s < plain.workbook.sheetCount; ++s) {
    EXPECT_STREQ(missing.workbook.sheets[s].name, plain.workbook.sheets[s].name) << s;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(missing.workbook.sheets[s].usedRange[k], plain.workbook.sheets[s].usedRange[k]) << s;
    EXPECT_EQ(missing.workbook.sheets[s].textExtent, plain.workbook.sheets[s].textExtent) << s;
  }
  const pugi::xml_document* drawing = missing.workbook.sheets[0].drawingXml;
  // Either no document or one without a root counts as an empty drawing.
  EXPECT_TRUE(!drawing || !drawing->first_child());
}

struct DamageCase {
  const char* fixture;
  int status;
};

class XlsxDamagedPackages : public TestWithParam<DamageCase> {};

TEST_P(XlsxDamagedPackages, FailCleanly) {
  // Counted before the inner block and compared after it, when the workbook has been destroyed, so
  // whatever a failed open leaves behind shows as a difference.
  const int64_t before = xlsx_test::LiveResources();
  {
    xlsx_test::OpenedWorkbook opened(xlsx_test::FixturePath(GetParam().fixture));
    // Using 0 as the marker relies on VK_SUCCESS being another value: the rows that expect
    // VK_SUCCESS have to reach the else branch.
    if (GetParam().status == 0) {
      EXPECT_LT(opened.status(), 0) << GetParam().fixture;
    } else {
      EXPECT_EQ(opened.status(), GetParam().status) << GetParam().fixture;
    }
  }
  EXPECT_EQ(xlsx_test::LiveResources(), before) << GetParam().fixture;
}

// Status 0: any negative status.
INSTANTIATE_TEST_SUITE_P(Table, XlsxDamagedPackages,
                         Values(DamageCase{"truncated.xlsx", VK_ERR_FORMAT}, DamageCase{"damaged.xlsx", 0},
                                DamageCase{"encrypted_entry.xlsx", VK_ERR_FORMAT},
                                DamageCase{"declares_4gb.xlsx", VK_ERR_FORMAT},
                                DamageCase{"duplicate_names.xlsx", 0}, DamageCase{"many_rels.xlsx", VK_SUCCESS},
                                // Its "../" chains resolve at the root, where the styles
                                // and theme are not: parts taken as empty.
                                DamageCase{"dotdot_rels.xlsx", VK_SUCCESS}, DamageCase{"no_root.xlsx", VK_ERR_FORMAT},
                                DamageCase{"no_rels.xlsx", VK_ERR_FORMAT},
                                DamageCase{"hostile_counts.xlsx", VK_SUCCESS},
                                DamageCase{"binary_workbook.xlsb", VK_ERR_FORMAT}));

}  // namespace xlsx_package_test

namespace xlsx_package_test {

// A worksheet's rows wait as text unless the part holds something a plain
// search for its rows could misread; then the part is parsed whole.
TEST(XlsxPackageParts, SheetRowsWaitUnparsedUnlessThePartCouldHideThem) {
  const std::string rows = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\"><v>2</v></c></row>";
  // The split flag says whether the rows are expected back as text, outside the document.
  struct SplitCase {
    const char* label;
    std::string xml;
    bool split;
  };
  const std::string tail = "<mergeCells count=\"1\"><mergeCell ref=\"A1:B1\"/></mergeCells></worksheet>";
  // Each case marked false has one thing that a search for tags could trip over: a row tag inside
  // a comment or CDATA, another declared encoding, an attribute on sheetData, or a second
  // sheetData.
  const SplitCase cases[] = {
      {"plain", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet><sheetData>" + rows + "</sheetData>" + tail, true},
      {"a comment", "<worksheet><!-- <row> --><sheetData>" + rows + "</sheetData>" + tail, false},
      {"CDATA", "<worksheet><sheetData>" + rows + "</sheetData><x><![CDATA[</row>]]></x>" + tail, false},
      {"latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><worksheet><sheetData>" + rows + "</sheetData>" + tail,
       false},
      {"attributes", "<worksheet><sheetData a=\"1\">" + rows + "</sheetData>" + tail, false},
      {"twice", "<worksheet><sheetData>" + rows + "</sheetData><sheetData/>" + tail, false},
  };
  for (const SplitCase& c : cases) {
    uint64_t zipSize = 0;
    uint8_t* zip = OnePartZip("s.xml", c.xml, &zipSize);
    ASSERT_NE(zip, nullptr);
    XlsxPackage package{};
    ASSERT_EQ(XlsxUnZip_ReadDirectoryFromMemory(zip, zipSize, &package), VK_SUCCESS) << c.label;
    pugi::xml_document document;
    // Stays null when the part was parsed whole. Otherwise it is a buffer the caller must release
    // with V_LocalFree, and offset and length mark the rows inside it.
    uint8_t* text = nullptr;
    uint64_t offset = 0, length = 0;
    ASSERT_EQ(XlsxUnZip_LoadSheetPart(VK_INVALID_RHANDLE, zip, zipSize, &package, "s.xml", &document,
                                      pugi::parse_embed_pcdata, &text, &offset, &length),
              VK_SUCCESS)
        << c.label;
    const pugi::xml_node sheetData = document.child("worksheet").child("sheetData");
    // What follows the rows must be in the document on both routes.
    EXPECT_STREQ(document.child("worksheet").child("mergeCells").child("mergeCell").attribute("ref").value(), "A1:B1")
        << c.label;
    EXPECT_EQ(text != nullptr, c.split) << c.label;
    if (text) {
      // On the split route sheetData remains as an empty element, so its rows are not seen twice.
      EXPECT_FALSE(sheetData.first_child()) << c.label;
      ASSERT_EQ(length, rows.size()) << c.label;
      EXPECT_EQ(std::string(reinterpret_cast<char*>(text + offset), length), rows) << c.label;
      // Batches end after a row: the first "</row>" past the wanted size.
      EXPECT_EQ(XlsxUnZip_RowBatchEnd(text, offset, offset + length, 3), offset + rows.find("</row>") + 6) << c.label;
      // The first row is 39 characters long and both together 78. A wanted size of 3 therefore
      // ends the batch at offset + 39, and one larger than the text ends it at offset + 78.
      EXPECT_EQ(XlsxUnZip_RowBatchEnd(text, offset, offset + length, 1 << 20), offset + length) << c.label;
      pugi::xml_document batch;
      int32_t complete = 0;
      // The rows have no common root element, so they become siblings directly under the batch
      // document.
      ASSERT_EQ(XlsxUnZip_ParseRows(text + offset, length, pugi::parse_embed_pcdata, &batch, &complete), VK_SUCCESS);
      EXPECT_EQ(complete, 1);
      EXPECT_STREQ(batch.child("row").next_sibling("row").child("c").child("v").child_value(), "2") << c.label;
      V_LocalFree(text, VK_SRC);
    } else {
      // Parsed whole, the rows are ordinary children of sheetData.
      EXPECT_STREQ(sheetData.child("row").child("c").child("v").child_value(), "1") << c.label;
    }
    XlsxUnZip_FreeDirectory(&package);
    free(zip);
  }
}

// A batch of rows lies two levels below its part's root: the part's bound
// holds for it as for the whole part, and a damaged batch keeps its start.
TEST(XlsxPackageParts, RowBatchesKeepThePartsNestingBound) {
  struct BatchCase {
    int32_t depth;  // of the deepest element in the whole part
    int status;
  };
  // The worksheet and sheetData are levels 1 and 2 and the row is level 3, hence the loops that
  // start at 3: a depth of 5 adds two "x" levels. The second case is refused although the batch
  // alone has just kXmlMaxPartNesting - 1 levels.
  for (const BatchCase& c : {BatchCase{kXmlMaxPartNesting, VK_SUCCESS}, BatchCase{kXmlMaxPartNesting + 1, VK_ERR_FORMAT}}) {
    std::string xml = "<row>";
    for (int32_t i = 3; i < c.depth; ++i) xml += "<x>";
    for (int32_t i = 3; i < c.depth; ++i) xml += "</x>";
    xml += "</row>";
    pugi::xml_document batch;
    int32_t complete = 0;
    EXPECT_EQ(XlsxUnZip_ParseRows(reinterpret_cast<uint8_t*>(&xml[0]), xml.size(), 0, &batch, &complete), c.status)
        << c.depth;
  }
  std::string cut = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c";
  pugi::xml_document batch;
  // Starts as 1, so the 0 expected below has to come from the call.
  int32_t complete = 1;
  // A cut batch is still a success; the complete flag is what tells the caller that the rows end
  // early.
  EXPECT_EQ(XlsxUnZip_ParseRows(reinterpret_cast<uint8_t*>(&cut[0]), cut.size(), 0, &batch, &complete), VK_SUCCESS);
  EXPECT_EQ(complete, 0);
  EXPECT_STREQ(batch.child("row").attribute("r").value(), "1");
}

// A batch whose tree runs out of memory fails as such: it is no cut sheet
// whose rows end there.
TEST(XlsxPackageParts, RowBatchOutOfMemoryIsNoCutSheet) {
  std::string rows;
  for (int r = 1; r <= 20000; ++r) rows += "<row r=\"" + std::to_string(r) + "\"><c><v>1</v></c></row>";
  pugi::xml_document batch;
  int32_t complete = 1;
  // Leaves 64 KiB above what is in use now, far too little for a tree of 20,000 rows.
  V_SetMemoryLimit(V_GetMemoryInUse() + (64 << 10));
  const int status = XlsxUnZip_ParseRows(reinterpret_cast<uint8_t*>(&rows[0]), rows.size(), 0, &batch, &complete);
  // A limit of 0 lifts it again. This comes before the check so that later tests are not run under
  // the limit.
  V_SetMemoryLimit(0);
  EXPECT_EQ(status, VK_ERR_NO_MEMORY);
}

// A package of one part, read from memory.
struct OnePartPackage {
  // Must stay declared before zip: members are initialised in this order, and OnePartZip writes
  // the size while zip is being set. Declared after it, this initialiser would put the size back
  // to 0.
  uint64_t zipSize = 0;
  uint8_t* zip = nullptr;
  XlsxPackage package{};
  // Starts as a failure, so a zip that could not be made is reported like an unreadable one.
  int status = VK_ERR_FORMAT;
  OnePartPackage(const char* name, const std::string& bytes) : zip(OnePartZip(name, bytes, &zipSize)) {
    if (zip) status = XlsxUnZip_ReadDirectoryFromMemory(zip, zipSize, &package);
  }
  // Runs after a failed construction step as well, with a zeroed package or a null zip. The struct
  // owns both, so it must not be copied.
  ~OnePartPackage() {
    XlsxUnZip_FreeDirectory(&package);
    free(zip);
  }
};

// A whole part, or the rest of a sheet beside its rows, whose tree runs out
// of memory fails as such instead of reading as a cut or empty part.
TEST(XlsxPackageParts, PartsOutOfMemoryAreNoCutParts) {
  std::string cells, merges;
  for (int r = 1; r <= 20000; ++r) {
    cells += "<c r=\"A" + std::to_string(r) + "\"><v>1</v></c>";
    merges += "<mergeCell ref=\"A" + std::to_string(r) + ":B" + std::to_string(r) + "\"/>";
  }
  struct OutOfMemoryCase {
    const char* label;
    std::string xml;
    bool sheet;
  };
  // The comment in the second case forces the sheet to be parsed whole; the third takes the split
  // route, where the merges alone are enough to exhaust the memory.
  const OutOfMemoryCase cases[] = {
      {"whole part", "<sst>" + cells + "</sst>", false},
      {"sheet parsed whole", "<worksheet><!-- --><sheetData/>" + merges + "</worksheet>", true},
      {"rest of a sheet", "<worksheet><sheetData><row r=\"1\"/></sheetData>" + merges + "</worksheet>", true},
  };
  for (const OutOfMemoryCase& c : cases) {
    OnePartPackage zip("p.xml", c.xml);
    ASSERT_EQ(zip.status, VK_SUCCESS) << c.label;
    pugi::xml_document document;
    uint8_t* rows = nullptr;
    // Run twice on the same part, first under the limit and then without it, so the limit is the
    // sole difference between the two results.
    auto load = [&]() {
      uint64_t offset = 0, length = 0;
      return c.sheet ? XlsxUnZip_LoadSheetPart(VK_INVALID_RHANDLE, zip.zip, zip.zipSize, &zip.package, "p.xml",
                                               &document, 0, &rows, &offset, &length)
                     : XlsxUnZip_LoadXmlPart(VK_INVALID_RHANDLE, zip.zip, zip.zipSize, &zip.package, "p.xml",
                                             &document);
    };
    // Room for the inflated part and a little more, not for its tree.
    V_SetMemoryLimit(V_GetMemoryInUse() + c.xml.size() + (256 << 10));
    const int status = load();
    V_SetMemoryLimit(0);
    EXPECT_EQ(status, VK_ERR_NO_MEMORY) << c.label;
    // A failed load leaves the caller nothing to free and no partial tree.
    EXPECT_EQ(rows, nullptr) << c.label;
    EXPECT_FALSE(document.first_child()) << c.label;
    // With memory the same part reads whole.
    EXPECT_EQ(load(), VK_SUCCESS) << c.label;
    const pugi::xml_node root = document.first_child();
    // The sheets have sheetData beside their 20,000 merges, hence 20001. The comment in the second
    // case adds nothing, as pugixml drops comments unless asked to keep them.
    EXPECT_EQ(std::distance(root.begin(), root.end()), c.sheet ? 20001 : 20000) << c.label;
    // Set for the split sheet alone; the other two cases leave it null.
    if (rows) V_LocalFree(rows, VK_SRC);
  }
}

}  // namespace xlsx_package_test
