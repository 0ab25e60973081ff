// Whole pages of DOC text through the plug-in against LibreOffice's PDF of
// the same DOC (scripts/fixtures/make_doc_text_page_fixtures.py): runs of
// every kind in four faces, multi-level lists, page numbers in headers,
// fields and framed paragraphs. Per page: page count, words against
// pdftotext, each word's size, bold and italic against mutool's stext,
// list labels and page-number texts against pdftotext -layout, and the
// blurred similarity of the pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CpsProp.h"
#include "DocFixtures.h"
#include "DocFlow.h"
#include "DocHostPages.h"
#include "DocMixedFolders.h"
#include "DocText.h"
#include "RecordingEngine.h"
#include "vkdrw.h"
#include "vkdrw_objects.h"
#include "vkfil.h"
#include "vkstatus.h"
#include "VkScratch.h"

namespace doc_text_pages_test {

using namespace doc_host_pages;

const std::string& Folder() {
  static const std::string folder =
      ScriptFixtures("vk-doc-text-pages", "make_doc_text_page_fixtures.py", {"make_doc_page_fixtures.py"});
  return folder;
}

#define NEED_FIXTURES()                                                       \
  if (Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable"; \
  do {                                                                        \
  } while (0)

// A word with the font its first character was drawn in.
struct Word {
  std::string text;
  double size = 0;  // points
  bool bold = false, italic = false;
  bool script = false;  // LibreOffice's raised or lowered word
  double x = 0, y = 0;  // the top left: ours in pixels (96 dpi), LibreOffice's in points
  double right = 0;     // ours: the last character's right edge
};

// Records each string drawn with its font and its extent on the page, so
// that characters drawn one by one join into their words again.
class FontRecordingEngine : public RecordingEngine {
 public:
  explicit FontRecordingEngine(vkdrw::Engine* real) : RecordingEngine(real), real_(real) {}

  struct Piece {
    std::string text;
    double em = 0;
    uint32_t style = 0;
    double x0 = 0, x1 = 0, y = 0;
    std::vector<double> ends;  // the right edge of each leading substring
  };
  std::vector<Piece> pieces;

  int32_t CreateFont(vkdrw::Font** out, vkdrw::FontCollection* c, const char* f, uint32_t s, double em) override {
    const int32_t status = RecordingEngine::CreateFont(out, c, f, s, em);
    if (status == 1 && *out) fonts_[*out] = {s, em};
    return status;
  }
  int32_t DrawStringAt(const char* t, int32_t n, vkdrw::Font* f, vkdrw::Brush* b, const vkdrw::PointD* p,
                       vkdrw::StringFormat* fm) override {
    Add(t, n, f, p->x, p->y);
    return RecordingEngine::DrawStringAt(t, n, f, b, p, fm);
  }
  int32_t DrawStringInRect(const char* t, int32_t n, vkdrw::Font* f, vkdrw::Brush* b, const vkdrw::RectD* r,
                           vkdrw::StringFormat* fm) override {
    Add(t, n, f, r->x, r->y);
    return RecordingEngine::DrawStringInRect(t, n, f, b, r, fm);
  }
  int32_t DrawStringEx(const char* t, int32_t n, const char* e, vkdrw::Font* f, vkdrw::Brush* b,
                       const vkdrw::RectD* r, vkdrw::StringFormat* fm) override {
    Add(t, n, f, r->x, r->y);
    return RecordingEngine::DrawStringEx(t, n, e, f, b, r, fm);
  }

 private:
  void Add(const char* t, int32_t n, vkdrw::Font* f, double x, double y) {
    if (!t || n <= 0) return;
    Piece piece;
    piece.text.assign(t, static_cast<size_t>(n));
    const auto font = fonts_.find(f);
    if (font != fonts_.end()) {
      piece.style = font->second.first;
      piece.em = font->second.second;
    }
    double size[2] = {0, 0};
    real_->MeasureString(t, n, f, size);
    vkdrw::Matrix m{};
    m.m11 = m.m22 = 1;
    real_->GetTransform(&m);
    piece.x0 = m.m11 * x + m.m21 * y + m.dx;
    piece.x1 = piece.x0 + m.m11 * size[0];
    piece.y = m.m12 * x + m.m22 * y + m.dy;
    // Scaled text: the size of the transformed em, as mutool gives it.
    const double det = std::fabs(m.m11 * m.m22 - m.m12 * m.m21);
    if (det > 0) piece.em *= std::sqrt(det);
    for (int32_t k = 1; k <= n; ++k) {
      double prefix[2] = {0, 0};
      real_->MeasureString(t, k, f, prefix);
      piece.ends.push_back(piece.x0 + m.m11 * prefix[0]);
    }
    pieces.push_back(piece);
  }
  vkdrw::Engine* real_;
  std::map<vkdrw::Font*, std::pair<uint32_t, double>> fonts_;
};

bool WordChar(unsigned char c) { return std::isalnum(c) || c >= 0x80 || c == '&'; }

struct PageText {
  std::vector<Word> words;   // runs of word characters, as pdftotext's
  std::vector<Word> tokens;  // runs of non-blank characters, as -layout's
};

// The page's words and tokens in drawing order: pieces that touch on one
// baseline continue each other's words.
PageText Split(const std::vector<FontRecordingEngine::Piece>& pieces, double dpi) {
  PageText out;
  const FontRecordingEngine::Piece* last = nullptr;
  bool inWord = false, inToken = false;
  for (const auto& p : pieces) {
    const double points = std::fabs(p.em);
    const double em = std::max(points * dpi / 72, 1.0);
    const bool touches = last && std::fabs(p.y - last->y) < 0.5 * em && p.x0 - last->x1 < 0.12 * em &&
                         p.x0 - last->x1 > -0.5 * em;
    if (!touches) inWord = inToken = false;
    Word font;
    font.size = std::round(points * 2) / 2;
    font.bold = p.style & vkdrw::FontStyleBold;
    font.italic = p.style & vkdrw::FontStyleItalic;
    font.y = p.y;
    for (size_t k = 0; k < p.text.size(); ++k) {
      const char ch = p.text[k];
      font.x = p.x0 + (p.x1 - p.x0) * static_cast<double>(k) / p.text.size();
      const unsigned char u = static_cast<unsigned char>(ch);
      if (u == ' ' || u == '\t' || u == 0xA0) {
        inWord = inToken = false;
        continue;
      }
      if (!inToken) out.tokens.push_back(font);
      inToken = true;
      out.tokens.back().text += ch;
      if (!WordChar(u)) {
        inWord = false;
        continue;
      }
      if (!inWord) out.words.push_back(font);
      inWord = true;
      out.words.back().text += ch;
      out.words.back().right = k < p.ends.size() ? p.ends[k] : p.x1;
    }
    last = &p;
  }
  return out;
}

struct DrawnPage {
  int status = 0;
  std::vector<Word> words, tokens;
};

DrawnPage DrawPage(VkFileHostDocument* document, int32_t page, int dpi = 96) {
  DrawnPage out;
  vkdrw::Engine* real = nullptr;
  if (V_Drw_Create(V_Drw_GetDefaultEngine(), &real) != VK_SUCCESS) return out;
  {
    FontRecordingEngine engine(real);
    out.status = LoadPage(document, page, &engine, nullptr, dpi);
    PageText text = Split(engine.pieces, real->GetDpi() > 0 ? real->GetDpi() : 150);
    out.words = std::move(text.words);
    out.tokens = std::move(text.tokens);
  }
  V_Drw_Destroy(real);
  return out;
}

std::multiset<std::string> Bag(const std::vector<Word>& words) {
  std::multiset<std::string> bag;
  for (const Word& w : words) bag.insert(w.text);
  return bag;
}

// LibreOffice's words of a page with their size, bold and italic.
// The first word of the given text (the end when there is none).
std::vector<Word>::const_iterator FirstWord(const std::vector<Word>& words, const char* text) {
  return std::find_if(words.begin(), words.end(), [&](const Word& w) { return w.text == text; });
}

std::vector<Word> TheirWords(const std::string& path) {
  std::vector<Word> words;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    Word w;
    int bold = 0, italic = 0, script = 0;
    if (std::getline(fields, w.text, '\t') && fields >> w.size >> bold >> italic >> script >> w.x >> w.y) {
      w.bold = bold;
      w.italic = italic;
      w.script = script;
      words.push_back(w);
    }
  }
  return words;
}

// A fixture's first page as we draw it (and, when asked for, its bitmap)
// beside LibreOffice's words of it.
struct FirstPage {
  int opened = VK_ERR_FILE_OPEN, closed = VK_SUCCESS;
  DrawnPage drawn;
  std::vector<Word> theirs;
  bool Ok() const { return opened == VK_SUCCESS && closed == VK_SUCCESS && drawn.status == VK_SUCCESS; }
};

// The first word of the text in ours and in LibreOffice's, found in both.
struct FirstWords {
  std::vector<Word>::const_iterator ours, lo;
  bool found;
};

FirstWords FindFirstWords(const FirstPage& page, const char* text) {
  FirstWords out{FirstWord(page.drawn.words, text), FirstWord(page.theirs, text), false};
  out.found = out.ours != page.drawn.words.end() && out.lo != page.theirs.end();
  return out;
}

FirstPage DrawFirstPage(const std::string& name, BITMAPHANDLE* bitmap = nullptr) {
  FirstPage out;
  VkFileHostDocument* document = nullptr;
  out.opened = V_FileHostOpenA((Folder() + "/" + name + ".doc").c_str(), nullptr, nullptr, &document);
  if (out.opened != VK_SUCCESS) return out;
  out.drawn = DrawPage(document, 1);
  if (bitmap && out.drawn.status == VK_SUCCESS) out.drawn.status = LoadPage(document, 1, nullptr, bitmap);
  out.closed = V_FileHostClose(document);
  out.theirs = TheirWords(Folder() + "/" + name + "-1.words");
  return out;
}

struct Agreement {
  double placed = 0;  // share of LibreOffice's words paired with one of ours within `reach` points of its place
  double styled = 0;  // share of the paired words whose size (within half a point), bold and italic are ours
};

// LibreOffice's words paired with ours by the longest common subsequence of
// the two texts in reading order, so that lines broken elsewhere still pair
// each word with its own counterpart.
Agreement Agree(const std::vector<Word>& ours, const std::vector<Word>& theirs, double reach, std::string* misses) {
  const double scale = 96.0 / 72;  // our pixels per point
  const size_t n = ours.size(), m = theirs.size();
  std::vector<std::vector<uint16_t>> length(n + 1, std::vector<uint16_t>(m + 1, 0));
  for (size_t i = n; i-- > 0;)
    for (size_t j = m; j-- > 0;)
      length[i][j] = ours[i].text == theirs[j].text ? length[i + 1][j + 1] + 1
                                                    : std::max(length[i + 1][j], length[i][j + 1]);
  size_t paired = 0, placed = 0, styled = 0;
  for (size_t i = 0, j = 0; i < n && j < m;) {
    if (ours[i].text != theirs[j].text) {
      length[i + 1][j] >= length[i][j + 1] ? ++i : ++j;
      continue;
    }
    const Word& o = ours[i++];
    const Word& t = theirs[j++];
    ++paired;
    if (std::hypot(o.x / scale - t.x, o.y / scale - t.y) <= reach) ++placed;
    // LibreOffice draws raised and lowered text at 58 % of the size, Word
    // (and the plug-in) at two thirds.
    const double size = t.script ? t.size / 0.58 * 2 / 3 : t.size;
    if (std::fabs(o.size - size) <= 0.5 && o.bold == t.bold && o.italic == t.italic) {
      ++styled;
    } else if (misses->size() < 600) {
      char note[160];
      std::snprintf(note, sizeof note, "%s ours %g%s%s theirs %g%s%s; ", t.text.c_str(), o.size, o.bold ? "b" : "",
                    o.italic ? "i" : "", t.size, t.bold ? "b" : "", t.italic ? "i" : "");
      *misses += note;
    }
  }
  Agreement a;
  if (m) a.placed = static_cast<double>(placed) / m;
  if (paired) a.styled = static_cast<double>(styled) / paired;
  return a;
}

// Our lines: words grouped by baseline, left to right.
std::vector<std::vector<std::string>> Lines(std::vector<Word> words) {
  std::stable_sort(words.begin(), words.end(), [](const Word& a, const Word& b) { return a.x < b.x; });
  std::vector<std::pair<double, std::vector<std::string>>> lines;
  for (const Word& w : words) {
    auto at = std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return std::fabs(l.first - w.y) < 4; });
    if (at == lines.end()) {
      lines.push_back({w.y, {}});
      at = lines.end() - 1;
    }
    at->second.push_back(w.text);
  }
  std::sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::vector<std::string>> out;
  for (auto& l : lines) out.push_back(l.second);
  return out;
}

