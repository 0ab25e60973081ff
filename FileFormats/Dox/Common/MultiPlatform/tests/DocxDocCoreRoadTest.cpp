// The document-core road end to end: the file host asks libvfdox for a
// document-core document, and the JSON is judged against LibreOffice's PDF
// of the same fixture (pdftotext words, mutool spans) and python-docx's
// reading of the paragraph formats.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "DocxTestCore.h"
#include "DocxTestSupport.h"
#include "VkScratch.h"
#include "vkdoccore.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_doccore_road_test {

using RoadHandle = DocxTestCoreHandle;

// The getter's status is dropped, so a key for which it writes nothing reads as 0, just like a
// stored 0.
double DoubleOf(DocCoreHandle h, const char* key) {
  double value = 0;
  V_DC_GetDOUBLE(h, key, &value);
  return value;
}

// One text item of a paragraph. Bold and italic are int32_t because V_DC_GetBOOL fills them
// through a pointer; OurBytes turns them into bool.
struct RoadRun {
  std::string text;
  int32_t bold = 0, italic = 0;
  uint32_t size = 0;
  std::string family;
};

// The format test scales before and after by 1/72 but compares the indents and stops as they are:
// spacing is in points, indents and stops in inches. The text is the runs' texts joined in order.
struct RoadParagraph {
  std::string text;
  std::vector<RoadRun> runs;
  uint32_t alignment = 0;
  double left = 0, right = 0, firstLine = 0, before = 0, after = 0;
  std::vector<double> stops;
};

// A folder of this process for what the tests write (the body fixture
// folder is shared by programs run side by side), removed at its exit.
const std::string& RoadPrivateDir() { return vk_scratch::ProcessDir(); }

// Where the JSON of a fixture goes: the private folder, the fixture's name.
std::string RoadJsonPath(const std::string& docx, const std::string& suffix) {
  // Without a slash, rfind gives npos and npos + 1 wraps to 0, so the whole name is kept.
  // "/x/lo_body.docx" with ".json" gives "lo_body.docx.json" in the private folder; fixtures of
  // one name from two folders share that path.
  return RoadPrivateDir() + "/" + docx.substr(docx.rfind('/') + 1) + suffix;
}

// The fixture through the file host as document-core JSON, read back.
std::vector<RoadParagraph> LoadThroughHost(const std::string& docx, int* status) {
  std::vector<RoadParagraph> paragraphs;
  const std::string json = RoadJsonPath(docx, ".json");
  *status = DocxTest_WriteDocCore(docx, json);
  // A failure returns an empty list, which looks the same as a document without paragraphs, so
  // callers must check the status first.
  if (*status != VK_SUCCESS) return paragraphs;
  RoadHandle doc, section;
  *status = V_DCE_ImportJSON(json.c_str(), doc.out());
  if (*status != VK_SUCCESS) return paragraphs;
  // Section 0 is the one read; the text of later DOCX sections is expected in it too, as the
  // two-section test relies on.
  V_DCE_GetSection(doc.h, 0, section.out());
  for (const RoadHandle& block : DocxTest_CoreMembers(section.h, "content")) {
    // 99 is a start value that matches no type tested here, so a block whose type isn't written is
    // skipped instead of passing as type 0, a paragraph.
    uint32_t type = 99;
    V_DC_GetUINT32(block.h, "blockType", &type);
    if (type != 0) continue;
    RoadParagraph p;
    V_DC_GetUINT32(block.h, "_alignment", &p.alignment);
    p.left = DoubleOf(block.h, "_leftIndent");
    p.right = DoubleOf(block.h, "_rightIndent");
    p.firstLine = DoubleOf(block.h, "_firstLineIndent");
    p.before = DoubleOf(block.h, "_spaceBefore");
    p.after = DoubleOf(block.h, "_spaceAfter");
    for (const RoadHandle& stop : DocxTest_CoreMembers(block.h, "stops")) p.stops.push_back(DoubleOf(stop.h, "left"));
    for (const RoadHandle& item : DocxTest_CoreMembers(block.h, "content")) {
      uint32_t kind = 99;
      V_DC_GetUINT32(item.h, "type", &kind);
      RoadRun run;
      // Kind 2 is a tab item: it becomes a tab character without its text being read, so
      // "trimmed", tab, "after tab" comes out as one string with the tab in place.
      run.text = kind == 2 ? "\t" : DocxTest_CoreString(item.h, "text");
      if (run.text == "\xE2\x80\x8B") continue;  // the mark before a leading tab
      V_DC_GetBOOL(item.h, "_bold", &run.bold);
      V_DC_GetBOOL(item.h, "_italic", &run.italic);
      V_DC_GetUINT32(item.h, "_fontSize", &run.size);
      run.family = DocxTest_CoreString(item.h, "_fontFamily");
      // Appended after the skip above, so the skipped mark adds neither bytes to the text nor an
      // entry to the runs.
      p.text += run.text;
      p.runs.push_back(run);
    }
    paragraphs.push_back(p);
  }
  std::remove(json.c_str());
  return paragraphs;
}

