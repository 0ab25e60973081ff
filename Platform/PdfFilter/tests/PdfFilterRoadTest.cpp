// vkdoc info, render and convert of PDFs: through the host and this filter
// into the engine, judged by pdfinfo and by the engine's own rectangle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

#include "vkpdf.h"
#include "vkpdfpsengine.h"
#include "vkpdfpsengine_objects.h"
#include "VkFixtureCache.h"

namespace pdf_filter_road_test {

// Runs the vkdoc program as a child process and checks its text, exit code and images against what
// independent tools say of the same PDFs. Output starts a command and returns what it printed,
// while Vkdoc, FixtureDir and Scratch supply the program, the shared inputs and names for
// temporary files. ReadPng turns a written image into raw samples so that sizes and pixels can be
// compared. Two tests also call the engine in this process, so that its answer does not pass
// through vkdoc. FixtureDir reports failure as an empty name, so tests that use it assert on that
// first.
std::string Output(const std::string& command, int* status = nullptr) {
  std::string out;
  // Stderr joins stdout so that a failed assertion can print the tool's own error. If the pipe
  // cannot be opened, status stays untouched, which is why the tests start rc at 1 and not at 0.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  // pclose waits for the child and returns a wait status, not the exit code: an exit with 1
  // arrives as 256 on Linux, and WEXITSTATUS turns it back into 1.
  const int rc = pclose(pipe);
  if (status) *status = WEXITSTATUS(rc);
  return out;
}

// The engine tests' fixture folder: the script drives independent tools
// only, so its output is shared by both build trees and by those tests. It
// is made the way they make it (same folder, stamp and lock): a folder made
// another way lacks their stamp, and they would empty it while we read it.
const std::string& FixtureDir() {
  static std::string dir;
  static std::once_flag once;
  // The generator is tried once per process. After a failure dir stays empty, and later calls
  // return that empty name without trying again.
  std::call_once(once, [] {
    const char* script = getenv("VK_PDF_ENGINE_FIXTURE_SCRIPT");
    const char* out = getenv("VK_PDF_ENGINE_FIXTURE_DIR");
    if (!script || !out) return;
    // Takes the last path component, so "/build/a/fixtures" gives "fixtures" and the shared name
    // does not depend on the build tree. Without a slash, npos + 1 wraps to 0 and the whole string
    // is used.
    const std::string name = std::string(out).substr(std::string(out).find_last_of('/') + 1);
    const std::string shared = vk_fixture_cache::KeyedFolder("vk-pdf-" + name, vk_fixture_cache::HashFile(script));
    const std::string cmd = "/usr/bin/python3 '" + std::string(script) + "' '" + shared + "' >'" + shared + ".log' 2>&1";
    // dir is set only after the command has succeeded, so a half-made folder is not handed to a
    // test.
    if (vk_fixture_cache::MakeOnceByCommand(shared, "made", cmd)) dir = shared;
  });
  return dir;
}

// Without the variable the bare name is used, and the shell finds the program through PATH.
std::string Vkdoc() { return getenv("VK_VKDOC") ? getenv("VK_VKDOC") : "vkdoc"; }

// The process id keeps test runs at the same time apart, and the leaf keeps the files of one run
// apart. An empty TMPDIR counts as unset.
std::string Scratch(const std::string& leaf) {
  const char* tmp = getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/vfpdf_road_" + std::to_string(getpid()) + "_" + leaf;
}

// RGB samples of a PNG, read back by Python's imaging library.
bool ReadPng(const std::string& png, int* w, int* h, std::vector<uint8_t>* rgb) {
  const std::string raw = png + ".rgb";
  int rc = 1;
  // The script writes a text line with width and height, such as "1275 1650", and then the raw
  // samples, three bytes a pixel. Converting to RGB first gives that layout for grey and palette
  // images too.
  Output("/usr/bin/python3 -c \"import sys; from PIL import Image; im=Image.open(sys.argv[1]).convert('RGB'); "
         "open(sys.argv[2],'wb').write(b'%d %d\\n' % im.size + im.tobytes())\" '" + png + "' '" + raw + "'", &rc);
  if (rc != 0) return false;
  std::ifstream in(raw, std::ios::binary);
  in >> *w >> *h;
  // Reading the height stops in front of the newline. Left there, it would become the first sample
  // and shift all the others by one byte.
  in.get();
  // Stream buffer iterators do not skip white space, so samples with the values 10 or 32 are kept.
  rgb->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // A short or overlong file fails here: 1275 by 1650 pixels must give 6311250 bytes.
  return rgb->size() == size_t(*w) * *h * 3;
}

}  // namespace pdf_filter_road_test

