// THEME records inserted by scripts/fixtures/make_xls_theme_fixtures.py into
// copies of an xlwt workbook: the accents come back in slots 4-9, a package
// continued in ContinueFrt12 records is joined, the default-theme marker
// names the theme, a broken package keeps the default colours; and the
// seven built-in table styles built from those colours.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ChartColor.h"
#include "GlobalsWalk.h"
#include "MultiRedirectIO.h"
#include "Workbook.h"
#include "WorkbookTableStyles.h"
#include "vkstatus.h"

namespace {

// Without VK_TEST_SOURCE_DIR the path is relative, so the tests then have to run from the
// directory that holds fixtures.
std::string ThemeFixture(const std::string& name) {
  const char* dir = std::getenv("VK_TEST_SOURCE_DIR");
  return std::string(dir ? dir : ".") + "/fixtures/" + name;
}

// A theme fixture loaded and walked.
class ThemeWorkbook : public globals_walk::LoadedWorkbook {
public:
  // The path is a temporary string that lives only until the base constructor returns; a pointer
  // to it kept for later use would dangle.
  explicit ThemeWorkbook(const std::string& name) : LoadedWorkbook(ThemeFixture(name).c_str()) {}
};

// Makes the zero-terminated 32-bit text that Find takes. The cast through uint8_t keeps a byte
// above 127 from turning into a negative character.
std::vector<int32_t> Wide(const char* text) {
  std::vector<int32_t> out;
  for (; *text; ++text) out.push_back(static_cast<uint8_t>(*text));
  out.push_back(0);
  return out;
}

// Null gives an empty string, so a missing name fails the comparison instead of crashing. Each
// character is cut to one byte, which is enough for the ASCII style names compared here.
std::string Narrow(const int32_t* text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text);
  return out;
}

// RRGGBB as the model keeps it: 0xAABBGGRR, alpha FF.
uint32_t Abgr(uint32_t rgb) { return 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | rgb >> 16; }

// The slots are written as RRGGBB in the order of GetThemeColour's index; Abgr converts them at
// the comparison.
struct ThemeCase {
  const char* file;
  const char* name;  // null: none
  uint32_t slots[12];
};

TEST(XlsTheme, ColoursAndNamesOfInsertedThemes) {
  // All twelve values differ, so two swapped slots show up. Slot 7 also shows a wrong byte order:
  // 0x123456 has to come back as 0xFF563412.
  const uint32_t chosen[12] = {0x101010, 0xFEFEFE, 0x202020, 0xE0E0E0, 0xFF0000, 0x00FF00,
                               0x0000FF, 0x123456, 0xABCDEF, 0xFEDCBA, 0x0000EE, 0x551A8B};
  const uint32_t defaults[12] = {0x000000, 0xFFFFFF, 0x1F497D, 0xEEECE1, 0x4F81BD, 0xC0504D,
                                 0x9BBB59, 0x8064A2, 0x4BACC6, 0xF79646, 0x0000FF, 0x800080};
  std::vector<ThemeCase> cases;
  // The slots are copied one by one because an array member cannot be initialised from a pointer.
  auto add = [&cases](const char* file, const char* name, const uint32_t* slots) {
    ThemeCase c{file, name, {}};
    std::copy(slots, slots + 12, c.slots);
    cases.push_back(c);
  };
  // The small and the large package carry the same theme, so both must give the same name and
  // colours. The last two files expect the default colours too, but with a null name, which tells
  // them apart from the default-theme marker's "Office".
  add("theme_small.xls", "Chosen colours", chosen);
  add("theme_large.xls", "Chosen colours", chosen);
  add("theme_default.xls", "Office", defaults);
  add("theme_not_zip.xls", nullptr, defaults);
  add("no_palette.xls", nullptr, defaults);
  for (const ThemeCase& c : cases) {
    ThemeWorkbook book(c.file);
    ASSERT_EQ(book.status, VK_SUCCESS) << c.file;
    const XlsGlobals& g = *book.wb.globals;
    if (c.name) {
      ASSERT_NE(g.themeName, nullptr) << c.file;
      EXPECT_STREQ(g.themeName, c.name) << c.file;
    } else {
      EXPECT_EQ(g.themeName, nullptr) << c.file;
    }
    for (int slot = 0; slot < 12; ++slot) EXPECT_EQ(g.GetThemeColour(slot), Abgr(c.slots[slot])) << c.file << " " << slot;
    // The sheets after the globals are where the moved offsets say.
    ASSERT_EQ(g.sheetCount, 1) << c.file;
    // Sheet positions count from the start of the workbook stream, so the copy's base is added
    // before seeking. The bytes there must be 09 08, which read low byte first as 0x0809, the type
    // of a BOF record. A position not adjusted for the inserted theme records would land
    // elsewhere.
    uint8_t bof[4];
    V_RedirectedSeek(book.wb.stream, book.wb.cfile.workbookStream.base + static_cast<int64_t>(g.sheets[0].position),
                     VK_SEEK_SET);
    ASSERT_EQ(V_RedirectedRead(book.wb.stream, bof, 4), 4);
    EXPECT_EQ(bof[0] | bof[1] << 8, 0x0809) << c.file;
  }
}

