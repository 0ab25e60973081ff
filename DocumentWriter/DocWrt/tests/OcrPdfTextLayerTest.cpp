// The searchable text layer of a recognised page saved to PDF with the page
// image over the text, read back by poppler and MuPDF: letters whose serif
// and sans-serif flags flip within a word (as the recognition engine gives
// them) become runs of one or two letters, which must keep their line's
// height and their places and come back as whole words in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "DocWrtTestSupport.h"
#include "WriterConsumerSupport.h"
#include "vkdrw.h"
#include "vkkrn.h"

namespace {

constexpr int kResolution = 300;
constexpr float kPoints = 14;
constexpr int kEm = 58;  // 14 points at 300 dpi
constexpr uint32_t kSerif = 0x30, kSans = 0x28;  // with the proportional bit
constexpr int kTimes = 0, kArial = 1;            // font-table slots of the two styles

// Lines of the page. The engine's serif test is made per letter and flips
// within words: here every other letter is flagged sans-serif, except in the
// first two words, whose run is long enough to measure the line's height.
// The last two lines have no such run at all.
const std::vector<std::vector<std::wstring>> kLines = {
    {L"Hill", L"Punt", L"Shimmery", L"goodbye", L"calabash", L"geometry"},
    {L"Involuntary", L"tusk", L"impartiality", L"Libyans", L"flanking"},
    {L"scoops", L"cartoonist", L"goslings", L"stereoscope", L"ballots"},
};
constexpr size_t kSteadyWords = 2;

struct Glyph {
  double left, right, top, bottom, baseline;
  std::string c;
};

class OcrPdfTextLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(VK_SUCCESS, V_Drw_Create(V_Drw_GetDefaultEngine(), &engine_));
    path_ = TempPath("layer.pdf");
    ld_ = TempPath("layer.ld");
  }
  void TearDown() override {
    V_Drw_Destroy(engine_);
    std::remove(path_.c_str());
    std::remove(ld_.c_str());
  }

  // Ink extent of one letter of the page's face at the page's size.
  void Ink(wchar_t c, int* a, int* b, int* advance) {
    vkdrw::Font* font = nullptr;
    vkdrw::AbcWidth abc{0, 0, 0};
    if (engine_->CreateFont(&font, nullptr, kOcrDefaultFaces[kTimes], 0, kEm * 72.0 / engine_->GetDpi()) == VK_SUCCESS) {
      font->GetCharABCWidths(engine_, static_cast<uint32_t>(c), static_cast<uint32_t>(c), &abc);
      engine_->DisposeObject(font);
    }
    *a = abc.a;
    *b = abc.b;
    *advance = abc.a + abc.b + abc.c;
  }

  // One zone of the lines set in the serif face, each letter flagged as the
  // engine would flag it.
  void MakePage(TestPage* page, BITMAPHANDLE* image) {
    std::vector<LdCharacterRecord>& chars = page->chars[0];
    chars.clear();
    int space = 0, a = 0, b = 0;
    Ink(L' ', &a, &b, &space);
    const int left = 150;
    int baseline = 200;
    for (size_t l = 0; l < kLines.size(); ++l) {
      const std::vector<std::wstring>& words = kLines[l];
      int pen = left;
      for (size_t w = 0; w < words.size(); ++w) {
        for (size_t k = 0; k < words[w].size(); ++k) {
          const wchar_t c = words[w][k];
          int advance = 0;
          Ink(c, &a, &b, &advance);
          LdCharacterRecord r;
          std::memset(&r, 0, sizeof r);
          r.uStructSize = 180;
          r.Code = static_cast<uint32_t>(c);
          const bool tall = std::iswupper(c) || std::wcschr(L"bdfhiklt", c);
          const bool deep = std::wcschr(L"gjpqy", c) != nullptr;
          const int top = baseline - (tall ? 40 : 27);
          r.Bounds = {pen + a, top, pen + a + std::max(b, 1), baseline + (deep ? 13 : 0)};
          r.Base = baseline - top;
          r.FontSize = kPoints;
          const bool sans = (l > 0 || w >= kSteadyWords) && k % 2 == 0;
          r.FontStyles = sans ? kSans : kSerif;
          r.FontIndex = sans ? kArial : kTimes;
          if (k + 1 == words[w].size()) r.Positions = w + 1 == words.size() ? 1 | 4 : 4;
          chars.push_back(r);
          cells_.push_back({pen, pen + advance});
          pen += advance;
        }
        pen += space;
      }
      baseline += 90;
    }
    chars.back().Positions |= 2 | 8;
    page->lists[0].Characters = chars.data();
    page->lists[0].Count = static_cast<uint32_t>(chars.size());
    page->record.uCharBlockBytes = 4 + 4 + 184 * page->lists[0].Count;
    page->zones[0].Zone.Bounds = {left - 10, 140, 2300, baseline};
    page->zones[0].Zone.ViewPerspective = 1;
    SetDefaultFaces(page);
    page->record.Info.nWidth = 2400;
    page->record.Info.nHeight = baseline + 100;
    page->record.Info.nXResolution = page->record.Info.nYResolution = kResolution;
    std::memset(image, 0, sizeof *image);
    ASSERT_EQ(VK_SUCCESS, V_CreateBitmap(image, sizeof *image, VK_MEMORY_CONVENTIONAL, 2400, baseline + 100, 24, 1,
                                         nullptr, 1, nullptr, 0));
    std::memset(image->Data, 0xFF, static_cast<size_t>(image->BytesPerLine) * image->Height);
    image->XResolution = image->YResolution = kResolution;
    page->record.pBitmap = image;
  }

  // Saved as the OCR command saves a searchable PDF: the page image over
  // the recognised text.
  void Save(TestPage* page) {
    DOCWRTPDFOPTIONS options;
    std::memset(&options, 0, sizeof options);
    options.Options.uStructSize = sizeof options;
    ASSERT_EQ(VK_SUCCESS, V_DocWriterGetDefaultOptions(DOCUMENTFORMAT_PDF, &options.Options));
    options.bImageOverText = 1;
    DocumentWriterLD* doc = nullptr;
    ASSERT_EQ(VK_SUCCESS, V_DocWriter_CreateLDObject(&doc));
    int rc = doc->Open(ld_.c_str(), 0, 0);
    if (rc == VK_SUCCESS) rc = doc->WritePage(page->Record());
    if (rc == VK_SUCCESS)
      rc = V_DocWriterFromOcr(doc, nullptr, 0, nullptr, path_.c_str(), DOCUMENTFORMAT_PDF, &options.Options, nullptr,
                              nullptr, nullptr);
    V_DocWriter_DestroyLDObject(doc);
    V_DocWriterFreeOptions(DOCUMENTFORMAT_PDF, &options.Options);
    ASSERT_EQ(VK_SUCCESS, rc);
  }

  // MuPDF's structured text: every glyph with its box.
  std::vector<Glyph> Glyphs() {
    std::vector<Glyph> glyphs;
    const std::string xml = RunCommand("mutool draw -q -F stext -o - '" + path_ + "'");
    for (size_t at = xml.find("<char "); at != std::string::npos; at = xml.find("<char ", at + 1)) {
      const size_t quad = xml.find("quad=\"", at), y = xml.find(" y=\"", at), code = xml.find(" c=\"", at);
      double q[8], baseline = 0;
      if (quad == std::string::npos || y == std::string::npos || code == std::string::npos ||
          std::sscanf(xml.c_str() + quad + 6, "%lf %lf %lf %lf %lf %lf %lf %lf", &q[0], &q[1], &q[2], &q[3], &q[4],
                      &q[5], &q[6], &q[7]) != 8 ||
          std::sscanf(xml.c_str() + y + 4, "%lf", &baseline) != 1)
        continue;
      const size_t end = xml.find('"', code + 4);
      glyphs.push_back({q[0], q[2], q[1], q[5], baseline, xml.substr(code + 4, end - code - 4)});
    }
    return glyphs;
  }

  vkdrw::Engine* engine_ = nullptr;
  std::string path_, ld_;
  std::vector<std::pair<int, int>> cells_;  // pen positions before and after each letter, pixels
};

}  // namespace

