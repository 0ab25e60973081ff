// Subsetting TrueType fonts in process, against HarfBuzz's subsetter
// (libharfbuzz-subset, hb_subset_or_fail, then the result serialised with
// hb_face_reference_blob) on the same font bytes and the same glyph ids.
// Each timed call starts from the font bytes in memory and ends with the
// subset font in memory. Runs alternate between the tools; the ratio is the
// median of the per-round ratios.
//
// Our subsets keep glyph ids, so the anchor is hb_subset with
// HB_SUBSET_FLAGS_RETAIN_GIDS; plain hb_subset (ids renumbered) is printed
// as a second, unscored row. Goals: time and size at most the anchor's.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "vkdocwrt_ttf.h"
#include "vkkrn_memory.h"

namespace {

struct FileBytes {
  const uint8_t* data = nullptr;
  size_t size = 0;
  FileBytes() = default;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  ~FileBytes() {
    if (data) munmap(const_cast<uint8_t*>(data), size);
  }
};

bool ReadWhole(const char* path, FileBytes* bytes) {
  int fd = open(path, O_RDONLY);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) == 0 && st.st_size > 0) {
    void* map = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (map != MAP_FAILED) {
      bytes->data = static_cast<const uint8_t*>(map);
      bytes->size = static_cast<size_t>(st.st_size);
    }
  }
  close(fd);
  return bytes->size != 0;
}

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// One subset by our library: load from memory, subset, save to memory.
// Returns the size of the saved font, -1 on failure.
// With a path, the font is saved to that file instead (unscored row).
long OurSubset(const FileBytes& font, int face, const std::vector<uint16_t>& gids, const char* path = nullptr) {
  TtfFontHandle h{};
  int rc = V_TtfFontObjectCreate(&h);
  if (rc == 1) rc = V_TtfFontLoadFromBuffer(&h, font.data, font.size, face);
  if (rc == 1) rc = V_TtfFontSubset(&h, gids.data(), static_cast<uint16_t>(gids.size()));
  void* saved = nullptr;
  int64_t size = 0;
  if (rc == 1 && path) {
    rc = V_TtfFontSave(&h, path);
    struct stat st;
    size = rc == 1 && stat(path, &st) == 0 ? st.st_size : -1;
  } else if (rc == 1) {
    rc = V_TtfFontSaveToBuffer(&h, &saved, &size);
  }
  if (saved) V_GlobalFree(saved);
  V_TtfFontObjectDestroy(&h);
  return rc == 1 ? static_cast<long>(size) : -1;
}

// One subset by HarfBuzz, from the bytes to the serialised font.
long HbSubset(const FileBytes& font, int face, const std::vector<uint16_t>& gids, bool retainGids) {
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(font.data), static_cast<unsigned>(font.size),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* source = hb_face_create(blob, static_cast<unsigned>(face));
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  long size = -1;
  if (input) {
    hb_set_t* glyphs = hb_subset_input_glyph_set(input);
    for (uint16_t g : gids) hb_set_add(glyphs, g);
    if (retainGids) hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
    hb_face_t* result = hb_subset_or_fail(source, input);
    if (result) {
      hb_blob_t* out = hb_face_reference_blob(result);
      size = static_cast<long>(hb_blob_get_length(out));
      hb_blob_destroy(out);
      hb_face_destroy(result);
    }
    hb_subset_input_destroy(input);
  }
  hb_face_destroy(source);
  hb_blob_destroy(blob);
  return size;
}

