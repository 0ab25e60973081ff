// Reading every story of a 500-page DOC (LibreOffice's) into layout records:
// the stream copies, all table-stream structures, the sections, and the
// main, footnote, header and text-box stories with each character measured
// through the DOC text services on the drawing engine; against LibreOffice's text
// export of the same document, its start-up left out by converting 20 copies
// in one call and taking the time one copy adds. Ours may take at most 0.2x.
// Best of three each. Exits non-zero on a miss.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CpsPropStory.h"
#include "DocBench.h"
#include "FIBProp.h"
#include "FIBPropTables.h"
#include "vkfil.h"
#include "vkkrn_io.h"

namespace {

constexpr int kRuns = 3;
constexpr int kCopies = 20;
constexpr double kGoal = 0.2;

using doc_bench::Now;

// Seconds for one reading, or -1; *characters counts the characters read.
double ReadStories(const std::string& path, vkdrw::Engine* engine, int64_t* characters) {
  const double start = Now();
  const VKRHANDLE input = V_RedirectedOpenA(path.c_str(), 0, 0);
  if (input == VK_INVALID_RHANDLE) return -1;
  DocLayout layout{};
  DocReader reader{};
  PasswordSource passwords{};
  reader.passwords = &passwords;
  reader.layout = &layout;
  layout.engine = engine;
  bool ok = DocRead_OpenStreams(input, &reader) == VK_SUCCESS && FIBProp_ReadTables(&reader) == VK_SUCCESS &&
            DocRead_BuildSections(nullptr, nullptr, &reader) == VK_SUCCESS;
  const int32_t* lw = reader.fib.rgLw;
  const int32_t lengths[kDocStoryCount] = {lw[kFibCcpText], lw[kFibCcpFtn], lw[kFibCcpHdd], lw[kFibCcpAtn],
                                           lw[kFibCcpEdn],  lw[kFibCcpTxbx], lw[kFibCcpHdrTxbx]};
  const int32_t modes[kDocStoryCount] = {1, 0, 0, 0, 0, 3, 4};
  DocTextCursor cursor{};
  int32_t cp = 0;
  *characters = 0;
  for (int k = 0; ok && k < kDocStoryCount; ++k) {
    if (lengths[k] <= 0) continue;
    DocStory& story = layout.stories[k];
    story.charCount = lengths[k];
    story.firstCp = cp;
    story.kind = k;
    ok = CpsProp_ReadParagraphs(&reader, &story, &cursor, modes[k], layout.sections) == VK_SUCCESS;
    *characters += story.charCount;
    cp += lengths[k];
  }
  FIBProp_FreeLayoutTables(&layout);
  CpsProp_FreeGlyphCache(&reader);
  DocReader_Free(&reader, 0);
  DocLayout_FreeData(&layout);
  V_RedirectedClose(input);
  return ok ? Now() - start : -1;
}

// Seconds LibreOffice takes to export the copies' text in one call, or -1.
double OfficeText(const std::string& dir, int copies) {
  std::string files;
  for (int i = 0; i < copies; ++i) {
    const std::string copy = dir + "/copy" + std::to_string(i) + ".doc";
    if (std::system(("cp '" + dir + "/bench.doc' '" + copy + "'").c_str()) != 0) return -1;
    files += " '" + copy + "'";
  }
  const double start = Now();
  const std::string command = "soffice -env:UserInstallation=file://" + dir +
                              "/profile --headless --convert-to txt:Text --outdir '" + dir + "/out'" + files +
                              " >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return -1;
  return Now() - start;
}

}  // namespace

int main() {
  const std::string dir = doc_bench::MakeBenchFolder(DOC_BENCH_SCRIPT, "");
  if (dir.empty()) return 2;
  const std::string doc = dir + "/bench.doc";
  vkdrw::Engine* engine = nullptr;
  if (V_Drw_Create(V_Drw_GetDefaultEngine(), &engine) != VK_SUCCESS) return 2;
  OfficeText(dir, 1);  // the profile is made once, outside the timing
  // Our runs follow one another: the character records of a million
  // characters take some 350 MB, and a run right after LibreOffice's pays
  // the kernel for memory LibreOffice just had (the first run's time is
  // printed too).
  double ours = 1e9, theirs = 1e9, first = -1;
  int64_t characters = 0;
  for (int run = 0; run < kRuns; ++run) {
    const double seconds = ReadStories(doc, engine, &characters);
    if (seconds < 0) return 2;
    if (first < 0) first = seconds;
    ours = std::min(ours, seconds);
  }
  for (int run = 0; run < kRuns; ++run) {
    const double one = OfficeText(dir, 1), many = OfficeText(dir, kCopies);
    if (one < 0 || many < 0) return 2;
    theirs = std::min(theirs, (many - one) / (kCopies - 1));
  }
  V_Drw_Destroy(engine);
  std::system(("rm -rf '" + dir + "'").c_str());
  const double ratio = ours / theirs;
  std::printf("doc_stories: %lld characters, ours %.1f ms (first run %.1f ms), LibreOffice per copy %.1f ms, "
              "ratio %.3f (goal <= %.2f)\n",
              static_cast<long long>(characters), ours * 1e3, first * 1e3, theirs * 1e3, ratio, kGoal);
  return ratio <= kGoal ? 0 : 1;
}
