// RTF bodies: compressed-RTF fixtures of our compressor (judged by libytnef
// and libpst when written), HTML taken out of \fromhtml RTF, the font
// table, RTF text, header rows read back by LibreOffice, BMP pictures.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PstMessage.h"
#include "PstRtf.h"
#include "vkstatus.h"

namespace pst_rtf_test {

// Binary mode matters here, since RTF bodies are compared byte for byte. A missing file gives "".
std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The result of one run of the fixture writer. `index` may be read when `ok` is true; otherwise
// `error` supplies the skip message.
struct RtfFixtures {
  std::string dir;
  rapidjson::Document index;
  bool ok = false;
  std::string error;
};

// Runs the writer on the first call and hands the same object to later ones, so the tests share
// one folder and must not change its files. A failure is remembered too, and the script is not
// tried again.
const RtfFixtures& Fixtures() {
  static RtfFixtures* f = [] {
    auto* r = new RtfFixtures;
    const char* py = std::getenv("VK_PYTHON");
    const char* script = std::getenv("VK_RTF_WRITER");
    char tmpl[] = "/tmp/vk_rtfbody_XXXXXX";
    if (!py || !script || !mkdtemp(tmpl)) {
      r->error = "VK_PYTHON or VK_RTF_WRITER not set";
      return r;
    }
    r->dir = tmpl;
    if (std::system((std::string(py) + " '" + script + "' '" + r->dir + "'").c_str()) != 0) {
      r->error = "fixture script failed";
      return r;
    }
    r->index.Parse(Slurp(r->dir + "/index.json").c_str());
    r->ok = !r->index.HasParseError();
    return r;
  }();
  return *f;
}

// Evens out whitespace before HTML is compared: " a \r\n b " becomes "a b".
std::string Collapse(const std::string& s) {
  std::string out;
  bool space = false;
  for (char c : s) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      space = true;
      continue;
    }
    // A space is written just before the next visible character, so leading and trailing
    // whitespace disappears.
    if (space && !out.empty()) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

// Encodes code points up to 0xFFFF in one to three bytes; callers must stay within that range. For
// 0xE9 the two-byte branch gives 0xC0 | 3 and 0x80 | 0x29, that is C3 A9.
void Utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Numeric character references as UTF-8.
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s.compare(i, 2, "&#") == 0) {
      const size_t semi = s.find(';', i);
      // A reference must close within 12 characters of its "&"; a stray "&#" in running text is
      // copied as it stands. Named references such as &amp; are also left alone.
      if (semi != std::string::npos && semi - i < 12) {
        const bool hex = s[i + 2] == 'x';
        // The digits start after "&#" or "&#x": &#233; and &#xE9; both give 233. A lower-case x
        // marks the hex form.
        const uint32_t cp = static_cast<uint32_t>(std::stoul(s.substr(i + (hex ? 3 : 2)), nullptr, hex ? 16 : 10));
        Utf8(out, cp);
        // The loop's own ++i then steps past the semicolon.
        i = semi;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// Base of the tests that need the written fixtures. A skip in SetUp keeps the test body from
// running, so the bodies may use the index without checking it.
class RtfBodies : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Fixtures().ok) GTEST_SKIP() << Fixtures().error;
  }
  // Passes a fixture's raw bytes to RtfBody_Load and returns the decoded body; the status and kind
  // go out through the pointers.
  static std::string Load(const std::string& file, int* status, int32_t* kind) {
    const std::string bytes = Slurp(Fixtures().dir + "/" + file);
    std::string body;
    *status = pstmsg::RtfBody_Load(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), body, kind);
    return body;
  }
  // The index lists by name the fixtures whose RTF wraps HTML; the others are expected back as
  // RTF.
  static bool IsHtml(const std::string& name) {
    for (const auto& h : Fixtures().index["html"].GetArray())
      if (name == h.GetString()) return true;
    return false;
  }
};

