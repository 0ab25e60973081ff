// The marker reader against djpeg's trace of cjpeg's files and against
// byte edits of them.
#include <gtest/gtest.h>
#include <string.h>

#include "Ici/DctCodec.h"
#include "Jfif/Jfifread.h"
#include "JpegFixtures.h"
#include "SequentialScan.h"
#include "Swcu/CUBUILD.h"
#include "vkstatus.h"

namespace {

// Owns a codec together with the bytes it reads. The input points into data, so the bytes have to
// live as long as the codec; the destructor body closes and deletes the codec before the members
// go. The constructor only attaches the input and reads nothing, which lets a test set
// MarkerCallback or a field before it calls a reader.
struct CodecHolder {
  DctCodec* c = DctCodecCreate();
  MemoryInput input;
  std::vector<uint8_t> data;
  explicit CodecHolder(std::vector<uint8_t> bytes) : data(std::move(bytes)) {
    c->SetDefaults(0);
    // The pointer comes from the member, since bytes has already been moved from.
    input.data = data.data();
    input.size = static_cast<int64_t>(data.size());
    AttachMemory(c, &input);
  }
  ~CodecHolder() {
    c->Close();
    DctCodecDelete(c);
  }
};

// Compares the codec's header fields with what djpeg printed for the same file. An ASSERT in here
// ends only this function, so the calling test goes on with its next file. The component count is
// asserted before the loop indexes the trace by it.
void ExpectMatchesTrace(DctCodec* c, const DjpegTrace& t, const std::string& name) {
  SCOPED_TRACE(name);
  EXPECT_EQ(c->ImageWidth, static_cast<uint32_t>(t.width));
  EXPECT_EQ(c->ImageHeight, static_cast<uint32_t>(t.height));
  ASSERT_EQ(c->ComponentCount, t.components);
  for (int i = 0; i < t.components; i++) {
    EXPECT_EQ(c->HSampling[i], t.comps[i].h) << i;
    EXPECT_EQ(c->VSampling[i], t.comps[i].v) << i;
    // The component's table pointer is the table its selector named.
    ASSERT_NE(c->QuantTable[i], nullptr);
    // The trace keeps a table in natural order, the codec in zig-zag order, so the index is
    // mapped: entry k = 2 of the codec is compared with want[8], the first entry of the second
    // row.
    const std::vector<int>& want = t.dqt.at(t.comps[i].q);
    for (int k = 0; k < 64; k++)
      ASSERT_EQ(c->QuantTable[i][k], want[kZigZagToNatural[k]]) << "component " << i << " entry " << k;
  }
  // The loop above reaches only the tables that a component selects; this one also checks the
  // tables that the file defines and no component uses.
  for (const auto& [id, values] : t.dqt)
    for (int k = 0; k < 64; k++)
      ASSERT_EQ(c->QuantStore[id][k], values[kZigZagToNatural[k]]) << "table " << id;
  EXPECT_EQ(c->RestartInterval, t.dri);
  // Element 0 is the number of components in the scan, and their indices follow from element 1.
  ASSERT_EQ(c->ScanComponents[0], t.scanCount);
  EXPECT_EQ(c->ScanSs, t.ss);
  EXPECT_EQ(c->ScanSe, t.se);
  EXPECT_EQ(c->ScanAh, t.ah);
  EXPECT_EQ(c->ScanAl, t.al);
  for (int j = 0; j < t.scanCount; j++) {
    // Selectors and table pointers are stored by the component's place in the frame, not by its
    // place in the scan, hence the step through index.
    int index = c->ScanComponents[1 + j];
    EXPECT_EQ(c->DcSelector[index], t.scanTables[j].first);
    EXPECT_EQ(c->AcSelector[index], t.scanTables[j].second);
    // This compares addresses, not contents: the component has to point into the store itself, and
    // a copy with equal bytes would fail.
    EXPECT_EQ(c->DcTableSpec[index], c->DcSpecStore[t.scanTables[j].first]);
    EXPECT_EQ(c->AcTableSpec[index], c->AcSpecStore[t.scanTables[j].second]);
  }
  // Files with the Exif flag are left out; EditedStreams checks the density of one such file.
  if (t.hasDensity && !(c->Flags & kDctFlagExif)) {
    EXPECT_EQ(c->DensityUnits, t.units);
    EXPECT_EQ(c->XDensity, t.xDensity);
    EXPECT_EQ(c->YDensity, t.yDensity);
  }
}

// Files whose reading ends otherwise than in the header values djpeg prints.
const std::map<std::string, int32_t> kRefused = {
    {"compound.jpg", VK_ERR_FORMAT},
    {"prefix5000.jpg", VK_ERR_FORMAT},     {"nodht.jpg", VK_ERR_CODEC_TABLE_MISSING},
};

// A fixture takes one of three roads: a listed refusal must give its exact status, a file without
// a trace must be one of the three known names, and the others are compared field by field.
TEST(Jfifread, HeadersEqualDjpegTrace) {
  JpegFixtures& f = JpegFixtures::Get();
  ASSERT_TRUE(f.ok());
  int checked = 0;
  for (const std::string& name : f.names()) {
    CodecHolder h(f.Read(name));
    int32_t status = JpegReadHeaders(h.c, 1);
    auto refused = kRefused.find(name);
    if (refused != kRefused.end()) {
      EXPECT_EQ(status, refused->second) << name;
      continue;
    }
    ASSERT_EQ(status, 0) << name;
    auto trace = f.traces().find(name);
    if (trace == f.traces().end()) {
      // djpeg reads neither DNL heights, nor text before SOI, nor a comment of a wrong length.
      EXPECT_TRUE(name == "dnl.jpg" || name == "prefix300.jpg" || name == "com_long.jpg") << name;
      continue;
    }
    ExpectMatchesTrace(h.c, trace->second, name);
    checked++;
  }
  // Without this floor the test would pass on an empty fixture list or with the traces missing.
  // Only files that reached the comparison count.
  EXPECT_GT(checked, 70);
}

// Each block has its own holder in its own scope, so no tables or flags carry over from one stream
// to the next.
TEST(Jfifread, EditedStreams) {
  JpegFixtures& f = JpegFixtures::Get();
  ASSERT_TRUE(f.ok());
  {
    CodecHolder h(f.Read("exif_o6.jpg"));
    ASSERT_EQ(JpegReadHeaders(h.c, 1), 0);
    EXPECT_TRUE(h.c->Flags & kDctFlagExif);
    EXPECT_EQ(h.c->Orientation, 6);
    EXPECT_EQ(h.c->XDensity, 300);
    EXPECT_EQ(h.c->YDensity, 300);
    EXPECT_EQ(h.c->DensityUnits, 2);
  }
  {
    // Motion-JPEG without DHT gets the standard tables.
    CodecHolder h(f.Read("avi1_nodht.jpg"));
    ASSERT_EQ(JpegReadHeaders(h.c, 1), 0);
    EXPECT_TRUE(h.c->Flags & kDctFlagAvi1);
    // sizeof covers the whole array, the 16 code counts as well as the symbols. Table 0 has to be
    // the luminance one and table 1 the chrominance one.
    EXPECT_EQ(memcmp(h.c->DcSpecStore[0], kAnnexKDcLuminance, sizeof kAnnexKDcLuminance), 0);
    EXPECT_EQ(memcmp(h.c->DcSpecStore[1], kAnnexKDcChrominance, sizeof kAnnexKDcChrominance), 0);
    EXPECT_EQ(memcmp(h.c->AcSpecStore[0], kAnnexKAcLuminance, sizeof kAnnexKAcLuminance), 0);
    EXPECT_EQ(memcmp(h.c->AcSpecStore[1], kAnnexKAcChrominance, sizeof kAnnexKAcChrominance), 0);
  }
  {
    CodecHolder h(f.Read("dnl.jpg"));
    ASSERT_EQ(JpegReadHeaders(h.c, 1), 0);
    // The standard puts a DNL segment after the data of the first scan, so the reader has to look
    // beyond the scan header to know this height. Both height fields must receive it.
    EXPECT_EQ(h.c->ImageHeight, 131u);
    EXPECT_EQ(h.c->FrameHeight, 131);
  }
  {
    // The DHT is cut at the stray 0xFF, which then reads as a marker.
    CodecHolder h(f.Read("dht_stray.jpg"));
    ASSERT_EQ(JpegReadHeaders(h.c, 1), 0);
    // Bytes 0 to 15 of a specification count the codes of length 1 to 16, so t[15] = 4 means four
    // codes of 16 bits, and the symbols start at t[16].
    const uint8_t* t = h.c->AcSpecStore[3];
    EXPECT_EQ(t[15], 4);
    EXPECT_EQ(t[16], 0x01);
    EXPECT_EQ(t[17], 0xFF);
    EXPECT_EQ(t[18], 0xD8);
    ExpectMatchesTrace(h.c, f.traces().at("grad_257x131_420.jpg"), "dht_stray");
  }
  // Neither edit may change a header value, so the trace of the unedited file serves for both.
  for (const char* name : {"prefix300.jpg", "com_long.jpg"}) {
    CodecHolder h(f.Read(name));
    ASSERT_EQ(JpegReadHeaders(h.c, 1), 0) << name;
    ExpectMatchesTrace(h.c, f.traces().at("grad_257x131_420.jpg"), name);
  }
  {
    CodecHolder h(f.Read("cmyk.jpg"));
    ASSERT_EQ(JpegReadHeaders(h.c, 1), 0);
    EXPECT_EQ(h.c->ComponentCount, 4);
    EXPECT_TRUE(h.c->Flags & kDctFlagAdobe);
    // The mode is chosen after the headers, because the expected result depends on AdobeTransform.
    // The mask 0xC0 takes both mode bits, so the check also demands that the other one is clear.
    h.c->SelectFourComponentMode();
    EXPECT_EQ(h.c->Flags2 & 0xC0, h.c->AdobeTransform ? 0x80 : 0x40);
  }
  {
    CodecHolder h(f.Read("grad_257x131_rgb.jpg"));
    ASSERT_EQ(JpegReadHeaders(h.c, 1), 0);
    EXPECT_TRUE(h.c->Flags & kDctFlagRgb);
  }
}

// Segments built here: each case is SOI, the given bytes, and what it gives.
std::vector<uint8_t> Stream(std::initializer_list<std::vector<uint8_t>> parts) {
  // SOI is put in front here, so the cases list only what follows it.
  std::vector<uint8_t> out = {0xFF, 0xD8};
  for (const auto& p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Builds a marker segment. The big-endian length counts its own two bytes but not the marker: the
// 65 bytes of Dqt8 give 67, stored as 0x00 0x43. A payload above 65533 bytes would wrap the
// length.
std::vector<uint8_t> Segment(uint8_t marker, std::vector<uint8_t> payload) {
  std::vector<uint8_t> s = {0xFF, marker, static_cast<uint8_t>((payload.size() + 2) >> 8),
                            static_cast<uint8_t>(payload.size() + 2)};
  s.insert(s.end(), payload.begin(), payload.end());
  return s;
}

// The high half of the first byte is the precision, 0 for 8 bits, and the low half the table
// number, so id has to stay below 16. Entry k holds k + 1, which makes the last one 64.
std::vector<uint8_t> Dqt8(uint8_t id) {
  std::vector<uint8_t> p = {id};
  for (int i = 0; i < 64; i++)
    p.push_back(static_cast<uint8_t>(i + 1));
  return p;
}

// A frame of 8-bit samples, 16 by 16, with component ids counted from 1 and 1x1 sampling. The
// parameters exist to build frames that the reader has to refuse, such as two or five components
// or a selector of 1.
std::vector<uint8_t> GreySof(uint8_t comps = 1, uint8_t selector = 0) {
  std::vector<uint8_t> p = {8, 0, 16, 0, 16, comps};
  for (int i = 0; i < comps; i++) {
    p.push_back(static_cast<uint8_t>(i + 1));
    p.push_back(0x11);
    p.push_back(selector);
  }
  return p;
}

// Two tables in one segment: 0x00 announces DC table 0 and 0x10 AC table 0. The arrays already
// hold counts followed by symbols, so they are copied whole.
std::vector<uint8_t> Dht() {
  std::vector<uint8_t> p = {0x00};
  p.insert(p.end(), kAnnexKDcLuminance, kAnnexKDcLuminance + sizeof kAnnexKDcLuminance);
  p.push_back(0x10);
  p.insert(p.end(), kAnnexKAcLuminance, kAnnexKAcLuminance + sizeof kAnnexKAcLuminance);
  return p;
}

TEST(Jfifread, SegmentCases) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int32_t status;
  };
  // In a scan payload {1, 1, 0x00, 0, 63, 0} stands for one component, its selector, DC and AC
  // table 0, coefficients 0 to 63 and no approximation; 0x50 asks for DC table 5. With a frame id
  // of 255, selector 1 is accepted while 0 and 200 are not. A DAC value holds U in the high half
  // and L in the low, so 0x25 has L 5 above U 2. Most refused cases stop at their own segment and
  // need nothing after it.
  const std::vector<Case> cases = {
      {"complete", Stream({Segment(0xDB, Dqt8(0)), Segment(0xC0, GreySof()), Segment(0xC4, Dht()),
                           Segment(0xDA, {1, 1, 0x00, 0, 63, 0})}),
       0},
      {"scan selector 0 with unknown ids",
       Stream({Segment(0xDB, Dqt8(0)), Segment(0xC0, {8, 0, 16, 0, 16, 1, 255, 0x11, 0}), Segment(0xC4, Dht()),
               Segment(0xDA, {1, 0, 0x00, 0, 63, 0})}),
       VK_ERR_FORMAT},
      {"scan selector 200 with unknown ids",
       Stream({Segment(0xDB, Dqt8(0)), Segment(0xC0, {8, 0, 16, 0, 16, 1, 255, 0x11, 0}), Segment(0xC4, Dht()),
               Segment(0xDA, {1, 200, 0x00, 0, 63, 0})}),
       VK_ERR_FORMAT},
      {"scan selector 1 with unknown ids",
       Stream({Segment(0xDB, Dqt8(0)), Segment(0xC0, {8, 0, 16, 0, 16, 1, 255, 0x11, 0}), Segment(0xC4, Dht()),
               Segment(0xDA, {1, 1, 0x00, 0, 63, 0})}),
       0},
      {"table selector 5", Stream({Segment(0xDB, Dqt8(0)), Segment(0xC0, GreySof()), Segment(0xC4, Dht()),
                                   Segment(0xDA, {1, 1, 0x50, 0, 63, 0})}),
       VK_ERR_FORMAT},
      {"DQT id 4", Stream({Segment(0xDB, Dqt8(4))}), VK_ERR_CODEC_NO_TABLE},
      {"two components", Stream({Segment(0xC0, GreySof(2))}), VK_ERR_FORMAT},
      {"five components", Stream({Segment(0xC0, GreySof(5))}), VK_ERR_FORMAT},
      {"quant selector 1 of 1 component", Stream({Segment(0xC0, GreySof(1, 1))}), VK_ERR_CODEC_39},
      {"no DQT", Stream({Segment(0xC0, GreySof()), Segment(0xC4, Dht()), Segment(0xDA, {1, 1, 0x00, 0, 63, 0})}),
       VK_ERR_FORMAT},
      {"DC table of 18 symbols", Stream({Segment(0xC4, {0x00, 0, 18, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})}),
       VK_ERR_CODEC_TABLE_MISSING},
      {"DHT class 2", Stream({Segment(0xC4, {0x20, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5})}),
       VK_ERR_FORMAT},
      {"SOF11 (lossless, arithmetic)", Stream({Segment(0xCB, GreySof())}), VK_ERR_FORMAT},
      {"SOF5 (hierarchical)", Stream({Segment(0xC5, GreySof())}), VK_ERR_FORMAT},
      {"SOF9 with DAC needs no DHT", Stream({Segment(0xDB, Dqt8(0)), Segment(0xCC, {0x00, 0x52, 0x10, 20}),
                                             Segment(0xC9, GreySof()), Segment(0xDA, {1, 1, 0x00, 0, 63, 0})}),
       0},
      {"DAC with L above U", Stream({Segment(0xCC, {0x00, 0x25})}), VK_ERR_FORMAT},
      {"DAC with Kx 0", Stream({Segment(0xCC, {0x10, 0})}), VK_ERR_FORMAT},
      {"DAC of table 4", Stream({Segment(0xCC, {0x14, 5})}), VK_ERR_FORMAT},
      {"DAC of odd length", Stream({Segment(0xCC, {0x10, 5, 0})}), VK_ERR_FORMAT},
      {"EOI ends the walk", Stream({{0xFF, 0xD9}}), 0},
      {"length 1 then resynchronised", Stream({{0xFF, 0xE1, 0x00, 0x01, 9, 9}, {0xFF, 0xD9}}), 0},
      {"truncated", Stream({{0xFF, 0xDB, 0x00, 0x43, 0x00, 1}}), VK_ERR_CODEC_34},
  };
  for (const Case& k : cases) {
    CodecHolder h(k.bytes);
    EXPECT_EQ(JpegReadHeaders(h.c, 1), k.status) << k.what;
  }
}

// An arithmetic-coded frame keeps the DAC's conditioning per table; the
// tables it does not name keep the defaults.
TEST(Jfifread, ArithmeticFrameAndDacConditioning) {
  // The DAC pairs read as follows: 0x01 is DC table 1 with 0x52, so U = 5 and L = 2; 0x12 is AC
  // table 2 with K = 20. Marker 0xCA is the progressive arithmetic frame, whose DC scan has to
  // stop at coefficient 0, so the scan ends at 0 rather than 63.
  CodecHolder h(Stream({Segment(0xDB, Dqt8(0)), Segment(0xCC, {0x01, 0x52, 0x12, 20}), Segment(0xCA, GreySof()),
                        Segment(0xDA, {1, 1, 0x00, 0, 0, 0})}));
  ASSERT_EQ(JpegReadHeaders(h.c, 1), 0);
  EXPECT_EQ(h.c->Arithmetic, 1);
  EXPECT_NE(h.c->Flags & kDctFlagProgressive, 0u);
  EXPECT_EQ(h.c->ArithDcL[1], 2);
  EXPECT_EQ(h.c->ArithDcU[1], 5);
  EXPECT_EQ(h.c->ArithAcK[2], 20);
  // Table 0 is not named by the DAC and keeps the standard's defaults: L 0, U 1 and K 5.
  EXPECT_EQ(h.c->ArithDcL[0], 0);
  EXPECT_EQ(h.c->ArithDcU[0], 1);
  EXPECT_EQ(h.c->ArithAcK[0], 5);
  CodecHolder plain(Stream({Segment(0xDB, Dqt8(0)), Segment(0xC0, GreySof()), Segment(0xC4, Dht()),
                            Segment(0xDA, {1, 1, 0x00, 0, 63, 0})}));
  ASSERT_EQ(JpegReadHeaders(plain.c, 1), 0);
  EXPECT_EQ(plain.c->Arithmetic, 0);
}

// One DQT segment carries three tables back to back. The reader has to step 129 bytes over a
// 16-bit table and 65 over an 8-bit one, or the next table's header byte is read from the wrong
// place.
TEST(Jfifread, DqtOfTwoPrecisionsAndShortTable) {
  std::vector<uint8_t> p = {0x10};
  // Values are big-endian: high byte 1 and low byte i give 256 + i.
  for (int i = 0; i < 64; i++)
    p.push_back(1), p.push_back(static_cast<uint8_t>(i));
  std::vector<uint8_t> eight = Dqt8(1);
  p.insert(p.end(), eight.begin(), eight.end());
  // A third, 16-bit table cut after 35 entries: the rest are zeros.
  p.push_back(0x12);
  for (int i = 0; i < 64; i++)
    p.push_back(0), p.push_back(7);
  // The third table had 128 value bytes; taking 58 away leaves 70, which is 35 entries with
  // indices 0 to 34. Index 34 is thus the last 7 and index 35 the first zero.
  p.resize(p.size() - 58);
  // EOI ends the walk with status 0, so neither a frame nor a scan is needed to look at the
  // tables.
  CodecHolder h(Stream({Segment(0xDB, p), {0xFF, 0xD9}}));
  ASSERT_EQ(JpegReadHeaders(h.c, 1), 0);
  EXPECT_EQ(h.c->QuantStore[0][0], 256);
  EXPECT_EQ(h.c->QuantStore[0][63], 256 + 63);
  EXPECT_EQ(h.c->QuantStore[1][0], 1);
  EXPECT_EQ(h.c->QuantStore[1][63], 64);
  EXPECT_EQ(h.c->QuantStore[2][34], 7);
  EXPECT_EQ(h.c->QuantStore[2][35], 0);
  EXPECT_EQ(h.c->QuantStore[2][63], 0);
}

TEST(Jfifread, MarkerCallbackSeesEverySegment) {
  JpegFixtures& f = JpegFixtures::Get();
  ASSERT_TRUE(f.ok());
  CodecHolder h(f.Read("grad_257x131_icc.jpg"));
  // The lambda captures nothing, so it can record only into static storage. That outlives one run
  // of the test, hence the clear.
  static std::vector<int> seen;
  seen.clear();
  h.c->MarkerCallback = [](DctCodec*, int32_t marker, int32_t, const uint8_t*, int32_t) -> int32_t {
    seen.push_back(marker);
    return 0;
  };
  ASSERT_EQ(JpegReadHeaders(h.c, 1), 0);
  // This has to be an ASSERT: front and back of an empty vector are undefined.
  ASSERT_GE(seen.size(), 6u);
  EXPECT_EQ(seen.front(), 0xD8);
  // The walk ends with the scan header, so SOS is the last marker reported.
  EXPECT_EQ(seen.back(), 0xDA);
  EXPECT_NE(std::find(seen.begin(), seen.end(), 0xE2), seen.end());  // the ICC chunk
  // A non-zero answer stops the walk with it.
  CodecHolder stop(f.Read("grad_257x131_icc.jpg"));
  // The value is the test's own, and it has to come back from the reader unchanged.
  stop.c->MarkerCallback = [](DctCodec*, int32_t marker, int32_t, const uint8_t*, int32_t) -> int32_t {
    return marker == 0xDB ? -1234 : 0;
  };
  EXPECT_EQ(JpegReadHeaders(stop.c, 1), -1234);
}

}  // namespace