// Splits at any whitespace, including the form feeds pdftotext puts between pages, so page and
// line breaks of the PDF don't show up as words.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Counts repeated words but ignores their order. Ours "a a b" against "a b c": common is 1 + 1 =
// 2, precision and recall are both 2/3, and so is the result.
double BagOfWordsF1(const std::vector<std::string>& ours, const std::vector<std::string>& theirs) {
  std::map<std::string, int> a, b;
  for (const auto& w : ours) ++a[w];
  for (const auto& w : theirs) ++b[w];
  int common = 0;
  for (const auto& [word, n] : a) common += std::min(n, b.count(word) ? b[word] : 0);
  // Two empty lists agree fully and one empty list not at all; returning here also keeps the
  // divisions below from having a zero divisor.
  if (ours.empty() || theirs.empty()) return ours.empty() && theirs.empty() ? 1 : 0;
  const double precision = static_cast<double>(common) / ours.size(), recall = static_cast<double>(common) / theirs.size();
  return precision + recall > 0 ? 2 * precision * recall / (precision + recall) : 0;
}

// Levenshtein distance over bytes, divided by the longer length: "kitten" and "sitting" differ by
// 3 edits, giving 3/7. A character of several UTF-8 bytes can count as several edits. Two rows
// suffice, but the time grows with the product of both lengths.
double NormalisedEditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1), next(b.size() + 1);
  // Row 0: making the first j bytes of b out of nothing takes j insertions. If a is empty the loop
  // below doesn't run and this row is already the answer.
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    next[0] = i;
    for (size_t j = 1; j <= b.size(); ++j)
      next[j] = std::min({row[j] + 1, next[j - 1] + 1, row[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
    // After the swap the finished line is in row, which is why the result is read from row and not
    // from next.
    row.swap(next);
  }
  const size_t longest = std::max(a.size(), b.size());
  return longest ? static_cast<double>(row[b.size()]) / longest : 0;
}

// Puts exactly one blank between words, so differences in line breaks and spacing don't count as
// edits.
std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const auto& w : words) text += (text.empty() ? "" : " ") + w;
  return text;
}

// The face of each byte of the text, blanks left out: a tab leaves no
// character in a PDF, so words are matched by their bytes, not by gaps.
struct StyledByte {
  char byte;
  bool bold, italic;
  double size;
  std::string family;
  int32_t word;  // index of our word; -1 on the PDF's side
};

// Brings font names from both sides to one form: "ABCDEF+LiberationSerif-Bold" and "Liberation
// Serif" both give "LiberationSerif". A plus sign anywhere but after six characters is left alone.
// A family name with a hyphen of its own is cut there as well, on both sides alike.
std::string FaceKey(std::string name) {
  name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
  const size_t plus = name.find('+');
  if (plus == 6) name = name.substr(7);  // subset prefix
  return name.substr(0, name.find('-'));
}