// The kind decides how strict the comparison is. HTML (kind 0) is rebuilt from RTF, so whitespace
// and numeric references are evened out first; RTF (kind 1) must match its source byte for byte.
TEST_F(RtfBodies, EveryLzfuAndMelaFixtureGivesItsSourceOrItsPage) {
  int checked = 0;
  for (const char* set : {"lzfu", "mela"}) {
    for (const auto& e : Fixtures().index[set].GetArray()) {
      const std::string name = e["name"].GetString();
      SCOPED_TRACE(e["file"].GetString());
      int st = 0;
      // Starts at a value that is neither kind, so a loader that leaves it unset fails.
      int32_t kind = -1;
      const std::string body = Load(e["file"].GetString(), &st, &kind);
      ASSERT_EQ(VK_SUCCESS, st);
      if (IsHtml(name)) {
        EXPECT_EQ(0, kind);
        const std::string page = Slurp(Fixtures().dir + "/" + name + ".html");
        EXPECT_EQ(Collapse(page), Collapse(Unescape(body)));
      } else {
        EXPECT_EQ(1, kind);
        EXPECT_EQ(Slurp(Fixtures().dir + "/" + name + ".rtf"), body);
      }
      ++checked;
    }
  }
  // A short or empty index would otherwise pass without testing anything.
  EXPECT_GE(checked, 24);
}

// The 16-byte header holds the compressed size at 0, the raw size at 4, the type mark at 8 and the
// CRC at 12. The CRC applies to the compressed type, while MELA marks bytes stored as they are.
TEST_F(RtfBodies, ChangedCrcIsRefusedButTheSameBytesAsMelaAreCopied) {
  std::string bytes = Slurp(Fixtures().dir + "/repeats.lzfu.bin");
  ASSERT_GT(bytes.size(), 16u);
  // Flips one bit inside the stored CRC and leaves the data alone.
  bytes[13] ^= 0x40;
  std::string body;
  int32_t kind = -1;
  EXPECT_EQ(VK_ERR_FORMAT, pstmsg::RtfBody_Load(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), body, &kind));
  // The CRC stays wrong on purpose: the load must now succeed, and the body is the still
  // compressed data, copied without decoding.
  memcpy(&bytes[8], "MELA", 4);
  ASSERT_EQ(VK_SUCCESS, pstmsg::RtfBody_Load(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), body, &kind));
  // Reads the low 16 bits of the raw size, enough for a fixture under 64 KB. The size may exceed
  // the bytes stored after the header, hence the min below.
  const uint32_t raw = static_cast<uint8_t>(bytes[4]) | static_cast<uint8_t>(bytes[5]) << 8;
  EXPECT_EQ(bytes.substr(16, std::min<size_t>(raw, bytes.size() - 16)), body) << "stored bytes, no check";
  // Three inputs to refuse: one byte short of a header, data one byte shorter than its size field
  // says, and an unknown type mark. The last has a correct size, 12, being the 16 bytes less the
  // size field itself, so the mark alone is at fault. Its explicit length keeps the zero bytes.
  const struct {
    std::string bytes;
  } bad[] = {{std::string(15, 'x')}, {bytes.substr(0, bytes.size() - 1)}, {std::string("\x0c\0\0\0\0\0\0\0ABCD\0\0\0\0", 16)}};
  for (const auto& b : bad)
    EXPECT_EQ(VK_ERR_FORMAT, pstmsg::RtfBody_Load(reinterpret_cast<const uint8_t*>(b.bytes.data()), b.bytes.size(), body, &kind));
  // A null pointer must be refused even when the length claims 20 bytes.
  EXPECT_EQ(VK_ERR_FORMAT, pstmsg::RtfBody_Load(nullptr, 20, body, &kind));
}