TEST_F(OcrPdfTextLayerTest, LettersWithFlippingSerifFlagsKeepTheirLineHeightAndWords) {
  TestPage page(1, 0, 0, 0);
  BITMAPHANDLE image;
  MakePage(&page, &image);
  if (HasFatalFailure()) return;
  Save(&page);
  V_FreeBitmap(&image);
  if (HasFatalFailure()) return;

  std::vector<std::string> expected;
  for (const auto& words : kLines)
    for (const auto& word : words) expected.push_back(std::string(word.begin(), word.end()));
  int code = -1;
  const std::string text = RunCommand("pdftotext -q '" + path_ + "' -", &code);
  ASSERT_EQ(0, code);
  EXPECT_EQ(expected, WordsOf(text)) << text;

  // Each glyph's height against the middle height of its line (lines told
  // apart by their base lines).
  const std::vector<Glyph> glyphs = Glyphs();
  std::map<long, std::vector<double>> lines;
  for (const Glyph& g : glyphs)
    if (g.c != " ") lines[std::lround(g.baseline)].push_back(g.bottom - g.top);
  ASSERT_EQ(kLines.size(), lines.size());
  for (const auto& line : lines) {
    std::vector<double> heights = line.second;
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    const double middle = heights[heights.size() / 2];
    const auto range = std::minmax_element(line.second.begin(), line.second.end());
    EXPECT_LT(*range.second, middle * 1.1) << "line at " << line.first << " pt";
    EXPECT_GT(*range.first, middle / 1.1) << "line at " << line.first << " pt";
  }

  // Each glyph where its letter stood on the page: MuPDF's glyph boxes
  // against the letters' cells (pen position to pen position).
  std::vector<const Glyph*> letters;
  for (const Glyph& g : glyphs)
    if (g.c != " ") letters.push_back(&g);
  ASSERT_EQ(cells_.size(), letters.size());
  const double toPixels = kResolution / 72.0;
  for (size_t i = 0; i < cells_.size(); ++i) {
    EXPECT_NEAR(cells_[i].first, letters[i]->left * toPixels, 6) << i << " " << letters[i]->c;
    EXPECT_NEAR(cells_[i].second, letters[i]->right * toPixels, 6) << i << " " << letters[i]->c;
  }
}
