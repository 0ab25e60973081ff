// vkdoc's JPEG output through the JPEG plug-in: --quality 0 writes a lossless
// file that libjpeg-tools' `jpeg` decodes to the source exactly, the default
// quality a baseline file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "ShellRun.h"

namespace vkdoc_jpeg {

std::string Read(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

TEST(VkdocJpeg, QualityZeroIsLosslessAndTheDefaultIsBaseline) {
  if (access("/usr/bin/jpeg", X_OK) != 0) GTEST_SKIP() << "libjpeg-tools' jpeg is not installed";
  char templ[] = "/tmp/vkdoc-jpeg-XXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  const std::string dir = templ;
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
    const vkdoc_test::ShellResult r = vkdoc_test::RunShell(vkdoc + " convert " + dir + "/noise.png --page 1 " +
                                                           (lossless ? "--quality 0 " : "") + "-o " + out);
    ASSERT_EQ(r.code, 0) << r.out;
    const std::string bytes = Read(out);
    EXPECT_EQ(bytes.find("\xFF\xC3") != std::string::npos, lossless) << "SOF3 marker";
    if (!lossless) {
      EXPECT_NE(bytes.find("\xFF\xC0"), std::string::npos) << "SOF0 marker";
      continue;
    }
    ASSERT_EQ(vkdoc_test::RunShell("/usr/bin/jpeg " + out + " " + dir + "/back.ppm").code, 0);
    const vkdoc_test::ShellResult same = vkdoc_test::RunShell(
        "/usr/bin/python3 -c \"import numpy as np, sys; from PIL import Image; "
        "a = np.asarray(Image.open('" + dir + "/noise.png').convert('RGB')); "
        "b = np.asarray(Image.open('" + dir + "/back.ppm').convert('RGB')); "
        "sys.exit(0 if a.shape == b.shape and (a == b).all() else 1)\"");
    EXPECT_EQ(same.code, 0) << same.out;
  }
}

}  // namespace vkdoc_jpeg
