// Slide text: fonts, bullets, automatic numbers, date formats, text areas,
// line filling (tabs, splitting, wrap mode 2), anchoring, fields and
// geometry text, on text records made here and drawn into a page whose
// text calls are written down.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <unistd.h>

#include "DrawObjects.h"
#include "DrawText.h"
#include "PptViwer.h"
#include "PptViwerText.h"
#include "RecordingEngine.h"
#include "vkbitmap.h"
#include "vkstatus.h"

namespace {

// A page engine whose text calls are kept with their position and face.
class TextEngine : public RecordingEngine {
 public:
  struct Drawn {
    std::wstring text;
    double x, y;
    std::string face;
  };
  std::vector<Drawn> drawn;
  explicit TextEngine(vkdrw::Engine* e) : RecordingEngine(e) {}
  static std::string Face(vkdrw::Font* f) {
    char b[64] = {};
    if (f) f->GetFamilyName(b, sizeof b);
    return b;
  }
  int32_t DrawStringAtW(const wchar_t* t, int32_t n, vkdrw::Font* f, vkdrw::Brush* b, const vkdrw::PointD* p,
                        vkdrw::StringFormat* fm) override {
    drawn.push_back({std::wstring(t, static_cast<size_t>(n)), p->x, p->y, Face(f)});
    return RecordingEngine::DrawStringAtW(t, n, f, b, p, fm);
  }
  int32_t DrawStringAt(const char* t, int32_t n, vkdrw::Font* f, vkdrw::Brush* b, const vkdrw::PointD* p,
                       vkdrw::StringFormat* fm) override {
    std::wstring w;
    // Each byte goes through uint8_t first, so 0xE9 becomes U+00E9 and not a negative char widened
    // with its sign.
    for (int32_t i = 0; i < n; ++i) w += static_cast<wchar_t>(static_cast<uint8_t>(t[i]));
    drawn.push_back({w, p->x, p->y, Face(f)});
    return RecordingEngine::DrawStringAt(t, n, f, b, p, fm);
  }
};

// A 960 by 720 pixel page at 96 dpi, or 10 by 7.5 inches, with one engine that draws and one that
// measures. p points at the slide beside it and the destructor frees the engines, so a Page is
// passed by reference.
struct Page {
  BITMAPHANDLE bitmap{};
  vkdrw::Engine* raster = nullptr;
  vkdrw::Engine* measure = nullptr;
  TextEngine* engine = nullptr;
  PptPresentation p{};
  PptSlideEntry slide{};
  Page() {
    V_InitBitmap(&bitmap, sizeof bitmap, 960, 720, 24);
    V_AllocateBitmap(&bitmap, VK_MEMORY_CONVENTIONAL);
    V_FillBitmap(&bitmap, 0xFFFFFF);
    V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &raster, &bitmap);
    V_Drw_Create(V_Drw_GetDefaultEngine(), &measure);
    // The recording engine is built on raster, so raster has to exist first and is destroyed after
    // it.
    engine = new TextEngine(raster);
    p.settings.XResolution = p.settings.YResolution = 96;
    p.measureEngine = measure;
    p.currentSlide = &slide;
    p.requestedPage = 1;
    // Each scheme colour takes four bytes. Colour i gets 20 * i in byte 2, so a test can tell
    // which colour was used: colour 6 shows as 120.
    for (int i = 0; i < 8; ++i) slide.colorScheme[4 * i + 2] = uint8_t(20 * i);
    slide.flags[kPptHasColorScheme] = 1;
  }
  ~Page() {
    delete engine;
    V_Drw_Destroy(raster);
    V_Drw_Destroy(measure);
    V_FreeBitmap(&bitmap);
  }
  double Width(const std::wstring& s, const DrawFontDesc& f) const {
    DrawTextSize size{0, 0};
    DrawObjs_MeasureTextW(measure, s.data(), static_cast<int32_t>(s.size()), &f, &size);
    return size.width;
  }
};

// A box in pixels with zero insets, anchored at the top, so that expected positions follow from
// the box and the shape type alone. Tests change single fields of the result before they lay out
// or draw.
PptShapeContext Box(double left, double top, double width, double height, int32_t type = 1) {
  PptShapeContext c;
  PptViwer_InitShapeContext(&c);
  c.left = left, c.top = top, c.width = width, c.height = height;
  c.shapeType = type;
  c.dxTextLeft = c.dxTextRight = c.dyTextTop = c.dyTextBottom = 0;
  c.anchorText = 0;
  c.wrapText = 0;
  return c;
}

// count includes the character that ends the paragraph, and the last paragraph counts one past the
// text: "one\rtwo" takes 4 and 4.
PptParaRun Para(uint32_t count, uint16_t level = 0) {
  PptParaRun r{};
  r.count = count;
  r.indentLevel = level;
  return r;
}

// Sets the present bit, the flag and the state together but no bullet character; such a paragraph
// draws U+2022 unless it is numbered.
PptParaRun Bulleted(uint32_t count, uint16_t level = 0) {
  PptParaRun r = Para(count, level);
  r.format.bulletFlagsPresent = 1;
  r.format.bulletFlags = 1;
  r.format.bulletState = 1;
  return r;
}

// No mask bit is set, so the run keeps the default format, 18 point Arial, which is 24 pixels high
// at 96 dpi.
PptCharRun Chars(uint32_t count) {
  PptCharRun r{};
  r.count = count;
  return r;
}

