// JSON import: lenient reading, the whole and segmented forms, bad input
// (invalid JSON, wrong types, missing members, deep nesting, huge counts) and
// the parser memory a thread keeps between imports.
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "DocCoreTestSupport.h"
#include "VKDocCoreJsonReader.h"

namespace {

// The tests build JSON text, import it through a file and read the document back by member name.
// They share these status values: 1 is success, -9 is text the parser refuses, 0 is well-formed
// text whose content is refused, -13 is a null argument, -14 is a file that cannot be opened, and
// -1860 means that what was asked for is not there. Attribute keys of the text are read back with
// a leading underscore, so key "n" becomes "_n".
class JsonImport : public DocCoreTest {
 protected:
  // Takes the text as a std::string, so bytes after an embedded zero reach the file as well. The
  // file is removed before the status is returned, whether or not the import succeeded. The name
  // is the same on each call, so tests that import from several threads need paths of their own.
  int Import(const std::string& text, Handle* out) {
    std::string path = TempPath("import.json");
    WriteFile(path, text);
    int status = V_DCE_ImportJSON(path.c_str(), out->out());
    unlink(path.c_str());
    return status;
  }
  // The first block of the first section's content.
  Handle FirstBlock(DocCoreHandle doc) {
    // Uses EXPECT and not ASSERT because a fatal assertion returns without a value and so compiles
    // only in a void function. After a failed step the walk therefore goes on with whatever the
    // handle holds.
    Handle section, content, it, block;
    EXPECT_EQ(V_DCE_GetSection(doc, 0, section.out()), 1);
    EXPECT_EQ(V_DC_GetELEMENT(section, "content", content.out()), 1);
    EXPECT_EQ(V_DC_IterateElementChildren(content, it.out()), 1);
    EXPECT_EQ(V_DC_GetElementChild(it, block.out()), 1);
    // The block is used by callers after the section, content and iterator handles of this
    // function are gone.
    return block;
  }
  // Wraps the block as the only content of a section with id "1". The argument is pasted in as raw
  // JSON, so it must be a complete value with its own quoting. Everything around it is
  // well-formed, which puts any failure down to the block.
  static std::string InBlock(const std::string& block) {
    return R"({"version":"1.0","main":[{"type":1,"blockType":1,"attributes":[],"marginals":[],"content":[)" + block +
           R"(],"id":"1"}],"lists":[]})";
  }
};

TEST_F(JsonImport, StatusOfTheTextAsAWhole) {
  Handle doc;
  EXPECT_EQ(Import("", &doc), -9);
  EXPECT_EQ(Import("{} x", &doc), -9);
  EXPECT_EQ(Import("{\"a\":1,}", &doc), -9);
  EXPECT_EQ(Import("/* c */ {}", &doc), -9);
  EXPECT_EQ(Import("{\"version\":\"\xFF\"}", &doc), -9) << "JSON text is UTF-8";
  // The length 10 counts "{}", the zero byte and the seven letters after it. Without it the string
  // would be built only up to the zero and the case would not be tested.
  EXPECT_EQ(Import(std::string("{}\0garbage", 10), &doc), 1);
  // A root that is not an object still imports: the version reads as an empty string and both
  // collections exist with no entries.
  EXPECT_EQ(Import("[]", &doc), 1);
  EXPECT_EQ(GetString(doc, "version"), "");
  EXPECT_EQ(CollectionSize(doc, "main"), 0u);
  EXPECT_EQ(CollectionSize(doc, "lists"), 0u);
  // A null path and a null result pointer both give -13, apart from the -14 of a path that cannot
  // be opened.
  EXPECT_EQ(V_DCE_ImportJSON(nullptr, doc.out()), -13);
  EXPECT_EQ(V_DCE_ImportJSON("x", nullptr), -13);
  EXPECT_EQ(V_DCE_ImportJSON("/nonexistent-dir/none.json", doc.out()), -14);
  // The handle held a document from the imports above, so this shows that a failed call leaves it
  // null and not at the old document.
  EXPECT_EQ(doc.get(), nullptr);
}

TEST_F(JsonImport, DeepNestingIsRefusedWithoutExhaustingTheStack) {
  Handle doc;
  // The limit is on how many containers surround a value: 200 are accepted, 201 are not. An empty
  // array at depth 201 has 200 around it and passes.
  std::string ok = std::string(201, '[') + std::string(201, ']');
  EXPECT_EQ(Import(ok, &doc), 1) << "201 empty arrays: the innermost is inside 200";
  // The number 1 now sits inside 201 arrays, one more than allowed, although the brackets are the
  // same as in the accepted text.
  std::string tooDeep = std::string(201, '[') + "1" + std::string(201, ']');
  EXPECT_EQ(Import(tooDeep, &doc), -9);
  // A million open brackets, and below them 100000 open objects, are never closed, so -9 is due in
  // any case. What counts is that the call returns at all: a reader that recursed once per level
  // could run out of stack first.
  std::string hostile(1000000, '[');
  EXPECT_EQ(Import(hostile, &doc), -9);
  std::string objects;
  for (int i = 0; i < 100000; ++i) objects += "{\"a\":";
  EXPECT_EQ(Import(objects, &doc), -9);
}

TEST_F(JsonImport, SegmentedForms) {
  Handle doc;
  // A "segments" array selects the segmented form even when it is empty. The document then has its
  // default text properties but neither version nor main, because no segment supplied them.
  ASSERT_EQ(Import(R"({"segments":[]})", &doc), 1);
  EXPECT_EQ(GetString(doc, "version"), "<absent>");
  Handle props;
  EXPECT_EQ(V_DC_GetELEMENT(doc, "defaultTextProps", props.out()), 1);
  std::string path = TempPath("nomain.json");
  // Export needs the main member, and with none it reports -1860. The unlink that follows covers
  // the case that a file was created before the failure.
  EXPECT_EQ(V_DCE_ExportJSON(doc, path.c_str()), -1860);
  unlink(path.c_str());

  // A null "segments" counts as not being there, so the members beside it are read as in the whole
  // form.
  ASSERT_EQ(Import(R"({"segments":null,"version":"v9","main":[]})", &doc), 1);
  EXPECT_EQ(GetString(doc, "version"), "v9");
  // A number is not null, so it still selects the segmented form. It yields no segments, and the
  // version next to it is not read.
  ASSERT_EQ(Import(R"({"segments":5,"version":"v9"})", &doc), 1);
  EXPECT_EQ(GetString(doc, "version"), "<absent>");

  // The first segment is valid and the second has a marginal with position 5. One bad segment
  // fails the whole import with 0, and no partly joined document is handed out.
  const std::string badMarginal =
      R"({"segments":[{"version":"1.0","main":[{"type":1,"blockType":1,"marginals":[{"type":0,"position":0}],"content":[]}],"lists":[]},)"
      R"({"main":[{"type":1,"blockType":1,"marginals":[{"type":0,"position":5}],"content":[]}],"lists":[]}]})";
  EXPECT_EQ(Import(badMarginal, &doc), 0);
  EXPECT_EQ(doc.get(), nullptr);

  // The second segment carries on the section of the first. Main keeps 1 section, whose content is
  // 1 + 1 = 2 blocks, and the lists "7" and "9" add up to 2. The header at type 0, position 0 is
  // empty in the first segment and gains list "8" and one block from the second, so marginals are
  // joined too and not taken from the first segment alone.
  const std::string twoSegments =
      R"({"segments":[{"segmentBegin":"0","version":"1.0","main":[{"type":1,"blockType":1,"attributes":[],)"
      R"("marginals":[{"type":0,"position":0,"lists":[],"content":[]}],"content":[{"type":1,"blockType":3}],"id":"1"}],)"
      R"("lists":[{"id":"7","levels":[]}],"segmentEnd":"0"},{"segmentBegin":"1","main":[{"type":1,"blockType":1,)"
      R"("marginals":[{"type":0,"position":0,"lists":[{"id":"8"}],"content":[{"type":1,"blockType":4}]}],)"
      R"("content":[{"type":1,"blockType":0,"content":[{"type":0,"text":"x"}]}]}],"lists":[{"id":"9"}],"segmentEnd":"1"}]})";
  ASSERT_EQ(Import(twoSegments, &doc), 1);
  Handle section, header;
  ASSERT_EQ(V_DCE_GetSection(doc, 0, section.out()), 1);
  EXPECT_EQ(CollectionSize(doc, "main"), 1u);
  EXPECT_EQ(CollectionSize(section, "content"), 2u);
  EXPECT_EQ(CollectionSize(doc, "lists"), 2u);
  ASSERT_EQ(V_DCE_GetMarginal(doc, section, 0, 0, header.out()), 1);
  EXPECT_EQ(CollectionSize(header, "lists"), 1u);
  EXPECT_EQ(CollectionSize(header, "content"), 1u);
}

TEST_F(JsonImport, LenientMembersAndElementShapes) {
  Handle doc;
  // Member order, spaces, unknown members, duplicates (last wins), reals and strings as integers.
  const std::string text =
      "{ \"lists\" : [ ] ,\n \"main\" : [ { \"id\":\"s\", \"extra\":{\"deep\":[1,2]}, \"blockType\" : 1, \"type\":1,"
      " \"content\":[{\"blockType\":2,\"rows\":3.9,\"columns\":\"2\",\"id\":\"t\",\"cells\":[{\"point\":{\"row\":0,"
      "\"column\":0},\"linkPoint\":null,\"colSpan\":1,\"rowSpan\":1,\"status\":0,\"status\":1}]}]} ],"
      " \"version\" : \"a\", \"version\":\"b\" }";
  ASSERT_EQ(Import(text, &doc), 1);
  EXPECT_EQ(GetString(doc, "version"), "b");
  Handle table = FirstBlock(doc);
  // The start value 9 differs from each expected result, so a getter that reported success without
  // writing would be noticed.
  uint32_t rows = 9, columns = 9, status = 9;
  EXPECT_EQ(V_DC_GetUINT32(table, "rows", &rows), 1);
  // The real 3.9 is cut towards zero, giving 3.
  EXPECT_EQ(rows, 3u);
  EXPECT_EQ(V_DC_GetUINT32(table, "columns", &columns), 1);
  // The string "2" is not converted to a number: a string where an integer member is expected
  // reads as 0.
  EXPECT_EQ(columns, 0u);
  Handle cell, missing;
  ASSERT_EQ(V_DCE_GetTableCell(doc, table, 0, 0, cell.out()), -1860) << "columns 0: no cell is in the grid";
  // The grid is worked out from the table's current members, so correcting the column count after
  // the import makes the cell at 0,0 reachable. With 3 rows and 2 columns there is room for six
  // cells but only one was read, hence the -1860 for 1,1 below.
  ASSERT_EQ(V_DC_SetUINT32(table, "columns", 2), 1);
  ASSERT_EQ(V_DCE_GetTableCell(doc, table, 0, 0, cell.out()), 1);
  EXPECT_EQ(V_DCE_GetTableCell(doc, table, 1, 1, missing.out()), -1860) << "fewer cells than rows x columns";
  EXPECT_EQ(V_DC_GetUINT32(cell, "status", &status), 1);
  // The cell has "status" twice, 0 and then 1, and the later one is kept.
  EXPECT_EQ(status, 1u);
  int32_t link[2];
  // A null linkPoint leaves the member out altogether; it is not stored as a point of zeros.
  EXPECT_EQ(V_DC_GetPOINT(cell, "linkPoint", link), -1860);
  double width = 0;
  EXPECT_EQ(V_DC_GetDOUBLE(cell, "_width", &width), -1860) << "no creation defaults are added";

  // Page break with attributes only; paragraph without its odd inline items.
  ASSERT_EQ(Import(InBlock(R"({"type":1,"blockType":3,"attributes":[{"type":"uint32","value":"5","key":"n"}],"content":[1]})"),
                   &doc),
            1);
  Handle brk = FirstBlock(doc);
  uint32_t n = 0;
  EXPECT_EQ(V_DC_GetUINT32(brk, "_n", &n), 1);
  EXPECT_EQ(n, 5u);
  Handle none;
  // The text gave this block a content array, but for blockType 3 it is not read, so the member
  // does not exist.
  EXPECT_EQ(V_DC_GetELEMENT(brk, "content", none.out()), -1860);

  ASSERT_EQ(Import(InBlock(R"({"type":1,"content":[{"type":1},{"type":0,"text":"kept"},{"type":2,"objectType":1},"junk"]})"),
                   &doc),
            1);
  Handle paragraph = FirstBlock(doc);
  // Of the four items, {"type":1} is dropped. The text, the object of type 2 and the string "junk"
  // remain, the last one as a run without content.
  EXPECT_EQ(CollectionSize(paragraph, "content"), 3u) << "type 1 is left out; a non-object reads as an empty run";
  EXPECT_EQ(GetString(paragraph, "listId"), "");
  uint32_t blockType = 9;
  EXPECT_EQ(V_DC_GetUINT32(paragraph, "blockType", &blockType), 1);
  EXPECT_EQ(blockType, 0u) << "a missing blockType reads as a paragraph";

  // Wrong kinds read as empty.
  ASSERT_EQ(Import(R"({"version":5,"main":{"a":1},"lists":"x"})", &doc), 1);
  // The number 5 is not turned into the text "5", and an object in place of the main array gives
  // an empty collection. Neither makes the import fail.
  EXPECT_EQ(GetString(doc, "version"), "");
  EXPECT_EQ(CollectionSize(doc, "main"), 0u);
}

// One attribute as raw JSON and what it must become. The part of check before the colon picks the
// getter, the part after it is compared with the value as text. The word "absent" means that the
// import succeeds but the attribute is skipped.
struct TripleCase {
  const char* triple;
  int status;
  const char* check;  // expected value as text, or "" when nothing is checked
};

// A value that cannot be converted and a type that is not known are treated differently: the first
// fails the import with 0, the second only loses that attribute.
TEST_F(JsonImport, AttributeTriples) {
  // Integers are read from the leading digits after optional space, so "12abc" gives 12, and are
  // then cut to their width: 4294967297 is 2^32 + 1 and gives 1. No digits, or more than 64 bits
  // can hold, is a failure. Only the exact text "true" is true. A string under a color key becomes
  // a color whatever the case of the key: "#102030" gives alpha 255 and 16, 32, 48, the empty
  // string gives four zeros, and "Arial" fails. The types "color" and "blob", or none, are
  // skipped.
  const TripleCase kCases[] = {
      {R"({"type":"uint64","value":"18446744073709551615","key":"v"})", 1, "u64:18446744073709551615"},
      {R"({"type":"int64","value":"-5000000000","key":"v"})", 1, "i64:-5000000000"},
      {R"({"type":"uint32","value":"12abc","key":"v"})", 1, "u32:12"},
      {R"({"type":"uint32","value":" 7","key":"v"})", 1, "u32:7"},
      {R"({"type":"uint32","value":"4294967297","key":"v"})", 1, "u32:1"},
      {R"({"type":"boolean","value":"true","key":"v"})", 1, "bool:1"},
      {R"({"type":"boolean","value":"TRUE","key":"v"})", 1, "bool:0"},
      {R"({"type":"double","value":"0.16","key":"v"})", 1, "dbl:0.16"},
      {R"({"type":"string","value":"Arial","key":"v"})", 1, "str:Arial"},
      {R"({"type":"string","value":"","key":"highlightColor"})", 1, "color:0,0,0,0"},
      {R"({"type":"string","value":"#102030","key":"BgCoLoR"})", 1, "color:255,16,32,48"},
      {R"({"type":"string","value":"Arial","key":"textColor"})", 0, ""},
      {R"({"type":"uint32","value":"","key":"v"})", 0, ""},
      {R"({"type":"int32","value":"99999999999999999999","key":"v"})", 0, ""},
      {R"({"type":"color","value":"red","key":"v"})", 1, "absent"},
      {R"({"type":"blob","value":"AA==","key":"v"})", 1, "absent"},
      {R"({"value":"1","key":"v"})", 1, "absent"},
      {R"({"type":"uint32","value":"3"})", 1, "u32key_:3"},
  };
  for (const TripleCase& c : kCases) {
    Handle doc;
    // A second attribute, "after", follows the tested one. Reading it back below proves that a
    // skipped attribute does not stop the rest of the array from being read.
    const std::string block =
        std::string(R"({"type":1,"blockType":3,"attributes":[)") + c.triple + R"(,{"type":"uint32","value":"1","key":"after"}]})";
    ASSERT_EQ(Import(InBlock(block), &doc), c.status) << c.triple;
    if (c.status != 1) continue;
    Handle b = FirstBlock(doc);
    std::string check = c.check;
    // Picks the stored name for the case: the spelling of the key is kept, so it is "_BgCoLoR" and
    // not a lower-case form. rfind with position 0 is a test for a prefix, since it can match only
    // at the start.
    const char* key = check.rfind("color:", 0) == 0 && std::string(c.triple).find("BgCoLoR") != std::string::npos
                          ? "_BgCoLoR"
                          : std::string(c.triple).find("highlightColor") != std::string::npos ? "_highlightColor"
                                                                                               : "_v";
    uint32_t after = 0;
    EXPECT_EQ(V_DC_GetUINT32(b, "_after", &after), 1) << c.triple;
    if (check == "absent") {
      int32_t type = 0;
      EXPECT_EQ(V_DC_GetAttributeType(b, "_v", &type), -1860) << c.triple;
    } else if (check.rfind("u64:", 0) == 0) {
      uint64_t v = 0;
      EXPECT_EQ(V_DC_GetUINT64(b, key, &v), 1);
      EXPECT_EQ(std::to_string(v), check.substr(4));
    } else if (check.rfind("i64:", 0) == 0) {
      int64_t v = 0;
      EXPECT_EQ(V_DC_GetINT64(b, key, &v), 1);
      EXPECT_EQ(std::to_string(v), check.substr(4));
    } else if (check.rfind("u32:", 0) == 0) {
      uint32_t v = 0;
      EXPECT_EQ(V_DC_GetUINT32(b, key, &v), 1) << c.triple;
      EXPECT_EQ(std::to_string(v), check.substr(4)) << c.triple;
    } else if (check.rfind("u32key_:", 0) == 0) {
      uint32_t v = 0;
      // With no key in the text only the prefix is left, so the attribute is found under a single
      // underscore.
      EXPECT_EQ(V_DC_GetUINT32(b, "_", &v), 1) << "an absent key gives the key _";
      EXPECT_EQ(v, 3u);
    } else if (check.rfind("bool:", 0) == 0) {
      int32_t v = -1;
      EXPECT_EQ(V_DC_GetBOOL(b, key, &v), 1);
      EXPECT_EQ(std::to_string(v), check.substr(5)) << c.triple;
    } else if (check.rfind("dbl:", 0) == 0) {
      double v = 0;
      EXPECT_EQ(V_DC_GetDOUBLE(b, key, &v), 1);
      // An exact comparison holds because the text "0.16" has to give the same nearest double as
      // the literal here.
      EXPECT_EQ(v, 0.16);
    } else if (check.rfind("str:", 0) == 0) {
      EXPECT_EQ(GetString(b, key), check.substr(4));
    } else if (check.rfind("color:", 0) == 0) {
      // Starting from 9 in each channel shows that the expected 0,0,0,0 was really written by the
      // getter.
      DocCoreColor v{9, 9, 9, 9};
      EXPECT_EQ(V_DC_GetCOLOR(b, key, &v), 1) << c.triple;
      std::string got = std::to_string(v.alpha) + "," + std::to_string(v.red) + "," + std::to_string(v.green) + "," +
                        std::to_string(v.blue);
      EXPECT_EQ(got, check.substr(6)) << c.triple;
    }
  }
}

TEST_F(JsonImport, IdentifiersComeFromTheTextAndTheCounterStartsAtZero) {
  Handle doc, list;
  ASSERT_EQ(Import(R"({"version":"1.0","main":[],"lists":[{"id":"2","attributes":[{"type":"uint32","value":"3","key":"listPreset"}],"levels":[{"level":0,"attributes":[{"type":"double","value":"0.5","key":"indent"}]}]}]})",
                   &doc),
            1);
  Handle lists, it, imported;
  ASSERT_EQ(V_DC_GetELEMENT(doc, "lists", lists.out()), 1);
  ASSERT_EQ(V_DC_IterateElementChildren(lists, it.out()), 1);
  ASSERT_EQ(V_DC_GetElementChild(it, imported.out()), 1);
  // The imported list keeps the id "2" from the text; it is not numbered anew.
  EXPECT_EQ(GetString(imported, "id"), "2");
  EXPECT_EQ(CollectionSize(imported, "levels"), 1u);
  ASSERT_EQ(V_DCE_CreateList(doc, 1, list.out()), 1);
  // Import does not move the document's counter, so the first list created afterwards gets "1"
  // even though an imported list already has "2".
  EXPECT_EQ(GetString(list, "id"), "1");
}

TEST_F(JsonImport, HugeCountsStayBoundedByTheText) {
  Handle doc;
  // The two counts multiply to about 4.6e18 cells while the text holds none. The import succeeds
  // because the space it needs follows the cells that are written, not rows times columns.
  ASSERT_EQ(Import(InBlock(R"({"type":1,"blockType":2,"id":"t","rows":2147483647,"columns":2147483647,"cells":[]})"), &doc),
            1);
  Handle table = FirstBlock(doc);
  Handle cell;
  // A position within the stated rows and columns still has no cell, and the lookup says so with
  // -1860.
  EXPECT_EQ(V_DCE_GetTableCell(doc, table, 5, 5, cell.out()), -1860);
  const DocCoreCellRegion region{0, 0, 2, 2};
  // The null color is reported as -13, although the region has no cells either.
  EXPECT_EQ(V_DCE_SetTableCellColor(doc, table, &region, nullptr), -13);
  EXPECT_EQ(V_DCE_CanMergeTableCells(doc, table, &region), -1860);
  // Reals far outside the integer range are accepted as counts and do not fail the import.
  EXPECT_EQ(Import(InBlock(R"({"type":1,"blockType":2,"rows":1e300,"columns":-1e300,"cells":[]})"), &doc), 1);
}

// Numbers of any length and precision are read or refused cleanly: tiny
// fractions written with hundreds of zeros, integers beyond 64 bits (the
// nearest double, then saturated) and exponents out of range.
TEST_F(JsonImport, HostileNumbers) {
  const std::string zeros(400, '0');
  // The number is pasted in unquoted, so its spelling reaches the parser as written. Accepted
  // values are cut towards zero and held to the signed 32-bit range even though they are read back
  // unsigned: 4294967295 gives 0x7FFFFFFF, and -7.9 gives -7, which is 0xFFFFFFF9. This differs
  // from attribute values, which wrap. Too small is no error, so 1e-400 gives 0, while 1e400 has
  // no finite double and is refused, as are the spellings 01 and 1. that JSON does not allow.
  struct Case {
    std::string rows;
    int status;
    uint32_t expected;
  } cases[] = {
      {"0." + zeros + "1", 1, 0},
      {"-0." + std::string(1000, '0') + "5e3", 1, 0},
      {"1e-400", 1, 0},
      {"123456789012345678901234567890", 1, 0x7FFFFFFFu},
      {"-123456789012345678901234567890", 1, 0x80000000u},
      {"18446744073709551616", 1, 0x7FFFFFFFu},
      {"9223372036854775807", 1, 0x7FFFFFFFu},
      {"-9223372036854775809", 1, 0x80000000u},
      {"4294967295", 1, 0x7FFFFFFFu},
      {"-7.9", 1, 0xFFFFFFF9u},
      {"1e400", -9, 0},
      {"-1e400", -9, 0},
      {"01", -9, 0},
      {"1.", -9, 0},
  };
  for (const Case& c : cases) {
    Handle doc;
    ASSERT_EQ(Import(InBlock(R"({"type":1,"blockType":2,"id":"t","columns":1,"cells":[],"rows":)" + c.rows + "}"),
                     &doc),
              c.status)
        << c.rows.substr(0, 40);
    if (c.status != 1) continue;
    Handle table = FirstBlock(doc);
    // None of the expected values is 1, so a getter that left the variable alone would fail the
    // comparison.
    uint32_t rows = 1;
    EXPECT_EQ(V_DC_GetUINT32(table, "rows", &rows), 1);
    EXPECT_EQ(rows, c.expected) << c.rows.substr(0, 40);
  }
  // A long integer inside a string is text, not a number.
  Handle doc;
  ASSERT_EQ(Import(R"({"version":"123456789012345678901234567890","main":[]})", &doc), 1);
  EXPECT_EQ(GetString(doc, "version"), "123456789012345678901234567890");
}

}  // namespace

namespace {

TEST_F(JsonImport, TextLongerThanOneReadChunkRoundTrips) {
  Handle doc, section, paragraph, run;
  ASSERT_EQ(V_DCE_CreateDocument(doc.out()), 1);
  ASSERT_EQ(V_DCE_GetSection(doc, 0, section.out()), 1);
  std::string text;
  // Quotes and line feeds have to be escaped on export, so a reader that handled the chunks apart
  // from each other would soon split an escape. The text alone is about 3.39 million bytes, above
  // the 3145728 checked below even before escaping.
  for (int i = 0; i < 250000; ++i) text += "line \"" + std::to_string(i) + "\"\n";
  ASSERT_EQ(V_DCE_CreateParagraph(doc, paragraph.out()), 1);
  ASSERT_EQ(V_DCE_CreateText(doc, text.c_str(), run.out()), 1);
  ASSERT_EQ(V_DCE_AppendToContent(doc, paragraph, run), 1);
  ASSERT_EQ(V_DCE_AppendToContent(doc, section, paragraph), 1);
  const std::string first = ExportText(doc);
  ASSERT_GT(first.size(), 3u << 20) << "three read chunks";
  Handle imported;
  ASSERT_EQ(Import(first, &imported), 1);
  // Compared inside EXPECT_TRUE so that a difference does not print two texts of several MB.
  EXPECT_TRUE(ExportText(imported) == first);
  // A zero byte far into the file ends the text there.
  ASSERT_EQ(Import(first + std::string(1, '\0') + std::string(200000, 'x'), &imported), 1);
  // Without its last byte the text lacks the closing brace of the document and is refused as a
  // whole.
  EXPECT_EQ(Import(first.substr(0, first.size() - 1), &imported), -9);
}

}  // namespace

namespace {

// Texts of several MB take the parser's large-buffer path; both parses of a
// text with a long integer go through it too.
TEST_F(JsonImport, LargeTextsRoundTrip) {
  Handle doc, section;
  ASSERT_EQ(V_DCE_CreateDocument(doc.out()), 1);
  ASSERT_EQ(V_DCE_GetSection(doc, 0, section.out()), 1);
  for (int i = 0; i < 4000; ++i) {
    Handle paragraph, run;
    ASSERT_EQ(V_DCE_CreateParagraph(doc, paragraph.out()), 1);
    const std::string text = "paragraph " + std::to_string(i) + " with \"quotes\" and \\ text";
    ASSERT_EQ(V_DCE_CreateText(doc, text.c_str(), run.out()), 1);
    // Alternates the value from run to run, so neighbouring runs do not have equal attributes, and
    // a mix-up between them would show in the exported text.
    ASSERT_EQ(V_DC_SetBOOL(run, "_bold", i % 2), 1);
    ASSERT_EQ(V_DCE_AppendToContent(doc, paragraph, run), 1);
    ASSERT_EQ(V_DCE_AppendToContent(doc, section, paragraph), 1);
  }
  const std::string first = ExportText(doc);
  ASSERT_GT(first.size(), 5u << 20);
  Handle imported;
  ASSERT_EQ(Import(first, &imported), 1);
  EXPECT_TRUE(ExportText(imported) == first);

  // 1.5 million entries of three bytes make 4.5 MB. The integer of thirty digits comes last, so it
  // is met only after the long text before it has been gone through.
  std::string numbers = R"({"version":"2.0","main":[],"lists":[],"pad":[)";
  for (int i = 0; i < 1500000; ++i) numbers += "17,";
  Handle padded;
  ASSERT_EQ(Import(numbers + "123456789012345678901234567890]}", &padded), 1);
  EXPECT_EQ(GetString(padded, "version"), "2.0");
  // Here the array is closed but the object is not, so the same large text must be refused.
  EXPECT_EQ(Import(numbers + "1]", &padded), -9);
}

}  // namespace

namespace {

// One document in the writer's member order, and the same document with its
// members reversed, with earlier duplicates that the later ones replace, and
// with members the reader does not know: all import alike.
TEST_F(JsonImport, MemberOrderDuplicatesAndUnknownMembersImportAlike) {
  // Holds one of each kind the reader handles: a section with a marginal, a paragraph with a run,
  // a table with a cell, and a list with a level. The variants below must export to the same text
  // byte for byte.
  const std::string canonical =
      R"({"version":"1.0","main":[{"type":1,"blockType":1,"attributes":[{"type":"double","value":"8.5","key":"width"}],)"
      R"("marginals":[{"type":0,"position":0,"lists":[],"content":[]}],"content":[{"type":1,"blockType":0,)"
      R"("attributes":[{"type":"uint32","value":"11","key":"fontSize"}],"listId":"1","stops":[{"left":1.5}],)"
      R"("content":[{"attributes":[{"type":"boolean","value":"true","key":"bold"}],"type":0,"text":"hello"}]},)"
      R"({"type":1,"blockType":2,"attributes":[],"id":"t","rows":1,"columns":1,"cells":[{"attributes":[],"colSpan":1,)"
      R"("rowSpan":1,"status":0,"point":{"row":0,"column":0},"linkPoint":null,"content":[],"lists":[]}]}],"id":"1"}],)"
      R"("lists":[{"id":"1","attributes":[{"type":"uint32","value":"3","key":"listPreset"}],"levels":[{"attributes":[],"level":0}]}]})";
  const std::string reversed =
      R"({"lists":[{"levels":[{"level":0,"attributes":[]}],"attributes":[{"key":"listPreset","value":"3","type":"uint32"}],"id":"1"}],)"
      R"("main":[{"id":"1","content":[{"content":[{"text":"hello","type":0,"attributes":[{"key":"bold","value":"true","type":"boolean"}]}],)"
      R"("stops":[{"left":1.5}],"listId":"1","attributes":[{"key":"fontSize","value":"11","type":"uint32"}],"blockType":0,"type":1},)"
      R"({"cells":[{"lists":[],"content":[],"linkPoint":null,"point":{"column":0,"row":0},"status":0,"rowSpan":1,"colSpan":1,)"
      R"("attributes":[]}],"columns":1,"rows":1,"id":"t","attributes":[],"blockType":2,"type":1}],)"
      R"("marginals":[{"content":[],"lists":[],"position":0,"type":0}],"attributes":[{"key":"width","value":"8.5","type":"double"}],)"
      R"("blockType":1,"type":1}],"version":"1.0"})";
  // The earlier duplicates carry other values, such as "early", listId "7", point 5,5 and level 4.
  // If any survived, or if two arrays were joined instead of the later replacing the earlier, it
  // would appear in the export.
  const std::string duplicated =
      R"({"version":"0.9","main":[{"type":1,"blockType":0,"content":[{"type":0,"text":"early"}]}],"lists":[{"id":"9"}],)"
      R"("version":"1.0","main":[{"type":1,"blockType":1,"attributes":[{"type":"uint32","value":"1","key":"early"}],)"
      R"("attributes":[{"type":"double","value":"8.5","key":"width"}],"marginals":[],)"
      R"("marginals":[{"type":0,"position":0,"lists":[],"content":[]}],"content":[{"type":1,"blockType":0,)"
      R"("attributes":[{"type":"uint32","value":"11","key":"fontSize"}],"listId":"7","listId":"1","stops":[{"left":1.5}],)"
      R"("content":[{"type":0,"text":"early"}],)"
      R"("content":[{"attributes":[{"type":"boolean","value":"true","key":"bold"}],"type":2,"type":0,"text":"early","text":"hello"}]},)"
      R"({"type":1,"blockType":2,"attributes":[],"id":"t","rows":1,"columns":1,"cells":[{"attributes":[],"colSpan":1,)"
      R"("rowSpan":1,"status":0,"point":{"row":5,"column":5},"point":{"row":0,"column":0},"linkPoint":{"row":1,"column":1},)"
      R"("linkPoint":null,"content":[],"lists":[]}]}],"id":"1"}],)"
      R"("lists":[{"id":"1","attributes":[{"type":"uint32","value":"3","key":"listPreset"}],"levels":[{"level":4}],)"
      R"("levels":[{"attributes":[],"level":0}]}]})";
  // The extra members appear at several depths and hold values that are awkward to skip: nested
  // arrays, escapes, exponents, an empty name. The last member spells the name version with an
  // escaped first letter and repeats the value, so the result is the same document.
  const std::string unknown =
      R"({"x":{"deep":[true,false,null,-0.5e3,"\u00e9\n",{"":[]}]},"version":"1.0","main":[{"type":1,"blockType":1,"y":[[]],)"
      R"("attributes":[{"type":"double","value":"8.5","key":"width","z":"\"q\""}],)"
      R"("marginals":[{"type":0,"position":0,"lists":[],"content":[],"w":1e-5}],"content":[{"type":1,"blockType":0,)"
      R"("attributes":[{"type":"uint32","value":"11","key":"fontSize"}],"listId":"1","stops":[{"left":1.5,"right":2}],)"
      R"("content":[{"attributes":[{"type":"boolean","value":"true","key":"bold"}],"type":0,"text":"hello","v":null}]},)"
      R"({"type":1,"blockType":2,"attributes":[],"id":"t","rows":1,"columns":1,"cells":[{"attributes":[],"colSpan":1,)"
      R"("rowSpan":1,"status":0,"point":{"row":0,"column":0,"depth":3},"linkPoint":null,"content":[],"lists":[]}]}],"id":"1"}],)"
      R"("lists":[{"id":"1","attributes":[{"type":"uint32","value":"3","key":"listPreset"}],"levels":[{"attributes":[],"level":0}]}],)"
      R"("\u0076ersion":"1.0"})";
  Handle expected;
  ASSERT_EQ(Import(canonical, &expected), 1);
  const std::string text = ExportText(expected);
  // Makes sure the reference has real content. Four imports that all lost the run would otherwise
  // export alike and pass.
  ASSERT_NE(text.find(R"("text":"hello")"), std::string::npos);
  ASSERT_NE(text.find(R"({"type":"boolean","value":"true","key":"bold"})"), std::string::npos);
  for (const std::string* variant : {&reversed, &duplicated, &unknown}) {
    Handle doc;
    ASSERT_EQ(Import(*variant, &doc), 1) << variant->substr(0, 60);
    EXPECT_TRUE(ExportText(doc) == text) << variant->substr(0, 60) << "\n" << ExportText(doc);
  }
}

