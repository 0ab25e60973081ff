// The HTML engine on its own: text runs, style classes, links, pages, files
// directory, output modes and bad calls. XML well-formedness is judged by
// xmllint, style sheets by tinycss2.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "DocWrtHtm/HtmlEngine.h"
#include "HtmlTestSupport.h"
#include "vkdrw.h"

namespace {

// Drives MyVML through whole documents, from BeginDocument, pages and text to EndDocument, then
// reads the written files back and compares exact pieces of HTML and CSS. Small helpers build
// fonts, colours and a basic set of options. Most tests use a fresh directory of their own. Where
// string comparison is not enough, an external parser judges the result by its exit code.
LOGFONT Font(const char* face, int hundredths, int weight = 400) {
  LOGFONT f;
  std::memset(&f, 0, sizeof f);
  f.lfHeight = hundredths;
  f.lfWeight = weight;
  // Copies one byte less than the field holds; the memset above has already supplied the
  // terminating zero, even for a name that is cut.
  std::strncpy(f.lfFaceName, face, sizeof f.lfFaceName - 1);
  return f;
}

// The tests put the colour in the last word, with red in the lowest byte: 0x0000FF comes out as
// #ff0000.
struct Colour {
  uint32_t words[4];
};

// Common starting point for the tests, which change single options from here. One of the two shape
// outputs must be on, or BeginDocument refuses the options.
HtmlEngineOptions Plain() {
  HtmlEngineOptions o;
  o.shapes = true;
  o.shapesMarkup = true;
  return o;
}

// Returns the text between the body tags, or an empty string if either tag is missing, so a broken
// page fails the comparison instead of throwing from substr. The 6 is the length of "<body>".
std::string Body(const std::string& html) {
  size_t from = html.find("<body>");
  size_t to = html.find("</body>");
  return from == std::string::npos || to == std::string::npos ? "" : html.substr(from + 6, to - from - 6);
}

// Returns the exit code, 0 for well-formed XML, and leaves the tool's output in message for the
// failure report.
int XmlLint(const std::string& path, std::string* message) {
  int code = 0;
  *message = RunCommand("xmllint --noout '" + path + "'", &code);
  return code;
}

}  // namespace

TEST(HtmlEngineTest, TextRunsAreEscapedPositionedAndWellFormed) {
  std::string dir = FreshDirectory("text");
  std::string path = dir + "/text.html";
  HtmlEngineOptions o = Plain();
  o.title = "R&D <draft>";
  MyVML engine;
  ASSERT_EQ(1, engine.BeginDocument(path.c_str(), o, nullptr));
  ASSERT_EQ(1, engine.BeginPage(300));
  LOGFONT arial = Font("Arial", 1200);
  Colour black{{0, 0, 0, 0x000000}};
  EXPECT_EQ(1, engine.WriteText(L"a<b & c", {3.0f, 12.0f}, &arial, &black, nullptr));
  // A leading space would be collapsed by HTML, so the engine is expected to write it as a
  // no-break space. The single space inside "a b" below stays plain.
  EXPECT_EQ(1, engine.WriteText(L" x", {3.0f, 30.0f}, &arial, &black, nullptr));
  EXPECT_EQ(1, engine.WriteText(L"a b", {3.0f, 40.0f}, &arial, &black, nullptr));
  LOGFONT symbol = Font("Symbol", 1200);
  // Symbol characters sit in the private range from 0xF000; 0xF06C less that base is 0x6C, the
  // letter "l". The new face also opens the second style class.
  EXPECT_EQ(1, engine.WriteText(L"\xF06C", {3.0f, 50.0f}, &symbol, &black, nullptr));
  EXPECT_EQ(1, engine.WriteText(L"bell\x07 end", {3.0f, 60.0f}, &arial, &black, nullptr));
  ASSERT_EQ(1, engine.EndDocument());
  std::string html = ReadText(path);
  ASSERT_GE(html.size(), 3u);
  // The 3 bytes of the UTF-8 byte order mark and the 15 characters of the doctype make 18.
  EXPECT_EQ("\xEF\xBB\xBF<!DOCTYPE html>", html.substr(0, 18));
  EXPECT_NE(std::string::npos, html.find("<title>R&amp;D &lt;draft&gt;</title>"));
  std::string body = Body(html);
  EXPECT_NE(std::string::npos, body.find("<div class=\"class0\" style=\"top:12.00pt;left:3.00pt;\">a&lt;b &amp; c</div>"));
  EXPECT_NE(std::string::npos, body.find(">&#160;x</div>"));
  EXPECT_NE(std::string::npos, body.find(">a b</div>"));
  EXPECT_NE(std::string::npos, body.find("class=\"class1\" style=\"top:50.00pt;left:3.00pt;\">l</div>"));
  EXPECT_NE(std::string::npos, body.find(">bell end</div>"));  // BEL cannot be carried by XML
  // XML does not define the nbsp entity, so the numeric form has to be used for the page to pass
  // xmllint.
  EXPECT_EQ(std::string::npos, html.find("&nbsp;"));
  std::string lint;
  EXPECT_EQ(0, XmlLint(path, &lint)) << lint;
  EXPECT_FALSE(FileExists(dir + "/text_files"));  // nothing written there
}

