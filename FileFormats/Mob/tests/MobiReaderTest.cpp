// Headers, record kinds and the three text compressions, judged against the
// markup the fixture script wrote and against libmobi's mobitool.
#include <gtest/gtest.h>

#include <algorithm>

#include "MobFixtures.h"

using namespace mobfixtures;

namespace {

// Decodes one record with S as the output limit and returns just the bytes counted by p, so the
// unused zeros of the buffer never reach a comparison.
std::string Decode(const std::string& record, uint64_t S) {
  std::string out(S + 1, '\0');
  uint64_t p = 0;
  Decompress_PalmDocRecord(reinterpret_cast<const uint8_t*>(record.data()), static_cast<int64_t>(record.size()),
                           reinterpret_cast<uint8_t*>(&out[0]), &p, S);
  return out.substr(0, p);
}

// First case traced: 0x41 is a literal A, 0x01 copies the next byte B, 0xC1 gives a space and A,
// and the pair 80 0A means distance 0x0A >> 3 = 1 and length (0x0A & 7) + 3 = 5. That makes 4 + 5
// = 9 bytes, which fits S = 9; with S = 8 the pair is dropped whole and not cut short.
TEST(MobiPalmDoc, ByteClasses) {
  struct Case {
    // Inputs are built with an explicit length because a zero byte would end a plain C string
    // early. Literals are split before a letter such as A or B, which a \x escape would otherwise
    // swallow as a hex digit.
    std::string in;
    uint64_t S;
    std::string out;
  } cases[] = {
      {std::string("\x41\x01\x42\xC1\x80\x0A", 6), 9, "AB AAAAAA"},
      {std::string("\x41\x01\x42\xC1\x80\x0A", 6), 8, "AB A"},  // the pair would pass S
      {std::string("\0ABC", 4), 9, ""},                          // a leading zero ends the record
      {std::string("A\x80\x10" "B", 4), 9, "AB"},                // distance 2 > 1 byte made: nothing
      {std::string("\x03xy", 3), 9, ""},                         // a copy running past the record
      {std::string("\x02\xE9\xE8" "A", 4), 9, "\xE9\xE8" "A"},
      {std::string("AB\x80", 3), 9, "AB"},                       // a pair cut by the record's end
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.in, c.S), c.out) << c.in.size() << " S=" << c.S;
}

// The name serves three times: as the stem of the .mobi file, as the stem of the .txt with the
// expected markup, and as the test's suffix. It must therefore be unique and hold nothing but
// letters, digits and underscores.
struct BookCase {
  const char* name;
  int32_t compression;
  int32_t utf8;
  int32_t images;
};

class MobiBooks : public ::testing::TestWithParam<BookCase> {};

TEST_P(MobiBooks, TextEqualsWrittenMarkupAndMobitool) {
  ASSERT_FALSE(Dir().empty());
  const BookCase& c = GetParam();
  OpenBook book(Path(std::string(c.name) + ".mobi"));
  ASSERT_NE(book.file, VK_INVALID_RHANDLE);
  ASSERT_EQ(book.ReadAll(), 1);
  EXPECT_EQ(book.reader.compression, c.compression);
  EXPECT_EQ(book.reader.utf8, c.utf8);
  EXPECT_EQ(book.reader.imageCount, c.images);
  const std::string text = book.Text();
  EXPECT_EQ(text, ReadFile(Path(std::string(c.name) + ".txt")));
  // The comparison with mobitool runs just where that program is installed; elsewhere the .txt
  // file alone decides.
  if (access("/usr/bin/mobitool", X_OK) == 0) {
    const std::string out = Path(std::string("raw_") + c.name);
    const std::string cmd = "mkdir -p '" + out + "' && /usr/bin/mobitool -d -o '" + out + "' '" +
                            Path(std::string(c.name) + ".mobi") + "' >/dev/null 2>&1";
    // The two commands are joined by &&, so 0 means that both the directory was made and mobitool
    // succeeded.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(text, ReadFile(out + "/" + c.name + ".rawml"));
  }
}

// The HUFF/CDIC book expects compression 3, although the header value used for it in
// HeaderStatuses is 17480: the reader reports its own number there, not the raw field.
INSTANTIATE_TEST_SUITE_P(All, MobiBooks,
                         ::testing::Values(BookCase{"palmdoc_utf8", 2, 1, 3}, BookCase{"none_utf8", 1, 1, 3},
                                           BookCase{"palmdoc_1252", 2, 0, 0}, BookCase{"huff_utf8", 3, 1, 3}),
                         [](const ::testing::TestParamInfo<BookCase>& i) { return std::string(i.param.name); });

