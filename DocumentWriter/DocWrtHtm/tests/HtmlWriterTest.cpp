// Documents written through the writer API and read by real consumers:
// Chromium lays out the HTML and loads its web fonts, tinycss2 parses every
// @font-face, epubcheck validates the EPUB, mobitool reads the MOBI back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "DocWrt/TxtOrg.h"
#include "DocWrtHtm/HtmlEngine.h"
#include "DocWrtHtm/eWriters/EbookPackages.h"
#include "DocWrtTestSupport.h"
#include "HtmlTestSupport.h"
#include "VkFixtureCache.h"
#include "VkLineServer.h"
#include "vkdrw.h"
#include "vkbitmap.h"
#include "vkfil.h"

namespace {

// Put into a copy of the page to report what the browser did. It waits for document.fonts.ready,
// so positions are measured with the web fonts in place, then appends a pre element with lines
// such as "RUN|Quartz glyph|96|192" (text, left, top) and "FONT|DejaVu Sans|loaded". Only div
// elements that have a class are listed. The lines reach the test through the dumped DOM.
const char kProbe[] =
    "<script>document.fonts.ready.then(function(){var out=[];"
    "document.querySelectorAll('div[class]').forEach(function(d){var r=d.getBoundingClientRect();"
    "out.push('RUN|'+d.textContent+'|'+Math.round(r.left)+'|'+Math.round(r.top));});"
    "document.fonts.forEach(function(f){out.push('FONT|'+f.family+'|'+f.status);});"
    "var p=document.createElement('pre');p.id='probe';p.textContent=out.join('\\n');"
    "document.body.appendChild(p);});</script>";

// Takes the page and the path of a style sheet. A style element in the page wins, and then the
// second path is never opened, so it may name a file that does not exist. URLs that are not data:
// are resolved against the folder of whichever file held the CSS. Quoted URLs arrive from tinycss2
// as functions and bare ones as url tokens, so both forms are gathered. A failed assert gives a
// nonzero exit code; success prints the number of faces.
const char kFontFaces[] = R"(import sys, os, re, tinycss2
html = open(sys.argv[1], encoding='utf-8-sig').read()
m = re.search(r'<style type="text/css">(.*)</style>', html, re.S)
css = m.group(1) if m else open(sys.argv[2], encoding='utf-8').read()
base = os.path.dirname(sys.argv[1]) if m else os.path.dirname(sys.argv[2])
rules = tinycss2.parse_stylesheet(css, skip_whitespace=True, skip_comments=True)
assert not [r for r in rules if r.type == 'error'], 'sheet error'
faces = 0
for r in rules:
    if r.type == 'at-rule' and r.lower_at_keyword == 'font-face':
        faces += 1
        decls = [d for d in tinycss2.parse_declaration_list(r.content, skip_whitespace=True, skip_comments=True)]
        assert not [d for d in decls if d.type == 'error'], 'declaration error'
        names = {d.lower_name: d for d in decls}
        assert 'font-family' in names and 'src' in names, names.keys()
        urls = [t.value for t in names['src'].value if t.type == 'url']
        urls += [a.value for t in names['src'].value if t.type == 'function' and t.lower_name == 'url'
                 for a in t.arguments if a.type == 'string']
        assert urls, 'no url'
        for u in urls:
            if not u.startswith('data:'):
                assert os.path.exists(os.path.join(base, u)), u
print('faces', faces)
)";

std::string WriteScript(const std::string& dir, const char* name, const char* text) {
  std::string path = dir + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fputs(text, f);
  std::fclose(f);
  return path;
}

// The three runs have three looks of one family: regular, bold (700) and italic. That is why the
// browser test expects three font faces.
TestDocument TwoPages() {
  TestDocument doc;
  doc.pages.push_back({{L"Quartz glyph", 100, 200, 40}, {L"jumps bravely", 100, 300, 40, 700}});
  doc.pages.push_back({{L"second page", 150, 100, 30, 400, true}});
  return doc;
}

