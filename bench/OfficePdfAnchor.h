// The anchor of the Office page benchmarks: LibreOffice headless converting
// copies of one file to PDF in a single call, so that its start-up is spread
// over them; the profile is made by a first, untimed run.
#ifndef VK_BENCH_OFFICE_PDF_ANCHOR_H
#define VK_BENCH_OFFICE_PDF_ANCHOR_H

#include <cstdlib>
#include <string>

#include "BenchTiming.h"

namespace vkbench {

// Seconds of the timed conversion of `copies` copies of path (extension
// given, with its dot) in dir, or a negative value when soffice fails.
inline double SofficePdfSeconds(const std::string& dir, const std::string& path, const std::string& extension,
                                int copies) {
  std::string list;
  for (int i = 0; i < copies; ++i) {
    const std::string copy = dir + "/copy" + std::to_string(i) + extension;
    if (std::system(("cp " + path + " " + copy).c_str()) != 0) return -1;
    list += " " + copy;
  }
  const std::string convert = "soffice -env:UserInstallation=file://" + dir +
                              "/profile --headless --convert-to pdf --outdir " + dir + list + " >/dev/null 2>&1";
  (void)std::system(convert.c_str());  // makes the profile; only the timed run must succeed
  const auto started = Clock::now();
  if (std::system(convert.c_str()) != 0) return -1;
  return Seconds(started);
}

}  // namespace vkbench

#endif
