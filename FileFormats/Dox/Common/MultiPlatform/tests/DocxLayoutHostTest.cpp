// The layout through its entries and through the file host, against
// python-docx, LibreOffice and fontTools views of the same fixtures.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

#include "DocxLayout.h"
#include "DocxProps.h"
#include "DocxSettings.h"
#include "DocxStyle.h"
#include "DocxStructs.h"
#include "DocxTestCore.h"
#include "DocxTestSupport.h"
#include "DocxUnZip.h"
#include "DrawText.h"
#include "vkbitmap.h"
#include "vkdoccore.h"
#include "vkdrw.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkmatrix.h"
#include "vkstatus.h"

namespace docx_layout_host_test {

// LayoutFixture fills these by position from the script's output, so the member order has to match
// the order in which the stream is read there.
struct SectionFacts {
  double width, height, top, bottom, left, right;  // inches, as python-docx reads them
};

// Guards the two globals below while LayoutFixture fills them. Tests read g_sectionFacts without
// the lock, which works because the map is filled during the first successful call and
// LayoutFixture leaves it alone afterwards.
std::mutex g_fixtureLock;
std::string g_layoutFixtureDir;
std::map<std::string, SectionFacts> g_sectionFacts;

// Runs at process exit. The emptiness check keeps the shell command from being built around an
// empty path.
void RemoveLayoutFixtures() {
  if (!g_layoutFixtureDir.empty()) DocxTest_Run("rm -rf '" + g_layoutFixtureDir + "'");
}

// The script's fixtures, made once per process.
std::string LayoutFixture(const std::string& name) {
  // Held while the script runs, so a second thread asking for a fixture waits until the files and
  // the facts are both there.
  std::lock_guard<std::mutex> hold(g_fixtureLock);
  if (g_layoutFixtureDir.empty()) {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/docx_layout_fixtures_XXXXXX";
    const char* dir = mkdtemp(pattern);
    // The directory name stays empty on this path, so the next call tries again; the caller gets
    // an empty path.
    if (!dir) return {};
    g_layoutFixtureDir = dir;
    // Registered after the global string was constructed, so the handler runs before that string
    // is destroyed. The enclosing check means it is registered once.
    std::atexit(RemoveLayoutFixtures);
    // Without the variable the script is looked up relative to the working directory of the test
    // process.
    const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
    std::istringstream lines(DocxTest_Run(DocxTest_Python() + " " + (scripts ? scripts : "scripts/fixtures") +
                                          "/make_docx_layout_fixtures.py " + g_layoutFixtureDir));
    std::string key;
    SectionFacts facts{};
    // One record is a fixture name without its extension, then six numbers. Reading ends at the
    // first incomplete record, so a failed script leaves the map short; tests check count() before
    // they use an entry.
    while (lines >> key >> facts.width >> facts.height >> facts.top >> facts.bottom >> facts.left >> facts.right)
      g_sectionFacts[key] = facts;
  }
  return g_layoutFixtureDir + "/" + name;
}

// Lets the first n-1 calls pass and stops at call n, where n is the starting value. A countdown of
// 3 answers 1, 1, 0. Started far above the number of calls it never stops, and the amount it
// dropped is the number of calls made.
int AnswerAfter(int32_t, void* user) {
  auto* countdown = static_cast<std::atomic<int>*>(user);
  return --*countdown > 0 ? 1 : 0;
}

// Same countdown as AnswerAfter, but the stopping answer is an error code in place of 0, so tests
// can tell which of the two answers the load hands back.
int AnswerCancelAfter(int32_t, void* user) {
  auto* countdown = static_cast<std::atomic<int>*>(user);
  return --*countdown > 0 ? 1 : VK_ERR_USER_ABORT;
}

// One load of the package straight through the layout entry.
int LoadDirect(const std::string& path, StatusCallbackRecord* status, FilterInfoRecord* info,
               DocxLoadContext** out) {
  *out = DocxLoadContext::New();
  // The context is stored in *out before the open, so callers release it on the failing paths too.
  VKRHANDLE file = V_RedirectedOpenA(path.c_str(), 0, 256);
  if (file == -1 || file == 0) return VK_ERR_FILE_OPEN;
  // Resolution stays 0 here, which gives a layout at 150 dots per inch; the expected page sizes in
  // the tests below are computed with that number.
  RenderSettings settings{};
  settings.uStructSize = sizeof settings;
  const int result = DocxDocument_Load(file, *out, &settings, nullptr, status, info);
  // The file is closed while the context lives on. Rendering from this context later therefore
  // needs a file handle of its own, as RenderStoppedAtEveryStepLeavesNothing opens one.
  V_RedirectedClose(file);
  return result;
}

// The pixels are rows of width * 3 bytes with no padding between them, so two pages can be
// compared as whole vectors. After a failed load everything but status keeps its initial value.
struct HostPage {
  int status = 0;
  int32_t width = 0, height = 0;
  bool allWhite = false;
  std::vector<uint8_t> pixels;
};

HostPage RenderThroughHost(VkFileHostDocument* document, int32_t page, int32_t dpi) {
  FileHostLoadRequest request;
  std::memset(&request, 0, sizeof request);
  request.uStructSize = sizeof request;
  request.Page = page;
  // Three bytes per pixel; the row copy and the white check below both count on it.
  request.BitsPerPixel = 24;
  request.Order = VK_ORDER_BGR;
  request.Settings.uStructSize = sizeof request.Settings;
  request.Settings.XResolution = request.Settings.YResolution = dpi;
  BITMAPHANDLE bitmap;
  std::memset(&bitmap, 0, sizeof bitmap);
  HostPage result;
  result.status = V_FileHostLoadPage(document, &request, &bitmap);
  // Leaves before the bitmap is read or freed, so on failure allWhite is false and the sizes are
  // 0.
  if (result.status != VK_SUCCESS) return result;
  result.width = bitmap.Width;
  result.height = bitmap.Height;
  result.allWhite = true;
  // Sized by BytesPerLine, which can exceed Width * 3 because of row padding. Only the first Width
  // * 3 bytes are kept and tested, so the content of the padding cannot make two equal pages
  // differ.
  std::vector<uint8_t> row(bitmap.BytesPerLine);
  for (int32_t y = 0; y < bitmap.Height; ++y) {
    V_GetBitmapRow(&bitmap, row.data(), y, static_cast<uint32_t>(row.size()));
    result.pixels.insert(result.pixels.end(), row.begin(), row.begin() + bitmap.Width * 3);
    for (int32_t x = 0; x < bitmap.Width * 3; ++x)
      if (row[x] != 0xFF) result.allWhite = false;
  }
  V_FreeBitmap(&bitmap);
  return result;
}

}  // namespace docx_layout_host_test

