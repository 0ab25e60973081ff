// Text boxes of XLS drawing objects, measured without an engine (width =
// characters x 0.67 x font height): wrapping, breaks, fonts at line starts,
// centred single lines, rotated lines and texts without text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ChartDrawTestSupport.h"
#include "Common/XlsViwerObjects.h"
#include "Common/XlsViwerShapeText.h"
#include "Workbook.h"
#include "Wrksheet.h"
#include "vkstatus.h"

namespace xls_viwer_shape_text_test {

// Two fonts: index 0 of 15 pixels, index 1 of 30 pixels and red.
struct TextBook {
  XlsWorkbook wb;
  XlsGlobals globals;
  XlsFont fonts[2];
  TextBook() {
    globals.Init(0);
    fonts[0].height = 15, fonts[0].cellHeight = -15;
    fonts[1].height = 30, fonts[1].cellHeight = -30, fonts[1].colour = 0xFF0000FFu;
    globals.fonts = fonts;
    globals.fontCount = 2;
    wb.globals = &globals;
  }
  ~TextBook() { globals.fonts = nullptr; }
};

struct BoxText {
  XlsTextBox box;
  std::string text;
  std::vector<int32_t> runs;
  BoxText(const std::string& t, uint16_t horizontal = 1, uint16_t rotation = 0, std::vector<int32_t> r = {})
      : text(t), runs(std::move(r)) {
    box.horizontal = horizontal;
    box.rotation = rotation;
    box.text = text.empty() ? nullptr : &text[0];
    box.runs = runs.empty() ? nullptr : runs.data();
    box.runCount = int32_t(runs.size());
  }
  ~BoxText() {
    box.text = nullptr;
    box.runs = nullptr;
  }
};

// A character of the 15-pixel font is 10.05 wide; the margin is 5.
std::vector<std::string> Wrap(const TextBook& book, const BoxText& t, double width, double height = 100) {
  XlsShapeTextLines lines;
  const XlsObjectRect rect{0, 0, width, height};
  EXPECT_EQ(XlsView_WrapShapeText(&book.wb, 1.0, &t.box, &rect, &lines, nullptr), 1);
  std::vector<std::string> out;
  for (const XlsShapeTextLine& line : lines.lines) out.push_back(line.text);
  return out;
}

TEST(XlsViwerShapeText, WrapsAtSpacesBreaksLinesAndLongWords) {
  TextBook book;
  EXPECT_EQ(Wrap(book, BoxText("ab cd"), 200), (std::vector<std::string>{"ab cd"}));
  EXPECT_EQ(Wrap(book, BoxText("a\nb\nc"), 200), (std::vector<std::string>{"a", "b", "c"}));
  // 6 characters (60.3) cannot fit within 55: "aaa bbb" breaks after the space.
  EXPECT_EQ(Wrap(book, BoxText("aaa bbb ccc"), 60), (std::vector<std::string>{"aaa ", "bbb ", "ccc"}));
  // The last word may go 2 units past the width before it is broken.
  // 5 characters (50.25) in a wrap width of 48.5 stay whole; in 48 they break.
  EXPECT_EQ(Wrap(book, BoxText("abcde"), 53.5), (std::vector<std::string>{"abcde"}));
  EXPECT_EQ(Wrap(book, BoxText("abcde"), 53), (std::vector<std::string>{"abcd", "e"}));
  // Pieces of 4 characters (40.2) within 41; 3 within 40.
  EXPECT_EQ(Wrap(book, BoxText("abcdefghij"), 46), (std::vector<std::string>{"abcd", "efgh", "ij"}));
  EXPECT_EQ(Wrap(book, BoxText("abcdefghij"), 45), (std::vector<std::string>{"abc", "def", "ghi", "j"}));
}

TEST(XlsViwerShapeText, ALineKeepsTheFontItBeganWith) {
  TextBook book;
  // Font 1 from character 3 on: the first line stays in font 0.
  BoxText t("ab cd\nef", 1, 0, {0 | 0 << 16, 3 | 1 << 16});
  XlsShapeTextLines lines;
  const XlsObjectRect rect{0, 0, 400, 200};
  ASSERT_EQ(XlsView_WrapShapeText(&book.wb, 1.0, &t.box, &rect, &lines, nullptr), 1);
  ASSERT_EQ(lines.lines.size(), 2u);
  EXPECT_EQ(lines.lines[0].text, "ab cd");
  EXPECT_EQ(lines.lines[0].font.logHeight, -15);
  EXPECT_EQ(lines.lines[1].font.logHeight, -30);
  EXPECT_EQ(lines.lines[1].colour, 0xFF0000FFu);
  EXPECT_NEAR(lines.lines[0].width, 5 * 15 * 0.67, 1e-9);
  // The sheet's scale multiplies the fonts.
  ASSERT_EQ(XlsView_WrapShapeText(&book.wb, 2.0, &t.box, &rect, &lines, nullptr), 1);
  EXPECT_EQ(lines.lines[0].font.logHeight, -30);
}

TEST(XlsViwerShapeText, CentredSingleLineAndLeftAlignedPairs) {
  TextBook book;
  const XlsObjectRect rect{100, 50, 300, 80};
  const double d = 15 / 6.0, a = 300 - 2 * d;
  BoxText one("abc", 2);
  XlsShapeTextLines lines;
  ASSERT_EQ(XlsView_WrapShapeText(&book.wb, 1.0, &one.box, &rect, &lines, nullptr), 1);
  double at[2];
  XlsView_ShapeTextLineOrigin(&rect, &one.box, &lines, 1, -15, at);
  EXPECT_NEAR(at[0], 100 + d + (a - lines.lines[0].width) / 2, 1e-9);
  EXPECT_NEAR(at[1], 50, 1e-9);
  BoxText two("abc\nde", 2);
  ASSERT_EQ(XlsView_WrapShapeText(&book.wb, 1.0, &two.box, &rect, &lines, nullptr), 1);
  XlsView_ShapeTextLineOrigin(&rect, &two.box, &lines, 1, -15, at);
  EXPECT_NEAR(at[0], 100 + d, 1e-9);
  XlsView_ShapeTextLineOrigin(&rect, &two.box, &lines, 2, -15, at);
  EXPECT_NEAR(at[0], 100 + d, 1e-9);
  EXPECT_NEAR(at[1], 50 + 15 * 1.3, 1e-9);
}

class TurnRecorder : public ChartRecorder {
 public:
  using ChartRecorder::ChartRecorder;
  int32_t SetTransform(const vkdrw::Matrix* m) override {
    if (m->m12 > 0.5) calls.push_back("turn clockwise");
    else if (m->m12 < -0.5) calls.push_back("turn counter-clockwise");
    return RecordingEngine::SetTransform(m);
  }
};

TEST(XlsViwerShapeText, RotatedLinesAreDrawnOneByOneTurned) {
  TextBook book;
  for (uint16_t rotation : {uint16_t(2), uint16_t(3)}) {
    BoxText t("up\ndown", 1, rotation);
    ChartTestCanvas canvas(200, 200);
    TurnRecorder recorder(canvas.engine());
    const XlsObjectRect rect{20, 20, 60, 150};
    ASSERT_EQ(XlsView_DrawTextBox(&book.wb, 1.0, &recorder, &t.box, &rect), 1);
    const char* turn = rotation == 2 ? "turn counter-clockwise" : "turn clockwise";
    EXPECT_EQ(recorder.With(turn).size(), 2u) << rotation;
    EXPECT_EQ(recorder.With("text 'up'").size() + recorder.With("text 'down'").size(), 2u);
  }
  // The wrap width of rotated text is the rectangle's height.
  BoxText t("aaa bbb", 1, 2);
  EXPECT_EQ(Wrap(book, t, 20, 200), (std::vector<std::string>{"aaa bbb"}));
}

TEST(XlsViwerShapeText, NoTextZeroWidthAndRunsPastTheText) {
  TextBook book;
  ChartTestCanvas canvas(100, 100);
  TurnRecorder recorder(canvas.engine());
  BoxText none("");
  const XlsObjectRect rect{0, 0, 80, 40};
  EXPECT_EQ(XlsView_DrawTextBox(&book.wb, 1.0, &recorder, &none.box, &rect), 1);
  BoxText narrow("wide words here", 1, 3);
  const XlsObjectRect zero{0, 0, 0, 40};
  EXPECT_EQ(XlsView_DrawTextBox(&book.wb, 1.0, &recorder, &narrow.box, &zero), 1);
  EXPECT_TRUE(recorder.With("text").empty());
  // Runs starting far past the text, and font indexes past the table.
  BoxText past("abc", 1, 0, {0 | 7 << 16, 60000 | 1 << 16, 2 | 999 << 16});
  EXPECT_EQ(XlsView_DrawTextBox(&book.wb, 1.0, &recorder, &past.box, &rect), 1);
  EXPECT_EQ(recorder.With("text 'abc'").size(), 1u);
  EXPECT_EQ(XlsView_DrawTextBox(nullptr, 1.0, &recorder, &past.box, &rect), VK_ERR_INVALID_PARAMETER);
}

}  // namespace xls_viwer_shape_text_test
