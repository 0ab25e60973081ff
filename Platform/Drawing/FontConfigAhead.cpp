// The font configuration read on a thread of its own while a plug-in and
// its libraries load: reading fontconfig's XML files and font caches is a
// good part of opening a small office file, and needs nothing from the file.
// The thread makes exactly what the first font request would make
// (FcInitLoadConfigAndFonts); that request then takes it.
#include "FontConfigAhead.h"

#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace vkdrw {

namespace {

struct ReadAhead {
  std::mutex lock;
  std::condition_variable ready;
  bool started = false;
  bool done = false;
  bool taken = false;
  FcConfig* config = nullptr;
  std::thread* thread = nullptr;
  pid_t pid = 0;  // the process that started it: a forked child has no thread
};

// Never destroyed: the thread and the exit handler may outlive static
// destructors.
ReadAhead& State() {
  static ReadAhead* state = new ReadAhead;
  return *state;
}

// The thread ends before the process does, and a configuration nobody took
// is released.
void JoinAtExit() {
  ReadAhead& s = State();
  std::thread* t = nullptr;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.pid != getpid()) return;
    t = s.thread;
    s.thread = nullptr;
  }
  if (t) {
    t->join();
    delete t;
  }
  std::lock_guard<std::mutex> hold(s.lock);
  if (s.config) FcConfigDestroy(s.config);
  s.config = nullptr;
}

}  // namespace

void StartFontConfigReadAhead() {
  ReadAhead& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  if (s.started || s.taken) return;
  if (std::atexit(JoinAtExit) != 0) return;
  try {
    s.thread = new std::thread([&s] {
      FcConfig* config = FcInitLoadConfigAndFonts();
      std::lock_guard<std::mutex> done(s.lock);
      s.config = config;
      s.done = true;
      s.ready.notify_all();
    });
  } catch (...) {  // no thread: the first request reads it
    return;
  }
  s.pid = getpid();
  s.started = true;
}

FcConfig* TakeFontConfigReadAhead() {
  ReadAhead& s = State();
  std::unique_lock<std::mutex> hold(s.lock);
  if (s.taken) return nullptr;
  s.taken = true;
  if (!s.started || s.pid != getpid()) return nullptr;
  s.ready.wait(hold, [&s] { return s.done; });
  FcConfig* config = s.config;
  s.config = nullptr;
  return config;
}

}  // namespace vkdrw