namespace {

// Like Stream, but without the leading SOI, for streams that start elsewhere.
std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Reads tables from a given offset and length inside a larger input.
TEST(Jfifread, TableStreams) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int32_t status, seen;
  };
  // SOI is optional here, as the second case shows. The seen value is no count of segments: four
  // segments give 7, and the frame and scan add 4 to the 3 of the tables alone. A length of 1 is
  // refused, where JpegReadHeaders resynchronises. The segment past the length claims 0x100 bytes
  // but has only 10 after its length field.
  const std::vector<Case> cases = {
      {"tables", Concat({{0xFF, 0xD8}, Segment(0xDB, Dqt8(0)), Segment(0xC4, Dht()), {0xFF, 0xD9}}), 0, 3},
      {"tables and scan", Concat({Segment(0xDB, Dqt8(0)), Segment(0xC0, GreySof()), Segment(0xC4, Dht()),
                                  Segment(0xDA, {1, 1, 0x00, 0, 63, 0})}),
       0, 7},
      {"JPEG-LS marker", Concat({Segment(0xF7, {1, 2, 3})}), VK_ERR_CMP_1588, 0},
      {"not a marker", Concat({{0x12, 0x34, 0x56, 0x78}}), VK_ERR_FORMAT, 0},
      {"segment past the length", Concat({{0xFF, 0xDB, 0x01, 0x00}, std::vector<uint8_t>(10)}), VK_ERR_FORMAT, 0},
      {"length 1", Concat({{0xFF, 0xDB, 0x00, 0x01, 0, 0}}), VK_ERR_FORMAT, 0},
  };
  for (const Case& k : cases) {
    // The tables sit behind 5 bytes of other data, as in a TIFF file.
    std::vector<uint8_t> bytes = Concat({{1, 2, 3, 4, 5}, k.bytes});
    CodecHolder h(bytes);
    // Starts at a value no case expects, so a result that was never written shows up.
    int32_t seen = -1;
    // The length is that of the tables alone, without the 5 bytes in front.
    EXPECT_EQ(JpegReadTables(h.c, 5, static_cast<int64_t>(k.bytes.size()), &seen), k.status) << k.what;
    if (k.status == 0) {
      EXPECT_EQ(seen, k.seen) << k.what;
      EXPECT_EQ(h.c->QuantStore[0][63], 64) << k.what;
    }
  }
}

