// What the OCR benchmarks share besides timing: running the test-page tool
// and reading how busy the machine was while they timed.
#ifndef VK_BENCH_OCR_BENCHTOOLS_H
#define VK_BENCH_OCR_BENCHTOOLS_H

#include <stdio.h>

#include <string>

namespace vkbench {

// Runs a command through the shell: its standard output, and in code the
// status pclose gives (0 for a clean exit, -1 when it could not start).
inline std::string RunCommand(const std::string& command, int* code) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    *code = -1;
    return out;
  }
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
  *code = pclose(pipe);
  return out;
}

// The one-minute load average, -1 where it cannot be read: a threads goal
// missed on a busy machine says so.
inline double LoadAverage() {
  double load = -1;
  if (FILE* file = fopen("/proc/loadavg", "r")) {
    if (fscanf(file, "%lf", &load) != 1) load = -1;
    fclose(file);
  }
  return load;
}

}  // namespace vkbench

#endif
