// A generated 300-page text document (python-docx: 3,000 paragraphs of mixed
// runs) through the document-core road, per document, against LibreOffice
// converting 20 copies to text in one call, less its start-up (a call
// converting one copy), per document. Goal: ours at most a tenth of
// LibreOffice's. Exits 1 when the goal is missed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchTiming.h"
#include "FileHostPages.h"
#include "OfficePdfAnchor.h"

namespace docx_doccore_bench {

constexpr int kCopies = 20;
constexpr double kGoal = 0.1;

std::string g_dir;

}  // namespace docx_doccore_bench

int main() {
  using namespace docx_doccore_bench;
  char pattern[] = "/tmp/bench_docx_doccore_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  g_dir = pattern;
  const std::string make =
      "/usr/bin/python3 -c \"import docx\nfrom docx.shared import Pt\nd = docx.Document()\n"
      "words = 'alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu'.split()\n"
      "for i in range(3000):\n"
      "  p = d.add_paragraph()\n"
      "  for k in range(6):\n"
      "    r = p.add_run(' '.join(words[(i + k + j) % 12] for j in range(4)) + ' ')\n"
      "    r.bold = k == 1\n    r.italic = k == 3\n    r.font.size = Pt(10 + k)\n"
      "d.save('" + g_dir + "/long.docx')\"";
  if (vkbench::RunShell(make) != 0) {
    std::fprintf(stderr, "python3-docx cannot write the package\n");
    return 1;
  }
  const double theirs = vkbench::SofficePerDocumentSeconds(g_dir, g_dir + "/long.docx", ".docx", kCopies, "txt");
  bool ok = true;
  const double ours = vkbench::BestPerCopy(g_dir, ".docx", kCopies, &ok, vkbench::FileHostToDocCore);
  vkbench::RunShell("rm -rf " + g_dir);
  if (!ok) {
    std::fprintf(stderr, "docx_doccore: a package did not convert\n");
    return 1;
  }
  return vkbench::ReportPerDocument("docx_doccore", ours, theirs, kGoal);
}
