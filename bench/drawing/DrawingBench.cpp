// Drawing speed goals against the same drawing done directly with Cairo
// (into an image surface, converted once to the 24-bit page at the end):
//  - 10,000 antialiased filled paths into a 24-bit page: at most 1.3x;
//  - 10,000 text runs into a 24-bit page: at most 1.3x.
// Prints the numbers and exits non-zero when a goal is missed.
#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "vkbitmap_handle.h"
#include "vkdrw.h"

namespace {

using Clock = std::chrono::steady_clock;
// These two fix the extent of both the engine's page and the Cairo surface, so ToPage can copy
// pixel for pixel.
constexpr int kWidth = 2480, kHeight = 3508;  // A4 at 300 dpi
constexpr int kCount = 10000;

// The two arrays run in parallel, one type per point: a start plus six triples makes 19 entries in
// each.
struct Shape {
  std::vector<vkdrw::PointD> points;  // start, then Bezier triples
  std::vector<int32_t> types;
  uint8_t r, g, b, a;
};

struct Run {
  std::string text;
  double x, y;
};

std::vector<Shape> MakeShapes() {
  // The seed is fixed, so the shapes repeat from run to run and timings can be compared.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> pos(0, 1), size(20, 90);
  std::vector<Shape> shapes(kCount);
  for (Shape& s : shapes) {
    // Centres fall anywhere on the page, so a figure near an edge is partly clipped.
    const double cx = pos(rng) * kWidth, cy = pos(rng) * kHeight, r = size(rng);
    s.points.push_back({cx + r, cy});
    s.types.push_back(6);
    // Segment k spans 60 degrees, from (k - 1) * 60 to k * 60, so the sixth ends at 360, back at
    // the start point. End points stay on radius r; only the second control point is pulled in, to
    // between 0.6 r and r.
    for (int k = 1; k <= 6; ++k) {  // a wobbly closed curve of six Beziers
      const double a0 = (k - 1) * M_PI / 3, a1 = k * M_PI / 3, rr = r * (0.6 + 0.4 * pos(rng));
      s.points.push_back({cx + r * std::cos(a0 + 0.3), cy + r * std::sin(a0 + 0.3)});
      s.points.push_back({cx + rr * std::cos(a1 - 0.3), cy + rr * std::sin(a1 - 0.3)});
      s.points.push_back({cx + r * std::cos(a1), cy + r * std::sin(a1)});
      s.types.insert(s.types.end(), 3, 4);
    }
    // The last type goes from 4 to 5, setting a bit that no other point of the figure has.
    s.types.back() |= 1;
    // Alpha lies between 128 and 255, so nearly all fills have to blend with what is already on
    // the page.
    s.r = uint8_t(rng()); s.g = uint8_t(rng()); s.b = uint8_t(rng()); s.a = uint8_t(128 + rng() % 128);
  }
  return shapes;
}

std::vector<Run> MakeRuns() {
  std::mt19937 rng(11);
  const char* words[] = {"drawing", "page", "Quick", "brown", "fox", "jumps", "over", "the", "lazy", "dog",
                         "1234", "invoice", "total:", "Sum", "of", "all", "lines"};
  std::vector<Run> runs(kCount);
  for (Run& r : runs) {
    // The 17 is the length of the word list and has to change with it.
    for (int w = 0; w < 3; ++w) r.text += std::string(words[rng() % 17]) + (w < 2 ? " " : "");
    // x runs from 0 to 2279 and y from 30 to 3497, which leaves room above the first baseline.
    r.x = double(rng() % (kWidth - 200));
    r.y = double(rng() % (kHeight - 40)) + 30;
  }
  return runs;
}

struct Page {
  std::vector<uint8_t> bytes;
  BITMAPHANDLE h{};
  Page() {
    h.uStructSize = VK_BITMAPHANDLE_SIZE;
    h.Width = kWidth;
    h.Height = kHeight;
    h.BitsPerPixel = 24;
    // Rows are padded to a multiple of four bytes. Here 2480 * 3 = 7440 already is one; a width of
    // 2481 would give 7443, rounded up to 7444.
    h.BytesPerLine = (kWidth * 3 + 3) & ~3;
    bytes.assign(size_t(h.BytesPerLine) * kHeight, 255);
    h.Data = bytes.data();
    h.DataSize = int64_t(bytes.size());
    h.ViewPerspective = VK_VIEW_TOPLEFT;
    h.Order = VK_ORDER_BGR;
    h.XResolution = h.YResolution = 300;
  }
};

// The plain-Cairo reference: image surface, then one conversion to 24 bits.
struct CairoPage {
  // Members initialize in declaration order, so the surface has to stay above the context created
  // on it.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(s);
  CairoPage() {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
  }
  ~CairoPage() {
    cairo_destroy(cr);
    cairo_surface_destroy(s);
  }
  void ToPage(Page& page) {
    // Cairo requires a flush before its pixels are read directly, as drawing may still be pending.
    cairo_surface_flush(s);
    const uint8_t* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < kHeight; ++y) {
      const uint32_t* src = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
      uint8_t* d = page.bytes.data() + size_t(y) * page.h.BytesPerLine;
      for (int x = 0; x < kWidth; ++x, d += 3) {
        // A pixel is a native 32-bit value with blue in the low byte, so 0x00112233 is stored as
        // 33, 22, 11, the BGR order the page declares.
        d[0] = uint8_t(src[x]); d[1] = uint8_t(src[x] >> 8); d[2] = uint8_t(src[x] >> 16);
      }
    }
  }
};

