// Work items spread over threads of their own, as many as can be had.
#pragma once

#include <cstddef>
#include <exception>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace vk {

// work(0) .. work(count - 1): work(0) on the calling thread and the others
// on threads of their own where they can be had (else here, after it); the
// first failure is rethrown once all have ended.
template <typename Work>
void OnWorkThreads(size_t count, Work work) {
  if (count <= 1) {
    if (count) work(0);
    return;
  }
  std::vector<std::exception_ptr> failed(count);
  auto guarded = [&](size_t i) {
    try {
      work(i);
    } catch (...) {
      failed[i] = std::current_exception();
    }
  };
  std::vector<std::thread> helpers;
  size_t next = 1;
  try {
    // Reserved first: growing the vector must not throw with threads running.
    if (count > 1) helpers.reserve(count - 1);
    for (; next < count; ++next) helpers.emplace_back(guarded, next);
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  guarded(0);
  for (std::thread& t : helpers) t.join();
  for (size_t i = next; i < count; ++i) guarded(i);
  for (const std::exception_ptr& e : failed)
    if (e) std::rethrow_exception(e);
}

}  // namespace vk
