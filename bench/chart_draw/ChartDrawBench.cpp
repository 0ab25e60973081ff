// Goal: reading and drawing 50 charts of the comparison's kinds (5 series
// of 20 points each) into 576 x 384 bitmaps at 96 dpi takes at most 0.1x the
// time LibreOffice takes to convert one DOCX holding the same 50 charts to
// PDF, its start-up taken out by subtracting a one-chart conversion timed in
// the same run. Prints the numbers and exits non-zero when the goal is missed.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "../BenchTiming.h"
#include "ChartDraw.h"
#include "vkbitmap.h"
#include "vkdrw.h"

namespace {

constexpr double kGoal = 0.1;
constexpr int kCharts = 50;

double ConvertSeconds(const std::string& dir, const std::string& docx) {
  const auto started = vkbench::Clock::now();
  const std::string command = "cd " + dir + " && soffice -env:UserInstallation=file://" + dir +
                              "/profile --headless --convert-to pdf --outdir " + dir + " " + docx + " >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return -1;
  return vkbench::Seconds(started);
}

}  // namespace

int main() {
  char dirTemplate[] = "/tmp/vk_chart_bench_XXXXXX";
  if (!mkdtemp(dirTemplate)) return 2;
  const std::string dir = dirTemplate;
  if (std::system(("/usr/bin/python3 " VK_CHART_DOCX_SCRIPT " " + dir + " --bench").c_str()) != 0) return 2;
  std::vector<std::string> parts;
  for (int n = 1; n <= kCharts; ++n) {
    std::ifstream in(dir + "/bench" + std::to_string(n) + ".xml");
    std::stringstream text;
    text << in.rdbuf();
    parts.push_back(text.str());
  }
  BITMAPHANDLE bitmap;
  std::memset(&bitmap, 0, sizeof bitmap);
  if (V_InitBitmap(&bitmap, VK_BITMAPHANDLE_SIZE, 576, 384, 24) != 1 || V_AllocateBitmap(&bitmap, VK_MEMORY_CONVENTIONAL) != 1)
    return 2;
  int failures = 0;
  const double ours = vkbench::Best(3, [&] {
    for (const std::string& xml : parts) {
      vkdrw::Engine* engine = nullptr;
      if (V_Drw_FromBitmap(1, &engine, &bitmap) != 1) {
        ++failures;
        continue;
      }
      pugi::xml_document document;
      document.load_string(xml.c_str());
      ChartDrawContext context;
      std::memset(&context, 0, sizeof context);
      context.dpi = 96;
      context.scale = 1;
      context.measureEngine = engine;
      const ChartRect target{0, 0, 576, 384};
      failures += Chart_RenderChartSpace(&context, engine, document.first_child(), &target) != 1;
      V_Drw_Destroy(engine);
    }
  });
  V_FreeBitmap(&bitmap);
  // The first conversion also creates the profile; time the pair afterwards.
  ConvertSeconds(dir, "bench1.docx");
  const double one = ConvertSeconds(dir, "bench1.docx");
  const double fifty = ConvertSeconds(dir, "bench50.docx");
  std::system(("rm -rf " + dir).c_str());
  if (one < 0 || fifty < 0 || failures) {
    std::printf("chart drawing: LibreOffice conversion or our drawing failed (%d)\n", failures);
    return 2;
  }
  const double anchor = fifty - one;
  const double ratio = anchor > 0 ? ours / anchor : 1e9;
  std::printf("chart drawing: %.3f s for %d charts, LibreOffice %.3f s for them (%.3f s minus %.3f s start-up), "
              "ratio %.3f (goal %.2f)\n", ours, kCharts, anchor, fifty, one, ratio, kGoal);
  return ratio <= kGoal ? 0 : 1;
}
