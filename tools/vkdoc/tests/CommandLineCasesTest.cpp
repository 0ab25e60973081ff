// vkdoc's answers to the command lines users get wrong or run long: the
// output path checked before the work, resolutions past the page picture
// cap, progress, formats without a plug-in, damaged files and page names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ShellRun.h"

// Named: the folder's test files build as one unit.
namespace vkdoc_cases {

vkdoc_test::ShellResult Vkdoc(const std::string& args) {
  const char* bin = std::getenv("VK_BIN_DIR");
  return vkdoc_test::RunShell((bin ? std::string(bin) : "bin") + "/vkdoc " + args);
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Utf16(const std::string& ascii) {
  std::string out;
  for (char c : ascii) out += c, out += '\0';
  return out;
}

// Documents written once for every case: by independent writers
// (scripts/fixtures/make_sample_documents.py), and heads of files whose
// plug-ins this build lacks.
class VkdocCommandLine : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char templ[] = "/tmp/vkdoc-cases-XXXXXX";
    s_dir = mkdtemp(templ);
    const std::string make = std::string("/usr/bin/python3 ") + VKDOC_SOURCE_DIR +
                             "/scripts/fixtures/make_sample_documents.py '" + s_dir + "'";
    const std::string pages = "/usr/bin/python3 -c \"import sys; from reportlab.pdfgen import canvas; "
                              "c = canvas.Canvas(sys.argv[1]); "
                              "[(c.drawString(72, 700, 'Page %d' % n), c.showPage()) for n in (1, 2, 3)]; c.save()\" '" +
                              D("pages.pdf") + "'";
    s_made = std::system(make.c_str()) == 0 && std::system(pages.c_str()) == 0;
    const std::string ole("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    const std::string zip = std::string("PK\x03\x04", 4) + std::string(26, '\0');
    Write(D("letter.doc"), ole + std::string(600, '\0') + Utf16("WordDocument") + std::string(600, '\0'));
    Write(D("slides.ppt"), ole + std::string(600, '\0') + Utf16("PowerPoint Document") + std::string(600, '\0'));
    Write(D("deck.pptx"), zip + "ppt/presentation.xml" + std::string(100, '\0'));
    Write(D("book.epub"), zip + "mimetypeapplication/epub+zip" + std::string(100, '\0'));
    Write(D("note.rtf"), "{\\rtf1\\ansi hello}");
    Write(D("notes.txt"), "hello\n");
    Write(D("table.csv"), "name,count\nbolts,12\n");
    Write(D("plan.dxf"),
          "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n"
          "10\n0.0\n20\n0.0\n30\n0.0\n11\n10.0\n21\n5.0\n31\n0.0\n0\nENDSEC\n0\nEOF\n");
    std::ifstream pdf(D("sample.pdf"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(pdf)), std::istreambuf_iterator<char>());
    Write(D("cut.pdf"), bytes.substr(0, bytes.size() / 3));
    std::ifstream docx(D("sample.docx"), std::ios::binary);
    bytes.assign((std::istreambuf_iterator<char>(docx)), std::istreambuf_iterator<char>());
    Write(D("cut.docx"), bytes.substr(0, bytes.size() / 2));
    link(D("sample.pdf").c_str(), D("pdf-link.pdf").c_str());
    // A page picture whose numbered output name is the input's own.
    Vkdoc("render " + D("sample.pdf") + " --dpi 20 -o " + D("page-1.png"));
    symlink("page-1.png", D("page.png").c_str());
    mkdir(D("folder.txt").c_str(), 0700);
    mkdir(D("readonly").c_str(), 0500);
  }
  static void TearDownTestSuite() {
    chmod(D("readonly").c_str(), 0700);
    std::system(("rm -rf '" + s_dir + "'").c_str());
  }
  static std::string D(const std::string& name) { return s_dir + "/" + name; }
  static std::string s_dir;
  static bool s_made;
};

std::string VkdocCommandLine::s_dir;
bool VkdocCommandLine::s_made = false;

struct Case {
  std::string args;
  int code;
  std::vector<std::string> says;     // every one in the output
  std::vector<std::string> saysNot;  // none of them
  std::vector<std::string> written;  // files the run leaves
  std::vector<std::string> absent;   // files it must not leave
};

TEST_F(VkdocCommandLine, EachCaseAnswersAsStated) {
  ASSERT_TRUE(s_made) << "make_sample_documents.py failed";
  const std::string pdf = D("sample.pdf"), docx = D("sample.docx"), xlsx = D("sample.xlsx");
  const Case cases[] = {
      // The output path is checked before any page is recognised, and the
      // reason it cannot be written is given.
      {"ocr " + pdf + " --progress -o " + D("nodir/out.txt"), 1,
       {"cannot write " + D("nodir/out.txt") + ": No such file or directory"}, {"page 1 of"}, {}, {}},
      {"ocr " + pdf + " --progress -o " + D("folder.txt"), 1,
       {"cannot write " + D("folder.txt") + ": Is a directory"}, {"page 1 of"}, {}, {}},
      {"ocr " + pdf + " --progress -o " + pdf + "/out.txt", 1, {"cannot write " + pdf + "/out.txt: Not a directory"},
       {"page 1 of"}, {}, {}},
      // A resolution whose page passes the picture cap is refused before
      // rendering, with the limit and the resolution that fits.
      {"render " + pdf + " --dpi 2000 -o " + D("big.png"), 1,
       {"at 2000 dpi a 8.27 x 11.69 inch page is 16535 x 23386 pixels", "268435456 pixels", "use --dpi 1666 or less"},
       {}, {}, {D("big.png")}},
      {"convert " + docx + " --dpi 2400 -o " + D("big.pdf"), 1, {"more than the 268435456 pixels", "--dpi 1694 or less"},
       {}, {}, {D("big.pdf")}},
      // A sheet's printed page: the printable part of its paper.
      {"ocr " + xlsx + " --dpi 2400 -o " + D("big.txt"), 1, {"a 7.00 x 9.00 inch page", "use --dpi 2064 or less"}, {},
       {}, {D("big.txt")}},
      // Progress on standard error when asked (standard error is no
      // terminal here), and none otherwise.
      {"convert " + pdf + " --dpi 30 --progress -o " + D("progress.png"), 0, {"page 1 of 1"}, {}, {D("progress-1.png")},
       {}},
      {"convert " + docx + " --dpi 30 --progress -o " + D("progress.pdf"), 0, {"page 1 of 1"}, {}, {D("progress.pdf")},
       {}},
      {"convert " + xlsx + " --dpi 30 -o " + D("quiet.png"), 0, {}, {"page 1 of"}, {D("quiet-1.png")}, {D("quiet.png")}},
      {"info " + pdf + " --progress", 2, {"info takes no --progress"}, {}, {}, {}},
      // One naming rule for convert: every page numbered unless --page is given.
      {"convert " + pdf + " --dpi 30 -o " + D("named.png"), 0, {}, {}, {D("named-1.png")}, {D("named.png")}},
      {"convert " + pdf + " --dpi 30 --page 1 -o " + D("one.png"), 0, {}, {}, {D("one.png")}, {D("one-1.png")}},
      // Formats without a plug-in name the file's kind.
      // Rich Text and plain text are described and drawn.
      {"info " + D("note.rtf"), 0, {"format:      Rich Text (RTF) (305)", "pages:       1"}, {}, {}, {}},
      {"render " + D("note.rtf") + " -o " + D("note.png"), 0, {}, {}, {D("note.png")}, {}},
      {"info " + D("notes.txt"), 0, {"format:      Text (316)", "pages:       1"}, {}, {}, {}},
      {"info " + D("table.csv"), 0, {"format:      CSV (401)", "pages:       1"}, {}, {}, {}},
      {"info " + D("plan.dxf"), 0, {"format:      AutoCAD drawing (DXF) (58)", "pages:       1", "640 x 320 pixels"}, {}, {}, {}},
      {"render " + D("plan.dxf") + " --page 2 -o " + D("plan.png"), 1, {"has 1 page(s); there is no page 2"}, {}, {},
       {D("plan.png")}},
      {"info " + D("book.epub"), 1, {"book.epub: cannot read this EPUB book: it is cut short (no zip directory at its end)"},
       {}, {}, {}},
      // A damaged file is named by its kind, with what its bytes show.
      {"info " + D("slides.ppt"), 1, {"slides.ppt: cannot read this PowerPoint 97-2003 presentation"}, {}, {}, {}},
      {"info " + D("letter.doc"), 1,
       {"letter.doc: cannot read this Word 97-2003 document: the file is not in a supported format or is damaged"},
       {}, {}, {}},
      {"render " + D("cut.pdf") + " -o " + D("cut.png"), 1,
       {"cut.pdf: cannot read this PDF document: it is cut short (no end-of-file marker at its end)",
        "status -728: no page of the PDF can be read or drawn"},
       {}, {}, {D("cut.png")}},
      {"info " + D("cut.docx"), 1,
       {"cut.docx: cannot read this Word document: it is cut short (no zip directory at its end)"}, {}, {}, {}},
      {"render " + D("deck.pptx") + " -o " + D("deck.png"), 1,
       {"deck.pptx: cannot read this PowerPoint presentation: it is cut short (no zip directory at its end)"}, {}, {},
       {D("deck.png")}},
      // Usage errors say what is wrong in one line and where the options are.
      {"convert " + pdf + " --pages 2 -o " + D("typo.png"), 2,
       {"unknown option '--pages'", "see 'vkdoc --help'"}, {"usage: vkdoc"}, {}, {D("typo-1.png")}},
      {"convert " + pdf + " -o " + D("first.png") + " -o " + D("second.png"), 2,
       {"-o given twice ('" + D("first.png") + "' and '" + D("second.png") + "')"}, {}, {},
       {D("first-1.png"), D("second-1.png")}},
      // render writes pictures; documents are convert's.
      {"render " + pdf + " -o " + D("render.pdf"), 2, {"render writes one page as a picture", "use vkdoc convert"}, {},
       {}, {D("render.pdf")}},
      // The input is never the output, whatever name reaches it.
      {"convert " + pdf + " --page 1 -o " + pdf, 1, {"is the input file"}, {}, {pdf}, {}},
      {"convert " + D("pdf-link.pdf") + " --page 1 -o " + pdf, 1, {"is the input file"}, {}, {pdf}, {}},
      {"convert " + D("page.png") + " -o " + D("page-1.png"), 1, {"is the input file"}, {}, {D("page-1.png")}, {}},
      // A missing input is said to be missing, whatever its kind.
      {"info " + D("missing.vkd"), 1, {"cannot open " + D("missing.vkd") + ": No such file or directory"},
       {"not a readable"}, {}, {}},
      {"render " + D("missing.pdf") + " -o " + D("missing.png"), 1,
       {"cannot open " + D("missing.pdf") + ": No such file or directory"}, {}, {}, {D("missing.png")}},
  };
  for (const Case& c : cases) {
    const vkdoc_test::ShellResult r = Vkdoc(c.args);
    EXPECT_EQ(c.code, r.code) << c.args << "\n" << r.out;
    for (const std::string& text : c.says) EXPECT_NE(std::string::npos, r.out.find(text)) << c.args << "\n" << r.out;
    for (const std::string& text : c.saysNot) EXPECT_EQ(std::string::npos, r.out.find(text)) << c.args << "\n" << r.out;
    for (const std::string& file : c.written) EXPECT_TRUE(Exists(file)) << c.args << ": " << file;
    for (const std::string& file : c.absent) EXPECT_FALSE(Exists(file)) << c.args << ": " << file;
  }
}

// A folder the user may not write into is named before any page is
// recognised (root writes anywhere, so the case needs another user).
TEST_F(VkdocCommandLine, ReadOnlyFolderIsRefusedBeforeTheWork) {
  ASSERT_TRUE(s_made);
  if (geteuid() == 0) GTEST_SKIP() << "root may write into a read-only folder";
  const std::string out = D("readonly/out.txt");
  const vkdoc_test::ShellResult r = Vkdoc("ocr " + D("sample.pdf") + " --progress -o " + out);
  EXPECT_EQ(1, r.code) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("cannot write " + out + ": Permission denied")) << r.out;
  EXPECT_EQ(std::string::npos, r.out.find("page 1 of")) << r.out;
  EXPECT_FALSE(Exists(out));
}

