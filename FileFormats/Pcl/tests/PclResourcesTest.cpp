// Downloaded resources of PCL 5 jobs: bitmap soft fonts and font control,
// macros and overlays, the cursor stack, rectangles and patterns, colour and
// palettes, PJL blocks; and the bounds that hostile downloads meet.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "PclFixtures.h"
#include "PclTestSupport.h"
#include "vkbitmap.h"
#include "vkstatus.h"

using namespace pcl_test;

namespace pcl_res {

// A copy of one drawing object that outlives the drawing. Rows and text are owned here; of the
// brush the tests read only numbers. Fields that do not apply to the kind keep their zero values.
struct Obj {
  uint32_t kind = 0;
  int32_t drawMode = 0;
  VecPoint p1{}, p2{};
  VecBrushDesc brush{};
  int32_t width = 0, height = 0;
  std::vector<std::vector<uint8_t>> rows;
  uint8_t ink[3] = {0, 0, 0};  // palette entry 1 (B G R) of a 1-bit bitmap
  std::string text;
};

// Callback for V_VecEnumObjectsRaw. The descriptor begins with the common VecObject header, whose
// kind decides which concrete type it may be cast to. Objects of other kinds are still recorded,
// with kind and draw mode alone, so counts by kind stay right.
int Collect(VecDrawing*, void* descriptor, void* user) {
  auto* header = static_cast<VecObject*>(descriptor);
  auto* out = static_cast<std::vector<Obj>*>(user);
  Obj o;
  o.kind = header->kind;
  o.drawMode = header->drawMode;
  if (header->kind == VEC_KIND_RECTANGLE) {
    auto* r = static_cast<VecRectangleObject*>(descriptor);
    o.p1 = r->p1;
    o.p2 = r->p2;
    o.brush = r->brush;
  } else if (header->kind == VEC_KIND_RASTER) {
    auto* r = static_cast<VecRasterObject*>(descriptor);
    o.p1 = r->p1;
    o.p2 = r->p2;
    const BITMAPHANDLE& b = r->bitmap.bitmap;
    o.width = b.Width;
    o.height = b.Height;
    for (int32_t y = 0; y < b.Height; ++y) {
      // Bits are rounded up to whole bytes: a glyph 2 dots wide needs (2 + 7) / 8 = 1 byte. The
      // product is taken in 64 bits so that a very wide bitmap cannot overflow it.
      std::vector<uint8_t> row(static_cast<size_t>((static_cast<int64_t>(b.Width) * b.BitsPerPixel + 7) / 8));
      V_GetBitmapRow(&b, row.data(), y, static_cast<uint32_t>(row.size()));
      o.rows.push_back(row);
    }
    if (b.BitsPerPixel == 1 && b.Palette) {
      o.ink[0] = b.Palette[1].rgbBlue;
      o.ink[1] = b.Palette[1].rgbGreen;
      o.ink[2] = b.Palette[1].rgbRed;
    }
  } else if (header->kind == VEC_KIND_TEXT) {
    auto* t = static_cast<VecTextObject*>(descriptor);
    // Building a std::string from a null pointer is undefined, so an object without text gives an
    // empty one.
    o.text = t->text ? t->text : "";
    o.p1 = t->base;
  }
  out->push_back(o);
  return 1;
}

// What a test may look at after a run. Vector y grows upwards while PCL y grows downwards, so
// pageLength is kept to turn one into the other: distance from the top = pageLength - y.
struct Result {
  int status = 0;
  int32_t pages = 0;
  std::vector<Obj> objects;
  double pageLength = 0, cursorX = 0, cursorY = 0, hmi = 0, topMargin = 0;
  FontSelection primary{};
  int32_t softFonts = 0;
  // Keeps the order of the drawing, on which the tests rely when they index glyphs and texts by
  // position.
  std::vector<Obj> Of(uint32_t kind) const {
    std::vector<Obj> r;
    for (const Obj& o : objects)
      if (o.kind == kind) r.push_back(o);
    return r;
  }
};

// Page n of a job, read as the loads read it (page list first).
Result RunPage(const std::string& bytes, int32_t page = 1, FilterFileInfo* info = nullptr) {
  Result r;
  MemoryFile file(bytes);
  const VKRHANDLE h = file.Open();
  PclLoadOptions options{};
  PageList pages;
  // The page list must exist before a page is interpreted, since InterpretPclPage finds the
  // requested page through it. Both steps get the same options and start at offset 0 of the same
  // file.
  BuildPageList(h, options, &pages, 0);
  r.pages = static_cast<int32_t>(pages.size());
  auto s = std::unique_ptr<PclInterpreterState>(new PclInterpreterState());
  InitInterpreterState(s.get(), options);
  VecDrawing d{};
  V_VecInit(&d);
  // The state only points at the local drawing. The objects are therefore collected before
  // V_VecFree, and the state is released before the drawing it points to.
  s->drawing = &d;
  r.status = InterpretPclPage(s.get(), nullptr, info, h, 0, &pages, page);
  V_VecEnumObjectsRaw(&d, Collect, &r.objects);
  // These values are copied out before ReleaseInterpreterState, after which the state must not be
  // relied on.
  r.pageLength = s->pageLength;
  r.cursorX = s->cursorX;
  r.cursorY = s->cursorY;
  r.hmi = s->hmi;
  r.topMargin = s->topMargin;
  r.primary = s->primary;
  r.softFonts = static_cast<int32_t>(s->softFonts.fonts.size());
  ReleaseInterpreterState(s.get());
  V_VecFree(&d);
  V_RedirectedClose(h);
  return r;
}

// Big-endian, high byte first: 300 gives 01 2C. Only the low 16 bits are kept, so -1 and 65535
// both give FF FF, and the reader's signedness for the field decides which is meant.
std::string Be16(int32_t v) {
  std::string s(2, '\0');
  s[0] = static_cast<char>((v >> 8) & 0xFF);
  s[1] = static_cast<char>(v & 0xFF);
  return s;
}

// A 64-byte bitmap font header (format 0 unless given).
std::string HeaderBytes(int32_t format = 0, int32_t height = 2400, int32_t pitch = 120, int32_t spacing = 1,
                        int32_t typeface = 0) {
  // Every byte not set below stays zero. The lengths at 16 and 18 are in quarter dots, so the
  // default height of 2400 stands for 600 dots, two inches at 300 dots per inch.
  std::string h(64, '\0');
  h.replace(0, 2, Be16(64));
  h[2] = static_cast<char>(format);
  h.replace(8, 2, Be16(40));
  h.replace(10, 2, Be16(50));
  h[13] = static_cast<char>(spacing);
  h.replace(14, 2, Be16(277));
  h.replace(16, 2, Be16(pitch));
  h.replace(18, 2, Be16(height));
  // The typeface is the exception to the big-endian fields: its low byte comes first, at 25, and
  // its high byte at 26.
  h[25] = static_cast<char>(typeface & 0xFF);
  h[26] = static_cast<char>((typeface >> 8) & 0xFF);
  // The name field starts at offset 48, so a header cut off before that has no name. The zero
  // bytes behind the eight letters end the string.
  std::memcpy(&h[48], "TESTFONT", 8);
  return h;
}

// The ID has to be set before the download, because the W command carries none. The count equals
// the bytes that follow; with a wrong one, header bytes would be read as commands or commands
// swallowed as data.
std::string Header(int32_t id, const std::string& bytes) {
  return kE + "*c" + std::to_string(id) + "D" + kE + ")s" + std::to_string(bytes.size()) + "W" + bytes;
}

// Builds the 16 bytes in front of the glyph data: class 1 is plain bitmap rows, class 2 is
// run-length coded. Offsets and sizes are in dots but the advance dx is in quarter dots, so 48
// moves the cursor by 12. A negative left offset is stored as two's complement by Be16.
std::string CharDescriptor(int32_t cls, int32_t orientation, int32_t left, int32_t top, int32_t w, int32_t h,
                           int32_t dx) {
  std::string d(16, '\0');
  d[0] = 4;
  d[2] = 14;
  d[3] = static_cast<char>(cls);
  d[4] = static_cast<char>(orientation);
  d.replace(6, 2, Be16(left));
  d.replace(8, 2, Be16(top));
  d.replace(10, 2, Be16(w));
  d.replace(12, 2, Be16(h));
  d.replace(14, 2, Be16(dx));
  return d;
}

// Sets the character code and sends the glyph to the font whose ID was set last, so it must follow
// the Header of its font. The count covers descriptor and data: an 8 x 2 glyph of two bytes sends
// 18.
std::string Char(int32_t code, const std::string& descriptorAndData) {
  return kE + "*c" + std::to_string(code) + "E" + kE + "(s" + std::to_string(descriptorAndData.size()) + "W" +
         descriptorAndData;
}

// Moves the cursor to column 0 and 300 dots below the top margin, which gives the tests below a
// known baseline.
const std::string kAt300 = kE + "*p0x300Y";

}  // namespace pcl_res

using namespace pcl_res;