// Text records built in memory (entries borrow the vectors' data).
struct Records {
  std::vector<PptTextEntry> entries;
  std::vector<std::vector<uint16_t>> texts;
  std::vector<std::vector<uint8_t>> raws;
  std::vector<PptParaRun> paras;
  std::vector<PptCharRun> chars;
  std::vector<PptBulletExtRun> bullets;
  PptTextRecordList list{};
  // The reference returned holds only until the next Add, which may move the vector.
  PptTextEntry& Add(uint16_t type, uint32_t length = 0) {
    entries.push_back(PptTextEntry{});
    entries.back().header.recType = type;
    entries.back().header.recLen = length;
    return entries.back();
  }
  void Header(uint32_t type) {
    raws.push_back(std::vector<uint8_t>(4));
    std::memcpy(raws.back().data(), &type, 4);
    Add(kPptTextHeaderAtom, 4);
  }
  void Text(const std::wstring& s) {
    texts.emplace_back(s.begin(), s.end());
    // The terminator is left out of both lengths: "ab" is stored as three units with recLen 4 and
    // charCount 2.
    texts.back().push_back(0);
    Add(kPptTextCharsAtom, static_cast<uint32_t>(s.size() * 2)).charCount = static_cast<uint32_t>(s.size());
  }
  void Raw(uint16_t type, std::vector<uint8_t> bytes) {
    raws.push_back(std::move(bytes));
    Add(type, static_cast<uint32_t>(raws.back().size()));
  }
  // Adds only the record; paras and chars can be filled before or after, because Done links them.
  void Style() { Add(kPptStyleTextPropAtom); }
  void Prop9() { Add(kPptStyleTextProp9Atom); }
  // Pointers are fixed once everything was added.
  const PptTextRecordList* Done() {
    // The two counters walk texts and raws in step with the entries, so both must be in the order
    // their records were added. Linking waits until now because the vectors may move while they
    // grow; calling Done again picks up runs changed since.
    size_t text = 0, raw = 0;
    for (PptTextEntry& e : entries) {
      if (e.header.recType == kPptTextCharsAtom) e.chars = texts[text++].data();
      if (e.header.recType == kPptStyleTextPropAtom) {
        e.paraRuns = paras.data(), e.paraRunCount = static_cast<uint32_t>(paras.size());
        e.charRuns = chars.data(), e.charRunCount = static_cast<uint32_t>(chars.size());
      }
      if (e.header.recType == kPptStyleTextProp9Atom)
        e.bulletRuns = bullets.data(), e.bulletRunCount = static_cast<uint32_t>(bullets.size());
      // Every type given to Raw has to appear here. One left out would get no data, and the next
      // raw record would take its bytes instead.
      if (e.header.recType == kPptTextHeaderAtom || e.header.recType == 3998 || e.header.recType == 4087 ||
          e.header.recType == 4056 || e.header.recType == 4063 || e.header.recType == 4082)
        e.raw = raws[raw++].data();
    }
    list.entries = entries.data();
    list.count = static_cast<uint32_t>(entries.size());
    return &list;
  }
};

// Copies the value in the host's byte order, so the name holds on a little-endian machine.
std::vector<uint8_t> Le32(uint32_t v) {
  std::vector<uint8_t> b(4);
  std::memcpy(b.data(), &v, 4);
  return b;
}

TEST(PptSlideText, AutomaticNumbersInFull) {
  // Letters repeat instead of carrying: 53 is two full rounds of 26 and one more, so AAA. A start
  // number of 0 gives digits with a full stop even for scheme 0, scheme 16 gives an empty string,
  // and 5000 in Roman falls back to digits.
  const struct {
    uint16_t scheme, start;
    int32_t n;
    const wchar_t* text;
  } kCases[] = {
      {0, 0, 1, L"1."},     {0, 0, 10, L"10."},  {3, 1, 12, L"12."},     {2, 1, 3, L"3)"},      {12, 1, 7, L"(7)"},
      {13, 1, 5, L"5"},     {0, 1, 1, L"a."},    {0, 1, 27, L"aa."},     {1, 1, 26, L"Z."},     {8, 1, 2, L"(b)"},
      {9, 1, 3, L"c)"},     {10, 1, 53, L"(AAA)"}, {11, 1, 4, L"D)"},    {4, 1, 4, L"(iv)"},    {5, 1, 9, L"ix)"},
      {6, 1, 14, L"xiv."},  {7, 1, 1994, L"MCMXCIV."}, {14, 1, 40, L"(XL)"}, {15, 1, 3, L"III)"}, {16, 1, 1, L""},
      {7, 1, 5000, L"5000."}, {3, 1, 1000000, L"1000000."},
  };
  for (const auto& k : kCases) {
    PptBulletExtRun e{};
    e.scheme = k.scheme;
    e.startNumber = k.start;
    wchar_t out[48];
    EXPECT_EQ(PptViwer_FormatAutoNumber(&e, out, 48, k.n), VK_SUCCESS);
    EXPECT_EQ(std::wstring(out), std::wstring(k.text)) << k.scheme << " " << k.n;
  }
  // Letters never run past the buffer.
  PptBulletExtRun e{};
  e.scheme = 0, e.startNumber = 1;
  wchar_t small[8];
  // 1040 is the letter z forty times over, far more than the seven characters and terminator that
  // fit.
  PptViwer_FormatAutoNumber(&e, small, 8, 26 * 40);
  EXPECT_LT(std::wcslen(small), 8u);
}

TEST(PptSlideText, DateFormatTables) {
  // Each row is index, language, special flag and the expected table entry. The flag moves index 2
  // of language 1033 from entry 2 to entry 8, and an index of 255 falls back to entry 0.
  const struct {
    int32_t index, lang, special, table;
  } kCases[] = {{2, 1033, 1, 8}, {2, 1033, 0, 2}, {0, 1041, 1, 4}, {12, 2052, 1, 0}, {5, 1114, 1, 5},
                {255, 1033, 1, 0}, {255, 0, 0, 0}, {3, 0, 1, 0}, {3, 65535, 1, 0}, {9, 3076, 1, 0}};
  for (const auto& k : kCases)
    EXPECT_EQ(PptViwer_DateFormatIndex(k.index, k.lang, k.special), k.table) << k.index << " " << k.lang;
  EXPECT_STREQ(PptViwer_DateFormat(PptViwer_DateFormatIndex(2, 1033, 1)), "%e %B %Y");
  EXPECT_STREQ(PptViwer_DateFormat(PptViwer_DateFormatIndex(2, 1033, 0)), "%B %e, %Y");
}

// The English formats 0-12 give what date(1) gives for the same format at
// one fixed instant.
TEST(PptSlideText, EnglishDateFormatsAgainstDate) {
  if (std::system("command -v date >/dev/null 2>&1") != 0) GTEST_SKIP() << "no date";
  const std::time_t instant = 1767225600 + 13 * 3600 + 7 * 60 + 9;  // 2026-01-01 13:07:09 UTC
  for (int32_t i = 0; i <= 12; ++i) {
    const char* format = PptViwer_DateFormat(PptViwer_DateFormatIndex(i, 1033, 1));
    // LC_ALL=C keeps the month and day names English. Both sides use the machine's own time zone,
    // so the hour may differ from 13 but must agree.
    const std::string command = "LC_ALL=C date -d @" + std::to_string(instant) + " +'" + format + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[128] = {};
    if (!std::fgets(line, sizeof line, pipe)) line[0] = 0;
    pclose(pipe);
    std::string theirs = line;
    if (!theirs.empty() && theirs.back() == '\n') theirs.pop_back();
    std::tm local{};
    localtime_r(&instant, &local);
    char buffer[100];
    const std::string ours(buffer, std::strftime(buffer, sizeof buffer, format, &local));
    EXPECT_EQ(ours, theirs) << i << " " << format;
  }
}

