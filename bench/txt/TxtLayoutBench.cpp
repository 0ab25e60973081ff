// Goals: counting every page of a 10 MB UTF-8 text at most 1.3x the time
// of measuring the same lines with MeasureStringLayoutW in a plain loop on
// the same kind of engine; page 500 from a stored page table at most 1.2x
// page 1 (both drawn into the page bitmap).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "FilterData.h"
#include "TxtPage.h"
#include "vkkrn_memory.h"

namespace {

// The fixed seed and wrapping unsigned arithmetic give the same text on every run. Each line gets
// 0 to 11 words, so some are empty: the first step from 186 leaves 51733 after the shift, and
// 51733 % 12 = 1 word. The result passes the requested size by less than one line.
std::string MakeText(size_t bytes) {
  static const char* words[] = {"plain", "text", "pages", "are", "laid", "out", "line", "by", "one",
                                "measure", "engine", "page", "table", "offsets", "wrap", "width"};
  std::string text;
  unsigned seed = 186;
  while (text.size() < bytes) {
    seed = seed * 1103515245u + 12345u;
    const int n = (int)(seed >> 16) % 12;
    for (int i = 0; i < n; ++i) {
      seed = seed * 1103515245u + 12345u;
      text += words[(seed >> 16) % 16];
      text += ' ';
    }
    text += '\n';
  }
  return text;
}

TxtLoadOptions Options() {
  TxtLoadOptions o = {};
  o.uStructSize = sizeof o;
  o.FontSize = 10;
  // Face and size must stay the same as in MeasureLoop, or the two sides no longer measure the
  // same work.
  std::strcpy(o.FaceName, "Liberation Mono");
  o.PageColor = 0xFFFFFF;
  o.TextBackColor = 0xFFFFFF;
  o.WordWrap = 1;
  o.TabSize = 8;
  return o;
}

RenderSettings Letter() {
  RenderSettings s = {};
  s.uStructSize = sizeof s;
  s.PageWidth = 8.5;
  s.PageHeight = 11;
  s.LeftMargin = s.TopMargin = s.RightMargin = s.BottomMargin = 1;
  s.Unit = 1;
  s.XResolution = s.YResolution = 96;
  return s;
}

// Takes one page object through create, layout and free, and returns 1 on success. The target page
// has to be set between create and layout, and the page count read before the free. If creation
// fails, pages is left untouched. The caller owns the slot, which outlives the page object.
int Run(const std::string& path, int32_t target, FilterDataSlot* slot, bool bitmap, int32_t* pages) {
  const RenderSettings settings = Letter();
  const TxtLoadOptions options = Options();
  TxtPage* page = nullptr;
  int st = TxtPage_Create(&page, &settings, nullptr, VK_INVALID_RHANDLE, path.c_str(), nullptr, bitmap ? 1 : 0,
                          &options, slot, nullptr);
  if (st != 1) return st;
  page->targetPage = target;
  st = TxtPage_Layout(page);
  if (pages) *pages = TxtPage_PageCount(page);
  TxtPage_Free(page, 1, slot, st != 1);
  return st;
}

// The anchor: the file's lines as wide text, measured one after the other
// in the page's text rectangle with the layout's font and format.
double MeasureLoop(const std::vector<std::wstring>& lines) {
  vkdrw::Engine* engine = nullptr;
  if (V_Drw_Create(V_Drw_GetDefaultEngine(), &engine) != 1) return -1;
  engine->Slot61(96);
  vkdrw::Font* font = nullptr;
  vkdrw::StringFormat* format = nullptr;
  engine->CreateFont(&font, nullptr, "Liberation Mono", 0, engine->Slot20(10));
  engine->CreateStringFormat(&format, 0, 0, 52);
  // Letter() in pixels at 96 dpi: margins of 1 * 96, width (8.5 - 2) * 96 = 624, height (11 - 2) *
  // 96 = 864.
  const vkdrw::RectD rect = {96, 96, 624, 864};
  const auto started = vkbench::Clock::now();
  double sum = 0;
  for (const std::wstring& line : lines) {
    if (line.empty()) continue;
    vkdrw::RectD out = {};
    int32_t chars = 0, filled = 0;
    engine->MeasureStringLayoutW(line.data(), (int32_t)line.size(), font, &rect, format, &out, &chars, &filled);
    sum += out.height;
  }
  const double seconds = vkbench::Seconds(started);
  engine->DisposeObject(font);
  engine->DisposeObject(format);
  V_Drw_Destroy(engine);
  // A zero height sum means nothing was measured, so it counts as a failure like a missing engine.
  return sum > 0 ? seconds : -1;
}

}  // namespace

int main() {
  char dir[] = "/tmp/txt_bench_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string path = std::string(dir) + "/ten.txt";
  const std::string text = MakeText(10 * 1000 * 1000);
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  std::vector<std::wstring> lines;
  std::wstring line;
  // Widening byte by byte works because MakeText writes only ASCII, and its final newline means no
  // last line is left over.
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += (wchar_t)c;
    }
  }

  double layout = 1e9, anchor = 1e9;
  int32_t pages = 0;
  bool ok = true;
  // The second callable uses MeasureLoop's result only as a success check and returns nothing, so
  // the anchor time also includes creating and destroying the engine.
  vkbench::BestAlternating(
      3, [&] { ok = ok && Run(path, 0, nullptr, false, &pages) == 1; },
      [&] { ok = ok && MeasureLoop(lines) >= 0; }, &layout, &anchor);
  const double countRatio = layout / anchor;
  std::printf("count %d pages of 10 MB: %.0f ms, measuring loop %.0f ms, ratio %.2f (goal 1.3)\n", pages,
              layout * 1000, anchor * 1000, countRatio);

  FilterDataSlot slot = {};
  // An untimed run with the slot comes first, so that both timed page runs start from the same
  // stored table. Page 500 must exist for the comparison.
  ok = ok && Run(path, 0, &slot, false, nullptr) == 1 && pages >= 500;
  double first = 1e9, later = 1e9;
  vkbench::BestAlternating(
      5, [&] { ok = ok && Run(path, 1, &slot, true, nullptr) == 1; },
      [&] { ok = ok && Run(path, 500, &slot, true, nullptr) == 1; }, &first, &later);
  const double pageRatio = later / first;
  std::printf("page 500 from the table: %.1f ms, page 1 %.1f ms, ratio %.2f (goal 1.2)\n", later * 1000,
              first * 1000, pageRatio);
  // The block serves every Run above, so it is released only after the last one.
  if (slot.Block) V_LocalFree(slot.Block, VK_SRC);
  unlink(path.c_str());
  rmdir(dir);
  if (!ok) {
    std::printf("a run failed\n");
    return 1;
  }
  // Both goals must hold for exit code 0; a missed goal gives 2, apart from the 1 of a failed run.
  return countRatio <= 1.3 && pageRatio <= 1.2 ? 0 : 2;
}
