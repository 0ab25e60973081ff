/*
 * Keeps a closed outline as a start point plus a chain of two-bit step codes packed four to a
 * byte, together with a box and a list of child outlines. The chain can be built from linked
 * edges, from ready step codes or from direction bytes; the first two go through begin_steps,
 * which discards the old chain, while the third replaces it only on success. Moving, copying,
 * storing and loading work recursively through the children, but reversing touches one outline
 * alone. Each outline owns its step buffer, which is released with free, and its children. Status
 * 1 means success and 2 lack of memory.
 */
#include "ccstruct/chain_outline.h"

#include <stdlib.h>
#include <string.h>

#include <new>

#include "ccstruct/crack_edge.h"
#include "ccutil/error_code.h"
#include "ccutil/serialise.h"
#include "vkstatus.h"

// Opposite directions are two apart, so code ^ 2 turns a step round: 0 (left) becomes 2 (right), 1
// (down) becomes 3 (up).
const ICOORD kChainSteps[4] = {ICOORD(-1, 0), ICOORD(0, -1), ICOORD(1, 0), ICOORD(0, 1)};

namespace {
constexpr size_t kRecordSize = 56;
constexpr size_t kChildCountOffset = 48;
// Stored trees nest holes and islands a few levels deep; a file that nests
// deeper is malformed, and reading it must not exhaust the stack.
constexpr int kMaxStoredDepth = 200;
// Counts the de_serialise calls now reading children on this thread; being per thread,
// simultaneous loads do not use up each other's depth.
thread_local int stored_depth = 0;
}  // namespace

template <typename COUNT>
void CHAIN_OUTLINE_LIST_T<COUNT>::clear() {
  internal_clear(&CHAIN_OUTLINE_T<COUNT>::destroyer);
}

template <typename COUNT>
int CHAIN_OUTLINE_LIST_T<COUNT>::deep_copy(const CHAIN_OUTLINE_LIST_T& source) {
  return SLINK_LIST::deep_copy(source, &CHAIN_OUTLINE_T<COUNT>::copier);
}

template <typename COUNT>
int CHAIN_OUTLINE_LIST_T<COUNT>::text_dump(FILE* stream) const {
  return write_int_line(stream, length());
}

template <typename COUNT>
int CHAIN_OUTLINE_LIST_T<COUNT>::text_de_dump(FILE* stream) {
  int32_t count = 0;
  if (read_int_text(stream, &count) != 1 || count < 0) return VK_ERR_FILE_READ;
  for (int32_t i = 0; i < count; ++i) {
    auto* outline = new (std::nothrow) CHAIN_OUTLINE_T<COUNT>;
    // Outlines appended before a failure stay in the list. They are empty ones, as the text form
    // holds just a count.
    if (!outline) return 2;
    append_element(outline);
  }
  return 1;
}

template <typename COUNT>
CHAIN_OUTLINE_T<COUNT>::~CHAIN_OUTLINE_T() {
  free(steps);
}

template <typename COUNT>
void CHAIN_OUTLINE_T<COUNT>::release_steps() {
  free(steps);
  steps = nullptr;
}

// Sets box and start and replaces the chain by length zeroed codes; the size is rounded up, so 5
// steps take 2 bytes. stepcount is raised only once the buffer exists, so a failed allocation
// leaves a consistent outline without steps.
template <typename COUNT>
int CHAIN_OUTLINE_T<COUNT>::begin_steps(ICOORD startpt, ICOORD bottom_left, ICOORD top_right, COUNT length) {
  box = BOX16::from_corners(bottom_left, top_right);
  start = startpt;
  release_steps();
  stepcount = 0;
  if (length == 0) return 1;
  steps = static_cast<uint8_t*>(calloc((static_cast<size_t>(length) + 3) / 4, 1));
  if (!steps) return 2;
  stepcount = length;
  return 1;
}

