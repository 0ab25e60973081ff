// Table building: the standard's tables against cjpeg's files, decoder
// lookup tables over every 16-bit pattern, quality scaling, sharing and
// optimal tables against a package-merge optimum.
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <set>

#include "Ici/DctCodec.h"
#include "Jfif/Jfifread.h"
#include "JpegFixtures.h"
#include "SequentialScan.h"
#include "Swcu/CUBUILD.h"
#include "vkstatus.h"

namespace {

// Checks the codec's quantisation and Huffman tables against results worked out independently,
// here or by djpeg. Holder owns a JPEG's bytes and a codec that reads them from memory, so tests
// can inspect the stored tables after JpegReadHeaders. Decoder tables are compared pattern by
// pattern with canonical codes, and optimal tables by their total of coded bits. Huffman specs
// share one layout throughout: 16 counts by code length, then the symbols in code order.
struct Holder {
  std::vector<uint8_t> data;
  DctCodec* c = DctCodecCreate();
  MemoryInput in;
  // The codec keeps a pointer to in, and in points into data, so a Holder must stay where it was
  // built and keep its bytes unchanged in size.
  explicit Holder(std::vector<uint8_t> bytes) : data(std::move(bytes)) {
    c->SetDefaults(0);
    in.data = data.data();
    in.size = static_cast<int64_t>(data.size());
    AttachMemory(c, &in);
  }
  ~Holder() {
    c->Close();
    DctCodecDelete(c);
  }
};

TEST(TableBuild, AnnexKTablesEqualCjpegs) {
  JpegFixtures& f = JpegFixtures::Get();
  ASSERT_TRUE(f.ok());
  Holder h(f.Read("annexk_q50.jpg"));
  ASSERT_EQ(JpegReadHeaders(h.c, 1), 0);
  // QuantStore is in zig-zag order and kAnnexKQuant in natural order, hence the index map; the
  // djpeg values below are in natural order and compare directly.
  for (int id = 0; id < 2; id++)
    for (int k = 0; k < 64; k++)
      ASSERT_EQ(h.c->QuantStore[id][k], kAnnexKQuant[id][kZigZagToNatural[k]]) << id << " " << k;
  // djpeg's view of the same file agrees.
  const DjpegTrace& t = f.traces().at("annexk_q50.jpg");
  for (int id = 0; id < 2; id++)
    for (int k = 0; k < 64; k++)
      ASSERT_EQ(t.dqt.at(id)[k], kAnnexKQuant[id][k]);
  EXPECT_EQ(memcmp(h.c->DcSpecStore[0], kAnnexKDcLuminance, sizeof kAnnexKDcLuminance), 0);
  EXPECT_EQ(memcmp(h.c->DcSpecStore[1], kAnnexKDcChrominance, sizeof kAnnexKDcChrominance), 0);
  EXPECT_EQ(memcmp(h.c->AcSpecStore[0], kAnnexKAcLuminance, sizeof kAnnexKAcLuminance), 0);
  EXPECT_EQ(memcmp(h.c->AcSpecStore[1], kAnnexKAcChrominance, sizeof kAnnexKAcChrominance), 0);
  uint8_t payload[512];
  // Two DC tables of 16 + 12 bytes and two AC tables of 16 + 162 make 412, plus one class-and-id
  // byte per table.
  EXPECT_EQ(AnnexKHuffmanPayload(payload), 416);
}

TEST(TableBuild, QualityScaling) {
  int32_t out[64];
  // The factor is quality / 50, so 50 keeps the values and just reorders them to zig-zag.
  ASSERT_EQ(ScaleQuantTable(kAnnexKQuant[0], 50, out), 0);
  for (int k = 0; k < 64; k++)
    EXPECT_EQ(out[k], kAnnexKQuant[0][kZigZagToNatural[k]]);
  ASSERT_EQ(ScaleQuantTable(kAnnexKQuant[0], 1, out), 0);
  EXPECT_EQ(out[0], 2);   // 16 / 50 is raised to 2
  EXPECT_EQ(out[63], 2);  // 99 / 50 = 1, raised
  ASSERT_EQ(ScaleQuantTable(kAnnexKQuant[1], 255, out), 0);
  EXPECT_EQ(out[63], 99 * 255 / 50);
  int32_t huge[64];
  for (int k = 0; k < 64; k++)
    huge[k] = 20000;
  // 20000 x 200 / 50 is 80000, which is clamped to 32767.
  ASSERT_EQ(ScaleQuantTable(huge, 200, out), 0);
  EXPECT_EQ(out[5], 32767);
  EXPECT_EQ(ScaleQuantTable(kAnnexKQuant[0], 0, out), VK_ERR_CODEC_36);
  EXPECT_EQ(ScaleQuantTable(kAnnexKQuant[0], 256, out), VK_ERR_CODEC_36);
}

// The decoder's two-level look-up of a 16-bit pattern.
uint32_t LookUp(const uint32_t* t, int lookup, uint32_t pattern) {
  uint32_t e = t[pattern >> (16 - lookup)];
  // A link's low 11 bits number a sub-table. Sub-tables follow the first level and have 1 << (16 -
  // lookup) entries: with lookup 10, link number 2 and low pattern bits 5, the index is 1024 + 2 x
  // 64 + 5 = 1157.
  if (e & kDecodeLink)
    e = t[(1u << lookup) + ((e & 0x7FF) << (16 - lookup)) + (pattern & ((1u << (16 - lookup)) - 1))];
  return e;
}

void ExpectEveryPattern(const uint8_t* stated, int lookup) {
  uint32_t* table = nullptr;
  int32_t entries = 0;
  ASSERT_EQ(BuildDecodeLookup(stated, lookup, &table, &entries), 0);
  // Codes by the canonical rule, as the standard's Annex C states it.
  std::vector<uint32_t> want(65536, kDecodeNoCode);
  uint32_t code = 0;
  int k = 0;
  std::set<uint32_t> longPrefixes;
  for (int len = 1; len <= 16; len++, code <<= 1)
    for (int i = 0; i < stated[len - 1]; i++, k++, code++) {
      // A code owns all 16-bit patterns that begin with it: 101, of length 3, covers 0xA000 to
      // 0xBFFF, 8192 entries.
      uint32_t first = code << (16 - len), run = 1u << (16 - len);
      for (uint32_t p = first; p < first + run; p++)
        want[p] = (static_cast<uint32_t>(len) << 8) | stated[16 + k];
      // Long codes with the same first lookup bits share one sub-table, so the number of distinct
      // prefixes gives the expected table size.
      if (len > lookup)
        longPrefixes.insert(code >> (len - lookup));
    }
  EXPECT_EQ(entries, (1 << lookup) + static_cast<int32_t>(longPrefixes.size()) * (1 << (16 - lookup)));
  for (uint32_t p = 0; p < 65536; p++)
    ASSERT_EQ(LookUp(table, lookup, p), want[p]) << "pattern " << p;
  V_LocalFree(table, __LINE__, __FILE__);
}

TEST(TableBuild, DecoderTablesResolveEveryPattern) {
  JpegFixtures& f = JpegFixtures::Get();
  ASSERT_TRUE(f.ok());
  // Sets keep one copy of each distinct table, so fixtures carrying the same tables do not repeat
  // the 65536-pattern check.
  std::set<std::vector<uint8_t>> dc, ac;
  for (const std::string& name : f.names()) {
    Holder h(f.Read(name));
    if (JpegReadHeaders(h.c, 1) != 0)
      continue;
    for (int i = 0; i < 4; i++) {
      int dcLen = 0, acLen = 0;
      TableSpecLength(1, h.c->DcSpecStore[i], &dcLen);
      TableSpecLength(2, h.c->AcSpecStore[i], &acLen);
      if (dcLen > 16)
        dc.insert(std::vector<uint8_t>(h.c->DcSpecStore[i], h.c->DcSpecStore[i] + dcLen));
      if (acLen > 16)
        ac.insert(std::vector<uint8_t>(h.c->AcSpecStore[i], h.c->AcSpecStore[i] + acLen));
    }
  }
  EXPECT_GT(dc.size(), 3u);  // the optimised files bring their own
  EXPECT_GT(ac.size(), 3u);
  for (const auto& t : dc)
    ExpectEveryPattern(t.data(), kDecodeLookupDc);
  for (const auto& t : ac)
    ExpectEveryPattern(t.data(), kDecodeLookupAc);
}

TEST(TableBuild, DecoderTableShapes) {
  // One symbol of length 1.
  uint8_t one[17] = {1};
  one[16] = 0x42;
  uint32_t* t = nullptr;
  int32_t entries = 0;
  // The lone code 0 fills the first half of the 2048 entries; patterns starting with 1 stay
  // without a code.
  ASSERT_EQ(BuildDecodeLookup(one, kDecodeLookupDc, &t, &entries), 0);
  EXPECT_EQ(entries, 2048);
  EXPECT_EQ(t[0], (1u << 8) | 0x42);
  EXPECT_EQ(t[1023], (1u << 8) | 0x42);
  EXPECT_EQ(t[1024], static_cast<uint32_t>(kDecodeNoCode));
  V_LocalFree(t, __LINE__, __FILE__);
  // Codes of 11 to 16 bits in an AC table: 1024 + k x 64 entries.
  uint8_t longCodes[16 + 32] = {};
  longCodes[0] = 1;               // "0"
  // After code 0, the canonical codes of 11 to 16 bits all start with 1000000000, so they share a
  // single sub-table: 1024 + 64 entries at the AC width.
  for (int len = 11; len <= 16; len++)
    longCodes[len - 1] = len == 16 ? 2 : 1;
  for (int i = 0; i < 8; i++)
    longCodes[16 + i] = static_cast<uint8_t>(i + 1);
  ExpectEveryPattern(longCodes, kDecodeLookupAc);
  ExpectEveryPattern(longCodes, kDecodeLookupDc);
  // Over-subscribed lengths are refused.
  uint8_t over[16 + 3] = {3};
  // Three codes of length 1 cannot exist, since one bit gives two. The out pointer must be null
  // after the refusal, leaving the caller nothing to free.
  EXPECT_EQ(BuildDecodeLookup(over, kDecodeLookupAc, &t, &entries), VK_ERR_CODEC_TOO_MANY_TABLES);
  EXPECT_EQ(t, nullptr);
}

TEST(TableBuild, SharedTablesAndKinds) {
  int32_t a[64], b[64], c[64];
  for (int k = 0; k < 64; k++)
    a[k] = b[k] = k + 1, c[k] = 2;
  const void* tables[4] = {a, b, c, a};
  int32_t map[4];
  int32_t count = 4;
  // Tables are matched by content: b is a separate array equal to a. The map holds the original
  // index of the first equal table, so c maps to 2 although just two tables remain.
  ASSERT_EQ(DedupTables(&count, 0, tables, map), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(map[1], 0);
  EXPECT_EQ(map[2], 2);
  EXPECT_EQ(map[3], 0);
  int32_t length = 0;
  c[10] = 0;
  EXPECT_EQ(TableSpecLength(0, c, &length), 0);
  EXPECT_EQ(length, 40);
  EXPECT_EQ(TableSpecLength(3, c, &length), VK_ERR_CODEC_BAD_KIND);
  // The length comes from the counts: 16 + 18 = 34. A nineteenth code is then refused for a DC
  // table.
  uint8_t dc[40] = {0, 18};
  EXPECT_EQ(TableSpecLength(1, dc, &length), 0);
  EXPECT_EQ(length, 34);
  dc[2] = 1;
  EXPECT_EQ(TableSpecLength(1, dc, &length), VK_ERR_CODEC_TABLE_MISSING);
}

// Optimal 16-bit-limited code lengths by package-merge.
std::vector<int> PackageMerge(const std::vector<uint64_t>& weights, int limit) {
  size_t n = weights.size();
  std::vector<int> lengths(n, 0);
  // With one symbol, the 2n - 2 items selected at the end would be none and give length 0, so the
  // length is set to 1 here.
  if (n == 1) {
    lengths[0] = 1;
    return lengths;
  }
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; i++)
    order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t x, size_t y) { return weights[x] < weights[y]; });
  struct Item {
    uint64_t weight;
    std::vector<int> count;  // leaves inside, per symbol
  };
  auto leaves = [&]() {
    std::vector<Item> v;
    for (size_t i : order) {
      Item it{weights[i], std::vector<int>(n, 0)};
      it.count[i] = 1;
      v.push_back(it);
    }
    return v;
  };
  std::vector<Item> list = leaves();
  // Each pass pairs neighbours by rising weight, drops an unpaired last item and merges the
  // packages with fresh leaves. Making limit - 1 passes keeps lengths within limit.
  for (int level = 1; level < limit; level++) {
    std::vector<Item> packaged;
    for (size_t i = 0; i + 1 < list.size(); i += 2) {
      Item p{list[i].weight + list[i + 1].weight, list[i].count};
      for (size_t s = 0; s < n; s++)
        p.count[s] += list[i + 1].count[s];
      packaged.push_back(p);
    }
    std::vector<Item> merged = leaves();
    merged.insert(merged.end(), packaged.begin(), packaged.end());
    std::stable_sort(merged.begin(), merged.end(), [](const Item& x, const Item& y) { return x.weight < y.weight; });
    list = merged;
  }
  // A symbol's length is how often it occurs in the 2n - 2 lightest items. Weights 1, 1, 2 with
  // limit 2 end as 1, 1, 2 and the package 1+1; counting over these four gives lengths 2, 2, 1.
  for (size_t i = 0; i < 2 * n - 2; i++)
    for (size_t s = 0; s < n; s++)
      lengths[s] += list[i].count[s];
  return lengths;
}

