// Fields and pictures judged against LibreOffice's PDF of the same RTF: page
// counts, the words of every page (field results included) and the boxes
// of the pictures. Fixtures: make_rtf_field_fixtures.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "DrawingCanvas.h"
#include "RecordingEngine.h"
#include "RtfTestSupport.h"
#include "VkFixtureCache.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace {

// A variable set to the empty string counts as unset, so VK_PYTHON= still gives the fallback.
std::string FieldEnv(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

// The lambda runs once per process, on the first call, and later calls return the same string. An
// empty result means that soffice was not found or that the fixture command did not succeed.
const std::string& FieldFixtures() {
  static const std::string dir = [] {
    if (std::system("command -v soffice >/dev/null 2>&1") != 0) return std::string();
    const std::string script = FieldEnv("VK_FIXTURE_SCRIPTS", "scripts/fixtures") + "/make_rtf_field_fixtures.py";
    // The folder is keyed by the script's hash, so an edited script gets a folder of its own
    // instead of reusing fixtures made before the edit.
    const uint64_t key = vk_fixture_cache::HashFile(script);
    const std::string out = vk_fixture_cache::KeyedFolder("rtf_field_fixtures", key);
    const std::string command = FieldEnv("VK_PYTHON", "/usr/bin/python3") + " " + script + " " + out;
    return vk_fixture_cache::MakeOnceByCommand(out, vk_fixture_cache::Hex(key), command) ? out : std::string();
  }();
  return dir;
}

// Blank lines are kept, because the caller finds a page's words by line number; dropping one would
// shift every later page. A file that cannot be opened gives no lines.
std::vector<std::string> FieldLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string FieldSlurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Keeps letters and digits in lower case, plus every byte from 0x80 up so that UTF-8 characters
// survive: "0.25" becomes "025". The loop variable is unsigned because isalnum is undefined for
// negative values other than EOF.
std::string FieldClean(const std::string& word) {
  std::string out;
  for (unsigned char c : word)
    if (std::isalnum(c) || c >= 0x80) out += static_cast<char>(std::tolower(c));
  return out;
}

// Sorting makes the comparison blind to the order in which words were drawn or extracted.
// Duplicates stay, so a word drawn twice still differs from one drawn once. Words of punctuation
// alone clean to nothing and are dropped.
std::vector<std::string> SortedWords(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) {
    const std::string c = FieldClean(w);
    if (!c.empty()) out.push_back(c);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Accepts and discards the rows; the page is judged by the engine's calls and the canvas bytes
// instead.
int InteropNoRows(FilterFileInfo*, BITMAPHANDLE*, uint8_t*, uint32_t, int32_t, int32_t, void*) { return 1; }

struct PictureBox {
  double x, y, w, h;
};

// Overlap area divided by the area the two boxes cover together, from 0 to 1. Two 2 x 1 boxes
// shifted by 0.1 along the long side give 1.9 / 2.1, about 0.905, which just passes the test's
// 0.9.
double IoU(const PictureBox& a, const PictureBox& b) {
  // Clamped at zero, or boxes apart in both directions would multiply two negative overlaps into a
  // positive area.
  const double ix = std::max(0.0, std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x));
  const double iy = std::max(0.0, std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y));
  const double inter = ix * iy, uni = a.w * a.h + b.w * b.h - inter;
  return uni > 0 ? inter / uni : 0;
}

// One page drawn on a recording engine: its words, link targets and images.
struct OurPage {
  int status = 0;
  std::string words;
  std::map<std::string, std::string> links;  // word -> target
  std::vector<PictureBox> images;                   // inches
  std::vector<uint8_t> pixels;                      // the page drawn, 24-bit BGR rows
  int width = 0, height = 0, rowBytes = 0;
};

