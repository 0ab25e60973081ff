// The JSON export of an OCR document, read back by Python's json module.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "DocWrtTestSupport.h"
#include "vkkrn.h"

// Weak, so the tests link without the ALTO writer; its address is then null, which the bridge test
// checks before it expects the format to be unavailable.
extern "C" int V_ConvertToAltoXml(DocumentWriterLD*, const char*, DOCWRTALTOXMLOPTIONS*) __attribute__((weak));

namespace {

// Prints the export as one record per line, numbers in Python's shortest
// round-trip form, and checks the member order and types on the way.
const char kReader[] = R"(import json, sys
root = json.load(open(sys.argv[1], encoding='utf-8'), object_pairs_hook=lambda pairs: pairs)
for name, page in root:
    assert name == 'Page', name
    assert [k for k, _ in page] == ['Para']
    print('page')
    for para in dict(page)['Para']:
        assert [k for k, _ in para] == ['Line']
        print('para')
        for line in dict(para)['Line']:
            assert [k for k, _ in line] == ['box', 'Word']
            line = dict(line)
            assert all(isinstance(v, float) for v in line['box'])
            print('line', *[repr(v) for v in line['box']])
            for word in line['Word']:
                assert [k for k, _ in word] == ['x', 'y', 'length', 'font-size', 'text', 'orientation'], word
                word = dict(word)
                assert isinstance(word['font-size'], int)
                print('word', repr(word['x']), repr(word['y']), repr(word['length']), word['font-size'],
                      word['text'].encode('utf-8').hex(), word['orientation'])
)";

// Returns the reader's output without line ends. Errors are sent into the same pipe, so when one
// of the script's assertions fails, its message is the last line and appears in the failure text
// below.
std::vector<std::string> ReadWithPython(const std::string& jsonPath) {
  std::string script = TempPath("json_reader.py");
  // One byte less than the array, to leave the closing zero out of the script.
  WriteBytes(script, std::vector<uint8_t>(kReader, kReader + sizeof kReader - 1));
  std::string command = "/usr/bin/python3 " + script + " " + jsonPath + " 2>&1";
  std::vector<std::string> lines;
  FILE* pipe = popen(command.c_str(), "r");
  // No output at all then, which the callers catch by checking the number of lines.
  if (!pipe) return lines;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe)) {
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines.push_back(line);
  }
  EXPECT_EQ(0, pclose(pipe)) << (lines.empty() ? "" : lines.back());
  std::remove(script.c_str());
  return lines;
}

// A word line splits into seven tokens: the kind, x, y, length, font size, text in hex and
// orientation. The text is printed in hex so that blanks or quotes in it cannot shift the tokens
// after it.
std::vector<std::string> Split(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string token; in >> token;) out.push_back(token);
  return out;
}

// Python's reading of a number must give exactly the expected double.
void ExpectNumbers(const std::vector<std::string>& tokens, size_t first, const std::vector<double>& expected,
                   const std::string& where) {
  // Guards the indexing below. The comparison that follows is exact, with no tolerance, because
  // both the export and the reader print numbers that read back as the same double.
  ASSERT_GE(tokens.size(), first + expected.size()) << where;
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(expected[i], std::strtod(tokens[first + i].c_str(), nullptr)) << where << " value " << i;
}

std::string Hex(const std::string& utf8) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  // Unsigned, because a negative char from a byte above 0x7F would index outside the digits. "AB"
  // gives "4142".
  for (unsigned char c : utf8) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

LdCharacterRecord Char(uint32_t code, int left, int top, int right, int bottom, uint32_t positions, int base,
                        float size, uint16_t orientation) {
  // The flags in positions end things after this character: 4 a word, 1 a line, 2 a paragraph, 8 a
  // zone and 16 a section. They are combined with |, so 4 | 1 ends a word and its line.
  LdCharacterRecord c;
  std::memset(&c, 0, sizeof c);
  c.uStructSize = 184;
  c.Code = code;
  c.Bounds = {left, top, right, bottom};
  c.Positions = positions;
  c.Base = base;
  c.FontSize = size;
  c.Orientation = orientation;
  return c;
}

