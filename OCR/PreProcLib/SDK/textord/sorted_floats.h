// Values kept in ascending order under keys of the caller's, so that an
// order statistic of a sliding window is read off by position.
#ifndef ENGINE_SORTED_FLOATS_H
#define ENGINE_SORTED_FLOATS_H

#include <stdint.h>

#include "ccutil/link_lists.h"

struct SORTED_FLOAT : SLINK {
  float value = 0;
  int32_t key = 0;
};

class SORTED_FLOATS {
 public:
  SORTED_FLOATS() : it_(&list_) {}
  ~SORTED_FLOATS();
  SORTED_FLOATS(const SORTED_FLOATS&) = delete;
  SORTED_FLOATS& operator=(const SORTED_FLOATS&) = delete;

  int add(int32_t key, float value);  // 1, or 2 with the list unchanged
  void remove(int32_t key);           // one entry with the key, if any
  float operator[](int8_t index);     // wraps around the list
  int32_t length() const { return list_.length(); }

 private:
  SLINK_LIST list_;
  SLINK_ITERATOR it_;
};

#endif