// Up to 60 words of one bag that the other lacks, for failure messages.
std::string Missing(const std::multiset<std::string>& a, const std::multiset<std::string>& b) {
  std::map<std::string, int> count;
  for (const auto& w : b) ++count[w];
  std::string out;
  int n = 0;
  for (const auto& w : a)
    if (count[w]-- <= 0 && n++ < 60) out += w + " ";
  return out;
}

// LibreOffice's page text with the pinned dates of its DATE fields turned
// into today's (the plug-in's clock is its own), and the Symbol-font bullets
// it writes as private-use codes turned into the Unicode bullets they show.
std::string Theirs(const std::string& text) {
  std::string out = text;
  const time_t now = std::time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  char digits[32], words[64], day[8];
  std::strftime(digits, sizeof digits, "%Y-%m-%d", &local);
  std::snprintf(day, sizeof day, "%d", local.tm_mday);
  std::strftime(words, sizeof words, ("%A, " + std::string(day) + " %B %Y").c_str(), &local);
  const std::pair<std::string, std::string> swaps[] = {
      {"2024-03-05", digits}, {"Tuesday, 5 March 2024", words},
      {"\xEF\x82\xB7", "\xE2\x80\xA2"},  // Symbol 0xB7: U+2022
      {"\xEF\x80\xAD", "\xE2\x88\x92"},  // Symbol 0x2D: U+2212
  };
  for (const auto& swap : swaps)
    for (size_t at = out.find(swap.first); at != std::string::npos; at = out.find(swap.first, at + swap.second.size()))
      out.replace(at, swap.first.size(), swap.second);
  return out;
}

// What each fixture's pages reach: word F1 against pdftotext, the share of
// LibreOffice's words with one of ours of the same text within a line
// (12 points) of its place, and the blurred similarity of the pictures.
// 0.98 and 0.85 where they are met; the rest are the deviations the
// plug-in still has against LibreOffice's pages: raised and lowered text at
// two thirds of the size (Word's) where LibreOffice draws 58 %, so that
// lines of the runs fixture break elsewhere; line heights a few hundredths
// apart, which moves lower lines (placed).
struct Bounds {
  const char* name;
  double f1, placed, styled, ssim;
};

class TextPages : public ::testing::TestWithParam<Bounds> {};

// Every fixture: LibreOffice's page count, every page's words, each word's
// size, bold and italic, and the page's picture.
TEST_P(TextPages, PagesMatchLibreOffice) {
  NEED_FIXTURES();
  const Bounds& bounds = GetParam();
  const std::string name = bounds.name;
  const std::string path = Folder() + "/" + name + ".doc";
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA(path.c_str(), nullptr, nullptr, &document), VK_SUCCESS) << V_FileHostLastError();
  FilterFileInfo info;
  V_InitFileInfo(&info);
  ASSERT_EQ(V_FileHostGetInfo(document, &info, VK_FILEINFO_SIZE), VK_SUCCESS);
  const int32_t expected = std::atoi(Read(Folder() + "/" + name + ".pages").c_str());
  EXPECT_EQ(info.TotalPages, expected);
  std::vector<std::string> pairs;
  for (int32_t page = 1; page <= std::min(info.TotalPages, expected); ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    const std::string base = Folder() + "/" + name + "-" + std::to_string(page);
    const DrawnPage drawn = DrawPage(document, page);
    ASSERT_EQ(drawn.status, VK_SUCCESS) << V_FileHostLastError();
    const std::multiset<std::string> mine = Bag(drawn.words), lo = Words(Theirs(Read(base + ".txt")));
    EXPECT_GE(F1(mine, lo), bounds.f1) << mine.size() << " words drawn, " << lo.size() << " in LibreOffice's; only ours: "
                                  << Missing(mine, lo) << "; only theirs: " << Missing(lo, mine);
    std::string misses;
    const Agreement agree = Agree(drawn.words, TheirWords(base + ".words"), 12, &misses);
    EXPECT_GE(agree.placed, bounds.placed) << "words within 12 points of LibreOffice's";
    EXPECT_GE(agree.styled, bounds.styled) << misses;
    BITMAPHANDLE bitmap{};
    ASSERT_EQ(LoadPage(document, page, nullptr, &bitmap), VK_SUCCESS) << V_FileHostLastError();
    const std::string ours = vk_scratch::ProcessDir() + "/ours-" + name + "-" + std::to_string(page) + ".ppm";
    ASSERT_TRUE(WritePpm(bitmap, ours));
    V_FreeBitmap(&bitmap);
    pairs.push_back(ours);
    pairs.push_back(base + ".png");
  }
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
  const std::vector<double> ssim = Similarities(pairs);
  ASSERT_EQ(ssim.size() * 2, pairs.size());
  for (size_t k = 0; k < ssim.size(); ++k) EXPECT_GE(ssim[k], bounds.ssim) << "page " << k + 1;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, TextPages,
                         ::testing::Values(Bounds{"runs", 0.98, 0.2, 0.98, 0.55}, Bounds{"lists", 0.98, 0.85, 0.98, 0.85},
                                           Bounds{"pagenum", 0.98, 0.98, 0.98, 0.85},
                                           Bounds{"fields", 0.98, 0.9, 0.98, 0.85}, Bounds{"frames", 0.98, 0.8, 0.98, 0.85},
                                           Bounds{"framed", 0.98, 0.95, 0.98, 0.85},
                                           Bounds{"topbottom", 0.98, 0.9, 0.98, 0.85},
                                           Bounds{"dropcap", 0.98, 0.9, 0.98, 0.85},
                                           Bounds{"wrapsides", 0.98, 0.85, 0.98, 0.9},
                                           Bounds{"charcols", 0.98, 0.85, 0.98, 0.85},
                                           Bounds{"contpush", 0.98, 0.85, 0.98, 0.85},
                                           // Frames by the margin in the second column stand in that
                                           // column, not over the first with its text laid around them
                                           // as LibreOffice sets them: few words stand where its do.
                                           Bounds{"framecols", 0.98, 0.1, 0.98, 0.65},
                                           Bounds{"balcols", 0.98, 0.95, 0.98, 0.95},
                                           Bounds{"balwidth", 0.98, 0.95, 0.98, 0.95}),
                         [](const ::testing::TestParamInfo<Bounds>& info) { return std::string(info.param.name); });

// A Word frame's paragraph is drawn where LibreOffice draws it: 3 inches
// right of the margin, at its paragraph's place.
TEST(TextPagesFrames, FramedParagraphIsWhereLibreOfficeHasIt) {
  NEED_FIXTURES();
  const FirstPage page = DrawFirstPage("framed");
  ASSERT_TRUE(page.Ok()) << V_FileHostLastError();
  const DrawnPage& drawn = page.drawn;
  const FirstWords first = FindFirstWords(page, "Framed");
  ASSERT_TRUE(first.found);
  const auto ours = first.ours, lo = first.lo;
  EXPECT_NEAR(ours->x * 72 / 96, lo->x, 6);
  EXPECT_NEAR(ours->y * 72 / 96, lo->y, 6);
  // The word after it follows on its line.
  const auto next = ours + 1;
  ASSERT_NE(next, drawn.words.end());
  EXPECT_EQ(next->text, "paragraph");
  EXPECT_NEAR(next->y, ours->y, 1);
}

// Word frames 2 in wide at their paragraphs' place (framewrap.doc): each
// frame's first word where LibreOffice draws it; the body text runs beside a
// frame at the left edge and one at the right edge, on the wider side only
// of a centred one (the left where both are alike, as LibreOffice has it),
// on neither side of a frame that does not wrap, and left of one at the
// page's right edge (the side margins unequal).
TEST(TextPagesFrames, FramesKeepTheirTextToTheSidesTheyWrap) {
  NEED_FIXTURES();
  const FirstPage page = DrawFirstPage("framewrap");
  ASSERT_TRUE(page.Ok()) << V_FileHostLastError();
  std::vector<Word> theirs = page.theirs;
  for (const Word& w : TheirWords(Folder() + "/framewrap-2.words")) theirs.push_back(w);
  struct Case {
    const char* marker;
    bool textLeft, textRight;
  };
  const Case cases[] = {{"Left", false, true},  {"Right", true, false}, {"Centre", true, false},
                        {"Top", false, false}, {"Page", true, false}};
  // The page-edge frame stands on the second page.
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA((Folder() + "/framewrap.doc").c_str(), nullptr, nullptr, &document), VK_SUCCESS);
  const DrawnPage second = DrawPage(document, 2);
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
  ASSERT_EQ(second.status, VK_SUCCESS);
  const double frame = 2 * 96, band = 1.5 * 96;  // the frames' width; a height all of them pass (pixels)
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marker);
    const std::vector<Word>& drawn =
        FirstWord(page.drawn.words, c.marker) != page.drawn.words.end() ? page.drawn.words : second.words;
    const auto ours = FirstWord(drawn, c.marker), lo = FirstWord(theirs, c.marker);
    ASSERT_NE(ours, drawn.end());
    ASSERT_NE(lo, theirs.end());
    EXPECT_NEAR(ours->x * 72 / 96, lo->x, 6);
    int left = 0, right = 0;
    for (const Word& w : drawn) {
      if (w.y < ours->y - 2 || w.y > ours->y + band) continue;
      if (w.right <= ours->x + 1) ++left;
      if (w.x >= ours->x + frame - 1) ++right;
    }
    EXPECT_EQ(left > 10, c.textLeft) << left << " words left of the frame";
    EXPECT_EQ(right > 10, c.textRight) << right << " words right of the frame";
  }
  // Beside the left frame the paragraph after it starts on the frame's
  // first line, as LibreOffice's does.
  const auto ours = FirstWord(page.drawn.words, "Left"), lo = FirstWord(page.theirs, "Left");
  ASSERT_NE(ours, page.drawn.words.end());
  ASSERT_NE(lo, page.theirs.end());
  const auto beside = [&](const std::vector<Word>& words, double y, double x) {
    return std::find_if(words.begin(), words.end(), [&](const Word& w) { return std::fabs(w.y - y) < 1 && w.x > x; });
  };
  const auto next = beside(page.drawn.words, ours->y, ours->x + frame - 1);
  const auto theirNext = beside(page.theirs, lo->y, lo->x + 144 - 1);
  ASSERT_NE(next, page.drawn.words.end());
  ASSERT_NE(theirNext, page.theirs.end());
  EXPECT_EQ(next->text, theirNext->text);
}

