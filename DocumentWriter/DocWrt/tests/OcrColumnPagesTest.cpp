// Recognised pages of two and three columns under a title, written by the
// PDF, DOCX and TXT writers and read back by their consumers: pdftotext
// (default and raw), MuPDF and pdfminer for the PDF, LibreOffice's PDF of
// the DOCX (one page, the columns in order) and python-docx. The page is made
// like the recognition engine's: a zone per paragraph, lines whose letters
// were read a little wider or narrower than the face draws them and whose
// sizes were read a point apart, so that the fitted lines differ in height.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DocWrtTestSupport.h"
#include "WriterConsumerSupport.h"
#include "vkdrw.h"
#include "vkkrn.h"

namespace columnpages {

constexpr int kResolution = 300;
constexpr int kWidth = 2550, kHeight = 1650;  // 8.5 by 5.5 inches
constexpr int kMargin = 150;
constexpr int kEm = 42;      // 10 points
constexpr int kPitch = 50;
constexpr int kParagraphs = 3;
int Lines(int column, int paragraph) { return 4 + (column + 2 * paragraph) % 3; }

// Word i of the page, different for every i below 12 cubed.
std::wstring WordAt(size_t i) {
  static const wchar_t* const kFirst[] = {L"har", L"lan", L"mea", L"qua", L"sad", L"thi",
                                          L"vel", L"wal", L"amb", L"bri", L"cob", L"dag"};
  static const wchar_t* const kSecond[] = {L"bo", L"te", L"do", L"rri", L"dle", L"mb", L"ve", L"nu", L"be", L"go", L"lta", L"ke"};
  static const wchar_t* const kThird[] = {L"ur", L"rn", L"w", L"ry", L"n", L"ble", L"t", L"ge", L"d", L"ld", L"rm", L"sh"};
  return std::wstring(kFirst[i % 12]) + kSecond[i / 12 % 12] + kThird[i / 144 % 12];
}

struct Layout {
  const char* name;
  int columns;
  int gutter;  // pixels between columns: 0.3 or 0.15 inch
};

class OcrColumnPagesTest : public ::testing::TestWithParam<Layout> {
 protected:
  void SetUp() override {
    ASSERT_EQ(VK_SUCCESS, V_Drw_Create(V_Drw_GetDefaultEngine(), &engine_));
    ld_ = TempPath("columns.ld");
  }
  void TearDown() override {
    V_Drw_Destroy(engine_);
    std::remove(ld_.c_str());
    for (const std::string& path : written_) std::remove(path.c_str());
  }

  int Advance(wchar_t c) {
    vkdrw::Font* font = nullptr;
    vkdrw::AbcWidth abc{0, 0, 0};
    if (engine_->CreateFont(&font, nullptr, kOcrDefaultFaces[0], 0, kEm * 72.0 / engine_->GetDpi()) == VK_SUCCESS) {
      font->GetCharABCWidths(engine_, static_cast<uint32_t>(c), static_cast<uint32_t>(c), &abc);
      engine_->DisposeObject(font);
    }
    return abc.a + abc.b + abc.c;
  }

  // Words set from left, at baseline, until right; their characters go to
  // chars, their texts to words. widen scales the letters' cells.
  void SetLine(std::vector<LdCharacterRecord>* chars, int left, int right, int baseline, double widen, float size,
               size_t* next, std::vector<std::string>* words) {
    int pen = left;
    const int space = Advance(L' ');
    bool first = true;
    for (;;) {
      const std::wstring word = WordAt(*next);
      int width = 0;
      for (wchar_t c : word) width += static_cast<int>(Advance(c) * widen);
      if (!first && pen + width > right) break;
      ++*next;
      first = false;
      words->push_back(std::string(word.begin(), word.end()));
      for (size_t k = 0; k < word.size(); ++k) {
        const wchar_t c = word[k];
        const int advance = static_cast<int>(Advance(c) * widen);
        LdCharacterRecord r;
        std::memset(&r, 0, sizeof r);
        r.uStructSize = 180;
        r.Code = static_cast<uint32_t>(c);
        const bool tall = std::wcschr(L"bdfhiklt", c) != nullptr;
        const bool deep = std::wcschr(L"gjpqy", c) != nullptr;
        const int top = baseline - (tall ? 30 : 20);
        r.Bounds = {pen + 1, top, pen + std::max(2, advance - 1), baseline + (deep ? 9 : 0)};
        r.Base = baseline - top;
        r.FontSize = size;
        r.FontStyles = 0x30;
        r.FontIndex = 0;
        if (k + 1 == word.size()) r.Positions = 4;
        chars->push_back(r);
        pen += advance;
      }
      pen += space;
    }
    chars->back().Positions |= 1;
  }