// Builds a table from counts indexed by symbol, reads the code lengths back from it and compares
// the weighted bit total with the optimum. Symbols past the end of counts get zero.
void ExpectNearOptimal(const std::vector<int32_t>& counts, const char* what) {
  DctCodec* c = DctCodecCreate();
  c->SetDefaults(0);
  HuffNode stats[256];
  for (int s = 0; s < 256; s++)
    stats[s] = HuffNode{-1, -1, -1, s < static_cast<int>(counts.size()) ? counts[s] : 0, 0, s};
  uint8_t table[272] = {};
  ASSERT_EQ(c->BuildOptimalTable(stats, table), 0) << what;
  // Kraft sum below 1, every counted symbol present, no code over 16 bits.
  double kraft = 0;
  int total = 0;
  std::map<int, int> lengthOf;
  for (int len = 1; len <= 16; len++)
    for (int i = 0; i < table[len - 1]; i++, total++) {
      kraft += 1.0 / (1 << len);
      lengthOf[table[16 + total]] = len;
    }
  // The sum stays under 1 because one leaf is reserved and its code goes to no symbol.
  EXPECT_LT(kraft, 1.0) << what;
  std::vector<uint64_t> weights;
  std::vector<int> symbols;
  for (size_t s = 0; s < counts.size(); s++)
    if (counts[s] > 0) {
      weights.push_back(static_cast<uint64_t>(counts[s]));
      symbols.push_back(static_cast<int>(s));
    }
  ASSERT_EQ(total, static_cast<int>(weights.size())) << what;
  std::vector<int> best = PackageMerge(weights, 16);
  double ours = 0, optimum = 0;
  for (size_t i = 0; i < weights.size(); i++) {
    ASSERT_TRUE(lengthOf.count(symbols[i])) << what;
    ours += static_cast<double>(weights[i]) * lengthOf[symbols[i]];
    optimum += static_cast<double>(weights[i]) * best[i];
  }
  // PackageMerge reserves no leaf, so its total can be slightly lower; the 2 % allows for that.
  EXPECT_LE(ours, optimum * 1.02) << what;
  DctCodecDelete(c);
}

