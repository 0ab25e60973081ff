// The byte window: positioned and sequential reads, tile budgets, marker
// segments, resynchronisation, the bit writer and moving file bytes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "Ici/DctCodec.h"
#include "SequentialScan.h"
#include "vkkrn_io.h"
#include "vkstatus.h"

namespace {

// Owns the input bytes and a codec that reads them. The codec is given the address of `in`, and
// `in.data` points into `data`, so a Reader has to stay where it was built; a copy would also
// delete the codec twice.
struct Reader {
  std::vector<uint8_t> data;
  DctCodec* c = DctCodecCreate();
  MemoryInput in;
  explicit Reader(std::vector<uint8_t> bytes, uint32_t window = 0) : data(std::move(bytes)) {
    c->SetDefaults(0);
    in.data = data.data();
    in.size = static_cast<int64_t>(data.size());
    in.window = window;
    AttachMemory(c, &in);
  }
  ~Reader() { DctCodecDelete(c); }
};

// The values step by 7 modulo 256 (3, 10, 17 and so on), so they repeat only after 256 bytes. A
// read or move that is a few bytes off therefore yields different values.
std::vector<uint8_t> Counting(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; i++)
    v[i] = static_cast<uint8_t>(i * 7 + 3);
  return v;
}

// Both targets lie past the first window, which ends at 1000. The seek to 1511 is reached by
// reading on, while the one to 1512 asks the input for that position.
TEST(ByteStream, ShortForwardSeeksStaySequential) {
  for (int gap : {511, 512}) {
    Reader r(Counting(4000), 1000);
    uint8_t b;
    ASSERT_EQ(r.c->ReadBytes(&b, 1), 0);  // buffer 0..999
    ASSERT_EQ(r.c->SeekRead(1000 + gap, 0), 0);
    // The recorded position is -1 when the last request to the input was sequential.
    EXPECT_EQ(r.in.lastPosition, gap == 511 ? -1 : 1000 + gap) << gap;
    ASSERT_EQ(r.c->ReadBytes(&b, 1), 0);
    EXPECT_EQ(b, r.data[1000 + gap]);
    EXPECT_EQ(r.c->IoPosition(), 1001 + gap);
  }
}

// With windows of 7 bytes, the 250-byte read crosses 35 window boundaries.
TEST(ByteStream, ReadsAcrossWindowsAndFailsPastTheEnd) {
  Reader r(Counting(300), 7);
  std::vector<uint8_t> got(250);
  ASSERT_EQ(r.c->ReadBytes(got.data(), 250), 0);
  EXPECT_TRUE(std::equal(got.begin(), got.end(), r.data.begin()));
  // Only 50 bytes are left, so asking for 60 fails. The seek that follows shows that the reader is
  // still usable after the error.
  EXPECT_EQ(r.c->ReadBytes(got.data(), 60), VK_ERR_CODEC_34);
  // Back inside the data, by a positioned read.
  ASSERT_EQ(r.c->SeekRead(3, 0), 0);
  ASSERT_EQ(r.c->ReadBytes(got.data(), 2), 0);
  EXPECT_EQ(got[0], r.data[3]);
}

// `count` carries the budget in and the bytes granted out, and `state` is also rewritten by the
// call.
TEST(ByteStream, TileBudgetEndsTheLastWindowExactly) {
  Reader r(Counting(1000));
  uint8_t* window = nullptr;
  uint32_t count = 100;
  int32_t state = 3;
  ASSERT_EQ(r.c->TakeInput(&window, 0, &count, &state), 0);
  EXPECT_EQ(count, 100u);
  EXPECT_EQ(state, 1);
  // The window points straight into the reader's own bytes; nothing is copied.
  EXPECT_EQ(window, r.data.data());
  EXPECT_EQ(r.c->IoPosition(), 100);
  state = 0;
  // `count` still holds 100 here and 900 bytes of input remain, yet the call grants none because
  // the budget is used up.
  ASSERT_EQ(r.c->TakeInput(&window, 0, &count, &state), 0);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(state, 1);
  state = 7;
  EXPECT_EQ(r.c->TakeInput(&window, 0, &count, &state), VK_ERR_CODEC_59);
}