// A frame that flows with its paragraph (framewrap.doc's "Top frame", 12
// lines tall, near page 1's foot) goes on to the next page whole, as
// LibreOffice's does, rather than running past the bottom margin.
TEST(TextPagesFrames, FrameTooTallForTheColumnMovesToTheNextPage) {
  NEED_FIXTURES();
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA((Folder() + "/framewrap.doc").c_str(), nullptr, nullptr, &document), VK_SUCCESS);
  const DrawnPage first = DrawPage(document, 1), second = DrawPage(document, 2);
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
  ASSERT_EQ(first.status, VK_SUCCESS);
  ASSERT_EQ(second.status, VK_SUCCESS);
  // Nothing of page 1 below its body (11 in page, 1 in bottom margin).
  double lowest = 0;
  for (const Word& w : first.words) lowest = std::max(lowest, w.y * 72 / 96 + w.size);
  EXPECT_LE(lowest, 720 + 1);
  const std::vector<Word> theirs = TheirWords(Folder() + "/framewrap-2.words");
  ASSERT_NE(FirstWord(theirs, "Top"), theirs.end()) << "LibreOffice has the frame on page 2";
  EXPECT_EQ(FirstWord(first.words, "Top"), first.words.end());
  const auto top = FirstWord(second.words, "Top");
  ASSERT_NE(top, second.words.end());
  // The frame's paragraph stays whole: its words stand together on page 2.
  int32_t framed = 0;
  for (const Word& w : second.words)
    if (w.y >= top->y - 1 && w.y < top->y + 13 * 0.2 * 96 && w.right <= top->x + 2 * 96 + 1) ++framed;
  EXPECT_GE(framed, 30) << "the frame's 40 words beside its first";
}

// Word frames 1.5 in wide in the second column of two-column pages whose
// side margins differ (framecols.doc), left, centred, 1.5 in and 0.5 in
// right of the margin and of the column: each frame counted from its own
// column whether placed by the margin or by the column (LibreOffice counts a
// margin's frame from the margin, over the first column, and lays that
// column's text around it again), a column's frame's first word where
// LibreOffice draws it, and the column's text on the frame's wider side
// only, as LibreOffice's: running up to it where less room is left after
// it, else after it with the room before it empty (0.5 in beside the
// frames of page 4). No word of the page stands over another.
TEST(TextPagesFrames, FramesInALaterColumnStandByTheirMarginOrColumn) {
  NEED_FIXTURES();
  struct Case {
    int page;
    const char* marker;
    bool textLeft, textRight;
  };
  const Case cases[] = {{1, "Margin", false, true}, {1, "Column", false, true}, {2, "Margin", true, false},
                        {2, "Column", true, false}, {3, "Margin", true, false}, {3, "Column", true, false},
                        {4, "Margin", false, true}, {4, "Column", false, true}};
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA((Folder() + "/framecols.doc").c_str(), nullptr, nullptr, &document), VK_SUCCESS);
  std::vector<DrawnPage> pages;
  for (int page = 1; page <= 4; ++page) pages.push_back(DrawPage(document, page));
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
  // The frames' width, a height all of them pass and the second column's
  // left edge (1.5 in margin, two 3 in columns 0.5 in apart), in pixels.
  const double frame = 1.5 * 96, band = 1.2 * 96, column = 5 * 96;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.page) + " " + c.marker);
    const DrawnPage& drawn = pages[c.page - 1];
    ASSERT_EQ(drawn.status, VK_SUCCESS);
    const std::vector<Word> theirs =
        TheirWords(Folder() + "/framecols-" + std::to_string(c.page) + ".words");
    const auto ours = FirstWord(drawn.words, c.marker), lo = FirstWord(theirs, c.marker);
    ASSERT_NE(ours, drawn.words.end());
    ASSERT_NE(lo, theirs.end());
    // The margin's frame stands where LibreOffice draws the column's frame
    // of its alignment on the same page.
    const auto theirColumn = FirstWord(theirs, "Column");
    ASSERT_NE(theirColumn, theirs.end());
    EXPECT_NEAR(ours->x * 72 / 96, theirColumn->x, 6);
    if (c.marker[0] == 'C') { EXPECT_NEAR(ours->x * 72 / 96, lo->x, 6); }
    int left = 0, right = 0, across = 0;
    for (const Word& w : drawn.words) {
      if (w.y < ours->y - 2 || w.y > ours->y + band || w.x < column - 2) continue;
      if (w.right <= ours->x + 1) ++left;
      if (w.x >= ours->x + frame - 1) ++right;
      for (const double edge : {ours->x, ours->x + frame})
        if (w.x < edge - 1 && w.right > edge + 1) ++across;
    }
    EXPECT_EQ(across, 0) << "words drawn across the frame's sides";
    EXPECT_EQ(left > 2, c.textLeft) << left << " words left of the frame";
    EXPECT_EQ(right > 2, c.textRight) << right << " words right of the frame";
    // A word's box: its line's top to its size below, across to its right;
    // words of one line are the line's own.
    int32_t over = 0;
    for (size_t a = 0; a < drawn.words.size(); ++a)
      for (size_t b = a + 1; b < drawn.words.size(); ++b) {
        const Word &p = drawn.words[a], &q = drawn.words[b];
        const double ph = p.size * 96 / 72, qh = q.size * 96 / 72;
        if (std::fabs(p.y - q.y) > 1 && p.x < q.right - 1 && q.x < p.right - 1 && p.y < q.y + qh - 2 &&
            q.y < p.y + ph - 2)
          ++over;
      }
    EXPECT_EQ(over, 0) << "words drawn over others";
  }
}

// The first words of frames (framewrap.doc: at the text's left and right
// edges, at the page's right edge; framecols.doc: by the column in a later
// column) where pdftotext -bbox has LibreOffice's, at 96 and 200 dpi: within
// 6 points across, and down for the page's first frame (below it the text
// beside a frame runs on as LibreOffice's does not).
class FrameWords : public ::testing::TestWithParam<int> {};

TEST_P(FrameWords, StandAtLibreOfficesAtEachResolution) {
  NEED_FIXTURES();
  const int dpi = GetParam();
  struct Case {
    const char* file;
    int page;
    const char* word;
    bool down;
  };
  const Case cases[] = {{"framewrap", 1, "Left", true},   {"framewrap", 1, "Right", false},
                        {"framewrap", 2, "Page", false},  {"framecols", 1, "Column", false},
                        {"framecols", 2, "Column", false}, {"framecols", 3, "Column", false},
                        {"framecols", 4, "Column", false}, {"framecols", 1, "Margin", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.page) + " " + c.word + " at " + std::to_string(dpi));
    VkFileHostDocument* document = nullptr;
    ASSERT_EQ(V_FileHostOpenA((Folder() + "/" + c.file + ".doc").c_str(), nullptr, nullptr, &document), VK_SUCCESS);
    const DrawnPage drawn = DrawPage(document, c.page, dpi);
    EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
    ASSERT_EQ(drawn.status, VK_SUCCESS);
    const std::vector<doc_host_pages::PdfWord> boxes =
        doc_host_pages::LibreOfficeBoxes(Folder() + "/" + c.file + ".pdf", c.page);
    const auto ours = FirstWord(drawn.words, c.word);
    const auto lo = std::find_if(boxes.begin(), boxes.end(),
                                 [&c](const doc_host_pages::PdfWord& w) { return w.text == c.word; });
    ASSERT_NE(ours, drawn.words.end());
    ASSERT_NE(lo, boxes.end());
    // The margin's frame stands in the second column, where the column's does.
    if (c.word[0] != 'M') { EXPECT_NEAR(ours->x * 72 / dpi, lo->xMin, 6); }
    if (c.down) { EXPECT_NEAR(ours->y * 72 / dpi, lo->yMin, 6); }
  }
}

INSTANTIATE_TEST_SUITE_P(Resolutions, FrameWords, ::testing::Values(96, 200));

// framewrap.doc with its frames made hostile (each frame block as the
// fixture script writes it: sprmPPc, sprmPDxaAbs, sprmPDyaAbs,
// sprmPDxaWidth, sprmPWr, sprmPDxaFromText): wider than the page, at the
// most negative and positive offsets across and down, as far from the text
// as a file can say. It opens, counts few pages and draws each of them.
TEST(TextPagesFrames, HostileFramesEndInBoundedPages) {
  NEED_FIXTURES();
  std::string bytes = Read(Folder() + "/framewrap.doc");
  ASSERT_FALSE(bytes.empty());
  const std::string head("\x1B\x26", 2);
  const auto put = [&bytes](size_t at, int16_t v) {
    bytes[at] = static_cast<char>(v & 0xFF);
    bytes[at + 1] = static_cast<char>((v >> 8) & 0xFF);
  };
  const int16_t across[] = {-32768, 32767, 0, -32768, 32767}, down[] = {0, -32768, 32767, 32767, -32768};
  int frames = 0;
  for (size_t at = bytes.find(head); at != std::string::npos && frames < 5; at = bytes.find(head, at + 1)) {
    if (bytes.compare(at + 3, 2, "\x18\x84", 2) != 0 || bytes.compare(at + 7, 2, "\x19\x84", 2) != 0) continue;
    put(at + 5, across[frames]);
    put(at + 9, down[frames]);
    put(at + 13, 32767);  // dxaWidth
    put(at + 19, frames % 2 ? 32767 : -32768);  // dxaFromText
    ++frames;
  }
  ASSERT_EQ(frames, 5);
  const std::string path = vk_scratch::ProcessDir() + "/hostile-frames.doc";
  {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }
  const OpenedDocument doc = OpenDocument(path);
  ASSERT_NE(doc.document, nullptr) << V_FileHostLastError();
  EXPECT_GE(doc.pages, 1);  // 0 when its info fails
  EXPECT_LE(doc.pages, 12);
  size_t words = 0;
  for (int32_t page = 1; page <= std::min(doc.pages, 12); ++page) {
    const DrawnPage drawn = DrawPage(doc.document, page);
    EXPECT_EQ(drawn.status, VK_SUCCESS) << "page " << page;
    words += drawn.words.size();
  }
  EXPECT_EQ(V_FileHostClose(doc.document), VK_SUCCESS);
  // The body text outside the frames is still drawn.
  EXPECT_GE(words, 300u);
}

