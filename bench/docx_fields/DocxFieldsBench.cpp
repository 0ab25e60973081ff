// A generated document of 5,000 numbered paragraphs in three levels, 200
// tables of 10 x 5 cells and 2,000 fields (our fixture script) through the
// document-core road, per document, against LibreOffice converting 20
// copies to text in one call, less its start-up, per document. Goal: ours
// at most a tenth of LibreOffice's. Exits 1 when the goal is missed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchTiming.h"
#include "OfficePdfAnchor.h"
#include "vkfil.h"
#include "vkkrn.h"

namespace docx_fields_bench {

constexpr int kFieldCopies = 20;
constexpr double kFieldGoal = 0.1;

bool FieldsToDocCore(const std::string& path) {
  VkFileHostDocument* document = nullptr;
  if (V_FileHostOpenA(path.c_str(), nullptr, nullptr, &document) != 1) return false;
  const std::string json = path + ".json";
  DocCoreOutputRecord output = {};
  output.uStructSize = sizeof output;
  output.OutputFile = json.c_str();
  const bool ok = V_FileHostLoadDocCore(document, &output) == 1;
  V_FileHostClose(document);
  std::remove(json.c_str());
  return ok;
}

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
  const double ours = vkbench::Best(3, [&] {
                        for (int i = 0; i < kFieldCopies; ++i)
                          ok = FieldsToDocCore(dir + "/copy" + std::to_string(i) + ".docx") && ok;
                      }) /
                      kFieldCopies;
  vkbench::RunShell("rm -rf " + dir);
  if (!ok) {
    std::fprintf(stderr, "docx_fields: a package did not convert\n");
    return 1;
  }
  const double ratio = theirs > 0 ? ours / theirs : 0;
  std::printf("docx_fields: ours %.4f s per document, LibreOffice %.4f s, ratio %.3f (goal %.2f)\n", ours, theirs,
              ratio, kFieldGoal);
  return theirs > 0 && ratio <= kFieldGoal ? 0 : 1;
}
