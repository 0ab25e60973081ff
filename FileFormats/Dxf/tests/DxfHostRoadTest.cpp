// Through the file host: a DXF drawing's pages are its layouts, its pages
// look like LibreOffice Draw's rendering of the same file, and drawings
// saved through vkdoc open again in ezdxf and LibreOffice and draw alike.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <rapidjson/document.h>

#include "vkbitmap.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace dxf_host_road {

// The fallback is used only when the variable is not set; one set to an empty string gives the
// empty string.
std::string Env(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v ? v : fallback;
}

// True when the file can be read by this process, which also tells whether an earlier command has
// made it.
bool Have(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

std::string Python() { return Env("VK_PYTHON", "/usr/bin/python3"); }
// Folder of the test sources, where dxf_lo_compare.py is looked for.
std::string Here() { return Env("VK_TEST_SOURCE_DIR", "."); }

// Runs a shell command and returns what it printed to standard output. The exit status is dropped,
// so a failed command shows only as empty or short output, and callers have to check what they
// parse from it.
std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  return out;
}

bool Has(const rapidjson::Value& list, const char* name) {
  // GetArray may only be called on an array, so any other kind of value counts as not holding the
  // name.
  if (!list.IsArray()) return false;
  for (const auto& v : list.GetArray())
    if ((v.IsString() && std::string(v.GetString()) == name)) return true;
  return false;
}

// Drops spaces, line ends and the form feeds pdftotext puts after pages, so that a text broken
// over lines still matches: "two words" and "two\nwords" both become "twowords".
std::string Squeezed(std::string s) {
  std::string out;
  for (char c : s)
    if (c != ' ' && c != '\n' && c != '\f' && c != '\r') out += c;
  return out;
}

// Gives all tests one temporary folder, filled once by the fixture scripts and removed after the
// last test. Tests add their own renderings and conversions to it, but none relies on files made
// by another test, so they can be run singly.
class DxfHostRoad : public ::testing::Test {
 protected:
  static std::string dir;
  static void SetUpTestSuite() {
    char name[] = "/tmp/dxf_host_XXXXXX";
    // mkdtemp writes the final name over the X's, so name has to be a writable array. On failure
    // dir stays empty, the scripts are not run, and SetUp then fails on the missing fixture.
    dir = mkdtemp(name) ? name : "";
    if (dir.empty()) return;
    // Made once per test program.
    std::system((Python() + " " + Env("VK_FIXTURE_SCRIPTS", "scripts/fixtures") + "/make_dxf_fixtures.py " + dir +
                 " >/dev/null 2>&1")
                    .c_str());
    // The exit status of both scripts is ignored; SetUp looks for one of the files they should
    // have made.
    std::system((Python() + " " + Here() + "/dxf_lo_compare.py make " + dir + " >/dev/null 2>&1").c_str());
  }
  static void TearDownTestSuite() {
    if (!dir.empty()) std::system(("rm -rf " + dir).c_str());
  }
  // Runs before each test. A plug-in that isn't built skips the test, while missing fixtures fail
  // it; in both cases the test body does not run.
  void SetUp() override {
    if (!Have(Env("VK_LIB_DIR", ".") + "/libvfdxf.so")) GTEST_SKIP() << "libvfdxf is not built";
    ASSERT_TRUE(Have(dir + "/layouts_AC1024.dxf")) << "fixtures not made (python3-ezdxf missing?)";
  }
};
std::string DxfHostRoad::dir;

// A rendered page reduced to what the shape checks need. Render fills it, with ink stored row by
// row, so pixel (x, y) is at y * width + x.
struct Page {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> ink;  // 1 where a pixel is not white
  // Adding up the bytes counts the pixels because Render stores nothing but 0 and 1.
  int Count() const {
    int n = 0;
    for (uint8_t v : ink) n += v;
    return n;
  }
  // Ink bounding box: x0, y0, x1, y1 (x1 < x0 when there is none).
  void Box(int* x0, int* y0, int* x1, int* y1) const {
    *x0 = width, *y0 = height, *x1 = -1, *y1 = -1;
    // The start values lie outside the page on the opposite sides, so the first ink pixel sets all
    // four: ink only at (3, 5) gives 3, 5, 3, 5. The far corner is included, hence a line one
    // pixel high has y1 - y0 = 0.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (ink[static_cast<size_t>(y) * width + x]) {
          *x0 = std::min(*x0, x), *x1 = std::max(*x1, x), *y0 = std::min(*y0, y), *y1 = std::max(*y1, y);
        }
  }
};

