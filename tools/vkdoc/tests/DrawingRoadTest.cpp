// Drawings converted as drawings: DXF layouts and HP-GL/2 plots read into
// the vector kernel through the file host and written by the plug-in owning
// the output's format (DXF in both forms, HP-GL/2 plots, PCL 5 jobs), judged
// by python3-ezdxf and hp2xx, and by the ink of the pages before and after.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ShellRun.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace vkdoc_drawings {

// VK_BIN_DIR names the folder of the built programs. Without it the relative "bin" is used, so the
// tests then depend on the folder they are started from.
std::string Bin() {
  const char* bin = std::getenv("VK_BIN_DIR");
  return bin ? bin : "bin";
}

// The arguments go to the shell as one string, so callers put single quotes around every path they
// pass.
vkdoc_test::ShellResult Vkdoc(const std::string& args) { return vkdoc_test::RunShell(Bin() + "/vkdoc " + args); }

// True for a folder as well as a file, and a link is followed to its target.
bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::string Script(const std::string& name) { return std::string(VKDOC_SOURCE_DIR) + "/scripts/fixtures/" + name; }

// The fixtures are made once for the suite and shared by its tests, so each test writes under
// names of its own. The two kinds have separate flags: a machine without the DXF generator's needs
// can still run the plot tests.
class DrawingRoad : public ::testing::Test {
 protected:
  // When no folder can be made, both flags stay false and each test skips itself instead of
  // failing.
  static void SetUpTestSuite() {
    char templ[] = "/tmp/vkdoc-drawings-XXXXXX";
    // mkdtemp replaces the X's in place, so templ has to be a writable array and not a pointer to
    // a literal.
    s_dir = mkdtemp(templ) ? templ : "";
    if (s_dir.empty()) return;
    // A zero exit is not enough: one of the expected files must be there too, or the tests would
    // run on inputs that do not exist.
    s_dxf = std::system(("/usr/bin/python3 '" + Script("make_dxf_fixtures.py") + "' '" + s_dir + "' >/dev/null 2>&1")
                            .c_str()) == 0 &&
            Exists(D("polylines_AC1024.dxf"));
    s_plots = std::system(("/usr/bin/python3 '" + Script("make_hpgl_plots.py") + "' '" + s_dir + "/plots' >/dev/null 2>&1")
                              .c_str()) == 0 &&
              Exists(D("plots/frame.plt"));
  }
  static void TearDownTestSuite() {
    // With an empty s_dir there is nothing to remove.
    if (!s_dir.empty()) std::system(("rm -rf '" + s_dir + "'").c_str());
  }
  static std::string D(const std::string& name) { return s_dir + "/" + name; }

  // Ink of two pages, each cut to its ink's box and brought to one size.
  static double Iou(const std::string& a, const std::string& b) {
    const vkdoc_test::ShellResult r =
        vkdoc_test::RunShell("/usr/bin/python3 '" + Script("make_hpgl_plots.py") + "' --iou '" + a + "' '" + b + "'");
    // -1 lies below every threshold the tests use, so a failed comparison fails the test rather
    // than passing as a low score.
    return r.code == 0 ? std::atof(r.out.c_str()) : -1;
  }
  // The script's exit code is dropped. Callers must look for a text that has to be present, since
  // empty output would satisfy a check that something is absent.
  static std::string Judge(const std::string& dxf) {
    return vkdoc_test::RunShell("/usr/bin/python3 '" + Script("judge_dxf_output.py") + "' '" + dxf + "'").out;
  }
  // ASSERT_EQ needs a void function, and it leaves only Render: the calling test goes on after a
  // failed rendering.
  static void Render(const std::string& in, const std::string& png) {
    const vkdoc_test::ShellResult r = Vkdoc("render '" + in + "' --page 1 --dpi 100 -o '" + png + "'");
    ASSERT_EQ(r.code, 0) << in << ": " << r.out;
  }

  static std::string s_dir;
  static bool s_dxf, s_plots;
};
std::string DrawingRoad::s_dir;
bool DrawingRoad::s_dxf = false;
bool DrawingRoad::s_plots = false;

