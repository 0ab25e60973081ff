// A 500-page PDF of line art and images written through the document writer
// API, against Cairo's PDF surface drawing the same content. Cairo keeps
// images lossless, so the row that counts compares our lossless images with
// it; our default (JPEG for photographs) is a second row for information.
// Each writer runs in a child process of its own, which gives its peak
// memory. Goals, like for like: our time and file size at most Cairo's and
// our peak memory at most Cairo's plus 10 MB. Exits 1 when a goal is missed.
#include <cairo-pdf.h>
#include <cairo.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vkbitmap.h"
#include "vkdocwrt.h"

namespace {

constexpr int kPages = 500;
constexpr int kDpi = 150;
// 8.5 x 150 = 1275 and 11 x 150 = 1650, so one content unit is one pixel at kDpi. Change these
// together with kDpi and the page size in WriteOurs.
constexpr int kWidth = 1275;  // 8.5 x 11 inches
constexpr int kHeight = 1650;
constexpr int kImages = 8;
constexpr int kImageSide = 256;

// Deterministic pseudo-random numbers, the same for both writers.
struct Random {
  uint32_t state;
  explicit Random(uint32_t seed) : state(seed) {}
  int Next(int limit) {
    // The unsigned state wraps modulo 2^32 by design. The low 8 bits are dropped because in such a
    // generator they repeat with short periods. The result lies in 0 to limit - 1, and limit must
    // be positive.
    state = state * 1664525u + 1013904223u;
    return static_cast<int>((state >> 8) % static_cast<uint32_t>(limit));
  }
};

enum ShapeKind { kLine, kRect, kEllipse, kPolyline };

// For lines, (x1, y1) and (x2, y2) are the ends; for rectangles and ellipses they are opposite
// corners of the box, with x2 >= x1 and y2 >= y1. Only polylines fill points, and they ignore x2
// and y2.
struct Shape {
  ShapeKind kind;
  int x1, y1, x2, y2;
  uint32_t color;  // 0x00BBGGRR
  int width;
  std::vector<VK_POINT> points;
};

struct Page {
  std::vector<Shape> shapes;
  int image;
  VK_RECT imageRect;
};

// The fixed seed lets each child process rebuild identical pages without any data being passed to
// it. The order of the Next calls is part of the content: adding or moving one changes all that
// follows.
std::vector<Page> MakeContent() {
  std::vector<Page> pages(kPages);
  Random r(12345);
  for (int p = 0; p < kPages; ++p) {
    Page& page = pages[p];
    for (int i = 0; i < 400; ++i) {
      Shape s;
      const int pick = r.Next(10);
      // Out of ten values, six give a line, two a rectangle, one an ellipse and one a polyline.
      s.kind = pick < 6 ? kLine : pick < 8 ? kRect : pick < 9 ? kEllipse : kPolyline;
      s.x1 = r.Next(kWidth);
      s.y1 = r.Next(kHeight);
      // The extent is 5 to 204 pixels unless the page edge cuts it: x1 = 1270 gives x2 = 1274, an
      // extent of 4, and x1 = 1274 gives an extent of 0.
      s.x2 = std::min(kWidth - 1, s.x1 + 5 + r.Next(200));
      s.y2 = std::min(kHeight - 1, s.y1 + 5 + r.Next(200));
      // Eight colours from black upwards. The largest, 7 x 0x1F0F07 = 0xD96931, shows that no
      // channel carries into the next.
      s.color = static_cast<uint32_t>(r.Next(8)) * 0x1F0F07u;
      s.width = 1 + r.Next(4);
      if (s.kind == kPolyline) {
        int x = s.x1, y = s.y1;
        for (int k = 0; k < 12; ++k) {
          s.points.push_back({x, y});
          // Each step moves by -30 to 30 pixels per axis, and clamping keeps the walk of 12 points
          // on the page.
          x = std::clamp(x + r.Next(61) - 30, 0, kWidth - 1);
          y = std::clamp(y + r.Next(61) - 30, 0, kHeight - 1);
        }
      }
      page.shapes.push_back(std::move(s));
    }
    // Images are shared between pages: pages 0, 8 and 16 all show image 0, so a writer meets the
    // same pixels again and again.
    page.image = p % kImages;
    // The image rectangle always fits the page: right is at most 699 + 400 = 1099 of 1275, bottom
    // at most 999 + 400 = 1399 of 1650.
    const int x = 100 + r.Next(600), y = 100 + r.Next(900);
    page.imageRect = {x, y, x + 400, y + 400};
  }
  return pages;
}

// RGB samples of image k: smooth gradients with a few hard edges.
std::vector<uint8_t> ImageRgb(int k) {
  std::vector<uint8_t> rgb(static_cast<size_t>(kImageSide) * kImageSide * 3);
  for (int y = 0; y < kImageSide; ++y)
    for (int x = 0; x < kImageSide; ++x) {
      uint8_t* p = &rgb[(static_cast<size_t>(y) * kImageSide + x) * 3];
      // The mask wraps the gradient, which makes some of the hard edges: for k = 7 red starts at
      // 217 and falls from 255 to 0 at x = 39.
      p[0] = static_cast<uint8_t>((x + k * 31) & 0xFF);
      p[1] = static_cast<uint8_t>((y * 2 + k * 17) & 0xFF);
      // A checkerboard of 64-pixel squares adds 80 to every other square. With k = 0 and y = 0,
      // blue is 31 at x = 63 and 32 + 80 = 112 at x = 64.
      p[2] = static_cast<uint8_t>(((x + y) / 2 + ((x / 64 + y / 64 + k) % 2) * 80) & 0xFF);
    }
  return rgb;
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Returns -1 when the file cannot be examined.
long FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

int WriteOurs(const std::vector<Page>& pages, std::vector<BITMAPHANDLE>& images, const std::string& path,
              bool lossless) {
  VKDOCWRTPDFOPTIONS options;
  std::memset(&options, 0, sizeof options);
  options.PdfOptions.Options.uStructSize = 260;
  int rc = V_DocWriterGetDefaultOptions(DOCUMENTFORMAT_PDF, &options.PdfOptions.Options);
  if (rc != VK_SUCCESS) return rc;
  // The defaults call fills this same struct, so the size is set again afterwards; the compression
  // choice below also has to follow that call to last.
  options.PdfOptions.Options.uStructSize = 260;
  if (lossless) options.PdfOptions.ColorImgCompression = 2;
  DocWriterContext* writer = nullptr;
  rc = V_DocWriterInitA(&writer, path.c_str(), DOCUMENTFORMAT_PDF, &options.PdfOptions.Options, nullptr, nullptr);
  if (rc != VK_SUCCESS) return rc;
  // Ellipses get this hollow brush because WriteCairo only strokes them; rectangles are filled and
  // outlined on both sides.
  const LOGBRUSH none = {1, 0, 0};
  for (const Page& page : pages) {
    // Giving the page 8.5 x 11 inches at kDpi lets the pixel coordinates from MakeContent go to
    // the writer unscaled.
    DOCWRTEMPTYPAGE empty = {{32, 0}, 8.5, 11.0, kDpi, kDpi};
    // Errors leave the loop with break, not return, so that V_DocWriterFinishA below still runs
    // for the open writer.
    if ((rc = V_DocWriterAddEmptyPage(writer, 0, &empty, nullptr)) != VK_SUCCESS) break;
    rc = V_DocWriterAddBitmap(writer, &page.imageRect, &images[page.image], 0.0f);
    if (rc != VK_SUCCESS) break;
    for (const Shape& s : page.shapes) {
      const LOGPEN pen = {0, {s.width, 0}, s.color};
      const LOGBRUSH brush = {0, s.color, 0};
      const VK_POINT a{s.x1, s.y1}, b{s.x2, s.y2};
      switch (s.kind) {
        case kLine: V_DocWriterAddLine(writer, &a, &b, &pen); break;
        case kRect: V_DocWriterAddRectangle(writer, &a, &b, &pen, &brush, nullptr); break;
        case kEllipse: {
          // Centre and radii use integer division, as WriteCairo does: x1 = 10 and x2 = 25 give
          // centre 17 and radius 7.
          const VK_POINT c{(s.x1 + s.x2) / 2, (s.y1 + s.y2) / 2};
          V_DocWriterAddEllipse(writer, &c, static_cast<uint32_t>((s.x2 - s.x1) / 2),
                                static_cast<uint32_t>((s.y2 - s.y1) / 2), &pen, &none);
          break;
        }
        case kPolyline:
          V_DocWriterAddPolyline(writer, s.points.data(), static_cast<int>(s.points.size()), &pen, nullptr);
          break;
      }
    }
  }
  const int finish = V_DocWriterFinishA(writer);
  // An error from the page loop takes precedence over the result of finishing.
  return rc != VK_SUCCESS ? rc : finish;
}

int WriteCairo(const std::vector<Page>& pages, const std::vector<std::vector<uint8_t>>& rgb, const std::string& path) {
  // PDF surfaces measure in points: 72 / 150 = 0.48, which turns 1275 x 1650 pixels into 612 x 792
  // points.
  const double s = 72.0 / kDpi;
  cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), kWidth * s, kHeight * s);
  cairo_t* cr = cairo_create(surface);
  std::vector<cairo_surface_t*> images;
  for (const auto& samples : rgb) {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kImageSide, kImageSide);
    // Cairo requires a flush before its pixels are accessed directly and cairo_surface_mark_dirty
    // after they are changed.
    cairo_surface_flush(image);
    uint8_t* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < kImageSide; ++y)
      for (int x = 0; x < kImageSide; ++x) {
        const uint8_t* p = &samples[(static_cast<size_t>(y) * kImageSide + x) * 3];
        // The stride is in bytes, so the row is found on the byte pointer before the cast. RGB24
        // is a 32-bit word in native byte order with red in bits 16 to 23, hence whole-word
        // writes.
        uint32_t* q = reinterpret_cast<uint32_t*>(data + y * stride) + x;
        *q = (static_cast<uint32_t>(p[0]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[2];
      }
    cairo_surface_mark_dirty(image);
    images.push_back(image);
  }
  // Shape colours hold red in the low byte, and Cairo wants channels from 0 to 1: 0x1F0F07 becomes
  // red 7/255, green 15/255, blue 31/255.
  auto color = [&](uint32_t c) {
    cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
  };
  for (const Page& page : pages) {
    cairo_save(cr);
    // From here on coordinates and line widths are in content pixels; a width of 4 comes out as
    // 1.92 points.
    cairo_scale(cr, s, s);
    cairo_save(cr);
    const VK_RECT& r = page.imageRect;
    cairo_translate(cr, r.left, r.top);
    // Stretches 256 samples over 400 pixels, a factor of 1.5625. The inner save and restore keep
    // this from affecting the shapes.
    cairo_scale(cr, static_cast<double>(r.right - r.left) / kImageSide, static_cast<double>(r.bottom - r.top) / kImageSide);
    cairo_set_source_surface(cr, images[page.image], 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    for (const Shape& sh : page.shapes) {
      cairo_set_line_width(cr, sh.width);
      color(sh.color);
      switch (sh.kind) {
        case kLine:
          cairo_move_to(cr, sh.x1, sh.y1);
          cairo_line_to(cr, sh.x2, sh.y2);
          cairo_stroke(cr);
          break;
        case kRect:
          cairo_rectangle(cr, sh.x1, sh.y1, sh.x2 - sh.x1, sh.y2 - sh.y1);
          // Preserving the path lets the stroke that follows outline the same rectangle.
          cairo_fill_preserve(cr);
          cairo_stroke(cr);
          break;
        case kEllipse:
          cairo_save(cr);
          cairo_translate(cr, (sh.x1 + sh.x2) / 2, (sh.y1 + sh.y2) / 2);
          // A zero scale would make the matrix singular and put the whole context into an error
          // state, so an ellipse cut to nothing at the page edge gets radius 1.
          cairo_scale(cr, std::max(1, (sh.x2 - sh.x1) / 2), std::max(1, (sh.y2 - sh.y1) / 2));
          cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
          // The unit circle is already in the path, so restoring before the stroke keeps the
          // ellipse shape but draws it with an even line width instead of a stretched one.
          cairo_restore(cr);
          cairo_stroke(cr);
          break;
        case kPolyline:
          cairo_move_to(cr, sh.points[0].x, sh.points[0].y);
          // The path starts at point 0, so the polyline must not be empty; MakeContent gives each
          // one 12 points.
          for (size_t k = 1; k < sh.points.size(); ++k) cairo_line_to(cr, sh.points[k].x, sh.points[k].y);
          cairo_stroke(cr);
          break;
      }
    }
    cairo_restore(cr);
    cairo_show_page(cr);
  }
  for (cairo_surface_t* image : images) cairo_surface_destroy(image);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  // Finishing writes the end of the file, so the status is read after it to include output errors,
  // and before the surface is destroyed.
  const cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  return status == CAIRO_STATUS_SUCCESS ? VK_SUCCESS : -1;
}


// What one writer did in its own process.
struct Run {
  double seconds = -1;
  long bytes = -1;
  long peakKb = -1;
};

enum Writer { kOursLossless, kOursDefault, kCairo };

// Builds the content and writes it with one writer; the best time of three
// rounds goes to the parent through fd.
int WriteInChild(Writer writer, const std::string& path, int fd) {
  // Content, RGB samples and bitmaps are built before the clock starts, and for Cairo too, so they
  // stay out of the times and add the same base to each child's peak memory.
  const std::vector<Page> pages = MakeContent();
  std::vector<std::vector<uint8_t>> rgb;
  std::vector<BITMAPHANDLE> bitmaps(kImages);
  for (int k = 0; k < kImages; ++k) {
    rgb.push_back(ImageRgb(k));
    BITMAPHANDLE& b = bitmaps[k];
    std::memset(&b, 0, sizeof b);
    if (V_CreateBitmap(&b, sizeof b, VK_MEMORY_CONVENTIONAL, kImageSide, kImageSide, 24, 1, nullptr, 1, nullptr, 0) !=
        VK_SUCCESS)
      return 1;
    b.XResolution = b.YResolution = kDpi;
    for (int y = 0; y < kImageSide; ++y)
      for (int x = 0; x < kImageSide; ++x) {
        const uint8_t* p = &rgb[k][(static_cast<size_t>(y) * kImageSide + x) * 3];
        // Rows are addressed through BytesPerLine, which may be larger than the 768 bytes of
        // pixels in a row.
        uint8_t* q = b.Data + static_cast<size_t>(y) * b.BytesPerLine + x * 3;
        q[0] = p[2], q[1] = p[1], q[2] = p[0];  // BGR
      }
  }
  double best = 1e9;
  // Each round writes the same path again, so the size measured later is that of the last round's
  // file, while the time is the best of the three.
  for (int round = 0; round < 3; ++round) {
    const auto start = std::chrono::steady_clock::now();
    const int rc = writer == kCairo ? WriteCairo(pages, rgb, path) : WriteOurs(pages, bitmaps, path, writer == kOursLossless);
    if (rc != VK_SUCCESS) {
      std::fprintf(stderr, "bench_pdfwrt: writer %d failed with %d\n", static_cast<int>(writer), rc);
      return 1;
    }
    best = std::min(best, Seconds(start));
  }
  for (BITMAPHANDLE& b : bitmaps) V_FreeBitmap(&b);
  // One double fits easily in the pipe's buffer, so the child can write and exit without waiting
  // for the parent to read.
  return write(fd, &best, sizeof best) == static_cast<ssize_t>(sizeof best) ? 0 : 1;
}

Run RunWriter(Writer writer, const std::string& path) {
  Run run;
  int fds[2];
  if (pipe(fds) != 0) return run;
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    // _exit ends the child without running the exit handlers or flushing the stdio buffers it
    // inherited from the parent.
    _exit(WriteInChild(writer, path, fds[1]));
  }
  // The parent has to close its write end before reading; otherwise a child that died without
  // writing would never produce end of file and read would block forever.
  close(fds[1]);
  double seconds = -1;
  const bool got = child > 0 && read(fds[0], &seconds, sizeof seconds) == static_cast<ssize_t>(sizeof seconds);
  close(fds[0]);
  int status = 0;
  rusage usage{};
  // wait4 reports the usage of this one child, so peaks do not mix between writers; Linux gives
  // ru_maxrss in kilobytes. Testing child > 0 keeps a failed fork's -1 from meaning "any child"
  // here.
  if (child > 0 && wait4(child, &status, 0, &usage) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 && got) {
    run.seconds = seconds;
    run.bytes = FileSize(path);
    run.peakKb = usage.ru_maxrss;
  }
  return run;
}

}  // namespace

