// Nesting of closed outlines into a tree by containment, shared by the
// chain-coded and the polygonal blobs. OUTLINE_T has operator< ("lies
// inside") and a children list of the same list type.
#ifndef ENGINE_OUTLINE_NESTING_H
#define ENGINE_OUTLINE_NESTING_H

#include "ccutil/link_lists.h"

// Places n into list: it swallows every outline of the list that lies inside
// it (taking the place of the first), goes into the children of one it lies
// inside, or is appended.
template <typename OUTLINE_T, typename LIST_T>
void insert_nested_outline(OUTLINE_T* n, LIST_T* list) {
  for (;;) {
    if (list->is_empty()) {
      list->append_element(n);
      return;
    }
    int32_t count = list->length();
    SLINK* prev = list->last;
    SLINK* p = prev->next;
    bool descended = false;
    for (int32_t i = 0; i < count; ++i) {
      SLINK* next = p->next;
      OUTLINE_T* o = static_cast<OUTLINE_T*>(p);
      if (*o < *n) {
        if (p == prev) {
          n->next = n;
          list->last = n;
        } else {
          prev->next = n;
          n->next = next;
          if (list->last == p) list->last = n;
        }
        o->next = nullptr;
        n->children.append_element(o);
        SLINK* q_prev = n;
        SLINK* q = next;
        for (int32_t j = i + 1; j < count; ++j) {
          SLINK* q_next = q->next;
          if (*static_cast<OUTLINE_T*>(q) < *n) {
            q_prev->next = q_next;
            if (list->last == q) list->last = q_prev;
            q->next = nullptr;
            n->children.append_element(q);
          } else {
            q_prev = q;
          }
          q = q_next;
        }
        return;
      }
      if (*n < *o) {
        list = &o->children;  // same rule one level down, without recursion
        descended = true;
        break;
      }
      prev = p;
      p = next;
    }
    if (!descended) {
      list->append_element(n);
      return;
    }
  }
}

#endif
