// Every shape test on glyphs of the OCR test pages' faces (regular and
// bold, 8 to 14 pt at 300 dpi): acceptance of its characters at 10 to 14 pt
// (goal at least 0.85) and of their look-alikes at every size (goal at most
// 0.03); and the time of all tests on a blob against integer feature
// extraction of that blob (goal at most 0.1).
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <utility>

#include "BenchTiming.h"
#include "classify/classify_context.h"
#include "shape_glyph_table2.h"

using namespace shape_test;

int main() {
  if (!getenv("ENGINE_PYTHON")) setenv("ENGINE_PYTHON", "/usr/bin/python3", 0);
  // Both sets of tests, on the characters either names.
  std::vector<ShapeTestEntry> table = ShapeTestTable();
  table.insert(table.end(), ShapeTestTable2().begin(), ShapeTestTable2().end());
  std::string chars = ShapeCharacters();
  for (char c : ShapeCharacters2())
    if (chars.find(c) == std::string::npos) chars += c;
  std::vector<Glyph> glyphs = RenderGlyphs(ShapeFaces(), "8,9,10,11,12,13,14", chars);
  if (glyphs.empty()) {
    fprintf(stderr, "could not render the glyphs\n");
    return 2;
  }
  std::vector<Shape*> shapes;
  for (const Glyph& g : glyphs) shapes.push_back(new Shape(g));

  int misses = 0;
  printf("shape tests on %zu glyphs of 28 faces, 8-14 pt at 300 dpi\n", glyphs.size());
  printf("  %-10s %8s %8s   %8s %8s\n", "test", "targets", "accepted", "look-alk", "accepted");
  for (const ShapeTestEntry& e : table) {
    Acceptance on = Measure(e, glyphs, shapes, 10, 14);
    Acceptance off = Measure(e, glyphs, shapes, 8, 14);
    bool miss = on.target_rate() < 0.85 || off.false_rate() > 0.03;
    misses += miss;
    printf("  %-10s %8d %8.3f   %8d %8.3f  %s\n", e.name, on.targets, on.target_rate(), off.lookalikes,
           off.false_rate(), miss ? "miss" : "ok");
  }

  CLASSIFY_SETTINGS settings;
  ENGINE_RANDOM random;
  CLASSIFY_CONTEXT context;
  init_classify_context(&context, &settings, &random);
  static INTEGER_FEATURE baseline[kMaxIntFeatures], normalised[kMaxIntFeatures];
  volatile int sink = 0;
  double features = vkbench::Best(5, [&] {
    for (Shape* s : shapes) {
      FEATURE_SUMMARY summary;
      sink = sink + ExtractIntFeat(&context.intfx, s->blob, baseline, normalised, &summary);
    }
  });
  double tests = vkbench::Best(5, [&] {
    for (Shape* s : shapes) {
      if (!s->blob->first_outline) continue;
      for (const ShapeTestEntry& e : table) sink = sink + e.run(*s);
    }
  });
  double ratio = tests / features;
  // The dearest tests, so a miss can be traced.
  std::vector<std::pair<double, const char*>> costs;
  for (const ShapeTestEntry& e : table) {
    double t = vkbench::Best(3, [&] {
      for (Shape* s : shapes)
        if (s->blob->first_outline) sink = sink + e.run(*s);
    });
    costs.push_back({t, e.name});
  }
  std::sort(costs.rbegin(), costs.rend());
  printf("  dearest tests over all blobs:");
  for (size_t i = 0; i < 8 && i < costs.size(); ++i) printf(" %s %.4f s;", costs[i].second, costs[i].first);
  printf("\n");
  printf("  ours: %zu tests on each blob: %.4f s\n", table.size(), tests);
  printf("  anchor: ExtractIntFeat on each blob (integer feature extraction): %.4f s\n", features);
  printf("  ratio ours/anchor: %.3f (goal <= 0.1)\n", ratio);
  printf("  acceptance goals missed by %d of %zu tests\n", misses, table.size());

  for (Shape* s : shapes) delete s;
  return ratio <= 0.1 && misses == 0 ? 0 : 1;
}
