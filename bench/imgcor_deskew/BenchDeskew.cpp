// Deskew of a 300 dpi A4 page against ImageMagick's "convert -deskew 40%",
// an independent imaging tool: finding the skew and turning the page back
// must take at most ImageMagick's time for the same page. The page is
// handed to ImageMagick as uncompressed PPM so that its time is mostly the
// deskew. Both angles are printed; ours must be within 0.1 degree of the
// turn. Exits 1 when a goal is missed, 2 when a call fails.
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../BenchTiming.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkimgcor.h"

namespace {

// Draws a heading and two columns of text, turns the page by a known angle and has both sides
// straighten that same turned page. ImageMagick reads it from a temporary PPM in a process of its
// own, so its start-up, reading and writing count in its time; the library works on copies in
// memory. The turned bitmap has to outlive the last timed round, since each copy is taken from it.
// Angles are whole hundredths of a degree: a kTurn of 230 is 2.30 degrees.
constexpr int kWidth = 2480, kHeight = 3508, kDpi = 300, kTurn = 230, kRounds = 3;

void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::exit(2);
}

// A generator with a fixed seed picks the words, so each run draws the same page and times stay
// comparable. The index comes from the high bits because the low bits of such a generator repeat
// after a few steps. Seed 7 steps to 3429651764, whose upper half 52332 leaves 12 modulo 24:
// "shipping".
std::string Words(int count, unsigned seed) {
  static const char* kWords[] = {"the", "quarterly", "report", "shows", "steady", "growth", "in", "most",
                                 "regions", "while", "costs", "of", "shipping", "rose", "sharply", "during",
                                 "winter", "and", "our", "teams", "answered", "with", "new", "routes"};
  std::string s;
  for (int i = 0; i < count; ++i) {
    seed = seed * 1103515245u + 12345u;
    if (i) s += ' ';
    s += kWords[(seed >> 16) % (sizeof kWords / sizeof *kWords)];
  }
  return s;
}

void DrawPage(BITMAPHANDLE* b) {
  if (V_CreateBitmap(b, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, kWidth, kHeight, 24, VK_ORDER_BGR, nullptr,
                     VK_VIEW_TOPLEFT, nullptr, 0) != 1)
    Fail("page");
  b->XResolution = b->YResolution = kDpi;
  V_FillBitmap(b, 0xFFFFFF);
  vkdrw::Engine* e = nullptr;
  if (V_Drw_FromBitmap(1, &e, b) != 1) Fail("drawing engine");
  vkdrw::Font *body = nullptr, *title = nullptr;
  e->CreateFont(&body, nullptr, "Liberation Serif", 0, 11);
  e->CreateFont(&title, nullptr, "Liberation Serif", 1, 22);
  vkdrw::Color black{255, 0, 0, 0};
  vkdrw::SolidBrush* ink = nullptr;
  e->CreateSolidBrush(&ink, &black);
  vkdrw::StringFormat* format = nullptr;
  e->CreateStringFormat(&format, 0, 0, 0);
  const std::string heading = "Annual report of the northern regions";
  const vkdrw::RectD top{250, 250, 2000, 150};
  e->DrawStringInRect(heading.c_str(), int32_t(heading.size()), title, ink, &top, format);
  // The columns span 250 to 1190 and 1290 to 2230, which leaves a gap of 100 and a right margin of
  // 250 on a page 2480 wide.
  for (int column = 0; column < 2; ++column) {
    const std::string text = Words(900, 7u + unsigned(column));
    const vkdrw::RectD box{250.0 + column * 1040, 480, 940, 2800};
    e->DrawStringInRect(text.c_str(), int32_t(text.size()), body, ink, &box, format);
  }
  // The engine made these objects, so they go back to it before it is destroyed.
  e->DisposeObject(format);
  e->DisposeObject(ink);
  e->DisposeObject(title);
  e->DisposeObject(body);
  V_Drw_Destroy(e);
}