// A page held in vectors with one character list per zone.
struct TextPage {
  std::vector<std::vector<LdCharacterRecord>> lists;
  std::vector<LdCharacterList> records;
  std::vector<LdZoneItem> zones;
  LdPageRecord page;

  // Builds the record anew from lists on each call, so a test may fill lists in any way
  // beforehand. The result points into this object and holds until lists change or Record() is
  // called again. As no pointer is made earlier, a TextPage can be returned by value.
  LdPageRecord* Record() {
    std::memset(&page, 0, sizeof page);
    page.Info = {28, 0, LD_ENTRY_OCRPAGE, 2550, 3300, 300, 300};
    page.bRecognized = 1;
    zones.assign(lists.size(), LdZoneItem());
    records.clear();
    // The sample page's lists of six and three characters make 4 + 1108 + 556 = 1668 bytes.
    uint32_t charBytes = 4;
    for (auto& list : lists) {
      records.push_back({static_cast<uint32_t>(list.size()), list.empty() ? nullptr : list.data()});
      charBytes += 4 + 184 * static_cast<uint32_t>(list.size());
    }
    for (LdZoneItem& zone : zones) {
      std::memset(&zone, 0, sizeof zone);
      zone.Zone.uStructSize = 400;
    }
    page.nZoneCount = page.nCharListCount = static_cast<uint32_t>(lists.size());
    page.pZones = zones.empty() ? nullptr : zones.data();
    page.pCharLists = records.empty() ? nullptr : records.data();
    // A zone without cells takes 404 bytes, its 400-byte record and a cell count of zero.
    page.uZoneBlockBytes = 4 + 404 * static_cast<uint32_t>(lists.size());
    page.uCharBlockBytes = charBytes;
    page.uFontBlockBytes = 4;
    return &page;
  }
};

// Each test starts with an empty document open for writing at ld_ and exports it to out_. Tests
// that need another document destroy doc_ and put a new object in its place, which TearDown then
// destroys.
class JsonExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ld_ = TempPath("json.ld");
    out_ = TempPath("json.json");
    ASSERT_EQ(VK_SUCCESS, V_DocWriter_CreateLDObject(&doc_));
    // A second argument of 0 opens the document for writing and starts it afresh; 1 opens an
    // existing one for reading.
    ASSERT_EQ(VK_SUCCESS, doc_->Open(ld_.c_str(), 0, 0));
  }
  void TearDown() override {
    V_DocWriter_DestroyLDObject(doc_);
    std::remove(ld_.c_str());
    std::remove(out_.c_str());
  }
  // A failed assertion here leaves only this helper; the test goes on.
  void Add(TextPage& page) { ASSERT_EQ(VK_SUCCESS, doc_->WritePage(page.Record())); }
  std::string Text() {
    std::vector<uint8_t> bytes = ReadBytes(out_);
    return std::string(bytes.begin(), bytes.end());
  }
  std::string ld_, out_;
  DocumentWriterLD* doc_ = nullptr;
};

// Line 1: "AB" "C" horizontal; line 2: "DE" at 90 degrees ending a paragraph
// but not a line; a trailing "Z" that ends no line.
TextPage SampleFirstPage() {
  // A and B form one word because only B carries the flag 4. The sizes 9.4, 11.6 and 0.3 are there
  // to test how font sizes become whole numbers.
  TextPage page;
  page.lists.push_back({
      Char('A', 100, 50, 125, 80, 0, 25, 9.4f, 0),
      Char('B', 125, 50, 150, 80, 4, 25, 11.6f, 0),
      Char('C', 160, 55, 220, 85, 4 | 1, 25, 0.3f, 0),
      Char('D', 300, 400, 330, 440, 0, 10, 14.0f, 90),
      Char('E', 300, 440, 330, 470, 4 | 2, 12, 14.0f, 90),
      Char('Z', 10, 10, 20, 20, 4, 0, 10.0f, 0),
  });
  // A second zone: one word at 45 degrees with characters that need escaping.
  page.lists.push_back({
      Char('"', 10, 20, 20, 40, 0, 5, 8.0f, 45),
      Char('\\', 20, 20, 30, 40, 0, 5, 8.0f, 45),
      Char(0x20AC, 30, 20, 50, 40, 4 | 1 | 16, 5, 8.0f, 45),
  });
  return page;
}