TEST(PclSoftFonts, BitmapGlyphsAreObjectsWithTheirBitsAtTheirOffsets) {
  // Four glyphs for font 5: A is plain, B has one byte too many, C is run-length coded and D is
  // turned. The font is then selected by ID and only A, C and D are printed.
  const std::string job = Header(5, HeaderBytes()) +
                          Char('A', CharDescriptor(1, 0, 2, 20, 8, 2, 48) + std::string("\xF0\x0F", 2)) +
                          Char('B', CharDescriptor(1, 0, 0, 10, 8, 2, 48) + std::string("\xF0\x0F\x55", 3)) +
                          Char('C', CharDescriptor(2, 0, -1, 5, 8, 2, 40) + std::string("\x00\x03\x02\x03\x00\x08", 6)) +
                          Char('D', CharDescriptor(1, 1, 0, 8, 8, 2, 0) + std::string("\xC0\x00", 2)) + kE + "(5X" +
                          kAt300 + "ACD";
  const Result r = RunPage(job);
  ASSERT_EQ(r.status, VK_SUCCESS);
  const std::vector<Obj> g = r.Of(VEC_KIND_RASTER);
  ASSERT_EQ(g.size(), 3u);
  // A: 8 x 2 with exactly 2 bytes, at the left boundary plus its offset and 20 above the baseline.
  EXPECT_EQ(g[0].width, 8);
  EXPECT_EQ(g[0].height, 2);
  EXPECT_EQ(g[0].rows[0][0], 0xF0);
  EXPECT_EQ(g[0].rows[1][0], 0x0F);
  // The logical page begins 75 dots from the left edge, and the glyph's left offset of 2 is added
  // to that.
  EXPECT_DOUBLE_EQ(g[0].p1.x, 75 + 2);
  // The baseline lies at 150 (top margin) + 300 (cursor) = 450 dots from the top, and the glyph
  // starts 20 above it, at 430. On a page 3300 dots long that is y = 2870.
  EXPECT_DOUBLE_EQ(g[0].p1.y, 3300 - (150 + 300 - 20));
  EXPECT_DOUBLE_EQ(g[0].p2.x, 75 + 2 + 8);
  EXPECT_DOUBLE_EQ(g[0].p2.y, 3300 - (150 + 300 - 20) - 2);
  // C (class 2, row 00 03 02 03 repeated once, a zero-run row): white 3, black 2, white 3, advanced by 48 / 4.
  EXPECT_EQ(g[1].rows[0][0], 0x18);
  // The second row is coded 00 08: repeat count 0 and a single white run of 8, which leaves the
  // row blank.
  EXPECT_EQ(g[1].rows[1][0], 0x00);
  EXPECT_DOUBLE_EQ(g[1].p1.x, 75 + 12 - 1);
  // D (orientation 1) is turned: 2 wide, 8 high; advance by width (running offset).
  EXPECT_EQ(g[2].width, 2);
  EXPECT_EQ(g[2].height, 8);
  // The source is 8 x 2 with its first two dots black. A clockwise turn takes dot (x, y) to column
  // 1 - y and row x, so (0, 0) and (1, 0) land in column 1 of rows 0 and 1, which is bit 0x40.
  EXPECT_EQ(g[2].rows[0][0], 0x40);
  EXPECT_EQ(g[2].rows[1][0], 0x40);
  EXPECT_EQ(g[2].rows[2][0], 0x00);
  // B (3 bytes for 8 x 2) got no glyph: printing it falls back to text.
  const Result b = RunPage(Header(5, HeaderBytes()) +
                        Char('B', CharDescriptor(1, 0, 0, 10, 8, 2, 48) + std::string("\xF0\x0F\x55", 3)) + kE +
                        "(5X" + kAt300 + "B");
  // A glyph whose data does not match its size is dropped alone. The font stays selected, and the
  // character comes out as a text object instead of vanishing.
  EXPECT_TRUE(b.Of(VEC_KIND_RASTER).empty());
  ASSERT_EQ(b.Of(VEC_KIND_TEXT).size(), 1u);
}

TEST(PclSoftFonts, UndownloadedRuleBytesFallBackAsTextCharacters) {
  // The font holds only A, so the byte 0xB3 finds no bitmap. It is a box rule in some character
  // sets and has to arrive as a vertical bar, not as a raw byte.
  const Result r = RunPage(Header(7, HeaderBytes()) + Char('A', CharDescriptor(1, 0, 0, 2, 8, 1, 40) + "\xFF") + kE +
                        "(7X" + kAt300 + "\xB3");
  const std::vector<Obj> t = r.Of(VEC_KIND_TEXT);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].text, "|");
}

TEST(PclSoftFonts, EmptyCharacterDownloadEndsTheCommandWithMinusOne) {
  MemoryFile file("abc");
  const VKRHANDLE h = file.Open();
  PclStream in;
  OpenPageStream(&in, h, 0);
  PclInterpreterState s;
  InitInterpreterState(&s, PclLoadOptions{});
  // A count of zero leaves nothing to read, and the command reports it with -1. That value
  // concerns this one command: the page below still ends in success and its text is drawn.
  EXPECT_EQ(DownloadCharacterCommand(&s, &in, 0), -1);
  V_RedirectedClose(h);
  // Through the reader, the job goes on past it.
  const Result r = RunPage(kE + "(s0W" + kAt300 + "Text");
  EXPECT_EQ(r.status, VK_SUCCESS);
  EXPECT_EQ(r.Of(VEC_KIND_TEXT).size(), 1u);
}

TEST(PclSoftFonts, HeaderHeightsByFormat) {
  struct Case {
    int32_t format, height, unitsPerInch, expected;
  } cases[] = {{20, 2400, 300, 144}, {0, 2400, 300, 120}, {20, 1199, 300, 0}, {0, 1000, 300, 0}, {20, 2400, 600, 72}};
  // The results fit a count of whole inches taken before scaling. For format 20, 2400 quarter dots
  // at 300 per inch are 2 inches, 2 * 72 = 144, and at 600 per inch 1 inch, 72. Heights of 1000
  // and 1199 do not fill the 1200 quarter dots of an inch and give 0.
  for (const Case& c : cases) {
    PclSoftFontTable t;
    const std::string h = HeaderBytes(c.format, c.height);
    // The last argument is the resolution relative to 300 dots per inch, so 600 is passed as 2.0.
    ASSERT_EQ(LoadSoftFontHeader(&t, reinterpret_cast<const uint8_t*>(h.data()), 64, 3, c.unitsPerInch / 300.0),
              VK_SUCCESS);
    EXPECT_EQ(t.fonts[3].logFont.height, c.expected) << c.format << " " << c.height;
    EXPECT_STREQ(t.fonts[3].logFont.faceName, "TESTFONT");
  }
}

TEST(PclSoftFonts, DescriptorSizeIsCheckedAgainstTheBytesReceived) {
  // Descriptor sizes 0, 2, 3, 70 and 65535 against 20- and 64-byte headers.
  struct Case {
    int32_t descriptor, received, status;
  } cases[] = {{0, 64, VK_ERR_FORMAT},   {2, 64, VK_ERR_FORMAT}, {3, 64, VK_SUCCESS}, {70, 64, VK_SUCCESS},
               {65535, 20, VK_SUCCESS}, {64, 2, VK_ERR_FORMAT}, {64, 20, VK_SUCCESS}};
  for (const Case& c : cases) {
    std::string h = HeaderBytes(20, 2400);
    h.replace(0, 2, Be16(c.descriptor));
    // Only the bytes received exist: a copy in an exact-size buffer shows any read past them.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[static_cast<size_t>(c.received)]);
    std::memcpy(exact.get(), h.data(), static_cast<size_t>(c.received));
    PclSoftFontTable t;
    EXPECT_EQ(LoadSoftFontHeader(&t, exact.get(), c.received, 1, 1), c.status) << c.descriptor << "/" << c.received;
    if (c.status == VK_SUCCESS && c.received == 20) EXPECT_EQ(t.fonts[1].logFont.faceName[0], 0);  // name lies past 20
    // All 64 bytes were received here, but a descriptor of 3 declares only offsets 0 to 2. The
    // height at offset 18 lies outside it and must stay 0.
    if (c.status == VK_SUCCESS && c.descriptor == 3) EXPECT_EQ(t.fonts[1].height, 0);
  }
}

TEST(PclSoftFonts, FontControlTable) {
  const std::string glyph = CharDescriptor(1, 0, 0, 2, 8, 1, 40) + "\xFF";
  // Font 3 temporary, font 4 permanent, both with characters 0 and 'A'.
  const std::string fonts = Header(3, HeaderBytes()) + Char(0, glyph) + Char('A', glyph) + Header(4, HeaderBytes()) +
                            Char('A', glyph) + kE + "*c4d5F";
  // The number before F picks the action: 0 deletes all fonts, 1 the temporary ones, 2 one font, 3
  // one character, 4 makes a font temporary, 5 makes it permanent and 6 copies the selected font
  // to the given ID. Permanence shows only through a later 1F, which is why two rows add it.
  struct Case {
    std::string control;
    std::vector<int32_t> ids;  // fonts left
    std::string print;         // font and text printed after
    size_t glyphs;
  } cases[] = {
      {kE + "*c0F", {}, "(3XA", 0},
      {kE + "*c1F", {4}, "(4XA", 1},
      {kE + "*c3d2F", {4}, "(3XA", 0},
      {kE + "*c3d65e3F", {3, 4}, "(3XA", 0},   // character A of font 3 deleted
      {kE + "*c3d0e3F", {3, 4}, "(3X\x00", 0},  // character 0 is not deleted (code 0 is no text)
      {kE + "*c3d4F" + kE + "*c1F", {4}, "(3XA", 0},
      {kE + "*c3d5F" + kE + "*c1F", {3, 4}, "(3XA", 1},
      {kE + "(3X" + kE + "*c12d6F", {3, 4, 12}, "(12XA", 1},  // copy of 3 under 12
  };
  for (const Case& c : cases) {
    // The table is copied out because the state that owns it is released at the end of the block.
    PclSoftFontTable table;
    {
      MemoryFile file(fonts + c.control);
      const VKRHANDLE h = file.Open();
      PageList pages;
      BuildPageList(h, PclLoadOptions{}, &pages, 0);
      auto s = std::unique_ptr<PclInterpreterState>(new PclInterpreterState());
      InitInterpreterState(s.get(), PclLoadOptions{});
      VecDrawing d{};
      V_VecInit(&d);
      s->drawing = &d;
      InterpretPclPage(s.get(), nullptr, nullptr, h, 0, &pages, 1);
      table = s->softFonts;
      ReleaseInterpreterState(s.get());
      V_VecFree(&d);
      V_RedirectedClose(h);
    }
    std::vector<int32_t> ids;
    for (const auto& kv : table.fonts) ids.push_back(kv.first);
    EXPECT_EQ(ids, c.ids) << c.control.substr(1);
    // A second run of the same job adds a print command. The IDs alone would not show whether a
    // surviving font still has its glyphs, for example after one character was deleted.
    const Result r = RunPage(fonts + c.control + kE + c.print + kAt300);
    EXPECT_EQ(r.Of(VEC_KIND_RASTER).size(), c.glyphs) << c.control.substr(1);
  }
  // Character 0 survives font control 3.
  PclSoftFontTable t;
  // Calls the control directly, since the ID list and the printed glyphs above cannot show whether
  // the entry for character 0 is still there.
  PclInterpreterState s;
  InitInterpreterState(&s, PclLoadOptions{});
  s.softFonts.fonts[3].id = 3;
  AddGlyphEntry(&s.softFonts, &s.softFonts.fonts[3], 0);
  SoftFontControl(&s, 3, 3, 0, -1);
  EXPECT_EQ(s.softFonts.fonts[3].glyphs.size(), 1u);
}

