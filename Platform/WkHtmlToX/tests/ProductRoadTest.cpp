// HTML, EPUB and MOBI files through the file host and the product engine
// plug-in over this converter: pages of the size the settings give, drawn
// as the browser itself prints the same page (rendered by poppler), and no
// temporary file left behind.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "VkInkCompare.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "WkTestSupport.h"
#include "wkhtmltox/pdf.h"

namespace {

using wktest::Scratch;
using wktest::Shell;

using vk_ink::Grey;
using vk_ink::InkF1;
using vk_ink::ReadPgm;

// Callers count pages from 1 and turn to V_FileHostLastError for the reason when this returns
// false.
bool LoadPage(VkFileHostDocument* doc, int page, int dpi, Grey* out) { return vk_ink::LoadGreyPage(doc, page, dpi, out); }

// The converter is asked first, so the shell runs only when a browser is there. pdftoppm draws the
// reference images and pdfinfo counts their pages; the && makes the shell return 0 only if both
// are found.
bool HaveTools() {
  return wkhtmltopdf_init(0) == 1 && system("command -v pdftoppm >/dev/null 2>&1 && command -v pdfinfo >/dev/null 2>&1") == 0;
}

// Closes the host's handle at the end of its scope, also when a failed ASSERT returns early from a
// test. It must not be copied, since both copies would close the same handle.
struct Document {
  VkFileHostDocument* handle = nullptr;
  ~Document() {
    if (handle) V_FileHostClose(handle);
  }
};

// The browser's own print of the same page: its Letter paper and print
// margins are what a host that gives no page settings gets.
std::string DirectPrint(const Scratch& s, const std::string& name, const std::string& twin) {
  // The profile goes into the scratch folder, apart from any profile of the user. Paths are put
  // between single quotes for the shell, so none may contain one. A browser that exits with an
  // error gives an empty string, which callers test for.
  const std::string browser = wktest::Browser();
  const std::string pdf = s.dir() + "/" + name + ".direct.pdf";
  // (A short temporary folder: the browser's socket path is limited.)
  const std::string cmd = "TMPDIR=/tmp '" + browser + "' --headless --no-sandbox --disable-gpu --no-pdf-header-footer --user-data-dir='" +
                          s.dir() + "/profile' --print-to-pdf='" + pdf + "' 'file://" + twin + "' >/dev/null 2>&1";
  return system(cmd.c_str()) == 0 ? pdf : "";
}

int PdfPages(const std::string& pdf) {
  const std::string info = Shell("pdfinfo '" + pdf + "'");
  // The 6 added below is the length of "Pages:", and atoi skips the blanks after it, so "Pages:
  // 3" gives 3. Output without that label, as when pdfinfo fails, gives -1.
  const size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// Everything in the temporary folder, the test's own (TMPDIR).
std::set<std::string> TempNames() {
  char temp[VK_MAX_PATH] = {0};
  V_GetTempDirectoryA(temp, sizeof temp);
  std::set<std::string> names;
  // Lists the folder's direct entries and does not go into subfolders, so a file written deeper
  // leaves the set unchanged. A folder that cannot be opened gives an empty set.
  if (DIR* d = opendir(temp)) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.insert(n);
    }
    closedir(d);
  }
  return names;
}

