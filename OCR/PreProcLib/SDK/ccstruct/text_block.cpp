/*
 * Builds, copies, moves and stores text rows and the blocks that hold them. Storage writes a
 * fixed-size record with the list lengths at set offsets, then the variable parts in an order that
 * writer and reader must share. The reader puts each stored length into its list object before
 * that list reads its elements. Status 1 means success; steps are chained on it, so the first
 * failure stops the rest and is returned.
 */
#include "ccstruct/text_block.h"

#include "ccstruct/blob_box.h"

#include <stdlib.h>
#include <string.h>

#include <new>

#include "ccstruct/list_elements.h"
#include "ccstruct/record_fields.h"
#include "ccutil/error_code.h"
#include "ccutil/serialise.h"
#include "vkstatus.h"

namespace {
// Writer and reader both use these sizes and the literal offsets in put and get. Changing one side
// alone, or either for data already stored, misplaces every part that follows.
constexpr size_t kRowRecordSize = 112;
constexpr size_t kBlockRecordSize = 232;
// A spline of more segments than 16-bit x positions is not a baseline.
constexpr int32_t kMaxStoredSegments = 65536;

using record_fields::get;
using record_fields::put;

// Copies the first eight bytes of the string's serialised image into the record; the reader lays
// them over a fresh string before de_dump. The image is a raw byte buffer, so no STRING destructor
// runs on it. The const_cast is there because prep_serialise is not a const method.
void put_string_length(uint8_t* record, size_t at, const STRING& text) {
  alignas(STRING) uint8_t image[sizeof(STRING)];
  const_cast<STRING&>(text).prep_serialise(reinterpret_cast<STRING*>(image));
  memcpy(record + at, image, 8);
}

// Turns a short write into a status, so callers can go on chaining on 1; read_record does the same
// for reading.
int write_record(FILE* stream, const uint8_t* record, size_t size) {
  if (write_record_bytes(stream, record, size) != size) {
    WRITE_FAILED.error("CLASSNAME::serialise", ERR_ABORT, nullptr);
    return VK_ERR_FILE_WRITE;
  }
  return 1;
}

int read_record(FILE* stream, uint8_t* record, size_t size) {
  if (read_record_bytes(stream, record, size) != size) {
    READ_FAILED.error("CLASSNAME::de_serialise", ERR_ABORT, nullptr);
    return VK_ERR_FILE_READ;
  }
  return 1;
}
}  // namespace

// Rows.

int TEXT_ROW::init_from_spline(int32_t segment_count, const int32_t* x_starts, const double* coefficients,
                               int16_t kern, int16_t space, float xheight, float ascender, float descender) {
  kerning = kern;
  spacing = space;
  x_height = xheight;
  ascender_rise = ascender;
  descender_drop = descender;
  return baseline.build(segment_count, x_starts, coefficients);
}

int TEXT_ROW::init_from_baseline(const QUAD_SPLINE& spline, int16_t kern, int16_t space, float xheight,
                                 float ascender, float descender) {
  kerning = kern;
  spacing = space;
  x_height = xheight;
  ascender_rise = ascender;
  descender_drop = descender;
  // The assignment yields a status, not a reference, and that status is the result of the whole
  // call. The metrics are already set if it fails.
  return baseline = spline;
}

// The sort passes pointers to the list's link pointers, hence the extra dereference before the
// cast to WERD. Subtracting p from q puts the highest top first.
int TEXT_ROW::compare_top(const void* a, const void* b) {
  const WERD* p = static_cast<const WERD*>(*static_cast<SLINK* const*>(a));
  const WERD* q = static_cast<const WERD*>(*static_cast<SLINK* const*>(b));
  return q->bounding_box().top - p->bounding_box().top;
}

