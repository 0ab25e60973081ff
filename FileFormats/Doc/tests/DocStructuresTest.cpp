// The table-stream readers over LibreOffice's DOC: the FIB, the text through
// the piece table, the CHPX and PAPX pages, the styles and the fonts, each
// against what a script of ours reads with olefile (and the text against
// LibreOffice's own text export of the same DOC).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <cctype>
#include <memory>
#include <set>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "DocFixtures.h"
#include "FIBProp.h"

namespace {

std::vector<std::vector<std::string>> Rows(const std::string& path) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> row;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '\t');) row.push_back(cell);
    if (!line.empty() && line.back() == '\t') row.push_back("");
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (unsigned char c : text) {
    if (c <= ' ' || c == 0xEF || c == 0xBB || c == 0xBF) {  // controls, spaces and a byte-order mark
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(c);
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

std::string Hex(const uint8_t* bytes, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

// difflib's ratio over words, 2 x matched / (N + M), the matched words
// those of a shortest edit script (Myers' O((N+M)D): the lists differ in few places).
double MatchRatio(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  const int n = static_cast<int>(a.size()), m = static_cast<int>(b.size()), offset = n + m + 1;
  if (n + m == 0) return 1.0;
  std::vector<int> v(2 * offset + 2, 0);
  for (int d = 0; d <= n + m; ++d)
    for (int k = -d; k <= d; k += 2) {
      int x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1])) ? v[offset + k + 1] : v[offset + k - 1] + 1;
      int y = x - k;
      while (x < n && y < m && a[x] == b[y]) ++x, ++y;
      v[offset + k] = x;
      if (x >= n && y >= m) return static_cast<double>(n + m - d) / (n + m);
    }
  return 0.0;
}