namespace road = pdf_filter_road_test;

// The size info gives is the size render draws at its default resolution.
TEST(PdfFilterRoad, InfoGivesPdfinfosPagesAndTheSizeRenderDraws) {
  ASSERT_FALSE(road::FixtureDir().empty());
  for (const char* name : {"report.pdf", "geometry.pdf", "type3.pdf"}) {
    SCOPED_TRACE(name);
    const std::string file = road::FixtureDir() + "/" + name;
    int rc = 1;
    const std::string info = road::Output("'" + road::Vkdoc() + "' info '" + file + "'", &rc);
    ASSERT_EQ(0, rc) << info;
    const std::string reference = road::Output("pdfinfo '" + file + "'");
    int pages = 0;
    double wpt = 0, hpt = 0;
    ASSERT_EQ(1, sscanf(strstr(reference.c_str(), "Pages:"), "Pages: %d", &pages));
    ASSERT_EQ(2, sscanf(strstr(reference.c_str(), "Page size:"), "Page size: %lf x %lf", &wpt, &hpt));
    // The label is nine characters long, and atoi skips the blanks after it. A missing line counts
    // as no rotation.
    const int rotation = strstr(reference.c_str(), "Page rot:") ? atoi(strstr(reference.c_str(), "Page rot:") + 9) : 0;
    // pdfinfo gives the size before rotation. A quarter turn either way swaps the sides, as both
    // 90 and 270 leave 90 here, while 180 leaves 0.
    if (rotation % 180 == 90) std::swap(wpt, hpt);
    int got = 0, w = 0, h = 0;
    ASSERT_EQ(1, sscanf(strstr(info.c_str(), "pages:"), "pages: %d", &got));
    ASSERT_EQ(2, sscanf(strstr(info.c_str(), "page size:"), "page size: %d x %d", &w, &h));
    EXPECT_EQ(pages, got);
    // A part pixel is drawn whole: the page's points scaled and rounded up.
    EXPECT_EQ(static_cast<int>(std::ceil(wpt * 150 / 72 - 0.001)), w);
    // The 0.001 keeps floating-point noise from adding a pixel: 792 points give 1650, and 1649.999
    // still rounds up to 1650. A real fraction survives it, as 1240.158 becomes 1241.
    EXPECT_EQ(static_cast<int>(std::ceil(hpt * 150 / 72 - 0.001)), h);
    EXPECT_NE(nullptr, strstr(info.c_str(), "resolution:  150 x 150 dpi")) << info;
    const std::string png = road::Scratch("size.png");
    // No --dpi is given on purpose, since the size from info is compared with the default
    // resolution.
    ASSERT_EQ(0, std::system(("'" + road::Vkdoc() + "' render '" + file + "' -o '" + png + "' >/dev/null 2>&1").c_str()));
    int drawnW = 0, drawnH = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(road::ReadPng(png, &drawnW, &drawnH, &rgb));
    std::remove(png.c_str());
    std::remove((png + ".rgb").c_str());
    EXPECT_EQ(drawnW, w);
    EXPECT_EQ(drawnH, h);
  }
}

