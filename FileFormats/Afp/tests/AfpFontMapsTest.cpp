// The coded-font and data-resource maps and the code-page names, read back
// against the bytes the test writes.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "AfpDocument.h"
#include "AfpTestSupport.h"

namespace {

// Two bytes, high byte first; bits above the low sixteen are dropped. MapBe(40) gives 00 28.
std::string MapBe(int32_t v) { return std::string{static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)}; }
std::string Bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s += static_cast<char>(b);
  return s;
}
// The length byte counts itself and the id, hence the 2 added to the body size. Triplet(0x24, 05
// 07) gives 04 24 05 07. A body may have at most 253 bytes, or the length no longer fits its byte.
std::string Triplet(int id, const std::string& body) { return static_cast<char>(body.size() + 2) + std::string(1, static_cast<char>(id)) + body; }
// The two-byte length counts itself as well, so a group holding one four-byte triplet starts with
// 00 06.
std::string Group(const std::string& triplets) { return MapBe(static_cast<int32_t>(triplets.size() + 2)) + triplets; }
// Only as many bytes as the input has are kept, so that a test can hand over a name at its true
// length, such as the four bytes of "GB12".
std::string Ebcdic(const std::string& ascii) {
  std::string out = AfpTest_Name(ascii);
  return out.substr(0, ascii.size());
}
// UTF-16BE of an ASCII name.
std::string Utf16(const std::string& ascii) {
  std::string out;
  // The zero byte comes from a one-character string because appending the literal "\0" would add
  // nothing. A leading zero is the right high byte only for ASCII input.
  for (char c : ascii) out += std::string(1, '\0') + c;
  return out;
}

// Owns one document for the length of a test: the constructor initialises it and the destructor
// frees its lists. Calls on the same MapDoc therefore work on the same lists, and a test that
// needs empty lists makes a new one. Entry pointers taken from it are good only while it lives.
struct MapDoc {
  AfpDocument d;
  MapDoc() { AfpDocument_Init(&d); }
  ~MapDoc() { AfpFreeLists(&d); }
  int Fonts(const std::string& data) {
    return ReadCodedFontGroups(&d, reinterpret_cast<const uint8_t*>(data.data()), static_cast<int32_t>(data.size()));
  }
  int Resources(const std::string& data) {
    return ReadDataResourceGroups(&d, reinterpret_cast<const uint8_t*>(data.data()), static_cast<int32_t>(data.size()));
  }
  int Mcf1(const std::string& data) {
    return ReadMcf1Groups(&d, reinterpret_cast<const uint8_t*>(data.data()), static_cast<int32_t>(data.size()));
  }
};

// One template serves the coded-font, font-name and data-resource lists, which have different
// entry types but are all linked through next. A null head counts as 0.
template <typename Entry>
int Count(const Entry* e) {
  int n = 0;
  for (; e; e = e->next) ++n;
  return n;
}

// Four leading bytes with the id first, then three names of eight bytes, make 28. Length 30 adds a
// two-byte rotation, 90 << 7 = 0x2D00. The names must already be eight bytes long, since nothing
// is padded here.
std::string Mcf1Group(int id, const std::string& font, const std::string& page, const std::string& set, int length) {
  std::string g = Bytes({id, 0, 1, 0}) + font + page + set;
  if (length == 30) g += MapBe(90 << 7);
  return g;
}

TEST(AfpFontMaps, MapCodedFontFormat1GivesOneEntryPerGroup) {
  for (int length : {28, 30}) {
    MapDoc m;
    const std::string none(8, '\x46');
    // The field opens with four bytes, of which the first is the length of every group that
    // follows.
    const std::string data = Bytes({length, 0, 0, 0}) +
                             Mcf1Group(1, AfpTest_Name("X0GT2D"), AfpTest_Name("T1V10500"), AfpTest_Name("C0H200A0"), length) +
                             Mcf1Group(2, none, AfpTest_Name("T1000437"), none, length);
    ASSERT_EQ(m.Mcf1(data), 1);
    ASSERT_EQ(Count(m.d.codedFonts), 2);
    const Mcf1Entry* first = m.d.codedFonts;
    EXPECT_EQ(first->localId, 1);
    EXPECT_EQ(std::string(first->codedFontName, 8), "X0GT2D  ");
    EXPECT_EQ(std::string(first->codePageName, 8), "T1V10500");
    const Mcf1Entry* second = first->next;
    EXPECT_EQ(second->localId, 2);
    EXPECT_EQ(std::string(second->codedFontName, 8), std::string(8, '\0')) << "eight X'46' bytes are no name";
    EXPECT_EQ(std::string(second->characterSetName, 8), std::string(8, '\0'));
    // Only the first rotation byte is compared: 0x2D00 >> 8 = 0x2D, or 45.
    if (length == 30) EXPECT_EQ(second->rotation[0], (90 << 7) >> 8);
  }
  // The refused calls run on the same document as the good one after them, so the final count of 1
  // also shows that no entry of theirs remains.
  MapDoc m;
  // A group length must be 28 or 30, so 29 is malformed even though 29 bytes follow. The next line
  // has a valid length but a 1 in the third byte. The one after ends inside the four-byte opening
  // and is a short read instead.
  EXPECT_EQ(m.Mcf1(Bytes({29, 0, 0, 0}) + std::string(29, 'x')), kAfpMalformed);
  EXPECT_EQ(m.Mcf1(Bytes({28, 0, 1, 0}) + std::string(28, 'x')), kAfpMalformed);
  EXPECT_EQ(m.Mcf1(Bytes({28, 0})), kAfpShortRead);
  ASSERT_EQ(m.Mcf1(Bytes({28, 0, 0, 0})), 1);
  EXPECT_EQ(Count(m.d.codedFonts), 1) << "no groups leave one empty entry";
}