  // The page: a title across the columns, then each column's paragraphs;
  // the words in reading order.
  std::vector<std::string> MakePage(TestPage* page, BITMAPHANDLE* image, int columns, int gutter) {
    std::vector<std::string> words;
    const int zones = 1 + columns * kParagraphs;
    const int columnWidth = (kWidth - 2 * kMargin - (columns - 1) * gutter) / columns;
    size_t next = 0;
    for (int z = 0; z < zones; ++z) {
      std::vector<LdCharacterRecord>& chars = page->chars[z];
      chars.clear();
      int left = kMargin, right = kWidth - kMargin, top = kMargin, bottom = top;
      if (z == 0) {
        // A short title line, centred.
        left = kWidth / 2 - 300;
        right = kWidth / 2 + 300;
        SetLine(&chars, left, right, kMargin + 40, 1.4, 14, &next, &words);
        bottom = kMargin + 60;
      } else {
        const int column = (z - 1) / kParagraphs, paragraph = (z - 1) % kParagraphs;
        if (paragraph == 0) columnFirst_.push_back(words.size());
        left = kMargin + column * (columnWidth + gutter);
        right = left + columnWidth;
        // Paragraphs of 4 to 6 lines, so that no row of them runs across
        // the page.
        top = 300;
        int line = 0;
        for (int p = 0; p < paragraph; ++p) {
          top += Lines(column, p) * kPitch + 30;
          line += Lines(column, p);
        }
        for (int l = 0; l < Lines(column, paragraph); ++l, ++line) {
          // Each paragraph's first line read a little wider than the one
          // of the paragraph above, the other lines a pixel or so apart.
          const double widen = l == 0 ? 0.97 + 0.03 * paragraph : 1 + 0.01 * ((line * 7 + column * 3) % 3 - 1);
          SetLine(&chars, left, right, top + kEm + l * kPitch, widen, line % 3 == 1 ? 11 : 10, &next, &words);
        }
        bottom = top + Lines(column, paragraph) * kPitch;
      }
      chars.back().Positions |= 2 | 8;
      page->lists[z].Characters = chars.data();
      page->lists[z].Count = static_cast<uint32_t>(chars.size());
      page->zones[z].Zone.Bounds = {left - 8, top - 8, right + 8, bottom + 8};
      page->zones[z].Zone.ViewPerspective = 1;
      page->zones[z].Zone.ZoneType = 0;
    }
    uint32_t charBytes = 4;
    for (int z = 0; z < zones; ++z) charBytes += 4 + 184 * page->lists[z].Count;
    page->record.uCharBlockBytes = charBytes;
    SetDefaultFaces(page);
    page->record.Info.nWidth = kWidth;
    page->record.Info.nHeight = kHeight;
    page->record.Info.nXResolution = page->record.Info.nYResolution = kResolution;
    std::memset(image, 0, sizeof *image);
    EXPECT_EQ(VK_SUCCESS,
              V_CreateBitmap(image, sizeof *image, VK_MEMORY_CONVENTIONAL, kWidth, kHeight, 24, 1, nullptr, 1, nullptr, 0));
    if (image->Data) std::memset(image->Data, 0xFF, static_cast<size_t>(image->BytesPerLine) * image->Height);
    image->XResolution = image->YResolution = kResolution;
    page->record.pBitmap = image;
    return words;
  }

  // The page written in the format (PDF optionally with the page image over
  // its text); the file's path.
  std::string Save(TestPage* page, int format, bool imageOverText, const char* name) {
    std::string path = TempPath(name);
    written_.push_back(path);
    unsigned char options[1024] = {};
    DOCWRTOPTIONS* base = reinterpret_cast<DOCWRTOPTIONS*>(options);
    base->uStructSize = format == DOCUMENTFORMAT_PDF ? sizeof(DOCWRTPDFOPTIONS) : 0;
    if (format == DOCUMENTFORMAT_PDF) {
      EXPECT_EQ(VK_SUCCESS, V_DocWriterGetDefaultOptions(DOCUMENTFORMAT_PDF, base));
      reinterpret_cast<DOCWRTPDFOPTIONS*>(options)->bImageOverText = imageOverText ? 1 : 0;
    }
    DocumentWriterLD* doc = nullptr;
    EXPECT_EQ(VK_SUCCESS, V_DocWriter_CreateLDObject(&doc));
    int rc = doc->Open(ld_.c_str(), 0, 0);
    if (rc == VK_SUCCESS) rc = doc->WritePage(page->Record());
    if (rc == VK_SUCCESS)
      rc = V_DocWriterFromOcr(doc, nullptr, 0, nullptr, path.c_str(), format,
                              format == DOCUMENTFORMAT_PDF ? base : nullptr, nullptr, nullptr, nullptr);
    V_DocWriter_DestroyLDObject(doc);
    if (format == DOCUMENTFORMAT_PDF) V_DocWriterFreeOptions(DOCUMENTFORMAT_PDF, base);
    EXPECT_EQ(VK_SUCCESS, rc) << name;
    std::remove(ld_.c_str());
    return path;
  }

