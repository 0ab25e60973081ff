// Node database: trees, blocks, encodings, data and subnode trees, and the
// damaged-structure answers.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "PstFixtures.h"
#include "PstModel.h"
#include "PstStore.h"
#include "vkstatus.h"

using namespace pst;
using psttest::FromHex;
using psttest::GetFixtures;
using psttest::ReadFile;

namespace {

// Each name is used twice: as a file under the fixture directory and as the key of that store's
// entry in the fixture model.
const char* kStores[] = {"unicode_plain.pst", "unicode_permute.pst", "unicode_cyclic.pst",
                         "unicode_deep.pst", "ansi_plain.pst", "ost2013.ost", "ost2013_deep.ost"};

// Holds only the path. Each test opens the store itself and compares it with the model rows kept
// under the same parameter.
class StoreFiles : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    const auto& fx = GetFixtures();
    // Skipping in SetUp also keeps the test body from running, so the bodies use the model without
    // testing ok again.
    if (!fx.ok) GTEST_SKIP() << fx.error;
    path_ = fx.dir + "/" + GetParam();
  }
  std::string path_;
};

// The model is the reference: a node row gives key, data block id and subnode block id, and a
// block row gives id, file offset and, in its fourth column, the contents as hex.
TEST_P(StoreFiles, EveryNodeAndBlockOfTheModelIsFound) {
  PstStore s;
  ASSERT_EQ(VK_SUCCESS, PstStore_Open(s, path_.c_str()));
  const auto& info = GetFixtures().stores[GetParam()];
  EXPECT_EQ(info["unicode"].GetBool() ? 1 : 0, s.unicode);
  EXPECT_EQ(info["crypt"].GetInt(), s.cryptMethod);
  const auto& nodes = info["nodes"].GetArray();
  // Must be an ASSERT, because the code below indexes the first and last rows, and Size() - 1
  // would wrap on an empty list.
  ASSERT_GT(nodes.Size(), 10u);
  for (const auto& n : nodes) {
    const NbtNode* found = Nbt_Find(s.nbtRoot, n[0].GetUint64());
    ASSERT_NE(nullptr, found) << n[0].GetUint64();
    EXPECT_EQ(n[1].GetUint64(), found->bid);
    EXPECT_EQ(n[2].GetUint64(), found->sub);
  }
  // Below the first key, between keys, above the last: absent.
  EXPECT_EQ(nullptr, Nbt_Find(s.nbtRoot, nodes[0][0].GetUint64() - 1));
  // Taking the last row as the highest key relies on the model listing its nodes in ascending
  // order.
  EXPECT_EQ(nullptr, Nbt_Find(s.nbtRoot, nodes[nodes.Size() - 1][0].GetUint64() + 1));
  EXPECT_EQ(nullptr, Nbt_Find(s.nbtRoot, 0x22));

  std::vector<uint8_t> buf;
  const auto& blocks = info["blocks"].GetArray();
  for (const auto& b : blocks) {
    const uint64_t bid = b[0].GetUint64();
    const BbtNode* e = Bbt_Find(s.bbtRoot, bid);
    ASSERT_NE(nullptr, e) << bid;
    EXPECT_EQ(b[1].GetUint64(), e->ib);
    // The one buffer serves all blocks and is compared whole, so a read has to replace its
    // contents and length, not append to them.
    ASSERT_EQ(VK_SUCCESS, PstStore_ReadBlockById(s, bid, buf)) << bid;
    EXPECT_EQ(FromHex(b[3].GetString()), buf) << "block " << bid;
  }
  EXPECT_EQ(nullptr, Bbt_Find(s.bbtRoot, 0));
  // Adding 4 leaves the two low bits of the last id as they are, so this asks for a higher id of
  // the same kind.
  EXPECT_EQ(nullptr, Bbt_Find(s.bbtRoot, blocks[blocks.Size() - 1][0].GetUint64() + 4));
  EXPECT_EQ(VK_ERR_DUMP_CHUNKS, PstStore_ReadBlockById(s, 1, buf));
}