// Reading the same format 2 field twice gives two entries with the same local id, so duplicates
// are kept. The format 1 field then clears the font names along with its own list and leaves the
// data resources alone.
TEST(AfpFontMaps, Format1EmptiesBothListsWhileFormat2AndResourcesAppend) {
  MapDoc m;
  const std::string grid = Group(Triplet(0x24, Bytes({0x05, 0x07})) + Triplet(0x02, Bytes({0x84, 0, 0, 0, 0, 0, 0x09, 0x00, 0, 60})));
  ASSERT_EQ(m.Fonts(grid), 1);
  ASSERT_EQ(m.Fonts(grid), 1);
  ASSERT_EQ(m.Resources(Group(Triplet(0x02, Bytes({0xBE, 0x00, 0x03})))), 1);
  EXPECT_EQ(Count(m.d.fontNames), 2);
  ASSERT_EQ(m.Mcf1(Bytes({28, 0, 0, 0}) + Mcf1Group(1, AfpTest_Name("A"), AfpTest_Name("B"), AfpTest_Name("C"), 28)), 1);
  EXPECT_EQ(Count(m.d.fontNames), 0);
  EXPECT_EQ(Count(m.d.codedFonts), 1);
  EXPECT_EQ(Count(m.d.dataResources), 1);
}

