// Long VML geometry on a scratch page, against the same inputs ten times
// shorter: a path of 10^6 commands in many small figures (moves, lines,
// relative lines, curves, quadrants, closes), a path that is one figure of
// 10^6 commands, and a v:polyline of 10^6 points. Linear growth
// gives a ratio near 10; growing a buffer by one element gives 100 and more.
// Goal: time and the extra peak memory of 10^6 at most kGoal times 10^5's.
// Each size runs in a child process of its own for an honest peak.
// Exits 1 when missed.
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchChild.h"
#include "BenchTiming.h"
#include "DocxScratchPage.h"
#include "DocxSection.h"
#include "DocxStructs.h"
#include "DocxVml.h"
#include "pugixml.hpp"
#include "vkbitmap_handle.h"
#include "vkdrw.h"
#include "vkkrn.h"

namespace docx_vml_path_bench {

// 10 is linear; growing by one element costs 100 and more. The margin is
// for a shared machine, where a round of 10^5 may run on a quiet moment.
constexpr double kGoal = 20.0;
constexpr int kLong = 1000000;
constexpr int kShort = kLong / 10;

// Cycles of eight commands, each one small closed figure in its own cell
// of a square grid over the 21600 coordinate space, as a traced outline is
// made of short local segments: the engine's fill then costs the same per
// figure whatever their number, and the ratio shows the interpreter's.
std::string PathOf(int commands) {
  const int figures = (commands + 7) / 8;
  int grid = 1;
  while (grid * grid < figures) ++grid;
  const double cell = 21600.0 / grid;
  auto at = [cell](double units) { return static_cast<int>(units * cell / 216.0); };
  std::string text;
  text.reserve(static_cast<size_t>(commands) * 16);
  char buffer[96];
  for (int i = 0; i < commands; ++i) {
    const int figure = i / 8;
    const int x = static_cast<int>((figure % grid) * cell) + at(20);
    const int y = static_cast<int>((figure / grid) * cell) + at(20);
    switch (i % 8) {
      case 0: std::snprintf(buffer, sizeof buffer, "m%d,%d", x, y); break;
      case 1: std::snprintf(buffer, sizeof buffer, "l%d,%d", x + at(150), y); break;
      case 2: std::snprintf(buffer, sizeof buffer, "r%d,%d", at(20), at(60)); break;
      case 3:
        std::snprintf(buffer, sizeof buffer, "c%d,%d,%d,%d,%d,%d", x + at(170), y + at(90), x + at(120),
                      y + at(150), x + at(90), y + at(160));
        break;
      case 4:
        std::snprintf(buffer, sizeof buffer, "v%d,%d,%d,%d,%d,%d", -at(10), at(5), -at(30), 0, -at(40), -at(10));
        break;
      case 5: std::snprintf(buffer, sizeof buffer, "qx%d,%d", x + at(10), y + at(100)); break;
      case 6: std::snprintf(buffer, sizeof buffer, "qy%d,%d", x + at(60), y + at(40)); break;
      default: std::snprintf(buffer, sizeof buffer, "x"); break;
    }
    text.append(buffer);
  }
  text.append("e");
  return text;
}

// One figure of mixed commands (l, r, c, v) running as a serpentine over
// 100 bands of the coordinate space: a single subpath as long as the path.
std::string OutlineOf(int commands) {
  std::string text = "m0,0";
  text.reserve(static_cast<size_t>(commands) * 20);
  const int perBand = (commands + 99) / 100;
  const double step = 21600.0 / perBand;
  char buffer[96];
  for (int i = 1; i < commands; ++i) {
    const int band = i / perBand, t = i % perBand;
    const int direction = band % 2 ? -1 : 1;
    const int x = static_cast<int>(band % 2 ? 21600 - t * step : t * step);
    const int y = band * 216 + (t % 2) * 100;
    const int dx = static_cast<int>(direction * step), dy = t % 2 ? 100 : -100;
    switch (i % 4) {
      case 0: std::snprintf(buffer, sizeof buffer, "l%d,%d", x, y); break;
      case 1: std::snprintf(buffer, sizeof buffer, "r%d,%d", dx, dy); break;
      case 2: std::snprintf(buffer, sizeof buffer, "c%d,%d,%d,%d,%d,%d", x, y + 50, x, y + 50, x, y); break;
      default: std::snprintf(buffer, sizeof buffer, "v%d,%d,%d,%d,%d,%d", dx / 3, dy, dx / 2, dy, dx, 0); break;
    }
    text.append(buffer);
  }
  text.append("xe");
  return text;
}

// A serpentine over 100 bands of a 400 x 400 pt box, wiggling 2 pt up and
// down: no band is crossed by more than its own points and the closing line.
std::string PolylineOf(int points) {
  std::string text = "<v:polyline xmlns:v=\"urn:schemas-microsoft-com:vml\" "
                     "style=\"position:absolute;margin-left:0;margin-top:0;width:400pt;height:400pt\" points=\"";
  text.reserve(static_cast<size_t>(points) * 16);
  const int perBand = (points + 99) / 100;
  char buffer[48];
  for (int i = 0; i < points; ++i) {
    const int band = i / perBand, t = i % perBand;
    double x = 400.0 * t / perBand;
    if (band % 2) x = 400.0 - x;
    std::snprintf(buffer, sizeof buffer, "%.3fpt,%dpt ", x, band * 4 + (t % 2) * 2);
    text.append(buffer);
  }
  text.append("\"/>");
  return text;
}

// Interprets the path on a fresh page: whether it ran and drew.
bool DrawPath(const std::string& text) {
  DocxScratchPage page(1275, 1650);
  if (!page.engine || !page.document) return false;
  DocxVmlShapeProps props;
  DocxVmlShapeProps::Init(&props);
  props.position = 2;
  props.width = props.height = 600;
  DocxVmlLineFill lineFill{};
  lineFill.stroked = lineFill.filled = 1;
  lineFill.penWidth = 1;
  lineFill.penColor = 0xFF000000u;
  lineFill.fillColor = 0xFF0000FFu;
  DocxVmlPathRecord record{text.c_str(), 1, 21600, 21600, 0};
  DocxFlowContext flow{};
  flow.drawObjectsNow = 1;
  double extent[2] = {};
  const int status = DocxVml_DrawPath(page.document, &record, nullptr, extent, &props, &lineFill, 21600, 21600, 0, 0,
                                      &flow, 1, nullptr, nullptr, 0);
  return status == VK_SUCCESS && page.Inked();
}

bool DrawPolyline(const std::string& xml) {
  pugi::xml_document dom;
  if (!dom.load_buffer(xml.data(), xml.size())) return false;
  DocxScratchPage page(1275, 1650);
  if (!page.engine || !page.document) return false;
  DocxFlowContext flow{};
  flow.drawObjectsNow = 1;
  const int status =
      DocxVml_DrawPolyline(page.document, dom.first_child().internal_object(), &flow, nullptr, 0, nullptr);
  return status == VK_SUCCESS && page.Inked();
}

// Child mode: "path|outline|polyline count" draws once (count 0: nothing) and prints
// "milliseconds 0"; the parent reads the peak from the child's usage.
int RunOne(const char* kind, int count) {
  const bool polyline = std::strcmp(kind, "polyline") == 0;
  const std::string input = std::strcmp(kind, "outline") == 0 ? OutlineOf(count)
                            : polyline                          ? PolylineOf(count)
                                                                : PathOf(count);
  const auto started = vkbench::Clock::now();
  const bool ok = count == 0 || (polyline ? DrawPolyline(input) : DrawPath(input));
  std::printf("%.3f 0\n", vkbench::Seconds(started) * 1000.0);
  return ok ? 0 : 1;
}

struct Figures {
  double ms = 1e30;
  long peakKb = 0;
};

bool Measure(const std::string& self, const char* kind, int count, Figures* out) {
  for (int round = 0; round < 3; ++round) {
    const vkbench::ChildResult child = vkbench::RunChild(self + " " + kind + " " + std::to_string(count));
    double ms = 0;
    int unused = 0;
    if (!child.ok || !vkbench::FiguresLine(child.output, &ms, &unused)) return false;
    if (ms < out->ms) out->ms = ms;
    if (out->peakKb == 0 || child.peakKb < out->peakKb) out->peakKb = child.peakKb;
  }
  return true;
}

}  // namespace docx_vml_path_bench