// Decodes the internal blocks of the model by hand and checks that the collectors list the same
// ids in the same order. Byte 0 is the block type, byte 1 its level and bytes 2 and 3 the entry
// count.
TEST_P(StoreFiles, DataAndSubnodeTreesListTheModelsBlocks) {
  PstStore s;
  ASSERT_EQ(VK_SUCCESS, PstStore_Open(s, path_.c_str()));
  const auto& blocks = GetFixtures().stores[GetParam()]["blocks"].GetArray();
  int xblocks = 0, xxblocks = 0, slblocks = 0;
  std::vector<uint8_t> buf;
  for (const auto& b : blocks) {
    const uint64_t bid = b[0].GetUint64();
    if (!Bid_IsInternal(bid)) continue;
    std::vector<uint8_t> plain = FromHex(b[3].GetString());
    // Ids are 8 bytes wide in Unicode stores and 4 in ANSI ones, and the entry offsets below
    // follow from this width.
    const size_t w = s.unicode ? 8 : 4;
    // The count is little-endian: bytes FD 03 give 0xFD | 0x300 = 1021.
    const size_t cEnt = plain[2] | (plain[3] << 8);
    if (plain[0] == 0x01 && plain[1] == 1) {
      std::vector<uint64_t> ids;
      ASSERT_EQ(VK_SUCCESS, PstStore_CollectDataTree(s, plain.data(), plain.size(), ids));
      ASSERT_EQ(cEnt, ids.size());
      // The ids follow an 8-byte header in both layouts, so entry 2 lies at 8 + 2 * 8 = 24 in a
      // Unicode store and at 8 + 2 * 4 = 16 in an ANSI one.
      for (size_t i = 0; i < cEnt; ++i) EXPECT_EQ(ReadLittleEndian(&plain[8 + i * w], int(w)), ids[i]);
      ++xblocks;
    } else if (plain[0] == 0x01 && plain[1] == 2) {
      // An XXBLOCK lists the ids of its XBLOCKs' lists, in order.
      std::vector<uint64_t> ids, expected;
      ASSERT_EQ(VK_SUCCESS, PstStore_CollectDataTree(s, plain.data(), plain.size(), ids));
      for (size_t i = 0; i < cEnt; ++i) {
        // The XXBLOCK holds only the ids of XBLOCKs, so each of those has to be read before its
        // own list can be added to the expected one.
        ASSERT_EQ(VK_SUCCESS, PstStore_ReadBlockById(s, ReadLittleEndian(&plain[8 + i * w], int(w)), buf));
        const size_t n = buf[2] | (buf[3] << 8);
        for (size_t k = 0; k < n; ++k) expected.push_back(ReadLittleEndian(&buf[8 + k * w], int(w)));
      }
      EXPECT_EQ(expected, ids);
      // A full 8 KiB Unicode XBLOCK lists (8192 - 16 - 8) / 8 = 1021 ids, so a longer list shows
      // that more than one child was followed.
      EXPECT_GT(ids.size(), 1021u);
      ++xxblocks;
    } else if (plain[0] == 0x02 && plain[1] == 0) {
      // Only leaf blocks, level 0, are compared here. A subnode block of a higher level matches no
      // branch and is not counted.
      std::vector<SlEntry> subs;
      ASSERT_EQ(VK_SUCCESS, PstStore_CollectSubnodes(s, plain.data(), plain.size(), subs));
      ASSERT_EQ(cEnt, subs.size());
      // Unlike the data tree, the subnode header shrinks with the id width. An entry is three ids
      // wide, so in a Unicode store entry 1 starts at 8 + 24 = 32 and its data id lies at 40.
      const size_t head = s.unicode ? 8 : 4;
      for (size_t i = 0; i < cEnt; ++i) {
        EXPECT_EQ(ReadLittleEndian(&plain[head + i * 3 * w], int(w)), subs[i].nid);
        EXPECT_EQ(ReadLittleEndian(&plain[head + i * 3 * w + w], int(w)), subs[i].bidData);
      }
      ++slblocks;
    }
  }
  // The comparisons above run only for blocks that exist, so without these counts a store lacking
  // a block kind would pass unchecked.
  EXPECT_GT(xblocks, 0);
  EXPECT_EQ(s.unicode ? 1 : 0, xxblocks);  // 4-byte ids fit 2,043 per XBLOCK
  EXPECT_GT(slblocks, 0);
}

