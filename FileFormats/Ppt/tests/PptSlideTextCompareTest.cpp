// Slide text against LibreOffice: a deck of make_ppt_text_fixtures.py that
// LibreOffice wrote as PPT is drawn slide by slide through the host-engine
// road, and the words drawn are compared with the words of LibreOffice's
// PDF of the same PPT (pdftotext -bbox-layout at 96 dpi).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "PptTestSupport.h"
#include "PptViwer.h"
#include "RecordingEngine.h"
#include "BlurredSsim.h"
#include "VkFixtureCache.h"
#include "vkbitmap.h"
#include "vkstatus.h"

namespace {

const std::string& TextFixtureDir() {
  static const std::string dir = [] {
    const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
    const std::string from = scripts ? scripts : "scripts/fixtures";
    const char* python = std::getenv("VK_PYTHON");
    const std::string py = python && *python ? python : "/usr/bin/python3";
    const std::string d = vk_fixture_cache::KeyedFolder("ppt_text_fixtures", vk_fixture_cache::HashScripts(from));
    vk_fixture_cache::MakeOnceByCommand(
        d, "made", py + " '" + from + "/make_ppt_text_fixtures.py' '" + d + "' >'" + d + "/.make.log' 2>&1");
    return d;
  }();
  return dir;
}

struct TextPdfWord {
  double x0, y0, x1, y1;
  std::string text;
};

std::map<int, std::vector<TextPdfWord>> TextPdfWords() {
  std::map<int, std::vector<TextPdfWord>> out;
  std::ifstream in(TextFixtureDir() + "/words.txt");
  for (std::string line; std::getline(in, line);) {
    std::istringstream s(line);
    int page = 0;
    TextPdfWord w;
    if (s >> page >> w.x0 >> w.y0 >> w.x1 >> w.y1 >> w.text) out[page].push_back(w);
  }
  return out;
}

std::string WideToUtf8(const std::wstring& w) {
  std::string out;
  for (wchar_t wc : w) {
    const uint32_t c = static_cast<uint32_t>(wc);
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6)), out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xE0 | (c >> 12)), out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

class WordEngine : public RecordingEngine {
 public:
  struct Drawn {
    std::string text;
    double x, y;
  };
  std::vector<Drawn> drawn;
  explicit WordEngine(vkdrw::Engine* e) : RecordingEngine(e) {}
  int32_t DrawStringAtW(const wchar_t* t, int32_t n, vkdrw::Font* f, vkdrw::Brush* b, const vkdrw::PointD* p,
                        vkdrw::StringFormat* fm) override {
    drawn.push_back({WideToUtf8(std::wstring(t, size_t(n))), p->x, p->y});
    return RecordingEngine::DrawStringAtW(t, n, f, b, p, fm);
  }
  int32_t DrawStringAt(const char* t, int32_t n, vkdrw::Font* f, vkdrw::Brush* b, const vkdrw::PointD* p,
                       vkdrw::StringFormat* fm) override {
    drawn.push_back({std::string(t, size_t(n)), p->x, p->y});
    return RecordingEngine::DrawStringAt(t, n, f, b, p, fm);
  }
};

std::vector<std::string> SplitWords(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

double WordsF1(const std::vector<std::string>& ours, const std::vector<std::string>& theirs) {
  if (ours.empty() && theirs.empty()) return 1;
  std::map<std::string, int> bag;
  for (const auto& w : theirs) ++bag[w];
  int common = 0;
  for (const auto& w : ours)
    if (bag[w] > 0) --bag[w], ++common;
  if (common == 0) return 0;
  const double precision = double(common) / ours.size(), recall = double(common) / theirs.size();
  return 2 * precision * recall / (precision + recall);
}

class PptSlideTextCompare : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (std::system("command -v soffice >/dev/null 2>&1 && command -v pdftotext >/dev/null 2>&1") != 0) return;
    ready_ = !TextFixtureDir().empty() && std::ifstream(TextFixtureDir() + "/words.txt").good();
  }
  static bool ready_;
};
bool PptSlideTextCompare::ready_ = false;