template <typename COUNT>
int CHAIN_OUTLINE_T<COUNT>::from_edge_chain(const CRACK_EDGE* first, ICOORD bottom_left, ICOORD top_right,
                                            COUNT length) {
  if (length < 0 || (length > 0 && !first)) return VK_ERR_INVALID_PARAMETER;
  const int begun = begin_steps(first ? ICOORD(first->x, first->y) : ICOORD(), bottom_left, top_right, length);
  if (begun != 1 || length == 0) return begun;
  const CRACK_EDGE* edge = first;
  for (COUNT i = 0; i < length; ++i) {
    if (!edge) {  // an open chain: refuse rather than read past it
      release_steps();
      stepcount = 0;
      return VK_ERR_INVALID_PARAMETER;
    }
    set_step(i, edge->stepdir & 3);
    edge = edge->next;
  }
  return 1;
}

// Reads the codes as a ring beginning at first, which must be the step that leaves startpt. With
// length 6 and first 4 the stored order is 4, 5, 0, 1, 2, 3.
template <typename COUNT>
int CHAIN_OUTLINE_T<COUNT>::from_step_codes(ICOORD startpt, ICOORD bottom_left, ICOORD top_right,
                                            const uint8_t* codes, COUNT length, COUNT first) {
  if (length < 0 || first < 0 || (length > 0 && (!codes || first >= length))) return VK_ERR_INVALID_PARAMETER;
  const int begun = begin_steps(startpt, bottom_left, top_right, length);
  if (begun != 1 || length == 0) return begun;
  uint8_t* const buffer = steps;  // zeroed
  const int32_t n = length;
  int32_t k = first;
  // Whole bytes of four codes where they do not wrap, else code by code.
  for (int32_t i = 0; i < n;) {
    // The shortcut needs a byte boundary in the target and four codes left before the ring's end.
    // With length 8 and first 4 it runs twice, for codes 4 to 7 and then 0 to 3.
    if ((i & 3) == 0 && i + 4 <= n && k + 4 <= n) {
      buffer[i >> 2] = static_cast<uint8_t>((codes[k] & 3) | ((codes[k + 1] & 3) << 2) | ((codes[k + 2] & 3) << 4) |
                                            ((codes[k + 3] & 3) << 6));
      i += 4;
      k += 4;
      if (k == n) k = 0;
      continue;
    }
    buffer[i >> 2] = static_cast<uint8_t>(buffer[i >> 2] | ((codes[k] & 3) << ((i & 3) * 2)));
    ++i;
    if (++k == n) k = 0;
  }
  return 1;
}