std::string LowerAscii(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A style name as the DOC stores it, from LibreOffice's.
std::string DocName(const std::string& name) { return name == "Standard" ? "Normal" : name; }

// The name LibreOffice's styles know a DOC style by: the same, else the
// only one differing in case ("Text Body" and "Text body"); "" for none.
template <typename Map>
std::string Known(const Map& office, const std::string& name) {
  if (office.count(name)) return name;
  std::string found;
  for (const auto& entry : office)
    if (LowerAscii(entry.first) == LowerAscii(name)) {
      if (!found.empty()) return "";
      found = entry.first;
    }
  return found;
}

// The DOCs under test: LibreOffice's from directly formatted text, its DOC
// of a flat ODT with styles, notes, tables and drawings, and its DOC of a
// python-docx document.
std::string FixtureFolder(const std::string& name) {
  if (name == "props") return doc_fixtures::LibreOfficeFolder();
  const std::string root = doc_fixtures::StructureFolder();
  return root.empty() ? root : root + "/" + name;
}

class DocStructures : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    dir_ = FixtureFolder(GetParam());
    ASSERT_FALSE(dir_.empty());
    word_ = std::make_unique<doc_fixtures::StreamFile>(dir_ + "/word.bin");
    table_ = std::make_unique<doc_fixtures::StreamFile>(dir_ + "/table.bin");
    reader_.wordStream = word_->handle();
    reader_.tableStream = table_->handle();
    reader_.layout = &layout_;
    ASSERT_EQ(FIBProp_ReadFib(&reader_), 1);
  }
  void TearDown() override { DocReader_FreeTables(&reader_); }

  // The main text's units by CP: paragraph marks as '\n', field marks kept, other controls as 1.
  std::vector<uint16_t> MainText() {
    std::vector<uint16_t> text;
    for (const DocPiece* p = reader_.pieces; p; p = p->next) {
      const int32_t last = std::min(p->cpLim, reader_.fib.rgLw[kFibCcpText]);
      for (int32_t cp = p->cpFirst; cp < last; ++cp) {
        const int64_t at = p->fileOffset + static_cast<int64_t>(cp - p->cpFirst) * (p->compressed ? 1 : 2);
        uint16_t unit = 0;
        V_RedirectedSeek(reader_.wordStream, at, VK_SEEK_SET);
        if (V_RedirectedRead(reader_.wordStream, &unit, p->compressed ? 1 : 2) != (p->compressed ? 1 : 2)) return {};
        // Field marks (0x13-0x15) kept, other controls as 1.
        text.push_back(unit == 0x0D ? '\n' : unit >= 0x13 && unit <= 0x15 ? unit : unit < 0x20 ? 1 : unit);
      }
    }
    return text;
  }

  struct Paragraph {
    int istd;
    std::string text;             // words joined by single spaces
    std::vector<int32_t> cpOfByte;  // one more than text's bytes: the CP after the last
  };
  // The main text's paragraphs in PAPX order, those without words left out.
  std::vector<Paragraph> Paragraphs() {
    std::vector<Paragraph> out;
    const std::vector<uint16_t> text = MainText();
    if (FIBProp_ReadPapxBinTable(&reader_) != 1) return out;
    for (bool first = true;; first = false) {
      if (!first && FIBProp_GetNextPapx(&reader_, &reader_.papxTable, reader_.papx) != 1) break;
      const int32_t cp0 = CpOfFc(reader_.papx->fcFirst), cp1 = CpOfFc(reader_.papx->fcLim);
      if (cp0 < 0 || cp1 < cp0 || cp0 >= static_cast<int32_t>(text.size())) break;
      Paragraph p{reader_.papx->istd, "", {}};
      bool space = false;
      int instruction = 0;  // inside a field's instruction text, which is not shown
      for (int32_t cp = cp0; cp < std::min<int32_t>(cp1, static_cast<int32_t>(text.size())); ++cp) {
        const uint16_t u = text[cp];
        if (u == 0x13) ++instruction;
        if ((u == 0x14 || u == 0x15) && instruction > 0) --instruction;
        if (instruction > 0 || u <= ' ') {
          space = !p.text.empty();
          continue;
        }
        if (space) {
          p.text += ' ';
          p.cpOfByte.push_back(cp - 1);
          space = false;
        }
        const std::string c = DocTest_Utf8(&u, 1);
        p.text += c;
        p.cpOfByte.insert(p.cpOfByte.end(), c.size(), cp);
      }
      if (p.text.empty()) continue;  // row ends and empty paragraphs
      p.cpOfByte.push_back(p.cpOfByte.back() + 1);
      out.push_back(std::move(p));
    }
    return out;
  }

  // The CP of a file position inside a piece, -1 outside every piece.
  int32_t CpOfFc(uint32_t fc) const {
    for (const DocPiece* p = reader_.pieces; p; p = p->next) {
      const uint32_t width = p->compressed ? 1 : 2;
      const uint64_t end = p->fileOffset + static_cast<uint64_t>(p->cpLim - p->cpFirst) * width;
      if (fc >= p->fileOffset && fc <= end) return p->cpFirst + static_cast<int32_t>((fc - p->fileOffset) / width);
    }
    return -1;
  }

  std::string dir_;
  std::unique_ptr<doc_fixtures::StreamFile> word_, table_;
  DocLayout layout_;
  DocReader reader_;
};

TEST_P(DocStructures, FibPairsAndStoryLengths) {
  std::map<std::string, std::vector<std::string>> fib;
  for (const auto& row : Rows(dir_ + "/fib.tsv")) fib[row[0]] = row;
  EXPECT_EQ(reader_.fib.base[2] | reader_.fib.base[3] << 8, std::stoi(fib["nFib"][1]));
  EXPECT_EQ(reader_.fib.csw, std::stoi(fib["csw"][1]));
  EXPECT_EQ(reader_.fib.cslw, std::stoi(fib["cslw"][1]));
  ASSERT_EQ(reader_.fib.cbRgFcLcb, std::stoi(fib["pairs"][1]));
  for (int k = 0; k < reader_.fib.cslw; ++k) EXPECT_EQ(reader_.fib.rgLw[k], std::stol(fib["lw" + std::to_string(k)][1]));
  for (int k = 0; k < reader_.fib.cbRgFcLcb; ++k) {
    const auto& pair = fib["pair" + std::to_string(k)];
    EXPECT_EQ(reader_.fib.fc(k), std::stoul(pair[1])) << k;
    EXPECT_EQ(reader_.fib.lcb(k), std::stoul(pair[2])) << k;
  }
  EXPECT_EQ(layout_.ccpText, reader_.fib.rgLw[kFibCcpText]);
  EXPECT_GT(reader_.effectiveFib, kDocWord97Fib);
}

