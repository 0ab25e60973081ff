// The colour LibreOffice paints for each bar of a one-chart DOCX
// (make_colour_docx.py: srgbClr, schemeClr with lumMod, lumOff, shade and
// alpha, sysClr, scrgbClr, hslClr), rendered with pdftoppm at 96 dpi,
// against our value of the same fill laid over the white page.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "ChartColor.h"

namespace {

// The page's pixels, three bytes each, row after row from the top. At checks no bounds, so x and y
// must lie inside the page; on a page 10 pixels wide, pixel (2, 1) starts at byte (1 * 10 + 2) * 3
// = 36.
struct ColourPage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* At(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
  // Near-white counts as blank too, so a bar needs at least one channel at 250 or below to be
  // found.
  bool Blank(int x, int y) const {
    const uint8_t* p = At(x, y);
    return p[0] > 250 && p[1] > 250 && p[2] > 250;
  }
};

bool ReadColourPagePpm(const std::string& path, ColourPage* page) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> page->width >> page->height >> maxval;
  // Skips the single whitespace byte after the maximum value. Left in the stream, it would shift
  // the pixel data by one byte.
  in.get();
  if (magic != "P6" || maxval != 255 || page->width <= 0 || page->height <= 0) return false;
  page->rgb.resize(size_t(page->width) * size_t(page->height) * 3);
  in.read(reinterpret_cast<char*>(page->rgb.data()), std::streamsize(page->rgb.size()));
  // A short read sets the stream's fail bit, so a truncated image returns false.
  return bool(in);
}

TEST(ChartColorLibreOfficeCompare, BarsAsLibreOfficePaintsThem) {
  const char* python = std::getenv("VK_PYTHON");
  const char* script = std::getenv("VK_COLOUR_SCRIPT");
  ASSERT_NE(python, nullptr);
  ASSERT_NE(script, nullptr);
  if (access("/usr/bin/soffice", X_OK) != 0 || access("/usr/bin/pdftoppm", X_OK) != 0)
    GTEST_SKIP() << "LibreOffice or pdftoppm missing";
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
  char dirTemplate[] = "/tmp/vk_chart_colour_XXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  const std::string dir = dirTemplate;
  ASSERT_EQ(std::system((std::string(python) + " " + script + " " + dir).c_str()), 0);
  // LibreOffice gets a profile inside the temporary directory, apart from the user's own. The &&
  // chain makes the whole command fail if one step does.
  ASSERT_EQ(std::system(("cd " + dir + " && timeout 300 soffice -env:UserInstallation=file://" + dir +
                         "/profile --headless --convert-to pdf --outdir " + dir + " colours.docx >/dev/null 2>&1 && "
                         "pdftoppm -r 96 -f 1 -l 1 colours.pdf page")
                            .c_str()),
            0);
  ColourPage page;
  ASSERT_TRUE(ReadColourPagePpm(dir + "/page-1.ppm", &page));

  pugi::xml_document schemeDoc;
  ASSERT_TRUE(schemeDoc.load_file((dir + "/scheme.xml").c_str()));
  std::vector<std::string> fills;
  {
    std::ifstream in(dir + "/colours.tsv");
    // Keeps the text after the first tab. Without a tab, npos + 1 wraps to 0 and the whole line is
    // kept.
    for (std::string line; std::getline(in, line);) fills.push_back(line.substr(line.find('\t') + 1));
  }
  ASSERT_EQ(fills.size(), 15u);

  // The bars span the same rows: take the row halfway down the first bar.
  int top = -1, bottom = -1, column = -1;
  // The break leaves just the inner loop; the test of top ends the outer one.
  for (int y = 0; y < page.height && top < 0; ++y)
    for (int x = 0; x < page.width; ++x)
      if (!page.Blank(x, y)) {
        top = y, column = x;
        break;
      }
  ASSERT_GE(top, 0);
  // Walks down two pixels in from the first painted pixel, away from the blended edge. bottom ends
  // one past the last painted row.
  for (bottom = top; bottom < page.height && !page.Blank(column + 2, bottom); ++bottom) {
  }
  const int row = (top + bottom) / 2;
  std::vector<int> centres;
  // Each unbroken run of painted pixels in this row is one bar, so bars need blank pixels between
  // them. A run from 40 up to but not including 60 has its centre at 50.
  for (int x = 0; x < page.width;) {
    if (page.Blank(x, row)) {
      ++x;
      continue;
    }
    const int start = x;
    while (x < page.width && !page.Blank(x, row)) ++x;
    centres.push_back((start + x) / 2);
  }
  // Bars and fills are paired by position from left to right, so unequal counts would compare the
  // wrong colours.
  ASSERT_EQ(centres.size(), fills.size());

  int worst = 0;
  for (size_t i = 0; i < fills.size(); ++i) {
    pugi::xml_document fillDoc;
    ASSERT_TRUE(fillDoc.load_string(("<a:solidFill xmlns:a='a'>" + fills[i] + "</a:solidFill>").c_str()));
    ChartFill fill{1, 0, {}};
    Chart_ReadColorChoice(schemeDoc.first_child(), fillDoc.first_child(), &fill);
    const double alpha = (fill.colour >> 24) / 255.0;
    const uint8_t* theirs = page.At(centres[i], row);
    for (int channel = 0; channel < 3; ++channel) {
      // Red is in the low byte, so channels 0, 1 and 2 match the image's order. The fill is
      // blended over white: with alpha 0x7F, a channel of 0 gives 255 * (1 - 127 / 255) = 128.
      const double ours = double(fill.colour >> (8 * channel) & 0xFF) * alpha + 255 * (1 - alpha);
      const int difference = std::abs(int(ours + 0.5) - int(theirs[channel]));
      worst = std::max(worst, difference);
      EXPECT_LE(difference, 2) << fills[i] << " channel " << channel << ": ours " << ours << ", LibreOffice "
                               << int(theirs[channel]);
    }
  }
  std::printf("compared %zu bar colours with LibreOffice, largest difference %d\n", fills.size(), worst);
  // A failed ASSERT returns before this point and leaves the directory in place; a failed EXPECT
  // still gets here.
  std::system(("rm -rf " + dir).c_str());
}

}  // namespace