TEST_F(JsonExportTest, ExportReadsBackAsTheDocument) {
  TextPage first = SampleFirstPage();
  Add(first);
  LdEntryInfo empty = {28, 0, LD_ENTRY_EMPTYPAGE, 10, 10, 96, 96};
  ASSERT_EQ(VK_SUCCESS, doc_->WriteEntry2(&empty));
  TextPage second;
  second.lists.push_back({Char('Q', 0, 0, 60, 10, 4 | 8, 2, 10.0f, 0)});
  Add(second);
  TextPage blank;
  Add(blank);

  ASSERT_EQ(VK_SUCCESS, V_SaveToJSON(doc_, out_.c_str(), nullptr));
  std::string text = Text();
  EXPECT_EQ(std::string::npos, text.find_first_of(" \n\t")) << "compact output";
  // At 300 dpi a pixel is 72 / 300 = 0.24 points: left 100 gives 24, top 50 plus base 25 gives 18,
  // and the width 50 gives 12. The size comes from B's 11.6, not from A's 9.4.
  EXPECT_NE(std::string::npos, text.find("\"x\":24.0,\"y\":18.0,\"length\":12.0,\"font-size\":12,"));
  // The product 60 * 0.24 is written with all the digits needed to read it back, not rounded to
  // 14.4. The size 0.3 becomes 1, so no word has a size of zero.
  EXPECT_NE(std::string::npos, text.find("\"length\":14.399999999999999,\"font-size\":1,"));
  // The quote and the backslash are escaped, while the euro sign stays as its three UTF-8 bytes.
  EXPECT_NE(std::string::npos, text.find("\"text\":\"\\\"\\\\\xE2\x82\xAC\""));
  // rfind from position 0 can match only at the start of the text.
  EXPECT_EQ(0u, text.rfind("{\"Page\":{\"Para\":[{\"Line\":[{\"box\":[", 0));
  // The blank page comes last and keeps its place with an empty Para list.
  EXPECT_NE(std::string::npos, text.find(",\"Page\":{\"Para\":[]}}"));

  std::vector<std::string> lines = ReadWithPython(out_);
  std::vector<std::string> shape;
  for (const std::string& line : lines) shape.push_back(Split(line).empty() ? "" : Split(line)[0]);
  // Three pages (the empty-page entry is passed over): paragraph one holds
  // both lines of zone one, zone two ends a section; page two's paragraph
  // ends at its zone flag (8).
  EXPECT_EQ((std::vector<std::string>{"page", "para", "line", "word", "word", "line", "word", "para", "line", "word",
                                      "page", "para", "line", "word", "page"}),
            shape);
  // Must hold before lines are picked by number below.
  ASSERT_EQ(15u, lines.size());
  // The box expectations scale both sides and then subtract, 220 * s - 100 * s and not 120 * s,
  // because the two can differ in the last bit and the comparison is exact.
  const double s = 0.24;
  // Line 1: left 100, top 50, right 220, base sides 25+50 averaged over two words.
  ExpectNumbers(Split(lines[2]), 1, {100 * s, 75 * s, std::fabs(220 * s - 100 * s), std::fabs(75 * s - 50 * s)},
                "line 1");
  ExpectNumbers(Split(lines[3]), 1, {100 * s, 75 * s, 50 * s}, "word AB");
  EXPECT_EQ("12", Split(lines[3])[4]);
  EXPECT_EQ(Hex("AB") + " U", Split(lines[3])[5] + " " + Split(lines[3])[6]);
  ExpectNumbers(Split(lines[4]), 1, {160 * s, 75 * s, 60 * s}, "word C");
  EXPECT_EQ("1", Split(lines[4])[4]);
  // Line 2 at 90 degrees: base values 10+300 and 12+300, running maximum 312; the
  // right side carries the average; ended by a paragraph flag, so width and height stay.
  ExpectNumbers(Split(lines[5]), 1, {300 * s, 470 * s, std::fabs(312 * s - 300 * s), std::fabs(470 * s - 400 * s)},
                "line 2");
  // The word starts at the larger base position, 312, and at its top edge; its length is measured
  // downward, 470 - 400 = 70.
  ExpectNumbers(Split(lines[6]), 1, {312 * s, 400 * s, 70 * s}, "word DE");
  EXPECT_EQ(Hex("DE") + " L", Split(lines[6])[5] + " " + Split(lines[6])[6]);
  // Zone two at 45 degrees: the line box is exchanged, the word placed from its right.
  ExpectNumbers(Split(lines[8]), 1, {10 * s, 40 * s, std::fabs(40 * s - 35 * s), std::fabs(50 * s - 10 * s)},
                "line 3");
  // Placed from the right edge, 50, and from the bottom less the base, 40 - 5 = 35.
  ExpectNumbers(Split(lines[9]), 1, {50 * s, 35 * s, 40 * s}, "word 45");
  EXPECT_EQ(Hex("\"\\\xE2\x82\xAC") + " U", Split(lines[9])[5] + " " + Split(lines[9])[6]);
  ExpectNumbers(Split(lines[13]), 1, {0.0, 2 * s, 60 * s}, "word Q");
}