// Malformed text anywhere is refused, also in a member nobody reads and at
// the very end of a long text; nesting counts the same inside such members.
TEST_F(JsonImport, MalformedTextAnywhereIsRefused) {
  Handle doc, section;
  ASSERT_EQ(V_DCE_CreateDocument(doc.out()), 1);
  ASSERT_EQ(V_DCE_GetSection(doc, 0, section.out()), 1);
  for (int i = 0; i < 600; ++i) {
    Handle paragraph, run;
    ASSERT_EQ(V_DCE_CreateParagraph(doc, paragraph.out()), 1);
    ASSERT_EQ(V_DCE_CreateText(doc, ("paragraph " + std::to_string(i)).c_str(), run.out()), 1);
    ASSERT_EQ(V_DCE_AppendToContent(doc, paragraph, run), 1);
    ASSERT_EQ(V_DCE_AppendToContent(doc, section, paragraph), 1);
  }
  const std::string whole = ExportText(doc);
  ASSERT_GT(whole.size(), 500000u);
  // The cases below cut off the last byte to add one more member, which only works if that byte is
  // the brace that closes the document.
  ASSERT_EQ(whole.back(), '}');
  const std::string body = whole.substr(0, whole.size() - 1);
  const char* kBad[] = {"tru",       "nul",      "01",         "1.",        "-",        "1e400",      "[1,]",
                        "[1 2]",     "{\"a\" 1}", "{\"a\":1,}", "\"\\q\"",   "\"\\u12\"", "\"\x01\"",  "\"\xC3\"",
                        "{\"\\x\":1}", "[",       "]"};
  for (const char* bad : kBad) {
    Handle imported;
    EXPECT_EQ(Import(body + ",\"unused\":" + bad + "}", &imported), -9) << bad;
    EXPECT_EQ(imported.get(), nullptr) << bad;
  }
  // The document before the tail is complete, and only white space may follow it. A second value
  // is refused even when it is valid by itself.
  for (const char* tail : {" x", "}", "{}", "[]", "0"}) {
    Handle imported;
    EXPECT_EQ(Import(whole + tail, &imported), -9) << tail;
  }
  Handle imported;
  // The counterpart of the refused cases: the same member with well-formed content imports, and
  // since it is not kept, the export equals the text without it.
  ASSERT_EQ(Import(body + R"(,"unused":{"a":[true,false,null,-0.0,1e-300,"\ud83d\ude00"]}})", &imported), 1);
  EXPECT_TRUE(ExportText(imported) == whole);

  // The root object counts as a container here. With 200 brackets the innermost array is inside
  // 199 arrays and the object, 200 in all, and passes; 201 brackets make that 201. A number needs
  // one bracket less, so it passes inside 199 arrays and fails inside 200.
  const std::string head = R"({"version":"1.0","main":[],"lists":[],"unused":)";
  EXPECT_EQ(Import(head + std::string(200, '[') + std::string(200, ']') + "}", &imported), 1)
      << "the innermost array is inside 200 arrays and objects";
  EXPECT_EQ(Import(head + std::string(201, '[') + std::string(201, ']') + "}", &imported), -9);
  EXPECT_EQ(Import(head + std::string(199, '[') + "1" + std::string(199, ']') + "}", &imported), 1);
  EXPECT_EQ(Import(head + std::string(200, '[') + "1" + std::string(200, ']') + "}", &imported), -9);
}

}  // namespace

