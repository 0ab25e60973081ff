// Lines of LibreOffice's DOC of a flat ODT (make_doc_line_fixtures.py):
// every body paragraph laid out at the section's text width, without pages
// (a floating picture's area cut out of the lines beside it),
// against the lines of LibreOffice's PDF of the same DOC. Paragraphs start
// with a marker word "Pnn"; at least 95 % of the paragraphs must have the
// PDF's line count and at least 95 % of the lines its first word.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "DocStoryFixture.h"

namespace {

bool Separator(uint16_t ch) { return ch <= 0x20; }

// The words of a line from first to last: runs between spaces, tabs and
// control characters.
std::vector<std::string> LineWords(const DocStory& story, int32_t first, int32_t last) {
  std::vector<std::string> words;
  std::vector<uint16_t> word;
  for (int32_t i = first; i <= last + 1; ++i) {
    const bool end = i > last || Separator(story.chars[i].ch) || story.chars[i].kind == kDocCharHidden;
    if (!end) {
      word.push_back(story.chars[i].ch);
      continue;
    }
    if (!word.empty()) words.push_back(DocTest_Utf8(word.data(), word.size()));
    word.clear();
  }
  return words;
}

// The PDF splits CJK text and joins leaders with the words beside them: a
// word agrees when either is a prefix of the other.
bool SameWord(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return a == b;
  return a.compare(0, b.size(), b) == 0 || b.compare(0, a.size(), a) == 0;
}

TEST(DocLinesLibreOffice, LineCountsAndFirstWordsMatchThePdf) {
  const std::string root = doc_fixtures::PropScriptFolder("make_doc_line_fixtures.py", "vk-doc-lines");
  if (root.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  std::map<std::string, std::vector<std::string>> expected;
  std::vector<std::string> order;
  {
    std::ifstream in(root + "/lines.txt");
    for (std::string line; std::getline(in, line);) {
      const size_t tab = line.find('\t');
      if (tab == std::string::npos) continue;
      const std::string marker = line.substr(0, tab);
      if (!expected.count(marker)) order.push_back(marker);
      expected[marker].push_back(line.substr(tab + 1));
    }
  }
  ASSERT_GE(order.size(), 12u);

  doc_fixtures::StoryFixture doc(root, true);
  ASSERT_TRUE(doc.Open());
  DocLayout& layout = doc.layout;
  DocReader& reader = doc.reader;
  ASSERT_GE(layout.sectionCount, 1);
  DocStory& story = layout.stories[kDocStoryMain];
  story.charCount = reader.fib.rgLw[kFibCcpText];
  DocTextCursor cursor{};
  ASSERT_EQ(CpsProp_ReadParagraphs(&reader, &story, &cursor, 1, layout.sections), 1);
  ASSERT_EQ(CpsProp_ParseFieldCodes(&story, 0, story.charCount, nullptr), 1);
  const DocSection& section = layout.sections[0];

  int paragraphs = 0, sameCount = 0, lines = 0, sameFirst = 0;
  std::string report;
  double y = 0;  // the lines' tops, for the floating picture's area
  for (int32_t i = 0; i < story.charCount;) {
    const int32_t p = story.chars[i].paragraph;
    int32_t end = i;
    while (end < story.charCount && story.chars[end].paragraph == p) ++end;
    const DocParaRecord& para = story.paras[p >= 0 && p < story.paraCount ? p : 0];
    std::vector<std::vector<std::string>> ours;
    for (int32_t at = i, firstLine = 1; at < end; firstLine = 0) {
      DocLineRequest q;
      q.start = at;
      q.paragraphLimit = end;
      q.paragraph = p;
      q.available = (section.columnWidths[0] - para.leftIndent - para.rightIndent) / kDocTwipsPerFineUnit;
      q.firstLine = firstLine;
      q.section = &section;
      q.top = y;
      q.paginating = 1;  // wrapped shapes cut their areas out of the lines
      double h[2];
      const int32_t last = CpsProp_BuildLine(&reader, &story, &q, h);
      ASSERT_GE(last, at);
      y += h[0];
      ours.push_back(LineWords(story, at, last));
      at = last + 1;
    }
    i = end;
    if (ours.empty() || ours[0].empty() || !expected.count(ours[0][0])) continue;
    const std::string marker = ours[0][0];
    ours[0].erase(ours[0].begin());
    // A line holding only the paragraph's end mark is no line of the PDF's.
    while (ours.size() > 1 && ours.back().empty()) ours.pop_back();
    const std::vector<std::string>& theirs = expected[marker];
    ++paragraphs;
    if (ours.size() == theirs.size()) ++sameCount;
    else report += marker + ": " + std::to_string(ours.size()) + " lines, PDF " + std::to_string(theirs.size()) + "\n";
    for (size_t k = 0; k < theirs.size(); ++k) {
      ++lines;
      const std::string first = k < ours.size() && !ours[k].empty() ? ours[k][0] : "";
      if (k < ours.size() && SameWord(first, theirs[k])) ++sameFirst;
      else report += marker + " line " + std::to_string(k + 1) + ": '" + first + "', PDF '" + theirs[k] + "'\n";
    }
  }
  CpsProp_FreeExclusions(&reader);
  EXPECT_EQ(paragraphs, static_cast<int>(order.size())) << report;
  EXPECT_GE(sameCount, 0.95 * paragraphs) << report;
  EXPECT_GE(sameFirst, 0.95 * lines) << report;
  std::printf("lines against LibreOffice: %d of %d paragraphs, %d of %d first words\n%s", sameCount, paragraphs,
              sameFirst, lines, report.c_str());

}

// First, even and default headers of different heights: the body's top on
// each page (the header distance plus the measured header, at least the top
// margin) is where LibreOffice's PDF puts the page's first body line.
TEST(DocHeadersLibreOffice, MeasuredHeadersGiveTheBodysTop) {
  const std::string root = doc_fixtures::PropScriptFolder("make_doc_header_fixtures.py", "vk-doc-headers");
  if (root.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  std::vector<double> tops;
  {
    std::ifstream in(root + "/tops.txt");
    for (double v; in >> v;) tops.push_back(v * kDocLayoutDpi / 72.0);
  }
  ASSERT_EQ(tops.size(), 3u);
  doc_fixtures::StoryFixture doc(root, true);
  ASSERT_TRUE(doc.Open());
  DocLayout& layout = doc.layout;
  DocReader& reader = doc.reader;
  ASSERT_GE(layout.sectionCount, 1);
  const int32_t* lw = reader.fib.rgLw;
  const int32_t lengths[3] = {lw[kFibCcpText], lw[kFibCcpFtn], lw[kFibCcpHdd]};
  DocTextCursor cursor{};
  int64_t cp = 0;
  for (int k = 0; k < 3; ++k) {
    if (lengths[k] <= 0) continue;
    DocStory& story = layout.stories[k];
    story.charCount = lengths[k];
    story.firstCp = static_cast<int32_t>(cp);
    story.kind = k;
    ASSERT_EQ(CpsProp_ReadParagraphs(&reader, &story, &cursor, k == 0 ? 1 : 0, layout.sections), 1);
    cp += lengths[k];
  }
  DocStory& headers = layout.stories[kDocStoryHeaderSeparators];
  ASSERT_GE(reader.headerCpCount, 12);
  const DocSection& section = layout.sections[0];
  // The section's stories in the table: even, default and first header at 6, 7 and 10.
  const int32_t slots[3] = {10, 6, 7};  // pages 1 (first), 2 (even), 3 (default)
  for (int page = 0; page < 3; ++page) {
    const int32_t first = reader.headerCps[slots[page]], limit = reader.headerCps[slots[page] + 1];
    ASSERT_GT(limit, first);
    ASSERT_LE(limit, headers.charCount);
    // The header alone: its characters, with the story's paragraphs and runs.
    DocStory view = headers;
    view.chars = headers.chars + first;
    view.charCount = limit - first;
    // The header story's last paragraph mark ends each header; it takes no line of its own.
    DocMarginalStory measured{};
    ASSERT_EQ(CpsProp_MeasureMarginalStory(&reader, &section, &measured, &view, 1), 1);
    const double top =
        std::max(section.headerDistance / kDocTwipsPerPixel + measured.height, section.topMargin / kDocTwipsPerPixel);
    std::printf("page %d: header %.2f px, body top %.2f px, LibreOffice %.2f px\n", page + 1, measured.height, top,
                tops[page]);
    EXPECT_NEAR(top, tops[page], 2.0) << "page " << page + 1;
  }
}

}  // namespace