// A file that can't be loaded gives an empty list, which the caller's comparison of byte counts
// then reports.
std::vector<StyledByte> StextBytes(const std::string& path) {
  std::vector<StyledByte> bytes;
  pugi::xml_document xml;
  if (!xml.load_file(path.c_str())) return bytes;
  for (const pugi::xpath_node& font : xml.select_nodes("//font")) {
    const std::string name = font.node().attribute("name").value();
    // Weight and slant are taken from the font's name: "LiberationSerif-BoldItalic" sets both, a
    // name with none of these words sets neither.
    const bool bold = name.find("Bold") != std::string::npos;
    const bool italic = name.find("Italic") != std::string::npos || name.find("Oblique") != std::string::npos;
    const double size = font.node().attribute("size").as_double();
    // One char element may hold a character of several UTF-8 bytes; each byte is pushed with the
    // same face, to line up with the bytes of our own text.
    for (pugi::xml_node c = font.node().child("char"); c; c = c.next_sibling("char"))
      for (const char* p = c.attribute("c").value(); *p; ++p)
        if (*p != ' ' && *p != '\t') bytes.push_back({*p, bold, italic, size, FaceKey(name), -1});
  }
  return bytes;
}

// Numbers words across the whole document, and words ends as their count. Runs "ab" and "c d" in
// one paragraph give the bytes a, b, c, d the word indexes 0, 0, 0, 1.
std::vector<StyledByte> OurBytes(const std::vector<RoadParagraph>& paragraphs, int32_t* words) {
  std::vector<StyledByte> bytes;
  *words = 0;
  for (const RoadParagraph& p : paragraphs) {
    // Reset for each paragraph but not for each run: a word whose letters change face midway stays
    // one word, while words of neighbouring paragraphs never merge.
    bool inWord = false;
    for (const RoadRun& run : p.runs) {
      for (char c : run.text) {
        if (c == ' ' || c == '\t' || c == '\n') {
          inWord = false;
          continue;
        }
        // Counted at the word's first byte, before the push, so that *words - 1 is the index of
        // the current word.
        if (!inWord) ++*words;
        inWord = true;
        bytes.push_back({c, run.bold != 0, run.italic != 0, static_cast<double>(run.size), FaceKey(run.family),
                         *words - 1});
      }
    }
  }
  return bytes;
}

// LibreOffice's PDFs of the fixtures, converted in one call.
const std::string& PdfDir() {
  // A function-local static is initialised once per process, so the slow conversion runs on the
  // first call and later callers get the folder.
  static const std::string dir = [] {
    const std::string out = RoadPrivateDir();
    // The user profile is inside the private folder, so test programs running side by side don't
    // contend for one profile. The command's output is discarded; a failed conversion shows later,
    // when pdftotext returns no text.
    DocxTest_Run("cd '" + out + "' && soffice -env:UserInstallation=file://" + out +
                 "/profile --headless --convert-to pdf --outdir '" + out + "' '" + DocxTest_BodyFixtureDir() +
                 "/pydocx_body.docx' '" + DocxTest_BodyFixtureDir() + "/lo_body.docx' >/dev/null 2>&1");
    return out;
  }();
  return dir;
}

}  // namespace docx_doccore_road_test