namespace {

// A document whose "pad" member holds count copies of item.
std::string Padded(const std::string& version, const std::string& item, int count) {
  std::string text = R"({"version":")" + version + R"(","main":[],"lists":[],"pad":[)";
  text.reserve(text.size() + item.size() * count + 8);
  for (int i = 0; i < count; ++i) text += item + ",";
  // Turns the last comma into the closing bracket. This needs a count of at least 1: with 0 it
  // would overwrite the opening bracket and the text would be malformed.
  text.back() = ']';
  return text + "}";
}

// A thread keeps its parser's memory for the next import, never more than
// 128 MB of it: a parse tree beyond that goes with the import, and a
// structural index that does not fit any more gives its pages back.
TEST_F(JsonImport, ParserMemoryIsKeptUpToItsLimit) {
  // The steps depend on their order, since each starts from the parser the previous import left on
  // this thread.
  constexpr size_t kLimit = size_t(128) << 20;
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  Handle doc;
  // 9 M numbers take two tape words each: 144 MB of tree.
  ASSERT_EQ(Import(Padded("1.0", "0", 9000000), &doc), 1);
  EXPECT_EQ(GetString(doc, "version"), "1.0");
  // 144 million bytes are above the limit of 134217728, so nothing is kept once the import is
  // done.
  EXPECT_EQ(KeptJsonParserBytes(), 0u);

  ASSERT_EQ(Import(Padded("2.0", "\"a\"", 1000), &doc), 1);
  EXPECT_GT(KeptJsonParserBytes(), 0u);
  // Starting from nothing, a text of a few KB leaves less than 1 MB, so the size follows this text
  // and not the large one before it.
  EXPECT_LT(KeptJsonParserBytes(), size_t(1) << 20);

  // 4 M short strings: 56 MB of tree and string store, 32 MB of index.
  ASSERT_EQ(Import(Padded("3.0", "\"a\"", 4000000), &doc), 1);
  EXPECT_EQ(GetString(doc, "version"), "3.0");
  // 48 << 20 is about 50.3 million, just below the 56 MB of tree and strings. The check therefore
  // holds whether or not the pages of the index are kept as well.
  EXPECT_GT(KeptJsonParserBytes(), size_t(48) << 20);
  // Memory goes back in whole pages, so the bound allows two pages above the limit.
  EXPECT_LE(KeptJsonParserBytes(), kLimit + 2 * page);

  // A parser sized for a text beyond the limit goes too, however little of
  // it the text filled.
  ASSERT_EQ(Import(R"({"version":"4.0"})" + std::string(kLimit + 1, ' '), &doc), 1);
  EXPECT_EQ(GetString(doc, "version"), "4.0");
  EXPECT_EQ(KeptJsonParserBytes(), 0u);
  // After the parser was dropped the next import builds one again, and that one is kept as usual.
  ASSERT_EQ(Import(Padded("4.1", "\"a\"", 4000000), &doc), 1);
  EXPECT_GT(KeptJsonParserBytes(), size_t(48) << 20);

  // A failed parse keeps the parser too, and the next import reads as any.
  EXPECT_EQ(Import(Padded("4.0", "\"a\"", 1000) + "x", &doc), -9);
  EXPECT_GT(KeptJsonParserBytes(), 0u);
  ASSERT_EQ(Import(Padded("5.0", "\"b\"", 10), &doc), 1);
  EXPECT_EQ(GetString(doc, "version"), "5.0");
}

// Each thread imports with its own parser; a thread's kept parser goes with it.
TEST_F(JsonImport, ThreadsImportAtOnce) {
  std::vector<std::thread> threads;
  // The threads only count their successes; the check is made once on the main thread after all
  // have ended.
  std::atomic<int> good{0};
  for (int t = 0; t < 4; ++t) {
    // The thread number is copied because the loop changes it while the threads run. The counter
    // can be taken by reference since it outlives the joins.
    threads.emplace_back([t, &good] {
      // A file name for each thread, because Import uses one fixed name and the threads would
      // overwrite each other's text.
      const std::string path = TempPath("threads" + std::to_string(t) + ".json");
      for (int round = 0; round < 20; ++round) {
        // The version differs for each thread and round, so a result that came from another
        // thread's parser or from an earlier round would not be counted.
        const std::string version = std::to_string(t) + "." + std::to_string(round);
        // The text grows from 200 items in the first round to 1150 in the last, so a kept parser
        // has to grow while the others are working.
        WriteFile(path, Padded(version, "{\"k\":\"" + version + "\"}", 200 + 50 * round));
        Handle doc;
        if (V_DCE_ImportJSON(path.c_str(), doc.out()) == 1 && GetString(doc, "version") == version) ++good;
      }
      unlink(path.c_str());
    });
  }
  // The joins must come before the counter is read, and also before the vector goes, since
  // destroying a thread that is still joinable ends the program.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(good.load(), 4 * 20);
}

}  // namespace

