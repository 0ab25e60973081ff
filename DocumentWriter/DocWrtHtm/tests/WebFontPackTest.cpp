// WOFF and WOFF2 containers judged by fontTools and the reference WOFF2
// decoder: the fonts read back hold the same glyphs, cmap and outlines.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "DocWrtHtm/HtmlEngine.h"
#include "DocWrtHtm/WebFontPack.h"
#include "HtmlTestSupport.h"
#include "vkdocwrt_ttf.h"
#include "vkkrn.h"

namespace {

// Copies by iterator range, so zero bytes inside a font file do not end the data.
std::vector<uint8_t> Bytes(const std::string& path) {
  std::string s = ReadText(path);
  return std::vector<uint8_t>(s.begin(), s.end());
}

// The fatal assertion leaves only this helper; the calling test goes on after a failed open.
void Save(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, f);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// The glyphs of the text, cut from the font by the TrueType library.
std::vector<uint8_t> SubsetOf(const std::vector<uint8_t>& font, const wchar_t* text) {
  TtfFontHandle h{};
  EXPECT_EQ(1, V_TtfFontObjectCreate(&h));
  EXPECT_EQ(1, V_TtfFontLoadFromBuffer(&h, font.data(), font.size(), 0));
  std::vector<uint16_t> glyphs;
  // Each character is mapped on its own, so "fi" gives two glyphs and no ligature. Repeated
  // letters give repeated ids; unique drops only neighbouring duplicates, which is why the sort
  // comes first.
  for (const wchar_t* p = text; *p; ++p) glyphs.push_back(static_cast<uint16_t>(V_TtfUnicharToGID(&h, *p)));
  std::sort(glyphs.begin(), glyphs.end());
  glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());
  EXPECT_EQ(1, V_TtfFontSubset(&h, glyphs.data(), static_cast<uint16_t>(glyphs.size())));
  void* buffer = nullptr;
  int64_t size = 0;
  EXPECT_EQ(1, V_TtfFontSaveToBuffer(&h, &buffer, &size));
  std::vector<uint8_t> out;
  if (buffer) {
    // The saved font comes back as a global memory handle, not a plain pointer: it has to be
    // locked to be read, and the bytes copied before it is unlocked and freed.
    const uint8_t* p = static_cast<const uint8_t*>(WinGlobalLock(buffer));
    out.assign(p, p + size);
    WinGlobalUnlock(buffer);
    V_GlobalFree(buffer);
  }
  V_TtfFontObjectDestroy(&h);
  return out;
}

// A failed assert ends Python with a non-zero exit code, which is what the tests check. Only bit 0
// of the point flags (on-curve) is compared, because the other bits describe how coordinates are
// packed and may change when WOFF2 rebuilds the glyf table.
const char kCompare[] = R"(import sys
from fontTools.ttLib import TTFont
a = TTFont(sys.argv[1]); b = TTFont(sys.argv[2])
ga = a.getGlyphOrder(); gb = b.getGlyphOrder()
assert len(ga) == len(gb), (len(ga), len(gb))
assert a.getBestCmap() == b.getBestCmap(), 'cmap'
A = a['glyf']; B = b['glyf']
for g in ga:
    x = A[g]; y = B[g]
    if x.isComposite():
        assert y.isComposite(), g
        assert [(c.glyphName, c.x, c.y) for c in x.components] == [(c.glyphName, c.x, c.y) for c in y.components], g
    else:
        ca, ea, fa = x.getCoordinates(A); cb, eb, fb = y.getCoordinates(B)
        assert list(ca) == list(cb) and list(ea) == list(eb), g
        assert [f & 1 for f in fa] == [f & 1 for f in fb], g
print('same', len(ga), len(a.getBestCmap()))
)";

// Writes the script into the test directory on each call. The result is the command's output, used
// as the failure message; the verdict is in code.
std::string Compare(const std::string& dir, const std::string& a, const std::string& b, int* code) {
  std::string script = dir + "/compare.py";
  FILE* f = std::fopen(script.c_str(), "wb");
  std::fputs(kCompare, f);
  std::fclose(f);
  return RunCommand(SystemPython() + " '" + script + "' '" + a + "' '" + b + "'", code);
}

}  // namespace

TEST(WebFontPackTest, Base64) {
  struct Case {
    const char* in;
    // Input lengths 3, 2 and 1 cover zero, one and two padding signs. The last case has bytes
    // above 0x7F, which would go wrong if treated as signed, and it produces the '/' character of
    // the alphabet.
    const char* out;
  } cases[] = {{"abc", "YWJj"}, {"ab", "YWI="}, {"a", "YQ=="}, {"", ""}, {"\xff\xfe\xfd\xfc", "//79/A=="}};
  for (const Case& c : cases)
    EXPECT_EQ(c.out, MyVML::Base64(reinterpret_cast<const uint8_t*>(c.in), std::strlen(c.in))) << c.in;
}

