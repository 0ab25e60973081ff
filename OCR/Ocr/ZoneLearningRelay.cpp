#include "ZoneLearningRelay.h"

#include "Engine/preproc_instance.h"
#include "vkkrn_threads.h"

namespace vkocr {

ZoneLearningRelay::ZoneLearningRelay(size_t turns) : passed_(turns, false) {}

ZoneLearningRelay::~ZoneLearningRelay() { PreProcInstance::FreeAdaptedTemplates(held_); }

PREPROC_ADAPTED_STATE* ZoneLearningRelay::Await(int32_t turn) {
  std::unique_lock<std::mutex> hold(mutex_);
  if (turn < 0 || static_cast<size_t>(turn) >= passed_.size() || passed_[static_cast<size_t>(turn)]) return nullptr;
  if (next_ < static_cast<size_t>(turn)) {
    // A pool thread that waits steps aside, so the zone it waits for can
    // still spread its rows over the pool.
    VKThreadPool::EnterBlockingWait();
    changed_.wait(hold, [&] { return next_ >= static_cast<size_t>(turn); });
    VKThreadPool::LeaveBlockingWait();
  }
  PREPROC_ADAPTED_STATE* state = held_;
  held_ = nullptr;
  return state;
}

void ZoneLearningRelay::Pass(int32_t turn, PREPROC_ADAPTED_STATE* state) {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    // Only the turn that awaited can hand a state on; any other is freed.
    if (turn >= 0 && static_cast<size_t>(turn) == next_ && !passed_[next_]) {
      PreProcInstance::FreeAdaptedTemplates(held_);
      held_ = state;
      state = nullptr;
    }
    PassLocked(turn);
  }
  PreProcInstance::FreeAdaptedTemplates(state);
  changed_.notify_all();
}

void ZoneLearningRelay::Skip(int32_t turn) {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    PassLocked(turn);
  }
  changed_.notify_all();
}

void ZoneLearningRelay::PassLocked(int32_t turn) {
  if (turn < 0 || static_cast<size_t>(turn) >= passed_.size()) return;
  passed_[static_cast<size_t>(turn)] = true;
  while (next_ < passed_.size() && passed_[next_]) ++next_;
}

}  // namespace vkocr
