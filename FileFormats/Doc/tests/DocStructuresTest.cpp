// The table-stream readers over LibreOffice's DOC: the FIB, the text through
// the piece table, the CHPX and PAPX pages, the styles and the fonts, each
// against what a script of ours reads with olefile (and the text against
// LibreOffice's own text export of the same DOC).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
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

std::string Utf8(const uint16_t* units, size_t n) {
  std::string out;
  for (size_t i = 0; i < n && units[i]; ++i) {
    const uint32_t c = units[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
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

class DocStructures : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = doc_fixtures::LibreOfficeFolder();
    ASSERT_FALSE(dir_.empty());
    word_ = std::make_unique<doc_fixtures::StreamFile>(dir_ + "/word.bin");
    table_ = std::make_unique<doc_fixtures::StreamFile>(dir_ + "/table.bin");
    reader_.wordStream = word_->handle();
    reader_.tableStream = table_->handle();
    reader_.layout = &layout_;
    ASSERT_EQ(FIBProp_ReadFib(&reader_), 1);
  }
  void TearDown() override { DocReader_FreeTables(&reader_); }

  std::string dir_;
  std::unique_ptr<doc_fixtures::StreamFile> word_, table_;
  DocLayout layout_;
  DocReader reader_;
};

TEST_F(DocStructures, FibPairsAndStoryLengths) {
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

TEST_F(DocStructures, MainTextThroughThePieces) {
  ASSERT_EQ(FIBProp_ReadPieceTable(&reader_), 1);
  ASSERT_NE(reader_.pieces, nullptr);
  std::vector<uint16_t> text;
  for (const DocPiece* p = reader_.pieces; p; p = p->next) {
    const int32_t last = std::min(p->cpLim, reader_.fib.rgLw[kFibCcpText]);
    for (int32_t cp = p->cpFirst; cp < last; ++cp) {
      const int64_t at = p->fileOffset + static_cast<int64_t>(cp - p->cpFirst) * (p->compressed ? 1 : 2);
      uint16_t unit = 0;
      V_RedirectedSeek(reader_.wordStream, at, VK_SEEK_SET);
      ASSERT_EQ(V_RedirectedRead(reader_.wordStream, &unit, p->compressed ? 1 : 2), p->compressed ? 1 : 2);
      text.push_back(unit == 0x0D ? '\n' : unit < 0x20 ? 1 : unit);  // 1: a control, dropped
    }
  }
  std::string ours, spaced;
  for (uint16_t u : text) {
    if (u != 1) ours += Utf8(&u, 1);
    spaced += u == 1 ? " " : Utf8(&u, 1);
  }
  std::ifstream script(dir_ + "/text.txt"), office(dir_ + "/lo.txt");
  const std::string scriptText((std::istreambuf_iterator<char>(script)), {});
  const std::string officeText((std::istreambuf_iterator<char>(office)), {});
  EXPECT_EQ(ours, scriptText);
  // LibreOffice's text export keeps tabs and cell breaks as white space: the words agree.
  EXPECT_EQ(Words(spaced), Words(officeText));
  EXPECT_GT(Words(spaced).size(), 60u);
}

TEST_F(DocStructures, CharacterAndParagraphPages) {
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

TEST_F(DocStructures, StylesAndFonts) {
  ASSERT_EQ(FIBProp_ReadStyleSheet(&reader_), 1);
  const auto styles = Rows(dir_ + "/styles.tsv");
  ASSERT_GT(styles.size(), 5u);
  for (const auto& row : styles) {
    const int istd = std::stoi(row[0]);
    ASSERT_LT(istd, reader_.styleCount);
    const DocStyle& s = reader_.styles[istd];
    EXPECT_EQ(s.stk(), std::stoi(row[1])) << row[3];
    EXPECT_EQ(s.istdBase(), std::stoi(row[2])) << row[3];
    EXPECT_EQ(Utf8(s.name, s.nameLength), row[3]);
    if (s.stk() == kDocStylePara) {
      ASSERT_NE(s.pap, nullptr);
      ASSERT_NE(s.chp, nullptr);
    }
  }
  EXPECT_GT(reader_.normalFontSize, 0);
  ASSERT_EQ(FIBProp_ReadFontTable(&reader_), 1);
  const auto fonts = Rows(dir_ + "/fonts.tsv");
  ASSERT_EQ(reader_.fontCount, static_cast<int32_t>(fonts.size()));
  int times = -1;
  for (const auto& row : fonts) {
    const DocFont& f = reader_.fonts[std::stoi(row[0])];
    EXPECT_EQ(Utf8(f.name, f.nameLength), row[1]);
    EXPECT_EQ(f.altName ? Utf8(f.altName, f.altNameLength) : "", row.size() > 2 ? row[2] : "");
    if (row[1] == "Times New Roman") times = std::stoi(row[0]);  // a later one replaces an earlier
  }
  // No Calibri: Times New Roman comes before Arial as the default.
  EXPECT_EQ(reader_.defaultFont, times);
}

}  // namespace