struct Case {
  const char* label;
  const char* path;
  int face;
  std::vector<uint32_t> chars;  // characters whose glyphs are kept
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Runs one case; returns false on a miss or a failure.
bool RunCase(const Case& c, int rounds) {
  FileBytes font;
  if (!ReadWhole(c.path, &font)) {
    std::printf("bench_ttf: %s missing (scripts/deps/ttf.txt)\n", c.path);
    return false;
  }
  std::vector<uint16_t> gids;
  {
    TtfFontHandle h{};
    V_TtfFontObjectCreate(&h);
    if (V_TtfFontLoadFromBuffer(&h, font.data, font.size, c.face) != 1) {
      V_TtfFontObjectDestroy(&h);
      std::printf("bench_ttf: %s does not load\n", c.path);
      return false;
    }
    for (uint32_t ch : c.chars) {
      uint32_t g = V_TtfUnicharToGID(&h, ch);
      if (g) gids.push_back(static_cast<uint16_t>(g));
    }
    V_TtfFontObjectDestroy(&h);
  }
  std::printf("%s: %s (face %d), %zu glyphs, %d alternating rounds\n", c.label, c.path, c.face, gids.size(),
              rounds);
  if (gids.size() != c.chars.size()) {
    std::printf("  font lacks some of the characters\n");
    return false;
  }

  // The first call of each, cold, apart: it is not scored.
  auto t0 = Clock::now();
  long ourSize = OurSubset(font, c.face, gids);
  auto t1 = Clock::now();
  long hbRetainSize = HbSubset(font, c.face, gids, true);
  auto t2 = Clock::now();
  long hbSize = HbSubset(font, c.face, gids, false);
  auto t3 = Clock::now();
  if (ourSize <= 0 || hbRetainSize <= 0 || hbSize <= 0) {
    std::printf("  a subset failed (ours %ld, retain-gids %ld, plain %ld)\n", ourSize, hbRetainSize, hbSize);
    return false;
  }
  std::printf("  first call: ours %.2f ms, hb retain-gids %.2f ms, hb plain %.2f ms\n", Ms(t0, t1), Ms(t1, t2),
              Ms(t2, t3));

  std::vector<double> ours, retain, plain, ratioRetain, ratioPlain, toFile;
  std::string filePath = "/tmp/bench_ttf_" + std::to_string(getpid()) + ".ttf";
  for (int i = 0; i < rounds; ++i) {
    // Alternate which tool goes first so neither always gets the warmer cache.
    double o = 0, r = 0, p = 0;
    auto timeOurs = [&] {
      auto a = Clock::now();
      OurSubset(font, c.face, gids);
      o = Ms(a, Clock::now());
    };
    auto timeHb = [&] {
      auto a = Clock::now();
      HbSubset(font, c.face, gids, true);
      auto b = Clock::now();
      HbSubset(font, c.face, gids, false);
      r = Ms(a, b);
      p = Ms(b, Clock::now());
    };
    if (i % 2) { timeHb(); timeOurs(); } else { timeOurs(); timeHb(); }
    // A fresh file each time: truncating the last one makes ext4 flush it first.
    unlink(filePath.c_str());
    auto a = Clock::now();
    if (OurSubset(font, c.face, gids, filePath.c_str()) != ourSize) {
      std::printf("  saving to %s failed\n", filePath.c_str());
      unlink(filePath.c_str());
      return false;
    }
    toFile.push_back(Ms(a, Clock::now()));
    ours.push_back(o);
    retain.push_back(r);
    plain.push_back(p);
    ratioRetain.push_back(o / r);
    ratioPlain.push_back(o / p);
  }
  unlink(filePath.c_str());
  double timeRatio = Median(ratioRetain);
  double sizeRatio = static_cast<double>(ourSize) / static_cast<double>(hbRetainSize);
  std::printf("  anchor: hb_subset_or_fail with HB_SUBSET_FLAGS_RETAIN_GIDS + hb_face_reference_blob, in process\n");
  std::printf("  ours (V_TtfFontLoadFromBuffer + V_TtfFontSubset + V_TtfFontSaveToBuffer): median %.3f ms, %ld bytes\n",
              Median(ours), ourSize);
  std::printf("  ours saving to a file (V_TtfFontSave), unscored: median %.3f ms\n", Median(toFile));
  std::printf("  hb retain-gids: median %.3f ms, %ld bytes\n", Median(retain), hbRetainSize);
  std::printf("  hb plain:       median %.3f ms, %ld bytes\n", Median(plain), hbSize);
  std::printf("  ratio to retain-gids: time %.2fx (median of rounds), size %.2fx\n", timeRatio, sizeRatio);
  std::printf("  ratio to plain:       time %.2fx (median of rounds), size %.2fx\n", Median(ratioPlain),
              static_cast<double>(ourSize) / static_cast<double>(hbSize));
  bool ok = true;
  if (timeRatio > 1.0) {
    std::printf("  MISS: time %.2fx the anchor's (goal at most 1.0x)\n", timeRatio);
    ok = false;
  }
  if (sizeRatio > 1.0) {
    std::printf("  MISS: size %.2fx the anchor's (goal at most 1.0x)\n", sizeRatio);
    ok = false;
  }
  if (ok) std::printf("  goals met\n");
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 41;
  if (rounds < 1) rounds = 41;
  Case latin{"latin", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, {}};
  // Printable ASCII and six accented letters: 100 glyphs.
  for (uint32_t ch = 0x21; ch <= 0x7E; ++ch) latin.chars.push_back(ch);
  for (uint32_t ch : {0xE9u, 0xE8u, 0xE0u, 0xE7u, 0xF1u, 0xF6u}) latin.chars.push_back(ch);
  // 500 ideographs spread over the unified block, as a page of text would use.
  Case cjk{"cjk", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 0, {}};
  for (uint32_t i = 0; i < 500; ++i) cjk.chars.push_back(0x4E00 + i * 41);
  bool ok = RunCase(latin, rounds);
  ok = RunCase(cjk, rounds) && ok;
  return ok ? 0 : 1;
}