// Wraps a fragment in a full document with two fonts: f0 is Western and the default, f1 is
// Cyrillic. The htmltag group in front makes each result start with "<p>".
std::string Html(const std::string& tail) {
  std::string html;
  const std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
                          "{\\f1\\fnil\\fcharset204 Cyr;}}{\\*\\htmltag0 <p>}" + tail + "}";
  EXPECT_EQ(VK_SUCCESS, pstmsg::Rtf_ExtractHtml(rtf, html));
  return html;
}

TEST(RtfHtml, ThePartsCases) {
  const struct {
    const char* rtf;
    const char* html;
  } cases[] = {
      {"\\u8364?x", "<p>&#8364;x"},
      {"\\u-3913 ?x", "<p>&#61623;x"},
      {"\\'e9", "<p>&#xE9;"},
      {"\\'41", "<p>A"},
      {"{\\f1 \\'cf}", "<p>&#x41F;"},  // the font's charset picks the code page
      {"{\\*\\mhtmltag4 <img src=\"cid:a\">}{\\*\\htmltag4 <img src=\"a.png\">}z", "<p><img src=\"cid:a\">z"},
      {"a\\htmlrtf {\\b b}{\\i c}\\htmlrtf0 d", "<p>ad"},
      {"a\\htmlrtf1 \\par x\\htmlrtf0 d", "<p>ad"},
      {"\\{\\}\\\\", "<p>{}\\"},
      {"a\\par b\\tab c", "<p>a\r\nb   c"},
      {"\\pntext junk}x", "<p>x"},
      {"a\r\nb\rc", "<p>ab\rc"},
      {"\\lang1049 \\'cf", "<p>&#xCF;"},  // the font's page comes first
      {"<![if !supportLists]>x<![endif]>", "<p><![if !V]>x<![endif]>"},
      {"\\u99999999 ?", "<p>&#65533;"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.html, Html(c.rtf)) << c.rtf;
}

TEST(RtfHtml, LongEscapeRunsAreWrittenWhole) {
  // 200 accented letters in one step once overran the output.
  std::string run;
  for (int i = 0; i < 200; ++i) run += "\\'e9";
  std::string expect = "<p>";
  for (int i = 0; i < 200; ++i) expect += "&#xE9;";
  EXPECT_EQ(expect, Html(run));
  std::string many;
  for (int i = 0; i < 100000; ++i) many += "\\'e9";
  // Three characters for "<p>" and six for each "&#xE9;", 600003 in all; any lost or repeated
  // piece changes the size.
  EXPECT_EQ(3u + 6u * 100000u, Html(many).size());
}

TEST(RtfHtml, HostileRtfGivesHtmlOrKeepsTheRtf) {
  const char* const cases[] = {"{\\rtf1\\fromhtml1 {\\fonttbl{\\f0 Arial;", "{\\rtf1\\fromhtml1 \\u",
                               "{\\rtf1\\fromhtml1 {\\*\\htmltag4 }}}}}}\\", "{\\rtf1\\fromhtml1 \\'",
                               "{\\rtf1\\fromhtml1 {\\*\\mhtmltag4 a}{\\*\\htmltag4 b", "\\fromhtml\\htmlrtf {{{{"};
  for (const char* c : cases) {
    std::string html;
    const int st = pstmsg::Rtf_ExtractHtml(c, html);
    EXPECT_TRUE(st == VK_SUCCESS || st == VK_ERR_FORMAT) << c;
  }
  std::string deep = "{\\rtf1\\fromhtml1 ";
  // Groups that stay open must not be limited by the call stack or a fixed table: 200000 levels
  // still have to succeed.
  deep += std::string(200000, '{');
  std::string html;
  EXPECT_EQ(VK_SUCCESS, pstmsg::Rtf_ExtractHtml(deep, html));
}

// Scan reads the font table, and FontForCodePage then finds a font for a code page or adds one.
// The numbers in this RTF are chosen so that the document's code page, the fonts' own pages and
// the gap at f1 can be told apart.
TEST(RtfFonts, ScanParsesTheTableAndAddsFontsInsideIt) {
  const std::string rtf = "{\\rtf1\\ansi\\ansicpg1251\\deff2{\\fonttbl{\\f0\\froman\\fcharset0 Times;}"
                          "{\\f2\\fswiss\\fcharset204{\\*\\panose 0}\"Quoted Name\";}}\\pard x}";
  pstmsg::RtfFontTable t;
  ASSERT_EQ(VK_SUCCESS, t.Scan(rtf.data(), rtf.size()));
  EXPECT_EQ(1251u, t.ansiCodePage);
  EXPECT_EQ(2, t.defaultFont);
  ASSERT_EQ(2u, t.entries.size());
  EXPECT_EQ("Times", t.entries[0].name);
  // Charset 0 means 1252 here, although the document itself declares 1251.
  EXPECT_EQ(1252u, t.entries[0].codePage);
  EXPECT_EQ("Quoted Name", t.entries[1].name);
  EXPECT_EQ(1251u, t.entries[1].codePage);
  // One above the highest number in use, 2; the unused f1 is not filled.
  EXPECT_EQ(3, t.nextFree);
  // The range runs from the \fonttbl word to just past the table's closing brace, where \pard
  // begins.
  EXPECT_EQ(rtf.find("\\fonttbl"), t.start);
  EXPECT_EQ(rtf.find("\\pard"), t.end);
  int32_t n = -1;
  // Font 2 already covers 1251, so its number is returned. No font covers 932, so the next call
  // adds one under the free number 3.
  ASSERT_EQ(VK_SUCCESS, t.FontForCodePage(1251, &n));
  EXPECT_EQ(2, n);
  ASSERT_EQ(VK_SUCCESS, t.FontForCodePage(932, &n));
  EXPECT_EQ(3, n);
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, t.FontForCodePage(12345, &n));
  EXPECT_TRUE(t.modified);
  // The new entry must stand before the brace that closes the table: the first "}" ends the font,
  // the second the table.
  EXPECT_NE(std::string::npos, t.text.find("{\\f3\\fswiss\\fcharset128 MS Gothic;}}"));
  // Names match without regard to case, and a miss sets the number to -1.
  EXPECT_TRUE(t.FindByName("ms gothic", &n));
  EXPECT_FALSE(t.FindByName("none", &n));
  EXPECT_EQ(-1, n);
  pstmsg::RtfFontTable none;
  EXPECT_EQ(VK_ERR_FORMAT, none.Scan("plain", 5));
  const char bs[] = "{\\fonttbl{\\f0 A;}\\";
  pstmsg::RtfFontTable cut;
  EXPECT_EQ(VK_ERR_FORMAT, cut.Scan(bs, strlen(bs))) << "a backslash in the last two bytes";
  EXPECT_EQ(1252u, pstmsg::RtfCharset_CodePage(0));
  EXPECT_EQ(850u, pstmsg::RtfCharset_CodePage(255));
  // Charset 3 has no code page of its own, which is reported as 0.
  EXPECT_EQ(0u, pstmsg::RtfCharset_CodePage(3));
}