void WritePpm(const BITMAPHANDLE& b, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) Fail("ppm");
  std::fprintf(f, "P6\n%d %d\n255\n", b.Width, b.Height);
  // P6 rows carry no padding, while BytesPerLine may exceed Width * 3, so each row is packed here
  // before it is written.
  std::vector<uint8_t> row(size_t(b.Width) * 3);
  for (int y = 0; y < b.Height; ++y) {
    const uint8_t* p = b.Data + int64_t(y) * b.BytesPerLine;
    for (int x = 0; x < b.Width; ++x) {
      // The bitmap stores blue, green, red and PPM wants red first, so the outer two bytes change
      // places.
      row[size_t(x) * 3] = p[x * 3 + 2];
      row[size_t(x) * 3 + 1] = p[x * 3 + 1];
      row[size_t(x) * 3 + 2] = p[x * 3];
    }
    std::fwrite(row.data(), 1, row.size(), f);
  }
  std::fclose(f);
}

std::string Convert() { return access("/usr/bin/convert", X_OK) == 0 ? "/usr/bin/convert" : "convert"; }

}  // namespace

int main() {
  BITMAPHANDLE page{};
  DrawPage(&page);
  if (V_RotateBitmap(&page, kTurn, 0, 0xFFFFFF) != 1) Fail("turn");
  // mkdtemp writes the folder's real name over the X's, hence an array and not a pointer to a
  // literal.
  char dir[] = "/tmp/bench_deskew_XXXXXX";
  if (!mkdtemp(dir)) Fail("temporary folder");
  const std::string in = std::string(dir) + "/page.ppm", out = std::string(dir) + "/straight.ppm";
  WritePpm(page, in);

  const std::string command = Convert() + " " + in + " -deskew 40% " + out;
  const double anchor = vkbench::Best(kRounds, [&] {
    if (std::system(command.c_str()) != 0) Fail("convert -deskew failed (apt package imagemagick)");
  });
  std::string theirs = "?";
  // The angle is asked for in a further run outside the timing. It is only printed: the "?" stays
  // when nothing comes back, and no goal depends on it.
  const std::string query = Convert() + " " + in + " -deskew 40% -format %[deskew:angle] info:";
  if (FILE* p = popen(query.c_str(), "r")) {
    char buffer[64] = {};
    if (std::fgets(buffer, sizeof buffer, p)) theirs = buffer;
    pclose(p);
  }

  int32_t found = 0;
  // V_DeskewBitmap works on the bitmap it is given, so each round needs a fresh copy; a second
  // pass over the same one would start from a page already straightened.
  const double ours = vkbench::Best(kRounds, [&] {
    BITMAPHANDLE copy{};
    if (V_CopyBitmap(&copy, &page, sizeof(copy), 0) != 1) Fail("copy");
    if (V_DeskewBitmap(&copy, 0, 0, 0, 0xFFFFFF, &found) != 1) Fail("V_DeskewBitmap");
    V_FreeBitmap(&copy);
  });
  std::remove(in.c_str());
  std::remove(out.c_str());
  rmdir(dir);
  V_FreeBitmap(&page);

  const double ratio = ours / anchor;
  std::printf("deskew of a %dx%d page at %d dpi turned by %.2f degrees\n", kWidth, kHeight, kDpi, kTurn / 100.0);
  std::printf("anchor: %s (ImageMagick angle %s): %.3f s\n", command.c_str(), theirs.c_str(), anchor);
  std::printf("ours:   V_DeskewBitmap (skew %.2f degrees, copy of the page included): %.3f s\n", found / 100.0, ours);
  std::printf("ratio %.3f (goal <= 1.0)\n", ratio);
  // Both values are in hundredths of a degree, so 10 is 0.1 degree: 221 passes against 230, 241
  // does not. This comes before the speed check, so a fast but wrong answer still fails.
  if (std::abs(found - kTurn) > 10) {
    std::printf("MISS: skew off by more than 0.1 degree\n");
    return 1;
  }
  if (ratio > 1.0) {
    std::printf("MISS: slower than ImageMagick\n");
    return 1;
  }
  return 0;
}
