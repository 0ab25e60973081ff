// Pages of two and three columns (gutters of 0.15 to 0.5 inch, ragged and
// justified lines, a title across the columns, a figure, 150 to 300 dpi,
// skewed by 2 degrees) recognised through the page API and saved as text,
// DOCX and PDF: no saved line holds words of two columns, and the columns'
// CER stays near that of one-column pages of the same face and size.
// The pages are drawn by the test-page tool, which also scores them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "OcrTestEngine.h"
#include "OcrTestPage.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkocr.h"

namespace {

struct ColumnPage {
  const char* name;
  const char* design;
  int32_t dpi;
  int seed;
  bool allFormats;  // also saved as DOCX and PDF
};

// Half-letter pages keep the test quick; each multi-column page has a
// one-column page of the same face, size and resolution beside it.
#define VK_PAGE "\"kind\":\"prose\",\"font\":\"dejavu-serif\",\"size_pt\":10,\"page_in\":[8.5,5.5]"
const ColumnPage kColumnPages[] = {
    {"two columns, title and figure", "{" VK_PAGE ",\"dpi\":300,\"columns\":2,\"gutter_in\":0.3,\"title\":true,\"figure\":true}",
     300, 34, true},
    {"three justified columns, narrow gutter", "{" VK_PAGE ",\"dpi\":300,\"columns\":3,\"gutter_in\":0.15,\"justify\":true,\"title\":true}",
     300, 32, false},
    {"two columns skewed 2 degrees", "{" VK_PAGE ",\"dpi\":200,\"columns\":2,\"gutter_in\":0.3,\"skew_deg\":2}", 200, 31, false},
    {"two justified columns, wide gutter, figure", "{" VK_PAGE ",\"dpi\":150,\"columns\":2,\"gutter_in\":0.5,\"justify\":true,\"figure\":true}",
     150, 33, false},
};
const ColumnPage kOneColumnPages[] = {
    {"one column 300 dpi", "{" VK_PAGE ",\"dpi\":300}", 300, 35, false},
    {"one column 200 dpi skewed", "{" VK_PAGE ",\"dpi\":200,\"skew_deg\":2}", 200, 38, false},
    {"one column 150 dpi", "{" VK_PAGE ",\"dpi\":150}", 150, 37, false},
};
#undef VK_PAGE

std::string ColumnPagesToolDir() { return std::string(VK_OCR_TESTS_DIR) + "/../../../tools/ocrtruth"; }

// The page drawn by the tool into base.png and base.json, loaded as stored
// at the page's resolution; false with the reason in *log.
bool DrawPage(const ColumnPage& p, const std::string& base, BITMAPHANDLE* bitmap, std::string* log) {
  int code = 0;
  *log = DrawTruthPage("--seed " + std::to_string(p.seed) + " --design '" + p.design + "'", base, &code);
  memset(bitmap, 0, sizeof(*bitmap));
  if (code != 0 || V_LoadBitmapA((base + ".png").c_str(), bitmap, sizeof(*bitmap), 0, VK_ORDER_BGR, nullptr,
                                 nullptr) != 1)
    return false;
  bitmap->XResolution = bitmap->YResolution = p.dpi;
  return true;
}

// A number of the scorer's JSON: "key": value.
double Figure(const std::string& json, const std::string& key) {
  const size_t at = json.find("\"" + key + "\"");
  if (at == std::string::npos) return -1;
  return atof(json.c_str() + json.find(':', at) + 1);
}

struct Scored {
  double chars = 0, errors = 0, joins = 0;
};

class ColumnPages : public ::testing::Test, protected OcrPageSession {
 protected:
  void SetUp() override { OpenSession("columnpages"); }
  // COLUMN_PAGES_KEEP=1 keeps the pages and what was saved for a look.
  void TearDown() override { CloseSession("COLUMN_PAGES_KEEP"); }

  // Draws, recognises and saves one page; the base path of its files.
  std::string Read(const ColumnPage& p) {
    const std::string base = folder_ + "/page-" + std::to_string(p.seed);
    BITMAPHANDLE bitmap;
    std::string log;
    EXPECT_TRUE(DrawPage(p, base, &bitmap, &log)) << log;
    VKOCRDOCUMENT document = RecognisedDocument(&bitmap);
    if (!document) return base;
    EXPECT_EQ(V_OcrDocument_SaveA(document, (base + ".txt").c_str(), 5, nullptr, nullptr), 1);
    if (p.allFormats) {
      EXPECT_EQ(V_OcrDocument_SaveA(document, (base + ".docx").c_str(), 8, nullptr, nullptr), 1);
      EXPECT_EQ(V_OcrDocument_SaveA(document, (base + ".pdf").c_str(), 1, nullptr, nullptr), 1);
    }
    V_OcrDocument_Destroy(document);
    return base;
  }