  vkdrw::Engine* engine_ = nullptr;
  std::string ld_;
  std::vector<std::string> written_;
  std::vector<size_t> columnFirst_;  // index of each column's first word
};

std::string PdfMinerText(const std::string& path) {
  int code = -1;
  const std::string text = RunCommand("/usr/bin/python3 -c \"import sys; from pdfminer.high_level import extract_text; "
                                      "sys.stdout.write(extract_text(sys.argv[1]))\" " + path, &code);
  EXPECT_EQ(0, code) << text;
  return text;
}

}  // namespace columnpages

using columnpages::Layout;
using columnpages::OcrColumnPagesTest;

TEST_P(OcrColumnPagesTest, EveryConsumerReadsTheColumnsInOrder) {
  using namespace columnpages;
  const Layout layout = GetParam();
  TestPage page(1 + layout.columns * kParagraphs, 0, 0, 0);
  BITMAPHANDLE image;
  const std::vector<std::string> expected = MakePage(&page, &image, layout.columns, layout.gutter);
  if (HasFatalFailure()) return;
  ASSERT_GT(expected.size(), 60u);
  const std::string pdf = Save(&page, DOCUMENTFORMAT_PDF, false, "columns.pdf");
  const std::string overImage = Save(&page, DOCUMENTFORMAT_PDF, true, "columns-image.pdf");
  const std::string docx = Save(&page, DOCUMENTFORMAT_DOCX, false, "columns.docx");
  const std::string txt = Save(&page, DOCUMENTFORMAT_TEXT, false, "columns.txt");
  V_FreeBitmap(&image);
  if (HasFailure()) return;

  struct Reader {
    const char* name;
    std::string command;
  };
  for (const std::string& file : {pdf, overImage}) {
    const Reader readers[] = {{"pdftotext", "pdftotext -q -enc UTF-8 '" + file + "' -"},
                              {"pdftotext -raw", "pdftotext -q -raw -enc UTF-8 '" + file + "' -"},
                              {"mutool", "mutool draw -q -F txt -o - '" + file + "'"}};
    for (const Reader& r : readers) {
      int code = -1;
      const std::string text = RunCommand(r.command, &code);
      EXPECT_EQ(0, code) << r.name;
      EXPECT_EQ(expected, WordsOf(text)) << r.name << " of " << file << "\n" << text;
    }
    if (HavePythonModule("pdfminer")) EXPECT_EQ(expected, WordsOf(PdfMinerText(file))) << "pdfminer of " << file;
  }

  // LibreOffice keeps the page one page with its columns side by side: the
  // words of its PDF, in the order it lays them out, are the page's.
  if (HaveProgram("soffice")) {
    const std::string laidOut = TempPath("columns-lo.pdf");
    written_.push_back(laidOut);
    const std::string converted = LibreOfficeConvert(docx, "pdf", "pdf");
    ASSERT_FALSE(converted.empty());
    FILE* out = std::fopen(laidOut.c_str(), "wb");
    ASSERT_TRUE(out);
    std::fwrite(converted.data(), 1, converted.size(), out);
    std::fclose(out);
    EXPECT_NE(std::string::npos, RunCommand("pdfinfo '" + laidOut + "'").find("Pages:           1\n"));
    EXPECT_EQ(expected, WordsOf(RunCommand("pdftotext -q -raw -enc UTF-8 '" + laidOut + "' -")));
    // Each column's first line stands beside the first column's.
    const std::string layoutText = RunCommand("pdftotext -q -layout -enc UTF-8 '" + laidOut + "' -");
    const std::string lead = expected[columnFirst_[0]] + " " + expected[columnFirst_[0] + 1];
    const size_t at = layoutText.find(lead);
    ASSERT_NE(std::string::npos, at) << layoutText;
    const size_t from = layoutText.rfind('\n', at) + 1, to = layoutText.find('\n', at);
    const std::string row = layoutText.substr(from, to - from);
    for (int c = 1; c < layout.columns; ++c)
      EXPECT_NE(std::string::npos, row.find(expected[columnFirst_[c]] + " " + expected[columnFirst_[c] + 1]))
          << "column " << c << " in\n" << layoutText;
  }
  if (HavePythonModule("docx"))
    EXPECT_EQ(expected, WordsOf(RunCommand("/usr/bin/python3 -c \"import docx,sys; "
                                           "print(chr(10).join(p.text for p in docx.Document(sys.argv[1]).paragraphs))\" '" +
                                           docx + "'")));
  EXPECT_EQ(expected, WordsOf(ReadText(txt)));
}

INSTANTIATE_TEST_SUITE_P(Layouts, OcrColumnPagesTest,
                         ::testing::Values(Layout{"two", 2, 90}, Layout{"three", 3, 90}, Layout{"two_narrow", 2, 45},
                                           Layout{"three_narrow", 3, 45}),
                         [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });
