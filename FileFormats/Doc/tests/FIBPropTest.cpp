// The table-stream readers over streams made here: FIB counts and versions,
// piece descriptors and Prc blocks, FKP entries at the page's limits, style
// chains, and font names, aliases and the default font.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CpsPropStory.h"
#include "DocFixtures.h"
#include "FIBProp.h"
#include "PropPars.h"
#include "vkfil.h"

namespace {

using doc_fixtures::Put16;
using doc_fixtures::Put16At;
using doc_fixtures::Put32;
using doc_fixtures::Put32At;
using doc_fixtures::StreamFile;
using Bytes = std::vector<uint8_t>;

// A FIB with the given counts; pair k holds fc 100 + k and lcb 200 + k, word k of
// FibRgLw 1000 + k.
Bytes Fib(uint16_t nFib, uint16_t csw, uint16_t cslw, uint16_t pairs, uint16_t cswNew = 0, uint16_t nFibNew = 0) {
  Bytes b(32, 0);
  Put16At(b, 2, nFib);
  Put16(b, csw);
  for (int i = 0; i < csw; ++i) Put16(b, 7);
  Put16(b, cslw);
  for (int i = 0; i < cslw; ++i) Put32(b, 1000 + i);
  Put16(b, pairs);
  for (int i = 0; i < pairs; ++i) {
    Put32(b, 100 + i);
    Put32(b, 200 + i);
  }
  Put16(b, cswNew);
  if (cswNew) {
    Put16(b, nFibNew);
    Put16(b, 0);
  }
  return b;
}

struct Reader {
  DocLayout layout;
  DocReader reader;
  std::unique_ptr<StreamFile> word, table;
  Reader(const Bytes& w, const Bytes& t = Bytes(16, 0)) {
    word = std::make_unique<StreamFile>(w);
    table = std::make_unique<StreamFile>(t);
    reader.wordStream = word->handle();
    reader.tableStream = table->handle();
    reader.layout = &layout;
  }
  ~Reader() { DocReader_FreeTables(&reader); }
};

TEST(DocFib, CountsVersionsAndShortStreams) {
  {
    Reader r(Fib(0x0101, 14, 22, 183));
    ASSERT_EQ(FIBProp_ReadFib(&r.reader), 1);
    EXPECT_EQ(r.reader.fib.lcb(182), 382u);
    EXPECT_EQ(r.layout.ccpText, 1003);
    EXPECT_EQ(r.reader.effectiveFib, 0x0101);
  }
  {
    Reader r(Fib(193, 14, 22, 93));
    ASSERT_EQ(FIBProp_ReadFib(&r.reader), 1);
    EXPECT_EQ(r.reader.fib.fc(92), 192u);
    EXPECT_EQ(r.reader.fib.fc(93), 0u);  // pairs the file does not hold read as absent
    EXPECT_EQ(r.reader.effectiveFib, 193);
  }
  {
    Reader r(Fib(0x00C1, 14, 22, 93, 2, 0x0112));
    ASSERT_EQ(FIBProp_ReadFib(&r.reader), 1);
    EXPECT_EQ(r.reader.effectiveFib, 0x0112);
  }
  {
    // An older writer's short FibRgW: the later arrays are found where they are.
    Reader r(Fib(193, 10, 22, 93));
    ASSERT_EQ(FIBProp_ReadFib(&r.reader), 1);
    EXPECT_EQ(r.reader.fib.rgW[9], 7);
    EXPECT_EQ(r.reader.fib.rgW[10], 0);
    EXPECT_EQ(r.reader.fib.rgLw[kFibCcpFtn], 1004);
    EXPECT_EQ(r.reader.fib.fc(kFibClx), 133u);
  }
  for (const Bytes& bad : {Fib(193, 15, 22, 93), Fib(193, 14, 23, 93), Fib(193, 14, 22, 184), Bytes(30, 0)}) {
    Reader r(bad);
    EXPECT_EQ(FIBProp_ReadFib(&r.reader), VK_ERR_FILE_READ);
  }
  Bytes cut = Fib(193, 14, 22, 93);
  cut.resize(cut.size() - 5);
  Reader r(cut);
  EXPECT_EQ(FIBProp_ReadFib(&r.reader), VK_ERR_FILE_READ);
}

TEST(DocFib, AdvanceWithinItsLimit) {
  uint32_t offset = 10;
  EXPECT_EQ(PropPars_AdvanceWithin(&offset, 20, 10), 1);
  EXPECT_EQ(offset, 20u);
  EXPECT_EQ(PropPars_AdvanceWithin(&offset, 20, 1), 0);
  EXPECT_EQ(offset, 20u);
  EXPECT_EQ(PropPars_AdvanceWithin(&offset, 20, 0xFFFFFFFFu), 0);
}

// A table stream holding a CLX at offset 0, read through a FIB pointing there.
Bytes Clx(const std::vector<Bytes>& prcs, const std::vector<int32_t>& cps, const std::vector<uint32_t>& fcs) {
  Bytes b;
  for (const Bytes& g : prcs) {
    b.push_back(1);
    Put16(b, static_cast<uint32_t>(g.size()));
    b.insert(b.end(), g.begin(), g.end());
  }
  b.push_back(2);
  Put32(b, static_cast<uint32_t>(4 * cps.size() + 8 * fcs.size()));
  for (int32_t cp : cps) Put32(b, static_cast<uint32_t>(cp));
  for (uint32_t fc : fcs) {
    Put16(b, 0);
    Put32(b, fc);
    Put16(b, 0);
  }
  return b;
}

// Points a pair at the start of the table stream.
void Point(Reader& r, int pair, size_t size) {
  r.reader.fib.rgFcLcb[pair][0] = 0;
  r.reader.fib.rgFcLcb[pair][1] = static_cast<uint32_t>(size);
}

TEST(DocPieceTable, PiecesAndPrcs) {
  {
    const Bytes r_clx = Clx({}, {0, 10, 30}, {0x40000000u | 0x2400, 0x80000000u | 0x3000});
    Reader r(Bytes(16, 0), r_clx);
    Point(r, kFibClx, r_clx.size());
    ASSERT_EQ(FIBProp_ReadPieceTable(&r.reader), 1);
    EXPECT_EQ(r.reader.prcCount, 0);
    const DocPiece* p = r.reader.pieces;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->compressed, 1);
    EXPECT_EQ(p->fileOffset, 0x1200u);
    EXPECT_EQ(p->byteLength, 10u);
    ASSERT_NE(p->next, nullptr);
    EXPECT_EQ(p->next->compressed, 0);  // bit 31 is masked off with bit 30
    EXPECT_EQ(p->next->fileOffset, 0x3000u);
    EXPECT_EQ(p->next->cpFirst, 10);
    EXPECT_EQ(p->next->byteLength, 40u);
    EXPECT_EQ(p->next->next, nullptr);
  }
  {
    // Three Prcs in file order; the last longer than 512 bytes stays whole.
    Bytes big(0x3FA2, 0x11);
    const Bytes r_clx = Clx({{1, 2}, {3}, big}, {0, 5}, {0x40000000u});
    Reader r(Bytes(16, 0), r_clx);
    Point(r, kFibClx, r_clx.size());
    ASSERT_EQ(FIBProp_ReadPieceTable(&r.reader), 1);
    ASSERT_EQ(r.reader.prcCount, 3);
    EXPECT_EQ(r.reader.prcs[0].cbGrpprl, 2);
    EXPECT_EQ(r.reader.prcs[1].grpprl[0], 3);
    EXPECT_EQ(r.reader.prcs[2].cbGrpprl, 0x3FA2);
    EXPECT_EQ(r.reader.prcs[2].grpprl[0x3FA1], 0x11);
    ASSERT_NE(r.reader.pieces, nullptr);
  }
  {
    const Bytes r_clx = Clx({}, {0}, {});  // lcb 4: no pieces
    Reader r(Bytes(16, 0), r_clx);
    Point(r, kFibClx, r_clx.size());
    EXPECT_EQ(FIBProp_ReadPieceTable(&r.reader), 1);
    EXPECT_EQ(r.reader.pieces, nullptr);
  }
  {
    // CPs out of order (far apart, as a hostile file has them) make an empty piece.
    const Bytes r_clx = Clx({}, {0x7FFFFFF0, -0x7FFFFFF0}, {0});
    Reader r(Bytes(16, 0), r_clx);
    Point(r, kFibClx, r_clx.size());
    ASSERT_EQ(FIBProp_ReadPieceTable(&r.reader), 1);
    EXPECT_EQ(r.reader.pieces->byteLength, 0u);
  }
  {
    // A piece count the stream cannot hold, and a Prc cut short.
    Bytes huge = Clx({}, {0, 5}, {0});
    Put32At(huge, 1, 0x7FFFFFF0u);
    const Bytes r_clx = huge;
    Reader r(Bytes(16, 0), r_clx);
    Point(r, kFibClx, r_clx.size());
    EXPECT_EQ(FIBProp_ReadPieceTable(&r.reader), VK_ERR_FILE_READ);
    Bytes cut{1, 0x10, 0, 1, 2};
    const Bytes s_clx = cut;
    Reader s(Bytes(16, 0), s_clx);
    Point(s, kFibClx, s_clx.size());
    EXPECT_EQ(FIBProp_ReadPieceTable(&s.reader), VK_ERR_FILE_READ);
  }
}