// Each group sets its local id through triplet 0x24, numbered 1 to 9 in the order written. In the
// 0x84 triplet the FGID is the pair before the last pair, 09 00 = 2304 or 01 A0 = 416, and the
// width is the last pair.
TEST(AfpFontMaps, Format2EntriesByKind) {
  MapDoc m;
  const std::string data =
      // GRID with FGID 2304 and proportional width 60: 9 points.
      Group(Triplet(0x24, Bytes({0x05, 0x01})) + Triplet(0x02, Bytes({0x84, 0, 0, 0, 0, 0, 0x09, 0x00, 0, 60}))) +
      // Fixed-pitch FGID 416 with width 144: 12 points; 26 takes the proportional table.
      Group(Triplet(0x24, Bytes({0x05, 0x02})) + Triplet(0x02, Bytes({0x84, 0, 0, 0, 0, 0, 0x01, 0xA0, 0, 144}))) +
      Group(Triplet(0x24, Bytes({0x05, 0x03})) + Triplet(0x02, Bytes({0x84, 0, 0, 0, 0, 0, 0x00, 26, 0, 93}))) +
      Group(Triplet(0x24, Bytes({0x05, 0x04})) + Triplet(0x02, Bytes({0x84, 0, 0, 0, 0, 0, 0x01, 0xA0, 0, 93}))) +
      // Names.
      Group(Triplet(0x24, Bytes({0x05, 0x05})) + Triplet(0x02, Bytes({0x85, 0x00}) + AfpTest_Name("T1V10500")) +
            Triplet(0x02, Bytes({0x86, 0x00}) + AfpTest_Name("C0H200A0")) +
            Triplet(0x1F, Bytes({0, 0, 0, 240, 0, 0, 0x80, 0, 0, 0})) + Triplet(0x5D, Bytes({0, 200, 0}))) +
      // Coded font names: long and short, telling rows and the default.
      Group(Triplet(0x24, Bytes({0x05, 0x06})) + Triplet(0x02, Bytes({0x8E, 0x00}) + AfpTest_Name("X0GT2D"))) +
      Group(Triplet(0x24, Bytes({0x05, 0x07})) + Triplet(0x02, Bytes({0x8E, 0x00}) + AfpTest_Name("BIRD"))) +
      Group(Triplet(0x24, Bytes({0x05, 0x08})) + Triplet(0x02, Bytes({0x8E, 0x00}) + AfpTest_Name("X0ZZZZA1"))) +
      Group(Triplet(0x24, Bytes({0x05, 0x09})) + Triplet(0x02, Bytes({0x8E, 0x00}) + AfpTest_Name("QQQQ")));
  ASSERT_EQ(m.Fonts(data), 1);
  // The list is copied into a vector of pointers so entries can be checked by index. The entries
  // still belong to the document.
  std::vector<const CodedFontEntry*> e;
  for (const CodedFontEntry* p = m.d.fontNames; p; p = p->next) e.push_back(p);
  ASSERT_EQ(e.size(), 9u);
  EXPECT_EQ(e[0]->kind, kAfpFontByGrid);
  EXPECT_EQ(e[0]->fgid, 2304);
  EXPECT_EQ(e[0]->pointSize, 9);
  EXPECT_EQ(e[0]->fontWidth, 60);
  EXPECT_EQ(e[1]->pointSize, 12);
  EXPECT_EQ(e[2]->fgid, 26);
  EXPECT_EQ(e[2]->pointSize, 14) << "FGID 26 takes the proportional table";
  EXPECT_EQ(e[3]->pointSize, 8) << "a width not in the fixed table gives 8 points";
  EXPECT_EQ(e[3]->fontWidth, 0);
  EXPECT_EQ(e[4]->kind, kAfpFontByNames);
  EXPECT_EQ(std::string(e[4]->codePageName, 8), "T1V10500");
  EXPECT_EQ(std::string(e[4]->characterSetName, 8), "C0H200A0");
  // Sizes are written in twentieths of a point: 240 / 20 = 12. The scale below follows the same
  // rule, 200 / 20 = 10.
  EXPECT_DOUBLE_EQ(e[4]->verticalSize, 12.0);
  EXPECT_EQ(e[4]->designFlags, 0x80);
  EXPECT_DOUBLE_EQ(e[4]->horizontalScale, 10.0);
  EXPECT_EQ(e[5]->kind, kAfpFontByCodedFontName);
  EXPECT_EQ(std::string(e[5]->codePageName, 8), "T1V10277");
  // The comparison starts at the third character, so the first two characters of the set name are
  // not fixed by this test.
  EXPECT_EQ(std::string(e[5]->characterSetName + 2, 6), "D0GT12");
  EXPECT_DOUBLE_EQ(e[5]->verticalSize, 0.0) << "no seventh character";
  EXPECT_EQ(std::string(e[6]->codedFontName, 4), "BIRD");
  EXPECT_EQ(std::string(e[6]->codePageName, 8), "T1DDBASE");
  EXPECT_EQ(std::string(e[6]->characterSetName + 2, 6), "S0BITR");
  EXPECT_EQ(std::string(e[7]->codePageName, 8), "T1V10500") << "not in table A: the default";
  EXPECT_EQ(std::string(e[7]->characterSetName + 2, 6), "N200A0");
  EXPECT_DOUBLE_EQ(e[7]->verticalSize, 11.0) << "seventh character 'A'";
  EXPECT_EQ(std::string(e[8]->codePageName, 8), "T1V10500");
  // Ids rising with the position show that new entries go to the end of the list, in the order of
  // the groups.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(e[i]->localId, i + 1);
}

