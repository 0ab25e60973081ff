// The anchor of the Office page benchmarks: LibreOffice headless converting
// copies of one file to PDF in a single call, so that its start-up is spread
// over them; the profile is made by a first, untimed run.
#ifndef VK_BENCH_OFFICE_PDF_ANCHOR_H
#define VK_BENCH_OFFICE_PDF_ANCHOR_H

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchTiming.h"

namespace vkbench {

// Exit status of a shell command; -1 when it did not exit normally.
inline int RunShell(const std::string& command) {
  const int rc = std::system(command.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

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

// Seconds per document of LibreOffice converting to `format` (pdf, txt)
// `copies` copies of path (written to dir as copy<i><extension>) in one call,
// less a call converting one copy (its start-up); each the best of three
// calls, after untimed ones that make the profile.
inline double SofficePerDocumentSeconds(const std::string& dir, const std::string& path, const std::string& extension,
                                        int copies, const std::string& format = "pdf") {
  std::string all;
  for (int i = 0; i < copies; ++i) {
    const std::string copy = dir + "/copy" + std::to_string(i) + extension;
    RunShell("cp " + path + " " + copy);
    all += " " + copy;
  }
  auto convert = [&](const std::string& inputs) {
    const std::string command = "cd " + dir + " && soffice -env:UserInstallation=file://" + dir +
                                "/profile --headless --convert-to " + format + " --outdir " + dir + "/" + format +
                                inputs + " >/dev/null 2>&1";
    return Best(3, [&] { RunShell(command); });
  };
  convert(" " + path);  // makes the profile
  const double one = convert(" " + dir + "/copy0" + extension);
  const double many = convert(all);
  return (many - one) / (copies - 1);
}

// Seconds per document of LibreOffice converting to PDF `copies` copies of
// path less one copy (its start-up), each call in its own folder under dir
// (one, many); negative when a call fails.
inline double SofficePdfStartupLessSeconds(const std::string& dir, const std::string& path,
                                           const std::string& extension, int copies) {
  RunShell("mkdir -p " + dir + "/one " + dir + "/many");
  const double one = SofficePdfSeconds(dir + "/one", path, extension, 1);
  const double many = SofficePdfSeconds(dir + "/many", path, extension, copies);
  return one >= 0 && many >= 0 ? (many - one) / (copies - 1) : -1;
}

// The best of three passes of step over the copies SofficePerDocumentSeconds
// wrote (dir/copy<i><extension>), per copy; *ok turns false when step fails
// for a copy.
template <typename Step>
double BestPerCopy(const std::string& dir, const std::string& extension, int copies, bool* ok, Step step) {
  return Best(3, [&] {
           for (int i = 0; i < copies; ++i) *ok = step(dir + "/copy" + std::to_string(i) + extension) && *ok;
         }) /
         copies;
}

// Prints "name: ours ... (goal ...)" per document; the exit status: 0 when
// the anchor ran and ours is at most goal times its time.
inline int ReportPerDocument(const char* name, double ours, double theirs, double goal) {
  const double ratio = theirs > 0 ? ours / theirs : 0;
  std::printf("%s: ours %.4f s per document, LibreOffice %.4f s, ratio %.3f (goal %.2f)\n", name, ours, theirs, ratio,
              goal);
  return theirs > 0 && ratio <= goal ? 0 : 1;
}

}  // namespace vkbench

#endif