// info lists the document information dictionary as pdfinfo reads it, of
// a plain file and of one opened with its password.
TEST(PdfFilterRoad, InfoShowsTheDocumentProperties) {
  const std::string plain = road::Scratch("props.pdf"), locked = road::Scratch("props-locked.pdf");
  int rc = 1;
  // One library writes the properties, and another saves a second copy under the user password u,
  // so both files carry the same text.
  road::Output("/usr/bin/python3 -c \"import sys, pikepdf; from reportlab.pdfgen import canvas; "
               "c = canvas.Canvas(sys.argv[1]); c.setTitle('Quarterly report'); c.setAuthor('Ana Souza'); "
               "c.setSubject('Sales by region'); c.setKeywords('sales, regions'); c.setCreator('report tool 2'); "
               "c.drawString(72, 720, 'Sales'); c.save(); "
               "p = pikepdf.open(sys.argv[1]); p.save(sys.argv[2], encryption=pikepdf.Encryption(user='u', owner='o'))\" '" +
                   plain + "' '" + locked + "'",
               &rc);
  ASSERT_EQ(0, rc);
  const std::string reference = road::Output("pdfinfo '" + plain + "'");
  for (const std::string& run : {"info '" + plain + "'", "info '" + locked + "' --password u"}) {
    SCOPED_TRACE(run);
    const std::string info = road::Output("'" + road::Vkdoc() + "' " + run, &rc);
    ASSERT_EQ(0, rc) << info;
    for (const char* expected : {"title:       Quarterly report", "author:      Ana Souza", "subject:     Sales by region",
                                 "keywords:    sales, regions", "creator:     report tool 2", "producer:    ",
                                 "create_date: ", "modified_date: "})
      EXPECT_NE(std::string::npos, info.find(expected)) << info;
    // The producer is the writer's own text, as pdfinfo shows it.
    const size_t at = reference.find("Producer:");
    ASSERT_NE(std::string::npos, at) << reference;
    // The slice starts after the nine characters of the label and ends before the newline: with
    // the label at 100 and the newline at 140 it takes 31 characters from 109.
    std::string producer = reference.substr(at + 9, reference.find('\n', at) - at - 9);
    producer.erase(0, producer.find_first_not_of(' '));
    EXPECT_NE(std::string::npos, info.find("producer:    " + producer)) << info;
  }
  std::remove(plain.c_str());
  std::remove(locked.c_str());
}

TEST(PdfFilterRoad, RenderWritesTheEnginesPixels) {
  ASSERT_FALSE(road::FixtureDir().empty());
  const std::string file = road::FixtureDir() + "/report.pdf";
  const std::string png = road::Scratch("p3.png");
  int rc = 1;
  const std::string out =
      road::Output("'" + road::Vkdoc() + "' render '" + file + "' --page 3 --dpi 150 -o '" + png + "'", &rc);
  ASSERT_EQ(0, rc) << out;
  int w = 0, h = 0;
  std::vector<uint8_t> rendered;
  ASSERT_TRUE(road::ReadPng(png, &w, &h, &rendered));
  // The literal size, 8.5 by 11 inches at 150 dpi, is checked before w and h are used to ask the
  // engine for its rectangle.
  ASSERT_EQ(1275, w);
  ASSERT_EQ(1650, h);
  const int32_t rect[4] = {0, 0, w, h};
  void* pixels = nullptr;
  ASSERT_EQ(1, V_PdfEngineLoadBitmapRect(V_PdfFileCreateFromPath(file.c_str()), nullptr, 3, nullptr, nullptr, rect, 150,
                                         150, &pixels, 0));
  void* window = nullptr;
  uint64_t available = 0;
  ASSERT_EQ(1, V_PdfHugeMemoryAccess(pixels, &window, 0, rendered.size(), &available));
  const auto* engine = static_cast<const uint8_t*>(window);
  size_t off = 0;
  // Bytes are compared at equal offsets, which needs engine rows without padding, 3825 bytes each
  // here, in the same colour order as the PNG samples. Counting the differences shows in a failure
  // how far the images are apart.
  for (size_t i = 0; i < rendered.size(); ++i) off += engine[i] != rendered[i];
  EXPECT_EQ(0u, off);
  // The image is freed last because engine points into its memory.
  V_PdfEngineFreeImageHandle(pixels);
}

