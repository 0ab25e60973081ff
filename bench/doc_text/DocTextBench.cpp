// The text of a 100-page document drawn page by page at 150 dpi into the
// page bitmap's engine (one segment per line, the lines laid out
// beforehand and not timed), against `pdftoppm -r 150` rendering
// LibreOffice's PDF of the same text (a flat ODT written here), run side by
// side; then the DOC plug-in's own pages: every page of LibreOffice's
// 100-page DOC (make_doc_page_fixtures.py --bench) drawn at 150 dpi through
// the file host after its pagination (timed apart, not counted), against
// `pdftoppm -r 150` of LibreOffice's PDF of that DOC. Goal for both: at most
// 1.5x pdftoppm's time per page. Exits 1 on a miss.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../BenchTiming.h"
#include "../FileHostPages.h"
#include "../OfficePdfAnchor.h"
#include "DocBenchInk.h"
#include "DocText.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkfil.h"

namespace {

// One page is 44 lines of 31.25 px, 1375 px in all. Starting 112.5 px down, it ends at 1487.5,
// inside the 1650 px page. The count also sets where the ODT breaks its pages, so a larger value
// must still fit between the ODT's margins, or LibreOffice's PDF gets more pages than are drawn
// here.
constexpr int kPages = 100;
constexpr int kLines = 44;
constexpr double kGoal = 1.5;
constexpr double kLineHeight = 31.25;  // 12 pt at 150 dpi, single spacing

// Plain ASCII without markup characters: the words go unescaped into the ODT's XML and are widened
// byte by byte to UTF-16 for the story.
const char* const kWords[] = {"layout", "of",    "the",  "document", "page",   "text",   "runs", "with",
                              "fields", "lists", "and",  "frames",   "drawn",  "through", "an",  "engine",
                              "at",     "dots",  "per",  "inch",     "kept",   "within", "margins"};

// The fixed seed gives the same text on every run, so times stay comparable. A line stops growing
// once it has 70 characters; the longest word has 8, so no line passes 69 + 1 + 8 = 78.
std::vector<std::string> MakeLines() {
  std::vector<std::string> lines;
  unsigned seed = 7;
  for (int i = 0; i < kPages * kLines; ++i) {
    std::string line;
    while (line.size() < 70) {
      // Unsigned arithmetic wraps, which is well defined here. The word comes from the high bits
      // because the low bits of such a generator repeat quickly. Seed 7 becomes 3429651764,
      // shifted down 52332, and 52332 % 23 = 7 picks "with" as the first word.
      seed = seed * 1103515245u + 12345u;
      if (!line.empty()) line += ' ';
      line += kWords[(seed >> 16) % (sizeof kWords / sizeof *kWords)];
    }
    lines.push_back(line);
  }
  return lines;
}

bool WriteFlatOdt(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream out(path);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
         "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
         "office:version=\"1.2\" office:mimetype=\"application/vnd.oasis.opendocument.text\">"
         "<office:font-face-decls><style:font-face style:name=\"Liberation Serif\" "
         "svg:font-family=\"'Liberation Serif'\" xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\"/>"
         "</office:font-face-decls><office:styles><style:style style:name=\"Standard\" style:family=\"paragraph\">"
         "<style:text-properties style:font-name=\"Liberation Serif\" fo:font-size=\"12pt\"/></style:style>"
         "</office:styles><office:automatic-styles><style:style style:name=\"P1\" style:family=\"paragraph\" "
         "style:parent-style-name=\"Standard\"><style:paragraph-properties fo:break-before=\"page\"/></style:style>"
         "<style:page-layout style:name=\"pm1\"><style:page-layout-properties fo:page-width=\"8.5in\" "
         "fo:page-height=\"11in\" fo:margin-top=\"0.75in\" fo:margin-bottom=\"0.5in\" fo:margin-left=\"1in\" "
         "fo:margin-right=\"1in\"/></style:page-layout></office:automatic-styles><office:master-styles>"
         "<style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\"/></office:master-styles>"
         "<office:body><office:text>";
  for (size_t i = 0; i < lines.size(); ++i)
    out << "<text:p text:style-name=\"" << (i % kLines == 0 && i ? "P1" : "Standard") << "\">" << lines[i]
        << "</text:p>";
  out << "</office:text></office:body></office:document>\n";
  return static_cast<bool>(out);
}

// The plug-in's pages of a DOC: seconds to paginate (open and page count)
// and the best seconds of drawing every page at 150 dpi beside pdftoppm's
// of pdf; false when a page fails.
bool PluginPages(const std::string& doc, const std::string& pdf, const std::string& folder, int32_t* pages,
                 double* paginate, double* oursBest, double* anchorBest) {
  const auto started = vkbench::Clock::now();
  VkFileHostDocument* document = nullptr;
  // Leaving here keeps the caller's page count and times as they were set before the call.
  if (V_FileHostOpenA(doc.c_str(), nullptr, nullptr, &document) != 1) return false;
  FilterFileInfo info;
  V_InitFileInfo(&info);
  bool ok = V_FileHostGetInfo(document, &info, sizeof info) == 1;
  *pages = ok ? info.TotalPages : 0;
  *paginate = vkbench::Seconds(started);
  // A failed page clears ok for good, so later rounds skip their loop and look very fast. Those
  // times are never reported, because the function then returns false.
  auto ours = [&] {
    for (int32_t p = 1; ok && p <= *pages; ++p) {
      BITMAPHANDLE bitmap;
      // The ink test sits inside the timed body and runs on the last page only, which keeps its
      // cost to one page scan per round. The width it expects, 1275, is 8.5 in at 150 dpi.
      ok = vkbench::FileHostDrawPageAt(document, p, 150, &bitmap) && ok;
      // Pages that drew nothing would time nothing: the last must carry ink.
      if (ok && p == *pages && (bitmap.Width != 1275 || DocBenchInk(&bitmap) < 1000)) ok = false;
      // The flag decides this, not ok, so pixels held by a page that failed its checks are
      // released too.
      if (bitmap.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&bitmap);
    }
  };
  // The anchor's time covers starting the process and writing one image file per page, besides the
  // rendering.
  auto anchor = [&] { vkbench::RunShell("pdftoppm -r 150 " + pdf + " " + folder + "/docpage"); };
  vkbench::BestAlternating(3, ours, anchor, oursBest, anchorBest);
  V_FileHostClose(document);
  // An empty document counts as a failure, which also keeps the caller from dividing by zero
  // pages.
  return ok && *pages > 0;
}

}  // namespace

