// Writing a drawing of 100,000 line segments and 1,000 texts as a PLT file,
// against hp2xx -m hpgl reading that file and writing it again as HP-GL, in
// one run, side by side. Goal: ours at most 1.0 times hp2xx.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "BenchTiming.h"
#include "OfficePdfAnchor.h"
#include "PclState.h"

namespace {

constexpr double kGoal = 1.0;

bool Build(VecDrawing* d) {
  V_VecInit(d);
  VecLayerDesc desc{};
  desc.uStructSize = sizeof desc;
  std::strncpy(desc.name, "Layer", sizeof desc.name - 1);
  desc.visible = 1;
  VecLayer layer{8, -1};
  if (V_VecAddLayerA(d, &desc, &layer, 0) != 1) return false;
  for (int i = 0; i < 100000; ++i) {
    VecLineObject o{};
    V_VecInitObject(&o.header);
    o.header.uStructSize = sizeof o;
    o.header.kind = VEC_KIND_LINE;
    o.p1 = {double(i % 1000), double(i / 1000), 0, 0};
    o.p2 = {double(i % 1000) + 0.8, double(i / 1000) + 0.5, 0, 0};
    o.pen.uStructSize = sizeof o.pen;
    o.pen.u.log = {0, 1, 0, static_cast<uint32_t>((i % 3) * 0xFF)};
    VecObject h{};
    if (V_VecAddObjectA(d, &layer, VEC_KIND_LINE, &o, &h) != 1) return false;
  }
  for (int i = 0; i < 1000; ++i) {
    VecTextObject t{};
    V_VecInitObject(&t.header);
    t.header.uStructSize = sizeof t;
    t.header.kind = VEC_KIND_TEXT;
    t.base = {double(i % 40) * 25, double(i / 40) * 4, 0, 0};
    char text[] = "Bench";
    t.text = text;
    t.height = 2;
    t.pen.uStructSize = sizeof t.pen;
    t.brush.uStructSize = sizeof t.brush;
    t.font.uStructSize = sizeof t.font;
    std::strncpy(t.font.font.faceName, "DejaVu Sans", sizeof t.font.font.faceName - 1);
    t.font.font.height = 2;
    VecObject h{};
    if (V_VecAddObjectA(d, &layer, VEC_KIND_TEXT, &t, &h) != 1) return false;
  }
  return true;
}

}  // namespace

int main() {
  char pattern[] = "/tmp/bench_pcl_plt_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = pattern, plot = dir + "/drawing.plt";
  VecDrawing d{};
  if (!Build(&d)) {
    std::fprintf(stderr, "pcl_plt_writer: the drawing cannot be built\n");
    return 1;
  }
  // hp2xx answers 0 for a missing input, so the plot is written before the
  // first timed round: the anchor always reads a whole file.
  if (PltWriteDrawing(&d, plot.c_str()) != 1) {
    std::fprintf(stderr, "pcl_plt_writer: the first write failed\n");
    V_VecFree(&d);
    return 1;
  }
  bool ok = true;
  double ours = 1e9, theirs = 1e9;
  vkbench::BestAlternating(
      3, [&] {
        const int st = PltWriteDrawing(&d, plot.c_str());
        if (st != 1) std::fprintf(stderr, "pcl_plt_writer: the writer answered %d\n", st);
        ok = st == 1 && ok;
      },
      [&] {
        const int rc = vkbench::RunShell("hp2xx -q -m hpgl -f " + dir + "/again.hpgl " + plot + " > /dev/null 2>&1");
        if (rc != 0) std::fprintf(stderr, "pcl_plt_writer: hp2xx answered %d\n", rc);
        ok = rc == 0 && ok;
      },
      &ours, &theirs);
  V_VecFree(&d);
  // An anchor that wrote nothing did not read the plot.
  struct stat again{};
  if (stat((dir + "/again.hpgl").c_str(), &again) != 0 || again.st_size == 0) {
    std::fprintf(stderr, "pcl_plt_writer: hp2xx wrote no plot\n");
    ok = false;
  }
  vkbench::RunShell("rm -rf " + dir);
  if (!ok) {
    std::fprintf(stderr, "pcl_plt_writer: a run failed\n");
    return 1;
  }
  const double ratio = theirs > 0 ? ours / theirs : 0;
  std::printf("pcl_plt_writer: ours %.3f s, hp2xx %.3f s, ratio %.3f (goal %.1f)\n", ours, theirs, ratio, kGoal);
  return ratio <= kGoal ? 0 : 1;
}