// The writer needs a scanned font table first, since it may have to add Arial for letters outside
// ASCII.
TEST(RtfFonts, TextIsEscapedAndOtherLettersUseArial) {
  pstmsg::RtfTextWriter w;
  const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Calibri;}}\\pard x}";
  ASSERT_EQ(VK_SUCCESS, w.fonts.Scan(rtf.data(), rtf.size()));
  ASSERT_EQ(VK_SUCCESS, w.AppendText("a{b}", 4));
  // Braces in text are written as hex escapes, so they can neither open nor close a group.
  EXPECT_EQ("a\\'7bb\\'7d", w.out);
  w.out.clear();
  ASSERT_EQ(VK_SUCCESS, w.AppendText("caf\xC3\xA9 \xF0\x9F\x98\x80!", 11));
  // The emoji U+1F600 is written as its surrogates D83D and DE00, signed 16-bit: 55357 - 65536 =
  // -10179 and 56832 - 65536 = -8704. Both switches use the same added font f1, and \f0 returns to
  // the text's own font after each.
  EXPECT_EQ("caf\\f1 \\u233 ?\\f0  \\f1 \\u-10179 ?\\u-8704 ?\\f0 !", w.out);
  EXPECT_NE(std::string::npos, w.fonts.text.find("{\\f1\\fnil\\fcharset0 Arial;}}"));
}

