// vkdoc's JPEG output through the JPEG plug-in: --quality 0 writes a lossless
// file that libjpeg-tools' `jpeg` decodes to the source exactly, the default
// quality a baseline file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ShellRun.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace vkdoc_jpeg {

// A file that cannot be opened gives an empty string rather than an error; the searches for frame
// markers below then find nothing and the test fails there.
std::string Read(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

TEST(VkdocJpeg, QualityZeroIsLosslessAndTheDefaultIsBaseline) {
  // The decoder that judges vkdoc's output is a separate program, so without it there is nothing
  // to compare with. The check comes before the folder is made.
  if (access("/usr/bin/jpeg", X_OK) != 0) GTEST_SKIP() << "libjpeg-tools' jpeg is not installed";
  char templ[] = "/tmp/vkdoc-jpeg-XXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  const std::string dir = templ;
  // A failed ASSERT returns from the test at once, so the folder is removed by a destructor, which
  // runs on that path too.
  struct Remove {
    std::string dir;
    ~Remove() { std::system(("rm -rf '" + dir + "'").c_str()); }
  } remove{dir};
  const char* bin = std::getenv("VK_BIN_DIR");
  const std::string vkdoc = (bin ? std::string(bin) : "bin") + "/vkdoc";
  // Noise: any loss shows.
  ASSERT_EQ(vkdoc_test::RunShell("/usr/bin/python3 -c \"import numpy as np; from PIL import Image; "
                                 "Image.fromarray((np.random.RandomState(7).rand(37, 53, 3) * 255).astype('uint8'))"
                                 ".save('" + dir + "/noise.png')\"")
                .code,
            0);
  for (const bool lossless : {true, false}) {
    SCOPED_TRACE(lossless ? "--quality 0" : "default quality");
    const std::string out = dir + (lossless ? "/lossless.jpg" : "/default.jpg");
    // With --page 1 the output keeps the name given to -o; without it convert adds a page number
    // to the name and Read(out) would find no file.
    const vkdoc_test::ShellResult r = vkdoc_test::RunShell(vkdoc + " convert " + dir + "/noise.png --page 1 " +
                                                           (lossless ? "--quality 0 " : "") + "-o " + out);
    ASSERT_EQ(r.code, 0) << r.out;
    const std::string bytes = Read(out);
    // The bytes FF C3 start a lossless Huffman frame. Inside scan data an FF byte is followed by a
    // stuffed zero, so the pair does not turn up there by chance.
    EXPECT_EQ(bytes.find("\xFF\xC3") != std::string::npos, lossless) << "SOF3 marker";
    // A DCT file cannot return noise exactly, so the default quality is judged by its frame marker
    // alone and the pixel comparisons are skipped.
    if (!lossless) {
      EXPECT_NE(bytes.find("\xFF\xC0"), std::string::npos) << "SOF0 marker";
      continue;
    }
    ASSERT_EQ(vkdoc_test::RunShell("/usr/bin/jpeg " + out + " " + dir + "/back.ppm").code, 0);
    // The shapes are compared before the values, so pictures of different size give exit code 1
    // instead of an array comparison that has no meaning.
    const vkdoc_test::ShellResult same = vkdoc_test::RunShell(
        "/usr/bin/python3 -c \"import numpy as np, sys; from PIL import Image; "
        "a = np.asarray(Image.open('" + dir + "/noise.png').convert('RGB')); "
        "b = np.asarray(Image.open('" + dir + "/back.ppm').convert('RGB')); "
        "sys.exit(0 if a.shape == b.shape and (a == b).all() else 1)\"");
    EXPECT_EQ(same.code, 0) << same.out;
    // vkdoc reads its own lossless file back to the same pixels.
    const vkdoc_test::ShellResult read = vkdoc_test::RunShell(vkdoc + " convert " + out + " --page 1 -o " + dir + "/ours.png");
    ASSERT_EQ(read.code, 0) << read.out;
    const vkdoc_test::ShellResult ours = vkdoc_test::RunShell(
        "/usr/bin/python3 -c \"import numpy as np, sys; from PIL import Image; "
        "a = np.asarray(Image.open('" + dir + "/noise.png').convert('RGB')); "
        "b = np.asarray(Image.open('" + dir + "/ours.png').convert('RGB')); "
        "sys.exit(0 if a.shape == b.shape and (a == b).all() else 1)\"");
    EXPECT_EQ(ours.code, 0) << ours.out;
  }
}

// 16-bit grey pages through the host's save road: lossless 16-bit files and
// 12-bit DCT files that `jpeg` decodes (exactly; within quantisation).
TEST(VkdocJpeg, SixteenBitGreyPagesSaveAsTwelveAndSixteenBitFiles) {
  if (access("/usr/bin/jpeg", X_OK) != 0) GTEST_SKIP() << "libjpeg-tools' jpeg is not installed";
  char templ[] = "/tmp/vkdoc-jpeg16-XXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  const std::string dir = templ;
  struct Remove {
    std::string dir;
    ~Remove() { std::system(("rm -rf '" + dir + "'").c_str()); }
  } remove{dir};
  // Samples below 4096 (a 12-bit file holds them all), as a 16-bit grey page
  // and as the PGM the comparison reads.
  const int w = 41, h = 29;
  // Rows lie without padding: 41 samples of 2 bytes make 82 bytes a row and 2378 bytes in all.
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 2);
  std::string pgm = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n65535\n";
  uint32_t seed = 12345;
  for (size_t i = 0; i < pixels.size() / 2; ++i) {
    // A fixed seed and 32-bit wraparound give the same samples on every run. The first step gives
    // 3554416254; shifted right by 8 and taken modulo 4096 that is 3094, or 0x0C16.
    seed = seed * 1103515245u + 12345u;
    const uint16_t v = static_cast<uint16_t>((seed >> 8) % 4096);
    // The bitmap takes the low byte first and the PGM the high byte first: 0x0C16 is stored here
    // as 16 0C and in the PGM as 0C 16.
    pixels[2 * i] = static_cast<uint8_t>(v & 0xFF), pixels[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    pgm += static_cast<char>(v >> 8), pgm += static_cast<char>(v & 0xFF);
  }
  std::ofstream(dir + "/grey16.pgm", std::ios::binary) << pgm;
  BITMAPHANDLE page;
  std::memset(&page, 0, sizeof page);
  ASSERT_EQ(V_CreateBitmap(&page, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, w, h, 16, VK_ORDER_BGR, nullptr, VK_VIEW_TOPLEFT, nullptr, 0),
            VK_SUCCESS);
  page.Flags |= VK_BMF_GRAY16;
  // Row y starts at byte 82 * y of the buffer, so row 1 is read from byte 82. A result above zero
  // counts as success.
  for (int y = 0; y < h; ++y) ASSERT_GT(V_PutBitmapRow(&page, pixels.data() + 2 * w * y, y, 2 * w), 0);
  FilterSaveOptions lossless;
  std::memset(&lossless, 0, sizeof lossless);
  lossless.uStructSize = sizeof lossless;
  lossless.Flags = VK_SO_JPEG_LOSSLESS;
  struct Case {
    const char* name;
    int32_t bpp, quality;
    FilterSaveOptions* options;
    double psnr;  // 0: exact
  } cases[] = {{"lossless16.jpg", 16, 0, &lossless, 0}, {"lossless12.jpg", 12, 0, &lossless, 0},
               {"dct12.jpg", 12, 25, nullptr, 45}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = dir + "/" + c.name;
    // The same page is saved three times; depth, quality and options alone decide which kind of
    // JPEG comes out.
    ASSERT_EQ(V_SaveBitmapA(out.c_str(), &page, VK_FMT_JPEG, c.bpp, c.quality, c.options), VK_SUCCESS)
        << V_FileHostLastError();
    ASSERT_EQ(vkdoc_test::RunShell("/usr/bin/jpeg " + out + " " + out + ".pgm").code, 0);
    // The script prints -1 for different shapes, 999 for no error at all, and otherwise the
    // signal-to-noise ratio in decibels against a peak of 4095. The limit of 45 dB allows a mean
    // squared error of about 530, or roughly 23 levels out of 4095.
    const vkdoc_test::ShellResult judged = vkdoc_test::RunShell(
        // The PGMs read as they are (an image library would rescale a
        // 4095 maximum).
        "/usr/bin/python3 -c \"import numpy as np, re\n"
        "def pgm(p):\n"
        "    d = open(p, 'rb').read(); m = re.match(rb'P5\\s+(\\d+)\\s+(\\d+)\\s+(\\d+)\\s', d)\n"
        "    w, h = int(m.group(1)), int(m.group(2))\n"
        "    return np.frombuffer(d[m.end():m.end() + w * h * 2], '>u2').reshape(h, w).astype(float)\n"
        "a = pgm('" + dir + "/grey16.pgm'); b = pgm('" + out + ".pgm')\n"
        "e = ((a - b) ** 2).mean() if a.shape == b.shape else -1\n"
        "print(-1 if e < 0 else (999 if e == 0 else 10 * np.log10(4095.0 ** 2 / e)))\"");
    ASSERT_EQ(judged.code, 0) << judged.out;
    // Text that does not start with a number reads as 0, which fails both the exact check and the
    // 45 dB limit.
    const double psnr = std::atof(judged.out.c_str());
    if (c.psnr == 0)
      EXPECT_EQ(psnr, 999) << "not exact";
    else
      EXPECT_GE(psnr, c.psnr);
  }
  V_FreeBitmap(&page);
}

}  // namespace vkdoc_jpeg
