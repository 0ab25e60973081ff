// Tables of the DOCX layout: the format readers, styles, borders and grid
// routines on XML of the test's own, and pages of python-docx fixtures
// against LibreOffice's PDF of them (ruling lines, words, shading, page
// starts).
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../../Shared/tests/RecordingEngine.h"
#include "DocxLayout.h"
#include "DocxSdtBlock.h"
#include "DocxStructs.h"
#include "DocxTableLayout.h"
#include "DocxTestSupport.h"
#include "DrawBorderSide.h"
#include "DocxPageRender.h"
#include "DocxPageRenders.h"
#include "GraphicsTable.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkdoccore.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkstatus.h"
#include "VkInkCompare.h"
#include "VkScratch.h"

namespace docx_table_test {

const std::string& TableFixtureDir() {
  static const std::string dir = DocxTest_MakeScriptFixtures("docx_table_fixtures", "make_docx_table_fixtures.py");
  return dir;
}

// A document record for the readers: resolution 150, nothing else.
struct TableReaderDocument {
  DocxDocument* d = DocxDocument::New();
  TableReaderDocument() {
    d->resolution = 150;
    d->MakePropertyRecords();
  }
  ~TableReaderDocument() { DocxDocument::Delete(__LINE__, __FILE__, d); }
  TableReaderDocument(const TableReaderDocument&) = delete;
  TableReaderDocument& operator=(const TableReaderDocument&) = delete;
};

// The first child of the root element of a snippet (namespace prefix w:).
struct TableSnippet {
  pugi::xml_document xml;
  explicit TableSnippet(const std::string& body) { xml.load_string(("<r>" + body + "</r>").c_str()); }
  // The first element of the snippet, as the readers take a list of children.
  DocxNode First() const { return xml.first_child().first_child().internal_object(); }
  DocxNode Element() const { return xml.first_child().first_child().internal_object(); }
};

// A table layout of one row of one cell, for the cell routines.
struct OneCellTable {
  DocxTableLayout layout{};
  DocxTableRowLayout row{};
  DocxTableCellLayout cell{};
  DocxTableFormat format;
  explicit OneCellTable(double rowHeight) {
    row.cells = &cell;
    row.cellCount = 1;
    row.height = rowHeight;
    layout.rows = &row;
    layout.rowCount = 1;
    DocxTableProps_Init(&format);
  }
  OneCellTable(const OneCellTable&) = delete;
  OneCellTable& operator=(const OneCellTable&) = delete;
};

using RgbPage = DocxTestRgbPage;

// A horizontal or vertical line: runs of dark pixels longer than 20 px on
// neighbouring rows (columns), at most `thickest` px thick (fills are not
// lines).
struct Rule {
  bool horizontal;
  double position;
  int32_t start, end;
};

std::vector<Rule> RulesOf(const RgbPage& page, int32_t thickest = 6) {
  std::vector<Rule> rules;
  // Dark pixels once, through raw pointers: this code runs unoptimised.
  std::vector<uint8_t> darkness(static_cast<size_t>(page.width) * page.height);
  {
    const uint8_t* p = page.rgb.data();
    uint8_t* d = darkness.data();
    for (size_t n = darkness.size(); n > 0; --n, p += 3) *d++ = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2] < 170;
  }
  for (int pass = 0; pass < 2; ++pass) {
    const bool horizontal = pass == 0;
    const int32_t lines = horizontal ? page.height : page.width, length = horizontal ? page.width : page.height;
    struct Open {
      int32_t start, end, first, last;
    };
    std::vector<Open> open, next;
    auto close = [&](const Open& o) {
      if (o.last - o.first + 1 <= thickest) rules.push_back({horizontal, (o.first + o.last) * 0.5, o.start, o.end});
    };
    for (int32_t l = 0; l <= lines; ++l) {
      next.clear();
      std::vector<std::pair<int32_t, int32_t>> runs;
      if (l < lines) {
        // Pixel i of line l: a row read along, or a column read down.
        const uint8_t* line = darkness.data() + (horizontal ? static_cast<size_t>(l) * page.width : l);
        const size_t step = horizontal ? 1 : page.width;
        for (int32_t i = 0; i < length;) {
          if (!line[i * step]) {
            ++i;
            continue;
          }
          int32_t j = i;
          while (j < length && line[j * step]) ++j;
          if (j - i > 20) runs.push_back({i, j - 1});
          i = j;
        }
      }
      std::vector<bool> used(open.size(), false);
      for (const auto& run : runs) {
        bool joined = false;
        for (size_t k = 0; k < open.size() && !joined; ++k)
          if (!used[k] && std::abs(open[k].start - run.first) <= 3 && std::abs(open[k].end - run.second) <= 3) {
            used[k] = true;
            joined = true;
            next.push_back({std::min(open[k].start, run.first), std::max(open[k].end, run.second), open[k].first, l});
          }
        if (!joined) next.push_back({run.first, run.second, l, l});
      }
      for (size_t k = 0; k < open.size(); ++k)
        if (!used[k]) close(open[k]);
      open.swap(next);
    }
  }
  // Pieces of one line that a crossing line lightens (a gap of up to 3 px) join.
  std::sort(rules.begin(), rules.end(), [](const Rule& a, const Rule& b) {
    return a.horizontal != b.horizontal ? a.horizontal : a.position != b.position ? a.position < b.position
                                                                                  : a.start < b.start;
  });
  std::vector<Rule> joined;
  for (const Rule& r : rules) {
    if (!joined.empty() && joined.back().horizontal == r.horizontal &&
        std::fabs(joined.back().position - r.position) <= 0.5 && r.start - joined.back().end <= 4) {
      joined.back().end = std::max(joined.back().end, r.end);
      continue;
    }
    joined.push_back(r);
  }
  return joined;
}

// Two rules within 2 px across and 3 px at both ends.
bool SameRule(const Rule& r, const Rule& s) {
  return s.horizontal == r.horizontal && std::fabs(s.position - r.position) <= 2 && std::abs(s.start - r.start) <= 3 &&
         std::abs(s.end - r.end) <= 3;
}

bool HasRule(const std::vector<Rule>& rules, const Rule& r) {
  return std::any_of(rules.begin(), rules.end(), [&r](const Rule& s) { return SameRule(r, s); });
}

// Rules of `a` that no rule of `b` matches.
std::vector<Rule> Unmatched(const std::vector<Rule>& a, const std::vector<Rule>& b) {
  std::vector<Rule> out;
  for (const Rule& r : a)
    if (!HasRule(b, r)) out.push_back(r);
  return out;
}

// Rules written as Matched prints them: "h@790[176,1076] v@476[709,790]".
std::vector<Rule> ParseRules(const std::string& text) {
  std::vector<Rule> rules;
  std::istringstream in(text);
  for (std::string item; in >> item;) {
    char kind = 0;
    Rule r{};
    if (std::sscanf(item.c_str(), "%c@%lf[%d,%d]", &kind, &r.position, &r.start, &r.end) != 4) continue;
    r.horizontal = kind == 'h';
    rules.push_back(r);
  }
  return rules;
}

// Rules of `a` with a rule of `b` within 2 px across and 3 px at both ends.
int32_t Matched(const std::vector<Rule>& a, const std::vector<Rule>& b, std::string* missing) {
  int32_t matched = 0;
  for (const Rule& r : a) {
    const bool found = HasRule(b, r);
    if (found) {
      ++matched;
    } else if (missing && missing->size() < 400) {
      char text[96];
      std::snprintf(text, sizeof text, " %c@%.1f[%d,%d]", r.horizontal ? 'h' : 'v', r.position, r.start, r.end);
      *missing += text;
    }
  }
  return matched;
}

struct Word {
  double x0, y0, x1, y1;
  std::string text;
};

std::map<int32_t, std::vector<Word>> ReadWords(const std::string& path) {
  std::map<int32_t, std::vector<Word>> pages;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    int32_t page = 0;
    Word w;
    fields >> page >> w.x0 >> w.y0 >> w.x1 >> w.y1;
    std::getline(fields >> std::ws, w.text);
    if (!w.text.empty()) pages[page].push_back(w);
  }
  return pages;
}

// Words our page draws, from the recorded text calls ("text '...' at x,y").
std::vector<Word> DrawnWords(const RecordingEngine& engine) {
  std::vector<Word> words;
  bool openHyphen = false;  // the last call ended on a hyphen, inside a word
  for (const std::string& call : engine.calls) {
    if (call.compare(0, 6, "text '") != 0) continue;
    const size_t close = call.rfind("' ");
    if (close == std::string::npos || close < 6) continue;
    const std::string text = call.substr(6, close - 6);
    double x = 0, y = 0;
    const char* at = std::strstr(call.c_str() + close, " at ");
    const char* in = std::strstr(call.c_str() + close, " in ");
    if (at) std::sscanf(at + 4, "%lf,%lf", &x, &y);
    else if (in) std::sscanf(in + 4, "%lf,%lf", &x, &y);
    // A word broken after its hyphen comes in two calls on one line, which
    // pdftotext reads as one word.
    bool joins = openHyphen && !text.empty() && text[0] != ' ' && std::fabs(words.back().y0 - y) < 1 &&
                 x > words.back().x0;
    std::istringstream split(text);
    for (std::string w; split >> w; joins = false) {
      if (joins) words.back().text += w;
      else words.push_back({x, y, x, y, w});
    }
    openHyphen = !text.empty() && text.back() == '-' && !words.empty();
  }
  return words;
}

// The word that starts the page: the topmost line (5 px bands), then the leftmost.
Word TopLeft(const std::vector<Word>& words) {
  Word best = words.empty() ? Word{} : words[0];
  for (const Word& w : words)
    if (std::floor(w.y0 / 5) < std::floor(best.y0 / 5) ||
        (std::floor(w.y0 / 5) == std::floor(best.y0 / 5) && w.x0 < best.x0))
      best = w;
  return best;
}

double WordF1(const std::vector<Word>& ours, const std::vector<Word>& theirs) {
  std::map<std::string, int> counts;
  for (const Word& w : theirs) ++counts[w.text];
  int common = 0;
  for (const Word& w : ours)
    if (counts[w.text] > 0) --counts[w.text], ++common;
  if (ours.empty() && theirs.empty()) return 1;
  if (ours.empty() || theirs.empty()) return 0;
  const double p = static_cast<double>(common) / ours.size(), r = static_cast<double>(common) / theirs.size();
  return p + r > 0 ? 2 * p * r / (p + r) : 0;
}

// Our words whose nearest LibreOffice word of the same text starts within
// 3 px across and down.
// As BoxesWithin3, with a vertical allowance that grows down the page by
// `perPixel`: LibreOffice truncates proportional line heights to whole twips
// (1.15 x 253 twips gives 290, not 290.95), so its lines creep up about 0.34%
// against the exact multiple.
int32_t BoxesWithin3AndDrift(const std::vector<Word>& ours, const std::vector<Word>& theirs, double top,
                             double perPixel) {
  int32_t near = 0;
  for (const Word& w : ours) {
    bool found = false;
    for (const Word& t : theirs)
      if (t.text == w.text && std::fabs(t.x0 - w.x0) <= 3 &&
          std::fabs(t.y0 - w.y0) <= 3 + perPixel * std::max(0.0, t.y0 - top))
        found = true;
    near += found;
  }
  return near;
}

int32_t BoxesWithin3(const std::vector<Word>& ours, const std::vector<Word>& theirs) {
  int32_t near = 0;
  for (const Word& w : ours) {
    double best = 1e9;
    for (const Word& t : theirs)
      if (t.text == w.text) best = std::min(best, std::max(std::fabs(t.x0 - w.x0), std::fabs(t.y0 - w.y0)));
    if (best <= 3) ++near;
  }
  return near;
}

struct LoadedDocx {
  DocxLoadContext* context = DocxLoadContext::New();
  VKRHANDLE file = -1;
  RenderSettings settings{};
  int status = 0;
  explicit LoadedDocx(const std::string& path) {
    file = V_RedirectedOpenA(path.c_str(), 0, 256);
    settings.uStructSize = sizeof settings;
    status = DocxDocument_Load(file, context, &settings, nullptr, nullptr, nullptr);
  }
  ~LoadedDocx() {
    if (file != -1) V_RedirectedClose(file);
    DocxLoadContext::Release(context);
  }
  LoadedDocx(const LoadedDocx&) = delete;
  LoadedDocx& operator=(const LoadedDocx&) = delete;
  int Render(int32_t page, RgbPage* out) {
    BITMAPHANDLE bitmap;
    std::memset(&bitmap, 0, sizeof bitmap);
    FilterLoadRecord load{};
    const int s = DocxRenderPage(file, &load, &bitmap, page, context, &settings);
    if (s == VK_SUCCESS) *out = DocxTest_RgbOf(bitmap);
    V_FreeBitmap(&bitmap);
    return s;
  }
  // The page drawn through a recording engine over a bitmap of its size.
  int Record(int32_t page, int32_t width, int32_t height, std::vector<Word>* words) {
    BITMAPHANDLE bitmap;
    std::memset(&bitmap, 0, sizeof bitmap);
    int s = V_CreateBitmap(&bitmap, sizeof bitmap, VK_MEMORY_CONVENTIONAL, width, height, 24, VK_ORDER_BGR, nullptr, 1,
                           nullptr, 0);
    if (s != VK_SUCCESS) return s;
    vkdrw::Engine* real = nullptr;
    s = V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &real, &bitmap);
    if (s != VK_SUCCESS) {
      V_FreeBitmap(&bitmap);
      return s;
    }
    RecordingEngine engine(real);
    FilterLoadRecord load{};
    load.Engine = &engine;
    BITMAPHANDLE unused;
    std::memset(&unused, 0, sizeof unused);
    s = DocxRenderPage(file, &load, &unused, page, context, &settings);
    *words = DrawnWords(engine);
    V_Drw_Destroy(real);
    V_FreeBitmap(&bitmap);
    return s;
  }
};

// The script's hostile (and reference-free) packages, written once a process.
const std::string& HostileTableDir() {
  static const DocxTestScratch scratch("docx_table_hostile");
  static const std::string dir = [] {
    const std::string script = std::string(std::getenv("VK_FIXTURE_SCRIPTS")) + "/make_docx_table_fixtures.py";
    DocxTest_Run(DocxTest_Python() + " " + script + " " + scratch.path() + " --hostile");
    return scratch.path();
  }();
  return dir;
}

void WritePpm(const std::string& path, const RgbPage& page) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << page.width << " " << page.height << "\n255\n";
  out.write(reinterpret_cast<const char*>(page.rgb.data()), static_cast<std::streamsize>(page.rgb.size()));
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace docx_table_test


// ---- Readers -------------------------------------------------------------------

TEST(DocxTableFormat, CellWidthInPercentOfTheTableOnlyWithoutGrid) {
  docx_table_test::TableReaderDocument doc;
  DocxTableFormat format;
  DocxTableProps_Init(&format);
  format.tableWidth = 600;
  docx_table_test::TableSnippet cell("<w:tcW w:w=\"2500\" w:type=\"pct\"/>");
  ASSERT_EQ(DocxDocument_ReadCellProps(doc.d, cell.Element(), &format, 0), VK_SUCCESS);
  EXPECT_DOUBLE_EQ(format.cellWidth, 300);
  format.gridColumnCount = 2;
  format.cellWidth = 7;
  ASSERT_EQ(DocxDocument_ReadCellProps(doc.d, cell.Element(), &format, 0), VK_SUCCESS);
  EXPECT_DOUBLE_EQ(format.cellWidth, 0);
}

TEST(DocxTableFormat, TableLookValuesAndAttributes) {
  struct Case {
    const char* xml;
    DocxTableLook expected;
  } cases[] = {
      {"<w:tblLook w:val=\"04A0\"/>", {1, 0, 1, 0, 0, 1}},
      {"<w:tblLook w:val=\"4A0\" w:firstRow=\"1\"/>", {0, 0, 0, 0, 0, 0}},
      {"<w:tblLook w:val=\"0000\" w:noHBand=\"1\"/>", {0, 0, 0, 0, 1, 0}},
      {"<w:tblLook w:val=\"0620\"/>", {1, 0, 0, 0, 1, 1}},
      {"<w:tblLook w:lastRow=\"true\" w:lastColumn=\"on\"/>", {0, 1, 0, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    docx_table_test::TableReaderDocument doc;
    DocxTableLook look{};
    docx_table_test::TableSnippet s(c.xml);
    ASSERT_EQ(DocxTable_ReadTableLook(doc.d, s.Element(), &look), VK_SUCCESS);
    EXPECT_EQ(std::memcmp(&look, &c.expected, sizeof look), 0) << c.xml;
  }
}

TEST(DocxTableFormat, GridSpanIsLimitedToTheGridAndKeptAsWritten) {
  struct Case {
    const char* value;
    int32_t span, read;
  } cases[] = {{"7", 5, 7}, {"-5", 0, -5}, {"1000000000", 5, 1000000000}, {"2", 2, 2}};
  for (const Case& c : cases) {
    docx_table_test::TableReaderDocument doc;
    DocxTableFormat format;
    DocxTableProps_Init(&format);
    format.gridColumnCount = 5;
    docx_table_test::TableSnippet s(std::string("<w:gridSpan w:val=\"") + c.value + "\"/>");
    ASSERT_EQ(DocxDocument_ReadCellProps(doc.d, s.Element(), &format, 0), VK_SUCCESS);
    EXPECT_EQ(format.gridSpan, c.span) << c.value;
    EXPECT_EQ(format.gridSpanRead, c.read) << c.value;
  }
}

TEST(DocxTableFormat, ShadingPatternsAndColours) {
  struct Case {
    const char* xml;
    int32_t set;
    uint32_t fill;
  } cases[] = {
      {"<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"auto\"/>", 0, 0},
      // Percentage patterns in automatic colours: their own grey, 25% black over white.
      {"<w:shd w:val=\"pct25\" w:color=\"auto\" w:fill=\"auto\"/>", 1, 0xFFBFBFBFu},
      {"<w:shd w:val=\"horzStripe\" w:color=\"auto\" w:fill=\"auto\"/>", 1, 0xFFE1E1E1u},
      // A solid pattern in a colour shades the cell with it, a fill or not.
      {"<w:shd w:val=\"solid\" w:color=\"FF0000\"/>", 1, 0xFF0000FFu},
      {"<w:shd w:val=\"solid\" w:color=\"C0504D\" w:fill=\"auto\"/>", 1, 0xFF4D50C0u},
      {"<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"9BBB59\"/>", 1, 0xFF59BB9Bu},
      {"<w:shd w:val=\"solid\" w:color=\"auto\" w:fill=\"auto\"/>", 1, 0xFF000000u},
  };
  for (const Case& c : cases) {
    docx_table_test::TableReaderDocument doc;
    DocxTableFormat format;
    DocxTableProps_Init(&format);
    docx_table_test::TableSnippet s(c.xml);
    ASSERT_EQ(DocxDocument_ReadCellProps(doc.d, s.Element(), &format, 0), VK_SUCCESS);
    EXPECT_EQ(format.shadingSet, c.set) << c.xml;
    EXPECT_EQ(format.shadingFill, c.fill) << c.xml;
  }
}

TEST(DocxTableFormat, RowPropertiesAndTheirBounds) {
  docx_table_test::TableReaderDocument doc;
  DocxTableFormat format;
  DocxTableProps_Init(&format);
  docx_table_test::TableSnippet row("<w:trHeight w:val=\"400\"/><w:tblHeader w:val=\"0\"/><w:gridBefore w:val=\"-5\"/>"
              "<w:cantSplit/>");
  ASSERT_EQ(DocxDocument_ReadRowProps(doc.d, row.First(), &format), VK_SUCCESS);
  EXPECT_NEAR(format.rowHeight, 41.6667, 1e-3);
  EXPECT_EQ(format.rowHeightRule, 2);
  EXPECT_EQ(format.headerRow, 1);
  EXPECT_EQ(format.gridBefore, -5);
  EXPECT_EQ(format.cantSplit, 1);
  // 10^9 twips: a page's height at most.
  docx_table_test::TableSnippet huge("<w:trHeight w:val=\"1000000000\" w:hRule=\"exact\"/>");
  ASSERT_EQ(DocxDocument_ReadRowProps(doc.d, huge.First(), &format), VK_SUCCESS);
  EXPECT_LE(format.rowHeight, 22 * 150.0);
  EXPECT_EQ(format.rowHeightRule, 1);
}

TEST(DocxTableFormat, TableWidthTypesAndCellSpacing) {
  docx_table_test::TableReaderDocument doc;
  DocxTableFormat format;
  DocxTableProps_Init(&format);
  docx_table_test::TableSnippet pct("<w:tblW w:w=\"5000\" w:type=\"pct\"/><w:tblCellSpacing w:w=\"0\" w:type=\"dxa\"/>");
  ASSERT_EQ(DocxDocument_ReadTableProps(doc.d, pct.First(), &format, 1), VK_SUCCESS);
  EXPECT_DOUBLE_EQ(format.tableWidth, 0);
  EXPECT_EQ(format.tableWidthSet, 1);
  EXPECT_EQ(format.tableWidthPct, 1);
  EXPECT_EQ(format.cellSpacingSet, 1);
  EXPECT_DOUBLE_EQ(format.tableWidthShare, 1.0);
  // The share: fiftieths of a percent or a percent sign, at most the whole room.
  const struct {
    const char* w;
    double share;
  } shares[] = {{"2500", 0.5}, {"40%", 0.4}, {"1000000000", 1.0}, {"-5000", 0}, {"", 0}};
  for (const auto& c : shares) {
    DocxTableFormat share;
    DocxTableProps_Init(&share);
    docx_table_test::TableSnippet tblW("<w:tblW w:w=\"" + std::string(c.w) + "\" w:type=\"pct\"/>");
    ASSERT_EQ(DocxDocument_ReadTableProps(doc.d, tblW.First(), &share, 1), VK_SUCCESS);
    EXPECT_DOUBLE_EQ(share.tableWidthShare, c.share) << c.w;
  }
  docx_table_test::TableSnippet untyped("<w:tblW w:w=\"3000\"/><w:tblCellSpacing w:w=\"1000000000\" w:type=\"dxa\"/>");
  ASSERT_EQ(DocxDocument_ReadTableProps(doc.d, untyped.First(), &format, 1), VK_SUCCESS);
  EXPECT_DOUBLE_EQ(format.tableWidth, 0);
  EXPECT_LE(format.cellSpacing, 150.0);
}

// The style's w:tblW is read first into the same format; the table's own
// replaces it whole, so a style of 100 % leaves no share behind.
TEST(DocxTableFormat, TheTablesOwnWidthReplacesTheStylesShare) {
  docx_table_test::TableReaderDocument doc;
  const struct {
    const char* own;
    double width;  // pixels at 150 dpi; 0: the grid is kept
  } cases[] = {{"<w:tblW w:w=\"3000\" w:type=\"dxa\"/>", 3000 / 1440.0 * 150}, {"<w:tblW w:w=\"0\" w:type=\"auto\"/>", 0}};
  for (const auto& c : cases) {
    DocxTableFormat format;
    DocxTableProps_Init(&format);
    docx_table_test::TableSnippet style("<w:tblW w:w=\"5000\" w:type=\"pct\"/>"), own(c.own);
    ASSERT_EQ(DocxDocument_ReadTableProps(doc.d, style.First(), &format, 1), VK_SUCCESS);
    ASSERT_EQ(format.tableWidthPct, 1);
    ASSERT_EQ(DocxDocument_ReadTableProps(doc.d, own.First(), &format, 0), VK_SUCCESS);
    EXPECT_EQ(format.tableWidthPct, 0) << c.own;
    EXPECT_DOUBLE_EQ(format.tableWidthShare, 0) << c.own;
    EXPECT_DOUBLE_EQ(format.tableWidth, c.width) << c.own;
  }
}

TEST(DocxTableFormat, GridKeepsAtMost150Columns) {
  docx_table_test::TableReaderDocument doc;
  DocxTableFormat format;
  DocxTableProps_Init(&format);
  std::string grid = "<w:tblGrid>";
  for (int i = 0; i < 10000; ++i) grid += "<w:gridCol w:w=\"144\"/>";
  docx_table_test::TableSnippet s(grid + "</w:tblGrid>");
  ASSERT_EQ(DocxDocument_ReadTableGrid(doc.d, s.Element(), &format, nullptr), VK_SUCCESS);
  EXPECT_EQ(format.gridColumnCount, 150);
  EXPECT_DOUBLE_EQ(format.gridWidths[149], 15);
}

// ---- Borders, conditions and grid -------------------------------------------------

TEST(DocxTableBorders, NilRemovesTheTableBorderAndNoneDoesNot) {
  docx_table_test::TableReaderDocument doc;
  DocxTableBorderSet table{};
  docx_table_test::TableSnippet borders("<w:top w:val=\"single\" w:sz=\"4\"/><w:bottom w:val=\"single\" w:sz=\"4\"/>"
                  "<w:left w:val=\"single\" w:sz=\"4\"/><w:right w:val=\"single\" w:sz=\"4\"/>");
  DocxTable_ReadBorders(doc.d, borders.First(), &table);
  DocxTableBorderSet own{};
  docx_table_test::TableSnippet cell("<w:top w:val=\"nil\"/><w:bottom w:val=\"none\"/>");
  DocxTable_ReadBorders(doc.d, cell.First(), &own);
  DocxTableCellLayout layout{};
  layout.rowFirst = layout.rowLast = layout.firstColumn = layout.lastColumn = 1;
  DocxTable_ComposeCellBorders(&layout, &table, &own);
  EXPECT_EQ(layout.borders.sides[kDocxSideTop].style, 0);     // nil: no line
  EXPECT_EQ(layout.borders.sides[kDocxSideBottom].style, 2);  // none: the table's single line stays
  EXPECT_EQ(layout.borders.sides[kDocxSideLeft].style, 2);
}

// Inside borders of a conditional format (a band's insideH "nil") are the
// lines between its rows and columns: they replace the table's inside lines,
// never its outer edges nor a side the cell sets itself.
TEST(DocxTableBorders, ConditionalInsideBordersReplaceTheTables) {
  docx_table_test::TableReaderDocument doc;
  DocxTableBorderSet table{};
  docx_table_test::TableSnippet borders(
      "<w:top w:val=\"single\" w:sz=\"8\"/><w:bottom w:val=\"single\" w:sz=\"8\"/>"
      "<w:left w:val=\"single\" w:sz=\"8\"/><w:right w:val=\"single\" w:sz=\"8\"/>"
      "<w:insideH w:val=\"single\" w:sz=\"8\"/><w:insideV w:val=\"single\" w:sz=\"8\"/>");
  DocxTable_ReadBorders(doc.d, borders.First(), &table);
  struct Case {
    const char* own;  // the cell's tcBorders after its conditional formats
    int32_t rowFirst, rowLast, firstColumn, lastColumn;
    int32_t top, bottom, left, right;  // style codes: 0 nil, 2 single, 4 double
  } cases[] = {
      {"", 0, 0, 0, 0, 2, 2, 2, 2},                                         // the table's inside lines
      {"<w:insideH w:val=\"nil\"/><w:insideV w:val=\"nil\"/>", 0, 0, 0, 0, 0, 0, 0, 0},  // a band row inside
      {"<w:insideH w:val=\"nil\"/>", 1, 0, 1, 0, 2, 0, 2, 2},             // the first row keeps the table's top
      {"<w:insideH w:val=\"nil\"/>", 0, 1, 0, 1, 0, 2, 2, 2},             // the last row keeps its bottom
      {"<w:insideH w:val=\"nil\"/><w:bottom w:val=\"double\" w:sz=\"6\"/>", 0, 0, 0, 0, 0, 4, 2, 2},
      {"<w:insideV w:val=\"double\" w:sz=\"6\"/>", 0, 0, 0, 1, 2, 2, 4, 2},  // the last column keeps its right
  };
  for (const Case& c : cases) {
    DocxTableBorderSet own{};
    docx_table_test::TableSnippet cell(c.own);
    if (*c.own) DocxTable_ReadBorders(doc.d, cell.First(), &own);
    DocxTableCellLayout layout{};
    layout.rowFirst = c.rowFirst;
    layout.rowLast = c.rowLast;
    layout.firstColumn = c.firstColumn;
    layout.lastColumn = c.lastColumn;
    DocxTable_ComposeCellBorders(&layout, &table, &own);
    const int32_t got[4] = {layout.borders.sides[kDocxSideTop].style, layout.borders.sides[kDocxSideBottom].style,
                            layout.borders.sides[kDocxSideLeft].style, layout.borders.sides[kDocxSideRight].style};
    const int32_t want[4] = {c.top, c.bottom, c.left, c.right};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], want[i]) << c.own << " side " << i;
  }
}