TEST(PclSoftFonts, FontsOfEarlierPagesReachLaterPages) {
  const std::string job = Header(9, HeaderBytes()) + Char('A', CharDescriptor(1, 0, 0, 2, 8, 1, 40) + "\xFF") + kE +
                          "(9X" + kAt300 + "A\f" + kAt300 + "AA\f" + kAt300 + "AAA\f";
  // Page n prints n characters, so the glyph count also proves that the right page was read. The
  // font is downloaded on page 1 alone, so pages 2 and 3 work only if earlier downloads are
  // carried forward.
  for (int32_t page = 1; page <= 3; ++page) {
    const Result r = RunPage(job, page);
    EXPECT_EQ(r.pages, 3);
    EXPECT_EQ(r.Of(VEC_KIND_RASTER).size(), static_cast<size_t>(page)) << page;
  }
}

TEST(PclSoftFonts, HostileGlyphsStayBounded) {
  // 65535 x 65535 (class 2 repeat counts of 255 and runs past the width): no glyph.
  std::string rows;
  // Each triple is a repeat count of 255, a white run of 255 and a black run of 255. At one bit
  // per dot the declared size would need 8192 * 65535 bytes, about 537 MB, from 600 bytes of data.
  for (int i = 0; i < 200; ++i) rows += std::string("\xFF\xFF\xFF", 3);
  const Result big = RunPage(Header(5, HeaderBytes()) + Char('A', CharDescriptor(2, 0, 0, 0, 65535, 65535, 40) + rows) +
                          kE + "(5X" + kAt300 + "A");
  EXPECT_EQ(big.status, VK_SUCCESS);
  EXPECT_TRUE(big.Of(VEC_KIND_RASTER).empty());
  // Runs past the width are clamped to the row; repeat counts to the height.
  const Result clamp = RunPage(Header(5, HeaderBytes()) +
                            Char('A', CharDescriptor(2, 0, 0, 0, 8, 3, 40) + std::string("\xFF\x02\xFF\x09", 4)) +
                            kE + "(5X" + kAt300 + "A");
  const std::vector<Obj> g = clamp.Of(VEC_KIND_RASTER);
  ASSERT_EQ(g.size(), 1u);
  // The data FF 02 FF 09 asks for 2 white, 255 black and 9 white dots. In 8 columns the black run
  // is cut to 6, which gives 00111111 = 0x3F, and the repeat count of 255 stops after the third
  // row.
  for (int y = 0; y < 3; ++y) EXPECT_EQ(g[0].rows[static_cast<size_t>(y)][0], 0x3F);
  // A download count far past the file reads what is there and ends the page.
  const Result past = RunPage(kE + "*c1D" + kE + ")s2000000000W" + HeaderBytes());
  EXPECT_EQ(past.status, VK_SUCCESS);
  // Many fonts of many characters: the table keeps at most its fixed limits.
  std::string many;
  const std::string glyph = CharDescriptor(1, 0, 0, 2, 8, 1, 40) + "\xFF";
  // No header follows these IDs, and the table still has to stop at its limit. The characters
  // after the loop all go to the ID set last.
  for (int f = 0; f < 5000; ++f) many += kE + "*c" + std::to_string(f) + "D";
  for (int c = 0; c < 256; ++c) many += Char(c, glyph);
  const Result m = RunPage(many);
  EXPECT_EQ(m.status, VK_SUCCESS);
  // Equality, not just an upper bound: the limit must really be reached for the test to mean
  // anything.
  EXPECT_EQ(m.softFonts, kPclMaxSoftFonts);
}

TEST(PclMacros, DefineExecuteCallAndNest) {
  // Macro 5: a rule and text; defined without being interpreted.
  const std::string macro5 = kE + "&f5y0X" + kE + "*c30a30b0P" + "M" + kE + "&f1X";
  const Result def = RunPage(macro5 + kAt300 + "T");
  EXPECT_TRUE(def.Of(VEC_KIND_RECTANGLE).empty());
  EXPECT_EQ(def.Of(VEC_KIND_TEXT).size(), 1u);
  // Executed: the rule and the text appear.
  const Result ex = RunPage(macro5 + kAt300 + kE + "&f5y2X");
  EXPECT_EQ(ex.Of(VEC_KIND_RECTANGLE).size(), 1u);
  ASSERT_EQ(ex.Of(VEC_KIND_TEXT).size(), 1u);
  EXPECT_EQ(ex.Of(VEC_KIND_TEXT)[0].text, "M");
  // Called after the macro changes HMI and font: the caller's HMI comes back, the font and cursor stay.
  const std::string macro6 = kE + "&f6y0X" + kE + "&k20H" + kE + "(s1p14v4148T" + kE + "*p900x900Y" + kE + "&f1X";
  // The job sets an HMI of 10 and the macro 20, in 1/120 inch. A call gives back 10 * 300 / 120 =
  // 25 dots, while typeface 4148 and the cursor at 900, 900 outlive it.
  const Result call = RunPage(kE + "&k10H" + macro6 + kE + "&f6y3X");
  EXPECT_DOUBLE_EQ(call.hmi, 10 * 300.0 / 120);
  EXPECT_EQ(call.primary.typeface, 4148);
  EXPECT_DOUBLE_EQ(call.cursorX, 900);
  EXPECT_DOUBLE_EQ(call.cursorY, 900);
  const Result exec = RunPage(kE + "&k10H" + macro6 + kE + "&f6y2X");
  // Executing the same macro restores nothing, so the macro's HMI of 20 * 300 / 120 = 50 dots
  // remains. This is the difference between 2X and 3X.
  EXPECT_DOUBLE_EQ(exec.hmi, 20 * 300.0 / 120);
  // Two nested calls: 7 calls 5, then the outer window goes on.
  const std::string macro7 = kE + "&f7y0X" + "A" + kE + "&f5y3X" + kE + "*p+0Y" + "B" + kE + "&f1X";
  const Result nest = RunPage(macro5 + macro7 + kAt300 + kE + "&f7y3X" + kE + "*p0x600Y" + "C");
  const std::vector<Obj> t = nest.Of(VEC_KIND_TEXT);
  // A comes from macro 7, M from macro 5 inside it, B from macro 7 after the inner return, and C
  // from the job after the outer return. A lost return position would drop or reorder one of them.
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0].text + t[1].text + t[2].text + t[3].text, "AMBC");
  EXPECT_EQ(nest.Of(VEC_KIND_RECTANGLE).size(), 1u);
}

TEST(PclMacros, StopCommandThatStartsTheNextDefinition) {
  // ESC & f 1x5y0X ends macro 4 and starts defining macro 5 at once.
  const std::string job = kE + "&f4y0X" + "P" + kE + "&f1x5y0X" + "Q" + kE + "&f1X" + kAt300 + kE + "&f4y2X" + kE +
                          "&f5y2X";
  // The combined sequence belongs partly to each macro. The definition of macro 4 has to end at
  // the 1x inside it, and the 5y0X behind it must still be obeyed rather than stored or skipped.
  const std::vector<Obj> t = RunPage(job).Of(VEC_KIND_TEXT);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].text, "P");
  EXPECT_EQ(t[1].text, "Q");
  // A stop without a definition sets the top margin to 3 dots.
  EXPECT_DOUBLE_EQ(RunPage(kE + "&f0X" + "X" + kE + "&f1X").topMargin, 3);
}

TEST(PclMacros, OverlayOnEveryPageUntilThePageFormatChanges) {
  const std::string macro = kE + "&f8y0X" + kE + "*p100x100Y" + kE + "*c10a10b0P" + kE + "&f1X";
  const std::string job = macro + kE + "&f8y4X" + kAt300 + "One\f" + kAt300 + "Two\f" + kAt300 + "Three\f";
  // The overlay is requested once, on page 1. One rectangle per page shows that it is replayed for
  // later pages and not repeated within one; the text count shows that it does not disturb the
  // page's own text.
  for (int32_t page = 1; page <= 3; ++page) {
    const Result r = RunPage(job, page);
    ASSERT_EQ(r.pages, 3);
    EXPECT_EQ(r.Of(VEC_KIND_RECTANGLE).size(), 1u) << page;
    EXPECT_EQ(r.Of(VEC_KIND_TEXT).size(), 1u) << page;
  }
  // ESC & l 2A clears the overlay.
  const std::string cleared = macro + kE + "&f8y4X" + kAt300 + "One\f" + kE + "&l2A" + kAt300 + "Two\f";
  EXPECT_EQ(RunPage(cleared, 1).Of(VEC_KIND_RECTANGLE).size(), 1u);
  // 2A is letter, 11 inches or 3300 dots, the length these pages have anyway. Naming the page size
  // is enough to drop the overlay, even when the size stays the same.
  EXPECT_TRUE(RunPage(cleared, 2).Of(VEC_KIND_RECTANGLE).empty());
  // Disabled with 5X.
  EXPECT_TRUE(RunPage(macro + kE + "&f8y4X" + kE + "&f5X" + "x").Of(VEC_KIND_RECTANGLE).empty());
}

TEST(PclMacros, MacroThatRunsItselfStopsAtTheNestingLimit) {
  for (const char* control : {"2X", "3X"}) {
    const std::string job = kE + "&f9y0X" + kE + "*c5a5b0P" + kE + "&f9y" + control + kE + "&f1X" + kE + "&f9y" +
                            control;
    const Result r = RunPage(job);
    EXPECT_EQ(r.status, VK_SUCCESS);
    // Each level draws one rule before it starts the next, so the rules count the depth, with the
    // first run as level one. The refusal at the limit ends neither the page nor the levels
    // already open, and executing and calling share the limit.
    EXPECT_EQ(r.Of(VEC_KIND_RECTANGLE).size(), static_cast<size_t>(kPclMaxMacroDepth)) << control;
  }
}