// One page of a bin table: the word stream holds the FKP at page 1.
struct FkpDoc {
  Bytes word = Bytes(1024, 0);
  Bytes table;
  FkpDoc(uint32_t pnUpperBits = 0) {
    Put32(table, 0);
    Put32(table, 0x1000);
    Put32(table, 1u | pnUpperBits);
  }
  uint8_t* page() { return word.data() + 512; }
};



TEST(DocFkp, ChpxEntriesAndTheirLimits) {
  FkpDoc d(0xFFC00000u);  // upper 10 bits of the page number ignored
  uint8_t* p = d.page();
  p[511] = 2;  // crun
  Put32At(d.word, 512, 0x400);
  Put32At(d.word, 516, 0x410);
  Put32At(d.word, 520, 0x420);
  p[12] = 0;     // run 0: no CHPX
  p[13] = 100;   // run 1: CHPX at byte 200
  p[200] = 3;
  p[201] = 0x35;
  p[202] = 0x08;
  p[203] = 0x01;
  Reader r(d.word, d.table);
  Point(r, kFibPlcfBteChpx, d.table.size());
  ASSERT_EQ(FIBProp_ReadChpxBinTable(&r.reader), 1);
  EXPECT_EQ(r.reader.chpx->length, 0);  // the first run has default properties
  EXPECT_EQ(r.reader.runCount, 2);
  DocChpxRecord c;
  ASSERT_EQ(FIBProp_ReadNextChpx(&r.reader, &r.reader.chpxTable, &c), 1);
  EXPECT_EQ(c.fcFirst, 0x410u);
  ASSERT_EQ(c.length, 3);
  EXPECT_EQ(c.grpprl[2], 1);
  const DocRun* run = DocReader_FindRun(&r.reader, 0x415);
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->index, 1u);
  EXPECT_EQ(DocReader_FindRun(&r.reader, 0x420), nullptr);

  // crun 255: the offsets would leave the page.
  FkpDoc bad;
  bad.page()[511] = 255;
  Reader b(bad.word, bad.table);
  Point(b, kFibPlcfBteChpx, bad.table.size());
  EXPECT_EQ(FIBProp_ReadChpxBinTable(&b.reader), VK_ERR_FILE_READ);
  DocChpxRecord none;
  EXPECT_EQ(FIBProp_ReadNextChpx(&b.reader, &b.reader.chpxTable, &none), VK_ERR_FILE_READ);
}

