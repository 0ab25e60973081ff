// Fonts from files: registered names, collections of several faces and the
// stand-alone font of one face of a collection.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "TestBitmap.h"
#include "vkstatus.h"

namespace {

// Asks for the size with a null buffer first, then fills a string of exactly that length, so two
// fonts can be compared byte for byte with ==.
std::string FileOf(vkdrw::Font* f) {
  const uint32_t n = f->GetFontFile(nullptr, 0);
  std::string data(n, '\0');
  f->GetFontFile(&data[0], n);
  return data;
}

// A scratch directory that lasts as long as the object. mkdtemp overwrites the six X characters in
// place, so the template has to be a writable array and not a pointer to a literal. In the tests
// it is declared after the EngineHolder, so the directory is removed before the holder is
// destroyed.
struct TempDir {
  std::string path;
  TempDir() {
    char tmpl[] = "/tmp/vkdrw_fontsXXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

TEST(FontFiles, RegisteredNamesResolveFirstAndDeliverTheirData) {
  EngineHolder e(nullptr);
  vkdrw::Font* serif = e.Font("DejaVu Serif", 12);
  ASSERT_NE(serif, nullptr);
  TempDir dir;
  const std::string path = dir.path + "/font1234.tmp";
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before RegisterFontFile is given its path.
  std::ofstream(path, std::ios::binary) << FileOf(serif);
  vkdrw::FontManager* fm = nullptr;
  ASSERT_EQ(V_Drw_GetFontManager(1, &fm), 1);
  ASSERT_EQ(fm->RegisterFontFile("font1234.tmp", path.c_str()), 1);
  vkdrw::Font* tmp = e.Font("font1234.tmp", 12);
  ASSERT_NE(tmp, nullptr);
  char face[64];
  EXPECT_EQ(tmp->GetFaceName(face, sizeof face), 1);
  // The font reports the name it was registered under, not the DejaVu Serif family name stored in
  // the data.
  EXPECT_STREQ(face, "font1234.tmp");
  EXPECT_EQ(FileOf(tmp), FileOf(serif));
  // The first call removes the name and answers 1; the second finds nothing under it and answers
  // an error code.
  EXPECT_EQ(fm->UnregisterFont("font1234.tmp"), 1);
  EXPECT_EQ(fm->UnregisterFont("font1234.tmp"), VK_ERR_PAGE_RANGE);
  vkdrw::Font* after = e.Font("font1234.tmp", 12);  // substituted now, and says so
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->HasFamilyName("font1234.tmp"), 0);
}

// Fonts made again and again for one name are resolved from the answers
// kept before; a registration made, changed or taken away after them is
// seen at the next font made.
TEST(FontFiles, RegisteringANameChangesFontsMadeForItAfterwards) {
  EngineHolder e(nullptr);
  vkdrw::Font* serif = e.Font("DejaVu Serif", 12);
  vkdrw::Font* sans = e.Font("DejaVu Sans", 12);
  ASSERT_NE(serif, nullptr);
  ASSERT_NE(sans, nullptr);
  TempDir dir;
  const std::string serifPath = dir.path + "/serif.tmp", sansPath = dir.path + "/sans.tmp";
  std::ofstream(serifPath, std::ios::binary) << FileOf(serif);
  std::ofstream(sansPath, std::ios::binary) << FileOf(sans);
  vkdrw::FontManager* fm = nullptr;
  ASSERT_EQ(V_Drw_GetFontManager(1, &fm), 1);
  const char* name = "font5678.tmp";
  for (int i = 0; i < 2; ++i) {  // twice: the second from what was kept
    vkdrw::Font* before = e.Font(name, 12);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->HasFamilyName(name), 0);
  }
  // The name has already been answered with a substitute twice, so the registration must win over
  // that kept answer. Each font is then made twice, to check a repeated request as well.
  ASSERT_EQ(fm->RegisterFontFile(name, serifPath.c_str()), 1);
  EXPECT_EQ(FileOf(e.Font(name, 12)), FileOf(serif));
  EXPECT_EQ(FileOf(e.Font(name, 12)), FileOf(serif));
  // Registering the name again without unregistering it replaces the file: the next font delivers
  // the sans data, not the serif data.
  ASSERT_EQ(fm->RegisterFontFile(name, sansPath.c_str()), 1);
  EXPECT_EQ(FileOf(e.Font(name, 12)), FileOf(sans));
  EXPECT_EQ(fm->UnregisterFont(name), 1);
  vkdrw::Font* after = e.Font(name, 12);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->HasFamilyName(name), 0);
}

