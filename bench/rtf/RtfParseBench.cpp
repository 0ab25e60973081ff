// Parsing through fltInfo (the whole parse, information of page 1) against
// unrtf --text of the same file, each in a child process so that peak
// memory is its own. Goals: at most 1.5x unrtf's time on each input, peak
// memory at most 10x the file size.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BenchChild.h"
#include "BenchTiming.h"
#include "vkfil.h"
#include "vkkrn_io.h"

extern "C" {
// Runs in two roles: called with --parse and a path it parses that one file, and otherwise it
// makes the inputs and starts itself again in that role. For each input it alternates its own
// child with one running unrtf, over three rounds. Both are timed from outside, so process
// start-up counts on both sides. The results of the two inputs are joined into one exit status.
int fltInfo(FilterInfoRecord* record);
int fltFreeData(void* block, int32_t flag);
}

namespace {
// The file is opened before the clock starts and the block is freed after it stops, so the printed
// time covers fltInfo alone. That figure is not the one main puts in the ratio; main shows this
// output only when a run fails.
int ParseOnce(const char* path) {
  FilterFileInfo info{};
  info.uStructSize = VK_FILEINFO_SIZE;
  FilterLoadOptions options{};
  options.uStructSize = VK_LOADOPTIONS_SIZE;
  options.PageNumber = 1;
  FilterDataSlot slot{};
  FilterInfoRecord record{};
  record.FileName = path;
  const VKRHANDLE file = V_RedirectedOpenA(path, 0, 256);
  record.File = file;
  record.FileInfo = &info;
  record.Slot = &slot;
  record.Options = &options;
  record.Settings.uStructSize = VK_RENDERSETTINGS_SIZE;
  const auto started = vkbench::Clock::now();
  const int status = fltInfo(&record);
  const double ms = vkbench::Seconds(started) * 1000;
  // The block is released whenever the slot holds one, even if the status is not 1, and the file
  // is closed before the status is looked at.
  if (slot.Block) fltFreeData(slot.Block, 0);
  V_RedirectedClose(file);
  if (status != 1) return 1;
  std::printf("%.3f 1\n", ms);
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  // Must come before the directory is made: the child works on the parent's file and leaves no
  // directory of its own.
  if (argc == 3 && std::strcmp(argv[1], "--parse") == 0) return ParseOnce(argv[2]);
  char dir[] = "/tmp/rtf_parse_bench_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string script = std::string(VK_SOURCE_ROOT) + "/bench/rtf/make_bench_rtf.py";
  if (std::system(("/usr/bin/python3 " + script + " " + dir + " 20").c_str()) != 0) {
    std::printf("inputs not made\n");
    return 1;
  }
  bool met = true;
  for (const char* name : {"lo.rtf", "unicode.rtf"}) {
    const std::string path = std::string(dir) + "/" + name;
    struct stat st {};
    stat(path.c_str(), &st);
    double ours = 1e9, anchor = 1e9;
    long peak = 0;
    for (int round = 0; round < 3; ++round) {
      const auto started = vkbench::Clock::now();
      const vkbench::ChildResult run = vkbench::RunChild(std::string(argv[0]) + " --parse " + path);
      const double oursMs = vkbench::Seconds(started) * 1000;
      const auto anchorStarted = vkbench::Clock::now();
      const vkbench::ChildResult unrtf = vkbench::RunChild("unrtf --text " + path + " > /dev/null");
      const double anchorMs = vkbench::Seconds(anchorStarted) * 1000;
      if (!run.ok || !unrtf.ok) {
        std::printf("%s: a run failed\n%s", name, run.output.c_str());
        return 1;
      }
      // The times keep the fastest round, which is least disturbed by other load, while the memory
      // keeps the highest peak, so one heavy round is enough to miss the goal.
      ours = std::min(ours, oursMs);
      anchor = std::min(anchor, anchorMs);
      peak = std::max(peak, run.peakKb);
    }
    const double ratio = ours / anchor;
    // The peak is in KB and is that of the whole process: 153,600 KB for a 20 MB file gives 7.5.
    const double memory = peak * 1024.0 / static_cast<double>(st.st_size);
    std::printf("%s (%.1f MB): ours %.0f ms, unrtf --text %.0f ms, %.2fx (goal 1.5x); peak %.1f MB, %.1fx the file "
                "(goal 10x)\n",
                name, st.st_size / 1048576.0, ours, anchor, ratio, peak / 1024.0, memory);
    // A miss is remembered but does not end the loop, so figures for both inputs are printed.
    met = met && ratio <= 1.5 && memory <= 10;
  }
  std::system(("rm -rf " + std::string(dir)).c_str());
  return met ? 0 : 1;
}