TEST_F(DrawingRoad, DxfDrawingsSaveInBothFormsAndDrawAsBefore) {
  if (!s_dxf) GTEST_SKIP() << "python3-ezdxf is not installed";
  for (const std::string name : {"polylines_AC1024", "inserts_AC1024", "simple_AC1015"}) {
    SCOPED_TRACE(name);
    const std::string in = D(name + ".dxf");
    for (const int version : {12, 13}) {
      const std::string out = D(name + "_v" + std::to_string(version) + ".dxf");
      const vkdoc_test::ShellResult r =
          Vkdoc("convert '" + in + "' --page 1 --dxf-version " + std::to_string(version) + " -o '" + out + "'");
      ASSERT_EQ(r.code, 0) << r.out;
      const std::string judged = Judge(out);
      EXPECT_NE(judged.find("\"errors\": 0"), std::string::npos) << judged;
      // Comparing two truth values checks both directions: version 12 must be judged AC1009, and
      // version 13 must not be.
      EXPECT_EQ(judged.find("\"version\": \"AC1009\"") != std::string::npos, version == 12) << judged;
      // A file without entities could also be free of errors, so the counts may not be empty.
      EXPECT_EQ(judged.find("\"counts\": {}"), std::string::npos) << judged;
      Render(in, D(name + ".png"));
      Render(out, D(name + "_v" + std::to_string(version) + ".png"));
      // Texts come back in the writer's own TEXT form (0.898 for the text fixture).
      EXPECT_GE(Iou(D(name + ".png"), D(name + "_v" + std::to_string(version) + ".png")), 0.85);
    }
  }
}

TEST_F(DrawingRoad, EveryLayoutBecomesADrawingOfItsOwn) {
  if (!s_dxf) GTEST_SKIP() << "python3-ezdxf is not installed";
  const vkdoc_test::ShellResult info = Vkdoc("info '" + D("layouts_AC1024.dxf") + "'");
  ASSERT_EQ(info.code, 0) << info.out;
  const size_t at = info.out.find("pages:");
  ASSERT_NE(at, std::string::npos) << info.out;
  // The 6 steps over "pages:" and atoi skips the blanks after it, so "pages:       3" gives 3.
  const int pages = std::atoi(info.out.c_str() + at + 6);
  // With a single page the test could not show that layouts are kept apart.
  ASSERT_GE(pages, 2);
  // No --page here, so the pages are numbered: lay.dxf becomes lay-1.dxf, lay-2.dxf and so on.
  const vkdoc_test::ShellResult r = Vkdoc("convert '" + D("layouts_AC1024.dxf") + "' -o '" + D("lay.dxf") + "'");
  ASSERT_EQ(r.code, 0) << r.out;
  for (int page = 1; page <= pages; ++page) {
    const std::string out = D("lay-" + std::to_string(page) + ".dxf");
    ASSERT_TRUE(Exists(out)) << out;
    EXPECT_NE(Judge(out).find("\"errors\": 0"), std::string::npos) << out;
  }
  // The number after the last must be unused: with 3 pages, lay-4.dxf may not exist.
  EXPECT_FALSE(Exists(D("lay-" + std::to_string(pages + 1) + ".dxf")));
}

