// Tiled sequential decodes through the codec API, as a container holding
// one entropy-coded stream per tile gives them (the tile tables say where
// each lies): every tile and any region across tiles equals the plain
// decode of the tiles' own streams; tiles beside a region are passed over;
// missing or short tile tables are refused.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Ici/DctCodec.h"
#include "Ici/DecodeRun.h"
#include "Jfif/Jfifread.h"
#include "SequentialScan.h"
#include "vkstatus.h"

namespace cmp_tiles_test {

constexpr int kWidth = 100, kHeight = 70, kTile = 32, kTilesX = 4, kTilesY = 3;

// The tiles' streams (cjpeg of 32 x 32 crops, edge pixels repeated past the
// picture; every other tile with a restart interval), made once.
struct TileStreams {
  std::vector<std::vector<uint8_t>> tiles;
  bool ok = false;
  static const TileStreams& Get() {
    static TileStreams t;
    return t;
  }

 private:
  TileStreams() {
    const char* tmp = getenv("TMPDIR");
    const std::string base = std::string(tmp ? tmp : "/tmp") + "/cmp_tiles_" + std::to_string(getpid());
    const std::string ppm = base + ".ppm", jpg = base + ".jpg";
    for (int t = 0; t < kTilesX * kTilesY; t++) {
      const int tx = t % kTilesX, ty = t / kTilesX;
      {
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n" << kTile << " " << kTile << "\n255\n";
        for (int y = 0; y < kTile; y++)
          for (int x = 0; x < kTile; x++) {
            const int gx = std::min(tx * kTile + x, kWidth - 1), gy = std::min(ty * kTile + y, kHeight - 1);
            const char rgb[3] = {static_cast<char>(gx * 2 + gy), static_cast<char>((gx * gy) & 255),
                                 static_cast<char>(255 - gy * 3)};
            out.write(rgb, 3);
          }
      }
      const std::string cmd = std::string("cjpeg -quality 85 -sample 2x2 ") + (t % 2 ? "-restart 1 " : "") +
                              "-outfile '" + jpg + "' '" + ppm + "'";
      if (system(cmd.c_str()) != 0)
        break;
      std::ifstream in(jpg, std::ios::binary);
      tiles.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    unlink(ppm.c_str());
    unlink(jpg.c_str());
    ok = tiles.size() == static_cast<size_t>(kTilesX * kTilesY);
  }
};

// A codec with its defaults reading the bytes (which outlive it).
DctCodec* CodecOver(const std::vector<uint8_t>& file, MemoryInput* in) {
  DctCodec* c = DctCodecCreate();
  c->SetDefaults(0);
  in->data = file.data();
  in->size = static_cast<int64_t>(file.size());
  AttachMemory(c, in);
  return c;
}

// A whole stream decoded into BGR rows.
std::vector<uint8_t> PlainDecode(const std::vector<uint8_t>& file) {
  MemoryInput in;
  DctCodec* c = CodecOver(file, &in);
  std::vector<uint8_t> pixels;
  if (JpegReadHeaders(c, 1) == 0) {
    c->OutputPixelCode = 3;
    if (c->PrepareDecode() == 0) {
      pixels.assign(static_cast<size_t>(c->ImageWidth) * c->ImageHeight * 3, 0);
      std::vector<uint8_t*> rows(c->ImageHeight);
      for (uint32_t y = 0; y < c->ImageHeight; y++)
        rows[y] = pixels.data() + static_cast<size_t>(y) * c->ImageWidth * 3;
      int32_t done[4];
      int32_t status;
      while ((status = c->ReadRows(rows.data(), done, 0)) == 0 && done[0] <= done[2]) {
      }
      if (status != 0)
        pixels.clear();
    }
  }
  c->Close();
  DctCodecDelete(c);
  return pixels;
}

struct TiledRun {
  int32_t status = 0;
  std::vector<uint8_t> pixels;            // kWidth x kHeight x 3, 0xAA where nothing was written
  std::vector<std::array<int32_t, 4>> done;  // the rectangles reported
};

// The tiles laid one after another behind a few foreign bytes; tables: the
// number of tile table entries (0: none).
TiledRun TiledDecode(const int32_t* region, int tables, uint8_t flags3 = 0) {
  const TileStreams& t = TileStreams::Get();
  std::vector<uint8_t> file(7, 0x5A);
  std::vector<uint64_t> offsets, sizes;
  for (const std::vector<uint8_t>& tile : t.tiles) {
    offsets.push_back(file.size());
    sizes.push_back(tile.size());
    file.insert(file.end(), tile.begin(), tile.end());
    file.insert(file.end(), 3, 0x5A);
  }
  TiledRun run;
  MemoryInput in;
  DctCodec* c = CodecOver(file, &in);
  c->Flags |= kDctFlagInTiff;
  c->Flags3 |= flags3;
  c->ImageWidth = kWidth;
  c->ImageHeight = kHeight;
  c->FrameHeight = kHeight;
  if (tables > 0) {
    c->AllocTileTables(tables);
    for (int i = 0; i < tables; i++)
      c->TileOffsets[i] = offsets[i], c->TileSizes[i] = sizes[i];
  }
  run.status = c->SeekRead(static_cast<int64_t>(offsets[0]), 0);
  if (run.status == 0)
    run.status = JpegReadHeaders(c, 1);
  if (run.status == 0) {
    c->OutputPixelCode = 3;
    if (region)
      memcpy(c->Region, region, sizeof(c->Region));
    run.status = c->PrepareDecode();
  }
  if (run.status == 0) {
    run.status = ReadAllRows(c, &run.pixels, 0xAA, [&](const int32_t* done, size_t) {
      run.done.push_back({done[0], done[1], done[2], done[3]});
    });
  }
  c->Close();
  DctCodecDelete(c);
  return run;
}

// The picture the tiles' own decodes make, cut to the frame.
std::vector<uint8_t> ExpectedPicture() {
  const TileStreams& t = TileStreams::Get();
  std::vector<uint8_t> out(static_cast<size_t>(kWidth) * kHeight * 3, 0);
  for (int i = 0; i < kTilesX * kTilesY; i++) {
    const std::vector<uint8_t> tile = PlainDecode(t.tiles[i]);
    if (tile.size() != static_cast<size_t>(kTile) * kTile * 3)
      return {};
    const int x0 = (i % kTilesX) * kTile, y0 = (i / kTilesX) * kTile;
    for (int y = 0; y < kTile && y0 + y < kHeight; y++)
      for (int x = 0; x < kTile && x0 + x < kWidth; x++)
        memcpy(&out[(static_cast<size_t>(y0 + y) * kWidth + x0 + x) * 3], &tile[(static_cast<size_t>(y) * kTile + x) * 3],
               3);
  }
  return out;
}

TEST(CmpTiledDecode, TilesAndRegionsEqualTheTilesOwnDecodes) {
  const TileStreams& t = TileStreams::Get();
  if (!t.ok)
    GTEST_SKIP() << "cjpeg not installed";
  const std::vector<uint8_t> expected = ExpectedPicture();
  ASSERT_FALSE(expected.empty());
  // The whole frame, one tile row a call (worker threads asked for: tiles
  // stay on the calling thread).
  for (uint8_t flags3 : {0, 0x40}) {
    TiledRun run = TiledDecode(nullptr, kTilesX * kTilesY, flags3);
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.pixels, expected);
    ASSERT_EQ(run.done.size(), 3u);
    EXPECT_EQ(run.done[0], (std::array<int32_t, 4>{0, 0, kWidth, 32}));
    EXPECT_EQ(run.done[2], (std::array<int32_t, 4>{0, 64, kWidth, kHeight}));
  }
  // Regions (left, top, right, bottom) across tile edges, inside one tile,
  // in the last tiles, one pixel: the region's pixels as the whole decode,
  // and nothing written into the tiles passed over.
  const int32_t regions[][4] = {{40, 33, 75, 60}, {3, 5, 11, 9}, {70, 40, kWidth, kHeight}, {64, 64, 65, 65},
                                {31, 0, 33, kHeight}};
  for (const auto& r : regions) {
    SCOPED_TRACE(std::to_string(r[0]) + "," + std::to_string(r[1]) + " " + std::to_string(r[2]) + "," +
                 std::to_string(r[3]));
    TiledRun run = TiledDecode(r, kTilesX * kTilesY);
    ASSERT_EQ(run.status, 0);
    for (int y = r[1]; y < r[3]; y++)
      ASSERT_EQ(memcmp(&run.pixels[(static_cast<size_t>(y) * kWidth + r[0]) * 3],
                       &expected[(static_cast<size_t>(y) * kWidth + r[0]) * 3], static_cast<size_t>(r[2] - r[0]) * 3),
                0)
          << "row " << y;
    // Tiles the region does not touch are not written.
    for (int y = 0; y < kHeight; y++)
      for (int x = 0; x < kWidth; x++) {
        const bool tileTouched = x / kTile >= r[0] / kTile && x / kTile <= (r[2] - 1) / kTile &&
                                 y / kTile >= r[1] / kTile && y / kTile <= (r[3] - 1) / kTile;
        if (!tileTouched) {
          ASSERT_EQ(run.pixels[(static_cast<size_t>(y) * kWidth + x) * 3], 0xAA) << x << "," << y;
        }
      }
    // The rows reported cover the region, tile row by tile row, and the run
    // ends after the region's last tile row.
    ASSERT_FALSE(run.done.empty());
    EXPECT_EQ(run.done.back()[3], r[3]);
    EXPECT_EQ(run.done.size(), static_cast<size_t>((r[3] - 1) / kTile + 1));
    for (const auto& d : run.done)
      EXPECT_TRUE(d[0] == r[0] && d[2] == r[2]);
  }
}

TEST(CmpTiledDecode, MissingOrShortTileTablesAreRefused) {
  const TileStreams& t = TileStreams::Get();
  if (!t.ok)
    GTEST_SKIP() << "cjpeg not installed";
  // Without tile tables the first tile decodes, the next one cannot be found.
  TiledRun run = TiledDecode(nullptr, 0);
  EXPECT_EQ(run.status, VK_ERR_NULL_POINTER);
  EXPECT_TRUE(run.done.empty());
  // Tables for three tiles: the fourth is more than remain.
  run = TiledDecode(nullptr, 3);
  EXPECT_EQ(run.status, VK_ERR_CODEC_35);
  const int32_t beyond[4] = {0, 40, 10, 50};
  run = TiledDecode(beyond, 3);
  EXPECT_EQ(run.status, VK_ERR_CODEC_35);
  // A region inside the first tile needs no table at all.
  const int32_t first[4] = {2, 2, 20, 20};
  run = TiledDecode(first, 0);
  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(run.done.size(), 1u);
}

}  // namespace cmp_tiles_test
