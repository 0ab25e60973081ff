// A generated document of 5,000 numbered paragraphs in three levels, 200
// tables of 10 x 5 cells and 2,000 fields (our fixture script) through the
// document-core road, per document, against LibreOffice converting 20
// copies to text in one call, less its start-up, per document. Goal: ours
// at most a tenth of LibreOffice's. Exits 1 when the goal is missed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchTiming.h"
#include "FileHostPages.h"
#include "OfficePdfAnchor.h"

namespace docx_fields_bench {

constexpr int kFieldCopies = 20;
constexpr double kFieldGoal = 0.1;

}  // namespace docx_fields_bench

int main() {
  using namespace docx_fields_bench;
  char pattern[] = "/tmp/bench_docx_fields_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = pattern;
  const std::string package = dir + "/fields.docx";
  if (vkbench::RunShell(std::string("/usr/bin/python3 ") + VK_FIELD_FIXTURE_SCRIPT + " --bench " + package) != 0) {
    std::fprintf(stderr, "python3-docx cannot write the package\n");
    return 1;
  }
  const double theirs = vkbench::SofficePerDocumentSeconds(dir, package, ".docx", kFieldCopies, "txt");
  bool ok = true;
  const double ours = vkbench::BestPerCopy(dir, ".docx", kFieldCopies, &ok, vkbench::FileHostToDocCore);
  vkbench::RunShell("rm -rf " + dir);
  if (!ok) {
    std::fprintf(stderr, "docx_fields: a package did not convert\n");
    return 1;
  }
  return vkbench::ReportPerDocument("docx_fields", ours, theirs, kFieldGoal);
}