// Follows one face out of a two-face collection: the face is extracted as a complete font, loaded
// into a second collection, and must measure like the original.
TEST(FontFiles, OneFaceOfACollectionStandsAlone) {
  EngineHolder e(nullptr);
  TempDir dir;
  const std::string ttc = dir.path + "/pair.ttc";
  // fontTools builds the collection from two installed faces.
  const std::string script =
      "import sys\nfrom fontTools.ttLib import TTFont\nfrom fontTools.ttLib.ttCollection import TTCollection\n"
      "c = TTCollection()\nc.fonts = [TTFont(sys.argv[1]), TTFont(sys.argv[2])]\nc.save(sys.argv[3])\n";
  const std::string py = dir.path + "/make.py";
  std::ofstream(py) << script;
  // Debian's interpreter holds python3-fonttools; another python3 may come first on PATH.
  const std::string python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
  // Sans goes in first and Serif second, so the Serif requested below is not the collection's
  // first face, and code that ignored the face index would be caught.
  const std::string cmd = python + " '" + py + "' /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "
                          "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf '" + ttc + "' 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "fontTools could not build the collection";
  vkdrw::FontManager* fm = nullptr;
  ASSERT_EQ(V_Drw_GetFontManager(1, &fm), 1);
  vkdrw::FontCollection* c = nullptr;
  ASSERT_EQ(fm->CreateFontCollection("pair", &c), 1);
  ASSERT_EQ(c->AddFontFile(ttc.c_str()), 1);
  EXPECT_EQ(c->GetFamilyCount(), 2);
  vkdrw::Font* f = nullptr;
  ASSERT_EQ(e.e->CreateFont(&f, c, "DejaVu Serif", 0, 12), 1);
  e.Keep(f);
  // The file as stored is the collection; table 12 is a font of its own.
  EXPECT_EQ(FileOf(f).substr(0, 4), "ttcf");
  uint32_t len = 0;
  // With a null buffer the call only reports the length in len; the second call copies that many
  // bytes.
  ASSERT_EQ(f->GetFontData(e.e, vkdrw::FontTableWholeFont, 0, nullptr, &len), 1);
  std::string sfnt(len, '\0');
  ASSERT_EQ(f->GetFontData(e.e, vkdrw::FontTableWholeFont, 0, &sfnt[0], &len), 1);
  // The length 4 is given explicitly because the tag begins with a NUL byte, at which a string
  // built from the bare literal would end. These four bytes open a single TrueType font, where a
  // collection has "ttcf".
  EXPECT_EQ(sfnt.substr(0, 4), std::string("\0\1\0\0", 4));
  vkdrw::FontCollection* alone = nullptr;
  ASSERT_EQ(fm->CreateFontCollection("alone", &alone), 1);
  ASSERT_EQ(alone->AddFontMemory(sfnt.data(), sfnt.size()), 1);
  char name[64];
  ASSERT_EQ(alone->GetFamilyName(0, name, sizeof name), 1);
  EXPECT_STREQ(name, "DejaVu Serif");
  // Index 1 is refused, which shows that the Sans face was not carried along into the extracted
  // font.
  EXPECT_EQ(alone->GetFamilyName(1, name, sizeof name), VK_ERR_INVALID_PARAMETER);
  vkdrw::Font* g = nullptr;
  ASSERT_EQ(e.e->CreateFont(&g, alone, "DejaVu Serif", 0, 12), 1);
  e.Keep(g);
  double a[2], b[2];
  ASSERT_EQ(e.e->MeasureString("Serif text", -1, f, a), 1);
  ASSERT_EQ(e.e->MeasureString("Serif text", -1, g, b), 1);
  EXPECT_DOUBLE_EQ(a[0], b[0]);
  EXPECT_EQ(fm->DisposeFontCollection(c), 1);
  EXPECT_EQ(fm->DisposeFontCollection(alone), 1);
  // Garbage is refused.
  vkdrw::FontCollection* junk = nullptr;
  ASSERT_EQ(fm->CreateFontCollection("junk", &junk), 1);
  const std::string bytes(1000, 'x');
  EXPECT_EQ(junk->AddFontMemory(bytes.data(), bytes.size()), VK_ERR_FORMAT);
  // A real font cut short: the header takes 12 bytes and each table record 16, so 40 bytes end
  // inside the second record (28 to 44).
  EXPECT_EQ(junk->AddFontMemory(sfnt.data(), 40), VK_ERR_FORMAT);
  EXPECT_EQ(fm->DisposeFontCollection(junk), 1);
}