TEST_F(JsonExportTest, OrientationsAndTheirGeometry) {
  struct Case {
    uint16_t angle;
    const char* name;
    std::vector<double> word;  // x, y, length in pixels before scaling
    std::vector<double> box;   // x0, y1, w, h in pixels before scaling (form A)
  } cases[] = {
      // left 10, top 20, right 50, bottom 40, base 5.
      {0, "U", {10, 25, 40}, {10, 25, 40, 5}},
      {90, "L", {15, 20, 20}, {10, 40, 20, 5}},
      {270, "R", {10, 20, 20}, {10, 40, 20, 5}},
      {180, "D", {50, 35, 40}, {10, 40, 40, 5}},
      {45, "U", {50, 35, 40}, {10, 40, 5, 40}},
  };
  // Each angle gets a document of its own, so the export holds exactly one page, paragraph, line
  // and word.
  for (const Case& c : cases) {
    std::remove(out_.c_str());
    V_DocWriter_DestroyLDObject(doc_);
    ASSERT_EQ(VK_SUCCESS, V_DocWriter_CreateLDObject(&doc_));
    ASSERT_EQ(VK_SUCCESS, doc_->Open(ld_.c_str(), 0, 0));
    TextPage page;
    // The last character ends the line, so the turned boxes come out in exchanged form: at 90
    // degrees the line is 5 wide and 20 high and is written as 20, 5. In the test above, the line
    // at 90 degrees lacks the flag 1 and keeps its width and height.
    page.lists.push_back({Char('a', 10, 20, 30, 40, 0, 5, 8.0f, c.angle),
                          Char('b', 30, 20, 50, 40, 4 | 1 | 2, 5, 8.0f, c.angle)});
    Add(page);
    DOCWRTJSONOPTIONS options;
    // The zeroed record leaves y running downward, so the page height has no effect on the
    // expected values; scales of 1.0 keep them in pixels.
    std::memset(&options, 0, sizeof options);
    options.Options.uStructSize = sizeof options;
    options.nPageHeight = 1000;
    options.dXScale = 1.0;
    options.dYScale = 1.0;
    ASSERT_EQ(VK_SUCCESS, V_SaveToJSON(doc_, out_.c_str(), &options));
    std::vector<std::string> lines = ReadWithPython(out_);
    ASSERT_EQ(4u, lines.size()) << c.angle;
    ExpectNumbers(Split(lines[2]), 1, c.box, "box " + std::to_string(c.angle));
    ExpectNumbers(Split(lines[3]), 1, c.word, "word " + std::to_string(c.angle));
    EXPECT_EQ(c.name, Split(lines[3])[6]) << c.angle;
  }
}