// Loads one page, counted from 1, as 24-bit RGB and turns it into ink. If raw is given it also
// receives the pixels, three bytes each with no padding between rows, for exact comparison. When
// loading fails the status is returned and page and raw are left as they were.
int Render(const std::string& path, int32_t number, Page* page, std::vector<uint8_t>* raw = nullptr) {
  BITMAPHANDLE bitmap;
  std::memset(&bitmap, 0, sizeof bitmap);
  FilterLoadOptions options;
  V_InitLoadOptions(&options);
  options.PageNumber = number;
  const int st =
      V_LoadFileA(path.c_str(), &bitmap, VK_BITMAPHANDLE_SIZE, 24, VK_ORDER_RGB, VK_LF_ALLOCATE, nullptr, &options);
  if (st != VK_SUCCESS) return st;
  page->width = bitmap.Width;
  page->height = bitmap.Height;
  // Length of a row without padding; V_GetBitmapRow is asked for just this many bytes.
  const uint32_t bytes = static_cast<uint32_t>(bitmap.Width) * 3;
  std::vector<uint8_t> row(bytes);
  page->ink.assign(static_cast<size_t>(bitmap.Width) * bitmap.Height, 0);
  if (raw) raw->clear();
  // The rows are read between this call and V_IntReleaseBitmap, and the bitmap, allocated by the
  // loader because of VK_LF_ALLOCATE, is freed after that.
  V_IntAccessBitmap(&bitmap, 0);
  for (int32_t y = 0; y < bitmap.Height; ++y) {
    V_GetBitmapRow(&bitmap, row.data(), y, bytes);
    if (raw) raw->insert(raw->end(), row.begin(), row.end());
    for (int32_t x = 0; x < bitmap.Width; ++x) {
      const uint8_t* p = &row[static_cast<size_t>(x) * 3];
      // One channel under 200 is enough: yellow (255, 255, 0) is ink because of its blue, while a
      // light grey of (200, 200, 200) still counts as paper. Faint edges of smoothed lines
      // therefore drop out.
      page->ink[static_cast<size_t>(y) * bitmap.Width + x] = (p[0] < 200 || p[1] < 200 || p[2] < 200) ? 1 : 0;
    }
  }
  V_IntReleaseBitmap(&bitmap, 0, VK_SUCCESS);
  V_FreeBitmap(&bitmap);
  return VK_SUCCESS;
}

TEST_F(DxfHostRoad, TheLayoutsOfADrawingAreItsPages) {
  const std::string file = dir + "/layouts_AC1024.dxf";
  FilterFileInfo info;
  V_InitFileInfo(&info);
  // Any status from VK_SUCCESS upwards is accepted here, unlike the loads, which must return
  // VK_SUCCESS itself.
  ASSERT_GE(V_FileInfoA(file.c_str(), &info, VK_FILEINFO_SIZE, VK_INFO_TOTAL_PAGES, nullptr), VK_SUCCESS);
  EXPECT_EQ(info.Format, 290);
  EXPECT_EQ(info.TotalPages, 3);  // Model, "Sheet A", "Sheet B"

  Page model, sheetA, sheetB, again;
  std::vector<uint8_t> first, second;
  ASSERT_EQ(Render(file, 1, &model, &first), VK_SUCCESS);
  ASSERT_EQ(Render(file, 2, &sheetA), VK_SUCCESS);
  ASSERT_EQ(Render(file, 3, &sheetB), VK_SUCCESS);
  ASSERT_EQ(Render(file, 1, &again, &second), VK_SUCCESS);
  // Page 1 is drawn again after the two sheets and must match byte for byte, so loading other
  // pages leaves nothing behind that changes it.
  EXPECT_TRUE(first == second);
  Page none;
  // A number past the last page is an error and does not fall back to an existing page.
  EXPECT_EQ(Render(file, 4, &none), VK_ERR_PAGE_RANGE);

  int x0, y0, x1, y1;
  // Model: the line from (0, 0) to (10, 10), corner to corner.
  model.Box(&x0, &y0, &x1, &y1);
  // Comes before the box checks are relied on: on a page without ink the box is only its start
  // values. On a page 1000 wide, the line must then begin left of 100 and end right of 900.
  ASSERT_GT(model.Count(), 100);
  EXPECT_LT(x0, model.width / 10);
  EXPECT_GT(x1, model.width * 9 / 10);
  EXPECT_LT(y0, model.height / 10);
  EXPECT_GT(y1, model.height * 9 / 10);
  // "Sheet A": only its horizontal line, across the page, one band high.
  sheetA.Box(&x0, &y0, &x1, &y1);
  ASSERT_GT(sheetA.Count(), 100);
  EXPECT_GT(x1 - x0, sheetA.width * 8 / 10);
  // A difference of 3 allows four pixel rows, enough for a thin smoothed line but not for anything
  // of the other layouts.
  EXPECT_LE(y1 - y0, 3);
  // "Sheet B": only its circle, about as wide as high, hollow.
  sheetB.Box(&x0, &y0, &x1, &y1);
  ASSERT_GT(sheetB.Count(), 100);
  // Width and height may differ by 5 percent. The middle of the box has to be paper, which a
  // filled disc would fail.
  EXPECT_NEAR(static_cast<double>(x1 - x0) / (y1 - y0), 1.0, 0.05);
  EXPECT_EQ(sheetB.ink[static_cast<size_t>((y0 + y1) / 2) * sheetB.width + (x0 + x1) / 2], 0);
}