// Brings the words into reading order, marks the first and last one and adds their boxes to the
// row's. A row without words is left as it is and counts as success.
int TEXT_ROW::recalc_bounding_box() {
  if (words.is_empty()) return 1;
  int16_t previous = 0;
  bool first = true, out_of_order = false;
  for_each_element<WERD>(words, [&](WERD* w) {
    BOX16 b = w->bounding_box();
    int16_t key = vertical ? b.top : b.left;
    // Horizontal words must have rising left edges, vertical ones falling tops. Lefts 10, 40, 25
    // call for a sort, as do tops 90, 60, 75; equal keys do not. Sorting is skipped when the order
    // already holds.
    if (!first && (vertical ? key > previous : key < previous)) out_of_order = true;
    previous = key;
    first = false;
  });
  if (out_of_order) {
    int status = words.sort(vertical ? &TEXT_ROW::compare_top : &WERD::compare_left);
    if (status != 1) return status;
  }
  // Must be read after the sort, which may put another word first. Both flags are written on every
  // word, so stale marks from an earlier order are cleared.
  SLINK* first_word = words.first();
  for_each_element<WERD>(words, [&](WERD* w) {
    w->set_flag(W_FIRST_IN_ROW, w == first_word);
    w->set_flag(W_LAST_IN_ROW, w == words.last);
    box += w->bounding_box();
  });
  return 1;
}

void TEXT_ROW::move(ICOORD vector) {
  for_each_element<WERD>(words, [&](WERD* w) { w->move(vector); });
  // A null box has no position to shift, so it stays null.
  if (!box.null_box())
    box = BOX16(static_cast<int16_t>(box.left + vector.x), static_cast<int16_t>(box.bottom + vector.y),
                static_cast<int16_t>(box.right + vector.x), static_cast<int16_t>(box.top + vector.y));
  baseline.move(vector.x, vector.y);
}

// The words are not copied and those already here are dropped, so the row ends up with the other's
// metrics and baseline but an empty word list. The self-assignment test matters for that reason:
// without it a row would lose its own words.
int TEXT_ROW::operator=(const TEXT_ROW& other) {
  if (&other == this) return 1;
  kerning = other.kerning;
  spacing = other.spacing;
  x_height = other.x_height;
  ascender_rise = other.ascender_rise;
  descender_drop = other.descender_drop;
  x_height_fixed = other.x_height_fixed;
  box = other.box;
  vertical = other.vertical;
  value64 = other.value64;
  words.clear();
  return baseline = other.baseline;
}

int TEXT_ROW::deep_copy(TEXT_ROW** out) const {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  return copy_by_assignment(*this, out);
}

// The list knows its elements only as SLINK; the cast makes delete run the destructor of TEXT_ROW,
// which releases the words and baseline.
void TEXT_ROW::destroyer(SLINK* row) { delete static_cast<TEXT_ROW*>(row); }

int TEXT_ROW::copier(const SLINK* source, SLINK** out) { return copy_link_by_assignment<TEXT_ROW>(source, out); }

int TEXT_ROW::serialise(FILE* stream, const SLINK* element) {
  const TEXT_ROW* row = static_cast<const TEXT_ROW*>(element);
  // Starts zeroed so that bytes no field covers are written as 0 instead of leftover stack
  // contents.
  uint8_t record[kRowRecordSize] = {};
  put(record, 32, row->vertical);
  put(record, 40, row->value64);
  put(record, 48, row->kerning);
  put(record, 52, row->spacing);
  put(record, 56, row->box);
  put(record, 64, row->x_height);
  put(record, 68, row->blob_height_estimate);
  put(record, 72, row->ascender_rise);
  put(record, 76, row->descender_drop);
  put(record, 80, static_cast<int64_t>(row->words.length()));
  int32_t segments = row->baseline.segment_count();
  put(record, 88, segments);
  int status = write_record(stream, record, kRowRecordSize);
  if (status == 1) status = row->words.serialise(stream);
  if (status != 1) return status;
  // The reader expects segments + 1 x starts even for 0 segments, so one zero is written to keep
  // the stream in step.
  if (segments < 1) {
    int32_t no_start = 0;  // an empty spline still stores its one x start
    return serialise_bytes(stream, &no_start, 4);
  }
  // One more x start than segments, four bytes each, then 16 bytes of coefficients per segment:
  // three segments store 16 and then 48 bytes.
  status = serialise_bytes(stream, row->baseline.x_starts(), 4 * (int64_t(segments) + 1));
  if (status == 1) status = serialise_bytes(stream, row->baseline.coefficients(), 16 * int64_t(segments));
  return status;
}