using docx_layout_host_test::LayoutFixture;

TEST(DocxLayoutHost, PageSizesMatchPythonDocxAndLibreOffice) {
  // Each name serves three times: as the fixture's file stem, as the key into g_sectionFacts and
  // as the stem of the PDF that LibreOffice writes.
  const char* kNames[] = {"letter", "a4", "a5_landscape", "five_by_three"};
  // The process id keeps test processes running side by side out of each other's directory.
  std::string pdfs = ::testing::TempDir() + "/docx_layout_pdf_" + std::to_string(getpid());
  DocxTest_Run("rm -rf '" + pdfs + "' && mkdir -p '" + pdfs + "'");
  std::string inputs;
  for (const char* name : kNames) inputs += " '" + LayoutFixture(std::string(name) + ".docx") + "'";
  // One conversion run handles all four files. The profile lies inside the scratch directory, so
  // the run does not depend on a profile in use elsewhere. Its output is dropped, and a failed
  // conversion shows up below as a missing "Page size:" line.
  DocxTest_Run("cd '" + pdfs + "' && soffice -env:UserInstallation=file://" + pdfs +
               "/profile --headless --convert-to pdf --outdir '" + pdfs + "'" + inputs + " >/dev/null 2>&1");
  for (const char* name : kNames) {
    // Checked first because operator[] on the map would quietly insert a record of zeros for a
    // name that is not there.
    ASSERT_TRUE(docx_layout_host_test::g_sectionFacts.count(name)) << name;
    const auto& facts = docx_layout_host_test::g_sectionFacts[name];
    VkFileHostDocument* document = nullptr;
    ASSERT_EQ(V_FileHostOpenA(LayoutFixture(std::string(name) + ".docx").c_str(), nullptr, nullptr, &document),
              VK_SUCCESS) << name << ": " << V_FileHostLastError();
    FilterFileInfo info;
    V_InitFileInfo(&info);
    ASSERT_EQ(V_FileHostGetInfo(document, &info, sizeof info), VK_SUCCESS);
    EXPECT_EQ(info.TotalPages, 1) << name;
    ASSERT_GT(info.XResolution, 0);
    // Whole pixels at the layout and at the info resolution: one pixel of slack.
    EXPECT_NEAR(info.Width, facts.width * info.XResolution, 1.5) << name;
    EXPECT_NEAR(info.Height, facts.height * info.YResolution, 1.5) << name;
    // Expected pixels are inches times resolution: a page 8.5 inches wide gives 1275 at 150.
    const auto page = docx_layout_host_test::RenderThroughHost(document, 1, 150);
    ASSERT_EQ(page.status, VK_SUCCESS) << name;
    EXPECT_NEAR(page.width, facts.width * 150, 1.0) << name;
    EXPECT_NEAR(page.height, facts.height * 150, 1.0) << name;
    EXPECT_TRUE(page.allWhite) << name;
    V_FileHostClose(document);

    // pdfinfo reports points, 72 to the inch, so a width of 8.5 inches reads as 612. This checks
    // the facts from python-docx against a second reader, independent of the layout under test.
    const std::string pdfinfo = DocxTest_Run("pdfinfo '" + pdfs + "/" + name + ".pdf' 2>/dev/null");
    double width = 0, height = 0;
    const size_t at = pdfinfo.find("Page size:");
    ASSERT_NE(at, std::string::npos) << name << " not converted by LibreOffice";
    ASSERT_EQ(std::sscanf(pdfinfo.c_str() + at, "Page size: %lf x %lf", &width, &height), 2);
    EXPECT_NEAR(width, facts.width * 72, 0.5) << name;
    EXPECT_NEAR(height, facts.height * 72, 0.5) << name;
  }
  DocxTest_Run("rm -rf '" + pdfs + "'");
}

