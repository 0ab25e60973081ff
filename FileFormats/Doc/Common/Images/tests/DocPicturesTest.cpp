// Picture headers and form fields of a Data stream our script builds byte by
// byte: sizes, formats, data offsets, effects and form-field states equal
// what the script meant; and the bounds on what a damaged stream may claim.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DecrypterBinary.h"
#include "DocFixtures.h"
#include "DocPictures.h"
#include "DrawingCanvas.h"
#include "Read.h"
#include "OfficeArtFixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;

using officeart_fixtures::FixtureDir;
using officeart_fixtures::ReadFile;

// A key that isn't listed, or a field asked for when no picture is attached, gives NAN.
// EXPECT_NEAR fails on NAN, so a misspelt key in the table shows up as a failure instead of
// passing quietly.
double Value(const DocCharRecord& c, const std::string& key) {
  const DocPictureRecord* p = DocChar_Extra(c).picture;
  if (key == "width") return c.fineWidth;
  if (key == "height") return c.baseHeight;
  if (key == "kind") return c.kind;
  if (!p) return NAN;
  // The map is rebuilt on each call, which turns fields of different types into one double that
  // can be compared. For entry2length, -1 means the list has fewer than three entries, which keeps
  // entries[2] from being read past the end.
  const std::map<std::string, double> fields = {
      {"format", p->format}, {"offset", static_cast<double>(p->dataOffset)}, {"flipV", p->flipV},
      {"flipH", p->flipH}, {"cropTop", p->cropTop}, {"cropLeft", p->cropLeft}, {"grayscale", p->grayscale},
      {"bilevel", p->bilevel}, {"rotation", p->rotation}, {"horizRule", p->horizRule},
      {"standardHR", p->standardHR}, {"noshadeHR", p->noshadeHR}, {"heightHR", p->heightHR},
      {"fillColor", p->fillColor}, {"fontNameLength", p->fontNameLength}, {"checked", p->checked},
      {"size", p->checkBoxSize}, {"selected", p->selected}, {"entries", p->entryCount},
      {"entry2length", p->entryCount > 2 ? p->entries[2].length : -1}, {"oleShape", p->oleShape},
      {"frameWidth", p->frameWidth},
  };
  const auto f = fields.find(key);
  return f == fields.end() ? NAN : f->second;
}

// Ties a layout and a reader to a Data stream held in a file. The reader points at the layout
// member of the same object, so a Reader must stay where it was built.
struct Reader {
  DocLayout layout;
  DocReader reader;
  std::unique_ptr<doc_fixtures::StreamFile> data;
  explicit Reader(const Bytes& bytes) {
    data = std::make_unique<doc_fixtures::StreamFile>(bytes);
    layout.dataHandle = data->handle();
    reader.layout = &layout;
  }
  // Members are destroyed in reverse order, so the stream file goes before the layout. Clearing
  // the handle first means the layout never holds one whose file is gone.
  ~Reader() { layout.dataHandle = VK_INVALID_RHANDLE; }
};

// Builds a run that carries only a picture location, its data flag and a font. Everything else is
// zero. The font matters for check boxes, whose height comes from measuring text.
DocRunRecord PictureRun(int32_t location, uint8_t fData) {
  DocRunRecord run{};
  run.pictureLocation = location;
  run.data = fData;
  run.size = 22;
  run.fontDesc.height = 15;
  run.fontDesc.logHeight = -15;
  run.fontDesc.weight = 400;
  std::strcpy(run.fontDesc.faceName, "DejaVu Sans");
  return run;
}

// Each row of pictures.tsv holds a name, a location, a data flag, a key and the wanted value. Rows
// that share a location check different fields of one picture, so the header is read at the first
// such row and kept for the later ones.
void ExpectPictures(const std::string& dir, int atLeast) {
  Reader r(ReadFile(dir + "/data.bin"));
  DrawingCanvas canvas(8, 8, false);
  r.layout.engine = canvas.engine;
  std::ifstream in(dir + "/pictures.tsv");
  std::map<int32_t, DocCharRecord> read;
  // Each record's extra fields, where its picture hangs (a map keeps them in place).
  std::map<int32_t, DocCharExtra> extras;
  int checked = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream s(line);
    std::string name, key;
    // The flag is read as a 32-bit number and narrowed later, because extracting straight into a
    // uint8_t would take one character instead of the number.
    int32_t at = 0, fData = 0;
    double want = 0;
    s >> name >> at >> fData >> key >> want;
    if (!read.count(at)) {
      DocCharRecord c{};
      c.extra = &extras[at];
      DocRunRecord run = PictureRun(at, static_cast<uint8_t>(fData));
      ASSERT_EQ(DocPictures_ReadPictureHeader(&r.reader, &c, &run), 1) << name;
      // This copies the record, but its extra pointer still leads into the extras map, so the
      // picture stays reachable through the copy until it is freed below.
      read[at] = c;
    }
    EXPECT_NEAR(Value(read[at], key), want, 1e-6) << name << " " << key;
    ++checked;
  }
  // A missing or empty table would run the loop zero times and pass, so the row count must exceed
  // the given minimum: with 30, at least 31 rows.
  EXPECT_GT(checked, atLeast);
  // There is one entry per location however many rows named it, so each picture is freed once.
  for (auto& [at, c] : read) {
    if (c.kind == kDocCharCheckBox) {
      EXPECT_GT(c.height, 0);  // one carriage return measured
    }
    DocPictures_Free(c.extra->picture);
  }
}

