// The plug-in as the file host loads it (libvfxlx.so from the library
// folder): what `vkdoc info` shows of each fixture, page renders and the
// document properties.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "VkDocCoreText.h"
#include "SheetPageModes.h"
#include "SheetPrintTitles.h"
#include "vkbitmap.h"
#include "vkdoccore.h"
#include "vkdrw.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkstatus.h"

using namespace testing;

namespace xlsx_host_test {

std::string HostFixture(const std::string& name) {
  const char* dir = std::getenv("VK_TEST_SOURCE_DIR");
  return std::string(dir ? dir : ".") + "/fixtures/" + name;
}

// Render settings of a fixed page size in inches at dpi.
RenderSettings PageSettings(int32_t dpi, double width, double height) {
  RenderSettings settings{};
  settings.uStructSize = VK_RENDERSETTINGS_SIZE;
  settings.Unit = 1;
  settings.XResolution = settings.YResolution = dpi;
  settings.PageSizeMode = 1;
  settings.PageWidth = width;
  settings.PageHeight = height;
  return settings;
}

// Rasterize options of this thread for the length of a test.
class RasterizeOptions {
 public:
  explicit RasterizeOptions(const RenderSettings& settings) {
    saved_.uStructSize = VK_RENDERSETTINGS_SIZE;  // else nothing is saved, nor restored
    V_GetRasterizeDocOptions(&saved_);
    V_SetRasterizeDocOptions(&settings);
  }
  ~RasterizeOptions() { V_SetRasterizeDocOptions(&saved_); }

 private:
  RenderSettings saved_{};
};

struct HostCase {
  const char* fixture;
  int32_t pages;
};

class XlsxThroughTheHost : public TestWithParam<HostCase> {};

TEST_P(XlsxThroughTheHost, DescribesTheVisibleSheets) {
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA(HostFixture(GetParam().fixture).c_str(), nullptr, nullptr, &document), VK_SUCCESS)
      << V_FileHostLastError();
  FilterFileInfo info;
  V_InitFileInfo(&info);
  ASSERT_EQ(V_FileHostGetInfo(document, &info, VK_FILEINFO_SIZE), VK_SUCCESS);
  EXPECT_EQ(info.Format, VK_FMT_XLSX);
  EXPECT_EQ(info.TotalPages, GetParam().pages);
  EXPECT_EQ(info.BitsPerPixel, 24);
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, XlsxThroughTheHost,
                         Values(HostCase{"styles.xlsx", 5}, HostCase{"libreoffice.xlsx", 2}, HostCase{"nostyles.xlsx", 5},
                                HostCase{"capitals.xlsx", 5}, HostCase{"backslash_rels.xlsx", 5},
                                HostCase{"d3p1.xlsx", 5}, HostCase{"absolute.xlsx", 5}, HostCase{"palette.xlsx", 5}));

// One page of a workbook through the host, with a password; its pixels.
int HostPage(const std::string& path, const char* password, std::vector<uint8_t>* pixels, int32_t* pages) {
  PasswordSource source{};
  source.Password = password;
  VkFileHostDocument* document = nullptr;
  int status = V_FileHostOpenA(path.c_str(), password ? &source : nullptr, nullptr, &document);
  if (status != VK_SUCCESS) return status;
  FilterFileInfo info;
  V_InitFileInfo(&info);
  status = V_FileHostGetInfo(document, &info, VK_FILEINFO_SIZE);
  *pages = info.TotalPages;
  FileHostLoadRequest request{};
  request.uStructSize = sizeof request;
  request.Page = 1;
  request.BitsPerPixel = 24;
  BITMAPHANDLE bitmap{};
  if (status == VK_SUCCESS) status = V_FileHostLoadPage(document, &request, &bitmap);
  if (status == VK_SUCCESS) {
    std::vector<uint8_t> row(size_t(bitmap.BytesPerLine));
    pixels->clear();
    for (int32_t y = 0; y < bitmap.Height; ++y) {
      V_GetBitmapRow(&bitmap, row.data(), y, static_cast<uint32_t>(row.size()));
      pixels->insert(pixels->end(), row.begin(), row.end());
    }
    V_FreeBitmap(&bitmap);
  }
  V_FileHostClose(document);
  return status;
}