// The document-core road of each section fixture: one section carrying
// python-docx's page size and margins, and no paragraph with content (the
// export gives every section's content an empty paragraph by its own rule).
TEST(DocxLayoutHost, DocCoreSectionOfEachFixtureAsPythonDocxReadsIt) {
  // The loop writes every fixture's export to this one path, each replacing the last, and the file
  // is removed at the end.
  const std::string json = ::testing::TempDir() + "/docx_layout_section_" + std::to_string(getpid()) + ".json";
  for (const char* name : {"letter", "a4", "a5_landscape", "five_by_three"}) {
    const std::string path = LayoutFixture(std::string(name) + ".docx");
    ASSERT_TRUE(docx_layout_host_test::g_sectionFacts.count(name)) << name;
    const auto& facts = docx_layout_host_test::g_sectionFacts[name];
    ASSERT_EQ(DocxTest_WriteDocCore(path, json), VK_SUCCESS) << name << ": " << V_FileHostLastError();
    DocxTestCoreHandle doc, section;
    ASSERT_EQ(V_DCE_ImportJSON(json.c_str(), doc.out()), VK_SUCCESS) << name;
    int32_t sections = 0;
    ASSERT_EQ(V_DCE_GetSectionCount(doc.h, &sections), VK_SUCCESS);
    EXPECT_EQ(sections, 1) << name;
    ASSERT_EQ(V_DCE_GetSection(doc.h, 0, section.out()), VK_SUCCESS);
    // The document core keeps the paper upright and flags a landscape page.
    uint32_t orientation = 9;
    // The starting value 9 is neither of the two expected ones, so a getter that leaves its output
    // untouched cannot pass.
    EXPECT_EQ(V_DC_GetUINT32(section.h, "_orientation", &orientation), VK_SUCCESS) << name;
    const bool landscape = facts.width > facts.height;
    EXPECT_EQ(orientation, landscape ? 1u : 0u) << name;
    // Width and height trade places for a landscape page. Facts of 5 wide by 3 high are expected
    // back as _width 3, _height 5 and orientation 1, while the margins are compared without any
    // exchange.
    const struct {
      const char* key;
      double inches;
    } kSides[] = {{"_width", landscape ? facts.height : facts.width},
                  {"_height", landscape ? facts.width : facts.height},
                  {"_marginTop", facts.top},
                  {"_marginBottom", facts.bottom}, {"_marginLeft", facts.left}, {"_marginRight", facts.right}};
    for (const auto& side : kSides) {
      double value = -1;
      EXPECT_EQ(V_DC_GetDOUBLE(section.h, side.key, &value), VK_SUCCESS) << name << " " << side.key;
      EXPECT_NEAR(value, side.inches, 0.01) << name << " " << side.key;
    }
    // Blocks may exist, since the export adds an empty paragraph, but each must have type 0 and no
    // members in its content. The start value 99 makes an unread type fail.
    for (const DocxTestCoreHandle& block : DocxTest_CoreMembers(section.h, "content")) {
      uint32_t type = 99;
      V_DC_GetUINT32(block.h, "blockType", &type);
      EXPECT_EQ(type, 0u) << name;
      EXPECT_TRUE(DocxTest_CoreMembers(block.h, "content").empty()) << name;
    }
  }
  std::remove(json.c_str());
}

TEST(DocxLayoutHost, RenderSizesAtEachResolution) {
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA(LayoutFixture("letter.docx").c_str(), nullptr, nullptr, &document), VK_SUCCESS);
  // Letter paper is 8.5 by 11 inches, so 96 dots per inch gives 816 by 1056. One document serves
  // all three resolutions, which also shows that a render does not spoil the next one.
  const struct {
    int32_t dpi, width, height;
  } kCases[] = {{96, 816, 1056}, {150, 1275, 1650}, {300, 2550, 3300}};
  for (const auto& c : kCases) {
    const auto page = docx_layout_host_test::RenderThroughHost(document, 1, c.dpi);
    ASSERT_EQ(page.status, VK_SUCCESS) << c.dpi;
    EXPECT_NEAR(page.width, c.width, 1) << c.dpi;
    EXPECT_NEAR(page.height, c.height, 1) << c.dpi;
    EXPECT_TRUE(page.allWhite) << c.dpi;
  }
  V_FileHostClose(document);
}

TEST(DocxLayoutHost, EmptyAndSectionOnlyBodiesGiveOnePage) {
  for (const char* name : {"empty_body.docx", "only_sectpr.docx", "strict.docx", "margins_past_page.docx", "size_huge.docx"}) {
    DocxLoadContext* context = nullptr;
    ASSERT_EQ(docx_layout_host_test::LoadDirect(LayoutFixture(name), nullptr, nullptr, &context), VK_SUCCESS)
        << name;
    EXPECT_EQ(context->pageCount, 1) << name;
    ASSERT_NE(context->pages, nullptr);
    EXPECT_GT(context->pages[0].pageWidth, 0) << name;
    // 3300 is 22 inches at the layout's 150 dots per inch, the largest side a page may have.
    // size_huge.docx is the fixture that presses against this limit.
    EXPECT_LE(context->pages[0].pageWidth, 3300) << name;
    EXPECT_LE(context->pages[0].pageHeight, 3300) << name;
    DocxLoadContext::Release(context);
  }
  // The page of a huge w:pgSz is cut to 22 inches before any bitmap is made.
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA(LayoutFixture("size_huge.docx").c_str(), nullptr, nullptr, &document), VK_SUCCESS);
  // The low resolution keeps even a page of the maximum size small: 22 * 36 is 792 pixels a side.
  const auto page = docx_layout_host_test::RenderThroughHost(document, 1, 36);
  EXPECT_EQ(page.status, VK_SUCCESS);
  EXPECT_EQ(page.width, 22 * 36);
  EXPECT_EQ(page.height, 22 * 36);
  V_FileHostClose(document);
}

TEST(DocxLayoutHost, BrokenPackagesGiveTheirStatus) {
  const struct {
    const char* name;
    int status;
  } kCases[] = {{"no_document.docx", VK_ERR_FILE_READ}, {"root_foo.docx", VK_ERR_FORMAT},
                {"not_zip.docx", VK_ERR_FORMAT},        {"size_zero.docx", VK_ERR_BAD_POSITION},
                {"size_negative.docx", VK_ERR_BAD_POSITION},
                // 10^6 children inflate past the reader's ratio cap: refused before parsing.
                {"many_children.docx", VK_ERR_FILE_READ},
                {"deep_nesting.docx", VK_ERR_FILE_READ}};
  for (const auto& c : kCases) {
    // Taken before the load and compared after the release, so a failing load that leaves a
    // resource open is caught for the fixture that caused it.
    const int64_t resources = V_ResourceCount(0);
    DocxLoadContext* context = nullptr;
    // A non-fatal check, so a wrong status still reaches the release of the context below.
    EXPECT_EQ(docx_layout_host_test::LoadDirect(LayoutFixture(c.name), nullptr, nullptr, &context), c.status)
        << c.name;
    // A failed load must not leave a half-built page list in the context.
    EXPECT_EQ(context->pages, nullptr) << c.name;
    DocxLoadContext::Release(context);
    EXPECT_EQ(V_ResourceCount(0), resources) << c.name;
    VkFileHostDocument* document = nullptr;
    // The host is only required to answer with some negative status; the exact code is checked on
    // the direct load above.
    EXPECT_LT(V_FileHostOpenA(LayoutFixture(c.name).c_str(), nullptr, nullptr, &document), 0) << c.name;
    if (document) V_FileHostClose(document);
  }
}