TEST(PptSlideText, RunFontsSizesAndFaces) {
  Page page;
  PptCharFormat cf{};
  DrawFontDesc f;
  PptViwer_RunFont(&page.p, &cf, 0, &f);
  EXPECT_STREQ(f.faceName, "Arial");  // no collection at all
  EXPECT_DOUBLE_EQ(f.height, 24.0);   // 18 points at 96 dpi
  EXPECT_EQ(f.logHeight, -24);
  // Bits 16 and 17 make the font reference and the size count, the low three bits the style flags.
  // Style 3 is bold and italic, and 36 points are 36 * 96 / 72 = 48 pixels.
  cf.masks = (1u << 16) | (1u << 17) | 0x7;
  cf.fontRef = 65535;
  cf.fontSize = 36;
  cf.fontStyle = 3;
  PptViwer_RunFont(&page.p, &cf, 0, &f);
  EXPECT_STREQ(f.faceName, "Arial");  // beyond the collection
  EXPECT_EQ(f.logHeight, -48);
  EXPECT_EQ(f.weight, 700);
  EXPECT_EQ(f.italic, 1);
  // A collection of two faces: one the engine has, one it has not.
  PptFontEntry fonts[2]{};
  const char16_t* names[2] = {u"Liberation Serif", u"No Such Face Anywhere"};
  // Copies the UTF-16 units without a terminator; the entries start as zeros, so the name ends by
  // itself.
  for (int i = 0; i < 2; ++i)
    for (int k = 0; names[i][k]; ++k) std::memcpy(fonts[i].atom + 2 * k, &names[i][k], 2);
  page.p.fonts = fonts;
  page.p.fontCount = 2;
  cf.fontRef = 0;
  PptViwer_RunFont(&page.p, &cf, 0, &f);
  EXPECT_STREQ(f.faceName, "Liberation Serif");
  cf.fontRef = 1;
  PptViwer_RunFont(&page.p, &cf, 0, &f);
  EXPECT_STREQ(f.faceName, "Droid Sans Fallback Full H");
  // The East Asian reference wins only for East Asian text.
  cf.masks |= 1u << 21;
  cf.fontRef = 0;
  // Points at the missing face, so taking this reference by mistake would show up as the fallback
  // name.
  cf.oldEAFontRef = 1;
  PptViwer_RunFont(&page.p, &cf, 0, &f);
  EXPECT_STREQ(f.faceName, "Liberation Serif");
  // The fallback face is Debian's wide-coverage one, not the default face.
  char resolved[64] = {};
  DrawFontDesc fallback = f;
  std::snprintf(fallback.faceName, sizeof fallback.faceName, "%s", "Droid Sans Fallback Full H");
  DrawObjs_GetResolvedFaceName(page.measure, &fallback, resolved, sizeof resolved);
  if (std::system("fc-list | grep -q 'Droid Sans Fallback'") == 0) {
    EXPECT_STREQ(resolved, "Droid Sans Fallback");
  }
  PptViwer_FontByIndex(&page.p, 1, &f);
  EXPECT_STREQ(f.faceName, "No Such Face Anywhere");  // no fallback check by index
  PptViwer_FontByIndex(&page.p, 7, &f);
  EXPECT_STREQ(f.faceName, "Arial");
  // fonts is destroyed before page, so the page must not keep pointing at it.
  page.p.fonts = nullptr;
  page.p.fontCount = 0;
}

TEST(PptSlideText, GeometryTextFonts) {
  DrawFontDesc f;
  // The size is 16.16 fixed point: 0x240000 is 36 points. The height is twice the points, 72, and
  // does not depend on a page's resolution, as no page is passed.
  PptViwer_GeometryTextFont(0x240000, "Liberation Sans", &f);
  EXPECT_DOUBLE_EQ(f.height, 72.0);
  EXPECT_EQ(f.logHeight, -72);
  // The face name keeps 31 characters and a terminator, so 40 are cut to 31.
  const std::string forty(40, 'F');
  PptViwer_GeometryTextFont(0x120000, forty.c_str(), &f);
  EXPECT_EQ(std::string(f.faceName), std::string(31, 'F'));
  PptViwer_GeometryTextFont(0x00018000, "", &f);  // 1.5 points
  EXPECT_DOUBLE_EQ(f.height, 3.0);
  EXPECT_STREQ(f.faceName, "");
}

TEST(PptSlideText, TextAreaByShapeType) {
  Page page;
  // The box runs from 100 to 400 and is 100 high. Type 3 starts a sixth of the width in, type 4
  // keeps the middle half, and type 16 loses a quarter of the height, 25, on the right. Type 2 has
  // a radius of 16.67, of which 0.293 is 4.88 pixels a side.
  const struct {
    int32_t type;
    double left, right;
  } kCases[] = {{1, 100, 400}, {3, 150, 150 + 0.66667 * 300}, {4, 175, 325}, {56, 175, 325},
                {5, 175, 325}, {6, 137.5, 287.5}, {16, 100, 400 - 25},
                // clear of the corners: a sixth of the shorter side's radius, (1 - sqrt(1/2)) of it
                {2, 100 + 100 / 6.0 * (1 - std::sqrt(0.5)), 400 - 100 / 6.0 * (1 - std::sqrt(0.5))}};
  for (const auto& k : kCases) {
    PptShapeContext c = Box(100, 50, 300, 100, k.type);
    double left = 0, right = 0;
    PptViwer_TextArea(&page.p, &c, &left, &right);
    EXPECT_NEAR(left, k.left, 1e-6) << k.type;
    EXPECT_NEAR(right, k.right, 1e-6) << k.type;
    PptViwer_ReleaseShapeContext(&c);
  }
}

// Lays a text of one paragraph and one character run out in a box.
PptTextLines Lay(Page& page, const PptShapeContext& c, const std::wstring& text, PptParaRun para,
                 std::vector<PptParaRun> paras = {}, std::vector<PptCharRun> chars = {}) {
  // para counts only when no list of paragraphs is given. The default character run covers the
  // text and the one place past it.
  if (paras.empty()) paras.push_back(para);
  if (chars.empty()) chars.push_back(Chars(static_cast<uint32_t>(text.size() + 1)));
  PptTextLines lines;
  EXPECT_EQ(PptViwer_LayoutText(&page.p, page.measure, &c, text, paras.data(), static_cast<uint32_t>(paras.size()),
                                chars.data(), static_cast<uint32_t>(chars.size()), &lines, nullptr, nullptr),
            VK_SUCCESS);
  return lines;
}