// *out stays null unless the whole row has been read; on failure the partly built row is destroyed
// here, so the caller has nothing to free.
int TEXT_ROW::de_serialise(FILE* stream, SLINK** out) {
  *out = nullptr;
  uint8_t record[kRowRecordSize];
  int status = read_record(stream, record, kRowRecordSize);
  if (status != 1) return status;
  TEXT_ROW* row = new (std::nothrow) TEXT_ROW;
  if (!row) {
    READ_FAILED.error("CLASSNAME::de_serialise", ERR_ABORT, nullptr);
    return 2;
  }
  get(record, 32, &row->vertical);
  get(record, 40, &row->value64);
  get(record, 48, &row->kerning);
  get(record, 52, &row->spacing);
  get(record, 56, &row->box);
  get(record, 64, &row->x_height);
  get(record, 68, &row->blob_height_estimate);
  get(record, 72, &row->ascender_rise);
  get(record, 76, &row->descender_drop);
  int32_t segments;
  get(record, 88, &segments);
  // Puts the stored word count into the first eight bytes of the list object, so it must come
  // before words.de_serialise.
  memcpy(static_cast<void*>(&row->words), record + 80, 8);
  status = row->words.de_serialise(stream);
  // Checked before the count sizes any allocation: negative or more than 65536 segments is a
  // format error. The words come first in the stream, so they have been read by then.
  if (status == 1 && (segments < 0 || segments > kMaxStoredSegments)) status = VK_ERR_FORMAT;
  void* starts = nullptr;
  void* coefficients = nullptr;
  // For 0 segments this still consumes the single stored x start, which is then discarded, and the
  // baseline keeps its default state.
  if (status == 1) status = de_serialise_bytes(stream, 4 * (int64_t(segments) + 1), &starts);
  if (status == 1 && segments > 0) status = de_serialise_bytes(stream, 16 * int64_t(segments), &coefficients);
  if (status == 1 && segments > 0) {
    // A stored segment packs its three coefficients into 16 bytes, while build takes plain triples
    // of double, so each is unpacked first. If malloc fails, status 2 keeps the loop from running.
    double* triples = static_cast<double*>(malloc(sizeof(double) * 3 * static_cast<size_t>(segments)));
    if (!triples) status = 2;
    for (int32_t i = 0; status == 1 && i < segments; ++i) {
      QUAD_COEFFS c;
      memcpy(&c, static_cast<uint8_t*>(coefficients) + 16 * i, 16);
      triples[3 * i] = c.a;
      triples[3 * i + 1] = c.b;
      triples[3 * i + 2] = c.c;
    }
    if (status == 1) status = row->baseline.build(segments, static_cast<int32_t*>(starts), triples);
    free(triples);
  }
  // Reached on success and failure alike. The pointers start as null, so buffers that were never
  // read are freed without effect.
  free(starts);
  free(coefficients);
  if (status != 1) {
    destroyer(row);
    return status;
  }
  *out = row;
  return 1;
}

// The text form holds just the number of rows, none of their contents.
int TEXT_ROW_LIST::serialise_text(FILE* stream) const { return write_int_line(stream, length()); }

int TEXT_ROW_LIST::de_serialise_text(FILE* stream) {
  return append_counted_elements<TEXT_ROW>(stream, this);
}

// Blocks.