TEST(DocxDocCoreRoad, WordsAndOrderAgreeWithLibreOfficesPdf) {
  using namespace docx_doccore_road_test;
  for (const char* name : {"pydocx_body", "lo_body"}) {
    SCOPED_TRACE(name);
    int status = 0;
    const std::vector<RoadParagraph> paragraphs =
        LoadThroughHost(DocxTest_BodyFixtureDir() + "/" + name + ".docx", &status);
    ASSERT_EQ(status, VK_SUCCESS) << V_FileHostLastError();
    ASSERT_FALSE(paragraphs.empty());
    std::string ours;
    // The line end keeps a paragraph's last word apart from the first word of the next.
    for (const RoadParagraph& p : paragraphs) ours += p.text + "\n";
    const std::string pdf = PdfDir() + "/" + name + ".pdf";
    const std::string theirs = DocxTest_Run("pdftotext '" + pdf + "' - 2>/dev/null");
    ASSERT_FALSE(theirs.empty()) << "LibreOffice made no PDF of " << name;
    const auto a = Words(ours), b = Words(theirs);
    // This score is blind to word order; the edit distance on the next line is what notices moved
    // text.
    EXPECT_GE(BagOfWordsF1(a, b), 0.99);
    EXPECT_LE(NormalisedEditDistance(Joined(a), Joined(b)), 0.02);

    // Run attributes against the spans of the same PDF, word by word.
    const std::string stext = PdfDir() + "/" + name + ".stext";
    DocxTest_Run("mutool draw -q -F stext -o '" + stext + "' '" + pdf + "' 2>/dev/null");
    int32_t wordCount = 0;
    const std::vector<StyledByte> spans = StextBytes(stext), mine = OurBytes(paragraphs, &wordCount);
    // The loop below pairs bytes by index, so both lists must have the same length before either
    // is indexed.
    ASSERT_EQ(spans.size(), mine.size());
    // Each word starts as agreeing and a single differing byte clears it, so a word counts only if
    // its whole face matches.
    std::vector<bool> wordAgrees(static_cast<size_t>(wordCount), true);
    std::string differing;
    for (size_t i = 0; i < mine.size(); ++i) {
      // Stops at the first mismatch: once the lists are shifted, each later index would compare
      // the faces of unrelated characters.
      ASSERT_EQ(spans[i].byte, mine[i].byte) << "at byte " << i;
      const StyledByte &a = mine[i], &b = spans[i];
      // Our size is a whole number, so rounding a half-point size puts it 0.5 off; 0.6 lets that
      // pass, while a full point counts as a difference.
      if (a.bold != b.bold || a.italic != b.italic || std::fabs(a.size - b.size) > 0.6 || a.family != b.family) {
        // Only the first differing byte of a word adds to the message, which lists each such word
        // once.
        if (wordAgrees[static_cast<size_t>(a.word)])
          differing += " " + std::to_string(a.word) + ":" + a.family + "/" + b.family;
        wordAgrees[static_cast<size_t>(a.word)] = false;
      }
    }
    const auto agree = std::count(wordAgrees.begin(), wordAgrees.end(), true);
    // The share is of words, not bytes: of 200 words, at most 4 may differ.
    EXPECT_GE(static_cast<double>(agree) / wordCount, 0.98) << agree << " of " << wordCount << ":" << differing;
  }
}

TEST(DocxDocCoreRoad, DirectParagraphFormatsEqualPythonDocx) {
  using namespace docx_doccore_road_test;
  // Each line of the facts file describes one paragraph: alignment, left, right, first-line,
  // before, after, the number of tab stops, then that many positions. Lines and paragraphs are
  // paired by index, hence the check that their counts are equal.
  int status = 0;
  const std::vector<RoadParagraph> paragraphs =
      LoadThroughHost(DocxTest_BodyFixtureDir() + "/pydocx_body.docx", &status);
  ASSERT_EQ(status, VK_SUCCESS) << V_FileHostLastError();
  std::ifstream facts(DocxTest_BodyFixtureDir() + "/pydocx_body.format");
  std::vector<std::string> lines;
  for (std::string line; std::getline(facts, line);) lines.push_back(line);
  ASSERT_EQ(paragraphs.size(), lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    std::istringstream in(lines[i]);
    uint32_t alignment = 0;
    double left = 0, right = 0, first = 0, before = 0, after = 0;
    size_t stops = 0;
    in >> alignment >> left >> right >> first >> before >> after >> stops;
    const RoadParagraph& p = paragraphs[i];
    EXPECT_EQ(p.alignment, alignment);
    EXPECT_NEAR(p.left, left, 0.01);
    EXPECT_NEAR(p.right, right, 0.01);
    EXPECT_NEAR(p.firstLine, first, 0.01);
    // Dividing by 72 applies the 0.01 tolerance in inches, so spacing may be off by up to 0.72
    // points.
    EXPECT_NEAR(p.before / 72, before / 72, 0.01);
    EXPECT_NEAR(p.after / 72, after / 72, 0.01);
    // Fatal because the loop below indexes our stops by the count from the facts file.
    ASSERT_EQ(p.stops.size(), stops);
    for (size_t k = 0; k < stops; ++k) {
      double stop = 0;
      in >> stop;
      EXPECT_NEAR(p.stops[k], stop, 0.01);
    }
  }
}

