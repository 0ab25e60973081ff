// Circular lists of engine records: SLINK_LIST (elements carry a next link),
// DLINK_LIST (prev and next) and PTR_LIST (cells pointing at records), with
// one iterator design whose behaviour at a removed element every loop that
// deletes or inserts while walking relies on.
#ifndef ENGINE_LINK_LISTS_H
#define ENGINE_LINK_LISTS_H

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cutil/engine_qsort.h"

struct SLINK {
  SLINK* next = nullptr;
};
struct DLINK {
  DLINK* prev = nullptr;
  DLINK* next = nullptr;
};

namespace link_detail {
inline void set_back(SLINK*, SLINK*) {}
inline void set_back(DLINK* element, DLINK* prev) { element->prev = prev; }
}  // namespace link_detail

template <typename LINK>
class LINK_ITERATOR;

// A list is one pointer, to its last element; the last links to the first.
template <typename LINK>
class LINK_LIST {
 public:
  typedef void (*DESTROYER)(LINK*);
  typedef LINK* (*COPIER)(const LINK*);
  typedef int (*STATUS_COPIER)(const LINK*, LINK** out);
  typedef int (*COMPARATOR)(const void* a, const void* b);  // pointers to element pointers
  typedef int (*WRITER)(FILE*, const LINK*);
  typedef int (*READER)(FILE*, LINK** out);

  LINK_LIST() = default;
  LINK_LIST(const LINK_LIST&) = delete;  // lists are never assigned: copy with deep_copy
  LINK_LIST& operator=(const LINK_LIST&) = delete;

  bool is_empty() const { return last == nullptr; }
  int32_t length() const {
    if (!last) return 0;
    int32_t n = 0;
    LINK* p = last;
    do {
      ++n;
      p = p->next;
    } while (p != last);
    return n;
  }
  LINK* first() const { return last ? last->next : nullptr; }

  void internal_clear(DESTROYER destroyer) {
    clear_each([destroyer](LINK* element) {
      if (destroyer) destroyer(element);
    });
  }

  // internal_clear with the destroyer inlined (drop takes each element).
  template <typename DROP>
  void clear_each(DROP drop) {
    if (!last) return;
    LINK* p = last->next;
    last->next = nullptr;  // cut the circle before any element is dropped
    last = nullptr;
    while (p) {
      LINK* next = p->next;
      drop(p);
      p = next;
    }
  }

  void append_element(LINK* element) {
    if (!last) {
      element->next = element;
      link_detail::set_back(element, element);
    } else {
      element->next = last->next;
      link_detail::set_back(element, last);
      link_detail::set_back(last->next, element);
      last->next = element;
    }
    last = element;
  }

  int deep_copy(const LINK_LIST& source, COPIER copier) {
    if (!source.last) return 1;
    LINK* p = source.last->next;
    do {
      LINK* made = copier(p);
      if (!made) return 2;
      append_element(made);
      p = p->next;
    } while (p != source.last->next);
    return 1;
  }
  int deep_copy(const LINK_LIST& source, STATUS_COPIER copier) {
    if (!source.last) return 1;
    LINK* p = source.last->next;
    do {
      LINK* made = nullptr;
      int status = copier(p, &made);
      if (status != 1) return status;
      append_element(made);
      p = p->next;
    } while (p != source.last->next);
    return 1;
  }

  int sort(COMPARATOR comparator) {
    int32_t n = length();
    if (n < 2) return 1;
    LINK** array = static_cast<LINK**>(malloc(sizeof(LINK*) * static_cast<size_t>(n)));
    if (!array) return 2;
    LINK* p = last->next;
    for (int32_t i = 0; i < n; ++i, p = p->next) array[i] = p;
    engine_qsort(array, static_cast<size_t>(n), sizeof(LINK*), comparator);
    last = nullptr;
    for (int32_t i = 0; i < n; ++i) append_element(array[i]);
    free(array);
    return 1;
  }

  void add_sorted(COMPARATOR comparator, LINK* element) {
    if (!last) {
      append_element(element);
      return;
    }
    if (comparator(&last, &element) < 0) {
      append_element(element);
      return;
    }
    LINK* before = last;
    LINK* p = last->next;
    do {
      if (comparator(&p, &element) > 0) {
        element->next = p;
        link_detail::set_back(element, before);
        link_detail::set_back(p, element);
        before->next = element;
        return;
      }
      before = p;
      p = p->next;
    } while (before != last);
    append_element(element);
  }

  // This (empty) list becomes the run cut out between the two iterators.
  void assign_to_sublist(LINK_ITERATOR<LINK>* start, LINK_ITERATOR<LINK>* end);