// Runs both sides alternately and keeps each side's best time, so load
// from other processes affects both alike.
template <class A, class B>
void BestOfPairs(A&& ours, B&& cairo, double& oursBest, double& cairoBest) {
  oursBest = cairoBest = 1e30;
  for (int i = 0; i < 5; ++i) {
    auto t0 = Clock::now();
    ours();
    oursBest = std::min(oursBest, std::chrono::duration<double>(Clock::now() - t0).count());
    t0 = Clock::now();
    cairo();
    cairoBest = std::min(cairoBest, std::chrono::duration<double>(Clock::now() - t0).count());
  }
}

bool Report(const char* goal, double ours, double cairo) {
  // The unrounded ratio is judged, so 1.304 prints as 1.30 and still misses.
  const double ratio = ours / cairo;
  const bool ok = ratio <= 1.3;
  printf("%-40s ours %8.3f s  cairo %8.3f s  ratio %5.2f (goal <= 1.30) %s\n", goal, ours, cairo, ratio,
         ok ? "ok" : "MISSED");
  return ok;
}

std::string FontFile() {
  FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>("Liberation Sans"));
  // Both substitutions have to precede the match, which then returns the closest installed font,
  // not necessarily the one named.
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult r;
  FcPattern* m = FcFontMatch(nullptr, p, &r);
  FcChar8* file = nullptr;
  std::string out;
  // The string belongs to the matched pattern, so it is copied before that is destroyed. Without a
  // match the result stays empty.
  if (m && FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch) out = reinterpret_cast<char*>(file);
  if (m) FcPatternDestroy(m);
  FcPatternDestroy(p);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // An argument picks one group ("paths" or "text") for profiling.
  const std::string only = argc > 1 ? argv[1] : "";
  const std::vector<Shape> shapes = MakeShapes();
  const std::vector<Run> runs = MakeRuns();
  bool ok = true;

  if (only.empty() || only == "paths") {
  double oursPaths = 0, cairoPaths = 0;
  // Page allocation, engine set-up and teardown are timed on this side, as the surface and its
  // final conversion are on Cairo's.
  BestOfPairs([&] {
    Page page;
    vkdrw::Engine* e = nullptr;
    V_Drw_FromBitmap(1, &e, &page.h);
    // Cairo antialiases by default, so smoothing is turned on here to compare like with like.
    e->SetSmoothingMode(vkdrw::SmoothingOn);
    for (const Shape& s : shapes) {
      const vkdrw::Color c{s.a, s.r, s.g, s.b};
      vkdrw::SolidBrush* b = nullptr;
      e->CreateSolidBrush(&b, &c);
      e->DrawPointsWithTypes(nullptr, b, s.points.data(), s.types.data(), int32_t(s.points.size()), 0);
      e->DisposeObject(b);
    }
    V_Drw_Destroy(e);
  }, [&] {
    Page page;
    CairoPage c;
    for (const Shape& s : shapes) {
      cairo_set_source_rgba(c.cr, s.r / 255.0, s.g / 255.0, s.b / 255.0, s.a / 255.0);
      cairo_move_to(c.cr, s.points[0].x, s.points[0].y);
      // i takes 1, 4, up to 16, one step per Bezier triple; the start point at index 0 was used by
      // the move.
      for (size_t i = 1; i + 2 < s.points.size(); i += 3)
        cairo_curve_to(c.cr, s.points[i].x, s.points[i].y, s.points[i + 1].x, s.points[i + 1].y,
                       s.points[i + 2].x, s.points[i + 2].y);
      cairo_close_path(c.cr);
      cairo_set_fill_rule(c.cr, CAIRO_FILL_RULE_EVEN_ODD);
      cairo_fill(c.cr);
    }
    c.ToPage(page);
  }, oursPaths, cairoPaths);
  ok &= Report("10,000 antialiased paths, 24-bit page", oursPaths, cairoPaths);
  }
  if (!only.empty() && only != "text") return ok ? 0 : 1;

  const double em = 11.0;  // points; the page is 300 dpi
  // The font lookup is done once, outside the timed part; opening the file is timed in each round.
  const std::string file = FontFile();
  double oursText = 0, cairoText = 0;
  BestOfPairs([&] {
    Page page;
    vkdrw::Engine* e = nullptr;
    V_Drw_FromBitmap(1, &e, &page.h);
    vkdrw::Font* f = nullptr;
    e->CreateFont(&f, nullptr, "Liberation Sans", 0, em);
    const vkdrw::Color black{255, 0, 0, 0};
    vkdrw::SolidBrush* b = nullptr;
    e->CreateSolidBrush(&b, &black);
    for (const Run& r : runs) {
      const vkdrw::PointD at{r.x, r.y};
      e->DrawStringAt(r.text.c_str(), int32_t(r.text.size()), f, b, &at, nullptr);
    }
    e->DisposeObject(b);
    e->DisposeObject(f);
    V_Drw_Destroy(e);
  }, [&] {
    Page page;
    CairoPage c;
    FT_Library lib;
    FT_Init_FreeType(&lib);
    FT_Face face;
    FT_New_Face(lib, file.c_str(), 0, &face);
    cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(face, 0);
    cairo_set_font_face(c.cr, cf);
    // Cairo wants the size in pixels here: 11 * 300 / 72 is about 45.8. The engine's CreateFont
    // gets the 11 itself.
    cairo_set_font_size(c.cr, em * 300 / 72);
    cairo_set_source_rgb(c.cr, 0, 0, 0);
    for (const Run& r : runs) {
      // Showing text advances the current point, so each run needs its own move.
      cairo_move_to(c.cr, r.x, r.y);
      cairo_show_text(c.cr, r.text.c_str());
    }
    c.ToPage(page);
    // The context lives until the lambda ends, after the face and library are released, so it
    // gives up the font first.
    cairo_set_font_face(c.cr, nullptr);
    cairo_font_face_destroy(cf);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
  }, oursText, cairoText);
  ok &= Report("10,000 text runs, 24-bit page", oursText, cairoText);
  return ok ? 0 : 1;
}