// The same hostile bodies made so the ratio cap lets them through: the XML
// reader and the body pass themselves meet 10^6 children and 10^5 levels.
TEST(DocxLayoutHost, HostileBodiesPastTheRatioCapEndCleanly) {
  const struct {
    const char* name;
    int status;
  } kCases[] = {{"many_children_parsed.docx", VK_SUCCESS}, {"deep_nesting_parsed.docx", VK_ERR_FORMAT}};
  for (const auto& c : kCases) {
    const int64_t resources = V_ResourceCount(0);
    // Memory is compared as well as the resource count here, because a body with this many nodes
    // may fail halfway through building its tree.
    const int64_t memory = V_GetMemoryInUse();
    DocxLoadContext* context = nullptr;
    ASSERT_EQ(docx_layout_host_test::LoadDirect(LayoutFixture(c.name), nullptr, nullptr, &context), c.status)
        << c.name;
    // The failing body must leave the page count at 0, and the one that parses gives a single page
    // in spite of its 10^6 children.
    EXPECT_EQ(context->pageCount, c.status == VK_SUCCESS ? 1 : 0) << c.name;
    DocxLoadContext::Release(context);
    EXPECT_EQ(V_ResourceCount(0), resources) << c.name;
    EXPECT_EQ(V_GetMemoryInUse(), memory) << c.name;
    // Through the host as the fuzz target drives it: information, then pages 1-3 at 36 dpi.
    VkFileHostDocument* document = nullptr;
    int opened = V_FileHostOpenA(LayoutFixture(c.name).c_str(), nullptr, nullptr, &document);
    FilterFileInfo info;
    V_InitFileInfo(&info);
    // The information call runs only after a good open, and its status replaces the first one. A
    // broken body may therefore be refused at either stage, and the check below accepts both.
    if (opened == VK_SUCCESS) opened = V_FileHostGetInfo(document, &info, sizeof info);
    if (c.status != VK_SUCCESS) {
      EXPECT_LT(opened, 0) << c.name;
      if (document) V_FileHostClose(document);
      continue;
    }
    ASSERT_EQ(opened, VK_SUCCESS) << c.name;
    EXPECT_EQ(info.TotalPages, 1) << c.name;
    // The document has one page, so pages 2 and 3 are requests past the end and must come back as
    // errors. At 36 dots per inch the 8.5 inch width is 306 pixels.
    for (int32_t page = 1; page <= 3; ++page) {
      const auto rendered = docx_layout_host_test::RenderThroughHost(document, page, 36);
      if (page == 1) {
        EXPECT_EQ(rendered.status, VK_SUCCESS) << c.name;
        EXPECT_EQ(rendered.width, 306) << c.name;
        EXPECT_TRUE(rendered.allWhite) << c.name;
      } else {
        EXPECT_LT(rendered.status, 0) << c.name << " page " << page;
      }
    }
    V_FileHostClose(document);
  }
}