// The host sends a compound file holding EncryptionInfo and EncryptedPackage
// to the plug-in of the package inside: agile and standard encryption
// (officecrypto-tool, make_encrypted_fixtures.sh) render as the plain copy;
// a wrong or missing password is named.
TEST(XlsxHost, EncryptedWorkbooksOpenWithTheirPassword) {
  const std::string dir = HostFixture("../../../../../Dox/Common/Shared/tests/fixtures/decrypt/");
  std::vector<uint8_t> plain;
  int32_t plainPages = 0;
  ASSERT_EQ(HostPage(dir + "plain.xlsx", nullptr, &plain, &plainPages), VK_SUCCESS) << V_FileHostLastError();
  ASSERT_FALSE(plain.empty());
  for (const char* name : {"agile.xlsx", "standard.xlsx"}) {
    std::vector<uint8_t> pixels;
    int32_t pages = 0;
    ASSERT_EQ(HostPage(dir + name, "Secret-42", &pixels, &pages), VK_SUCCESS) << name << ": " << V_FileHostLastError();
    EXPECT_EQ(pages, plainPages) << name;
    EXPECT_TRUE(pixels == plain) << name;
    EXPECT_EQ(HostPage(dir + name, "not-it", &pixels, &pages), VK_ERR_WRONG_PASSWORD) << name;
    EXPECT_NE(std::strstr(V_FileHostLastError(), "wrong password"), nullptr) << V_FileHostLastError();
    EXPECT_EQ(HostPage(dir + name, nullptr, &pixels, &pages), VK_ERR_NO_PASSWORD) << name;
  }
  // A name that tells nothing: the plug-ins are asked in turn, and the
  // document plug-in, finding a workbook inside, leaves it to this one.
  const std::string unnamed = testing::TempDir() + "xlsx_host_protected_" + std::to_string(getpid()) + ".dat";
  {
    std::ifstream in(dir + "agile.xlsx", std::ios::binary);
    std::ofstream out(unnamed, std::ios::binary);
    out << in.rdbuf();
  }
  std::vector<uint8_t> pixels;
  int32_t pages = 0;
  EXPECT_EQ(HostPage(unnamed, "Secret-42", &pixels, &pages), VK_SUCCESS) << V_FileHostLastError();
  EXPECT_TRUE(pixels == plain);
  EXPECT_EQ(HostPage(unnamed, "not-it", &pixels, &pages), VK_ERR_WRONG_PASSWORD);
  std::remove(unnamed.c_str());
}

// The host's page size is the page of the whole-sheet mode (printed pages
// take each sheet's own paper).
TEST(XlsxHost, APageSizeIsReportedAsResolutionTimesSize) {
  sheet_page_modes::SheetPageMode whole(VK_SHEET_PAGES_WHOLE);
  const RenderSettings settings = PageSettings(150, 8.27, 11.69);
  RasterizeOptions scope(settings);
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA(HostFixture("styles.xlsx").c_str(), nullptr, nullptr, &document), VK_SUCCESS);
  FilterFileInfo info;
  V_InitFileInfo(&info);
  ASSERT_EQ(V_FileHostGetInfo(document, &info, VK_FILEINFO_SIZE), VK_SUCCESS);
  EXPECT_EQ(info.Width, static_cast<int32_t>(150 * 8.27));
  EXPECT_EQ(info.Height, static_cast<int32_t>(150 * 11.69));
  EXPECT_EQ(info.XResolution, 150);
  FileHostLoadRequest request{};
  request.uStructSize = sizeof request;
  request.Page = 2;
  request.BitsPerPixel = 24;
  BITMAPHANDLE bitmap{};
  ASSERT_EQ(V_FileHostLoadPage(document, &request, &bitmap), VK_SUCCESS) << V_FileHostLastError();
  EXPECT_EQ(bitmap.Width, info.Width);
  EXPECT_EQ(bitmap.Height, info.Height);
  V_FreeBitmap(&bitmap);
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
}

struct PaperCase {
  const char* fixture;
  double printableWidth, printableHeight;  // inches: the sheet's paper less its margins
};

// A long and a wide sheet, written by openpyxl (A4, portrait and landscape,
// margins of 0.5 and 0.6 inches) and by LibreOffice (Letter, 0.7 and 0.75):
// printed, each takes LibreOffice's page count within one page, every page
// within the printable area (a page column may take the 1.3 allowance);
// the printable-area mode gives one page of that area.
TEST(XlsxHost, SheetPageModesFollowTheSheetsPaper) {
  const double a4w = 210 / 25.4, a4h = 297 / 25.4;
  for (const PaperCase& c : {PaperCase{"pages_long.xlsx", a4w - 1.0, a4h - 1.2},
                             PaperCase{"pages_wide.xlsx", a4h - 1.0, a4w - 1.2},
                             PaperCase{"pages_long_lo.xlsx", 8.5 - 1.4, 11 - 1.5},
                             PaperCase{"pages_wide_lo.xlsx", 8.5 - 1.4, 11 - 1.5}}) {
    SCOPED_TRACE(c.fixture);
    const int32_t expected = sheet_page_modes::LibreOfficePages(HostFixture("sheet_pages_lo.tsv"), c.fixture);
    ASSERT_GT(expected, 5);
    const int32_t width = static_cast<int32_t>(c.printableWidth * 150 + 0.5);
    const int32_t height = static_cast<int32_t>(c.printableHeight * 150 + 0.5);
    for (const int32_t mode : {VK_SHEET_PAGES_PRINTED, VK_SHEET_PAGES_PRINTABLE}) {
      sheet_page_modes::SheetPageMode scope(mode);
      VkFileHostDocument* document = nullptr;
      ASSERT_EQ(V_FileHostOpenA(HostFixture(c.fixture).c_str(), nullptr, nullptr, &document), VK_SUCCESS)
          << V_FileHostLastError();
      FilterFileInfo info;
      V_InitFileInfo(&info);
      ASSERT_EQ(V_FileHostGetInfo(document, &info, VK_FILEINFO_SIZE), VK_SUCCESS);
      if (mode == VK_SHEET_PAGES_PRINTED) EXPECT_NEAR(info.TotalPages, expected, 1);
      else EXPECT_EQ(info.TotalPages, 1);
      FileHostLoadRequest request{};
      request.uStructSize = sizeof request;
      request.Page = info.TotalPages > 1 ? 2 : 1;
      request.BitsPerPixel = 24;
      BITMAPHANDLE bitmap{};
      ASSERT_EQ(V_FileHostLoadPage(document, &request, &bitmap), VK_SUCCESS) << V_FileHostLastError();
      if (mode == VK_SHEET_PAGES_PRINTABLE) {
        EXPECT_NEAR(bitmap.Width, width, 1);
        EXPECT_NEAR(bitmap.Height, height, 1);
      } else {
        EXPECT_LE(bitmap.Width, width * 13 / 10 + 1);
        EXPECT_LE(bitmap.Height, height + 1);
        EXPECT_GT(bitmap.Height, height / 2);
      }
      V_FreeBitmap(&bitmap);
      EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
    }
  }
}

