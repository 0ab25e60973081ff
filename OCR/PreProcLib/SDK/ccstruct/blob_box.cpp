/*
 * Builds the blob boxes and rows of text ordering, steps through a row's boxes, and frees whole
 * blocks. Merging never unlinks a box: it only marks it joined, and the two box walks rely on that
 * mark to pass over it. Boxes do not own their blobs, so the block's destructor frees the blobs
 * first and the lists of boxes afterwards.
 */
#include "ccstruct/blob_box.h"

#include "ccstruct/poly_blob.h"

// The mask matches the 30 bits of the area field. A null blob leaves the box empty and the area 0.
BLOBNBOX::BLOBNBOX(C_BLOB* blob) : area(0), joined(0), has_pitch_box(0) {
  outline_blob = blob;
  if (blob) {
    box = blob->bounding_box();
    area = static_cast<uint32_t>(blob->area()) & 0x3FFFFFFFu;
  }
}

// Only the box grows; this box's area and blobs stay as they were.
void BLOBNBOX::merge(BLOBNBOX* other) {
  if (!other || other == this) return;
  box += other->box;
  other->joined = 1;
}

void BLOBNBOX::destroyer(SLINK* box) { delete static_cast<BLOBNBOX*>(box); }

BOX16 box_next(BLOBNBOX_IT* it) {
  BLOBNBOX* start = static_cast<BLOBNBOX*>(it->data());
  BOX16 result = start->box;
  BLOBNBOX* b;
  do {
    b = static_cast<BLOBNBOX*>(it->forward());
  } while (b->joined && b != start);
  // The box was copied before the walk moved on. The test against start ends the walk when all the
  // other boxes are joined.
  return result;
}

BOX16 box_next_united(BLOBNBOX_IT* it) {
  BLOBNBOX* start = static_cast<BLOBNBOX*>(it->data());
  const SLINK* row_first = it->list() ? it->list()->first() : nullptr;
  BOX16 result = start->box;
  BLOBNBOX* b;
  do {
    b = static_cast<BLOBNBOX*>(it->forward());
    // The row ends at its first box: a walk that has taken the blobs of the
    // boxes before would otherwise unite the whole row round the end.
    if (b == start || b == row_first) break;
    if (!b->has_blob()) result += b->box;  // a chopped piece
  } while (!b->has_blob() || b->joined);
  return result;
}

TO_ROW::TO_ROW(BLOBNBOX** blob, float top, float bottom, float row_size) {
  if (blob && *blob) {
    blob_list.append_element(*blob);
    *blob = nullptr;
  }
  // The band is centred on the blob and held between a third of row_size and row_size. With
  // row_size 20, a blob from 0 to 30 gives 5 to 25; with row_size 30, one from 10 to 14 gives 7 to
  // 17. initial_bottom keeps the uncut value.
  bottom_limit = initial_bottom = bottom;
  top_limit = top;
  if (top - bottom - row_size > 0) {
    float e = (top - bottom - row_size) * 0.5f;
    top_limit = top - e;
    bottom_limit = bottom + e;
  } else if (row_size > 3 * (top - bottom)) {
    float e = (row_size / 3 + bottom - top) * 0.5f;
    top_limit = top + e;
    bottom_limit = bottom - e;
  }
}

void TO_ROW::add_blob(BLOBNBOX* blob, float top, float bottom, float row_size) {
  if (!blob) return;
  blob_list.append_element(blob);
  float room = row_size - (top_limit - bottom_limit);
  if (room <= 0) return;
  float up = top > top_limit ? top - top_limit : 0;
  float down = bottom < bottom_limit ? bottom_limit - bottom : 0;
  float need = up + down;
  if (need <= 0) return;
  // The band grows by the full overshoot up to half the room, and by half the room at most. For a
  // band 0 to 20 and row_size 30, a top of 24 moves the limit to 24, but a top of 40 moves it only
  // to 25.
  float d = room > 2 * need ? room : 2 * need;
  if (bottom < bottom_limit) bottom_limit -= down * room / d;
  if (top > top_limit) top_limit += up * room / d;
}

void TO_ROW::insert_blob(BLOBNBOX* blob) {
  if (!blob) return;
  SLINK* first = blob_list.first();
  if (!first) {
    blob_list.append_element(blob);
    return;
  }
  // The list is circular, so starting with prev at the tail makes an insertion before the first
  // box link up like the others.
  SLINK* prev = blob_list.last;
  SLINK* p = first;
  do {
    if (static_cast<BLOBNBOX*>(p)->box.left > blob->box.left) {
      prev->next = blob;
      blob->next = p;
      return;
    }
    prev = p;
    p = p->next;
  } while (p != first);
  blob_list.append_element(blob);
}

void TO_ROW::destroyer(DLINK* element) {
  TO_ROW* row = static_cast<TO_ROW*>(element);
  if (!row) return;
  row->blob_list.clear();
  row->projection.release();
  row->baseline = QUAD_SPLINE();
  row->point_list.clear();
  row->word_list.clear();
  delete row;
}

BLOBNBOX_LIST* TO_TEXT_BLOCK::size_class_lists(int i) {
  BLOBNBOX_LIST* lists[5] = {&blob_list, &underline_list, &noise_list, &small_list, &large_list};
  return i >= 0 && i < 5 ? lists[i] : nullptr;
}

TO_TEXT_BLOCK::~TO_TEXT_BLOCK() {
  for (int i = 0; i < 5; ++i) {
    for_each_element<BLOBNBOX>(*size_class_lists(i), [&](BLOBNBOX* b) {
      POLY_BLOB::destroyer(b->polygon_blob);
      b->polygon_blob = nullptr;
      C_BLOB::destroyer(b->outline_blob);
      b->outline_blob = nullptr;
    });
  }
  row_list.clear();
  for (int i = 2; i >= 0; --i) outline_blob_lists[i].clear();
  large_list.clear();
  small_list.clear();
  noise_list.clear();
  underline_list.clear();
  blob_list.clear();
  set_aside_blob_boxes.last = nullptr;  // the instance's boxes; handed back, never freed here
}

void TO_TEXT_BLOCK::destroyer(SLINK* block) { delete static_cast<TO_TEXT_BLOCK*>(block); }