TEST(DocFkp, PapxForms) {
  FkpDoc d;
  uint8_t* p = d.page();
  p[511] = 3;  // cpara
  for (int i = 0; i < 4; ++i) Put32At(d.word, 512 + 4 * i, 0x400 + 0x10 * i);
  const int bx = 16;
  p[bx] = 100;       // cb 0, cb' 3: istd then a 4-byte grpprl
  p[200] = 0;
  p[201] = 3;
  p[202] = 5;
  p[203] = 0;
  p[204] = 0x61;
  p[205] = 0x24;
  p[206] = 0x01;
  p[207] = 0x00;
  p[bx + 13] = 110;  // cb 1: istd only
  p[220] = 1;
  p[221] = 7;
  p[222] = 0;
  p[bx + 26] = 0;    // no PAPX
  Reader r(d.word, d.table);
  Point(r, kFibPlcfBtePapx, d.table.size());
  ASSERT_EQ(FIBProp_ReadPapxBinTable(&r.reader), 1);
  EXPECT_EQ(r.reader.papx->istd, 5);
  ASSERT_EQ(r.reader.papx->length, 4);
  EXPECT_EQ(r.reader.papx->grpprl[0], 0x61);
  DocPapxRecord x;
  ASSERT_EQ(FIBProp_ReadNextPapx(&r.reader, &r.reader.papxTable, &x), 1);
  EXPECT_EQ(x.istd, 7);
  EXPECT_EQ(x.length, 0);
  ASSERT_EQ(FIBProp_ReadNextPapx(&r.reader, &r.reader.papxTable, &x), 1);
  EXPECT_EQ(x.istd, 0);
  EXPECT_EQ(x.fcLim, 0x430u);
  const int64_t at = V_RedirectedSeek(r.reader.wordStream, 77, VK_SEEK_SET);
  EXPECT_EQ(FIBProp_ReadNextPapx(&r.reader, &r.reader.papxTable, &x), VK_ERR_FILE_READ);
  EXPECT_EQ(V_RedirectedSeek(r.reader.wordStream, 0, VK_SEEK_CUR), at);
  EXPECT_EQ(FIBProp_GetNextPapx(&r.reader, &r.reader.papxTable, nullptr), 1);

  // cpara 255: the BX of the last paragraph lies past the page.
  FkpDoc bad;
  bad.page()[511] = 255;
  Reader b(bad.word, bad.table);
  Point(b, kFibPlcfBtePapx, bad.table.size());
  ASSERT_EQ(FIBProp_ReadPapxBinTable(&b.reader), 1);
  b.reader.papxTable.index = 200;
  b.reader.papxTable.pageEntries = 255;
  EXPECT_EQ(FIBProp_ReadNextPapx(&b.reader, &b.reader.papxTable, &x), VK_ERR_FILE_READ);
}

