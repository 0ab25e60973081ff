/*
 * Keeps the crossing lists used by the shape tests, where the count may exceed what is stored and
 * so doubles as the overflow signal.
 */
#include "wordrec/shape_frame.h"

#include <algorithm>

#include "Engine/sdk_instance.h"

void crossing_list_init(CROSSING_LIST* list, int capacity, bool saturating) {
  list->count = 0;
  list->capacity = capacity < kCrossingListMax ? capacity : kCrossingListMax;
  list->saturating = saturating;
  for (int i = 0; i < kCrossingListMax; ++i) list->at[i] = 0;
}

void crossing_list_add(CROSSING_LIST* list, int position) {
  if (list->count < list->capacity) {
    list->at[list->count++] = position;
  } else if (!list->saturating) {
    // With capacity 4 a fifth crossing makes the count 5 while four positions remain stored.
    ++list->count;
  }
}

bool crossing_list_sort(CROSSING_LIST* list) {
  if (list->count > list->capacity) return false;
  std::sort(list->at, list->at + list->count);
  return true;
}

bool outline_box_is(const CHOP_OUTLINE* o, int left, int bottom, int width, int height) {
  // Box edges are inclusive: left 10 and width 20 need box_right 29.
  return o && o->box_left == left && o->box_right + 1 == left + width && o->box_top + 1 == bottom + height &&
         o->box_bottom == bottom;
}

int shape_image_type(const sdk_instance* instance) { return instance ? instance->recognition_image_type : 0; }
