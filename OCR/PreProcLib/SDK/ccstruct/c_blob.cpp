/*
 * Builds blobs from loose outlines and carries out blob-wide operations by handing each one to the
 * top-level outlines. Measurements add up or average what the outlines report, while operations
 * that can fail pass on a status, where 1 is success and 2 is lack of memory. The constructor
 * settles nesting first and orientation second, because only then is it known which outlines are
 * top level. A blob owns its outline tree, so deleting a half-built copy or a half-read blob also
 * disposes of the outlines it has gathered.
 */
#include "ccstruct/c_blob.h"

#include <string.h>

#include <new>

#include "ccstruct/list_elements.h"
#include "ccstruct/outline_nesting.h"
#include "ccutil/error_code.h"
#include "ccutil/serialise.h"
#include "vkstatus.h"

namespace {
constexpr size_t kRecordSize = 56;

template <typename F>
int for_each_outline_status(const CHAIN_OUTLINE_LIST& list, F f) {
  return for_each_element_status<CHAIN_OUTLINE>(list, f);
}
}  // namespace

void insert_nested(CHAIN_OUTLINE* outline, CHAIN_OUTLINE_LIST* list) { insert_nested_outline(outline, list); }

// Recursion reaches every level, so holes and the islands inside them turn together with the
// outline around them and keep their orientation relative to it.
void reverse_outline_tree(CHAIN_OUTLINE_LIST* list) {
  for_each_element<CHAIN_OUTLINE>(*list, [](CHAIN_OUTLINE* o) {
    o->reverse();
    reverse_outline_tree(&o->children);
  });
}

C_BLOB::C_BLOB(CHAIN_OUTLINE_LIST* list, float xs, float ys) : x_scale(xs), y_scale(ys) {
  if (list) {
    // Each pass takes one outline out of the caller's list, which therefore ends up empty, with
    // ownership moved to this blob's tree.
    while (!list->is_empty()) {
      SLINK_ITERATOR it(list);
      insert_nested(static_cast<CHAIN_OUTLINE*>(it.extract()), &outlines);
    }
  }
  int32_t reversed = 0, count = 0;
  for_each_element<CHAIN_OUTLINE>(outlines, [&](CHAIN_OUTLINE* o) {
    ++count;
    // A negative turn direction marks a clockwise outline. Its children are turned with it, and
    // bit 0 of flags records that the stored direction is not the one it came with.
    if (o->turn_direction() < 0) {
      o->reverse();
      reverse_outline_tree(&o->children);
      o->flags |= 1;
      ++reversed;
    } else {
      // Cleared explicitly because an outline may arrive with the bit set from an earlier blob.
      o->flags &= static_cast<uint16_t>(~1u);
    }
  });
  // With no outlines this compares 0 with 0 and gives 1, whereas the default constructor leaves
  // all_reversed at 0.
  all_reversed = reversed == count ? 1 : 0;
}

int C_BLOB::from_box(BOX16 box, C_BLOB** out, float xs, float ys) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  CHAIN_OUTLINE_LIST list;
  int status = add_box_outline(box, &list);
  if (status != 1) return status;
  C_BLOB* blob = new (std::nothrow) C_BLOB(&list, xs, ys);
  if (!blob) return 2;  // the list frees the outline
  *out = blob;
  return 1;
}

BOX16 C_BLOB::bounding_box() const {
  BOX16 box;
  for_each_element<CHAIN_OUTLINE>(outlines, [&](CHAIN_OUTLINE* o) { box += o->box; });
  return box;
}

int32_t C_BLOB::area() const {
  int32_t sum = 0;
  for_each_element<CHAIN_OUTLINE>(outlines, [&](CHAIN_OUTLINE* o) { sum += o->area(); });
  return sum;
}

int32_t C_BLOB::outer_area() const {
  int32_t sum = 0;
  for_each_element<CHAIN_OUTLINE>(outlines, [&](CHAIN_OUTLINE* o) { sum += o->outer_area(); });
  return sum;
}

int32_t C_BLOB::perimeter() const {
  int32_t sum = 0;
  for_each_element<CHAIN_OUTLINE>(outlines, [&](CHAIN_OUTLINE* o) { sum += o->perimeter(); });
  return sum;
}

int32_t C_BLOB::count_transitions(int32_t threshold) const {
  int32_t sum = 0;
  for_each_element<CHAIN_OUTLINE>(outlines, [&](CHAIN_OUTLINE* o) { sum += o->count_transitions(threshold); });
  return sum;
}

float C_BLOB::stroke_width() const {
  float sum = 0;
  int32_t count = 0;
  for_each_element<CHAIN_OUTLINE>(outlines, [&](CHAIN_OUTLINE* o) {
    sum += o->stroke_width();
    ++count;
  });
  // A plain mean in which each top-level outline weighs the same, whatever its size: widths 2 and
  // 4 give 3. An empty blob answers 1 instead of dividing by zero.
  return count ? sum / static_cast<float>(count) : 1.0f;
}

void C_BLOB::move(ICOORD vector) {
  for_each_element<CHAIN_OUTLINE>(outlines, [&](CHAIN_OUTLINE* o) { o->move(vector); });
}

int C_BLOB::rotate(FLOAT_POINT rotation) { return rotate_outline_list(rotation, &outlines); }

int C_BLOB::rotate_about(FLOAT_POINT rotation, ICOORD centre) {
  return rotate_outline_list(rotation, &outlines, centre);
}