// A row of one cell paragraph and its row end, whose PAPX holds only
// sprmPHugePapx (fTtp, the depth and the row height lie in the Data
// stream), then a paragraph below the table. The row-end search reads them
// there and stops at the row end, not past it; a Data
// grpprl longer than its stream fails the search.
TEST(DocFkp, RowEndPropertiesInTheDataStream) {
  FkpDoc d;
  uint8_t* p = d.page();
  p[511] = 3;  // cpara: the cell, the row end, a paragraph below the table
  for (int i = 0; i < 4; ++i) Put32At(d.word, 512 + 4 * i, 0x400 + 0x10 * i);
  const Bytes cell = {0, 0, 0x16, 0x24, 1, 0x49, 0x66, 1, 0, 0, 0};  // istd 0, fInTable, itap 1
  const Bytes end = {0, 0, 0x46, 0x66, 0, 0, 0, 0};                     // istd 0, sprmPHugePapx 0
  const int bx = 16;
  p[bx] = 100;
  p[200] = 0;
  p[201] = static_cast<uint8_t>(cell.size() / 2 + 1);
  std::copy(cell.begin(), cell.end(), p + 202);
  p[bx + 13] = 120;
  p[240] = 0;
  p[241] = static_cast<uint8_t>(end.size() / 2);
  std::copy(end.begin(), end.end(), p + 242);
  p[bx + 26] = 0;  // the paragraph below: no PAPX
  const Bytes huge = {0x16, 0x24, 1, 0x17, 0x24, 1, 0x49, 0x66, 1, 0, 0, 0, 0x07, 0x94, 0x2C, 0x01};
  for (const bool shortStream : {false, true}) {
    SCOPED_TRACE(shortStream ? "Data stream too short" : "whole Data stream");
    Bytes data;
    Put16(data, static_cast<uint16_t>(huge.size() + (shortStream ? 1 : 0)));
    data.insert(data.end(), huge.begin(), huge.end());
    StreamFile dataFile(data);
    Reader r(d.word, d.table);
    r.reader.dataStream = dataFile.handle();
    Point(r, kFibPlcfBtePapx, d.table.size());
    ASSERT_EQ(FIBProp_ReadPapxBinTable(&r.reader), 1);
    DocPap pap;
    PropPars_InitPap(&pap);
    ASSERT_EQ(PropPars_ApplyPapSprms(r.reader.papx->grpprl, r.reader.papx->length, &pap), 1);
    ASSERT_EQ(pap.itap, 1);
    ASSERT_EQ(pap.fTtp, 0);
    DocTap tap;
    PropPars_InitTap(&tap);
    const int32_t status = CpsProp_ResolveTap(&r.reader, r.reader.papx, &pap, &tap, 0, nullptr);
    if (shortStream) {
      EXPECT_EQ(status, VK_ERR_FILE_READ);
    } else {
      EXPECT_EQ(status, 1);
      EXPECT_EQ(tap.dyaRowHeight, 300);
    }
    PropPars_FreeTap(&tap);
    PropPars_FreePap(&pap);
  }
}

// A style sheet of Word 97 form (cbSTDBaseInFile 10): each style (stk, base, name, PAPX, CHPX).
struct StyleSpec {
  uint8_t stk;
  uint16_t base;
  std::string name;
  Bytes papx, chpx, tapx;
};

