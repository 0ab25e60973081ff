// The stream reader, PackBits, the escape-sequence grammar and the symbol sets.
#include <gtest/gtest.h>

#include "PclTestSupport.h"
#include "vkstatus.h"

using namespace pcl_test;

namespace {

// Outcome of one classification. The tests read these fields after the stream is closed and the
// sequence data freed, so they look at the code, the font fields and the groups, not at the
// downloaded bytes.
struct Classified {
  int code;
  PclInterpreterState state;
};

// Takes the bytes that follow ESC, without the ESC itself, because ClassifyEscapeSequence starts
// right after it. A new state is built for each call, so nothing selected by one sequence shows in
// the next.
std::unique_ptr<Classified> Classify(const std::string& afterEsc) {
  auto c = std::unique_ptr<Classified>(new Classified());
  MemoryFile f(afterEsc);
  const VKRHANDLE h = f.Open();
  PclStream s;
  OpenPageStream(&s, h, 0);
  c->code = ClassifyEscapeSequence(&c->state, &s);
  FreeSequenceData(&c->state.seq);
  V_RedirectedClose(h);
  return c;
}

}  // namespace

TEST(PclStream, BlockReadsAndMacroWindows) {
  MemoryFile f("0123456789ABCDEF");
  const VKRHANDLE h = f.Open();
  auto s = std::unique_ptr<PclStream>(new PclStream());
  // A start beyond the end reads the whole file from 0.
  OpenPageStream(s.get(), h, 100);
  EXPECT_EQ(s->remaining, 16);
  SetStreamPosition(s.get(), 12);
  char buf[10] = {};
  // Position 12 of 16 leaves four bytes for a request of ten. The four are copied, and the
  // shortfall is reported by the status instead of a count.
  EXPECT_EQ(ReadStreamBlock(s.get(), buf, 10), VK_ERR_END_OF_DATA);
  EXPECT_EQ(std::string(buf, 4), "CDEF");
  EXPECT_EQ(s->remaining, 0);

  // Nested macro windows return to the outer window and then the caller.
  SetStreamPosition(s.get(), 0);
  uint8_t b = 0;
  ASSERT_EQ(ReadStreamByte(s.get(), &b), 1);
  // The window starts at offset 10 and is 3 long, so it covers A, B and C. The inner call below
  // covers the single byte at offset 5.
  ASSERT_EQ(CallMacroStream(s.get(), 1, 10, 3, nullptr), 1);
  ASSERT_EQ(ReadStreamByte(s.get(), &b), 1);
  EXPECT_EQ(b, 'A');
  ASSERT_EQ(CallMacroStream(s.get(), 2, 5, 1, nullptr), 1);
  ASSERT_EQ(ReadStreamByte(s.get(), &b), 1);
  EXPECT_EQ(b, '5');
  // The end of a window reads as end of data. The stream does not slide back into the outer window
  // until ReturnFromMacro is called.
  EXPECT_EQ(ReadStreamByte(s.get(), &b), VK_ERR_END_OF_DATA);
  EXPECT_EQ(ReturnFromMacro(s.get(), nullptr), 1);
  ASSERT_EQ(ReadStreamByte(s.get(), &b), 1);
  EXPECT_EQ(b, 'B');
  ASSERT_EQ(ReadStreamByte(s.get(), &b), 1);
  EXPECT_EQ(ReadStreamByte(s.get(), &b), VK_ERR_END_OF_DATA);
  EXPECT_EQ(ReturnFromMacro(s.get(), nullptr), 1);
  // With no window left to leave, the return gives 0. Reading then goes on at offset 1, and the
  // '1' leaves 16 - 2 = 14 bytes.
  EXPECT_EQ(ReturnFromMacro(s.get(), nullptr), 0);
  ASSERT_EQ(ReadStreamByte(s.get(), &b), 1);
  EXPECT_EQ(b, '1');
  EXPECT_EQ(s->remaining, 14);
  EXPECT_EQ(CallMacroStream(s.get(), 0, 0, 1, nullptr), VK_ERR_INVALID_PARAMETER);
  V_RedirectedClose(h);
}

TEST(PclStream, PackBits) {
  // A control byte n up to 127 announces n + 1 literal bytes, and one from 129 announces 257 - n
  // copies. So 130 equal bytes become 0x81 (128 copies) and 0xFF (2 copies). The first literal is
  // split because A and B would be read as hex digits of the escapes before them.
  struct Case {
    std::string in, out;
  } cases[] = {{"AAB", std::string("\xFF" "A" "\x00" "B", 4)},
               {"ABC", std::string("\x02") + "ABC"},
               {"Z", std::string("\x00Z", 2)},
               {std::string(130, 'v'), "\x81v\xFFv"}};
  for (const Case& c : cases) {
    uint8_t* out = nullptr;
    int32_t n = 0;
    ASSERT_EQ(PackBitsEncode(reinterpret_cast<const uint8_t*>(c.in.data()), static_cast<int32_t>(c.in.size()), &out,
                             &n),
              1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n)), c.out) << c.in.size();
    // The encoder allocates the output, and the caller has to free it.
    V_LocalFree(out, VK_SRC);
  }
}