// The command-line tool over the same fixtures: page count and size, page
// pixels at each resolution, and a clear error with a non-zero exit.
TEST(DocxLayoutHost, VkdocReportsPagesSizesAndErrors) {
  const char* vkdoc = std::getenv("VK_VKDOC");
  // Without the tool's path the test counts as skipped, not as passed.
  if (!vkdoc || !*vkdoc) GTEST_SKIP() << "VK_VKDOC not set";
  // Runs the tool and returns its output with the exit code in *rc. The shell appends "exit=N" as
  // the last text, so the search goes from the end and an "exit=" printed by the tool itself is
  // not mistaken for it. A missing marker gives -1 and the whole output.
  auto run = [&](const std::string& arguments, int* rc) {
    std::string output = DocxTest_Run("'" + std::string(vkdoc) + "' " + arguments + " 2>&1; echo \"exit=$?\"");
    const size_t at = output.rfind("exit=");
    *rc = at == std::string::npos ? -1 : std::atoi(output.c_str() + at + 5);
    return output.substr(0, at);
  };
  int rc = -1;
  const std::string info = run("info '" + LayoutFixture("letter.docx") + "'", &rc);
  EXPECT_EQ(rc, 0) << info;
  EXPECT_NE(info.find("pages:       1\n"), std::string::npos) << info;
  EXPECT_NE(info.find("page inches: 8.50 x 11.00\n"), std::string::npos) << info;
  const std::string png = ::testing::TempDir() + "/docx_layout_vkdoc_" + std::to_string(getpid()) + ".png";
  const struct {
    int dpi;
    uint32_t width, height;
  } kSizes[] = {{96, 816, 1056}, {150, 1275, 1650}, {300, 2550, 3300}};
  for (const auto& c : kSizes) {
    const std::string said =
        run("render '" + LayoutFixture("letter.docx") + "' --dpi " + std::to_string(c.dpi) + " -o '" + png + "'", &rc);
    ASSERT_EQ(rc, 0) << said;
    // The PNG header's IHDR: width and height, big-endian, at bytes 16 and 20.
    FILE* file = std::fopen(png.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // 24 bytes reach exactly to the end of the height: 8 of signature, 4 of chunk length, 4 of
    // chunk type, then two 4-byte numbers.
    unsigned char header[24] = {};
    const size_t got = std::fread(header, 1, sizeof header, file);
    std::fclose(file);
    ASSERT_EQ(got, sizeof header);
    // Each byte is widened to uint32_t before the shift, so a high first byte does not land in the
    // sign bit of an int. The bytes 00 00 03 30 give 3 * 256 + 48 = 816.
    auto be = [&](int at) {
      return uint32_t{header[at]} << 24 | uint32_t{header[at + 1]} << 16 | uint32_t{header[at + 2]} << 8 |
             header[at + 3];
    };
    EXPECT_NEAR(be(16), c.width, 1) << c.dpi;
    EXPECT_NEAR(be(20), c.height, 1) << c.dpi;
  }
  std::remove(png.c_str());
  const struct {
    const char* name;
    const char* status;
  } kErrors[] = {{"no_document.docx", "status -7"}, {"root_foo.docx", "status -9"}, {"not_zip.docx", "status -9"}};
  // A failing call has to name the file and the status, and must not print any part of the normal
  // report, hence the search for "pages:" that has to find nothing.
  for (const auto& c : kErrors) {
    const std::string said = run("info '" + LayoutFixture(c.name) + "'", &rc);
    EXPECT_NE(rc, 0) << c.name;
    EXPECT_NE(said.find(c.name), std::string::npos) << said;
    EXPECT_NE(said.find(c.status), std::string::npos) << said;
    EXPECT_EQ(said.find("pages:"), std::string::npos) << said;
  }
}

TEST(DocxLayoutHost, InfoOnlyRequestReportsOnePage) {
  FilterInfoRecord record{};
  FilterLoadOptions options{};
  options.uStructSize = sizeof options;
  options.PageNumber = VK_PAGE_INFO_ONLY;
  // The record only points at the options, so both have to stay alive until the load returns.
  record.Options = &options;
  DocxLoadContext* context = nullptr;
  ASSERT_EQ(docx_layout_host_test::LoadDirect(LayoutFixture("a4.docx"), nullptr, &record, &context), VK_SUCCESS);
  EXPECT_EQ(context->pageCount, 1);
  // 11906 is the A4 width in twentieths of a point, 1440 to the inch. 11906 * 150 / 1440 is
  // 1240.2, and the cast cuts it to 1240, so the layout must truncate and not round up.
  EXPECT_EQ(context->pages[0].pageWidth, static_cast<int32_t>(11906 * 150.0 / 1440));
  DocxLoadContext::Release(context);
}

TEST(DocxLayoutHost, CallbackStoppingAtEveryStepLeavesNothing) {
  // Count the callback's calls of a whole load, then stop at each one in turn.
  std::atomic<int> calls{1 << 20};
  StatusCallbackRecord counting{0, docx_layout_host_test::AnswerAfter, &calls};
  DocxLoadContext* context = nullptr;
  ASSERT_EQ(docx_layout_host_test::LoadDirect(LayoutFixture("letter.docx"), &counting, nullptr, &context), 1);
  DocxLoadContext::Release(context);
  // The countdown started at 2^20, and what is gone from it is the number of callback calls in one
  // complete load.
  const int total = (1 << 20) - calls.load();
  ASSERT_GE(total, 3);
  for (auto answer : {docx_layout_host_test::AnswerAfter, docx_layout_host_test::AnswerCancelAfter}) {
    // Stop 1 ends the load at its first callback; stop total ends it at the last one, when the
    // most has been built and has to be taken down again.
    for (int stop = 1; stop <= total; ++stop) {
      const int64_t resources = V_ResourceCount(0);
      const int64_t memory = V_GetMemoryInUse();
      std::atomic<int> countdown{stop};
      StatusCallbackRecord status{0, answer, &countdown};
      // The load must return the callback's own stopping answer: 0 from the one, the abort code
      // from the other.
      const int expected = answer == docx_layout_host_test::AnswerAfter ? 0 : VK_ERR_USER_ABORT;
      EXPECT_EQ(docx_layout_host_test::LoadDirect(LayoutFixture("letter.docx"), &status, nullptr, &context),
                expected) << "stop " << stop;
      EXPECT_EQ(context->pages, nullptr) << "stop " << stop;
      EXPECT_EQ(context->pageCount, 0) << "stop " << stop;
      // LoadDirect makes a new context on every call, so each round releases its own before the
      // counts are compared.
      DocxLoadContext::Release(context);
      EXPECT_EQ(V_ResourceCount(0), resources) << "stop " << stop;
      EXPECT_EQ(V_GetMemoryInUse(), memory) << "stop " << stop;
    }
  }
}

TEST(DocxLayoutHost, FontMetricsMatchTheInstalledFaceAndAreCached) {
  // The format string has no line end, so the output can be placed in quotes as a path without
  // trimming.
  const std::string font = DocxTest_Run("fc-match 'Liberation Serif' --format='%{file}'");
  ASSERT_FALSE(font.empty());
  const std::string facts = DocxTest_Run(DocxTest_Python() +
                                         " -c \"import sys; from fontTools.ttLib import TTFont; f = TTFont(sys.argv[1]); "
                                         "print(f['OS/2'].usWinAscent, f['OS/2'].usWinDescent, f['head'].unitsPerEm)\" '" +
                                         font + "'");
  int ascent = 0, descent = 0, units = 0;
  ASSERT_EQ(std::sscanf(facts.c_str(), "%d %d %d", &ascent, &descent, &units), 3) << facts;
  DocxDocument* document = DocxDocument::New();
  document->resolution = 150;
  ASSERT_EQ(V_Drw_Create(V_Drw_GetDefaultEngine(), &document->measureEngine), VK_SUCCESS);
  // Hands the engine over to the document; the test has no call of its own that destroys it.
  document->ownsMeasureEngine = 1;
  DocxRunProps run{};
  DocxRunProps::Init(&run);
  // Run sizes are in half-points, so 24 is 12 points. At 150 dots per inch that makes an em of 12
  // * 150 / 72 = 25 pixels, the 25.0 in the checks below.
  run.size = 24;
  std::strcpy(run.fontAscii, "Liberation Serif");
  DrawTextMetrics first{}, second{};
  ASSERT_EQ(document->GetFontMetrics(&run, 0, &first), 1);
  // Font units are scaled to pixels by em size over units per em: an ascent of 1024 in a 2048-unit
  // em would be 12.5 pixels. One pixel of tolerance covers rounding to whole pixels.
  EXPECT_NEAR(first.ascent, ascent * 25.0 / units, 1.0);
  EXPECT_NEAR(first.descent, descent * 25.0 / units, 1.0);
  ASSERT_EQ(document->GetFontMetrics(&run, 0, &second), 1);
  // Compared byte for byte, so a repeated query must give exactly the same record and not just
  // close values.
  EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0);
  // For this second face only success and repeatability are checked, not the numbers, so the test
  // does not depend on which installed font answers for the name.
  std::strcpy(run.fontAscii, "MS Mincho");
  ASSERT_EQ(document->GetFontMetrics(&run, 0, &first), 1);
  ASSERT_EQ(document->GetFontMetrics(&run, 0, &second), 1);
  EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0);
  DocxDocument::Delete(VK_SRC, document);
}

