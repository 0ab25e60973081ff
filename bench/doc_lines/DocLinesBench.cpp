// Laying out a 500-page DOC (LibreOffice's, with a header and a footer on
// every page): the stories read (each character measured, each table row's
// layout and heights built), then, timed apart, every header and footer
// measured at the page width and the whole pagination of the main story with
// no drawing: every line built, rows placed and split, the page table.
// Reading and layout together (the best of three of each) against
// LibreOffice converting the document to PDF, its start-up left out by
// converting 20 copies in one call less one copy (best of three calls each),
// may take at most 0.1x. The same for the many-notes DOC of
// make_doc_notes_lists_fixtures.py (2,000 footnotes, a page break every 16
// paragraphs: each page's notes cut and placed at its foot), five copies.
// Exits non-zero on a miss.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CpsPropLayout.h"
#include "CpsPropStory.h"
#include "DocBench.h"
#include "DocLoad.h"
#include "FIBProp.h"
#include "FIBPropTables.h"
#include "OfficePdfAnchor.h"
#include "vkfil.h"
#include "vkkrn_io.h"

namespace {

constexpr int kCopies = 20;
constexpr double kGoal = 0.1;

using doc_bench::Now;

struct Counts {
  int32_t pages = 0, lines = 0, rows = 0, marginals = 0;
};

// One reading and layout; *read and *laid get their seconds. False on failure.
bool ReadAndLay(const std::string& path, vkdrw::Engine* engine, double* read, double* laid, Counts* counts) {
  const VKRHANDLE input = V_RedirectedOpenA(path.c_str(), 0, 0);
  if (input == VK_INVALID_RHANDLE) return false;
  auto* layout = new DocLayout();
  auto* reader = new DocReader();
  PasswordSource passwords{};
  reader->passwords = &passwords;
  reader->layout = layout;
  layout->engine = engine;
  layout->allPages = 1;
  layout->requestedPage = 1;
  // The units DocReader_LoadDocument sets before reading.
  layout->dpi = kDocLayoutDpi;
  layout->twipsPerPixel = 1440.0 / layout->dpi;
  layout->pageCount = 1;
  reader->units.unitMode = kDocFineUnitMode;
  reader->units.fineDivisor = kDocTwipsPerFineUnit;
  reader->units.pixelDivisor = layout->twipsPerPixel;
  reader->units.dpi = layout->dpi;
  double start = Now();
  bool ok = DocRead_OpenStreams(input, reader) == VK_SUCCESS;
  layout->dataHandle = reader->dataStream;
  ok = ok && FIBProp_ReadTables(reader) == VK_SUCCESS &&
       DocRead_BuildSections(nullptr, nullptr, reader) == VK_SUCCESS && layout->sectionCount > 0 &&
       CpsProp_ReadStories(reader) == VK_SUCCESS;
  *read = Now() - start;
  start = Now();
  // Reading measured the headers and footers once already; measured again
  // here, so the layout timing holds them.
  for (int32_t s = 0; ok && s < layout->sectionCount; ++s) {
    DocSection& section = layout->sections[s];
    for (int k = 0; ok && k < kDocMarginalCount; ++k) {
      DocMarginalStory& m = section.marginals[k];
      if (!m.ownStory || m.story.charCount <= 0) continue;
      const bool header = k == kDocEvenHeader || k == kDocDefaultHeader || k == kDocFirstHeader;
      ok = CpsProp_MeasureMarginalStory(reader, &section, &m, &m.story, header ? 1 : 0) == VK_SUCCESS;
      ++counts->marginals;
    }
  }
  DocStory* story = &layout->stories[kDocStoryMain];
  ok = ok && CpsProp_Paginate(reader, story, 0, 0) == VK_SUCCESS && DocLayout_IsComplete(layout);
  *laid = Now() - start;
  counts->pages = layout->pageCount;
  for (int32_t k = 0; k < story->charCount; ++k) {
    counts->lines += story->chars[k].lineEnd ? 1 : 0;
    counts->rows += story->chars[k].rowLayouts ? story->chars[k].rowLayoutCount : 0;
  }
  DocRead_MoveDataToLayout(reader, layout);
  CpsProp_FreeExclusions(reader);
  CpsProp_FreeRowCache(reader);
  CpsProp_FreeGlyphCache(reader);
  DocReader_Free(reader, 1);
  layout->engine = nullptr;  // the caller's
  DocLayout_Free(layout);
  V_RedirectedClose(input);
  return ok;
}

// Reading and layout of dir/name (best of three each) against LibreOffice's
// conversion of copies copies; prints the figures under label and returns
// 0 when the goal is met, 1 when missed, 2 on failure. The folder is removed.
int Measure(const std::string& dir, const std::string& name, int copies, const char* label) {
  if (dir.empty()) return 2;
  const std::string doc = dir + "/" + name;
  vkdrw::Engine* engine = nullptr;
  if (V_Drw_Create(V_Drw_GetDefaultEngine(), &engine) != VK_SUCCESS) return 2;
  // Ours first: a run right after LibreOffice's pays the kernel for the
  // memory LibreOffice just had (as bench_doc_stories).
  double read = 1e9, ours = 1e9;
  Counts counts;
  for (int run = 0; run < 3; ++run) {
    double r = 0, l = 0;
    counts = Counts{};
    if (!ReadAndLay(doc, engine, &r, &l, &counts)) {
      std::fprintf(stderr, "%s: the document did not lay out\n", label);
      V_Drw_Destroy(engine);
      return 2;
    }
    read = std::min(read, r);
    ours = std::min(ours, l);
  }
  V_Drw_Destroy(engine);
  vkbench::RunShell("mkdir -p " + dir + "/office");
  const double theirs = vkbench::SofficePerDocumentSeconds(dir + "/office", doc, ".doc", copies);
  vkbench::RunShell("rm -rf '" + dir + "'");
  // The table rows' layouts (their cells' lines and heights) are built while
  // the stories are read, so the goal is held against reading and layout
  // together; the pagination's own share is printed beside it.
  const double ratio = theirs > 0 ? (read + ours) / theirs : 0, paginating = theirs > 0 ? ours / theirs : 0;
  std::printf("%s: %d pages, %d lines, %d table rows, %d headers and footers; reading (row layouts "
              "included) %.1f ms, pagination and header measuring %.1f ms, LibreOffice PDF per copy %.1f ms; "
              "ratio %.3f (pagination alone %.4f, goal <= %.2f)\n",
              label, counts.pages, counts.lines, counts.rows, counts.marginals, read * 1e3, ours * 1e3, theirs * 1e3,
              ratio, paginating, kGoal);
  return theirs > 0 && ratio <= kGoal ? 0 : 1;
}

}  // namespace

int main() {
  const int lines = Measure(doc_bench::MakeBenchFolder(DOC_BENCH_SCRIPT, " --headers"), "bench.doc", kCopies,
                            "doc_lines");
  const int notes =
      Measure(doc_bench::MakeBenchFolder(NOTES_BENCH_SCRIPT, " --many-only"), "manynotes.doc", 5, "doc_lines notes");
  return std::max(lines, notes);
}
