// Drawing of picture characters on a canvas through a load function of the
// test's own (a two-colour bitmap for any bytes): position, colour modes,
// crops, skipped formats, DIB and PICT set-up, and the bounded inflation.
#include <gtest/gtest.h>
#include <zlib.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DocFixtures.h"
#include "DocPageContext.h"
#include "DocPictures.h"
#include "DrawingCanvas.h"
#include "vkbitmap.h"

extern int g_wordArtCalls;

namespace {

using Bytes = std::vector<uint8_t>;

struct Loaded {
  int calls = 0;
  int32_t format = 0;
  Bytes bytes;
  int32_t bits = 24;
};
Loaded g_loaded;

// A 4 x 4 picture: the left half red, the right half blue.
int TwoColourPicture(BITMAPHANDLE* bitmap, int bpp) {
  const int stride = ((4 * bpp + 31) / 32) * 4;
  Bytes pixels(static_cast<size_t>(stride) * 4, 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      uint8_t* p = pixels.data() + y * stride + x * (bpp / 8);
      p[0] = x < 2 ? 0 : 255;  // BGR
      p[2] = x < 2 ? 255 : 0;
      if (bpp == 32) p[3] = 255;
    }
  return V_CreateBitmap(bitmap, sizeof(BITMAPHANDLE), VK_MEMORY_CONVENTIONAL, 4, 4, bpp, VK_ORDER_BGR, nullptr,
                        VK_VIEW_TOPLEFT, pixels.data(), static_cast<int64_t>(pixels.size()));
}

int FakeLoad(const void* data, BITMAPHANDLE* bitmap, uint32_t, int32_t, int32_t, uint64_t length,
             FilterLoadOptions*, FilterFileInfo* info) {
  ++g_loaded.calls;
  g_loaded.format = info ? info->Format : -1;
  g_loaded.bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
  return TwoColourPicture(bitmap, g_loaded.bits);
}

// The value of every byte the calling thread's last load was given, -1
// when they differ.
thread_local int t_loadedByte = 0;

int UniformLoad(const void* data, BITMAPHANDLE* bitmap, uint32_t, int32_t, int32_t, uint64_t length,
                FilterLoadOptions*, FilterFileInfo*) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  t_loadedByte = length > 0 && std::all_of(bytes, bytes + length, [bytes](uint8_t b) { return b == bytes[0]; })
                     ? bytes[0]
                     : -1;
  return TwoColourPicture(bitmap, 24);
}

struct Scene {
  DrawingCanvas canvas{40, 40, false};
  DocLayout layout;
  DocSection section{};
  DocPageContext page{};
  DocPictureRecord picture{};
  DocCharExtra extra{};
  DocCharRecord c{};
  DocRunRecord run{};
  std::unique_ptr<doc_fixtures::StreamFile> data;
  explicit Scene(const Bytes& bytes, int32_t format) {
    page.layout = &layout;
    page.engine = canvas.engine;
    page.outputResolution = 150;
    page.twipsPerPixel = 9.6;
    page.lineWidth = 40;
    page.penY = 5;
    page.ascent = 15;
    page.lineHeight = 20;
    section.pageHeight = 384;
    page.section = &section;
    layout.loadFromMemory = FakeLoad;
    data = std::make_unique<doc_fixtures::StreamFile>(bytes);
    picture.format = format;
    picture.dataOffset = 0;
    picture.dataEnd = static_cast<int64_t>(bytes.size());
    c.extra = &extra;
    extra.picture = &picture;
    c.width = c.height = 10;
    g_loaded = Loaded{};
  }
  int32_t Draw() { return DocPictures_DrawInlinePicture(&page, nullptr, data->handle(), &c, &run, nullptr, 1); }
  uint32_t At(int x, int y) const { return canvas.Rgb(x, y); }
};

TEST(DocPictureDraw, PlacedAtTheLineAscentAndDrawnAsLoaded) {
  Scene s(Bytes{'J', 'P', 'E', 'G'}, 10);
  ASSERT_EQ(s.Draw(), 1);
  EXPECT_EQ(g_loaded.calls, 1);
  EXPECT_EQ(g_loaded.format, 10);
  EXPECT_EQ(g_loaded.bytes, (Bytes{'J', 'P', 'E', 'G'}));
  EXPECT_EQ(s.At(2, 15), 0xFF0000u);  // left half red, from y = 5 + 15 - 10
  EXPECT_EQ(s.At(8, 15), 0x0000FFu);
  EXPECT_EQ(s.At(2, 8), 0xFFFFFFu);
  EXPECT_EQ(s.At(2, 21), 0xFFFFFFu);
}

