// Reading the structures of a 500-page DOC with 200 pictures (LibreOffice's):
// the stream copies, the FIB, style sheet, piece table, CHPX and PAPX pages
// (every paragraph's PAPX), the font table, the OfficeArt drawing data and
// each picture of the picture store written to a temporary file, all freed
// again; against antiword extracting the same document's text, side by side
// in one run: ours may take at most antiword's time. Best of five each.
// Exits non-zero on a miss.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "DocBench.h"
#include "FIBProp.h"
#include "ODrawRec.h"
#include "vkfil.h"
#include "vkkrn_io.h"

namespace {

constexpr int kRuns = 5;
constexpr double kGoal = 1.0;

using doc_bench::Antiword;
using doc_bench::Now;

// Seconds for one reading, or -1; *pictures counts the pictures written.
double ReadStructures(const std::string& path, int* pictures, int* paragraphs) {
  const double start = Now();
  const VKRHANDLE input = V_RedirectedOpenA(path.c_str(), 0, 0);
  if (input == VK_INVALID_RHANDLE) return -1;
  DocLayout layout;
  DocReader reader;
  reader.layout = &layout;
  bool ok = DocRead_OpenStreams(input, &reader) == VK_SUCCESS && FIBProp_ReadFib(&reader) == VK_SUCCESS &&
            FIBProp_ReadStyleSheet(&reader) == VK_SUCCESS && FIBProp_ReadPieceTable(&reader) == VK_SUCCESS &&
            FIBProp_ReadChpxBinTable(&reader) == VK_SUCCESS && FIBProp_ReadPapxBinTable(&reader) == VK_SUCCESS &&
            FIBProp_ReadFontTable(&reader) == VK_SUCCESS;
  *paragraphs = 0;
  while (ok && FIBProp_ReadNextPapx(&reader, &reader.papxTable, reader.papx) == VK_SUCCESS) ++*paragraphs;
  *pictures = 0;
  ODrawRecList drawing{};
  if (ok && reader.fib.lcb(kFibDggInfo) > 0) {
    const ODrawRec_Source source{reader.tableStream, reader.fib.fc(kFibDggInfo), reader.fib.lcb(kFibDggInfo), nullptr, 0};
    ok = ODrawRec_ReadRecordList(&source, kODrawDoc, &drawing, 0) == VK_SUCCESS;
    const ODrawRecord* dgg = ODrawRecList_Find(&drawing, kODrawDggContainer);
    ODrawRecord entry;
    for (int i = 1; ok && dgg && ODrawRec_GetBse(dgg, i, &entry) == VK_SUCCESS; ++i) {
      const ODrawRec_Source at{reader.wordStream, entry.bse->foDelay, entry.bse->size, nullptr, 0};
      ODrawRecList picture{};
      ok = ODrawRec_ReadRecordList(&at, kODrawSingle, &picture, 0) == VK_SUCCESS;
      *pictures += ok && picture.count == 1;
      ODrawRecList_FreeIfAny(&picture);
    }
  }
  ODrawRecList_FreeIfAny(&drawing);
  DocReader_Free(&reader, 0);
  DocLayout_FreeData(&layout);
  V_RedirectedClose(input);
  return ok ? Now() - start : -1;
}


}  // namespace

int main() {
  const std::string dir = doc_bench::MakeBenchFolder(DOC_BENCH_SCRIPT, " --pictures 200");
  if (dir.empty()) return 2;
  const std::string doc = dir + "/bench.doc";
  double ours = 1e9, theirs = 1e9;
  int pictures = 0, paragraphs = 0;
  for (int run = 0; run < kRuns; ++run) {
    const double seconds = ReadStructures(doc, &pictures, &paragraphs);
    const double a = Antiword(doc);
    if (seconds < 0 || a < 0) return 2;
    ours = std::min(ours, seconds);
    theirs = std::min(theirs, a);
  }
  std::system(("rm -rf '" + dir + "'").c_str());
  const double ratio = ours / theirs;
  std::printf("doc_structures: %d paragraphs, %d pictures, ours %.2f ms, antiword %.2f ms, ratio %.3f (goal <= %.2f)\n",
              paragraphs, pictures, ours * 1e3, theirs * 1e3, ratio, kGoal);
  return ratio <= kGoal && pictures >= 200 ? 0 : 1;
}