// Two tests over seven stores make 14 cases.
INSTANTIATE_TEST_SUITE_P(Stores, StoreFiles, ::testing::ValuesIn(kStores));

// Looks at the model only and opens no store. A root at level 2 stands above levels 1 and 0, which
// makes three levels, so the lookups in this store have intermediate pages to pass through.
TEST(PstStore, DeepStoreHasThreeLevelTrees) {
  const auto& fx = GetFixtures();
  if (!fx.ok) GTEST_SKIP() << fx.error;
  const auto& levels = fx.stores["unicode_deep.pst"]["levels"];
  EXPECT_GE(levels[0].GetInt(), 2);
  EXPECT_GE(levels[1].GetInt(), 2);
}

// Keeps intact images of two stores. A test copies one, changes a few bytes and opens the copy
// from memory, and it starts again from the intact image for the next fault so that faults do not
// add up.
class DamagedStore : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto& fx = GetFixtures();
    if (!fx.ok) GTEST_SKIP() << fx.error;
    bytes_ = ReadFile(fx.dir + "/unicode_plain.pst");
    deep_ = ReadFile(fx.dir + "/unicode_deep.pst");
    // The tests write at fixed offsets, so an image too short for them has to stop here.
    ASSERT_GT(bytes_.size(), 0x4400u);
  }
  // In the Unicode header the root record starts at 180, and the file offset of the NBT root page
  // lies 44 bytes into it. The offset does not hold for ANSI stores.
  static uint64_t NbtIb(const std::vector<uint8_t>& f) { return ReadLittleEndian(&f[180 + 44], 8); }
  std::vector<uint8_t> bytes_, deep_;
};

TEST_F(DamagedStore, HeaderFaults) {
  PstStore s;
  // The intact image has to open first, otherwise the refusals below would prove nothing about the
  // changed bytes.
  EXPECT_EQ(VK_SUCCESS, PstStore_OpenMemory(s, bytes_.data(), bytes_.size()));
  std::vector<uint8_t> f = bytes_;
  f[8] = 'X';
  PstStore a;
  EXPECT_EQ(VK_ERR_FORMAT, PstStore_OpenMemory(a, f.data(), f.size()));
  f = bytes_;
  // Byte 513 of the Unicode header is the crypt method. A method that cannot be decoded is told
  // apart from a file that is no store at all.
  f[513] = 0x10;
  PstStore b;
  EXPECT_EQ(VK_ERR_UNSUPPORTED_LAYOUT, PstStore_OpenMemory(b, f.data(), f.size()));
  PstStore c;
  EXPECT_EQ(VK_ERR_FILE_READ, PstStore_OpenMemory(c, bytes_.data(), 11));
  PstStore d;
  // 600 bytes include the signature and the crypt method, yet the answer is still a read failure
  // and not a format error.
  EXPECT_EQ(VK_ERR_FILE_READ, PstStore_OpenMemory(d, bytes_.data(), 600));
  PstStore e;
  EXPECT_EQ(VK_ERR_FILE_OPEN, PstStore_Open(e, "/nonexistent/store.pst"));
}

TEST_F(DamagedStore, PageEntriesBeyondThePageAreRefused) {
  std::vector<uint8_t> f = bytes_;
  const uint64_t ib = NbtIb(f);
  // 255 * 32 = 8,160 bytes of entries cannot fit in the 488 bytes that come before the count.
  f[ib + 488] = 255;  // cEnt 255 of 32-byte entries
  PstStore s;
  EXPECT_EQ(VK_ERR_DUMP_CHUNKS, PstStore_OpenMemory(s, f.data(), f.size()));
  f = bytes_;
  f[ib + 496] = 0x80;  // a BBT page where the NBT root should be
  PstStore t;
  EXPECT_EQ(VK_ERR_DUMP_CHUNKS, PstStore_OpenMemory(t, f.data(), f.size()));
  f = bytes_;
  // A Unicode node entry has its subnode id at offset 16, so a 16-byte entry would end just before
  // it.
  f[ib + 490] = 16;  // leaf entries too small
  PstStore u;
  EXPECT_EQ(VK_ERR_DUMP_CHUNKS, PstStore_OpenMemory(u, f.data(), f.size()));
}