TEST(RtfPict, BitmapHeaderValuesAndPlaceholder) {
  // Makes a 54-byte BMP header and 8 bytes of pixels, with the fields little-endian: width at 18,
  // height at 22, pixels per metre at 38 and 42.
  auto bmp = [](int32_t w, int32_t h, int32_t ppm) {
    std::vector<uint8_t> b(54 + 8, 0);
    b[0] = 'B';
    b[1] = 'M';
    auto put = [&](size_t at, int32_t v) {
      for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k));
    };
    put(2, static_cast<int32_t>(b.size()));
    put(14, 40);
    put(18, w);
    put(22, h);
    put(38, ppm);
    put(42, ppm);
    return b;
  };
  std::string body = "{\\rtf1 before {\\object \\objattph  after}}";
  pstmsg::RtfPictInserter ins;
  ins.body = &body;
  ins.offset = static_cast<int64_t>(body.find("\\objattph"));
  auto b = bmp(100, -50, 0);
  ASSERT_EQ(1, ins.InsertBitmap(b.data(), b.size(), 1));
  // Without a resolution a pixel counts as 15 twips: 100 gives 1500 and 50 gives 750. The negative
  // height of a top-down bitmap is written as 50. The hex starts with 28000000, the info header's
  // size of 40, so the 14-byte file header is left out.
  EXPECT_NE(std::string::npos, body.find("{\\pict\\dibitmap0\\picw100\\pich50\\picwgoal1500\\pichgoal750 28000000"));
  EXPECT_EQ(std::string::npos, body.find("objattph"));
  EXPECT_NE(std::string::npos, body.find("}after}}"));
  std::string again = "x\\objattph y";
  ins.body = &again;
  ins.offset = 1;
  b = bmp(100, 50, 3780);
  ASSERT_EQ(1, ins.InsertBitmap(b.data(), b.size(), 1));
  // At 3780 pixels per metre, 100 pixels come to 1499.8 twips and 50 to 749.9; both are cut down,
  // not rounded.
  EXPECT_NE(std::string::npos, again.find("\\picwgoal1499\\pichgoal749 "));
  // Each refusal below changes one condition and must return 2 with the text untouched: a third
  // argument of 0, a wrong signature, zero width, 53 bytes where the header needs 54, and a
  // negative offset.
  const std::string before = again;
  ins.offset = 1;
  EXPECT_EQ(2, ins.InsertBitmap(b.data(), b.size(), 0));
  b[0] = 'X';
  EXPECT_EQ(2, ins.InsertBitmap(b.data(), b.size(), 1));
  b = bmp(0, 50, 0);
  EXPECT_EQ(2, ins.InsertBitmap(b.data(), b.size(), 1));
  b = bmp(10, 10, 0);
  EXPECT_EQ(2, ins.InsertBitmap(b.data(), 53, 1));
  ins.offset = -1;
  EXPECT_EQ(2, ins.InsertBitmap(b.data(), b.size(), 1));
  EXPECT_EQ(before, again);
}