int C_BLOB::scale(int32_t* failed, float fx, float fy) {
  if (!failed) return VK_ERR_INVALID_PARAMETER;
  *failed = 0;
  int status = for_each_outline_status(outlines, [&](CHAIN_OUTLINE* o) {
    int s = o->scale(failed, fx, fy);
    if (s == 1 && *failed) return 0;  // stop; reported as 1 below
    return s;
  });
  // 0 is a private stop code of the lambda above and must not reach the caller, who learns of the
  // stop from *failed. Outlines visited before the stop are not restored, and the recorded scales
  // keep their old values.
  if (status == 0) return 1;
  if (status != 1) return status;
  x_scale = fx;
  y_scale = fy;
  return 1;
}

int C_BLOB::render(BOX16 window, PIXEL_LINE* rows) const {
  return for_each_outline_status(outlines, [&](CHAIN_OUTLINE* o) { return o->render(window, rows); });
}

int C_BLOB::render_clipped(BOX16 clip, PIXEL_LINE* rows, BOX16 bitmap_box) const {
  return for_each_outline_status(outlines,
                                 [&](CHAIN_OUTLINE* o) { return o->render_clipped(clip, rows, bitmap_box); });
}

int C_BLOB::find_blank_regions(BOX16 window, PIXEL_LINE* rows, bool* flag, BOX16** regions,
                               int32_t* count) const {
  if (!flag) return VK_ERR_INVALID_PARAMETER;
  *flag = false;
  int status = for_each_outline_status(outlines, [&](CHAIN_OUTLINE* o) {
    bool found = false;
    int s = o->find_blank_regions(window, rows, &found, regions, count);
    if (s != 1) return s;
    // As in scale, 0 only serves to end the walk at the first outline with a finding; it is turned
    // into *flag and status 1 below.
    return found ? 0 : 1;
  });
  if (status == 0) {
    *flag = true;
    return 1;
  }
  return status;
}

void C_BLOB::destroyer(SLINK* element) { delete static_cast<C_BLOB*>(element); }

int C_BLOB::copier(const SLINK* source, SLINK** out) {
  *out = nullptr;
  const C_BLOB* from = static_cast<const C_BLOB*>(source);
  C_BLOB* copy = new (std::nothrow) C_BLOB;
  if (!copy) return 2;
  int status = copy->outlines.deep_copy(from->outlines);
  if (status != 1) {
    delete copy;
    return status;
  }
  // Only these fields travel with a copy; reserved, cell_mark and cell_join_count start again at
  // zero.
  copy->flag0 = from->flag0;
  copy->x_scale = from->x_scale;
  copy->y_scale = from->y_scale;
  copy->discard_mark = from->discard_mark;
  copy->all_reversed = from->all_reversed;
  *out = copy;
  return 1;
}

int C_BLOB::serialise(FILE* stream, const SLINK* element) {
  const C_BLOB* blob = static_cast<const C_BLOB*>(element);
  // Zeroed first so that the gaps between fields are written as zeros and not as stray memory.
  uint8_t record[kRecordSize] = {};
  int64_t count = blob->outlines.length();
  memcpy(record + 8, &blob->reserved, 8);
  record[16] = blob->discard_mark;
  memcpy(record + 24, &count, 8);
  record[32] = blob->flag0;
  memcpy(record + 36, &blob->x_scale, 4);
  memcpy(record + 40, &blob->y_scale, 4);
  record[44] = blob->cell_mark;
  memcpy(record + 48, &blob->cell_join_count, 4);
  record[52] = blob->all_reversed;
  if (write_record_bytes(stream, record, kRecordSize) != kRecordSize) {
    WRITE_FAILED.error("CLASSNAME::serialise", ERR_ABORT, nullptr);
    return VK_ERR_FILE_WRITE;
  }
  return blob->outlines.internal_dump(stream, &CHAIN_OUTLINE::serialise);
}

int C_BLOB::de_serialise(FILE* stream, SLINK** out) {
  *out = nullptr;
  uint8_t record[kRecordSize];
  if (read_record_bytes(stream, record, kRecordSize) != kRecordSize) {
    READ_FAILED.error("CLASSNAME::de_serialise", ERR_ABORT, nullptr);
    return VK_ERR_FILE_READ;
  }
  C_BLOB* blob = new (std::nothrow) C_BLOB;
  if (!blob) {
    READ_FAILED.error("CLASSNAME::de_serialise", ERR_ABORT, nullptr);
    return 2;
  }
  memcpy(&blob->reserved, record + 8, 8);
  blob->discard_mark = record[16];
  blob->flag0 = record[32];
  memcpy(&blob->x_scale, record + 36, 4);
  memcpy(&blob->y_scale, record + 40, 4);
  blob->cell_mark = record[44];
  memcpy(&blob->cell_join_count, record + 48, 4);
  blob->all_reversed = record[52];
  // The stored count is laid over the list object itself, where internal_de_dump expects to find
  // it. Until that call has run the list holds a number and not elements, so nothing may use or
  // destroy the blob between these two lines.
  memcpy(static_cast<void*>(&blob->outlines), record + 24, 8);
  int status = blob->outlines.internal_de_dump(stream, &CHAIN_OUTLINE::de_serialise);
  if (status != 1) {
    delete blob;
    return status;
  }
  *out = blob;
  return 1;
}

// Only the number of blobs is written, nothing of their content.
int C_BLOB_LIST::text_dump(FILE* stream) const { return write_int_line(stream, length()); }

int C_BLOB_LIST::text_de_dump(FILE* stream) {
  return append_counted_elements<C_BLOB>(stream, this);
}
