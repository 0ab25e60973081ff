// Recording doubles of the text drawer: the runs handed to it, in order,
// with the suppression flag they met.
#include "AfpPendingDoubles.h"

#include <mutex>

#include "PendingAfpText.h"

namespace {
AfpRunLog g_runs;
// Pages load in several threads in some tests.
std::mutex g_lock;
}

AfpRunLog& AfpTest_Runs() { return g_runs; }

__attribute__((weak)) int DrawTextRun(AfpDocument* d, int32_t count, const uint8_t* text, int32_t) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_runs.runs.emplace_back(reinterpret_cast<const char*>(text), count > 0 ? count : 0);
  g_runs.suppressed.push_back(d->suppressed);
  return g_runs.result;
}

__attribute__((weak)) int DrawBufferedRun(AfpDocument* d, int32_t count, const uint8_t* buffer, int32_t length) {
  {
    std::lock_guard<std::mutex> hold(g_lock);
    ++g_runs.buffered;
  }
  if (count <= 0) return 1;
  return DrawTextRun(d, count, buffer, length);
}

__attribute__((weak)) int SelectLocalFont(AfpDocument*, int32_t position) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_runs.fontSelections.push_back(position);
  return g_runs.selectResult;
}