int TEXT_BLOCK::init(const char* name_text, uint8_t prop, int16_t kern, int16_t space, int16_t xmin, int16_t ymin,
                     int16_t xmax, int16_t ymax) {
  int status = outline.init(xmin, ymin, xmax, ymax);
  if (status != 1) return status;
  status = name.assign_text(name_text ? name_text : "");
  if (status != 1) return status;
  // Angles are held as a vector, and (1, 0) stands for no turn.
  rotation_a = rotation_b = skew = FLOAT_POINT{1.0f, 0.0f};
  font_class = -1;
  // A block set up this way is a plain rectangle. The pointer must be nulled after the delete,
  // since rotate tests it.
  delete outline.polygon;
  outline.polygon = nullptr;
  proportional = prop;
  kerning = static_cast<int8_t>(kern);
  spacing = space;
  // Each side gets its two corners from ymin to ymax, the left one at xmin and the right one at
  // xmax. The chain stops at the first append that fails.
  status = outline.left_side.append_point(ICOORD(xmin, ymin));
  if (status == 1) status = outline.left_side.append_point(ICOORD(xmin, ymax));
  if (status == 1) status = outline.right_side.append_point(ICOORD(xmax, ymin));
  if (status == 1) status = outline.right_side.append_point(ICOORD(xmax, ymax));
  return status;
}

// Orders rows from the highest top downwards. The lambda captures nothing, so it can serve as a
// plain comparison function.
int TEXT_BLOCK::sort_rows() {
  return rows.sort([](const void* a, const void* b) {
    const TEXT_ROW* p = static_cast<const TEXT_ROW*>(*static_cast<SLINK* const*>(a));
    const TEXT_ROW* q = static_cast<const TEXT_ROW*>(*static_cast<SLINK* const*>(b));
    return q->box.top - p->box.top;
  });
}

// Turns the polygon and takes over its new box. A block without a polygon is left unchanged, and
// the rows are not turned.
void TEXT_BLOCK::rotate(FLOAT_POINT rotation) {
  if (!outline.polygon) return;
  outline.polygon->rotate(rotation);
  outline.box = outline.polygon->box;
}

// Shifts only the outline's box; side points, polygon and rows stay where they are.
void TEXT_BLOCK::move_box(ICOORD v) {
  BOX16& b = outline.box;
  if (!b.null_box())
    b = BOX16(static_cast<int16_t>(b.left + v.x), static_cast<int16_t>(b.bottom + v.y),
              static_cast<int16_t>(b.right + v.x), static_cast<int16_t>(b.top + v.y));
}

int TEXT_BLOCK::operator=(const TEXT_BLOCK& other) {
  if (&other == this) return 1;
  int status = outline.assign(other.outline);
  if (status != 1) return status;
  memcpy(values_a, other.values_a, sizeof values_a);
  proportional = other.proportional;
  kerning = other.kerning;
  spacing = other.spacing;
  index_value = other.index_value;
  image_top = other.image_top;
  image_height = other.image_height;
  measure = other.measure;
  joins_lines = other.joins_lines;
  breaks_lines = other.breaks_lines;
  // A failed name copy does not stop the rest: the remaining fields are still set and the rows
  // emptied before the status is returned. A failed outline copy, by contrast, returns at once.
  status = name.copy_from(other.name);
  rotation_a = other.rotation_a;
  rotation_b = other.rotation_b;
  skew = other.skew;
  rows.clear();
  return status;
}

int TEXT_BLOCK::deep_copy(TEXT_BLOCK** out) const {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  return copy_by_assignment(*this, out);
}

void TEXT_BLOCK::destroyer(SLINK* block) { delete static_cast<TEXT_BLOCK*>(block); }

int TEXT_BLOCK::copier(const SLINK* source, SLINK** out) { return copy_link_by_assignment<TEXT_BLOCK>(source, out); }