  // Record images: the list's slot holds its element count instead of a pointer.
  void prep_serialise(LINK_LIST* image) const {
    int64_t count = length();
    memcpy(static_cast<void*>(image), &count, sizeof count);
  }
  int internal_dump(FILE* stream, WRITER writer) const {
    if (!last) return 1;
    LINK* p = last->next;
    do {
      int status = writer(stream, p);
      if (status != 1) return status;
      p = p->next;
    } while (p != last->next);
    return 1;
  }
  // On a list read back inside an image; the stored count is never trusted
  // as a pointer, and a short file ends the read through the reader.
  int internal_de_dump(FILE* stream, READER reader) {
    int64_t count;
    memcpy(&count, static_cast<void*>(this), sizeof count);
    last = nullptr;
    if (count < 0) return -9;
    for (int64_t i = 0; i < count; ++i) {
      LINK* element = nullptr;
      int status = reader(stream, &element);
      if (status != 1) return status;
      append_element(element);
    }
    return 1;
  }

  LINK* last = nullptr;
};
static_assert(sizeof(LINK_LIST<SLINK>) == sizeof(void*), "a list is one pointer");

template <typename LINK>
class LINK_ITERATOR {
 public:
  LINK_ITERATOR() = default;
  explicit LINK_ITERATOR(LINK_LIST<LINK>* list) { attach(list); }

  void attach(LINK_LIST<LINK>* list) {
    list_ = list;
    prev_ = list->last;
    current_ = list->last ? list->last->next : nullptr;
    next_ = current_ ? current_->next : nullptr;
    removed_was_last_ = removed_was_pass_start_ = pass_moved_ = false;
    pass_start_ = nullptr;
  }

  LINK* data() const { return current_; }
  LINK* prev() const { return prev_; }
  LINK* next_element() const { return next_; }
  LINK_LIST<LINK>* list() const { return list_; }
  bool at_last() const { return current_ ? current_ == list_->last : removed_was_last_; }
  bool empty() const { return list_->is_empty(); }

  void mark_pass_start() {
    if (current_)
      pass_start_ = current_;
    else
      removed_was_pass_start_ = true;
    pass_moved_ = false;
  }
  bool pass_done() const { return list_->is_empty() || (current_ == pass_start_ && pass_moved_); }

  LINK* forward() {
    if (list_->is_empty()) return nullptr;
    if (current_) {
      prev_ = current_;
      pass_moved_ = true;
    } else if (removed_was_pass_start_) {
      pass_start_ = next_;
      removed_was_pass_start_ = false;
    }
    current_ = next_;
    next_ = current_->next;
    return current_;
  }

  LINK* step_back();  // DLINK only

  LINK* data_relative(int8_t offset) const {
    if (list_->is_empty()) return nullptr;
    if (offset == -1) return prev_;
    LINK* p = current_ ? current_ : prev_;
    if (offset < -1) return relative_back(p, offset);
    for (int8_t i = 0; i < offset; ++i) p = p->next;
    return p;
  }

  LINK* move_to_last() {
    if (list_->is_empty()) return nullptr;
    while (current_ != list_->last) forward();
    return current_;
  }

  LINK* extract() {
    LINK* element = current_;
    if (!element) return nullptr;
    if (prev_ == element) {  // the only element
      list_->last = nullptr;
      prev_ = next_ = nullptr;
      removed_was_last_ = true;
    } else {
      prev_->next = next_;
      link_detail::set_back(next_, prev_);
      removed_was_last_ = element == list_->last;
      if (removed_was_last_) list_->last = prev_;
    }
    removed_was_pass_start_ = element == pass_start_;
    element->next = nullptr;
    link_detail::set_back(element, static_cast<LINK*>(nullptr));
    current_ = nullptr;
    return element;
  }

  void add_after_then_move(LINK* element) {
    if (list_->is_empty()) {
      element->next = element;
      link_detail::set_back(element, element);
      list_->last = element;
      prev_ = current_ = next_ = element;
      return;
    }
    LINK* after = current_ ? current_ : prev_;
    element->next = next_;
    link_detail::set_back(element, after);
    link_detail::set_back(next_, element);
    after->next = element;
    if (current_ ? current_ == list_->last : removed_was_last_) {
      list_->last = element;
      removed_was_last_ = false;
    }
    if (!current_ && removed_was_pass_start_) {
      pass_start_ = element;
      removed_was_pass_start_ = false;
    }
    if (current_) prev_ = current_;
    current_ = element;
  }