// Two forced page breaks make three pages. Right-to-left text, a coloured block and a line written
// by a script are on them, so a page drawn without running the script would lack words the
// reference has.
TEST(HtmlProductRoad, PagesAreTheBrowsersOwnPrint) {
  if (!HaveTools()) GTEST_SKIP() << "no browser or poppler";
  Scratch s;
  const std::string body =
      "<h1>Quarterly report</h1><p>Revenue rose in every region, as the table shows.</p>"
      "<table border=1 cellpadding=4><tr><th>Region</th><th>Sales</th></tr><tr><td>North</td><td>120</td></tr>"
      "<tr><td>South</td><td>98</td></tr></table>"
      "<h2 style='page-break-before:always'>Second part</h2><p dir=rtl>\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D</p>"
      "<div style='width:200px;height:80px;background:#223388'></div>"
      "<h2 style='page-break-before:always'>Third part</h2><p id=js></p>"
      "<script>document.getElementById('js').textContent='Written by a script';</script>";
  const std::string page = s.Write("report.html", "<html><body>" + body + "</body></html>");
  const std::string direct = DirectPrint(s, "report", page);
  ASSERT_FALSE(direct.empty());
  const int pages = PdfPages(direct);
  ASSERT_EQ(pages, 3);
  const std::set<std::string> before = TempNames();
  {
    // The inner block closes the document before the temporary folder is listed again; with the
    // document still open, its PDF could still be there.
    Document doc;
    ASSERT_EQ(V_FileHostOpenA(page.c_str(), nullptr, nullptr, &doc.handle), VK_SUCCESS) << V_FileHostLastError();
    FilterFileInfo info;
    V_InitFileInfo(&info);
    ASSERT_EQ(V_FileHostGetInfo(doc.handle, &info, sizeof info), VK_SUCCESS) << V_FileHostLastError();
    EXPECT_EQ(info.Format, VK_FMT_HTML);
    EXPECT_EQ(info.TotalPages, pages);
    for (int dpi : {96, 150}) {
      // pdftoppm writes one grey PGM per page, named from the given stem, a dash and the page
      // number. With three pages the number has one digit, as in d96-1.pgm, which is the name
      // built in the loop below.
      ASSERT_EQ(system(("pdftoppm -gray -r " + std::to_string(dpi) + " '" + direct + "' '" + s.dir() + "/d" +
                        std::to_string(dpi) + "'")
                           .c_str()),
                0);
      for (int n = 1; n <= pages; ++n) {
        SCOPED_TRACE("dpi " + std::to_string(dpi) + " page " + std::to_string(n));
        Grey ours, theirs;
        ASSERT_TRUE(LoadPage(doc.handle, n, dpi, &ours)) << V_FileHostLastError();
        ASSERT_TRUE(ReadPgm(s.dir() + "/d" + std::to_string(dpi) + "-" + std::to_string(n) + ".pgm", &theirs));
        // Letter paper is 8.5 by 11 inches: 816 by 1056 pixels at 96 dpi, 1275 by 1650 at 150.
        // Multiplying by 17 before halving keeps the half inch in integer arithmetic.
        EXPECT_EQ(ours.width, dpi * 17 / 2);
        EXPECT_EQ(ours.height, dpi * 11);
        EXPECT_GE(InkF1(ours, theirs), 0.97);
      }
    }
  }
  EXPECT_EQ(TempNames(), before) << "the converted PDF goes with the document";
}