TEST(HtmlEngineTest, StyleClassesAndRules) {
  std::string dir = FreshDirectory("styles");
  std::string path = dir + "/styles.html";
  MyVML engine;
  HtmlEngineOptions o = Plain();
  // Colours keep red in the low byte, so 0x102030 must appear as #302010 in the sheet.
  o.background = 0x102030;
  ASSERT_EQ(1, engine.BeginDocument(path.c_str(), o, nullptr));
  ASSERT_EQ(1, engine.BeginPage(300));
  Colour black{{0, 0, 0, 0}}, red{{0, 0, 0, 0x0000FF}};
  struct Case {
    LOGFONT font;
    const Colour* colour;
    int expectedClass;
  };
  LOGFONT underlined = Font("Arial", 1200);
  underlined.lfUnderline = 1;
  // Eight texts in seven looks: underline, size, weight, colour and even the letter case of the
  // face name each make a new class, and the last text repeats the first.
  Case cases[] = {
      {Font("Arial", 1200), &black, 0}, {underlined, &black, 1},          {Font("arial", 1200), &black, 2},
      {Font("Arial", 1050), &black, 3}, {Font("Arial", 1200, 600), &black, 4}, {Font("Arial", 1200, 700), &black, 5},
      {Font("Arial", 1200), &red, 6},   {Font("Arial", 1200), &black, 0},
  };
  for (Case& c : cases) EXPECT_EQ(1, engine.WriteText(L"w", {0, 0}, &c.font, c.colour, nullptr));
  // Classes 0 to 6; the repeated look must not add another.
  EXPECT_EQ(7, engine.StyleCount());
  // Many looks (two of the sizes exist already): class names keep counting
  // instead of overflowing a field.
  for (int i = 0; i < 10050; ++i) {
    // Sizes run from 100 to 10149. Of these, 1050 and 1200 exist already, so 10048 classes join
    // the first 7, and the last of the 10055 is class10054.
    LOGFONT f = Font("Arial", 100 + i);
    ASSERT_EQ(1, engine.WriteText(L"z", {0, 0}, &f, &black, nullptr));
  }
  ASSERT_EQ(1, engine.EndDocument());
  std::string html = ReadText(path);
  EXPECT_NE(std::string::npos, html.find(".class3 {\r\nfont-family: \"Arial\";\r\nfont-size: 10.50pt;\r\n"));
  size_t c4 = html.find(".class4 {"), c5 = html.find(".class5 {");
  ASSERT_NE(std::string::npos, c4);
  // Weight 600 is a class of its own but must not carry a font-weight rule; bold appears for 700.
  EXPECT_EQ(std::string::npos, html.substr(c4, c5 - c4).find("font-weight"));
  EXPECT_NE(std::string::npos, html.substr(c5, 120).find("font-weight: bold;"));
  EXPECT_NE(std::string::npos, html.find(".class6 {\r\nfont-family: \"Arial\";\r\nfont-size: 12.00pt;\r\nfont-style: normal;\r\ncolor: #ff0000;"));
  EXPECT_NE(std::string::npos, html.find("background-color: #302010;"));
  EXPECT_NE(std::string::npos, html.find(".class10054 {"));
  EXPECT_NE(std::string::npos, html.find("class=\"class10054\""));
  // The whole sheet parses without an error.
  std::string css = html.substr(html.find("<style"), html.find("</style>") - html.find("<style"));
  // Removes the opening style tag and keeps the rules alone for the parser.
  css = css.substr(css.find('>') + 1);
  std::string cssPath = dir + "/sheet.css";
  FILE* f = std::fopen(cssPath.c_str(), "wb");
  std::fwrite(css.data(), 1, css.size(), f);
  std::fclose(f);
  int code = 0;
  // The script exits with 1 if the parser reports any error node, and prints the numbers of rules
  // and errors for the failure message.
  std::string out = RunCommand(SystemPython() +
                                   " -c \"import sys,tinycss2;r=tinycss2.parse_stylesheet(open(sys.argv[1]).read(),"
                                   "skip_whitespace=True,skip_comments=True);"
                                   "e=[x for x in r if x.type=='error'];print(len(r),len(e));sys.exit(1 if e else 0)\" '" +
                                   cssPath + "'",
                               &code);
  EXPECT_EQ(0, code) << out;
}

