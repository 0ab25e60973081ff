// ocrad's and gocr's character error rates on a folder of OCR test pages, as
// the test-page tool's floor command gives them (VK_PYTHON and VK_OCRTRUTH
// name the interpreter and the tool).
#ifndef VK_BENCH_OCRTRUTH_ANCHORS_H
#define VK_BENCH_OCRTRUTH_ANCHORS_H

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <string>

// A shell command's exit status, or -1 when it did not exit.
inline int Run(const std::string& command) {
  int status = system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool Anchors(const std::string& dir, double* ocrad, double* gocr) {
  std::string out = dir + "/floor.txt";
  std::string command = std::string(VK_PYTHON) + " " + VK_OCRTRUTH + " floor " + dir + " --json | " + VK_PYTHON +
                        " -c 'import json,sys; d=json.load(sys.stdin); print(d[\"ocrad\"][\"cer\"], d[\"gocr\"][\"cer\"])' > " +
                        out;
  if (Run(command) != 0) return false;
  FILE* f = fopen(out.c_str(), "r");
  if (!f) return false;
  bool ok = fscanf(f, "%lf %lf", ocrad, gocr) == 2;
  fclose(f);
  return ok;
}

#endif