TEST(AfpFontMaps, CodedFontNameTablesAndSizes) {
  // The longName column is the answer expected from PrepareCodedFontName, and tail is the
  // character set name from its third character on.
  const struct {
    const char* name;
    int longName;
    const char* codePage;
    const char* tail;
    double size;
  } cases[] = {
      {"H210AC", 0, "T1V10500", "N200A0", 0},   // EBCDIC 'H' is no long-name byte
      {"XZARB0", 1, "T1V10500", "N00001", 0},   // 'Z' second: no size from the name
      {"X0GT2D9", 1, "T1V10277", "D0GT12", 9},  {"X0GT2D0", 1, "T1V10277", "D0GT12", 10},
      {"X0GT2DZ", 1, "T1V10277", "D0GT12", 36}, {"GB12", 0, "T1D0BASE", "D0GB12", 0},
      {"FM10", 0, "T1L00FMT", "L0FM10", 0},     {"BIRS", 0, "T1V10500", "N200A0", 0},
  };
  for (const auto& c : cases) {
    // A zeroed entry for each row keeps names of the previous row from passing for a result.
    CodedFontEntry e{};
    const std::string bytes = Ebcdic(c.name);
    // The order matters: this call prepares the entry from the EBCDIC bytes, and its answer tells
    // LookupCodedFontNames whether the name is a long one.
    const int longName = PrepareCodedFontName(&e, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(longName, c.longName) << c.name;
    LookupCodedFontNames(&e, longName);
    EXPECT_EQ(std::string(e.codePageName, 8), c.codePage) << c.name;
    EXPECT_EQ(std::string(e.characterSetName + 2, 6), c.tail) << c.name;
  }
  // The first bytes that make a name long, whatever follows.
  for (int first : {0xE7, 0x32, 0x34, 0x41, 0x48, 0x4E, 0x54}) {
    CodedFontEntry e{};
    const uint8_t name[8] = {static_cast<uint8_t>(first), 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7};
    EXPECT_EQ(PrepareCodedFontName(&e, name, 8), 1) << first;
  }
  // Size from the name's seventh character, through the triplet.
  MapDoc m;
  // The seventh character is B, which gives 12 points, one more than the 11 that A gives in
  // Format2EntriesByKind.
  ASSERT_EQ(m.Fonts(Group(Triplet(0x02, Bytes({0x8E, 0x00}) + AfpTest_Name("X0GT2DB")))), 1);
  EXPECT_DOUBLE_EQ(m.d.fontNames->verticalSize, 12.0);
  // The listings in use: code pages and FGID faces.
  EXPECT_STREQ(AfpFontFaceName(2311), "Times New Roman Bold Italic");
  EXPECT_EQ(AfpFontFaceName(2312), nullptr);
  // FGID 99 answers 2, while 416 answers 1 and its face name is then read from the document.
  EXPECT_EQ(AfpFontFaceFromFgid(&m.d, 99), 2);
  EXPECT_EQ(AfpFontFaceFromFgid(&m.d, 416), 1);
  EXPECT_STREQ(m.d.faceName, "Courier New");
}

TEST(AfpFontMaps, DataResourcesGiveNamesCodePagesAndSizes) {
  MapDoc m;
  // The first group fills each field checked below: 0x04B0 = 1200 for the code page, and in
  // twentieths 0x00F0 = 240 / 20 = 12 and 0x0140 = 320 / 20 = 16. The second puts its code page,
  // 0x01F4 = 500, after the classification X'42'.
  const std::string data =
      Group(Triplet(0x02, Bytes({0xBE, 0x00, 0x07})) + Triplet(0x01, Bytes({0, 0, 0x04, 0xB0})) +
            Triplet(0x02, Bytes({0xDE, 0x00}) + Utf16("Arial Unicode")) + Triplet(0x10, Bytes({0x00, 0x41})) +
            Triplet(0x8B, Bytes({0x00, 0x20, 0x00, 0xF0, 0x01, 0x40}))) +
      Group(Triplet(0x02, Bytes({0xBE, 0x00, 0x08})) + Triplet(0x10, Bytes({0x00, 0x42})) +
            Triplet(0x01, Bytes({0, 0, 0x01, 0xF4}))) +
      Group(Triplet(0x02, Bytes({0xBE, 0x00, 0x09})));
  ASSERT_EQ(m.Resources(data), 1);
  ASSERT_EQ(Count(m.d.dataResources), 2) << "a classification other than X'41' ends the field";
  const DataResourceEntry* e = m.d.dataResources;
  EXPECT_EQ(e->localId, 7);
  EXPECT_EQ(e->cpgid, 1200);
  EXPECT_STREQ(e->resourceName, "Arial Unicode");
  EXPECT_EQ(e->dataObjectFont, 1);
  EXPECT_EQ(e->verticalSize, 12);
  EXPECT_EQ(e->horizontalScale, 16);
  EXPECT_EQ(e->next->localId, 8);
  // The 500 stands after the triplet that ends the field, so it is not read and the entry keeps 0.
  // The entry itself stays because its local id came earlier.
  EXPECT_EQ(e->next->cpgid, 0);
  // The longest name a triplet allows.
  MapDoc longest;
  // The body is 2 bytes of type, 125 * 2 = 250 of name and the odd "x", 253 in all. With the
  // length and id bytes that makes 255, the most a length byte can hold. The single byte at the
  // end is half a character and must not show up in the name.
  ASSERT_EQ(longest.Resources(Group(Triplet(0x02, Bytes({0xDE, 0x00}) + Utf16(std::string(125, 'N')) + "x"))), 1);
  EXPECT_EQ(std::string(longest.d.dataResources->resourceName), std::string(125, 'N'));
}

TEST(AfpFontMaps, HostileGroupsAndTripletsEndTheField) {
  // Lengths that are zero, too small or too large are the danger here: a zero length would keep a
  // reader on the same spot, and one past the end would take it beyond the data.
  const std::string cases[] = {
      MapBe(0),                                         // group of length 0
      MapBe(1) + "x",                                   // group of length 1
      MapBe(40) + "short",                              // group past the data
      MapBe(6) + Bytes({0, 0x24, 0, 0}),                // triplet of length 0
      MapBe(6) + Bytes({9, 0x24, 0, 0}),                // triplet past the group
      MapBe(5) + Bytes({3, 0x02, 0x8E}),                // name triplet with no name
      std::string(1, '\x05'),                        // one byte
      MapBe(4) + Bytes({2, 0x10}) + MapBe(4) + Bytes({2, 0x01}),
  };
  for (const std::string& c : cases) {
    MapDoc m;
    // Both readers get the same bytes and still answer 1, so damage inside the groups ends the
    // reading without failing the call.
    EXPECT_EQ(m.Fonts(c), 1);
    EXPECT_EQ(m.Resources(c), 1);
    // The last case holds two well-formed groups, so up to two entries are allowed; more would
    // mean that a reader went over the same bytes again.
    EXPECT_LE(Count(m.d.fontNames), 2);
  }
}

TEST(AfpCodePages, EveryNameGivesItsNumberAndKind) {
  EXPECT_EQ(AfpCodePageCount(), 203);
  const struct {
    const char* name;
    int number;
    char kind;
  } cases[] = {{"T1V10500", 500, 'A'}, {"T1D0BASE", 2063, 'U'}, {"T1GI0BSC", 65279, 'S'}, {"T1GI0382", 2067, 'A'},
               {"T1000259", 259, 'S'}, {"T1001302", 1302, 'A'}, {"T1M00830", 2080, 'S'}, {"T1S0S198", 2093, 'U'},
               {"T1GI0ISC", 65279, 'S'}, {"T1001141", 1141, 'A'}, {"T1L0PCAN", 2089, 'A'}};
  for (const auto& c : cases) {
    AfpDocument d;
    AfpDocument_Init(&d);
    // Initialising sets the kind to 'U', so it is cleared first. Otherwise a row that expects 'U'
    // would pass even if the lookup wrote nothing.
    d.codePage[0] = 0;
    EXPECT_EQ(SelectCodePageByName(&d, c.name), 1);
    EXPECT_EQ(d.codePage[0], c.kind) << c.name;
    // The number is stored high byte first in bytes 1 and 2: 500 is 01 F4, and 1 << 8 | 0xF4 = 256
    // + 244.
    EXPECT_EQ(d.codePage[1] << 8 | d.codePage[2], c.number) << c.name;
  }
  AfpDocument d;
  AfpDocument_Init(&d);
  EXPECT_EQ(d.codePage[0], 'U');
  // An unknown name also answers 1, so the return value does not tell whether a name was found.
  // What remains is the initial code page, the same 2063 and 'U' that T1D0BASE gives.
  EXPECT_EQ(SelectCodePageByName(&d, "T1XXXXXX"), 1);
  EXPECT_EQ(d.codePage[1] << 8 | d.codePage[2], 2063) << "an unknown name leaves the code page";
}

}  // namespace

namespace {

// Every name of the writer's listing (its first row where a name repeats).
TEST(AfpCodePages, TheWritersListingReadsBackWhole) {
  std::ifstream listing(AfpTest_FixtureDir() + "/code_pages.txt");
  ASSERT_TRUE(listing.good());
  int names = 0;
  std::string name;
  int number = 0;
  char kind = 0;
  // The loop ends at the first row that does not parse as well as at the end of the file, so a
  // damaged listing would end it early without an error.
  while (listing >> name >> number >> kind) {
    ASSERT_EQ(name.size(), 8u);
    AfpDocument d;
    AfpDocument_Init(&d);
    d.codePage[0] = 0;
    SelectCodePageByName(&d, name.c_str());
    EXPECT_EQ(d.codePage[0], kind) << name;
    EXPECT_EQ(d.codePage[1] << 8 | d.codePage[2], number) << name;
    EXPECT_EQ(d.codePage[3], 0) << name;
    ++names;
  }
  // This count catches a listing that was cut short: 203 rows less the three repeated names leave
  // 200.
  EXPECT_EQ(names, 200) << "203 rows, three names repeated";
}

}  // namespace