Bytes Stsh(const std::vector<StyleSpec>& styles) {
  Bytes b;
  Put16(b, 18);  // cbStshi
  Put16(b, static_cast<uint32_t>(styles.size()));
  Put16(b, 10);
  for (int i = 0; i < 7; ++i) Put16(b, 0);
  for (const StyleSpec& s : styles) {
    Bytes std(10, 0);
    Put16At(std, 2, static_cast<uint32_t>(s.stk | s.base << 4));
    Put16(std, static_cast<uint32_t>(s.name.size()));
    for (char c : s.name) Put16(std, static_cast<uint8_t>(c));
    Put16(std, 0);
    const auto upx = [&](const Bytes& g, bool istd) {
      const uint32_t cb = static_cast<uint32_t>(g.size() + (istd ? 2 : 0));
      Put16(std, cb);
      if (istd) Put16(std, 0);
      std.insert(std.end(), g.begin(), g.end());
      if (cb & 1) std.push_back(0);
    };
    if (s.stk == kDocStyleTable) upx(s.tapx, false);
    if (s.stk == kDocStylePara || s.stk == kDocStyleTable) upx(s.papx, true);
    if (s.stk != kDocStyleNumbering) upx(s.chpx, false);
    Put16(b, static_cast<uint32_t>(std.size()));
    b.insert(b.end(), std.begin(), std.end());
  }
  return b;
}



// Hostile based-on chains: a long cycle resolves each style once around it,
// and a chain deeper than any document's is cut, so resolving a sheet costs
// at most its styles times the bound.
TEST(DocStyleSheet, LongChainsAndCyclesAreBounded) {
  const Bytes bold{0x35, 0x08, 0x01}, italic{0x36, 0x08, 0x01};
  std::vector<StyleSpec> specs;
  specs.push_back({kDocStylePara, kDocIstdNil, "Root", {}, bold});
  for (uint32_t i = 1; i < 300; ++i) specs.push_back({kDocStylePara, static_cast<uint16_t>(i - 1), "Deep", {}, {}});
  // 1000 styles in one cycle, the first italic.
  for (uint32_t i = 0; i < 1000; ++i)
    specs.push_back({kDocStylePara, static_cast<uint16_t>(300 + (i + 1) % 1000), "Ring", {}, i == 0 ? italic : Bytes{}});
  const Bytes sheet = Stsh(specs);
  Reader r(Bytes(16, 0), sheet);
  Point(r, kFibStshf, sheet.size());
  ASSERT_EQ(FIBProp_ReadStyleSheet(&r.reader), 1);
  ASSERT_EQ(r.reader.styleCount, 1300);
  EXPECT_EQ(r.reader.styles[255].chp->fBold, 1);  // 255 bases up: the root is reached
  EXPECT_EQ(r.reader.styles[299].chp->fBold, 0);  // past the bound
  for (int i : {300, 301, 800, 1299}) {
    ASSERT_NE(r.reader.styles[i].chp, nullptr);
    // Up to 255 bases along the ring: only the ring's last 255 styles reach its first.
    EXPECT_EQ(r.reader.styles[i].chp->fItalic, i == 300 || i > 1299 - 255 ? 1 : 0) << i;
  }
}

TEST(DocStyleSheet, ChainsResolveRootFirst) {
  const Bytes bold{0x35, 0x08, 0x01}, size28{0x43, 0x4A, 28, 0}, centre{0x61, 0x24, 0x01};
  const Bytes italic{0x36, 0x08, 0x01}, row{0x07, 0x94, 0x20, 0x03};
  const Bytes sheet = Stsh({
      {kDocStylePara, kDocIstdNil, "Normal", {}, size28},
      {kDocStylePara, 0, "Heading", centre, bold},
      {kDocStylePara, 1, "Heading 2", {}, italic},
      {kDocStyleChar, kDocIstdNil, "Strong", {}, bold},
      {kDocStyleChar, 1, "Odd", {}, italic},    // a character style based on a paragraph style
      {kDocStylePara, 6, "Loop A", {}, bold},   // a cycle of bases
      {kDocStylePara, 5, "Loop B", {}, {}},
      {kDocStyleTable, kDocIstdNil, "Grid", centre, italic, row},
  });
  Reader r(Bytes(16, 0), sheet);
  Point(r, kFibStshf, sheet.size());
  ASSERT_EQ(FIBProp_ReadStyleSheet(&r.reader), 1);
  ASSERT_EQ(r.reader.styleCount, 8);
  EXPECT_EQ(r.reader.normalFontSize, 28);
  const DocStyle& h2 = r.reader.styles[2];
  ASSERT_NE(h2.chp, nullptr);
  EXPECT_EQ(h2.chp->hps, 28);
  EXPECT_EQ(h2.chp->fBold, 1);
  EXPECT_EQ(h2.chp->fItalic, 1);
  EXPECT_EQ(h2.pap->jc, 1);
  EXPECT_EQ(h2.chp->fontsGiven, 1);
  const DocStyle& grid = r.reader.styles[7];
  ASSERT_NE(grid.tap, nullptr);
  EXPECT_EQ(grid.tap->dyaRowHeight, 800);
  EXPECT_EQ(grid.pap->jc, 1);
  EXPECT_EQ(grid.chp->fItalic, 1);
  ASSERT_NE(r.reader.styles[5].chp, nullptr);  // the cycle still resolves

  DocChp chp;
  PropPars_InitChp(&chp);
  EXPECT_EQ(FIBProp_ApplyCharStyle(&r.reader, 3, &chp), 1);
  EXPECT_EQ(chp.fBold, 1);
  DocChp untouched;
  PropPars_InitChp(&untouched);
  FIBProp_ApplyCharStyle(&r.reader, 4, &untouched);  // rooted in a paragraph style
  EXPECT_EQ(untouched.fItalic, 0);
  EXPECT_EQ(FIBProp_ApplyCharStyle(&r.reader, 99, &untouched), 1);
}