// Returns the DOM as it stands after the scripts have run. The braces matter: RunCommand appends
// its own redirection of stderr to the end of the text, and without the group that later
// redirection would override the one to /dev/null and mix browser messages into the DOM. The
// profile lies in the test's own directory, so runs share no state.
std::string Chromium(const std::string& dir, const std::string& page, int* code) {
  // A short temporary folder: the browser's socket path is limited.
  return RunCommand("{ TMPDIR=/tmp timeout 120 chromium --headless --no-sandbox --disable-gpu --user-data-dir='" + dir +
                        "/profile' --allow-file-access-from-files --virtual-time-budget=15000 --dump-dom 'file://" +
                        page + "' 2>/dev/null; }",
                    code);
}

// An HTML writer on one empty Letter page, with the 20-pixel DejaVu Sans
// and the plain pen and brush the text tests draw with.
struct OnePageHtml {
  // A constructor cannot use the fatal ASSERT macros, so a failed init is only recorded here and
  // the writer stays null; each test checks it before drawing. There is no destructor that closes
  // the writer: the test has to call V_DocWriterFinishA itself before it reads the file.
  explicit OnePageHtml(const std::string& file) : path(file) {
    EXPECT_EQ(VK_SUCCESS, V_DocWriterInitA(&writer, path.c_str(), DOCUMENTFORMAT_HTML, nullptr, nullptr, nullptr));
    // At 72 dpi a pixel is one point, so a text drawn at x 100 shows up in the HTML as
    // left:100.00pt without conversion.
    DOCWRTEMPTYPAGE empty = {{32, 0}, 8.5, 11.0, 72, 72};
    if (writer) EXPECT_EQ(VK_SUCCESS, V_DocWriterAddEmptyPage(writer, 0, &empty, nullptr));
    std::memset(&font, 0, sizeof font);
    font.lfHeight = -20;
    font.lfWeight = 400;
    std::strcpy(font.lfFaceName, "DejaVu Sans");
  }
  std::string path;
  DocWriterContext* writer = nullptr;
  LOGFONT font;
  LOGPEN pen = {0, {1, 0}, 0};
  LOGBRUSH brush = {0, 0, 0};
};

}  // namespace

TEST(HtmlWriterTest, ChromiumPlacesTheWordsAndLoadsTheWebFonts) {
  if (!HaveTool("chromium") || DejaVuSansPath().empty()) GTEST_SKIP() << "chromium or DejaVu Sans missing";
  // Three ways to deliver the same fonts: as files named by CSS inside the page, as data inside
  // that CSS, and as files named by a separate style sheet.
  struct Case {
    const char* name;
    int embedCss, embedFonts;
    uint32_t fontFlags;
  } cases[] = {{"files", 1, 0, 1 | 4 | 8}, {"data", 1, 1, 8}, {"sheet", 0, 0, 1 | 8}};
  for (const Case& c : cases) {
    std::string dir = FreshDirectory(std::string("chromium_") + c.name);
    std::string path = dir + "/doc.html";
    TestDocument doc = TwoPages();
    doc.useOptions = true;
    doc.options = DefaultHtmlOptions();
    doc.options.FontEmbed = 2;
    doc.options.bEmbedCSS = c.embedCss;
    doc.options.bEmbedFonts = c.embedFonts;
    doc.options.uFontFlags = c.fontFlags;
    ASSERT_EQ(VK_SUCCESS, doc.Write(path)) << c.name;
    int code = 0;
    // The sheet's path is passed in every case, though it is read only when the page has no style
    // element of its own.
    std::string out = RunCommand(SystemPython() + " '" + WriteScript(dir, "faces.py", kFontFaces) + "' '" + path +
                                     "' '" + dir + "/doc_files/Styles.CSS'",
                                 &code);
    EXPECT_EQ(0, code) << c.name << ": " << out;
    EXPECT_NE(std::string::npos, out.find("faces 3")) << out;

    std::string html = ReadText(path);
    // The last closing body tag is the place for the probe. The probed copy is saved beside the
    // original, so relative links to fonts and the sheet still resolve.
    size_t end = html.rfind("</body>");
    ASSERT_NE(std::string::npos, end);
    std::string probe = dir + "/probe.html";
    FILE* f = std::fopen(probe.c_str(), "wb");
    std::string probed = html.substr(0, end) + kProbe + html.substr(end);
    std::fwrite(probed.data(), 1, probed.size(), f);
    std::fclose(f);
    std::string dom = Chromium(dir, probe, &code);
    ASSERT_EQ(0, code) << dom;
    // 100 dpi pixels -> CSS pixels (96 per inch); the second page starts 15pt
    // below the first page's lowest text.
    EXPECT_NE(std::string::npos, dom.find("RUN|Quartz glyph|96|192")) << dom;
    // 300 pixels at 100 dpi are 300 * 96 / 100 = 288 CSS pixels; the left edge of 100 becomes 96.
    EXPECT_NE(std::string::npos, dom.find("RUN|jumps bravely|96|288")) << dom;
    // Only the left edge is compared, 150 * 96 / 100 = 144, because the top depends on how far the
    // first page's text reaches down.
    EXPECT_NE(std::string::npos, dom.find("RUN|second page|144|")) << dom;
    // A font face whose file cannot be fetched or decoded reports the status "error".
    EXPECT_EQ(std::string::npos, dom.find("|error")) << dom;
    size_t loaded = 0;
    for (size_t at = dom.find("FONT|DejaVu Sans|loaded"); at != std::string::npos;
         at = dom.find("FONT|DejaVu Sans|loaded", at + 1))
      ++loaded;
    // One loaded face for each look in TwoPages. Exactly three also means that no look was written
    // twice.
    EXPECT_EQ(3u, loaded) << c.name << dom;
  }
}

