// The record reader: introducers, set-up records, coded-font groups, the
// overlay name and the tables.
#include <gtest/gtest.h>

#include <cstring>

#include "PtkTestSupport.h"
#include "vkkrn_io.h"

using namespace ptktest;

namespace {

// A document opened for the reader, positioned at its start.
struct Reader {
  // The counter gives each reader a file of its own, so two readers alive in one test do not
  // overwrite each other. The handle and page are set after PtkDocument_Init so that initialising
  // cannot undo them.
  explicit Reader(const std::string& bytes, int32_t page = 1) {
    static int n = 0;
    path = WriteFile("reader_" + std::to_string(++n) + ".ptk", bytes);
    PtkDocument_Init(&d);
    d.file = V_RedirectedOpenA(path.c_str(), 0, 256);
    d.requestedPage = page;
  }
  ~Reader() {
    PtkFreeFonts(&d);
    // A handle of -1 means the open failed and there is nothing to close.
    if (d.file != -1) V_RedirectedClose(d.file);
  }
  // Seeking by zero from the current position returns the offset without moving it.
  int64_t Tell() { return V_RedirectedSeek(d.file, 0, VK_SEEK_CUR); }
  std::string path;
  PtkDocument d;
};

// Builds a one-page document with the set-up records between BPG and PTX, where PtkLocatePage
// reads them on its way to the text.
std::string Page(const std::string& setup, const std::string& text = "AB") {
  return Record(kBdt, std::string(10, '\0')) + Record(kBpg) + setup + Record(kPtx, text) + Record(kEpg) +
         Record(kEdt);
}

TEST(PtkReader, AnExtensionOfFiveBytesPutsTheDataAtOffsetThirteen) {
  Reader r(Record(kPtx, "XYZ", 5));
  PtkFieldHeader h;
  ASSERT_EQ(PtkReadFieldHeader(&r.d, &h), 1);
  EXPECT_EQ(h.extensionLength, 5);
  EXPECT_EQ(h.DataLength(), 3);
  // The extension's length byte counts itself, so the data starts at 8 + 5 = 13 and the whole
  // record is 8 + 5 + 3 = 16 bytes.
  EXPECT_EQ(r.Tell(), 13);
}

TEST(PtkReader, MalformedIntroducersAreRefused) {
  // In the fourth case 8 + 5 = 13 exceeds the record's 10 bytes. The fifth announces an extension
  // but the file ends before its length byte, which is a short read and not a malformed record.
  const struct {
    std::string bytes;
    int status;
  } cases[] = {
      {std::string("\x00\x07\xD3\xEE\x9B\x00\x00\x00", 8), kPtkMalformed},  // length below 8
      {std::string("\x80\x00\xD3\xEE\x9B\x00\x00\x00", 8), kPtkMalformed},  // above 32767
      {std::string("\x00\x10\xD3\xEE\x9B\x01\x00\x00\x00", 9), kPtkMalformed},  // extension 0
      {std::string("\x00\x0A\xD3\xEE\x9B\x01\x00\x00\x05", 9), kPtkMalformed},  // extension past the record
      {std::string("\x00\x10\xD3\xEE\x9B\x01\x00\x00", 8), kPtkShortRead},
      {std::string("\x00\x10\xD3", 3), kPtkShortRead},
  };
  for (const auto& c : cases) {
    Reader r(c.bytes);
    PtkFieldHeader h;
    EXPECT_EQ(PtkReadFieldHeader(&r.d, &h), c.status);
  }
}

TEST(PtkReader, LocatingThePageReadsItsDescriptorsAndStopsAtThePtxData) {
  const std::string setup = Record(kPgd, Geometry(14400, 14400, 12240, 0x010000)) +
                            Record(kPtd, Geometry(14400, 14400, 12240, 15840)) +
                            Record(kIpo, IpoData("FORM"));
  const std::string bytes = Page(setup, "TEXT");
  Reader r(bytes);
  ASSERT_EQ(PtkLocatePage(&r.d), 1);
  // 0x010000 needs the third byte; reading just the lower 16 bits would give 0.
  EXPECT_EQ(r.d.pageGeometry.height, 65536) << "the depth is 24-bit";
  EXPECT_EQ(r.d.pageGeometry.width, 12240);
  EXPECT_EQ(r.d.textGeometry.xUnits, 14400);
  EXPECT_STREQ(r.d.overlayName, "FORM");
  EXPECT_EQ(r.d.header.DataLength(), 4);
  char text[4];
  // Reads without seeking first, which proves that locating the page leaves the file exactly at
  // the first PTX data byte.
  ASSERT_EQ(V_RedirectedRead(r.d.file, text, 4), 4);
  EXPECT_EQ(std::string(text, 4), "TEXT");
}

TEST(PtkReader, DescriptorsWithDifferentUnitBasesOrShortDataAreHandled) {
  std::string mixed = Geometry(14400, 14400, 100, 100);
  // Changes one of the two unit-base bytes so that they no longer match.
  mixed[1] = 1;
  Reader bad(Page(Record(kPgd, mixed)));
  EXPECT_EQ(PtkLocatePage(&bad.d), kPtkMalformed);
  // The data stops after the high byte of xUnits. The bytes that are not there count as zero,
  // giving 0x3800 and a height of 0, and the page is still found.
  Reader shortPgd(Page(Record(kPgd, std::string("\x00\x00\x38", 3))));
  ASSERT_EQ(PtkLocatePage(&shortPgd.d), 1);
  EXPECT_EQ(shortPgd.d.pageGeometry.xUnits, 0x3800);
  EXPECT_EQ(shortPgd.d.pageGeometry.height, 0);
}

TEST(PtkReader, GridWidthsGiveSizesFromTheFixedOrProportionalTable) {
  // The fgid selects the table, so width 240 means size 20 for fgid 26 but 36 for 2308. A width
  // missing from the table is stored as 0 and gets a default size: 10 for 416 and 420, 8 for 2308.
  const struct {
    uint16_t fgid;
    uint16_t width;
    int size;
    int storedWidth;
  } cases[] = {{416, 120, 10, 120}, {2308, 80, 12, 80}, {416, 100, 10, 0}, {26, 240, 20, 240},
               {428, 84, 7, 84},    {2308, 240, 36, 240}, {2308, 99, 8, 0}, {420, 53, 10, 0}};
  for (const auto& c : cases) {
    Reader r(Page(Record(kMcf, GridGroup(7, c.fgid, c.width))));
    ASSERT_EQ(PtkLocatePage(&r.d), 1);
    ASSERT_NE(r.d.fonts, nullptr);
    EXPECT_EQ(r.d.fonts->kind, 1);
    EXPECT_EQ(r.d.fonts->localId, 7);
    EXPECT_EQ(r.d.fonts->fgidCopy, c.fgid);
    EXPECT_EQ(r.d.fonts->size, c.size) << c.fgid << " " << c.width;
    EXPECT_EQ(r.d.fonts->width, c.storedWidth) << c.fgid << " " << c.width;
  }
}

TEST(PtkReader, CodedFontGroupsMakeOneEntryEachAndHostileLengthsEndTheRecord) {
  Reader two(Page(Record(kMcf, GridGroup(1, 416, 120) + GridGroup(2, 2308, 80))));
  ASSERT_EQ(PtkLocatePage(&two.d), 1);
  ASSERT_NE(two.d.fonts, nullptr);
  ASSERT_NE(two.d.fonts->next, nullptr);
  EXPECT_EQ(two.d.fonts->next->localId, 2);
  EXPECT_EQ(two.d.fonts->next->next, nullptr);
  const std::string first = GridGroup(1, 416, 120);
  // A group or triplet of length 0 would keep a careless loop in place for ever, and an overlong
  // one would lead it past the buffer. The reader must drop the rest of the record and still
  // accept the document.
  const std::string hostile[] = {
      first + std::string("\x00\x00\x04\x24\x05\x01", 6),        // group of length 0
      first + std::string("\x00\x01\x04\x24\x05\x01", 6),        // group of length 1
      first + std::string("\x00\xF0\x04\x24\x05\x01", 6),        // group past the record
      std::string("\x00\x0A\x00\x24\x05\x01\x00\x00\x00\x00", 10),  // triplet of length 0
      std::string("\x00\x0A\x40\x24\x05\x01\x00\x00\x00\x00", 10),  // triplet past the group
  };
  for (const auto& data : hostile) {
    Reader r(Page(Record(kMcf, data)));
    EXPECT_EQ(PtkLocatePage(&r.d), 1);
    int entries = 0;
    for (PtkFontEntry* e = r.d.fonts; e; e = e->next) ++entries;
    // An upper bound, not an exact count: the good group may give one entry and the broken one may
    // or may not add another.
    EXPECT_LE(entries, 2);
  }
}

TEST(PtkReader, AnUnrecognisedMapSetsCourierSevenPoints) {
  Reader r(Page(Record(kMcf, std::string("\x00\x08\x04\x99\x00\x00\x00\x00", 8))));
  ASSERT_EQ(PtkLocatePage(&r.d), 1);
  // No list entry is made; the fallback goes into the document's own font instead. Its width 84
  // matches size 7 in the fixed table, as the 428 case above shows.
  EXPECT_EQ(r.d.fonts, nullptr);
  EXPECT_STREQ(r.d.font.face, "Courier");
  EXPECT_EQ(r.d.font.size, 7);
  EXPECT_EQ(r.d.font.width, 84);
}

TEST(PtkReader, FacesFollowTheFgidTable) {
  const struct {
    int32_t fgid;
    const char* face;
  } cases[] = {{416, "Courier New"}, {2305, "Courier New Bold"}, {2311, "Times New Roman Bold Italic"}};
  for (const auto& c : cases) {
    PtkDocument d;
    PtkDocument_Init(&d);
    EXPECT_EQ(PtkFontFaceFromFgid(&d, c.fgid), 1);
    EXPECT_STREQ(d.font.face, c.face);
  }
  PtkDocument d;
  PtkDocument_Init(&d);
  // A marker value: an fgid the table does not know must return its error and leave the current
  // face alone.
  d.font.face = "kept";
  EXPECT_EQ(PtkFontFaceFromFgid(&d, 40), kPtkMalformed);
  EXPECT_STREQ(d.font.face, "kept");
}

TEST(PtkReader, TheOverlayNameEndsAtItsFirstBlankAndALaterIpoReplacesIt) {
  // The second name is shorter on purpose, so characters left over from LONGNAME would show up in
  // the comparison.
  Reader r(Page(Record(kIpo, IpoData("LONGNAME")) + Record(kIpo, IpoData("AB CD"))));
  ASSERT_EQ(PtkLocatePage(&r.d), 1);
  EXPECT_STREQ(r.d.overlayName, "AB");
}

TEST(PtkReader, EbcdicTableAndDirectoryCut) {
  const uint8_t* t = PtkEbcdicTable();
  EXPECT_EQ(t[0xC1], 'A');
  EXPECT_EQ(t[0xF0], '0');
  EXPECT_EQ(t[0x40], ' ');
  EXPECT_EQ(t[0x4A], 0x9B);
  EXPECT_EQ(t[0xB1], 0x9C);
  EXPECT_EQ(t[0x61], '/');
  EXPECT_EQ(t[0xE0], '\\');
  uint8_t bytes[] = {0xC1, 0x81, 0xF9};
  // Converts in place by length; the bytes have no terminator, which is why the string below is
  // built with an explicit 3.
  PtkEbcdicToAscii(bytes, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 3), "Aa9");
  const struct {
    const char* path;
    const char* directory;
  } cases[] = {{"/a/b/c.ptk", "/a/b/"}, {"c:\\x\\y.ptk", "c:\\x\\"}, {"plain.ptk", ""}};
  for (const auto& c : cases) {
    char buffer[64];
    // The cut is made inside the caller's buffer, so the literal is copied to writable memory
    // first. The last separator of either kind is kept, and a path without one becomes empty.
    std::strcpy(buffer, c.path);
    PtkDirectoryOfPath(buffer);
    EXPECT_STREQ(buffer, c.directory);
  }
}

TEST(PtkReader, PageCountStopsAtTheEdt) {
  // Read as a record, the trailing text would be refused because its third byte is 'a' and not
  // 0xD3, so a result of 1 shows that counting ended at the EDT.
  Reader r(Document({PageSpec{}, PageSpec{}}) + "trailing bytes after the end");
  int32_t count = 0;
  ASSERT_EQ(PtkCountPages(&r.d, &count), 1);
  EXPECT_EQ(count, 2);
}

}  // namespace