TEST(PptSlideText, TabsEvery150PixelsAndStops) {
  Page page;
  PptShapeContext c = Box(0, 0, 900, 200);
  // Six characters and the end make 7. The first tab fills up from the end of "ab" to 150, the
  // second from the end of "c" to 300.
  PptTextLines lines = Lay(page, c, L"ab\tc\td", Para(7));
  ASSERT_EQ(lines.lines.size(), 1u);
  std::vector<double> tabs;
  for (const PptTextRun& r : lines.lines[0].runs)
    if (r.isTab) tabs.push_back(r.width);
  ASSERT_EQ(tabs.size(), 2u);
  DrawFontDesc f;
  PptCharFormat none{};
  PptViwer_RunFont(&page.p, &none, 0, &f);
  EXPECT_NEAR(tabs[0], 150 - page.Width(L"ab", f), 0.5);
  EXPECT_NEAR(tabs[1], 150 - page.Width(L"c", f), 0.5);  // the next multiple: 300
  // A stop at 1 inch (96 px) and a right stop at 3 inches: the text after the
  // right tab ends at its stop.
  PptTabStop stops[2] = {{576, 0}, {1728, 2}};
  // Tab positions are in master units, 576 to the inch: 1728 is 3 inches or 288 pixels. The stops
  // live in this function, so the run is marked as borrowing them.
  PptParaRun para = Para(7);
  para.format.tabs = stops;
  para.format.tabCount = 2;
  para.format.tabsBorrowed = 1;
  lines = Lay(page, c, L"ab\tc\td", para);
  ASSERT_EQ(lines.lines.size(), 1u);
  tabs.clear();
  for (const PptTextRun& r : lines.lines[0].runs)
    if (r.isTab) tabs.push_back(r.width);
  ASSERT_EQ(tabs.size(), 2u);
  EXPECT_NEAR(tabs[0], 96 - page.Width(L"ab", f), 0.5);
  // The start of "c", its width, the tab and "d" must add up to the stop at 288; the tab gives way
  // to the text that follows it.
  EXPECT_NEAR(96 + page.Width(L"c", f) + tabs[1] + page.Width(L"d", f), 288, 0.5);
  PptViwer_ReleaseShapeContext(&c);
}

TEST(PptSlideText, WordsWrapSplitAndStayWithWrapModeNone) {
  Page page;
  PptShapeContext c = Box(0, 0, 120, 400);
  PptTextLines lines = Lay(page, c, L"alpha beta gamma delta", Para(23));
  ASSERT_GE(lines.lines.size(), 2u);
  for (const PptTextLine& l : lines.lines) EXPECT_LE(l.width, 120 + 12);  // trailing spaces may hang
  // A word wider than the area is split, at least one character a line.
  PptShapeContext narrow = Box(0, 0, 40, 400);
  lines = Lay(page, narrow, L"WWWWWWWWWW", Para(11));
  ASSERT_GE(lines.lines.size(), 3u);
  std::wstring joined;
  for (const PptTextLine& l : lines.lines)
    for (const PptTextRun& r : l.runs) joined += r.text;
  EXPECT_EQ(joined, L"WWWWWWWWWW");
  PptShapeContext tiny = Box(0, 0, 2, 400);
  // No character fits into 2 pixels, yet each line must take one, or the layout could not move on.
  lines = Lay(page, tiny, L"abc", Para(4));
  EXPECT_EQ(lines.lines.size(), 3u);  // one character each
  // Wrap mode 2: one line however long; breaks only at 10, 11 and 13.
  c.wrapText = 2;
  lines = Lay(page, c, L"alpha beta gamma delta", Para(23));
  EXPECT_EQ(lines.lines.size(), 1u);
  lines = Lay(page, c, L"alpha beta\vgamma delta", Para(23));
  EXPECT_EQ(lines.lines.size(), 2u);
  PptViwer_ReleaseShapeContext(&c);
  PptViwer_ReleaseShapeContext(&narrow);
  PptViwer_ReleaseShapeContext(&tiny);
}

TEST(PptSlideText, LineHeightsAndAnchors) {
  Page page;
  PptShapeContext c = Box(10, 20, 400, 300);
  PptParaRun para = Para(4);
  PptTextLines lines = Lay(page, c, L"one\rtwo", Para(4), {Para(4), Para(4)});
  ASSERT_EQ(lines.lines.size(), 2u);
  EXPECT_EQ(PptViwer_LinesHeight(&page.p, &lines, 2), static_cast<int32_t>(24 * 1.2));
  // Fractions of a pixel are kept while summing: a whole pixel taken after
  // every line would put ten lines 8 pixels too high.
  EXPECT_EQ(PptViwer_TextHeight(&page.p, &lines), static_cast<int32_t>(2 * 24 * 1.2));
  PptTextLines ten = Lay(page, c, L"1\r2\r3\r4\r5\r6\r7\r8\r9\r0", Para(20));
  ASSERT_EQ(ten.lines.size(), 10u);
  EXPECT_EQ(PptViwer_LinesHeight(&page.p, &ten, 10), static_cast<int32_t>(9 * 24 * 1.2));
  // 20 points are 26.67 pixels at 96 dpi: lines are 1.2 of that, not of 27.
  PptCharRun twenty = Chars(20);
  twenty.format.masks = 1u << 17;
  twenty.format.fontSize = 20;
  ten = Lay(page, c, L"1\r2\r3\r4\r5\r6\r7\r8\r9\r0", Para(20), {}, {twenty});
  ASSERT_EQ(ten.lines.size(), 10u);
  EXPECT_EQ(ten.lines[0].maxHeight, -27);
  EXPECT_NEAR(PptViwer_LinesHeight(&page.p, &ten, 10), 9 * (96 * 20 / 72.0) * 1.2, 1);  // 288, not 291
  // A paragraph's spacing sets the step from the line above to its own
  // lines, its first line included.
  PptParaRun wide = Para(4);
  // Bit 12 makes lineSpacing count; a positive value is a percentage, so the step is 1.5 * 28.8 =
  // 43.2, cut to 43.
  wide.format.masks |= 1u << 12;
  wide.format.lineSpacing = 150;
  lines = Lay(page, c, L"one\rtwo", Para(4), {Para(4), wide});
  EXPECT_EQ(PptViwer_LinesHeight(&page.p, &lines, 2), static_cast<int32_t>(1.5 * 24 * 1.2));
  lines = Lay(page, c, L"one\rtwo", Para(4), {wide, Para(4)});
  EXPECT_EQ(PptViwer_LinesHeight(&page.p, &lines, 2), static_cast<int32_t>(24 * 1.2));
  lines = Lay(page, c, L"one\rtwo", Para(4), {Para(4), Para(4)});
  const int32_t h = PptViwer_TextHeight(&page.p, &lines);
  double x = 0, y = 0;
  PptViwer_LineOrigin(&page.p, &c, &lines, 1, &x, &y);
  EXPECT_DOUBLE_EQ(y, 20);
  // The text is 57 high, so the bottom anchor puts its top at 20 + 300 - 57 = 263.
  c.anchorText = 2;  // bottom
  PptViwer_LineOrigin(&page.p, &c, &lines, 1, &x, &y);
  EXPECT_DOUBLE_EQ(y, 20 + 300 - h);
  c.anchorText = 1;  // middle, its top a whole pixel
  // The fraction makes the cut visible: 20.7 + 243 / 2 = 142.2 becomes 142.
  c.top = 20.7;
  PptViwer_LineOrigin(&page.p, &c, &lines, 1, &x, &y);
  EXPECT_DOUBLE_EQ(y, std::trunc(20.7 + (300 - h) / 2.0));
  // Exact spacing (negative, master units) and space before of 576 units.
  para = Para(4);
  // Negative values are lengths in master units, so -576 is one inch or 96 pixels. The step is the
  // line's 96 plus the 96 before the paragraph.
  para.format.masks |= (1u << 12) | (1u << 13);
  para.format.lineSpacing = -576;
  para.format.spaceBefore = -576;
  lines = Lay(page, c, L"one\rtwo", para, {para, para});
  EXPECT_EQ(PptViwer_LinesHeight(&page.p, &lines, 2), 96 + 96);
  // A lineSpacing of -32768 stays a bounded height.
  para.format.lineSpacing = -32768;
  lines = Lay(page, c, L"one\rtwo", para, {para, para});
  EXPECT_GT(PptViwer_TextHeight(&page.p, &lines), 0);
  PptViwer_ReleaseShapeContext(&c);
}