TEST(TableBuild, OptimalTables) {
  ExpectNearOptimal({0, 0, 7}, "one symbol");
  {
    DctCodec* c = DctCodecCreate();
    HuffNode stats[256];
    for (int s = 0; s < 256; s++)
      stats[s] = HuffNode{-1, -1, -1, s == 3 ? 9 : 0, 0, s};
    uint8_t table[272] = {};
    ASSERT_EQ(c->BuildOptimalTable(stats, table), 0);
    EXPECT_EQ(table[0], 1);  // a 1-bit code; the reserved leaf takes the other
    EXPECT_EQ(table[16], 3);
    for (int s = 0; s < 256; s++)
      stats[s] = HuffNode{-1, -1, -1, s < 255 ? s + 1 : 0, 0, s};
    EXPECT_EQ(c->BuildOptimalTable(stats, table), VK_ERR_CODEC_62);  // 255 symbols
    DctCodecDelete(c);
  }
  std::vector<int32_t> many(254);
  for (int i = 0; i < 254; i++)
    many[i] = 1 + (i * 37) % 1000;
  ExpectNearOptimal(many, "254 symbols");
  std::vector<int32_t> huge(40);
  for (int i = 0; i < 40; i++)
    huge[i] = INT32_MAX - i * 1000;
  ExpectNearOptimal(huge, "counts near 2^31");
  // Fibonacci counts give a lopsided tree: without a limit, 30 symbols would need codes of up to
  // 29 bits, so the 16-bit cap has to act.
  std::vector<int32_t> fib = {1, 1};
  while (fib.size() < 30)
    fib.push_back(fib[fib.size() - 1] + fib[fib.size() - 2]);
  ExpectNearOptimal(fib, "Fibonacci counts");
  std::vector<int32_t> flat(200, 5);
  ExpectNearOptimal(flat, "equal counts");
}

}  // namespace