// LibreOffice's reading of an RTF body: the PDF's text, or the flat ODF.
std::string Convert(const std::string& rtf, const char* to) {
  // Any failure, a missing program included, ends in "", which the callers take as a reason to
  // skip.
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) return "";
  char tmpl[] = "/tmp/vk_rtfrows_XXXXXX";
  if (!mkdtemp(tmpl)) return "";
  const std::string dir = tmpl;
  std::ofstream(dir + "/body.rtf", std::ios::binary) << rtf;
  // Runs inside the new folder because soffice writes its output to the current directory. The
  // private profile keeps the run apart from the user's own LibreOffice settings and any open
  // instance.
  const std::string cmd = "cd '" + dir + "' && soffice --headless -env:UserInstallation=file://" + dir +
                          "/profile --convert-to " + to + " body.rtf >/dev/null 2>&1";
  std::string out;
  if (std::system(cmd.c_str()) == 0) {
    if (std::string(to) == "pdf") {
      if (std::system(("pdftotext -layout '" + dir + "/body.pdf' '" + dir + "/body.txt'").c_str()) == 0)
        out = Slurp(dir + "/body.txt");
    } else {
      out = Slurp(dir + "/body." + to);
    }
  }
  std::system(("rm -rf '" + dir + "'").c_str());
  return out;
}

// Counts open groups, 0 when braces match. A backslash skips the character after it, so an escaped
// brace in text is not counted: "{a\{b}" gives 0.
int Balance(const std::string& rtf) {
  int depth = 0;
  for (size_t i = 0; i < rtf.size(); ++i) {
    if (rtf[i] == '\\') ++i;
    else if (rtf[i] == '{') ++depth;
    else if (rtf[i] == '}') --depth;
  }
  return depth;
}

TEST_F(RtfBodies, HeaderRowsGoBeforeTheFirstParagraphAndLibreOfficeReadsThem) {
  const std::string sender = "J\xC3\xA9r\xC3\xB4me Sender", address = "jerome@example.com",
                    date = "Wed Jan 01, 2020 01:00 AM", to = "Alice <a@example.com>", cc = "Bob",
                    subject = "Caf\xC3\xA9 subject", empty;
  // The values are held as pointers, so the strings above must outlive the calls that use them.
  pstmsg::RtfHeaderValues v;
  v.sender = &sender;
  v.address = &address;
  v.date = &date;
  v.to = &to;
  v.cc = &cc;
  v.bcc = &empty;
  v.subject = &subject;
  v.importance = &empty;
  for (const char* name : {"text_with_fonttbl", "text_without_fonttbl"}) {
    SCOPED_TRACE(name);
    std::string body = Slurp(Fixtures().dir + "/" + name + ".rtf");
    const std::string original = body;
    ASSERT_EQ(VK_SUCCESS, pstmsg::Body_InsertRtfHeaderBlock(body, v, 1033));
    EXPECT_EQ(0, Balance(body));
    const size_t rows = body.find("\r{\\rtlch\\fcs1 \\ab\\af37");
    ASSERT_NE(std::string::npos, rows);
    // The rows have to come before the first paragraph, or its formatting and text would precede
    // the header.
    EXPECT_LT(rows, body.find("\\pard\\plain"));
    EXPECT_NE(std::string::npos, body.find("\\u233 ?"));
    EXPECT_NE(std::string::npos, body.find("\\fcharset0 Arial;}}")) << "Arial added at the table's end";
    EXPECT_EQ(std::string::npos, original.find("Arial"));
    EXPECT_EQ(std::string::npos, body.find("Bcc:")) << "empty values write no line";
    EXPECT_NE(std::string::npos, body.find(" <jerome@example.com>"));
    // From the first paragraph on the body must be unchanged; this also shows that the rows
    // contain no "\pard\plain" of their own, which would be found first.
    EXPECT_EQ(original.substr(original.find("\\pard\\plain")), body.substr(body.find("\\pard\\plain")));
    const std::string text = Convert(body, "pdf");
    if (text.empty()) GTEST_SKIP() << "soffice or pdftotext missing";
    for (const std::string& word : {std::string("From:"), std::string("Sent:"), std::string("To:"), std::string("Cc:"),
                                    std::string("Subject:"), std::string("J\xC3\xA9r\xC3\xB4me"),
                                    std::string("jerome@example.com"), std::string("Alice"),
                                    std::string("Caf\xC3\xA9"), std::string("2020"), std::string("Body")})
      EXPECT_NE(std::string::npos, text.find(word)) << word << "\n" << text;
    const std::string flat = Convert(body, "fodt");
    EXPECT_NE(std::string::npos, flat.find("style:name=\"Arial\"")) << "the added font is in the table";
  }
  // With no paragraph to anchor the rows, the call succeeds and leaves the body alone, whereas an
  // empty body is an error.
  std::string none = "{\\rtf1 no paragraph}";
  ASSERT_EQ(VK_SUCCESS, pstmsg::Body_InsertRtfHeaderBlock(none, v, 1033));
  EXPECT_EQ("{\\rtf1 no paragraph}", none);
  std::string emptyBody;
  EXPECT_EQ(VK_ERR_INDEX_RANGE, pstmsg::Body_InsertRtfHeaderRows(emptyBody, "rows", nullptr));
}