TEST(DocxLayoutHost, EightThreadsRenderIdenticalPages) {
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA(LayoutFixture("a5_landscape.docx").c_str(), nullptr, nullptr, &document), VK_SUCCESS);
  // Sized before the threads start, so each one writes its own element without a lock and no
  // reallocation can move the elements under them.
  std::vector<docx_layout_host_test::HostPage> pages(8);
  std::vector<std::thread> threads;
  // All threads share the one open document. The index is captured by value because the loop goes
  // on changing it while threads start.
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] { pages[i] = docx_layout_host_test::RenderThroughHost(document, 1, 96); });
  // Every thread is joined before the results are read or the document is closed.
  for (auto& thread : threads) thread.join();
  for (int i = 0; i < 8; ++i) {
    ASSERT_EQ(pages[i].status, VK_SUCCESS) << i;
    EXPECT_EQ(pages[i].width, pages[0].width);
    EXPECT_EQ(pages[i].height, pages[0].height);
    EXPECT_EQ(pages[i].pixels, pages[0].pixels) << i;
  }
  V_FileHostClose(document);
}

TEST(DocxLayoutHost, SettingsAndDocumentDefaultsAreRead) {
  // The document is put together by hand rather than by DocxDocument_Load, so that the settings
  // and style readers can be called one at a time and their results seen directly.
  DocxLoadContext* context = DocxLoadContext::New();
  VKRHANDLE file = V_RedirectedOpenA(LayoutFixture("settings_styles.docx").c_str(), 0, 256);
  ASSERT_NE(file, -1);
  // The directory goes into the context's package, which the document is then pointed at, so it
  // has to be read before the two loaders run.
  ASSERT_EQ(DocxUnZip_ReadDirectory(file, &context->package, nullptr, nullptr), VK_SUCCESS);
  DocxDocument* document = DocxDocument::New();
  document->hostFile = file;
  document->resolution = 150;
  document->package = &context->package;
  document->sharedPartCache = &context->partCache;
  // Slot 0 is the default pair, 1 the base pair, 2 and 3 their saved copies. The arrays live on
  // the stack, which matters at the end of the test.
  DocxRunProps runs[4] = {};
  DocxParaProps paras[4] = {};
  document->defaultRun = &runs[0];
  document->baseRun = &runs[1];
  document->savedDefaultRun = &runs[2];
  document->savedBaseRun = &runs[3];
  document->defaultPara = &paras[0];
  document->basePara = &paras[1];
  document->savedDefaultPara = &paras[2];
  document->savedBasePara = &paras[3];
  ASSERT_EQ(DocxSettings_Load(document), VK_SUCCESS);
  EXPECT_EQ(document->evenAndOddHeaders, 1);
  EXPECT_DOUBLE_EQ(document->defaultTab, 37.5);
  EXPECT_EQ(document->notesAtSectionEnd, 1);
  EXPECT_EQ(document->endnoteStart, 3);
  EXPECT_EQ(document->compatibilityMode, 15);
  ASSERT_EQ(DocxStyle_LoadStyles(document), VK_SUCCESS);
  // In half-points, so 28 is 14 points.
  EXPECT_EQ(runs[0].size, 28);
  EXPECT_STREQ(runs[0].fontAscii, "Liberation Sans");
  EXPECT_EQ(runs[0].bold, 1);  // the default paragraph style's own run properties
  EXPECT_EQ(runs[1].bold, 0);  // the base pair holds w:docDefaults alone
  EXPECT_EQ(runs[1].size, 28);
  // Equal to 1.15 lines when a single line counts as 240.
  EXPECT_EQ(paras[0].line, 276);
  EXPECT_EQ(paras[0].spaceAfter, 20);  // half-points
  EXPECT_EQ(paras[0].styleCount, 2);  // the number of styles
  EXPECT_EQ(runs[2].size, 20);
  // These pointers lead to the stack arrays above, so they are cleared before the document is
  // deleted and the deletion never sees them.
  document->defaultRun = document->baseRun = document->savedDefaultRun = document->savedBaseRun = nullptr;
  document->defaultPara = document->basePara = document->savedDefaultPara = document->savedBasePara = nullptr;
  // The document points at the file and at the context's package and part cache, so it goes first,
  // then the file, then the context.
  DocxDocument::Delete(VK_SRC, document);
  V_RedirectedClose(file);
  DocxLoadContext::Release(context);
}

// A host engine of kind 10 draws the page: nothing is delivered as rows and
// the engine's transform carries the output scale.
TEST(DocxLayoutHost, HostEngineOfKindTenReceivesThePage) {
  DocCoreHandle recording = nullptr;
  ASSERT_EQ(V_DC_CreateDocument(&recording), VK_SUCCESS);
  DocCoreDrawEngine* engine = nullptr;
  ASSERT_EQ(V_DC_CreateDrawEngineAlias(recording, 10, &engine), VK_SUCCESS);
  ASSERT_EQ(engine->GetEngineKind(), 10);
  BITMAPHANDLE bitmap;
  EXPECT_EQ(DocxTest_LoadPageIntoEngine(LayoutFixture("letter.docx"), 1, 300, engine, &bitmap), VK_SUCCESS)
      << V_FileHostLastError();
  // The page went to the engine, so no pixel storage may have been allocated for the bitmap.
  EXPECT_FALSE(bitmap.Flags & VK_BMF_ALLOCATED);
  VK_MATRIX transform{};
  ASSERT_EQ(engine->GetTransform(&transform), VK_SUCCESS);
  // The layout runs at 150 dots per inch and the page was asked for at 300, so the scale is 300 /
  // 150 = 2 on both axes.
  EXPECT_DOUBLE_EQ(transform.m11, 2.0);
  EXPECT_DOUBLE_EQ(transform.m22, 2.0);
  // The engine was created on the recording document, so it is destroyed before that document.
  V_DC_DestroyDrawEngine(engine);
  V_DC_DestroyDocument(recording);
}