// One slide drawn into a 96 dpi page through the host's engine.
std::vector<WordEngine::Drawn> DrawTextSlide(int32_t page, const std::string& path = "",
                                             int32_t* status = nullptr, std::vector<uint8_t>* pixels = nullptr) {
  PptOpened deck(path.empty() ? TextFixtureDir() + "/text.ppt" : path, page);
  deck.p.settings.XResolution = deck.p.settings.YResolution = 96;
  if (deck.Load() != VK_SUCCESS) return {};
  BITMAPHANDLE bitmap{};
  V_InitBitmap(&bitmap, sizeof bitmap, 960, 720, 24);
  V_AllocateBitmap(&bitmap, VK_MEMORY_CONVENTIONAL);
  V_FillBitmap(&bitmap, 0xFFFFFF);
  vkdrw::Engine* raster = nullptr;
  V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &raster, &bitmap);
  std::vector<WordEngine::Drawn> drawn;
  {
    WordEngine engine(raster);
    FilterLoadRecord load{};
    load.Engine = &engine;
    deck.p.load = &load;
    const int32_t rendered = PptViwer_RenderSlide(&deck.p);
    if (status)
      *status = rendered;
    else
      EXPECT_EQ(rendered, VK_SUCCESS) << page;
    deck.p.load = nullptr;
    drawn = engine.drawn;
  }
  if (pixels) {
    pixels->assign(960u * 720u * 3u, 255);
    std::vector<uint8_t> row(static_cast<size_t>(bitmap.BytesPerLine));
    V_IntAccessBitmap(&bitmap, 0);
    for (int32_t y = 0; y < 720 && y < bitmap.Height; ++y) {
      V_GetBitmapRow(&bitmap, row.data(), y, static_cast<uint32_t>(row.size()));
      std::memcpy(pixels->data() + size_t(y) * 960 * 3, row.data(), 960 * 3);
    }
    V_IntReleaseBitmap(&bitmap, 0, 1);
  }
  V_Drw_Destroy(raster);
  V_FreeBitmap(&bitmap);
  return drawn;
}

TEST_F(PptSlideTextCompare, WordsOfEverySlideMatchLibreOffice) {
  if (!ready_) GTEST_SKIP() << "LibreOffice or pdftotext is missing";
  const auto pdf = TextPdfWords();
  ASSERT_EQ(pdf.size(), 6u);  // the Fontwork slide has no words
  for (const auto& page : pdf) {
    if (page.first == 6) {
      // Rotated: pdftotext breaks its words apart; the words are drawn whole.
      std::string all;
      for (const auto& d : DrawTextSlide(page.first)) all += d.text + " ";
      EXPECT_NE(all.find("Rotated text box"), std::string::npos) << all;
      continue;
    }
    std::vector<std::string> ours, theirs;
    for (const auto& d : DrawTextSlide(page.first))
      for (const auto& w : SplitWords(d.text)) ours.push_back(w);
    for (const auto& w : page.second) theirs.push_back(w.text);
    const double f1 = WordsF1(ours, theirs);
    std::string a, b;
    for (const auto& w : ours) a += w + " ";
    for (const auto& w : theirs) b += w + " ";
    RecordProperty("f1_slide_" + std::to_string(page.first), std::to_string(f1));
    EXPECT_GE(f1, 0.98) << "slide " << page.first << "\n ours:   " << a << "\n theirs: " << b;
  }
}

// A hyperlink's words are a run of their own (drawn in the scheme's
// hyperlink colour, underlined) between the words around them.
TEST_F(PptSlideTextCompare, HyperlinksAreRunsOfTheirOwn) {
  if (!ready_) GTEST_SKIP() << "LibreOffice or pdftotext is missing";
  std::vector<std::string> strings;
  for (const auto& d : DrawTextSlide(5)) strings.push_back(d.text);
  const auto at = std::find(strings.begin(), strings.end(), "the example site");
  ASSERT_NE(at, strings.end());
  ASSERT_NE(at, strings.begin());
  EXPECT_EQ(*(at - 1), "Visit ");
}