OurPage DrawOurPage(const std::string& rtf, int32_t page) {
  OurPage out;
  rtf_test::MemoryFile file(rtf);
  // 8.5 x 11 inches at the 150 dpi set below; canvas size and resolution have to change together.
  DrawingCanvas canvas(1275, 1650, false);
  RecordingEngine engine{canvas.engine};
  FilterFileInfo info{};
  info.uStructSize = VK_FILEINFO_SIZE;
  info.PageNumber = page;
  info.XResolution = info.YResolution = 150;
  FilterLoadRecord load{};
  load.FileName = file.name();
  load.FileInfo = &info;
  load.Callback = InteropNoRows;
  load.Engine = &engine;
  load.LoadFromMemory = V_LoadBitmapMemoryA;
  out.status = fltLoad(&load);
  for (const std::string& c : engine.calls) {
    char word[256] = {}, target[256] = {};
    double x = 0, y = 0, w = 0, h = 0;
    // A "textEx" call fails this pattern at its E and falls through to the next branch. The width
    // 255 leaves room for the terminator.
    if (std::sscanf(c.c_str(), "text '%255[^']' at", word) == 1) {
      out.words += std::string(word) + " ";
    } else if (std::sscanf(c.c_str(), "textEx '%255[^']' '%255[^']'", word, target) == 2) {
      out.words += std::string(word) + " ";
      out.links[word] = target;
    } else if (std::sscanf(c.c_str(), "image %lf,%lf %lfx%lf", &x, &y, &w, &h) == 4) {
      // Pixels at 150 dpi become inches, the unit the boxes are compared in: 150 x 75 becomes 1 x
      // 0.5.
      out.images.push_back(PictureBox{x / 150, y / 150, w / 150, h / 150});
    }
  }
  out.pixels = canvas.bytes;
  out.width = canvas.h.Width;
  out.height = canvas.h.Height;
  out.rowBytes = canvas.h.BytesPerLine;
  return out;
}

// Removes the file when the test leaves, however it leaves.
struct ScratchFile {
  std::string path;
  ~ScratchFile() { std::remove(path.c_str()); }
};

// The SSIM inside each of LibreOffice's image boxes of the page, ours against
// its PDF at 150 dpi (the fixture script measures them).
std::vector<double> PictureSsims(const std::string& dir, const std::string& name, int page, const OurPage& ours) {
  // The process id keeps test runs going on side by side from overwriting each other's picture.
  ScratchFile ppm{::testing::TempDir() + "/rtf_pictures_" + std::to_string(::getpid()) + "_" + name + ".ppm"};
  {
    // The inner block closes the stream, so the whole picture is on disk before the script reads
    // it.
    std::ofstream out(ppm.path, std::ios::binary);
    out << "P6\n" << ours.width << " " << ours.height << "\n255\n";
    for (int y = 0; y < ours.height; ++y)
      for (int x = 0; x < ours.width; ++x) {
        // Rows are stepped by rowBytes, not by width * 3, since a bitmap row may carry padding.
        const uint8_t* p = &ours.pixels[static_cast<size_t>(y) * ours.rowBytes + static_cast<size_t>(x) * 3];
        // PPM wants red first, while the canvas holds blue first.
        out << p[2] << p[1] << p[0];
      }
  }
  const std::string command = FieldEnv("VK_PYTHON", "/usr/bin/python3") + " " +
                              FieldEnv("VK_FIXTURE_SCRIPTS", "scripts/fixtures") + "/make_rtf_field_fixtures.py --ssim " +
                              dir + " " + name + " " + std::to_string(page) + " " + ppm.path;
  std::vector<double> out;
  FILE* pipe = ::popen(command.c_str(), "r");
  // No pipe gives no values; the caller notices through its count of measured pictures.
  if (!pipe) return out;
  char line[64];
  while (std::fgets(line, sizeof line, pipe)) out.push_back(std::atof(line));
  ::pclose(pipe);
  return out;
}

// Differences of LibreOffice's own (words only ours, then words only
// theirs): it leaves IF empty, shows the stored results of COMPARE, of
// formulas and of the drop-down where this reader computes them, and the
// nested PAGE of an IF alone; pdftotext spells the SYMBOL characters with
// the private-use code of their face behind them.
struct KnownDifference {
  std::vector<std::string> ours, theirs;
};
// Keyed by fixture name. Words are written as FieldClean leaves them, and each entry cancels one
// occurrence, which is why "9" stands twice.
const std::map<std::string, KnownDifference>& KnownWordDifferences() {
  static const std::map<std::string, KnownDifference> known = {
      {"computed", {{"larger", "1", "5", "025", "first", "two", "j", "\xc2\xb7"},
                    {"0", "9", "9", "1", "one", "j\xef\x81\x8a", "\xc2\xb7\xef\x82\xb7"}}},
  };
  return known;
}

