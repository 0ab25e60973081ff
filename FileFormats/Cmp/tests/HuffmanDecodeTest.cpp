// The block decoders against libjpeg-turbo's jpeg_read_coefficients, over
// every window size the read callback may hand out, and the bit reader's
// stuffing and marker rules.
#include <gtest/gtest.h>
#include <setjmp.h>
#include <stdio.h>
// clang-format off
#include <jpeglib.h>
// clang-format on

#include "Ici/DctCodec.h"
#include "Jfif/Jfifread.h"
#include "JpegFixtures.h"
#include "SequentialScan.h"
#include "Swcu/CUBUILD.h"
#include "vkstatus.h"

namespace {

struct ReferenceError {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

void ReferenceErrorExit(j_common_ptr info) { longjmp(reinterpret_cast<ReferenceError*>(info->err)->jump, 1); }

struct ReferenceBlocks {
  int widthBlocks, heightBlocks;
  std::vector<int16_t> natural;
};

// Quantised blocks of every component in natural order; false when libjpeg refuses.
bool ReadReference(const std::vector<uint8_t>& data, std::vector<ReferenceBlocks>* out) {
  static jpeg_decompress_struct info;
  static ReferenceError error;
  info.err = jpeg_std_error(&error.pub);
  error.pub.error_exit = ReferenceErrorExit;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&info, TRUE);
  jvirt_barray_ptr* arrays = jpeg_read_coefficients(&info);
  out->clear();
  for (int ci = 0; ci < info.num_components; ci++) {
    jpeg_component_info* comp = &info.comp_info[ci];
    ReferenceBlocks r{static_cast<int>(comp->width_in_blocks), static_cast<int>(comp->height_in_blocks), {}};
    r.natural.resize(static_cast<size_t>(r.widthBlocks) * r.heightBlocks * 64);
    for (int by = 0; by < r.heightBlocks; by++) {
      JBLOCKARRAY row = (*info.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&info), arrays[ci], by, 1, FALSE);
      for (int bx = 0; bx < r.widthBlocks; bx++)
        for (int k = 0; k < 64; k++)
          r.natural[(static_cast<size_t>(by) * r.widthBlocks + bx) * 64 + k] = row[0][bx][k];
    }
    out->push_back(std::move(r));
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

// Number of blocks that differ; the first difference is reported.
int CompareBlocks(std::vector<ComponentBlocks>& ours, const std::vector<ReferenceBlocks>& ref, const std::string& what) {
  if (ours.size() != ref.size()) {
    ADD_FAILURE() << what << ": component count";
    return 1;
  }
  int differing = 0;
  for (size_t ci = 0; ci < ref.size(); ci++) {
    const ReferenceBlocks& r = ref[ci];
    if (ours[ci].widthBlocks < r.widthBlocks || ours[ci].heightBlocks < r.heightBlocks) {
      ADD_FAILURE() << what << ": block grid of component " << ci;
      return 1;
    }
    for (int by = 0; by < r.heightBlocks; by++)
      for (int bx = 0; bx < r.widthBlocks; bx++) {
        const int16_t* block = ours[ci].Block(bx, by);
        const int16_t* want = &r.natural[(static_cast<size_t>(by) * r.widthBlocks + bx) * 64];
        for (int k = 0; k < 64; k++)
          if (block[k] != want[kZigZagToNatural[k]]) {
            if (differing++ == 0)
              ADD_FAILURE() << what << ": component " << ci << " block " << bx << "," << by << " coefficient " << k;
            break;
          }
      }
  }
  return differing;
}

int32_t DecodeFile(const std::vector<uint8_t>& data, uint32_t window, BlockDecoder kind,
                   std::vector<ComponentBlocks>* out, std::vector<ReaderState>* trace = nullptr) {
  DctCodec* c = DctCodecCreate();
  c->SetDefaults(0);
  MemoryInput in;
  in.data = data.data();
  in.size = static_cast<int64_t>(data.size());
  in.window = window;
  in.copy = window != 0;
  AttachMemory(c, &in);
  int32_t status = JpegReadHeaders(c, 1);
  if (status == 0)
    status = DecodeSequentialScan(c, kind, out, -1, trace);
  c->Close();
  DctCodecDelete(c);
  return status;
}

bool Sequential8(const std::string& name) {
  return name != "arith.jpg" && name != "compound.jpg" && name != "prefix5000.jpg" && name != "nodht.jpg";
}

TEST(HuffmanDecode, BlocksEqualLibjpegForEveryWindow) {
  JpegFixtures& f = JpegFixtures::Get();
  ASSERT_TRUE(f.ok());
  const uint32_t windows[] = {0, 1, 2, 3, 639, 640, 641, 700};
  const BlockDecoder kinds[] = {BlockDecoder::Twelve, BlockDecoder::Natural};
  int files = 0;
  for (const std::string& name : f.names()) {
    if (!Sequential8(name))
      continue;
    std::vector<uint8_t> data = f.Read(name);
    std::vector<ReferenceBlocks> ref;
    // What libjpeg does not read (a DNL height, text before SOI, a comment of
    // a wrong length) is judged by the file without the edit.
    bool edited = name == "dnl.jpg" || name == "prefix300.jpg" || name == "com_long.jpg";
    ASSERT_TRUE(ReadReference(edited ? f.Read("grad_257x131_420.jpg") : data, &ref)) << name;
    for (uint32_t window : windows)
      for (BlockDecoder kind : kinds) {
        // The large file once per decoder, in whole and in odd windows.
        if (data.size() > 100000 && window != 0 && window != 641)
          continue;
        std::vector<ComponentBlocks> ours;
        std::string what = name + " window " + std::to_string(window) + " decoder " +
                           std::to_string(static_cast<int>(kind));
        ASSERT_EQ(DecodeFile(data, window, kind, &ours), 0) << what;
        ASSERT_EQ(CompareBlocks(ours, ref, what), 0);
      }
    files++;
  }
  EXPECT_GT(files, 75);
}

// The band decoder's 64-bit reader hands back what it read past 32 bits:
// after every block its state is the byte-at-a-time decoder's, in whole
// inputs and in windows that end inside codes, stuffing and markers.
TEST(HuffmanDecode, WideReaderLeavesTheStateOfTheByteReader) {
  JpegFixtures& f = JpegFixtures::Get();
  ASSERT_TRUE(f.ok());
  int files = 0;
  for (const std::string& name : f.names()) {
    if (!Sequential8(name))
      continue;
    std::vector<uint8_t> data = f.Read(name);
    for (uint32_t window : {0u, 3u, 641u}) {
      if (data.size() > 100000 && window == 3)
        continue;
      std::vector<ComponentBlocks> slow, natural;
      std::vector<ReaderState> slowTrace, naturalTrace;
      const std::string what = name + " window " + std::to_string(window);
      ASSERT_EQ(DecodeFile(data, window, BlockDecoder::Twelve, &slow, &slowTrace), 0) << what;
      ASSERT_EQ(DecodeFile(data, window, BlockDecoder::Natural, &natural, &naturalTrace), 0) << what;
      ASSERT_EQ(slowTrace.size(), naturalTrace.size()) << what;
      for (size_t i = 0; i < slowTrace.size(); i++)
        ASSERT_TRUE(slowTrace[i] == naturalTrace[i]) << what << " block " << i;
    }
    files++;
  }
  EXPECT_GT(files, 75);
}

// Decodes a hand-made entropy-coded segment with one DC and one AC table.
struct BitsCase {
  std::vector<uint8_t> data;
  DctCodec* c = DctCodecCreate();
  MemoryInput in;
  uint32_t* dc = nullptr;
  uint32_t* ac = nullptr;
  BitsCase(std::vector<uint8_t> bytes, const uint8_t* dcSpec, const uint8_t* acSpec) : data(std::move(bytes)) {
    c->SetDefaults(0);
    in.data = data.data();
    in.size = static_cast<int64_t>(data.size());
    AttachMemory(c, &in);
    BuildDecodeLookup(dcSpec, kDecodeLookupDc, &dc, nullptr);
    BuildDecodeLookup(acSpec, kDecodeLookupAc, &ac, nullptr);
    PrimeScanReader(c);
  }
  ~BitsCase() {
    V_LocalFree(dc, __LINE__, __FILE__);
    V_LocalFree(ac, __LINE__, __FILE__);
    DctCodecDelete(c);
  }
};

// One symbol per length 1..8 for DC: "0" size 0, "10" size 1, ... as listed.
const uint8_t kDcOnes[16 + 3] = {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 8};
// AC: "0" EOB, "10" 0x01, "110" 0x30, "1110" 0xF0, "11110" 0x11.
const uint8_t kAcSmall[16 + 5] = {1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x01, 0x30, 0xF0, 0x11};

TEST(HuffmanDecode, StuffingAndMarkers) {
  {
    BitsCase k({0xFF, 0x00, 0x12}, kDcOnes, kAcSmall);
    EXPECT_EQ(k.c->BitBuffer >> 24, 0xFFu);
    EXPECT_EQ((k.c->BitBuffer >> 16) & 0xFF, 0x12u);
  }
  {
    BitsCase k({0xFF, 0xFF, 0x00, 0x34}, kDcOnes, kAcSmall);
    EXPECT_EQ(k.c->BitBuffer >> 16, 0xFF34u);
  }
  {
    BitsCase k({0x55, 0xFF, 0xFF, 0xD0, 0x77}, kDcOnes, kAcSmall);
    EXPECT_EQ(k.c->BitBuffer >> 16, 0x55FFu);
    EXPECT_EQ(k.c->MarkerSeen, 1);
    EXPECT_EQ(*k.c->ByteCursor, 0xD0);
    EXPECT_EQ(k.c->DecBitCount, 16);
  }
  {
    BitsCase k({0x81, 0xFF, 0xD3, 0x00}, kDcOnes, kAcSmall);
    EXPECT_EQ(k.c->MarkerSeen, 1);
    EXPECT_EQ(*k.c->ByteCursor, 0xD3);
    EXPECT_EQ(k.c->DecBitCount, 8);
  }
}

TEST(HuffmanDecode, BlockShapes) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bits;
    int32_t status;
    std::vector<std::pair<int, int>> coefficients;  // position, value
  };
  // DC "10"+1 bit: size 1. AC codes as in kAcSmall.
  const std::vector<Case> cases = {
      // DC 0 ("0"), EOB ("0"): only the DC is written.
      {"EOB first", {0x00}, 0, {{0, 0}}},
      // DC size 1 value 1 ("10 1"), 0x30 ("110": run 3 size 0 advances 16), 0x01 ("10"+"1"), EOB.
      {"run 3 size 0 advances 16", {0xBA, 0x80}, 0, {{0, 1}, {17, 1}}},
      // Three ZRLs then 0x30 reach 65: the block ends, nothing written past it.
      {"ZRL past the end", {0x77, 0x76}, 0, {{0, 0}, {63, 0}}},
      // Three ZRLs, fourteen 0x01 (49 to 62), then 0x11 with value -1 would
      // land on 64: it lands on the last coefficient, as libjpeg decodes it.
      {"run past the end", {0x77, 0x75, 0xB6, 0xDB, 0x6D, 0xB6, 0xDB, 0xE0}, 0, {{49, 1}, {62, 1}, {63, -1}}},
      // Truncated: zeros after the end decode as DC 0 and EOB, DecBitCount negative.
      {"ended input", {}, 0, {{0, 0}}},
  };
  for (const Case& k : cases) {
    BitsCase b(k.bits, kDcOnes, kAcSmall);
    int16_t block[64] = {};
    int32_t predictor = 0;
    EXPECT_EQ(b.c->DecodeBlock12(block, &predictor, b.dc, b.ac), k.status) << k.what;
    for (auto [pos, value] : k.coefficients)
      EXPECT_EQ(block[pos], value) << k.what << " position " << pos;
    if (k.bits.empty()) {
      EXPECT_LT(b.c->DecBitCount, 0) << k.what;
    }
  }
}