namespace {

// Neighbouring elements mostly repeat an attribute array; arrays that differ
// by a byte, in member order, in the kind of a value or by a duplicate still
// import as written, however often they repeat.
TEST_F(JsonImport, RepeatedAttributeArraysImportAsWritten) {
  // One text run: its attribute array as raw JSON and the values that "_a" and "_b" must have
  // afterwards.
  struct Run {
    const char* attributes;
    uint32_t a, b;  // expected; 0 = absent, and no a: the run fails and is left out
  };
  // Must live as long as kRuns, whose entries point into this string.
  const std::string ab = R"({"type":"uint32","value":"1","key":"a"},{"type":"uint32","value":"2","key":"b"})";
  // The order matters, as each array is judged against its neighbours. The third differs from the
  // second by one byte, and ab returns after it. A numeric "value" fails the run. With "key" given
  // as "b" and then "a" the later name counts, so a is set to 1 and then to 2 and b does not
  // exist. The arrays that fail and those with duplicates come twice in a row, so a repeat must
  // give the same outcome as the first.
  const Run kRuns[] = {
      {ab.c_str(), 1, 2},
      {ab.c_str(), 1, 2},
      {R"({"type":"uint32","value":"1","key":"a"},{"type":"uint32","value":"3","key":"b"})", 1, 3},
      {ab.c_str(), 1, 2},
      {R"({"key":"a","type":"uint32","value":"1"},{"value":"2","key":"b","type":"uint32"})", 1, 2},
      {R"({"type":"uint32","value":"1","key":"a"},{"type":"uint32","value":"2","key":"b","x":1})", 1, 2},
      {R"({"type":"uint32","value":"1","key":"a"},{"type":"uint32","value":2,"key":"b"})", 0, 0},
      {R"({"type":"uint32","value":"1","key":"a"},{"type":"uint32","value":"2","key":"b","key":"a"})", 2, 0},
      {R"({"type":"uint32","value":"1","key":"a"},{"type":"uint32","value":"2","key":"b","key":"a"})", 2, 0},
      {R"({"type":"uint32","value":"1","key":"a"},{"type":"uint32","value":"2","key":"a"})", 2, 0},
      {R"({"type":"uint32","value":"1","key":"a"},{"type":"uint32","value":"2","key":"a"})", 2, 0},
      {R"({"type":"uint32","value":"x","key":"a"})", 0, 0},
      {R"({"type":"uint32","value":"x","key":"a"})", 0, 0},
      {R"({"type":"uint32","value":"7","key":"a"})", 7, 0},
      {R"({"type":"uint32","value":"7","key":"a"},{"type":"uint32","value":"7","key":"a"})", 7, 0},
      {R"({"type":"uint32","value":"7","key":"a"},{"type":"uint32","value":"7","key":"a"})", 7, 0},
      {ab.c_str(), 1, 2},
  };
  std::string content;
  size_t kept = 0;
  for (size_t i = 0; i < sizeof kRuns / sizeof kRuns[0]; ++i) {
    if (i) content += ",";
    // The text "r" plus the index marks each run, so the loop below can tell which ones survived.
    content += std::string(R"({"attributes":[)") + kRuns[i].attributes + R"(],"type":0,"text":"r)" + std::to_string(i) +
               R"("})";
  }
  Handle doc;
  ASSERT_EQ(Import(InBlock(R"({"type":1,"blockType":0,"attributes":[],"listId":"","stops":[],"content":[)" + content +
                           "]}"),
                   &doc),
            1);
  Handle paragraph = FirstBlock(doc), runs, it;
  ASSERT_EQ(V_DC_GetELEMENT(paragraph, "content", runs.out()), 1);
  ASSERT_EQ(V_DC_IterateElementChildren(runs, it.out()), 1);
  for (size_t i = 0; i < sizeof kRuns / sizeof kRuns[0]; ++i) {
    // A run that failed has no child in the content, so the iterator must stay where it is. Unlike
    // a block, whose bad attribute fails the import, a run with one is only dropped.
    if (kRuns[i].a == 0) continue;  // left out
    Handle run;
    ASSERT_EQ(V_DC_GetElementChild(it, run.out()), 1) << i;
    // Proves that the table and the iterator are still in step, so the values below are compared
    // with the right entry.
    EXPECT_EQ(GetString(run, "text"), "r" + std::to_string(i));
    uint32_t a = 0, b = 0;
    EXPECT_EQ(V_DC_GetUINT32(run, "_a", &a), 1) << i;
    EXPECT_EQ(a, kRuns[i].a) << i;
    EXPECT_EQ(V_DC_GetUINT32(run, "_b", &b), kRuns[i].b ? 1 : -1860) << i;
    EXPECT_EQ(b, kRuns[i].b) << i;
    ++kept;
    V_DC_NextElementChild(it);
  }
  Handle extra;
  EXPECT_NE(V_DC_GetElementChild(it, extra.out()), 1) << "three runs failed and were left out";
  // 17 entries less the 3 with no expected a leave 14 that were checked.
  EXPECT_EQ(kept, sizeof kRuns / sizeof kRuns[0] - 3);
}

}  // namespace

