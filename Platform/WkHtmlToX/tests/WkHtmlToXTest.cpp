// The converter library against the browser run directly: page sizes from
// the settings, the text of each page, local files outside the allowed
// folders kept out, scripts on and off, the time limit, and no files or
// processes left behind.
#include <gtest/gtest.h>

#include <dirent.h>
#include <errno.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "WkTestSupport.h"
#include "wkhtmltox/pdf.h"

namespace {

using wktest::Scratch;
using wktest::Shell;

// True when the library starts and the shell finds pdfinfo. The tests that need a real conversion
// skip themselves when this is false. wkhtmltopdf_init answers 0 if its browser cannot be found,
// as the last test here shows.
bool HaveBrowser() { return wkhtmltopdf_init(0) == 1 && system("command -v pdfinfo >/dev/null 2>&1") == 0; }

struct Settings {
  // Lists of name and value pairs rather than maps, so order is kept and a name such as load.allow
  // can appear more than once.
  std::vector<std::pair<std::string, std::string>> global, object;
};

// Converts with the settings; the PDF bytes, or "" when the conversion fails.
std::string Convert(const Settings& s, const char* html = nullptr) {
  wkhtmltopdf_global_settings* g = wkhtmltopdf_create_global_settings();
  // EXPECT, not ASSERT: a refused setting is reported by name and the conversion still goes on.
  // ASSERT would not compile here, as it needs a function that returns void.
  for (const auto& kv : s.global) EXPECT_EQ(wkhtmltopdf_set_global_setting(g, kv.first.c_str(), kv.second.c_str()), 1) << kv.first;
  wkhtmltopdf_object_settings* o = wkhtmltopdf_create_object_settings();
  for (const auto& kv : s.object) EXPECT_EQ(wkhtmltopdf_set_object_setting(o, kv.first.c_str(), kv.second.c_str()), 1) << kv.first;
  wkhtmltopdf_converter* c = wkhtmltopdf_create_converter(g);
  // With html null the document comes from the "page" object setting; otherwise the text itself is
  // the document.
  wkhtmltopdf_add_object(c, o, html);
  std::string pdf;
  if (wkhtmltopdf_convert(c) == 1) {
    const unsigned char* data = nullptr;
    const long length = wkhtmltopdf_get_output(c, &data);
    // The bytes are copied while the converter still exists, so the result does not depend on the
    // pointer it handed out.
    if (length > 0) pdf.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
  }
  // The converter goes first, so it does not outlive the settings it was made from.
  wkhtmltopdf_destroy_converter(c);
  wkhtmltopdf_destroy_object_settings(o);
  wkhtmltopdf_destroy_global_settings(g);
  return pdf;
}

// pdftotext of each page, white space collapsed.
std::vector<std::string> PageTexts(const std::string& pdf) {
  // pdftotext ends each page with a form feed, so the text is split there. An empty page keeps its
  // place as "", which keeps index i on page i + 1: "a  b\n\f\fc\f" gives {"a b", "", "c"}.
  std::vector<std::string> pages;
  std::istringstream all(Shell("pdftotext -layout '" + pdf + "' -"));
  std::string text((std::istreambuf_iterator<char>(all)), std::istreambuf_iterator<char>());
  size_t start = 0;
  for (;;) {
    const size_t ff = text.find('\f', start);
    // After a form feed at the very end, start equals the text's length; substr accepts that and
    // gives an empty string.
    std::istringstream words(text.substr(start, ff == std::string::npos ? std::string::npos : ff - start));
    std::string word, joined;
    while (words >> word) joined += (joined.empty() ? "" : " ") + word;
    if (ff == std::string::npos) {
      // What follows the last form feed is normally empty and is not a page; it counts only if it
      // holds words. A command that printed nothing therefore gives no pages at all.
      if (!joined.empty()) pages.push_back(joined);
      break;
    }
    pages.push_back(joined);
    start = ff + 1;
  }
  return pages;
}

// Checks each page against a width and height in points (72 to the inch). The page range makes
// pdfinfo print one size line per page, up to page 99, instead of a single line for the document.
void ExpectPageSize(const std::string& pdf, double width, double height) {
  std::istringstream info(Shell("pdfinfo -f 1 -l 99 '" + pdf + "'"));
  int pages = 0;
  for (std::string line; std::getline(info, line);) {
    const size_t at = line.find(" size:");
    // Both conditions are needed: "File size:" contains " size:" but does not start with "Page ",
    // and "Pages:" fails at the fifth character.
    if (line.compare(0, 5, "Page ") != 0 || at == std::string::npos) continue;
    double w = 0, h = 0;
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_EQ(std::sscanf(line.c_str() + at, " size: %lf x %lf", &w, &h), 2) << line;
    // Half a point absorbs rounding: 8.27 inches is 595.44 points, so 594.94 to 595.94 passes.
    EXPECT_NEAR(w, width, 0.5);
    EXPECT_NEAR(h, height, 0.5);
    ++pages;
  }
  // Without this, a missing or unreadable PDF would pass, because the loop would have had nothing
  // to check.
  EXPECT_GT(pages, 0);
}

// waitpid answers 0 while a child still runs and a process id when it collects one that has ended;
// both count as a child left. Only -1 with ECHILD means this process has no children, not even an
// uncollected one.
bool NoChildLeft() {
  int status;
  return waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

TEST(WkHtmlToX, SettingsAreKeptByKnownNameOnly) {
  wkhtmltopdf_global_settings* g = wkhtmltopdf_create_global_settings();
  wkhtmltopdf_object_settings* o = wkhtmltopdf_create_object_settings();
  // Each row goes through the global or the object setter and must get the given answer. A bare
  // number is a valid length, while words, negative lengths and unknown units are refused.
  // size.width is refused as an object setting because it is known only among the global ones.
  const struct {
    bool global;
    const char* name;
    const char* value;
    int answer;
  } cases[] = {{true, "size.width", "8.5in", 1},   {true, "size.height", "297mm", 1}, {true, "margin.left", "2cm", 1},
               {true, "margin.top", "36pt", 1},    {true, "margin.right", "12", 1},   {true, "size.width", "wide", 0},
               {true, "size.width", "-3in", 0},    {true, "size.height", "3furlong", 0}, {true, "size.pageSize", "Letter", 1},
               {true, "size.pageSize", "Quarto", 0}, {true, "out", "/tmp/x.pdf", 1}, {true, "no.such", "1", 0},
               {false, "page", "/tmp/a.html", 1},  {false, "load.allow", "/tmp", 1}, {false, "load.allow", "/var", 1},
               {false, "web.enableJavascript", "false", 1}, {false, "size.width", "1in", 0},
               {false, "load.blockLocalFileAccess", "true", 1},
               // What the browser cannot leave out is refused rather than ignored.
               {true, "useCompression", "true", 1}, {true, "useCompression", "false", 0},
               {false, "useExternalLinks", "true", 1}, {false, "useLocalLinks", "false", 0},
               {true, "dpi", "300", 0}, {true, "imageQuality", "50", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + std::string("=") + c.value);
    EXPECT_EQ(c.global ? wkhtmltopdf_set_global_setting(g, c.name, c.value) : wkhtmltopdf_set_object_setting(o, c.name, c.value),
              c.answer);
  }
  EXPECT_EQ(wkhtmltopdf_set_global_setting(nullptr, "out", "x"), 0);
  EXPECT_EQ(wkhtmltopdf_set_object_setting(o, nullptr, "x"), 0);
  EXPECT_EQ(wkhtmltopdf_create_converter(nullptr), nullptr);
  // A converter can be made without any object; it is the conversion that fails, and the output
  // length then stays 0.
  wkhtmltopdf_converter* empty = wkhtmltopdf_create_converter(g);
  EXPECT_EQ(wkhtmltopdf_convert(empty), 0) << "nothing to convert";
  const unsigned char* data = nullptr;
  EXPECT_EQ(wkhtmltopdf_get_output(empty, &data), 0);
  wkhtmltopdf_destroy_converter(empty);
  wkhtmltopdf_destroy_object_settings(o);
  wkhtmltopdf_destroy_global_settings(g);
}

// A short temporary folder of the program's own, so what conversions leave
// there can be counted (long ones make the converter fall back to /tmp).
const std::string& PrivateTmp() {
  // Never destroyed: the removal below runs at exit after other statics.
  static const std::string* dir = [] {
    // A writable array, because mkdtemp replaces the X characters in place.
    char name[] = "/tmp/vkwkt.XXXXXX";
    auto* made = new std::string(mkdtemp(name) ? name : "/tmp");
    // Set in this process's environment, so the converter library sees it and the processes it
    // starts can inherit it.
    setenv("TMPDIR", made->c_str(), 1);
    return made;
  }();
  return *dir;
}
struct PrivateTmpRemoval {
  ~PrivateTmpRemoval() {
    // When mkdtemp failed the name is the shared /tmp itself, which must not be deleted.
    if (PrivateTmp() != "/tmp") system(("rm -rf '" + PrivateTmp() + "'").c_str());
  }
} g_privateTmpRemoval;
// Initialising this constant calls PrivateTmp before main, so TMPDIR is set before the first test
// runs.
const bool kPrivateTmp = !PrivateTmp().empty();

// Entries of the temporary folder the converter uses (the test's TMPDIR),
// its own scratch folders and anything the browser leaves.
int ScratchFolders() {
  // An unset or empty TMPDIR means /tmp. A folder that cannot be opened counts as 0 entries.
  const char* tmp = std::getenv("TMPDIR");
  int n = 0;
  if (DIR* d = opendir(tmp && *tmp ? tmp : "/tmp")) {
    while (dirent* e = readdir(d)) n += std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0;
    closedir(d);
  }
  return n;
}

// Prints each case twice, once by the browser with size and margins as CSS and once by the library
// with the same numbers as settings, then compares the page texts. The paper size is checked on
// the library's PDF alone.
TEST(WkHtmlToX, PagesHaveTheSettingsSizeAndTheBrowsersOwnText) {
  if (!HaveBrowser()) GTEST_SKIP() << "no browser or poppler";
  Scratch s;
  // A 1-pixel PNG, red, for pictures. Twenty pages: text, breaks, tables,
  // pictures, scripts, right-to-left and CJK text, forms, SVG, papers.
  const std::string png =
      "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC";
  std::string longText;
  // Four hundred paragraphs are enough to run over several Letter sheets; the case asks for at
  // least five.
  for (int i = 0; i < 400; ++i) longText += "<p>Line " + std::to_string(i) + " of a long page that runs over several sheets.</p>";
  const struct {
    const char* name;
    std::string body;
    double width, height;               // inches
    double left, top, right, bottom;    // inches
    // 0 means the count is not fixed in advance, and only the lower limit of five pages is
    // checked.
    size_t pages;
  } cases[] = {
      {"breaks and script",
       "<p>First page words alpha beta</p><h2 style='page-break-before:always'>Second heading</h2>"
       "<p id='js'></p><script>document.getElementById('js').textContent = 'written by script';</script>",
       5, 4, 0.5, 0.25, 0.5, 0.25, 2},
      {"table", "<table border=1><tr><th>Item</th><th>Qty</th></tr><tr><td>paper</td><td>4</td></tr></table>", 8.5, 11,
       0.4, 0.4, 0.4, 0.4, 1},
      {"right to left", "<p dir='rtl'>\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D</p><p>and left</p>",
       8.27, 11.69, 0.79, 0.79, 0.79, 0.79, 1},
      {"pictures", "<p>before</p><img src='" + png + "' width=200 height=100><p>after</p>", 6, 6, 0, 0, 0, 0, 1},
      {"long page", longText, 8.5, 11, 1, 1, 1, 1, 0},
      {"landscape", "<h1>Wide</h1><p style='columns:3'>one two three four five six seven eight nine</p>", 11, 8.5, 0.3,
       0.3, 0.3, 0.3, 1},
      {"lists", "<ol><li>first item</li><li>second item<ul><li>inner point</li></ul></li></ol><dl><dt>term</dt><dd>meaning</dd></dl>",
       8.5, 11, 0.5, 0.5, 0.5, 0.5, 1},
      {"preformatted", "<pre>  indented   code\n    second   line</pre><p>after the code</p>", 8.5, 11, 0.5, 0.5, 0.5, 0.5, 1},
      {"floats", "<img src='" + png + "' style='float:right' width=150 height=150><p>Text flows beside a floating picture "
                 "for several words and wraps around it on the left side.</p>",
       6, 8, 0.4, 0.4, 0.4, 0.4, 1},
      {"nested tables", "<table border=1><tr><td><table border=1><tr><td>inner a</td><td>inner b</td></tr></table></td>"
                        "<td>outer</td></tr></table>",
       8.5, 11, 0.5, 0.5, 0.5, 0.5, 1},
      {"headings", "<h1>One</h1><h2>Two</h2><h3>Three</h3><h4>Four</h4><h5>Five</h5><h6>Six</h6>", 8.5, 11, 0.5, 0.5, 0.5,
       0.5, 1},
      {"styles", "<p style='font-size:28px;color:#a00'>large red</p><p style='font-family:monospace'>mono face</p>"
                 "<p style='font-style:italic;font-weight:bold'>bold italic</p>",
       8.5, 11, 0.5, 0.5, 0.5, 0.5, 1},
      {"backgrounds", "<div style='background:#123;color:#fff;padding:20px'>white on dark</div><p>plain after</p>", 8.5, 11,
       0.5, 0.5, 0.5, 0.5, 1},
      {"svg", "<svg width=200 height=100><rect width=200 height=100 fill='#39c'/><text x=10 y=60>inline svg</text></svg>", 8.5,
       11, 0.5, 0.5, 0.5, 0.5, 1},
      {"forms", "<form><label>Name <input value='typed'></label><br><label><input type=checkbox checked> tick</label>"
                "<select><option>chosen</option></select></form>",
       8.5, 11, 0.5, 0.5, 0.5, 0.5, 1},
      {"cjk", "<p>\xE6\x96\x87\xE5\xAD\x97 \xE3\x81\x8B\xE3\x81\xAA and latin</p>", 8.5, 11, 0.5, 0.5, 0.5,
       0.5, 1},
      {"long words", "<p>" + std::string(300, 'w') + "</p><p style='word-break:break-all'>" + std::string(300, 'b') + "</p>",
       5, 7, 0.3, 0.3, 0.3, 0.3, 1},
      {"page break after", "<p style='page-break-after:always'>first</p><p style='page-break-after:always'>second</p><p>third</p>",
       8.5, 11, 0.5, 0.5, 0.5, 0.5, 3},
      {"small paper", "<p>A card-sized page holds a few words only and they wrap.</p>", 3, 2, 0.1, 0.1, 0.1, 0.1, 1},
      {"A5 paper", "<p>Paper of the A5 size.</p>", 5.83, 8.27, 0.59, 0.59, 0.59, 0.59, 1},
  };
  // Taken before the first conversion and compared after the last, so one leftover entry from any
  // case shows up.
  const int scratchBefore = ScratchFolders();
  const std::string browser = wktest::Browser();
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Files are numbered because the case names contain spaces.
    const std::string name = "case" + std::to_string(index++);
    const std::string page = s.Write(name + ".html", "<html><body>" + c.body + "</body></html>");
    char css[256];
    // CSS wants margins as top, right, bottom, left, while the table holds left, top, right,
    // bottom. The first case gives "size: 5in 4in; margin: 0.25in 0.5in 0.25in 0.5in".
    std::snprintf(css, sizeof css, "@page { size: %gin %gin; margin: %gin %gin %gin %gin; }", c.width, c.height, c.top,
                  c.right, c.bottom, c.left);
    // The browser run directly with the same paper and margins as CSS.
    const std::string twin =
        s.Write(name + ".twin.html", std::string("<html><head><style>") + css + "</style></head><body>" + c.body + "</body></html>");
    // The direct run keeps its profile and PDF in the scratch folder and uses /tmp for temporary
    // files, so it adds nothing to the private folder being counted.
    const std::string direct = s.dir() + "/" + name + ".direct.pdf";
    // (A short temporary folder: the browser's socket path is limited.)
    ASSERT_EQ(system(("TMPDIR=/tmp '" + browser + "' --headless --no-sandbox --disable-gpu --no-pdf-header-footer --user-data-dir='" +
                      s.dir() + "/profile' --print-to-pdf='" + direct + "' 'file://" + twin + "' >/dev/null 2>&1")
                         .c_str()),
              0);
    // Uses the same %g format as the CSS above, so both runs receive identical digits, such as
    // "8.27in" or "5in".
    auto inches = [](double v) {
      char t[32];
      std::snprintf(t, sizeof t, "%gin", v);
      return std::string(t);
    };
    Settings set;
    const std::string out = s.dir() + "/" + name + ".ours.pdf";
    set.global = {{"size.width", inches(c.width)},    {"size.height", inches(c.height)}, {"margin.left", inches(c.left)},
                  {"margin.right", inches(c.right)},  {"margin.top", inches(c.top)},     {"margin.bottom", inches(c.bottom)},
                  {"out", out}};
    // Local access stays blocked here, with the scratch folder that holds the page allowed.
    set.object = {{"page", page}, {"load.blockLocalFileAccess", "true"}, {"load.allow", s.dir()}};
    const std::string pdf = Convert(set);
    // A failed conversion gives "", which does not match the PDF signature, so the test stops here
    // before reading files.
    ASSERT_EQ(pdf.compare(0, 5, "%PDF-"), 0);
    std::ifstream written(out, std::ios::binary);
    // Setting "out" does not replace the output in memory: both must exist and hold the same
    // bytes.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>()), pdf)
        << "the out file holds the output";
    ExpectPageSize(out, c.width * 72, c.height * 72);
    const std::vector<std::string> ours = PageTexts(out), theirs = PageTexts(direct);
    if (c.pages) EXPECT_EQ(ours.size(), c.pages);
    else EXPECT_GE(ours.size(), 5u);
    // Compared page by page, so the same words broken at a different place also fail.
    EXPECT_EQ(ours, theirs);
  }
  EXPECT_EQ(ScratchFolders(), scratchBefore) << "each conversion's folder is removed";
  EXPECT_TRUE(NoChildLeft());
}

TEST(WkHtmlToX, TextWithoutAPageAndScriptsOff) {
  if (!HaveBrowser()) GTEST_SKIP() << "no browser or poppler";
  Scratch s;
  const char* html = "<p>plain words</p><p id=x></p><script>document.getElementById('x').textContent='from script'</script>";
  Settings on;
  on.global = {{"size.pageSize", "Letter"}};
  const std::string withScripts = Convert(on, html);
  // The copy keeps the Letter size, so the two conversions differ only in the script setting.
  Settings off = on;
  off.object = {{"web.enableJavascript", "false"}};
  const std::string withoutScripts = Convert(off, html);
  const std::string a = s.Write("a.pdf", withScripts), b = s.Write("b.pdf", withoutScripts);
  ExpectPageSize(a, 612, 792);
  // One element means one page; the two paragraphs are joined by a single space because PageTexts
  // collapses line breaks.
  EXPECT_EQ(PageTexts(a), std::vector<std::string>{"plain words from script"});
  EXPECT_EQ(PageTexts(b), std::vector<std::string>{"plain words"});
}

TEST(WkHtmlToX, LocalFilesOutsideTheAllowedFoldersStayOut) {
  if (!HaveBrowser()) GTEST_SKIP() << "no browser or poppler";
  Scratch s;
  // A sibling of site, the only folder allowed below, so the page reaches it through "..".
  s.Write("outside/secret.txt", "SECRETWORD");
  s.Write("site/inside.txt", "INSIDEWORD");
  const std::string page = s.Write(
      "site/p.html",
      "<p>visible</p><iframe src='inside.txt'></iframe><iframe src='../outside/secret.txt'></iframe>"
      "<iframe src='file:///etc/passwd'></iframe>");
  // The unblocked round is the control: the forbidden words must appear there, which shows that
  // their absence in the blocked round comes from the setting and not from frames that never
  // print.
  for (bool block : {true, false}) {
    SCOPED_TRACE(block);
    Settings set;
    set.object = {{"page", page}, {"load.blockLocalFileAccess", block ? "true" : "false"}, {"load.allow", s.dir() + "/site"}};
    const std::string pdf = s.Write("out.pdf", Convert(set));
    const std::vector<std::string> text = PageTexts(pdf);
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text[0].find("INSIDEWORD"), std::string::npos);
    // The word must be present exactly when blocking is off, so one line covers both rounds.
    EXPECT_EQ(text[0].find("SECRETWORD") != std::string::npos, !block);
    EXPECT_EQ(text[0].find("root:") != std::string::npos, !block) << "the system's password file";
  }
}

