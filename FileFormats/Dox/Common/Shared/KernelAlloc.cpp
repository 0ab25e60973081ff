/*
 * Pairs each kernel block with an entry in the resource tracker. Buffers register themselves under
 * the array kind; objects only get their memory here, and KernelNew and KernelDelete add and
 * remove the entry.
 */
#include "KernelAlloc.h"

#include "vkkrn_memory.h"

bool KernelBuffer::Allocate(size_t bytes) {
  Release();
  // A request for 0 bytes still takes one, so success always means a non-null pointer while size()
  // reports 0.
  void* block = V_LocalAlloc(bytes ? bytes : 1, 1, VK_SRC);
  if (!block) return false;
  V_ResourceAdd(kKernelResourceArray, block, VK_SRC);
  data_ = static_cast<uint8_t*>(block);
  size_ = bytes;
  return true;
}

void KernelBuffer::Release() {
  if (!data_) return;
  // Unregistered before the free, so the tracker never lists a released block.
  V_ResourceRemove(kKernelResourceArray, data_, VK_SRC);
  V_LocalFree(data_, VK_SRC);
  data_ = nullptr;
  size_ = 0;
}

void* KernelObject::operator new(size_t bytes, const std::nothrow_t&) noexcept {
  return V_LocalAlloc(bytes ? bytes : 1, 1, VK_SRC);
}

void KernelObject::operator delete(void* block) noexcept {
  if (block) V_LocalFree(block, VK_SRC);
}

void KernelObject::operator delete(void* block, const std::nothrow_t&) noexcept {
  if (block) V_LocalFree(block, VK_SRC);
}

void KernelTrackObject(void* object) { V_ResourceAdd(kKernelResourceObject, object, VK_SRC); }

void KernelUntrackObject(void* object) { V_ResourceRemove(kKernelResourceObject, object, VK_SRC); }
