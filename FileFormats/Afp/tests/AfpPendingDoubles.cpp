// Recording stand-ins for the text drawer: the runs handed to it, in order,
// with the suppression flag they met, while a test records.
#include "AfpPendingDoubles.h"

#include <mutex>

namespace {
AfpRunLog g_runs;
// Pages load in several threads in some tests.
std::mutex g_lock;

int RecordRun(AfpDocument* d, int32_t count, const uint8_t* text, int32_t) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_runs.runs.emplace_back(reinterpret_cast<const char*>(text), count > 0 ? count : 0);
  g_runs.suppressed.push_back(d->suppressed);
  d->inlinePosition += g_runs.advance * count;
  return g_runs.result;
}

int RecordSelection(AfpDocument*, int32_t position) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_runs.fontSelections.push_back(position);
  return g_runs.selectResult;
}
}  // namespace

AfpRunLog& AfpTest_Runs() { return g_runs; }

void AfpTest_RecordRuns(bool on) {
  if (on)
    Afp_SetTextHooks(RecordRun, RecordSelection);
  else
    Afp_SetTextHooks(nullptr, nullptr);
}