  void append(LINK* element) {
    if (list_->is_empty()) {
      element->next = element;
      link_detail::set_back(element, element);
      list_->last = element;
      prev_ = next_ = element;
      current_ = nullptr;
      removed_was_last_ = false;
      return;
    }
    // The element always goes after the old last; what moves is the
    // iterator's view of its neighbours, so that a walk in progress meets
    // the new element exactly once.
    LINK* old_last = list_->last;
    LINK* first = old_last->next;
    element->next = first;
    link_detail::set_back(element, old_last);
    link_detail::set_back(first, element);
    old_last->next = element;
    list_->last = element;
    if (current_ == old_last) {
      if (prev_ == old_last) prev_ = element;  // one element: it is now its own neighbour's neighbour
      next_ = element;
    } else if (!current_ && prev_ == old_last) {
      if (removed_was_last_) {  // the walk stood at the end: it goes on into the new element
        next_ = element;
        removed_was_last_ = false;
      } else {
        prev_ = element;
      }
    } else if (current_ == first) {
      prev_ = element;
    }
  }

  void add_list_after(LINK_LIST<LINK>* other) {
    if (other->is_empty()) return;
    LINK* other_last = other->last;
    LINK* other_first = other_last->next;
    if (list_->is_empty()) {
      list_->last = other_last;
      prev_ = other_last;
      next_ = other_first;
      current_ = nullptr;
      removed_was_last_ = true;
    } else {
      LINK* after = current_ ? current_ : prev_;
      other_last->next = next_;
      link_detail::set_back(next_, other_last);
      after->next = other_first;
      link_detail::set_back(other_first, after);
      if (current_ ? current_ == list_->last : removed_was_last_) {
        list_->last = other_last;
        removed_was_last_ = false;
      }
      next_ = other_first;
    }
    other->last = nullptr;
  }

  void swap_current(LINK_ITERATOR* other);
  LINK* extract_sublist(LINK_ITERATOR* other);

 private:
  LINK* relative_back(LINK* start, int8_t offset) const;

  LINK_LIST<LINK>* list_ = nullptr;
  LINK* prev_ = nullptr;
  LINK* current_ = nullptr;
  LINK* next_ = nullptr;
  bool removed_was_last_ = false;
  bool removed_was_pass_start_ = false;
  LINK* pass_start_ = nullptr;
  bool pass_moved_ = false;

  template <typename>
  friend class LINK_ITERATOR;
};

template <>
inline SLINK* LINK_ITERATOR<SLINK>::relative_back(SLINK* start, int8_t) const {
  return start;  // singly linked: below -1 gives the start element
}
template <>
inline DLINK* LINK_ITERATOR<DLINK>::relative_back(DLINK*, int8_t offset) const {
  DLINK* p = current_ ? current_ : next_;
  for (int8_t i = 0; i > offset; --i) p = p->prev;
  return p;
}

template <>
inline DLINK* LINK_ITERATOR<DLINK>::step_back() {
  if (list_->is_empty()) return nullptr;
  if (current_) {
    next_ = current_;
    pass_moved_ = true;
  } else if (removed_was_pass_start_) {
    pass_start_ = prev_;
    removed_was_pass_start_ = false;
  }
  current_ = prev_;
  prev_ = current_->prev;
  return current_;
}

template <typename LINK>
void LINK_ITERATOR<LINK>::swap_current(LINK_ITERATOR* other) {
  if (list_->is_empty() || other->list_->is_empty()) return;
  LINK* a = current_;
  LINK* b = other->current_;
  if (!a || !b || a == b) return;
  LINK* prev_a = prev_;
  LINK* prev_b = other->prev_;
  LINK* old_last_a = list_->last;
  LINK* old_last_b = other->list_->last;
  if (a->next == b && b->next == a) {
    // A ring of two: the order cannot change, only which one is last.
  } else if (a->next == b) {  // b right after a
    prev_a->next = b;
    a->next = b->next;
    b->next = a;
  } else if (b->next == a) {  // a right after b
    prev_b->next = a;
    b->next = a->next;
    a->next = b;
  } else {
    prev_a->next = b;
    prev_b->next = a;
    LINK* t = a->next;
    a->next = b->next;
    b->next = t;
  }
  // Restore back links around both places.
  for (LINK* p : {prev_a, prev_b, a, b}) link_detail::set_back(p->next, p);
  if (old_last_a == a) list_->last = b;
  else if (old_last_a == b) list_->last = a;
  if (other->list_ != list_) {
    if (old_last_b == b) other->list_->last = a;
    else if (old_last_b == a) other->list_->last = b;
  }
  bool start_a = pass_start_ == a, start_b = other->pass_start_ == b;
  current_ = b;
  other->current_ = a;
  if (start_a) pass_start_ = b;
  if (start_b) other->pass_start_ = a;
  // Neighbours as they now stand.
  for (LINK_ITERATOR* it : {this, other}) {
    it->next_ = it->current_->next;
    LINK* p = it->list_->last;
    while (p->next != it->current_) p = p->next;
    it->prev_ = p;
  }
}