// Books have no browser print to be compared with, so the test asks for the right format, at least
// one page, and enough dark pixels on the first page to rule out a blank one.
TEST(HtmlProductRoad, BooksBecomePages) {
  if (!HaveTools()) GTEST_SKIP() << "no browser or poppler";
  Scratch s;
  const char* python = std::getenv("VK_PYTHON");
  // Without the variable the scripts are looked for relative to the working directory, and the
  // test is skipped if either script fails.
  const std::string scripts = std::getenv("VK_FIXTURE_SCRIPTS") ? std::getenv("VK_FIXTURE_SCRIPTS") : "scripts/fixtures";
  const std::string py = python ? python : "/usr/bin/python3";
  if (system((py + " '" + scripts + "/make_epub_fixtures.py' '" + s.dir() + "' >/dev/null 2>&1").c_str()) != 0 ||
      system((py + " '" + scripts + "/make_mobi_fixtures.py' '" + s.dir() + "' >/dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "fixture scripts did not run";
  // Taken after the fixtures are written, so that the set holds whatever making them left in the
  // folder.
  const std::set<std::string> before = TempNames();
  {
    // LibreOffice's book: its first chapter's words are drawn.
    Document book;
    ASSERT_EQ(V_FileHostOpenA((s.dir() + "/lo_book.epub").c_str(), nullptr, nullptr, &book.handle), VK_SUCCESS);
    FilterFileInfo info;
    V_InitFileInfo(&info);
    ASSERT_EQ(V_FileHostGetInfo(book.handle, &info, sizeof info), VK_SUCCESS) << V_FileHostLastError();
    EXPECT_EQ(info.Format, VK_FMT_EPUB);
    EXPECT_GE(info.TotalPages, 1);
    Grey ours;
    ASSERT_TRUE(LoadPage(book.handle, 1, 96, &ours)) << V_FileHostLastError();
    long inkOurs = 0;
    // Each comparison adds 1 for a pixel darker than 160 and 0 otherwise, so white paper adds
    // nothing and the grey edges of letters still count when dark enough.
    for (uint8_t v : ours.v) inkOurs += v < 160;
    EXPECT_GT(inkOurs, 100) << "the chapter's words are drawn";
  }
  for (const char* name : {"palmdoc_utf8.mobi", "huff_utf8.mobi"}) {
    SCOPED_TRACE(name);
    // Declared inside the loop, so one book is closed before the next is opened and both are
    // closed before the folder is compared.
    Document book;
    ASSERT_EQ(V_FileHostOpenA((s.dir() + "/" + name).c_str(), nullptr, nullptr, &book.handle), VK_SUCCESS);
    FilterFileInfo info;
    V_InitFileInfo(&info);
    ASSERT_EQ(V_FileHostGetInfo(book.handle, &info, sizeof info), VK_SUCCESS) << V_FileHostLastError();
    EXPECT_EQ(info.Format, VK_FMT_MOBI);
    EXPECT_GE(info.TotalPages, 1);
    Grey page;
    ASSERT_TRUE(LoadPage(book.handle, 1, 96, &page)) << V_FileHostLastError();
    long ink = 0;
    for (uint8_t v : page.v) ink += v < 160;
    EXPECT_GT(ink, 100);
  }
  EXPECT_EQ(TempNames(), before);
}

// A browser behind a wrapper that counts its starts (the DevTools pipe's
// descriptors pass through exec).
std::string CountingBrowser(const Scratch& s, const std::string& body) {
  const std::string browser = wktest::Browser();
  // The script adds a line to the runs file, then does body, then becomes the browser with its
  // arguments unchanged. Body must end in a newline, because the exec line follows it directly; a
  // body that ends the shell never reaches the browser but has been counted.
  const std::string wrapper = s.Write("browser.sh", "#!/bin/sh\necho run >> '" + s.dir() + "/runs'\n" + body +
                                                        "exec '" + browser + "' \"$@\"\n");
  chmod(wrapper.c_str(), 0755);
  return wrapper;
}

// Counts the lines the wrapper has appended so far in this scratch folder, over all its starts. A
// missing file means no start and gives 0.
int Runs(const Scratch& s) {
  std::ifstream in(s.dir() + "/runs");
  int n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

TEST(HtmlProductRoad, OneConversionServesEveryResolutionAndAUtf16PageDrawsAsItsUtf8Twin) {
  if (!HaveTools()) GTEST_SKIP() << "no browser or poppler";
  Scratch s;
  setenv("VK_HTML_CONVERTER", CountingBrowser(s, "").c_str(), 1);
  // The literal is broken before the e because a hex escape takes every hex digit that follows:
  // \x9Fe would be read as one escape instead of a byte and a letter.
  const std::string text = "<html><head><meta charset=utf-8></head><body><p>Stra\xC3\x9F" "e, caf\xC3\xA9 and \xE2\x82\xAC 5</p></body></html>";
  const std::string utf8 = s.Write("utf8.html", text);
  // The same page as UTF-16 with a byte-order mark.
  std::string utf16 = "\xFF\xFE";
  // Decodes UTF-8 one character at a time: the lead byte gives the length n and the top bits, each
  // following byte adds six more. The euro sign E2 82 AC starts as 2, becomes 130, then 8364,
  // which is U+20AC.
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    uint32_t cp = c;
    int n = 1;
    if (c >= 0xF0) cp = c & 7, n = 4;
    else if (c >= 0xE0) cp = c & 15, n = 3;
    else if (c >= 0xC0) cp = c & 31, n = 2;
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 63);
    i += n;
    // The low byte goes first, as the mark FF FE announces, so U+20AC is written AC 20. One 16-bit
    // unit per character is enough because the text has nothing above U+FFFF.
    utf16 += static_cast<char>(cp & 0xFF);
    utf16 += static_cast<char>(cp >> 8);
  }
  // The twin still carries the tag that says utf-8, so it draws the same only if the byte-order
  // mark wins over the tag.
  const std::string wide = s.Write("utf16.htm", utf16);
  Grey a, b;
  {
    Document doc;
    ASSERT_EQ(V_FileHostOpenA(utf8.c_str(), nullptr, nullptr, &doc.handle), VK_SUCCESS) << V_FileHostLastError();
    FilterFileInfo info;
    V_InitFileInfo(&info);
    ASSERT_EQ(V_FileHostGetInfo(doc.handle, &info, sizeof info), VK_SUCCESS);
    // Asking for the page count already needs the conversion, so one start is expected here, and
    // the count must not move when pages are then loaded at 96 and 200 dpi.
    const int afterInfo = Runs(s);
    EXPECT_EQ(afterInfo, 1);
    Grey at96, at200;
    ASSERT_TRUE(LoadPage(doc.handle, 1, 96, &at96));
    ASSERT_TRUE(LoadPage(doc.handle, 1, 200, &at200));
    EXPECT_EQ(at200.width, 1700);
    EXPECT_EQ(Runs(s), afterInfo) << "pages at other resolutions come from the kept PDF";
    a = at96;
  }
  {
    Document doc;
    ASSERT_EQ(V_FileHostOpenA(wide.c_str(), nullptr, nullptr, &doc.handle), VK_SUCCESS) << V_FileHostLastError();
    ASSERT_TRUE(LoadPage(doc.handle, 1, 96, &b)) << V_FileHostLastError();
  }
  // The variable belongs to the whole process, so it is removed before later tests look for the
  // real browser.
  unsetenv("VK_HTML_CONVERTER");
  EXPECT_GE(InkF1(a, b), 0.99);
  // Two blank pages would also be alike, so the first page must hold some ink for the comparison
  // to mean something.
  long ink = 0;
  for (uint8_t v : a.v) ink += v < 160;
  EXPECT_GT(ink, 200);
}

TEST(HtmlProductRoad, AConverterThatDiesLeavesNothing) {
  if (!HaveTools()) GTEST_SKIP() << "no browser or poppler";
  Scratch s;
  const std::string page = s.Write("p.html", "<html><body><p>words</p></body></html>");
  const std::set<std::string> before = TempNames();
  // One wrapper exits with an error code, the other kills its own shell, $$ being that shell's
  // process number; the host must report a failure for both.
  for (const char* how : {"exit 3\n", "kill -9 $$\n"}) {
    SCOPED_TRACE(how);
    setenv("VK_HTML_CONVERTER", CountingBrowser(s, how).c_str(), 1);
    Document doc;
    // The failure may show when the file is opened or when its information is first asked for;
    // either is accepted, as long as the status ends up negative.
    int st = V_FileHostOpenA(page.c_str(), nullptr, nullptr, &doc.handle);
    if (st == VK_SUCCESS) {
      FilterFileInfo info;
      V_InitFileInfo(&info);
      st = V_FileHostGetInfo(doc.handle, &info, sizeof info);
    }
    EXPECT_LT(st, 0) << V_FileHostLastError();
  }
  unsetenv("VK_HTML_CONVERTER");
  // The line is written before the wrapper dies, so two passes give exactly two lines; a second
  // try after a failure would give more.
  EXPECT_EQ(Runs(s), 2) << "each open started the converter";
  EXPECT_EQ(TempNames(), before);
}

// The ink's box: left, top, right, bottom in pixels (-1 when blank).
struct InkBox {
  int left = -1, top = -1, right = -1, bottom = -1;
};
// Pixels darker than 128 count as ink. Rows are visited from top to bottom, so the first inked row
// is the top and the latest one the bottom, while left and right need a minimum and a maximum. A
// single dark pixel at x 5, y 7 gives 5, 7, 5, 7.
InkBox BoxOf(const Grey& g) {
  InkBox b;
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x)
      if (g.v[static_cast<size_t>(y) * g.width + x] < 128) {
        if (b.left < 0 || x < b.left) b.left = x;
        if (b.top < 0) b.top = y;
        b.right = std::max(b.right, x);
        b.bottom = y;
      }
  return b;
}

// Each case sets paper and margins in the page's own CSS, or leaves them to the browser, and the
// host's page must match the browser's print in size, in the position of its ink and in the ink
// itself.
TEST(HtmlProductRoad, PaperAndMarginsAreTheBrowsersOwnPrint) {
  if (!HaveTools()) GTEST_SKIP() << "no browser or poppler";
  Scratch s;
  const struct {
    const char* name;
    const char* style;  // the page's own CSS
    double width, height;  // inches
  } cases[] = {
      {"plain", "", 8.5, 11},
      {"a4", "@page { size: A4; margin: 20mm 15mm; }", 8.2677, 11.6929},
      {"a4-no-margin-rule", "@page { size: A4; }", 8.2677, 11.6929},
      {"landscape", "@page { size: 6in 4in; margin: 0.5in; } body { margin: 0 }", 6, 4},
  };
  const int dpi = 96;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string page =
        s.Write(std::string(c.name) + ".html", std::string("<html><head><style>") + c.style +
                                                   "</style></head><body><h1>Heading</h1><p>Body text of the page.</p>"
                                                   "<p style='text-align:right'>Right edge</p></body></html>");
    const std::string direct = DirectPrint(s, c.name, page);
    ASSERT_FALSE(direct.empty());
    const std::string stem = s.dir() + "/" + c.name + "-ref";
    // With -singlefile the output has no page number and is just the stem plus .pgm. The 96 in the
    // command must stay equal to dpi, or the two images differ in size.
    ASSERT_EQ(system(("pdftoppm -gray -singlefile -r 96 '" + direct + "' '" + stem + "'").c_str()), 0);
    Grey theirs, ours;
    ASSERT_TRUE(ReadPgm(stem + ".pgm", &theirs));
    Document doc;
    ASSERT_EQ(V_FileHostOpenA(page.c_str(), nullptr, nullptr, &doc.handle), VK_SUCCESS) << V_FileHostLastError();
    ASSERT_TRUE(LoadPage(doc.handle, 1, dpi, &ours)) << V_FileHostLastError();
    // The inches seldom give whole pixels: A4 is 793.7 by 1122.5 at 96 dpi, so one pixel of
    // rounding either way is allowed here, while the reference must be matched exactly below.
    EXPECT_NEAR(ours.width, c.width * dpi, 1);
    EXPECT_NEAR(ours.height, c.height * dpi, 1);
    EXPECT_EQ(ours.width, theirs.width);
    EXPECT_EQ(ours.height, theirs.height);
    const InkBox a = BoxOf(ours), b = BoxOf(theirs);
    // A left edge of -1 means a blank page, which has no margins to compare.
    ASSERT_GE(a.left, 0);
    // Integer division makes this 9 pixels at 96 dpi, slightly under a tenth of an inch.
    const int tenth = dpi / 10;  // margins within 0.1 in
    EXPECT_NEAR(a.left, b.left, tenth);
    EXPECT_NEAR(a.top, b.top, tenth);
    EXPECT_NEAR(a.right, b.right, tenth);
    EXPECT_GE(InkF1(ours, theirs), 0.97);
  }
}

