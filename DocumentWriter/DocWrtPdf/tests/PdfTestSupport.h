#ifndef VK_DOCWRTPDF_TESTS_PDFTESTSUPPORT_H
#define VK_DOCWRTPDF_TESTS_PDFTESTSUPPORT_H

#include <cstdint>
#include <string>
#include <vector>

// Runs a shell command; returns its exit status and fills output with
// stdout and stderr.
int RunCommand(const std::string& command, std::string* output = nullptr);
std::string TempPath(const std::string& name);
std::string ReadFileBytes(const std::string& path);
bool FileExists(const std::string& path);

struct Rgb {
  int r, g, b;
};
// Renders a page with poppler at the given resolution; empty on failure.
struct Raster {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // RGB
  Rgb At(int x, int y) const {
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
};
Raster RenderPage(const std::string& pdf, int page, int dpi, const std::string& password = "");
// A binary RGB file (P6) as written by pdftoppm or mutool; empty on failure.
Raster ReadPpm(const std::string& path);

#endif