TEST(ByteStream, SegmentsAndTheMarkerAfterThem) {
  struct Case {
    std::vector<uint8_t> bytes;  // after the marker code
    int32_t marker, tolerant, status;
    int32_t length;
    int64_t cursorAfter;  // offset of the cursor from the start
  };
  // The stored length is the declared one less its own two bytes, so 00 04 gives 2. When no marker
  // follows the segment, the cursor returns to the length bytes with either setting of `tolerant`,
  // which changes only the status. Input that ends inside a segment is reported even when
  // tolerant.
  const Case cases[] = {
      {{0x00, 0x04, 1, 2, 0xFF, 0xC4}, 0xFE, 0, 0, 2, 4},     // a marker follows: cursor on it
      {{0x00, 0x04, 1, 2, 0x33, 0x44}, 0xFE, 0, VK_ERR_CODEC_DAMAGED, 2, 0},  // back to the length
      {{0x00, 0x04, 1, 2, 0x33, 0x44}, 0xFE, 1, 0, 2, 0},
      {{0x00, 0x01, 9}, 0xFE, 0, VK_ERR_CODEC_DAMAGED, 1, 2},
      {{0x00, 0x08, 1}, 0xDB, 1, VK_ERR_CODEC_SEGMENT_ENDED, 6, -1},
      {{0x00, 0x04, 1, 2}, 0x01, 1, 0, 0, 0},                  // not a segment marker: nothing read
      {{0x00, 0x04, 1, 2}, 0x01, 0, VK_ERR_CODEC_DAMAGED, 0, 0},
  };
  for (const Case& k : cases) {
    Reader r(k.bytes);
    ASSERT_EQ(r.c->LoadNextWindow(), 0);
    uint8_t* start = r.c->ByteCursor;
    EXPECT_EQ(r.c->SkipSegment(k.marker, k.tolerant), k.status);
    if (k.status != VK_ERR_CODEC_SEGMENT_ENDED && k.marker != 0x01) {
      EXPECT_EQ(r.c->SegmentLength, k.length);
    }
    if (k.cursorAfter >= 0) {
      EXPECT_EQ(r.c->ByteCursor - start, k.cursorAfter);
    }
  }
}

TEST(ByteStream, Resynchronisation) {
  struct Case {
    std::vector<uint8_t> bytes;
    uint32_t window;
    int32_t restart, dataEnded, markerSeen;
    uint8_t at;  // byte under the cursor when a marker was seen
  };
  // FF 00 is stuffed data and does not stop the search. D3 yields restart 3, its low three bits,
  // with the cursor on the code byte after the fill bytes. Both D9 and running out of input set
  // DataEnded without reporting a marker.
  const Case cases[] = {
      {{0x12, 0xFF, 0xFF, 0xFF, 0xD3, 0x00}, 0, 3, 0, 1, 0xD3},
      {{0x12, 0xFF, 0xFF, 0xFF, 0xD3, 0x00}, 2, 3, 0, 1, 0xD3},  // the fill run crosses windows
      {{0xFF, 0x00, 0xFF, 0xD9}, 0, -1, 1, 0, 0},
      {{0x01, 0xFF, 0xE1, 0x00, 0x04, 9, 9, 0xFF, 0xD5}, 3, 5, 0, 1, 0xD5},  // a segment is passed over
      {{0x01, 0xFF, 0xDA, 0x00}, 0, 0, 0, 1, 0xDA},
      {{0x01, 0x02, 0x03}, 1, -1, 1, 0, 0},
  };
  for (const Case& k : cases) {
    Reader r(k.bytes, k.window);
    // Starting from -1 tells an untouched field from the 0 that the DA case stores.
    r.c->RestartFound = -1;
    ASSERT_EQ(r.c->LoadNextWindow(), 0);
    EXPECT_EQ(r.c->Resynchronise(), 0);
    EXPECT_EQ(r.c->RestartFound, k.restart);
    EXPECT_EQ(r.c->DataEnded, k.dataEnded);
    EXPECT_EQ(r.c->MarkerSeen, k.markerSeen);
    if (k.markerSeen) {
      EXPECT_EQ(*r.c->ByteCursor, k.at);
    }
  }
}

TEST(ByteStream, SkipBitsRefillsThroughStuffing) {
  Reader r({0xAB, 0xFF, 0x00, 0xCD, 0xEF, 0x12, 0x34});
  ASSERT_EQ(PrimeScanReader(r.c), 0);
  // The zero after FF is dropped while loading, so four data bytes fill the 32 bits.
  EXPECT_EQ(r.c->BitBuffer, 0xABFFCDEFu);
  ASSERT_EQ(r.c->SkipBits(12), 0);
  // Skipping 12 bits removes AB and F and leaves FCDEF at the top; the refill then adds 12, whose
  // first digit is the final 1.
  EXPECT_EQ(r.c->BitBuffer >> 8, 0xFCDEF1u);
  EXPECT_EQ(r.c->DecBitCount + r.c->DecBitsFree, 32);
}

struct Writer {
  std::vector<uint8_t> out;
  int64_t position = 0;
  std::vector<uint8_t> scratch;
  int32_t calls = 0;
  explicit Writer(size_t room) : scratch(room) {}

  // A negative `pos` continues at the current position, and a size of 0 only fetches a buffer. The
  // bytes must be copied out before returning, because the same scratch buffer is handed back for
  // the next round.
  static int32_t Write(DctCodec* c, uint8_t** buffer, int64_t pos, uint32_t* size, int32_t mode) {
    Writer* w = static_cast<Writer*>(c->CallbackData);
    w->calls++;
    if (mode == 5) {
      w->out.resize(static_cast<size_t>(w->position));
      return 0;
    }
    if (pos >= 0)
      w->position = pos;
    if (*size) {
      if (w->out.size() < static_cast<size_t>(w->position) + *size)
        w->out.resize(static_cast<size_t>(w->position) + *size);
      memcpy(w->out.data() + w->position, *buffer, *size);
      w->position += *size;
    }
    *buffer = w->scratch.data();
    *size = static_cast<uint32_t>(w->scratch.size());
    return 0;
  }
};