// A browser that never answers: it records its process and sleeps.
std::string HangingBrowser(const Scratch& s) {
  // The exec keeps the shell's process number, so the number written to hang.pid is that of the
  // sleeping process, which the test later looks for.
  const std::string script = s.Write("hang.sh", "#!/bin/sh\necho $$ > '" + s.dir() + "/hang.pid'\nexec sleep 600\n");
  chmod(script.c_str(), 0755);
  return script;
}

// Passed to the host as the callback's user pointer, so it must outlive the calls that poll it.
// Poll answers success until the moment is reached and the abort code from then on; the steady
// clock keeps changes of the system time out of it.
struct StopAfter {
  std::chrono::steady_clock::time_point at;
  static int Poll(int32_t, void* user) {
    return std::chrono::steady_clock::now() >= static_cast<StopAfter*>(user)->at ? VK_ERR_USER_ABORT : VK_SUCCESS;
  }
};

// The host's stop ends a hung browser at once, also when the page is a
// chapter of a book the host reads for the EPUB plug-in.
TEST(HtmlProductRoad, TheHostsStopEndsAHungBrowserAtOnce) {
  if (!HaveTools()) GTEST_SKIP() << "no browser or poppler";
  Scratch s;
  std::vector<std::string> files = {s.Write("stop.html", "<html><body><p>words</p></body></html>")};
  const char* python = std::getenv("VK_PYTHON");
  const std::string scripts = std::getenv("VK_FIXTURE_SCRIPTS") ? std::getenv("VK_FIXTURE_SCRIPTS") : "scripts/fixtures";
  if (system(((python ? std::string(python) : "/usr/bin/python3") + " '" + scripts + "/make_epub_fixtures.py' '" +
              s.dir() + "' >/dev/null 2>&1").c_str()) == 0)
    files.push_back(s.dir() + "/book.epub");
  // An expectation rather than an assertion, so the HTML file is still tested when the book could
  // not be made.
  EXPECT_EQ(files.size(), 2u) << "the EPUB fixture script did not run";
  setenv("VK_HTML_CONVERTER", HangingBrowser(s).c_str(), 1);
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const std::set<std::string> before = TempNames();
    // The time starts before the file is opened, so the stop falls due while the host is waiting
    // for the hung browser.
    StopAfter stop{std::chrono::steady_clock::now() + std::chrono::milliseconds(800)};
    StatusCallbackRecord status{0, StopAfter::Poll, &stop};
    int st;
    {
      Document doc;
      st = V_FileHostOpenA(file.c_str(), nullptr, &status, &doc.handle);
      if (st == VK_SUCCESS) {
        FilterFileInfo info;
        V_InitFileInfo(&info);
        st = V_FileHostGetInfo(doc.handle, &info, sizeof info);
      }
    }
    // Measured after the inner block has closed the document, so the time to clean up counts too.
    // It runs from the moment the stop fell due, not from the start.
    const double late = std::chrono::duration<double>(std::chrono::steady_clock::now() - stop.at).count();
    EXPECT_EQ(st, VK_ERR_USER_ABORT) << V_FileHostLastError();
    EXPECT_LT(late, 5) << "seconds between the stop and the answer";
    std::ifstream pidFile(s.dir() + "/hang.pid");
    pid_t pid = 0;
    ASSERT_TRUE(pidFile >> pid) << "the double ran";
    // Signal 0 sends nothing and just asks whether the process exists. An ended child that nobody
    // has waited for would still be found, so this also requires that it was waited for.
    EXPECT_NE(kill(pid, 0), 0) << "the browser's process is gone";
    EXPECT_EQ(TempNames(), before);
    // Removed so that the next file's check cannot read the process number of this pass.
    std::remove((s.dir() + "/hang.pid").c_str());
  }
  unsetenv("VK_HTML_CONVERTER");
}