// One open drawing, its layout pages loaded on four threads at once, equal
// the pages loaded one after the other.
TEST_F(DxfHostRoad, LayoutPagesOfOneDocumentLoadOnSeveralThreads) {
  const std::string file = dir + "/layouts_AC1024.dxf";
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA(file.c_str(), nullptr, nullptr, &document), VK_SUCCESS);
  // Loads one page of the shared document into out and returns the status. Request and bitmap are
  // local to the call, so threads running it at once have only the document in common.
  auto load = [&](int32_t page, std::vector<uint8_t>* out) -> int {
    FileHostLoadRequest request;
    std::memset(&request, 0, sizeof request);
    // The size is set after the clearing, which would otherwise wipe it.
    request.uStructSize = sizeof request;
    request.Page = page;
    request.Order = VK_ORDER_RGB;
    BITMAPHANDLE bitmap;
    std::memset(&bitmap, 0, sizeof bitmap);
    const int st = V_FileHostLoadPage(document, &request, &bitmap);
    if (st != VK_SUCCESS) return st;
    const uint32_t bytes = static_cast<uint32_t>(bitmap.Width) * 3;
    out->assign(static_cast<size_t>(bytes) * bitmap.Height, 0);
    V_IntAccessBitmap(&bitmap, 0);
    for (int32_t y = 0; y < bitmap.Height; ++y) V_GetBitmapRow(&bitmap, out->data() + y * bytes, y, bytes);
    V_IntReleaseBitmap(&bitmap, 0, VK_SUCCESS);
    V_FreeBitmap(&bitmap);
    return VK_SUCCESS;
  };
  std::vector<uint8_t> serial[3];
  // The reference pages are loaded before any thread starts, so they can't be touched by what is
  // being tested.
  for (int p = 0; p < 3; ++p) ASSERT_EQ(load(p + 1, &serial[p]), VK_SUCCESS);
  // Every thread and page pair has its own slot for pixels and status, so the workers need no
  // lock.
  std::vector<uint8_t> got[4][3];
  int status[4][3] = {};
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t)
    workers.emplace_back([&, t] {
      for (int i = 0; i < 3; ++i) {
        // Each thread starts one page further on: thread 0 takes 0, 1, 2, thread 1 takes 1, 2, 0
        // and thread 2 takes 2, 0, 1. Thread 3 goes the way of thread 0, so the same page is also
        // requested by two threads at about the same time.
        const int p = (t + i) % 3;
        status[t][p] = load(p + 1, &got[t][p]);
      }
    });
  // The results may be read only once all workers have ended. The checks are made here on the main
  // thread, and the document is closed after them.
  for (std::thread& w : workers) w.join();
  for (int t = 0; t < 4; ++t)
    for (int p = 0; p < 3; ++p) {
      EXPECT_EQ(status[t][p], VK_SUCCESS);
      EXPECT_TRUE(got[t][p] == serial[p]) << "thread " << t << " page " << p + 1;
    }
  // Without this, a loader that gave the same picture for every page would pass all the
  // comparisons above.
  EXPECT_FALSE(serial[0] == serial[1]);
  V_FileHostClose(document);
}