// S(n) of the style tables: 0 is lt1, 1 is dk1.
uint32_t Shade(const XlsGlobals& g, int n, double tint = 0) {
  // Only the first two numbers are swapped: S(0) reads slot 1, S(1) reads slot 0, and S(4) reads
  // slot 4.
  uint32_t colour = g.GetThemeColour(n == 0 ? 1 : n == 1 ? 0 : n);
  Chart_TintIfSet(&colour, tint);
  return colour;
}

// Returns the first element of that type, or null when the style has none. The pointer leads into
// the style's own array, so it is good only as long as the style is.
const XlsTableStyleElement* ElementOf(const XlsTableStyle& style, int32_t type) {
  for (int32_t i = 0; i < style.count; ++i)
    if (style.elements[i].type == type) return &style.elements[i];
  return nullptr;
}

// Both defaults come from the record in the file, not from a lookup made here. The header
// element's fill shows that they were built with the inserted theme's colours rather than the
// default ones.
TEST(XlsTableStyles, DefaultsOfTheRecordFromTheInsertedTheme) {
  ThemeWorkbook book("theme_table_styles.xls");
  ASSERT_EQ(book.status, VK_SUCCESS);
  const XlsGlobals& g = *book.wb.globals;
  ASSERT_NE(g.tableStyles, nullptr);
  ASSERT_NE(g.tableStyles->defaultTable, nullptr);
  ASSERT_NE(g.tableStyles->defaultPivot, nullptr);
  EXPECT_EQ(Narrow(g.tableStyles->defaultTable->name), "TableStyleMedium2");
  EXPECT_EQ(Narrow(g.tableStyles->defaultPivot->name), "PivotStyleLight16");
  const XlsTableStyleElement* header = ElementOf(*g.tableStyles->defaultTable, 1);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(static_cast<uint32_t>(header->fillColour1), 0xFF0000FFu);  // accent1 FF0000
  EXPECT_EQ(g.tableStyles->defaultPivot->forPivots, 1);
}

// The types list must match in full and in order, while a colour is checked on just one element,
// the one whose type is given in element. Shade(n, tint) gives the expected colour.
struct StyleExpectation {
  const char* name;
  std::vector<int32_t> types;
  int32_t element;
  int n;
  double tint;
  bool fill;  // else the font colour
};

TEST(XlsTableStyles, SevenStylesMatchTheirTables) {
  ThemeWorkbook book("theme_small.xls");
  ASSERT_EQ(book.status, VK_SUCCESS);
  XlsGlobals& g = *book.wb.globals;
  // A set of its own, apart from the one the loaded globals may hold, so each style below is built
  // by the Find calls of this test. The colours still come from the loaded theme through book.wb.
  XlsTableStyles set;
  int status = 0;
  XlsTableStyles::Init(&set, &status);
  ASSERT_EQ(status, VK_SUCCESS);
  // For TableStyleMedium2 the row reads: element type 1 is filled with S(4) untinted, which is
  // FF0000 in this theme and so 0xFF0000FF. Only the PivotStyleMedium27 row checks a font colour.
  const std::vector<StyleExpectation> cases = {
      {"TableStyleLight1", {0, 1, 2, 3, 4, 5, 7}, 5, 0, -0.1499, true},
      {"TableStyleLight19", {0, 1, 2, 3, 4, 5, 7}, 5, 7, 0.7999, true},
      {"TableStyleMedium2", {0, 1, 2, 3, 4, 5, 7}, 1, 4, 0, true},
      {"TableStyleMedium9", {0, 1, 2, 3, 4, 5, 7}, 3, 8, 0, true},
      {"TableStyleMedium20", {0, 1, 2, 3, 4, 5, 7}, 5, 0, -0.15, true},
      {"PivotStyleLight16", {1, 2, 5, 7, 15, 18, 17, 25, 24, 26, 27}, 1, 4, 0.8, true},
      {"PivotStyleMedium27", {0, 1, 2, 3, 6, 8, 18, 17, 25, 26}, 0, 8, -0.25, false},
  };
  for (const StyleExpectation& c : cases) {
    const std::vector<int32_t> name = Wide(c.name);
    const XlsTableStyle* style = set.Find(name.data(), &book.wb, &status);
    ASSERT_EQ(status, VK_SUCCESS) << c.name;
    ASSERT_NE(style, nullptr) << c.name;
    // Has to stop the test on a mismatch, since the loop below indexes c.types by the style's own
    // count.
    ASSERT_EQ(style->count, static_cast<int32_t>(c.types.size())) << c.name;
    for (int32_t i = 0; i < style->count; ++i) {
      EXPECT_EQ(style->elements[i].type, c.types[i]) << c.name << " " << i;
      EXPECT_EQ(style->elements[i].format, -1) << c.name;
    }
    const XlsTableStyleElement* e = ElementOf(*style, c.element);
    ASSERT_NE(e, nullptr) << c.name;
    const uint32_t want = Shade(g, c.n, c.tint);
    EXPECT_EQ(static_cast<uint32_t>(c.fill ? e->fillColour1 : e->fontColour), want) << c.name;
    // Built once: the next lookup gives the same style.
    EXPECT_EQ(set.Find(name.data(), &book.wb, &status), style) << c.name;
  }
  const XlsTableStyle* light19 = set.Find(Wide("TableStyleLight19").data(), &book.wb, &status);
  // The lines array holds a pair for each of six sides, the line style and then its colour: side 2
  // uses entries 4 and 5. All six must be style 1 in the untinted S(7).
  for (int side = 0; side < 6; ++side) {
    EXPECT_EQ(light19->elements[0].lines[2 * side], 1);
    EXPECT_EQ(static_cast<uint32_t>(light19->elements[0].lines[2 * side + 1]), Shade(g, 7));
  }
  const XlsTableStyle* medium27 = set.Find(Wide("PivotStyleMedium27").data(), &book.wb, &status);
  // The fill of the whole table is kept on the style itself, not in an element. Its second colour
  // is the same shade that the table above expects as the font colour of element 0.
  EXPECT_EQ(medium27->wholeFill, 1);
  EXPECT_EQ(medium27->wholeColour1, Shade(g, 8, 0.6));
  EXPECT_EQ(medium27->wholeColour2, Shade(g, 8, -0.25));
  // Names compare without regard to case; lookups do not trim.
  EXPECT_EQ(set.Find(Wide("tablestylemedium9").data(), &book.wb, &status),
            set.Find(Wide("TableStyleMedium9").data(), &book.wb, &status));
  // A leading space, a name that is not built in and a null name each give a null style.
  EXPECT_EQ(set.Find(Wide(" TableStyleMedium9").data(), &book.wb, &status), nullptr);
  EXPECT_EQ(set.Find(Wide("TableStyleDark1").data(), &book.wb, &status), nullptr);
  EXPECT_EQ(set.Find(nullptr, &book.wb, &status), nullptr);
  XlsTableStyles_Free(&set);
}