// A w:br page break reaches the builder once, after its paragraph; pages
// that overflow and a page break before a paragraph give it none. The
// paragraph texts are python-docx's.
TEST(DocxDocCoreRoad, APageBreakRunReachesTheBuilderOnceAfterItsParagraph) {
  using namespace docx_doccore_road_test;
  const DocxTestScratch scratch("docx_road_breaks");
  const std::string dir = scratch.path();
  const std::string docx = dir + "/breaks.docx";
  // The fixed seed gives the same words on each run. Line ends are taken out of the printed texts
  // so that a paragraph fills exactly one output line.
  const std::string script =
      "import docx, random, sys\n"
      "from docx.enum.text import WD_BREAK\n"
      "d = docx.Document(); r = random.Random(2)\n"
      "w = 'the quick brown fox jumps over a lazy dog'.split()\n"
      "for i in range(90): d.add_paragraph(' '.join(r.choice(w) for _ in range(40)))\n"
      "p = d.add_paragraph(); p.add_run('before'); p.add_run().add_break(WD_BREAK.PAGE); p.add_run('after')\n"
      "d.add_paragraph('kept apart').paragraph_format.page_break_before = True\n"
      "d.add_paragraph('closing words')\n"
      "d.save(sys.argv[1])\n"
      "print('\\n'.join(q.text.replace(chr(10), '') for q in docx.Document(sys.argv[1]).paragraphs))\n";
  std::istringstream expected(DocxTest_RunPythonIn(dir, script, docx));
  std::vector<std::string> texts;
  for (std::string line; std::getline(expected, line);) texts.push_back(line);
  // 90 filler paragraphs, the one with the break, the one with a page break before it and the
  // closing one.
  ASSERT_EQ(texts.size(), 93u);
  const std::string json = RoadJsonPath(docx, ".json");
  // The JSON is written and imported here as well because LoadThroughHost drops blocks other than
  // paragraphs, and the break's block is what this test looks for.
  ASSERT_EQ(DocxTest_WriteDocCore(docx, json), VK_SUCCESS) << V_FileHostLastError();
  RoadHandle doc, section;
  ASSERT_EQ(V_DCE_ImportJSON(json.c_str(), doc.out()), VK_SUCCESS);
  V_DCE_GetSection(doc.h, 0, section.out());
  std::vector<uint32_t> kinds;
  for (const RoadHandle& block : DocxTest_CoreMembers(section.h, "content")) {
    uint32_t type = 99;
    V_DC_GetUINT32(block.h, "blockType", &type);
    kinds.push_back(type);
  }
  int status = 0;
  // Writes the same JSON path again and removes it afterwards; the block types were already
  // collected above.
  const std::vector<RoadParagraph> paragraphs = LoadThroughHost(docx, &status);
  ASSERT_EQ(status, VK_SUCCESS);
  ASSERT_EQ(paragraphs.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    // The manual break inside the paragraph may come through as a line end.
    std::string text = paragraphs[i].text;
    // The script removed line ends from its texts, so ours must lose them too before the
    // comparison.
    text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
    std::string theirs = texts[i];
    EXPECT_EQ(text, theirs) << i;
  }
  // One block beyond the paragraphs, after the paragraph with the break.
  ASSERT_EQ(kinds.size(), texts.size() + 1);
  // Blocks 0 to 89 are the filler and 90 holds the break, so the break's own block is 91, ahead of
  // "kept apart" and "closing words".
  EXPECT_NE(kinds[91], 0u);
  // With 94 blocks and 93 of type 0, no other block can be a break: neither the overflowing pages
  // nor the page break before "kept apart" added one.
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 0u), static_cast<long>(texts.size()));
  std::remove(json.c_str());
}