TEST_F(DamagedStore, PagesPointingAtThemselvesOrTooDeepAreRefused) {
  std::vector<uint8_t> f = deep_;
  const uint64_t ib = NbtIb(f);
  // Only an intermediate page has child entries, with the key at 0, the page id at 8 and the file
  // offset at 16. The loop below overwrites that offset, which would make no cycle on a leaf.
  ASSERT_GT(f[ib + 491], 0);  // an intermediate root page
  // First child entry points back at the root page.
  for (int i = 0; i < 8; ++i) f[ib + 16 + i] = static_cast<uint8_t>(ib >> (8 * i));
  PstStore s;
  EXPECT_EQ(VK_ERR_DUMP_CHUNKS, PstStore_OpenMemory(s, f.data(), f.size()));
  f = deep_;
  // Only the root's level changes and its children keep theirs. The refusal has to come while
  // opening, before any lookup.
  f[ib + 491] = 9;
  PstStore t;
  EXPECT_EQ(VK_ERR_DUMP_CHUNKS, PstStore_OpenMemory(t, f.data(), f.size()));
}

// The 2013 OST form: "SO" stores of 4 KiB pages whose data blocks are
// compressed; a compressed block that does not inflate to its recorded size,
// or names another id in its 24-byte trailer, is refused.
TEST(OstStore, CompressedBlocksInflateAndDamagedOnesAreRefused) {
  const auto& fx = GetFixtures();
  if (!fx.ok) GTEST_SKIP() << fx.error;
  const std::vector<uint8_t> bytes = ReadFile(fx.dir + "/ost2013.ost");
  ASSERT_GT(bytes.size(), 4096u);
  EXPECT_EQ('O', bytes[9]);
  PstStore s;
  ASSERT_EQ(VK_SUCCESS, PstStore_OpenMemory(s, bytes.data(), bytes.size()));
  EXPECT_TRUE(s.fourK);
  const BbtNode* packed = nullptr;
  int compressed = 0;
  for (const auto& b : fx.stores["ost2013.ost"]["blocks"].GetArray()) {
    const BbtNode* e = Bbt_Find(s.bbtRoot, b[0].GetUint64());
    ASSERT_NE(nullptr, e);
    // Differing stored and inflated sizes mark a compressed block.
    if (e->cbInflated != e->cb) {
      ++compressed;
      EXPECT_EQ(FromHex(b[3].GetString()).size(), e->cbInflated);
      // Keeps the block with the largest stored size. The pointer leads into the tree of s, so s
      // has to outlive its use.
      if (!packed || e->cb > packed->cb) packed = e;
    }
  }
  ASSERT_NE(nullptr, packed);
  EXPECT_GT(compressed, 10);
  const uint64_t bid = packed->key;
  std::vector<uint8_t> buf;
  ASSERT_EQ(VK_SUCCESS, PstStore_ReadBlockById(s, bid, buf));
  EXPECT_EQ(packed->cbInflated, buf.size());
  const struct {
    size_t offset;  // from the block's start; past the data: from its slot's end
    bool fromEnd;
  } faults[] = {{packed->cb / 2, false}, {1, false}, {16, true}};
  for (const auto& fault : faults) {
    std::vector<uint8_t> f = bytes;
    // Data and the 24-byte trailer are rounded up to 512. With cb 1000 the slot is 1535 / 512 *
    // 512 = 1024, so the trailer starts at 1000 and the fault 16 from the end hits the id at 1008.
    const size_t slot = (packed->cb + 24 + 511) / 512 * 512;
    f[packed->ib + (fault.fromEnd ? slot - fault.offset : fault.offset)] ^= 0x5A;
    PstStore t;
    // Opening still succeeds because the damage lies inside a block, and it shows only when that
    // block is read.
    ASSERT_EQ(VK_SUCCESS, PstStore_OpenMemory(t, f.data(), f.size()));
    EXPECT_EQ(VK_ERR_DUMP_CHUNKS, PstStore_ReadBlockById(t, bid, buf)) << fault.offset;
  }
  // A PST header with the OST's signature still opens as a store; any other
  // client signature does not.
  std::vector<uint8_t> f = bytes;
  f[9] = 'X';
  PstStore u;
  EXPECT_EQ(VK_ERR_FORMAT, PstStore_OpenMemory(u, f.data(), f.size()));
}