TEST(DocStyleSheet, MalformedSheets) {
  Bytes sheet = Stsh({{kDocStylePara, kDocIstdNil, "Normal", {}, {}}, {kDocStyleChar, kDocIstdNil, "X", {}, {}}});
  Bytes more = sheet;
  Put16At(more, 2, 1);  // two STDs for a cstd of 1
  Reader a(Bytes(16, 0), more);
  Point(a, kFibStshf, more.size());
  EXPECT_EQ(FIBProp_ReadStyleSheet(&a.reader), VK_ERR_FILE_READ);
  Bytes fewer = sheet;
  Put16At(fewer, 2, 3);
  Reader b(Bytes(16, 0), fewer);
  Point(b, kFibStshf, fewer.size());
  EXPECT_EQ(FIBProp_ReadStyleSheet(&b.reader), VK_ERR_FILE_READ);
  Bytes past = sheet;
  Put16At(past, 20, 0x7000);  // the first STD's size runs past the sheet
  Reader c(Bytes(16, 0), past);
  Point(c, kFibStshf, past.size());
  EXPECT_EQ(FIBProp_ReadStyleSheet(&c.reader), VK_ERR_FILE_READ);
  Bytes huge = sheet;
  Put16At(huge, 2, 0xFFFF);  // more styles than the sheet has bytes for
  Reader d(Bytes(16, 0), huge);
  Point(d, kFibStshf, huge.size());
  EXPECT_EQ(FIBProp_ReadStyleSheet(&d.reader), VK_ERR_FILE_READ);
}

// A font table of (name, alternative name) entries.
Bytes Sttbf(const std::vector<std::pair<std::string, std::string>>& fonts, uint16_t cbExtra = 0) {
  Bytes b;
  Put16(b, static_cast<uint32_t>(fonts.size()));
  Put16(b, cbExtra);
  for (const auto& [name, alt] : fonts) {
    Bytes ffn(39, 0);
    ffn[4] = alt.empty() ? 0 : static_cast<uint8_t>(name.size() + 1);  // ixchSzAlt
    for (char c : name) Put16(ffn, static_cast<uint8_t>(c));
    Put16(ffn, 0);
    if (!alt.empty()) {
      for (char c : alt) Put16(ffn, static_cast<uint8_t>(c));
      Put16(ffn, 0);
    }
    b.push_back(static_cast<uint8_t>(ffn.size()));
    b.insert(b.end(), ffn.begin(), ffn.end());
  }
  return b;
}



std::string Name(const uint16_t* units, int32_t length) {
  std::string s;
  for (int32_t i = 0; i < length && units[i]; ++i) s += static_cast<char>(units[i]);
  return s;
}

TEST(DocFontTable, NamesAliasesAndTheDefault) {
  const Bytes r_fonts = Sttbf({{"Arial", ""}, {"Times  New Roman", ""}, {"timesnewroman", ""},
                               {"Liberation Serif", "Times New Roman"}, {"CourierNew", ""}});
  Reader r(Bytes(16, 0), r_fonts);
  Point(r, kFibSttbfFfn, r_fonts.size());
  ASSERT_EQ(FIBProp_ReadFontTable(&r.reader), 1);
  ASSERT_EQ(r.reader.fontCount, 5);
  EXPECT_EQ(Name(r.reader.fonts[1].name, r.reader.fonts[1].nameLength), "Times New Roman");
  EXPECT_EQ(r.reader.fonts[1].nameLength, 15);
  EXPECT_EQ(Name(r.reader.fonts[2].name, r.reader.fonts[2].nameLength), "timesnewroman");
  EXPECT_EQ(Name(r.reader.fonts[3].altName, r.reader.fonts[3].altNameLength), "Times New Roman");
  EXPECT_EQ(Name(r.reader.fonts[4].name, r.reader.fonts[4].nameLength), "Courier New");
  EXPECT_EQ(r.reader.defaultFont, 1);  // Times New Roman before Arial

  const Bytes c_fonts = Sttbf({{"Arial", ""}, {"Times New Roman", ""}, {"Calibri", ""}});
  Reader c(Bytes(16, 0), c_fonts);
  Point(c, kFibSttbfFfn, c_fonts.size());
  ASSERT_EQ(FIBProp_ReadFontTable(&c.reader), 1);
  EXPECT_EQ(c.reader.defaultFont, 2);

  const Bytes e_fonts = Sttbf({});
  Reader e(Bytes(16, 0), e_fonts);
  Point(e, kFibSttbfFfn, e_fonts.size());
  ASSERT_EQ(FIBProp_ReadFontTable(&e.reader), 1);
  ASSERT_EQ(e.reader.fontCount, 1);
  EXPECT_EQ(Name(e.reader.fonts[0].name, e.reader.fonts[0].nameLength), "Times New Roman");
  EXPECT_EQ(e.reader.fonts[0].weight, 400);
}