// Line ends inside text elements are blanks in the core as on the page: a
// lone carriage return too; text without preserved space loses the line
// ends at its edges with its blanks; math text and DrawingML text alike.
TEST(DocxDocCoreRoad, LineEndsInsideTextsAreBlanks) {
  using namespace docx_doccore_road_test;
  const DocxTestScratch scratch("docx_road_line_ends");
  const std::string dir = scratch.path();
  const std::string docx = dir + "/line_ends.docx";
  // Writes placeholder paragraphs P0 to P4, then swaps their XML inside the zip. Carriage returns
  // are written as &#13; because XML parsing turns a literal one into a line feed, while the
  // reference survives. The namespaces are added only when absent, since a repeated attribute
  // would make the XML ill-formed.
  const std::string script =
      "import docx, sys, zipfile\n"
      "d = docx.Document()\n"
      "for i in range(5): d.add_paragraph('P%d' % i)\n"
      "d.save(sys.argv[1] + '.in')\n"
      "src = zipfile.ZipFile(sys.argv[1] + '.in'); out = zipfile.ZipFile(sys.argv[1], 'w')\n"
      "for item in src.infolist():\n"
      "    data = src.read(item.filename)\n"
      "    if item.filename == 'word/document.xml':\n"
      "        s = data.decode()\n"
      "        s = s.replace('<w:t>P0</w:t>', '<w:t xml:space=\"preserve\">a&#13;b&#13;&#10;c</w:t>')\n"
      "        s = s.replace('<w:t>P1</w:t>', '<w:t>\\nNoPreserve two\\n</w:t>')\n"
      "        s = s.replace('<w:t>P2</w:t>', '<w:t>&#13;lead&#13; x</w:t>')\n"
      "        s = s.replace('<w:r><w:t>P3</w:t></w:r>', '<m:oMath><m:r><m:t>x\\ny</m:t></m:r></m:oMath>')\n"
      "        s = s.replace('<w:r><w:t>P4</w:t></w:r>', '<a:r><a:t>box\\ntext</a:t></a:r>')\n"
      "        if 'xmlns:a=' not in s:\n"
      "            s = s.replace('<w:document ', '<w:document xmlns:a=\"http://schemas.openxmlformats.org/"
      "drawingml/2006/main\" ', 1)\n"
      "        if 'xmlns:m=' not in s:\n"
      "            s = s.replace('<w:document ', '<w:document xmlns:m=\"http://schemas.openxmlformats.org/"
      "officeDocument/2006/math\" ', 1)\n"
      "        data = s.encode()\n"
      "    out.writestr(item, data)\n"
      "out.close()\n";
  DocxTest_RunPythonIn(dir, script, docx);
  int status = 0;
  const std::vector<RoadParagraph> paragraphs = LoadThroughHost(docx, &status);
  ASSERT_EQ(status, VK_SUCCESS);
  ASSERT_EQ(paragraphs.size(), 5u);
  // Each line-end character gives its own blank, so the carriage return and line feed pair before
  // c leaves two.
  EXPECT_EQ(paragraphs[0].text, "a b  c");
  EXPECT_EQ(paragraphs[1].text, "NoPreserve two");
  // The leading carriage return is trimmed as an edge, but the one after "lead" is inside the text
  // and stays as a blank beside the real one.
  EXPECT_EQ(paragraphs[2].text, "lead  x");
  EXPECT_EQ(paragraphs[3].text, "x y");
  EXPECT_EQ(paragraphs[4].text, "box text");
}