// The page size info reports (at its resolution) is the size render draws
// by default, for every kind of document.
TEST_F(VkdocCommandLine, InfoAndRenderAgreeOnEveryFormat) {
  ASSERT_TRUE(s_made);
  int checked = 0;
  for (const char* kind : {"pdf", "docx", "xlsx", "xls", "xlsb", "pptx", "doc", "ppt", "rtf", "txt", "dxf", "pcl",
                           "html", "epub"}) {
    const std::string file = D(std::string("sample.") + kind);
    if (!Exists(file)) continue;
    SCOPED_TRACE(file);
    const vkdoc_test::ShellResult info = Vkdoc("info " + file);
    ASSERT_EQ(0, info.code) << info.out;
    int w = 0, h = 0, xdpi = 0, ydpi = 0;
    const size_t size = info.out.find("page size:"), dpi = info.out.find("resolution:");
    ASSERT_NE(std::string::npos, size) << info.out;
    ASSERT_NE(std::string::npos, dpi) << info.out;
    ASSERT_EQ(2, std::sscanf(info.out.c_str() + size, "page size: %d x %d", &w, &h));
    ASSERT_EQ(2, std::sscanf(info.out.c_str() + dpi, "resolution: %d x %d", &xdpi, &ydpi));
    const std::string png = D(std::string("agree-") + kind + ".png");
    const vkdoc_test::ShellResult render = Vkdoc("render " + file + " -o " + png);
    ASSERT_EQ(0, render.code) << render.out;
    std::ifstream in(png, std::ios::binary);
    unsigned char head[24] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    const int pw = head[16] << 24 | head[17] << 16 | head[18] << 8 | head[19];
    const int ph = head[20] << 24 | head[21] << 16 | head[22] << 8 | head[23];
    // One pixel of rounding between a page's inches and its drawing.
    EXPECT_LE(std::abs(pw - w), 1) << info.out;
    EXPECT_LE(std::abs(ph - h), 1) << info.out;
    EXPECT_EQ(xdpi, ydpi);
    ++checked;
  }
  EXPECT_GE(checked, 10);
}