// Floating tables and drawn rectangles in either column of two-column pages
// (objcols.doc), and a rectangle in a section's second column that reaches
// below a continuous section break into one column (sectcols.doc): each
// object's first word (a table's first cell, a rectangle's paragraph) where
// LibreOffice draws it, text only on the sides LibreOffice puts it, no word
// across the object's sides, and the second column's lines beside a first
// column's object opening at the column's left edge (its area stays in the
// first column).
TEST(TextPagesFrames, TablesAndShapesKeepTheirAreasInTheirColumns) {
  NEED_FIXTURES();
  struct Case {
    const char* file;
    int page;
    const char* marker;
    double left, right, height;  // the object's box across and its height (pixels)
    double from, to;             // the text beside it across (pixels)
    bool textLeft, textRight;
    bool edge;  // the second column's lines beside it open at the column's edge
  };
  // One-inch margins, columns 3 in wide 0.5 in apart: 96 to 384 and 432 to 720.
  const Case cases[] = {{"objcols", 1, "Tabone", 96, 240, 48, 96, 384, false, true, true},
                        {"objcols", 1, "Shapetwo", 576, 720, 90, 432, 720, true, false, false},
                        {"objcols", 2, "Shapeone", 96, 240, 110, 96, 384, false, true, true},
                        {"objcols", 2, "Tabtwo", 432, 576, 48, 432, 720, false, true, false},
                        // Its anchor line laid out in column 1, then moved with its paragraph.
                        {"objcols", 3, "Shapefour", 432, 576, 96, 432, 720, false, true, false},
                        // Moved below a taller shape at column 2's foot, then with its paragraph to the next page.
                        {"objcols", 5, "Shapefive", 96, 240, 96, 96, 384, false, true, false},
                        {"sectcols", 1, "Shapethree", 576, 720, 230, 432, 720, true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.marker);
    VkFileHostDocument* document = nullptr;
    ASSERT_EQ(V_FileHostOpenA((Folder() + "/" + c.file + ".doc").c_str(), nullptr, nullptr, &document), VK_SUCCESS);
    const DrawnPage drawn = DrawPage(document, c.page);
    EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
    ASSERT_EQ(drawn.status, VK_SUCCESS);
    const std::vector<Word> theirs = TheirWords(Folder() + "/" + c.file + "-" + std::to_string(c.page) + ".words");
    const auto ours = FirstWord(drawn.words, c.marker), lo = FirstWord(theirs, c.marker);
    ASSERT_NE(ours, drawn.words.end());
    ASSERT_NE(lo, theirs.end());
    EXPECT_NEAR(ours->x * 72 / 96, lo->x, 6);
    EXPECT_NEAR(ours->y * 72 / 96, lo->y, 8);
    int left = 0, right = 0, atEdge = 0, across = 0;
    for (const Word& w : drawn.words) {
      if (w.y < ours->y - 2 || w.y > ours->y + c.height) continue;
      if (c.edge && std::fabs(w.x - 432) < 2) ++atEdge;
      if (w.x < c.from - 2 || w.x >= c.to) continue;
      if (w.right <= c.left + 1) ++left;
      if (w.x >= c.right - 1) ++right;
      for (const double side : {c.left, c.right})
        if (w.x < side - 1 && w.right > side + 1) ++across;
    }
    EXPECT_EQ(across, 0) << "words drawn across the object's sides";
    EXPECT_EQ(left > 4, c.textLeft) << left << " words left of the object";
    EXPECT_EQ(right > 4, c.textRight) << right << " words right of the object";
    if (c.edge) { EXPECT_GE(atEdge, 2) << "second-column lines opening at the column's left edge"; }
  }
}

// Text boxes placed 0.3 in right of a character in the middle of a line, in
// the first and in the second of two columns (charcols.doc): each box's word
// where LibreOffice draws it (the second column's offset kept), the box's
// lines with text on both sides of it and no word across its sides.
TEST(TextPagesFrames, BoxesPlacedFromTheirCharacterStandRightOfIt) {
  NEED_FIXTURES();
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA((Folder() + "/charcols.doc").c_str(), nullptr, nullptr, &document), VK_SUCCESS);
  const DrawnPage drawn = DrawPage(document, 1);
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
  ASSERT_EQ(drawn.status, VK_SUCCESS);
  const std::vector<Word> theirs = TheirWords(Folder() + "/charcols-1.words");
  struct Case {
    const char* word;
    double from, to;  // the box's column across (pixels)
  };
  for (const Case& c : {Case{"Boxone", 96, 384}, Case{"Boxtwo", 432, 720}}) {
    SCOPED_TRACE(c.word);
    const auto ours = FirstWord(drawn.words, c.word), lo = FirstWord(theirs, c.word);
    ASSERT_NE(ours, drawn.words.end());
    ASSERT_NE(lo, theirs.end());
    EXPECT_NEAR(ours->x * 72 / 96, lo->x, 6);
    EXPECT_NEAR(ours->y * 72 / 96, lo->y, 8);
    // The box (1 in square, its word at its left) and its anchor line's "at".
    const double left = ours->x - 8, right = left + 96 + 16;
    int beforeBox = 0, afterBox = 0, across = 0;
    for (const Word& w : drawn.words) {
      if (w.text == c.word || w.y < ours->y - 16 || w.y > ours->y + 80 || w.x < c.from - 2 || w.x >= c.to) continue;
      if (w.right <= left) ++beforeBox;
      else if (w.x >= right - 16) ++afterBox;
      else ++across;
    }
    EXPECT_EQ(across, 0) << "words drawn over the box";
    EXPECT_GE(beforeBox, 5) << "words left of the box";
    EXPECT_GE(afterBox, 5) << "words right of the box";
  }
}

// A page's look does not hang on the order pages are drawn in: pages filling
// two unequal columns (behindcols.doc) drawn 1, 2, then 1 again, and 2 then
// 1 on a fresh open, show the same words at the same places, column 1's text box behind the text where
// LibreOffice draws it both times, and the lines beside it where they would stand without it.
TEST(TextPagesFrames, PagesLookTheSameWhateverOrderTheyAreDrawnIn) {
  NEED_FIXTURES();
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA((Folder() + "/behindcols.doc").c_str(), nullptr, nullptr, &document), VK_SUCCESS);
  const DrawnPage first = DrawPage(document, 1);
  const DrawnPage second = DrawPage(document, 2);
  const DrawnPage again = DrawPage(document, 1);
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
  // Page 2 asked for first on a fresh open, then page 1.
  document = nullptr;
  ASSERT_EQ(V_FileHostOpenA((Folder() + "/behindcols.doc").c_str(), nullptr, nullptr, &document), VK_SUCCESS);
  const DrawnPage secondFirst = DrawPage(document, 2);
  const DrawnPage firstAfter = DrawPage(document, 1);
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
  const auto same = [](const DrawnPage& a, const DrawnPage& b) {
    ASSERT_EQ(a.status, VK_SUCCESS);
    ASSERT_EQ(b.status, VK_SUCCESS);
    ASSERT_FALSE(a.words.empty());
    ASSERT_EQ(a.words.size(), b.words.size());
    for (size_t k = 0; k < a.words.size(); ++k) {
      EXPECT_EQ(a.words[k].text, b.words[k].text) << k;
      EXPECT_NEAR(a.words[k].x, b.words[k].x, 0.01) << a.words[k].text;
      EXPECT_NEAR(a.words[k].y, b.words[k].y, 0.01) << a.words[k].text;
    }
  };
  {
    SCOPED_TRACE("page 1 again");
    same(first, again);
  }
  {
    SCOPED_TRACE("page 2 first");
    same(second, secondFirst);
  }
  {
    SCOPED_TRACE("page 1 after page 2");
    same(first, firstAfter);
  }
  ASSERT_EQ(first.status, VK_SUCCESS);
  ASSERT_EQ(again.status, VK_SUCCESS);
  const std::vector<Word> theirs = TheirWords(Folder() + "/behindcols-1.words");
  const auto lo = FirstWord(theirs, "Behindone");
  ASSERT_NE(lo, theirs.end());
  // The box's paragraph opens level with it: the box behind the text moves
  // no line.
  const auto loFirst = FirstWord(theirs, "echo");
  ASSERT_NE(loFirst, theirs.end());
  for (const DrawnPage* drawn : {&first, &again}) {
    const auto ours = FirstWord(drawn->words, "Behindone");
    ASSERT_NE(ours, drawn->words.end());
    EXPECT_NEAR(ours->x * 72 / 96, lo->x, 6);
    EXPECT_NEAR(ours->y * 72 / 96, lo->y, 8);
    const auto opening = FirstWord(drawn->words, "echo");
    ASSERT_NE(opening, drawn->words.end());
    EXPECT_NEAR(opening->x * 72 / 96, loFirst->x, 6);
    EXPECT_NEAR(opening->y * 72 / 96, loFirst->y, 4);
  }
}

// A rectangle over the whole of column 2 from the body's top to past its
// foot (pushcols.doc): no line of column 1's text goes on below it past the
// foot; the text goes on on page 2 where LibreOffice's does.
TEST(TextPagesFrames, LinesPushedPastTheFootGoOnOnTheNextPage) {
  NEED_FIXTURES();
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA((Folder() + "/pushcols.doc").c_str(), nullptr, nullptr, &document), VK_SUCCESS);
  FilterFileInfo info;
  V_InitFileInfo(&info);
  ASSERT_EQ(V_FileHostGetInfo(document, &info, VK_FILEINFO_SIZE), VK_SUCCESS);
  const DrawnPage first = DrawPage(document, 1);
  const DrawnPage second = DrawPage(document, 2);
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
  EXPECT_EQ(info.TotalPages, std::atoi(Read(Folder() + "/pushcols.pages").c_str()));
  ASSERT_EQ(first.status, VK_SUCCESS);
  ASSERT_EQ(second.status, VK_SUCCESS);
  int beside = 0, below = 0;
  for (const Word& w : first.words) {
    if (w.x >= 432 - 2) ++beside;
    if (w.y > 10.2 * 96) ++below;  // the body's foot, 0.8 in above the page's
  }
  EXPECT_EQ(beside, 0) << "words in the covered column";
  EXPECT_EQ(below, 0) << "words below the body's foot";
  const std::vector<Word> theirs = TheirWords(Folder() + "/pushcols-2.words");
  ASSERT_FALSE(theirs.empty());
  ASSERT_FALSE(second.words.empty());
  EXPECT_EQ(second.words.front().text, theirs.front().text);
  EXPECT_NEAR(second.words.front().x * 72 / 96, theirs.front().x, 6);
  EXPECT_NEAR(second.words.front().y * 72 / 96, theirs.front().y, 8);
}

// Two text boxes 1 in high placed from the margin (LibreOffice writes them
// absolute from the margin, their anchor saying paragraph), the second
// overlapping the first (ovlmargin.doc): the first stands where LibreOffice
// draws it, the second is moved just below it by the overlap rule, still
// counted from the margin (LibreOffice leaves them overlapping; from its
// paragraph the moved box fell near the page's foot).
TEST(TextPagesFrames, MovedBoxesKeepTheMarginTheyArePlacedFrom) {
  NEED_FIXTURES();
  const FirstPage page = DrawFirstPage("ovlmargin");
  ASSERT_TRUE(page.Ok()) << V_FileHostLastError();
  const auto first = FirstWord(page.drawn.words, "Boxaaa"), moved = FirstWord(page.drawn.words, "Boxbbb");
  const auto loFirst = FirstWord(page.theirs, "Boxaaa"), loMoved = FirstWord(page.theirs, "Boxbbb");
  ASSERT_NE(first, page.drawn.words.end());
  ASSERT_NE(moved, page.drawn.words.end());
  ASSERT_NE(loFirst, page.theirs.end());
  ASSERT_NE(loMoved, page.theirs.end());
  EXPECT_NEAR(first->x * 72 / 96, loFirst->x, 6);
  EXPECT_NEAR(first->y * 72 / 96, loFirst->y, 8);
  EXPECT_NEAR(moved->x * 72 / 96, loMoved->x, 6);
  EXPECT_NEAR((moved->y - first->y) * 72 / 96, 72, 2);
}

// A rectangle taller than the body opening a paragraph in column 1's lower
// half (ownshape.doc): the paragraph goes on to page 2 whole, its first line
// at column 2's top beside the rectangle, which stays in column 1, as
// LibreOffice sets them; every page holds LibreOffice's words where
// LibreOffice has them, at 96 and 200 dpi.
class OwnShapeWords : public ::testing::TestWithParam<int> {};