// Two sheets on papers of their own (make_sheet_page_fixtures.py): Letter
// portrait, then A4 landscape. Each page takes its own sheet's paper, page
// 1's size being no size for the rest; printed, the count is LibreOffice's
// (one Letter page and two A4 pages).
TEST(XlsxHost, EachSheetsPagesTakeItsOwnPaper) {
  const int32_t letterW = static_cast<int32_t>((8.5 - 1.0) * 150 + 0.5), letterH = static_cast<int32_t>((11 - 1.2) * 150 + 0.5);
  const int32_t a4W = static_cast<int32_t>((297 / 25.4 - 1.0) * 150 + 0.5);
  const int32_t a4H = static_cast<int32_t>((210 / 25.4 - 1.2) * 150 + 0.5);
  for (const int32_t mode : {VK_SHEET_PAGES_PRINTABLE, VK_SHEET_PAGES_PRINTED}) {
    SCOPED_TRACE(mode);
    sheet_page_modes::SheetPageMode scope(mode);
    VkFileHostDocument* document = nullptr;
    ASSERT_EQ(V_FileHostOpenA(HostFixture("two_papers.xlsx").c_str(), nullptr, nullptr, &document), VK_SUCCESS)
        << V_FileHostLastError();
    FilterFileInfo info;
    V_InitFileInfo(&info);
    ASSERT_EQ(V_FileHostGetInfo(document, &info, VK_FILEINFO_SIZE), VK_SUCCESS);
    const int32_t lo = sheet_page_modes::LibreOfficePages(HostFixture("sheet_pages_lo.tsv"), "two_papers.xlsx");
    ASSERT_EQ(info.TotalPages, mode == VK_SHEET_PAGES_PRINTED ? lo : 2);
    for (int32_t page = 1; page <= info.TotalPages; ++page) {
      FileHostLoadRequest request{};
      request.uStructSize = sizeof request;
      request.Page = page;
      request.BitsPerPixel = 24;
      BITMAPHANDLE bitmap{};
      ASSERT_EQ(V_FileHostLoadPage(document, &request, &bitmap), VK_SUCCESS) << V_FileHostLastError();
      const bool a4 = page > 1;
      if (mode == VK_SHEET_PAGES_PRINTABLE) {
        EXPECT_NEAR(bitmap.Width, a4 ? a4W : letterW, 1) << page;
        EXPECT_NEAR(bitmap.Height, a4 ? a4H : letterH, 1) << page;
      } else {
        EXPECT_LE(bitmap.Width, a4 ? a4W : letterW) << page;
        EXPECT_LE(bitmap.Height, a4 ? a4H : letterH) << page;
        // The A4 sheet's 40 rows fill its first page, short as it lies.
        if (page == 2) EXPECT_GT(bitmap.Height, a4H * 3 / 4);
      }
      V_FreeBitmap(&bitmap);
    }
    EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
  }
}