TEST(HtmlEngineTest, AutomaticLinks) {
  // Each expected string is the complete content of the text's div, so it checks the text around a
  // link and its escaping as well as the address.
  struct Case {
    const wchar_t* text;
    const char* expected;
  } cases[] = {
      // The sentence's full stop is no part of the address.
      {L"see www.example.com.", "see <a href=\"http://www.example.com\">www.example.com</a>."},
      {L"write to john@mail.example.org today",
       "write to <a href=\"mailto:john@mail.example.org\">john@mail.example.org</a> today"},
      {L"a@ word", "a@ word"},
      {L"https://x.org", "<a href=\"https://x.org\">https://x.org</a>"},
      {L"HTTP://X.ORG", "<a href=\"HTTP://X.ORG\">HTTP://X.ORG</a>"},
      // Found whole: host, path, query and fragment.
      {L"menu http://www.cardiff.example/autumn?day=3&x=1#top",
       "menu <a href=\"http://www.cardiff.example/autumn?day=3&amp;x=1#top\">"
       "http://www.cardiff.example/autumn?day=3&amp;x=1#top</a>"},
      {L"ann+_alis@nantes.example", "<a href=\"mailto:ann+_alis@nantes.example\">ann+_alis@nantes.example</a>"},
      {L"a<b http://q.org/?a=1", "a&lt;b <a href=\"http://q.org/?a=1\">http://q.org/?a=1</a>"},
      {L"ftp://files.org/x y", "<a href=\"ftp://files.org/x\">ftp://files.org/x</a> y"},
      {L"r\x00e9sum\x00e9 www.x.fr", "r\xC3\xA9sum\xC3\xA9 <a href=\"http://www.x.fr\">www.x.fr</a>"},
  };
  std::string dir = FreshDirectory("links");
  for (const Case& c : cases) {
    // The cases share one path; each document is finished and read back before the next one
    // replaces it.
    std::string path = dir + "/links.html";
    MyVML engine;
    ASSERT_EQ(1, engine.BeginDocument(path.c_str(), Plain(), nullptr));
    ASSERT_EQ(1, engine.BeginPage(72));
    LOGFONT f = Font("Arial", 1000);
    Colour black{{0, 0, 0, 0}};
    ASSERT_EQ(1, engine.WriteText(c.text, {0, 0}, &f, &black, nullptr));
    ASSERT_EQ(1, engine.EndDocument());
    std::string body = Body(ReadText(path));
    // The first quote followed by a bracket ends the div's opening tag. Searching backwards for
    // the closing tag then leaves just the content, links included.
    size_t from = body.find("\">") + 2;
    EXPECT_EQ(std::string(c.expected), body.substr(from, body.rfind("</div>") - from));
  }
}

TEST(HtmlEngineTest, FilesDirectoryCutsOnlyTheFileName) {
  // The dot in the directory name is not an extension, so nothing is cut. In the last case below
  // only the final extension goes and ".v2" stays.
  EXPECT_EQ("/tmp/a.b/out_files", MyVML::FilesDirectoryFor("/tmp/a.b/out"));
  EXPECT_EQ("/tmp/x/doc_files", MyVML::FilesDirectoryFor("/tmp/x/doc.html"));
  EXPECT_EQ("/tmp/x/doc.v2_files", MyVML::FilesDirectoryFor("/tmp/x/doc.v2.html"));
}