TEST(MobiReader, CoverTakenOutOfTheImageRun) {
  ASSERT_FALSE(Dir().empty());
  OpenBook book(Path("palmdoc_utf8.mobi"));
  ASSERT_EQ(book.ReadAll(), 1);
  EXPECT_EQ(book.reader.coverOffset, 2);
  EXPECT_EQ(book.reader.thumbnailOffset, -1);
  // Cover offsets count from the first image record, so offset 2 is checked at first + 2.
  const int32_t first = book.reader.firstImageIndex;
  EXPECT_EQ(book.reader.recordKinds[first], kMobiImage);
  EXPECT_EQ(book.reader.recordKinds[first + 2], kMobiCover);
  EXPECT_EQ(book.reader.recordKinds[book.reader.recordCount - 1], kMobiEnd);
}

// Records 2 to 6 form the run: two JPEGs, a GIF, "font" and "RESC", five in all. The count takes
// in records that are no pictures, and FLIS at index 7 ends it.
TEST(MobiReader, ImageRunWithoutExthCountsEveryRecord) {
  Head h;
  h.compression = 1;
  h.textLength = 5;
  h.firstImage = 2;
  const std::string book = Pdb({Record0(h), "hello", "\xFF\xD8\xFF jpeg", "GIF89a", "font", "RESC",
                                "\xFF\xD8\xFF jpeg", "FLIS0000"});
  OpenBook b(Save("run.mobi", book));
  ASSERT_EQ(b.ReadAll(), 1);
  EXPECT_EQ(b.reader.imageCount, 5);
  EXPECT_EQ(b.reader.coverOffset, -1);
  EXPECT_EQ(b.reader.recordKinds[7], kMobiFlis);
  EXPECT_EQ(b.Text(), "hello");
}

TEST(MobiReader, StoredTextDropsTrailingZeros) {
  Head h;
  h.compression = 1;
  // 13 is the stored size with the padding, 8 + 5. The zeros are dropped before the next record is
  // joined on, so ten bytes come out.
  h.textLength = 13;
  h.textRecords = 2;
  OpenBook b(Save("zeros.mobi", Pdb({Record0(h), std::string("abcde\0\0\0", 8), "fghij"})));
  ASSERT_EQ(b.ReadAll(), 1);
  EXPECT_EQ(b.Text(), "abcdefghij");
}

TEST(MobiReader, HeaderStatuses) {
  struct Case {
    const char* what;
    Head head;
    int status;
  };
  // Each case copies the valid header h and then spoils one field through cases.back(), so the
  // status can be traced to that field. Encryption 2 is reported as not available, while the value
  // 3 is a format error.
  std::vector<Case> cases;
  Head h;
  h.textLength = 1;
  cases.push_back({"compression 5", h, VK_ERR_FORMAT});
  cases.back().head.compression = 5;
  cases.push_back({"record size", h, VK_ERR_FORMAT});
  cases.back().head.recordSize = 2048;
  cases.push_back({"encrypted", h, VK_ERR_NOT_AVAILABLE});
  cases.back().head.encryption = 2;
  cases.push_back({"encryption 3", h, VK_ERR_FORMAT});
  cases.back().head.encryption = 3;
  cases.push_back({"not MOBI", h, VK_ERR_FORMAT});
  cases.back().head.magic = "TEXt";
  cases.push_back({"EXTH bit without EXTH", h, VK_ERR_FORMAT});
  cases.back().head.exthFlags = 0x40;
  cases.push_back({"HUFF/CDIC without tables", h, VK_ERR_FORMAT});
  cases.back().head.compression = 17480;
  for (const Case& c : cases) {
    OpenBook b(Save("head.mobi", Pdb({Record0(c.head), "A"})));
    EXPECT_EQ(b.ReadAll(), c.status) << c.what;
  }
  std::string notPdb = Pdb({Record0(h), "A"});
  // Bytes 60 to 67 hold the type and creator of the PDB header; the MOBI header in record 0 stays
  // valid here.
  notPdb.replace(60, 8, "TEXtREAd");
  OpenBook b(Save("pdb.mobi", notPdb));
  EXPECT_EQ(b.ReadAll(), VK_ERR_FORMAT);
}

TEST(MobiReader, HostileTablesAndLengths) {
  {  // 65,535 records claimed by a 100-byte file.
    std::string tiny(100, '\0');
    tiny.replace(60, 8, "BOOKMOBI");
    // A table of 65,535 entries of 8 bytes would need 524,280 bytes, far more than the file has.
    Put16(&tiny, 76, 65535);
    OpenBook b(Save("tiny.mobi", tiny));
    EXPECT_EQ(b.ReadAll(), VK_ERR_FORMAT);
  }
  {  // A text length of 2^32 - 1 over one record: no more than 4096 bytes.
    Head h;
    h.compression = 1;
    h.textLength = 0xFFFFFFFFu;
    OpenBook b(Save("long.mobi", Pdb({Record0(h), "short text"})));
    ASSERT_EQ(b.ReadAll(), 1);
    EXPECT_EQ(b.Text(), "short text");
    EXPECT_LE(b.reader.text.capacity, 2u * 4096u);  // grow steps round up
  }
  {  // Offsets out of order and past the end: skipped, nothing huge read.
    Head h;
    h.compression = 2;
    h.textLength = 30;
    h.textRecords = 3;
    std::string book = Pdb({Record0(h), "one ", "two ", "three"});
    // Read before the table is patched, since the next line overwrites this very entry. Entry k
    // sits at 78 + 8 * k.
    const uint32_t second = RecordOffset(book, 2);
    Put32(&book, 78 + 8 * 2, 0xFFFFFF00u);                 // past the end
    Put32(&book, 78 + 8 * 3, second - 2);                  // before its predecessor
    OpenBook b(Save("order.mobi", book));
    ASSERT_EQ(b.ReadAll(), 1);
    // The first record must still come through; for the rest just the size is bounded, by the
    // header's text length of 30.
    EXPECT_EQ(b.Text().compare(0, 4, "one "), 0);
    EXPECT_LE(b.Text().size(), 30u);
  }
}