TEST_F(DamagedStore, BlockTrailerNamingAnotherIdIsRefused) {
  PstStore s;
  ASSERT_EQ(VK_SUCCESS, PstStore_OpenMemory(s, bytes_.data(), bytes_.size()));
  const BbtNode* e = Bbt_Find(s.bbtRoot, 4);
  ASSERT_NE(nullptr, e);
  std::vector<uint8_t> f = bytes_;
  // A Unicode slot is data plus a 16-byte trailer rounded up to 64, and the trailer ends with the
  // 8-byte id. The flip below hits the id's low byte and turns 4 into 0x44.
  const size_t total = (e->cb + 16 + 63) / 64 * 64;
  f[e->ib + total - 8] ^= 0x40;
  PstStore t;
  ASSERT_EQ(VK_SUCCESS, PstStore_OpenMemory(t, f.data(), f.size()));
  std::vector<uint8_t> buf;
  EXPECT_EQ(VK_ERR_DUMP_CHUNKS, PstStore_ReadBlockById(t, 4, buf));
}

TEST(PstStore, HundredByteUnicodeBlockOccupies128Bytes) {
  // A store of the header and one block at 0x4400, whose trailer sits at
  // 128 - 16: the BBT says cb 100.
  std::vector<uint8_t> f(0x4400 + 128 + 1024, 0);
  memcpy(&f[0], "!BDN", 4);
  // The client signature "SM" and version 23, which selects the Unicode layout.
  f[8] = 0x53; f[9] = 0x4D; f[10] = 23;
  const uint64_t nbt = 0x4400 + 128, bbt = nbt + 512;
  for (int i = 0; i < 8; ++i) {
    // Both page offsets are stored low byte first. The NBT page is at 0x4480 and the BBT page at
    // 0x4680.
    f[180 + 44 + i] = static_cast<uint8_t>(nbt >> (8 * i));
    f[180 + 60 + i] = static_cast<uint8_t>(bbt >> (8 * i));
  }
  for (int i = 0; i < 100; ++i) f[0x4400 + i] = static_cast<uint8_t>(i);
  // (100 + 16 + 63) / 64 * 64 = 128, so the trailer is at 112, with its size first and its id 8
  // bytes later at 120. Reading a trailer straight after the data, at 100, would not find id 8.
  f[0x4400 + 112] = 100;
  f[0x4400 + 120] = 8;  // trailer bid
  f[nbt + 496] = 0x81;
  // The entry count stays 0, so this is an empty node leaf, which has to be accepted.
  f[nbt + 490] = 32;
  f[bbt + 496] = 0x80;
  // One 24-byte leaf entry: id at 0, file offset at 8 and size at 16.
  f[bbt + 488] = 1; f[bbt + 490] = 24;
  f[bbt + 0] = 8;
  f[bbt + 9] = 0x44;  // ib 0x4400
  f[bbt + 16] = 100;
  PstStore s;
  ASSERT_EQ(VK_SUCCESS, PstStore_OpenMemory(s, f.data(), f.size()));
  std::vector<uint8_t> buf;
  ASSERT_EQ(VK_SUCCESS, PstStore_ReadBlockById(s, 8, buf));
  ASSERT_EQ(100u, buf.size());
  EXPECT_EQ(99, buf[99]);
}