TEST(ByteStream, StuffedWordsAndPadding) {
  uint8_t bytes[8] = {};
  uint8_t* cursor = bytes;
  // The word goes out high byte first with a zero after each FF, so its three FF bytes turn four
  // bytes into seven. The 00 already in the word is kept as data.
  PutStuffedWord(&cursor, 0xFF00FFFFu);
  ASSERT_EQ(cursor - bytes, 7);
  const uint8_t want[7] = {0xFF, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00};
  EXPECT_EQ(memcmp(bytes, want, 7), 0);

  DctCodec* c = DctCodecCreate();
  c->SetDefaults(0);
  Writer w(64);
  c->CallbackData = &w;
  c->WriteCallback = Writer::Write;
  c->StartInput();
  c->StuffZeroAfterFF = 1;
  ASSERT_EQ(c->ResetBitWriter(), 0);
  c->PutBits(0x5, 3);           // 101
  // The padded byte is 10111111, or BF. The marker's own FF gets no zero although stuffing is on.
  c->WriteMarker(0xD0);         // 101 + five 1-bits, then FF D0
  for (int i = 0; i < 20; i++) {  // 20 bytes of FF: each stuffed
    ASSERT_EQ(c->EnsureOutputSpace(8), 0);
    c->PutBits(0xFF, 8);
  }
  c->PutBits(0x1, 2);
  ASSERT_EQ(c->EnsureOutputSpace(8), 0);
  ASSERT_EQ(c->FinishBits(), 0);
  uint8_t* window = nullptr;
  uint32_t count = 0;
  // Bytes reach `out` only through the callback, so the comparison has to wait until the buffered
  // rest is handed over.
  ASSERT_EQ(c->IoControl(&window, 0, &count, 4), 0);
  std::vector<uint8_t> expect = {0xBF, 0xFF, 0xD0};
  for (int i = 0; i < 20; i++)
    expect.push_back(0xFF), expect.push_back(0x00);
  expect.push_back(0x7F);  // 01 + six 1-bits
  EXPECT_EQ(w.out, expect);
  EXPECT_GT(w.calls, 1);
  // Positioned writes and truncation.
  ASSERT_EQ(c->WriteAt(1, "xy", 2), 0);
  ASSERT_EQ(c->FlushWrite(), 0);
  EXPECT_EQ(w.out[1], 'x');
  EXPECT_EQ(w.out[2], 'y');
  ASSERT_EQ(c->TruncateOutput(), 0);
  // Writing two bytes at offset 1 leaves the position at 3, and truncation cuts the 44 bytes
  // there.
  EXPECT_EQ(w.out.size(), 3u);
  DctCodecDelete(c);
}

// The category is the number of bits up to the highest set one: 255 needs 8, 256 needs 9, and 0
// needs none.
TEST(ByteStream, BitCategory) {
  const std::pair<uint32_t, int32_t> cases[] = {{0, 0},   {1, 1},     {2, 2},      {255, 8},    {256, 9},
                                                {511, 9}, {512, 10},  {2047, 11},  {4096, 13}, {32767, 15},
                                                {32768, 16}, {65535, 16}};
  for (auto [value, bits] : cases)
    EXPECT_EQ(BitCategory(value), bits) << value;
}

TEST(ByteStream, MoveFileBytes) {
  std::string path = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/vk_move_" +
                     std::to_string(getpid());
  // Distances of 5 and -5 make source and target overlap, so copying in the wrong direction would
  // overwrite bytes not yet moved. With 70000 the target ends at 110010, beyond the old end of the
  // file.
  for (int64_t distance : {5, -5, 70000}) {
    std::vector<uint8_t> data = Counting(100000);
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(data.data(), 1, data.size(), f);
    fclose(f);
    VKRHANDLE h = V_RedirectedOpenA(path.c_str(), O_RDWR, 0600);
    ASSERT_NE(h, VK_INVALID_RHANDLE);
    ASSERT_EQ(MoveFileBytes(h, 10, 40000, distance), 1);
    V_RedirectedClose(h);
    f = fopen(path.c_str(), "rb");
    std::vector<uint8_t> got(200000);
    got.resize(fread(got.data(), 1, got.size(), f));
    fclose(f);
    if (distance < 0) {
      // A move towards the start also cuts the file after the moved block, here at 40005 bytes.
      ASSERT_EQ(got.size(), static_cast<size_t>(10 + 40000 + distance));
    }
    for (int64_t i = 0; i < 40000; i++)
      ASSERT_EQ(got[static_cast<size_t>(10 + i + distance)], data[static_cast<size_t>(10 + i)]) << distance;
  }
  unlink(path.c_str());
}

}  // namespace