TEST_P(OwnShapeWords, StandWhereLibreOfficesDo) {
  NEED_FIXTURES();
  const int dpi = GetParam();
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA((Folder() + "/ownshape.doc").c_str(), nullptr, nullptr, &document), VK_SUCCESS);
  FilterFileInfo info;
  V_InitFileInfo(&info);
  ASSERT_EQ(V_FileHostGetInfo(document, &info, VK_FILEINFO_SIZE), VK_SUCCESS);
  const int32_t expected = std::atoi(Read(Folder() + "/ownshape.pages").c_str());
  EXPECT_EQ(info.TotalPages, expected);
  for (int32_t k = 1; k <= std::min(info.TotalPages, expected); ++k) {
    SCOPED_TRACE("page " + std::to_string(k) + " at " + std::to_string(dpi));
    DrawnPage drawn = DrawPage(document, k, dpi);
    ASSERT_EQ(drawn.status, VK_SUCCESS);
    const std::string base = Folder() + "/ownshape-" + std::to_string(k);
    const std::multiset<std::string> mine = Bag(drawn.words), lo = Words(Theirs(Read(base + ".txt")));
    EXPECT_GE(F1(mine, lo), 0.97) << "only ours: " << Missing(mine, lo) << "; only theirs: " << Missing(lo, mine);
    const std::vector<Word> theirs = TheirWords(base + ".words");
    const auto first = FirstWord(drawn.words, "Ownshape"), loFirst = FirstWord(theirs, "Ownshape");
    ASSERT_EQ(first != drawn.words.end(), loFirst != theirs.end());
    if (first != drawn.words.end()) {
      EXPECT_NEAR(first->x * 72 / dpi, loFirst->x, 4);
      EXPECT_NEAR(first->y * 72 / dpi, loFirst->y, 4);
    }
    for (Word& w : drawn.words) {
      w.x = w.x * 96 / dpi;
      w.y = w.y * 96 / dpi;
    }
    std::string misses;
    EXPECT_GE(Agree(drawn.words, theirs, 8, &misses).placed, 0.95);
  }
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
  // Page 2 asked for first on a fresh open starts in its second column too.
  document = nullptr;
  ASSERT_EQ(V_FileHostOpenA((Folder() + "/ownshape.doc").c_str(), nullptr, nullptr, &document), VK_SUCCESS);
  const DrawnPage second = DrawPage(document, 2, dpi);
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
  ASSERT_EQ(second.status, VK_SUCCESS);
  const std::vector<Word> theirs = TheirWords(Folder() + "/ownshape-2.words");
  const auto first = FirstWord(second.words, "Ownshape"), loFirst = FirstWord(theirs, "Ownshape");
  ASSERT_NE(first, second.words.end());
  ASSERT_NE(loFirst, theirs.end());
  EXPECT_NEAR(first->x * 72 / dpi, loFirst->x, 4);
  EXPECT_NEAR(first->y * 72 / dpi, loFirst->y, 4);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, OwnShapeWords, ::testing::Values(96, 200));

// ownshape.doc with its rectangle widened over both columns (its FSPA's
// right edge at 6.5 in): its line cannot go on beside it in column 2, so it
// stays below it on its page as before rather than being pushed on page
// after page (32767 pages), and every page draws.
TEST(TextPagesFrames, AnOwnShapeOverEveryColumnKeepsItsLine) {
  NEED_FIXTURES();
  std::string bytes = Read(Folder() + "/ownshape.doc");
  ASSERT_FALSE(bytes.empty());
  // The FSPA: spid 1026, xaLeft 0, yaTop 8, xaRight 4320 (3 in), yaBottom 13824.
  const auto record = [](int32_t right) {
    const int32_t v[] = {1026, 0, 8, right, 13824};
    std::string r;
    for (const int32_t x : v)
      for (int k = 0; k < 4; ++k) r += static_cast<char>((static_cast<uint32_t>(x) >> (8 * k)) & 0xFF);
    return r;
  };
  const size_t at = bytes.find(record(4320));
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 20, record(9360));
  const std::string path = vk_scratch::ProcessDir() + "/ownshape-wide.doc";
  {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }
  const OpenedDocument doc = OpenDocument(path);
  ASSERT_NE(doc.document, nullptr) << V_FileHostLastError();
  EXPECT_GE(doc.pages, 3);
  EXPECT_LE(doc.pages, 4);
  for (int32_t page = 1; page <= std::min(doc.pages, 4); ++page)
    EXPECT_EQ(DrawPage(doc.document, page).status, VK_SUCCESS) << "page " << page;
  EXPECT_EQ(V_FileHostClose(doc.document), VK_SUCCESS);
}

// ownshape.doc's paragraphs in a two-column section ending on page 2, a
// one-column section below it there (ownsect.doc): page 2 still begins in
// its second column beside the rectangle, whether drawn after page 1 or
// first on a fresh open (the later section's first column reset the page's
// column, and the paragraph was drawn under its rectangle). LibreOffice adds
// a blank page before it: its page 3 is our page 2.
TEST(TextPagesFrames, AnOwnShapesColumnHoldsAboveALaterSection) {
  NEED_FIXTURES();
  const std::vector<Word> theirs = TheirWords(Folder() + "/ownsect-3.words");
  const std::multiset<std::string> lo = Words(Theirs(Read(Folder() + "/ownsect-3.txt")));
  for (const bool fresh : {false, true}) {
    SCOPED_TRACE(fresh ? "page 2 first" : "page 1 first");
    VkFileHostDocument* document = nullptr;
    ASSERT_EQ(V_FileHostOpenA((Folder() + "/ownsect.doc").c_str(), nullptr, nullptr, &document), VK_SUCCESS);
    if (!fresh) { EXPECT_EQ(DrawPage(document, 1).status, VK_SUCCESS); }
    const DrawnPage drawn = DrawPage(document, 2);
    EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
    ASSERT_EQ(drawn.status, VK_SUCCESS);
    const std::multiset<std::string> mine = Bag(drawn.words);
    EXPECT_GE(F1(mine, lo), 0.97) << "only ours: " << Missing(mine, lo) << "; only theirs: " << Missing(lo, mine);
    for (const char* word : {"Ownshape", "Aftersect"}) {
      const auto at = FirstWord(drawn.words, word), loAt = FirstWord(theirs, word);
      ASSERT_NE(at, drawn.words.end()) << word;
      ASSERT_NE(loAt, theirs.end()) << word;
      EXPECT_NEAR(at->x * 72 / 96, loAt->x, 4) << word;
      EXPECT_NEAR(at->y * 72 / 96, loAt->y, 4) << word;
    }
  }
}

// The lines beside a floating picture (objects.doc of
// make_doc_table_fixtures.py) hold LibreOffice's words: a space may end a
// line in the gap before the picture's area ("whiskey" stayed on the third
// line, its space reaching into the gap). Each line of the first paragraph,
// left and right of the picture, holds the words pdftotext -bbox gives it and
// starts where its first word does, at 96 and 200 dpi.
class ObjectWrapWords : public ::testing::TestWithParam<int> {};

struct SideLine {
  std::vector<std::string> words;
  double x = 0, y = 0;  // the first word's top left, points
};

// Words above the line of the word stop grouped into lines by their top,
// each side of the picture apart (points from the page's top left), in
// reading order.
template <typename W, typename Place>
std::vector<SideLine> SideLines(const std::vector<W>& words, const char* stop, Place place) {
  std::vector<SideLine> lines;
  const auto end = std::find_if(words.begin(), words.end(), [stop](const W& w) { return w.text == stop; });
  const double stopTop = end == words.end() ? 1e9 : place(*end).second;
  for (const W& w : words) {
    const std::pair<double, double> at = place(w);
    if (at.second > stopTop - 2) continue;
    const auto same = std::find_if(lines.begin(), lines.end(), [&](const SideLine& l) {
      return std::fabs(l.y - at.second) < 2 && (l.x < 300) == (at.first < 300);
    });
    if (same == lines.end()) {
      lines.push_back(SideLine{{w.text}, at.first, at.second});
    } else {
      same->words.push_back(w.text);
    }
  }
  return lines;
}

TEST_P(ObjectWrapWords, LinesHoldLibreOfficesWords) {
  const std::string folder = doc_host_pages::TableFixtureFolder();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const int dpi = GetParam();
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA((folder + "/objects.doc").c_str(), nullptr, nullptr, &document), VK_SUCCESS);
  const DrawnPage drawn = DrawPage(document, 1, dpi);
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
  ASSERT_EQ(drawn.status, VK_SUCCESS);
  std::vector<SideLine> ours = SideLines(drawn.words, "Boxes", [dpi](const Word& w) {
    return std::make_pair(w.x * 72 / dpi, w.y * 72 / dpi);
  });
  std::vector<SideLine> theirs =
      SideLines(LibreOfficeBoxes(folder + "/objects.pdf", 1), "Boxes:",
                [](const PdfWord& w) { return std::make_pair(w.xMin, w.yMin); });
  ASSERT_EQ(theirs.size(), 9u) << "five lines left of the picture, four right of it";
  ASSERT_EQ(ours.size(), theirs.size());
  const auto order = [](const SideLine& a, const SideLine& b) {
    return (a.x < 300) != (b.x < 300) ? a.x < b.x : a.y < b.y;
  };
  std::sort(ours.begin(), ours.end(), order);
  std::sort(theirs.begin(), theirs.end(), order);
  // pdftotext's box tops stand a constant above our word tops.
  const double drop = ours[0].y - theirs[0].y;
  for (size_t k = 0; k < ours.size(); ++k) {
    SCOPED_TRACE("line " + std::to_string(k) + " at " + std::to_string(dpi));
    EXPECT_EQ(ours[k].words, theirs[k].words);
    EXPECT_NEAR(ours[k].x, theirs[k].x, 1.5);
    EXPECT_NEAR(ours[k].y - drop, theirs[k].y, 1.5);
  }
}

INSTANTIATE_TEST_SUITE_P(Resolutions, ObjectWrapWords, ::testing::Values(96, 200));

// Text boxes above their paragraphs (boxes.doc of make_doc_race_fixtures.py):
// each box's first line ends with LibreOffice's word (a space may hang past
// the box's right edge: "and" stayed on Boxed3's first line), and each box
// stands on LibreOffice's page (the third, whose paragraph opened at page 2's
// foot, hung off that page's edge: it goes on with its line to page 3).
TEST(TextPagesFrames, TextBoxLinesAndPagesAreLibreOffices) {
  const std::string folder = doc_fixtures::PropScriptFolder("make_doc_race_fixtures.py", "vk-doc-race");
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA((folder + "/boxes.doc").c_str(), nullptr, nullptr, &document), VK_SUCCESS);
  int found = 0;
  for (int32_t page = 1; page <= 3; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    const DrawnPage drawn = DrawPage(document, page);
    ASSERT_EQ(drawn.status, VK_SUCCESS);
    std::istringstream text(Read(folder + "/boxes-" + std::to_string(page) + ".txt"));
    for (std::string line; std::getline(text, line);) {
      if (line.rfind("Boxed", 0) != 0) continue;
      ++found;
      std::vector<std::string> lo;
      std::istringstream in(line);
      for (std::string w; in >> w;) lo.push_back(w);
      const std::string name = lo.front();
      const auto first = FirstWord(drawn.words, name.c_str());
      ASSERT_NE(first, drawn.words.end()) << name << " not on our page";
      std::vector<std::string> mine;
      for (auto w = first; w != drawn.words.end() && std::fabs(w->y - first->y) < 2; ++w) mine.push_back(w->text);
      EXPECT_EQ(mine, lo) << name;
    }
  }
  EXPECT_EQ(found, 3);
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
}

