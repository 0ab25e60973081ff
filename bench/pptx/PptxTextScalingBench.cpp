// Text-body layout must grow linearly: a body of 10,000 lines and a word of
// 100,000 characters each lay out in at most 10x the time of one tenth of
// them (line tops are summed once per body, long words measured by halving,
// not prefix by prefix). Exits 1 when a goal is missed.
#include <cstdio>
#include <cstring>
#include <string>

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

std::string Lines(int count) {
  std::string body;
  for (int i = 0; i < count; ++i) body += "<a:p>" + Run("line " + std::to_string(i)) + "</a:p>";
  return body;
}

std::string Word(int length) { return "<a:p>" + Run(std::string(static_cast<size_t>(length), 'm')) + "</a:p>"; }

// Lays the body out in a 400 x 300 rectangle and places every line.
double Time(vkdrw::Engine* engine, const std::string& paragraphs) {
  pugi::xml_document document;
  document.load_string(("<p:txBody " + std::string(kNs) + "><a:bodyPr/>" + paragraphs + "</p:txBody>").c_str());
  PptxView view{};
  view.xResolution = view.yResolution = 96;
  view.measuringEngine = engine;
  view.pageNumber = 1;
  return vkbench::Best(3, [&] {
    TextBodyLayout layout{};
    PptxView_DrawTextBody(&view, engine, pugi::xml_node(), document.first_child(), 0, &layout, 0, 0, 400, 300,
                          nullptr, nullptr);
    vkdrw::PointD at{};
    for (int32_t line = 1; line <= layout.lineCount; ++line)
      PptxView_TextLineOrigin(&view, &layout, line, &at, 0, 0, 400, 300);
    PptxView_FreeTextLines(&layout);
  });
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
    const double tenth = Time(engine, c.tenth), whole = Time(engine, c.whole);
    const double ratio = whole / tenth;
    std::printf("pptx text %s: %.4f s, one tenth %.4f s, ratio %.2f (goal %.0f)\n", c.name, whole, tenth, ratio, kGoal);
    ok = ok && ratio <= kGoal;
  }
  V_Drw_Destroy(engine);
  return ok ? 0 : 1;
}
