// A judging program kept running for the many questions of one test
// program (a JVM or an interpreter started once rather than per question):
// a request line on its input, reply lines up to one starting with a marker.
#ifndef VK_TESTSUPPORT_LINE_SERVER_H
#define VK_TESTSUPPORT_LINE_SERVER_H

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace vk_test_support {

class LineServer {
 public:
  // command runs through /bin/sh -c, its output and errors both answered.
  explicit LineServer(const std::string& command) {
    // A program that ended must fail the question, not end the test program.
    struct sigaction now;
    if (sigaction(SIGPIPE, nullptr, &now) == 0 && now.sa_handler == SIG_DFL) signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return;
    if (pipe2(out, O_CLOEXEC) != 0) {
      close(in[0]), close(in[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    char sh[] = "/bin/sh", dashC[] = "-c";
    std::vector<char> text(command.begin(), command.end());
    text.push_back('\0');
    char* argv[] = {sh, dashC, text.data(), nullptr};
    const int spawned = posix_spawn(&pid_, "/bin/sh", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    if (spawned != 0) {
      close(in[1]), close(out[0]);
      pid_ = -1;
      return;
    }
    to_ = fdopen(in[1], "w");
    from_ = fdopen(out[0], "r");
  }
  ~LineServer() {
    if (to_) std::fclose(to_);  // the end of its input ends the program
    if (from_) std::fclose(from_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  LineServer(const LineServer&) = delete;
  LineServer& operator=(const LineServer&) = delete;

  bool running() const { return to_ && from_; }

  // Sends request (one line) and reads the reply up to the line starting
  // with marker, whose rest goes to *tail. False when the program ended first.
  bool Ask(const std::string& request, const std::string& marker, std::string* reply, std::string* tail) {
    reply->clear();
    tail->clear();
    if (!running()) return false;
    std::fprintf(to_, "%s\n", request.c_str());
    std::fflush(to_);
    std::string line;
    char chunk[4096];
    while (std::fgets(chunk, sizeof chunk, from_)) {
      line += chunk;
      if (line.back() != '\n') continue;  // a longer line goes on
      if (line.compare(0, marker.size(), marker) == 0) {
        *tail = line.substr(marker.size(), line.size() - marker.size() - 1);
        return true;
      }
      *reply += line;
      line.clear();
    }
    *reply += line;
    return false;
  }

 private:
  pid_t pid_ = -1;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
};

}  // namespace vk_test_support

#endif
