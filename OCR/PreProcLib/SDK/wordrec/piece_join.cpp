/*
 * Joins neighbouring pieces of a chopped word so that a span of them can be classified as one
 * blob, and keeps the results in a square matrix indexed by first and last piece. For a
 * classification the outlines of the span are chained onto its first blob and its inner seams are
 * hidden, then both changes are undone. The matrix is first filled from a match table keyed by
 * bounding box, and cells still holding the empty marker are classified on request. The matrix
 * owns the choice lists stored in it.
 */
#include "wordrec/piece_join.h"

#include <new>

#include "Engine/sdk_instance.h"
#include "ccstruct/chop_blob.h"
#include "vkstatus.h"
#include "wordrec/matchtab.h"

namespace {

// Returns null only for a null list.
CHOP_OUTLINE* last_outline(CHOP_OUTLINE* o) {
  while (o && o->next_outline) o = o->next_outline;
  return o;
}

// Marks the edges from `from` up to the first point at `to`'s position.
void mark_run(EDGE_POINT* from, const EDGE_POINT* to, uint8_t value) {
  // Compares positions, not pointers, so a different point at the same place also ends the run.
  // That point is not marked, and nothing is marked if the run starts there.
  EDGE_POINT* p = from;
  do {
    if (p->x == to->x && p->y == to->y) break;
    p->hidden = value;
    p = p->next_point;
  } while (p && p != from);
}

void mark_seam(const CHOP_SEAM* seam, uint8_t value) {
  if (!seam) return;
  // A seam has up to three splits filled from the front, so the first empty slot ends the loop.
  for (int slot = 0; slot < 3; ++slot) {
    const CHOP_SPLIT* split = seam_split(seam, slot);
    if (!split) break;
    // Marking from either end towards the other covers both stretches of edges between the two
    // points.
    mark_run(split->end_a, split->end_b, value);
    mark_run(split->end_b, split->end_a, value);
  }
}

// Gives null for a missing array or an index out of range, which mark_seam accepts, so callers
// need no check of their own.
CHOP_SEAM* seam_or_null(const SEAM_ARRAY* seams, int32_t k) {
  return seams && k >= 0 && k < seam_count(seams) ? seam_at(seams, k) : nullptr;
}

}  // namespace

int new_ratings_matrix(int32_t dimension, RATINGS_MATRIX** out) {
  *out = nullptr;
  if (dimension < 0) return VK_ERR_INVALID_PARAMETER;
  auto* matrix = new (std::nothrow) RATINGS_MATRIX;
  if (!matrix) return ENGINE_NO_MEMORY;
  // Widened before multiplying, as 50000 * 50000 already exceeds the int32_t range.
  const size_t cells = static_cast<size_t>(dimension) * static_cast<size_t>(dimension);
  // The trailing parentheses set each cell to null. Dimension 0 is allowed and still gets an array
  // of one cell.
  matrix->cells = new (std::nothrow) BLOB_CHOICE_LIST*[cells > 0 ? cells : 1]();
  if (!matrix->cells) {
    delete matrix;
    return ENGINE_NO_MEMORY;
  }
  matrix->dimension = dimension;
  *out = matrix;
  return ENGINE_OK;
}

// Frees the stored lists too, but skips the empty marker, which several cells may share and which
// is not a result.
void free_ratings_matrix(RATINGS_MATRIX* matrix) {
  if (!matrix) return;
  const size_t cells = static_cast<size_t>(matrix->dimension) * static_cast<size_t>(matrix->dimension);
  for (size_t i = 0; matrix->cells && i < cells; ++i)
    if (matrix->cells[i] && matrix->cells[i] != matrix->empty_cell) free_choice_list(matrix->cells[i]);
  delete[] matrix->cells;
  delete matrix;
}

// Returns a reference so that callers can assign to the cell. In a matrix of dimension 5, start 1
// and end 3 give index 16. The indexes are not checked here.
BLOB_CHOICE_LIST*& matrix_cell(RATINGS_MATRIX* matrix, int32_t start, int32_t end) {
  return matrix->cells[start + end * matrix->dimension];
}