// Band formats alternate from the row after a header row when the look has
// one, from row 0 otherwise, whatever w:cnfStyle says; the header row's
// format wins over a band; noHBand drops the bands.
TEST(DocxTableConditions, BandRowsByLookAndRowFlags) {
  docx_table_test::TableReaderDocument doc;
  const auto shading = [](const char* fill) {
    return std::string("<w:tcPr><w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"") + fill + "\"/></w:tcPr>";
  };
  // The first children of the w:tblStylePr of band1Horz, band2Horz and firstRow.
  const docx_table_test::TableSnippet band1(shading("111111")), band2(shading("222222")), header(shading("333333"));
  const DocxNode nodes[3] = {band1.First(), band2.First(), header.First()};
  uint32_t colour[3];
  for (int i = 0; i < 3; ++i) {
    DocxTableFormat probe;
    DocxTableProps_Init(&probe);
    DocxDocument_ReadCellProps(doc.d, pugi::xml_node(nodes[i]).first_child().internal_object(), &probe, 1);
    colour[i] = probe.shadingFill;
  }
  ASSERT_NE(colour[0], colour[1]);
  DocxTableStyleCondFormats conditions{};
  conditions.nodes[0] = nodes[0];
  conditions.nodes[2] = nodes[1];
  conditions.nodes[5] = nodes[2];
  struct Case {
    const char* look;
    int32_t bandFrom;   // the first row w:cnfStyle marks as banded, 4: none
    int32_t want[4];    // per row: -1 no format, else the index into fills
  } cases[] = {
      {"04A0", 1, {2, 0, 1, 0}},    // header row, then band 1, band 2, band 1
      {"0000", 0, {0, 1, 0, 1}},    // no header row: bands from row 0
      {"0620", 1, {2, -1, -1, -1}}, // noHBand: the header row only
      {"0000", 4, {0, 1, 0, 1}},    // rows without w:cnfStyle are banded by place
      {"04A0", 0, {2, 0, 1, 0}},    // a w:cnfStyle out of step does not move the bands
  };
  for (const Case& c : cases) {
    DocxTableRowLayout rows[4]{};
    DocxTableCellLayout cells[4]{};
    DocxTableLayout layout{};
    layout.rows = rows;
    layout.rowCount = 4;
    DocxTableFormat format;
    DocxTableProps_Init(&format);
    docx_table_test::TableSnippet look(std::string("<w:tblLook w:val=\"") + c.look + "\"/>");
    DocxTable_ReadTableLook(doc.d, look.Element(), &format.look);
    format.condFormats = &conditions;
    for (int32_t r = 0; r < 4; ++r) {
      rows[r].cells = &cells[r];
      rows[r].cellCount = 1;
      rows[r].oddBand = r & 1;
      rows[r].evenBand = !(r & 1);
      rows[r].firstRow = r == 0;
      rows[r].lastRow = r == 3;
      if (r >= c.bandFrom) ((r - c.bandFrom) % 2 == 0 ? rows[r].cnfStyle.oddHBand : rows[r].cnfStyle.evenHBand) = 1;
      cells[r].firstColumn = cells[r].lastColumn = cells[r].evenColumn = 1;
      DocxTableFormat cell;
      std::memcpy(&cell, &format, sizeof cell);
      ASSERT_EQ(DocxDocument_ApplyTableStyleToCell(doc.d, &layout, &cell, r, 0), VK_SUCCESS);
      if (c.want[r] < 0) EXPECT_EQ(cell.shadingSet, 0) << c.look << " row " << r;
      else EXPECT_EQ(cell.shadingFill, colour[c.want[r]]) << c.look << " row " << r;
    }
  }
}

TEST(DocxTableBorders, ZeroCellSpacingDrawsHalfAPixel) {
  docx_table_test::TableReaderDocument doc;
  docx_table_test::OneCellTable t(20);
  t.cell.cellWidth = 100;
  t.format.cellSpacingSet = 1;
  DocxTableFormat& format = t.format;
  DocxTableLayout& layout = t.layout;
  GraphicsCellProperties block;
  EXPECT_DOUBLE_EQ(DocxDocument_FillCellDrawProps(doc.d, &block, &format, &layout, 0, 0), 0.5);
  EXPECT_DOUBLE_EQ(block.borders[kCellBorderTop].spacing, 0.5);
  EXPECT_DOUBLE_EQ(block.height, 20);
  format.cellSpacingSet = 0;
  EXPECT_DOUBLE_EQ(DocxDocument_FillCellDrawProps(doc.d, &block, &format, &layout, 0, 0), 0);
}

TEST(DocxTableGrid, AutofitShrinkStopsAfter1001Visits) {
  // 150 columns preferring 150, 149, ..., 1 px: each pass round the columns
  // pins only a few at their minimum, so squeezing them into 10 px takes
  // more passes than the budget allows (1,354 visits without it), and into
  // 1,000 px fewer (945).
  struct Case {
    double available;
    bool capped;
  };
  for (const Case& c : {Case{10, true}, Case{1000, false}}) {
    double mn[150] = {}, pref[150], mx[150] = {}, grid[150];
    for (int i = 0; i < 150; ++i) pref[i] = 150 - i;
    int32_t visits = -1;
    DocxTable_AutofitColumns(mn, pref, mx, 150, c.available, 0, c.available, 0, grid, &visits);
    double sum = 0;
    for (double g : grid) sum += g;
    if (c.capped) {
      EXPECT_EQ(visits, 1001) << c.available;
      EXPECT_GT(sum, c.available + 1) << "the shrink stopped before it was done";
    } else {
      EXPECT_GT(visits, 150) << c.available;  // several passes, within the budget
      EXPECT_LT(visits, 1001) << c.available;
      EXPECT_NEAR(sum, c.available, 0.1);  // the last visits overshoot a little
    }
  }
  double tiny[2] = {0, 0}, big[2] = {500, 500}, none[2] = {0, 0}, grid[2];
  int32_t visits = -1;
  DocxTable_AutofitColumns(tiny, big, none, 2, 600, 0, 600, 0, grid, &visits);
  EXPECT_EQ(visits, 2);
  EXPECT_NEAR(grid[0] + grid[1], 600, 1e-6);
}

TEST(DocxTableGrid, MetricsIgnoreNegativeSpansAndColumns) {
  std::vector<double> metrics(451 + 16, -1);
  double* m = metrics.data() + 8;  // guards before and after the record
  std::fill(m, m + 451, 0.0);
  DocxTable_AddColumnMetrics(m, -3, 1, 10, 20, 30, 0, 0);
  DocxTable_AddColumnMetrics(m, 2, -5, 10, 20, 30, 1, 1);
  DocxTable_AddColumnMetrics(m, 148, 3, 30, 30, 0, 0, 0);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(metrics[i], -1) << i;
  for (int i = 0; i < 8; ++i) EXPECT_EQ(metrics[8 + 451 + i], -1) << i;
  EXPECT_DOUBLE_EQ(m[1 + 2], 12);     // span -5 counts as 1
  EXPECT_DOUBLE_EQ(m[151 + 2], 30);
  EXPECT_DOUBLE_EQ(m[1 + 148], 10);   // a span of 3 from 148 spreads over its columns up to 149
  EXPECT_DOUBLE_EQ(m[1 + 149], 10);
}

// Line ends inside a w:t are blanks between words when an autofit table
// measures its cells, as when the text is laid out: a table whose cell
// words are parted by line ends is set as the one parted by blanks.
TEST(DocxTableGrid, AutofitSplitsWordsAtLineEndsToo) {
  const std::string dir = vk_scratch::ProcessDir() + "/autofit_line_ends";
  const std::string script =
      "import docx, sys, zipfile\n"
      "words = ' '.join('word%d' % i for i in range(60))\n"
      "for name, part in (('blanks', ' '), ('lineends', '&#10;'), ('returns', '&#13;')):\n"
      "    d = docx.Document(); t = d.add_table(rows=1, cols=3); t.style = 'Table Grid'\n"
      "    t.cell(0, 0).text = 'short'; t.cell(0, 1).text = 'x'; t.cell(0, 2).text = words.replace(' ', '|')\n"
      "    tbl = t._tbl; tbl.remove(tbl.tblGrid)\n"
      "    for tc in list(tbl.iter(docx.oxml.ns.qn('w:tc'))):\n"
      "        tcPr = tc.find(docx.oxml.ns.qn('w:tcPr'))\n"
      "        if tcPr is not None: tc.remove(tcPr)\n"
      "    tblW = tbl.tblPr.find(docx.oxml.ns.qn('w:tblW'))\n"
      "    if tblW is not None: tbl.tblPr.remove(tblW)\n"
      "    path = sys.argv[1] + '/' + name + '.docx'; d.save(path + '.in')\n"
      "    src = zipfile.ZipFile(path + '.in'); out = zipfile.ZipFile(path, 'w')\n"
      "    for item in src.infolist():\n"
      "        data = src.read(item.filename)\n"
      "        if item.filename == 'word/document.xml': data = data.replace(b'|', part.encode())\n"
      "        out.writestr(item, data)\n"
      "    out.close()\n";
  DocxTest_RunPythonIn(dir, script, dir);
  auto placed = [&](const char* name) {
    const DocxTestLoadedRender render = DocxTest_LoadAndRenderPage(dir + "/" + name + ".docx", 1);
    EXPECT_EQ(render.page.status, VK_SUCCESS) << name;
    std::vector<std::string> words;
    for (const DocxTestWord& word : DocxTest_DrawnWords(render.page.calls)) {
      std::ostringstream line;
      line << word.text << "@" << std::lround(word.y);
      if (word.placed) line << "," << std::lround(word.x);
      words.push_back(line.str());
    }
    return words;
  };
  const std::vector<std::string> blanks = placed("blanks");
  ASSERT_GT(blanks.size(), 60u);
  EXPECT_EQ(placed("lineends"), blanks);
  EXPECT_EQ(placed("returns"), blanks);
}

TEST(DocxTableGrid, GridBesideAWrapAreaStaysPositiveAndIgnoresAreasAtItsLeft) {
  DocxTableFormat format;
  DocxTableProps_Init(&format);
  format.gridColumnCount = 3;
  format.gridWidths[0] = format.gridWidths[1] = format.gridWidths[2] = 100;
  format.tableIndent = 50;
  EXPECT_EQ(DocxTable_FitGridBeside(&format, 0, 40), 0);  // the area lies left of the table
  EXPECT_DOUBLE_EQ(format.gridWidths[0], 100);
  EXPECT_EQ(DocxTable_FitGridBeside(&format, 0, 260), 1);
  EXPECT_NEAR(format.gridWidths[0] + format.gridWidths[1] + format.gridWidths[2] + 50, 260, 1e-9);
  EXPECT_EQ(DocxTable_FitGridBeside(&format, 0, 55), 1);
  for (int i = 0; i < 3; ++i) EXPECT_GT(format.gridWidths[i], 0);
}

TEST(DocxTableRows, HeightByRuleAndCellHeights) {
  struct Case {
    int32_t rule;
    double H, M, expected;
  } cases[] = {
      {0, 50, 30, 50 + 4 + 3}, {0, 20, 30, 30},          // auto: H with both margins when larger, else the content
      {1, 20, 30, 20 + 4}, {1, 50, 30, 50 + 4},          // exact: H and the bottom margin, whatever the content
      {2, 50, 30, 50 + 4 + 3}, {2, 20, 30, 30 + 4 + 3},  // at least: the larger, with both margins
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(DocxTable_RowHeightByRule(c.rule, c.H, c.M, 4, 3), c.expected) << c.rule << " " << c.H;
  const DocxCellMargins none{0, 0, 0, 0}, some{5, 5, 2, 3};
  EXPECT_DOUBLE_EQ(DocxTable_CellHeight(0, none, 0), 10);
  EXPECT_DOUBLE_EQ(DocxTable_CellHeight(20, some, 0), 25);
  EXPECT_DOUBLE_EQ(DocxTable_CellHeight(20, some, 2), 20);
}

// The line between two rows is the wider of the upper row's bottom border
// and the lower row's top border, half in each row.
TEST(DocxTableRows, TheLineBetweenRowsIsTheWiderBorderHalfInEach) {
  struct Case {
    double aboveBottom, top;
    int32_t aboveRule, rule;  // w:hRule of the two rows
    double aboveGrowth, topBorder, aboveBottomAfter;
  } cases[] = {
      {4.6875, 2.083, 0, 0, 0, 4.6875, 4.6875},          // a thick header line over a thin one
      {2.083, 4.6875, 0, 0, 1.30225, 4.6875, 4.6875},    // a thick top line: the row above grows by half the rest
      {2.083, 2.083, 2, 0, 0, 2.083, 2.083},             // equal lines: nothing changes
      {2.083, 0, 0, 0, 0, 2.083, 2.083},                 // no top line: the row takes half of the line above
      {0, 2.083, 0, 2, 1.0415, 2.083, 2.083},            // no line above: the row above holds half of the top
      {4.6875, 2.083, 1, 0, 0, 2.083, 4.6875},           // an exact row above takes no border
      {4.6875, 2.083, 0, 1, 0, 2.083, 4.6875},           // nor does an exact row
  };
  for (const Case& c : cases) {
    DocxTableRowLayout above{}, row{};
    above.measured = 1;
    above.height = 30;
    above.bottomBorder = c.aboveBottom;
    above.builderHeightRule = c.aboveRule;
    row.topBorder = c.top;
    row.builderHeightRule = c.rule;
    DocxTable_ShareRowBorder(&above, &row);
    EXPECT_NEAR(above.height - 30, c.aboveGrowth, 1e-9) << c.aboveBottom << " " << c.top;
    EXPECT_NEAR(row.topBorder, c.topBorder, 1e-9) << c.aboveBottom << " " << c.top;
    EXPECT_NEAR(above.bottomBorder, c.aboveBottomAfter, 1e-9) << c.aboveBottom << " " << c.top;
  }
  // A row above of no height (hidden) shares nothing.
  DocxTableRowLayout gone{}, row{};
  gone.measured = 1;
  gone.bottomBorder = 4;
  row.topBorder = 2;
  DocxTable_ShareRowBorder(&gone, &row);
  EXPECT_DOUBLE_EQ(row.topBorder, 2);
}

// The row that opens a page range holds its whole top line, unless repeated
// header rows stand above it; the others half; an exact row none.
TEST(DocxTableRows, TheRowOpeningARangeHoldsItsWholeTopLine) {
  struct Case {
    int32_t startRow, headers, r, rule;
    double part;
  } cases[] = {
      {0, 0, 0, 0, 12.5},  // the table's first row
      {0, 0, 2, 0, 6.25},  // a row inside the range
      {2, 0, 2, 0, 12.5},  // the row that opens a later page
      {2, 0, 3, 0, 6.25},  // the row after it
      {2, 1, 2, 0, 6.25},  // under repeated header rows it shares their line
      {2, 1, 0, 0, 12.5},  // the header row itself
      {2, 0, 2, 1, 0},     // an exact row holds no line
      {2, 0, 9, 0, 0},     // no such row
  };
  for (const Case& c : cases) {
    DocxTableRowLayout rows[4] = {};
    for (DocxTableRowLayout& row : rows) row.topBorder = 12.5;
    rows[c.r < 4 ? c.r : 0].builderHeightRule = c.rule;
    DocxTableLayout layout{};
    layout.rows = rows;
    layout.rowCount = 4;
    layout.startRow = c.startRow;
    layout.hasHeaderRows = c.headers;
    EXPECT_DOUBLE_EQ(DocxTable_RowTopBorderPart(&layout, c.r), c.part) << c.startRow << " " << c.headers << " " << c.r;
  }
  EXPECT_DOUBLE_EQ(DocxTable_RowTopBorderPart(nullptr, 0), 0);
}

// Laid out from a later page's first row, a row is taller by half its top
// line (12.5 px for w:sz 48) than inside the whole table.
TEST(DocxTableRows, ARowOpeningALaterPageIsTallerByHalfItsTopLine) {
  docx_table_test::TableReaderDocument doc;
  std::string rows;
  for (int r = 0; r < 3; ++r) rows += "<w:tr><w:tc><w:p><w:r><w:t>x</w:t></w:r></w:p></w:tc></w:tr>";
  docx_table_test::TableSnippet table(
      "<w:tbl><w:tblPr><w:tblBorders><w:insideH w:val=\"single\" w:sz=\"48\"/></w:tblBorders></w:tblPr>"
      "<w:tblGrid><w:gridCol w:w=\"1440\"/></w:tblGrid>" + rows + "</w:tbl>");
  double heights[2] = {};
  for (int32_t start = 0; start < 2; ++start) {
    DocxTableLayout layout{};
    DocxTableFormat format;
    DocxTableProps_Init(&format);
    ASSERT_EQ(DocxDocument_LayoutTable(doc.d, &layout, &format, table.First(), 0, start, -1), VK_SUCCESS);
    ASSERT_EQ(layout.rowCount, 3);
    heights[start] = layout.rows[1].height;
    DocxTableLayout_FreeRows(&layout);
  }
  EXPECT_NEAR(heights[1] - heights[0], 6.25, 1e-9);
}

// The pixels a border takes between rows: its size, three times over for
// "double" (two lines and their gap), and so on as the lines are drawn.
TEST(DocxTableBorders, ABorderTakesTheBandItsLinesCover) {
  struct Case {
    int32_t set, style, size;
    double pixels;
  } cases[] = {
      {1, 2, 24, 6.25},           // single
      {1, 4, 24, 18.75},          // double: 3 x 6.25
      {1, 4, 48, 37.5},           // double of 6 pt
      {1, 9, 8, 5 * 150 / 72.0},  // triple: three lines, two gaps
      {1, 10, 48, 12.5 * 1.16},   // thinThickSmallGap
      {1, 5, 24, 6.25},           // dotted: one line
      {1, 2, 1, 150 / 288.0},     // a size below 2 counts 2
      {1, 0, 24, 0},              // nil
      {1, 1, 24, 0},              // none
      {0, 4, 24, 0},              // not set
  };
  docx_table_test::TableReaderDocument doc;
  for (const Case& c : cases) {
    DocxTableBorder border{};
    border.set = c.set;
    border.style = c.style;
    border.size = c.size;
    EXPECT_NEAR(DocxTable_BorderBandPixels(doc.d, border), c.pixels, 1e-9) << c.style << " " << c.size;
  }
}

// An outer line its row holds whole stands inside the row from the edge,
// taken to a whole pixel; a line the row shares stays on the edge.
TEST(DocxTableBorders, OuterLinesStandInsideTheirRows) {
  struct Case {
    double edge, width;
    int32_t top, whole;
    double y;
  } cases[] = {
      {201.3, 25, 1, 1, 213.5},  // the top line from pixel row 201 down
      {336.4, 25, 0, 1, 323.5},  // the bottom line up to pixel row 336
      {201.6, 1, 1, 1, 202.5},
      {201.3, 25, 1, 0, 201.3},  // shared: centred on the edge
      {201.3, 0, 1, 1, 201.3},   // no width
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(DocxTable_OuterLineY(c.edge, c.width, c.top, c.whole), c.y) << c.edge << " " << c.width;
}

TEST(DocxTableRows, SpanFromColumn148TakesTheTwoLastWidths) {
  // The widths of columns 148 and 149 only: the grid ends there.
  docx_table_test::TableReaderDocument doc;
  std::string grid = "<w:tblGrid>";
  for (int i = 0; i < 150; ++i) grid += "<w:gridCol w:w=\"" + std::to_string(i < 148 ? 15 : 1440) + "\"/>";
  grid += "</w:tblGrid>";
  std::string row = "<w:tr><w:trPr><w:gridBefore w:val=\"148\"/></w:trPr><w:tc><w:tcPr><w:gridSpan w:val=\"3\"/>"
                    "</w:tcPr><w:p/></w:tc></w:tr>";
  docx_table_test::TableSnippet table("<w:tbl>" + grid + row + "</w:tbl>");
  DocxTableLayout layout{};
  DocxTableFormat format;
  DocxTableProps_Init(&format);
  ASSERT_EQ(DocxDocument_LayoutTable(doc.d, &layout, &format, table.First(), 0, 0, -1), VK_SUCCESS);
  ASSERT_EQ(layout.rowCount, 1);
  ASSERT_EQ(layout.rows[0].cellCount, 1);
  EXPECT_EQ(layout.rows[0].cells[0].gridStart, 148);
  EXPECT_DOUBLE_EQ(layout.rows[0].cells[0].cellWidth, 300);
  DocxTableLayout_FreeRows(&layout);
}

TEST(DocxTableRows, NegativeGridBeforeStartsAtTheFirstColumn) {
  docx_table_test::TableReaderDocument doc;
  docx_table_test::TableSnippet table(
      "<w:tbl><w:tblGrid><w:gridCol w:w=\"1440\"/><w:gridCol w:w=\"720\"/></w:tblGrid>"
      "<w:tr><w:trPr><w:gridBefore w:val=\"-5\"/></w:trPr><w:tc><w:tcPr><w:gridSpan w:val=\"-3\"/></w:tcPr><w:p/>"
      "</w:tc><w:tc><w:p/></w:tc></w:tr></w:tbl>");
  DocxTableLayout layout{};
  DocxTableFormat format;
  DocxTableProps_Init(&format);
  ASSERT_EQ(DocxDocument_LayoutTable(doc.d, &layout, &format, table.First(), 0, 0, -1), VK_SUCCESS);
  ASSERT_EQ(layout.rows[0].cellCount, 2);
  EXPECT_EQ(layout.rows[0].cells[0].gridStart, 0);
  EXPECT_DOUBLE_EQ(layout.rows[0].cells[0].cellWidth, 150);  // a span of -3 counts as 1
  EXPECT_EQ(layout.rows[0].cells[1].gridStart, 1);
  EXPECT_DOUBLE_EQ(layout.rows[0].cells[1].cellWidth, 75);
  DocxTableLayout_FreeRows(&layout);
}

// Two merges ending in the last row: merge A from row 0 holds a table of
// 250 px, merge B from row 1 one of 62.5 px, over rows of 10 px. The last
// row adds what A needs; when A is split by its lines, what B needs stays.
TEST(DocxTableRows, TwoMergesEndingInOneRowEachNeedTheirOwnGrowth) {
  docx_table_test::TableReaderDocument doc;
  const auto tall = [](int twips) {
    return "<w:tbl><w:tblGrid><w:gridCol w:w=\"720\"/></w:tblGrid><w:tr><w:trPr><w:trHeight w:val=\"" +
           std::to_string(twips) + "\" w:hRule=\"exact\"/></w:trPr><w:tc><w:p/></w:tc></w:tr></w:tbl><w:p/>";
  };
  const std::string restart = "<w:tcPr><w:vMerge w:val=\"restart\"/></w:tcPr>", next = "<w:tcPr><w:vMerge/></w:tcPr>";
  docx_table_test::TableSnippet table(
      "<w:tbl><w:tblGrid><w:gridCol w:w=\"1440\"/><w:gridCol w:w=\"1440\"/></w:tblGrid>"
      "<w:tr><w:tc>" + restart + tall(2400) + "</w:tc><w:tc><w:p/></w:tc></w:tr>"
      "<w:tr><w:tc>" + next + "<w:p/></w:tc><w:tc>" + restart + tall(600) + "</w:tc></w:tr>"
      "<w:tr><w:tc>" + next + "<w:p/></w:tc><w:tc>" + next + "<w:p/></w:tc></w:tr></w:tbl>");
  DocxTableLayout layout{};
  DocxTableFormat format;
  DocxTableProps_Init(&format);
  ASSERT_EQ(DocxDocument_LayoutTable(doc.d, &layout, &format, table.First(), 0, 0, -1), VK_SUCCESS);
  ASSERT_EQ(layout.rowCount, 3);
  const DocxTableRowLayout* rows = layout.rows;
  const double first = rows[0].height;
  EXPECT_DOUBLE_EQ(rows[1].height, 10);
  EXPECT_NEAR(rows[2].height, 10 + (250 - (first + 10 + 10)), 1e-9);  // A needs more than B
  EXPECT_NEAR(rows[1].cells[1].mergedHeight, rows[1].height + rows[2].height, 1e-9);
  DocxTableSplit_DropMergeGrowth(&layout, 0);
  EXPECT_NEAR(rows[2].height, 10 + (62.5 - 20), 1e-9);  // B's own need stays
  EXPECT_NEAR(rows[0].cells[0].mergedHeight, first + 10 + rows[2].height, 1e-9);
  EXPECT_NEAR(rows[1].cells[1].mergedHeight, 62.5, 1e-9);
  DocxTableSplit_DropMergeGrowth(&layout, 1);
  EXPECT_NEAR(rows[2].height, 10, 1e-9);
  DocxTableLayout_FreeRows(&layout);
}

// A bottom-aligned merge of rows 0 and 1 under a row whose top line (double,
// w:sz 12: 9.375 px) is wider than row 1's bottom (single, w:sz 2): row 1
// grows by half the difference after the merge closed, and the merge's
// height, so its content's place, grows with it. A later page's first row
// leaves the row above it unmeasured.
TEST(DocxTableRows, AMergeEndingAboveAWiderLineGrowsWithItsRow) {
  docx_table_test::TableReaderDocument doc;
  const std::string cell = "<w:p><w:r><w:t>x</w:t></w:r></w:p></w:tc>";
  const std::string thin = "<w:tcBorders><w:bottom w:val=\"single\" w:sz=\"2\"/></w:tcBorders>";
  const std::string wide = "<w:tc><w:tcPr><w:tcBorders><w:top w:val=\"double\" w:sz=\"12\"/></w:tcBorders></w:tcPr>";
  docx_table_test::TableSnippet table(
      "<w:tbl><w:tblGrid><w:gridCol w:w=\"1440\"/><w:gridCol w:w=\"1440\"/></w:tblGrid>"
      "<w:tr><w:tc><w:tcPr><w:vMerge w:val=\"restart\"/><w:vAlign w:val=\"bottom\"/></w:tcPr>" + cell +
      "<w:tc>" + cell + "</w:tr>"
      "<w:tr><w:tc><w:tcPr><w:vMerge/>" + thin + "</w:tcPr><w:p/></w:tc><w:tc><w:tcPr>" + thin + "</w:tcPr>" + cell +
      "</w:tr>"
      "<w:tr>" + wide + cell + wide + cell + "</w:tr></w:tbl>");
  for (int32_t start = 0; start < 3; start += 2) {
    DocxTableLayout layout{};
    DocxTableFormat format;
    DocxTableProps_Init(&format);
    ASSERT_EQ(DocxDocument_LayoutTable(doc.d, &layout, &format, table.First(), 0, start, -1), VK_SUCCESS);
    ASSERT_EQ(layout.rowCount, 3);
    const DocxTableRowLayout* rows = layout.rows;
    if (start == 0) {
      EXPECT_NEAR(rows[1].bottomBorder, 9.375, 1e-9);
      const DocxTableCellLayout& merged = rows[0].cells[0];
      ASSERT_EQ(merged.mergeEndRow, 1);
      const double sum = rows[0].height + rows[1].height;
      EXPECT_NEAR(merged.mergedHeight, sum, 1e-9);
      DocxTableFormat bottom;
      DocxTableProps_Init(&bottom);
      bottom.verticalAlignment = 2;
      const double margins = merged.margins.top + merged.margins.bottom;
      EXPECT_NEAR(DocxTableLayout_CellContentOffset(&layout, &bottom, 0, 0, 0), sum - merged.contentBottom - margins,
                  1e-9);
    } else {
      EXPECT_EQ(rows[1].measured, 0);
      EXPECT_EQ(rows[1].height, 0);
    }
    DocxTableLayout_FreeRows(&layout);
  }
}

// ---- XML walkers ------------------------------------------------------------------

TEST(DocxTableXml, RowsInsideContentControlsCount) {
  docx_table_test::TableSnippet table("<w:tbl><w:tblPr/><w:tr/><w:sdt><w:sdtContent><w:tr/><w:tr/>"
                "<w:sdt><w:sdtContent><w:tr/></w:sdtContent></w:sdt></w:sdtContent></w:sdt><w:tr/></w:tbl>");
  EXPECT_EQ(DocxTable_CountRows(pugi::xml_node(table.Element()).first_child().internal_object(), 0, 100), 5);
  DocxNode rows[8];
  ASSERT_EQ(DocxTable_CollectRows(table.Element(), rows, 8), 5);
  // The row after the first continues into the tag's first row.
  EXPECT_EQ(DocxTable_NextRow(rows[0]), rows[1]);
  EXPECT_EQ(DocxTable_NextRowOfTable(rows[2]) == nullptr, false);
}

TEST(DocxTableXml, MergesByGridPosition) {
  docx_table_test::TableSnippet table("<w:tbl><w:tr><w:tc><w:tcPr><w:vMerge w:val=\"restart\"/></w:tcPr></w:tc>"
                "<w:tc><w:tcPr><w:hMerge w:val=\"restart\"/></w:tcPr></w:tc><w:tc><w:tcPr><w:hMerge/></w:tcPr></w:tc>"
                "<w:tc><w:tcPr><w:hMerge/></w:tcPr></w:tc></w:tr>"
                "<w:tr><w:tc><w:tcPr><w:vMerge/></w:tcPr></w:tc><w:tc/></w:tr>"
                "<w:tr><w:tc><w:tcPr><w:vMerge w:val=\"restart\"/></w:tcPr></w:tc></w:tr></w:tbl>");
  const pugi::xml_node tbl(table.Element());
  const pugi::xml_node first = tbl.child("w:tr");
  EXPECT_EQ(DocxTable_CountHMergedCells(first.first_child().internal_object(), 1), 3);
  DocxTableFormat format;
  DocxTableProps_Init(&format);
  format.vMerged = 1;
  DocxTable_ContinuesVMerge(first.internal_object(), &format, 0);
  EXPECT_EQ(format.vMerged, 1);  // w:vMerge without a value continues
  DocxTable_ContinuesVMerge(first.next_sibling().internal_object(), &format, 0);
  EXPECT_EQ(format.vMerged, 0);  // "restart" below ends it
}

// ---- Cell placement ------------------------------------------------------------------

TEST(DocxTablePlacement, SpaceAfterAndVerticalOffset) {
  docx_table_test::TableSnippet body("<w:p><w:pPr><w:pStyle w:val=\"A\"/></w:pPr></w:p><w:p><w:pPr><w:pStyle w:val=\"A\"/></w:pPr></w:p>"
               "<w:p/><w:tbl/>");
  const pugi::xml_node first = pugi::xml_node(body.First());
  EXPECT_DOUBLE_EQ(DocxTable_ParagraphSpaceAfter(first.internal_object(), 1, "A", 12), 0);
  EXPECT_DOUBLE_EQ(DocxTable_ParagraphSpaceAfter(first.internal_object(), 0, "A", 12), 12);
  EXPECT_DOUBLE_EQ(DocxTable_ParagraphSpaceAfter(first.next_sibling().next_sibling().internal_object(), 1, "A", 12), 12);
  docx_table_test::OneCellTable t(100);
  t.cell.height = 40;
  t.cell.margins.top = 5;
  t.format.verticalAlignment = 1;
  t.format.rowHeightRule = 2;
  EXPECT_DOUBLE_EQ(DocxTableLayout_CellContentOffset(&t.layout, &t.format, 0, 0, 0), 25);
}

// ---- Pages against LibreOffice ---------------------------------------------------------

// Every fixture page against LibreOffice's: the page count, each of its
// ruling lines matched by one of ours (within 2 px) and each of ours by one
// of its, cell words with F1 of at least 0.99, each of our words within 3 px
// of its LibreOffice place. The exceptions are pages where our layout rules
// and LibreOffice's differ: LibreOffice's lines we do not draw with ours in
// their place (or text strokes read as lines), and the words those rules move.
TEST(DocxTablePages, PageCountsAndFiguresAgainstLibreOffice) {
  struct FixtureCheck {
    const char* name;
    bool checked;  // false: the figures are printed only
    int32_t page;  // the page of the exceptions
    const char* theirsOnly;
    const char* oursInstead;
    const char* movedWords;
  } fixtures[] = {
      // The table without w:tblGrid and w:tblW: its autofit columns share the
      // text width in proportion to their widest content (134, 134 and 632
      // px), so the widest cell keeps one line; LibreOffice gives three equal
      // columns and wraps it. The closing paragraph moves up with the row.
      {"grid", true, 1, "h@790[176,1076] v@176[709,790] v@476[709,790] v@776[709,790] v@1076[709,790]",
       "h@764.5[176,1076] v@176[709,765] v@310[709,765] v@444[709,765] v@1076[709,764]",
       "n01 text n02 text n11 text the widest cell of this table holds several words closing paragraph"},
      // Grids of 9 and 4 inches in tables of 6.5 (w:tblW in twips and 100 %)
      // stretched or squeezed to them; a wide grid without a width kept.
      {"squeezed", true, 0, "", "", ""},
      // Grids wider than the first of two columns: their lines end at the
      // column's edge and half the gap, their text keeps the grid's widths;
      // in the last column they run on.
      {"colclipped", true, 0, "", "", ""},
      {"merged", true, 0, "", "", ""},
      // The two built-in styles with conditional formats under three looks
      // each. Lines of the header rows' cell text are not table lines: dark
      // columns between the white letters of "text" on the dark header fill
      // (tables 4 and 6), where a pixel of anti-aliasing decides whether a
      // column stays dark for 21 px; and the anti-aliased lower edge of a
      // header line (h@1060), which LibreOffice puts on whole
      // pixels inside the fill.
      {"styles", true, 1,
       "v@243[707,728] v@243[1030,1051] v@543[707,728] v@543[1030,1051] v@843[707,728] v@843[1030,1051]",
       "h@1060[176,1076] v@253[707,728] v@253[1030,1052] v@553[707,728] v@553[1030,1052] v@853[707,728] "
       "v@853[1030,1052]",
       ""},
      // A cell bottom border "none" leaves the table's bottom line, where
      // LibreOffice removes it (only "nil" removes it here). A cell's top
      // margin moves its own text only; LibreOffice moves the whole row's
      // (k10, k12, k13). Turned text (t00, t01) is recorded before its turn.
      {"cells", true, 1, "h@286[176,626] h@286[851,1076]", "h@286.5[176,1076]",
       "k10 text k12 text k13 text t00 text t01 text"},
      // Not table lines: the glyph bottoms of "row44" in each column, which a
      // pixel of anti-aliasing (166 against LibreOffice's 176) joins into 22 px.
      {"header", true, 1, "", "h@1423[224,245] h@1423[524,545] h@1423[824,845]", ""},
      {"floating", true, 0, "", "", ""},
      // Checked in ThickLinesStandWhereLibreOfficeHasThem with the plug-in's
      // styled sides: here a double border is one line, and the rule finder
      // takes no line wider than 6 px (the 6.25 px inside lines at fractional
      // x cover 7 pixel columns).
      {"thick", false, 0, "", "", ""},
  };
  const std::string dir = docx_table_test::TableFixtureDir();
  const char* dump = std::getenv("VK_DOCX_TABLE_DUMP");
  for (const FixtureCheck& fixture : fixtures) {
    const char* name = fixture.name;
    const std::vector<std::string> pages = docx_table_test::ReadLines(dir + "/" + name + ".pages");
    ASSERT_GE(pages.size(), 1u) << name;
    docx_table_test::LoadedDocx doc(dir + "/" + name + ".docx");
    ASSERT_EQ(doc.status, VK_SUCCESS) << name;
    EXPECT_EQ(doc.context->pageCount, static_cast<int32_t>(pages.size())) << name;
    const auto words = docx_table_test::ReadWords(dir + "/" + name + ".words");
    const int32_t count = std::min(doc.context->pageCount, static_cast<int32_t>(pages.size()));
    for (int32_t page = 1; page <= count; ++page) {
      docx_table_test::RgbPage ours;
      ASSERT_EQ(doc.Render(page, &ours), VK_SUCCESS) << name << page;
      if (dump) docx_table_test::WritePpm(std::string(dump) + "/" + name + "-" + std::to_string(page) + ".ppm", ours);
      const docx_table_test::RgbPage theirs =
          DocxTest_ReadPpm(dir + "/" + name + "-" + std::to_string(page) + ".ppm");
      ASSERT_EQ(ours.width, theirs.width) << name << page;
      ASSERT_EQ(ours.height, theirs.height) << name << page;
      const auto a = docx_table_test::RulesOf(ours), b = docx_table_test::RulesOf(theirs);
      std::string missingOurs, missingTheirs;
      const int32_t theirsMatched = docx_table_test::Matched(b, a, &missingTheirs);
      const int32_t oursMatched = docx_table_test::Matched(a, b, &missingOurs);
      std::vector<docx_table_test::Word> drawn;
      ASSERT_EQ(doc.Record(page, ours.width, ours.height, &drawn), VK_SUCCESS) << name << page;
      const auto it = words.find(page);
      const std::vector<docx_table_test::Word> none;
      const std::vector<docx_table_test::Word>& expected = it == words.end() ? none : it->second;
      const double f1 = docx_table_test::WordF1(drawn, expected);
      const int32_t boxes = docx_table_test::BoxesWithin3(drawn, expected);
      std::printf("%s page %d: rules %d/%d of theirs, %d/%d of ours, words F1 %.3f, boxes within 3 px %d/%d\n", name,
                  page, theirsMatched, static_cast<int>(b.size()), oursMatched, static_cast<int>(a.size()), f1, boxes,
                  static_cast<int>(drawn.size()));
      if (!missingTheirs.empty() || !missingOurs.empty())
        std::printf("  theirs unmatched:%s\n  ours unmatched:%s\n", missingTheirs.c_str(),
                                              missingOurs.c_str());
      if (!fixture.checked) continue;
      const bool listed = page == fixture.page;
      // LibreOffice's lines: all ours but the listed ones, which we draw where listed.
      const auto theirsOnly = docx_table_test::ParseRules(listed ? fixture.theirsOnly : "");
      const auto unmatched = docx_table_test::Unmatched(b, a);
      for (const auto& r : unmatched)
        EXPECT_TRUE(docx_table_test::HasRule(theirsOnly, r))
            << name << " page " << page << ": LibreOffice's " << (r.horizontal ? "h@" : "v@") << r.position << "["
            << r.start << "," << r.end << "] has no line of ours";
      for (const auto& r : theirsOnly)
        EXPECT_TRUE(docx_table_test::HasRule(unmatched, r)) << name << " page " << page << ": listed " << r.position;
      const auto oursUnmatched = docx_table_test::Unmatched(a, b);
      const auto oursInstead = docx_table_test::ParseRules(listed ? fixture.oursInstead : "");
      for (const auto& r : oursInstead)
        EXPECT_TRUE(docx_table_test::HasRule(oursUnmatched, r))
            << name << " page " << page << ": ours at " << (r.horizontal ? "h@" : "v@") << r.position;
      for (const auto& r : oursUnmatched)
        EXPECT_TRUE(docx_table_test::HasRule(oursInstead, r))
            << name << " page " << page << ": our " << (r.horizontal ? "h@" : "v@") << r.position << "["
            << r.start << "," << r.end << "] is no line of LibreOffice's";
      EXPECT_GE(f1, 0.99) << name << " page " << page;
      // Our words off their LibreOffice place by more than 3 px: the listed ones only.
      std::map<std::string, int> moved;
      std::istringstream list(listed ? fixture.movedWords : "");
      for (std::string w; list >> w;) ++moved[w];
      for (const auto& w : drawn) {
        if (docx_table_test::BoxesWithin3({w}, expected) > 0) continue;
        EXPECT_GT(moved[w.text]--, 0) << name << " page " << page << ": '" << w.text << "' at " << w.x0 << ","
                                      << w.y0;
      }
    }
  }
}

namespace docx_table_test {

// Thick horizontal lines, which the rule finder leaves out as fills: the
// dark runs down one pixel column, as "from-to" pixel rows.
std::vector<std::pair<int32_t, int32_t>> DarkRunsDown(const RgbPage& page, int32_t x) {
  std::vector<std::pair<int32_t, int32_t>> runs;
  auto dark = [&](int32_t y) {
    const uint8_t* p = page.At(x, y);
    return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2] < 170;
  };
  for (int32_t y = 0; y < page.height; ++y) {
    if (!dark(y)) continue;
    const int32_t from = y;
    while (y + 1 < page.height && dark(y + 1)) ++y;
    runs.push_back({from, y});
  }
  return runs;
}

}  // namespace docx_table_test

// The thick fixture's horizontal lines (w:sz 24 to 96, single and double)
// down two cell columns free of text: each of LibreOffice's lines has one of
// ours within 2 px at both edges, and each of ours one of LibreOffice's. The
// outer top and bottom lines lie inside the space their rows hold, the row
// that opens page 2 holds its whole top line, and a double border's rows
// hold its two lines and their gap, as LibreOffice has them.
TEST(DocxTablePages, ThickLinesStandWhereLibreOfficeHasThem) {
  // Styled sides as the plug-in draws them (two lines for "double").
  struct StyledSides {
    StyledSides() { DrawObjs_UseBorderSideDrawer(); }
    ~StyledSides() { GraphicsCell_SetBorderSideDrawer(nullptr); }
  } styled;
  const std::string dir = docx_table_test::TableFixtureDir();
  docx_table_test::LoadedDocx doc(dir + "/thick.docx");
  ASSERT_EQ(doc.status, VK_SUCCESS);
  const std::vector<std::string> ends = docx_table_test::ReadLines(dir + "/thick.pages");
  ASSERT_EQ(doc.context->pageCount, static_cast<int32_t>(ends.size()));
  ASSERT_EQ(doc.context->pageCount, 2);
  const auto words = docx_table_test::ReadWords(dir + "/thick.words");
  auto text = [](const std::vector<std::pair<int32_t, int32_t>>& runs) {
    std::string out;
    for (const auto& r : runs) out += (out.empty() ? "" : " ") + std::to_string(r.first) + "-" + std::to_string(r.second);
    return out;
  };
  for (int32_t page = 1; page <= 2; ++page) {
    docx_table_test::RgbPage ours;
    ASSERT_EQ(doc.Render(page, &ours), VK_SUCCESS) << page;
    const docx_table_test::RgbPage theirs = DocxTest_ReadPpm(dir + "/thick-" + std::to_string(page) + ".ppm");
    ASSERT_EQ(ours.width, theirs.width);
    ASSERT_EQ(ours.height, theirs.height);
    for (int32_t x : {420, 720}) {
      const auto a = docx_table_test::DarkRunsDown(ours, x), b = docx_table_test::DarkRunsDown(theirs, x);
      auto near = [](const std::pair<int32_t, int32_t>& r, const std::vector<std::pair<int32_t, int32_t>>& in) {
        return std::any_of(in.begin(), in.end(), [&r](const std::pair<int32_t, int32_t>& s) {
          return std::abs(s.first - r.first) <= 2 && std::abs(s.second - r.second) <= 2;
        });
      };
      std::vector<std::pair<int32_t, int32_t>> theirsOnly, oursOnly;
      for (const auto& r : b)
        if (!near(r, a)) theirsOnly.push_back(r);
      for (const auto& r : a)
        if (!near(r, b)) oursOnly.push_back(r);
      std::printf("thick page %d x %d: %d lines of LibreOffice's, %d unmatched; %d of ours, %d unmatched\n", page,
                  x, static_cast<int>(b.size()), static_cast<int>(theirsOnly.size()), static_cast<int>(a.size()),
                  static_cast<int>(oursOnly.size()));
      EXPECT_GE(b.size(), 20u) << page;
      EXPECT_EQ(text(theirsOnly), "") << "page " << page << " x " << x << "; ours: " << text(a);
      EXPECT_EQ(text(oursOnly), "") << "page " << page << " x " << x << "; LibreOffice's: " << text(b);
    }
    // The page opens with the same row as LibreOffice's.
    std::vector<docx_table_test::Word> drawn;
    ASSERT_EQ(doc.Record(page, ours.width, ours.height, &drawn), VK_SUCCESS);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(docx_table_test::TopLeft(drawn).text, docx_table_test::TopLeft(words.at(page)).text) << page;
    // The lines cover no text: every word where LibreOffice has it.
    EXPECT_EQ(docx_table_test::BoxesWithin3(drawn, words.at(page)), static_cast<int32_t>(drawn.size())) << page;
    EXPECT_GE(docx_table_test::WordF1(drawn, words.at(page)), 0.99) << page;
  }
}

// Single table rules stand on whole pixels, as pdftoppm draws LibreOffice's
// (it rounds each edge of a thin stroke to the pixel grid): at 96 and 200
// dpi nearly every near-black rule band of LibreOffice's page has one of ours
// within 2 px, as many pixels thick give or take one. Smeared over two grey
// pixels, ours were lighter than the limit and were missed.
TEST(DocxTablePages, SingleRulesStandOnWholePixelsAsLibreOfficesPages) {
  struct StyledSides {
    StyledSides() { DrawObjs_UseBorderSideDrawer(); }
    ~StyledSides() { GraphicsCell_SetBorderSideDrawer(nullptr); }
  } styled;
  const std::string dir = docx_table_test::TableFixtureDir();
  for (const char* stem : {"grid", "merged"}) {
    docx_table_test::LoadedDocx doc(dir + "/" + stem + ".docx");
    ASSERT_EQ(doc.status, VK_SUCCESS) << stem;
    for (const int dpi : {96, 200}) {
      doc.settings.XResolution = doc.settings.YResolution = dpi;
      docx_table_test::RgbPage page;
      ASSERT_EQ(doc.Render(1, &page), VK_SUCCESS) << stem;
      vk_ink::Grey ours, theirs;
      ours.width = page.width;
      ours.height = page.height;
      for (size_t i = 0; i + 2 < page.rgb.size(); i += 3)
        ours.v.push_back(static_cast<uint8_t>((page.rgb[i] + page.rgb[i + 1] + page.rgb[i + 2]) / 3));
      ASSERT_TRUE(vk_ink::PdftoppmGrey(dir + "/" + stem + ".pdf", dpi,
                                       vk_scratch::ProcessDir() + "/rules-" + stem + "-" + std::to_string(dpi), &theirs))
          << stem;
      ASSERT_EQ(ours.width, theirs.width) << stem;
      ASSERT_EQ(ours.height, theirs.height) << stem;
      int total = 0;
      const int found = vk_ink::RuleBandsFound(ours, theirs, dpi, 2, &total);
      std::printf("%s at %d dpi: %d of LibreOffice's %d rule bands found\n", stem, dpi, found, total);
      EXPECT_GE(total, 6) << stem << " " << dpi;
      EXPECT_GE(found * 10, total * 9) << stem << " at " << dpi << " dpi";
    }
  }
}

namespace docx_table_test {

// A table's row lines: horizontal rules nearly as long as the longest.
std::vector<double> RowLines(const RgbPage& page) {
  const auto rules = RulesOf(page);
  int32_t longest = 0;
  for (const auto& r : rules)
    if (r.horizontal) longest = std::max(longest, r.end - r.start);
  std::vector<double> lines;
  for (const auto& r : rules)
    if (r.horizontal && r.end - r.start >= longest * 0.9) lines.push_back(r.position);
  return lines;
}

// A word's place in its row by the alignment its name ends in: "mid" its
// distance from the row's middle, "bot" above the row's bottom line, any
// other below its top line.
bool PlaceInRow(const std::vector<double>& lines, const std::string& text, double y, double* place) {
  for (size_t k = 0; k + 1 < lines.size(); ++k) {
    if (y < lines[k] || y >= lines[k + 1]) continue;
    const double top = lines[k], bottom = lines[k + 1];
    const bool mid = text.size() > 3 && text.compare(text.size() - 3, 3, "mid") == 0;
    const bool bot = text.size() > 3 && text.compare(text.size() - 3, 3, "bot") == 0;
    *place = mid ? y - (top + bottom) * 0.5 : bot ? bottom - y : y - top;
    return true;
  }
  return false;
}

// Ours and LibreOffice's place in its row (pixels at dpi) of each checked
// word of page 1 of dir/name.docx, a table of `rows` rows.
std::map<std::string, std::pair<double, double>> PlacesInRows(const std::string& dir, const std::string& name,
                                                              const std::vector<std::string>& checked, size_t rows,
                                                              int dpi) {
  std::map<std::string, std::pair<double, double>> places;
  LoadedDocx doc(dir + "/" + name + ".docx");
  EXPECT_EQ(doc.status, VK_SUCCESS);
  const auto words = ReadWords(dir + "/" + name + ".words");
  EXPECT_EQ(words.count(1), 1u);
  if (doc.status != VK_SUCCESS || words.count(1) != 1) return places;
  doc.settings.XResolution = doc.settings.YResolution = dpi;
  RgbPage ours;
  EXPECT_EQ(doc.Render(1, &ours), VK_SUCCESS) << dpi;
  std::vector<Word> drawn;
  EXPECT_EQ(doc.Record(1, ours.width, ours.height, &drawn), VK_SUCCESS) << dpi;
  const std::string stem = vk_scratch::ProcessDir() + "/" + name + "-" + std::to_string(dpi);
  DocxTest_Run("pdftoppm -r " + std::to_string(dpi) + " -singlefile -f 1 -l 1 '" + dir + "/" + name + ".pdf' '" +
               stem + "'");
  const RgbPage theirs = DocxTest_ReadPpm(stem + ".ppm");
  EXPECT_EQ(ours.width, theirs.width) << dpi;
  const std::vector<double> oursLines = RowLines(ours), theirsLines = RowLines(theirs);
  EXPECT_EQ(oursLines.size(), rows + 1) << dpi;
  EXPECT_EQ(theirsLines.size(), rows + 1) << dpi;
  for (const std::string& text : checked) {
    double mine = 0, lo = 0;
    bool found = false, foundTheirs = false;
    // The recorded text stands in the layout's 150 dpi, as LibreOffice's word list.
    for (const auto& w : drawn)
      if (w.text == text) found = PlaceInRow(oursLines, text, w.y0 * dpi / 150.0, &mine);
    for (const auto& w : words.at(1))
      if (w.text == text) foundTheirs = PlaceInRow(theirsLines, text, w.y0 * dpi / 150.0, &lo);
    EXPECT_TRUE(found && foundTheirs) << text << " at " << dpi;
    if (found && foundTheirs) places[text] = {mine, lo};
  }
  return places;
}

}  // namespace docx_table_test

// Aligned cells of aligned.docx beside their rows' lines, at 96 and 200 dpi,
// as LibreOffice's PDF has them (pdftotext boxes, pdftoppm lines): a top
// word its distance below the row's top line, a centred one its distance
// from the row's middle, a bottom one its distance above the bottom line,
// within 1.5 pt. Rows of an at-least height are taller here by their top
// and bottom margins, so the words are compared within their rows. Centred
// and bottom text of such rows stood 0.1 and 0.2 in lower, the margins
// counted again over a height that leaves them out.
TEST(DocxTablePages, AlignedCellWordsStandInTheirRowsAsLibreOfficesDo) {
  const std::vector<std::string> checked = {"rowatop", "rowamid", "rowabot", "rowbtop", "rowbmid",
                                            "rowbbot", "in00",    "rowcmid", "rowcbot"};
  for (const int dpi : {96, 200}) {
    const auto places = docx_table_test::PlacesInRows(docx_table_test::TableFixtureDir(), "aligned", checked, 3, dpi);
    ASSERT_EQ(places.size(), checked.size()) << dpi;
    const double tolerance = 1.5 * dpi / 72.0;
    for (const auto& [text, place] : places) {
      std::printf("%s at %d dpi: %.1f px in its row, LibreOffice's %.1f\n", text.c_str(), dpi, place.first,
                  place.second);
      EXPECT_NEAR(place.first, place.second, tolerance) << text << " at " << dpi << " dpi";
    }
  }
}

// Bottom-aligned and centred cells of uneven margins in rows of an at-least
// height (uneven.docx; columns a to d: the table's margins of 0, 0 and 0,
// 0.25 in over 0, 0 over 0.25 in), at 96 and 200 dpi. Each cell takes its
// own margins: bottom text stands its own bottom margin above the row's
// bottom line (d's 0.25 in higher than the others, c's top margin moving
// nothing), centred text mid-row whatever its margins. LibreOffice gives
// every cell of the row the row's largest margins (docs/limits.md): all its
// bottom text stands 0.25 in above the line, a's that much higher than
// ours, d's where ours is; centred text, between equal largest margins,
// mid-row as ours. Within 1.5 pt.
TEST(DocxTablePages, UnevenCellMarginsPlaceBottomTextByTheCellsOwn) {
  const std::vector<std::string> checked = {"cellabot", "cellbbot", "cellcbot", "celldbot",
                                            "cellamid", "cellbmid", "cellcmid", "celldmid"};
  for (const int dpi : {96, 200}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    auto places = docx_table_test::PlacesInRows(docx_table_test::TableFixtureDir(), "uneven", checked, 2, dpi);
    ASSERT_EQ(places.size(), checked.size());
    const double tolerance = 1.5 * dpi / 72.0, margin = 0.25 * dpi;
    for (const char* text : {"cellabot", "cellbbot", "cellcbot"}) {
      EXPECT_NEAR(places[text].first, places["cellabot"].first, tolerance) << text;
      EXPECT_NEAR(places[text].second, places["celldbot"].second, tolerance) << text;
      EXPECT_NEAR(places[text].first + margin, places[text].second, tolerance) << text;
    }
    EXPECT_NEAR(places["celldbot"].first, places["cellabot"].first + margin, tolerance);
    EXPECT_NEAR(places["celldbot"].first, places["celldbot"].second, tolerance);
    for (const char* text : {"cellamid", "cellbmid", "cellcmid", "celldmid"})
      EXPECT_NEAR(places[text].first, places[text].second, tolerance) << text;
  }
}

// Floating tables placed by w:tblpXSpec and w:tblpYSpec: each page's first
// cell word lies where LibreOffice puts it, and so do the table's lines.
// Against the right margin the table's edge is at the margin, where
// LibreOffice keeps the table's right text distance (180 twips) as well.
TEST(DocxTablePages, FloatingTablesPlacedByTheirPositionWords) {
  struct Case {
    const char* firstCell;
    double dx;  // LibreOffice's x less ours
  } cases[] = {{"c00", 0}, {"r00", -18.75}, {"m00", 0}};
  const std::string dir = docx_table_test::TableFixtureDir();
  docx_table_test::LoadedDocx doc(dir + "/floatspec.docx");
  ASSERT_EQ(doc.status, VK_SUCCESS);
  const auto theirs = docx_table_test::ReadWords(dir + "/floatspec.words");
  ASSERT_EQ(doc.context->pageCount, 3);
  for (int32_t page = 1; page <= 3; ++page) {
    const Case& c = cases[page - 1];
    docx_table_test::RgbPage ours;
    ASSERT_EQ(doc.Render(page, &ours), VK_SUCCESS) << page;
    std::vector<docx_table_test::Word> drawn;
    ASSERT_EQ(doc.Record(page, ours.width, ours.height, &drawn), VK_SUCCESS) << page;
    const auto find = [&](const std::vector<docx_table_test::Word>& words) {
      for (const docx_table_test::Word& w : words)
        if (w.text == c.firstCell) return w;
      return docx_table_test::Word{-1e9, -1e9, 0, 0, ""};
    };
    const docx_table_test::Word a = find(drawn), b = find(theirs.at(page));
    std::printf("floatspec page %d: %s ours %.1f,%.1f LibreOffice %.1f,%.1f\n", page, c.firstCell, a.x0, a.y0, b.x0,
                b.y0);
    EXPECT_NEAR(a.x0 + c.dx, b.x0, 3) << page;
    EXPECT_NEAR(a.y0, b.y0, 3) << page;
    if (c.dx == 0) {
      const auto lines = docx_table_test::RulesOf(DocxTest_ReadPpm(dir + "/floatspec-" + std::to_string(page) + ".ppm"));
      EXPECT_EQ(docx_table_test::Matched(lines, docx_table_test::RulesOf(ours), nullptr),
                static_cast<int32_t>(lines.size()))
          << page;
    }
  }
}

// Floating tables placed by distances from the page (under a header), the
// margins and the text: each page's first cell word lies where LibreOffice
// puts it, and so do the table's lines.
TEST(DocxTablePages, FloatingTablesPlacedByTheirDistances) {
  const char* const firstCells[] = {"g00", "n00", "t00"};
  const std::string dir = docx_table_test::TableFixtureDir();
  docx_table_test::LoadedDocx doc(dir + "/floatpage.docx");
  ASSERT_EQ(doc.status, VK_SUCCESS);
  const auto theirs = docx_table_test::ReadWords(dir + "/floatpage.words");
  ASSERT_EQ(doc.context->pageCount, 3);
  for (int32_t page = 1; page <= 3; ++page) {
    docx_table_test::RgbPage ours;
    ASSERT_EQ(doc.Render(page, &ours), VK_SUCCESS) << page;
    std::vector<docx_table_test::Word> drawn;
    ASSERT_EQ(doc.Record(page, ours.width, ours.height, &drawn), VK_SUCCESS) << page;
    const auto find = [&](const std::vector<docx_table_test::Word>& words) {
      for (const docx_table_test::Word& w : words)
        if (w.text == firstCells[page - 1]) return w;
      return docx_table_test::Word{-1e9, -1e9, 0, 0, ""};
    };
    const docx_table_test::Word a = find(drawn), b = find(theirs.at(page));
    std::printf("floatpage page %d: %s ours %.1f,%.1f LibreOffice %.1f,%.1f\n", page, firstCells[page - 1], a.x0, a.y0,
                b.x0, b.y0);
    EXPECT_NEAR(a.x0, b.x0, 3) << page;
    EXPECT_NEAR(a.y0, b.y0, 3) << page;
    const auto lines = docx_table_test::RulesOf(DocxTest_ReadPpm(dir + "/floatpage-" + std::to_string(page) + ".ppm"));
    EXPECT_EQ(docx_table_test::Matched(lines, docx_table_test::RulesOf(ours), nullptr),
              static_cast<int32_t>(lines.size()))
        << page;
  }
}

// Labels of numbered items go on over page breaks: a page opened before a
// paragraph or inside one, pages a table's rows continue on, whose render
// counts the rows drawn before its own, and pages inside a content control. Every item's label (the
// number before its first word on its line) is LibreOffice's, whichever page
// each side puts the item on.
TEST(DocxTablePages, NumberedItemsGoOnOverPagesAndRows) {
  using docx_table_test::Word;
  const auto labels = [](const std::map<int32_t, std::vector<Word>>& pages) {
    std::map<std::string, std::string> out;
    for (const auto& page : pages)
      for (const Word& w : page.second) {
        const auto numbered = [&w](const std::string& prefix) {
          return w.text.size() > prefix.size() && w.text.compare(0, prefix.size(), prefix) == 0 &&
                 std::all_of(w.text.begin() + prefix.size(), w.text.end(),
                             [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
        };
        const bool item = w.text == "After" || numbered("entry") || numbered("item") || numbered("tagged");
        if (!item || out.count(w.text)) continue;
        const Word* label = nullptr;
        for (const Word& l : page.second)
          if (std::fabs(l.y0 - w.y0) < 3 && l.x0 < w.x0 && !l.text.empty() && l.text.back() == '.' &&
              std::isdigit(static_cast<unsigned char>(l.text[0])) && (!label || l.x0 > label->x0))
            label = &l;
        out[w.text] = label ? label->text : "";
      }
    return out;
  };
  const std::string dir = docx_table_test::TableFixtureDir();
  docx_table_test::LoadedDocx doc(dir + "/numbered.docx");
  ASSERT_EQ(doc.status, VK_SUCCESS);
  ASSERT_GE(doc.context->pageCount, 3);
  std::map<int32_t, std::vector<Word>> ours;
  for (int32_t page = 1; page <= doc.context->pageCount; ++page) {
    docx_table_test::RgbPage bitmap;
    ASSERT_EQ(doc.Render(page, &bitmap), VK_SUCCESS) << page;
    ASSERT_EQ(doc.Record(page, bitmap.width, bitmap.height, &ours[page]), VK_SUCCESS) << page;
  }
  const auto a = labels(ours), b = labels(docx_table_test::ReadWords(dir + "/numbered.words"));
  ASSERT_EQ(b.size(), 191u);  // 40 entries, 90 rows, the item after the table, 60 in a content control
  int32_t same = 0;
  std::string differ;
  for (const auto& item : b) {
    const auto it = a.find(item.first);
    if (it != a.end() && it->second == item.second) ++same;
    else if (differ.size() < 200) differ += " " + item.first + ":" + (it == a.end() ? "-" : it->second) + "/" + item.second;
  }
  EXPECT_EQ(same, 191) << "ours/LibreOffice:" << differ;
}

// Header rows repeat on every page the table continues on, and the pages
// start with the rows LibreOffice starts them with.
TEST(DocxTablePages, HeaderRowOpensEveryContinuationPage) {
  const std::string dir = docx_table_test::TableFixtureDir();
  docx_table_test::LoadedDocx doc(dir + "/header.docx");
  ASSERT_EQ(doc.status, VK_SUCCESS);
  const auto theirs = docx_table_test::ReadWords(dir + "/header.words");
  ASSERT_EQ(doc.context->pageCount, 3);
  for (int32_t page = 1; page <= 3; ++page) {
    docx_table_test::RgbPage ours;
    ASSERT_EQ(doc.Render(page, &ours), VK_SUCCESS) << page;
    const auto a = docx_table_test::RulesOf(ours);
    const auto b = docx_table_test::RulesOf(DocxTest_ReadPpm(dir + "/header-" + std::to_string(page) + ".ppm"));
    EXPECT_EQ(docx_table_test::Matched(b, a, nullptr), static_cast<int32_t>(b.size())) << page;
    std::vector<docx_table_test::Word> drawn;
    ASSERT_EQ(doc.Record(page, ours.width, ours.height, &drawn), VK_SUCCESS) << page;
    const std::vector<docx_table_test::Word>& reference = theirs.at(page);
    EXPECT_GE(docx_table_test::WordF1(drawn, reference), 0.99) << page;
    ASSERT_FALSE(drawn.empty());
    // The page's first row: its top left word, where LibreOffice has it.
    const docx_table_test::Word a0 = docx_table_test::TopLeft(drawn), b0 = docx_table_test::TopLeft(reference);
    EXPECT_EQ(a0.text, b0.text) << page;
    EXPECT_NEAR(a0.x0, b0.x0, 3) << page;
    EXPECT_NEAR(a0.y0, b0.y0, 4) << page;
    if (page > 1) {
      EXPECT_EQ(a0.text, "Head0") << page;
    }
  }
}

namespace docx_table_test {

// Page 1 of fixture `name` (a page alone) against LibreOffice's: every ruling
// line of theirs among ours, and every word of ours within 3 px of theirs.
// The words drawn, for further checks.
std::vector<Word> ExpectFirstPageLikeLibreOffice(const std::string& name) {
  const std::string dir = TableFixtureDir();
  LoadedDocx doc(dir + "/" + name + ".docx");
  std::vector<Word> drawn;
  EXPECT_EQ(doc.status, VK_SUCCESS) << name;
  EXPECT_EQ(doc.context->pageCount, static_cast<int32_t>(ReadLines(dir + "/" + name + ".pages").size())) << name;
  RgbPage ours;
  if (doc.status != VK_SUCCESS || doc.Render(1, &ours) != VK_SUCCESS) {
    ADD_FAILURE() << name << ": no page 1";
    return drawn;
  }
  const auto b = RulesOf(DocxTest_ReadPpm(dir + "/" + name + "-1.ppm"));
  EXPECT_FALSE(b.empty()) << name;
  std::string missing;
  EXPECT_EQ(Matched(b, RulesOf(ours), &missing), static_cast<int32_t>(b.size())) << name << missing;
  EXPECT_EQ(doc.Record(1, ours.width, ours.height, &drawn), VK_SUCCESS) << name;
  const auto theirs = ReadWords(dir + "/" + name + ".words");
  const auto page = theirs.find(1);
  const std::vector<Word> reference = page == theirs.end() ? std::vector<Word>{} : page->second;
  EXPECT_GE(WordF1(drawn, reference), 0.99) << name;
  std::string away;
  for (const Word& w : drawn)
    if (BoxesWithin3({w}, reference) == 0 && away.size() < 300)
      away += " " + w.text + "@" + std::to_string(std::lround(w.x0)) + "," + std::to_string(std::lround(w.y0));
  EXPECT_EQ(BoxesWithin3(drawn, reference), static_cast<int32_t>(drawn.size())) << name << away;
  return drawn;
}

}  // namespace docx_table_test

// A table running on into the section's next column repeats its header row
// at that column's top, as on a new page: every line and word where
// LibreOffice has it.
TEST(DocxTablePages, HeaderRowOpensTheNextColumn) {
  const std::vector<docx_table_test::Word> drawn = docx_table_test::ExpectFirstPageLikeLibreOffice("colheader");
  int32_t heads = 0;
  for (const docx_table_test::Word& w : drawn) heads += w.text == "HeadA";
  EXPECT_EQ(heads, 2);
}

// A cell paragraph of its own style keeps the table style's paragraph
// properties under that style's; contextual spacing drops the spacing
// between paragraphs of one style in a cell, but not that between a
// paragraph and the table after it, whatever its first cell holds: every
// word and line where LibreOffice has it.
TEST(DocxTablePages, StyledCellParagraphsAndTheSpacingBeforeATable) {
  EXPECT_GE(docx_table_test::ExpectFirstPageLikeLibreOffice("ctxspacing").size(), 30u);
}

// A table style's run properties lie under the cell paragraph's style
// chain, Normal included: its italic reaches every cell, its size none, as
// the paragraph styles (or Normal) give one; every word and line where
// LibreOffice has it.
TEST(DocxTablePages, TableStyleRunPropertiesLieUnderTheParagraphsStyle) {
  EXPECT_GE(docx_table_test::ExpectFirstPageLikeLibreOffice("styledruns").size(), 50u);
}

// A floating table placed by distances from the page, with a paragraph
// after it long enough to pass it: the paragraph's lines beside the table
// go on right of it past its right text distance, and the next table
// stays in the flow; every word and line where LibreOffice has it.
TEST(DocxTablePages, TextAfterAFloatingTableWrapsOnBothSides) {
  using docx_table_test::Word;
  const std::vector<Word> drawn = docx_table_test::ExpectFirstPageLikeLibreOffice("floating");
  const Word* cell = nullptr;
  for (const Word& w : drawn)
    if (w.text == "x01") cell = &w;
  ASSERT_NE(cell, nullptr);
  int32_t left = 0, right = 0;
  for (const Word& w : drawn)
    if (w.text == "wraps" && std::fabs(w.y0 - cell->y0) < 30) (w.x0 < cell->x0 ? left : right) += 1;
  EXPECT_GE(left, 1);
  EXPECT_GE(right, 1);
}

// A table fixed on the page above the text that reaches it: the page is
// laid out again and the lines before it wrap round it, as LibreOffice has
// them (every ruling line and word box within 3 px).
TEST(DocxTablePages, TextBeforeAPageFixedTableAboveTheCursorWrapsRoundIt) {
  const std::vector<docx_table_test::Word> drawn = docx_table_test::ExpectFirstPageLikeLibreOffice("floatabove");
  double tableLeft = 1e9;
  for (const docx_table_test::Word& w : drawn)
    if (w.text == "c00") tableLeft = w.x0;
  int32_t beside = 0;
  for (const docx_table_test::Word& w : drawn) beside += w.text == "page" && w.x1 < tableLeft;
  EXPECT_GE(beside, 2);
}

// The same with a flow table first on the page: that table is laid out
// again with the text, and the text wraps round the fixed table.
TEST(DocxTablePages, AFlowTableBeforeAPageFixedTableDoesNotStopTheWrap) {
  const std::vector<docx_table_test::Word> drawn = docx_table_test::ExpectFirstPageLikeLibreOffice("floatabovetable");
  double tableLeft = 1e9, flowBottom = 0;
  for (const docx_table_test::Word& w : drawn) {
    if (w.text == "c00") tableLeft = w.x0;
    if (w.text == "t10") flowBottom = w.y1;
  }
  ASSERT_GT(flowBottom, 0);
  int32_t beside = 0;
  for (const docx_table_test::Word& w : drawn) beside += w.text == "page" && w.x1 < tableLeft && w.y0 > flowBottom;
  EXPECT_GE(beside, 2);
}

// From compatibility mode 15 on, a flow table starting beside a floating
// table (its top inside the floating table's wrap area) goes on below the
// area, 720 twips (75 px) of distance below the floating table included,
// where LibreOffice has it: every ruling line and word box within 3 px.
TEST(DocxTablePages, AFlowTableStartingBesideAFloatingOneGoesBelowItsArea) {
  const std::vector<docx_table_test::Word> drawn = docx_table_test::ExpectFirstPageLikeLibreOffice("floatthentable");
  std::map<std::string, docx_table_test::Word> at;
  for (const docx_table_test::Word& w : drawn) at.emplace(w.text, w);
  for (const char* name : {"f00", "f01", "f10", "Beside", "t00"}) ASSERT_EQ(at.count(name), 1u) << name;
  EXPECT_GT(at["Beside"].x0, at["f01"].x1);
  EXPECT_NEAR(at["t00"].y0 - at["f10"].y0, at["f10"].y0 - at["f00"].y0 + 75, 2);
}

// Floating tables in text boxes: w:tblpXSpec "right" and "center" take the
// box's text area (LibreOffice keeps such tables in the box's flow, so its
// page gives the box's text start and the rows' y, not the x). The table
// without a position lies where LibreOffice has it.
TEST(DocxTablePages, FloatingTablesInTextBoxesAreAlignedInTheBox) {
  using docx_table_test::Word;
  const double boxText = 570, table = 2800.0 / 1440 * 150, cellMargin = 108.0 / 1440 * 150;
  struct Case {
    const char* box;
    const char* cell;
    double fromTextStart;  // of the first cell's text
  } cases[] = {{"Boxtextr", "r00", boxText - table + cellMargin},
               {"Boxtextc", "c00", (boxText - table) * 0.5 + cellMargin},
               {"Boxtextn", "n00", 0}};
  const std::string dir = docx_table_test::TableFixtureDir();
  docx_table_test::LoadedDocx doc(dir + "/floatbox.docx");
  ASSERT_EQ(doc.status, VK_SUCCESS);
  docx_table_test::RgbPage ours;
  ASSERT_EQ(doc.Render(1, &ours), VK_SUCCESS);
  std::vector<Word> drawn;
  ASSERT_EQ(doc.Record(1, ours.width, ours.height, &drawn), VK_SUCCESS);
  const std::vector<Word> theirs = docx_table_test::ReadWords(dir + "/floatbox.words").at(1);
  const auto find = [](const std::vector<Word>& words, const char* text) {
    for (const Word& w : words)
      if (w.text == text) return w;
    return Word{-1e9, -1e9, 0, 0, ""};
  };
  for (const Case& c : cases) {
    const Word start = find(theirs, c.box), a = find(drawn, c.cell), b = find(theirs, c.cell);
    EXPECT_NEAR(find(drawn, c.box).x0, start.x0, 3) << c.box;
    EXPECT_NEAR(a.x0, start.x0 + c.fromTextStart, 3) << c.cell;
    EXPECT_NEAR(a.y0, b.y0, 3) << c.cell;
  }
  // The text after each table goes on below it, floating or not.
  std::vector<double> after[2];
  for (int side = 0; side < 2; ++side)
    for (const Word& w : side == 0 ? drawn : theirs)
      if (w.text == "Boxafter") after[side].push_back(w.y0);
  ASSERT_EQ(after[0].size(), 3u);
  ASSERT_EQ(after[1].size(), 3u);
  for (std::vector<double>& ys : after) std::sort(ys.begin(), ys.end());
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(after[0][i], after[1][i], 3) << i;
}

// Turned text (btLr, tbRl) of cells merged down three rows of a minimum
// height: the rows keep that height with their borders inside it (every
// ruling line where LibreOffice has it), and the turned text wraps at the
// merged height into LibreOffice's lines. (The recorder keeps turned words
// in their turned frame: lines are compared, not places.)
TEST(DocxTablePages, TurnedTextOfMergedCellsWrapsAtTheMergedHeight) {
  using docx_table_test::Word;
  const std::string dir = docx_table_test::TableFixtureDir();
  docx_table_test::LoadedDocx doc(dir + "/turnedmerge.docx");
  ASSERT_EQ(doc.status, VK_SUCCESS);
  docx_table_test::RgbPage ours;
  ASSERT_EQ(doc.Render(1, &ours), VK_SUCCESS);
  const auto b = docx_table_test::RulesOf(DocxTest_ReadPpm(dir + "/turnedmerge-1.ppm"));
  ASSERT_FALSE(b.empty());
  std::string missing;
  EXPECT_EQ(docx_table_test::Matched(b, docx_table_test::RulesOf(ours), &missing), static_cast<int32_t>(b.size()))
      << missing;
  std::vector<Word> drawn;
  ASSERT_EQ(doc.Record(1, ours.width, ours.height, &drawn), VK_SUCCESS);
  const std::vector<Word> theirs = docx_table_test::ReadWords(dir + "/turnedmerge.words").at(1);
  EXPECT_GE(docx_table_test::WordF1(drawn, theirs), 0.99);
  // The turned words of each cell by line: ours share a y in the turned
  // frame, LibreOffice's an x on the page.
  for (const char* tag : {"up", "down"}) {
    auto lines = [tag](const std::vector<Word>& words, bool byX) {
      std::map<long, std::string> found;
      for (const Word& w : words)
        if (w.text.compare(0, std::strlen(tag), tag) == 0 && std::isdigit(static_cast<unsigned char>(w.text.back())))
          found[std::lround((byX ? w.x0 : w.y0) / 4)] += w.text + " ";
      std::vector<std::string> out;
      for (const auto& line : found) out.push_back(line.second);
      std::sort(out.begin(), out.end());
      return out;
    };
    const std::vector<std::string> mine = lines(drawn, false), lo = lines(theirs, true);
    EXPECT_GE(mine.size(), 2u) << tag;
    EXPECT_EQ(mine, lo) << tag;
  }
}

// Ruling lines of the other fixtures: the share of LibreOffice's lines we
// draw within 2 px (and of ours in LibreOffice's), and the words of each
// page. A nested table wider than its cell is cut at the cell's edge: its
// last column's lines would be extra (the recorder keeps the words the cut
// hides, so they are not compared there).
TEST(DocxTablePages, OtherFixturesKeepTheirLinesAndWords) {
  struct Case {
    const char* name;
    double lines;  // least share of LibreOffice's lines matched
    double words;  // least F1 of the words
    double ours;   // least share of our lines in LibreOffice's (0: not checked)
  } cases[] = {{"grid", 0.85, 0.98, 0}, {"merged", 1.0, 0.99, 0}, {"cells", 0.9, 0.99, 0}, {"nestwide", 0.97, 0, 1.0}};
  const std::string dir = docx_table_test::TableFixtureDir();
  for (const Case& c : cases) {
    docx_table_test::LoadedDocx doc(dir + "/" + c.name + ".docx");
    ASSERT_EQ(doc.status, VK_SUCCESS) << c.name;
    EXPECT_EQ(doc.context->pageCount, static_cast<int32_t>(docx_table_test::ReadLines(dir + "/" + c.name + ".pages").size()))
        << c.name;
    const auto theirs = docx_table_test::ReadWords(dir + "/" + c.name + ".words");
    docx_table_test::RgbPage ours;
    ASSERT_EQ(doc.Render(1, &ours), VK_SUCCESS) << c.name;
    const auto a = docx_table_test::RulesOf(ours);
    const auto b = docx_table_test::RulesOf(DocxTest_ReadPpm(dir + "/" + c.name + "-1.ppm"));
    ASSERT_FALSE(b.empty()) << c.name;
    std::string missing, extra;
    EXPECT_GE(docx_table_test::Matched(b, a, &missing), c.lines * b.size()) << c.name << missing;
    if (c.ours > 0) {
      EXPECT_GE(docx_table_test::Matched(a, b, &extra), c.ours * a.size()) << c.name << extra;
    }
    std::vector<docx_table_test::Word> drawn;
    ASSERT_EQ(doc.Record(1, ours.width, ours.height, &drawn), VK_SUCCESS) << c.name;
    if (c.words > 0) {
      EXPECT_GE(docx_table_test::WordF1(drawn, theirs.at(1)), c.words) << c.name;
    }
  }
}

// Shaded cells: the mean colour inside each of LibreOffice's shaded cells.
TEST(DocxTablePages, ShadedCellsHaveLibreOfficesColours) {
  const std::string dir = docx_table_test::TableFixtureDir();
  docx_table_test::LoadedDocx doc(dir + "/cells.docx");
  ASSERT_EQ(doc.status, VK_SUCCESS);
  docx_table_test::RgbPage ours;
  ASSERT_EQ(doc.Render(1, &ours), VK_SUCCESS);
  const docx_table_test::RgbPage theirs = DocxTest_ReadPpm(dir + "/cells-1.ppm");
  ASSERT_EQ(ours.width, theirs.width);
  // The first table's first row: its top line and the columns that start there.
  const auto rules = docx_table_test::RulesOf(theirs);
  double top = 1e9;
  for (const auto& r : rules)
    if (r.horizontal && r.end - r.start > 600) top = std::min(top, r.position);
  std::vector<double> columns, rows{top};
  for (const auto& r : rules)
    if (!r.horizontal && std::abs(r.start - top) <= 3) columns.push_back(r.position);
  std::sort(columns.begin(), columns.end());
  ASSERT_GE(columns.size(), 5u);
  for (size_t c = 1; c < 4; ++c) {  // pct25, solid, a fill colour (the first is "clear")
    const int32_t x0 = static_cast<int32_t>(columns[c]) + 4, x1 = static_cast<int32_t>(columns[c + 1]) - 4;
    // Below the top line and above the text.
    const int32_t y0 = static_cast<int32_t>(rows[0]) + 3, y1 = static_cast<int32_t>(rows[0]) + 6;
    double mean[2][3] = {};
    int32_t n = 0;
    for (int32_t y = y0; y < y1; ++y)
      for (int32_t x = x0 + (x1 - x0) / 2; x < x1; ++x, ++n)
        for (int k = 0; k < 3; ++k) mean[0][k] += ours.At(x, y)[k], mean[1][k] += theirs.At(x, y)[k];
    ASSERT_GT(n, 0);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(mean[0][k] / n, mean[1][k] / n, 8) << "cell " << c << " channel " << k;
  }
}

// Shaded tables of a grid wider than the first of two columns: the shading
// ends where their lines do, at the column's edge and half the gap, as
// LibreOffice's; in the last column it runs on. Every pixel row's rightmost
// orange pixel against LibreOffice's page.
TEST(DocxTablePages, ShadingOfAWideTableEndsWhereItsLinesDo) {
  const std::string dir = docx_table_test::TableFixtureDir();
  docx_table_test::LoadedDocx doc(dir + "/colshaded.docx");
  ASSERT_EQ(doc.status, VK_SUCCESS);
  const int32_t pages = static_cast<int32_t>(docx_table_test::ReadLines(dir + "/colshaded.pages").size());
  ASSERT_GE(pages, 1);
  EXPECT_EQ(doc.context->pageCount, pages);
  auto orange = [](const uint8_t* p) { return p[0] > 200 && p[1] > 150 && p[1] < 220 && p[2] < 80; };
  int32_t compared = 0, apart = 0;
  for (int32_t page = 1; page <= std::min(pages, doc.context->pageCount); ++page) {
    docx_table_test::RgbPage ours;
    ASSERT_EQ(doc.Render(page, &ours), VK_SUCCESS) << page;
    const docx_table_test::RgbPage theirs = DocxTest_ReadPpm(dir + "/colshaded-" + std::to_string(page) + ".ppm");
    ASSERT_EQ(ours.width, theirs.width);
    ASSERT_EQ(ours.height, theirs.height);
    for (int32_t y = 0; y < ours.height; ++y) {
      int32_t right[2] = {-1, -1};
      for (int32_t x = 0; x < ours.width; ++x) {
        if (orange(ours.At(x, y))) right[0] = x;
        if (orange(theirs.At(x, y))) right[1] = x;
      }
      if (right[0] < 0 || right[1] < 0) continue;
      ++compared;
      apart += std::abs(right[0] - right[1]) > 3;
    }
  }
  std::printf("table-figure shaded rows compared %d, rightmost shading more than 3 px apart %d\n", compared, apart);
  EXPECT_GT(compared, 80);
  EXPECT_LE(apart, compared / 20);
}

// The fills of table styles' conditional formats (header rows, row and
// column bands of "Light Grid Accent 1" and "Medium Shading 1 Accent 1"
// under each look): every cell's mean colour, in a strip right of its text
// where no line or glyph lies, as LibreOffice's. Unfilled cells too, so a
// fill in the wrong band fails as well as a missing one.
TEST(DocxTablePages, ConditionalFillsHaveLibreOfficesColours) {
  const std::string dir = docx_table_test::TableFixtureDir();
  docx_table_test::LoadedDocx doc(dir + "/styles.docx");
  ASSERT_EQ(doc.status, VK_SUCCESS);
  const auto words = docx_table_test::ReadWords(dir + "/styles.words");
  int32_t cells = 0, filled = 0, exceptions = 0;
  for (const auto& page : words) {
    docx_table_test::RgbPage ours;
    ASSERT_EQ(doc.Render(page.first, &ours), VK_SUCCESS);
    const docx_table_test::RgbPage theirs = DocxTest_ReadPpm(dir + "/styles-" + std::to_string(page.first) + ".ppm");
    ASSERT_EQ(ours.width, theirs.width);
    ASSERT_EQ(ours.height, theirs.height);
    const std::vector<docx_table_test::Word>& line = page.second;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
      // Cell texts are "sRC text": the strip starts past the second word.
      if (line[i].text.size() != 3 || line[i].text[0] != 's' || line[i + 1].text != "text") continue;
      const docx_table_test::Word& tail = line[i + 1];
      int32_t table = -1;  // the captions ("... look 04A0") open each table
      for (const auto& w : line) table += w.text == "look" && w.y0 < tail.y0;
      const int32_t x0 = static_cast<int32_t>(tail.x1) + 8, x1 = x0 + 40;
      const int32_t yc = static_cast<int32_t>((tail.y0 + tail.y1) / 2), y0 = yc - 3, y1 = yc + 3;
      ASSERT_LE(x1, theirs.width);
      double mean[2][3] = {};
      int32_t n = 0;
      for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x, ++n)
          for (int k = 0; k < 3; ++k) mean[0][k] += ours.At(x, y)[k], mean[1][k] += theirs.At(x, y)[k];
      ++cells;
      bool shaded = false;
      for (int k = 0; k < 3; ++k) shaded = shaded || mean[1][k] / n < 250;
      filled += shaded;
      // Under look 0000 (tables 1 and 4) the cells of the unfilled row band
      // in the filled column bands take the column band from the look, as
      // LibreOffice does, though they carry no w:cnfStyle.
      const std::string& name = line[i].text;
      if ((table == 1 || table == 4) && (name[1] == '1' || name[1] == '3') && name[2] != '1') {
        ++exceptions;
        EXPECT_TRUE(shaded) << "table " << table << " cell " << name;
      }
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(mean[0][k] / n, mean[1][k] / n, 8)
            << "table " << table << " cell " << name << " channel " << k << (shaded ? " (filled)" : "");
    }
  }
  EXPECT_EQ(cells, 6 * 12);  // six tables of 4 x 3 cells
  EXPECT_EQ(exceptions, 8);  // the column-band cells above, compared as the rest
  // LibreOffice fills the bands and header rows of five of the six tables
  // (38 cells); "Light Grid" under 0620 fills none.
  EXPECT_GE(filled, 30);
}

// The document-core road: python-docx's reading of each fixture against the
// tables of the JSON the file host writes (rows x columns, merged ranges,
// column widths, cell texts).
TEST(DocxTableDocCore, TablesMatchPythonDocx) {
  const std::string dir = docx_table_test::TableFixtureDir();
  const std::string script = std::string(std::getenv("VK_FIXTURE_SCRIPTS")) + "/make_docx_table_fixtures.py";
  for (const char* name : {"grid", "merged", "styles", "cells", "header", "floating", "thick"}) {
    const std::string docx = dir + "/" + name + ".docx";
    const std::string json = vk_scratch::ProcessDir() + "/" + name + ".core.json";
    ASSERT_EQ(DocxTest_WriteDocCore(docx, json), VK_SUCCESS) << name;
    std::string verdict = DocxTest_Run(DocxTest_Python() + " " + script + " --check " + json + " " + docx);
    while (!verdict.empty() && (verdict.back() == '\n' || verdict.back() == '\r')) verdict.pop_back();
    EXPECT_EQ(verdict, "ok") << name;
  }
}

namespace docx_table_test {

int CountCalls(int32_t, void* user) {
  ++*static_cast<int64_t*>(user);
  return 1;
}

int StopAfter(int32_t, void* user) {
  return --*static_cast<int64_t*>(user) > 0 ? 1 : -100;
}

}  // namespace docx_table_test

// A render lays out its own page's rows only: the status callback (asked
// after every row) is asked about as often for page 20 as for page 1.
TEST(DocxTableBounds, RenderOfALatePageLaysOutItsOwnRows) {
  const DocxTestScratch scratch("docx_table_bench");
  const std::string dir = scratch.path();
  const std::string script = std::string(std::getenv("VK_FIXTURE_SCRIPTS")) + "/make_docx_table_fixtures.py";
  DocxTest_Run(DocxTest_Python() + " " + script + " " + dir + " --bench-package");
  docx_table_test::LoadedDocx doc(dir + "/bench.docx");
  ASSERT_EQ(doc.status, VK_SUCCESS);
  ASSERT_GE(doc.context->pageCount, 20);
  int64_t calls[2] = {0, 0};
  const int32_t pages[2] = {1, 20};
  for (int i = 0; i < 2; ++i) {
    StatusCallbackRecord status{};
    status.Callback = docx_table_test::CountCalls;
    status.UserData = &calls[i];
    BITMAPHANDLE bitmap;
    std::memset(&bitmap, 0, sizeof bitmap);
    FilterLoadRecord load{};
    load.Status = &status;
    ASSERT_EQ(DocxRenderPage(doc.file, &load, &bitmap, pages[i], doc.context, &doc.settings), VK_SUCCESS);
    V_FreeBitmap(&bitmap);
  }
  ASSERT_GT(calls[0], 0);
  EXPECT_NEAR(static_cast<double>(calls[1]) / calls[0], 1.0, 0.1) << calls[0] << " " << calls[1];
  // A stop asked for in the middle of the table ends the render with it.
  int64_t left = calls[1] / 2;
  StatusCallbackRecord stop{};
  stop.Callback = docx_table_test::StopAfter;
  stop.UserData = &left;
  BITMAPHANDLE bitmap;
  std::memset(&bitmap, 0, sizeof bitmap);
  FilterLoadRecord load{};
  load.Status = &stop;
  EXPECT_EQ(DocxRenderPage(doc.file, &load, &bitmap, 20, doc.context, &doc.settings), -100);
  V_FreeBitmap(&bitmap);
}

// A table floating in the text that would pass the page's bottom opens the
// next page, where it is drawn.
TEST(DocxTableBounds, FloatingTableAtThePageEndMovesToTheNextPage) {
  const std::string& dir = docx_table_test::HostileTableDir();
  docx_table_test::LoadedDocx doc(dir + "/table_floating_bottom.docx");
  ASSERT_EQ(doc.status, VK_SUCCESS);
  ASSERT_EQ(doc.context->pageCount, 2);
  docx_table_test::RgbPage page;
  ASSERT_EQ(doc.Render(2, &page), VK_SUCCESS);
  std::vector<docx_table_test::Word> drawn;
  ASSERT_EQ(doc.Record(2, page.width, page.height, &drawn), VK_SUCCESS);
  EXPECT_EQ(drawn.size(), 9u);  // the table's nine cells, nothing else
  ASSERT_EQ(doc.Record(1, page.width, page.height, &drawn), VK_SUCCESS);
  EXPECT_EQ(drawn.size(), 80u);  // the 40 lines
}

// A table fixed on the page (208 to 1108 px down) after text that ends
// inside its span goes to the next page when the room below the text
// (bottom 1500) cannot take its 900 px; with room it stays on the page.
TEST(DocxTableBounds, PageAnchoredTableMovesWhenTheRoomBelowTheTextIsShort) {
  const std::string& dir = docx_table_test::HostileTableDir();
  struct Case {
    const char* name;
    int32_t pages;
    size_t firstPageWords;
  } const cases[] = {{"table_page_overrun", 2, 76}, {"table_page_room", 1, 20 + 18 + 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    docx_table_test::LoadedDocx doc(dir + "/" + c.name + ".docx");
    ASSERT_EQ(doc.status, VK_SUCCESS);
    ASSERT_EQ(doc.context->pageCount, c.pages);
    docx_table_test::RgbPage page;
    ASSERT_EQ(doc.Render(c.pages, &page), VK_SUCCESS);
    std::vector<docx_table_test::Word> drawn;
    ASSERT_EQ(doc.Record(1, page.width, page.height, &drawn), VK_SUCCESS);
    EXPECT_EQ(drawn.size(), c.firstPageWords);
    ASSERT_EQ(doc.Record(c.pages, page.width, page.height, &drawn), VK_SUCCESS);
    const docx_table_test::Word* cell = nullptr;
    for (const docx_table_test::Word& w : drawn)
      if (w.text == "x" && (!cell || w.y0 < cell->y0)) cell = &w;
    ASSERT_NE(cell, nullptr);
    EXPECT_NEAR(cell->y0, 208, 30);  // at its place on the page it lies on
    EXPECT_NEAR(cell->x0, 5000 / 1440.0 * 150, 2);
  }
}

namespace docx_table_test {
// The words drawn on the one page of a hostile-script package, by text
// (and the page drawn, when asked for).
void OnePageWords(const std::string& name, std::map<std::string, Word>* at, std::vector<Word>* all = nullptr,
                  RgbPage* rendered = nullptr) {
  LoadedDocx doc(HostileTableDir() + "/" + name + ".docx");
  ASSERT_EQ(doc.status, VK_SUCCESS);
  ASSERT_EQ(doc.context->pageCount, 1);
  RgbPage own;
  RgbPage& page = rendered ? *rendered : own;
  ASSERT_EQ(doc.Render(1, &page), VK_SUCCESS);
  std::vector<Word> drawn;
  ASSERT_EQ(doc.Record(1, page.width, page.height, &drawn), VK_SUCCESS);
  for (const Word& w : drawn) at->emplace(w.text, w);
  if (all) *all = std::move(drawn);
}
}  // namespace docx_table_test

// Tables in web-settings divisions take the left margins of the division
// and the ones around it; a division's top margin comes above the first
// table entering it only. At 150 dpi: 1440 twips 150 px, 480 50, 600 62.5.
TEST(DocxTableBounds, TablesInDivisionsTakeTheirMargins) {
  std::map<std::string, docx_table_test::Word> at;
  docx_table_test::OnePageWords("table_divisions", &at);
  if (::testing::Test::HasFatalFailure()) return;
  for (const char* name : {"before", "n0", "gap", "a0", "b0", "gap2", "c0"}) ASSERT_EQ(at.count(name), 1u) << name;
  const double row = at["gap"].y0 - at["n0"].y0, lead = at["n0"].y0 - at["before"].y0;
  struct Case {
    const char* name;
    const char* above;
    double dx, dy;
  } const cases[] = {{"a0", "gap", 150, lead + 50}, {"b0", "a0", 150, row}, {"c0", "gap2", 150, lead + 62.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(at[c.name].x0 - at["n0"].x0, c.dx, 0.6);
    EXPECT_NEAR(at[c.name].y0 - at[c.above].y0, c.dy, 0.6);
  }
  // Divisions holding themselves, nested past the reader's depth or with
  // margins of 10^9 twips: the tables still lie within the page's reach.
  docx_table_test::LoadedDocx hostile(docx_table_test::HostileTableDir() + "/table_divisions_hostile.docx");
  ASSERT_EQ(hostile.status, VK_SUCCESS);
  ASSERT_GE(hostile.context->pageCount, 1);
  docx_table_test::RgbPage page;
  for (int32_t p = 1; p <= hostile.context->pageCount && p <= 4; ++p) EXPECT_EQ(hostile.Render(p, &page), VK_SUCCESS);
}

// Paragraphs in division 61 and its child 62 (no reference view:
// LibreOffice places them as if outside any, so these are the divisions'
// own numbers at 150 dpi). Side margins: 61 left 1440 twips 150 px, right
// 720 75; 62 adds left 75, right 480 50. Above a paragraph, the top margins
// of the divisions the one before is not in (61: 50, 62: 25); below it the
// bottom margins of those the next is not in (62: 37.5, 61: 25), and 61's
// before a table of 61, whose row then takes no top margin.
TEST(DocxTableBounds, ParagraphsInDivisionsTakeTheirMargins) {
  docx_table_test::RgbPage page;
  std::map<std::string, docx_table_test::Word> at;
  ASSERT_NO_FATAL_FAILURE(docx_table_test::OnePageWords("paragraph_divisions", &at, nullptr, &page));
  for (const char* name : {"before", "plain", "outerone", "outertwo", "innerone", "innertwo", "outerthree", "after",
                           "tablenext", "t61"})
    ASSERT_EQ(at.count(name), 1u) << name;
  const double line = at["plain"].y0 - at["before"].y0, margin = at["before"].x0, textRight = 1275 - 150;
  // The rightmost ink of the line a word starts (the words record where they start).
  auto inkRight = [&](const docx_table_test::Word& w) {
    int32_t right = -1;
    for (int32_t y = std::max(0, static_cast<int32_t>(w.y0)); y < std::min(page.height, static_cast<int32_t>(w.y0 + line));
         ++y)
      for (int32_t x = 0; x < page.width; ++x)
        if (page.At(x, y)[0] < 128 && x > right) right = x;
    return right + 1;
  };
  struct Case {
    const char* name;
    const char* above;
    double dy;
    double x0, right;  // right for a right-aligned paragraph, else x0 (-1: not checked)
  } const cases[] = {
      {"outerone", "plain", line + 50, margin + 150, -1},
      {"outertwo", "outerone", line, margin + 150, -1},
      {"innerone", "outertwo", line + 25, margin + 225, -1},
      {"innertwo", "innerone", line, -1, textRight - 125},
      {"outerthree", "innertwo", line + 37.5, -1, textRight - 75},
      {"after", "outerthree", line + 25, margin, -1},
      {"tablenext", "after", line + 50, margin + 150, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const docx_table_test::Word& w = at[c.name];
    EXPECT_NEAR(w.y0 - at[c.above].y0, c.dy, 0.6);
    if (c.x0 >= 0) { EXPECT_NEAR(w.x0, c.x0, 0.6); }
    if (c.right >= 0) { EXPECT_NEAR(inkRight(w), c.right, 3); }
  }
  // The table of 61 after "tablenext": 61's bottom margin between them and
  // no top margin above its row, which takes 61's side margin too.
  EXPECT_NEAR(at["t61"].y0 - at["tablenext"].y0, line + 25, 0.6);
  EXPECT_NEAR(at["t61"].x0, at["tablenext"].x0, 1);
}

// A table ending a bordered division closes the division's box, drawn
// round the division's text area (the page's less the division's side
// margins) with each side outside by its space. At 150 dpi: the table opens
// the page at 150 + 25 (marTop 240 twips) and its row is 75 high (720
// exact); sides 1440 + 720 twips in from the page's edges (225, 1050);
// spaces 4, 6, 2 and 0 points: 8.33, 12.5, 4.17, 0 px; widths 16, 8, 24
// and 8 eighths of a point: 4, 2, 6 and 2 px, the sides set outward by
// half of theirs. A table followed by a paragraph of its division does not
// end it: the paragraph closes that box, round both, at the same sides.
TEST(DocxTableBounds, ATableEndingADivisionDrawsItsBorders) {
  docx_table_test::LoadedDocx doc(docx_table_test::HostileTableDir() + "/table_division_borders.docx");
  ASSERT_EQ(doc.status, VK_SUCCESS);
  ASSERT_EQ(doc.context->pageCount, 1);
  docx_table_test::RgbPage page;
  ASSERT_EQ(doc.Render(1, &page), VK_SUCCESS);
  const std::vector<docx_table_test::Rule> rules = docx_table_test::RulesOf(page);
  const double top = 175 - 8.3333, bottom = 175 + 75 + 4.1667, left = 225 - 12.5, right = 1050;
  struct Case {
    const char* name;
    bool horizontal;
    double position, start, end;
  } const cases[] = {{"top", true, top, left - 2, right + 2},  // to the sides' outer edges
                     {"bottom", true, bottom, left - 2, right + 2},
                     {"left", false, left - 1, top - 1, bottom + 1},
                     {"right", false, right + 1, top - 1, bottom + 1}};
  ASSERT_EQ(rules.size(), 8u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const docx_table_test::Rule* found = nullptr;
    for (const docx_table_test::Rule& r : rules)
      if (r.horizontal == c.horizontal && std::fabs(r.position - c.position) <= 1 &&
          (c.horizontal || r.start < bottom))
        found = &r;
    ASSERT_NE(found, nullptr);
    EXPECT_NEAR(found->start, c.start, 1.5);
    EXPECT_NEAR(found->end, c.end, 1.5);
    EXPECT_NEAR(found->position, c.position, 0.75);
  }
  // Division 41's box, below 40's: its sides where 40's are, its top and
  // bottom across them, the bottom 75 + 4.17 + the line of "inside" below
  // the top's 8.33 above the row (the row's line pitch is the paragraph's).
  std::vector<docx_table_test::Rule> across, down;
  for (const docx_table_test::Rule& r : rules)
    if (r.horizontal ? r.position > bottom + 2 : r.start > bottom + 2) (r.horizontal ? across : down).push_back(r);
  ASSERT_EQ(across.size(), 2u);
  ASSERT_EQ(down.size(), 2u);
  EXPECT_NEAR(down[0].position, left - 1, 0.75);
  EXPECT_NEAR(down[1].position, right + 1, 0.75);
  for (const docx_table_test::Rule& r : across) {
    EXPECT_NEAR(r.start, left - 2, 1.5);
    EXPECT_NEAR(r.end, right + 2, 1.5);
  }
  EXPECT_GT(across[1].position - across[0].position, 8.33 + 75 + 4.17 + 20);
  EXPECT_LT(across[1].position - across[0].position, 8.33 + 75 + 4.17 + 40);
  EXPECT_NEAR(down[0].start, across[0].position - 1, 1.5);
  EXPECT_NEAR(down[0].end, across[1].position + 1, 1.5);
}

// Bordered division 63 and its bordered child 64, both ended by the
// paragraph of 64 (no reference view: LibreOffice ignores divisions, so
// these are the divisions' numbers at 150 dpi). Each box stands round its
// division's text area: 63 at 1440 + 720 twips in from the page's edges
// (225, 1050), 64 75 px further in (300, 975), the sides outside by their
// spaces (left 12.5, right 0) and widths (2 px, set outward by half). Each
// top is 8.33 above its first line, 64's its own 25 px margin lower than
// the line of 63's; 64's bottom closes 4.17 below its line, 63's below
// 64's bottom margin (240 twips, 25 px). Before, no box was drawn.
TEST(DocxTableBounds, AParagraphEndingBorderedDivisionsClosesTheirBoxes) {
  docx_table_test::RgbPage page;
  std::map<std::string, docx_table_test::Word> at;
  ASSERT_NO_FATAL_FAILURE(docx_table_test::OnePageWords("paragraph_division_borders", &at, nullptr, &page));
  for (const char* name : {"before", "outer", "inner", "end"}) ASSERT_EQ(at.count(name), 1u) << name;
  const double step = at["inner"].y0 - at["outer"].y0, line = step - 25;
  EXPECT_NEAR(at["end"].y0 - at["inner"].y0, line + 25 + 50, 0.6);  // 64's and 63's bottom margins
  std::vector<docx_table_test::Rule> across, down;
  // The bottoms' thick rules stand at fractional rows: 7 rows dark.
  for (const docx_table_test::Rule& r : docx_table_test::RulesOf(page, 7)) (r.horizontal ? across : down).push_back(r);
  ASSERT_EQ(across.size(), 4u);
  ASSERT_EQ(down.size(), 4u);
  std::sort(across.begin(), across.end(), [](const auto& a, const auto& b) { return a.position < b.position; });
  std::sort(down.begin(), down.end(), [](const auto& a, const auto& b) { return a.position < b.position; });
  // Across, top to bottom: 63's top, 64's top, 64's bottom, 63's bottom.
  const double top63 = across[0].position;
  struct Across {
    double position, left, right;
  } const lines[] = {{top63, 225 - 12.5, 1050},
                     {top63 + step, 300 - 12.5, 975},
                     {top63 + step + 8.33 + line + 4.17, 300 - 12.5, 975},
                     {top63 + step + 8.33 + line + 25 + 4.17, 225 - 12.5, 1050}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(across[i].position, lines[i].position, 1);
    EXPECT_NEAR(across[i].start, lines[i].left - 2, 1.5);
    EXPECT_NEAR(across[i].end, lines[i].right + 2, 1.5);
  }
  // Down, left to right: 63's left, 64's left, 64's right, 63's right.
  struct Down {
    double position;
    int from, to;  // the across lines they join
  } const sides[] = {{225 - 12.5 - 1, 0, 3}, {300 - 12.5 - 1, 1, 2}, {975 + 1, 1, 2}, {1050 + 1, 0, 3}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(down[i].position, sides[i].position, 0.75);
    EXPECT_NEAR(down[i].start, across[sides[i].from].position - 1, 1.5);
    EXPECT_NEAR(down[i].end, across[sides[i].to].position + 1, 1.5);
  }
}

// A division's box begins where its first element on the page began: a
// paragraph at the page's top, below its division's top margin (150 + 25,
// the top line 8.33 px above); a division
// begun on the page before has no top on the page its table ends on (a
// render of that page alone): its sides run from the body's top (150, less
// half their width) and its bottom closes it. On the page the long table
// goes on from, its division draws nothing.
TEST(DocxTableBounds, DivisionBoxesBeginWhereTheirFirstElementOnThePageDoes) {
  using docx_table_test::Rule;
  docx_table_test::LoadedDocx doc(docx_table_test::HostileTableDir() + "/table_division_pages.docx");
  ASSERT_EQ(doc.status, VK_SUCCESS);
  ASSERT_EQ(doc.context->pageCount, 2);
  const double left = 225 - 12.5, right = 1050, topSpace = 8.3333, bottomSpace = 4.1667;
  struct Lines {
    std::vector<Rule> across, down;
  };
  auto linesOf = [](const docx_table_test::RgbPage& page) {
    Lines lines;
    for (const Rule& r : docx_table_test::RulesOf(page)) (r.horizontal ? lines.across : lines.down).push_back(r);
    return lines;
  };
  auto expectSides = [&](const Lines& lines, double top, double bottom) {
    ASSERT_EQ(lines.down.size(), 2u);
    const double at[2] = {left - 1, right + 1};
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(lines.down[i].position, at[i], 0.75);
      EXPECT_NEAR(lines.down[i].start, top - 1, 1.5);
      EXPECT_NEAR(lines.down[i].end, bottom + 1, 1.5);
    }
  };
  docx_table_test::RgbPage page;
  // Page 2 first: its render alone finds where the division began.
  ASSERT_EQ(doc.Render(2, &page), VK_SUCCESS);
  Lines lines = linesOf(page);
  ASSERT_EQ(lines.across.size(), 1u);
  const double rows = (lines.across[0].position - bottomSpace - 150) / 75;
  EXPECT_NEAR(rows, std::round(rows), 0.02);
  EXPECT_GE(rows, 1);
  EXPECT_NEAR(lines.across[0].start, left - 2, 1.5);
  EXPECT_NEAR(lines.across[0].end, right + 2, 1.5);
  expectSides(lines, 150, lines.across[0].position);
  ASSERT_EQ(doc.Render(1, &page), VK_SUCCESS);
  lines = linesOf(page);
  // The division's top and bottom, and between them the table's top border.
  ASSERT_EQ(lines.across.size(), 3u);
  EXPECT_NEAR(lines.across[0].position, 175 - topSpace, 0.75);
  EXPECT_NEAR(lines.across[0].start, left - 2, 1.5);
  EXPECT_LT(lines.across[1].end, 500);
  EXPECT_NEAR(lines.across[2].position, lines.across[1].position + 75 + bottomSpace, 1);
  expectSides(lines, 175 - topSpace, lines.across[2].position);
}

// A table inside a paragraph's run is laid out in the paragraph's place,
// where the same table in the body lies; the paragraph's own text is not.
TEST(DocxTableBounds, TableInAParagraphTakesItsPlace) {
  const std::string& dir = docx_table_test::HostileTableDir();
  docx_table_test::LoadedDocx doc(dir + "/table_in_paragraph.docx");
  ASSERT_EQ(doc.status, VK_SUCCESS);
  ASSERT_EQ(doc.context->pageCount, 1);
  docx_table_test::RgbPage page;
  ASSERT_EQ(doc.Render(1, &page), VK_SUCCESS);
  std::vector<docx_table_test::Word> drawn;
  ASSERT_EQ(doc.Record(1, page.width, page.height, &drawn), VK_SUCCESS);
  std::map<std::string, std::vector<docx_table_test::Word>> at;
  for (const docx_table_test::Word& w : drawn) at[w.text].push_back(w);
  EXPECT_EQ(at.count("lost"), 0u);
  for (const char* name : {"before", "h0", "h1", "mid", "t0", "t1", "after"}) ASSERT_GE(at[name].size(), 1u) << name;
  ASSERT_EQ(at["h0"].size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_NEAR(at["h0"][i].y0 - at["before"][0].y0, at["t0"][i].y0 - at["mid"][0].y0, 0.01);
    EXPECT_NEAR(at["h1"][i].x0, at["t1"][i].x0, 0.01);
  }
  EXPECT_NEAR(at["mid"][0].y0 - at["h0"][0].y0, at["after"][0].y0 - at["t0"][0].y0, 0.01);
}

// The document-core road gives a paragraph holding a table the same place
// as the page road: its first table stands for it, in order, and its own
// text is left out as on the page.
TEST(DocxTableDocCore, TableInAParagraphTakesItsPlace) {
  const std::string& dir = docx_table_test::HostileTableDir();
  const std::string docx = dir + "/table_in_paragraph.docx";
  const std::string json = vk_scratch::ProcessDir() + "/table_in_paragraph.core.json";
  ASSERT_EQ(DocxTest_WriteDocCore(docx, json), VK_SUCCESS);
  // Texts in document order, and the tables (blockType 2) as "[" and "]".
  const std::string walk =
      "import json,sys\n"
      "def w(n):\n"
      " if isinstance(n,list):\n"
      "  for x in n: w(x)\n"
      " elif isinstance(n,dict):\n"
      "  t=n.get('blockType')==2\n"
      "  if t: print('[')\n"
      "  if isinstance(n.get('text'),str): print(n['text'])\n"
      "  for k,v in n.items():\n"
      "   if k!='attributes': w(v)\n"
      "  if t: print(']')\n"
      "w(json.load(open(sys.argv[1]))['main'])\n";
  const std::string script = dir + "/core_texts.py";
  DocxTest_WriteFile(script, walk);
  std::string texts = DocxTest_Run(DocxTest_Python() + " " + script + " " + json);
  for (char& c : texts) c = c == '\n' || c == '\r' ? ' ' : c;
  EXPECT_EQ(texts, "before [ h0 h1 h0 h1 ] mid [ t0 t1 t0 t1 ] after ");
  // The page road's words, line by line, are the same.
  docx_table_test::LoadedDocx doc(docx);
  ASSERT_EQ(doc.status, VK_SUCCESS);
  docx_table_test::RgbPage page;
  ASSERT_EQ(doc.Render(1, &page), VK_SUCCESS);
  std::vector<docx_table_test::Word> drawn;
  ASSERT_EQ(doc.Record(1, page.width, page.height, &drawn), VK_SUCCESS);
  std::sort(drawn.begin(), drawn.end(), [](const docx_table_test::Word& a, const docx_table_test::Word& b) {
    return std::fabs(a.y0 - b.y0) > 2 ? a.y0 < b.y0 : a.x0 < b.x0;
  });
  std::string words;
  for (const docx_table_test::Word& w : drawn) words += w.text + " ";
  EXPECT_EQ(words, "before h0 h1 h0 h1 mid t0 t1 t0 t1 after ");
}

// A table whose first paragraph has a frame with a width and a height
// floats at the frame's place and takes no room in the flow (at 150 dpi:
// 5000 twips from the page's edges 520.8 px; 1440 from the margin at x
// 300); a frame without a height leaves the table in the flow.
TEST(DocxTableBounds, FramedTablesFloatAtTheirFrame) {
  std::map<std::string, docx_table_test::Word> at;
  docx_table_test::OnePageWords("table_framed", &at);
  if (::testing::Test::HasFatalFailure()) return;
  for (const char* name : {"l1", "l2", "f0", "after", "g0", "after2", "k0", "end"}) ASSERT_EQ(at.count(name), 1u) << name;
  const double pitch = at["l2"].y0 - at["l1"].y0;
  EXPECT_NEAR(at["after"].y0 - at["l2"].y0, pitch, 0.01);
  EXPECT_NEAR(at["f0"].x0, 5000 / 1440.0 * 150, 1);
  EXPECT_GE(at["f0"].y0, 5000 / 1440.0 * 150 - 1);
  EXPECT_LT(at["f0"].y0, 5000 / 1440.0 * 150 + pitch);
  EXPECT_NEAR(at["g0"].x0, 300, 1);
  EXPECT_GE(at["g0"].y0, at["after"].y0 + pitch - 1);
  EXPECT_LT(at["g0"].y0, at["after"].y0 + 2 * pitch);
  EXPECT_NEAR(at["k0"].x0, at["l1"].x0, 1);
  EXPECT_GT(at["k0"].y0, at["after2"].y0);
  EXPECT_GT(at["end"].y0, at["k0"].y0);
}

// A flow table of a set width that reaches the table floating before it goes on below it
// (its first row's top at the floating table's bottom); one that lies
// beside a floating table stays where the text is.
TEST(DocxTableBounds, ATableReachingAFloatingOneFlowsBelowIt) {
  std::map<std::string, docx_table_test::Word> at;
  std::vector<docx_table_test::Word> drawn;
  docx_table_test::OnePageWords("table_after_floating", &at, &drawn);
  if (::testing::Test::HasFatalFailure()) return;
  for (const char* name : {"a1", "p0", "p2", "q0", "q2", "mid", "r0", "s0", "s2", "end"})
    ASSERT_EQ(at.count(name), 1u) << name;
  // Rows of both tables are alike: the floating one is two row pitches
  // high and its bottom border (the flow table's first row is below it).
  const double row = at["p2"].y0 - at["p0"].y0;
  ASSERT_GT(row, 10);
  EXPECT_GE(at["q0"].y0 - at["p0"].y0, 2 * row);
  EXPECT_LE(at["q0"].y0 - at["p0"].y0, 2 * row + 3);
  EXPECT_NEAR(at["q2"].y0 - at["q0"].y0, row, 0.5);
  EXPECT_NEAR(at["q0"].x0, at["a1"].x0, 1);
  // The cursor follows the moved rows: the next line lies below them.
  EXPECT_GT(at["mid"].y0, at["q2"].y1);
  EXPECT_LT(at["mid"].y0, at["q2"].y0 + 2 * row);
  // Beside the floating table at 6000 twips: the flow table keeps its y.
  EXPECT_GT(at["r0"].x0, at["s0"].x0 + 300);
  EXPECT_NEAR(at["s0"].y0, at["r0"].y0, 1.5);
  EXPECT_GT(at["end"].y0, at["s2"].y1);
  // The distance kept above the first floating table does not lay the line
  // before it out again beside it: that line keeps the page's width.
  int32_t wide = 0;
  for (const docx_table_test::Word& w : drawn) wide += w.text == "wide" && std::fabs(w.y0 - at["a1"].y0) < 1;
  EXPECT_EQ(wide, 14);
}

// Before compatibility mode 15, a flow table of a set width starting beside
// a floating table goes on below the floating table's wrap area (720 twips,
// 75 px, below it); one without a width goes on right below the floating
// table, as before.
TEST(DocxTableBounds, ATableOfASetWidthStartingBesideAFloatingOneGoesBelowItsArea) {
  std::map<std::string, docx_table_test::Word> at;
  docx_table_test::OnePageWords("table_beside_wrap", &at);
  if (::testing::Test::HasFatalFailure()) return;
  for (const char* name : {"f0", "f1", "beside", "w0", "g0", "g1", "a0"}) ASSERT_EQ(at.count(name), 1u) << name;
  const double pitch = at["f1"].y0 - at["f0"].y0;
  ASSERT_GT(pitch, 10);
  EXPECT_GT(at["beside"].x0, at["f0"].x1);
  EXPECT_NEAR(at["w0"].y0 - at["f1"].y0, pitch + 75, 1);
  EXPECT_NEAR(at["w0"].x0, at["f0"].x0, 1);
  EXPECT_NEAR(at["a0"].y0 - at["g1"].y0, pitch, 1);
}

// Before compatibility mode 15, a flow table without a width starting beside
// a table floating 5000 twips right of the margin loses d = (sum of grid
// widths + indent + division margin - area x) / columns from every column:
// at 150 dpi (3 x 208.33 - 520.83) / 3 = 34.72 px, so each column is 173.61
// px and the table ends at the area's left edge. LibreOffice does not narrow
// such a table, so these are the layout rule's own numbers.
TEST(DocxTableBounds, ATableWithoutAWidthBesideAFloatingOneNarrowsToItsEdge) {
  std::map<std::string, docx_table_test::Word> at;
  docx_table_test::OnePageWords("table_narrowed_beside", &at);
  if (::testing::Test::HasFatalFailure()) return;
  for (const char* name : {"r0", "r1", "n0", "n1", "n2", "before"}) ASSERT_EQ(at.count(name), 1u) << name;
  const double column = 2000.0 / 1440 * 150 - (3 * 2000.0 / 1440 * 150 - 5000.0 / 1440 * 150) / 3;
  EXPECT_NEAR(at["n1"].x0 - at["n0"].x0, column, 0.6);
  EXPECT_NEAR(at["n2"].x0 - at["n1"].x0, column, 0.6);
  EXPECT_NEAR(at["n0"].x0, at["before"].x0, 1);
  // Beside the floating table, below the line beside it, not below the
  // floating table; its right edge at the area's left (cell margins alike).
  EXPECT_NEAR(at["n0"].y0, at["r1"].y0, 1);
  EXPECT_NEAR(at["n2"].x0 + column, at["r0"].x0, 0.6);
}

// Hostile tables load to a clear status or a bounded layout, and every page renders.
TEST(DocxTableBounds, HostileTablesLoadAndRenderCleanly) {
  const std::string& dir = docx_table_test::HostileTableDir();
  for (const char* name : {"table_gridcols", "table_spans", "table_vmerge_chain", "table_nested_deep",
                           "table_sdt_rows_deep", "table_wide_row", "table_many_cells", "table_huge_sizes",
                           "table_style_cycles"}) {
    docx_table_test::LoadedDocx doc(dir + "/" + name + ".docx");
    if (doc.status != VK_SUCCESS) {
      EXPECT_LT(doc.status, 0) << name;
      continue;
    }
    ASSERT_GE(doc.context->pageCount, 1) << name;
    // A row never fits on no page more than once: pages stay bounded by rows.
    EXPECT_LE(doc.context->pageCount, 10001) << name;
    for (int32_t page = 1; page <= std::min(doc.context->pageCount, 3); ++page) {
      docx_table_test::RgbPage ours;
      EXPECT_EQ(doc.Render(page, &ours), VK_SUCCESS) << name << " page " << page;
      if (std::string(name) != "table_spans" || page != 1) continue;
      // The row of w:gridAfter -5 keeps its cells in the first two columns
      // (2000 twips each) as a row without one.
      std::vector<docx_table_test::Word> drawn;
      ASSERT_EQ(doc.Record(1, ours.width, ours.height, &drawn), VK_SUCCESS);
      std::map<std::string, docx_table_test::Word> at;
      for (const auto& w : drawn) at.emplace(w.text, w);
      ASSERT_EQ(at.count("ga0"), 1u);
      ASSERT_EQ(at.count("ga1"), 1u);
      EXPECT_NEAR(at["ga1"].x0 - at["ga0"].x0, 2000.0 / 1440 * 150, 1);
      EXPECT_NEAR(at["ga0"].y0, at["ga1"].y0, 0.5);
    }
  }
}

TEST(DocxTableBounds, EightThreadsLoadTablePagesThroughTheHost) {
  DocxTest_HostPagesAgreeOnEightThreads(docx_table_test::TableFixtureDir() + "/header.docx", 1, 3);
}

// ---- Rows across page ends and block content controls --------------------------------

namespace docx_split_test {

const std::string& SplitFixtureDir() {
  static const std::string dir = DocxTest_MakeScriptFixtures("docx_split_fixtures", "make_docx_split_fixtures.py");
  return dir;
}

// The word that ends the page: the lowest line (5 px bands), then the rightmost.
docx_table_test::Word BottomRight(const std::vector<docx_table_test::Word>& words) {
  docx_table_test::Word best = words.empty() ? docx_table_test::Word{} : words[0];
  for (const docx_table_test::Word& w : words)
    if (std::floor(w.y0 / 5) > std::floor(best.y0 / 5) ||
        (std::floor(w.y0 / 5) == std::floor(best.y0 / 5) && w.x0 > best.x0))
      best = w;
  return best;
}

}  // namespace docx_split_test

// Every fixture against LibreOffice: the page count, the words of every page
// (F1 >= 0.99), the first and last word of every page, and each page drawn
// by a load of its own equal to the same page after the others, and every
// word where LibreOffice draws it.
TEST(DocxSplitPages, PagesMatchLibreOffice) {
  const std::string dir = docx_split_test::SplitFixtureDir();
  for (const char* name :
       {"rowlines", "cantsplit", "exact", "vmerge", "vmergerows", "nested", "headsplit", "sdtblock", "lastline",
        "lastowed", "rowspacing"}) {
    const std::vector<std::string> pages = docx_table_test::ReadLines(dir + "/" + name + ".pages");
    ASSERT_GE(pages.size(), 2u) << name;
    docx_table_test::LoadedDocx doc(dir + "/" + name + ".docx");
    ASSERT_EQ(doc.status, VK_SUCCESS) << name;
    EXPECT_EQ(doc.context->pageCount, static_cast<int32_t>(pages.size())) << name;
    const auto theirs = docx_table_test::ReadWords(dir + "/" + name + ".words");
    const int32_t count = std::min(doc.context->pageCount, static_cast<int32_t>(pages.size()));
    for (int32_t page = 1; page <= count; ++page) {
      docx_table_test::RgbPage ours;
      ASSERT_EQ(doc.Render(page, &ours), VK_SUCCESS) << name << page;
      std::vector<docx_table_test::Word> drawn;
      ASSERT_EQ(doc.Record(page, ours.width, ours.height, &drawn), VK_SUCCESS) << name << page;
      const std::vector<docx_table_test::Word>& reference = theirs.at(page);
      const double f1 = docx_table_test::WordF1(drawn, reference);
      // Every word at LibreOffice's x within 3 px, and at its y within 3 px
      // plus 0.4% of the way down from the first line (its twip rounding).
      const int32_t placed =
          docx_table_test::BoxesWithin3AndDrift(drawn, reference, docx_table_test::TopLeft(reference).y0, 0.004);
      std::printf("%s page %d: words F1 %.3f, boxes within 3 px %d/%d, with the rounding drift %d\n", name, page, f1,
                  docx_table_test::BoxesWithin3(drawn, reference), static_cast<int>(drawn.size()), placed);
      EXPECT_EQ(placed, static_cast<int32_t>(drawn.size())) << name << " page " << page;
      EXPECT_GE(f1, 0.99) << name << " page " << page;
      ASSERT_FALSE(drawn.empty()) << name << page;
      EXPECT_EQ(docx_table_test::TopLeft(drawn).text, docx_table_test::TopLeft(reference).text) << name << page;
      EXPECT_EQ(docx_split_test::BottomRight(drawn).text, docx_split_test::BottomRight(reference).text)
          << name << page;
      docx_table_test::LoadedDocx alone(dir + "/" + name + ".docx");
      docx_table_test::RgbPage single;
      ASSERT_EQ(alone.Render(page, &single), VK_SUCCESS) << name << page;
      EXPECT_TRUE(single.rgb == ours.rgb) << name << " page " << page;
    }
  }
}

namespace docx_split_test {

// Horizontal rules of a page above y (all when y is 0).
std::vector<docx_table_test::Rule> RowRules(const docx_table_test::RgbPage& page, double above = 0) {
  std::vector<docx_table_test::Rule> rules;
  for (const docx_table_test::Rule& rule : docx_table_test::RulesOf(page))
    if (rule.horizontal && (above <= 0 || rule.position < above)) rules.push_back(rule);
  return rules;
}

}  // namespace docx_split_test

// A vertical merge across the page end. Its short text ends above the page
// end: the rows break between two of the merge as LibreOffice breaks them,
// every row rule where it draws it (but under the merged cell at the page
// end, where a merge going on keeps no border). Its first cell's 28 lines pass the page
// end from where the merge starts (a later row, or the first of a table
// below the page's middle): the merge starts again on the next page.
// LibreOffice keeps the rows and cuts the merged cell there; this follows
// the rule, so the reference is LibreOffice's words with the merge's rows
// moved to page 2.
TEST(DocxSplitPages, AVerticalMergeOverThePageEndBreaksBetweenItsRowsOrStartsAgain) {
  const std::string dir = docx_split_test::SplitFixtureDir();
  {
    docx_table_test::LoadedDocx doc(dir + "/vmergerows.docx");
    ASSERT_EQ(doc.status, VK_SUCCESS);
    ASSERT_EQ(doc.context->pageCount, 2);
    for (int32_t page = 1; page <= 2; ++page) {
      docx_table_test::RgbPage ours;
      ASSERT_EQ(doc.Render(page, &ours), VK_SUCCESS) << page;
      const docx_table_test::RgbPage theirs =
          DocxTest_ReadPpm(dir + "/vmergerows-" + std::to_string(page) + ".ppm");
      auto a = docx_split_test::RowRules(ours), b = docx_split_test::RowRules(theirs);
      ASSERT_EQ(a.size(), b.size()) << page;
      ASSERT_FALSE(b.empty()) << page;
      if (page == 1) {
        // The page's last rule: LibreOffice draws it under the merged cell
        // too; a merge going on below keeps no bottom border, so ours starts
        // at the merged column's right edge.
        const docx_table_test::Rule theirsLast = b.back(), oursLast = a.back();
        EXPECT_NEAR(oursLast.position, theirsLast.position, 2);
        EXPECT_NEAR(oursLast.end, theirsLast.end, 3);
        EXPECT_GT(oursLast.start, theirsLast.start + 100);
        a.pop_back();
        b.pop_back();
      }
      std::string missing;
      EXPECT_EQ(docx_table_test::Matched(b, a, &missing), static_cast<int32_t>(b.size())) << page << missing;
      EXPECT_EQ(docx_table_test::Matched(a, b, nullptr), static_cast<int32_t>(a.size())) << page;
    }
  }
  for (const char* name : {"vmergemoves", "vmergetop"}) {
    docx_table_test::LoadedDocx doc(dir + "/" + name + ".docx");
    ASSERT_EQ(doc.status, VK_SUCCESS) << name;
    ASSERT_EQ(doc.context->pageCount, 2) << name;
    auto theirs = docx_table_test::ReadWords(dir + "/" + name + ".words");
    ASSERT_TRUE(theirs.count(1) && theirs.count(2)) << name;
    double mergeTop = 0;
    for (const docx_table_test::Word& w : theirs[1])
      if (w.text == "merged0") mergeTop = w.y0 - 3;
    ASSERT_GT(mergeTop, 0) << name;
    std::vector<docx_table_test::Word> first, second;
    for (const docx_table_test::Word& w : theirs[1]) (w.y0 < mergeTop ? first : second).push_back(w);
    second.insert(second.end(), theirs[2].begin(), theirs[2].end());
    const std::vector<docx_table_test::Word>* reference[2] = {&first, &second};
    for (int32_t page = 1; page <= 2; ++page) {
      docx_table_test::RgbPage ours;
      ASSERT_EQ(doc.Render(page, &ours), VK_SUCCESS) << name << page;
      std::vector<docx_table_test::Word> drawn;
      ASSERT_EQ(doc.Record(page, ours.width, ours.height, &drawn), VK_SUCCESS) << name << page;
      const double f1 = docx_table_test::WordF1(drawn, *reference[page - 1]);
      std::printf("%s page %d: words F1 %.3f against the moved reference\n", name, page, f1);
      EXPECT_GE(f1, 0.99) << name << page;
      ASSERT_FALSE(drawn.empty()) << name << page;
      if (page == 1) {
        // Page 1 as LibreOffice's down to the merge's first row: words and row rules.
        EXPECT_EQ(docx_table_test::BoxesWithin3(drawn, first), static_cast<int32_t>(drawn.size())) << name;
        const auto a = docx_split_test::RowRules(ours, mergeTop - 2);
        const auto b = docx_split_test::RowRules(DocxTest_ReadPpm(dir + "/" + name + "-1.ppm"), mergeTop - 2);
        EXPECT_EQ(docx_table_test::Matched(b, a, nullptr), static_cast<int32_t>(b.size())) << name;
        EXPECT_EQ(a.size(), b.size()) << name;
      } else {
        EXPECT_EQ(docx_table_test::TopLeft(drawn).text, "merged0") << name;
      }
    }
  }
}

// A merge taller than a page, opening the table at the page's top: its
// first cell is split by lines, each page showing the lines LibreOffice
// shows there where LibreOffice draws them, every line once. Its first
// row's parts hold the whole merge, so the merge's other rows follow the
// last part (LibreOffice lays them beside its first lines on page 1): the
// reference has their words moved to the last page, and they stand below
// the merge's last line, the text after the table below them.
TEST(DocxSplitPages, AMergeTallerThanAPageSplitsItsFirstCellByLines) {
  const std::string dir = docx_split_test::SplitFixtureDir();
  docx_table_test::LoadedDocx doc(dir + "/vmergetall.docx");
  ASSERT_EQ(doc.status, VK_SUCCESS);
  auto theirs = docx_table_test::ReadWords(dir + "/vmergetall.words");
  const int32_t pages = static_cast<int32_t>(theirs.size());
  ASSERT_EQ(pages, 3);
  ASSERT_EQ(doc.context->pageCount, pages);
  std::map<std::string, int32_t> theirPage, ourPage;
  std::vector<docx_table_test::Word> moved;
  // The side column's lines below its first ("side0 cell").
  double side0 = -1, sideX = -1;
  for (const docx_table_test::Word& w : theirs[1])
    if (w.text == "side0") side0 = w.y0, sideX = w.x0;
  ASSERT_GT(side0, 0);
  for (auto& [page, words] : theirs) {
    std::vector<docx_table_test::Word> kept;
    for (const docx_table_test::Word& w : words) {
      if (w.text.compare(0, 4, "tall") == 0) theirPage[w.text] = page;
      const bool side = w.x0 > sideX - 3 && std::fabs(w.y0 - side0) > 2 && w.text.compare(0, 4, "tall") != 0;
      (side ? moved : kept).push_back(w);
    }
    words = kept;
  }
  ASSERT_EQ(theirPage.size(), 120u);
  ASSERT_EQ(moved.size(), 6u);  // side1..side3 and their "cell"
  theirs[pages].insert(theirs[pages].end(), moved.begin(), moved.end());
  std::map<std::string, docx_table_test::Word> last;
  for (int32_t page = 1; page <= pages; ++page) {
    docx_table_test::RgbPage ours;
    ASSERT_EQ(doc.Render(page, &ours), VK_SUCCESS) << page;
    std::vector<docx_table_test::Word> drawn;
    ASSERT_EQ(doc.Record(page, ours.width, ours.height, &drawn), VK_SUCCESS) << page;
    std::vector<docx_table_test::Word> lines, lineRefs;
    for (const docx_table_test::Word& w : drawn) {
      if (w.text.compare(0, 4, "tall") == 0) {
        EXPECT_EQ(ourPage.count(w.text), 0u) << w.text << " repeated on page " << page;
        ourPage[w.text] = page;
        lines.push_back(w);
      }
      if (page == pages) last[w.text] = w;
    }
    for (const docx_table_test::Word& w : theirs[page])
      if (w.text.compare(0, 4, "tall") == 0) lineRefs.push_back(w);
    const double f1 = docx_table_test::WordF1(drawn, theirs[page]);
    const int32_t near = docx_table_test::BoxesWithin3(lines, lineRefs);
    std::printf("vmergetall page %d: words F1 %.3f, merge lines within 3 px %d/%d\n", page, f1, near,
                static_cast<int>(lines.size()));
    EXPECT_GE(f1, 0.99) << page;
    EXPECT_EQ(lines.size(), lineRefs.size()) << page;
    EXPECT_EQ(near, static_cast<int32_t>(lines.size())) << page;
  }
  EXPECT_EQ(ourPage, theirPage);
  for (const char* name : {"tall119", "side1", "side2", "side3", "after"}) ASSERT_EQ(last.count(name), 1u) << name;
  EXPECT_GT(last["side1"].y0, last["tall119"].y0 + 10);
  EXPECT_GT(last["side3"].y0, last["side2"].y0 + 10);
  EXPECT_GT(last["after"].y0, last["side3"].y0 + 10);
  // No room is left for the content the split already showed.
  EXPECT_LT(last["after"].y0, last["side3"].y0 + 60);
}

// A row's last line that fits its page only without the spacing its
// paragraph owes after it goes to the next page, at the continued part's
// top where LibreOffice starts a split row's line; without that spacing
// it stays.
TEST(DocxSplitPages, ALastLineGoesOnWhenTheSpacingItsParagraphOwesDoesNotFit) {
  const std::string dir = docx_split_test::SplitFixtureDir();
  // LibreOffice's first line of the continued part of a split row (rowlines, page 2).
  const auto rowlines = docx_table_test::ReadWords(dir + "/rowlines.words");
  ASSERT_TRUE(rowlines.count(2));
  const double partTop = docx_table_test::TopLeft(rowlines.at(2)).y0;
  struct Case {
    const char* name;
    int32_t lastLinePage;
  } cases[] = {{"lastline", 1}, {"lastowed", 2}};
  for (const Case& c : cases) {
    docx_table_test::LoadedDocx doc(dir + "/" + c.name + ".docx");
    ASSERT_EQ(doc.status, VK_SUCCESS) << c.name;
    ASSERT_EQ(doc.context->pageCount, 2) << c.name;
    std::map<std::string, std::pair<int32_t, double>> seen;  // word: page, y
    for (int32_t page = 1; page <= 2; ++page) {
      docx_table_test::RgbPage ours;
      ASSERT_EQ(doc.Render(page, &ours), VK_SUCCESS) << c.name << page;
      std::vector<docx_table_test::Word> drawn;
      ASSERT_EQ(doc.Record(page, ours.width, ours.height, &drawn), VK_SUCCESS) << c.name << page;
      for (const docx_table_test::Word& w : drawn) seen.emplace(w.text, std::make_pair(page, w.y0));
    }
    for (const char* line : {"owed0", "owed1", "owed2"}) {
      ASSERT_TRUE(seen.count(line)) << c.name << " " << line;
      EXPECT_EQ(seen[line].first, 1) << c.name << " " << line;
    }
    ASSERT_TRUE(seen.count("owed3")) << c.name;
    EXPECT_EQ(seen["owed3"].first, c.lastLinePage) << c.name;
    if (c.lastLinePage == 2) { EXPECT_NEAR(seen["owed3"].second, partTop, 3) << c.name; }
    ASSERT_TRUE(seen.count("after")) << c.name;
    EXPECT_EQ(seen["after"].first, 2) << c.name;
  }
}

namespace docx_split_test {

// Marks of paragraphs of the given line counts, lines of 10 px one below the other.
DocxCellLineMarks MarksOf(const std::vector<int32_t>& paragraphs, int32_t widow) {
  DocxCellLineMarks marks{};
  double y = 0;
  for (int32_t lines : paragraphs)
    for (int32_t line = 1; line <= lines; ++line) DocxCellLineMarks_Add(&marks, y += 10, line, lines, widow);
  return marks;
}

// The same, each paragraph owing the given spacing after its last line.
DocxCellLineMarks MarksOwing(const std::vector<int32_t>& paragraphs, const std::vector<double>& owed,
                             int32_t widow) {
  DocxCellLineMarks marks{};
  double y = 0;
  for (size_t p = 0; p < paragraphs.size(); ++p) {
    const int32_t first = marks.count;
    for (int32_t line = 1; line <= paragraphs[p]; ++line)
      DocxCellLineMarks_Add(&marks, y += 10, line, paragraphs[p], widow);
    DocxCellLineMarks_SetOwed(&marks, first, p < owed.size() ? owed[p] : 0);
  }
  return marks;
}

}  // namespace docx_split_test

// A paragraph's last line stays on a part only with room for the spacing
// its paragraph owes after it (none when contextual spacing joins the next
// paragraph), widow control applied after; such a row's content may not
// pass the page's bottom by that spacing.
TEST(DocxSplitCells, ALastLineStaysOnlyWithTheSpacingItsParagraphOwes) {
  struct Case {
    std::vector<int32_t> paragraphs;
    std::vector<double> owed;
    double content, from, room;
    int32_t atTop, widow;
    double cut;
  } cases[] = {
      {{4}, {6}, 46, 0, 42, 0, 0, 30},       // the last line fits, its spacing does not: it goes on
      {{4}, {6}, 46, 0, 42, 0, 1, 20},       // with widow control two lines go on
      {{4}, {6}, 46, 0, 46, 0, 1, 46},       // line and spacing fit
      {{4}, {0}, 40, 0, 40, 0, 1, 40},       // nothing owed: the line fits at the bottom
      {{1}, {6}, 16, 0, 12, 0, 1, 0},        // a one-line paragraph moves
      {{1}, {6}, 16, 0, 12, 1, 1, 10},       // at a page's top it stays (nothing fits better)
      {{2, 2}, {15, 6}, 46, 0, 28, 0, 0, 10},  // the first paragraph's spacing holds its last line back
      {{2, 2}, {0, 6}, 46, 0, 28, 0, 0, 20},   // joined to the next by contextual spacing: it stays
      {{3}, {1000}, 1030, 0, 35, 0, 0, 20},    // spacing taller than a page holds back its line
      {{3}, {1000}, 1030, 20, 35, 1, 0, 30},   // which the next page's top takes
      {{3}, {1000}, 1030, 30, 35, 1, 0, 1030},  // the spacing left opens no part of its own
  };
  for (const Case& c : cases) {
    DocxCellLineMarks marks = docx_split_test::MarksOwing(c.paragraphs, c.owed, 1);
    EXPECT_DOUBLE_EQ(DocxTableSplit_NextCut(&marks, c.content, c.from, c.room, c.atTop, c.widow), c.cut)
        << c.paragraphs.size() << " paragraphs, from " << c.from << ", room " << c.room << ", owed " << c.owed[0];
    DocxCellLineMarks_Free(&marks);
  }
}

// A row fits when the page's bottom lies below it and the half of its bottom
// border its height leaves out (half the table's bottom border when that is
// wider); the last row's height holds its whole border, an exact height none.
TEST(DocxSplitCells, ARowFitsOnlyWithTheHalfOfItsBottomBorderItsHeightLeavesOut) {
  DocxTableRowLayout rows[2]{};
  DocxTableLayout layout{};
  layout.rows = rows;
  layout.rowCount = 2;
  const double bottom = 100;
  struct Case {
    int32_t row, rule;
    double height, border, tableBottom, y;
    bool fits;
  } cases[] = {
      {0, 0, 40, 4, 0, 57.9, true},    // 57.9 + 40 + 2 = 99.9: just under the bottom, it stays
      {0, 0, 40, 4, 0, 58.1, false},   // 58.1 + 40 + 2 = 100.1: just past, it moves
      {0, 0, 40, 4, 0, 58, false},     // ending on the bottom is not above it
      {0, 0, 40, 4, 6, 56.9, true},    // the table's wider bottom border: half of 6
      {0, 0, 40, 4, 6, 57.1, false},
      {0, 1, 40, 4, 6, 59.9, true},    // an exact height takes no border
      {1, 0, 40, 4, 6, 59.9, true},    // the last row holds its whole border
      {1, 0, 40, 4, 6, 60, false},
  };
  for (const Case& c : cases) {
    rows[c.row].height = c.height;
    rows[c.row].bottomBorder = c.border;
    rows[c.row].builderHeightRule = c.rule;
    EXPECT_EQ(bottom > DocxTableSplit_RowEnd(&layout, c.row, c.y, c.tableBottom), c.fits)
        << "row " << c.row << " rule " << c.rule << " at " << c.y;
  }
  EXPECT_EQ(DocxTableSplit_RowEnd(nullptr, 0, 5, 0), 5);
  EXPECT_EQ(DocxTableSplit_RowEnd(&layout, 2, 5, 0), 5);
}

// Where a cell's content breaks, among them the widow cases of compatibility
// mode 15: four lines of which three fit leave two, three of which two (or
// one) fit move all; without the rule the lines that fit stay.
TEST(DocxSplitCells, BreaksBetweenLinesWithWidowControl) {
  struct Case {
    std::vector<int32_t> paragraphs;
    double content, from, room;
    int32_t atTop, widow;
    double cut;
  } cases[] = {
      {{4}, 40, 0, 35, 0, 1, 20},   // three of four fit: two stay
      {{3}, 30, 0, 25, 0, 1, 0},    // two of three fit: all move
      {{3}, 30, 0, 15, 0, 1, 0},    // one of three fits: all move
      {{3}, 30, 0, 25, 0, 0, 20},   // without widow control two stay
      {{4}, 40, 0, 45, 0, 1, 40},   // everything fits
      {{4}, 46, 0, 42, 0, 1, 46},   // only the last paragraph's spacing passes: it all stays
      {{2, 4}, 60, 0, 35, 0, 1, 20},  // the first paragraph stays, the second moves whole
      {{1}, 10, 0, 5, 1, 1, 10},    // a line taller than the page's room is cut below it at a page top
      {{1}, 10, 0, 5, 0, 1, 0},     // elsewhere it moves
      {{6}, 60, 20, 25, 1, 1, 40},  // a later part goes on from where the last one ended
      {{4}, 40, 0, 39.6, 0, 0, 30},  // a line passing the room by a fraction goes on
      {{4}, 40, 0, 39.6, 0, 1, 20},  // (with widow control two lines go on)
      {{1}, 10, 0, 9.8, 0, 1, 0},    // a one-line row passing the page end by a fraction moves
      {{4}, 40, 0, 30, 0, 0, 20},    // a line reaching the room's end goes on
  };
  for (const Case& c : cases) {
    DocxCellLineMarks marks = docx_split_test::MarksOf(c.paragraphs, 1);
    EXPECT_DOUBLE_EQ(DocxTableSplit_NextCut(&marks, c.content, c.from, c.room, c.atTop, c.widow), c.cut)
        << c.paragraphs.size() << " paragraphs, room " << c.room;
    DocxCellLineMarks_Free(&marks);
  }
  EXPECT_DOUBLE_EQ(DocxTableSplit_NextCut(nullptr, 30, 0, 10, 1, 0), 10);
}

// A row split between columns: part 0 has the room left in its column, the
// further columns of its page their own room, the next page's its own; each
// part goes on at the top of the line after the break (the spacing between
// the two paragraphs stays with the break).
TEST(DocxSplitCells, PartsTakeTheRoomOfTheirColumnAndStartAtTheNextLine) {
  docx_table_test::OneCellTable one(150);
  // Ten one-line paragraphs: lines of 10 px, 5 px of spacing after each.
  for (int32_t i = 0; i < 10; ++i) DocxCellLineMarks_Add(&one.cell.marks, i * 15.0 + 10, 1, 1, 0, 0, i * 15.0);
  one.cell.contentHeight = 150;
  const DocxRowRooms rooms = {30, 45, 2, 30};
  struct Case {
    int32_t part;
    double from, to;
    int32_t last;
  } cases[] = {
      {0, 0, 25, 0},     // two lines in the rest of the first column
      {1, 30, 70, 0},    // the next column's room, from the third line's top
      {2, 75, 115, 0},   // the page's last column
      {3, 120, 150, 1},  // the next page's room: the rest, its spacing after included
  };
  for (const Case& c : cases) {
    int32_t last = -1, moves = -1;
    const double height = DocxTableSplit_PartCutsIn(&one.layout, 0, c.part, rooms, 0, 0, &last, &moves);
    EXPECT_DOUBLE_EQ(one.cell.partFrom, c.from) << c.part;
    EXPECT_DOUBLE_EQ(one.cell.partTo, c.to) << c.part;
    EXPECT_DOUBLE_EQ(height, c.to - c.from) << c.part;
    EXPECT_EQ(last, c.last) << c.part;
    EXPECT_EQ(moves, 0) << c.part;
  }
  // With one room for every later part it is the page split's cut.
  int32_t last = 0, moves = 0;
  DocxTableSplit_PartCuts(&one.layout, 0, 1, 30, 45, 0, 0, &last, &moves);
  EXPECT_DOUBLE_EQ(one.cell.partTo, 70);
  DocxTableSplit_PartCuts(&one.layout, 0, 2, 30, 45, 0, 0, &last, &moves);
  EXPECT_DOUBLE_EQ(one.cell.partFrom, 75);
  EXPECT_DOUBLE_EQ(one.cell.partTo, 115);
  DocxCellLineMarks_Free(&one.cell.marks);
}

// Row parts: a one-line paragraph that does not fit moves its row; a cell
// continuing a vertical merge is never split; a row covers at most 48 pages
// (the limit holds before every part is added, the last takes the rest).
TEST(DocxSplitCells, RowPartsMovesMergesAndTheirLimit) {
  docx_table_test::OneCellTable one(10);
  one.cell.contentHeight = 10;
  one.cell.marks = docx_split_test::MarksOf({1}, 1);
  int32_t last = 0, moves = 0;
  DocxTableSplit_PartCuts(&one.layout, 0, 0, 5, 1000, 0, 1, &last, &moves);
  EXPECT_EQ(moves, 1);
  EXPECT_EQ(last, 0);
  DocxTableSplit_PartCuts(&one.layout, 0, 0, 5, 1000, 1, 1, &last, &moves);
  EXPECT_EQ(moves, 0);
  EXPECT_EQ(last, 1);
  DocxCellLineMarks_Free(&one.cell.marks);

  DocxTableCellLayout cells[2] = {};
  cells[0].vMergeState = 2;
  cells[0].contentHeight = 500;
  // 400 lines of 10: more parts than a row may have.
  cells[1].contentHeight = 4000;
  cells[1].marks = docx_split_test::MarksOf({400}, 0);
  DocxTableRowLayout row{};
  row.cells = cells;
  row.cellCount = 2;
  DocxTableLayout layout{};
  layout.rows = &row;
  layout.rowCount = 1;
  double height = DocxTableSplit_PartCuts(&layout, 0, 2, 15, 15, 0, 0, &last, &moves);
  EXPECT_DOUBLE_EQ(height, 10);
  EXPECT_DOUBLE_EQ(cells[0].partFrom, 0);
  EXPECT_DOUBLE_EQ(cells[0].partTo, 0);
  EXPECT_DOUBLE_EQ(cells[1].partFrom, 20);
  EXPECT_DOUBLE_EQ(cells[1].partTo, 30);
  EXPECT_EQ(last, 0);
  DocxTableSplit_PartCuts(&layout, 0, kDocxMaxRowParts - 1, 15, 15, 0, 0, &last, &moves);
  EXPECT_EQ(last, 0);
  // The last part the limit allows is cut at its page's end as the others
  // (nothing overflows the page) and ends the row.
  for (int32_t part : {kDocxMaxRowParts, kDocxMaxRowParts + 1, 1000}) {
    height = DocxTableSplit_PartCuts(&layout, 0, part, 15, 15, 0, 0, &last, &moves);
    EXPECT_EQ(last, 1) << part;
    EXPECT_DOUBLE_EQ(height, 10) << part;
    EXPECT_DOUBLE_EQ(cells[1].partFrom, 10.0 * kDocxMaxRowParts) << part;
    EXPECT_DOUBLE_EQ(cells[1].partTo, 10.0 * kDocxMaxRowParts + 10) << part;
  }
  DocxCellLineMarks_Free(&cells[1].marks);

  // Which rows split: exact heights, header rows and w:cantSplit rows (unless no page holds them) do not.
  row.builderHeightRule = 1;
  EXPECT_EQ(DocxTableSplit_RowSplits(&layout, 0, 1), 0);
  row.builderHeightRule = 0;
  row.cantSplit = 1;
  EXPECT_EQ(DocxTableSplit_RowSplits(&layout, 0, 0), 0);
  EXPECT_EQ(DocxTableSplit_RowSplits(&layout, 0, 1), 1);
  row.cantSplit = 0;
  row.builderHeightRule = 2;  // at least: content of 4000 within 4200 moves, past 3800 splits
  row.builderHeight = 4200;
  EXPECT_EQ(DocxTableSplit_RowSplits(&layout, 0, 0), 0);
  row.builderHeight = 3800;
  EXPECT_EQ(DocxTableSplit_RowSplits(&layout, 0, 0), 1);
  layout.hasHeaderRows = 1;
  EXPECT_EQ(DocxTableSplit_RowSplits(&layout, 0, 1), 0);
  EXPECT_EQ(DocxTableSplit_RowSplits(&layout, 5, 1), 0);
}

// A merge's first row splits only when its first cell is split by lines;
// then the row ending the merge loses what the content added to it, once.
TEST(DocxSplitCells, AMergeSplitByLinesGivesBackTheHeightItsContentAdded) {
  DocxTableCellLayout first[2] = {}, middle[2] = {}, end[2] = {};
  first[0].vMergeState = 1;
  first[0].mergeEndRow = 2;
  first[0].contentBottom = 900;
  first[0].mergeGrowth = 840;
  first[0].mergedHeight = 900;
  middle[0].vMergeState = end[0].vMergeState = 2;
  middle[0].mergeStartRow = end[0].mergeStartRow = 0;
  DocxTableRowLayout rows[3] = {};
  DocxTableCellLayout* cells[3] = {first, middle, end};
  const double heights[3] = {20, 20, 860};
  for (int32_t r = 0; r < 3; ++r) {
    rows[r].cells = cells[r];
    rows[r].cellCount = 2;
    rows[r].height = heights[r];
  }
  rows[2].mergeGrowth = 840;
  DocxTableLayout layout{};
  layout.rows = rows;
  layout.rowCount = 3;
  EXPECT_EQ(DocxTableSplit_RowSplits(&layout, 0, 1), 0);
  EXPECT_EQ(DocxTableSplit_RowSplits(&layout, 0, 1, 1), 1);
  DocxTableSplit_DropMergeGrowth(&layout, 0);
  EXPECT_DOUBLE_EQ(rows[2].height, 20);
  EXPECT_DOUBLE_EQ(first[0].mergedHeight, 60);
  EXPECT_DOUBLE_EQ(first[0].mergeGrowth, 0);
  DocxTableSplit_DropMergeGrowth(&layout, 0);  // nothing left to give back
  EXPECT_DOUBLE_EQ(rows[2].height, 20);
  // Rows without a first cell reaching below, and guards.
  for (int32_t r : {1, 2, -1, 3}) DocxTableSplit_DropMergeGrowth(&layout, r);
  DocxTableSplit_DropMergeGrowth(nullptr, 0);
  EXPECT_DOUBLE_EQ(rows[1].height, 20);
  EXPECT_DOUBLE_EQ(rows[2].height, 20);
  // An end row outside the table is left alone.
  first[0].mergeGrowth = 5;
  first[0].mergeEndRow = 7;
  DocxTableSplit_DropMergeGrowth(&layout, 0);
  EXPECT_DOUBLE_EQ(first[0].mergeGrowth, 5);
}

// Two merges ending in one row, from rows 0 and 1, that need it to add 240
// and 60 (or 40 and 260): the row adds the most either needs, and each merge
// split by its lines gives back its own need once, the row keeping what the
// other still needs.
TEST(DocxSplitCells, TwoMergesEndingInOneRowGiveBackTheirOwnGrowth) {
  struct Case {
    double needA, needB;
    std::vector<int32_t> split;  // rows whose merges are split, in order
    double endHeight;            // the end row's height after (20 without merges)
  } cases[] = {
      {240, 60, {}, 260},        {240, 60, {0}, 80},        {240, 60, {1}, 260},
      {240, 60, {0, 1}, 20},     {240, 60, {0, 0, 0}, 80},  {40, 260, {0}, 280},
      {40, 260, {1}, 60},        {40, 260, {1, 0, 1}, 20},  {0, 0, {0, 1}, 20},
  };
  for (const Case& c : cases) {
    DocxTableCellLayout cells[3][2] = {};
    DocxTableRowLayout rows[3] = {};
    for (int32_t r = 0; r < 3; ++r) {
      rows[r].cells = cells[r];
      rows[r].cellCount = 2;
      rows[r].height = 20;
    }
    // Merge A: column 0, rows 0-2; merge B: column 1, rows 1-2.
    DocxTableCellLayout& a = cells[0][0];
    DocxTableCellLayout& b = cells[1][1];
    a.vMergeState = b.vMergeState = 1;
    a.mergeEndRow = b.mergeEndRow = 2;
    a.mergeGrowth = c.needA;
    b.mergeGrowth = c.needB;
    const double grown = std::max(c.needA, c.needB);
    a.mergedHeight = 60 + grown;
    b.mergedHeight = 40 + grown;
    rows[2].height += grown;
    rows[2].mergeGrowth = grown;
    cells[1][0].vMergeState = cells[2][0].vMergeState = cells[2][1].vMergeState = 2;
    cells[1][0].mergeStartRow = cells[2][0].mergeStartRow = 0;
    cells[2][1].mergeStartRow = 1;
    cells[2][1].mergeStartCell = 1;
    DocxTableLayout layout{};
    layout.rows = &rows[0];
    layout.rowCount = 3;
    std::string label = std::to_string(c.needA) + "/" + std::to_string(c.needB) + " split";
    for (int32_t r : c.split) {
      DocxTableSplit_DropMergeGrowth(&layout, r);
      label += " " + std::to_string(r);
    }
    EXPECT_DOUBLE_EQ(rows[2].height, c.endHeight) << label;
    EXPECT_DOUBLE_EQ(rows[2].mergeGrowth, c.endHeight - 20) << label;
    EXPECT_DOUBLE_EQ(rows[0].height, 20) << label;
    EXPECT_DOUBLE_EQ(rows[1].height, 20) << label;
    // Both merged cells reach the end row's bottom.
    EXPECT_DOUBLE_EQ(a.mergedHeight, 40 + c.endHeight) << label;
    EXPECT_DOUBLE_EQ(b.mergedHeight, 20 + c.endHeight) << label;
  }
}

// Balancing a content control over columns: the height spread over the
// columns the spanning wrap areas leave; none left balances nothing.
TEST(DocxSdtBlock, BalancingNeedsAColumnLeft) {
  double bottom = -1;
  EXPECT_EQ(DocxSdtBlock_BalancedBottom(100, 300, 3, 0, &bottom), 1);
  EXPECT_DOUBLE_EQ(bottom, 200);
  EXPECT_EQ(DocxSdtBlock_BalancedBottom(100, 300, 3, 1, &bottom), 1);
  EXPECT_DOUBLE_EQ(bottom, 250);
  bottom = -1;
  EXPECT_EQ(DocxSdtBlock_BalancedBottom(100, 300, 2, 2, &bottom), 0);
  EXPECT_EQ(DocxSdtBlock_BalancedBottom(100, 300, 2, 5, &bottom), 0);
  EXPECT_EQ(DocxSdtBlock_BalancedBottom(100, 300, INT32_MIN, INT32_MAX, &bottom), 0);
  EXPECT_DOUBLE_EQ(bottom, -1);
  EXPECT_EQ(DocxSdtBlock_BalancedBottom(100, 300, 2, 0, nullptr), 0);
}

// Hostile packages: a cell of 3,000 lines (54 pages, every line shown
// once), a merge over thousands of rows, controls nested 1,000 deep (refused).
TEST(DocxSplitBounds, HostileRowsAndControlsStayBounded) {
  const DocxTestScratch scratch("docx_split_hostile");
  const std::string dir = scratch.path();
  const std::string script = std::string(std::getenv("VK_FIXTURE_SCRIPTS")) + "/make_docx_split_fixtures.py";
  DocxTest_Run(DocxTest_Python() + " " + script + " " + dir + " --hostile");
  struct Case {
    const char* name;
    int32_t leastPages, mostPages;
  } cases[] = {{"cell_60_pages", 50, 58},
               {"merge_100_pages", 50, 400},
               {"merge_tall_100_pages", 85, 95},
               {"sdt_1000_deep", 0, 0}};
  for (const Case& c : cases) {
    docx_table_test::LoadedDocx doc(dir + "/" + c.name + ".docx");
    if (c.mostPages == 0) {
      EXPECT_EQ(doc.status, VK_ERR_FORMAT) << c.name;
      continue;
    }
    ASSERT_EQ(doc.status, VK_SUCCESS) << c.name;
    EXPECT_GE(doc.context->pageCount, c.leastPages) << c.name;
    EXPECT_LE(doc.context->pageCount, c.mostPages) << c.name;
    for (int32_t page : {1, 2, doc.context->pageCount}) {
      docx_table_test::RgbPage ours;
      EXPECT_EQ(doc.Render(page, &ours), VK_SUCCESS) << c.name << " page " << page;
    }
  }
  {
    // The row goes on past the 49th page (where it once overflowed its page
    // and left the page after it empty): the numbered lines go on from page
    // to page, none below the body's bottom, and the last page ends the cell.
    docx_table_test::LoadedDocx doc(dir + "/cell_60_pages.docx");
    ASSERT_EQ(doc.status, VK_SUCCESS);
    const int32_t pages = doc.context->pageCount;
    int32_t previous = -1;
    for (int32_t page : {48, 49, 50, pages - 1, pages}) {
      docx_table_test::RgbPage ours;
      ASSERT_EQ(doc.Render(page, &ours), VK_SUCCESS) << page;
      std::vector<docx_table_test::Word> drawn;
      ASSERT_EQ(doc.Record(page, ours.width, ours.height, &drawn), VK_SUCCESS) << page;
      const double bodyBottom = ours.height * (15840.0 - 1440.0) / 15840.0;
      std::vector<int32_t> numbers;
      for (const docx_table_test::Word& w : drawn) {
        EXPECT_LE(w.y1, bodyBottom + 1) << "page " << page << " " << w.text;
        if (!w.text.empty() && std::isdigit(static_cast<unsigned char>(w.text[0]))) numbers.push_back(std::stoi(w.text));
      }
      ASSERT_FALSE(numbers.empty()) << "page " << page;
      for (size_t i = 1; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], numbers[i - 1] + 1) << "page " << page;
      if (previous >= 0 && page != pages - 1) { EXPECT_EQ(numbers.front(), previous + 1) << "page " << page; }
      previous = numbers.back();
    }
    EXPECT_EQ(previous, 2999);
  }
  // The last page of a body that a control ends shows the control's last paragraph.
  docx_table_test::LoadedDocx last(dir + "/sdt_last.docx");
  ASSERT_EQ(last.status, VK_SUCCESS);
  ASSERT_GE(last.context->pageCount, 2);
  docx_table_test::RgbPage ours;
  ASSERT_EQ(last.Render(last.context->pageCount, &ours), VK_SUCCESS);
  std::vector<docx_table_test::Word> drawn;
  ASSERT_EQ(last.Record(last.context->pageCount, ours.width, ours.height, &drawn), VK_SUCCESS);
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(docx_split_test::BottomRight(drawn).text, "line");
  bool closing = false;
  for (const docx_table_test::Word& w : drawn) closing = closing || w.text == "closing149";
  EXPECT_TRUE(closing);
}

// The document-core road: every paragraph of the block content controls
// (and of the body around them) reaches the builder once, in order.
TEST(DocxSdtBlock, DocCoreRoadEmitsEveryParagraphOnce) {
  const std::string dir = docx_split_test::SplitFixtureDir();
  const std::string script = std::string(std::getenv("VK_FIXTURE_SCRIPTS")) + "/make_docx_split_fixtures.py";
  const std::string docx = dir + "/sdtblock.docx";
  const std::string json = vk_scratch::ProcessDir() + "/sdtblock.core.json";
  ASSERT_EQ(DocxTest_WriteDocCore(docx, json), VK_SUCCESS);
  std::string verdict = DocxTest_Run(DocxTest_Python() + " " + script + " --check-text " + json + " " + docx);
  while (!verdict.empty() && (verdict.back() == '\n' || verdict.back() == '\r')) verdict.pop_back();
  EXPECT_EQ(verdict, "ok");
}

// Pages that start inside a split row or a content control, from eight threads.
TEST(DocxSplitBounds, EightThreadsLoadSplitPagesThroughTheHost) {
  DocxTest_HostPagesAgreeOnEightThreads(docx_split_test::SplitFixtureDir() + "/headsplit.docx", 1, 2);
  DocxTest_HostPagesAgreeOnEightThreads(docx_split_test::SplitFixtureDir() + "/sdtblock.docx", 1, 6);
}

// The row walk's clause for a row whose vertical merge goes on below it: with
// the merge's rows split by the page end, the row stays only when its cells'
// content ends above the page end and it was not already resumed; rows whose
// merge ends in them, or outside merges, are left to the height test.
TEST(DocxSplitCells, AMergeSplitByThePageEndStaysOnlyWithItsContentAndOnce) {
  // Rows 0-2 merge in column 0 (content C from row 0's top), 40 px each; row 3 stands alone.
  DocxTableCellLayout cells[4][2] = {};
  DocxTableRowLayout rows[4] = {};
  for (int32_t r = 0; r < 4; ++r) {
    rows[r].cells = cells[r];
    rows[r].cellCount = 2;
    rows[r].height = 40;
    cells[r][1].gridStart = 1;
    cells[r][1].contentHeight = 16;
    cells[r][1].margins.top = cells[r][1].margins.bottom = 2;
  }
  cells[0][0].vMergeState = 1;
  cells[0][0].mergeEndRow = 2;
  cells[0][0].mergeStartRow = -1;
  for (int32_t r = 1; r <= 2; ++r) {
    cells[r][0].vMergeState = 2;
    cells[r][0].mergeStartRow = 0;
    cells[r][0].mergeStartCell = 0;
  }
  rows[0].topBorder = 2;  // the first row's top border lies above its content
  DocxTableLayout layout{};
  layout.rows = rows;
  layout.rowCount = 4;
  struct Case {
    int32_t row;
    double y, bottom, content;
    int32_t resumed, fits;
    const char* what;
  } cases[] = {
      {0, 0, 200, 100, 0, 1, "the merge's rows end above the page end"},
      {0, 0, 200, 100, 1, 1, "resumed, its rows ending above the page end"},
      {0, 100, 200, 60, 0, 1, "split by the page end, its content ends above it"},
      {0, 100, 200, 60, 1, 0, "split by the page end, already resumed"},
      {0, 100, 200, 97, 0, 1, "content with the top border just above the page end"},
      {0, 100, 200, 98, 0, 0, "content with the top border reaching the page end"},
      {0, 100, 200, 110, 0, 0, "content passing the page end"},
      {0, 100, 200, 110, 1, 0, "content passing the page end, already resumed"},
      {1, 140, 200, 110, 0, 1, "a continuing row: its own cells' content ends above"},
      {1, 140, 200, 110, 1, 0, "a continuing row already resumed"},
      {2, 190, 200, 110, 1, 1, "the merge ends in the row: the height test's matter"},
      {3, 190, 200, 110, 1, 1, "no merge"},
  };
  for (const Case& c : cases) {
    cells[0][0].contentBottom = c.content;
    EXPECT_EQ(DocxTableSplit_MergeRowFits(&layout, c.row, c.y, c.bottom, 0, c.resumed), c.fits) << c.what;
  }
  cells[0][0].contentBottom = 110;
  EXPECT_EQ(DocxTableSplit_MergeEndRow(&layout, 0), 2);
  EXPECT_EQ(DocxTableSplit_MergeEndRow(&layout, 1), 2);
  EXPECT_EQ(DocxTableSplit_MergeEndRow(&layout, 2), 2);
  EXPECT_EQ(DocxTableSplit_MergeEndRow(&layout, 3), 3);
  EXPECT_DOUBLE_EQ(DocxTableSplit_MaxCellBottom(&layout, 0), 112);
  EXPECT_DOUBLE_EQ(DocxTableSplit_MaxCellBottom(&layout, 1), 20);  // a continuing cell shows no content
  // The table's bottom border below the merge's last row counts when it is wider.
  EXPECT_EQ(DocxTableSplit_MergeRowFits(&layout, 0, 0, 120.5, 0, 1), 1);
  EXPECT_EQ(DocxTableSplit_MergeRowFits(&layout, 0, 0, 120.5, 2, 1), 0);
  EXPECT_EQ(DocxTableSplit_MergeRowFits(nullptr, 0, 100, 200, 0, 1), 1);
  EXPECT_EQ(DocxTableSplit_MergeRowFits(&layout, 7, 100, 200, 0, 1), 1);
  EXPECT_EQ(DocxTableSplit_MergeRowFits(&layout, -1, 100, 200, 0, 1), 1);
  EXPECT_DOUBLE_EQ(DocxTableSplit_MaxCellBottom(nullptr, 0), 0);
  // A merge over 5,000 rows of no height (deleted rows): each row's walk
  // stops after 1,024 of them and counts the merge as split by the page end.
  std::vector<DocxTableRowLayout> empty(5000);
  std::vector<DocxTableCellLayout> column(5000);
  for (int32_t r = 0; r < 5000; ++r) {
    empty[r].cells = &column[r];
    empty[r].cellCount = 1;
    column[r].vMergeState = r == 0 ? 1 : 2;
    column[r].mergeStartRow = r == 0 ? -1 : 0;
    column[r].mergeStartCell = 0;
  }
  column[0].mergeEndRow = 4999;
  column[0].contentBottom = 50;
  DocxTableLayout chain{};
  chain.rows = empty.data();
  chain.rowCount = 5000;
  EXPECT_EQ(DocxTableSplit_MergeEndRow(&chain, 2500), 4999);
  EXPECT_EQ(DocxTableSplit_MergeRowFits(&chain, 0, 0, 100, 0, 0), 1);
  EXPECT_EQ(DocxTableSplit_MergeRowFits(&chain, 0, 0, 100, 0, 1), 0);
  EXPECT_EQ(DocxTableSplit_MergeRowFits(&chain, 3990, 0, 100, 0, 1), 1);  // the merge's end lies within the walk
}