TEST(PclMacros, CursorPushAndPop) {
  // One push is followed by two pops, with a move to (7, 8) between them. The second pop brings
  // back (100, 200) as well, so the last position stays available after it was popped.
  const Result r = RunPage(kE + "*p100x200Y" + kE + "&f0S" + kE + "*p500x600Y" + kE + "&f1S" + kE + "*p7x8Y" + kE +
                        "&f1S");
  EXPECT_DOUBLE_EQ(r.cursorX, 100);
  EXPECT_DOUBLE_EQ(r.cursorY, 200);
  // A pop without any push leaves the cursor where it is instead of sending it to the origin.
  const Result empty = RunPage(kE + "*p100x200Y" + kE + "&f1S");
  EXPECT_DOUBLE_EQ(empty.cursorX, 100);
  // Many pushes: bounded, and the last pop still restores.
  std::string pushes = kE + "*p10x20Y";
  // A job can repeat five bytes without end, so the stack must not grow with the pushes. All of
  // them store the same position, and the pop must still find it.
  for (int i = 0; i < 100000; ++i) pushes += kE + "&f0S";
  pushes += kE + "*p1x1Y" + kE + "&f1S";
  const Result many = RunPage(pushes);
  EXPECT_EQ(many.status, VK_SUCCESS);
  EXPECT_DOUBLE_EQ(many.cursorX, 10);
  // Unused controls change nothing.
  EXPECT_EQ(RunPage(kE + "&f5y0X" + "A" + kE + "&f1X" + kE + "&f7X" + kE + "&f5y2X").Of(VEC_KIND_TEXT).size(), 1u);
}

// Registration offsets move the logical page along the physical width (U)
// and length (Z); a landscape page runs its X up the physical length, so a
// positive Z moves it against X (how Ghostscript's landscape jobs undo the
// 60-dot boundary), and a reversed landscape page along X.
TEST(PclRectangles, RegistrationOffsetsMoveThePageByOrientation) {
  // The offsets are in decipoints, 1/720 inch, so 2.4 of them make a dot at 300 dots per inch. For
  // example -180 U is -75 dots, which takes the left edge from 75 to 0, and 36 Z is 15 dots, which
  // takes the top from 150 to 165.
  struct Case {
    std::string setup;
    double left, top;  // the rectangle's top-left corner, in page dots (Y down)
  } cases[] = {
      {"", 75, 150},
      {kE + "&l-180u36Z", 0, 165},
      {kE + "&l1O" + kE + "&l140Z", 60 - 140 / 2.4, 150},
      {kE + "&l1O" + kE + "&l24U", 60, 160},
      {kE + "&l3O" + kE + "&l140Z", 60 + 140 / 2.4, 150},
      {kE + "&l3O" + kE + "&l24U", 60, 140},
  };
  for (const Case& c : cases) {
    const Result r = RunPage(c.setup + kE + "*p0x0Y" + kE + "*c30a30b0P");
    const std::vector<Obj> o = r.Of(VEC_KIND_RECTANGLE);
    ASSERT_EQ(o.size(), 1u) << c.setup;
    // Which corner is p1 depends on how the page is turned, so the top-left corner is found with
    // the smaller x and the larger y; y grows upwards in the drawing.
    EXPECT_NEAR(std::min(o[0].p1.x, o[0].p2.x), c.left, 1e-9) << c.setup;
    EXPECT_NEAR(r.pageLength - std::max(o[0].p1.y, o[0].p2.y), c.top, 1e-9) << c.setup;
  }
}

TEST(PclRectangles, AreaFillsByPatternType) {
  // Sizes given with h and v are in decipoints: 720 is one inch, or 300 dots. The square therefore
  // runs from 75 to 375 across and from 150 to 450 down.
  const Result black = RunPage(kE + "*p0x0Y" + kE + "*c720h720v0P");
  const std::vector<Obj> b = black.Of(VEC_KIND_RECTANGLE);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_DOUBLE_EQ(b[0].p1.x, 75);
  EXPECT_DOUBLE_EQ(b[0].p1.y, 3300 - 150);
  EXPECT_DOUBLE_EQ(b[0].p2.x, 375);
  EXPECT_DOUBLE_EQ(b[0].p2.y, 3300 - 450);
  EXPECT_EQ(b[0].brush.u.plain.colour, 0u);
  struct Case {
    std::string command;
    uint32_t style, colour, hatch;
    int32_t drawMode;
  } cases[] = {
      {"*c10g2P", 0, 0xE5E5E5, 0, 9}, {"*c100g2P", 0, 0, 0, 0},     {"*c0P", 0, 0, 0, 0},
      {"*c1P", 0, 0xFFFFFF, 0, 0},    {"*c3g3P", 2, 0, 3, 0},       {"*c5g3P", 2, 0, 4, 0},
      {"*c50g7P", 0, 0x7F7F7F, 0, 0}, {"*c30g2P", 0, 0xB2B2B2, 0, 9},
  };
  // Greys follow 255 * (100 - shade) / 100 cut to an integer: shade 10 gives 229 = 0xE5, 30 gives
  // 178 = 0xB2 and 50 gives 127 = 0x7F. Hatch IDs are translated and do not pass through
  // unchanged: 5 becomes 4.
  for (const Case& c : cases) {
    const std::vector<Obj> o = RunPage(kE + "*c30a30b" + kE + c.command).Of(VEC_KIND_RECTANGLE);
    ASSERT_EQ(o.size(), 1u) << c.command;
    EXPECT_EQ(o[0].brush.u.plain.style, c.style) << c.command;
    EXPECT_EQ(o[0].brush.u.plain.colour, c.colour) << c.command;
    EXPECT_EQ(o[0].brush.u.plain.hatch, c.hatch) << c.command;
    // A 0 in this column means that the draw mode is not checked; only rows with 9 are compared.
    if (c.drawMode == 9) EXPECT_EQ(o[0].drawMode, 9) << c.command;
  }
  // 9 is no hatch ID: the previous style stays.
  const std::vector<Obj> kept = RunPage(kE + "*c30a30b3g3P" + kE + "*c9g3P").Of(VEC_KIND_RECTANGLE);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[1].brush.u.plain.hatch, 3u);
  EXPECT_EQ(ShadingGrey(10), 229);
  EXPECT_EQ(ShadingGrey(100), 0);
  EXPECT_EQ(ShadingGrey(0), 255);
  // A shade above 100 would make the formula negative, so it is held at black.
  EXPECT_EQ(ShadingGrey(250), 0);
}

TEST(PclRectangles, UserPatternsBySelectedId) {
  // The eight header bytes give one bit per dot (third byte) and then height and width, 8 each, as
  // 16-bit big-endian numbers. One byte per row follows, 16 bytes in all.
  const std::string pattern = std::string("\x00\x00\x01\x00\x00\x08\x00\x08", 8) + std::string(8, '\x55');
  const Result r = RunPage(kE + "*c7G" + kE + "*c" + std::to_string(pattern.size()) + "W" + pattern + kE +
                        "*c30a30b7g4P" + kE + "*c8g4P");
  const std::vector<Obj> o = r.Of(VEC_KIND_RECTANGLE);
  // ID 8 was not loaded, yet its rectangle is still drawn. An unknown pattern must not make the
  // shape disappear.
  ASSERT_EQ(o.size(), 2u);
  // A stored pattern and an unknown one: both keep the pattern kind (the stored one also tiles, see below).
  EXPECT_EQ(o[0].drawMode, 9);
  // A count of 4 GB reads what is there.
  EXPECT_EQ(RunPage(kE + "*c4294967295W" + pattern).status, VK_SUCCESS);
}