namespace html_writer_test_detail {

// epubcheck's own command-line checker, run for every book of the program in
// one JVM (a JVM start and the checker's schemas cost most of a check): a
// book's path a line on its input, the report the command line prints and
// its exit code back.
constexpr char kEpubCheckServerSource[] = R"(import java.io.*;
import java.nio.charset.StandardCharsets;

public class EpubCheckServer {
  public static void main(String[] args) throws Exception {
    PrintStream out = System.out, err = System.err;
    BufferedReader in = new BufferedReader(new InputStreamReader(System.in, StandardCharsets.UTF_8));
    for (String path; (path = in.readLine()) != null;) {
      ByteArrayOutputStream text = new ByteArrayOutputStream();
      PrintStream capture = new PrintStream(text, true, "UTF-8");
      System.setOut(capture);
      System.setErr(capture);
      int code;
      try {
        code = new com.adobe.epubcheck.tool.EpubChecker().run(new String[] {path});
      } catch (Throwable t) {
        t.printStackTrace(capture);
        code = 99;
      }
      capture.flush();
      System.setOut(out);
      System.setErr(err);
      out.write(text.toByteArray());
      out.print("\n@@epubcheck-exit " + code + "\n");
      out.flush();
    }
  }
}
)";
constexpr char kEpubCheckJar[] = "/usr/share/java/epubcheck.jar";

// The JVM of the checker, its class compiled once for every program and both
// build trees; null when javac failed.
vk_test_support::LineServer* EpubCheckServer(std::string* failure) {
  // Both statics are set on the first call only. The message is kept beside the pointer so that
  // later callers, who get the same null server, also learn why it failed.
  static std::string failed;
  static vk_test_support::LineServer* server = []() -> vk_test_support::LineServer* {
    // The folder's key is a hash of the Java source, so an edited source does not pick up a class
    // compiled from the old text.
    const std::string classes =
        vk_fixture_cache::KeyedFolder("vk-epubcheck-server", vk_fixture_cache::HashBytes(kEpubCheckServerSource));
    const bool compiled = vk_fixture_cache::MakeOnce(classes, "javac", [](const std::string& dir) {
      FILE* f = std::fopen((dir + "/EpubCheckServer.java").c_str(), "wb");
      if (!f) return false;
      const bool written = std::fputs(kEpubCheckServerSource, f) >= 0;
      // The text may still sit in the stdio buffer after fputs, so a full disk can show up only at
      // fclose. Both results must be good before javac is run.
      if (std::fclose(f) != 0 || !written) return false;
      return vk_fixture_cache::RunShell(std::string("javac -cp ") + kEpubCheckJar + " -d '" + dir + "' '" + dir +
                                        "/EpubCheckServer.java' >'" + dir + "/javac.log' 2>&1") == 0;
    });
    if (!compiled) {
      failed = "javac failed in " + classes;
      return nullptr;
    }
    // The quick compiler only and the serial collector suit a short-lived JVM.
    static vk_test_support::LineServer jvm(std::string("exec timeout 900 java -XX:TieredStopAtLevel=1 -XX:+UseSerialGC -cp ") +
                                           kEpubCheckJar + ":'" + classes + "' EpubCheckServer");
    return &jvm;
  }();
  *failure = failed;
  return server;
}