void conceal_seam(const CHOP_SEAM* seam) { mark_seam(seam, 1); }
void expose_seam(const CHOP_SEAM* seam) { mark_seam(seam, 0); }

// Every call needs a matching unlink_piece_outlines with the same span, because until then the
// first blob's list runs on through the outlines of the later pieces.
void link_piece_outlines(CHOP_BLOB* first, const SEAM_ARRAY* seams, int32_t start, int32_t end) {
  CHOP_BLOB* blob = blob_at(first, start);
  if (!blob || !blob->first_outline || start >= end) return;
  for (int32_t k = start; k < end; ++k) {
    const CHOP_SEAM* seam = seam_or_null(seams, k);
    // Seam k lies between pieces k and k + 1, and its reach tells how many more pieces it touches.
    // In the span 2 to 5, seam 4 with reach_right 1 fails 5 < 5 and stays visible.
    if (seam && k - seam->reach_left >= start && k + seam->reach_right < end) conceal_seam(seam);
  }
  CHOP_OUTLINE* tail = last_outline(blob->first_outline);
  CHOP_BLOB* piece = blob->next_blob;
  for (int32_t i = start + 1; piece && i <= end; ++i, piece = piece->next_blob) {
    if (!piece->first_outline) continue;
    CHOP_OUTLINE* piece_tail = last_outline(piece->first_outline);
    if (piece_tail == tail) continue;  // already joined
    // The piece keeps its own first_outline, which later shows where the chain has to be cut.
    tail->next_outline = piece->first_outline;
    tail = piece_tail;
  }
}

void unlink_piece_outlines(CHOP_BLOB* start_blob, const SEAM_ARRAY* seams, int32_t start, int32_t end) {
  if (!start_blob) return;
  // Exposes the span's seams without repeating the reach test, so seams that were not concealed
  // are cleared as well.
  for (int32_t k = start; k < end; ++k) expose_seam(seam_or_null(seams, k));
  CHOP_OUTLINE* head = start_blob->first_outline;
  CHOP_BLOB* piece = start_blob->next_blob;
  for (int32_t i = start + 1; piece && i <= end; ++i, piece = piece->next_blob) {
    CHOP_OUTLINE* target = piece->first_outline;
    if (!target) continue;
    for (CHOP_OUTLINE* o = head; o; o = o->next_outline) {
      if (o->next_outline == target) {
        o->next_outline = nullptr;
        break;
      }
    }
    // The search for the next cut starts at this piece, whose list still runs on into those after
    // it.
    head = target;
  }
}

// On success the caller must release the array with delete[], even when the count is 0.
int collect_piece_boxes(const CHOP_BLOB* first, PIECE_BOX** boxes, int32_t* count) {
  *boxes = nullptr;
  *count = 0;
  int32_t n = 0;
  for (const CHOP_BLOB* b = first; b; b = b->next_blob) ++n;
  PIECE_BOX* array = new (std::nothrow) PIECE_BOX[n > 0 ? n : 1];
  if (!array) return ENGINE_NO_MEMORY;
  int32_t i = 0;
  for (const CHOP_BLOB* b = first; b; b = b->next_blob, ++i) blob_bounding_box(b, &array[i].top_left, &array[i].bottom_right);
  *boxes = array;
  *count = n;
  return ENGINE_OK;
}

// Both ends are inclusive and start must be a valid index. With y upwards, the top is the largest
// y and the bottom the smallest.
void union_piece_boxes(const PIECE_BOX* boxes, int32_t start, int32_t end, TPOINT* top_left, TPOINT* bottom_right) {
  *top_left = boxes[start].top_left;
  *bottom_right = boxes[start].bottom_right;
  for (int32_t i = start + 1; i <= end; ++i) {
    if (boxes[i].top_left.x < top_left->x) top_left->x = boxes[i].top_left.x;
    if (boxes[i].top_left.y > top_left->y) top_left->y = boxes[i].top_left.y;
    if (boxes[i].bottom_right.x > bottom_right->x) bottom_right->x = boxes[i].bottom_right.x;
    if (boxes[i].bottom_right.y < bottom_right->y) bottom_right->y = boxes[i].bottom_right.y;
  }
}

