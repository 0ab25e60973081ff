// Text-body layout must grow linearly: a body of 10,000 lines and a word of
// 100,000 characters each lay out in at most 10x the time of one tenth of
// them (line tops are summed once per body, long words measured by halving,
// not prefix by prefix). Exits 1 when a goal is missed.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../BenchTiming.h"
#include "PptxText.h"
#include "PptxView.h"
#include "vkdrw.h"

namespace pptx_text_scaling_bench {

constexpr double kGoal = 10.0;

const char* kNs = "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                  "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";

std::string Run(const std::string& text) {
  return "<a:r><a:rPr sz=\"1200\"><a:latin typeface=\"Liberation Sans\"/></a:rPr><a:t>" + text + "</a:t></a:r>";
}

// Numbers of five digits: each line as long as any other, so that the tenth
// holds a tenth of the text (with plain numbers the 10,000 lines held 12 %
// more characters a line than the 1,000).
std::string Lines(int count) {
  std::string body;
  char number[8];
  for (int i = 0; i < count; ++i) {
    std::snprintf(number, sizeof number, "%05d", i);
    body += "<a:p>" + Run(std::string("line ") + number) + "</a:p>";
  }
  return body;
}

std::string Word(int length) { return "<a:p>" + Run(std::string(static_cast<size_t>(length), 'm')) + "</a:p>"; }

// Lays a body out in a 400 x 300 rectangle and places every line.
struct Layout {
  pugi::xml_document document;
  PptxView view{};
  vkdrw::Engine* engine;
  Layout(vkdrw::Engine* e, const std::string& paragraphs) : engine(e) {
    document.load_string(("<p:txBody " + std::string(kNs) + "><a:bodyPr/>" + paragraphs + "</p:txBody>").c_str());
    view.xResolution = view.yResolution = 96;
    view.measuringEngine = engine;
    view.pageNumber = 1;
  }
  void operator()() {
    TextBodyLayout layout{};
    PptxView_DrawTextBody(&view, engine, pugi::xml_node(), document.first_child(), 0, &layout, 0, 0, 400, 300,
                          nullptr, nullptr);
    vkdrw::PointD at{};
    for (int32_t line = 1; line <= layout.lineCount; ++line)
      PptxView_TextLineOrigin(&view, &layout, line, &at, 0, 0, 400, 300);
    PptxView_FreeTextLines(&layout);
  }
};

// The best of many rounds of each, the two alternating so that a busy spell
// of the machine falls on both alike, and every round starting with the
// caches emptied: one tenth's document stays in the processor's cache from
// round to round where the whole's does not, a difference of cache size
// rather than of growth.
void Time(Layout& tenth, Layout& whole, double* tenthBest, double* wholeBest) {
  static std::vector<unsigned char> flush(64u << 20);
  *tenthBest = *wholeBest = 1e9;
  for (int round = 0; round < 40; ++round) {
    Layout& l = (round & 1) == (round >> 1 & 1) ? tenth : whole;
    for (size_t i = 0; i < flush.size(); i += 64) flush[i] = static_cast<unsigned char>(flush[i] + round + 1);
    double& best = &l == &tenth ? *tenthBest : *wholeBest;
    best = std::min(best, vkbench::Best(1, [&] { l(); }));
  }
}

}  // namespace pptx_text_scaling_bench

int main() {
  using namespace pptx_text_scaling_bench;
  vkdrw::Engine* engine = nullptr;
  if (V_Drw_Create(vkdrw::EngineKindRaster, &engine) != 1 || !engine) return 2;
  struct Case {
    const char* name;
    std::string tenth, whole;
  } cases[] = {{"10,000 lines", Lines(1000), Lines(10000)}, {"a word of 100,000 characters", Word(10000), Word(100000)}};
  bool ok = true;
  for (const Case& c : cases) {
    Layout small(engine, c.tenth), large(engine, c.whole);
    double tenth, whole;
    Time(small, large, &tenth, &whole);
    const double ratio = whole / tenth;
    std::printf("pptx text %s: %.4f s, one tenth %.4f s, ratio %.2f (goal %.0f)\n", c.name, whole, tenth, ratio, kGoal);
    ok = ok && ratio <= kGoal;
  }
  V_Drw_Destroy(engine);
  return ok ? 0 : 1;
}
