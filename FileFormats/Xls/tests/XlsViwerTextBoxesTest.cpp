// Text boxes of a LibreOffice-written workbook (make_textboxes_fixture.py:
// wrapped, a centred single line, turned a quarter both ways) drawn through
// the shape painter, judged against pdftotext -bbox-layout of LibreOffice's
// PDF: the words of each drawn line against LibreOffice's lines, F1 >= 0.98.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Common/XlsViwerObjects.h"
#include "XlsViwerTestSupport.h"
#include "Wrksheet.h"
#include "vkstatus.h"

namespace xls_viwer_text_boxes_test {

// One line element of pdftotext's output: x and y are its xMin and yMin, and words keep the order
// of the file. The test orders lines by y for an upright box and by x for a turned one.
struct LoLine {
  double x, y;
  std::vector<std::string> words;
};

// Reads the whole file and picks lines, then the words inside each line's body, by two regular
// expressions. A file that cannot be opened gives an empty result, which the test refuses.
std::vector<LoLine> ReadLoLines(const std::string& path) {
  std::ifstream in(path);
  const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<LoLine> out;
  // The body is matched with [\s\S] because a dot stops at a line break, and lazily so that it
  // ends at its own closing tag.
  const std::regex line("<line xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([\\s\\S]*?)</line>");
  const std::regex word("<word[^>]*>([^<]*)</word>");
  for (std::sregex_iterator it(html.begin(), html.end(), line), end; it != end; ++it) {
    LoLine l{std::atof((*it)[1].str().c_str()), std::atof((*it)[2].str().c_str()), {}};
    const std::string body = (*it)[3].str();
    for (std::sregex_iterator w(body.begin(), body.end(), word); w != end; ++w) l.words.push_back((*w)[1].str());
    out.push_back(l);
  }
  return out;
}

// Splits at runs of whitespace, so spaces left at the end of a drawn line add no word and an empty
// text gives none.
std::vector<std::string> Split(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

// Keeps the text of each draw call before passing the call on. The position in drawn serves the
// test as the line number, so the comparison counts one call as one line.
class LineRecorder : public ChartRecorder {
 public:
  using ChartRecorder::ChartRecorder;
  std::vector<std::string> drawn;
  int32_t DrawStringAt(const char* t, int32_t n, vkdrw::Font* f, vkdrw::Brush* b, const vkdrw::PointD* at,
                       vkdrw::StringFormat* fm) override {
    // A negative length cast to size_t would be huge, so it is raised to 0 first.
    drawn.emplace_back(t, size_t(std::max(n, 0)));
    return RecordingEngine::DrawStringAt(t, n, f, b, at, fm);
  }
  int32_t DrawStringInRect(const char* t, int32_t n, vkdrw::Font* f, vkdrw::Brush* b, const vkdrw::RectD* r,
                           vkdrw::StringFormat* fm) override {
    drawn.emplace_back(t, size_t(std::max(n, 0)));
    return RecordingEngine::DrawStringInRect(t, n, f, b, r, fm);
  }
};

TEST(XlsViwerTextBoxes, WordsAndLineBreaksAsLibreOfficeLaysThemOut) {
  const char* const pdf[1] = {"pdf"};
  const std::string dir = XlsViwerLibreOffice("textboxes.xls", pdf, 1,
                                              "pdftotext -bbox-layout textboxes.pdf words.html", "xls_text_boxes");
  ASSERT_FALSE(dir.empty());
  const std::vector<LoLine> loLines = ReadLoLines(dir + "/words.html");
  // The folder goes as soon as the lines are in memory, so a later assertion that ends the test
  // leaves nothing behind.
  XlsViwerRemove(dir);
  ASSERT_FALSE(loLines.empty());

  XlsViwerBook book("textboxes.xls");
  ASSERT_EQ(book.status, VK_SUCCESS);
  const XlsWorkbook& wb = book.wb;
  ASSERT_GT(wb.sheetCount, 0);
  const XlsSheet& sheet = wb.sheets[0];
  ASSERT_NE(sheet.drawing, nullptr);
  size_t matched = 0, ours = 0, theirs = 0;
  int boxes = 0;
  std::set<int> rotations;
  for (int32_t k = 0; sheet.drawing->shapes && k < sheet.drawing->capacity; ++k) {
    const XlsShape& shape = sheet.drawing->shapes[k];
    if (!shape.textBox || !shape.textBox->text) continue;
    ++boxes;
    rotations.insert(shape.textBox->rotation);
    const std::vector<std::string> all = Split(shape.textBox->text);
    // A LibreOffice line is taken as this box's when each of its words occurs in the box's text.
    // Boxes of the fixture therefore need words of their own, or one line would be counted for two
    // boxes.
    const std::set<std::string> vocabulary(all.begin(), all.end());
    XlsObjectRect rect;
    ASSERT_EQ(XlsView_ShapeRect(&sheet, &shape, &rect), 1);
    ChartTestCanvas canvas(1200, 900);
    // A new recorder for each box makes its line numbers start at 0 again.
    LineRecorder recorder(canvas.engine());
    ASSERT_EQ(XlsView_DrawShapeObject(&wb, &sheet, &recorder, V_LoadBitmapMemoryA, &shape, &rect), 1);
    // Pairs (line number, word): ours in drawing order, LibreOffice's lines of
    // this box's words from the top (or, turned, from the left).
    std::vector<std::pair<int, std::string>> a, b;
    // Calls drawing "one two" and "three" give (0, one), (0, two), (1, three).
    for (size_t i = 0; i < recorder.drawn.size(); ++i)
      for (const std::string& w : Split(recorder.drawn[i])) a.emplace_back(int(i), w);
    std::vector<LoLine> mine;
    for (const LoLine& l : loLines)
      if (!l.words.empty() && std::all_of(l.words.begin(), l.words.end(),
                                           [&](const std::string& w) { return vocabulary.count(w) > 0; }))
        mine.push_back(l);
    const bool turned = shape.textBox->rotation != 0;
    std::sort(mine.begin(), mine.end(),
              [turned](const LoLine& p, const LoLine& q) { return turned ? p.x < q.x : p.y < q.y; });
    for (size_t i = 0; i < mine.size(); ++i) {
      std::vector<std::string> words = mine[i].words;
      // Upward text reads from the bottom: pdftotext lists those words by position.
      if (shape.textBox->rotation == 2) std::sort(words.begin(), words.end(), [&](const std::string& p, const std::string& q) {
        // Words are ranked by their first place in the box's text, so a repeated word compares
        // equal to itself.
        return std::find(all.begin(), all.end(), p) < std::find(all.begin(), all.end(), q);
      });
      for (const std::string& w : words) b.emplace_back(int(i), w);
    }
    // A multiset lets each drawn word be matched once. The line number is part of the pair, so a
    // word broken onto another line does not match.
    std::multiset<std::pair<int, std::string>> left(a.begin(), a.end());
    for (const auto& pair : b) {
      auto it = left.find(pair);
      if (it != left.end()) ++matched, left.erase(it);
    }
    ours += a.size();
    theirs += b.size();
    std::string got, want;
    for (const auto& p : a) got += std::to_string(p.first) + ":" + p.second + " ";
    for (const auto& p : b) want += std::to_string(p.first) + ":" + p.second + " ";
    // Stricter than the score below, as order counts too, but a failure here lets the remaining
    // boxes still be drawn and counted.
    EXPECT_EQ(got, want) << shape.textBox->text;
  }
  EXPECT_EQ(boxes, 4);
  EXPECT_EQ(rotations, (std::set<int>{0, 2, 3}));
  ASSERT_GT(ours + theirs, 0u);
  // With 50 words on each side and 49 matched this is 98 / 100 = 0.98, which just passes.
  const double f1 = 2.0 * matched / double(ours + theirs);
  std::printf("text boxes: F1 %.3f over %zu and %zu words\n", f1, ours, theirs);
  EXPECT_GE(f1, 0.98);
}

}  // namespace xls_viwer_text_boxes_test