int main() {
  const std::string lossless = "/tmp/bench_pdfwrt_lossless.pdf", lossy = "/tmp/bench_pdfwrt_default.pdf",
                    cairo = "/tmp/bench_pdfwrt_cairo.pdf";
  // The writers run one after another, so they do not compete for processor or disk while being
  // timed.
  const Run ours = RunWriter(kOursLossless, lossless);
  const Run ourDefault = RunWriter(kOursDefault, lossy);
  const Run theirs = RunWriter(kCairo, cairo);
  if (ours.seconds < 0 || ourDefault.seconds < 0 || theirs.seconds < 0 || ours.bytes <= 0 || theirs.bytes <= 0) {
    std::fprintf(stderr, "bench_pdfwrt: a writer failed\n");
    return 1;
  }
  std::printf("pdf writer, %d pages of line art and a 256x256 RGB image each\n", kPages);
  std::printf("anchor: Cairo's PDF surface (calls: cairo_pdf_surface_create, cairo_set_source_surface + cairo_paint, "
              "cairo_stroke/cairo_fill; images lossless)\n");
  std::printf("ours:   V_DocWriterInitA(DOCUMENTFORMAT_PDF), V_DocWriterAddEmptyPage, V_DocWriterAddBitmap, "
              "V_DocWriterAddLine/Rectangle/Ellipse/Polyline, V_DocWriterFinishA\n");
  auto row = [&](const char* label, const Run& r) {
    std::printf("%-22s time %.3f s (ratio %.3f), size %ld bytes (ratio %.3f), peak %.1f MB (cairo %+.1f MB)\n", label,
                r.seconds, r.seconds / theirs.seconds, r.bytes, static_cast<double>(r.bytes) / theirs.bytes,
                r.peakKb / 1024.0, (r.peakKb - theirs.peakKb) / 1024.0);
  };
  std::printf("cairo                  time %.3f s, size %ld bytes, peak %.1f MB\n", theirs.seconds, theirs.bytes,
              theirs.peakKb / 1024.0);
  row("ours, lossless images", ours);
  row("ours, default (JPEG)", ourDefault);
  // Only the lossless row decides the result. The memory allowance is in KB: with Cairo at 50,000
  // KB, ours may reach 60,240 KB.
  const bool timeOk = ours.seconds <= theirs.seconds, sizeOk = ours.bytes <= theirs.bytes,
             memoryOk = ours.peakKb <= theirs.peakKb + 10 * 1024;
  if (!timeOk) std::printf("MISSED: lossless time %.3f s > %.3f s\n", ours.seconds, theirs.seconds);
  if (!sizeOk) std::printf("MISSED: lossless size %ld > %ld bytes\n", ours.bytes, theirs.bytes);
  if (!memoryOk)
    std::printf("MISSED: peak memory %.1f MB > cairo's %.1f MB + 10 MB\n", ours.peakKb / 1024.0, theirs.peakKb / 1024.0);
  // BENCH_PDFWRT_KEEP keeps the files for a look.
  if (!std::getenv("BENCH_PDFWRT_KEEP")) {
    std::remove(lossless.c_str());
    std::remove(lossy.c_str());
    std::remove(cairo.c_str());
  }
  return timeOk && sizeOk && memoryOk ? 0 : 1;
}