TEST(HuffmanDecode, BadCodesLeaveTheReaderStateAndDcAbove15IsDamage) {
  // A DC table of one code "0": the pattern 1... has no code.
  const uint8_t dcOne[16 + 1] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  BitsCase k({0xC0, 0x00}, dcOne, kAcSmall);
  uint32_t before = k.c->BitBuffer;
  int32_t count = k.c->DecBitCount;
  int16_t block[64] = {};
  int32_t predictor = 5;
  EXPECT_EQ(k.c->DecodeBlock12(block, &predictor, k.dc, k.ac), VK_ERR_CODEC_DAMAGED);
  EXPECT_EQ(k.c->BitBuffer, before);
  EXPECT_EQ(k.c->DecBitCount, count);
  EXPECT_EQ(predictor, 5);
  // A DC symbol 16 in an 8-bit scan.
  const uint8_t dc16[16 + 1] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16};
  BitsCase big({0x00, 0x00, 0x00, 0x00}, dc16, kAcSmall);
  std::vector<uint32_t> runValues(1u << kDecodeLookupAc);
  BuildAcRunValues(big.ac, runValues.data());
  EXPECT_EQ(big.c->DecodeBlockNatural(block, &predictor, big.dc, big.ac, runValues.data()), VK_ERR_CODEC_DAMAGED);
  EXPECT_EQ(big.c->DecodeBlock12(block, &predictor, big.dc, big.ac), 0);
}

}  // namespace