TEST(FontFiles, EnginesDrawTextInParallel) {
  // Each call has its own bitmap and engine, so the threads share only what the library keeps for
  // the whole process. The engine is declared after the bitmap and is therefore destroyed before
  // the pixels it draws into.
  auto draw = [] {
    TestBitmap bmp(240, 60, 24);
    EngineHolder e(&bmp.h);
    e.e->SetSmoothingMode(vkdrw::SmoothingOn);
    const vkdrw::PointD at{4, 10};
    e.e->DrawStringAt("Parallel glyphs 0123", -1, e.Font("Carlito", 16), e.Brush(0x203040), &at, nullptr);
    return bmp.bytes;
  };
  const std::vector<uint8_t> expect = draw();
  std::vector<std::thread> threads;
  std::atomic<int> differ{0};
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&] {
      // The comparison adds 0 or 1, so differ counts the drawings, out of 60, that do not match
      // the one made before the threads started.
      for (int i = 0; i < 10; ++i) differ += draw() != expect;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(differ.load(), 0);
}

TEST(FontFiles, SpareSlotsAnswerAsDocumented) {
  EngineHolder e(nullptr);
  EXPECT_EQ(e.e->Slot76(), VK_ERR_NOT_AVAILABLE);
  EXPECT_EQ(e.e->Slot77(), 0);
  EXPECT_EQ(e.e->Slot78(), VK_ERR_NOT_AVAILABLE);
  EXPECT_EQ(e.e->Slot20(12.5), 12.5);
  EXPECT_EQ(e.e->SetPageMode(9), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(e.e->SetRenderingHint(0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(e.e->Slot61(-1), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(e.e->RestoreState(12345), VK_ERR_INVALID_PARAMETER);
  vkdrw::StringFormat* f = e.Format(1, 2, 0x8);
  EXPECT_EQ(f->GetAlignment(), 1);
  EXPECT_EQ(f->GetLineAlignment(), 2);
  EXPECT_EQ(f->GetFlags(), 0x8);
  // 0x48 keeps the earlier 0x8 bit and adds 0x40; both must come back.
  EXPECT_EQ(f->SetFlags(0x48), 1);
  EXPECT_EQ(f->GetFlags(), 0x48);
  vkdrw::Pen* p = e.Pen(0, 1);
  EXPECT_EQ(p->Slot12(vkdrw::JoinRound), 1);
  EXPECT_EQ(p->Slot11(), vkdrw::JoinRound);
  EXPECT_EQ(p->Slot14(vkdrw::CapSquare), 1);
  EXPECT_EQ(p->Slot13(), vkdrw::CapSquare);
  EXPECT_EQ(p->Slot14(7), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(p->SetAlignment(vkdrw::PenAlignInset), 1);
  EXPECT_EQ(p->GetAlignment(), vkdrw::PenAlignInset);
}

}  // namespace

namespace {

// Reads a big-endian 32-bit number; the caller makes sure four bytes are there. The casts to
// uint8_t matter where char is signed: a byte 0xFC would otherwise widen to 0xFFFFFFFC and spoil
// the higher bytes.
uint32_t Be32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
         uint8_t(s[at + 3]);
}

// Writes the low 16 bits in big-endian order, negative values in two's complement: -23901 becomes
// 41635, stored as A2 A3.
void PutBe16(std::string& s, size_t at, int value) {
  s[at] = char(uint16_t(value) >> 8);
  s[at + 1] = char(uint16_t(value) & 0xFF);
}

// An installed font whose OS/2 table is hidden (renamed, keeping the table
// order) and whose hhea metrics are replaced.
std::string WithHheaOnly(int ascender, int descender, int lineGap) {
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  std::string font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that is absent or too short gives an empty string, which the test asserts against.
  if (font.size() < 12) return {};
  const size_t tables = size_t(uint8_t(font[4])) << 8 | uint8_t(font[5]);
  for (size_t i = 0; i < tables && 12 + 16 * i + 16 <= font.size(); ++i) {
    const size_t record = 12 + 16 * i;
    const std::string tag = font.substr(record, 4);
    if (tag == "OS/2") font[record + 3] = '1';
    const size_t at = Be32(font, record + 8);
    // The three values lie 4, 6 and 8 bytes into the table, so the last write ends at at + 10, the
    // bound checked here. Checksums stay as they were, so the loader has to accept a mismatch.
    if (tag == "hhea" && at + 10 <= font.size()) {
      PutBe16(font, at + 4, ascender);
      PutBe16(font, at + 6, descender);
      PutBe16(font, at + 8, lineGap);
    }
  }
  return font;
}

TEST(FontFiles, LineSpacingIsPositiveWhateverTheSignOfTheDescender) {
  EngineHolder e(nullptr);
  vkdrw::FontManager* fm = nullptr;
  ASSERT_EQ(V_Drw_GetFontManager(1, &fm), 1);
  // The same depth as a negative (usual) and as a positive (damaged) value:
  // both give ascender + depth + gap.
  for (const int descender : {-23901, 23901}) {
    const std::string font = WithHheaOnly(14686, descender, 4403);
    ASSERT_FALSE(font.empty());
    vkdrw::FontCollection* c = nullptr;
    ASSERT_EQ(fm->CreateFontCollection("hhea only", &c), 1);
    ASSERT_EQ(c->AddFontMemory(font.data(), font.size()), 1);
    vkdrw::Font* f = nullptr;
    ASSERT_EQ(e.e->CreateFont(&f, c, "DejaVu Sans", 0, 20.48), 1);
    e.Keep(f);
    // Installed DejaVu Sans spaces its lines by 1901 + 483 units.
    const double line = f->Slot20(e.e);
    // Both fonts have the same size and units, so the ratio depends on the metrics alone: 42990 /
    // 2384, about 18.03. Adding the usual negative descender instead of its depth would give 14686
    // - 23901 + 4403 = -4812, a negative spacing.
    EXPECT_NEAR(line / e.Font("DejaVu Sans", 20.48)->Slot20(e.e), (14686 + 23901 + 4403) / 2384.0, 1e-9)
        << descender;
    const vkdrw::FontMetrics m = f->GetMetrics(e.e, 96);
    EXPECT_GT(m.descent, 0) << descender;
    EXPECT_GE(m.height, m.ascent + m.descent) << descender;
    double size[2] = {};
    ASSERT_EQ(e.e->MeasureString("one\ntwo\nthree", -1, f, size), 1);
    EXPECT_NEAR(size[1], 3 * line, 1e-6 * line) << descender;
    // Two lines fit in a height of 2.5 lines and the third would end at 3, so two are reported.
    // The width of 1000 leaves the short words unwrapped.
    const vkdrw::RectD box{0, 0, 1000, 2.5 * line};
    vkdrw::RectD out{};
    int32_t chars = 0, lines = 0;
    ASSERT_EQ(e.e->MeasureStringLayout("one\ntwo\nthree", -1, f, &box, nullptr, &out, &chars, &lines), 1);
    EXPECT_EQ(lines, 2) << descender;
    EXPECT_EQ(fm->DisposeFontCollection(c), 1);
  }
}

}  // namespace