TEST(DocPictures, HeadersAndFormFieldsEqualWhatTheScriptBuilt) {
  const std::string dir = FixtureDir();
  ASSERT_FALSE(dir.empty());
  ExpectPictures(dir, 30);
}

// LibreOffice's inline pictures and form fields (check boxes, a drop-down): their headers
// against the script's walk of the Data stream.
TEST(DocPictures, LibreOfficeHeadersEqualAnIndependentWalk) {
  // This comes before LibreOfficeDir so that a machine without the program skips the test instead
  // of failing on the directory.
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "soffice is not installed";
  const std::string dir = officeart_fixtures::LibreOfficeDir();
  ASSERT_FALSE(dir.empty());
  ExpectPictures(dir, 20);
}

TEST(DocPictures, NothingToDoWithoutDataStreamOrLocation) {
  Reader r(Bytes(100, 0));
  DocCharExtra extra{};
  DocCharRecord c{};
  c.extra = &extra;
  // A location of -1 means the run has no picture: the call succeeds and attaches nothing.
  DocRunRecord run = PictureRun(-1, 0);
  EXPECT_EQ(DocPictures_ReadPictureHeader(&r.reader, &c, &run), 1);
  EXPECT_EQ(extra.picture, nullptr);
  // Only 10 bytes of the 100 remain from here.
  run.pictureLocation = 90;  // the header runs past the stream
  EXPECT_EQ(DocPictures_ReadPictureHeader(&r.reader, &c, &run), VK_ERR_FILE_READ);
  // Freed after the failed read as well, so the test need not assume whether a record was attached
  // before the failure.
  DocPictures_Free(extra.picture);
  DocCharRecord none{};
  EXPECT_EQ(DocPictures_ReadPictureHeader(&r.reader, &none, nullptr), VK_ERR_NULL_POINTER);
  // A record without its extra fields made has nowhere to hang a picture.
  EXPECT_EQ(DocPictures_ReadPictureHeader(&r.reader, &none, &run), VK_ERR_NULL_POINTER);
}

// Cuts the stream at every third byte after the start of the drop-down, so the end of data falls
// at many places within its fields. Each cut must end in success or a read error.
TEST(DocPictures, FormFieldsCutShortAfterAnyField) {
  const std::string dir = FixtureDir();
  ASSERT_FALSE(dir.empty());
  const Bytes data = ReadFile(dir + "/data.bin");
  std::ifstream in(dir + "/pictures.tsv");
  int32_t dropDown = -1;
  // The prefix "dropdown" with its tab is nine characters long, so substr(9) starts at the
  // location column and stoi stops at the tab after it.
  for (std::string line; std::getline(in, line);)
    if (line.rfind("dropdown\t", 0) == 0) dropDown = std::stoi(line.substr(9));
  ASSERT_GT(dropDown, 0);
  for (size_t cut = dropDown + 1; cut < data.size(); cut += 3) {
    Reader r(Bytes(data.begin(), data.begin() + cut));
    DocCharExtra extra{};
    DocCharRecord c{};
    c.extra = &extra;
    DocRunRecord run = PictureRun(dropDown, 1);
    const int32_t status = DocPictures_ReadPictureHeader(&r.reader, &c, &run);
    // Success is allowed because later cuts leave the whole form field in place and only remove
    // what follows it.
    EXPECT_TRUE(status == 1 || status == VK_ERR_FILE_READ) << cut;
    DocPictures_Free(extra.picture);
  }
  // A table claiming 65,535 entries ends where the data does (the seed's
  // Data stream follows its three bytes of flags and location).
  Reader big(ReadFile(dir + "/seeds/picture-dropdown-65535"));
  DocCharExtra extra{};
  DocCharRecord c{};
  c.extra = &extra;
  DocRunRecord run = PictureRun(3, 1);
  EXPECT_EQ(DocPictures_ReadPictureHeader(&big.reader, &c, &run), VK_ERR_FILE_READ);
  DocPictures_Free(extra.picture);
}