TEST_P(DocStructures, MainTextThroughThePieces) {
  ASSERT_EQ(FIBProp_ReadPieceTable(&reader_), 1);
  ASSERT_NE(reader_.pieces, nullptr);
  const std::vector<uint16_t> text = MainText();
  ASSERT_FALSE(text.empty());
  std::string ours, spaced;
  for (uint16_t u : text) {
    const bool control = u < 0x20 && u != '\n';
    if (!control) ours += DocTest_Utf8(&u, 1);
    spaced += control ? " " : DocTest_Utf8(&u, 1);
  }
  std::ifstream script(dir_ + "/text.txt"), office(dir_ + "/lo.txt");
  const std::string scriptText((std::istreambuf_iterator<char>(script)), {});
  const std::string officeText((std::istreambuf_iterator<char>(office)), {});
  EXPECT_EQ(ours, scriptText);
  EXPECT_GT(Words(spaced).size(), 60u);
  // LibreOffice's text export keeps tabs and cell breaks as white space and
  // adds list labels: every word of ours is there, in order.
  if (GetParam() == "props") {
    const std::vector<std::string> ourWords = Words(spaced), officeWords = Words(officeText);
    size_t at = 0;
    for (const std::string& w : officeWords)
      if (at < ourWords.size() && w == ourWords[at]) ++at;
    EXPECT_EQ(at, ourWords.size());
    EXPECT_LE(officeWords.size(), ourWords.size() + 3);  // the three labels
  }
  std::ifstream catdoc(dir_ + "/catdoc.txt");
  if (GetParam() != "props") {
    EXPECT_GE(MatchRatio(Words(spaced), Words(officeText)), 0.995);
    const std::string catdocText((std::istreambuf_iterator<char>(catdoc)), {});
    EXPECT_GE(MatchRatio(Words(spaced), Words(catdocText)), 0.995);
  }
}

TEST_P(DocStructures, CharacterAndParagraphPages) {
  ASSERT_EQ(FIBProp_ReadChpxBinTable(&reader_), 1);
  ASSERT_EQ(FIBProp_ReadPapxBinTable(&reader_), 1);
  std::vector<std::vector<std::string>> chpx, papx;
  for (const auto& row : Rows(dir_ + "/fkp.tsv")) (row[0] == "CHPX" ? chpx : papx).push_back(row);
  ASSERT_FALSE(chpx.empty());
  ASSERT_FALSE(papx.empty());
  EXPECT_EQ(reader_.runCount, static_cast<int32_t>(chpx.size()));
  // The sequential CHPX read: the first came with the bin table.
  DocBinTable cursor = reader_.chpxTable;
  cursor.page = cursor.index = cursor.pageEntries = 0;
  DocChpxRecord c;
  for (const auto& row : chpx) {
    ASSERT_EQ(FIBProp_ReadNextChpx(&reader_, &cursor, &c), 1);
    EXPECT_EQ(c.fcFirst, std::stoul(row[1]));
    EXPECT_EQ(c.fcLim, std::stoul(row[2]));
    EXPECT_EQ(Hex(c.grpprl, c.length), row[4]);
    const DocRun* run = DocReader_FindRun(&reader_, (c.fcFirst + c.fcLim) / 2);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->fcFirst, c.fcFirst);
    DocChpxRecord again;
    ASSERT_EQ(FIBProp_ReadChpx(&reader_, run, &again), 1);
    EXPECT_EQ(Hex(again.grpprl, again.length), row[4]);
  }
  EXPECT_EQ(FIBProp_ReadNextChpx(&reader_, &cursor, &c), VK_ERR_FILE_READ);
  // The first PAPX came with the bin table; the rest follow in file order.
  const int64_t position = V_RedirectedSeek(reader_.wordStream, 0, VK_SEEK_CUR);
  for (size_t i = 0; i < papx.size(); ++i) {
    if (i > 0) {
      ASSERT_EQ(FIBProp_GetNextPapx(&reader_, &reader_.papxTable, reader_.papx), 1);
    }
    EXPECT_EQ(reader_.papx->fcFirst, std::stoul(papx[i][1]));
    EXPECT_EQ(reader_.papx->fcLim, std::stoul(papx[i][2]));
    EXPECT_EQ(reader_.papx->istd, std::stoi(papx[i][3]));
    EXPECT_EQ(Hex(reader_.papx->grpprl, reader_.papx->length), papx[i][4]);
  }
  EXPECT_EQ(FIBProp_ReadNextPapx(&reader_, &reader_.papxTable, reader_.papx), VK_ERR_FILE_READ);
  EXPECT_EQ(V_RedirectedSeek(reader_.wordStream, 0, VK_SEEK_CUR), position);
}