// Turns direction bytes into steps and cuts out every place where the path doubles back on itself.
// A quarter turn is 32 units, so a difference of 64 is a full reversal. Returns an error for fewer
// than 4 directions, an open path, or one with fewer than 4 steps left.
template <typename COUNT>
int CHAIN_OUTLINE_T<COUNT>::from_directions(ICOORD startpt, const uint8_t* d, COUNT n) {
  if (n < 4 || !d) return VK_ERR_INVALID_PARAMETER;
  uint8_t* buffer = static_cast<uint8_t*>(calloc((static_cast<size_t>(n) + 3) / 4, 1));
  if (!buffer) return 2;
  // Build into locals so that a refused path leaves the outline as it was.
  CHAIN_OUTLINE_T work;
  work.steps = buffer;
  work.stepcount = n;
  // Grows from the box the outline already has and takes in every point of the raw path, including
  // the tips of spurs that are cut away below.
  BOX16 new_box = box;
  COUNT k = 0;
  int p = d[n - 1];
  int32_t qx = startpt.x, qy = startpt.y;
  for (COUNT j = 0; j < n; ++j) {
    new_box += BOX16(static_cast<int16_t>(qx), static_cast<int16_t>(qy), static_cast<int16_t>(qx),
                     static_cast<int16_t>(qy));
    uint8_t code = static_cast<uint8_t>((static_cast<int8_t>(d[j]) >> 5) & 3);
    work.set_step(k, code);
    qx += kChainSteps[code].x;
    qy += kChainSteps[code].y;
    int diff = normalised_dir_diff(d[j], p);
    // The kept steps work as a stack of height k. A step opposite to the one on top cancels it,
    // and p returns to the direction beneath: codes 0, 1, 3 leave just code 0, with k = 1 and p =
    // 0. The cancelled slots are overwritten by later steps.
    if ((diff == 64 || diff == -64) && k > 0) {
      if (k == 1) {
        p = d[n - 1];
        k = 0;
      } else {
        p = 32 * work.step_code(k - 2);
        k = static_cast<COUNT>(k - 1);
      }
    } else {
      k = static_cast<COUNT>(k + 1);
      p = d[j];
    }
  }
  if (qx != startpt.x || qy != startpt.y) return VK_ERR_INVALID_PARAMETER;
  ICOORD new_start = startpt;
  // The same folding can sit across the start point, where the last step undoes the first. Both
  // are dropped and the start moves along the first step: from (5, 5) with first code 0 and last
  // code 2 it becomes (4, 5).
  while (k > 0) {
    int last = 32 * work.step_code(k - 1), first = 32 * work.step_code(0);
    int diff = normalised_dir_diff(last, first);
    if (diff != 64 && diff != -64) break;
    ICOORD v = kChainSteps[work.step_code(0)];
    new_start = ICOORD(static_cast<int16_t>(new_start.x + v.x), static_cast<int16_t>(new_start.y + v.y));
    if (k - 2 <= 0) {
      k = static_cast<COUNT>(k - 2);
      break;
    }
    // Shifts the remaining codes down by one slot, since the first has gone; the last is dropped
    // by the shorter k.
    for (COUNT i = 1; i <= k - 2; ++i) work.set_step(i - 1, work.step_code(i));
    k = static_cast<COUNT>(k - 2);
    if (k <= 1) break;
  }
  // A path that folds onto itself has no inside: refuse it as well.
  if (k < 4) return VK_ERR_INVALID_PARAMETER;
  release_steps();
  steps = work.steps;
  // The buffer now belongs to this outline; without this line the destructor of work would free it
  // as well.
  work.steps = nullptr;
  stepcount = k;
  start = new_start;
  box = new_box;
  return 1;
}

// The step buffer is copied before anything changes, so running out of memory there leaves the
// target as it was; a failure while copying children comes after the old content has gone. flags
// and reserved stay the target's own.
template <typename COUNT>
int CHAIN_OUTLINE_T<COUNT>::assign(const CHAIN_OUTLINE_T& source) {
  // Without this test, clearing the children below would destroy the source's as well.
  if (&source == this) return 1;
  uint8_t* copy = nullptr;
  int32_t bytes = source.step_bytes();
  if (source.steps && bytes > 0) {
    copy = static_cast<uint8_t*>(malloc(static_cast<size_t>(bytes)));
    if (!copy) return 2;
    memcpy(copy, source.steps, static_cast<size_t>(bytes));
  }
  box = source.box;
  start = source.start;
  stepcount = source.stepcount;
  release_steps();
  steps = copy;
  children.clear();
  return children.deep_copy(source.children);
}

// Walks the same closed path the other way from the same start: the order is swapped end for end
// and each step is turned round, so codes 0, 1, 2, 3 become 1, 0, 3, 2. Children are left to the
// caller.
template <typename COUNT>
void CHAIN_OUTLINE_T<COUNT>::reverse() {
  if (!steps) return;
  COUNT n = stepcount;
  for (COUNT i = 0; i < n / 2; ++i) {
    uint8_t a = step_code(i), b = step_code(static_cast<COUNT>(n - 1 - i));
    set_step(i, b ^ 2);
    set_step(static_cast<COUNT>(n - 1 - i), a ^ 2);
  }
  // The middle step of an odd chain has no partner to swap with but must still be turned.
  if (n & 1) set_step(static_cast<COUNT>(n / 2), step_code(static_cast<COUNT>(n / 2)) ^ 2);
}

