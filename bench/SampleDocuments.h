// The one-page documents of scripts/fixtures/make_sample_documents.py (a
// PDF, DOCX, XLSX, XLS and XLSB by independent writers) in a new temporary
// folder, for benches that time conversions of each kind.
#ifndef VK_BENCH_SAMPLE_DOCUMENTS_H
#define VK_BENCH_SAMPLE_DOCUMENTS_H

#include <stdlib.h>

#include <cstdio>
#include <string>

namespace vkbench {

// The folder holding sample.pdf, sample.docx, ...; "" when they cannot be
// written. scriptsDir: the checkout's scripts/fixtures.
inline std::string MakeSampleDocuments(const std::string& scriptsDir) {
  char folder[] = "/tmp/bench-samples-XXXXXX";
  if (!mkdtemp(folder)) return "";
  const std::string command = "/usr/bin/python3 " + scriptsDir + "/make_sample_documents.py " + folder;
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "cannot write the sample documents (%s)\n", command.c_str());
    return "";
  }
  return folder;
}

}  // namespace vkbench

#endif