// What `epubcheck BOOK` prints, and its exit code (-1: no checker).
std::string EpubCheck(const std::string& book, int* code) {
  *code = -1;
  std::string failure, out, tail;
  vk_test_support::LineServer* server = EpubCheckServer(&failure);
  // The code is still -1 here, so a caller that expects 0 fails and prints the reason instead of
  // passing without a check.
  if (!server) return failure;
  // The Java side closes each report with a line such as "@@epubcheck-exit 0". The text after the
  // marker comes back in tail and becomes the exit code; 99 stands for a checker that threw an
  // exception. If no answer comes, the code stays -1.
  if (!server->Ask(book, "@@epubcheck-exit ", &out, &tail)) return out + "(epubcheck ended)";
  *code = std::atoi(tail.c_str());
  return out;
}

}  // namespace html_writer_test_detail

TEST(HtmlWriterTest, EpubPassesEpubcheck) {
  if (!HaveTool("java") || !FileExists("/usr/share/java/epubcheck.jar") || DejaVuSansPath().empty()) GTEST_SKIP() << "epubcheck or DejaVu Sans missing";
  std::string dir = FreshDirectory("epub");
  std::string path = dir + "/book.epub";
  TestDocument doc = TwoPages();
  doc.format = DOCUMENTFORMAT_EPUB;
  doc.bitmapPage = 0;
  // The ampersand and the angle brackets have to be escaped in XHTML; written raw they would make
  // the page malformed and epubcheck would report it.
  doc.pages[0].push_back({L"R&D <notes> www.example.org", 100, 500, 30});
  ASSERT_EQ(VK_SUCCESS, doc.Write(path));
  int code = 0;
  std::string out = html_writer_test_detail::EpubCheck(path, &code);
  EXPECT_EQ(0, code) << out;
  EXPECT_EQ(std::string::npos, out.find("ERROR")) << out;
  // Prints the first entry's name, compression type and extra field length, then the names of all
  // entries. The slice [:0] adds no text to the output, but the read and the decoding still
  // happen, so a missing page or one that is not UTF-8 raises an exception and gives a nonzero
  // code.
  out = RunCommand(SystemPython() +
                       " -c \"import sys,zipfile;z=zipfile.ZipFile(sys.argv[1]);i=z.infolist();"
                       "print(i[0].filename,i[0].compress_type,len(i[0].extra),len(i));"
                       "print([x.filename for x in i]);print(z.read('EPUB/pages.xhtml').decode('utf-8-sig')[:0])\" '" +
                       path + "'",
                   &code);
  ASSERT_EQ(0, code) << out;
  // The EPUB container format wants the mimetype entry first, stored without compression and
  // without an extra field, hence the two zeros and the match at position 0.
  EXPECT_EQ(0u, out.find("mimetype 0 0 ")) << out;
  // The quote after .png comes from Python's way of printing a list and pins the end of the entry
  // name.
  EXPECT_NE(std::string::npos, out.find("_files/image0000.png'")) << out;
  // Nothing of the work files stays behind.
  out = RunCommand("ls '" + dir + "'", &code);
  EXPECT_EQ("book.epub\n", out);
}