// Text in an ellipse, a diamond or a rounded rectangle starts in the shape
// type's text area, where its lines were broken, not at the shape's left
// edge; a rounded rectangle's also keeps below its top corners.
TEST(PptSlideText, TextInShapesStartsInTheirTextArea) {
  Page page;
  // A sixth of the shorter side, 200, is a radius of 33.33; 0.293 of that, 9.76 pixels, keeps the
  // text clear of the arc. Text moves in by all of it but down by a whole 9.
  const double corner = 200 / 6.0 * (1 - std::sqrt(0.5));
  const struct {
    int32_t type;
    double left, width, down;
  } kCases[] = {{3, 100, 0.66667 * 600, 0}, {4, 150, 300, 0}, {1, 0, 600, 0},
                {2, corner, 600 - 2 * corner, std::trunc(corner)}};
  for (const auto& k : kCases) {
    PptShapeContext c = Box(0, 0, 600, 200, k.type);
    PptParaRun para = Para(4);
    PptTextLines lines = Lay(page, c, L"abc", para);
    ASSERT_EQ(lines.lines.size(), 1u);
    double x = 0, y = 0;
    PptViwer_LineOrigin(&page.p, &c, &lines, 1, &x, &y);
    EXPECT_NEAR(x, k.left, 1e-6) << k.type;
    EXPECT_NEAR(y, k.down, 1e-6) << k.type;
    // The same text centred, with bit 11 making the alignment count. The free width is rounded up
    // to a whole pixel before it is halved.
    para.format.masks |= 1u << 11;
    para.format.textAlignment = 1;
    lines = Lay(page, c, L"abc", para);
    PptViwer_LineOrigin(&page.p, &c, &lines, 1, &x, &y);
    EXPECT_NEAR(x, k.left + std::ceil(k.width - lines.lines[0].width) / 2, 1e-6) << k.type;
    PptViwer_ReleaseShapeContext(&c);
  }
}

TEST(PptSlideText, CentredFirstLineIndentMovesLeft) {
  Page page;
  PptShapeContext c = Box(0, 0, 600, 200);
  PptParaRun para = Para(4);
  // Bit 10 makes the indent count. 576 units are 96 pixels, taken off the centred position rather
  // than added to it.
  para.format.masks |= (1u << 11) | (1u << 10);
  para.format.textAlignment = 1;
  para.format.indent = 576;
  PptTextLines lines = Lay(page, c, L"abc", para);
  ASSERT_EQ(lines.lines.size(), 1u);
  double x = 0, y = 0;
  PptViwer_LineOrigin(&page.p, &c, &lines, 1, &x, &y);
  EXPECT_DOUBLE_EQ(x, std::ceil(600 - lines.lines[0].width) / 2 - 96);
  PptViwer_ReleaseShapeContext(&c);
}

// Draws records in a box and returns what was drawn.
std::vector<TextEngine::Drawn> Draw(Page& page, Records& r, PptShapeContext c, int32_t* status = nullptr) {
  // Forgets earlier draws, so one page can serve several. c is a copy that is released here, not
  // by the caller, and Done links the records afresh on each call.
  page.engine->drawn.clear();
  const int32_t s = PptViwer_DrawShapeText(&page.p, page.engine, &c, r.Done(), 0);
  if (status) *status = s;
  PptViwer_ReleaseShapeContext(&c);
  return page.engine->drawn;
}

TEST(PptSlideText, TwoCharacterBulletDrawsNothing) {
  Page page;
  Records r;
  r.Header(1);
  r.Text(L"a");
  // The count of 2 is the letter and its end. With a bullet on so short a text neither is drawn,
  // and the status is still success.
  r.paras = {Bulleted(2)};
  r.chars = {Chars(2)};
  r.Style();
  int32_t status = 0;
  EXPECT_TRUE(Draw(page, r, Box(0, 0, 400, 100), &status).empty());
  EXPECT_EQ(status, VK_SUCCESS);
}

TEST(PptSlideText, NumbersAcrossLevelsStartsAndEmptyLines) {
  Page page;
  Records r;
  r.Header(1);
  // Levels 0, 1, 1, an empty paragraph at level 0, then level 0.
  const std::wstring text = L"a\rb\rc\r\rd";
  r.Text(text);
  // The counts add up to 9, the eight characters and the end. The empty paragraph draws no number
  // and uses none up, and the level 1 list in between does not disturb level 0, so the last number
  // is 2.
  r.paras = {Bulleted(2, 0), Bulleted(2, 1), Bulleted(2, 1), Bulleted(1, 0), Bulleted(2, 0)};
  r.chars = {Chars(static_cast<uint32_t>(text.size() + 1))};
  PptBulletExtRun scheme{};
  scheme.pf9Masks = (1u << 25) | (1u << 24);
  scheme.fBulletHasAutoNumber = 1;
  scheme.scheme = 3;
  scheme.startNumber = 1;
  r.bullets = {scheme};
  r.Style();
  r.Prop9();
  std::vector<std::wstring> numbers;
  for (const auto& d : Draw(page, r, Box(0, 0, 400, 300)))
    if (!d.text.empty() && d.text.back() == L'.') numbers.push_back(d.text);
  EXPECT_EQ(numbers, (std::vector<std::wstring>{L"1.", L"1.", L"2.", L"2."}));
  // A list numbered from 3.
  Records s;
  s.Header(1);
  s.Text(L"a\rb");
  s.paras = {Bulleted(2), Bulleted(2)};
  s.chars = {Chars(4)};
  scheme.startNumber = 3;
  s.bullets = {scheme};
  s.Style();
  s.Prop9();
  numbers.clear();
  for (const auto& d : Draw(page, s, Box(0, 0, 400, 300)))
    if (!d.text.empty() && d.text.back() == L'.') numbers.push_back(d.text);
  EXPECT_EQ(numbers, (std::vector<std::wstring>{L"3.", L"4."}));
}