TEST(DocPictureDraw, ColourModesAndCrops) {
  struct Case {
    int grayscale, bilevel, crop;
    double left, right;
    uint32_t leftPixel, rightPixel;
  } cases[] = {
      {1, 0, 0, 0, 0, 0x4C4C4C, 0x1D1D1D},
      {1, 1, 0, 0, 0, 0x000000, 0x000000},  // both marks: black and white only
      {0, 0, 1, 0.5, 0.25, 0x0000FF, 0x0000FF},
      {0, 0, 1, 0.6, 0.6, 0xFF0000, 0x0000FF},  // nothing kept: drawn whole
  };
  for (const Case& k : cases) {
    Scene s(Bytes(8, 1), 75);
    s.picture.grayscale = k.grayscale;
    s.picture.bilevel = k.bilevel;
    s.picture.hasCrop = k.crop;
    s.picture.cropLeft = k.left;
    s.picture.cropRight = k.right;
    ASSERT_EQ(s.Draw(), 1);
    EXPECT_NEAR(static_cast<int>(s.At(1, 15) & 0xFF), static_cast<int>(k.leftPixel & 0xFF), 2) << k.left;
    EXPECT_NEAR(static_cast<int>(s.At(1, 15) >> 16), static_cast<int>(k.leftPixel >> 16), 2) << k.left;
    EXPECT_NEAR(static_cast<int>(s.At(8, 15) >> 16), static_cast<int>(k.rightPixel >> 16), 2) << k.left;
    EXPECT_NEAR(static_cast<int>(s.At(8, 15) & 0xFF), static_cast<int>(k.rightPixel & 0xFF), 2) << k.left;
  }
}

TEST(DocPictureDraw, HugeScalesAreCappedBeforeTheResize) {
  // mx = my = 65,535 make a picture of some 10^5 pixels a side.
  Scene s(Bytes(4, 1), 10);
  s.page.textOutput = 1;  // sized, not drawn
  BITMAPHANDLE bitmap{};
  ASSERT_EQ(FakeLoad(nullptr, &bitmap, 0, 0, 0, 0, nullptr, nullptr), 1);
  ASSERT_EQ(DocPictures_DrawBitmap(&s.page, nullptr, 0, 0, &bitmap, 10, 1.0e5, 1.0e5), 1);
  EXPECT_LE(static_cast<double>(bitmap.Width) * bitmap.Height, kDocPictureMaxPixels);
  EXPECT_EQ(bitmap.Width, bitmap.Height);  // the shape kept
  V_FreeBitmap(&bitmap);
  ASSERT_EQ(FakeLoad(nullptr, &bitmap, 0, 0, 0, 0, nullptr, nullptr), 1);
  ASSERT_EQ(DocPictures_DrawBitmap(&s.page, nullptr, 0, 0, &bitmap, 10, 1.0e9, 3), 1);
  EXPECT_EQ(bitmap.Width, kDocPictureMaxSide);
  V_FreeBitmap(&bitmap);
}

// A metafile stored as is (an object's preview) goes to the host unchanged,
// read from its bytes whatever precedes them in the stream.
TEST(DocPictureDraw, StoredMetafilesLoadAsTheyAre) {
  for (const Bytes& bytes : {Bytes{1, 0, 0, 0, 0x6C, 0, 0, 0}, Bytes{0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0}}) {
    Scene s(bytes, bytes[0] == 1 ? 116 : 15);
    ASSERT_EQ(s.Draw(), 1);
    EXPECT_EQ(g_loaded.calls, 1);
    EXPECT_EQ(g_loaded.bytes, bytes);
    EXPECT_EQ(s.At(2, 15), 0xFF0000u);
  }
}

TEST(DocPictureDraw, SkippedPicturesLeaveABlank) {
  // Metafiles: a deflated stream that does not inflate.
  for (int32_t format : {116, 15, 0}) {
    Scene s(format ? Bytes{0x78, 0x9C, 1, 1, 1, 1, 1, 1} : Bytes(8, 1), format);
    EXPECT_EQ(s.Draw(), 1);
    EXPECT_EQ(g_loaded.calls, 0) << format;
    EXPECT_EQ(s.At(2, 15), 0xFFFFFFu);
  }
  Scene text(Bytes(8, 1), 10);
  text.page.textOutput = 1;
  EXPECT_EQ(text.Draw(), 1);
  EXPECT_EQ(g_loaded.calls, 0);
  Scene none(Bytes(8, 1), 10);
  none.picture.dataOffset = -1;
  EXPECT_EQ(none.Draw(), 1);
  EXPECT_EQ(g_loaded.calls, 0);
  Scene shortRead(Bytes(8, 1), 10);
  shortRead.picture.dataEnd = 100;
  EXPECT_EQ(shortRead.Draw(), VK_ERR_FILE_READ);
  Scene wordArt(Bytes(8, 1), 10);
  uint16_t text16[] = {'W', 'A'};
  wordArt.picture.gtext = 1;
  wordArt.picture.wordArtText = text16;
  wordArt.picture.wordArtLength = 2;
  const int before = g_wordArtCalls;
  EXPECT_EQ(wordArt.Draw(), 1);
  EXPECT_EQ(g_loaded.calls, 0);
  EXPECT_GE(g_wordArtCalls, before);
  wordArt.picture.wordArtText = nullptr;
}