// Plots and DXF drawings as HP-GL/2 plots and PCL 5 jobs: hp2xx draws the
// plots as the drawing went in; our reader reads both back as one page, a
// wide drawing's job in landscape and drawn as the drawing.
TEST_F(DrawingRoad, PlotsAndJobsOfDrawings) {
  if (!s_plots) GTEST_SKIP() << "the plot fixtures could not be made";
  std::vector<std::string> inputs = {D("plots/frame.plt"), D("plots/shapes.plt"), D("plots/polygon.plt")};
  // The DXF drawing is an extra input; without its generator the plots are still tested.
  if (s_dxf) inputs.push_back(D("polylines_AC1024.dxf"));
  const bool hp2xx = Exists("/usr/bin/hp2xx");
  for (const std::string& in : inputs) {
    SCOPED_TRACE(in);
    const std::string before = in + ".png";
    Render(in, before);
    // No format option is passed, so the last extension is what asks for a plot or a job. The
    // input's full name stays in front, which keeps the outputs of different inputs apart.
    const std::string plot = in + ".out.plt", job = in + ".out.pcl";
    for (const std::string& out : {plot, job}) {
      const vkdoc_test::ShellResult r = Vkdoc("convert '" + in + "' --page 1 -o '" + out + "'");
      ASSERT_EQ(r.code, 0) << r.out;
      const vkdoc_test::ShellResult info = Vkdoc("info '" + out + "'");
      EXPECT_EQ(info.code, 0) << info.out;
      EXPECT_NE(info.out.find("pages:       1"), std::string::npos) << info.out;
    }
    std::ifstream f(job, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // test for the prefix.
    EXPECT_EQ(bytes.rfind("\x1b%-12345X@PJL", 0), 0u);
    // This is PCL's orientation command with the value 1, landscape.
    EXPECT_NE(bytes.find("\x1b&l1O"), std::string::npos) << "a wide drawing prints in landscape";
    // Read back, the job draws the drawing (its HP-GL/2 in the landscape
    // page's picture frame).
    Render(job, job + ".png");
    const double drawn = Iou(before, job + ".png");
    // Iou brings both inks to one size and so cannot see a stretched drawing. The proportions are
    // therefore measured separately.
    const vkdoc_test::ShellResult shape = vkdoc_test::RunShell("/usr/bin/python3 '" + Script("make_hpgl_plots.py") +
                                                              "' --aspect '" + before + "' '" + job + ".png'");
    const double kept = shape.code == 0 ? std::atof(shape.out.c_str()) : -1;
    std::printf("%s as a job: ink IoU %.3f, aspect kept %.3f\n", in.c_str(), drawn, kept);
    EXPECT_GE(drawn, 0.5);
    // The landscape page's picture frame keeps the drawing's proportions.
    EXPECT_NEAR(kept, 1.0, 0.02);
    // hp2xx is an optional second judge; where it is not installed, the checks above stand alone.
    if (hp2xx) {
      const vkdoc_test::ShellResult h =
          vkdoc_test::RunShell("/usr/bin/hp2xx -m png -d 100 -f '" + plot + ".hp2xx.png' '" + plot + "'");
      EXPECT_EQ(h.code, 0) << h.out;
      // Leaving out the first letter matches both "Unknown" and "unknown", so a complaint about an
      // instruction is caught even when hp2xx exits with 0.
      EXPECT_EQ(h.out.find("nknown"), std::string::npos) << h.out;
      // hp2xx's own pens and circles (0.66-0.9 on these plots).
      EXPECT_GE(Iou(before, plot + ".hp2xx.png"), 0.6);
    }
  }
}

TEST_F(DrawingRoad, RefusedConversionsLeaveNoFile) {
  if (!s_plots) GTEST_SKIP() << "the plot fixtures could not be made";
  // Makes the picture that the first two cases try to convert into drawing formats.
  ASSERT_EQ(Vkdoc("render '" + D("plots/frame.plt") + "' --page 1 -o '" + D("frame.png") + "'").code, 0);
  struct Case {
    std::string args;
    int code;
    // An empty said leaves the message unchecked; the exit code and the absent file still count.
    std::string said, absent;
  } cases[] = {
      {"convert '" + D("frame.png") + "' --page 1 -o '" + D("picture.pcl") + "'", 2, "is written from drawings",
       D("picture.pcl")},
      {"convert '" + D("frame.png") + "' --page 1 -o '" + D("picture.plt") + "'", 2, "is written from drawings",
       D("picture.plt")},
      {"convert '" + D("plots/frame.plt") + "' --page 1 -o '" + D("missing/frame.pcl") + "'", 1, "",
       D("missing/frame.pcl")},
      {"convert '" + D("plots/frame.plt") + "' --page 1 -o '" + D("missing/frame.dxf") + "'", 1, "",
       D("missing/frame.dxf")},
      {"convert '" + D("plots/frame.plt") + "' --dxf-version 14 -o '" + D("frame14.dxf") + "'", 2,
       "--dxf-version needs 12", D("frame14.dxf")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const vkdoc_test::ShellResult r = Vkdoc(c.args);
    EXPECT_EQ(r.code, c.code) << r.out;
    if (!c.said.empty()) EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
    EXPECT_FALSE(Exists(c.absent));
  }
}

// The host's drawing calls and their refusals.
TEST_F(DrawingRoad, HostDrawingCalls) {
  if (!s_plots) GTEST_SKIP() << "the plot fixtures could not be made";
  ASSERT_EQ(Vkdoc("render '" + D("plots/frame.plt") + "' --page 1 -o '" + D("calls.png") + "'").code, 0);
  VkFileHostDocument* plot = nullptr;
  ASSERT_EQ(V_FileHostOpenA(D("plots/frame.plt").c_str(), nullptr, nullptr, &plot), VK_SUCCESS)
      << V_FileHostLastError();
  // Starts as a non-null value, so the null check below proves that the refused call itself
  // cleared it.
  void* drawing = reinterpret_cast<void*>(1);
  // Pages count from 1, so 0 is out of range, as is 2 for this plot of one page.
  EXPECT_EQ(V_FileHostLoadVector(plot, 0, &drawing), VK_ERR_PAGE_RANGE);
  EXPECT_EQ(drawing, nullptr);
  EXPECT_EQ(V_FileHostLoadVector(plot, 2, &drawing), VK_ERR_PAGE_RANGE);
  EXPECT_EQ(V_FileHostLoadVector(plot, 1, nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_FileHostLoadVector(nullptr, 1, &drawing), VK_ERR_INVALID_PARAMETER);
  ASSERT_EQ(V_FileHostLoadVector(plot, 1, &drawing), VK_SUCCESS) << V_FileHostLastError();
  ASSERT_NE(drawing, nullptr);
  const std::string out = D("calls.plt");
  EXPECT_EQ(V_FileHostSaveVectorA(nullptr, drawing, VK_FMT_HPGL), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_FileHostSaveVectorA(out.c_str(), nullptr, VK_FMT_HPGL), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_FileHostSaveVectorA(out.c_str(), drawing, VK_FMT_PNG), VK_ERR_FORMAT);
  EXPECT_FALSE(Exists(out));
  // Only a negative status is required here, not a particular one.
  EXPECT_LT(V_FileHostSaveVectorA(D("missing/calls.plt").c_str(), drawing, VK_FMT_HPGL), 0);
  EXPECT_FALSE(Exists(D("missing/calls.plt")));
  // One loaded drawing is saved four times, so saving must neither use it up nor change it into
  // something the next writer refuses. The names end in .out: the format comes from the argument.
  for (const int32_t format : {VK_FMT_HPGL, VK_FMT_PCL, VK_FMT_DXF_R12, VK_FMT_DXF}) {
    const std::string to = D("calls-" + std::to_string(format) + ".out");
    EXPECT_EQ(V_FileHostSaveVectorA(to.c_str(), drawing, format), VK_SUCCESS) << format << V_FileHostLastError();
    EXPECT_TRUE(Exists(to)) << format;
  }
  // The address of a local was never handed out by the host, which must refuse it rather than free
  // it.
  int local = 0;
  EXPECT_EQ(V_FileHostFreeVector(&local), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_FileHostFreeVector(drawing), VK_SUCCESS);
  // The same handle a second time must be refused, while null is accepted as nothing to free.
  EXPECT_EQ(V_FileHostFreeVector(drawing), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_FileHostFreeVector(nullptr), VK_SUCCESS);
  EXPECT_EQ(V_FileHostClose(plot), VK_SUCCESS);

  // A picture is no drawing.
  VkFileHostDocument* picture = nullptr;
  // The picture opens normally; it is the request for a drawing that is refused.
  ASSERT_EQ(V_FileHostOpenA(D("calls.png").c_str(), nullptr, nullptr, &picture), VK_SUCCESS);
  // Still holds the freed handle, so it is reset before the null check below.
  drawing = nullptr;
  EXPECT_EQ(V_FileHostLoadVector(picture, 1, &drawing), VK_ERR_NOT_AVAILABLE);
  EXPECT_EQ(drawing, nullptr);
  EXPECT_EQ(V_FileHostClose(picture), VK_SUCCESS);
}

}  // namespace vkdoc_drawings