// 120 pages of 40 narrow columns, each page's first paragraph holding a
// rectangle over columns 2 to 40 from the body's top to past its foot, the
// next paragraph opening in column 2 (manycols.doc): that line is pushed on
// through every column to the next page's first, 39 moves a page for a few
// characters, and the document is laid out whole.
TEST(TextPagesFrames, LinesPushedThroughManyColumnsAreLaidOut) {
  NEED_FIXTURES();
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA((Folder() + "/manycols.doc").c_str(), nullptr, nullptr, &document), VK_SUCCESS)
      << V_FileHostLastError();
  FilterFileInfo info;
  V_InitFileInfo(&info);
  ASSERT_EQ(V_FileHostGetInfo(document, &info, VK_FILEINFO_SIZE), VK_SUCCESS) << V_FileHostLastError();
  EXPECT_EQ(info.TotalPages, std::atoi(Read(Folder() + "/manycols.pages").c_str()));
  EXPECT_EQ(info.TotalPages, 121);
  for (int32_t k : {1, 2, 60, 120, 121}) {
    SCOPED_TRACE("page " + std::to_string(k));
    const DrawnPage drawn = DrawPage(document, k);
    ASSERT_EQ(drawn.status, VK_SUCCESS);
    // The pushed "b" opens the page's first column, its own "a" below it,
    // as in LibreOffice's.
    const std::vector<Word> theirs = TheirWords(Folder() + "/manycols-" + std::to_string(k) + ".words");
    ASSERT_EQ(drawn.words.size(), theirs.size());
    ASSERT_FALSE(theirs.empty());
    for (size_t w = 0; w < theirs.size(); ++w) {
      EXPECT_EQ(drawn.words[w].text, theirs[w].text);
      EXPECT_NEAR(drawn.words[w].x * 72 / 96, theirs[w].x, 6);
      EXPECT_NEAR(drawn.words[w].y * 72 / 96, theirs[w].y, 8);
    }
  }
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
}

// A section of balanced columns whose paragraph opening with a rectangle is
// dealt from column 1 to column 2 (balcols.doc): LibreOffice keeps the
// rectangle where column 1 was filled, the balancing moving lines only, so
// the one-column lines below it start right of it as LibreOffice's do.
TEST(TextPagesFrames, BalancedLinesLeaveTheirShapesWhereTheColumnsWereFilled) {
  NEED_FIXTURES();
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA((Folder() + "/balcols.doc").c_str(), nullptr, nullptr, &document), VK_SUCCESS);
  const DrawnPage drawn = DrawPage(document, 1);
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
  ASSERT_EQ(drawn.status, VK_SUCCESS);
  const std::vector<Word> theirs = TheirWords(Folder() + "/balcols-1.words");
  // Lines opening right of the rectangle (1.5 in and its 0.1 in from the
  // margin): none in either column, which open at 72 and 324 points.
  const auto beside = [](const std::vector<Word>& words, double scale) {
    std::map<long, double> opening;  // each line's leftmost word left of the page's middle
    for (const Word& w : words)
      if (w.x * scale < 300) {
        auto [at, added] = opening.emplace(std::lround(w.y * scale), w.x * scale);
        if (!added) at->second = std::min(at->second, w.x * scale);
      }
    size_t lines = 0;
    for (const auto& [y, x] : opening) lines += x > 180 && x < 200;
    return lines;
  };
  const size_t lo = beside(theirs, 1);
  ASSERT_GE(lo, 2u);
  EXPECT_NEAR(static_cast<double>(beside(drawn.words, 72.0 / 96)), static_cast<double>(lo), 1);
}

// Balanced sections whose deal moves lines to another column, laid out
// again with the deal's column ends (balcols.doc: a paragraph laid out
// beside a shape in column 1, dealt to column 2 where no shape stands;
// balwidth.doc: lines dealt from a 2 in column to a 4 in one): the page
// count, and each word of each page where pdftotext -bbox has LibreOffice's,
// within 12 points across (the advances of a line's words add up apart)
// and 6 down, at 96 and 200 dpi. Dealt without being laid out again,
// the dealt lines kept their first column's wrap and width, and a third of
// balcols' words and half of balwidth's stood elsewhere.
class BalancedWords : public ::testing::TestWithParam<int> {};

