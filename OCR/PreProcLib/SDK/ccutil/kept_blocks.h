// Per-thread lists of freed blocks of one size, for records the engine
// makes and drops by the hundred thousand a page: a thread's next request
// takes what it freed before instead of going to the C library. A list
// holds at most kMax blocks, and its thread gives them back when it ends.
#ifndef ENGINE_KEPT_BLOCKS_H
#define ENGINE_KEPT_BLOCKS_H

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

// Under AddressSanitizer every block goes to the C library, so that a use
// after free is still caught.
#if defined(__SANITIZE_ADDRESS__)
#define ENGINE_KEEP_FREED_BLOCKS 0
#else
#define ENGINE_KEEP_FREED_BLOCKS 1
#endif

// Tag tells apart lists of the same size.
template <typename Tag, size_t kSize, uint32_t kMax>
class KeptBlocks {
  static_assert(kSize >= sizeof(void*), "a kept block holds the link");

 public:
  struct List;

  // The calling thread's list. In a shared library every thread-local
  // look-up is a call, so a loop that makes or drops many blocks finds the
  // list once and hands it to take and keep; only its own thread may use it.
  static List& mine() noexcept {
    List* l = &list_;
    asm("" : "+r"(l));  // else the compiler looks the address up again at every use
    return *l;
  }

  static void* take() noexcept { return take(list_); }
  static void* take(List& l) noexcept {
    if (ENGINE_KEEP_FREED_BLOCKS && l.head) {
      Free* f = l.head;
      l.head = f->next;
      --l.count;
      return f;
    }
    return malloc(kSize);
  }

  // block came from take().
  static void keep(void* block) noexcept { keep(list_, block); }
  static void keep(List& l, void* block) noexcept {
    if (!block) return;
    if (ENGINE_KEEP_FREED_BLOCKS && !l.closed && l.count < kMax) {
      if (!l.registered) {
        l.registered = true;
        static thread_local Owner owner;
        (void)owner;
      }
      Free* f = static_cast<Free*>(block);
      f->next = l.head;
      l.head = f;
      ++l.count;
      return;
    }
    free(block);
  }

 private:
  struct Free {
    Free* next;
  };

 public:
  struct List {
    Free* head;
    uint32_t count;
    bool registered;
    bool closed;  // the thread is ending: frees go straight to the C library
  };

 private:
  struct Owner {
    ~Owner() {
      List& l = list_;
      l.closed = true;
      while (Free* f = l.head) {
        l.head = f->next;
        free(f);
      }
      l.count = 0;
    }
  };
  // Trivially destructible. Not initial-exec: the library must stay
  // loadable by dlopen (a Java host), which has no static TLS to spare.
  static thread_local List list_;
};

template <typename Tag, size_t kSize, uint32_t kMax>
thread_local typename KeptBlocks<Tag, kSize, kMax>::List
    KeptBlocks<Tag, kSize, kMax>::list_ = {nullptr, 0, false, false};

#endif