// Rewrites the byte at offset off of record k.
void Patch32Le(std::string* book, uint32_t k, uint32_t off, uint32_t v) {
  const uint32_t at = RecordOffset(*book, k) + off;
  // Low byte first, unlike the big-endian Put32: 0xFF80 is stored as 80 FF 00 00.
  for (int i = 0; i < 4; ++i) (*book)[at + i] = static_cast<char>(v >> (8 * i));
}

// Starts at record 1 because record 0 is the header. That leaves 0 free to mean "not found", which
// the callers assert against.
uint32_t FindRecord(const std::string& book, const char* magic) {
  const uint32_t n = static_cast<uint8_t>(book[76]) << 8 | static_cast<uint8_t>(book[77]);
  for (uint32_t k = 1; k < n; ++k)
    if (book.compare(RecordOffset(book, k), 4, magic) == 0) return k;
  return 0;
}

TEST(MobiHuffCdic, MalformedTablesAreRejected) {
  ASSERT_FALSE(Dir().empty());
  const std::string good = ReadFile(Path("huff_utf8.mobi"));
  const uint32_t huff = FindRecord(good, "HUFF");
  const uint32_t cdic = FindRecord(good, "CDIC");
  ASSERT_GT(huff, 0u);
  ASSERT_GT(cdic, 0u);
  struct Case {
    const char* what;
    std::string book;
  };
  std::vector<Case> cases;
  cases.push_back({"base table at 1049", good});
  Put32(&cases.back().book, RecordOffset(good, huff) + 12, 1049);
  cases.push_back({"code length 0", good});
  // All 256 entries are patched, so the bad one is met whatever byte the compressed text starts
  // with. The value has the terminal bit 0x80 set and length bits of 0.
  for (uint32_t i = 0; i < 256; ++i) Patch32Le(&cases.back().book, huff, 1304 + 4 * i, 0x80 | (255u << 8));
  cases.push_back({"code length 40", good});
  for (uint32_t i = 0; i < 256; ++i) Patch32Le(&cases.back().book, huff, 1304 + 4 * i, 8);  // not terminal
  // The second table starts at 2328 = 1304 + 4 * 256, right behind the first. With no entry
  // terminal, the decoder has to go on to this one.
  for (uint32_t i = 0; i < 64; ++i) Patch32Le(&cases.back().book, huff, 2328 + 4 * i, 0xFFFFFFFFu);
  const uint32_t entries = std::min<uint32_t>(Get32(good, RecordOffset(good, cdic) + 8), 128);
  cases.push_back({"phrase offset outside CDIC", good});
  for (uint32_t e = 0; e < entries; ++e) Put16(&cases.back().book, RecordOffset(good, cdic) + 16 + 2 * e, 0xFFF0);
  cases.push_back({"phrase length outside CDIC", good});
  {
    std::string& b = cases.back().book;
    const uint32_t at = RecordOffset(good, cdic);
    for (uint32_t e = 0; e < entries; ++e) {
      // Phrase offsets are big-endian and count from byte 16 of the record, where the offset table
      // itself begins. Only the length word at the phrase is changed, so the offset stays valid
      // and the length alone is at fault.
      const uint32_t phrase = at + 16 + (static_cast<uint8_t>(b[at + 16 + 2 * e]) << 8 | static_cast<uint8_t>(b[at + 17 + 2 * e]));
      Put16(&b, phrase, 0x8000 | 0x7FFF);
    }
  }
  for (const Case& c : cases) {
    OpenBook b(Save("bad_huff.mobi", c.book));
    EXPECT_EQ(b.ReadAll(), VK_ERR_FORMAT) << c.what;
  }
}

TEST(MobiHuffCdic, FanOutDictionaryEndsWithAtMostItsTwoBytes) {
  ASSERT_FALSE(Dir().empty());
  OpenBook b(Path("huff_fanout.mobi"));
  // Phrases that fan out into nothing stop the decoder (its work is capped
  // by the text it makes): a status or the book's two bytes, no more.
  const int st = b.ReadAll();
  EXPECT_TRUE(st == 1 || st == VK_ERR_FORMAT) << st;
  EXPECT_LE(b.reader.text.length, 2u);
}

}  // namespace