TEST(DocxLayoutHost, RenderStoppedAtEveryStepLeavesNothing) {
  DocxLoadContext* context = nullptr;
  const std::string path = LayoutFixture("a4.docx");
  // The layout is made once and serves every render below, including those after a stopped one, so
  // a stop must also leave the context fit for use.
  ASSERT_EQ(docx_layout_host_test::LoadDirect(path, nullptr, nullptr, &context), VK_SUCCESS);
  VKRHANDLE file = V_RedirectedOpenA(path.c_str(), 0, 256);
  ASSERT_NE(file, -1);
  RenderSettings settings{};
  settings.uStructSize = sizeof settings;
  settings.XResolution = settings.YResolution = 0;  // 150
  std::atomic<int> calls{1 << 20};
  StatusCallbackRecord counting{0, docx_layout_host_test::AnswerAfter, &calls};
  FilterLoadRecord load{};
  // With a callback that never stops, this first render both proves the normal result and counts
  // the steps.
  load.Status = &counting;
  BITMAPHANDLE bitmap;
  std::memset(&bitmap, 0, sizeof bitmap);
  ASSERT_EQ(DocxRenderPage(file, &load, &bitmap, 1, context, &settings), VK_SUCCESS);
  EXPECT_EQ(bitmap.Width, 1240);
  EXPECT_EQ(bitmap.XResolution, 150);
  V_FreeBitmap(&bitmap);
  const int total = (1 << 20) - calls.load();
  ASSERT_GE(total, 2);
  for (int stop = 1; stop <= total; ++stop) {
    const int64_t resources = V_ResourceCount(0);
    const int64_t memory = V_GetMemoryInUse();
    std::atomic<int> countdown{stop};
    StatusCallbackRecord status{0, docx_layout_host_test::AnswerCancelAfter, &countdown};
    // Points at a record local to this round, so it has to be set again each time before the
    // render.
    load.Status = &status;
    // Cleared every round, so the allocation flag checked below can only come from this render.
    std::memset(&bitmap, 0, sizeof bitmap);
    EXPECT_EQ(DocxRenderPage(file, &load, &bitmap, 1, context, &settings), VK_ERR_USER_ABORT) << "stop " << stop;
    EXPECT_FALSE(bitmap.Flags & VK_BMF_ALLOCATED) << "stop " << stop;
    EXPECT_EQ(V_ResourceCount(0), resources) << "stop " << stop;
    EXPECT_EQ(V_GetMemoryInUse(), memory) << "stop " << stop;
  }
  // Out-of-range pages and a missing context are refused.
  EXPECT_EQ(DocxRenderPage(file, nullptr, &bitmap, 2, context, &settings), VK_ERR_INVALID_PARAMETER);
  // Pages count from 1 and this context has a single page, so 0 and 2 are the nearest numbers
  // outside the range.
  EXPECT_EQ(DocxRenderPage(file, nullptr, &bitmap, 0, context, &settings), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(DocxRenderPage(file, nullptr, &bitmap, 1, nullptr, &settings), VK_ERR_FORMAT);
  V_RedirectedClose(file);
  DocxLoadContext::Release(context);
}

namespace docx_layout_host_test {

// The kernel's own files, counting the bytes read through them.
struct ReadCount {
  VK_REDIRECT_TABLE real;
  std::atomic<int64_t> bytes{0};
};
// The wrappers ignore their own user pointer and find the real functions here, so this must be set
// for as long as they are installed.
ReadCount* g_readCount = nullptr;

// Forwards with the real table's user pointer, not the one passed in; the other wrappers do the
// same.
VKRHANDLE CountOpen(const char* path, int flags, int mode, void*) {
  return g_readCount->real.pfnOpen(path, flags, mode, g_readCount->real.pOpenUser);
}
int64_t CountRead(VKRHANDLE h, void* buffer, int64_t count, void*) {
  const int64_t n = g_readCount->real.pfnRead(h, buffer, count, g_readCount->real.pReadUser);
  // Only positive results are added, so a negative error code cannot lower the total and hide
  // bytes already read.
  if (n > 0) g_readCount->bytes += n;
  return n;
}
int64_t CountWrite(VKRHANDLE h, const void* buffer, int64_t count, void*) {
  return g_readCount->real.pfnWrite(h, buffer, count, g_readCount->real.pWriteUser);
}
int64_t CountSeek(VKRHANDLE h, int64_t offset, int origin, void*) {
  return g_readCount->real.pfnSeek(h, offset, origin, g_readCount->real.pSeekUser);
}
int CountClose(VKRHANDLE h, void*) { return g_readCount->real.pfnClose(h, g_readCount->real.pCloseUser); }

// A page laid out and drawn on its own at dpi, as a load of other settings
// than the open's did before pages shared the open's layout.
std::vector<uint8_t> FreshPage(const std::string& path, int32_t page, int32_t dpi) {
  std::vector<uint8_t> pixels;
  VKRHANDLE file = V_RedirectedOpenA(path.c_str(), 0, 256);
  if (file == -1 || file == 0) return pixels;
  RenderSettings settings{};
  settings.uStructSize = sizeof settings;
  settings.XResolution = settings.YResolution = dpi;
  DocxLoadContext* context = DocxLoadContext::New();
  BITMAPHANDLE bitmap;
  // The bitmap is freed below on every path, even when the load fails and nothing was drawn into
  // it, so it must start zeroed.
  std::memset(&bitmap, 0, sizeof bitmap);
  if (context && DocxDocument_Load(file, context, &settings, nullptr, nullptr, nullptr) == VK_SUCCESS &&
      DocxRenderPage(file, nullptr, &bitmap, page, context, &settings) == VK_SUCCESS) {
    std::vector<uint8_t> row(bitmap.BytesPerLine);
    for (int32_t y = 0; y < bitmap.Height; ++y) {
      V_GetBitmapRow(&bitmap, row.data(), y, static_cast<uint32_t>(row.size()));
      // Packs rows the same way as RenderThroughHost, without padding, so the two vectors can be
      // compared directly.
      pixels.insert(pixels.end(), row.begin(), row.begin() + bitmap.Width * 3);
    }
  }
  V_FreeBitmap(&bitmap);
  DocxLoadContext::Release(context);
  V_RedirectedClose(file);
  return pixels;
}

}  // namespace docx_layout_host_test

// Pagination runs at the layout resolution: pages at any output resolution
// come from the layout the open made, read nothing of the package again, and
// are the pixels a layout of their own gives.
TEST(DocxLayoutHost, PagesAtOtherResolutionsReuseTheOpensLayoutAndMatchAFreshOne) {
  using namespace docx_layout_host_test;
  const DocxTestScratch scratch("docx_layout_resolutions");
  const std::string path = scratch.path() + "/pages.docx";
  // The random generator has a fixed seed, so each run lays out the same text. Thirty paragraphs
  // of 60 words at 12 points are meant to fill at least the three pages asserted below.
  DocxTest_Run(DocxTest_Python() +
               " -c \"import docx, random\nfrom docx.shared import Pt\n"
               "d = docx.Document(); s = d.styles['Normal']; s.font.name = 'Liberation Serif'; s.font.size = Pt(12)\n"
               "w = 'the quick brown fox jumps over a lazy dog while seven wizards box'.split(); r = random.Random(3)\n"
               "for i in range(30): d.add_paragraph(' '.join(r.choice(w) for _ in range(60)))\n"
               "d.save('" + path + "')\"");
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA(path.c_str(), nullptr, nullptr, &document), VK_SUCCESS) << V_FileHostLastError();
  FilterFileInfo info;
  V_InitFileInfo(&info);
  ASSERT_EQ(V_FileHostGetInfo(document, &info, sizeof info), VK_SUCCESS);
  ASSERT_GE(info.TotalPages, 3);
  ReadCount counted;
  // Fetched before the counting table is installed; afterwards the wrappers would find themselves
  // here and call each other without end.
  ASSERT_EQ(V_GetRedirectFunctions(&counted.real, sizeof counted.real, VK_REDIRECT_OSFILE, 0), 1);
  g_readCount = &counted;
  VK_REDIRECT_TABLE table{};
  table.uStructSize = sizeof table;
  table.pfnOpen = CountOpen;
  table.pfnRead = CountRead;
  table.pfnWrite = CountWrite;
  table.pfnSeek = CountSeek;
  table.pfnClose = CountClose;
  // Installed only after the open, so the bytes read for the open are not counted and the total
  // covers page loads alone.
  ASSERT_EQ(V_SetRedirectFunctions(&table, 0, 0), 1);
  std::vector<std::vector<uint8_t>> ours;
  const int32_t kDpis[] = {72, 96, 200};
  for (int32_t dpi : kDpis)
    for (int32_t page = 1; page <= info.TotalPages; ++page) {
      const HostPage rendered = RenderThroughHost(document, page, dpi);
      // A non-fatal check on purpose of order: leaving the test here would keep the table
      // installed while its counter on the stack goes away.
      EXPECT_EQ(rendered.status, VK_SUCCESS) << dpi << " " << page;
      ours.push_back(rendered.pixels);
    }
  V_SetRedirectFunctions(&table, 0, 0);  // restores the previous table
  // Cleared only once the previous table is back, since the wrappers dereference it without a
  // check.
  g_readCount = nullptr;
  V_FileHostClose(document);
  // Zero bytes over every page at all three resolutions shows that the pages come from what the
  // open kept in memory.
  EXPECT_EQ(counted.bytes.load(), 0);
  // Walks the stored pages in the order they were pushed, resolution outside and page inside. With
  // three pages, page 2 at 96 is index 3 + 1 = 4.
  size_t at = 0;
  for (int32_t dpi : kDpis)
    for (int32_t page = 1; page <= info.TotalPages; ++page, ++at) {
      // Runs after the real file table is restored, so the reading done by these fresh layouts
      // does not go through the counter.
      const std::vector<uint8_t> fresh = FreshPage(path, page, dpi);
      ASSERT_FALSE(fresh.empty()) << dpi << " " << page;
      EXPECT_TRUE(fresh == ours[at]) << dpi << " " << page;
    }
}

