// Band stages: work items spread over threads the kernel keeps for them.
#pragma once

#include <stddef.h>

#include <exception>
#include <vector>

#include "vkexport.h"
#include "vkstatus.h"

/* Piece entry of a band stage: gets the context and the piece's number. */
typedef void (*VK_PIECE_ITEM)(void* context, size_t piece);

class VK_EXPORT VKBandPool {
 public:
  /* entry(context, 0) .. entry(context, count - 1), each exactly once, taken
   * in turn by the calling thread and by kept threads that are free; returns
   * once all have ended. Alone on the calling thread where no thread can be
   * had (one core, a forked child, exit under way). Pieces may start stages
   * of their own. VK_SUCCESS; VK_ERR_EXCEPTION when a piece threw (the
   * others still ran); VK_ERR_INVALID_PARAMETER for a null entry. */
  static int Run(size_t count, VK_PIECE_ITEM entry, void* context);
  /* Threads kept so far. */
  static int GetThreadCount();
};

namespace vk {

// work(0) .. work(count - 1), each once, taken in turn by the calling thread
// and by free band threads (all here when none is free); the first failure,
// by index, is rethrown once all have ended. The work of one index must not
// wait for another's.
template <typename Work>
void OnWorkThreads(size_t count, Work work) {
  if (count <= 1) {
    if (count) work(0);
    return;
  }
  std::vector<std::exception_ptr> failed(count);
  struct Call {
    Work* work;
    std::exception_ptr* failed;
  } call{&work, failed.data()};
  VKBandPool::Run(
      count,
      [](void* context, size_t i) {
        Call* c = static_cast<Call*>(context);
        try {
          (*c->work)(i);
        } catch (...) {
          c->failed[i] = std::current_exception();
        }
      },
      &call);
  for (const std::exception_ptr& e : failed)
    if (e) std::rethrow_exception(e);
}

}  // namespace vk