// Every page of the drawing fixtures renders through the plug-in as the host
// loads it, and the first page carries ink (shapes, charts, controls,
// slicers).
TEST(XlsxHost, EveryDrawingFixturePageRenders) {
  const RenderSettings settings = PageSettings(96, 8.5, 11);
  RasterizeOptions scope(settings);
  for (const char* name : {"draw_shapes", "draw_groups", "draw_charts", "draw_text", "draw_controls", "slicer_pivot",
                           "slicer_table", "slicer_zero"}) {
    VkFileHostDocument* document = nullptr;
    ASSERT_EQ(V_FileHostOpenA(HostFixture(std::string("paint/") + name + ".xlsx").c_str(), nullptr, nullptr, &document),
              VK_SUCCESS)
        << name << ": " << V_FileHostLastError();
    FilterFileInfo info;
    V_InitFileInfo(&info);
    ASSERT_EQ(V_FileHostGetInfo(document, &info, VK_FILEINFO_SIZE), VK_SUCCESS) << name;
    ASSERT_GE(info.TotalPages, 1) << name;
    for (int32_t page = 1; page <= info.TotalPages; ++page) {
      FileHostLoadRequest request{};
      request.uStructSize = sizeof request;
      request.Page = page;
      request.BitsPerPixel = 24;
      BITMAPHANDLE bitmap{};
      ASSERT_EQ(V_FileHostLoadPage(document, &request, &bitmap), VK_SUCCESS) << name << " page " << page;
      if (page == 1) {
        std::string row(static_cast<size_t>(bitmap.BytesPerLine), '\0');
        int64_t ink = 0;
        for (int32_t y = 0; y < bitmap.Height; ++y) {
          V_GetBitmapRow(&bitmap, reinterpret_cast<uint8_t*>(&row[0]), y, static_cast<uint32_t>(row.size()));
          for (int32_t x = 0; x < bitmap.Width * 3; ++x) ink += static_cast<uint8_t>(row[x]) < 128;
        }
        EXPECT_GT(ink, 1000) << name;
      }
      V_FreeBitmap(&bitmap);
    }
    EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
  }
}

// A hash of a page's pixels, or 0 when it does not load.
// The pages of one opened workbook loaded by 8 threads at once, as a
// converter draws them on every core (the host describes each printed page
// on the document's one file handle): each page as loaded alone.
TEST(XlsxHost, PagesLoadedAtOnceEqualThePagesLoadedOneByOne) {
  sheet_page_modes::SheetPageMode scope(VK_SHEET_PAGES_PRINTED);
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA(HostFixture("pages_many.xlsx").c_str(), nullptr, nullptr, &document), VK_SUCCESS)
      << V_FileHostLastError();
  FilterFileInfo info;
  V_InitFileInfo(&info);
  ASSERT_EQ(V_FileHostGetInfo(document, &info, VK_FILEINFO_SIZE), VK_SUCCESS);
  const int32_t pages = info.TotalPages;
  ASSERT_GE(pages, 16);
  EXPECT_EQ(sheet_page_modes::PagesLoadedAtOnceDiffering(document, pages, 48, 6), 0) << V_FileHostLastError();
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
}

TEST(XlsxHost, ReportsTheDocumentProperties) {
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA(HostFixture("styles.xlsx").c_str(), nullptr, nullptr, &document), VK_SUCCESS);
  MetaDataItem items[32];
  int32_t count = 0;
  ASSERT_EQ(V_FileHostGetMetaData(document, items, 32, &count), VK_SUCCESS);
  std::string title;
  for (int32_t i = 0; i < count; ++i)
    if (std::strcmp(items[i].Name, "title") == 0) title = items[i].Value;
  EXPECT_EQ(title, "Styled workbook");
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
}

TEST(XlsxHost, DamagedPackagesAreRefused) {
  for (const char* name : {"truncated.xlsx", "encrypted_entry.xlsx", "allhidden.xlsx", "no_root.xlsx"}) {
    VkFileHostDocument* document = nullptr;
    EXPECT_LT(V_FileHostOpenA(HostFixture(name).c_str(), nullptr, nullptr, &document), 0) << name;
    if (document) V_FileHostClose(document);
  }
}

}  // namespace xlsx_host_test


