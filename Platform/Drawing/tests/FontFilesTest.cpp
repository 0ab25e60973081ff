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

std::string FileOf(vkdrw::Font* f) {
  const uint32_t n = f->GetFontFile(nullptr, 0);
  std::string data(n, '\0');
  f->GetFontFile(&data[0], n);
  return data;
}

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
  std::ofstream(path, std::ios::binary) << FileOf(serif);
  vkdrw::FontManager* fm = nullptr;
  ASSERT_EQ(V_Drw_GetFontManager(1, &fm), 1);
  ASSERT_EQ(fm->RegisterFontFile("font1234.tmp", path.c_str()), 1);
  vkdrw::Font* tmp = e.Font("font1234.tmp", 12);
  ASSERT_NE(tmp, nullptr);
  char face[64];
  EXPECT_EQ(tmp->GetFaceName(face, sizeof face), 1);
  EXPECT_STREQ(face, "font1234.tmp");
  EXPECT_EQ(FileOf(tmp), FileOf(serif));
  EXPECT_EQ(fm->UnregisterFont("font1234.tmp"), 1);
  EXPECT_EQ(fm->UnregisterFont("font1234.tmp"), VK_ERR_PAGE_RANGE);
  vkdrw::Font* after = e.Font("font1234.tmp", 12);  // substituted now, and says so
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->HasFamilyName("font1234.tmp"), 0);
}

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
  ASSERT_EQ(f->GetFontData(e.e, vkdrw::FontTableWholeFont, 0, nullptr, &len), 1);
  std::string sfnt(len, '\0');
  ASSERT_EQ(f->GetFontData(e.e, vkdrw::FontTableWholeFont, 0, &sfnt[0], &len), 1);
  EXPECT_EQ(sfnt.substr(0, 4), std::string("\0\1\0\0", 4));
  vkdrw::FontCollection* alone = nullptr;
  ASSERT_EQ(fm->CreateFontCollection("alone", &alone), 1);
  ASSERT_EQ(alone->AddFontMemory(sfnt.data(), sfnt.size()), 1);
  char name[64];
  ASSERT_EQ(alone->GetFamilyName(0, name, sizeof name), 1);
  EXPECT_STREQ(name, "DejaVu Serif");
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
  EXPECT_EQ(junk->AddFontMemory(sfnt.data(), 40), VK_ERR_FORMAT);
  EXPECT_EQ(fm->DisposeFontCollection(junk), 1);
}

TEST(FontFiles, EnginesDrawTextInParallel) {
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