TEST(HtmlEngineTest, PagesFollowTheLowestContent) {
  std::string dir = FreshDirectory("pages");
  std::string path = dir + "/pages.html";
  MyVML engine;
  ASSERT_EQ(1, engine.BeginDocument(path.c_str(), Plain(), nullptr));
  ASSERT_EQ(1, engine.BeginPage(72));
  LOGFONT f = Font("Arial", 1000);
  Colour black{{0, 0, 0, 0}};
  // The low position on the first page pushes the second page down.
  ASSERT_EQ(1, engine.WriteText(L"first", {10, 700.4f}, &f, &black, nullptr));
  ASSERT_EQ(1, engine.BeginPage(72));
  ASSERT_EQ(1, engine.WriteText(L"second", {10, 5}, &f, &black, nullptr));
  ASSERT_EQ(1, engine.EndDocument());
  // The text at 5 on the second page lands at 720, so that page starts at 715, below the first
  // page's text at 700.4. Positions run on through the document and do not restart per page.
  EXPECT_NE(std::string::npos, ReadText(path).find("top:720.00pt;left:10.00pt;\">second"));
}

TEST(HtmlEngineTest, ExternalStyleSheetWithLinkRule) {
  std::string dir = FreshDirectory("external");
  std::string path = dir + "/ext.html";
  HtmlEngineOptions o = Plain();
  // Moves the rules out of the page into Styles.CSS in the files directory, which the page must
  // then link by a relative path.
  o.embedCss = false;
  o.useLinkColor = true;
  // The low byte is red here too, so the sheet shows #996633.
  o.linkColor = 0x336699;
  o.underlineLinks = false;
  MyVML engine;
  ASSERT_EQ(1, engine.BeginDocument(path.c_str(), o, nullptr));
  ASSERT_EQ(1, engine.BeginPage(72));
  ASSERT_EQ(1, engine.EndDocument());
  std::string html = ReadText(path);
  EXPECT_NE(std::string::npos, html.find("<link rel=\"stylesheet\" type=\"text/css\" href=\"ext_files/Styles.CSS\"/>"));
  std::string css = ReadText(dir + "/ext_files/Styles.CSS");
  // Position 0 requires the link rule to open the sheet, ahead of the div rule.
  EXPECT_EQ(0u, css.find("a\r\n{\r\ncolor: #996633;\r\ntext-decoration: none;\r\n}\r\ndiv\r\n"));
  // A page without content leaves nothing between the body tags.
  EXPECT_NE(std::string::npos, html.find("<body>\r\n</body></html>"));
}

TEST(HtmlEngineTest, BadCallsAndCleanFailures) {
  std::string dir = FreshDirectory("bad");
  // Never opened, so each call below must return a status and not touch an output.
  MyVML closed;
  LOGFONT f = Font("Arial", 1000);
  Colour black{{0, 0, 0, 0}};
  EXPECT_EQ(VK_ERR_NO_OUTPUT, closed.WriteText(L"x", {0, 0}, &f, &black, nullptr));
  EXPECT_EQ(VK_ERR_NO_OUTPUT, closed.BeginPage(72));
  EXPECT_EQ(VK_ERR_NO_OUTPUT, closed.EndDocument());
  LOGPEN pen{};
  EXPECT_EQ(VK_ERR_NO_OUTPUT, closed.DrawLine({0, 0}, {1, 1}, &pen));

  HtmlEngineOptions neither = Plain();
  // With neither form of shape output chosen, the document is refused before a file is created.
  neither.shapesMarkup = neither.shapesScript = false;
  MyVML refused;
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, refused.BeginDocument((dir + "/n.html").c_str(), neither, nullptr));
  EXPECT_FALSE(FileExists(dir + "/n.html"));

  // An output that cannot be created: nothing is left behind.
  MyVML lost;
  std::string path = dir + "/missing/deeper/x.html";
  // Opening succeeds although the directory is missing; the error is expected only from
  // EndDocument.
  ASSERT_EQ(1, lost.BeginDocument(path.c_str(), Plain(), nullptr));
  ASSERT_EQ(1, lost.WriteText(L"x", {0, 0}, &f, &black, nullptr));
  EXPECT_EQ(VK_ERR_FILE_CREATE, lost.EndDocument());
  EXPECT_FALSE(FileExists(path));
  // A failed EndDocument still closes the document, so later calls are answered as on an engine
  // that was never opened.
  EXPECT_EQ(VK_ERR_NO_OUTPUT, lost.WriteText(L"x", {0, 0}, &f, &black, nullptr));
}