// --dpi reaches every kind of page: print jobs and drawings too are drawn at
// the asked resolution, their size in inches kept.
TEST_F(VkdocCommandLine, DpiReachesPrintJobsAndDrawings) {
  ASSERT_TRUE(s_made);
  auto pngSize = [](const std::string& png, int* w, int* h) {
    std::ifstream in(png, std::ios::binary);
    unsigned char head[24] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    *w = head[16] << 24 | head[17] << 16 | head[18] << 8 | head[19];
    *h = head[20] << 24 | head[21] << 16 | head[22] << 8 | head[23];
  };
  int checked = 0;
  for (const char* kind : {"pcl", "dxf", "pdf", "docx", "txt"}) {
    const std::string file = D(std::string("sample.") + kind);
    if (!Exists(file)) continue;
    SCOPED_TRACE(kind);
    int w150 = 0, h150 = 0;
    const std::string base = D(std::string("dpi-") + kind + "-150.png");
    ASSERT_EQ(0, Vkdoc("render " + file + " --dpi 150 -o " + base).code);
    pngSize(base, &w150, &h150);
    for (int dpi : {72, 96, 300}) {
      const std::string png = D(std::string("dpi-") + kind + "-" + std::to_string(dpi) + ".png");
      ASSERT_EQ(0, Vkdoc("render " + file + " --dpi " + std::to_string(dpi) + " -o " + png).code) << dpi;
      int w = 0, h = 0;
      pngSize(png, &w, &h);
      EXPECT_NEAR(w, w150 * dpi / 150.0, 1.5) << dpi;
      EXPECT_NEAR(h, h150 * dpi / 150.0, 1.5) << dpi;
    }
    ++checked;
  }
  EXPECT_GE(checked, 4);
}