// Steps are relative, so only the box, the start and the children need shifting.
template <typename COUNT>
void CHAIN_OUTLINE_T<COUNT>::move(ICOORD v) {
  box.left = static_cast<int16_t>(box.left + v.x);
  box.right = static_cast<int16_t>(box.right + v.x);
  box.bottom = static_cast<int16_t>(box.bottom + v.y);
  box.top = static_cast<int16_t>(box.top + v.y);
  start = ICOORD(static_cast<int16_t>(start.x + v.x), static_cast<int16_t>(start.y + v.y));
  SLINK* first = children.first();
  // The list is a ring, so the walk ends when next leads back to the first element.
  for (SLINK* p = first; p; p = p->next == first ? nullptr : p->next) static_cast<CHAIN_OUTLINE_T*>(p)->move(v);
}

// Removes this outline if either side of its box is shorter than size: 10 by 2 goes at size 3. The
// iterator must stand on this outline in its parent's list.
template <typename COUNT>
void CHAIN_OUTLINE_T<COUNT>::remove_small(int16_t size, SLINK_ITERATOR* it) {
  bool small = box.null_box() ? size > 0 : (box.right - box.left < size || box.top - box.bottom < size);
  if (small) {
    ENGINE_CHECK(this == it->data());
    // This deletes the object the method is running on, along with its children, so no member may
    // be touched afterwards.
    destroyer(it->extract());
    return;
  }
  SLINK_ITERATOR child_it(&children);
  if (child_it.empty()) return;
  for (child_it.mark_pass_start(); !child_it.pass_done(); child_it.forward())
    static_cast<CHAIN_OUTLINE_T*>(child_it.data())->remove_small(size, &child_it);
}

template <typename COUNT>
void CHAIN_OUTLINE_T<COUNT>::destroyer(SLINK* element) {
  delete static_cast<CHAIN_OUTLINE_T*>(element);
}

template <typename COUNT>
int CHAIN_OUTLINE_T<COUNT>::copier(const SLINK* source, SLINK** out) {
  *out = nullptr;
  auto* copy = new (std::nothrow) CHAIN_OUTLINE_T;
  if (!copy) return 2;
  int status = copy->assign(*static_cast<const CHAIN_OUTLINE_T*>(source));
  if (status != 1) {
    delete copy;
    return status;
  }
  *out = copy;
  return 1;
}

// Writes the record, then the packed steps, then the children recursively, the order de_serialise
// relies on. flags follows directly after the count, so it sits at byte 42 with 16-bit counts and
// 44 with 32-bit ones, and a file must be read with the count type it was written with.
template <typename COUNT>
int CHAIN_OUTLINE_T<COUNT>::serialise(FILE* stream, const SLINK* element) {
  const auto* outline = static_cast<const CHAIN_OUTLINE_T*>(element);
  uint8_t record[kRecordSize] = {};
  memcpy(record + 8, &outline->reserved, 8);
  memcpy(record + 16, &outline->box, 8);
  memcpy(record + 24, &outline->start, 4);
  memcpy(record + 40, &outline->stepcount, sizeof(COUNT));
  memcpy(record + 40 + sizeof(COUNT), &outline->flags, 2);
  int64_t children = outline->children.length();
  memcpy(record + kChildCountOffset, &children, 8);
  int32_t bytes = outline->step_bytes();
  if (bytes > 0 && !outline->steps) return VK_ERR_INVALID_PARAMETER;
  // A letter's steps go out with its record in one write.
  uint8_t joined[kRecordSize + 256];
  size_t first = kRecordSize;
  const uint8_t* head = record;
  // Up to 256 bytes, or 1024 steps, are joined to the record. The reader does not distinguish the
  // two routes, so both must put the same bytes in the stream.
  if (bytes > 0 && bytes <= 256) {
    memcpy(joined, record, kRecordSize);
    memcpy(joined + kRecordSize, outline->steps, static_cast<size_t>(bytes));
    first += static_cast<size_t>(bytes);
    head = joined;
    bytes = 0;
  }
  if (write_record_bytes(stream, head, first) != first) {
    WRITE_FAILED.error("CHAIN_OUTLINE::serialise", ERR_ABORT, nullptr);
    return VK_ERR_FILE_WRITE;
  }
  if (bytes > 0) {
    int status = serialise_bytes(stream, outline->steps, bytes);
    if (status != 1) return status;
  }
  return outline->children.internal_dump(stream, &CHAIN_OUTLINE_T::serialise);
}