// Reading systems key books by their identifier: two books get two, each a
// UUID URN, and the package and its entries carry the time of writing.
TEST(HtmlWriterTest, EachEpubHasItsOwnIdentifierAndDate) {
  std::string dir = FreshDirectory("epub-ids");
  std::vector<std::string> ids;
  for (const char* name : {"one.epub", "two.epub"}) {
    TestDocument doc = TwoPages();
    doc.format = DOCUMENTFORMAT_EPUB;
    doc.bitmapPage = 0;
    ASSERT_EQ(VK_SUCCESS, doc.Write(dir + "/" + name));
    int code = 0;
    // Prints the identifier and two flags, each 1 when the time lies within 600 seconds of now.
    // The package's modified time is compared in UTC. Zip entry times carry no zone and are
    // compared in local time, using the entry nearest to now.
    std::string out = RunCommand(
        SystemPython() +
            " -c \"import sys,re,zipfile,datetime;z=zipfile.ZipFile(sys.argv[1]);"
            "p=z.read('EPUB/package.opf').decode();"
            "i=re.search(r'<dc:identifier id=.uid.>([^<]*)<',p).group(1);"
            "m=re.search(r'dcterms:modified.>([^<]*)<',p).group(1);"
            "age=abs((datetime.datetime.now(datetime.timezone.utc)-datetime.datetime.strptime(m,'%Y-%m-%dT%H:%M:%SZ')"
            ".replace(tzinfo=datetime.timezone.utc)).total_seconds());"
            "e=min(abs((datetime.datetime.now()-datetime.datetime(*x.date_time)).total_seconds()) for x in z.infolist());"
            "print(i, int(age < 600), int(e < 600))\" '" + dir + "/" + name + "'",
        &code);
    ASSERT_EQ(0, code) << out;
    EXPECT_NE(std::string::npos, out.find(" 1 1")) << out;
    // The identifier holds no blank, so it ends at the first one in the printed line.
    ids.push_back(out.substr(0, out.find(' ')));
    EXPECT_EQ(45u, ids.back().size()) << out;  // urn:uuid: and 36 characters
    EXPECT_EQ(0u, ids.back().find("urn:uuid:")) << out;
  }
  EXPECT_NE(ids[0], ids[1]);
  // Only this last check needs Java; the identifiers and dates above are tested without it.
  if (HaveTool("java") && FileExists("/usr/share/java/epubcheck.jar")) {
    int code = 0;
    std::string out = html_writer_test_detail::EpubCheck(dir + "/two.epub", &code);
    EXPECT_EQ(0, code) << out;
  }
}

TEST(HtmlWriterTest, EpubCarriesWebFontsShapesAndAnExternalSheet) {
  if (!HaveTool("java") || !FileExists("/usr/share/java/epubcheck.jar") || DejaVuSansPath().empty())
    GTEST_SKIP() << "epubcheck or DejaVu Sans missing";
  std::string dir = FreshDirectory("epubfonts");
  struct Drawing {
    // Destroys the drawing engine also when an ASSERT leaves the test early. It is declared
    // outside the block of the HTML engine that uses it, so it is destroyed after that one.
    vkdrw::Engine* e = nullptr;
    ~Drawing() { V_Drw_Destroy(e); }
  } drawingEngine;
  ASSERT_EQ(1, V_Drw_Create(V_Drw_GetDefaultEngine(), &drawingEngine.e));
  vkdrw::Engine* drawing = drawingEngine.e;
  HtmlEngineOptions o;
  o.writerKind = kHtmlKindEpub;
  o.embedCss = false;
  o.embedAll = true;
  o.fontFlags = kFontWoff | kFontWoff2 | kFontTtf;
  o.shapesScript = true;
  // The stem of this name returns in the package: resources of wrtQ7.tmp are expected under
  // EPUB/wrtQ7_files/.
  std::string page = dir + "/wrtQ7.tmp";
  {
    MyVML engine;
    ASSERT_EQ(1, engine.BeginDocument(page.c_str(), o, drawing));
    ASSERT_EQ(1, engine.BeginPage(72));
    LOGFONT font;
    std::memset(&font, 0, sizeof font);
    font.lfHeight = 1400;
    font.lfWeight = 400;
    std::strcpy(font.lfFaceName, "DejaVu Sans");
    uint32_t colour[4] = {0, 0, 0, 0x202020};
    ASSERT_EQ(1, engine.WriteText(L"Fonts travel with the book", {72, 72}, &font, colour, nullptr));
    LOGPEN pen = {0, {2, 0}, 0x0000FF};
    ASSERT_EQ(1, engine.DrawLine({72, 100}, {300, 100}, &pen));
    ASSERT_EQ(1, engine.EndDocument());
    ASSERT_EQ(4u, engine.ResourceFiles().size());  // three font files and the style sheet
    // The order counts: EndDocument comes first, then the package is written from the page and the
    // listed resource files, and only then may DeleteResourceFiles remove them.
    ASSERT_EQ(1, Epub_Write(dir + "/fonts.epub", page, engine.ImageFiles(), engine.ResourceFiles(), "Fonts"));
    engine.DeleteResourceFiles();
  }
  int code = 0;
  std::string out = html_writer_test_detail::EpubCheck(dir + "/fonts.epub", &code);
  EXPECT_EQ(0, code) << out;
  EXPECT_EQ(std::string::npos, out.find("ERROR")) << out;
  out = RunCommand("unzip -l '" + dir + "/fonts.epub'", &code);
  EXPECT_NE(std::string::npos, out.find("EPUB/wrtQ7_files/Styles.CSS")) << out;
  EXPECT_NE(std::string::npos, out.find("EPUB/wrtQ7_files/DejaVu_Sans0000.woff2")) << out;
  // The resource folder must be gone once its files have been packed and deleted.
  EXPECT_FALSE(FileExists(dir + "/wrtQ7_files"));
}