// The document-core road: page 1 drawn through the file host into a
// recording engine of kind 10, its text elements read back from the
// document, each word placed by measuring it with the recorded font. The
// judge is LibreOffice's pdftotext -bbox of the same fixture.
namespace xlsx_host_test {

struct PlacedWord {
  std::string text;
  double cx, cy;  // centre, 96-dpi page pixels
};

struct NamedBox {
  std::string name;
  double x, y, w, h;
  bool Holds(const PlacedWord& word) const {
    return word.cx >= x && word.cx < x + w && word.cy >= y && word.cy < y + h;
  }
};

std::vector<PlacedWord> LibreOfficeWords(const std::string& name) {
  std::vector<PlacedWord> words;
  std::ifstream in(HostFixture("paint/" + name + ".words.tsv"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    PlacedWord word;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!(fields >> word.text >> x0 >> y0 >> x1 >> y1)) continue;
    word.cx = (x0 + x1) / 2 * 96 / 72;
    word.cy = (y0 + y1) / 2 * 96 / 72;
    words.push_back(word);
  }
  return words;
}

std::vector<NamedBox> FixtureBoxes(const std::string& name) {
  std::vector<NamedBox> boxes;
  std::ifstream in(HostFixture("paint/" + name + ".boxes.tsv"));
  for (NamedBox box; in >> box.name >> box.x >> box.y >> box.w >> box.h;) boxes.push_back(box);
  return boxes;
}

using vk_doccore::TextOf;

// One recorded text element split into words, each centred where the
// recorded origin, format and transform put it.
void PlaceWords(vkdrw::Engine* measurer, DocCoreHandle element, std::vector<PlacedWord>* out) {
  const std::string text = TextOf(element, "#24");
  const std::string family = TextOf(element, "#48");
  double em = 0, origin[4] = {0, 0, 0, 0};
  uint32_t style = 0, align = 0, lineAlign = 0;
  if (text.empty() || V_DC_GetDOUBLE(element, "#49", &em) != VK_SUCCESS) return;
  V_DC_GetUINT32(element, "#50", &style);
  V_DC_GetUINT32(element, "#52", &align);
  V_DC_GetUINT32(element, "#53", &lineAlign);
  if (V_DC_GetPOINTD(element, "#9", origin) != VK_SUCCESS && V_DC_GetRECTD(element, "#13", origin) != VK_SUCCESS)
    return;
  VK_MATRIX m{1, 0, 0, 1, 0, 0};
  V_DC_GetMATRIX(element, "#5", &m);  // absent: the identity
  vkdrw::Font* font = nullptr;
  if (measurer->CreateFont(&font, nullptr, family.c_str(), style, em) != VK_SUCCESS || !font) return;
  auto measure = [&](size_t from, size_t count, double size[2]) {
    size[0] = size[1] = 0;
    measurer->MeasureString(text.c_str() + from, static_cast<int32_t>(count), font, size);
  };
  double whole[2];
  measure(0, text.size(), whole);
  double left = origin[0], top = origin[1];
  if (align == 1) left -= whole[0] / 2;
  else if (align == 2) left -= whole[0];
  if (lineAlign == 1) top -= whole[1] / 2;
  else if (lineAlign == 2) top -= whole[1];
  else if (lineAlign == 4) top -= 0.8 * whole[1];
  for (size_t start = 0; start < text.size();) {
    if (text[start] == ' ') {
      ++start;
      continue;
    }
    const size_t end = std::min(text.find(' ', start), text.size());
    double before[2], word[2];
    measure(0, start, before);
    measure(start, end - start, word);
    const double x = left + before[0] + word[0] / 2, y = top + whole[1] / 2;
    out->push_back(PlacedWord{text.substr(start, end - start), m.m11 * x + m.m21 * y + m.dx, m.m12 * x + m.m22 * y + m.dy});
    start = end;
  }
  measurer->DisposeObject(font);
}

// A page of a fixture on the document-core road, as a user calls it (page 1
// of a paint fixture by default).
std::vector<PlacedWord> DocumentCoreWords(const std::string& name, int32_t page = 1, const std::string& path = "") {
  std::vector<PlacedWord> words;
  const RenderSettings settings = PageSettings(96, 8.5, 11);
  const std::string file = path.empty() ? HostFixture("paint/" + name + ".xlsx") : path;
  bool handed = false;
  DocCoreHandle doc = vk_doccore::PageOntoDocCore(file, page, &settings, &handed);
  EXPECT_FALSE(handed) << name;  // nothing handed over as a bitmap
  vkdrw::Engine* measurer = nullptr;
  DocCoreHandle children = nullptr;
  if (doc && V_Drw_Create(V_Drw_GetDefaultEngine(), &measurer) == VK_SUCCESS &&
      V_DC_IterateElementChildren(doc, &children) == VK_SUCCESS) {
    for (; V_DC_MoreElementChildren(children) == 1; V_DC_NextElementChild(children)) {
      DocCoreHandle element = nullptr;
      if (V_DC_GetElementChild(children, &element) != VK_SUCCESS) continue;
      uint32_t kind = 0;
      if (V_DC_GetUINT32(element, "#4", &kind) == VK_SUCCESS && (kind == 12 || kind == 13))
        PlaceWords(measurer, element, &words);
      V_DC_DeleteHandle(element);
    }
    V_DC_DeleteHandle(children);
  }
  if (measurer) V_Drw_Destroy(measurer);
  if (doc) V_DC_DestroyDocument(doc);
  return words;
}

// The words of a page of the file at path on the document-core road.
std::set<std::string> DocumentCoreWordSet(const std::string& path, int32_t page) {
  std::set<std::string> words;
  for (const PlacedWord& word : DocumentCoreWords(path, page, path)) words.insert(word.text);
  return words;
}

// Words of the same text whose centres lie within 0.1 inch, each used once.
size_t MatchedWords(const std::vector<PlacedWord>& ours, const std::vector<PlacedWord>& theirs, double within) {
  std::vector<bool> used(theirs.size(), false);
  size_t matched = 0;
  for (const PlacedWord& word : ours)
    for (size_t k = 0; k < theirs.size(); ++k)
      if (!used[k] && theirs[k].text == word.text && std::hypot(theirs[k].cx - word.cx, theirs[k].cy - word.cy) <= within) {
        used[k] = true;
        ++matched;
        break;
      }
  return matched;
}

std::vector<PlacedWord> Inside(const std::vector<PlacedWord>& words, const NamedBox& box) {
  std::vector<PlacedWord> kept;
  for (const PlacedWord& word : words)
    if (box.Holds(word)) kept.push_back(word);
  return kept;
}

// Print titles (make_sheet_print_title_fixtures.py): printed, every page
// shows the title rows and columns of the cells it prints, as every page of
// LibreOffice's PDF export of the same file does; the pages together hold
// every word of LibreOffice's, and there are as many pages.
TEST(XlsxDocumentCoreRoad, PrintTitlesRepeatOnEveryPrintedPage) {
  const auto expected = sheet_print_titles::LibreOfficePageWords(HostFixture("print_titles_lo.tsv"), ".xlsx");
  ASSERT_EQ(expected.size(), 2u);
  sheet_page_modes::SheetPageMode printed(VK_SHEET_PAGES_PRINTED);
  sheet_print_titles::ExpectTitlesOnEveryPage(
      expected, [](const std::string& name) { return HostFixture(name); },
      [](const std::string& path) { return sheet_page_modes::PageShots(path).size(); },
      DocumentCoreWordSet,
      false);
}

// The XLSB twins of the print-title fixtures (their built-in name's titles,
// the paper and margins the XLSX sheets take; LibreOffice's import of them
// drops the titles' range): printed, every page shows its titles and every
// word of LibreOffice's pages of the XLSX sheet is printed, and each page
// holds the words of the XLSX sheet's page of its number.
TEST(XlsxDocumentCoreRoad, BinaryPrintTitlesRepeatAsTheXmlOnes) {
  const auto xml = sheet_print_titles::LibreOfficePageWords(HostFixture("print_titles_lo.tsv"), ".xlsx");
  ASSERT_EQ(xml.size(), 2u);
  sheet_page_modes::SheetPageMode printed(VK_SHEET_PAGES_PRINTED);
  const auto wordsOf = DocumentCoreWordSet;
  auto pageCount = [](const std::string& path) { return sheet_page_modes::PageShots(path).size(); };
  std::map<std::string, std::vector<std::set<std::string>>> theirs, xmlPages;
  for (const auto& entry : xml) {
    const std::string binary = entry.first.substr(0, entry.first.size() - 1) + "b";
    theirs[binary] = entry.second;
    const std::string path = HostFixture(entry.first);
    for (size_t page = 1; page <= pageCount(path); ++page)
      xmlPages[binary].push_back(wordsOf(path, static_cast<int32_t>(page)));
    ASSERT_GT(xmlPages[binary].size(), 1u);
  }
  auto pathOf = [](const std::string& name) { return HostFixture(name); };
  sheet_print_titles::ExpectTitlesOnEveryPage(theirs, pathOf, pageCount, wordsOf, false);
  sheet_print_titles::ExpectLibreOfficePageCuts(xmlPages, pathOf, pageCount, wordsOf);
}

// Page cuts (make_sheet_page_cut_fixtures.py): a long sheet with taller
// rows on Letter and A4, portrait and landscape, from openpyxl (its default
// margins) and LibreOffice (its default row height): printed, each page holds
// the rows of LibreOffice's page of its number.
TEST(XlsxDocumentCoreRoad, PrintedPagesCutWhereLibreOfficeCuts) {
  const auto expected = sheet_print_titles::LibreOfficePageWords(HostFixture("page_cuts_lo.tsv"), ".xlsx");
  ASSERT_EQ(expected.size(), 8u);
  sheet_page_modes::SheetPageMode printed(VK_SHEET_PAGES_PRINTED);
  sheet_print_titles::ExpectLibreOfficePageCuts(
      expected, [](const std::string& name) { return HostFixture(name); },
      [](const std::string& path) { return sheet_page_modes::PageShots(path).size(); },
      DocumentCoreWordSet);
}

// Headers and footers (make_sheet_header_footer_fixtures.py): printed, each
// page is its sheet's whole paper, as many as LibreOffice prints, and shows
// the header and footer words of LibreOffice's page of its number (left,
// centre and right sections, page fields, faces, sizes, bold, a first-page
// header) within 4 px at 96 dpi, and every cell word of that page; an
// XLSB twin of the first sheet those of the XLSX sheet.
TEST(XlsxDocumentCoreRoad, HeadersAndFootersStandWhereLibreOfficePrintsThem) {
  std::map<std::string, std::vector<std::vector<PlacedWord>>> theirs;
  std::ifstream in(HostFixture("header_footer_lo.tsv"));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string fixture;
    size_t page = 0;
    PlacedWord word;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!(fields >> fixture >> page >> word.text >> x0 >> y0 >> x1 >> y1) || page < 1) continue;
    word.cx = (x0 + x1) / 2 * 96 / 72;
    word.cy = (y0 + y1) / 2 * 96 / 72;
    std::vector<std::vector<PlacedWord>>& pages = theirs[fixture];
    if (pages.size() < page) pages.resize(page);
    pages[page - 1].push_back(word);
  }
  ASSERT_EQ(theirs.size(), 2u);
  // The XLSB twin of the first (LibreOffice's import of it drops the header
  // and footer) prints as the XLSX sheet does.
  theirs["header_footer_sections.xlsb"] = theirs["header_footer_sections.xlsx"];
  sheet_page_modes::SheetPageMode printed(VK_SHEET_PAGES_PRINTED);
  size_t marginWords = 0, placed = 0;
  double worst = 0;
  for (const auto& entry : theirs) {
    SCOPED_TRACE(entry.first);
    const std::string path = HostFixture(entry.first);
    const std::vector<sheet_page_modes::PageShot> shots = sheet_page_modes::PageShots(path);
    ASSERT_EQ(shots.size(), entry.second.size());
    const bool a4 = entry.first.find("first") != std::string::npos;
    // The paper at 150 dpi: A4 landscape or Letter portrait.
    EXPECT_NEAR(shots[0].width, a4 ? 297 / 25.4 * 150 : 8.5 * 150, 1);
    EXPECT_NEAR(shots[0].height, a4 ? 210 / 25.4 * 150 : 11 * 150, 1);
    for (size_t page = 0; page < entry.second.size(); ++page) {
      const std::vector<PlacedWord> ours = DocumentCoreWords(path, static_cast<int32_t>(page + 1), path);
      for (const PlacedWord& word : entry.second[page]) {
        const bool cell = word.text.size() > 1 && word.text[0] == 'r' && std::isdigit(static_cast<unsigned char>(word.text[1]));
        double nearest = 1e9;
        for (const PlacedWord& mine : ours)
          if (mine.text == word.text) nearest = std::min(nearest, std::hypot(mine.cx - word.cx, mine.cy - word.cy));
        if (cell) {
          EXPECT_LT(nearest, 0.1 * 96) << "page " << page + 1 << ": " << word.text;
          continue;
        }
        ++marginWords;
        EXPECT_LE(nearest, 4) << "page " << page + 1 << ": " << word.text << " at " << word.cx << "," << word.cy;
        if (nearest <= 4) ++placed;
        worst = std::max(worst, nearest);
      }
    }
  }
  std::printf("header and footer words: %zu of %zu within 4 px, farthest %.1f px\n", placed, marginWords, worst);
  EXPECT_GT(marginWords, 40u);
}

