#include "Interrupts.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

namespace vkdoc {

struct WatchedFile {
  char path[4096];
  std::atomic<bool> live{true};
  WatchedFile* next = nullptr;
};

namespace {

volatile sig_atomic_t g_stopSignal = 0;
// Entries are only added, never freed while the process runs, so the
// handler can walk the list at any moment.
std::atomic<WatchedFile*> g_watched{nullptr};

void OnStopSignal(int signal) {
  if (g_stopSignal == 0) {
    g_stopSignal = signal;
    return;
  }
  for (WatchedFile* f = g_watched.load(); f; f = f->next)
    if (f->live.load()) unlink(f->path);
  _exit(128 + g_stopSignal);
}

}  // namespace

void InstallStopHandlers() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a read or open waiting on input returns EINTR.
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int StopSignal() { return g_stopSignal; }

WatchedFile* WatchFile(const char* path) {
  auto* f = new WatchedFile;
  std::strncpy(f->path, path, sizeof f->path - 1);
  f->path[sizeof f->path - 1] = 0;
  WatchedFile* head = g_watched.load();
  do f->next = head;
  while (!g_watched.compare_exchange_weak(head, f));
  return f;
}

void UnwatchFile(WatchedFile* file) {
  if (file) file->live.store(false);
}

}  // namespace vkdoc