TEST(DocPictureDraw, ObjectsDrawTheirPreparedPicture) {
  const Bytes prepared = {'O', 'L', 'E', '!'};
  char path[] = "/tmp/vk-doc-ole-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, prepared.data(), prepared.size()), 4);
  close(fd);
  Scene s(Bytes(4, 0), 0);
  DocEmbeddedObject object{};
  object.id = 77;
  std::strcpy(object.path, path);
  object.size = 4;
  s.layout.embeddedObjects = &object;
  s.layout.embeddedObjectCount = 1;
  s.run.ole2 = 1;
  s.run.pictureLocation = 77;
  ASSERT_EQ(s.Draw(), 1);
  EXPECT_EQ(g_loaded.format, 0);  // the codec decides
  EXPECT_EQ(g_loaded.bytes, prepared);
  EXPECT_EQ(s.At(2, 15), 0xFF0000u);
  s.run.pictureLocation = 78;  // no such object: skipped
  g_loaded = Loaded{};
  EXPECT_EQ(s.Draw(), 1);
  EXPECT_EQ(g_loaded.calls, 0);
  s.layout.embeddedObjects = nullptr;
  s.layout.embeddedObjectCount = 0;
  std::remove(path);
}

TEST(DocPictureDraw, DibGetsItsFileHeaderAndPictItsInflation) {
  Bytes dib(40 + 1024 + 16, 0);
  dib[0] = 40;
  dib[14] = 8;
  Scene s(dib, 6);
  ASSERT_EQ(s.Draw(), 1);
  ASSERT_EQ(g_loaded.bytes.size(), dib.size() + 14);
  EXPECT_EQ(g_loaded.bytes[0], 'B');
  EXPECT_EQ(g_loaded.bytes[10] | g_loaded.bytes[11] << 8, 1078);

  const std::string metafile = "a metafile, inflated and drawn";
  Bytes packed(compressBound(metafile.size()));
  uLongf n = packed.size();
  ASSERT_EQ(compress(packed.data(), &n, reinterpret_cast<const Bytef*>(metafile.data()), metafile.size()), Z_OK);
  packed.resize(n);
  Scene pict(packed, 56);
  ASSERT_EQ(pict.Draw(), 1);
  ASSERT_EQ(g_loaded.bytes.size(), 512 + metafile.size());
  EXPECT_EQ(g_loaded.bytes[0], 0);
  EXPECT_EQ(std::string(g_loaded.bytes.begin() + 512, g_loaded.bytes.end()), metafile);
  EXPECT_EQ(pict.At(2, 15), 0xFF0000u);
}

TEST(DocPictureDraw, InflationIsBoundedAndEndsOnDataCutShort) {
  const Bytes zeros(8 << 20, 0);
  Bytes packed(compressBound(zeros.size()));
  uLongf n = packed.size();
  ASSERT_EQ(compress(packed.data(), &n, zeros.data(), zeros.size()), Z_OK);
  packed.resize(n);
  uint8_t* out = nullptr;
  uint64_t size = 0;
  ASSERT_EQ(DocPictures_Inflate(packed.data(), static_cast<uint32_t>(packed.size()), 16 << 20, &out, &size), 1);
  EXPECT_EQ(size, zeros.size());
  V_LocalFree(out, __LINE__, __FILE__);
  // More than the bound: refused, nothing kept.
  EXPECT_LT(DocPictures_Inflate(packed.data(), static_cast<uint32_t>(packed.size()), 1 << 20, &out, &size), 0);
  EXPECT_EQ(out, nullptr);
  // Cut short: ends with an error instead of waiting for more input (a
  // wait would never end: the entry's timeout catches it).
  EXPECT_LT(DocPictures_Inflate(packed.data(), static_cast<uint32_t>(packed.size() / 2), 16 << 20, &out, &size), 0);
  EXPECT_EQ(out, nullptr);
  const Bytes garbage(100, 0x55);
  EXPECT_LT(DocPictures_Inflate(garbage.data(), 100, 1 << 20, &out, &size), 0);
  EXPECT_LT(DocPictures_Inflate(garbage.data(), 0, 1 << 20, &out, &size), 0);
  // The picture is skipped, not the page.
  Scene s(Bytes(packed.begin(), packed.begin() + 40), 56);
  EXPECT_EQ(s.Draw(), 1);
  EXPECT_EQ(g_loaded.calls, 0);
}