TEST_P(BalancedWords, StandWhereLibreOfficesDoAtEachResolution) {
  NEED_FIXTURES();
  const int dpi = GetParam();
  for (const char* file : {"balcols", "balwidth"}) {
    SCOPED_TRACE(std::string(file) + " at " + std::to_string(dpi));
    const ScopedDocument doc(Folder() + "/" + file + ".doc");
    ASSERT_NE(doc.document, nullptr) << V_FileHostLastError();
    const int32_t pages = std::atoi(Read(Folder() + "/" + file + ".pages").c_str());
    ASSERT_GE(pages, 1);
    EXPECT_EQ(doc.pages, pages);
    for (int32_t page = 1; page <= std::min(doc.pages, pages); ++page) {
      const DrawnPage drawn = DrawPage(doc.document, page, dpi);
      ASSERT_EQ(drawn.status, VK_SUCCESS);
      const std::vector<doc_host_pages::PdfWord> boxes =
          doc_host_pages::LibreOfficeBoxes(Folder() + "/" + file + ".pdf", page);
      ASSERT_GT(boxes.size(), 100u);
      EXPECT_EQ(drawn.words.size(), boxes.size()) << "page " << page;
      std::vector<bool> used(drawn.words.size(), false);
      size_t placed = 0;
      std::string misses;
      for (const doc_host_pages::PdfWord& lo : boxes) {
        bool found = false;
        for (size_t k = 0; k < drawn.words.size() && !found; ++k) {
          const Word& w = drawn.words[k];
          found = !used[k] && w.text == lo.text && std::fabs(w.x * 72 / dpi - lo.xMin) <= 12 &&
                  std::fabs(w.y * 72 / dpi - lo.yMin) <= 6;
          if (found) used[k] = true;
        }
        if (found) ++placed;
        else if (misses.size() < 400) misses += lo.text + "@" + std::to_string(std::lround(lo.xMin)) + "," +
                                                std::to_string(std::lround(lo.yMin)) + " ";
      }
      EXPECT_GE(static_cast<double>(placed) / boxes.size(), 0.97) << "page " << page << ": not where LibreOffice "
                                                                 << "has them: " << misses;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Resolutions, BalancedWords, ::testing::Values(96, 200));

// A section of ten balanced columns of a thousand framed paragraphs
// (hostcols.doc, frames placed from the margin's top: the section's last
// page is dealt and laid out again): a bounded count of pages, and the last
// page draws its frames' and paragraphs' words in the columns and the
// one-column paragraph after the section below them.
TEST(TextPagesFrames, ThousandFramesInTenBalancedColumnsEndInBoundedPages) {
  NEED_FIXTURES();
  const ScopedDocument doc(Folder() + "/hostcols.doc");
  ASSERT_NE(doc.document, nullptr) << V_FileHostLastError();
  const int32_t pages = std::atoi(Read(Folder() + "/hostcols.pages").c_str());
  ASSERT_GE(pages, 2);
  EXPECT_GE(doc.pages, pages);
  EXPECT_LE(doc.pages, 3 * pages);
  const DrawnPage last = DrawPage(doc.document, doc.pages);
  ASSERT_EQ(last.status, VK_SUCCESS);
  // Narrow columns cut the words: those of the section open with "Host".
  double lowest = 0;
  size_t host = 0;
  for (const Word& w : last.words)
    if (w.text.rfind("Host", 0) == 0) {
      ++host;
      lowest = std::max(lowest, w.y);
    }
  EXPECT_GE(host, 20u);
  // The closing paragraph's words (sentence 1200 of 30 words) after them.
  size_t below = 0;
  for (const Word& w : last.words) below += w.y > lowest;
  EXPECT_GE(below, 25u);
}

// Which lines of a justified paragraph stay stretched: a line ending before
// a page break (0x0C) or a column break (0x0E) inside its paragraph does;
// the line before a section mark that closes its paragraph (the mark in
// place of the paragraph mark, the next paragraph after it) is the
// paragraph's last and does not, nor the line on a paragraph mark or at the
// story's end. '|' ends each paragraph's characters (it is not stored).
TEST(DocFlowLines, BreaksInsideAParagraphKeepTheLineBeforeStretched) {
  struct Case {
    const char* name;
    std::u16string text;
    int32_t lineEnd;  // the line's last character
    bool endsParagraph;
  };
  const Case cases[] = {
      {"page break inside", u"ab cd\x0C" u"ef\r|", 4, false},
      {"column break inside", u"ab cd\x0E" u"ef\r|", 4, false},
      {"section mark closing", u"ab cd\x0C|ef\r|", 4, true},
      {"section mark at the end", u"ab cd\x0C|", 4, true},
      {"paragraph mark", u"ab cd\r|ef\r|", 5, true},
      {"wrapped inside", u"ab cd ef\r|", 2, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::u16string text;
    for (const char16_t ch : k.text)
      if (ch != u'|') text += ch;
    DocStory story{};
    ASSERT_EQ(DocStory_Allocate(&story, static_cast<int32_t>(text.size()), 0, 0), 1);
    int32_t status = 1, paragraph = 0, at = 0;
    for (const char16_t ch : k.text) {
      if (ch == u'|') {
        DocParaRecord* para = DocStory_AppendParagraph(&story, &status);
        ASSERT_TRUE(para);
        para->limit = at;
        para->justification = 3;
        ++paragraph;
        continue;
      }
      DocCharRecord& c = story.chars[at++];
      c.ch = ch;
      c.paragraph = paragraph;
      c.kind = ch == 0x0C ? kDocCharPageBreak : ch == 0x0E ? kDocCharColumnBreak : kDocCharText;
    }
    EXPECT_EQ(DocFlow_LineEndsParagraph(&story, k.lineEnd), k.endsParagraph);
    DocStory_Free(&story);
  }
}

// A justified paragraph closed by a continuous section break (the section
// mark stands for its paragraph mark, justsect.doc) keeps its last line
// unstretched, as LibreOffice does: that line, "and so Endmark", ends far
// short of the right edge the column's stretched lines reach (stretched,
// "Endmark" stood at that edge).
TEST(TextPagesFrames, SectionMarkEndsAJustifiedParagraphsLastLine) {
  NEED_FIXTURES();
  const FirstPage page = DrawFirstPage("justsect");
  ASSERT_TRUE(page.Ok()) << V_FileHostLastError();
  const auto ours = FirstWord(page.drawn.words, "Endmark");
  ASSERT_NE(ours, page.drawn.words.end());
  ASSERT_NE(FirstWord(page.theirs, "Endmark"), page.theirs.end());
  // Column 2 opens at 4.5 in (432 pixels); its stretched lines end at its edge.
  double edge = 0;
  for (const Word& w : page.drawn.words)
    if (w.x > 400 && w.y < ours->y - 1) edge = std::max(edge, w.right);
  ASSERT_GT(edge, 700);
  EXPECT_LT(ours->right, edge - 100);
}

// The first line of column 2 (its first words, reading order; x from
// pixels or points).
std::vector<std::string> SecondColumnOpening(const std::vector<Word>& words, double middle) {
  std::vector<const Word*> column;
  for (const Word& w : words)
    if (w.x > middle && w.y < 300 * middle / 306) column.push_back(&w);
  std::sort(column.begin(), column.end(), [](const Word* a, const Word* b) {
    return std::lround(a->y) != std::lround(b->y) ? a->y < b->y : a->x < b->x;
  });
  std::vector<std::string> opening;
  for (size_t k = 0; k < column.size() && k < 4; ++k) opening.push_back(column[k]->text);
  return opening;
}

// The one-column lines after balanced columns start below them and page 1
// holds LibreOffice's lines (justsect.doc). Both pages split the columns
// at the same line inside one long paragraph, the section's last, so column
// 1 ends inside it and holds the first paragraph's space after, which the
// place of the first line after the columns leaves out.
TEST(TextPagesFrames, LinesAfterBalancedColumnsFillThePageAsLibreOffices) {
  NEED_FIXTURES();
  const FirstPage page = DrawFirstPage("justsect");
  ASSERT_TRUE(page.Ok()) << V_FileHostLastError();
  // Both split the columns at the same line, inside the long paragraph.
  const std::vector<std::string> theirOpening = SecondColumnOpening(page.theirs, 306);
  ASSERT_EQ(theirOpening.size(), 4u);
  ASSERT_EQ(SecondColumnOpening(page.drawn.words, 408), theirOpening);
  const auto lastFill = [](const std::vector<Word>& words) {
    int last = -1;
    for (const Word& w : words)
      if (w.text.size() == 6 && w.text.compare(0, 4, "Fill") == 0) last = std::max(last, std::atoi(w.text.c_str() + 4));
    return last;
  };
  const int lo = lastFill(page.theirs);
  ASSERT_GT(lo, 10);
  EXPECT_EQ(lastFill(page.drawn.words), lo);
  // The first line after the columns: below the taller column without the
  // space after of the paragraph it ends with, then the space after of the
  // section's last paragraph.
  const auto ours = FirstWord(page.drawn.words, "Belowmark"), theirs = FirstWord(page.theirs, "Belowmark");
  ASSERT_NE(ours, page.drawn.words.end());
  ASSERT_NE(theirs, page.theirs.end());
  EXPECT_NEAR(ours->y * 72 / 96, theirs->y, 2);
}

// A capital dropped over three lines stands where LibreOffice draws it, on
// the third line's baseline, and those three lines start beside it; the
// paragraph takes no extra height for it.
TEST(TextPagesFrames, DroppedCapitalStandsBesideItsLines) {
  NEED_FIXTURES();
  const FirstPage page = DrawFirstPage("dropcap");
  ASSERT_TRUE(page.Ok()) << V_FileHostLastError();
  const DrawnPage& drawn = page.drawn;
  const std::vector<Word>& theirs = page.theirs;
  for (const char* text : {"D", "ropped"}) {
    SCOPED_TRACE(text);
    const auto ours = FirstWord(drawn.words, text), lo = FirstWord(theirs, text);
    ASSERT_NE(ours, drawn.words.end());
    ASSERT_NE(lo, theirs.end());
    EXPECT_NEAR(ours->x * 72 / 96, lo->x, 6);
    EXPECT_NEAR(ours->y * 72 / 96, lo->y, 8);
  }
  // Beside the letter (its three lines, 14 points apart) no word of ours
  // starts left of LibreOffice's first word after it.
  const auto word = FirstWord(drawn.words, "ropped"), lo = FirstWord(theirs, "ropped");
  int beside = 0;
  for (const Word& w : drawn.words) {
    if (w.text == "D" || w.y < word->y - 2 || w.y > word->y + 2.5 * 14 * 96 / 72) continue;
    ++beside;
    EXPECT_GE(w.x * 72 / 96, lo->x - 6) << w.text;
  }
  EXPECT_GE(beside, 20);
}

// Text frames that LibreOffice writes as text boxes stand at their
// paragraphs, right and left of the text, and the text beside them is kept
// out of them: each box's first word where LibreOffice draws it, and no word
// of the body inside a box's width on the lines beside it.
TEST(TextPagesFrames, TextBoxesStandAtTheirAnchorsWithTextAroundThem) {
  NEED_FIXTURES();
  const FirstPage page = DrawFirstPage("frames");
  ASSERT_TRUE(page.Ok()) << V_FileHostLastError();
  const DrawnPage& drawn = page.drawn;
  const std::vector<Word>& theirs = page.theirs;
  std::vector<Word> ours, lo;
  for (const Word& w : drawn.words)
    if (w.text == "Framed") ours.push_back(w);
  for (const Word& w : theirs)
    if (w.text == "Framed") lo.push_back(w);
  ASSERT_EQ(lo.size(), 2u);
  ASSERT_EQ(ours.size(), lo.size());
  for (size_t k = 0; k < lo.size(); ++k) {
    SCOPED_TRACE("box " + std::to_string(k));
    EXPECT_NEAR(ours[k].x * 72 / 96, lo[k].x, 6);
    EXPECT_NEAR(ours[k].y * 72 / 96, lo[k].y, 6);
    // The boxes are 2.2 in wide and 1.2 in high; body words on the lines
    // beside a box start outside it (the box's own words follow "Framed"
    // at most 1.6 in down).
    const double left = ours[k].x, top = ours[k].y, right = left + 2.2 * 96, bottom = top + 1.2 * 96;
    int inside = 0, beside = 0;
    for (const Word& w : drawn.words) {
      if (w.y < top + 24 || w.y > bottom - 12) continue;
      ++beside;
      if (w.x >= left - 1 && w.x < right) ++inside;
    }
    EXPECT_GT(beside, 20);
    EXPECT_LE(inside, 12) << "the box's own words only";
  }
}

// Pictures 1.5 in wide whose text runs on one side only: on the lines
// beside each picture, ours and LibreOffice's words stand on the same sides
// of it (right only, left only, the wider side) and none inside it.
TEST(TextPagesFrames, PicturesKeepTheirTextToOneSide) {
  NEED_FIXTURES();
  const FirstPage page = DrawFirstPage("wrapsides");
  ASSERT_TRUE(page.Ok()) << V_FileHostLastError();
  const DrawnPage& drawn = page.drawn;
  const std::vector<Word>& theirs = page.theirs;
  struct Case {
    const char* first;  // the paragraph's first word (paragraphs of 70 words)
    double left;        // the picture's left edge, points from the page's
    bool textLeft, textRight;
  };
  const Case cases[] = {{"kilo", 180, false, true}, {"romeo", 360, true, false}, {"yankee", 180, false, true}};
  for (size_t k = 0; k < 3; ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.first);
    ASSERT_GT(drawn.words.size(), 70 * k);
    ASSERT_GT(theirs.size(), 70 * k);
    const auto ours = drawn.words.begin() + 70 * k, lo = theirs.begin() + 70 * k;
    ASSERT_EQ(ours->text, c.first);
    ASSERT_EQ(lo->text, c.first);
    // The lines beside the 1 in high picture, which stands at its paragraph's top.
    const auto sides = [&](const std::vector<Word>& words, double top, double scale, int* left, int* right) {
      *left = *right = 0;
      int inside = 0;
      for (const Word& w : words) {
        const double x = w.x / scale, y = w.y / scale;
        if (y < top - 2 || y > top + 72 - 14) continue;
        if (x < c.left) ++*left;
        else if (x >= c.left + 108) ++*right;
        else ++inside;
      }
      return inside;
    };
    int oursLeft = 0, oursRight = 0, loLeft = 0, loRight = 0;
    EXPECT_EQ(sides(drawn.words, ours->y * 72 / 96, 96.0 / 72, &oursLeft, &oursRight), 0);
    EXPECT_EQ(sides(theirs, lo->y, 1, &loLeft, &loRight), 0);
    EXPECT_EQ(loLeft > 0, c.textLeft);
    EXPECT_EQ(loRight > 0, c.textRight);
    EXPECT_EQ(oursLeft > 0, c.textLeft) << oursLeft << " words left of the picture";
    EXPECT_EQ(oursRight > 0, c.textRight) << oursRight << " words right of the picture";
    EXPECT_NEAR(oursLeft + oursRight, loLeft + loRight, 4);
  }
}

// Large bold lines beside a rectangle anchored 1 in below the top of the
// paragraph before them start right of it where LibreOffice's do.
TEST(TextPagesFrames, LinesBesideARectangleStartRightOfIt) {
  NEED_FIXTURES();
  const FirstPage page = DrawFirstPage("wrapsides");
  ASSERT_TRUE(page.Ok()) << V_FileHostLastError();
  const DrawnPage& drawn = page.drawn;
  const std::vector<Word>& theirs = page.theirs;
  const FirstWords first = FindFirstWords(page, "Heading");
  ASSERT_TRUE(first.found);
  const auto ours = first.ours, lo = first.lo;
  // The first word of each of LibreOffice's heading lines that starts
  // right of the 2 in rectangle, and the same word of ours.
  int beside = 0;
  for (auto w = lo + 1; w != theirs.end() && w->size == lo->size; ++w) {
    if (std::fabs(w->x - lo->x) < 1 || w->x < 72 + 144 || (w - 1)->y == w->y) continue;
    ++beside;
    SCOPED_TRACE(w->text);
    const auto mine = std::find_if(ours, drawn.words.cend(), [&](const Word& o) {
      return o.text == w->text && std::fabs(o.y * 72 / 96 - (w->y - lo->y) - ours->y * 72 / 96) < 8;
    });
    ASSERT_NE(mine, drawn.words.cend()) << "no line of ours starts with it";
    EXPECT_NEAR(mine->x * 72 / 96, w->x, 6);
  }
  EXPECT_GE(beside, 3);
}

// An inline formula object is drawn from its preview metafile at the
// object's own size: ink between "Formula" and the word after it, which
// stands where LibreOffice's does, and the line no taller than LibreOffice's.
TEST(TextPagesFrames, InlineFormulaObjectIsDrawnAtItsSize) {
  NEED_FIXTURES();
  BITMAPHANDLE bitmap{};
  const FirstPage page = DrawFirstPage("wrapsides", &bitmap);
  ASSERT_TRUE(page.Ok()) << V_FileHostLastError();
  const DrawnPage& drawn = page.drawn;
  const std::vector<Word>& theirs = page.theirs;
  const auto formula = FirstWord(drawn.words, "Formula"), lo = FirstWord(theirs, "Formula");
  ASSERT_NE(formula, drawn.words.end());
  ASSERT_NE(lo, theirs.end());
  const auto after = formula + 1, loAfter = lo + 1;
  ASSERT_NE(after, drawn.words.end());
  ASSERT_EQ(after->text, "after");
  ASSERT_EQ(loAfter->text, "after");
  EXPECT_NEAR(after->x * 72 / 96, loAfter->x, 4);
  EXPECT_NEAR(after->y * 72 / 96 - formula->y * 72 / 96, loAfter->y - lo->y, 1);
  // The words after the formula's line follow at LibreOffice's distance.
  const auto next = std::find_if(after, drawn.words.cend(), [&](const Word& w) { return w.y > after->y + 4; });
  const auto loNext = std::find_if(loAfter, theirs.cend(), [&](const Word& w) { return w.y > loAfter->y + 4; });
  ASSERT_NE(next, drawn.words.cend());
  ASSERT_NE(loNext, theirs.cend());
  EXPECT_NEAR(next->y * 72 / 96 - after->y * 72 / 96, loNext->y - loAfter->y, 2);
  // Ink in the gap before "after" (the word "Formula" is about 42 points wide).
  const int x0 = static_cast<int>(formula->x + 44 * 96 / 72.0), x1 = static_cast<int>(after->x) - 2;
  const int y0 = static_cast<int>(after->y) - 8, y1 = static_cast<int>(after->y) + 20;
  ASSERT_LT(x0, x1);
  std::vector<uint8_t> row(static_cast<size_t>(bitmap.BytesPerLine));
  int ink = 0;
  for (int y = std::max(y0, 0); y < std::min(y1, bitmap.Height); ++y) {
    V_GetBitmapRow(&bitmap, row.data(), y, static_cast<uint32_t>(row.size()));
    for (int x = x0; x < x1 && x < bitmap.Width; ++x)
      if (row[3 * x] < 160 && row[3 * x + 1] < 160 && row[3 * x + 2] < 160) ++ink;
  }
  V_FreeBitmap(&bitmap);
  EXPECT_GE(ink, 20) << "the formula's preview is drawn";
}

// The first token of each line of LibreOffice's -layout text that the
// given word follows.
std::vector<std::string> LabelsBefore(const std::string& layout, const std::vector<std::string>& followers) {
  std::vector<std::string> labels;
  std::istringstream in(layout);
  for (std::string line; std::getline(in, line);) {
    std::istringstream tokens(line);
    std::string first, second;
    if (!(tokens >> first >> second)) continue;
    if (std::find(followers.begin(), followers.end(), second) != followers.end()) labels.push_back(first);
  }
  return labels;
}

// Numbered and bulleted paragraphs start with LibreOffice's label: "2.a.i."
// under mixed formats, centred and right-aligned roman and letter labels,
// and the bullets.
TEST(TextPagesLabels, ListLabelsAreLibreOfficesFirstTokens) {
  NEED_FIXTURES();
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA((Folder() + "/lists.doc").c_str(), nullptr, nullptr, &document), VK_SUCCESS);
  const int32_t pages = std::atoi(Read(Folder() + "/lists.pages").c_str());
  const std::vector<std::string> followers = {"First", "Second", "Third"};
  for (int32_t page = 1; page <= pages; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    const DrawnPage drawn = DrawPage(document, page);
    ASSERT_EQ(drawn.status, VK_SUCCESS);
    std::string ours;
    for (const auto& line : Lines(drawn.tokens)) {
      // The label's pieces as drawn, up to the paragraph's first word.
      std::string label;
      size_t k = 0;
      for (; k < line.size() && std::find(followers.begin(), followers.end(), line[k]) == followers.end(); ++k)
        label += line[k];
      if (k > 0 && k < line.size() && k <= 2) ours += label + " ";
    }
    std::string theirs;
    for (const std::string& label : LabelsBefore(Theirs(Read(Folder() + "/lists-" + std::to_string(page) + ".layout")),
                                                 followers))
      theirs += label + " ";
    EXPECT_FALSE(theirs.empty());
    EXPECT_EQ(ours, theirs);
  }
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
}

// The header's "page N of M" of every page: arabic, roman from a restart,
// capital letters from another.
TEST(TextPagesLabels, PageNumbersAreLibreOffices) {
  NEED_FIXTURES();
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA((Folder() + "/pagenum.doc").c_str(), nullptr, nullptr, &document), VK_SUCCESS);
  const int32_t pages = std::atoi(Read(Folder() + "/pagenum.pages").c_str());
  ASSERT_GE(pages, 4);
  for (int32_t page = 1; page <= pages; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    const DrawnPage drawn = DrawPage(document, page);
    ASSERT_EQ(drawn.status, VK_SUCCESS);
    const auto lines = Lines(drawn.tokens);
    ASSERT_FALSE(lines.empty());
    std::string ours;
    for (const std::string& w : lines[0]) ours += w + " ";
    std::istringstream layout(Read(Folder() + "/pagenum-" + std::to_string(page) + ".layout"));
    std::string first, theirs;
    while (std::getline(layout, first) && first.find_first_not_of(" \f") == std::string::npos) {
    }
    std::istringstream tokens(first);
    for (std::string t; tokens >> t;) theirs += t + " ";
    EXPECT_EQ(ours, theirs);
  }
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
}