int main() {
  char dir[] = "/tmp/doc_text_bench_XXXXXX";
  // mkdtemp writes the chosen name over the X's, so the template has to be a writable array.
  if (!mkdtemp(dir)) return 1;
  const std::string folder = dir;
  const std::vector<std::string> lines = MakeLines();
  if (!WriteFlatOdt(folder + "/pages.fodt", lines)) return 1;
  // The private profile keeps this run apart from a LibreOffice already open for the user. The cd
  // matters because soffice writes the PDF to the current directory.
  const std::string convert = "cd " + folder + " && soffice -env:UserInstallation=file://" + folder +
                              "/profile --headless --convert-to pdf pages.fodt >/dev/null 2>&1";
  if (vkbench::RunShell(convert) != 0) {
    std::printf("LibreOffice did not convert the fixture; skipped\n");
    return 0;
  }

  // The story: every line's characters, laid out (measured) before timing.
  std::u16string text;
  // Line n covers characters lineStart[n] to lineStart[n + 1] - 1. If the first line has 72
  // characters, it is 0 to 71 and the second starts at 72; nothing separates them in the story.
  std::vector<int32_t> lineStart;
  for (const std::string& line : lines) {
    lineStart.push_back(static_cast<int32_t>(text.size()));
    text.append(line.begin(), line.end());
  }
  // One entry past the last line, so that line finds its end the same way as the others.
  lineStart.push_back(static_cast<int32_t>(text.size()));
  DocLayout layout{};
  DocStory story{};
  if (DocStory_Allocate(&story, static_cast<int32_t>(text.size()), 0, 0) != 1) return 1;
  int32_t status = 1;
  DocParaRecord* para = DocStory_AppendParagraph(&story, &status);
  DocRunRecord* run = DocStory_AppendRun(&story, &status);
  if (!para || !run) return 1;
  run->size = 24;
  run->horizontalScale = 100;
  run->colour = 0xFF000000u;
  run->fontDesc.weight = 400;
  // Has to stay the face of the ODT's Standard style, or the two sides would draw different
  // glyphs.
  std::strcpy(run->fontDesc.faceName, "Liberation Serif");
  vkdrw::Engine* measuring = nullptr;
  if (V_Drw_Create(V_Drw_GetDefaultEngine(), &measuring) != 1) return 1;
  // The layout keeps a bare pointer to this engine and the reader one to the layout, so the engine
  // is destroyed only after the last round.
  layout.engine = measuring;
  // Each character is measured alone, at the 150 dpi the pages are drawn at; widths from another
  // resolution would misplace the glyphs.
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = static_cast<char>(text[i]);
    DrawTextSize size{};
    DocText_MeasureRun(measuring, &c, 1, run, &size, 150);
    story.chars[i].ch = text[i];
    story.chars[i].width = size.width;
  }
  DocReader* reader = new DocReader;
  reader->layout = &layout;
  DocSection section{};
  section.leftMargin = 1440;
  section.pageWidth = 12240;

  // A single 8.5 x 11 in page at 150 dpi serves every page and round. Its allocation stays out of
  // the timing, and after the last round it still holds the last page for the ink check.
  BITMAPHANDLE bitmap{};
  if (V_CreateBitmap(&bitmap, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, 1275, 1650, 24, 1, nullptr, 1, nullptr,
                     0) != 1)
    return 1;
  bool drawn = true;
  auto ours = [&] {
    for (int page = 0; page < kPages; ++page) {
      // Without this the pages would pile up on one another, and the final ink count would include
      // earlier pages.
      V_FillBitmap(&bitmap, 0xFFFFFF);
      vkdrw::Engine* engine = nullptr;
      if (V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &engine, &bitmap) != 1) {
        drawn = false;
        return;
      }
      DocPageContext ctx{};
      ctx.layout = &layout;
      ctx.reader = reader;
      ctx.engine = engine;
      // 1440 twips per inch over 150 dpi. The section's 1440 twip margin is then 150 px and its
      // 12240 twip width 1275 px, which leaves 1275 - 2 * 150 = 975 px for the line.
      ctx.twipsPerPixel = 9.6;
      ctx.layoutResolution = ctx.outputResolution = ctx.dpi = 150;
      ctx.lineWidth = 975;
      ctx.section = &section;
      ctx.lineHeight = ctx.lineBoxHeight = kLineHeight;
      ctx.ascent = 27.7;
      ctx.descent = 6.5;
      const DocDrawTarget target{kDocTargetEngine, nullptr};
      for (int line = 0; line < kLines; ++line) {
        const int index = page * kLines + line;
        ctx.penY = 112.5 + line * kLineHeight;
        ctx.currentX = 0;
        // The end index is inclusive, hence the - 1.
        if (DocText_DrawSegment(&ctx, &target, &story, lineStart[index], lineStart[index + 1] - 1, 0, kDocPlaceBody) != 1)
          drawn = false;
      }
      V_Drw_Destroy(engine);
    }
  };
  auto anchor = [&] { vkbench::RunShell("pdftoppm -r 150 " + folder + "/pages.pdf " + folder + "/page"); };
  double oursBest = 1e9, anchorBest = 1e9;
  vkbench::BestAlternating(3, ours, anchor, &oursBest, &anchorBest);
  // The last page must carry ink: text that drew nothing would time nothing.
  const int64_t ink = DocBenchInk(&bitmap);
  if (ink < 1000) drawn = false;
  const double ratio = oursBest / anchorBest;
  std::printf("DOC text of %d pages at 150 dpi: ours %.2f ms/page, pdftoppm -r 150 %.2f ms/page: %.3fx (goal %.1fx), "
              "%lld inked samples%s\n",
              kPages, oursBest * 1000 / kPages, anchorBest * 1000 / kPages, ratio, kGoal, static_cast<long long>(ink),
              drawn ? "" : " (draw failed)");
  V_FreeBitmap(&bitmap);
  V_Drw_Destroy(measuring);
  delete reader;
  DocStory_Free(&story);

  // The plug-in's pages of LibreOffice's DOC.
  const std::string doc = folder + "/bench.doc";
  // The DOC is converted only if the script made it. Unlike the ODT conversion above, a failure
  // here does not skip the bench: plugin stays false and the exit code is 1.
  bool plugin = vkbench::RunShell(std::string("/usr/bin/python3 ") + VK_FIXTURE_SCRIPTS +
                                  "/make_doc_page_fixtures.py --bench " + doc + " >/dev/null 2>&1") == 0 &&
                vkbench::RunShell("cd " + folder + " && soffice -env:UserInstallation=file://" + folder +
                                  "/profile --headless --convert-to pdf bench.doc >/dev/null 2>&1") == 0;
  int32_t pages = 0;
  double paginate = 0, pluginBest = 1e9, pdftoppmBest = 1e9;
  plugin = plugin && PluginPages(doc, folder + "/bench.pdf", folder, &pages, &paginate, &pluginBest, &pdftoppmBest);
  // The 0 only avoids dividing unset times. It would pass the goal, so the exit code tests plugin
  // as well.
  const double pluginRatio = plugin ? pluginBest / pdftoppmBest : 0;
  if (plugin)
    std::printf("DOC plug-in pages of %d at 150 dpi: ours %.2f ms/page, pdftoppm -r 150 %.2f ms/page: %.3fx "
                "(goal %.1fx); pagination %.1f ms, not counted\n",
                pages, pluginBest * 1000 / pages, pdftoppmBest * 1000 / pages, pluginRatio, kGoal, paginate * 1000);
  else
    std::printf("DOC plug-in pages: the DOC could not be made or drawn\n");
  vkbench::RunShell("rm -rf " + folder);
  return drawn && ratio <= kGoal && plugin && pluginRatio <= kGoal ? 0 : 1;
}
