// Shorthand the blocks of the main shape rules share: the entry ids, the
// slot records, the shape tests and the small list walks.
#ifndef ENGINE_SHAPE_RULE_KIT_H
#define ENGINE_SHAPE_RULE_KIT_H

#include <stdint.h>

#include <initializer_list>
#include <limits>
#include <type_traits>

#include "Engine/sdk_instance.h"
#include "ccmain/char_tables.h"
#include "ccstruct/choices.h"
#include "ccstruct/seg_records.h"
#include "wordrec/shape_rules.h"
#include "wordrec/shape_test_table.h"

namespace shape_rule_kit {

inline bool in_range(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// A shape test's 32-bit measurement of one outline (areas, lengths), not
// cut to a byte.
inline int32_t shape_measure(const SHAPE_RULE_FRAME* f, int number, const CHOP_OUTLINE* o) {
  const SHAPE_TEST_TABLE* table = f->instance->shape_tests ? f->instance->shape_tests : builtin_shape_tests();
  SHAPE_TEST_FN fn = table->tests[number];
  if (!fn) return 0;
  SHAPE_TEST_ARGS args = {f->instance, o, f->left, f->bottom, f->width, f->height, 0, 0,
                          nullptr,     nullptr, table->context, number};
  return fn(&args);
}

// Shorthand over the frame: entry ids, the slot records and the tests.
struct RULES {
  SHAPE_RULE_FRAME* f;
  CHOICE_SLOTS* s;
  const CHAR_ID_TABLE& c;

  explicit RULES(SHAPE_RULE_FRAME* frame) : f(frame), s(frame->slots), c(*frame->ids) {}

  int32_t id(int k) const { return *s->id[k]; }
  // Entry id k is the character (never true for an absent character).
  bool is(int k, int32_t ch) const { return char_known(ch) && id(k) == ch; }
  bool any_of(int k, std::initializer_list<int32_t> chars) const {
    for (int32_t ch : chars)
      if (is(k, ch)) return true;
    return false;
  }
  BLOB_CHOICE* rec(int k) const { return s->rec[k]; }
  float cert(int k) const { return s->rec[k]->certainty; }
  float rat(int k) const { return s->rec[k]->rating; }
  bool word_mark() const { return f->blob->word_flag != 0; }
  bool single() const { return f->first->next_outline == nullptr; }
  int32_t W() const { return f->width; }
  int32_t H() const { return f->height; }

  int test(int number, const CHOP_OUTLINE* o = nullptr, int32_t a = 0, int32_t b = 0, void* out = nullptr,
           void* out2 = nullptr) const {
    SHAPE_TEST_ARGS args = {f->instance, o ? o : f->first, f->left, f->bottom, f->width, f->height, a, b,
                            out,         out2,  nullptr,   0};
    return run_shape_test(f->instance, number, args);
  }
  int32_t measure(int number, const CHOP_OUTLINE* o) const { return shape_measure(f, number, o); }
  bool raw(int32_t id) const { return raw_id_usable(f->recogniser, f->instance, id); }
  int image_type() const { return f->instance->recognition_image_type; }
  // choice k's record takes x (absent characters are never written).
  void set(int k, int32_t x) const { set_choice(s, k, x); }
};

// a / b where b may be 0: 0 / 0 reads 0, x / 0 a very large quotient of
// x's sign. Floating types only, so that no call divides integers.
template <typename T, typename = typename std::enable_if<std::is_floating_point<T>::value>::type>
inline T ratio(T a, T b) {
  if (b != 0) return a / b;
  return a == 0 ? T(0) : (a > 0 ? std::numeric_limits<T>::max() : -std::numeric_limits<T>::max());
}

inline BLOB_CHOICE* first_with_id(BLOB_CHOICE_LIST* list, int32_t x) {
  if (!char_known(x) || !list || list->is_empty()) return nullptr;
  SLINK* p = list->first();
  for (;;) {
    BLOB_CHOICE* e = static_cast<BLOB_CHOICE*>(p);
    if (e->unichar_id == x) return e;
    if (p == list->last) return nullptr;
    p = p->next;
  }
}

inline int32_t box_width(const CHOP_OUTLINE* o) { return o->box_right - o->box_left; }
inline int32_t box_height(const CHOP_OUTLINE* o) { return o->box_top - o->box_bottom; }
// Box height / box width as a float quotient (0 / 0 reads 0, x / 0 very large).
inline float box_ratio(const CHOP_OUTLINE* o) {
  return ratio(static_cast<float>(box_height(o)), static_cast<float>(box_width(o)));
}

inline float clamp_cert(float v) { return v < 0 ? v : 0; }
inline float clamp_rat(float v) { return v > 0 ? v : 0; }


}  // namespace shape_rule_kit

#endif