TEST(PclRectangles, MonochromeRasterUnderPatterns) {
  std::string rows;
  // With every source dot set, the rows that come out are the pattern itself, so the expected
  // bytes can be read as its first four rows.
  for (int i = 0; i < 16; ++i) rows += kE + "*b1W\xFF";
  struct Case {
    std::string select;
    std::vector<uint8_t> expect;  // first byte of rows 0..3
  } cases[] = {
      {kE + "*v0T", {0xFF, 0xFF, 0xFF, 0xFF}},
      {kE + "*v1T", {0x00, 0x00, 0x00, 0x00}},
      {kE + "*c5g" + kE + "*v2T", {0x00, 0x00, 0x80, 0xC0}},
      {kE + "*c1g" + kE + "*v3T", {0xFF, 0xFF, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    // The pattern is selected first, because it applies to the raster that follows. The raster is
    // 8 dots wide, one byte per row, and all its rows have to arrive as a single object.
    const std::vector<Obj> o = RunPage(c.select + kE + "*r8S" + kE + "*r0A" + rows + kE + "*rB").Of(VEC_KIND_RASTER);
    ASSERT_EQ(o.size(), 1u);
    for (size_t y = 0; y < c.expect.size(); ++y) EXPECT_EQ(o[0].rows[y][0], c.expect[y]) << c.select.substr(1) << y;
  }
}

TEST(PclColour, PaletteEntriesForegroundAndStore) {
  PclInterpreterState s;
  InitInterpreterState(&s, PclLoadOptions{});
  // A small interpreter loop over one shared state: it skips text, classifies each sequence and
  // passes it to the matching handler. The state is kept between calls, so the steps below build
  // on each other and their order matters. The sequence data is freed after the handler, which may
  // still need it.
  auto run = [&](const std::string& bytes) {
    MemoryFile file(bytes);
    const VKRHANDLE h = file.Open();
    PclStream in;
    OpenPageStream(&in, h, 0);
    uint8_t b = 0;
    while (ReadStreamByte(&in, &b) == VK_SUCCESS) {
      if (b != kEsc) continue;
      const int code = ClassifyEscapeSequence(&s, &in);
      if (code == kPclColor) HandleColorCommands(&s, &in);
      else if (code == kPclPalette) HandlePaletteCommands(&s, &in);
      else if (code == kPclDotPosition) HandleDotPosition(&s, &in);
      FreeSequenceData(&s.seq);
    }
    V_RedirectedClose(h);
  };
  run(kE + "*v255a0b0c1I");
  // Palette entries are stored blue, green, red, so index 2 is the red component. The components
  // a, b and c are consumed by the assignment, which is why a is 0 again afterwards.
  EXPECT_EQ(s.colour[0].palette.entries[1][2], 255);
  EXPECT_EQ(s.colour[0].palette.entries[1][0], 0);
  EXPECT_EQ(s.colour[0].a, 0);
  EXPECT_TRUE(s.colour[0].paletteAssigned);
  run(kE + "*v1S");
  // The foreground is packed with red in the high byte, the reverse of the byte order in the
  // palette entry it was taken from.
  EXPECT_EQ(s.colour[0].foreground, 0xFF0000u);
  // 6W growing 1 to 3 bits per index fills entries 2..7 with white.
  run(kE + "*v6W" + std::string("\x00\x01\x03\x08\x08\x08", 6));
  EXPECT_EQ(s.colour[0].palette.bitsPerIndex, 3);
  for (int k = 2; k < 8; ++k) EXPECT_EQ(s.colour[0].palette.entries[k][1], 255) << k;
  EXPECT_EQ(s.colour[0].palette.entries[1][1], 0);
  EXPECT_EQ(s.colour[0].bitsPerPixel, 3);
  // Stored under ID 2, changed, then selected back.
  run(kE + "&p2i6C" + kE + "*v9a9b9c1I" + kE + "&p2i0S");
  EXPECT_EQ(s.colour[0].palette.entries[1][2], 255);
  // Palette IDs of 2^31 allocate nothing.
  run(kE + "&p2147483647I");
  // The ID is a key chosen by the job, not a size. An implementation that grew an array up to the
  // ID would ask for billions of entries here.
  EXPECT_LE(s.paletteStore.size(), static_cast<size_t>(kPclMaxPalettes));
  // Push and pop of the colour state.
  s.colour[0].width = 10;
  s.colour[0].height = 20;
  run(kE + "*p0P");
  EXPECT_EQ(s.colourIndex, 1);
  EXPECT_EQ(s.colour[1].width, 10);
  s.colour[1].width = 30;
  run(kE + "*p1P");
  EXPECT_EQ(s.colourIndex, 0);
  // The push copies level 0 upwards, but the pop is not a plain restore: the width of 30 set at
  // level 1 is carried down and replaces the 10, and level 1 is cleared. Code that expects the
  // width from before the push would be wrong.
  EXPECT_EQ(s.colour[0].width, 30);
  EXPECT_EQ(s.colour[1].width, 0);
}

TEST(PclColour, GlyphsTakeTheForegroundColour) {
  // The colour is set after the glyph was downloaded, so it has to be applied when the glyph is
  // printed and cannot be part of the stored bitmap.
  const std::string job = Header(5, HeaderBytes()) + Char('A', CharDescriptor(1, 0, 0, 2, 8, 1, 40) + "\xFF") + kE +
                          "*v0a0b255c1I" + kE + "*v1S" + kE + "(5X" + kAt300 + "A";
  const std::vector<Obj> g = RunPage(job).Of(VEC_KIND_RASTER);
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(g[0].ink[0], 255);  // blue
  EXPECT_EQ(g[0].ink[2], 0);
}

TEST(PclPjl, LanguageAndEndOfJob) {
  // hpgl tells whether the HP-GL stream flag survives the block. Only the unquoted PCL clears it
  // here. A job end counts only with a NAME, and a language value cut off by the end of the block,
  // without a line end, is ignored.
  struct Case {
    const char* block;
    uint8_t flagsA;  // bits 3 and 4
    bool hpgl;
    int32_t eoj;
  } cases[] = {
      {"@PJL ENTER LANGUAGE = PCL\r\n", kFlagAPjlLanguage, false, 0},
      {"@PJL ENTER LANGUAGE=\"PCL\"\r\n", kFlagAPjlLanguage, true, 0},
      {"@PJL ENTER LANGUAGE=HPGL2\r\n", kFlagAPjlLanguage, true, 0},
      {"@PJL ENTER LANGUAGE=POSTSCRIPT\r\n", kFlagAPjlLanguage | kFlagAPostScript, true, 0},
      {"@PJL EOJ NAME=\"job 1\"\r\n", 0, true, 1},
      {"@PJL EOJ\r\n", 0, true, 0},
      {"no prefix here\n", 0, true, 0},
      {"@PJL SET RESOLUTION=600\r\n@PJL ENTER LANGUAGE=PCL", 0, true, 0},  // ends inside the value
  };
  for (const Case& c : cases) {
    PclInterpreterState s;
    // The flag is set beforehand so that clearing it can be seen. In the same way eoj starts at 7,
    // a value no row expects, so a parser that leaves it untouched fails even where 0 is wanted.
    s.flagsB |= kFlagBHpglStream;
    int32_t eoj = 7;
    EXPECT_EQ(ParsePjlBlock(&s, c.block, &eoj), VK_SUCCESS);
    EXPECT_EQ(s.flagsA & (kFlagAPjlLanguage | kFlagAPostScript), c.flagsA) << c.block;
    EXPECT_EQ((s.flagsB & kFlagBHpglStream) != 0, c.hpgl) << c.block;
    EXPECT_EQ(eoj, c.eoj) << c.block;
  }
}

TEST(PclPjl, PostScriptJobIsRefusedAndEndOfJobCompletesThePage) {
  FilterFileInfo info{};
  info.uStructSize = sizeof info;
  const std::string uel = kE + "%-12345X";
  // The refusal is reported twice: as a format error from the page and as a flag in the caller's
  // file information.
  const Result ps = RunPage(uel + "@PJL JOB\r\n@PJL ENTER LANGUAGE = POSTSCRIPT\r\n%!PS\n", 1, &info);
  EXPECT_EQ(ps.status, VK_ERR_FORMAT);
  EXPECT_EQ(info.Flags, 0x40000000u);
  // EOJ with a name ends the page: the next job's text is page 2.
  const std::string jobs = uel + "@PJL ENTER LANGUAGE=PCL\r\n" + kAt300 + "First" + uel +
                           "@PJL EOJ NAME=\"a\"\r\n" + uel + "@PJL ENTER LANGUAGE=PCL\r\n" + kAt300 + "Second";
  // The jobs contain no form feed. The page break comes from the end of job alone, and each page
  // must hold only the text of its own job.
  const Result p1 = RunPage(jobs, 1), p2 = RunPage(jobs, 2);
  EXPECT_EQ(p1.pages, 2);
  ASSERT_EQ(p1.Of(VEC_KIND_TEXT).size(), 1u);
  EXPECT_EQ(p1.Of(VEC_KIND_TEXT)[0].text, "First");
  ASSERT_EQ(p2.Of(VEC_KIND_TEXT).size(), 1u);
  EXPECT_EQ(p2.Of(VEC_KIND_TEXT)[0].text, "Second");
}

namespace pcl_res {

// The jobs of make_pcl_softfont_fixtures.py, made once per test program.
const std::string& SoftFontFixtures() {
  // The initialiser of a local static runs once, even with several threads. A failure is
  // remembered as an empty path, which the tests take as the signal to skip, so the script is not
  // tried again.
  static const std::string dir = [] {
    const std::string out = pcl_test::MadeFolder("pcl_softfonts");
    if (out.empty()) return std::string();
    const std::string command = Env("VK_PYTHON", "/usr/bin/python3") + " " +
                                Env("VK_FIXTURE_SCRIPTS", "scripts/fixtures") + "/make_pcl_softfont_fixtures.py " + out;
    return std::system(command.c_str()) == 0 ? out : std::string();
  }();
  return dir;
}

// The side table has one record per line, words separated by blanks, the first naming the kind.
// That word stays in the result, so the data fields start at index 1.
std::vector<std::vector<std::string>> SideLines(const std::string& kind) {
  std::vector<std::vector<std::string>> out;
  std::istringstream in(Slurp(SoftFontFixtures() + "/side.txt"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<std::string> w;
    std::string word;
    while (words >> word) w.push_back(word);
    if (!w.empty() && w[0] == kind) out.push_back(w);
  }
  return out;
}

// Rows become two hex digits per byte, joined by dots: an 8 x 2 glyph of F0 and 0F gives f0.0f.
// Only the bytes needed for a 1-bit row of that width are written, so this fits 1-bit bitmaps
// alone.
std::string HexRows(const Obj& o) {
  static const char* kHex = "0123456789abcdef";
  std::string s;
  for (size_t y = 0; y < o.rows.size(); ++y) {
    if (y) s += '.';
    for (size_t x = 0; x < static_cast<size_t>((o.width + 7) / 8); ++x) {
      s += kHex[o.rows[y][x] >> 4];
      s += kHex[o.rows[y][x] & 15];
    }
  }
  return s;
}

}  // namespace pcl_res

TEST(PclSoftFonts, ScriptGlyphsComeBackBitForBit) {
  if (SoftFontFixtures().empty()) GTEST_SKIP() << "fixture script failed (python3-pil?)";
  const auto glyphs = SideLines("glyph");
  // An empty or truncated side table would make the loop below check nothing and pass.
  ASSERT_GT(glyphs.size(), 10u);
  std::map<std::string, Result> runs;
  for (const auto& g : glyphs) {
    const std::string& job = g[1];
    // Several lines describe glyphs of the same job, so each job is interpreted once and its
    // result reused.
    if (!runs.count(job)) runs[job] = RunPage(Slurp(SoftFontFixtures() + "/" + job + ".pcl"));
    const std::vector<Obj> objects = runs[job].Of(VEC_KIND_RASTER);
    const size_t i = static_cast<size_t>(std::stoi(g[2]));
    ASSERT_LT(i, objects.size()) << job;
    const Obj& o = objects[i];
    // Fields 3 and 4 are the left and top edges, with the top measured from the upper edge of the
    // page. Fields 5 and 6 are width and height, and 7 holds the rows in the form of HexRows.
    EXPECT_DOUBLE_EQ(o.p1.x, std::stod(g[3])) << job << " " << i;
    EXPECT_DOUBLE_EQ(runs[job].pageLength - o.p1.y, std::stod(g[4])) << job << " " << i;
    EXPECT_EQ(o.width, std::stoi(g[5])) << job << " " << i;
    EXPECT_EQ(o.height, std::stoi(g[6])) << job << " " << i;
    EXPECT_EQ(HexRows(o), g[7]) << job << " " << i;
  }
}

TEST(PclMacros, ScriptJobsMatchTheirSideTable) {
  if (SoftFontFixtures().empty()) GTEST_SKIP() << "fixture script failed";
  for (const auto& p : SideLines("pages")) {
    EXPECT_EQ(RunPage(Slurp(SoftFontFixtures() + "/" + p[1] + ".pcl")).pages, std::stoi(p[2])) << p[1];
  }
  // An unknown kind in the side table makes at() throw and the test fail, where operator[] would
  // count the wrong objects without a word.
  const std::map<std::string, uint32_t> kinds = {
      {"raster", VEC_KIND_RASTER}, {"rectangle", VEC_KIND_RECTANGLE}, {"text", VEC_KIND_TEXT}};
  for (const auto& c : SideLines("count")) {
    const Result r = RunPage(Slurp(SoftFontFixtures() + "/" + c[1] + ".pcl"), std::stoi(c[2]));
    EXPECT_EQ(r.Of(kinds.at(c[3])).size(), static_cast<size_t>(std::stoi(c[4]))) << c[1] << " page " << c[2];
  }
}

namespace pcl_res {

// A P4 bitmap as rows of 0/1.
std::vector<std::vector<uint8_t>> ReadPbm(const std::string& path, int* width, int* height) {
  // The header is read as words, so a comment line in it would not be skipped as ReadPpm does. One
  // whitespace byte ends the header, and the bits start right behind it.
  const std::string data = Slurp(path);
  std::istringstream in(data);
  std::string magic;
  in >> magic >> *width >> *height;
  in.get();
  const size_t start = static_cast<size_t>(in.tellg());
  // Rows are padded to whole bytes: a width of 10 takes 2. The highest bit is the leftmost dot,
  // and 1 is black.
  const int r = (*width + 7) / 8;
  std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(*height), std::vector<uint8_t>(static_cast<size_t>(*width)));
  for (int y = 0; y < *height; ++y)
    for (int x = 0; x < *width; ++x)
      rows[y][x] = (static_cast<uint8_t>(data[start + static_cast<size_t>(y) * r + x / 8]) >> (7 - x % 8)) & 1;
  return rows;
}

// The glyph objects' ink on a page of 1:1 dots.
std::vector<std::vector<uint8_t>> InkOf(const Result& r, int width, int height) {
  // All glyphs are laid over one blank page, so overlapping dots count once. Positions are rounded
  // to whole dots and y is flipped to run downwards; dots outside the page are dropped.
  std::vector<std::vector<uint8_t>> page(static_cast<size_t>(height), std::vector<uint8_t>(static_cast<size_t>(width)));
  for (const Obj& o : r.Of(VEC_KIND_RASTER)) {
    const int left = static_cast<int>(std::lround(o.p1.x)), top = static_cast<int>(std::lround(r.pageLength - o.p1.y));
    for (int y = 0; y < o.height; ++y)
      for (int x = 0; x < o.width; ++x)
        if ((o.rows[y][x / 8] >> (7 - x % 8)) & 1) {
          const int px = left + x, py = top + y;
          if (px >= 0 && px < width && py >= 0 && py < height) page[py][px] = 1;
        }
  }
  return page;
}

}  // namespace pcl_res

TEST(PclSoftFonts, TrueTypeTextMatchesAReferenceRendering) {
  if (SoftFontFixtures().empty()) GTEST_SKIP() << "fixture script failed (python3-fonttools?)";
  const auto jobs = SideLines("truetype");
  // Pins the number of reference pages, because with none the loop would pass without comparing
  // anything.
  ASSERT_EQ(jobs.size(), 2u);
  for (const auto& j : jobs) {
    const Result r = RunPage(Slurp(SoftFontFixtures() + "/" + j[1] + ".pcl"));
    ASSERT_EQ(r.status, VK_SUCCESS);
    // The glyphs of a run come as one bitmap object.
    EXPECT_EQ(r.Of(VEC_KIND_RASTER).size(), 1u) << j[1] << " of " << j[2] << " glyphs";
    int w = 0, h = 0;
    const auto reference = ReadPbm(SoftFontFixtures() + "/" + j[1] + ".pbm", &w, &h);
    const auto ink = InkOf(r, w, h);
    int64_t both = 0, either = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Both images hold 0 or 1, so AND counts the dots black in both and OR those black in
        // either. Their ratio is 1 for equal pages and drops for missing and for extra ink: 900
        // common dots of 1000 just pass.
        both += ink[y][x] & reference[y][x];
        either += ink[y][x] | reference[y][x];
      }
    // Two nearly blank pages would make the ratio meaningless, or divide by zero.
    ASSERT_GT(either, 1000) << j[1];
    EXPECT_GE(static_cast<double>(both) / static_cast<double>(either), 0.9) << j[1];
  }
}

namespace pcl_res {

// The font header bytes of a fixture job (the first ESC ) s # W).
std::string FirstHeader(const std::string& job) {
  // Cuts the downloaded header out of a job so that it can be loaded directly. In )s64W the digits
  // lie between the s and the W, and the 64 bytes behind the W are returned; a job without such a
  // command gives an empty string.
  const size_t at = job.find(")s");
  if (at == std::string::npos) return std::string();
  const size_t w = job.find('W', at);
  const size_t n = static_cast<size_t>(std::stoul(job.substr(at + 2, w - at - 2)));
  return job.substr(w + 1, n);
}

}  // namespace pcl_res

TEST(PclSoftFonts, TrueTypeFontNamesAndSerials) {
  if (SoftFontFixtures().empty()) GTEST_SKIP() << "fixture script failed";
  const std::string header = FirstHeader(Slurp(SoftFontFixtures() + "/tt_dejavu.pcl"));
  ASSERT_GT(header.size(), 1000u);
  const auto* bytes = reinterpret_cast<const uint8_t*>(header.data());
  const int32_t size = static_cast<int32_t>(header.size());
  PclSoftFontTable t;
  ASSERT_EQ(LoadSoftFontHeader(&t, bytes, size, 1, 1), VK_SUCCESS);
  ASSERT_EQ(LoadSoftFontHeader(&t, bytes, size, 2, 1), VK_SUCCESS);
  PclTrueTypeFont* a = t.fonts[1].tt.get();
  PclTrueTypeFont* b = t.fonts[2].tt.get();
  ASSERT_TRUE(a && b && a->font.object && b->font.object);
  // The same bytes are loaded twice, yet each load takes its own serial. This exact step of one
  // assumes that no other thread loads a font in between.
  EXPECT_EQ(b->serial, a->serial + 1);
  char want[32];
  // The name joins the process ID in hex with the serial in decimal, so two processes, or two
  // loads in one process, do not produce the same name.
  std::snprintf(want, sizeof want, "VFPCL.%x.%u", static_cast<unsigned>(getpid()), a->serial);
  EXPECT_STREQ(a->name, want);
  // (2048 * 72 + 1024) / 2048 is 72 in integer arithmetic; the 1024 is half a unit and makes the
  // division round.
  EXPECT_EQ(t.fonts[1].logFont.height, (2048 * 72 + 1024) / 2048);
  // The first refresh saves under a new name; a clean font keeps it; a changed one gets another.
  ASSERT_EQ(RefreshTrueTypeSoftFont(a), VK_SUCCESS);
  const uint32_t saved = a->serial;
  // b took the serial after the first one of a, so a new serial for a has to lie beyond it.
  EXPECT_GT(saved, b->serial);
  EXPECT_FALSE(a->saved.empty());
  ASSERT_EQ(RefreshTrueTypeSoftFont(a), VK_SUCCESS);
  EXPECT_EQ(a->serial, saved);
  // Marks the font as changed since it was saved. Without the mark a refresh keeps the serial, as
  // the call before showed.
  a->dirty = 1;
  ASSERT_EQ(RefreshTrueTypeSoftFont(a), VK_SUCCESS);
  EXPECT_GT(a->serial, saved);
  // A header whose only segment is the null segment has no TrueType data; a GT segment
  // that is no font leaves the record without a font object.
  std::string nullOnly = header.substr(0, 72) + std::string("\xff\xff\x00\x00", 4);
  EXPECT_EQ(LoadSoftFontHeader(&t, reinterpret_cast<const uint8_t*>(nullOnly.data()), 76, 3, 1), VK_SUCCESS);
  EXPECT_TRUE(t.fonts[3].tt && !t.fonts[3].tt->font.object);
  // The length 00 14 matches the 20 filler bytes, so the segment is well formed and only its
  // content fails to be a font.
  std::string notFont = header.substr(0, 72) + "GT" + std::string("\x00\x14", 2) + std::string(20, 'x');
  LoadSoftFontHeader(&t, reinterpret_cast<const uint8_t*>(notFont.data()), static_cast<int32_t>(notFont.size()), 4, 1);
  EXPECT_TRUE(t.fonts[4].tt && !t.fonts[4].tt->font.object);
  // Segment lengths past the end take what is left.
  std::string past = header.substr(0, 72) + "GT" + std::string("\xff\xf0", 2) + std::string(10, 'x');
  LoadSoftFontHeader(&t, reinterpret_cast<const uint8_t*>(past.data()), static_cast<int32_t>(past.size()), 5, 1);
  // The segment declares FF F0, or 65520 bytes, but 10 follow. The stored data has to shrink to
  // those 10.
  EXPECT_EQ(t.fonts[5].tt->gt.size(), 10u);
}

TEST(PclSoftFonts, ThreadsNeverShareASerial) {
  if (SoftFontFixtures().empty()) GTEST_SKIP() << "fixture script failed";
  const std::string job = Slurp(SoftFontFixtures() + "/tt_dejavu.pcl");
  // The eight slots exist before any thread starts, and each thread appends to its own, so the
  // lists need no lock.
  std::vector<std::vector<uint32_t>> serials(8);
  std::vector<std::thread> threads;
  for (int k = 0; k < 8; ++k)
    threads.emplace_back([&, k] {
      const std::string header = FirstHeader(job);
      for (int i = 0; i < 20; ++i) {
        PclSoftFontTable t;
        LoadSoftFontHeader(&t, reinterpret_cast<const uint8_t*>(header.data()), static_cast<int32_t>(header.size()), 1, 1);
        if (t.fonts[1].tt) serials[static_cast<size_t>(k)].push_back(t.fonts[1].tt->serial);
      }
      // A whole page with the font, loaded on this thread too.
      RunPage(job);
    });
  for (std::thread& t : threads) t.join();
  std::vector<uint32_t> all;
  for (const auto& v : serials) all.insert(all.end(), v.begin(), v.end());
  // 8 threads with 20 loads each. A smaller number would mean that some load produced no TrueType
  // record, which the search for duplicates would not notice.
  ASSERT_EQ(all.size(), 160u);
  std::sort(all.begin(), all.end());
  // After sorting, equal serials stand next to each other, so one pass finds a duplicate.
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

namespace pcl_res {

// One colour channel, row by row, 0 for dark and 255 for light. At gives 255 outside the image, so
// blurring at an edge and shifting an image both treat the surroundings as white paper.
struct Plane {
  int w = 0, h = 0;
  std::vector<double> v;
  double At(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h ? v[size_t(y) * w + x] : 255; }
};

// The three channels of a P6 file.
std::vector<Plane> ReadPpm(const std::string& path) {
  const std::string data = Slurp(path);
  std::istringstream in(data);
  std::string magic;
  int w = 0, h = 0, maxv = 0;
  in >> magic;
  while (in >> std::ws && in.peek() == '#') in.ignore(1 << 20, '\n');
  in >> w >> h >> maxv;
  in.get();
  std::vector<Plane> p(3);
  // On a missing or different file the three planes come back with zero size. Callers have to
  // check w before they use them.
  if (magic != "P6" || w <= 0 || h <= 0) return p;
  const size_t start = static_cast<size_t>(in.tellg());
  for (int c = 0; c < 3; ++c) {
    p[c].w = w, p[c].h = h;
    p[c].v.resize(size_t(w) * h);
  }
  // A file shorter than its header promises ends the loop early, and the remaining samples keep
  // the 0 from resize, so they appear black and not as random values.
  for (size_t i = 0; i < size_t(w) * h && start + 3 * i + 2 < data.size(); ++i)
    for (int c = 0; c < 3; ++c) p[c].v[i] = static_cast<uint8_t>(data[start + 3 * i + c]);
  return p;
}

// A page through fltInfo and fltLoad at a resolution, as R, G, B planes.
std::vector<Plane> LoadPlanes(const std::string& bytes, int32_t page, int32_t dpi, int32_t* pages) {
  std::vector<Plane> p(3);
  MemoryFile file(bytes);
  HostCall call;
  // The resolution has to be set before the information call, because the page size returned there
  // fixes the bitmap and the rows of the load.
  call.options.XResolution = call.options.YResolution = dpi;
  const VKRHANDLE h = file.Open();
  const int st = call.Info(h, page);
  // The information call works on an open handle but the load gets the file name, so the handle is
  // closed first.
  V_RedirectedClose(h);
  if (st != VK_SUCCESS) return p;
  *pages = call.info.TotalPages;
  BITMAPHANDLE bitmap{};
  V_InitBitmap(&bitmap, VK_BITMAPHANDLE_SIZE, call.info.Width, call.info.Height, 24);
  Rows rows;
  FilterLoadRecord r{};
  r.FileName = file.name();
  r.Bitmap = &bitmap;
  r.Callback = RowSink;
  // The pixels are taken from the rows delivered to the callback, not from the bitmap.
  r.UserData = &rows;
  r.PageWidth = call.info.Width;
  r.PageHeight = call.info.Height;
  // The load works on its own copy, so the size in call.info is unchanged when it is used for the
  // planes below.
  FilterFileInfo info = call.info;
  r.FileInfo = &info;
  r.Slot = &call.slot;
  r.Options = &call.options;
  const int loaded = fltLoad(&r);
  // The channel order is noted before the bitmap is freed. It is needed afterwards, to read
  // channel c from byte 2 - c when the rows are in blue, green, red order.
  const bool bgr = bitmap.Order == VK_ORDER_BGR;
  V_FreeBitmap(&bitmap);
  if (loaded != VK_SUCCESS) return p;
  for (int c = 0; c < 3; ++c) {
    p[c].w = call.info.Width;
    // The height is the number of rows that arrived, so a load that stops early shows up as a
    // shorter page.
    p[c].h = static_cast<int>(rows.rows.size());
  }
  for (const auto& row : rows.rows)
    for (int x = 0; x < p[0].w; ++x)
      for (int c = 0; c < 3; ++c) p[c].v.push_back(row[3 * x + (bgr ? 2 - c : c)]);
  return p;
}

// Mean SSIM over 8 x 8 windows of 3 x 3 box-blurred planes.
double PlaneSsim(const Plane& a, const Plane& b) {
  // The blur averages each sample with its eight neighbours. Single dots that fall differently
  // then weigh less, while a missing or misplaced shape still lowers the score.
  auto blur = [](const Plane& g, int w, int h) {
    Plane o;
    o.w = w, o.h = h;
    o.v.resize(size_t(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double s = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) s += g.At(x + dx, y + dy);
        o.v[size_t(y) * w + x] = s / 9;
      }
    return o;
  };
  // Only the common area from the top-left corner is compared, so images that differ by a dot or
  // two in size can still be scored. Size itself has to be tested by the caller.
  const int w = std::min(a.w, b.w), h = std::min(a.h, b.h);
  const Plane A = blur(a, w, h), B = blur(b, w, h);
  // The usual SSIM constants for 8-bit samples, (0.01 * 255)^2 and (0.03 * 255)^2. They also keep
  // the quotient defined when a window has no variance.
  const double c1 = 6.5025, c2 = 58.5225;
  double total = 0;
  int n = 0;
  // The windows do not overlap, and a margin narrower than 8 is left out. Two blank windows score
  // exactly 1, so a page with much white scores high and the limits in the tests must be strict.
  for (int y = 0; y + 8 <= h; y += 8)
    for (int x = 0; x + 8 <= w; x += 8) {
      double ma = 0, mb = 0, va = 0, vb = 0, cov = 0;
      for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) ma += A.At(x + i, y + j), mb += B.At(x + i, y + j);
      ma /= 64, mb /= 64;
      for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) {
          const double da = A.At(x + i, y + j) - ma, db = B.At(x + i, y + j) - mb;
          va += da * da, vb += db * db, cov += da * db;
        }
      va /= 63, vb /= 63, cov /= 63;
      total += ((2 * ma * mb + c1) * (2 * cov + c2)) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
      ++n;
    }
  // Images smaller than one window give 0, which fails the tests instead of passing unchecked.
  return n ? total / n : 0;
}

}  // namespace pcl_res