TEST(HtmlEngineTest, WhichFontsAreEmbedded) {
  if (DejaVuSansPath().empty()) GTEST_SKIP() << "DejaVu Sans missing";
  // Destroys the drawing engine at the end of the test, also when an assertion returns early. It
  // is declared outside the loop, so it outlives each MyVML that was given its pointer.
  struct Drawing {
    vkdrw::Engine* e = nullptr;
    ~Drawing() { V_Drw_Destroy(e); }
  } drawing;
  ASSERT_EQ(1, V_Drw_Create(V_Drw_GetDefaultEngine(), &drawing.e));
  // Each row sets the embedding options, names the face of the text and gives the number of
  // font-face rules expected. List entries are separated by semicolons and must match the whole
  // face name: "DejaVu Sans Mono" does not select "DejaVu Sans". Temporary fonts are governed by
  // their own option even when all fonts are to be embedded, and the ending is matched in either
  // letter case.
  struct Case {
    const char* name;
    bool embedFonts, embedAll, embedTemp;
    const char* list;
    const char* face;
    int faces;
  } cases[] = {
      {"off", false, false, false, "", "DejaVu Sans", 0},
      {"listed", false, false, false, "Arial;DejaVu Sans", "DejaVu Sans", 1},
      {"list names another", false, false, false, "DejaVu Sans Mono", "DejaVu Sans", 0},
      // A whole font over 150 KiB is not offered for embedding unless asked by name.
      {"large font", true, false, false, "", "DejaVu Sans", 0},
      {"all", false, true, false, "", "DejaVu Sans", 1},
      {"temporary font off", false, true, false, "", "Sans.tmp", 0},
      {"temporary font on", false, false, true, "", "Sans.TMP", 1},
  };
  std::string dir = FreshDirectory("embedding");
  for (const Case& c : cases) {
    std::string path = dir + "/e.html";
    HtmlEngineOptions o = Plain();
    o.embedFonts = c.embedFonts;
    o.embedAll = c.embedAll;
    o.embedTempFonts = c.embedTemp;
    o.fontsToEmbed = c.list;
    // Puts the font data inside the HTML.
    o.embedFontsAsData = true;
    MyVML engine;
    ASSERT_EQ(1, engine.BeginDocument(path.c_str(), o, drawing.e));
    ASSERT_EQ(1, engine.BeginPage(72));
    LOGFONT f = Font(c.face, 1200);
    Colour black{{0, 0, 0, 0}};
    ASSERT_EQ(1, engine.WriteText(L"Embedded?", {0, 0}, &f, &black, nullptr));
    // A second text in the same font must not produce a second rule.
    ASSERT_EQ(1, engine.WriteText(L"Twice", {0, 20}, &f, &black, nullptr));
    ASSERT_EQ(1, engine.EndDocument());
    std::string html = ReadText(path);
    int faces = 0;
    // Searching again from one past each hit moves on to the next rule, so the loop counts them
    // all.
    for (size_t at = html.find("@font-face"); at != std::string::npos; at = html.find("@font-face", at + 1)) ++faces;
    EXPECT_EQ(c.faces, faces) << c.name;
  }
}

TEST(HtmlEngineTest, BackgroundPictureKeepsItsOwnType) {
  std::string dir = FreshDirectory("background");
  std::string picture = dir + "/back.jpg";
  FILE* f = std::fopen(picture.c_str(), "wb");
  // Just the opening bytes of a JPEG file, enough for this test. These 11 bytes encode to the 16
  // base64 characters expected below.
  const unsigned char jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0};
  std::fwrite(jpeg, 1, sizeof jpeg, f);
  std::fclose(f);
  HtmlEngineOptions o = Plain();
  o.backgroundPicture = picture;
  MyVML engine;
  std::string path = dir + "/bg.html";
  ASSERT_EQ(1, engine.BeginDocument(path.c_str(), o, nullptr));
  // The document is ended without any page, and it must still be well-formed.
  ASSERT_EQ(1, engine.EndDocument());
  std::string html = ReadText(path);
  EXPECT_NE(std::string::npos, html.find("background-image:url('data:image/jpeg;base64,/9j/4AAQSkZJRgA=')"));
  EXPECT_NE(std::string::npos, html.find("div.background"));
  std::string lint;
  EXPECT_EQ(0, XmlLint(path, &lint)) << lint;
  o.backgroundPicture = dir + "/missing.png";
  MyVML missing;
  // The arguments read as 0 > result: a missing picture must give a negative status, and the
  // engine must not stay open.
  EXPECT_GT(0, missing.BeginDocument((dir + "/m.html").c_str(), o, nullptr));
  EXPECT_FALSE(missing.IsOpen());
}