TEST(XlsTableStyles, RecordBounds) {
  XlsWorkbook wb;
  XlsGlobals g;
  g.Init(0);
  wb.globals = &g;
  XlsTableStyles set;
  int status = 0;
  XlsTableStyles::Init(&set, &status);
  ASSERT_EQ(status, VK_SUCCESS);
  struct BoundsCase {
    const char* label;
    std::vector<uint8_t> body;
    int status;
  };
  // Byte 16 holds the length of the first name in characters. Here it claims 100, which takes 200
  // bytes at two per character, while the body has only 40.
  std::vector<uint8_t> tooLong(40, 0);
  tooLong[12] = 144;
  tooLong[16] = 100;
  // A consistent record: 20 bytes before the name, then 14 characters of two bytes each, 48 bytes
  // in all. It must be accepted even though no such style can be built.
  std::vector<uint8_t> dark(20, 0);
  dark[12] = 144;
  dark[16] = 14;
  for (char c : std::string("TableStyleDark")) dark.insert(dark.end(), {static_cast<uint8_t>(c), 0});
  const BoundsCase cases[] = {
      {"19 bytes", std::vector<uint8_t>(19, 0), VK_ERR_FORMAT},
      {"100 characters in 40 bytes", tooLong, VK_ERR_FORMAT},
      {"a style outside the seven", dark, VK_SUCCESS},
  };
  for (const BoundsCase& c : cases) {
    // Each case gets a redirect name of its own, so the body is read through the same file calls
    // as a real stream.
    char name[64] = {};
    V_GetUniqueRedirectFileNameA(name);
    VKRHANDLE redirect = 0;
    ASSERT_EQ(V_StartRedirectToBuffer(&redirect, name, VK_RTB_INITIAL_DATA, c.body.data(),
                                      static_cast<int64_t>(c.body.size()), static_cast<int64_t>(c.body.size())),
              VK_SUCCESS);
    wb.stream = V_RedirectedOpenA(name, 0, 0);
    // The header is passed separately, so the stream starts at the record body and the size in the
    // header is what bounds the read.
    EXPECT_EQ(set.ReadTableStyles(&wb, BiffHeader{0x088E, static_cast<uint16_t>(c.body.size())}), c.status) << c.label;
    // The stream is closed before the redirect behind it is stopped.
    V_RedirectedClose(wb.stream);
    V_StopRedirectToBuffer(redirect, nullptr, nullptr, nullptr);
  }
  // None of the three bodies may set a default, not even the last one, which succeeds.
  EXPECT_EQ(set.defaultTable, nullptr);
  EXPECT_EQ(set.ReadTableStyles(nullptr, BiffHeader{0x088E, 20}), VK_ERR_INVALID_PARAMETER);
  XlsTableStyles_Free(&set);
  g.Free();
}

}  // namespace