TEST(PclColour, GhostscriptColourRasterMatchesItsRendering) {
  // decltype gives the empty arm the same type as the result of SideLines. The side file is then
  // not read when the fixtures are missing, and both cases end in the same skip.
  const auto jobs = SoftFontFixtures().empty() ? decltype(SideLines("colour")){} : SideLines("colour");
  if (jobs.empty()) GTEST_SKIP() << "LibreOffice or Ghostscript missing";
  const std::string job = Slurp(SoftFontFixtures() + "/colour.pcl");
  for (int32_t page = 1; page <= std::stoi(jobs[0][2]); ++page) {
    const std::vector<Plane> ref = ReadPpm(SoftFontFixtures() + "/colour_ref_" + std::to_string(page) + ".ppm");
    int32_t pages = 0;
    const std::vector<Plane> got = LoadPlanes(job, page, 300, &pages);
    ASSERT_GT(ref[0].w, 0);
    ASSERT_GT(got[0].w, 0) << "page " << page;
    EXPECT_EQ(pages, 2);
    // Two dots of slack allow for different rounding of the page size. Larger differences would
    // spoil the comparison, which does not align the images.
    EXPECT_NEAR(got[0].w, ref[0].w, 2);
    EXPECT_NEAR(got[0].h, ref[0].h, 2);
    for (int c = 0; c < 3; ++c) {
      const double ssim = PlaneSsim(got[c], ref[c]);
      std::printf("cljet5c page %d channel %d: blurred SSIM %.4f\n", page, c, ssim);
      EXPECT_GE(ssim, 0.95) << "page " << page << " channel " << c;
    }
  }
}