int classify_piece_span(void* recognizer, sdk_instance* instance, CHOP_BLOB* first, const SEAM_ARRAY* seams,
                        int32_t start, int32_t end, BLOB_CHOICE_LIST** out) {
  *out = nullptr;
  if (start < 0 || end < start) return VK_ERR_INVALID_PARAMETER;
  CHOP_BLOB* blob = blob_at(first, start);
  CHOP_BLOB* last = blob_at(blob, end - start);
  if (!blob || !last) return VK_ERR_INVALID_PARAMETER;
  CHOP_BLOB* previous = start > 0 ? blob_at(first, start - 1) : nullptr;
  link_piece_outlines(first, seams, start, end);
  // Joining changes only the outline lists, so last->next_blob is still the right-hand neighbour.
  int status = classify_segment_blob(recognizer, instance, previous, blob, last->next_blob, out);
  // Runs before the status is returned, so the pieces are separated again after a failed
  // classification too.
  unlink_piece_outlines(blob, seams, start, end);
  return status;
}

// Classifies a span at most once if that succeeds with a real list. The list handed out still
// belongs to the matrix and must not be freed by the caller.
int piece_span_choices(void* recognizer, sdk_instance* instance, RATINGS_MATRIX* matrix, CHOP_BLOB* first,
                       const SEAM_ARRAY* seams, int32_t start, int32_t end, BLOB_CHOICE_LIST** out) {
  *out = nullptr;
  if (!matrix || start < 0 || end < start || end >= matrix->dimension) return VK_ERR_INVALID_PARAMETER;
  BLOB_CHOICE_LIST*& cell = matrix_cell(matrix, start, end);
  if (cell == matrix->empty_cell) {
    BLOB_CHOICE_LIST* list = nullptr;
    int status = classify_piece_span(recognizer, instance, first, seams, start, end, &list);
    // A failure leaves the cell unchanged, so a later call tries again.
    if (status != ENGINE_OK) return status;
    cell = list;
  }
  *out = cell;
  return ENGINE_OK;
}

int build_ratings_matrix(sdk_instance* instance, const CHOP_BLOB* first, RATINGS_MATRIX** out) {
  *out = nullptr;
  PIECE_BOX* boxes = nullptr;
  int32_t n = 0;
  int status = collect_piece_boxes(first, &boxes, &n);
  if (status != ENGINE_OK) return status;
  RATINGS_MATRIX* matrix = nullptr;
  status = new_ratings_matrix(n, &matrix);
  if (status != ENGINE_OK) {
    delete[] boxes;
    return status;
  }
  for (int32_t start = 0; start < n; ++start) {
    // Only cells with end at or after start are filled, as a span cannot end before it begins.
    for (int32_t end = start; end < n; ++end) {
      TPOINT tl, br;
      union_piece_boxes(boxes, start, end, &tl, &br);
      auto same = [&](const PIECE_BOX& b) {
        return b.top_left.x == tl.x && b.top_left.y == tl.y && b.bottom_right.x == br.x && b.bottom_right.y == br.y;
      };
      // A group as large as one of its pieces must not take that piece's result.
      if (end > start && (same(boxes[start]) || same(boxes[end]))) {
        // Widening the box by one to the left and one downwards gives the group a key of its own:
        // a left edge of 10 is looked up as 9.
        tl.x = static_cast<int16_t>(tl.x - 1);
        br.y = static_cast<int16_t>(br.y - 1);
      }
      BLOB_CHOICE_LIST* list = nullptr;
      status = match_table_find_box(instance, pack_corner(tl.x, tl.y), pack_corner(br.x, br.y), &list);
      if (status != ENGINE_OK) {
        // Nothing has been handed to the caller yet, so the pending list, the matrix with its
        // stored lists and the boxes are all released here.
        free_choice_list(list);
        free_ratings_matrix(matrix);
        delete[] boxes;
        return status;
      }
      if (list) matrix_cell(matrix, start, end) = list;
    }
  }
  delete[] boxes;
  *out = matrix;
  return ENGINE_OK;
}