TEST_F(JsonExportTest, OptionsRecordAndBottomLeftOrigin) {
  TextPage first = SampleFirstPage();
  Add(first);
  DOCWRTJSONOPTIONS options;
  // The size is filled in before the defaults are asked for, and the export checks it again before
  // it uses the record.
  options.Options.uStructSize = sizeof options;
  ASSERT_EQ(VK_SUCCESS, V_DocWriterGetDefaultOptions(DOCUMENTFORMAT_JSON, &options.Options));
  int32_t origin = options.bBottomLeftOrigin;
  EXPECT_EQ(1, origin);
  ASSERT_EQ(VK_SUCCESS, V_SaveToJSON(doc_, out_.c_str(), &options));
  // 792 - 18.0: y measured up from a 3300-pixel page.
  EXPECT_NE(std::string::npos, Text().find("\"x\":24.0,\"y\":774.0,\"length\":12.0,"));
  // A record of another size is ignored: defaults, y downward.
  options.Options.uStructSize = 72;
  ASSERT_EQ(VK_SUCCESS, V_SaveToJSON(doc_, out_.c_str(), &options));
  EXPECT_NE(std::string::npos, Text().find("\"x\":24.0,\"y\":18.0,\"length\":12.0,"));
}

TEST_F(JsonExportTest, EmptyDocumentsAndBadInput) {
  ASSERT_EQ(VK_SUCCESS, V_SaveToJSON(doc_, out_.c_str(), nullptr));
  EXPECT_EQ("{}", Text());
  LdEntryInfo empty = {28, 0, LD_ENTRY_EMPTYPAGE, 10, 10, 96, 96};
  // An entry for an empty page is passed over, so the document still exports as having no pages.
  ASSERT_EQ(VK_SUCCESS, doc_->WriteEntry2(&empty));
  ASSERT_EQ(VK_SUCCESS, V_SaveToJSON(doc_, out_.c_str(), nullptr));
  EXPECT_EQ("{}", Text());
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_SaveToJSON(nullptr, out_.c_str(), nullptr));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_SaveToJSON(doc_, nullptr, nullptr));
  EXPECT_EQ(VK_ERR_FILE_CREATE, V_SaveToJSON(doc_, "/nonexistent-folder/x.json", nullptr));

  // Scales that overflow have no JSON form: nothing is written.
  TextPage first = SampleFirstPage();
  Add(first);
  // The exports above left "{}" at this path; it has to go, or the check that nothing was written
  // would find the old file.
  std::remove(out_.c_str());
  DOCWRTJSONOPTIONS options;
  std::memset(&options, 0, sizeof options);
  options.Options.uStructSize = sizeof options;
  options.dXScale = 1e308;
  options.dYScale = 1e308;
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_SaveToJSON(doc_, out_.c_str(), &options));
  struct stat s;
  EXPECT_NE(0, ::stat(out_.c_str(), &s));

  // A page whose character block claims more lists than it holds ends the
  // export without a file.
  V_DocWriter_DestroyLDObject(doc_);
  ASSERT_EQ(VK_SUCCESS, V_DocWriter_CreateLDObject(&doc_));
  ASSERT_EQ(VK_SUCCESS, doc_->Open(ld_.c_str(), 0, 0));
  Add(first);
  // The file must be closed before its bytes are changed from outside.
  doc_->Close();
  std::vector<uint8_t> bytes = ReadBytes(ld_);
  // Behind the 28-byte header, the 92 bytes of the page entry and the zone block of 4 + 808 bytes,
  // so byte 932 is where the count of character lists begins.
  const size_t charBlock = 28 + 92 + 4 + 2 * 404;
  bytes[charBlock] = 0xFF;
  bytes[charBlock + 1] = 0xFF;
  WriteBytes(ld_, bytes);
  // Opening succeeds although the count is wrong; the damage is met only when the export reads the
  // page.
  ASSERT_EQ(VK_SUCCESS, doc_->Open(ld_.c_str(), 1, 0));
  EXPECT_GT(0, V_SaveToJSON(doc_, out_.c_str(), nullptr));
  EXPECT_NE(0, ::stat(out_.c_str(), &s));
}