  // The scorer's figures for texts of the pages (the page's base path and
  // a text), in one run of its scoring module.
  std::vector<Scored> Score(const std::vector<std::pair<std::string, std::string>>& texts) {
    std::string command =
        "/usr/bin/python3 -c 'import json, sys; sys.path.insert(0, sys.argv[1]); from ocrtruth import score; "
        "a = sys.argv[2:]; "
        "[print(json.dumps(score.score_page(json.load(open(a[i], encoding=\"utf-8\")), "
        "open(a[i + 1], encoding=\"utf-8\").read()))) for i in range(0, len(a), 2)]' " +
        ColumnPagesToolDir();
    for (const auto& t : texts) command += " " + t.first + ".json " + t.second;
    int code = 0;
    const std::string out = RunCommand(command, &code);
    EXPECT_EQ(code, 0) << out;
    std::vector<Scored> scores;
    size_t from = 0;
    for (const auto& t : texts) {
      const size_t end = out.find('\n', from);
      const std::string json = out.substr(from, end == std::string::npos ? std::string::npos : end - from);
      from = end == std::string::npos ? out.size() : end + 1;
      Scored s;
      s.chars = Figure(json, "chars");
      s.errors = Figure(json, "char_errors");
      s.joins = Figure(json, "gutter_joins");
      printf("%s: CER %.2f%%, %g lines joined across a gutter\n", t.second.c_str(), 100 * s.errors / s.chars,
             s.joins < 0 ? 0 : s.joins);
      scores.push_back(s);
    }
    return scores;
  }

  // Plain text of a saved DOCX (python-docx) or PDF (pdftotext, in the
  // order the text was written, so the reading order is ours).
  std::string TextOf(const std::string& base, const std::string& format) {
    const std::string out = base + "." + format + ".txt";
    int code = 0;
    std::string log;
    if (format == "docx")
      log = RunCommand("/usr/bin/python3 -c \"import docx,sys; d=docx.Document(sys.argv[1]); "
                       "open(sys.argv[2],'w').write(chr(10).join(p.text for p in d.paragraphs))\" " +
                           base + ".docx " + out,
                       &code);
    else
      log = RunCommand("pdftotext -raw -enc UTF-8 " + base + ".pdf " + out, &code);
    EXPECT_EQ(code, 0) << log;
    return out;
  }

};

TEST_F(ColumnPages, ColumnsAreReadInOrderAndNeverJoined) {
  // Every page read and saved first, then all texts scored at once.
  struct Judged {
    const ColumnPage* page;
    const char* format;  // nullptr: the saved text
    bool column;
  };
  std::vector<Judged> judged;
  std::vector<std::pair<std::string, std::string>> texts;
  for (const ColumnPage& p : kColumnPages) {
    SCOPED_TRACE(p.name);
    const std::string base = Read(p);
    judged.push_back({&p, nullptr, true});
    texts.emplace_back(base, base + ".txt");
    if (!p.allFormats) continue;
    for (const char* format : {"docx", "pdf"}) {
      judged.push_back({&p, format, true});
      texts.emplace_back(base, TextOf(base, format));
    }
  }
  for (const ColumnPage& p : kOneColumnPages) {
    SCOPED_TRACE(p.name);
    const std::string base = Read(p);
    judged.push_back({&p, nullptr, false});
    texts.emplace_back(base, base + ".txt");
  }
  const std::vector<Scored> scores = Score(texts);
  ASSERT_EQ(scores.size(), judged.size());
  Scored columns, single;
  for (size_t i = 0; i < judged.size(); ++i) {
    const ColumnPage& p = *judged[i].page;
    SCOPED_TRACE(p.name);
    const Scored& s = scores[i];
    if (!judged[i].column) {
      single.chars += s.chars;
      single.errors += s.errors;
    } else if (judged[i].format) {
      EXPECT_EQ(s.joins, 0) << judged[i].format;
      EXPECT_LT(s.errors / s.chars, 0.03) << judged[i].format;
    } else {
      EXPECT_EQ(s.joins, 0) << p.name;
      // One page reads well on its own too (the reading order gone wrong
      // costs tens of percent).
      EXPECT_LT(s.errors / s.chars, 0.03) << p.name;
      columns.chars += s.chars;
      columns.errors += s.errors;
    }
  }
  ASSERT_GT(columns.chars, 0);
  ASSERT_GT(single.chars, 0);
  // Pooled over the pages: within half a point of the one-column pages.
  EXPECT_LE(columns.errors / columns.chars, single.errors / single.chars + 0.005)
      << "columns " << columns.errors / columns.chars << ", one column " << single.errors / single.chars;
}

}  // namespace
