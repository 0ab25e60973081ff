// A generated 300-page RTF document (3,000 paragraphs of mixed runs and a
// table every 100 paragraphs) through the document-core road, per document,
// against LibreOffice converting 20 copies to DOCX in one call, less its
// start-up (a call converting one copy), per document. Goal: ours at most a
// tenth of LibreOffice's. Exits 1 when the goal is missed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchTiming.h"
#include "FileHostPages.h"
#include "OfficePdfAnchor.h"

namespace rtf_doccore_bench {

constexpr int kCopies = 20;
constexpr double kGoal = 0.1;

}  // namespace rtf_doccore_bench

int main() {
  using namespace rtf_doccore_bench;
  char pattern[] = "/tmp/bench_rtf_doccore_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = pattern;
  const std::string make = std::string("/usr/bin/python3 ") + RTF_BENCH_SCRIPT + " " + dir + "/long.rtf";
  if (vkbench::RunShell(make) != 0) {
    std::fprintf(stderr, "python3 cannot write the RTF\n");
    return 1;
  }
  const double theirs = vkbench::SofficePerDocumentSeconds(dir, dir + "/long.rtf", ".rtf", kCopies, "docx");
  bool ok = true;
  const double ours = vkbench::BestPerCopy(dir, ".rtf", kCopies, &ok, vkbench::FileHostToDocCore);
  vkbench::RunShell("rm -rf " + dir);
  if (!ok) {
    std::fprintf(stderr, "rtf_doccore: a document did not convert\n");
    return 1;
  }
  return vkbench::ReportPerDocument("rtf_doccore", ours, theirs, kGoal);
}