// The body has no SOI, as when the header before it was already consumed.
TEST(Jfifread, MarkersAfterAHeaderAndMarkerSearch) {
  std::vector<uint8_t> body = Concat({Segment(0xFE, {'h', 'i'}), Segment(0xDB, Dqt8(0)), Segment(0xC0, GreySof()),
                                      Segment(0xC4, Dht()), Segment(0xDA, {1, 1, 0x00, 0, 63, 0})});
  {
    CodecHolder h(body);
    static int soiCalls;
    soiCalls = 0;
    h.c->MarkerCallback = [](DctCodec*, int32_t marker, int32_t, const uint8_t*, int32_t) -> int32_t {
      soiCalls += marker == 0xD8;
      return 0;
    };
    ASSERT_EQ(JpegReadEmbeddedMarkers(h.c), 0);
    // The callback is told of an SOI once even though the body contains none.
    EXPECT_EQ(soiCalls, 1);
    EXPECT_EQ(h.c->ImageWidth, 16u);
    EXPECT_EQ(h.c->ScanComponents[0], 1);
    // The component points at the stored table itself, as after JpegReadHeaders.
    EXPECT_EQ(h.c->QuantTable[0], h.c->QuantStore[0]);
  }
  {
    // A scan before any table.
    CodecHolder h(Concat({Segment(0xC0, GreySof()), Segment(0xDA, {1, 1, 0x00, 0, 63, 0})}));
    EXPECT_EQ(JpegReadEmbeddedMarkers(h.c), VK_ERR_FORMAT);
  }
  {
    // The search passes over 0xFF 0x11 and stops on the 0xFF of the wanted marker, at offset 4,
    // not behind it. The limit of 100 may exceed the 7 bytes present, as the marker comes first.
    CodecHolder h(Concat({{0x00, 0xFF, 0xFF, 0x11, 0xFF, 0xC4, 0x00}}));
    ASSERT_EQ(JpegFindMarker(h.c, 100, 0xC4), 0);
    EXPECT_EQ(h.c->IoPosition(), 4);
    // The marker sits at offset 50, beyond the limit of 20, so it must not be found.
    CodecHolder limited(Concat({std::vector<uint8_t>(50), {0xFF, 0xC4}}));
    EXPECT_EQ(JpegFindMarker(limited.c, 20, 0xC4), VK_ERR_FORMAT);
  }
  {
    // The component count is set by hand and no marker is read; the single byte only gives the
    // holder an input.
    CodecHolder h({0});
    h.c->ComponentCount = 5;
    EXPECT_EQ(JpegResetComponentIds(h.c), VK_ERR_CODEC_39);
    h.c->ComponentCount = 3;
    ASSERT_EQ(JpegResetComponentIds(h.c), 0);
    EXPECT_EQ(h.c->ComponentIds[2], 255);
    // Row 3 is filled although only three components are set, so the reset of the progress table
    // does not stop at the component count.
    EXPECT_EQ(h.c->CoefProgress[3][63], 255);
  }
}

}  // namespace