TEST(HtmlProductRoad, ABrowserThatCannotRunIsNotAvailableAndNamed) {
  Scratch s;
  const std::string page = s.Write("none.html", "<html><body><p>words</p></body></html>");
  const struct {
    const char* converter;  // $VK_HTML_CONVERTER, or null for an empty PATH
    const char* reason;
  } cases[] = {{"/nonexistent/chromium", "headless Chromium not found"}, {nullptr, "headless Chromium not found"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.converter ? c.converter : "empty PATH");
    // Kept as a copy, because the case without a converter replaces PATH with the scratch folder,
    // where no browser is to be found.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    if (c.converter) setenv("VK_HTML_CONVERTER", c.converter, 1);
    else setenv("PATH", s.dir().c_str(), 1);
    const char* why = wkhtmltopdf_unavailable_reason();
    // A null reason is turned into npos, so it fails the expectation instead of building a string
    // from a null pointer.
    EXPECT_NE(why ? std::string(why).find(c.reason) : std::string::npos, std::string::npos) << (why ? why : "");
    int st;
    {
      Document doc;
      st = V_FileHostOpenA(page.c_str(), nullptr, nullptr, &doc.handle);
      if (st == VK_SUCCESS) {
        FilterFileInfo info;
        V_InitFileInfo(&info);
        st = V_FileHostGetInfo(doc.handle, &info, sizeof info);
      }
    }
    // Both variables are put back whichever one the case changed, so the next case starts from the
    // normal environment.
    unsetenv("VK_HTML_CONVERTER");
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(st, VK_ERR_NOT_AVAILABLE) << V_FileHostLastError();
  }
}

}  // namespace
// A weak symbol that nothing defines has a null address, so testing the address tells whether the
// address sanitizer is linked in. It is declared outside the unnamed namespace, which would give
// it internal linkage.
extern "C" void __asan_init() __attribute__((weak));
namespace {

TEST(HtmlProductRoad, AnAddressSpaceLimitTheBrowserCannotStartUnderIsNamed) {
  if (&__asan_init) GTEST_SKIP() << "a 4 GB limit is below the sanitizer's own reservations";
  if (wkhtmltopdf_init(0) != 1) GTEST_SKIP() << "no browser";
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  // The limit is set in a child process because it holds for the whole process, and a lowered hard
  // limit cannot be raised again without privilege.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // 4 shifted left by 30 is 4294967296 bytes, the 4.0 GB looked for in the reason; the ull
    // suffix is needed because the value does not fit in an int.
    rlimit limit{4ull << 30, 4ull << 30};
    setrlimit(RLIMIT_AS, &limit);
    const char* why = wkhtmltopdf_unavailable_reason();
    const std::string text = why ? why : "";
    const bool refused = wkhtmltopdf_init(0) == 0;
    // Test failures recorded in the child would not reach the parent, so the reason goes through
    // the pipe and the verdict through the exit code: 0 refused, 1 accepted, 2 not written. _exit
    // leaves out the exit handlers and buffered output inherited from the parent.
    if (write(out[1], text.data(), text.size()) < 0) _exit(2);
    _exit(refused ? 0 : 1);
  }
  // The parent must close its own writing end, or the read loop would never see the end of the
  // data and would wait for ever.
  close(out[1]);
  std::string text;
  char chunk[512];
  for (ssize_t n; (n = read(out[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the library refuses to start the browser";
  EXPECT_NE(text.find("address-space limit of 4.0 GB"), std::string::npos) << text;
  EXPECT_NE(text.find("must be raised"), std::string::npos) << text;
}

TEST(HtmlProductRoad, ThreadsLoadingOneFileEqualTheSerialLoads) {
  if (!HaveTools()) GTEST_SKIP() << "no browser or poppler";
  Scratch s;
  const std::string page = s.Write("threads.html", "<html><body><h1>One</h1><p>first page</p>"
                                                   "<h1 style='page-break-before:always'>Two</h1><p>second page</p></body></html>");
  // Opens its own document on each call, so the threads share the file but no handle. On a failure
  // it returns with fewer than two pages, and the size checks in the main thread report that.
  auto pages = [&](std::vector<Grey>* out) {
    Document doc;
    if (V_FileHostOpenA(page.c_str(), nullptr, nullptr, &doc.handle) != VK_SUCCESS) return;
    for (int n = 1; n <= 2; ++n) {
      Grey g;
      if (!LoadPage(doc.handle, n, 96, &g)) return;
      out->push_back(g);
    }
  };
  std::vector<Grey> serial;
  pages(&serial);
  ASSERT_EQ(serial.size(), 2u);
  // Sized before any thread starts, so the element addresses handed out stay valid, and each
  // thread fills its own element without a lock.
  std::vector<std::vector<Grey>> results(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(pages, &results[static_cast<size_t>(t)]);
  for (std::thread& t : threads) t.join();
  for (const auto& r : results) {
    ASSERT_EQ(r.size(), 2u);
    // The pixels must be identical, with no tolerance, since the same page is drawn at the same
    // resolution by the same road.
    for (size_t n = 0; n < 2; ++n) EXPECT_EQ(r[n].v, serial[n].v) << "page " << n + 1;
  }
}

}  // namespace