TEST(DocxDocCoreRoad, OwnXmlThroughTheWholeRoad) {
  using namespace docx_doccore_road_test;
  // Taken before the load and compared at the end: the returned paragraphs hold plain copies, so
  // every core handle opened on the way must have been released by then.
  const int64_t before = V_ResourceCount(0);
  int status = 0;
  // Our own XML through the whole road: every construct, no failure.
  const std::vector<RoadParagraph> own = LoadThroughHost(DocxTest_BodyFixtureDir() + "/own_body.docx", &status);
  EXPECT_EQ(status, VK_SUCCESS);
  ASSERT_GE(own.size(), 8u);
  EXPECT_EQ(own[0].text, "one letter:x kept ");
  EXPECT_EQ(own[1].text, "trimmed\tafter tab");
  EXPECT_EQ(V_ResourceCount(0), before);
}

TEST(DocxDocCoreRoad, ALaterSectionShiftsIndentsAndStopsByItsMargin) {
  using namespace docx_doccore_road_test;
  int status = 0;
  const std::vector<RoadParagraph> paragraphs =
      LoadThroughHost(DocxTest_BodyFixtureDir() + "/two_sections.docx", &status);
  ASSERT_EQ(status, VK_SUCCESS) << V_FileHostLastError();
  std::vector<const RoadParagraph*> texts;
  // Paragraphs without text are left out so that the two with text can be indexed directly. The
  // pointers refer into paragraphs, which must not change while they are used.
  for (const RoadParagraph& p : paragraphs)
    if (!p.text.empty()) texts.push_back(&p);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0]->text, "first section");
  EXPECT_NEAR(texts[0]->left, 0.5, 0.01);
  // The document core has one section: the second's wider margin moves its text.
  EXPECT_NEAR(texts[1]->left, 0.75, 0.01);
  ASSERT_EQ(texts[1]->stops.size(), 1u);
  EXPECT_NEAR(texts[1]->stops[0], 2.25, 0.01);
}

TEST(DocxDocCoreRoad, ConcurrentRequestsForOneFileAgree) {
  using namespace docx_doccore_road_test;
  const std::string docx = DocxTest_BodyFixtureDir() + "/pydocx_body.docx";
  VkFileHostDocument* document = nullptr;
  // One open document is shared by all four threads, so the requests meet on the same handle; it
  // is closed after the threaded block.
  ASSERT_EQ(V_FileHostOpenA(docx.c_str(), nullptr, nullptr, &document), VK_SUCCESS);
  constexpr int kThreads = 4;
  // Both vectors get their full size before the threads start, and each thread writes only its own
  // element, so no lock is needed.
  std::vector<std::string> outputs(kThreads);
  std::vector<int> statuses(kThreads, 0);
  DocxTest_OnThreads(kThreads, [&](int t) {
    // The thread number gives each request its own file. The string must outlive the load call,
    // because the output record holds only a pointer to its characters.
    const std::string json = RoadJsonPath(docx, ".thread" + std::to_string(t) + ".json");
    DocCoreOutputRecord output = {};
    output.uStructSize = sizeof output;
    output.OutputFile = json.c_str();
    statuses[t] = V_FileHostLoadDocCore(document, &output);
    std::ifstream in(json, std::ios::binary);
    outputs[t].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::remove(json.c_str());
  });
  V_FileHostClose(document);
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(statuses[t], VK_SUCCESS) << t;
    // Without this check, four empty outputs would pass as equal.
    EXPECT_FALSE(outputs[t].empty()) << t;
    EXPECT_EQ(outputs[t], outputs[0]) << t;
  }
}