TEST(DocFontTable, MalformedEntries) {
  const Bytes extra_fonts = Sttbf({{"Arial", ""}}, 2);
  Reader extra(Bytes(16, 0), extra_fonts);
  Point(extra, kFibSttbfFfn, extra_fonts.size());
  EXPECT_EQ(FIBProp_ReadFontTable(&extra.reader), VK_ERR_MALFORMED_GLYPH);
  Bytes shortFfn = Sttbf({{"Arial", ""}});
  shortFfn[4] = 20;  // cbFfnM1 below the fixed part
  Reader s(Bytes(16, 0), shortFfn);
  Point(s, kFibSttbfFfn, shortFfn.size());
  EXPECT_EQ(FIBProp_ReadFontTable(&s.reader), VK_ERR_FILE_READ);
  EXPECT_EQ(s.reader.fonts, nullptr);
  Bytes farAlt = Sttbf({{"Arial", ""}});
  farAlt[4 + 5] = 200;  // ixchSzAlt beyond the names
  Reader a(Bytes(16, 0), farAlt);
  Point(a, kFibSttbfFfn, farAlt.size());
  EXPECT_EQ(FIBProp_ReadFontTable(&a.reader), VK_ERR_FILE_READ);
  Bytes many = Sttbf({{"Arial", ""}});
  Put16At(many, 0, 60000);  // more fonts than bytes
  Reader m(Bytes(16, 0), many);
  Point(m, kFibSttbfFfn, many.size());
  EXPECT_EQ(FIBProp_ReadFontTable(&m.reader), VK_ERR_FILE_READ);
}

}  // namespace