// The first words of the lines that hold the given word and of the lines
// after them; a line starts where a word starts well left of the one before
// it in reading order.
template <typename T, typename X>
std::vector<std::string> LinesAround(const std::vector<T>& words, const char* word, X left) {
  constexpr double kWrap = 100;  // points
  std::vector<std::string> starts;
  std::string start;
  bool holds = false;
  for (size_t k = 0; k < words.size(); ++k) {
    if (k == 0 || left(words[k]) < left(words[k - 1]) - kWrap) {
      if (holds) starts.push_back("after: " + words[k].text);
      start = words[k].text;
      holds = false;
    }
    if (words[k].text == word && !holds) {
      starts.push_back("holding: " + start);
      holds = true;
    }
  }
  return starts;
}

// A lower-case word in small capitals is drawn all in capitals of four
// fifths of the size, unrounded, and measured at that size, as LibreOffice
// sets it: its width within a point of LibreOffice's in each face, and the
// lines that hold it and the lines after them start with LibreOffice's words.
TEST(TextPagesSmallCaps, SmallCapitalsTakeLibreOfficesWidthAndLines) {
  NEED_FIXTURES();
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA((Folder() + "/runs.doc").c_str(), nullptr, nullptr, &document), VK_SUCCESS);
  const int32_t pages = std::atoi(Read(Folder() + "/runs.pages").c_str());
  constexpr double kPointsPerPx = 72.0 / 96;
  for (int32_t page = 1; page <= pages; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    const DrawnPage drawn = DrawPage(document, page);
    ASSERT_EQ(drawn.status, VK_SUCCESS) << V_FileHostLastError();
    const std::vector<PdfWord> theirs = LibreOfficeBoxes(Folder() + "/runs.pdf", page);
    ASSERT_FALSE(theirs.empty());
    std::vector<double> ourWidths, theirWidths;
    for (const Word& w : drawn.words)
      if (w.text == "SMALLCAPS") ourWidths.push_back((w.right - w.x) * kPointsPerPx);
    for (const PdfWord& w : theirs)
      if (w.text == "SMALLCAPS") theirWidths.push_back(w.xMax - w.xMin);
    ASSERT_GE(theirWidths.size(), 3u);
    ASSERT_EQ(ourWidths.size(), theirWidths.size());
    for (size_t k = 0; k < ourWidths.size(); ++k) EXPECT_NEAR(ourWidths[k], theirWidths[k], 1) << "word " << k;
    EXPECT_EQ(LinesAround(drawn.words, "SMALLCAPS", [](const Word& w) { return w.x * kPointsPerPx; }),
              LinesAround(theirs, "SMALLCAPS", [](const PdfWord& w) { return w.xMin; }));
  }
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
}

// The host unloads the plug-in when vkdoc ends: what the capitals' case
// mapping keeps must go with it (under the sanitizers a leak fails the run).
TEST(TextPagesSmallCaps, CapitalsDrawnThroughVkdocLeaveNothingBehind) {
  NEED_FIXTURES();
  const char* bin = std::getenv("VK_BIN_DIR");
  const std::string vkdoc = std::string(bin ? bin : ".") + "/vkdoc";
  if (!std::ifstream(vkdoc).good()) GTEST_SKIP() << "vkdoc is not built";
  const std::string out = vk_scratch::ProcessDir() + "/runs.vkdoc.png";
  std::remove(out.c_str());
  const std::string command = vkdoc + " render " + Folder() + "/runs.doc --page 1 -o " + out + " >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(std::ifstream(out).good());
  std::remove(out.c_str());
}

// The words drawn at a resolution, their places in points.
std::vector<Word> WordsInPoints(VkFileHostDocument* document, int32_t page, int dpi, int* status) {
  DrawnPage drawn = DrawPage(document, page, dpi);
  *status = drawn.status;
  for (Word& w : drawn.words) {
    w.x *= 72.0 / dpi;
    w.right *= 72.0 / dpi;
  }
  return drawn.words;
}

// The index of each word of the given text, in reading order.
template <typename T>
std::vector<size_t> Occurrences(const std::vector<T>& words, const char* text) {
  std::vector<size_t> at;
  for (size_t k = 0; k < words.size(); ++k)
    if (words[k].text == text) at.push_back(k);
  return at;
}

// Small capitals kern among themselves at their own size, as LibreOffice
// sets them (DELTA, TANGO, XRAY, YANKEE, BRAVO hold such pairs): each
// small-capital word as wide as LibreOffice's within a third of a point, at
// two resolutions (unkerned, DELTA stood 1.6 points wider).
TEST(TextPagesKerning, SmallCapitalsKernAsLibreOfficeSetsThem) {
  NEED_FIXTURES();
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA((Folder() + "/runs.doc").c_str(), nullptr, nullptr, &document), VK_SUCCESS);
  const int32_t pages = std::atoi(Read(Folder() + "/runs.pages").c_str());
  for (int dpi : {96, 150}) {
    for (int32_t page = 1; page <= pages; ++page) {
      SCOPED_TRACE("page " + std::to_string(page) + " at " + std::to_string(dpi) + " dpi");
      int status = 0;
      const std::vector<Word> ours = WordsInPoints(document, page, dpi, &status);
      ASSERT_EQ(status, VK_SUCCESS) << V_FileHostLastError();
      const std::vector<PdfWord> theirs = LibreOfficeBoxes(Folder() + "/runs.pdf", page);
      const std::vector<size_t> ourSmall = Occurrences(ours, "SMALLCAPS"), theirSmall = Occurrences(theirs, "SMALLCAPS");
      ASSERT_GE(theirSmall.size(), 3u);
      ASSERT_EQ(ourSmall.size(), theirSmall.size());
      int compared = 0;
      for (size_t n = 0; n < ourSmall.size(); ++n)
        for (size_t k = 1; k <= 2 && ourSmall[n] + k < ours.size() && theirSmall[n] + k < theirs.size(); ++k) {
          const Word& o = ours[ourSmall[n] + k];
          const PdfWord& t = theirs[theirSmall[n] + k];
          if (o.text != t.text) continue;
          ++compared;
          EXPECT_NEAR(o.right - o.x, t.xMax - t.xMin, 0.35) << o.text;
        }
      EXPECT_GE(compared, 6);
    }
  }
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
}

// Cyrillic words kern by their face's pairs as LibreOffice sets them
// (scripts.doc of make_word_mixed_documents4.py, Liberation Serif 11 pt):
// each as wide as LibreOffice's within a quarter of a point, at two
// resolutions (unkerned, Комитет stood 0.8 point wider).
TEST(TextPagesKerning, CyrillicWordsKernAsLibreOfficeSetsThem) {
  const std::string& folder = doc_mixed_folders::FourthFolder();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA((folder + "/scripts.doc").c_str(), nullptr, nullptr, &document), VK_SUCCESS);
  const std::vector<PdfWord> theirs = LibreOfficeBoxes(folder + "/scripts-doc.pdf", 1);
  for (int dpi : {96, 150}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    int status = 0;
    const std::vector<Word> ours = WordsInPoints(document, 1, dpi, &status);
    ASSERT_EQ(status, VK_SUCCESS) << V_FileHostLastError();
    int compared = 0;
    for (const char* text : {"\xD0\x9A\xD0\xBE\xD0\xBC\xD0\xB8\xD1\x82\xD0\xB5\xD1\x82",  // Комитет
                             "\xD0\xB1\xD1\x8E\xD0\xB4\xD0\xB6\xD0\xB5\xD1\x82"}) {  // бюджет
      const std::vector<size_t> a = Occurrences(ours, text), b = Occurrences(theirs, text);
      for (size_t n = 0; n < a.size() && n < b.size(); ++n, ++compared)
        EXPECT_NEAR(ours[a[n]].right - ours[a[n]].x, theirs[b[n]].xMax - theirs[b[n]].xMin, 0.25) << n;
    }
    EXPECT_GE(compared, 2);
  }
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
}

}  // namespace doc_text_pages_test