template <typename LINK>
LINK* LINK_ITERATOR<LINK>::extract_sublist(LINK_ITERATOR* other) {
  removed_was_last_ = removed_was_pass_start_ = false;
  other->removed_was_last_ = other->removed_was_pass_start_ = false;
  if (list_->is_empty() || !current_ || !other->current_ || other->list_ != list_) return nullptr;
  // Find the end first: nothing changes unless the run is really there.
  LINK* p = current_;
  bool found = false;
  do {
    if (p == other->current_) {
      found = true;
      break;
    }
    p = p->next;
  } while (p != current_);
  if (!found) return nullptr;
  LINK* run_first = current_;
  LINK* run_last = other->current_;
  p = run_first;
  for (;;) {
    if (p == list_->last) {
      list_->last = prev_;
      removed_was_last_ = other->removed_was_last_ = true;
    }
    if (p == pass_start_) removed_was_pass_start_ = true;
    if (p == other->pass_start_) other->removed_was_pass_start_ = true;
    if (p == run_last) break;
    p = p->next;
  }
  bool whole = run_last->next == run_first;
  if (whole) {
    list_->last = nullptr;
    prev_ = current_ = next_ = nullptr;
    other->prev_ = other->current_ = other->next_ = nullptr;
  } else {
    LINK* after = other->next_;
    prev_->next = after;
    link_detail::set_back(after, prev_);
    current_ = other->current_ = nullptr;
    next_ = after;
    other->prev_ = prev_;
  }
  run_last->next = run_first;
  link_detail::set_back(run_first, run_last);
  return run_last;
}

template <typename LINK>
void LINK_LIST<LINK>::assign_to_sublist(LINK_ITERATOR<LINK>* start, LINK_ITERATOR<LINK>* end) {
  LINK* run_last = start->extract_sublist(end);
  if (run_last) last = run_last;
}

typedef LINK_LIST<SLINK> SLINK_LIST;
typedef LINK_LIST<DLINK> DLINK_LIST;
typedef LINK_ITERATOR<SLINK> SLINK_ITERATOR;
typedef LINK_ITERATOR<DLINK> DLINK_ITERATOR;

// PTR_LIST: cells (next, data) that point at records owned elsewhere.
struct PTR_CELL : SLINK {
  void* data = nullptr;
};

class PTR_LIST {
 public:
  PTR_LIST() = default;
  PTR_LIST(const PTR_LIST&) = delete;
  PTR_LIST& operator=(const PTR_LIST&) = delete;
  ~PTR_LIST() { shallow_clear(); }

  bool is_empty() const { return cells.is_empty(); }
  int32_t length() const { return cells.length(); }
  void shallow_clear();
  void internal_deep_clear(void (*destroyer)(void*));
  int append(void* data);  // 1, or 2 when the cell cannot be allocated
  int deep_copy(const PTR_LIST& source, void* (*copier)(const void*));
  int sort(int (*comparator)(const void* a, const void* b));  // pointers to data pointers
  int add_sorted(int (*comparator)(const void* a, const void* b), bool unique, void* data);
  // Record images: the count in the list's slot, then each record.
  void prep_serialise(PTR_LIST* image) const { cells.prep_serialise(&image->cells); }
  int internal_dump(FILE* stream, int (*writer)(FILE*, const void*)) const;
  int internal_de_dump(FILE* stream, int (*reader)(FILE*, void** out));

  SLINK_LIST cells;
};

class PTR_ITERATOR {
 public:
  explicit PTR_ITERATOR(PTR_LIST* list) : it_(&list->cells) {}
  void* data() const { return it_.data() ? static_cast<PTR_CELL*>(it_.data())->data : nullptr; }
  void* forward() { return data_of(it_.forward()); }
  void* data_relative(int8_t offset) const { return data_of(it_.data_relative(offset)); }
  void* move_to_last() { return data_of(it_.move_to_last()); }
  void* move_to_first() {
    it_.attach(it_.list());
    return data();
  }
  bool at_last() const { return it_.at_last(); }
  bool empty() const { return it_.empty(); }
  void mark_pass_start() { it_.mark_pass_start(); }
  bool pass_done() const { return it_.pass_done(); }
  void* extract();  // frees the cell, returns its data
  int add_after_then_move(void* data);

 private:
  static void* data_of(SLINK* cell) { return cell ? static_cast<PTR_CELL*>(cell)->data : nullptr; }
  SLINK_ITERATOR it_;
};

#endif