// How far the baseline lies below the top of a line in this font, or 0 if no font can be made. The
// font is made for this one question and disposed of again.
double Ascent(vkdrw::Engine* m, const DrawFontDesc& f) {
  vkdrw::Font* font = DrawObjs_CreateFont(m, f);
  if (!font) return 0;
  const double a = font->GetMetrics(m, 0).ascent;
  m->DisposeObject(font);
  return a;
}

// The lines drawn sit at the origins PptViwer_LineOrigin gives them, with
// spacing, space before and after and an empty line among them, and at
// every anchor.
TEST(PptSlideText, DrawnLinesSitAtTheirOrigins) {
  Page page;
  const std::wstring text = L"one\rtwo two\r\rthree\rfour";
  PptParaRun wide = Para(8), spaced = Para(6);
  wide.format.masks |= 1u << 12;
  wide.format.lineSpacing = 150;
  spaced.format.masks |= (1u << 13) | (1u << 14);
  // -100 is a length, 100 master units or 16.67 pixels, while 50 is a percentage, so one paragraph
  // mixes both kinds.
  spaced.format.spaceBefore = -100, spaced.format.spaceAfter = 50;
  const std::vector<PptParaRun> paras = {Para(4), wide, Para(1), spaced, Para(5)};
  for (const int32_t anchor : {0, 1, 2}) {
    Records r;
    r.Header(4);
    r.Text(text);
    r.paras = paras;
    r.chars = {Chars(static_cast<uint32_t>(text.size() + 1))};
    r.Style();
    PptShapeContext c = Box(10, 20, 400, 300);
    c.anchorText = anchor;
    const auto drawn = Draw(page, r, c);
    PptShapeContext again = Box(10, 20, 400, 300);
    again.anchorText = anchor;
    PptTextLines lines = Lay(page, again, text, Para(4), paras);
    std::vector<double> origins;
    for (size_t n = 0; n < lines.lines.size(); ++n) {
      bool any = false;
      // The empty third paragraph has no text run and so no drawn string to compare: five lines
      // give four origins.
      for (const PptTextRun& run : lines.lines[n].runs) any |= !run.isTab && !run.isBullet && !run.text.empty();
      if (!any) continue;
      double x = 0, y = 0;
      PptViwer_LineOrigin(&page.p, &again, &lines, static_cast<int32_t>(n + 1), &x, &y);
      origins.push_back(y);
    }
    ASSERT_EQ(origins.size(), 4u);
    std::vector<double> tops;  // a line's runs are drawn one by one
    // Neighbouring strings with the same y belong to one line and count once. The comparison is
    // exact, so drawing and PptViwer_LineOrigin have to reach the very same doubles.
    for (const auto& d : drawn)
      if (tops.empty() || tops.back() != d.y) tops.push_back(d.y);
    EXPECT_EQ(tops, origins) << anchor;
    PptViwer_ReleaseShapeContext(&again);
  }
}

// A number takes the bullet's size in the text's face, and sits on the
// text's baseline; a bullet character is centred on the line.
TEST(PptSlideText, NumbersAtTheBulletSizeShareTheBaseline) {
  Page page;
  for (const bool numbered : {true, false}) {
    Records r;
    r.Header(1);
    r.Text(L"Item");
    PptParaRun para = Bulleted(5);
    para.format.bulletSizeValid = 1;
    // 50 percent of the text's 24 pixels is 12. A number is lowered by the difference of the two
    // ascents so that the baselines meet, a bullet by (24 - 12) / 2 = 6.
    para.format.bulletSize = 50;
    r.paras = {para};
    r.chars = {Chars(5)};
    PptBulletExtRun scheme{};
    scheme.pf9Masks = (1u << 25) | (1u << 24);
    scheme.fBulletHasAutoNumber = numbered ? 1 : 0;
    scheme.scheme = 3;
    scheme.startNumber = 1;
    r.bullets = {scheme};
    r.Style();
    r.Prop9();
    const auto drawn = Draw(page, r, Box(0, 0, 400, 300));
    ASSERT_EQ(drawn.size(), 2u) << numbered;
    EXPECT_EQ(drawn[0].text, numbered ? L"1." : L"\x2022");
    EXPECT_EQ(drawn[1].text, L"Item");
    EXPECT_DOUBLE_EQ(drawn[1].y, 0);
    DrawFontDesc text, half;
    PptCharFormat none{};
    PptViwer_RunFont(&page.p, &none, 0, &text);
    half = text;
    half.height = 12, half.logHeight = -12;
    if (numbered)
      EXPECT_DOUBLE_EQ(drawn[0].y, Ascent(page.measure, text) - Ascent(page.measure, half));
    else
      EXPECT_DOUBLE_EQ(drawn[0].y, (24 - 12) / 2.0);
  }
}

TEST(PptSlideText, SymbolFacesMapBothWays) {
  Page page;
  // A Wingdings run: 'l' is stored as U+F06C.
  PptFontEntry fonts[1]{};
  const char16_t* name = u"Wingdings";
  for (int k = 0; name[k]; ++k) std::memcpy(fonts[0].atom + 2 * k, &name[k], 2);
  page.p.fonts = fonts;
  page.p.fontCount = 1;
  PptCharRun chr = Chars(2);
  chr.format.masks = 1u << 16;
  chr.format.fontRef = 0;
  PptShapeContext c = Box(0, 0, 400, 100);
  PptTextLines lines = Lay(page, c, L"l", Para(2), {}, {chr});
  ASSERT_EQ(lines.lines.size(), 1u);
  EXPECT_EQ(lines.lines[0].runs.back().text, std::wstring(1, wchar_t(0xF06C)));
  // Clears the font list, both because fonts is local and because the next part needs an ordinary
  // face.
  page.p.fonts = nullptr;
  page.p.fontCount = 0;
  // In an ordinary face, U+F06C is drawn as 'l' of Wingdings.
  Records r;
  r.Header(4);
  r.Text(std::wstring(L"x") + wchar_t(0xF06C));
  r.paras = {Para(3)};
  r.chars = {Chars(3)};
  r.Style();
  const auto drawn = Draw(page, r, Box(0, 0, 400, 100));
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].text, L"x");
  EXPECT_EQ(drawn[1].text, L"l");
  EXPECT_GT(drawn[1].x, drawn[0].x);
  PptViwer_ReleaseShapeContext(&c);
}