TEST(HtmlWriterTest, MobiReadsBackWithTheWordsInOrder) {
  if (!HaveTool("mobitool")) GTEST_SKIP() << "mobitool missing";
  std::string dir = FreshDirectory("mobi");
  std::string path = dir + "/book.mobi";
  TestDocument doc;
  doc.format = DOCUMENTFORMAT_MOBI;
  doc.bitmapPage = 1;
  std::vector<TextRun> page;
  for (int line = 0; line < 60; ++line)
    page.push_back({L"line " + std::to_wstring(line) + L" of the src=\"x\" story", 100, 100 + 15 * line, 12});
  doc.pages = {page, {{L"closing words", 100, 100, 20}}};
  ASSERT_EQ(VK_SUCCESS, doc.Write(path));
  int code = 0;
  std::string out = RunCommand("cd '" + dir + "' && timeout 60 mobitool -d -o '" + dir + "' book.mobi", &code);
  ASSERT_EQ(0, code) << out;
  std::string raw = ReadText(dir + "/book.rawml");
  ASSERT_FALSE(raw.empty()) << out << RunCommand("ls " + dir, &code);
  size_t at = 0;
  for (int line = 0; line < 60; ++line) {
    std::string words = "line " + std::to_string(line) + " of the src=&quot;x&quot; story";
    size_t found = raw.find(words, at);
    ASSERT_NE(std::string::npos, found) << words;
    at = found;
  }
  EXPECT_NE(std::string::npos, raw.find("closing words", at));
  // The book's single picture is referred to by record index, and the count starts at 1.
  EXPECT_NE(std::string::npos, raw.find("recindex=\"00001\""));
  out = RunCommand("timeout 60 mobitool -m '" + path + "'", &code);
  EXPECT_EQ(0, code) << out;
  out = RunCommand("ls '" + dir + "'", &code);
  // The dump above was written to the same directory, so the listing is not compared as a whole;
  // only names containing "wrt", as work files have, are ruled out.
  EXPECT_EQ(std::string::npos, out.find("wrt")) << out;
}

TEST(HtmlWriterTest, BadArgumentsThroughTheApi) {
  std::string dir = FreshDirectory("api");
  DocWriterContext* writer = nullptr;
  // An output directory that does not exist: the document fails at the end
  // and leaves nothing.
  std::string path = dir + "/no/such/dir/x.html";
  ASSERT_EQ(VK_SUCCESS, V_DocWriterInitA(&writer, path.c_str(), DOCUMENTFORMAT_HTML, nullptr, nullptr, nullptr));
  DOCWRTEMPTYPAGE empty = {{32, 0}, 8.5, 11.0, 100, 100};
  EXPECT_EQ(VK_SUCCESS, V_DocWriterAddEmptyPage(writer, 0, &empty, nullptr));
  EXPECT_NE(VK_SUCCESS, V_DocWriterFinishA(writer));
  EXPECT_FALSE(FileExists(path));
  // Shapes enabled with neither form: refused at begin document.
  DOCWRTHTMOPTIONS o = DefaultHtmlOptions();
  o.Type = 7;
  // Cleared so that the second init starts from a null pointer and not from the writer that was
  // just finished.
  writer = nullptr;
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER,
            V_DocWriterInitA(&writer, (dir + "/y.html").c_str(), DOCUMENTFORMAT_HTML, &o.Options, nullptr, nullptr));
  EXPECT_FALSE(FileExists(dir + "/y.html"));
}