namespace {

TEST(TableBuild, OptimalScanTables) {
  DctCodec* c = DctCodecCreate();
  c->SetDefaults(3);
  c->ComponentsInFrame = 3;
  const int32_t scan[3] = {0, 1, 2};
  ASSERT_EQ(c->ResetSymbolStats(scan, 3, 0, 63), 0);
  for (int i = 0; i < 4; i++)
    EXPECT_EQ(c->StatsInUse[i], 1);
  // Luminance and chrominance statistics of different shapes.
  for (int s = 0; s < 12; s++) {
    // Statistics 0 and 1 are DC, 2 and 3 AC, luminance first in both pairs. 100 >> 5 is still 3,
    // so all twelve luminance DC symbols are counted.
    c->SymbolStats[0][s].Count = 100 >> (s / 2);
    c->SymbolStats[1][s].Count = s < 4 ? 50 : 0;
  }
  for (int s = 0; s < 200; s++) {
    c->SymbolStats[2][s].Count = 1 + (s % 7);
    c->SymbolStats[3][s].Count = s < 20 ? 9 : 0;
  }
  ASSERT_EQ(c->BuildOptimalScanTables(scan, 3, 0, 63, 0), 0);
  EXPECT_EQ(c->DcTableSpec[0], c->DcSpecStore[0]);
  EXPECT_EQ(c->DcTableSpec[1], c->DcSpecStore[1]);
  EXPECT_EQ(c->DcTableSpec[2], c->DcSpecStore[2]);
  EXPECT_EQ(c->Tables[1].CachedCount, 2);  // the two chrominance tables are one
  EXPECT_EQ(c->Tables[2].CachedCount, 2);
  // Index 0 picks the form with two words per symbol, where a zero first word marks a symbol
  // without a code.
  const uint32_t* lum = static_cast<const uint32_t*>(c->Tables[2].BuiltTables[c->Tables[2].ComponentSlot[0]][0]);
  const uint32_t* chroma = static_cast<const uint32_t*>(c->Tables[2].BuiltTables[c->Tables[2].ComponentSlot[1]][0]);
  ASSERT_NE(lum, nullptr);
  ASSERT_NE(chroma, nullptr);
  for (int s = 0; s < 200; s++)
    EXPECT_GT(lum[2 * s], 0u) << s;  // every counted symbol has a code
  EXPECT_EQ(chroma[2 * 100], 0u);   // uncounted: no code
  int dcLength = 0;
  TableSpecLength(1, c->DcSpecStore[1], &dcLength);
  EXPECT_EQ(dcLength, 16 + 4);
  // A DC refinement scan needs no tables.
  uint8_t before[kDctDcSpecBytes];
  memcpy(before, c->DcSpecStore[0], sizeof before);
  EXPECT_EQ(c->BuildOptimalScanTables(scan, 1, 0, 0, 1), 0);
  EXPECT_EQ(memcmp(before, c->DcSpecStore[0], sizeof before), 0);
  c->Close();
  DctCodecDelete(c);
}

}  // namespace