TEST(PstStore, DataTreeBoundsAndShortBlocks) {
  const auto& fx = GetFixtures();
  if (!fx.ok) GTEST_SKIP() << fx.error;
  std::vector<uint8_t> bytes = ReadFile(fx.dir + "/unicode_plain.pst");
  PstStore s;
  ASSERT_EQ(VK_SUCCESS, PstStore_OpenMemory(s, bytes.data(), bytes.size()));
  std::vector<uint64_t> ids;
  // One byte short of the 8-byte header that comes before the ids.
  const uint8_t shortBlock[7] = {1, 1, 1, 0, 0, 0, 0};
  EXPECT_EQ(VK_ERR_UNSUPPORTED_LAYOUT, PstStore_CollectDataTree(s, shortBlock, 7, ids));
  std::vector<SlEntry> subs;
  EXPECT_EQ(VK_ERR_UNSUPPORTED_LAYOUT, PstStore_CollectSubnodes(s, shortBlock, 7, subs));
  // An XBLOCK listing one block 1021 times, many times over, stops at the
  // count the file can hold.
  std::vector<uint8_t> x(8 + 1021 * 8, 0);
  x[0] = 1; x[1] = 1; x[2] = 1021 & 0xFF; x[3] = 1021 >> 8;
  for (size_t i = 0; i < 1021; ++i) x[8 + i * 8] = 4;
  int st = VK_SUCCESS;
  // ids is carried from round to round, so the limit applies to the total and not to one call. For
  // a file of 1 MiB the bound below is 16,385 ids, which would be passed in round 17 at 1021 a
  // round.
  for (int round = 0; round < 1000 && st == VK_SUCCESS; ++round)
    st = PstStore_CollectDataTree(s, x.data(), x.size(), ids);
  EXPECT_EQ(VK_ERR_DUMP_CHUNKS, st);
  EXPECT_LE(ids.size(), bytes.size() / 64 + 1);
}

TEST(PstCrypt, PermuteRoundTripsAndCyclicMatchesTheIndependentDecoder) {
  // The fixed seed gives the same bytes, keys and lengths on every run, so a failure can be
  // repeated.
  std::mt19937 rng(7);
  std::vector<uint8_t> data(4096), copy;
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  copy = data;
  Block_DecodePermute(copy.data(), copy.size(), true);
  // Without this check the round trip would also pass if both directions did nothing.
  EXPECT_NE(copy, data);
  Block_DecodePermute(copy.data(), copy.size(), false);
  EXPECT_EQ(copy, data);

  void* lib = dlopen("libpff.so.1", RTLD_NOW);
  // The library is optional. The round trip above has already been checked when the comparison is
  // skipped.
  if (!lib) GTEST_SKIP() << "libpff1 not installed";
  using Decrypt = long (*)(uint8_t, uint32_t, uint8_t*, size_t, void**);
  auto decrypt = reinterpret_cast<Decrypt>(dlsym(lib, "libpff_encryption_decrypt"));
  ASSERT_NE(nullptr, decrypt);
  for (int round = 0; round < 50; ++round) {
    const uint32_t key = static_cast<uint32_t>(rng());
    // Lengths run from 1 to 3000, odd ones included, and stay within the 4096 bytes of data.
    const size_t n = 1 + rng() % 3000;
    std::vector<uint8_t> ours(data.begin(), data.begin() + static_cast<long>(n)), theirs = ours;
    Block_DecodeCyclic(ours.data(), n, key);
    void* err = nullptr;
    ASSERT_GE(decrypt(2, key, theirs.data(), n, &err), 0);
    EXPECT_EQ(theirs, ours) << "key " << key << " length " << n;
    std::vector<uint8_t> perm(data.begin(), data.begin() + static_cast<long>(n)), perm2 = perm;
    Block_DecodePermute(perm.data(), n, false);
    // Method 1 is the permutation and method 2 above the cyclic cipher. Our permute decoder takes
    // no key, so the results have to agree whatever key is passed here.
    ASSERT_GE(decrypt(1, key, perm2.data(), n, &err), 0);
    EXPECT_EQ(perm2, perm);
  }
  dlclose(lib);
}

TEST(PstStore, ReadLittleEndianWidths) {
  const uint8_t b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(0x01u, ReadLittleEndian(b, 1));
  EXPECT_EQ(0x0201u, ReadLittleEndian(b, 2));
  // Three bytes match no integer type, so this checks that the value is built byte by byte.
  EXPECT_EQ(0x030201u, ReadLittleEndian(b, 3));
  EXPECT_EQ(0x0807060504030201ull, ReadLittleEndian(b, 8));
}

}  // namespace