TEST_F(RtfBodies, PictureStandsWhereThePlaceholderStoodInLibreOffice) {
  std::string body = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard Before \\objattph  After\\par}";
  // A grey picture of 100 by 50 pixels at 4 bytes each, so rows need no padding. The header is
  // zeroed and filled byte by byte, which works because each value is below 256: pixel data at 54,
  // info header size 40, one plane, 32 bits.
  std::vector<uint8_t> b(54 + 100 * 4 * 50, 0x80);
  memset(b.data(), 0, 54);
  b[0] = 'B';
  b[1] = 'M';
  b[10] = 54;
  b[14] = 40;
  b[18] = 100;
  b[22] = 50;
  b[26] = 1;
  b[28] = 32;
  pstmsg::RtfPictInserter ins;
  ins.body = &body;
  ins.offset = static_cast<int64_t>(body.find("\\objattph"));
  ASSERT_EQ(1, ins.InsertBitmap(b.data(), b.size(), 1));
  EXPECT_EQ(0, Balance(body));
  const std::string flat = Convert(body, "fodt");
  if (flat.empty()) GTEST_SKIP() << "soffice missing";
  // Flat ODF keeps the content in reading order, so positions in the file show that the picture
  // lies between the two words.
  const size_t image = flat.find("<draw:image");
  ASSERT_NE(std::string::npos, image);
  EXPECT_LT(flat.find("Before"), image);
  EXPECT_GT(flat.find("After"), image);
}

}  // namespace pst_rtf_test

namespace pst_rtf_test {

// HTML taken out of RTF loses the value-div artefacts and the references of
// control characters; every other reference stays.
TEST(RtfHtml, CleanUpOfHtmlTakenFromRtf) {
  // What is removed is replaced by as many spaces, so the length holds: the first artefact is 24
  // characters long, and &#2; turns into 4 spaces. An artefact must have a value starting with "/"
  // and be closed by "> to count. References for line feed and carriage return stay, as do the hex
  // form &#x1; and an unfinished "&#".
  const struct {
    std::string in, out;
  } cases[] = {
      {"<div>&nbsp;value=\"/x/y\">text", std::string(24, ' ') + "text"},
      {"a<div>&nbsp;value=\"/z\"> b<div>&nbsp;value=\"/w\">c", "a" + std::string(22, ' ') + " b" + std::string(22, ' ') + "c"},
      {"<div>&nbsp;value=\"/never closed", "<div>&nbsp;value=\"/never closed"},
      {"<div>&nbsp;value=\"x\">kept", "<div>&nbsp;value=\"x\">kept"},
      {"a&#2;b", "a    b"},
      {"&#1;&#11;&#25;&#30;&#31;", std::string(4 + 5 + 5 + 5 + 5, ' ')},
      {"&#10;&#13;&#3;&#32;&#123;&#x1;&#", "&#10;&#13;&#3;&#32;&#123;&#x1;&#"},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string html = c.in;
    pstmsg::Html_CleanRtfHtml(html);
    EXPECT_EQ(c.out, html) << c.in;
  }
}

}  // namespace pst_rtf_test