TEST(WebFontPackTest, SubsetReadsBackThroughWoffAndWoff2) {
  std::string source = DejaVuSansPath();
  if (source.empty() || !HaveTool("woff2_decompress")) GTEST_SKIP() << "DejaVu Sans or woff2 tools missing";
  std::string dir = FreshDirectory("woff");
  std::vector<uint8_t> subset = SubsetOf(Bytes(source), L"Hello, World! \x00c5ngstr\x00f6m fi");
  // SubsetOf reports its failures without stopping and may return an empty vector, so the size is
  // checked before the data is used.
  ASSERT_GT(subset.size(), 1000u);
  Save(dir + "/subset.ttf", subset);

  std::vector<uint8_t> woff, woff2;
  ASSERT_EQ(1, WrEngine_MakeWoff(subset.data(), subset.size(), &woff));
  ASSERT_EQ(1, WrEngine_MakeWoff2(subset.data(), subset.size(), &woff2));
  EXPECT_EQ(0, std::memcmp(woff.data(), "wOFF", 4));
  EXPECT_EQ(0, std::memcmp(woff2.data(), "wOF2", 4));
  EXPECT_LT(woff2.size(), woff.size());
  Save(dir + "/subset.woff", woff);
  Save(dir + "/subset.woff2", woff2);
  int code = 0;
  std::string out = Compare(dir, dir + "/subset.ttf", dir + "/subset.woff", &code);
  EXPECT_EQ(0, code) << out;
  // The decoder names its output after the input, so it overwrites subset.ttf with the decoded
  // font.
  out = RunCommand("cd '" + dir + "' && woff2_decompress subset.woff2", &code);
  ASSERT_EQ(0, code) << out;
  // Both arguments now name the decoded file, so this step only shows that fontTools can read it.
  // The comparison with the original follows once the two have separate names.
  out = Compare(dir, dir + "/subset.ttf", dir + "/subset.ttf", &code);
  ASSERT_EQ(0, code) << out;
  std::string decoded = dir + "/decoded.ttf";
  // Moves the decoded font aside, then writes the original subset again from memory under its old
  // name.
  std::rename((dir + "/subset.ttf").c_str(), decoded.c_str());
  Save(dir + "/subset.ttf", subset);
  out = Compare(dir, dir + "/subset.ttf", decoded, &code);
  EXPECT_EQ(0, code) << out;
}

TEST(WebFontPackTest, WholeFontWithCompositesThroughWoff2) {
  std::string source = DejaVuSansPath();
  if (source.empty() || !HaveTool("woff2_decompress")) GTEST_SKIP() << "DejaVu Sans or woff2 tools missing";
  std::string dir = FreshDirectory("woff2whole");
  std::vector<uint8_t> font = Bytes(source);
  std::vector<uint8_t> woff2;
  // The full font brings composite glyphs into the WOFF2 glyf transform. The decoder's whole.ttf
  // does not collide with the source, so no renaming is needed.
  ASSERT_EQ(1, WrEngine_MakeWoff2(font.data(), font.size(), &woff2));
  Save(dir + "/whole.woff2", woff2);
  int code = 0;
  std::string out = RunCommand("cd '" + dir + "' && woff2_decompress whole.woff2", &code);
  ASSERT_EQ(0, code) << out;
  out = Compare(dir, source, dir + "/whole.ttf", &code);
  EXPECT_EQ(0, code) << out;
}

TEST(WebFontPackTest, DirectoryFaultsAndBadInput) {
  std::string source = DejaVuSansPath();
  if (source.empty()) GTEST_SKIP() << "DejaVu Sans missing";
  std::vector<uint8_t> font = SubsetOf(Bytes(source), L"abc");
  std::vector<uint8_t> out;
  // An unsorted table directory is not packed as WOFF.
  std::vector<uint8_t> unsorted = font;
  // The sfnt header takes 12 bytes and each table record 16, so this swaps the first record (bytes
  // 12 to 27) with the second (28 to 43).
  std::swap_ranges(unsorted.begin() + 12, unsorted.begin() + 28, unsorted.begin() + 28);
  EXPECT_EQ(0, WrEngine_MakeWoff(unsorted.data(), unsorted.size(), &out));
  // One stored checksum wrong: computed checksums go in the directory.
  std::vector<uint8_t> damaged = font;
  // A table record is tag, checksum, offset, length; byte 16 is the top byte of the first table's
  // checksum. XOR with a non-zero value is sure to change it.
  damaged[12 + 4] ^= 0x55;
  ASSERT_EQ(1, WrEngine_MakeWoff(damaged.data(), damaged.size(), &out));
  // A WOFF file has a 44-byte header and 20-byte directory entries whose last four bytes are the
  // original checksum, big-endian. For the first table these are bytes 60 to 63.
  uint32_t stored = (uint32_t(out[44 + 16]) << 24) | (uint32_t(out[44 + 17]) << 16) | (out[44 + 18] << 8) | out[44 + 19];
  EXPECT_EQ(WrEngine_TableChecksum(font.data() + 12, font.data(), font.size()), stored);

  // Missing arguments, a null pointer or a zero size, give -13, whereas data that cannot be packed
  // gives 0.
  EXPECT_EQ(-13, WrEngine_MakeWoff(nullptr, 10, &out));
  EXPECT_EQ(-13, WrEngine_MakeWoff2(font.data(), 0, &out));
  // Truncations and garbage: refused, never read past the end.
  for (size_t cut : {size_t(5), size_t(12), size_t(40), font.size() / 3}) {
    // The cuts end inside the header (5), right after it (12), inside the second table record
    // (40), and at a third of the font, where table data is missing.
    std::vector<uint8_t> part(font.begin(), font.begin() + cut);
    EXPECT_EQ(0, WrEngine_MakeWoff(part.data(), part.size(), &out)) << cut;
    EXPECT_EQ(0, WrEngine_MakeWoff2(part.data(), part.size(), &out)) << cut;
  }
  std::vector<uint8_t> noise(4096);
  // A fixed formula instead of random numbers, so a failure repeats exactly.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 131 + 7);
  EXPECT_EQ(0, WrEngine_MakeWoff2(noise.data(), noise.size(), &out));
  const char ttc[] = "ttcf\0\1\0\0";
  EXPECT_EQ(0, WrEngine_MakeWoff2(reinterpret_cast<const uint8_t*>(ttc), 16, &out));
}
