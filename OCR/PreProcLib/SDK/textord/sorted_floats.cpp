/*
 * Keeps a linked list sorted at insertion, so that an order statistic is read by walking to a
 * position; add, remove and the index operator share one iterator, which adding and reading first
 * set back to the list.
 */
#include "textord/sorted_floats.h"

#include <new>

namespace {
void delete_entry(SLINK* element) { delete static_cast<SORTED_FLOAT*>(element); }
SORTED_FLOAT* entry(SLINK* element) { return static_cast<SORTED_FLOAT*>(element); }
}  // namespace

SORTED_FLOATS::~SORTED_FLOATS() { list_.internal_clear(delete_entry); }

int SORTED_FLOATS::add(int32_t key, float value) {
  SORTED_FLOAT* made = new (std::nothrow) SORTED_FLOAT;
  if (!made) return 2;
  made->value = value;
  made->key = key;
  if (list_.is_empty()) {
    it_.attach(&list_);
    it_.add_after_then_move(made);
    return 1;
  }
  it_.attach(&list_);
  while (value > entry(it_.data())->value && !it_.at_last()) it_.forward();
  if (value > entry(it_.data())->value) {
    it_.add_after_then_move(made);  // past the last: the new last
    return 1;
  }
  // In front of the first entry that is not smaller.
  SLINK* before = it_.prev();
  // The list is circular: a value below the first entry is linked between last and first and so
  // becomes the new first. The iterator is attached again because these links were set without it.
  made->next = it_.data();
  before->next = made;
  it_.attach(&list_);
  return 1;
}

void SORTED_FLOATS::remove(int32_t key) {
  if (list_.is_empty()) return;
  // An earlier removal can leave the iterator on a gap without data.
  if (!it_.data()) it_.forward();
  it_.mark_pass_start();
  do {
    if (entry(it_.data())->key == key) {
      delete_entry(it_.extract());
      return;
    }
    it_.forward();
  } while (!it_.pass_done());
}

float SORTED_FLOATS::operator[](int8_t index) {
  it_.attach(&list_);
  SLINK* element = it_.data_relative(index);
  return element ? entry(element)->value : 0.0f;
}