TEST_F(DxfHostRoad, AnR12DrawingHasOnePage) {
  FilterFileInfo info;
  V_InitFileInfo(&info);
  const std::string file = dir + "/simple_AC1009.dxf";
  ASSERT_GE(V_FileInfoA(file.c_str(), &info, VK_FILEINFO_SIZE, VK_INFO_TOTAL_PAGES, nullptr), VK_SUCCESS);
  // The format number differs from the 290 reported for the AC1024 drawing.
  EXPECT_EQ(info.Format, 58);
  EXPECT_EQ(info.TotalPages, 1);
  // Twice: the second description is the same.
  FilterFileInfo twice;
  V_InitFileInfo(&twice);
  ASSERT_GE(V_FileInfoA(file.c_str(), &twice, VK_FILEINFO_SIZE, VK_INFO_TOTAL_PAGES, nullptr), VK_SUCCESS);
  EXPECT_EQ(twice.Format, 58);
  EXPECT_EQ(twice.Width, info.Width);
  EXPECT_EQ(twice.Height, info.Height);
}

// LibreOffice Draw's PDF of each fixture against our page drawn by vkdoc.
TEST_F(DxfHostRoad, PagesLookLikeLibreOfficesRendering) {
  // The usual install path is tried first and then the search path; the test is skipped only if
  // both fail.
  if (access("/usr/bin/soffice", X_OK) != 0 && std::system("command -v soffice >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "soffice is not installed";
  const std::string vkdoc = Env("VK_BIN_DIR", ".") + "/vkdoc";
  if (!Have(vkdoc)) GTEST_SKIP() << "vkdoc is not built";
  const char* names[] = {"lo_shapes", "lo_inserts", "lo_r12", "lo_hatch_solid"};
  std::string all;
  for (const char* n : names) all += " " + dir + "/" + n + ".dxf";
  // All drawings go through one LibreOffice run. The profile of its own inside the folder keeps
  // the run apart from the user's settings and from an instance that is already open. The exit
  // status is not looked at; a missing PDF is caught per drawing below.
  std::system(("cd " + dir + " && soffice --headless -env:UserInstallation=file://" + dir +
               "/lo_profile --convert-to pdf --outdir " + dir + all + " >/dev/null 2>&1")
                  .c_str());
  const std::string script = Python() + " " + Here() + "/dxf_lo_compare.py iou ";
  for (const char* n : names) {
    SCOPED_TRACE(n);
    const std::string base = dir + "/" + n;
    ASSERT_TRUE(Have(base + ".pdf")) << "LibreOffice made no PDF";
    const std::string pages = Capture("pdfinfo " + base + ".pdf | grep '^Pages:'");
    // The blank before the 1 matters: "Pages: 11" ends in " 11" and does not match. A drawing
    // spread over several pages could not be compared with our single one.
    EXPECT_NE(pages.find(" 1\n"), std::string::npos) << pages;
    ASSERT_EQ(std::system((vkdoc + " render " + base + ".dxf -o " + base +
                           ".ours.png >/dev/null 2>&1")
                              .c_str()),
              0);
    double iou = 0, cover = 0;
    // Both numbers must be parsed, so a script that fails and prints nothing stops the test here.
    ASSERT_EQ(std::sscanf(Capture(script + base + ".ours.png " + base + ".pdf").c_str(), "%lf %lf", &iou, &cover), 2);
    EXPECT_GE(iou, 0.80);
    EXPECT_GE(cover, 0.97);
  }
  // Solid hatches of straight boundaries fill what LibreOffice fills.
  {
    // The same comparison as in the loop, but held to 0.9 where the loop asks for 0.80.
    double iou = 0, cover = 0;
    const std::string base = dir + "/lo_hatch_solid";
    ASSERT_EQ(std::sscanf(Capture(script + base + ".ours.png " + base + ".pdf").c_str(), "%lf %lf", &iou, &cover), 2);
    EXPECT_GE(iou, 0.9);
  }
  // The measure tells drawings apart.
  double iou = 1, cover = 1;
  // Our page of one drawing against LibreOffice's page of another has to score low; if it didn't,
  // the limits above would prove nothing. Both values start at 1 so that they can't pass unless
  // the script sets them.
  ASSERT_EQ(std::sscanf(Capture(script + dir + "/lo_shapes.ours.png " + dir + "/lo_r12.pdf").c_str(), "%lf %lf", &iou,
                        &cover),
            2);
  EXPECT_LT(iou, 0.5);
}

// Drawings written through the host's drawing road (vkdoc convert, both
// forms) look to LibreOffice as the drawings they came from (0.93-0.95).
// Hatches are left out: the writer gives filled areas as their outlines.
TEST_F(DxfHostRoad, WrittenDrawingsLookToLibreOfficeAsTheirSources) {
  if (std::system("command -v soffice >/dev/null 2>&1 && command -v pdftoppm >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "LibreOffice or pdftoppm is not installed";
  const std::string vkdoc = Env("VK_BIN_DIR", ".") + "/vkdoc";
  if (!Have(vkdoc)) GTEST_SKIP() << "vkdoc is not built";
  const char* names[] = {"lo_shapes", "lo_inserts", "lo_r12"};
  // A folder of its own, since LibreOffice names each PDF after its drawing and would otherwise
  // write over the PDFs of the sources in dir.
  const std::string out = dir + "/written";
  ASSERT_EQ(std::system(("mkdir -p " + out).c_str()), 0);
  std::string all;
  for (const char* n : names) {
    all += " " + dir + "/" + n + ".dxf";
    // Each source is written in both forms, giving for example lo_shapes_v12.dxf and
    // lo_shapes_v13.dxf.
    for (const char* v : {"12", "13"}) {
      const std::string target = out + "/" + n + "_v" + v + ".dxf";
      ASSERT_EQ(std::system((vkdoc + " convert " + dir + "/" + n +
                             ".dxf --page 1 --dxf-version " + v + " -o " + target + " >/dev/null 2>&1")
                                .c_str()),
                0)
          << target;
      // The sources and their written forms are collected in one list and converted in the same
      // run, so their PDFs come from the same LibreOffice with the same settings.
      all += " " + target;
    }
  }
  std::system(("cd " + out + " && soffice --headless -env:UserInstallation=file://" + out +
               "/lo_profile --convert-to pdf --outdir " + out + all + " >/dev/null 2>&1")
                  .c_str());
  const std::string script = Python() + " " + Here() + "/dxf_lo_compare.py iou ";
  for (const char* n : names) {
    const std::string source = out + "/" + n + ".pdf";
    ASSERT_TRUE(Have(source)) << "LibreOffice made no PDF of " << n;
    // LibreOffice's page of the source, as the reference picture.
    ASSERT_EQ(std::system(("pdftoppm -r 72 -png -singlefile " + source + " " + out + "/" + n + ".lo").c_str()), 0);
    for (const char* v : {"12", "13"}) {
      SCOPED_TRACE(std::string(n) + " as " + v);
      const std::string written = out + "/" + n + "_v" + v + ".pdf";
      ASSERT_TRUE(Have(written)) << "LibreOffice made no PDF";
      double iou = 0, cover = 0;
      ASSERT_EQ(std::sscanf(Capture(script + out + "/" + n + ".lo.png " + written).c_str(), "%lf %lf", &iou, &cover), 2);
      // Both pictures come from LibreOffice, so differences between renderers play no part and the
      // limit can be higher than the 0.80 used for our own pages.
      EXPECT_GE(iou, 0.9);
    }
  }
}

// What LibreOffice's import draws otherwise (curved hatch boundaries, text
// heights, paper layouts) against ezdxf's own drawing add-on.
TEST_F(DxfHostRoad, PagesLookLikeEzdxfsDrawing) {
  // Python exits with an error if either import fails, so this also skips when ezdxf lacks its
  // drawing add-on.
  if (std::system((Python() + " -c 'import matplotlib, ezdxf.addons.drawing' >/dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "matplotlib is not installed";
  const std::string vkdoc = Env("VK_BIN_DIR", ".") + "/vkdoc";
  if (!Have(vkdoc)) GTEST_SKIP() << "vkdoc is not built";
  const std::string script = Python() + " " + Here() + "/dxf_lo_compare.py ";
  // The page number is for vkdoc and the layout name for the script, and both have to mean the
  // same page: page 1 is the model, so Layout1 is page 2. An empty name adds no argument to the
  // command. Each case has its own limit.
  const struct {
    const char* name;
    int page;
    const char* layout;
    double iou;
  } cases[] = {{"ez_text", 1, "", 0.78},
               {"ez_mtext", 1, "", 0.78},
               {"ez_hatches", 1, "", 0.9},
               {"ez_viewports", 2, "Layout1", 0.8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string base = dir + "/" + c.name;
    ASSERT_EQ(std::system((vkdoc + " render " + base + ".dxf --page " +
                           std::to_string(c.page) + " -o " + base + ".ours.png >/dev/null 2>&1")
                              .c_str()),
              0);
    double iou = 0, cover = 0;
    // The script's error output is discarded, so only the two numbers reach sscanf.
    ASSERT_EQ(std::sscanf(Capture(script + "ezdxf " + base + ".ours.png " + base + ".dxf " + c.layout + " 2>/dev/null")
                              .c_str(),
                          "%lf %lf", &iou, &cover),
              2);
    EXPECT_GE(iou, c.iou);
    EXPECT_GE(cover, 0.85);
  }
  // Filled areas alone: bulged, chained-edge and circle hatches.
  double filled = 0;
  // This mode prints a single number, hence the 1. It uses the ez_hatches.ours.png rendered in the
  // loop, so it has to come after it.
  ASSERT_EQ(std::sscanf(Capture(script + "filled " + dir + "/ez_hatches.ours.png " + dir + "/ez_hatches.dxf 2>/dev/null")
                            .c_str(),
                        "%lf", &filled),
            1);
  EXPECT_GE(filled, 0.9);
}

// vkdoc convert of a page that is no drawing to .dxf: the page through the
// host's save road into the plug-in's writer, a drawing of one IMAGE whose
// PNG is the page itself. (A drawing converts as a drawing.)
TEST_F(DxfHostRoad, ConvertToDxfKeepsThePageAsAPicture) {
  const std::string vkdoc = Env("VK_BIN_DIR", ".") + "/vkdoc";
  if (!Have(vkdoc)) GTEST_SKIP() << "vkdoc is not built";
  ASSERT_TRUE(Have(dir + "/ez_hatches.dxf"));
  const std::string source = dir + "/ez_hatches.page.png";
  // The drawing is rendered to a PNG first, because the conversion needs a source that is a plain
  // picture.
  ASSERT_EQ(std::system((vkdoc + " render " + dir + "/ez_hatches.dxf --page 1 -o " +
                         source + " >/dev/null 2>&1")
                            .c_str()),
            0);
  const std::string out = dir + "/converted.dxf";
  ASSERT_EQ(std::system((vkdoc + " convert " + source + " --page 1 -o " + out +
                         " >/dev/null 2>&1")
                            .c_str()),
            0);
  // The writer puts the picture in a folder named after the drawing: converted.dxf gets
  // converted/converted-1.png beside it.
  const std::string picture = dir + "/converted/converted-1.png";
  ASSERT_TRUE(Have(out));
  ASSERT_TRUE(Have(picture));
  // The picture is the page, pixel for pixel.
  Page page, saved;
  std::vector<uint8_t> pagePixels, savedPixels;
  ASSERT_EQ(Render(source, 1, &page, &pagePixels), VK_SUCCESS);
  ASSERT_EQ(Render(picture, 1, &saved, &savedPixels), VK_SUCCESS);
  EXPECT_EQ(saved.width, page.width);
  EXPECT_EQ(saved.height, page.height);
  EXPECT_TRUE(savedPixels == pagePixels);
  // The drawing names it and shows it again.
  Page again;
  std::vector<uint8_t> againPixels;
  ASSERT_EQ(Render(out, 1, &again, &againPixels), VK_SUCCESS);
  EXPECT_EQ(again.width, page.width);
  EXPECT_EQ(again.height, page.height);
  // The size checks above only report and let the test go on, so this guard is what keeps the loop
  // from indexing past the end of the shorter array.
  if (again.width == page.width && again.height == page.height) {
    double diff = 0;
    for (size_t i = 0; i < againPixels.size(); ++i) diff += std::abs(int(againPixels[i]) - int(pagePixels[i]));
    // Mean difference per colour byte, on a scale of 0 to 255. The page is drawn anew from the
    // IMAGE here, so it only has to be close, while the saved PNG had to be equal.
    EXPECT_LT(diff / againPixels.size(), 8.0);
  }
  // Without ezdxf only these last checks are left out; the test still counts as run.
  if (std::system((Python() + " -c 'import ezdxf' >/dev/null 2>&1").c_str()) == 0) {
    const std::string judged = Capture(Python() + " " + Env("VK_FIXTURE_SCRIPTS", "scripts/fixtures") +
                                       "/judge_dxf_output.py " + out + " 2>/dev/null");
    EXPECT_NE(judged.find("\"errors\": 0"), std::string::npos) << judged;
    // The drawing must name its picture relative to its own folder. The judge's output is searched
    // as plain text, so the blank after each colon has to match too.
    EXPECT_NE(judged.find("\"file\": \"converted/converted-1.png\""), std::string::npos) << judged;
  }
}

// Drawings saved the way a user saves them (`vkdoc convert x.dxf -o y.dxf`,
// both forms), judged by independent readers: python3-ezdxf opens each save
// with no audit error or fix and finds its entities, texts, colours and
// blocks; LibreOffice Draw shows its texts; and vkdoc draws it again like
// the source (blurred SSIM of the pages, scripts/fixtures/page_ssim.py).
TEST_F(DxfHostRoad, SavedDrawingsReopenAndRedrawAsTheirSources) {
  const std::string vkdoc = Env("VK_BIN_DIR", ".") + "/vkdoc";
  if (!Have(Env("VK_BIN_DIR", ".") + "/vkdoc")) GTEST_SKIP() << "vkdoc is not built";
  // Hides the fixture's static dir, so every path below lies in the saved subfolder, which the
  // script fills with the source drawings and expected.json.
  const std::string dir = DxfHostRoad::dir + "/saved";
  ASSERT_EQ(std::system((Python() + " " + Env("VK_FIXTURE_SCRIPTS", "scripts/fixtures") +
                         "/make_dxf_writer_fixtures.py " + dir + " >/dev/null 2>&1")
                            .c_str()),
            0);
  // Returns the script's similarity of two pages. If it prints nothing, atof gives 0, which fails
  // the limit below.
  auto ssim = [&](const std::string& a, const std::string& b) {
    return std::atof(
        Capture(Python() + " " + Env("VK_FIXTURE_SCRIPTS", "scripts/fixtures") + "/page_ssim.py " + a + " " + b).c_str());
  };
  rapidjson::Document expected;
  expected.Parse(Capture("cat " + dir + "/expected.json").c_str());
  // A missing or broken expected.json parses to something other than an object and stops the test
  // here. Each member is named after a drawing and lists what its saved forms must contain.
  ASSERT_TRUE(expected.IsObject());
  // Looked up now but acted on only after the loop, so the checks by ezdxf and vkdoc are made even
  // where LibreOffice is not installed.
  const bool office = std::system("command -v soffice >/dev/null 2>&1 && command -v pdftotext >/dev/null 2>&1") == 0;
  std::string lo;  // the saves LibreOffice converts, in one run
  for (const auto& m : expected.GetObject()) {
    const std::string name = m.name.GetString();
    const rapidjson::Value& want = m.value;
    const std::string source = dir + "/" + name + ".dxf";
    // The page of the source, which both saved forms are compared with further down.
    ASSERT_EQ(std::system((vkdoc + " render " + source + " -o " + dir + "/" + name + ".png >/dev/null 2>&1").c_str()),
              0)
        << name;
    for (const char* v : {"12", "13"}) {
      SCOPED_TRACE(name + " as R" + v);
      // The second character tells the forms apart: '2' in "12", '3' in "13".
      const bool r12 = v[1] == '2';
      const std::string base = dir + "/" + name + "_v" + v;
      ASSERT_EQ(std::system((vkdoc + " convert " + source + " --page 1 --dxf-version " + v + " -o " + base +
                             ".dxf >/dev/null 2>&1")
                                .c_str()),
                0);
      rapidjson::Document judged;
      judged.Parse(Capture(Python() + " " + Env("VK_FIXTURE_SCRIPTS", "scripts/fixtures") + "/judge_dxf_output.py " +
                           base + ".dxf 2>/dev/null")
                       .c_str());
      ASSERT_TRUE(judged.IsObject());
      EXPECT_STREQ(judged["version"].GetString(), r12 ? "AC1009" : "AC1015");  // ezdxf takes R13 as R2000
      EXPECT_EQ(judged["errors"].GetInt(), 0);
      EXPECT_EQ(judged["fixes"].GetInt(), 0);
      // Each message of the judge becomes a failure of its own, so the log shows what was wrong
      // and not only how often.
      for (const auto& message : judged["messages"].GetArray()) ADD_FAILURE() << message.GetString();
      // "types" holds for both forms, and the second key names the entities expected in one form
      // only.
      for (const char* key : {"types", r12 ? "types12" : "types13"}) {
        // The lists are optional in expected.json. rapidjson must not be asked for a member that
        // isn't there, so HasMember comes first here and for the lists below.
        if (!want.HasMember(key)) continue;
        for (const auto& type : want[key].GetArray())
          EXPECT_TRUE(judged["counts"].HasMember(type.GetString())) << type.GetString();
      }
      if (want.HasMember("texts"))
        for (const auto& text : want["texts"].GetArray()) {
          bool found = false;
          // A wanted text may be part of a longer one, whereas the colours below must match as
          // whole numbers.
          for (const auto& got : judged["texts"].GetArray())
            found |= std::string(got.GetString()).find(text.GetString()) != std::string::npos;
          EXPECT_TRUE(found) << text.GetString();
        }
      if (want.HasMember("colours"))
        for (const auto& colour : want["colours"].GetArray()) {
          bool found = false;
          for (const auto& got : judged["colours"].GetArray()) found |= got.GetInt() == colour.GetInt();
          EXPECT_TRUE(found) << "colour " << colour.GetInt();
        }
      if (want.HasMember("inserts")) {
        for (const auto& block : want["inserts"].GetArray()) EXPECT_TRUE(Has(judged["inserts"], block.GetString()));
      }
      if (want.HasMember("layers")) {
        // Layers are looked up as members of an object by name, while the inserts above are an
        // array searched by Has.
        for (const auto& layer : want["layers"].GetArray()) EXPECT_TRUE(judged["layers"].HasMember(layer.GetString()));
      }
      // Drawn again like the source, by vkdoc.
      ASSERT_EQ(std::system((vkdoc + " render " + base + ".dxf -o " + base + ".png >/dev/null 2>&1").c_str()), 0);
      // Compares our rendering of the save with our rendering of its source, so what is measured
      // is the loss from writing and reading.
      const double similarity = ssim(base + ".png", dir + "/" + name + ".png");
      EXPECT_GE(similarity, 0.95);
      std::printf("%-14s R%s  SSIM %.4f\n", name.c_str(), v, similarity);
      // Only saves with texts to look for go to LibreOffice: "lo" asks for both forms, "lo12" for
      // the R12 one alone. The loop after the conversion has to choose by the same keys.
      if (want.HasMember("lo") || (r12 && want.HasMember("lo12"))) lo += " " + base + ".dxf";
    }
  }
  // Everything above has already been checked at this point; a failure found there still fails the
  // test, skip or not.
  if (!office) GTEST_SKIP() << "LibreOffice or pdftotext is not installed";
  std::system(("cd " + dir + " && soffice --headless -env:UserInstallation=file://" + dir +
               "/lo_profile --convert-to pdf --outdir " + dir + lo + " >/dev/null 2>&1")
                  .c_str());
  for (const auto& m : expected.GetObject()) {
    const std::string name = m.name.GetString();
    for (const char* v : {"12", "13"}) {
      const bool r12 = v[1] == '2';
      std::vector<std::string> texts;
      for (const char* key : {"lo", r12 ? "lo12" : ""})
        if (m.value.HasMember(key))
          for (const auto& t : m.value[key].GetArray()) texts.push_back(t.GetString());
      // Such a save was not given to LibreOffice, so there is no PDF to expect.
      if (texts.empty()) continue;
      const std::string pdf = dir + "/" + name + "_v" + v + ".pdf";
      ASSERT_TRUE(Have(pdf)) << "LibreOffice made no PDF of " << name << " R" << v;
      // The final dash sends the text to standard output for Capture. The page and the wanted text
      // are squeezed alike, so LibreOffice's line breaks don't matter.
      const std::string shown = Squeezed(Capture("pdftotext " + pdf + " -"));
      for (const std::string& t : texts)
        EXPECT_NE(shown.find(Squeezed(t)), std::string::npos) << name << " R" << v << ": " << t << " in " << shown;
    }
  }
}

}  // namespace dxf_host_road