// Lays out a property table: six bytes per entry, two for the id and four for the value, then the
// tail with the data of the complex properties in entry order.
Bytes PropTable(std::initializer_list<std::pair<uint16_t, uint32_t>> entries, const Bytes& tail) {
  Bytes b;
  for (const auto& [id, op] : entries) {
    doc_fixtures::Put16(b, id);
    doc_fixtures::Put32(b, op);
  }
  b.insert(b.end(), tail.begin(), tail.end());
  return b;
}

TEST(DocPictures, PropertiesThatClaimMoreThanTheirRecord) {
  // A complex property claiming 4 GB: a short read, nothing allocated.
  const Bytes table = PropTable({{0x8000 | 192, 0xFFFFFFFF}}, Bytes(10, 'a'));
  doc_fixtures::StreamFile file(table);
  // The bit 0x8000 marks a property as complex, which makes its value a byte length. The table is
  // 16 bytes long, 6 for the entry and 10 of tail, far short of the length claimed.
  DocPictureRecord p{};
  V_RedirectedTempFileSeek(file.handle(), 0, VK_SEEK_SET);
  EXPECT_EQ(DocPictures_ReadShapeProps(file.handle(), &p, 1, table.size()), VK_ERR_FILE_READ);
  EXPECT_EQ(V_RedirectedTempFileSeek(file.handle(), 0, VK_SEEK_CUR), 0);  // the position is restored
  EXPECT_EQ(p.wordArtText, nullptr);
  // More entries than the record holds.
  EXPECT_EQ(DocPictures_ReadShapeProps(file.handle(), &p, 5, table.size()), VK_ERR_FILE_READ);
  // A WordArt text and a font name of 40 units, which keeps 32.
  Bytes tail;
  for (int i = 0; i < 3; ++i) doc_fixtures::Put16(tail, 'A' + i);
  for (int i = 0; i < 40; ++i) doc_fixtures::Put16(tail, 'f');
  // The lengths are in bytes: 6 for three units of text and 80 for forty units of font name. The
  // size is a plain property with its whole part in the upper 16 bits, so 24 << 16 reads back as
  // 24.
  const Bytes ok = PropTable({{0x8000 | 192, 6}, {0x8000 | 197, 80}, {195, 24u << 16}}, tail);
  doc_fixtures::StreamFile okFile(ok);
  V_RedirectedTempFileSeek(okFile.handle(), 0, VK_SEEK_SET);
  ASSERT_EQ(DocPictures_ReadShapeProps(okFile.handle(), &p, 3, ok.size()), 1);
  EXPECT_EQ(p.wordArtLength, 3);
  ASSERT_NE(p.wordArtText, nullptr);
  EXPECT_EQ(p.wordArtText[2], 'C');
  EXPECT_EQ(p.fontNameLength, 32);
  EXPECT_EQ(p.fontSize, 24);
  // The caller owns the WordArt text once the read succeeds and has to free it.
  V_LocalFree(p.wordArtText, __LINE__, __FILE__);
}

// The text starts at byte 30 in two-byte units. Its 22 characters take 44 bytes, and one closing
// zero makes the block 75 bytes long.
TEST(DocPictures, ScriptObjects) {
  Bytes block(30, 'x');
  const char* text = "type=\"text/javascript\"";
  for (const char* t = text; *t; ++t) {
    block.push_back(static_cast<uint8_t>(*t));
    block.push_back(0);
  }
  block.push_back(0);
  doc_fixtures::StreamFile file(block);
  struct Case {
    int32_t width, height;
    uint32_t count;
    // A width of 350 still counts and 351 does not. At 74 bytes the block holds all the text but
    // not the closing zero, and the answer is already no.
    int32_t want;
  } cases[] = {{350, 250, static_cast<uint32_t>(block.size()), 1}, {351, 250, static_cast<uint32_t>(block.size()), 0},
               {100, 100, static_cast<uint32_t>(block.size() - 1), 0}, {100, 100, 0, 0}};
  for (const Case& k : cases) {
    DocPictureRecord p{};
    p.goalWidth = k.width;
    p.goalHeight = k.height;
    V_RedirectedTempFileSeek(file.handle(), 0, VK_SEEK_SET);
    EXPECT_EQ(DocPictures_IsScriptObject(file.handle(), k.count, &p), k.want) << k.width << " " << k.count;
    // The position must move by the full count whether or not a script was found, so that the
    // caller can go on reading after the block.
    EXPECT_EQ(V_RedirectedTempFileSeek(file.handle(), 0, VK_SEEK_CUR), k.count);  // the block is consumed
  }
}