int main(int argc, char** argv) {
  using namespace docx_vml_path_bench;
  if (argc == 3) return RunOne(argv[1], std::atoi(argv[2]));
  const std::string self = argv[0];
  bool met = true;
  for (const char* kind : {"path", "outline", "polyline"}) {
    Figures none, small, large;
    if (!Measure(self, kind, 0, &none) || !Measure(self, kind, kShort, &small) || !Measure(self, kind, kLong, &large)) {
      std::fprintf(stderr, "docx_vml_path: the %s did not draw\n", kind);
      return 1;
    }
    const double timeRatio = small.ms > 0 ? large.ms / small.ms : 0;
    // Memory past what the process and its input text take anyway.
    const double smallExtra = static_cast<double>(small.peakKb - none.peakKb);
    const double largeExtra = static_cast<double>(large.peakKb - none.peakKb);
    const double memoryRatio = largeExtra / (smallExtra > 1024 ? smallExtra : 1024.0);
    std::printf("docx_vml_path %s: %d in %.1f ms, %d in %.1f ms, time ratio %.2f; peak +%ld KB and +%ld KB, "
                "memory ratio %.2f (goal %.0f)\n",
                kind, kShort, small.ms, kLong, large.ms, timeRatio, small.peakKb - none.peakKb,
                large.peakKb - none.peakKb, memoryRatio, kGoal);
    met = met && timeRatio > 0 && timeRatio <= kGoal && memoryRatio <= kGoal;
  }
  return met ? 0 : 1;
}