// An XLSB sheet whose page set-up numbers its pages from 7 prints 7, 8, ...
// on its pages, in the header and the footer.
TEST(XlsxDocumentCoreRoad, BinarySheetsNumberTheirPagesFromTheSetUpsFirstPage) {
  sheet_page_modes::SheetPageMode printed(VK_SHEET_PAGES_PRINTED);
  const std::string path = HostFixture("header_footer_page_start.xlsb");
  const int32_t count = static_cast<int32_t>(sheet_page_modes::PageShots(path).size());
  ASSERT_GE(count, 2);
  for (int32_t page = 1; page <= count; ++page) {
    std::string joined;
    for (const PlacedWord& word : DocumentCoreWords(path, page, path)) joined += word.text + " ";
    const std::string number = std::to_string(6 + page);
    EXPECT_NE(joined.find("Sheet page " + number + " of " + std::to_string(count) + " "), std::string::npos)
        << page << ": " << joined;
    EXPECT_NE(joined.find("Footer " + number + " "), std::string::npos) << page << ": " << joined;
  }
}

TEST(XlsxDocumentCoreRoad, ShapeTextWordsMatchLibreOffice) {
  const std::vector<PlacedWord> ours = DocumentCoreWords("draw_text"), theirs = LibreOfficeWords("draw_text");
  ASSERT_FALSE(theirs.empty());
  size_t ourCount = 0, theirCount = 0, matched = 0;
  for (const NamedBox& box : FixtureBoxes("draw_text")) {
    const std::vector<PlacedWord> a = Inside(ours, box), b = Inside(theirs, box);
    ASSERT_FALSE(b.empty()) << box.name;
    if (box.name == "long") {
      // One word longer than its (vertical) box: broken into pieces on both
      // roads, where each renderer's edge falls; none of it is lost.
      std::string joinedOurs, joinedTheirs;
      for (const PlacedWord& w : a) joinedOurs += w.text;
      for (const PlacedWord& w : b) joinedTheirs += w.text;
      EXPECT_EQ(joinedTheirs, "Incomprehensibilities");
      EXPECT_EQ(joinedOurs, joinedTheirs);
      EXPECT_GE(a.size(), 2u);
      continue;
    }
    const size_t m = MatchedWords(a, b, 0.1 * 96);
    std::printf("%s: %zu of ours, %zu of LibreOffice's, %zu matched\n", box.name.c_str(), a.size(), b.size(), m);
    ourCount += a.size();
    theirCount += b.size();
    matched += m;
  }
  const double f1 = ourCount + theirCount ? 2.0 * matched / (ourCount + theirCount) : 0;
  std::printf("shape text words F1 %.3f (%zu matched)\n", f1, matched);
  EXPECT_GE(f1, 0.98);
}