namespace {

// Word streams of FKP pages (page k at 512 * (k + 1)), each paragraph 0x10 bytes wide from the page's first
// fc; equal PAPXs of a page share their bytes. The bin table lists pages in the given order.
struct WalkDoc {
  Bytes word = Bytes(512, 0), table;
  void AddPage(uint32_t fc0, const std::vector<Bytes>& papx) {
    Bytes page(512, 0);
    const uint32_t n = static_cast<uint32_t>(papx.size());
    page[511] = static_cast<uint8_t>(n);
    for (uint32_t i = 0; i <= n; ++i) Put32At(page, 4 * i, fc0 + 0x10 * i);
    uint32_t free = (4 * (n + 1) + 13 * n + 1) & ~1u;
    std::vector<std::pair<Bytes, uint8_t>> stored;
    for (uint32_t i = 0; i < n; ++i) {
      uint8_t at = 0;
      for (const auto& s : stored)
        if (s.first == papx[i]) at = s.second;
      if (!at) {
        const uint32_t words = (static_cast<uint32_t>(papx[i].size()) + 3) / 2;
        at = static_cast<uint8_t>(free / 2);
        page[free] = 0;
        page[free + 1] = static_cast<uint8_t>(words);  // cb 0, cb': istd and grpprl in words
        std::copy(papx[i].begin(), papx[i].end(), page.begin() + free + 4);
        free += 2 + 2 * words;
        stored.emplace_back(papx[i], at);
      }
      page[4 * (n + 1) + 13 * i] = at;
    }
    word.insert(word.end(), page.begin(), page.end());
  }
  // Bin entries naming the pages by index (0 is the first page added).
  void List(const std::vector<int>& pages) {
    table.clear();
    for (size_t i = 0; i <= pages.size(); ++i) Put32(table, 0x400);
    for (int p : pages) Put32(table, static_cast<uint32_t>(p + 1));
  }
};

const Bytes kInTable = {0x16, 0x24, 1};
const Bytes kRowEnd = {0x16, 0x24, 1, 0x17, 0x24, 1, 0x00, 0x54, 1, 0};  // fInTable, fTtp, sprmTJc90 1
const Bytes kHuge = {0x46, 0x66, 0, 0, 0, 0};                                // sprmPHugePapx at Data offset 0

int CountCalls(int32_t, void* user) {
  ++*static_cast<int*>(user);
  return 1;
}

struct WalkResult {
  int32_t status;
  bool rowTap;  // the row end's sprmTJc90 reached the TAP
  int callbacks;
};

// The row-end search from the first paragraph of the bin table's first page, resolved as the layout does.
WalkResult Walk(const WalkDoc& d, const Bytes& data = {}) {
  StreamFile dataFile(data);
  Reader r(d.word, d.table);
  if (!data.empty()) r.reader.dataStream = dataFile.handle();
  int calls = 0;
  StatusCallbackRecord status{0, CountCalls, &calls};
  r.reader.status = &status;
  Point(r, kFibPlcfBtePapx, d.table.size());
  EXPECT_EQ(FIBProp_ReadPapxBinTable(&r.reader), 1);
  DocPap pap;
  PropPars_InitPap(&pap);
  EXPECT_EQ(CpsProp_ResolvePap(&r.reader, &pap, r.reader.papx, nullptr), 1);
  if (pap.itap == 0 && pap.fInTable) pap.itap = 1;
  DocTap tap;
  PropPars_InitTap(&tap);
  calls = 0;
  const int32_t s = CpsProp_ResolveTap(&r.reader, r.reader.papx, &pap, &tap, 0, nullptr);
  const WalkResult result{s, tap.jc90 == 1, calls};
  PropPars_FreeTap(&tap);
  PropPars_FreePap(&pap);
  return result;
}

// Where the row-end search stops: at the row end of a sorted bin table; with no TAP at a paragraph outside
// any table (no row end can follow it) or where a bin table lists a page again (its positions go back);
// from the Data stream when the starting paragraph is itself a huge-PAPX row end; the host's status
// callback is asked every 256 paragraphs of a long walk.
TEST(DocFkp, RowEndSearchBounds) {
  Bytes hugeRowEnd;
  Put16(hugeRowEnd, static_cast<uint32_t>(kRowEnd.size()));
  hugeRowEnd.insert(hugeRowEnd.end(), kRowEnd.begin(), kRowEnd.end());
  struct Case {
    const char* name;
    std::vector<std::vector<Bytes>> pages;
    std::vector<int> list;
    Bytes data;
    bool rowTap;
    int minCallbacks;
  };
  std::vector<std::vector<Bytes>> longPages(11, std::vector<Bytes>(28, kInTable));
  longPages.back().back() = kRowEnd;
  const std::vector<Case> cases = {
      {"sorted row", {{kInTable, kInTable, kRowEnd}}, {0}, {}, true, 2},
      {"a paragraph outside the table before a row end", {{kInTable, {}, kRowEnd}}, {0}, {}, false, 2},
      {"a page listed again", {{kInTable, kInTable}, {kRowEnd}}, {0, 0, 1}, {}, false, 2},
      {"the starting paragraph a huge-PAPX row end", {{kHuge}}, {0}, hugeRowEnd, true, 2},
      {"a walk of 307 paragraphs", longPages, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {}, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WalkDoc d;
    for (size_t k = 0; k < c.pages.size(); ++k) d.AddPage(0x400 + 0x1000 * static_cast<uint32_t>(k), c.pages[k]);
    d.List(c.list);
    const WalkResult w = Walk(d, c.data);
    EXPECT_EQ(w.status, 1);
    EXPECT_EQ(w.rowTap, c.rowTap);
    EXPECT_GE(w.callbacks, c.minCallbacks);
  }
}

// A hostile bin table: 2000 entries naming one page of 29 in-table paragraphs whose PAPXs each name a
// 64 KiB huge grpprl, then a page with a row end. The search stops where the page comes back (29 steps,
// no TAP) instead of parsing the 64 KiB 58000 times to take the far row end's TAP.
TEST(DocFkp, RowEndSearchOverARepeatedPage) {
  WalkDoc d;
  d.AddPage(0x400, std::vector<Bytes>(29, kHuge));
  d.AddPage(0x10000, {kRowEnd});
  std::vector<int> list(2000, 0);
  list.push_back(1);
  d.List(list);
  Bytes data;
  Put16(data, 65535);
  for (int i = 0; i < 65535; ++i) data.push_back(kInTable[i % 3]);
  const WalkResult w = Walk(d, data);
  EXPECT_EQ(w.status, 1);
  EXPECT_FALSE(w.rowTap);
  EXPECT_EQ(w.callbacks, 2);  // one at the walk's end and one at the call's: fewer than 256 steps
}

}  // namespace
