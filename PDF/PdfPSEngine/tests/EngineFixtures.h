// Fixtures of the engine tests (scripts/fixtures/make_pdfengine_fixtures.py)
// and the judges: mutool and pdftoppm renders, blurred SSIM, leak counts.
#ifndef VK_PDF_ENGINE_FIXTURES_H
#define VK_PDF_ENGINE_FIXTURES_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "PdfFixtures.h"
#include "vkpdf.h"
#include "vkpdfpsengine.h"

namespace engine_fixtures {

// Runs the fixture script named by the scriptVar environment variable into
// a folder shared by the build trees, named after dirVar's folder and keyed
// by the script and the files it reads: that folder, or empty when the
// script failed.
std::string RunFixtureScript(const char* scriptVar, const char* dirVar, const std::vector<std::string>& reads = {});
const std::string& EngineFixtureDir();
std::string EnginePath(const std::string& name);

// The standard output of a shell command.
std::string CommandOutput(const std::string& command);

// A file object for a fixture over the redirected I/O.
PdfEngineFileObject* FileFor(const std::string& name);

// Password callbacks: a list of answers given in turn ({text, result}).
struct PasswordScript {
  std::vector<std::pair<std::string, int>> answers;
  size_t calls = 0;
  std::string storage;
};
int32_t ScriptedPassword(char** text, void* user);

// The bytes of a pixel buffer (width x height RGB).
std::vector<uint8_t> PixelBytes(void* block, int width, int height);

// Renders by the engine: 1 and the pixels of the whole page at dpi, with the
// size taken from the reference image.
struct RgbImage {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
};
bool MutoolRgb(const std::string& file, int page, int dpi, RgbImage* image, const std::string& password = "");
bool PdftoppmRgb(const std::string& file, int page, int dpi, RgbImage* image);
// Mean SSIM of the grey images after a 3x3 box blur, over 8x8 windows.
double BlurredSsim(const RgbImage& a, const RgbImage& b);
// Samples differing by more than tolerance.
size_t SamplesOff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int tolerance);

// Kernel blocks, resources, huge-memory blocks and freed file objects.
struct LeakCounts {
  int64_t blocks, resources, huge, freedFiles;
};
LeakCounts Counts();

// Tests over the fixtures: they must exist, and every test leaves the
// kernel's blocks and resources and the huge-memory blocks as it found them.
class EngineFixtureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(EngineFixtureDir().empty()) << "fixtures not made";
    before_ = Counts();
  }
  void TearDown() override {
    if (HasFatalFailure()) return;
    const LeakCounts after = Counts();
    EXPECT_EQ(before_.blocks, after.blocks);
    EXPECT_EQ(before_.resources, after.resources);
    EXPECT_EQ(before_.huge, after.huge);
  }
  LeakCounts before_{};
};

}  // namespace engine_fixtures

#endif