TEST(PptSlideText, SlideNumberAndDateFields) {
  Page page;
  page.p.requestedPage = 12;
  Records r;
  r.Header(4);
  r.Text(L"*");
  r.paras = {Para(2)};
  r.chars = {Chars(2)};
  r.Style();
  // This record marks the "*" as a slide number, which drawing replaces by requestedPage, 12. The
  // result starts 30 pixels left of the box.
  r.Raw(4056, Le32(0));
  const auto drawn = Draw(page, r, Box(100, 0, 400, 100));
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].text, L"12");
  EXPECT_DOUBLE_EQ(drawn[0].x, 100 - 30);
  // On the master the field is not filled in.
  page.p.drawingMaster = 1;
  const auto master = Draw(page, r, Box(100, 0, 400, 100));
  ASSERT_EQ(master.size(), 1u);
  EXPECT_EQ(master[0].text, L"*");
  page.p.drawingMaster = 0;
  // A date field shows one space and today's date in the English format 0.
  Records d;
  d.Header(4);
  d.Text(L"stored");
  d.paras = {Para(7)};
  d.chars = {Chars(7)};
  d.Style();
  // Byte 4 of the eight holds the format index.
  std::vector<uint8_t> atom(8, 0);
  atom[4] = 0;
  d.Raw(4087, atom);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char expected[100];
  std::strftime(expected, sizeof expected, "%m/%d/%Y", &local);
  const auto dated = Draw(page, d, Box(0, 0, 400, 100));
  ASSERT_EQ(dated.size(), 1u);
  std::wstring want = L" ";
  for (const char* q = expected; *q; ++q) want += wchar_t(*q);
  EXPECT_EQ(dated[0].text, want);
  // A format index of 255 shows the first format, not garbage.
  atom[4] = 255;
  Records e;
  e.Header(4);
  e.Text(L"x");
  e.paras = {Para(2)};
  e.chars = {Chars(2)};
  e.Style();
  e.Raw(4087, atom);
  ASSERT_EQ(Draw(page, e, Box(0, 0, 400, 100)).size(), 1u);
}

// Date fields at one fixed instant: the test runs itself again under
// faketime (clock stopped, TZ UTC), where every English format 0-12 drawn
// must be what strftime writes of that instant.
TEST(PptSlideText, DateFieldsAtAFixedInstantUnderFaketime) {
  const std::time_t instant = 1767272829;  // 2026-01-01 13:07:09 UTC
  // The variable tells the child from the parent. The parent starts its own program with only this
  // test, waits, and judges by the exit status; without the variable the child would start itself
  // again and again.
  if (!std::getenv("VK_PPT_FAKETIME_CHILD")) {
    if (std::system("command -v faketime >/dev/null 2>&1") != 0) GTEST_SKIP() << "no faketime";
    // faketime works by preloading a library, which the address sanitizer's runtime objects to
    // unless its link order check is off. Options already set are kept in front.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // The parent's pid is written out because /proc/self would name whichever process reads it,
    // not this test program.
    const std::string command =
        "VK_PPT_FAKETIME_CHILD=1 TZ=UTC ASAN_OPTIONS='" + std::string(asan ? asan : "") +
        ":verify_asan_link_order=0' faketime -f '2026-01-01 13:07:09' /proc/" + std::to_string(getpid()) +
        "/exe --gtest_filter=PptSlideText.DateFieldsAtAFixedInstantUnderFaketime >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return;
  }
  ASSERT_EQ(std::time(nullptr), instant);  // the clock faketime stopped
  Page page;
  std::tm utc{};
  // The child runs with TZ set to UTC, so gmtime_r gives the same fields as local time does there.
  gmtime_r(&instant, &utc);
  for (uint8_t index = 0; index <= 12; ++index) {
    Records d;
    d.Header(4);
    d.Text(L"stored");
    d.paras = {Para(7)};
    d.chars = {Chars(7)};
    d.Style();
    std::vector<uint8_t> atom(8, 0);
    atom[4] = index;
    d.Raw(4087, atom);
    char expected[100];
    std::strftime(expected, sizeof expected, PptViwer_DateFormat(PptViwer_DateFormatIndex(index, 0, 0)), &utc);
    std::wstring want = L" ";
    for (const char* q = expected; *q; ++q) want += wchar_t(*q);
    const auto drawn = Draw(page, d, Box(0, 0, 400, 100));
    ASSERT_EQ(drawn.size(), 1u) << int(index);
    EXPECT_EQ(drawn[0].text, want) << int(index);
  }
}

TEST(PptSlideText, OutlineReferencesAreFollowedOnce) {
  Page page;
  // The slide list's only text block holds just a reference to itself.
  Records slide;
  slide.Header(1);
  slide.Raw(3998, Le32(0));
  // The list is copied but its entries still belong to slide, which has to stay alive while the
  // page draws from it.
  page.p.slideList = *slide.Done();
  Records shape;
  // Reference 0 names the first text block of the slide list. That block leads back to itself, so
  // following references without a limit would never end.
  shape.Raw(3998, Le32(0));
  int32_t status = 0;
  EXPECT_TRUE(Draw(page, shape, Box(0, 0, 400, 100), &status).empty());
  EXPECT_EQ(status, VK_SUCCESS);
  // Out of range: nothing drawn.
  Records far;
  far.Raw(3998, Le32(0x7FFFFFFF));
  EXPECT_TRUE(Draw(page, far, Box(0, 0, 400, 100), &status).empty());
  EXPECT_EQ(status, VK_SUCCESS);
  // A reference to a block with text draws that text.
  Records withText;
  withText.Header(1);
  withText.Text(L"Outline words");
  page.p.slideList = *withText.Done();
  Records ref;
  ref.Raw(3998, Le32(0));
  const auto followed = Draw(page, ref, Box(0, 0, 400, 100), &status);
  ASSERT_FALSE(followed.empty());
  EXPECT_EQ(followed[0].text, L"Outline words");
  // withText is destroyed before page, so the page lets go of its entries first.
  page.p.slideList = PptTextRecordList{};
}

TEST(PptSlideText, HyperlinkRangesSplitTheirRun) {
  Page page;
  std::vector<PptCharRun> runs = {Chars(10)};
  // The range runs from 2 up to but not including 5, so the ten characters split into 2, 3 and 5.
  // Action 4 marks a hyperlink.
  PptViwer_ApplyHyperlinkRuns(&page.p, &runs, {{2, 5}}, {4});
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].count, 2u);
  EXPECT_EQ(runs[1].count, 3u);
  EXPECT_EQ(runs[2].count, 5u);
  EXPECT_EQ(runs[1].format.color[3], 0xFE);
  EXPECT_TRUE(runs[1].format.fontStyle & 4);
  EXPECT_EQ(runs[1].format.color[2], 120);  // the scheme's sixth colour
  // A range over two runs, and an action other than a hyperlink, change nothing.
  std::vector<PptCharRun> two = {Chars(3), Chars(3)};
  // Range {2, 5} crosses the border between the runs at 3, and {0, 1} lies within the first run
  // but has action 3.
  PptViwer_ApplyHyperlinkRuns(&page.p, &two, {{2, 5}, {0, 1}}, {4, 3});
  EXPECT_EQ(two.size(), 2u);
}