namespace {

// A zero byte ends the text, wherever it lies.
TEST_F(JsonImport, AZeroByteEndsTheText) {
  Handle doc;
  // Each object is 15 bytes, and with the zero between them that makes 31. The second one is not
  // read, nor is it refused as extra text after the document.
  EXPECT_EQ(Import(std::string(R"({"version":"1"})" "\0" R"({"version":"2"})", 31), &doc), 1);
  EXPECT_EQ(GetString(doc, "version"), "1");
  // The zero lies inside the string, so the text ends there with the string still open.
  EXPECT_EQ(Import(std::string(R"({"version":"a)" "\0" R"(b"})", 17), &doc), -9);
  // The text ends after the 1 and lacks its brace; the digits on both sides of the zero are not
  // joined to 12. The zero is a literal of its own, as "\02" written together would be a single
  // octal escape.
  EXPECT_EQ(Import(std::string(R"({"version":1)" "\0" R"(2})", 15), &doc), -9);
  // With the zero in front the text is empty, which gives the same -9 as an empty file.
  EXPECT_EQ(Import(std::string("\0{}", 3), &doc), -9);
  // Three MB of spaces carry the end of the text far into the file, so the rule is also checked on
  // a large text and not only on a few bytes.
  std::string large = R"({"version":"3","pad":[)" + std::string(3 << 20, ' ') + "1]}";
  EXPECT_EQ(Import(large + std::string(1, '\0') + "x", &doc), 1);
  EXPECT_EQ(GetString(doc, "version"), "3");
}

}  // namespace