int TEXT_BLOCK::serialise(FILE* stream, const SLINK* element) {
  const TEXT_BLOCK* block = static_cast<const TEXT_BLOCK*>(element);
  uint8_t record[kBlockRecordSize] = {};
  put(record, 24, static_cast<int64_t>(block->outline.left_side.length()));
  put(record, 32, static_cast<int64_t>(block->outline.right_side.length()));
  put(record, 40, block->outline.box);
  put(record, 48, block->outline.index);
  put(record, 52, block->outline.quick_rect);
  put(record, 64, block->values_a);
  put(record, 72, block->proportional);
  put(record, 73, block->kerning);
  put(record, 74, block->spacing);
  put(record, 76, block->pitch);
  put(record, 78, block->font_class);
  put(record, 80, block->values_b);
  put_string_length(record, 88, block->name);
  put(record, 120, static_cast<int64_t>(block->rows.length()));
  put(record, 128, static_cast<int64_t>(block->blobs.length()));
  put(record, 136, block->rotation_a);
  put(record, 144, block->rotation_b);
  put(record, 152, block->skew);
  int status = write_record(stream, record, kBlockRecordSize);
  // From here the order is name, rows, blobs, left side, right side, which differs from the order
  // of their lengths in the record. de_serialise follows the same sequence.
  if (status == 1) status = const_cast<STRING&>(block->name).dump(stream);
  if (status == 1) status = block->rows.internal_dump(stream, &TEXT_ROW::serialise);
  if (status == 1) status = block->blobs.serialise(stream);
  if (status == 1) status = block->outline.left_side.internal_dump(stream, &ICOORDELT::serialise);
  if (status == 1) status = block->outline.right_side.internal_dump(stream, &ICOORDELT::serialise);
  return status;
}

int TEXT_BLOCK::de_serialise(FILE* stream, SLINK** out) {
  *out = nullptr;
  uint8_t record[kBlockRecordSize];
  int status = read_record(stream, record, kBlockRecordSize);
  if (status != 1) return status;
  TEXT_BLOCK* block = new (std::nothrow) TEXT_BLOCK;
  if (!block) {
    READ_FAILED.error("CLASSNAME::de_serialise", ERR_ABORT, nullptr);
    return 2;
  }
  get(record, 40, &block->outline.box);
  get(record, 48, &block->outline.index);
  get(record, 52, &block->outline.quick_rect);
  get(record, 64, &block->values_a);
  get(record, 72, &block->proportional);
  get(record, 73, &block->kerning);
  get(record, 74, &block->spacing);
  get(record, 76, &block->pitch);
  get(record, 78, &block->font_class);
  get(record, 80, &block->values_b);
  get(record, 136, &block->rotation_a);
  get(record, 144, &block->rotation_b);
  get(record, 152, &block->skew);
  memcpy(static_cast<void*>(&block->name), record + 88, 8);
  status = block->name.de_dump(stream);
  if (status == 1) {
    // Each list receives its stored length only when its turn comes. If an earlier part fails, the
    // later lists are still empty when destroyer clears the block; setting all the lengths up
    // front would leave it lists with no elements behind them.
    memcpy(static_cast<void*>(&block->rows), record + 120, 8);
    status = block->rows.internal_de_dump(stream, &TEXT_ROW::de_serialise);
  }
  if (status == 1) {
    memcpy(static_cast<void*>(&block->blobs), record + 128, 8);
    status = block->blobs.de_serialise(stream);
  }
  if (status == 1) {
    memcpy(static_cast<void*>(&block->outline.left_side), record + 24, 8);
    status = block->outline.left_side.internal_de_dump(stream, &ICOORDELT::de_serialise);
  }
  if (status == 1) {
    memcpy(static_cast<void*>(&block->outline.right_side), record + 32, 8);
    status = block->outline.right_side.internal_de_dump(stream, &ICOORDELT::de_serialise);
  }
  if (status != 1) {
    destroyer(block);
    return status;
  }
  *out = block;
  return 1;
}

int TEXT_BLOCK_LIST::serialise_text(FILE* stream) const { return write_int_line(stream, length()); }

int TEXT_BLOCK_LIST::de_serialise_text(FILE* stream) {
  return append_counted_elements<TEXT_BLOCK>(stream, this);
}

// Takes metrics and baseline from the row in progress, but kerning and spacing from the arguments.
// Box and words are left alone, so the caller fills in the words and then calls
// recalc_bounding_box.
int TEXT_ROW::init_from_row(const TO_ROW* row, int16_t kern, int16_t space) {
  if (!row) return VK_ERR_INVALID_PARAMETER;
  x_height = row->x_height;
  ascender_rise = row->ascender_rise;
  descender_drop = row->descender_drop;
  kerning = kern;
  spacing = space;
  return baseline = row->baseline;
}
