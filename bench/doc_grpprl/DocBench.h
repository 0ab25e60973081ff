// What the DOC benches share: the clock, antiword's run over the same
// document (the anchor), and the bench document made by make_bench_doc.py.
#ifndef VK_BENCH_DOC_BENCH_H
#define VK_BENCH_DOC_BENCH_H

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace doc_bench {

inline double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Seconds antiword takes to extract the document's text, or -1.
inline double Antiword(const std::string& doc) {
  const double start = Now();
  if (std::system(("antiword '" + doc + "' >/dev/null 2>&1").c_str()) != 0) return -1;
  return Now() - start;
}

// A new folder holding the script's bench.doc (and what it writes beside
// it), made with the given extra arguments; "" when it cannot be made.
inline std::string MakeBenchFolder(const char* script, const std::string& arguments) {
  const char* python = std::getenv("VK_PYTHON");
  const std::string py = python ? python : "/usr/bin/python3";
  char dir[] = "/tmp/vk-bench-doc-XXXXXX";
  if (!mkdtemp(dir)) return "";
  if (std::system((py + " " + script + " " + dir + arguments).c_str()) != 0) return "";
  return dir;
}

}  // namespace doc_bench

#endif