TEST_P(DocStructures, StylesAndFonts) {
  ASSERT_EQ(FIBProp_ReadStyleSheet(&reader_), 1);
  const auto styles = Rows(dir_ + "/styles.tsv");
  ASSERT_GT(styles.size(), 5u);
  for (const auto& row : styles) {
    const int istd = std::stoi(row[0]);
    ASSERT_LT(istd, reader_.styleCount);
    const DocStyle& s = reader_.styles[istd];
    EXPECT_EQ(s.stk(), std::stoi(row[1])) << row[3];
    EXPECT_EQ(s.istdBase(), std::stoi(row[2])) << row[3];
    EXPECT_EQ(DocTest_Utf8(s.name, s.nameLength), row[3]);
    if (s.stk() == kDocStylePara) {
      ASSERT_NE(s.pap, nullptr);
      ASSERT_NE(s.chp, nullptr);
    }
  }
  EXPECT_GT(reader_.normalFontSize, 0);
  ASSERT_EQ(FIBProp_ReadFontTable(&reader_), 1);
  const auto fonts = Rows(dir_ + "/fonts.tsv");
  ASSERT_EQ(reader_.fontCount, static_cast<int32_t>(fonts.size()));
  int times = -1, calibri = -1, arial = -1;
  for (const auto& row : fonts) {
    const DocFont& f = reader_.fonts[std::stoi(row[0])];
    const std::string& expected = row[1];
    EXPECT_EQ(DocTest_Utf8(f.name, f.nameLength), expected);
    EXPECT_EQ(f.altName ? DocTest_Utf8(f.altName, f.altNameLength) : "", row.size() > 2 ? row[2] : "");
    // A later one replaces an earlier.
    if (expected == "Times New Roman") times = std::stoi(row[0]);
    if (expected == "Calibri") calibri = std::stoi(row[0]);
    if (expected == "Arial") arial = std::stoi(row[0]);
  }
  // Calibri, else Times New Roman, else Arial is the default.
  EXPECT_EQ(reader_.defaultFont, calibri >= 0 ? calibri : times >= 0 ? times : arial >= 0 ? arial : 0);
}

// Each paragraph's style, by name, in LibreOffice's flat ODT of the DOC.
TEST_P(DocStructures, ParagraphStylesAsLibreOfficeReadsThem) {
  if (GetParam() == "props") GTEST_SKIP() << "directly formatted: every paragraph is Normal";
  ASSERT_EQ(FIBProp_ReadPieceTable(&reader_), 1);
  ASSERT_EQ(FIBProp_ReadStyleSheet(&reader_), 1);
  const std::vector<Paragraph> ours = Paragraphs();
  std::vector<std::pair<std::string, std::string>> office;
  for (const auto& row : Rows(dir_ + "/paras.tsv"))
    if (row.size() > 1 && !row[1].empty()) office.emplace_back(row[0] == "Standard" ? "Normal" : row[0], row[1]);
  ASSERT_GT(office.size(), 30u);
  ASSERT_EQ(ours.size(), office.size());
  for (size_t i = 0; i < ours.size(); ++i) {
    EXPECT_EQ(ours[i].text, office[i].second) << i;
    ASSERT_LT(ours[i].istd, reader_.styleCount);
    const DocStyle& style = reader_.styles[ours[i].istd];
    // "Text Body" in the DOC is LibreOffice's "Text body".
    EXPECT_EQ(LowerAscii(DocTest_Utf8(style.name, style.nameLength)), LowerAscii(office[i].first)) << i << ": " << ours[i].text;
  }
}