TEST(PclSoftFonts, ConcurrentLoadsOfASoftFontJobEqualSerialLoads) {
  if (SoftFontFixtures().empty()) GTEST_SKIP() << "fixture script failed";
  const std::string job = Slurp(SoftFontFixtures() + "/tt_liberation.pcl") + Slurp(SoftFontFixtures() + "/soft_class2.pcl");
  int32_t pages = 0;
  const std::vector<Plane> alone = LoadPlanes(job, 2, 75, &pages);
  ASSERT_GT(alone[0].w, 0);
  EXPECT_EQ(pages, 2);
  // The threads only count mismatches, and the check follows after all have been joined.
  std::atomic<int> differ{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      int32_t n = 0;
      const std::vector<Plane> g = LoadPlanes(job, 1 + t % 2, 75, &n);
      // Threads 1 and 3 read page 2 and are compared sample by sample with the serial load.
      // Threads 0 and 2 read page 1 at the same time, to add different work, and need only deliver
      // an image.
      if (t % 2 == 1 && (g[0].v != alone[0].v || n != pages)) ++differ;
      if (g[0].w <= 0) ++differ;
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(differ.load(), 0);
}

namespace {

// A scratch folder removed with everything in it when the test ends.
struct ScratchFolder {
  std::string path;
  ScratchFolder() {
    std::string pattern = pcl_test::Env("TMPDIR", "/tmp") + "/pcl_planes_XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable, zero-terminated buffer.
    // If it fails, path stays empty and the destructor has nothing to remove.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data())) path = buffer.data();
  }
  ~ScratchFolder() {
    if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
  }
};

// The shift of b (whole dots) that best matches a, from the darkness profiles of rows and columns.
void BestPlaneShift(const std::vector<Plane>& a, const std::vector<Plane>& b, int range, int* dx, int* dy) {
  auto profiles = [](const std::vector<Plane>& p, std::vector<double>* rows, std::vector<double>* cols) {
    rows->assign(size_t(p[0].h), 0);
    cols->assign(size_t(p[0].w), 0);
    for (int y = 0; y < p[0].h; ++y)
      for (int x = 0; x < p[0].w; ++x) {
        // Darkness is the distance from white summed over the channels: 0 for white and 765 for
        // black. Blank paper adds nothing to a profile.
        const double dark = 765 - p[0].At(x, y) - p[1].At(x, y) - p[2].At(x, y);
        (*rows)[size_t(y)] += dark;
        (*cols)[size_t(x)] += dark;
      }
  };
  auto best = [range](const std::vector<double>& u, const std::vector<double>& v) {
    int found = 0;
    double least = -1;
    // Compares u[i] with v[i - d], so a positive d moves b right or down. What falls outside
    // counts as blank. The strict comparison keeps the first of equal costs, and least = -1 marks
    // that no cost is known yet.
    for (int d = -range; d <= range; ++d) {
      double cost = 0;
      for (size_t i = 0; i < u.size(); ++i) {
        const long j = long(i) - d;
        cost += std::fabs(u[i] - (j >= 0 && j < long(v.size()) ? v[size_t(j)] : 0));
      }
      if (least < 0 || cost < least) least = cost, found = d;
    }
    return found;
  };
  // Columns give the horizontal shift and rows the vertical one, each on its own. With a range of
  // 200 that is 401 trials per axis instead of 401 * 401 = 160801 for the plane.
  std::vector<double> ar, ac, br, bc;
  profiles(a, &ar, &ac);
  profiles(b, &br, &bc);
  *dx = best(ac, bc);
  *dy = best(ar, br);
}

}  // namespace

// Ghostscript's DeskJet 500C driver sends colour rows as three planes after
// ESC * r 3 U; its jobs render like Ghostscript's own drawing.
TEST(PclColour, GhostscriptPlanarColourRasterMatchesItsRendering) {
  if (std::system("gs -h > /dev/null 2>&1") != 0) GTEST_SKIP() << "Ghostscript missing";
  ScratchFolder dir;
  ASSERT_FALSE(dir.path.empty());
  // Pure colours (no halftoning by either side), a black rule and text.
  {
    FILE* f = std::fopen((dir.path + "/page.ps").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Coordinates are in points from the bottom-left corner. Each colour uses full or zero
    // channels, and between them the six rectangles cover all primary and secondary colours, so a
    // swapped plane shows.
    std::fputs("%!PS\n"
               "1 0 0 setrgbcolor 72 600 150 100 rectfill\n"
               "0 1 0 setrgbcolor 250 600 150 100 rectfill\n"
               "0 0 1 setrgbcolor 72 450 150 100 rectfill\n"
               "0 1 1 setrgbcolor 250 450 150 100 rectfill\n"
               "1 0 1 setrgbcolor 72 300 150 100 rectfill\n"
               "1 1 0 setrgbcolor 250 300 150 100 rectfill\n"
               "0 setgray 72 250 400 4 rectfill\n"
               "/Helvetica findfont 36 scalefont setfont 72 180 moveto (Planes of colour) show\n"
               "1 0 0 setrgbcolor 72 120 moveto (Red text) show showpage\n",
               f);
    std::fclose(f);
  }
  // The driver writes 300-dpi rows at any resolution; the job is read at 300 and 150 dpi.
  const std::string gs = "gs -q -dBATCH -dNOPAUSE -dSAFER -sPAPERSIZE=letter ";
  ASSERT_EQ(std::system((gs + "-r300 -sDEVICE=djet500c -sOutputFile=" + dir.path + "/job.pcl " + dir.path + "/page.ps").c_str()), 0);
  const std::string job = Slurp(dir.path + "/job.pcl");
  // Confirms that the job really contains the command for three planes. If the driver chose
  // another form, the comparison would pass without testing planar rows.
  ASSERT_NE(job.find("\x1b*r3U"), std::string::npos);
  struct Device {
    const char* name;
    int dpi;
  } devices[] = {{"djet500c", 300}, {"djet500c", 150}};
  for (const Device& d : devices) {
    const std::string dpi = std::to_string(d.dpi), base = dir.path + "/ref" + dpi;
    // The reference is drawn again at each resolution, while the job is the same both times, so
    // the second pass tests scaling as well.
    ASSERT_EQ(std::system((gs + "-r" + dpi + " -sDEVICE=ppmraw -sOutputFile=" + base + ".ppm " + dir.path + "/page.ps").c_str()), 0);
    const std::vector<Plane> ref = ReadPpm(base + ".ppm");
    int32_t pages = 0;
    const std::vector<Plane> got = LoadPlanes(job, 1, d.dpi, &pages);
    ASSERT_GT(ref[0].w, 0);
    ASSERT_GT(got[0].w, 0) << d.name;
    std::printf("%s: ours %d x %d, Ghostscript %d x %d\n", d.name, got[0].w, got[0].h, ref[0].w, ref[0].h);
    // The driver's own top and left margins differ from the PCL 5 printable area: align first.
    int dx = 0, dy = 0;
    BestPlaneShift(ref, got, 200, &dx, &dy);
    std::printf("%s at %d dpi: shift (%d, %d)\n", d.name, d.dpi, dx, dy);
    EXPECT_LE(std::abs(dx), 10) << d.dpi;
    EXPECT_LE(std::abs(dy), 200) << d.dpi;
    // The shifted image is built from the untouched got, because shifting in place would read
    // samples already overwritten. Strips uncovered at the edges become white through At.
    std::vector<Plane> moved = got;
    for (int c = 0; c < 3; ++c)
      for (int y = 0; y < moved[c].h; ++y)
        for (int x = 0; x < moved[c].w; ++x) moved[c].v[size_t(y) * moved[c].w + x] = got[c].At(x - dx, y - dy);
    for (int c = 0; c < 3; ++c) {
      const double ssim = PlaneSsim(moved[c], ref[c]);
      std::printf("%s channel %d: blurred SSIM %.4f\n", d.name, c, ssim);
      EXPECT_GE(ssim, 0.95) << d.name << " channel " << c;
    }
  }
}

// Ghostscript's 300-dpi printer jobs read at 150 dpi look like Ghostscript's
// own 150-dpi drawing of the PDF.
TEST(PclRaster, GhostscriptPrinterJobsAt150DpiLookLikeItsDrawing) {
  if (!pcl_test::HaveFixture("gs_ljet4.pcl") || !pcl_test::HaveFixture("gs_ref150_1.ppm"))
    GTEST_SKIP() << "Ghostscript or LibreOffice missing";
  // Four printer drivers write the same two pages, so each job can be held against the same pair
  // of reference images.
  for (const char* device : {"gs_ljet4.pcl", "gs_ljet3.pcl", "gs_ljet2p.pcl", "gs_laserjet.pcl"}) {
    const std::string job = pcl_test::Fixture(device);
    for (int32_t page = 1; page <= 2; ++page) {
      const std::vector<Plane> ref = ReadPpm(pcl_test::FixtureDir() + "/gs_ref150_" + std::to_string(page) + ".ppm");
      int32_t pages = 0;
      const std::vector<Plane> got = LoadPlanes(job, page, 150, &pages);
      ASSERT_GT(ref[0].w, 0);
      ASSERT_GT(got[0].w, 0) << device;
      int dx = 0, dy = 0;
      // The 300-dpi margins of the drivers may not match the drawing, so the pages are aligned
      // before scoring, here within 60 dots.
      BestPlaneShift(ref, got, 60, &dx, &dy);
      // Alignment uses all three channels, but the score is taken from channel 1 alone.
      Plane moved = got[1];
      for (int y = 0; y < moved.h; ++y)
        for (int x = 0; x < moved.w; ++x) moved.v[size_t(y) * moved.w + x] = got[1].At(x - dx, y - dy);
      const double ssim = PlaneSsim(moved, ref[1]);
      std::printf("%s page %d at 150 dpi: shift (%d, %d), blurred SSIM %.4f\n", device, page, dx, dy, ssim);
      EXPECT_GE(ssim, 0.95) << device << " page " << page;
    }
  }
}

// User patterns tile rectangles (fill type 4) and HP-GL/2 fills (FT 22) with their dots.
TEST(PclRectangles, UserPatternsTileTheirFills) {
  // A header for one bit per dot and 8 x 8, then rows of AA and 55 in turn. Each row is the one
  // above moved by a dot, so half the dots are set and no two neighbours are equal.
  std::string checker = std::string("\x00\x00\x01\x00\x00\x08\x00\x08", 8);
  for (int i = 0; i < 8; ++i) checker += i % 2 ? '\x55' : '\xAA';
  const std::string define = kE + "*c7G" + kE + "*c" + std::to_string(checker.size()) + "W" + checker;
  const std::vector<Obj> o = RunPage(define + kE + "*c30a30b7g4P").Of(VEC_KIND_RECTANGLE);
  ASSERT_EQ(o.size(), 1u);
  // Kind 1 means that the brush carries the pattern as a bitmap. The refused patterns below leave
  // kind 0, and their rectangles are still drawn.
  EXPECT_EQ(o[0].brush.kind, 1u);
  EXPECT_EQ(o[0].brush.u.bitmap.Width, 8);
  EXPECT_EQ(o[0].brush.u.bitmap.Height, 8);
  // Patterns that are not 1-bit tiles, or too large, keep the kind alone.
  for (const std::string& bad : {std::string("\x00\x00\x08\x00\x00\x02\x00\x02", 8) + std::string(4, '\xFF'),
                                 std::string("\x00\x00\x01\x00\xFF\xFF\xFF\xFF", 8) + std::string(64, '\xFF'),
                                 std::string("\x00\x00\x01\x00\x00\x10\x00\x10", 8) + std::string(4, '\xFF')}) {
    // The three patterns fail in different ways: 8 bits per dot; 65535 x 65535 with 64 bytes of
    // data; and 16 x 16, which needs 32 bytes but has 4.
    const std::vector<Obj> b =
        RunPage(kE + "*c9G" + kE + "*c" + std::to_string(bad.size()) + "W" + bad + kE + "*c30a30b9g4P").Of(VEC_KIND_RECTANGLE);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].brush.kind, 0u);
  }
  // Rendered: a PCL square of one inch at the top and an HP-GL/2 one up from the cursor where
  // ESC % 1 B starts the pen, each half dark in a checker.
  const std::string job = kE + "E" + define + kE + "*p0x0Y" + kE + "*c720h720v7g4P" + kE + "*p0x600Y" + kE + "%1B" +
                          "SP1;FT22,7;RR1016,1016;" + kE + "%1A";
  int32_t pages = 0;
  const std::vector<Plane> got = LoadPlanes(job, 1, 300, &pages);
  ASSERT_GT(got[0].w, 0);
  // Each square is 300 dots wide, since 720 decipoints and 1016 plotter units are both one inch.
  // The samples start 20 dots inside and cover 200 x 200, clear of the edges. Plotter y runs
  // upwards, so the second square lies above its start: 150 + 600 - 300 = 450 dots from the top.
  struct Area {
    const char* name;
    int x0, y0;
  } areas[] = {{"rectangle", 75 + 20, 150 + 20}, {"plot", 75 + 20, 150 + 600 - 300 + 20}};
  for (const Area& a : areas) {
    int dark = 0, changes = 0, total = 0;
    for (int y = a.y0; y < a.y0 + 200; ++y)
      for (int x = a.x0; x < a.x0 + 200; ++x) {
        const bool d = got[1].At(x, y) < 128;
        dark += d;
        // Darkness alone would also accept an even grey or a half-filled square. In a true checker
        // nearly all horizontal neighbours differ, so the share of changes must be high as well.
        changes += d != (got[1].At(x + 1, y) < 128);
        ++total;
      }
    std::printf("%s: %.3f dark, %.3f of neighbours differ\n", a.name, double(dark) / total, double(changes) / total);
    EXPECT_NEAR(double(dark) / total, 0.5, 0.1) << a.name;
    EXPECT_GT(double(changes) / total, 0.8) << a.name;
  }
}