TEST(XlsxDocumentCoreRoad, ChartTitlesAndAxisLabelsAppear) {
  const std::vector<PlacedWord> ours = DocumentCoreWords("draw_charts"), theirs = LibreOfficeWords("draw_charts");
  for (const NamedBox& box : FixtureBoxes("draw_charts")) {
    const std::vector<PlacedWord> a = Inside(ours, box), b = Inside(theirs, box);
    ASSERT_FALSE(b.empty()) << box.name;
    // Every title and category word LibreOffice draws in the chart's frame
    // is on our road, in the same frame. Value labels follow each
    // renderer's automatic scale (LibreOffice's ends at 10, ours at 9), so
    // all of its numbers but the top one are ours too.
    std::vector<PlacedWord> titleOurs, titleTheirs;
    size_t numbers = 0, numbersFound = 0;
    for (const PlacedWord& word : b) {
      bool seen = false;
      for (const PlacedWord& mine : a) seen = seen || mine.text == word.text;
      const bool number = word.text.find_first_not_of("0123456789.-") == std::string::npos;
      if (number) {
        ++numbers;
        numbersFound += seen;
      } else {
        EXPECT_TRUE(seen) << box.name << ": '" << word.text << "'";
      }
      if (word.text == "sales") titleTheirs.push_back(word);
    }
    std::printf("%s: %zu words of LibreOffice's, %zu of its %zu value labels ours too\n", box.name.c_str(), b.size(),
                numbersFound, numbers);
    EXPECT_GE(numbersFound + 1, numbers) << box.name;
    for (const PlacedWord& mine : a)
      if (mine.text == "sales") titleOurs.push_back(mine);
    ASSERT_EQ(titleTheirs.size(), 1u) << box.name;
    ASSERT_EQ(titleOurs.size(), 1u) << box.name;
    EXPECT_LE(std::hypot(titleOurs[0].cx - titleTheirs[0].cx, titleOurs[0].cy - titleTheirs[0].cy), 0.1 * 96)
        << box.name << " title at " << titleOurs[0].cx << "," << titleOurs[0].cy << " against " << titleTheirs[0].cx
        << "," << titleTheirs[0].cy;
  }
}