TEST(HtmlWriterTest, PicturesAsFilesAndAsData) {
  // The case name is also the file name, which is why the first case expects the folder
  // files_files. For embedded pictures the expected text runs into the first base64 characters, so
  // the data has to match the declared image type and not just carry its label.
  struct Case {
    const char* name;
    int embed, format;
    const char* expected;
  } cases[] = {{"files", 0, 75, "<img src=\"files_files/image0000.png\""},
               {"jpeg", 1, 10, "<img src=\"data:image/jpeg;base64,/9j/"},
               {"png", 1, 75, "<img src=\"data:image/png;base64,iVBORw0KGgo"}};
  for (const Case& c : cases) {
    std::string dir = FreshDirectory(std::string("pictures_") + c.name);
    std::string path = dir + "/" + c.name + ".html";
    DOCWRTHTMOPTIONS o = DefaultHtmlOptions();
    o.bEmbedImages = c.embed;
    o.nImageFormat = c.format;
    DocWriterContext* writer = nullptr;
    ASSERT_EQ(VK_SUCCESS, V_DocWriterInitA(&writer, path.c_str(), DOCUMENTFORMAT_HTML, &o.Options, nullptr, nullptr));
    DOCWRTEMPTYPAGE empty = {{32, 0}, 8.5, 11.0, 300, 300};
    ASSERT_EQ(VK_SUCCESS, V_DocWriterAddEmptyPage(writer, 0, &empty, nullptr));
    BITMAPHANDLE bitmap;
    MakeBitmap(&bitmap, 16, 16, 24);
    // At 300 dpi the wide picture starts at 300 * 72 / 300 = 72 pt and 600 * 72 / 300 = 144 pt. It
    // is 600 - 300 = 300 pixels wide and, with the bottom row counted, 899 - 600 + 1 = 300 high,
    // so 72 pt each way. The thin one is a single pixel, 0.24 pt, and is widened to 1.54 pt. The
    // last has no width.
    VK_RECT wide = {300, 600, 600, 899}, thin = {30, 60, 31, 90}, none = {40, 60, 40, 90};
    EXPECT_EQ(VK_SUCCESS, V_DocWriterAddBitmap(writer, &wide, &bitmap, 0));
    EXPECT_EQ(VK_SUCCESS, V_DocWriterAddBitmap(writer, &thin, &bitmap, 0));
    EXPECT_EQ(VK_SUCCESS, V_DocWriterAddBitmap(writer, &none, &bitmap, 0));
    V_FreeBitmap(&bitmap);
    ASSERT_EQ(VK_SUCCESS, V_DocWriterFinishA(writer));
    std::string html = ReadText(path);
    EXPECT_NE(std::string::npos, html.find("<div style=\"top:144.00pt;left:72.00pt;\">" + std::string(c.expected)))
        << c.name << html;
    EXPECT_NE(std::string::npos, html.find("style=\"width:72.00pt;height:72.00pt;\"")) << c.name;
    EXPECT_NE(std::string::npos, html.find("style=\"width:1.54pt;")) << c.name;  // one pixel, made visible
    size_t images = 0;
    for (size_t at = html.find("<img "); at != std::string::npos; at = html.find("<img ", at + 1)) ++images;
    // The picture without width is accepted by the API but leaves no element, so three calls give
    // two images.
    EXPECT_EQ(2u, images) << c.name;
    // The second picture's file exists exactly when pictures are not embedded.
    EXPECT_EQ(c.embed == 0, FileExists(dir + "/files_files/image0001.png")) << c.name;
    int code = 0;
    // Without its HTML option xmllint parses the page as XML, so each tag must be closed and each
    // attribute quoted.
    std::string lint = RunCommand("xmllint --noout '" + path + "'", &code);
    EXPECT_EQ(0, code) << lint;
  }
}

