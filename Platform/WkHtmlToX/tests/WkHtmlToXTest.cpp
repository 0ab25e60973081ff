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
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "wkhtmltox/pdf.h"

namespace {

std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

bool HaveBrowser() { return wkhtmltopdf_init(0) == 1 && system("command -v pdfinfo >/dev/null 2>&1") == 0; }

class Scratch {
 public:
  Scratch() {
    char name[] = "/tmp/vkwkhtmltestXXXXXX";
    dir_ = mkdtemp(name) ? name : "";
  }
  ~Scratch() {
    if (!dir_.empty()) system(("rm -rf '" + dir_ + "'").c_str());
  }
  const std::string& dir() const { return dir_; }
  std::string Write(const std::string& name, const std::string& text) const {
    const std::string path = dir_ + "/" + name;
    system(("mkdir -p \"$(dirname '" + path + "')\"").c_str());
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  int Count(const std::string& prefix) const {
    int n = 0;
    if (DIR* d = opendir(dir_.c_str())) {
      while (dirent* e = readdir(d))
        if (std::string(e->d_name).compare(0, prefix.size(), prefix) == 0) ++n;
      closedir(d);
    }
    return n;
  }

 private:
  std::string dir_;
};

struct Settings {
  std::vector<std::pair<std::string, std::string>> global, object;
};

// Converts with the settings; the PDF bytes, or "" when the conversion fails.
std::string Convert(const Settings& s, const char* html = nullptr) {
  wkhtmltopdf_global_settings* g = wkhtmltopdf_create_global_settings();
  for (const auto& kv : s.global) EXPECT_EQ(wkhtmltopdf_set_global_setting(g, kv.first.c_str(), kv.second.c_str()), 1) << kv.first;
  wkhtmltopdf_object_settings* o = wkhtmltopdf_create_object_settings();
  for (const auto& kv : s.object) EXPECT_EQ(wkhtmltopdf_set_object_setting(o, kv.first.c_str(), kv.second.c_str()), 1) << kv.first;
  wkhtmltopdf_converter* c = wkhtmltopdf_create_converter(g);
  wkhtmltopdf_add_object(c, o, html);
  std::string pdf;
  if (wkhtmltopdf_convert(c) == 1) {
    const unsigned char* data = nullptr;
    const long length = wkhtmltopdf_get_output(c, &data);
    if (length > 0) pdf.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
  }
  wkhtmltopdf_destroy_converter(c);
  wkhtmltopdf_destroy_object_settings(o);
  wkhtmltopdf_destroy_global_settings(g);
  return pdf;
}

// pdftotext of each page, white space collapsed.
std::vector<std::string> PageTexts(const std::string& pdf) {
  std::vector<std::string> pages;
  std::istringstream all(Shell("pdftotext -layout '" + pdf + "' -"));
  std::string text((std::istreambuf_iterator<char>(all)), std::istreambuf_iterator<char>());
  size_t start = 0;
  for (;;) {
    const size_t ff = text.find('\f', start);
    std::istringstream words(text.substr(start, ff == std::string::npos ? std::string::npos : ff - start));
    std::string word, joined;
    while (words >> word) joined += (joined.empty() ? "" : " ") + word;
    if (ff == std::string::npos) {
      if (!joined.empty()) pages.push_back(joined);
      break;
    }
    pages.push_back(joined);
    start = ff + 1;
  }
  return pages;
}

void ExpectPageSize(const std::string& pdf, double width, double height) {
  std::istringstream info(Shell("pdfinfo -f 1 -l 99 '" + pdf + "'"));
  int pages = 0;
  for (std::string line; std::getline(info, line);) {
    const size_t at = line.find(" size:");
    if (line.compare(0, 5, "Page ") != 0 || at == std::string::npos) continue;
    double w = 0, h = 0;
    ASSERT_EQ(std::sscanf(line.c_str() + at, " size: %lf x %lf", &w, &h), 2) << line;
    EXPECT_NEAR(w, width, 0.5);
    EXPECT_NEAR(h, height, 0.5);
    ++pages;
  }
  EXPECT_GT(pages, 0);
}

bool NoChildLeft() {
  int status;
  return waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

TEST(WkHtmlToX, SettingsAreKeptByKnownNameOnly) {
  wkhtmltopdf_global_settings* g = wkhtmltopdf_create_global_settings();
  wkhtmltopdf_object_settings* o = wkhtmltopdf_create_object_settings();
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
               {false, "load.blockLocalFileAccess", "true", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + std::string("=") + c.value);
    EXPECT_EQ(c.global ? wkhtmltopdf_set_global_setting(g, c.name, c.value) : wkhtmltopdf_set_object_setting(o, c.name, c.value),
              c.answer);
  }
  EXPECT_EQ(wkhtmltopdf_set_global_setting(nullptr, "out", "x"), 0);
  EXPECT_EQ(wkhtmltopdf_set_object_setting(o, nullptr, "x"), 0);
  EXPECT_EQ(wkhtmltopdf_create_converter(nullptr), nullptr);
  wkhtmltopdf_converter* empty = wkhtmltopdf_create_converter(g);
  EXPECT_EQ(wkhtmltopdf_convert(empty), 0) << "nothing to convert";
  const unsigned char* data = nullptr;
  EXPECT_EQ(wkhtmltopdf_get_output(empty, &data), 0);
  wkhtmltopdf_destroy_converter(empty);
  wkhtmltopdf_destroy_object_settings(o);
  wkhtmltopdf_destroy_global_settings(g);
}

TEST(WkHtmlToX, PagesHaveTheSettingsSizeAndTheBrowsersOwnText) {
  if (!HaveBrowser()) GTEST_SKIP() << "no browser or poppler";
  Scratch s;
  const std::string body =
      "<p>First page words alpha beta</p><h2 style='page-break-before:always'>Second heading</h2>"
      "<table border=1><tr><td>cell one</td><td>cell two</td></tr></table>"
      "<p dir='rtl'>\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D</p>"
      "<p id='js'></p><script>document.getElementById('js').textContent = 'written by script';</script>";
  const std::string page = s.Write("page.html", "<html><body>" + body + "</body></html>");
  // The browser run directly with the same page size and margins as CSS.
  const std::string twin = s.Write(
      "twin.html", "<html><head><style>@page { size: 5in 4in; margin: 0.25in 0.5in 0.25in 0.5in; }</style></head><body>" +
                       body + "</body></html>");
  const std::string direct = s.dir() + "/direct.pdf";
  const std::string browser = Shell("command -v chromium").substr(0, Shell("command -v chromium").find('\n'));
  ASSERT_EQ(system(("'" + browser + "' --headless --no-sandbox --disable-gpu --no-pdf-header-footer --user-data-dir='" +
                    s.dir() + "/profile' --print-to-pdf='" + direct + "' 'file://" + twin + "' >/dev/null 2>&1")
                       .c_str()),
            0);
  Settings set;
  set.global = {{"size.width", "5in"},     {"size.height", "4in"},   {"margin.left", "0.5in"},
                {"margin.right", "0.5in"}, {"margin.top", "0.25in"}, {"margin.bottom", "0.25in"},
                {"out", s.dir() + "/ours.pdf"}};
  set.object = {{"page", page}, {"load.blockLocalFileAccess", "true"}, {"load.allow", s.dir()}};
  const std::string pdf = Convert(set);
  ASSERT_EQ(pdf.compare(0, 5, "%PDF-"), 0);
  std::ifstream written(s.dir() + "/ours.pdf", std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>()), pdf)
      << "the out file holds the output";
  ExpectPageSize(s.dir() + "/ours.pdf", 360, 288);
  const std::vector<std::string> ours = PageTexts(s.dir() + "/ours.pdf"), theirs = PageTexts(direct);
  ASSERT_EQ(ours.size(), 2u);
  EXPECT_EQ(ours, theirs);
  EXPECT_NE(ours[1].find("written by script"), std::string::npos);
  EXPECT_EQ(s.Count("vkwkhtml"), 0);
  EXPECT_TRUE(NoChildLeft());
}

TEST(WkHtmlToX, TextWithoutAPageAndScriptsOff) {
  if (!HaveBrowser()) GTEST_SKIP() << "no browser or poppler";
  Scratch s;
  const char* html = "<p>plain words</p><p id=x></p><script>document.getElementById('x').textContent='from script'</script>";
  Settings on;
  on.global = {{"size.pageSize", "Letter"}};
  const std::string withScripts = Convert(on, html);
  Settings off = on;
  off.object = {{"web.enableJavascript", "false"}};
  const std::string withoutScripts = Convert(off, html);
  const std::string a = s.Write("a.pdf", withScripts), b = s.Write("b.pdf", withoutScripts);
  ExpectPageSize(a, 612, 792);
  EXPECT_EQ(PageTexts(a), std::vector<std::string>{"plain words from script"});
  EXPECT_EQ(PageTexts(b), std::vector<std::string>{"plain words"});
}

TEST(WkHtmlToX, LocalFilesOutsideTheAllowedFoldersStayOut) {
  if (!HaveBrowser()) GTEST_SKIP() << "no browser or poppler";
  Scratch s;
  s.Write("outside/secret.txt", "SECRETWORD");
  s.Write("site/inside.txt", "INSIDEWORD");
  const std::string page = s.Write(
      "site/p.html",
      "<p>visible</p><iframe src='inside.txt'></iframe><iframe src='../outside/secret.txt'></iframe>"
      "<iframe src='file:///etc/passwd'></iframe>");
  for (bool block : {true, false}) {
    SCOPED_TRACE(block);
    Settings set;
    set.object = {{"page", page}, {"load.blockLocalFileAccess", block ? "true" : "false"}, {"load.allow", s.dir() + "/site"}};
    const std::string pdf = s.Write("out.pdf", Convert(set));
    const std::vector<std::string> text = PageTexts(pdf);
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text[0].find("INSIDEWORD"), std::string::npos);
    EXPECT_EQ(text[0].find("SECRETWORD") != std::string::npos, !block);
    EXPECT_EQ(text[0].find("root:") != std::string::npos, !block) << "the system's password file";
  }
}

TEST(WkHtmlToX, AHungPageEndsAtTheTimeLimitAndTheNextConversionWorks) {
  if (!HaveBrowser()) GTEST_SKIP() << "no browser or poppler";
  setenv("VK_HTML_CONVERT_TIMEOUT", "3", 1);
  const auto start = std::chrono::steady_clock::now();
  Settings set;
  EXPECT_EQ(Convert(set, "<p>never</p><script>for(;;){}</script>"), "");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 30);
  EXPECT_TRUE(NoChildLeft()) << "the browser's group is gone";
  unsetenv("VK_HTML_CONVERT_TIMEOUT");
  EXPECT_EQ(Convert(set, "<p>after</p>").compare(0, 5, "%PDF-"), 0);
}

TEST(WkHtmlToX, WithoutTheBrowserNothingRuns) {
  setenv("VK_HTML_CONVERTER", "/nonexistent/chromium", 1);
  EXPECT_EQ(wkhtmltopdf_init(0), 0);
  Settings set;
  EXPECT_EQ(Convert(set, "<p>x</p>"), "");
  unsetenv("VK_HTML_CONVERTER");
}

}  // namespace