TEST(PclEscape, SequencesAndFields) {
  auto c = Classify("(8U");
  EXPECT_EQ(c->code, kPclPrimarySymbolSet);
  // The number counts 32 and the letter its distance from 64: 8 * 32 + (85 - 64) = 277.
  EXPECT_EQ(c->state.primary.symbolSet, 277);
  ASSERT_EQ(c->state.seq.groupCount, 1);
  EXPECT_EQ(c->state.seq.groups[0].terminator, 'u');

  c = Classify("(10X");
  EXPECT_EQ(c->code, kPclPrimarySymbolSet);
  // X selects a font by its ID. It shares the return code with the symbol sets, but the 10 must
  // not be turned into a set number.
  EXPECT_EQ(c->state.primary.symbolSet, 0);
  ASSERT_EQ(c->state.seq.groupCount, 1);
  EXPECT_EQ(c->state.seq.groups[0].intValue, 10);
  EXPECT_EQ(c->state.seq.groups[0].terminator, 'x');

  c = Classify("&l1o2A");
  EXPECT_EQ(c->code, kPclPageSetup);
  // A lower-case letter ends a group and keeps the prefix for the next one; a capital ends the
  // sequence. Terminators are stored in lower case either way.
  ASSERT_EQ(c->state.seq.groupCount, 2);
  EXPECT_EQ(c->state.seq.groups[0].terminator, 'o');
  EXPECT_EQ(c->state.seq.groups[1].terminator, 'a');

  struct Field {
    const char* text;
    int32_t intValue, isInteger;
  } fields[] = {{"&a-2R", -2, 1}, {"&a2.95R", 3, 0}, {"&a2.85R", 2, 0}};
  for (const Field& f : fields) {
    c = Classify(f.text);
    ASSERT_EQ(c->state.seq.groupCount, 1) << f.text;
    // 2.95 becomes 3 but 2.85 becomes 2, so the conversion neither cuts off the fraction nor
    // rounds to the nearest integer.
    EXPECT_EQ(c->state.seq.groups[0].intValue, f.intValue) << f.text;
  }
  // A value of 1e30 is clamped into the int range, not undefined.
  c = Classify("&a100000000000000000000000000000R");
  ASSERT_EQ(c->state.seq.groupCount, 1);
  EXPECT_EQ(c->state.seq.groups[0].intValue, 2147483647);

  EXPECT_EQ(Classify("%-12345X")->code, kPclUel);
  EXPECT_EQ(Classify("%-12345Y")->code, kPclPercent);
  EXPECT_EQ(Classify("z")->code, kPclIgnoreZ);
  EXPECT_EQ(Classify("Z")->code, kPclUnknown);
  EXPECT_EQ(Classify("&l")->code, kPclEndOfData);

  // 5,256 groups or 300 digits: no sequence.
  std::string many = "&l";
  // These groups all end in lower case, and the capital added after the loop closes the sequence,
  // so the refusal comes from the count and not from a missing end.
  for (int i = 0; i < 5256; ++i) many += "1a";
  many += "1A";
  EXPECT_EQ(Classify(many)->code, kPclNoSequence);
  EXPECT_EQ(Classify("&l" + std::string(300, '7') + "A")->code, kPclNoSequence);
}

TEST(PclEscape, RasterDataIsBoundedByTheFile) {
  // ESC * b 3 W takes its three bytes; a count far beyond the file reads what is there.
  auto c = Classify("*b3WxyzQ");
  EXPECT_EQ(c->code, kPclRasterData);
  c = Classify("*b4000000000W12");
  EXPECT_EQ(c->code, kPclEndOfData);
  c = Classify("*b-1W12");
  // A negative count is still classified as raster data and is not an error.
  EXPECT_EQ(c->code, kPclRasterData);
}

TEST(PclSymbolSets, TellingRows) {
  struct Row {
    int32_t set;
    uint8_t byte;
    uint16_t cp;
  } rows[] = {{341, 0x01, 0x263A}, {341, 0x02, 0x263B}, {341, 0x03, 0x2665}, {341, 0x04, 0x2666},
              {341, 0x05, 0x2663}, {341, 0x06, 0x2660}, {341, 0x80, 0x00C7}, {0, 0x80, 0x00C7},
              {14, 0x7F, 0x2592},  {14, 0x80, 0xFFFF},  {14, 0x9F, 0xFFFF},  {14, 0xE9, 0x00E9},
              {14, 0x00, 0xEEEE},  {53, 0x22, 0x2033},  {53, 0x3E, 0x00A2},  {53, 0x5C, 0x00AE},
              {53, 0x7E, 0x2122},  {277, 0xC5, 0x00E9}, {277, 0xB4, 0x00C7}, {629, 0xE9, 0x00E9},
              {629, 0x80, 0x20AC}, {621, 0x61, 0x03B1}, {202, 0xC5, 0x00E9}, {12345, 0xC5, 0x00E9}};
  for (const Row& r : rows) EXPECT_EQ(SymbolSetCodePoint(r.set, r.byte), r.cp) << r.set << " " << int(r.byte);
  // Set 53 is left out because it replaces some of these codes, such as 0x22 and 0x7E above.
  for (int b = 0x20; b <= 0x7E; ++b)
    for (int32_t set : {341, 14, 277}) EXPECT_EQ(SymbolSetCodePoint(set, static_cast<uint8_t>(b)), b);
  const uint8_t in[2] = {0x81, 0x80};
  uint8_t out[2] = {};
  MapSymbolSetBytes(629, in, 1, out);
  EXPECT_EQ(out[0], 0x20);
  MapSymbolSetBytes(14, in + 1, 1, out);
  // Set 14 has 0xFFFF at this code, and the byte mapping gives 0xFF for it, while the gap in set
  // 629 above becomes a space.
  EXPECT_EQ(out[0], 0xFF);
}