// The numbers of the numbered lists (slide 2) are LibreOffice's, each at
// the left edge LibreOffice gives it.
TEST_F(PptSlideTextCompare, AutomaticNumbersAreLibreOffices) {
  if (!ready_) GTEST_SKIP() << "LibreOffice or pdftotext is missing";
  const auto isNumber = [](const std::string& w) {
    return w.size() >= 2 && (w.back() == '.' || w.back() == ')') && w.find(' ') == std::string::npos &&
           w.size() <= 6;
  };
  std::multimap<std::string, double> theirs, ours;
  const auto pdf = TextPdfWords();
  for (const auto& w : pdf.at(2))
    if (isNumber(w.text)) theirs.emplace(w.text, w.x0);
  for (const auto& d : DrawTextSlide(2))
    if (isNumber(d.text)) ours.emplace(d.text, d.x);
  ASSERT_EQ(theirs.size(), 15u);
  ASSERT_EQ(ours.size(), theirs.size());
  for (auto a = ours.begin(), b = theirs.begin(); a != ours.end(); ++a, ++b) {
    EXPECT_EQ(a->first, b->first);
    EXPECT_NEAR(a->second, b->second, 3) << a->first;
  }
}

// The first word of each drawn string (a line start, a bullet or a number)
// starts where LibreOffice's word of the same text starts, and its top (the
// line's baseline less the face's ascent) is LibreOffice's: titles, outlines,
// numbered lists, alignments, anchors, spacing and runs in each face.
TEST_F(PptSlideTextCompare, LineStartsAndNumbersArePlacedAsLibreOfficePlacesThem) {
  if (!ready_) GTEST_SKIP() << "LibreOffice or pdftotext is missing";
  const auto pdf = TextPdfWords();
  int matched = 0, close = 0, closeTop = 0, inShapes = 0;
  for (const auto& page : pdf) {
    // Words only for the rotated box (pdftotext breaks its words apart);
    // the preset shapes' left edges only (below).
    if (page.first >= 6) continue;
    std::vector<TextPdfWord> left = page.second;
    for (const auto& d : DrawTextSlide(page.first)) {
      const auto words = SplitWords(d.text);
      if (words.empty() || d.text[0] == ' ') continue;
      // The nearest word of the same text: lists repeat their words.
      size_t best = left.size();
      for (size_t i = 0; i < left.size(); ++i) {
        if (left[i].text != words[0]) continue;
        const auto distance = [&](size_t k) { return std::hypot(left[k].x0 - d.x, left[k].y0 - d.y); };
        if (best == left.size() || distance(i) < distance(best)) best = i;
      }
      if (best == left.size()) continue;
      const size_t i = best;
      if (page.first == 4) {
        // Text areas of the preset shapes: LibreOffice takes a quarter of
        // the shape's width from its left, the file's areas a quarter of
        // the width inside the insets; and it puts a triangle's lines in
        // its lower half.
        EXPECT_NEAR(d.x, left[i].x0, 6) << words[0];
        ++inShapes;
        left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      ++matched;
      if (std::abs(left[i].x0 - d.x) <= 3) ++close;
      if (std::abs(left[i].y0 - d.y) <= 3) ++closeTop;
      left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  RecordProperty("line_starts", std::to_string(close) + "/" + std::to_string(matched));
  RecordProperty("line_tops", std::to_string(closeTop) + "/" + std::to_string(matched));
  ASSERT_GT(matched, 20);
  EXPECT_EQ(inShapes, 5);
  EXPECT_GE(double(close) / matched, 0.9) << close << " of " << matched;
  EXPECT_GE(double(closeTop) / matched, 0.9) << closeTop << " of " << matched;
}

struct BgrPage {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> bgr;
  const uint8_t* At(int32_t x, int32_t y) const { return &bgr[(size_t(y) * width + x) * 3]; }
};

// A binary PPM of pdftoppm as blue, green, red.
bool ReadPpm(const std::string& path, BgrPage* page) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int max = 0;
  if (!(in >> magic >> page->width >> page->height >> max) || magic != "P6") return false;
  in.get();
  std::vector<uint8_t> rgb(size_t(page->width) * page->height * 3);
  in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
  if (!in) return false;
  page->bgr.resize(rgb.size());
  for (size_t i = 0; i < rgb.size(); i += 3)
    page->bgr[i] = rgb[i + 2], page->bgr[i + 1] = rgb[i + 1], page->bgr[i + 2] = rgb[i];
  return true;
}

// Every slide's page looks like LibreOffice's (blurred SSIM), and the ink of
// the Fontwork slide overlaps LibreOffice's (bounding-box IoU) with the same
// width.
TEST_F(PptSlideTextCompare, PagesAndGeometryTextLookLikeLibreOffices) {
  if (!ready_) GTEST_SKIP() << "LibreOffice or pdftotext is missing";
  for (int32_t slide = 1; slide <= 7; ++slide) {
    BgrPage theirs, ours;
    ASSERT_TRUE(ReadPpm(TextFixtureDir() + "/page-" + std::to_string(slide) + ".ppm", &theirs)) << slide;
    ASSERT_EQ(theirs.width, 960);
    ASSERT_EQ(theirs.height, 720);
    ours.width = 960, ours.height = 720;
    DrawTextSlide(slide, "", nullptr, &ours.bgr);
    const double ssim = Ssim(ours, theirs, 0, 0, 960, 720);
    RecordProperty("ssim_slide_" + std::to_string(slide), std::to_string(ssim));
    EXPECT_GE(ssim, 0.85) << slide;
    if (slide != 7) continue;
    const auto box = [](const BgrPage& p) {
      int32_t x0 = p.width, y0 = p.height, x1 = -1, y1 = -1;
      for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x) {
          const uint8_t* px = p.At(x, y);
          if (px[0] > 200 && px[1] > 200 && px[2] > 200) continue;
          x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
      return std::vector<int32_t>{x0, y0, x1, y1};
    };
    const auto a = box(ours), b = box(theirs);
    ASSERT_GE(a[2], a[0]);
    ASSERT_GE(b[2], b[0]);
    const double iw = std::max(0, std::min(a[2], b[2]) - std::max(a[0], b[0]) + 1);
    const double ih = std::max(0, std::min(a[3], b[3]) - std::max(a[1], b[1]) + 1);
    const double inter = iw * ih;
    const double uni = double(a[2] - a[0] + 1) * (a[3] - a[1] + 1) + double(b[2] - b[0] + 1) * (b[3] - b[1] + 1) - inter;
    RecordProperty("geometry_text_iou", std::to_string(inter / uni));
    EXPECT_NEAR(a[2] - a[0], b[2] - b[0], 6);
    EXPECT_GE(inter / uni, 0.8) << a[0] << "," << a[1] << " " << a[2] << "," << a[3] << " against " << b[0] << ","
                                << b[1] << " " << b[2] << "," << b[3];
  }
}

std::string RenderSeed(const std::string& name) {
  const char* root = std::getenv("VK_SOURCE_ROOT_DIR");
  return std::string(root ? root : ".") + "/fuzz/ppt_render/seeds/" + name;
}

// The fuzz seeds of hostile text draw what they can and end cleanly.
TEST(PptSlideTextSeeds, HostileTextRecordsDrawBoundedText) {
  const struct {
    const char* seed;
    const char* drawn;  // a string drawn, or "" for nothing
  } kCases[] = {
      {"text-outline-self", ""}, {"text-outline-range", ""}, {"text-1e6", "word"}, {"text-lines-5e4", "a"},
      {"text-numbers", "65535."}, {"text-date-255", ""}, {"text-date-lang", ""},
      {"text-fontref-prop9", "Alpha"}, {"text-bullet-sizes", "Alpha"}, {"gtext-empty", ""},
      {"gtext-one-byte", ""}, {"gtext-size-0", ""}, {"gtext-size-2e31", ""},
  };
  for (const auto& k : kCases) {
    int32_t status = 0;
    const auto drawn = DrawTextSlide(1, RenderSeed(k.seed), &status);
    EXPECT_GE(status, -9) << k.seed;  // a status, never a crash
    if (!*k.drawn) continue;
    EXPECT_EQ(status, VK_SUCCESS) << k.seed;
    bool found = false;
    for (const auto& d : drawn) found |= d.text.find(k.drawn) != std::string::npos;
    EXPECT_TRUE(found) << k.seed;
  }
  // Numbers go on from the start number, one a paragraph.
  const auto numbers = DrawTextSlide(1, RenderSeed("text-numbers"));
  ASSERT_GE(numbers.size(), 4u);
  EXPECT_EQ(numbers[0].text, "65535.");
  EXPECT_EQ(numbers[2].text, "65536.");
}

}  // namespace