TEST(HtmlWriterTest, BaselineTextSitsOneAscentHigher) {
  OnePageHtml page(FreshDirectory("baseline") + "/b.html");
  ASSERT_NE(page.writer, nullptr);
  DocWriterContext* writer = page.writer;
  const std::string& path = page.path;
  LOGFONT& font = page.font;
  LOGPEN& pen = page.pen;
  LOGBRUSH& brush = page.brush;
  EXPECT_EQ(VK_SUCCESS, V_DocWriterAddText(writer, L"top", &font, &pen, &brush, nullptr, 100, 300, 0, 0, 0, 1, 0, 0));
  // Differs from the first text in the argument 8, with which y names the baseline instead of the
  // top.
  EXPECT_EQ(VK_SUCCESS, V_DocWriterAddText(writer, L"base", &font, &pen, &brush, nullptr, 100, 400, 0, 0, 0, 1, 8, 0));
  // An empty text must be accepted without an error.
  EXPECT_EQ(VK_SUCCESS, V_DocWriterAddText(writer, L"", &font, &pen, &brush, nullptr, 100, 500, 0, 0, 0, 1, 0, 0));
  ASSERT_EQ(VK_SUCCESS, V_DocWriterFinishA(writer));
  std::string html = ReadText(path);
  size_t a = html.find("style=\"top:300.00pt;left:100.00pt;\">top</div>");
  EXPECT_NE(std::string::npos, a) << html;
  size_t b = html.find("left:100.00pt;\">base</div>");
  ASSERT_NE(std::string::npos, b) << html;
  // Searching backwards from the left value finds the top value of the same element. The 4 skips
  // "top:", and atof stops at the unit.
  double top = std::atof(html.c_str() + html.rfind("top:", b) + 4);
  EXPECT_LT(top, 400.0);
  // The font's exact ascent is not pinned; the element only has to lie above 400 by less than 25
  // points.
  EXPECT_GT(top, 375.0);  // a 20-pixel font's ascent
}

TEST(HtmlWriterTest, RecognisedRunsOfALineAreOneElement) {
  // A line read in three looks, a word split between two of them, then a
  // run of another zone on the same baseline and a second line.
  OnePageHtml page(FreshDirectory("recognised") + "/r.html");
  ASSERT_NE(page.writer, nullptr);
  DocWriterContext* writer = page.writer;
  const std::string& path = page.path;
  const LOGFONT& font = page.font;
  LOGFONT bold = font;
  bold.lfWeight = 700;
  LOGPEN& pen = page.pen;
  LOGBRUSH& brush = page.brush;
  struct Run {
    const wchar_t* text;
    double x, y;
    const LOGFONT* font;
    int flags;
  };
  // The word flag of a run says how the next one joins it. "Notes on" ends a word, so a blank
  // follows; "Ti" stops inside one, so "red ledgers" follows directly and the line reads "Tired
  // ledgers". "red ledgers" has neither flag, so "item" starts an element of its own although it
  // shares the baseline.
  const Run runs[] = {{L"Notes on", 100, 300, &font, 4 | kDocWriterRunEndsWord},
                      {L"Ti", 190, 300, &bold, 4 | kDocWriterRunInWord},
                      {L"red ledgers", 206, 300, &font, 4},
                      {L"item", 500, 300, &font, 4},
                      {L"next line", 100, 340, &font, 4 | 1}};
  for (const Run& r : runs)
    EXPECT_EQ(VK_SUCCESS, V_DocWriterAddText(writer, r.text, const_cast<LOGFONT*>(r.font), &pen, &brush, nullptr, r.x,
                                             r.y, 0, 0, 0, 1, 0, r.flags));
  ASSERT_EQ(VK_SUCCESS, V_DocWriterFinishA(writer));
  std::string html = ReadText(path);
  // One element for the line, its looks in spans, a blank only between words.
  const size_t line = html.find("<div style=\"top:300.00pt;left:100.00pt;\"><span");
  ASSERT_NE(std::string::npos, line) << html;
  // Cut at the first closing tag, so the searches below see this line alone and "item" elsewhere
  // in the page does not count.
  const std::string element = html.substr(line, html.find("</div>", line) - line);
  EXPECT_NE(std::string::npos, element.find(">Notes on</span> <span")) << element;
  EXPECT_NE(std::string::npos, element.find(">Ti</span><span")) << element;
  EXPECT_NE(std::string::npos, element.find(">red ledgers</span>")) << element;
  // The run that ends its zone's line keeps its own place, as does the next line.
  EXPECT_EQ(std::string::npos, element.find("item")) << element;
  EXPECT_NE(std::string::npos, html.find("left:500.00pt;\">item</div>")) << html;
  EXPECT_NE(std::string::npos, html.find(">next line</div>")) << html;
}