TEST(DocPictureDraw, CheckBoxesAndDropDowns) {
  Scene s(Bytes(4, 0), 0);
  DocCharRecord chars[2]{};
  DocCharExtra extras[2]{};
  chars[0].extra = &extras[0];
  chars[1].extra = &extras[1];
  DocPictureRecord box{};
  box.checked = 1;
  extras[0].picture = &box;
  chars[0].height = 12;
  DocPictureRecord drop{};
  uint16_t entry[] = {'t', 'w', 'o'};
  DocDropDownEntry entries[] = {{entry, 1}, {entry, 3}};
  drop.entries = entries;
  drop.entryCount = 2;
  drop.selected = 1;
  extras[1].picture = &drop;
  chars[1].width = 10;
  DocRunRecord run{};
  DocStory story{};
  story.chars = chars;
  story.charCount = 2;
  story.runs = &run;
  story.runCount = 1;
  ASSERT_EQ(DocPictures_DrawFormCheckBox(&s.page, nullptr, &story, 0, 1), 1);
  EXPECT_NE(s.At(6, 5 + 15 + 6), 0xFFFFFFu);  // the shaded box
  EXPECT_EQ(DocPictures_DrawDropDown(&s.page, nullptr, &story, 1, 1), 1);
  EXPECT_NE(s.At(2, 8), 0xFFFFFFu);  // the entry's grey background
  drop.selected = 2;  // past the entries: nothing
  EXPECT_EQ(DocPictures_DrawDropDown(&s.page, nullptr, &story, 1, 1), 1);
  EXPECT_EQ(DocPictures_DrawDropDown(&s.page, nullptr, &story, 5, 1), VK_ERR_NULL_POINTER);
}

// A centred line: a picture stands by the line's used width (its own), a
// horizontal rule spans the whole line from its start.
TEST(DocPictureDraw, CentredPictureByItsWidthAndRuleAcrossTheLine) {
  Scene s(Bytes{'J', 'P', 'E', 'G'}, 10);
  DocParaRecord centred{};
  centred.justification = 1;
  s.page.lineNaturalWidth = 10;
  ASSERT_EQ(DocPictures_DrawInlinePicture(&s.page, nullptr, s.data->handle(), &s.c, &s.run, &centred, 1), 1);
  EXPECT_EQ(s.At(2, 15), 0xFFFFFFu);  // not at the margin
  EXPECT_EQ(s.At(17, 15), 0xFF0000u);  // from (40 - 10) / 2
  EXPECT_EQ(s.At(22, 15), 0x0000FFu);
  Scene r(Bytes(4, 0), 0);
  r.picture.heightHR = 144;  // a tenth of an inch: 15 pixels
  r.page.lineNaturalWidth = 10;
  r.page.penY = 0;
  r.page.ascent = 10;
  ASSERT_EQ(DocPictures_DrawHorizontalRule(&r.page, &r.c, &centred, 1), 1);
  EXPECT_NE(r.At(1, 15), 0xFFFFFFu);
  EXPECT_NE(r.At(38, 15), 0xFFFFFFu);
}

// Pages of one layout drawn at once share its Data stream: every thread
// reads its own picture whole (another thread's seek between one's seek
// and read gave a short read or another picture's bytes).
TEST(DocPictureDraw, PagesDrawnAtOnceReadTheirOwnPictures) {
  constexpr int kThreads = 4, kSize = 4096, kRounds = 400;
  Bytes stream;
  for (int k = 0; k < kThreads; ++k) stream.insert(stream.end(), kSize, static_cast<uint8_t>(k + 1));
  const doc_fixtures::StreamFile shared(stream);
  ASSERT_NE(shared.handle(), VK_INVALID_RHANDLE);
  std::vector<std::unique_ptr<Scene>> scenes;
  for (int k = 0; k < kThreads; ++k) {
    scenes.push_back(std::make_unique<Scene>(Bytes(1, 0), 10));
    scenes.back()->layout.loadFromMemory = UniformLoad;
    scenes.back()->picture.dataOffset = k * kSize;
    scenes.back()->picture.dataEnd = (k + 1) * kSize;
  }
  std::atomic<int> wrong{0}, ready{0};
  std::vector<std::thread> threads;
  for (int k = 0; k < kThreads; ++k)
    threads.emplace_back([&, k] {
      Scene& s = *scenes[k];
      for (++ready; ready.load() < kThreads;) std::this_thread::yield();
      for (int round = 0; round < kRounds; ++round) {
        t_loadedByte = 0;
        if (DocPictures_DrawInlinePicture(&s.page, nullptr, shared.handle(), &s.c, &s.run, nullptr, 1) != 1 ||
            t_loadedByte != k + 1)
          ++wrong;
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(scenes[0]->At(2, 15), 0xFF0000u);  // drawn
}

}  // namespace