TEST(PptSlideText, GeometryTextIsStretchedOverTheShape) {
  Page page;
  PptShapeContext c = Box(100, 100, 400, 100, 136);
  std::vector<uint8_t> text;
  // Low byte first, with no terminator: seven letters make 14 bytes, and complexSize alone gives
  // the length.
  for (char16_t ch : std::u16string(u"WordArt")) text.push_back(uint8_t(ch)), text.push_back(uint8_t(ch >> 8));
  c.gtextUnicode.complex = text.data();
  c.gtextUnicode.complexSize = static_cast<int32_t>(text.size());
  c.fillColor = 0x0000FF;
  c.fillFlags = 0x00100010;
  EXPECT_EQ(PptViwer_DrawGeometryText(&page.p, page.engine, &c), VK_SUCCESS);
  // Ink inside the shape's box and none far outside it; the outline's box
  // is the shape's, its top bearing not kept.
  int inside = 0, outside = 0;
  int32_t inkTop = INT32_MAX, inkBottom = -1, inkLeft = INT32_MAX, inkRight = -1;
  V_IntAccessBitmap(&page.bitmap, 0);
  std::vector<uint8_t> row(static_cast<size_t>(page.bitmap.BytesPerLine));
  for (int32_t y = 0; y < page.bitmap.Height; ++y) {
    V_GetBitmapRow(&page.bitmap, row.data(), y, static_cast<uint32_t>(row.size()));
    for (int32_t x = 0; x < page.bitmap.Width; ++x) {
      // The page started white, so any pixel that is not pure white counts as ink, softened edges
      // included.
      const bool ink = row[3 * x] != 255 || row[3 * x + 1] != 255 || row[3 * x + 2] != 255;
      if (!ink) continue;
      inkTop = std::min(inkTop, y), inkBottom = std::max(inkBottom, y);
      inkLeft = std::min(inkLeft, x), inkRight = std::max(inkRight, x);
      // This wide frame only catches stray ink; the edges checked below pin the box itself, 100 to
      // 500 across and 100 to 200 down, within 2 pixels.
      if (x >= 95 && x <= 505 && y >= 95 && y <= 305) ++inside;
      else ++outside;
    }
  }
  V_IntReleaseBitmap(&page.bitmap, 1, 1);
  EXPECT_GT(inside, 500);
  EXPECT_EQ(outside, 0);
  EXPECT_NEAR(inkTop, 100, 2);
  EXPECT_NEAR(inkBottom, 200, 2);
  EXPECT_NEAR(inkLeft, 100, 2);
  EXPECT_NEAR(inkRight, 500, 2);
  // One byte (no whole code unit), and sizes of 0 and 2^31: nothing, and 1.
  c.gtextUnicode.complexSize = 1;
  EXPECT_EQ(PptViwer_DrawGeometryText(&page.p, page.engine, &c), VK_SUCCESS);
  c.gtextUnicode.complexSize = static_cast<int32_t>(text.size());
  c.gtextSize = 0;
  EXPECT_EQ(PptViwer_DrawGeometryText(&page.p, page.engine, &c), VK_SUCCESS);
  c.gtextSize = INT32_MIN;
  EXPECT_EQ(PptViwer_DrawGeometryText(&page.p, page.engine, &c), VK_SUCCESS);
  // The context only borrowed the bytes of text, so the pointer is cleared before the vector goes
  // away.
  c.gtextUnicode.complex = nullptr;
  c.gtextUnicode.complexSize = 0;
}

TEST(PptSlideText, HostileRunsStayBounded) {
  Page page;
  // A million characters, tab counts of 65535 at level 4, bullet sizes of
  // +-32767, font references of 65535 and a StyleTextProp9 index of 15.
  std::wstring text(1000000, L'x');
  // Spaces at 7, 16, 25 and so on make words of at most eight letters, so the layout has breaks to
  // work on and not one endless word.
  for (size_t i = 7; i < text.size(); i += 9) text[i] = L' ';
  Records r;
  r.Header(1);
  r.Text(text);
  PptParaRun para = Bulleted(static_cast<uint32_t>(text.size() + 1), 4);
  para.format.bulletSizeValid = 1;
  para.format.bulletSize = 32767;
  para.format.masks |= 1u << 12;
  para.format.lineSpacing = -32768;
  r.paras = {para};
  PptCharRun chr = Chars(static_cast<uint32_t>(text.size() + 1));
  // 0x3C00 covers bits 10 to 13, the same four bits that 15 << 10 fills in the style. No bullet
  // run exists for index 15, since bullets stays empty.
  chr.format.masks = (1u << 16) | 0x3C00;
  chr.format.fontRef = 65535;
  chr.format.fontStyle = 15u << 10;
  r.chars = {chr};
  r.Style();
  r.Prop9();
  int32_t status = 0;
  Draw(page, r, Box(0, 0, 900, 700), &status);
  EXPECT_EQ(status, VK_SUCCESS);
  para.format.bulletSize = -32767;
  // The runs are copied into r, so the changed para has to be put in again before the second draw.
  r.paras = {para};
  Draw(page, r, Box(0, 0, 900, 700), &status);
  EXPECT_EQ(status, VK_SUCCESS);
}

}  // namespace

namespace {

TEST(PptSlideText, StyleTextProp9EntryMovesOutOfItsList) {
  PptBulletExtRun first[1]{}, last[2]{};
  PptTextEntry entries[3]{};
  entries[0].header.recType = kPptStyleTextProp9Atom;
  entries[0].bulletRuns = first, entries[0].bulletRunCount = 1;
  entries[1].header.recType = kPptTextCharsAtom;
  entries[2].header.recType = kPptStyleTextProp9Atom;
  entries[2].bulletRuns = last, entries[2].bulletRunCount = 2;
  PptTextRecordList list{};
  list.entries = entries;
  list.count = 3;
  PptTextEntry out{};
  // The search moves the data out: out receives the runs, and the list keeps the entry with its
  // type but a null pointer, so the runs have one holder.
  EXPECT_EQ(PptViwer_FindStyleTextProp9(&list, &out), 1);
  EXPECT_EQ(out.bulletRuns, last);  // the last one wins
  EXPECT_EQ(out.bulletRunCount, 2u);
  EXPECT_EQ(entries[2].bulletRuns, nullptr);
  EXPECT_EQ(entries[2].header.recType, kPptStyleTextProp9Atom);
  list.count = 2;
  entries[0].header.recType = kPptTextBytesAtom;
  EXPECT_EQ(PptViwer_FindStyleTextProp9(&list, &out), 0);
}

}  // namespace