TEST(PdfFilterRoad, ConvertWritesEveryPageAndPasswordsOpen) {
  ASSERT_FALSE(road::FixtureDir().empty());
  const std::string out = road::Scratch("conv.png");
  int rc = 1;
  const std::string log = road::Output("'" + road::Vkdoc() + "' convert '" + road::FixtureDir() +
                                       "/geometry.pdf' --dpi 36 -o '" + out + "'", &rc);
  ASSERT_EQ(0, rc) << log;
  for (int page = 1; page <= 8; ++page) {
    // Convert puts the page number before the extension, so for page 3 "conv.png" becomes
    // "conv-3.png". The four characters cut off are ".png".
    const std::string one = out.substr(0, out.size() - 4) + "-" + std::to_string(page) + ".png";
    EXPECT_EQ(0, access(one.c_str(), R_OK)) << one;
  }
  const std::string locked = road::FixtureDir() + "/report_aes_256.pdf";
  // The encrypted file is tried three ways: with no password and with a wrong one the exit code
  // must not be 0, and with the right one the page count must appear.
  road::Output("'" + road::Vkdoc() + "' info '" + locked + "'", &rc);
  EXPECT_NE(0, rc);
  const std::string opened = road::Output("'" + road::Vkdoc() + "' info '" + locked + "' --password user", &rc);
  EXPECT_EQ(0, rc) << opened;
  EXPECT_NE(std::string::npos, opened.find("pages:       20"));
  road::Output("'" + road::Vkdoc() + "' info '" + locked + "' --password wrong", &rc);
  EXPECT_NE(0, rc);
}

// The document type of what `vkdoc ocr` writes: a scanned page with its
// recognised text laid invisibly over it (2); the bare scan wrapped by
// img2pdf is a scan without text (1).
TEST(PdfFilterRoad, AnOcrOutputIsAScanWithText) {
  const char* truth = getenv("VK_OCR_TRUTH");
  ASSERT_NE(nullptr, truth);
  const std::string stem = road::Scratch("ocrpage");
  int rc = 1;
  const std::string drawn = road::Output(std::string("/usr/bin/python3 '") + truth + "' page --seed 5 --out '" +
                                             stem + "' --design '{\"kind\":\"prose\",\"font\":\"liberation-serif\","
                                             "\"size_pt\":12,\"dpi\":300,\"page_in\":[4.0,2.5]}'",
                                         &rc);
  ASSERT_EQ(0, rc) << drawn;
  const std::string ocr = stem + ".pdf", scan = stem + "_scan.pdf";
  const std::string said = road::Output(road::Vkdoc() + " ocr '" + stem + ".png' -o '" + ocr + "'", &rc);
  ASSERT_EQ(0, rc) << said;
  // pdftotext ends a page with a form feed even when it holds no text, so blanks, newlines and
  // form feeds do not count as recognised text.
  ASSERT_NE(std::string::npos, road::Output("pdftotext -q '" + ocr + "' -").find_first_not_of(" \n\f"));
  road::Output("img2pdf -o '" + scan + "' '" + stem + ".png'", &rc);
  ASSERT_EQ(0, rc);
  struct Case {
    std::string file;
    int32_t code;
  };
  for (const Case& c : {Case{ocr, 2}, Case{scan, 1}}) {
    SCOPED_TRACE(c.file);
    int32_t code = -1;
    // The type is asked for twice, with 0, 0 and with 1, 1 as the last numbers. Each file holds
    // one page, so both answers must agree.
    EXPECT_EQ(1, V_PdfEngineGetDocumentType(V_PdfFileCreateFromPath(c.file.c_str()), nullptr, nullptr, 0, 0, &code));
    EXPECT_EQ(c.code, code);
    int32_t perPage = -1;
    EXPECT_EQ(1, V_PdfEngineGetDocumentType(V_PdfFileCreateFromPath(c.file.c_str()), nullptr, nullptr, 1, 1, &perPage));
    EXPECT_EQ(c.code, perPage);
  }
  for (const std::string& f : {ocr, scan, stem + ".png"}) unlink(f.c_str());
}
