// A command run in a child process, as the benchmarks that race an outside
// tool run both sides: its output, whether it exited 0, its peak memory.
#ifndef VK_BENCH_CHILD_H
#define VK_BENCH_CHILD_H

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchTiming.h"

extern char** environ;

namespace vkbench {

struct ChildResult {
  bool ok = false;
  std::string output;  // standard output and error together
  long peakKb = 0;
};

// argv run directly (no shell), its output thrown away; false when it
// cannot start or exits other than 0.
inline bool RunArgv(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline ChildResult RunChild(const std::string& command) {
  ChildResult result;
  int fds[2];
  if (pipe(fds) != 0) return result;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    close(fds[0]);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  char chunk[4096];
  for (ssize_t got; (got = read(fds[0], chunk, sizeof chunk)) > 0;) result.output.append(chunk, static_cast<size_t>(got));
  close(fds[0]);
  int wstatus = 0;
  struct rusage usage {};
  if (pid > 0 && wait4(pid, &wstatus, 0, &usage) == pid) {
    result.ok = WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0;
    result.peakKb = usage.ru_maxrss;
  }
  return result;
}

// The lower peak memory and the best wall time of `rounds` runs of a
// command, the folder `out` emptied before each; ok false when a run fails.
struct BestRun {
  long peakKb = 0;
  double seconds = 1e30;
  bool ok = true;
};

inline BestRun BestOfRuns(const std::string& out, const std::string& command, int rounds) {
  BestRun r;
  for (int round = 0; round < rounds && r.ok; ++round) {
    if (std::system(("rm -rf '" + out + "' && mkdir -p '" + out + "'").c_str()) != 0) r.ok = false;
    const auto started = Clock::now();
    const ChildResult child = RunChild(command);
    const double seconds = Seconds(started);
    if (!child.ok) r.ok = false;
    r.peakKb = round == 0 ? child.peakKb : std::min(r.peakKb, child.peakKb);
    r.seconds = std::min(r.seconds, seconds);
  }
  return r;
}

// The first line of output that reads as exactly "milliseconds count"
// (tools may warn on the same stream); false when there is none.
inline bool FiguresLine(const std::string& output, double* ms, int* count) {
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    char rest = 0;
    if (sscanf(line.c_str(), "%lf %d %c", ms, count, &rest) == 2) return true;
    start = end + 1;
  }
  return false;
}

// A child that prints "milliseconds count" as it times itself: ms is -1
// when it fails or prints no such line.
struct TimedChild {
  double ms = -1;
  int count = 0;
};

inline TimedChild RunTimedChild(const std::string& command) {
  TimedChild run;
  const ChildResult child = RunChild(command);
  if (!child.ok || !FiguresLine(child.output, &run.ms, &run.count)) run.ms = -1;
  return run;
}

// Wall milliseconds of a shell command, or -1 when it fails.
inline double CommandMilliseconds(const std::string& command) {
  const auto started = Clock::now();
  const int rc = std::system(command.c_str());
  const double ms = Seconds(started) * 1000;
  return rc == 0 ? ms : -1;
}

// This program's own path, for running itself as the timed child; empty when
// /proc cannot tell.
inline std::string SelfExecutable() {
  char exe[4096] = {0};
  if (readlink(("/proc/" + std::to_string(getpid()) + "/exe").c_str(), exe, sizeof exe - 1) <= 0) return {};
  return exe;
}

// The best of several rounds of two self-timing children run side by side
// (ours first in each round): false when a run fails. Counts are the last
// round's.
struct SideBySide {
  double ours = 1e9, theirs = 1e9;
  int ours_count = 0, theirs_count = 0;
};
inline bool RunSideBySide(const std::string& ours, const std::string& theirs, int rounds, SideBySide* best) {
  for (int round = 0; round < rounds; ++round) {
    const TimedChild a = RunTimedChild(ours);
    const TimedChild b = RunTimedChild(theirs);
    if (a.ms < 0 || b.ms < 0) return false;
    best->ours = std::min(best->ours, a.ms);
    best->theirs = std::min(best->theirs, b.ms);
    best->ours_count = a.count;
    best->theirs_count = b.count;
  }
  return true;
}

}  // namespace vkbench

#endif