template <typename COUNT>
int CHAIN_OUTLINE_T<COUNT>::de_serialise(FILE* stream, SLINK** out) {
  *out = nullptr;
  uint8_t record[kRecordSize];
  if (read_record_bytes(stream, record, kRecordSize) != kRecordSize) {
    READ_FAILED.error("CHAIN_OUTLINE::de_serialise", ERR_ABORT, nullptr);
    return VK_ERR_FILE_READ;
  }
  auto* outline = new (std::nothrow) CHAIN_OUTLINE_T;
  if (!outline) {
    READ_FAILED.error("CHAIN_OUTLINE::de_serialise", ERR_ABORT, nullptr);
    return 2;
  }
  memcpy(&outline->reserved, record + 8, 8);
  memcpy(&outline->box, record + 16, 8);
  memcpy(&outline->start, record + 24, 4);
  memcpy(&outline->stepcount, record + 40, sizeof(COUNT));
  memcpy(&outline->flags, record + 40 + sizeof(COUNT), 2);
  int64_t children = 0;
  memcpy(&children, record + kChildCountOffset, 8);
  int status = 1;
  if (outline->stepcount < 0 || children < 0) status = VK_ERR_FORMAT;
  int32_t bytes = outline->step_bytes();
  if (status == 1 && bytes > 0) {
    void* buffer = nullptr;
    status = de_serialise_bytes(stream, bytes, &buffer);
    if (status == 1) outline->steps = static_cast<uint8_t*>(buffer);
  }
  // An outline without children may still be read at the limit; only going one level deeper is
  // refused.
  if (status == 1 && children > 0 && stored_depth >= kMaxStoredDepth) status = VK_ERR_FORMAT;
  if (status == 1) {
    // The count takes the place of the list's content until internal_de_dump replaces it with real
    // elements, so no exit may come between the two. The depth is lowered again whatever the
    // status, or a failed load would shorten the allowance of later ones.
    memcpy(static_cast<void*>(&outline->children), &children, 8);
    ++stored_depth;
    status = outline->children.internal_de_dump(stream, &CHAIN_OUTLINE_T::de_serialise);
    --stored_depth;
  }
  if (status != 1) {
    delete outline;
    return status;
  }
  *out = outline;
  return 1;
}

// Adds an outline that has a box but no steps, starting at the top left corner; the list takes
// ownership.
template <typename COUNT>
int add_box_outline(BOX16 box, CHAIN_OUTLINE_LIST_T<COUNT>* list) {
  if (!list) return VK_ERR_INVALID_PARAMETER;
  auto* outline = new (std::nothrow) CHAIN_OUTLINE_T<COUNT>;
  if (!outline) return 2;
  outline->box = box;
  outline->start = ICOORD(box.left, box.top);
  list->append_element(outline);
  return 1;
}

// The template bodies are defined in this source file, so another count type needs its own lines
// here to link.
template struct CHAIN_OUTLINE_LIST_T<int16_t>;
template struct CHAIN_OUTLINE_LIST_T<int32_t>;
template struct CHAIN_OUTLINE_T<int16_t>;
template struct CHAIN_OUTLINE_T<int32_t>;
template int add_box_outline(BOX16, CHAIN_OUTLINE_LIST_T<int16_t>*);
template int add_box_outline(BOX16, CHAIN_OUTLINE_LIST_T<int32_t>*);