// Sheets whose content lies in blocks far apart: printed, the pages without a
// value, border or drawing are left out, as LibreOffice prints them.
TEST(XlsxHost, PrintedSheetsLeaveOutEmptyPages) {
  EXPECT_EQ(sheet_page_modes::ExpectBlankPageFixtures(HostFixture(""), ".xlsx"), 4);
}

// A print area and manual row and column breaks (make_sheet_print_area_fixtures.py):
// printed, the pages are LibreOffice's; the print-area mode gives the print
// area alone, as the printed sheet's one page shows it.
TEST(XlsxHost, PrintAreasAndManualBreaksCutThePages) {
  int fixtures = 0;
  for (const char* name : {"print_area.xlsx", "print_breaks.xlsx", "print_area_breaks.xlsx"}) {
    SCOPED_TRACE(name);
    const int32_t expected = sheet_page_modes::LibreOfficePages(HostFixture("print_area_pages_lo.tsv"), name);
    ASSERT_GE(expected, 1);
    std::vector<sheet_page_modes::PageShot> printed, area;
    {
      sheet_page_modes::SheetPageMode scope(VK_SHEET_PAGES_PRINTED);
      printed = sheet_page_modes::PageShots(HostFixture(name));
    }
    {
      sheet_page_modes::SheetPageMode scope(VK_SHEET_PAGES_PRINTABLE);
      area = sheet_page_modes::PageShots(HostFixture(name));
    }
    EXPECT_EQ(static_cast<int32_t>(printed.size()), expected);
    ASSERT_EQ(area.size(), 1u);
    for (const sheet_page_modes::PageShot& page : printed) EXPECT_GT(page.ink, 20);
    // G28:M39 is 7 columns of 8.43 characters and 12 rows of 15 points at 150 dpi.
    if (std::string(name) == "print_area.xlsx") {
      EXPECT_NEAR(area[0].width, 7 * 98.7, 8);
      EXPECT_NEAR(area[0].height, 12 * 31.25, 2);
      EXPECT_EQ(printed[0].width, area[0].width);
      EXPECT_EQ(printed[0].height, area[0].height);
    }
    ++fixtures;
  }
  EXPECT_EQ(fixtures, 3);
}

}  // namespace xlsx_host_test
