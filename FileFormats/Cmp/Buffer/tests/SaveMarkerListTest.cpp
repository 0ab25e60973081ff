// Marker lists in JPEG saves: the APPn and COM segments of a "VMRK" list
// (an ICC profile taken from a cjpeg -icc file, comments, own APPn) are
// copied behind the writer's own segments; segments the writer owns are
// skipped; malformed lists refuse the save; 32-byte options ignore them.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BufferTestBitmap.h"
#include "Buffer/CmpCmyk.h"
#include "CMP/CmpFilter.h"
#include "CMP/CmpSave.h"
#include "TifCom/TifComColor.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn_loader.h"
#include "vkstatus.h"

namespace save_marker_list_test {

const std::string kProfile = "/usr/share/color/icc/ghostscript/a98.icc";
constexpr int kW = 48, kH = 32;

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

bool Have(const char* tool) { return system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// Whole segments from SOI up to (not including) SOS.
std::vector<std::vector<uint8_t>> HeadSegments(const std::vector<uint8_t>& f) {
  std::vector<std::vector<uint8_t>> out;
  size_t at = 2;
  while (at + 4 <= f.size() && f[at] == 0xFF && f[at + 1] != 0xDA) {
    const size_t whole = 2 + ((static_cast<size_t>(f[at + 2]) << 8) | f[at + 3]);
    if (at + whole > f.size())
      break;
    out.emplace_back(f.begin() + static_cast<std::ptrdiff_t>(at), f.begin() + static_cast<std::ptrdiff_t>(at + whole));
    at += whole;
  }
  return out;
}

std::vector<uint8_t> Segment(uint8_t marker, const std::string& payload) {
  const size_t n = payload.size() + 2;
  std::vector<uint8_t> s = {0xFF, marker, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
  s.insert(s.end(), payload.begin(), payload.end());
  return s;
}

std::vector<uint8_t> List(const std::vector<uint8_t>& body) {
  std::vector<uint8_t> l = {'V', 'M', 'R', 'K', 0, 0, 0, 0};
  const uint32_t n = static_cast<uint32_t>(body.size());
  memcpy(&l[4], &n, 4);
  l.insert(l.end(), body.begin(), body.end());
  return l;
}

using Rows = buffer_test_support::LoadedRows;

// 24-bit rows; flags 0x400000 leaves the embedded profile unapplied.
int32_t Load(const std::string& path, Rows* out, uint32_t flags, int32_t* loadStatus) {
  FilterLoadOptions o = buffer_test_support::CodecLoadOptions(flags);
  return buffer_test_support::LoadCmpFile(path, kW, kH, 24, out, loadStatus, &o);
}

using buffer_test_support::MaxDiff;

class SaveMarkerList : public ::testing::Test {
 protected:
  // One cjpeg -icc file per test binary: its raw pixels, its ICC segments.
  struct Shared {
    std::string dir, icc;
    std::vector<uint8_t> raw, app2;  // BGR rows without the profile; the APP2 segments in order
    std::vector<uint8_t> list;       // the whole source head plus owned and copied extras
    std::vector<uint8_t> copied;     // what a save copies of it
    std::string skip;
  };
  static Shared* shared;

  static void SetUpTestSuite() {
    shared = new Shared;
    TifComUnbindColorConverter();
    V_SetLibraryPath(nullptr);
    if (!Have("cjpeg") || !Exists(kProfile)) {
      shared->skip = "cjpeg or Ghostscript's profiles missing";
      return;
    }
    const char* tmp = getenv("TMPDIR");
    std::string t = std::string(tmp ? tmp : "/tmp") + "/vk_vmrk_XXXXXX";
    if (!mkdtemp(&t[0]))
      return;
    shared->dir = t;
    std::string ppm = "P6\n" + std::to_string(kW) + " " + std::to_string(kH) + "\n255\n";
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++)
        ppm += {static_cast<char>(20 + x * 4), static_cast<char>(230 - y * 5), static_cast<char>(60 + (x + y) * 2)};
    std::ofstream(t + "/src.ppm", std::ios::binary) << ppm;
    shared->icc = t + "/icc.jpg";
    if (system(("cjpeg -quality 95 -sample 1x1 -icc '" + kProfile + "' -outfile '" + shared->icc + "' '" + t +
                "/src.ppm'")
                   .c_str()) != 0)
      return;
    const std::vector<uint8_t> source = ReadAll(shared->icc);
    std::vector<uint8_t> body;
    for (const auto& s : HeadSegments(source)) {
      body.insert(body.end(), s.begin(), s.end());  // JFIF, APP2, DQT, SOF, DHT...
      if (s[1] == 0xE2)
        shared->app2.insert(shared->app2.end(), s.begin(), s.end());
    }
    const std::vector<uint8_t> com = Segment(0xFE, std::string("kept comment", 13));
    const std::vector<uint8_t> app15 = Segment(0xEF, "vork-own");
    const std::vector<uint8_t> rst = {0xFF, 0xD3};
    for (const auto& s : {Segment(0xE1, std::string("Exif\0\0MM", 8)), com, Segment(0xEE, std::string("Adobe\0d", 7)),
                          rst, app15, Segment(0xE0, std::string("JFXX\0\x10 abc", 10))})
      body.insert(body.end(), s.begin(), s.end());
    shared->list = List(body);
    shared->copied = shared->app2;
    for (const auto* s : {&com, &app15})
      shared->copied.insert(shared->copied.end(), s->begin(), s->end());
    int32_t st = 0;
    Rows rows;
    if (Load(shared->icc, &rows, 0x400000, &st) == VK_SUCCESS)
      shared->raw = rows.pixels;
  }
  static void TearDownTestSuite() {
    if (!shared->dir.empty())
      system(("rm -rf '" + shared->dir + "'").c_str());
    delete shared;
    shared = nullptr;
  }
  void SetUp() override {
    if (!shared->skip.empty())
      GTEST_SKIP() << shared->skip;
    ASSERT_FALSE(shared->raw.empty());
    ASSERT_FALSE(shared->app2.empty());
  }

  int Save(const std::string& name, int32_t format, int32_t quality, const FilterSaveOptions* options) {
    std::vector<uint8_t> pixels = shared->raw;
    BITMAPHANDLE bm = buffer_test_support::Bgr24Bitmap(pixels, kW, kH, kW * 3, 96);
    FilterSaveRecord r;
    memset(&r, 0, sizeof r);
    const std::string path = shared->dir + "/" + name;
    r.FileName = path.c_str();
    r.Bitmap = &bm;
    r.Format = format;
    r.Quality = quality;
    r.Options = const_cast<FilterSaveOptions*>(options);
    return fltSaveCMP(&r);
  }
  static FilterSaveOptions Options(const uint8_t* list, int32_t passes = 0) {
    FilterSaveOptions o;
    memset(&o, 0, sizeof o);
    o.uStructSize = sizeof o;
    o.ProgressivePasses = passes;
    o.MarkerList = list;
    return o;
  }
};
SaveMarkerList::Shared* SaveMarkerList::shared = nullptr;

// Every save kind: the file is the save without a list with exactly the
// copied segments in front of the first table segment.
TEST_F(SaveMarkerList, CopiesAppAndComSegmentsBehindTheWritersOwn) {
  struct Case {
    const char* name;
    int32_t format, quality, passes;
  } cases[] = {{"444", 10, 2, 0}, {"exif", 98, 10, 0}, {"lossless", 10, 0, 0}, {"progressive", 21, 10, 3},
               {"ycck", 392, 10, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FilterSaveOptions with = Options(shared->list.data(), c.passes), without = Options(nullptr, c.passes);
    ASSERT_EQ(Save(std::string(c.name) + "_list.jpg", c.format, c.quality, &with), VK_SUCCESS);
    ASSERT_EQ(Save(std::string(c.name) + "_none.jpg", c.format, c.quality, &without), VK_SUCCESS);
    const std::vector<uint8_t> got = ReadAll(shared->dir + "/" + c.name + "_list.jpg");
    std::vector<uint8_t> want = ReadAll(shared->dir + "/" + c.name + "_none.jpg");
    size_t at = 2;
    for (const auto& s : HeadSegments(want)) {
      if (!((s[1] >= 0xE0 && s[1] <= 0xEF) || s[1] == 0xFE))
        break;
      at += s.size();
    }
    want.insert(want.begin() + static_cast<std::ptrdiff_t>(at), shared->copied.begin(), shared->copied.end());
    EXPECT_TRUE(got == want);
    // One JFIF at most (the writer's), no Exif or Adobe from the list.
    int jfif = 0, exif = 0, adobe = 0;
    for (const auto& s : HeadSegments(got)) {
      jfif += s[1] == 0xE0 && memcmp(&s[4], "JFIF", 4) == 0;
      exif += s[1] == 0xE1 && memcmp(&s[4], "Exif", 4) == 0;
      adobe += s[1] == 0xEE && memcmp(&s[4], "Adobe", 5) == 0;
    }
    EXPECT_LE(jfif, 1);
    EXPECT_EQ(exif, c.format == 98 ? 1 : 0);
    EXPECT_EQ(adobe, c.format == 392 || (c.quality == 0) ? 1 : 0);
  }
}

// The saved profile is the source's: exiftool reads it back byte for byte,
// and our decoder applies it as it does for the cjpeg file.
TEST_F(SaveMarkerList, SavedProfileIsReadAndAppliedAsTheSourcesIs) {
  const FilterSaveOptions with = Options(shared->list.data());
  ASSERT_EQ(Save("applied.jpg", 10, 2, &with), VK_SUCCESS);
  const std::string saved = shared->dir + "/applied.jpg";
  if (Have("exiftool")) {
    const std::string dumped = shared->dir + "/dumped.icc";
    ASSERT_EQ(system(("exiftool -q -b -icc_profile '" + saved + "' > '" + dumped + "'").c_str()), 0);
    EXPECT_TRUE(ReadAll(dumped) == ReadAll(kProfile));
  }
  ASSERT_EQ(TifComBindColorConverter(nullptr), 1) << "libvkclrcnv.so not found";
  Rows source, ours, plain;
  int32_t st = 0;
  ASSERT_EQ(Load(shared->icc, &source, 0, &st), VK_SUCCESS);
  ASSERT_EQ(Load(saved, &ours, 0, &st), VK_SUCCESS);
  EXPECT_EQ(st, 1);
  ASSERT_EQ(Load(saved, &plain, 0x400000, &st), VK_SUCCESS);
  EXPECT_LE(MaxDiff(plain.pixels, shared->raw), 3);
  EXPECT_GE(MaxDiff(ours.pixels, plain.pixels), 20);  // the profile moved the pixels
  // as it moves the source's: every pixel whose samples came back the same
  // is converted to the same colour.
  size_t same = 0, pixels = shared->raw.size() / 3;
  for (size_t i = 0; i < shared->raw.size(); i += 3)
    if (memcmp(&plain.pixels[i], &shared->raw[i], 3) == 0) {
      same++;
      ASSERT_EQ(memcmp(&ours.pixels[i], &source.pixels[i], 3), 0) << "pixel " << i / 3;
    }
  EXPECT_GE(same * 2, pixels);
}

// Malformed lists: -13 and no file, whatever the format; a list of 32-byte
// options is never read.
TEST_F(SaveMarkerList, MalformedListsRefuseTheSaveAndOldOptionsIgnoreIt) {
  const std::vector<uint8_t> com = Segment(0xFE, "note");
  auto with = [&](std::vector<uint8_t> tail) {
    std::vector<uint8_t> b = com;
    b.insert(b.end(), tail.begin(), tail.end());
    return List(b);
  };
  std::vector<uint8_t> wrongTag = List(com);
  wrongTag[0] = 'X';
  std::vector<uint8_t> cut = List(Segment(0xE2, "ICC_PROFILE"));
  cut[4] -= 3;  // the count ends inside the segment
  const std::vector<std::vector<uint8_t>> bad = {
      wrongTag, cut,
      with({0xFF, 0xE2, 0x00, 0x01}),   // length 1
      with({0xFF, 0x00, 0x00, 0x04, 0, 0}),  // marker 0
      with({0xFE, 0xFF, 0x00, 0x02}),   // no 0xFF first
      with({0xFF, 0xE5, 0x00}),         // no room for the length
  };
  for (size_t i = 0; i < bad.size(); i++)
    for (int32_t format : {10, 5}) {
      SCOPED_TRACE(testing::Message() << "case " << i << " format " << format);
      const FilterSaveOptions o = Options(bad[i].data());
      EXPECT_EQ(Save("bad.jpg", format, 10, &o), VK_ERR_INVALID_PARAMETER);
      EXPECT_FALSE(Exists(shared->dir + "/bad.jpg"));
    }
  // One byte over after the last segment ends the walk.
  std::vector<uint8_t> odd = com;
  odd.push_back(0xFF);
  const std::vector<uint8_t> oddList = List(odd);
  const FilterSaveOptions oddOptions = Options(oddList.data());
  ASSERT_EQ(Save("odd.jpg", 10, 10, &oddOptions), VK_SUCCESS);
  FilterSaveOptions old = Options(bad[2].data());
  old.uStructSize = VK_SAVE_OPTIONS_SIZE_32;
  const FilterSaveOptions none = Options(nullptr);
  ASSERT_EQ(Save("old.jpg", 10, 10, &old), VK_SUCCESS);
  ASSERT_EQ(Save("plain.jpg", 10, 10, &none), VK_SUCCESS);
  const std::vector<uint8_t> plain = ReadAll(shared->dir + "/plain.jpg");
  EXPECT_TRUE(ReadAll(shared->dir + "/old.jpg") == plain);
  const std::vector<uint8_t> withNote = ReadAll(shared->dir + "/odd.jpg");
  EXPECT_EQ(withNote.size(), plain.size() + com.size());
}

// Four-plane saves (CMYK 391, YCCK 392) copy the list behind their Adobe
// segment; a malformed list refuses them too.
TEST_F(SaveMarkerList, PlaneSavesCopyTheListToo) {
  std::vector<uint8_t> ink[4];
  BITMAPHANDLE planes[4];
  for (int k = 0; k < 4; k++) {
    ink[k].resize(static_cast<size_t>(kW) * kH);
    for (size_t i = 0; i < ink[k].size(); i++)
      ink[k][i] = static_cast<uint8_t>(i * (k + 3) + k * 40);
    memset(&planes[k], 0, sizeof planes[k]);
    planes[k].uStructSize = VK_BITMAPHANDLE_SIZE;
    planes[k].Width = kW;
    planes[k].Height = kH;
    planes[k].BitsPerPixel = 8;
    planes[k].Data = ink[k].data();
    planes[k].BytesPerLine = kW;
    planes[k].ViewPerspective = VK_VIEW_TOPLEFT;
  }
  const std::vector<uint8_t> broken = List({0xFF, 0xE2, 0x00, 0x01});
  for (int32_t format : {391, 392}) {
    SCOPED_TRACE(format);
    std::vector<uint8_t> files[3];
    const uint8_t* lists[3] = {shared->list.data(), nullptr, broken.data()};
    for (int i = 0; i < 3; i++) {
      const std::string path = shared->dir + "/planes" + std::to_string(i) + ".jpg";
      const FilterSaveOptions o = Options(lists[i]);
      ASSERT_EQ(buffer_test_support::SaveCmykPlanes(path, planes, format, 10, &o), i == 2 ? VK_ERR_INVALID_PARAMETER : VK_SUCCESS);
      EXPECT_EQ(Exists(path), i != 2);
      files[i] = ReadAll(path);
      remove(path.c_str());
    }
    const auto head = HeadSegments(files[1]);
    ASSERT_GE(head.size(), 2u);
    ASSERT_EQ(head[0][1], 0xEE);  // Adobe first, then the tables
    std::vector<uint8_t> want = files[1];
    want.insert(want.begin() + 2 + static_cast<std::ptrdiff_t>(head[0].size()), shared->copied.begin(),
                shared->copied.end());
    EXPECT_TRUE(files[0] == want);
  }
}

}  // namespace save_marker_list_test
