/*
 * Tests the text page layout directly, without the file host. Most tests go through the Layout
 * helper, where target 0 counts the pages and draws nothing, and a positive target draws that
 * page. A slot passed from call to call carries the page table, so the counting call has to come
 * before the one that should profit from it, and the slot is cleared at the end. Results are read
 * back as page starts, as texts from an SVG engine or as bitmap pixels, and compared with stored
 * values, a computed text, a fresh layout or another program's drawing. Where creation, row
 * delivery or scaling is the subject, a test creates and frees its TxtPage itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FilterData.h"
#include "TxtPage.h"
#include "TxtTestSupport.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

using txt_test::DefaultOptions;
using txt_test::Fixture;
using txt_test::Layout;
using txt_test::Letter;
using txt_test::Settings;

// Expects well-formed UTF-8: the lead byte alone sets the length and continuation bytes are not
// checked. For E2 82 AC, n is 3 and v goes 0x2, 0x82, 0x20AC. A sequence cut off at the end gives
// a value from the bytes that are there, and the loop still ends because i moves past the size.
std::u32string Decode(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    // Held as unsigned so that bytes from 0x80 up do not turn negative and pass for ASCII in the
    // next line.
    unsigned char c = s[i];
    int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    uint32_t v = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    for (int k = 1; k < n && i + k < s.size(); ++k) v = v << 6 | (s[i + k] & 0x3F);
    out.push_back(v);
    i += n;
  }
  return out;
}

// The reverse of Decode for well-formed text. Shifts bind tighter than & and |, so the middle byte
// of U+20AC is 0x80 | (0x82 & 0x3F) = 0x82, and the whole is E2 82 AC.
std::string Encode(const std::u32string& s) {
  std::string out;
  for (char32_t v : s) {
    if (v < 0x80) out += (char)v;
    else if (v < 0x800) { out += (char)(0xC0 | v >> 6); out += (char)(0x80 | (v & 0x3F)); }
    else if (v < 0x10000) { out += (char)(0xE0 | v >> 12); out += (char)(0x80 | (v >> 6 & 0x3F)); out += (char)(0x80 | (v & 0x3F)); }
    else { out += (char)(0xF0 | v >> 18); out += (char)(0x80 | (v >> 12 & 0x3F)); out += (char)(0x80 | (v >> 6 & 0x3F)); out += (char)(0x80 | (v & 0x3F)); }
  }
  return out;
}

// What the pages should show, joined: tabs expanded, NULs and line breaks dropped.
std::string Visible(const std::string& utf8, int32_t tabSize) {
  std::u32string out;
  // Counts from the last line break of the text, not from the start of a wrapped line, so wrapping
  // does not change how wide a tab is.
  int32_t column = 0;
  for (char32_t c : Decode(utf8)) {
    if (c == U'\n' || c == U'\r') {
      column = 0;
    } else if (c == 0) {
      ++column;  // tabs are expanded before NULs leave the text
    } else if (c == U'\t' && tabSize > 0) {
      // The test comes after the first space, so a tab standing exactly on a stop still advances a
      // full step. With tab size 4, "ab" and a tab add two spaces, while "abcd" and a tab add
      // four. With tab size 0 the tab takes the last branch and stays a tab.
      do {
        out.push_back(U' ');
        ++column;
      } while (column % tabSize != 0);
    } else {
      out.push_back(c);
      // A character above U+FFFF counts as two columns, as many as its UTF-16 units: one of them
      // followed by a tab of 4 gets two spaces, not three.
      column += c > 0xFFFF ? 2 : 1;
    }
  }
  return Encode(out);
}

// Every page drawn on its own SVG engine, from the page table the count
// left in the slot, the texts joined.
std::string DrawnText(const std::string& path, const RenderSettings& settings, const TxtLoadOptions& options,
                      int32_t* pageCount) {
  FilterDataSlot slot = {};
  txt_test::Run count = Layout(path, settings, options, 0, &slot);
  // EXPECT and not ASSERT, because gtest's ASSERT returns without a value and this function has to
  // return a string.
  EXPECT_EQ(count.layoutStatus, 1) << path;
  *pageCount = count.pages;
  std::string joined;
  for (int32_t target = 1; target <= count.pages; ++target) {
    // A new SVG page for each target keeps the texts of earlier pages from being joined again.
    txt_test::SvgPage svg(1000, 1000, settings.XResolution);
    EXPECT_TRUE(svg.ok);
    txt_test::Run run = Layout(path, settings, options, target, &slot, svg.engine);
    EXPECT_EQ(run.layoutStatus, 1) << path << " page " << target;
    for (const std::string& t : svg.Texts()) joined += t;
  }
  // The slot has to last until the final page is drawn, since each drawing call above takes the
  // table from it.
  txt_test::ClearSlot(&slot);
  return joined;
}

// Each line of the anchor file is one case: file name, unit, page size, four margins, dpi, wrap
// flag, the number of pages and then that many start positions.
TEST(TxtLayout, PageStartsEqualTheFontAnchor) {
  std::ifstream in(Fixture("anchor.txt"));
  std::string lineText;
  int cases = 0;
  while (std::getline(in, lineText)) {
    std::istringstream line(lineText);
    std::string file;
    int32_t unit, dpi, wrap;
    double w, h, l, t, r, b;
    size_t count;
    line >> file >> unit >> w >> h >> l >> t >> r >> b >> dpi >> wrap >> count;
    std::vector<int64_t> expected(count);
    for (int64_t& v : expected) line >> v;
    const RenderSettings settings = Settings(unit, w, h, l, t, r, b, dpi);
    txt_test::Run run = Layout(Fixture(file), settings, DefaultOptions("Liberation Mono", 10, wrap), 0);
    ASSERT_EQ(run.layoutStatus, 1) << lineText;
    EXPECT_EQ(run.starts, expected) << file << " unit " << unit << " dpi " << dpi << " wrap " << wrap;
    EXPECT_EQ(run.pages, (int32_t)count) << lineText.substr(0, 60);
    ++cases;
  }
  // A missing or shortened anchor file would just end the loop early and pass, so the number of
  // cases is checked too.
  EXPECT_EQ(cases, 50);
}

TEST(TxtLayout, EveryCharacterIsDrawnOnceAcrossThePages) {
  struct Case {
    const char* file;
    const char* face;
    int32_t size;
    int32_t wrap;
  };
  const Case cases[] = {
      {"ascii.txt", "Liberation Mono", 10, 1},        {"enc_utf8.txt", "Liberation Mono", 10, 1},
      {"enc_utf8_mark.txt", "Liberation Mono", 10, 1}, {"enc_utf16le_mark.txt", "Liberation Mono", 10, 1},
      {"enc_utf16be_mark.txt", "Liberation Mono", 10, 1}, {"enc_utf16le_bare.txt", "Liberation Mono", 10, 1},
      {"enc_utf16be_bare.txt", "Liberation Mono", 10, 1}, {"enc_utf32le_mark.txt", "Liberation Mono", 10, 1},
      {"enc_utf32be_mark.txt", "Liberation Mono", 10, 1}, {"utf7_mark.txt", "Liberation Mono", 10, 1},
      {"mono_utf8.txt", "Liberation Mono", 10, 1},     {"mono_utf32le_mark.txt", "Liberation Mono", 10, 1},
      {"tabs.txt", "Liberation Mono", 10, 1},          {"nuls.txt", "Liberation Mono", 10, 1},
      {"crlf_split.txt", "Liberation Mono", 10, 1},    {"end_cr.txt", "Liberation Mono", 10, 1},
      {"prose.txt", "Liberation Serif", 12, 1},        {"long_line.txt", "Liberation Serif", 12, 1},
  };
  // The page is kept small so that longer files break across pages, where a lost or repeated
  // character would show in the joined text.
  const RenderSettings settings = Settings(1, 4, 3, 0.5, 0.5, 0.5, 0.5, 96);
  for (const Case& c : cases) {
    int32_t pages = 0;
    const std::string drawn = DrawnText(Fixture(c.file), settings, DefaultOptions(c.face, c.size, c.wrap), &pages);
    // The 8 has to match the tab size that DefaultOptions gives when none is passed.
    EXPECT_EQ(drawn, Visible(txt_test::Expected(c.file), 8)) << c.file << " over " << pages << " pages";
  }
}

TEST(TxtLayout, TabsExpandToEveryTabSize) {
  const RenderSettings settings = Settings(1, 8.5, 11, 0.5, 0.5, 0.5, 0.5, 96);
  // Size 0 turns expansion off: Visible then keeps the tab itself, and the drawn text must contain
  // it as well.
  for (int32_t tabSize : {0, 4, 8}) {
    int32_t pages = 0;
    const std::string drawn =
        DrawnText(Fixture("tabs.txt"), settings, DefaultOptions("Liberation Mono", 10, 1, tabSize), &pages);
    EXPECT_EQ(drawn, Visible(txt_test::Expected("tabs.txt"), tabSize)) << "tab size " << tabSize;
  }
}

TEST(TxtLayout, NoWrapDropsWhatPassesTheWidthAndGoesOn) {
  TxtLoadOptions options = DefaultOptions("Liberation Mono", 10, 0);
  txt_test::SvgPage svg(1000, 1000, 96);
  txt_test::TempFile file(std::string(300, 'a') + "\nnext\n");
  txt_test::Run run = Layout(file.path, Settings(1, 4, 3, 0.5, 0.5, 0.5, 0.5, 96), options, 1, nullptr, svg.engine);
  ASSERT_EQ(run.layoutStatus, 1);
  const std::vector<std::string> texts = svg.Texts();
  // One text per source line: what was cut from the long line must not come back as a line of its
  // own.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_LT(texts[0].size(), 300u);
  EXPECT_EQ(texts[1], "next");
  EXPECT_EQ(run.pages, 1);
}

TEST(TxtLayout, EmptyTextsAndPagesWithoutRoomGiveOnePage) {
  const TxtLoadOptions options = DefaultOptions();
  txt_test::Run empty = Layout(Fixture("empty.txt"), Letter(), options, 0);
  EXPECT_EQ(empty.layoutStatus, 1);
  EXPECT_EQ(empty.pages, 1);
  // Even an empty text has a first page, and it starts at 0.
  EXPECT_EQ(empty.starts, std::vector<int64_t>{0});
  // Margins wider than the page leave no room: one page, nothing drawn.
  txt_test::SvgPage svg(100, 100, 96);
  // The left and right margins add up to 3 on a page 2 wide, so the text area would have a
  // negative width.
  txt_test::Run narrow =
      Layout(Fixture("ascii.txt"), Settings(1, 2, 2, 1.5, 0.1, 1.5, 0.1, 96), options, 1, nullptr, svg.engine);
  EXPECT_EQ(narrow.layoutStatus, 1);
  EXPECT_EQ(narrow.pages, 1);
  EXPECT_TRUE(svg.Texts().empty());
  // 1,000 empty lines take their line heights: several pages, none drawn.
  txt_test::Run lines = Layout(Fixture("empty_lines.txt"), Letter(), options, 0);
  EXPECT_EQ(lines.layoutStatus, 1);
  EXPECT_GT(lines.pages, 10);
}

// Looks at each byte, row padding included. An empty buffer is not white, so the check that target
// 0 draws nothing cannot pass on a bitmap that was never handed back.
bool AllWhite(const std::vector<uint8_t>& pixels) {
  for (uint8_t v : pixels)
    if (v != 255) return false;
  return !pixels.empty();
}

// Draws page 7 from scratch and again from a counted slot. Equal pixels show that the stored start
// is right, and the measure calls show that pages 1 to 6 were not laid out again.
TEST(TxtLayout, CachedStartsCostOnePageAndDrawTheSamePixels) {
  const std::string path = Fixture("mono_utf8.txt");
  const TxtLoadOptions options = DefaultOptions("Liberation Mono", 10, 1);
  const RenderSettings settings = Letter(96);
  std::vector<uint8_t> fresh, cached, nothing;
  txt_test::Run first = Layout(path, settings, options, 7, nullptr, nullptr, true, &fresh);
  ASSERT_EQ(first.layoutStatus, 1);
  EXPECT_FALSE(AllWhite(fresh));

  FilterDataSlot slot = {};
  txt_test::Run all = Layout(path, settings, options, 0, &slot, nullptr, true, &nothing);
  ASSERT_EQ(all.layoutStatus, 1);
  EXPECT_TRUE(AllWhite(nothing)) << "target 0 draws nothing";
  ASSERT_NE(FilterData_FindBlock(&slot, kTxtLayoutTag), nullptr);
  // Page 7 must not be the last one, which might be partly filled and make the call counts below
  // meaningless.
  ASSERT_GT(all.pages, 7);

  txt_test::Run again = Layout(path, settings, options, 7, &slot, nullptr, true, &cached);
  ASSERT_EQ(again.layoutStatus, 1);
  EXPECT_EQ(cached, fresh);
  // One page of lines (57 at this size), the line that did not fit, and a retry.
  EXPECT_LE(again.measureCalls, 57 + 2);
  // At one call a line, seven pages from the start take about 7 * 57 = 399 calls against at most
  // 59 from the table, so a factor of 4 leaves some room.
  EXPECT_GT(first.measureCalls, 4 * again.measureCalls);
  txt_test::ClearSlot(&slot);
}

// Page 3 is reached through its stored start. A start that is off in four-byte text would shift or
// garble the characters, and the pixels would differ from the fresh layout.
TEST(TxtLayout, Utf32PagesFromACachedTableStartWhereAFreshLayoutDoes) {
  const std::string path = Fixture("mono_utf32le_mark.txt");
  const TxtLoadOptions options = DefaultOptions("Liberation Mono", 10, 1);
  const RenderSettings settings = Settings(1, 4, 3, 0.5, 0.25, 0.5, 0.25, 150);
  std::vector<uint8_t> fresh, cached;
  ASSERT_EQ(Layout(path, settings, options, 3, nullptr, nullptr, true, &fresh).layoutStatus, 1);
  FilterDataSlot slot = {};
  ASSERT_EQ(Layout(path, settings, options, 0, &slot).layoutStatus, 1);
  ASSERT_EQ(Layout(path, settings, options, 3, &slot, nullptr, true, &cached).layoutStatus, 1);
  EXPECT_FALSE(AllWhite(fresh));
  EXPECT_EQ(cached, fresh);
  txt_test::ClearSlot(&slot);
}

TEST(TxtLayout, RowsGoOutTopDownWithTheirFlags) {
  struct Delivery {
    std::vector<uint32_t> flags;
    std::vector<int32_t> rows;
  };
  // The lambda captures nothing so that it converts to a plain function pointer; its state travels
  // through the user pointer.
  RowCallback collect = [](FilterFileInfo*, BITMAPHANDLE*, uint8_t*, uint32_t flags, int32_t row, int32_t count,
                           void* user) {
    auto* d = static_cast<Delivery*>(user);
    d->flags.push_back(flags);
    d->rows.push_back(row);
    // More than one row in a call returns an error, which ends the delivery and fails the status
    // check below.
    return count == 1 ? 1 : -13;
  };
  // One row is first and last at once, two rows have no middle, and five have all three kinds.
  for (int32_t height : {1, 2, 5}) {
    TxtLoadOptions options = DefaultOptions();
    RenderSettings settings = Settings(0, 40, height, 0, 0, 0, 0, 96);
    TxtPage* page = nullptr;
    ASSERT_EQ(TxtPage_Create(&page, &settings, nullptr, VK_INVALID_RHANDLE, Fixture("ascii.txt").c_str(), nullptr,
                             1, &options, nullptr, nullptr),
              1);
    // The target is set on the page before the layout runs, which draws that page into the bitmap
    // whose rows are then delivered.
    page->targetPage = 1;
    ASSERT_EQ(TxtPage_Layout(page), 1);
    Delivery d;
    FilterFileInfo info = {};
    EXPECT_EQ(TxtPage_DeliverRows(page, &info, collect, &d), 1);
    TxtPage_Free(page, 1, nullptr, 0);
    ASSERT_EQ(d.rows.size(), (size_t)height);
    for (int32_t y = 0; y < height; ++y) {
      EXPECT_EQ(d.rows[y], y);
      // The values are bits added up: 3 on all rows, 4 more on the first and 8 more on the last. A
      // single row therefore gets 3 + 4 + 8 = 15.
      const uint32_t want = height == 1 ? 15 : y == 0 ? 7 : y == height - 1 ? 11 : 3;
      EXPECT_EQ(d.flags[y], want) << "height " << height << " row " << y;
    }
  }
  // A callback that refuses ends the delivery with its status.
  TxtLoadOptions options = DefaultOptions();
  RenderSettings settings = Settings(0, 40, 10, 0, 0, 0, 0, 96);
  TxtPage* page = nullptr;
  ASSERT_EQ(TxtPage_Create(&page, &settings, nullptr, VK_INVALID_RHANDLE, Fixture("ascii.txt").c_str(), nullptr, 1,
                           &options, nullptr, nullptr),
            1);
  int calls = 0;
  RowCallback refuse = [](FilterFileInfo*, BITMAPHANDLE*, uint8_t*, uint32_t, int32_t, int32_t, void* user) {
    return ++*static_cast<int*>(user) == 3 ? -7 : 1;
  };
  // No layout has run here, so delivery works from the bitmap as creation left it, and without a
  // file information record. The count of 3 shows that no row follows the refusal.
  EXPECT_EQ(TxtPage_DeliverRows(page, nullptr, refuse, &calls), -7);
  EXPECT_EQ(calls, 3);
  TxtPage_Free(page, 1, nullptr, 0);
  EXPECT_EQ(TxtPage_DeliverRows(nullptr, nullptr, refuse, &calls), VK_ERR_NO_BITMAP_DATA);
}

TEST(TxtLayout, AutomaticSizesFollowTheTextAndShrinkPastTwoGigabytes) {
  TxtLoadOptions options = DefaultOptions("Liberation Mono", 10, 1);
  options.AutoSize = kTxtAutoWidth | kTxtAutoHeight;
  options.MinAutoWidth = 1;
  options.MinAutoHeight = 1;
  FilterDataSlot slot = {};
  txt_test::Run small = Layout(Fixture("ascii.txt"), Letter(), options, 0, &slot);
  ASSERT_EQ(small.layoutStatus, 1);
  EXPECT_EQ(small.pages, 1);
  // The widest line, a tab of 8 and "third" (13 characters of 7.8 px).
  EXPECT_GE(small.contentWidth, 104);
  EXPECT_LE(small.contentWidth, 105);
  // 192 pixels are the two margins together, added to the content on both axes.
  EXPECT_EQ(small.pageWidth, 192 + small.contentWidth);
  // The larger of the 96-pixel minimum and the content with its margins. The margins alone exceed
  // 96, so the second value applies unless the content height were negative.
  EXPECT_EQ(small.pageHeight, 96 < 192 + small.contentHeight ? 192 + small.contentHeight : 96);
  // A later context takes the sizes from the table and draws that page.
  std::vector<uint8_t> pixels;
  txt_test::Run drawn = Layout(Fixture("ascii.txt"), Letter(), options, 1, &slot, nullptr, true, &pixels);
  ASSERT_EQ(drawn.layoutStatus, 1);
  EXPECT_EQ(drawn.pageWidth, small.pageWidth);
  EXPECT_EQ(drawn.pageHeight, small.pageHeight);
  EXPECT_EQ(pixels.size() % (size_t)small.pageHeight, 0u);
  EXPECT_FALSE(AllWhite(pixels));
  txt_test::ClearSlot(&slot);

  // 100,000 characters at 100 pt and 300 dpi need 25 million pixels of width.
  TxtLoadOptions big = DefaultOptions("Liberation Mono", 100, 1);
  big.AutoSize = kTxtAutoWidth | kTxtAutoHeight;
  big.MinAutoWidth = 1;
  big.MinAutoHeight = 1;
  txt_test::Run shrunk = Layout(Fixture("long_line.txt"), Letter(300), big, 0);
  ASSERT_EQ(shrunk.layoutStatus, 1);
  // Computed in double because the product could overflow 32-bit integers and wrap to a small
  // value that passes. At the unreduced width a row takes 75 million bytes and the limit would
  // hold just 28 rows, so the height above 1000 demanded below shows that the width really shrank.
  EXPECT_LT((double)shrunk.pageWidth * shrunk.pageHeight * 3, 2147483648.0);
  EXPECT_GT(shrunk.pageWidth, 1000);
  EXPECT_GT(shrunk.pageHeight, 1000);
}

TEST(TxtLayout, HostileSizesAndSettingsEndCleanly) {
  // Compared at the end, so that the refused, stopped and failed calls in between also have to
  // give back what they took.
  const int64_t resources = V_ResourceCount(0);
  const std::string text = Fixture("ascii.txt");
  TxtLoadOptions options = DefaultOptions();
  options.TabSize = 1000000;  // clamped
  txt_test::Run tabs = Layout(Fixture("tabs.txt"), Letter(), options, 0);
  EXPECT_EQ(tabs.layoutStatus, 1);

  TxtLoadOptions huge = DefaultOptions();
  huge.AutoSize = kTxtAutoWidth | kTxtAutoHeight;
  huge.MinAutoWidth = 1e7;
  huge.MinAutoHeight = 1e7;
  const RenderSettings vast = Settings(1, 1e7, 1e7, 1, 1, 1, 1, 96);
  // Counting needs no bitmap, so even this page size succeeds; the next run asks for one and is
  // refused.
  txt_test::Run counted = Layout(text, vast, huge, 0);
  EXPECT_EQ(counted.createStatus, 1);
  EXPECT_EQ(counted.layoutStatus, 1);
  // No bitmap that large is made.
  txt_test::Run refused = Layout(text, vast, DefaultOptions(), 1, nullptr, nullptr, true);
  // The refusal comes from creation, before any layout starts.
  EXPECT_EQ(refused.createStatus, VK_ERR_NO_MEMORY);

  // Neither resolution is usable as given, yet both must still lead to a layout with at least one
  // page.
  for (int32_t dpi : {0, 1000000}) {
    txt_test::Run run = Layout(text, Letter(dpi), DefaultOptions(), 0);
    EXPECT_EQ(run.createStatus, 1) << dpi;
    EXPECT_EQ(run.layoutStatus, 1) << dpi;
    EXPECT_GE(run.pages, 1);
  }

  // A status callback that stops the layout: its status comes back.
  StatusCallbackRecord status = {};
  int calls = 0;
  status.Callback = [](int32_t, void* user) { return ++*static_cast<int*>(user) == 3 ? -21 : 1; };
  status.UserData = &calls;
  txt_test::Run stopped = Layout(Fixture("mono_utf8.txt"), Letter(), DefaultOptions(), 0, nullptr, nullptr, false,
                                 nullptr, &status);
  EXPECT_EQ(stopped.layoutStatus, -21);
  // The callback stopped the layout at its third call, so a higher count would mean that work went
  // on after the refusal.
  EXPECT_EQ(calls, 3);

  TxtPage* page = nullptr;
  EXPECT_EQ(TxtPage_Create(&page, nullptr, nullptr, VK_INVALID_RHANDLE, text.c_str(), nullptr, 0, &options, nullptr,
                           nullptr),
            VK_ERR_INVALID_PARAMETER);
  const RenderSettings letter = Letter();
  EXPECT_EQ(TxtPage_Create(&page, &letter, nullptr, VK_INVALID_RHANDLE, "/nonexistent/file.txt", nullptr, 0,
                           &options, nullptr, nullptr),
            VK_ERR_FILE_OPEN);
  // Both failed creations leave the pointer null, so there is nothing to free.
  EXPECT_EQ(page, nullptr);
  EXPECT_EQ(TxtPage_Layout(nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_ResourceCount(0), resources);
}

}  // namespace

namespace {

TEST(TxtLayout, AMonospacePageLooksLikeCairosDrawingOfTheSameLines) {
  const RenderSettings settings = Letter(96);
  std::vector<uint8_t> pixels;
  txt_test::Run run = Layout(Fixture("mono_utf8.txt"), settings, DefaultOptions("Liberation Mono", 10, 0), 2,
                             nullptr, nullptr, true, &pixels);
  ASSERT_EQ(run.layoutStatus, 1);
  ASSERT_EQ(run.pageWidth, 816);
  ASSERT_EQ(run.pageHeight, 1056);
  // Taken from the buffer itself, since a row may be padded beyond 816 * 3 = 2448 bytes.
  const int32_t stride = (int32_t)(pixels.size() / 1056);
  // The header of a binary grey image: width, height and highest value, followed by one byte a
  // pixel.
  std::string pgm = "P5\n816 1056\n255\n";
  // Offset 1 is the green byte whether the pixels are stored as RGB or BGR, and for black on white
  // text it serves as the grey value.
  for (int32_t y = 0; y < 1056; ++y)
    for (int32_t x = 0; x < 816; ++x) pgm += (char)pixels[(size_t)y * stride + x * 3 + 1];
  txt_test::TempFile file(pgm);
  const std::string cmd = txt_test::Python() + " " + txt_test::SourceDir() + "/make_text_fixtures.py pixels " +
                          txt_test::Fixtures() + " 2 " + file.path;
  FILE* out = popen(cmd.c_str(), "r");
  ASSERT_NE(out, nullptr);
  char buffer[64] = {};
  const bool read = std::fgets(buffer, sizeof buffer, out) != nullptr;
  // The pipe is closed before the result is asserted, so a failed read does not leave it open.
  pclose(out);
  ASSERT_TRUE(read);
  // The script prints a score and 0.9 is enough: two renderers need not agree on each edge pixel.
  EXPECT_GE(std::atof(buffer), 0.9) << buffer;
}

}  // namespace

namespace {

TEST(TxtLayout, StylesReachTheFontAndLayoutStopsAfterTheTarget) {
  TxtLoadOptions options = DefaultOptions("Liberation Serif", 12, 1);
  options.Bold = options.Italic = 1;
  txt_test::SvgPage svg(1000, 1000, 96);
  txt_test::Run run = Layout(Fixture("mono_utf8.txt"), Letter(), options, 1, nullptr, svg.engine);
  ASSERT_EQ(run.layoutStatus, 1);
  void* memory = nullptr;
  uint64_t bytes = 0;
  ASSERT_EQ(V_SvgSaveDocumentMemoryA(svg.tree, nullptr, &memory, &bytes), 1);
  // The XML is copied into a string first, because the memory is given back in the next line.
  const std::string xml(static_cast<const char*>(memory), bytes);
  V_SvgFreeMemory(memory);
  EXPECT_NE(xml.find("font-weight=\"bold\""), std::string::npos);
  EXPECT_NE(xml.find("font-style=\"italic\""), std::string::npos);
  // Page 1 drawn: the table knows where page 2 starts and no further.
  EXPECT_EQ(run.starts.size(), 2u);
}

TEST(TxtLayout, ASmallerRequestedBitmapDrawsThePageScaled) {
  const RenderSettings settings = Letter(96);
  const TxtLoadOptions options = DefaultOptions();
  FilterLoadRecord load = {};
  // Exactly half of the 816 by 1056 pixels that Letter has at 96 dpi, which halves the 96-pixel
  // margins to 48.
  load.PageWidth = 408;
  load.PageHeight = 528;
  TxtPage* page = nullptr;
  ASSERT_EQ(TxtPage_Create(&page, &settings, nullptr, VK_INVALID_RHANDLE, Fixture("mono_utf8.txt").c_str(), nullptr,
                           1, &options, nullptr, &load),
            1);
  EXPECT_EQ(page->scaled, 1);
  EXPECT_EQ(page->bitmap.Width, 408);
  EXPECT_EQ(page->bitmap.Height, 528);
  page->targetPage = 1;
  ASSERT_EQ(TxtPage_Layout(page), 1);
  // Ink inside the scaled margins (48 px), none beyond the scaled text area.
  int64_t inside = 0, outside = 0;
  for (int32_t y = 0; y < 528; ++y)
    for (int32_t x = 0; x < 408; ++x) {
      // Rows are addressed through BytesPerLine because they may be padded. Below 128 counts as
      // ink, so faint edge pixels are left out.
      const bool ink = page->bitmap.Data[(size_t)y * page->bitmap.BytesPerLine + x * 3] < 128;
      if (!ink) continue;
      (x >= 46 && x < 362 && y >= 46 && y < 482 ? inside : outside) += 1;
    }
  EXPECT_GT(inside, 1000);
  EXPECT_EQ(outside, 0);
  TxtPage_Free(page, 1, nullptr, 0);
}

}  // namespace