// The pixel offset is 14 for the file header, plus the DIB header, plus the palette. A 12-byte
// header has 3-byte colours: 14 + 12 + 2 * 3 = 32 at one bit. A 40-byte one has 4-byte colours: 14
// + 40 + 256 * 4 = 1078 at eight bits, or 118 when only 16 are used.
TEST(DocPictures, BmpFileHeaders) {
  struct Case {
    uint32_t headerSize;
    uint16_t bits;
    uint32_t used;
    uint32_t offset;
  } cases[] = {{12, 1, 0, 32}, {12, 24, 0, 26}, {40, 8, 0, 1078}, {40, 8, 16, 118}, {40, 24, 0, 54},
               {124, 32, 0, 138}};
  for (const Case& k : cases) {
    Bytes dib(200, 0);
    std::memcpy(dib.data(), &k.headerSize, 4);
    // The short header keeps its bit count at byte 10 and has no field for the number of colours
    // used, so k.used is written only for the longer ones.
    if (k.headerSize == 12) {
      std::memcpy(dib.data() + 10, &k.bits, 2);
    } else {
      std::memcpy(dib.data() + 14, &k.bits, 2);
      std::memcpy(dib.data() + 32, &k.used, 4);
    }
    uint8_t h[14];
    ASSERT_EQ(DocPictures_MakeBmpFileHeader(h, dib.data(), static_cast<uint32_t>(dib.size())), 1);
    EXPECT_EQ(h[0], 'B');
    EXPECT_EQ(h[1], 'M');
    uint32_t size = 0, offset = 0;
    std::memcpy(&size, h + 2, 4);
    std::memcpy(&offset, h + 10, 4);
    // The 200 bytes of the DIB plus the 14 of the file header.
    EXPECT_EQ(size, 214u);
    EXPECT_EQ(offset, k.offset) << k.headerSize << "/" << k.bits;
  }
}

// The first two bytes of a zlib stream, read as a big-endian number, must be divisible by 31:
// 0x789C is 30876, or 31 * 996, while 0x789D leaves 1.
TEST(DocPictures, MetafileBytesTellDeflatedFromStored) {
  struct Case {
    std::vector<uint8_t> bytes;
    bool deflated;
  } const cases[] = {
      {{0x78, 0x9C, 0x03, 0x00}, true},        // zlib, default level
      {{0x78, 0xDA, 0x03, 0x00}, true},        // zlib, best compression
      {{0x78, 0x01, 0x03, 0x00}, true},        // zlib, fastest
      {{0x78, 0x9D, 0x03, 0x00}, false},       // check bits wrong
      {{0x01, 0x00, 0x00, 0x00, 0x6C}, false},  // EMF header record
      {{0xD7, 0xCD, 0xC6, 0x9A}, false},       // placeable WMF
      {{0x01, 0x00, 0x09, 0x00}, false},       // WMF header
      {{0x78, 0x9C}, false},                   // too short to hold a stream
  };
  for (const Case& c : cases)
    EXPECT_EQ(DocPictures_MetafileDeflated(c.bytes.data(), c.bytes.size()), c.deflated) << int(c.bytes[1]);
  EXPECT_FALSE(DocPictures_MetafileDeflated(nullptr, 8));
}

TEST(DocPictures, Utf16ToUtf8Conversion) {
  OfficeDecrypter::UINT16ORWIDE_2_UTF8 text;
  // The units take 1, 2 and 3 bytes, and the surrogate pair at the end becomes one character of 4
  // bytes, so Length is 10: it counts UTF-8 bytes, not units.
  const uint16_t units[] = {'a', 0xE9, 0x20AC, 0xD83D, 0xDE00};
  text.FromUtf16(units, 5);
  ASSERT_NE(text.Utf8(), nullptr);
  EXPECT_STREQ(text.Utf8(), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(text.Length(), 10u);
  text.FromUtf16(units, 1);  // replaces the earlier text
  EXPECT_STREQ(text.Utf8(), "a");
  // The object still holds "a" here, so a count of zero must clear the old text and not merely
  // leave it alone.
  for (int32_t count : {0, -4}) {
    text.FromUtf16(units, count);
    EXPECT_EQ(text.Utf8(), nullptr);
    EXPECT_EQ(text.Length(), 0u);
  }
  text.FromUtf16(nullptr, 3);
  EXPECT_EQ(text.Utf8(), nullptr);
}

}  // namespace
