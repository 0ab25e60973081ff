// V_PdfEngineExtractDocumentContents with every list over a 100-page
// document (text, URI and internal links, notes, squares, text fields, an
// outline) against python3-fitz collecting the characters with their boxes,
// the links, the annotations and the widgets of the same pages; each a
// process of its own, timed side by side: at most 1.5x.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../BenchTiming.h"
#include "vkpdf.h"
#include "vkpdfpsengine_contents.h"

namespace pdf_contents_bench {

// The program plays two roles: started plainly it makes the document and times both sides, started
// with --extract it is the child that does one extraction. The parent sees only the child's exit
// status, so a wrong count ends the benchmark just as a crash would. Both sides are timed from
// outside as shell commands, start-up included, and the fastest round of each is compared.
constexpr int kRounds = 7;

int ExtractAll(const char* file) {
  PdfEngineList objects{}, bookmarks{}, links{};
  PdfEngineHyperlinkList hyperlinks{};
  PdfEngineAnnotationList annotations{};
  PdfEngineFormFieldList fields{};
  PdfEngineSignatureList signatures{};
  const int status =
      V_PdfEngineExtractDocumentContents(V_PdfFileCreateFromPath(file), nullptr, nullptr, 1, -1, &objects, &hyperlinks,
                                         nullptr, &bookmarks, &links, &annotations, &fields, &signatures, 0);
  // A quick but incomplete extraction must not count as a good time, so the counts are checked
  // against the fixture, some exactly and some as a floor. This has to come before the frees
  // below, which take the same lists.
  const bool complete = status == 1 && objects.count > 100000 && hyperlinks.count == 200 && links.count == 99 &&
                        annotations.count >= 200 && fields.count == 100 && bookmarks.count == 10;
  if (!complete)
    fprintf(stderr, "status %d objects %d hyperlinks %d links %d annotations %d fields %d bookmarks %d\n", status,
            objects.count, hyperlinks.count, links.count, annotations.count, fields.count, bookmarks.count);
  V_PdfEngineFreeObjects(&objects);
  V_PdfEngineFreeHyperlinks(&hyperlinks);
  V_PdfEngineFreeBookmarks(&bookmarks);
  V_PdfEngineFreeInternalLinks(&links);
  V_PdfEngineFreeAnnotations(&annotations);
  V_PdfEngineFreeFormFields(&fields);
  V_PdfEngineFreeSignatures(&signatures);
  return complete ? 0 : 3;
}

double TimeCommand(const std::string& command) {
  const auto started = vkbench::Clock::now();
  // The result is 0 only when the shell ran and the command exited with 0, so the child's 3 comes
  // back as -1.
  const int rc = system(command.c_str());
  const double ms = vkbench::Seconds(started) * 1000;
  return rc == 0 ? ms : -1;
}

}  // namespace pdf_contents_bench

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "--extract") == 0) return pdf_contents_bench::ExtractAll(argv[2]);
  const std::string file = std::string(VK_PDF_BENCH_DIR) + "/contents100.pdf";
  if (system(("/usr/bin/python3 '" + std::string(VK_PDF_CONTENTS_BENCH_SCRIPT) + "' '" + file + "' >/dev/null 2>&1")
                 .c_str()) != 0) {
    fprintf(stderr, "fixture could not be made (python3-fitz)\n");
    return 1;
  }
  const std::string self = "/proc/" + std::to_string(getpid()) + "/exe";
  char exe[4096] = {0};
  // readlink writes no terminator; the zeroed buffer and the byte held back supply it.
  if (readlink(self.c_str(), exe, sizeof exe - 1) <= 0) return 1;
  const std::string ourCommand = std::string("'") + exe + "' --extract '" + file + "'";
  const std::string fitzCommand =
      "/usr/bin/python3 '" + std::string(VK_PDF_CONTENTS_BENCH_ANCHOR) + "' '" + file + "' >/dev/null 2>&1";
  double ours = 1e9, theirs = 1e9;
  for (int round = 0; round < pdf_contents_bench::kRounds; ++round) {
    const bool oursFirst = round % 2 == 0;
    const double a = oursFirst ? pdf_contents_bench::TimeCommand(ourCommand) : 0;
    const double b = pdf_contents_bench::TimeCommand(fitzCommand);
    // The order alternates so that neither side always runs first. In round 0 ours runs into a,
    // then fitz, and c copies a; in round 1 a is an unused 0, fitz runs, then ours runs here.
    const double c = oursFirst ? a : pdf_contents_bench::TimeCommand(ourCommand);
    if (c < 0 || b < 0) {
      fprintf(stderr, "a run failed\n");
      return 1;
    }
    ours = std::min(ours, c);
    theirs = std::min(theirs, b);
  }
  const double ratio = ours / theirs;
  printf("contents of 100 pages, every list: ours %.1f ms, python3-fitz %.1f ms, ratio %.3f (goal <= 1.5)\n", ours,
         theirs, ratio);
  return ratio <= 1.5 ? 0 : 1;
}