// Border widths and spacings, run sizes, indents, spacing, tabs, page and
// table lengths past int32 or far negative: every page renders.
TEST(DocxLayoutHost, SizesPastTheirFormatsRangesRenderCleanly) {
  const DocxTestScratch scratch("docx_layout_extremes");
  const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
  // The script prints the names of the files it made, and the loop below reads them one by one,
  // split at white space.
  std::istringstream names(DocxTest_Run(DocxTest_Python() + " " + (scripts ? scripts : "scripts/fixtures") +
                                        "/make_docx_extreme_sizes.py " + scratch.path()));
  int files = 0;
  for (std::string name; names >> name; ++files) {
    VkFileHostDocument* document = nullptr;
    ASSERT_EQ(V_FileHostOpenA((scratch.path() + "/" + name).c_str(), nullptr, nullptr, &document), VK_SUCCESS)
        << name;
    FilterFileInfo info;
    V_InitFileInfo(&info);
    ASSERT_EQ(V_FileHostGetInfo(document, &info, sizeof info), VK_SUCCESS) << name;
    // At most three pages of each file are drawn, which bounds the time when an extreme size
    // spreads the content over many pages.
    for (int32_t page = 1; page <= info.TotalPages && page <= 3; ++page)
      EXPECT_EQ(docx_layout_host_test::RenderThroughHost(document, page, 96).status, VK_SUCCESS) << name << page;
    V_FileHostClose(document);
  }
  // If the script failed it would print no names and the loop would check nothing; the fixed count
  // turns that into a failure.
  EXPECT_EQ(files, 4);
}