TEST(WkHtmlToX, AHungPageEndsAtTheTimeLimitAndTheNextConversionWorks) {
  if (!HaveBrowser()) GTEST_SKIP() << "no browser or poppler";
  setenv("VK_HTML_CONVERT_TIMEOUT", "3", 1);
  // The steady clock is not moved by changes to the system time.
  const auto start = std::chrono::steady_clock::now();
  Settings set;
  EXPECT_EQ(Convert(set, "<p>never</p><script>for(;;){}</script>"), "");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Far above the limit of 3, leaving room for starting and stopping the browser on a slow
  // machine, yet still telling an ended page from a hung one.
  EXPECT_LT(seconds, 30);
  EXPECT_TRUE(NoChildLeft()) << "the browser's group is gone";
  // Removed before the second conversion, so that one runs without the short limit.
  unsetenv("VK_HTML_CONVERT_TIMEOUT");
  EXPECT_EQ(Convert(set, "<p>after</p>").compare(0, 5, "%PDF-"), 0);
}

TEST(WkHtmlToX, WithoutTheBrowserNothingRuns) {
  // No HaveBrowser check is needed, since the named program does not exist on purpose. The
  // variable is removed at the end so that later tests in the same process find the browser again.
  setenv("VK_HTML_CONVERTER", "/nonexistent/chromium", 1);
  EXPECT_EQ(wkhtmltopdf_init(0), 0);
  Settings set;
  // Convert still goes through every call after the failed init; the failure shows only as an
  // empty result.
  EXPECT_EQ(Convert(set, "<p>x</p>"), "");
  unsetenv("VK_HTML_CONVERTER");
}

}  // namespace