TEST_F(JsonExportTest, BridgeHandsTheIntermediateAndJsonFormatsOver) {
  TextPage first = SampleFirstPage();
  Add(first);
  // Counts the calls of the progress callback. The formats used here take the document whole,
  // without page-by-page progress, so it is still 0 at the end.
  int progress = 0;
  DOCWRTOCRCALLBACKS callbacks = {[](void* user, int, int) {
                                    ++*static_cast<int*>(user);
                                    return 1;
                                  },
                                  nullptr};
  ASSERT_EQ(VK_SUCCESS, V_DocWriterFromOcr(doc_, &progress, 0, &callbacks, out_.c_str(), DOCUMENTFORMAT_JSON,
                                           nullptr, nullptr, nullptr, nullptr));
  EXPECT_NE(std::string::npos, Text().find("\"x\":24.0,\"y\":18.0,"));
  std::string copy = TempPath("json_copy.ld");
  // A document left over from an earlier run could be added to, and the page count of one would
  // fail.
  std::remove(copy.c_str());
  ASSERT_EQ(VK_SUCCESS, V_DocWriterFromOcr(doc_, &progress, 0, &callbacks, copy.c_str(), DOCUMENTFORMAT_VKD,
                                           nullptr, nullptr, nullptr, nullptr));
  // The record's size comes first; the type starts at 9 so that the check for 0 shows it was set.
  DOCWRTVKDFILEINFO info = {12, 9, 0};
  EXPECT_EQ(VK_SUCCESS, V_DocWriterGetVkdFileInfo(copy.c_str(), &info));
  EXPECT_EQ(1u, info.nPageCount);
  EXPECT_EQ(0u, info.DocumentType);
  std::remove(copy.c_str());
  // Without the ALTO writer in the library the format answers as a missing writer.
  if (!V_ConvertToAltoXml) {
    EXPECT_EQ(VK_ERR_NOT_AVAILABLE, V_DocWriterFromOcr(doc_, &progress, 0, &callbacks, copy.c_str(),
                                                       DOCUMENTFORMAT_ALTOXML, nullptr, nullptr, nullptr, nullptr));
  }
  std::remove(copy.c_str());
  EXPECT_EQ(0, progress);
}

// Writes a fuzz seed of recognised text when DOCWRT_SEED_DIR names a folder (fuzz/ocrdoc/seeds).
TEST(JsonExportSeeds, WriteSeedsWhenAsked) {
  const char* folder = std::getenv("DOCWRT_SEED_DIR");
  if (!folder) GTEST_SKIP() << "DOCWRT_SEED_DIR not set";
  std::string path = std::string(folder) + "/text.ld";
  std::remove(path.c_str());
  DocumentWriterLD* doc = nullptr;
  ASSERT_EQ(VK_SUCCESS, V_DocWriter_CreateLDObject(&doc));
  ASSERT_EQ(VK_SUCCESS, doc->Open(path.c_str(), 0, 0));
  TextPage first = SampleFirstPage();
  ASSERT_EQ(VK_SUCCESS, doc->WritePage(first.Record()));
  LdEntryInfo empty = {28, 0, LD_ENTRY_EMPTYPAGE, 10, 10, 96, 96};
  ASSERT_EQ(VK_SUCCESS, doc->WriteEntry2(&empty));
  TextPage second;
  second.lists.push_back({Char('Q', 0, 0, 60, 10, 4 | 8, 2, 10.0f, 0)});
  ASSERT_EQ(VK_SUCCESS, doc->WritePage(second.Record()));
  // Closes the file, so that all of it is on disk before it is read back.
  V_DocWriter_DestroyLDObject(doc);
  // Damaged forms: cut inside the character block, a list count beyond its
  // block, and a header that promises more entries than follow.
  std::vector<uint8_t> bytes = ReadBytes(path);
  const size_t charBlock = 28 + 92 + 4 + 2 * 404;
  WriteBytes(std::string(folder) + "/text-cut.ld", std::vector<uint8_t>(bytes.begin(), bytes.begin() + charBlock + 100));
  std::vector<uint8_t> damaged = bytes;
  // The first list's own count, just behind the count of lists: its two low bytes turn 6 into
  // 65535.
  damaged[charBlock + 4] = 0xFF;
  damaged[charBlock + 5] = 0xFF;
  WriteBytes(std::string(folder) + "/text-badcount.ld", damaged);
  // Starts again from the undamaged bytes, so each seed has a single fault.
  damaged = bytes;
  damaged[21] = 0x10;
  WriteBytes(std::string(folder) + "/text-manyentries.ld", damaged);
}

}  // namespace