// Style types, based-on names and what each style (through its chain) sets:
// bold, size and left indent, against LibreOffice's styles of the same DOC.
TEST_P(DocStructures, StylesAsLibreOfficeReadsThem) {
  if (GetParam() == "props") GTEST_SKIP() << "no styles of its own";
  ASSERT_EQ(FIBProp_ReadStyleSheet(&reader_), 1);
  struct Office {
    std::string family, parent, bold, size, left;
  };
  std::map<std::string, Office> office;
  for (const auto& row : Rows(dir_ + "/styles_lo.tsv"))
    if (row.size() >= 6) office[DocName(row[1])] = {row[0], DocName(row[2]), row[3], row[4], row[5]};
  // A value LibreOffice's style sets, or the nearest ancestor's.
  const auto inherited = [&](std::string name, std::string Office::*field) {
    for (int depth = 0; depth < 16 && office.count(name); ++depth) {
      const Office& o = office.at(name);
      if (o.*field != "-") return o.*field;
      name = o.parent;
    }
    return std::string("-");
  };
  int compared = 0, chained = 0;
  for (int istd = 0; istd < reader_.styleCount; ++istd) {
    const DocStyle& s = reader_.styles[istd];
    if (!s.cbStd) continue;
    const std::string name = Known(office, DocTest_Utf8(s.name, s.nameLength));
    if (name.empty()) continue;
    const Office& o = office.at(name);
    ++compared;
    EXPECT_EQ(s.stk(), o.family == "paragraph" ? kDocStylePara : kDocStyleChar) << name;
    const uint16_t base = s.istdBase();
    const std::string baseName =
        base < reader_.styleCount && reader_.styles[base].cbStd
            ? Known(office, DocTest_Utf8(reader_.styles[base].name, reader_.styles[base].nameLength))
            : "";
    // LibreOffice hangs a paragraph style without a base on Standard.
    if (!(o.parent == "Normal" && baseName.empty() && o.family == "paragraph") && !o.parent.empty()) {
      EXPECT_EQ(baseName, o.parent) << name;
    }
    if (!s.chp) continue;
    const std::string bold = inherited(name, &Office::bold), size = inherited(name, &Office::size);
    if (bold != "-") { EXPECT_EQ(s.chp->fBold & 1, std::stoi(bold)) << name; }
    if (size != "-") { EXPECT_EQ(s.chp->hps, std::stoi(size)) << name; }
    const std::string left = inherited(name, &Office::left);
    if (s.pap && left != "-") { EXPECT_NEAR(s.pap->dxaLeft, std::stoi(left), 2) << name; }
    if (o.bold == "-" && bold != "-") ++chained;
  }
  EXPECT_GT(compared, 10);
  if (GetParam() == "rich") {
    EXPECT_GT(chained, 0);  // Deep Body's bold comes from Mid Body
  }
}

// CHPX runs end where LibreOffice's spans of the same DOC do.
TEST_P(DocStructures, CharacterRunsEndWhereLibreOfficeSpansDo) {
  if (GetParam() == "props") GTEST_SKIP() << "its runs are checked grpprl by grpprl";
  ASSERT_EQ(FIBProp_ReadPieceTable(&reader_), 1);
  ASSERT_EQ(FIBProp_ReadChpxBinTable(&reader_), 1);
  std::set<int32_t> limits;
  DocBinTable cursor = reader_.chpxTable;
  cursor.page = cursor.index = cursor.pageEntries = 0;
  DocChpxRecord c;
  while (FIBProp_ReadNextChpx(&reader_, &cursor, &c) == 1) {
    limits.insert(CpOfFc(c.fcFirst));
    limits.insert(CpOfFc(c.fcLim));
  }
  ASSERT_GT(limits.size(), 10u);
  std::map<std::string, std::vector<std::pair<size_t, size_t>>> spans;
  for (const auto& row : Rows(dir_ + "/spans.tsv")) {
    if (row.size() < 2) continue;
    std::istringstream edges(row[1]);
    for (std::string edge; std::getline(edges, edge, ',');)
      spans[row[0]].emplace_back(std::stoul(edge), std::stoul(edge.substr(edge.find(':') + 1)));
  }
  ASSERT_FALSE(spans.empty());
  size_t checked = 0;
  for (const Paragraph& p : Paragraphs()) {
    const auto found = spans.find(p.text);
    if (found == spans.end()) continue;
    for (const auto& edge : found->second) {
      ASSERT_LE(edge.second, p.text.size());
      ++checked;
      EXPECT_TRUE(limits.count(p.cpOfByte[edge.first])) << p.text.substr(edge.first, edge.second - edge.first);
      EXPECT_TRUE(limits.count(p.cpOfByte[edge.second])) << p.text.substr(edge.first, edge.second - edge.first);
    }
  }
  EXPECT_GT(checked, 40u);
}

INSTANTIATE_TEST_SUITE_P(Writers, DocStructures, ::testing::Values("props", "rich", "pydocx"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