// A file the user may not read is named with the reason (root reads
// anything, so the case needs another user).
TEST_F(VkdocCommandLine, UnreadableInputSaysWhy) {
  ASSERT_TRUE(s_made);
  if (geteuid() == 0) GTEST_SKIP() << "root may read a file without read permission";
  const std::string locked = D("locked.pdf");
  std::system(("cp '" + D("sample.pdf") + "' '" + locked + "'").c_str());
  chmod(locked.c_str(), 0200);
  const vkdoc_test::ShellResult r = Vkdoc("info " + locked);
  chmod(locked.c_str(), 0600);
  EXPECT_EQ(1, r.code) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("cannot open " + locked + ": Permission denied")) << r.out;
}

// Every page of a many-page run is counted, in order, on its own line.
TEST_F(VkdocCommandLine, ProgressCountsEveryPage) {
  ASSERT_TRUE(s_made);
  const vkdoc_test::ShellResult r = Vkdoc("convert " + D("pages.pdf") + " --dpi 20 --progress -o " + D("pages.png"));
  ASSERT_EQ(0, r.code) << r.out;
  EXPECT_EQ("page 1 of 3\npage 2 of 3\npage 3 of 3\n", r.out);
  for (const char* page : {"pages-1.png", "pages-2.png", "pages-3.png"}) EXPECT_TRUE(Exists(D(page))) << page;
}

// A plug-in's own words for a failure reach vkdoc's message, however deep
// the request that met it: the browser's absence under an HTML page and
// under an EPUB book's chapter.
TEST_F(VkdocCommandLine, PluginCauseReachesTheMessage) {
  ASSERT_TRUE(s_made);
  int checked = 0;
  for (const char* name : {"sample.html", "sample.epub"}) {
    if (!Exists(D(name))) continue;
    const vkdoc_test::ShellResult r = vkdoc_test::RunShell(
        "VK_HTML_CONVERTER=/nonexistent/chromium " + std::string(std::getenv("VK_BIN_DIR") ? std::getenv("VK_BIN_DIR") : "bin") +
        "/vkdoc info " + D(name));
    EXPECT_EQ(1, r.code) << r.out;
    const size_t line = r.out.find("vkdoc: " + D(name));
    ASSERT_NE(std::string::npos, line) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("headless Chromium not found", line)) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("status -16", line)) << r.out;
    // Said once, in the message, not also on the side.
    EXPECT_EQ(std::string::npos, r.out.find("HTML converter:")) << r.out;
    ++checked;
  }
  EXPECT_GE(checked, 1);
}

}  // namespace vkdoc_cases