// Erases the first match for each entry; an entry that is not found is ignored, so the same list
// can serve every page of a fixture.
std::vector<std::string> Without(std::vector<std::string> words, const std::vector<std::string>& drop) {
  for (const std::string& d : drop) {
    const auto it = std::find(words.begin(), words.end(), d);
    if (it != words.end()) words.erase(it);
  }
  return words;
}

TEST(RtfFieldInterop, WordsPagesAndPicturesMatchLibreOffice) {
  const std::string& dir = FieldFixtures();
  if (dir.empty()) GTEST_SKIP() << "soffice is not installed";
  int pictures = 0, matched = 0, measured = 0;
  double worst = 1, worstSsim = 1;
  for (const std::string& name : FieldLines(dir + "/fixtures.list")) {
    if (name.empty()) continue;
    const std::string rtf = FieldSlurp(dir + "/" + name + ".rtf");
    rtf_test::Parsed parsed = rtf_test::Parse(rtf);
    ASSERT_EQ(parsed.status, VK_SUCCESS) << name;
    const std::vector<std::string> theirWords = FieldLines(dir + "/" + name + ".words");
    const int theirPages = std::atoi(FieldSlurp(dir + "/" + name + ".pages").c_str());
    ASSERT_NE(parsed.document->layout, nullptr) << name;
    EXPECT_EQ(parsed.document->layout->pageCount, theirPages) << name;
    std::vector<std::pair<int, PictureBox>> theirImages;
    for (const std::string& line : FieldLines(dir + "/" + name + ".images")) {
      int page = 0;
      PictureBox b{};
      if (std::sscanf(line.c_str(), "%d %lf %lf %lf %lf", &page, &b.x, &b.y, &b.w, &b.h) == 5)
        theirImages.emplace_back(page, b);
    }
    // Bounded by both page counts: a mismatch has already been reported above, and the shared
    // pages are still compared.
    for (int page = 1; page <= theirPages && page <= parsed.document->layout->pageCount; ++page) {
      const OurPage ours = DrawOurPage(rtf, page);
      ASSERT_EQ(ours.status, VK_SUCCESS) << name << " page " << page;
      std::vector<std::string> mine = SortedWords(ours.words);
      // A page without a line in the words file is expected to have no words.
      std::vector<std::string> theirs = SortedWords(page <= static_cast<int>(theirWords.size()) ? theirWords[page - 1] : "");
      const auto known = KnownWordDifferences().find(name);
      if (known != KnownWordDifferences().end()) {
        mine = Without(mine, known->second.ours);
        theirs = Without(theirs, known->second.theirs);
      }
      EXPECT_EQ(mine, theirs) << name << " page " << page;
      // Every picture of LibreOffice's page at its place.
      for (const auto& [p, box] : theirImages) {
        if (p != page) continue;
        ++pictures;
        double best = 0;
        // Takes the best overlap among our pictures, so drawing order does not matter.
        for (const PictureBox& b : ours.images) best = std::max(best, IoU(b, box));
        worst = std::min(worst, best);
        matched += best >= 0.9;
        EXPECT_GE(best, 0.9) << name << " page " << page << " box at " << box.x << "," << box.y;
      }
      // Inside each box the picture looks like LibreOffice's.
      if (std::any_of(theirImages.begin(), theirImages.end(), [&](const auto& i) { return i.first == page; })) {
        for (double ssim : PictureSsims(dir, name, page, ours)) {
          ++measured;
          worstSsim = std::min(worstSsim, ssim);
          EXPECT_GE(ssim, 0.9) << name << " page " << page;
        }
      }
      if (name == "links") {
        EXPECT_EQ(ours.links.count("secure") ? ours.links.at("secure") : "", "https://example.com/secure");
        EXPECT_EQ(ours.links.count("plain") ? ours.links.at("plain") : "", "http://example.org/plain");
        EXPECT_EQ(ours.links.count("mark."), 0u);
      }
    }
  }
  // Guards against passing with few or no pictures compared.
  EXPECT_GT(pictures, 10);
  // Every box must have produced an SSIM value, so a script that fails or prints too little is
  // caught here.
  EXPECT_EQ(measured, pictures);
  std::printf("pictures %d, within IoU 0.9: %d, worst IoU %.3f, worst SSIM %.3f\n", pictures, matched, worst,
              worstSsim);
}

}  // namespace
