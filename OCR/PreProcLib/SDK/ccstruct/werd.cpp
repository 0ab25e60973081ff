/*
 * Builds, copies, joins, converts and stores words, and owns the blobs they hold. Both blob lists
 * of a word share one kind, outline-coded or polygonal, and the W_POLYGONAL flag picks the table
 * of functions that frees, copies, boxes, writes and reads them. The flag must therefore match the
 * lists whenever they are cleared, copied or written, which fixes the order of steps in several
 * methods. A fallible call returns 1 on success, and a method that makes a new word deletes it on
 * failure and leaves the out pointer null. Copies go through deep_copy_from, and the stored form
 * is a fixed record followed by the text and the two blob lists.
 */
#include "ccstruct/werd.h"

#include <math.h>
#include <string.h>

#include <new>

#include "Engine/sdk_instance.h"
#include "ccstruct/blob_kind.h"
#include "ccstruct/list_elements.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/record_fields.h"
#include "ccutil/error_code.h"
#include "ccutil/serialise.h"
#include "vkstatus.h"

namespace {
// The table needs a function on SLINK, so this adapter casts to the outline-coded type before
// asking for the box.
BOX16 outline_box(const SLINK* blob) { return static_cast<const C_BLOB*>(blob)->bounding_box(); }
const BLOB_KIND_OPS kOutlineOps = {&C_BLOB::destroyer, &C_BLOB::copier, &C_BLOB::serialise, &C_BLOB::de_serialise,
                                   &outline_box};

// Stored word record: 544 bytes; pointer slots mean nothing in the stream.
constexpr size_t kRecordSize = 544;
// The line fits fill the record from 16 up to the first mark: 16 + 5 * 88 = 456, which is
// kRerowMarkAt. Changing the number of fits or their size shifts every later offset.
constexpr size_t kLineFitsAt = 16, kLineFitSize = 88;
constexpr size_t kRerowMarkAt = 456, kRerowFlagAt = 460, kRerowValueAt = 464, kControlAt = 468,
                 kRecursionAt = 469, kOutputAt = 470, kBlankAt = 471, kExtraAt = 472, kFlagsAt = 474, kTextAt = 480,
                 kBlobsAt = 512, kRejectedAt = 520, kCreatorAt = 528, kScoreAt = 529, kScoreExtraAt = 530,
                 kStageAt = 531;

using record_fields::get;
using record_fields::put;

// Offsets are relative to the fit's own 88-byte slot; the last field starts at 84 and takes the
// final 4 bytes. Of the spline only the segment count is written. Bytes between the fields keep
// the zeros the caller filled the record with.
void put_line_fit(uint8_t* r, const WORD_LINE_FIT& f) {
  put(r, 0, f.line_size);
  put(r, 8, f.spline.segment_count());
  put(r, 32, f.x_height);
  put(r, 36, f.descender_drop);
  put(r, 40, f.ascender_rise);
  put(r, 44, f.x_height_evidence);
  put(r, 48, f.x_height_confident);
  put(r, 52, f.reserved);
  put(r, 56, f.line_intercept);
  put(r, 60, f.line_error);
  put(r, 64, f.fit_weight);
  put(r, 68, f.line_offset);
  put(r, 72, f.extent);
  put(r, 84, f.fit_index);
}

void clear_list(SLINK_LIST* list, bool polygonal) {
  const BLOB_KIND_OPS* ops = blob_ops(polygonal);
  list->internal_clear(ops ? ops->destroyer : nullptr);
}

// The iterator goes to the last element first, so the added blobs follow the present ones and keep
// their order.
void append_list(SLINK_LIST* to, SLINK_LIST* from) {
  SLINK_ITERATOR it(to);
  it.move_to_last();
  it.add_list_after(from);
}

// What both kinds of word start from: no flags, the text, the tag, the blobs
// taken over from the list, the blank count; no line fit and no stage yet.
int start_word(WERD* word, SLINK_LIST* blob_list, uint8_t blanks, const char* text_in, uint8_t tag) {
  word->flags = 0;
  // The text is set before the blobs are taken over, so if it fails the caller's list still holds
  // all its blobs.
  int status = word->text.assign_text(text_in ? text_in : "");
  if (status != 1) return status;
  word->creator_tag = tag;
  word->current_line_fit = nullptr;
  if (blob_list) append_list(&word->blobs, blob_list);
  word->blank_count = blanks;
  word->recognition_stage = 0;
  return 1;
}
}  // namespace

const BLOB_KIND_OPS* outline_blob_ops() { return &kOutlineOps; }

void WORD_LINE_FIT::set_line(const sdk_instance* instance, int32_t blob_count, float gradient, float intercept,
                             float error) {
  double weight = instance ? instance->settings.fit_error_weight : 3.0;
  line_intercept = intercept;
  line_error = error;
  fit_weight = static_cast<float>(blob_count - error * weight);
  line_offset = static_cast<float>(intercept / sqrt(1.0 + static_cast<double>(gradient) * gradient));
}

void WORD_LINE_FIT::set_extent(float a, float b, float c) {
  extent[0] = a;
  extent[1] = b;
  extent[2] = c;
}

int WORD_LINE_FIT::assign(const WORD_LINE_FIT& o) {
  // The spline's assignment returns a status instead of a reference. It runs first because it is
  // the one step that can fail, so the plain fields are untouched on failure.
  int status = spline = o.spline;
  if (status != 1) return status;
  line_size = o.line_size;
  x_height = o.x_height;
  descender_drop = o.descender_drop;
  ascender_rise = o.ascender_rise;
  x_height_evidence = o.x_height_evidence;
  x_height_confident = o.x_height_confident;
  reserved = o.reserved;
  line_intercept = o.line_intercept;
  line_error = o.line_error;
  fit_weight = o.fit_weight;
  line_offset = o.line_offset;
  memcpy(extent, o.extent, sizeof extent);
  fit_index = o.fit_index;
  return 1;
}

WERD::~WERD() { clear_blobs(); }

// The flag is read here to choose the destroyer, so it must still describe the blobs when the word
// dies.
void WERD::clear_blobs() {
  clear_list(&blobs, polygonal());
  clear_list(&rejected_blobs, polygonal());
  // Whatever a polygonal word left behind is outline-coded.
  blobs.internal_clear(&C_BLOB::destroyer);
  rejected_blobs.internal_clear(&C_BLOB::destroyer);
}

// Splits the blobs in two passes. The first sends blobs with outlines of both polarities to
// rejected_blobs and counts the rest; the second sends the minority polarity after them. With
// three normal blobs, one reversed and one mixed, the mixed one goes first, the counts are 3 to 1,
// W_INVERSE stays off and the reversed blob is rejected too.
int WERD::init(C_BLOB_LIST* blob_list, uint8_t blanks, const char* text_in, uint8_t tag) {
  int status = start_word(this, blob_list, blanks, text_in, tag);
  if (status != 1) return status;
  // Polarity: a blob whose outer outline was reversed is white on black.
  auto first_reversed = [](const C_BLOB* b) {
    const CHAIN_OUTLINE* o = b->outlines.first_outline();
    return o && (o->flags & 1);
  };
  int32_t reversed = 0, normal = 0;
  SLINK_ITERATOR it(&blobs);
  SLINK_ITERATOR rej_it(&rejected_blobs);
  if (!it.empty()) {
    for (it.mark_pass_start(); !it.pass_done(); it.forward()) {
      C_BLOB* blob = static_cast<C_BLOB*>(it.data());
      bool first = first_reversed(blob), mixed = false;
      for_each_element<CHAIN_OUTLINE>(blob->outlines, [&](CHAIN_OUTLINE* o) {
        if (((o->flags & 1) != 0) != first) mixed = true;
      });
      if (mixed) {
        rej_it.append(it.extract());
      } else if (first) {
        ++reversed;
      } else {
        ++normal;
      }
    }
  }
  // A tie, including two zero counts, leaves the word normal.
  bool inverse = reversed > normal;
  set_flag(W_INVERSE, inverse);
  // The first pass may have taken out every blob, so emptiness is tested again; attaching anew
  // starts the second pass from the list as it now stands.
  if (!it.empty()) {
    it.attach(&blobs);
    for (it.mark_pass_start(); !it.pass_done(); it.forward()) {
      // Mixed blobs are already gone, so the first outline speaks for the whole blob here.
      if (first_reversed(static_cast<C_BLOB*>(it.data())) != inverse) rej_it.append(it.extract());
    }
  }
  return 1;
}

int WERD::init_polygonal(SLINK_LIST* blob_list, uint8_t blanks, const char* text_in, uint8_t tag) {
  // Tested before the list is touched, so a refusal leaves the blobs with the caller.
  if (!poly_blob_ops()) return VK_ERR_NOT_AVAILABLE;
  int status = start_word(this, blob_list, blanks, text_in, tag);
  if (status != 1) return status;
  // Has to come after start_word, which resets the flags to 0.
  flags |= W_POLYGONAL;
  return 1;
}

// Takes the given blobs but the source's text, flags and marks. The blobs must be of the source's
// kind, because its polygonal flag is copied and decides from then on how they are handled. The
// source's line fits are not taken.
int WERD::clone_with_blobs(SLINK_LIST* blob_list, const WERD* source) {
  if (!source) return VK_ERR_INVALID_PARAMETER;
  flags = source->flags;
  int status = text.copy_from(source->text);
  if (status != 1) return status;
  creator_tag = source->creator_tag;
  blank_count = source->blank_count;
  recognition_stage = source->recognition_stage;
  current_line_fit = nullptr;
  if (blob_list) append_list(&blobs, blob_list);
  return 1;
}

int WERD::deep_copy_from(const WERD& source) {
  // Copying a word onto itself must stop here, since the steps below would clear the very blobs
  // they are to copy.
  if (&source == this) return 1;
  blank_count = source.blank_count;
  extra_mark = source.extra_mark;
  // The old blobs are cleared under the old kind, before the source's flags replace it. After
  // line-by-line reordering the wrong destroyer could run on them.
  bool was_polygonal = polygonal();
  clear_list(&blobs, was_polygonal);
  clear_list(&rejected_blobs, was_polygonal);
  flags = source.flags;
  int status = text.copy_from(source.text);
  if (status != 1) return status;
  creator_tag = source.creator_tag;
  const BLOB_KIND_OPS* ops = blob_ops(source.polygonal());
  if (!ops) return VK_ERR_NOT_AVAILABLE;
  status = blobs.deep_copy(source.blobs, ops->copier);
  if (status == 1) status = rejected_blobs.deep_copy(source.rejected_blobs, ops->copier);
  if (status != 1) return status;
  for (int i = 0; i < kWordLineFits; ++i) {
    // A fit whose spline has no segment is not in use; it is passed over and this word's fit at
    // that index stays as it was.
    if (source.line_fits[i].spline.segment_count() < 1) continue;
    status = line_fits[i].assign(source.line_fits[i]);
    if (status != 1) return status;
  }
  // The pointer refers into the source's own array, so it is translated by index: a source
  // pointing at its line_fits[2] makes this word point at its own line_fits[2]. A pointer to
  // anything outside that array becomes null.
  current_line_fit = nullptr;
  for (int i = 0; i < kWordLineFits; ++i)
    if (source.current_line_fit == &source.line_fits[i]) current_line_fit = &line_fits[i];
  rerow_mark = source.rerow_mark;
  recognition_stage = source.recognition_stage;
  rerow_flag = source.rerow_flag;
  rerow_value = source.rerow_value;
  control_mark = source.control_mark;
  recursion_mark = source.recursion_mark;
  output_mark = source.output_mark;
  vertical = source.vertical;
  italic_word = source.italic_word;
  joined_line = source.joined_line;
  has_own_baseline = source.has_own_baseline;
  slant_state = source.slant_state;
  slant_left = source.slant_left;
  slant_right = source.slant_right;
  slant_score = source.slant_score;
  slant_aux = source.slant_aux;
  slant_light = source.slant_light;
  return 1;
}

// The link is cleared even when the copy failed, while assign leaves it alone so that a word can
// be overwritten in its place in a list.
int WERD::operator=(const WERD& source) {
  int status = deep_copy_from(source);
  next = nullptr;
  return status;
}

int WERD::assign(const WERD& source) { return deep_copy_from(source); }

// The status 2 stands for a failed allocation. The assignment leaves the new word unlinked, and a
// partly filled copy is deleted, so the caller gets either a full word or null.
int WERD::clone(WERD** out) const {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  WERD* word = new (std::nothrow) WERD;
  if (!word) return 2;
  int status = (*word = *this);
  if (status != 1) {
    delete_werd(word);
    return status;
  }
  *out = word;
  return 1;
}

// The flags come along although the lists stay empty, so blobs added later must be of this word's
// kind.
int WERD::copy_without_blobs(WERD** out) const {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  WERD* word = new (std::nothrow) WERD;
  if (!word) return 2;
  int status = word->text.copy_from(text);
  if (status != 1) {
    delete_werd(word);
    return status;
  }
  word->blank_count = blank_count;
  word->flags = flags;
  word->extra_mark = extra_mark;
  word->rerow_mark = rerow_mark;
  word->creator_tag = creator_tag;
  word->word_score = word_score;
  word->word_score_extra = word_score_extra;
  word->recognition_stage = recognition_stage;
  *out = word;
  return 1;
}

// Moves the blobs over and leaves the other word alive but without them; the caller still owns it.
// Both words must hold the same kind, because the moved blobs are handled by this word's flag
// afterwards. Joining a word to itself does nothing.
void WERD::join_on(WERD* other) {
  if (!other || other == this) return;
  append_list(&blobs, &other->blobs);
  append_list(&rejected_blobs, &other->rejected_blobs);
}

// Unlike join_on this copies, so the other word keeps its blobs, and a difference in kind is
// refused.
int WERD::copy_on(const WERD* other) {
  // Blobs of the other kind cannot be copied as this word's kind.
  if (!other || other->polygonal() != polygonal()) return VK_ERR_INVALID_PARAMETER;
  const BLOB_KIND_OPS* ops = blob_ops(polygonal());
  if (!ops) return VK_ERR_NOT_AVAILABLE;
  int status = blobs.deep_copy(other->blobs, ops->copier);
  if (status == 1 && !other->rejected_blobs.is_empty())
    status = rejected_blobs.deep_copy(other->rejected_blobs, ops->copier);
  return status;
}

// Worked out afresh on each call as the union over both lists, so rejected blobs widen the word
// too. With no blobs, or no functions for the kind, the box is a default one.
BOX16 WERD::bounding_box() const {
  BOX16 box;
  const BLOB_KIND_OPS* ops = blob_ops(polygonal());
  if (!ops) return box;
  for_each_element<SLINK>(rejected_blobs, [&](SLINK* b) { box += ops->box(b); });
  for_each_element<SLINK>(blobs, [&](SLINK* b) { box += ops->box(b); });
  return box;
}

// The cast matters: deleting as a WERD runs its destructor, which frees the blobs.
void delete_werd(SLINK* word) { delete static_cast<WERD*>(word); }
void WERD::destroyer(SLINK* element) { delete_werd(element); }

int WERD::copier(const SLINK* source, SLINK** out) {
  WERD* copy = nullptr;
  int status = static_cast<const WERD*>(source)->clone(&copy);
  *out = copy;
  return status;
}

// Negative when a starts further left: lefts of 40 and 100 give -60. Each comparison walks all
// blobs of both words, as the boxes are not kept.
int word_left_order(const WERD* a, const WERD* b) { return a->bounding_box().left - b->bounding_box().left; }

// The arguments point at array slots holding element pointers, as qsort passes them, hence the
// extra dereference.
int WERD::compare_left(const void* a, const void* b) {
  return word_left_order(static_cast<const WERD*>(*static_cast<SLINK* const*>(a)),
                         static_cast<const WERD*>(*static_cast<SLINK* const*>(b)));
}

// The reader must take the parts in the order written here: record, text, blobs, rejected blobs.
// The slant fields and output marks such as vertical are not stored.
int WERD::serialise(FILE* stream, const SLINK* element) {
  const WERD* word = static_cast<const WERD*>(element);
  uint8_t record[kRecordSize] = {};  // on the stack: writing a word needs no memory
  for (int i = 0; i < kWordLineFits; ++i) put_line_fit(record + kLineFitsAt + i * kLineFitSize, word->line_fits[i]);
  put(record, kRerowMarkAt, word->rerow_mark);
  put(record, kRerowFlagAt, word->rerow_flag);
  put(record, kRerowValueAt, word->rerow_value);
  put(record, kControlAt, word->control_mark);
  put(record, kRecursionAt, word->recursion_mark);
  put(record, kOutputAt, word->output_mark);
  put(record, kBlankAt, word->blank_count);
  put(record, kExtraAt, word->extra_mark);
  put(record, kFlagsAt, word->flags);
  // The text prepares its stored form in an aligned scratch buffer, so the live string is not
  // replaced; the first 8 bytes of that form go into the record.
  alignas(STRING) uint8_t text_image[sizeof(STRING)];
  const_cast<STRING&>(word->text).prep_serialise(reinterpret_cast<STRING*>(text_image));
  memcpy(record + kTextAt, text_image, 8);
  // The list slots carry element counts instead of pointers, and de_serialise hands these counts
  // to the list readers.
  put(record, kBlobsAt, static_cast<int64_t>(word->blobs.length()));
  put(record, kRejectedAt, static_cast<int64_t>(word->rejected_blobs.length()));
  put(record, kCreatorAt, word->creator_tag);
  put(record, kScoreAt, word->word_score);
  put(record, kScoreExtraAt, word->word_score_extra);
  put(record, kStageAt, word->recognition_stage);
  if (write_record_bytes(stream, record, kRecordSize) != kRecordSize) {
    WRITE_FAILED.error("CLASSNAME::serialise", ERR_ABORT, nullptr);
    return VK_ERR_FILE_WRITE;
  }
  int status = const_cast<STRING&>(word->text).dump(stream);
  if (status != 1) return status;
  const BLOB_KIND_OPS* ops = blob_ops(word->polygonal());
  if (!ops) return VK_ERR_NOT_AVAILABLE;
  status = word->blobs.internal_dump(stream, ops->writer);
  if (status != 1) return status;
  // Rejected blobs are of the word's kind too (a polygonal copy turns both
  // lists); writing them as outline-coded would misread the records.
  return word->rejected_blobs.internal_dump(stream, ops->writer);
}

// Line fits and the current fit pointer are not restored, so a word read back has their defaults.
int WERD::de_serialise(FILE* stream, SLINK** out) {
  *out = nullptr;
  uint8_t record[kRecordSize];
  if (read_record_bytes(stream, record, kRecordSize) != kRecordSize) {
    READ_FAILED.error("CLASSNAME::de_serialise", ERR_ABORT, nullptr);
    return VK_ERR_FILE_READ;
  }
  WERD* word = new (std::nothrow) WERD;
  if (!word) {
    READ_FAILED.error("STRING::de_serialise", ERR_ABORT, nullptr);
    return 2;
  }
  get(record, kRerowMarkAt, &word->rerow_mark);
  get(record, kRerowFlagAt, &word->rerow_flag);
  get(record, kRerowValueAt, &word->rerow_value);
  get(record, kControlAt, &word->control_mark);
  get(record, kRecursionAt, &word->recursion_mark);
  get(record, kOutputAt, &word->output_mark);
  get(record, kBlankAt, &word->blank_count);
  get(record, kExtraAt, &word->extra_mark);
  get(record, kCreatorAt, &word->creator_tag);
  get(record, kScoreAt, &word->word_score);
  get(record, kScoreExtraAt, &word->word_score_extra);
  get(record, kStageAt, &word->recognition_stage);
  // Held apart from the word until the kind is known to be supported. If it is not, the word is
  // deleted with its initial flags and empty lists.
  uint16_t stored_flags;
  get(record, kFlagsAt, &stored_flags);
  const BLOB_KIND_OPS* ops = blob_ops((stored_flags & W_POLYGONAL) != 0);
  int status = ops ? 1 : VK_ERR_FORMAT;
  if (status == 1) {
    word->flags = stored_flags;  // the destructor then frees blobs of the stored kind
    // These bytes are a stored image and not yet a usable string; de_dump must follow at once to
    // load the text.
    memcpy(static_cast<void*>(&word->text), record + kTextAt, 8);
    status = word->text.de_dump(stream);
  }
  if (status == 1) {
    // For a moment the list holds a raw count, which its reader turns into elements. Each count is
    // copied only after the earlier parts succeeded, so a failed text leaves both lists empty for
    // the destructor.
    memcpy(static_cast<void*>(&word->blobs), record + kBlobsAt, 8);
    status = word->blobs.internal_de_dump(stream, ops->reader);
  }
  if (status == 1) {
    memcpy(static_cast<void*>(&word->rejected_blobs), record + kRejectedAt, 8);
    status = word->rejected_blobs.internal_de_dump(stream, ops->reader);
  }
  if (status != 1) {
    delete word;
    return status;
  }
  *out = word;
  return 1;
}

// Writes the number of words only, not their contents.
int WERD_LIST::text_dump(FILE* stream) const { return write_int_line(stream, length()); }

int WERD_LIST::text_de_dump(FILE* stream) {
  return append_counted_elements<WERD>(stream, this);
}

// Polygonal blobs take float vectors, so the integer vector is converted once before the loop.
void WERD::move(ICOORD vector) {
  if (polygonal()) {
    FLOAT_POINT v{static_cast<float>(vector.x), static_cast<float>(vector.y)};
    for_each_element<POLY_BLOB>(blobs, [&](POLY_BLOB* b) { b->move(v); });
  } else {
    for_each_element<C_BLOB>(blobs, [&](C_BLOB* b) { b->move(vector); });
  }
}

// An outline-coded word is left unchanged and the error is recorded in the instance, as there is
// no status to return.
void WERD::scale(sdk_instance* instance, float factor) {
  if (!polygonal()) {
    sdk_set_instance_error(instance, -1505, L"cannot scale an outline-coded word");
    return;
  }
  for_each_element<POLY_BLOB>(blobs, [&](POLY_BLOB* b) { b->scale(factor); });
}

// A polygonal word is simply deep copied and x_height is not used. An outline-coded one is
// converted blob by blob, each list into its counterpart, so the polarity split survives.
int WERD::poly_copy(WERD** out, float x_height) const {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  WERD* word = new (std::nothrow) WERD;
  if (!word) return 2;
  int status = 1;
  if (polygonal()) {
    status = (*word = *this);
  } else {
    word->creator_tag = creator_tag;
    word->word_score = word_score;
    word->word_score_extra = word_score_extra;
    word->recognition_stage = recognition_stage;
    // Set before any blob is appended, so deleting the word after a failure frees the converted
    // blobs as polygonal ones.
    word->flags = static_cast<uint16_t>(flags | W_POLYGONAL);
    status = word->text.copy_from(text);
    word->extra_mark = extra_mark;
    word->recursion_mark = recursion_mark;
    const SLINK_LIST* from[2] = {&blobs, &rejected_blobs};
    SLINK_LIST* to[2] = {&word->blobs, &word->rejected_blobs};
    for (int i = 0; i < 2 && status == 1; ++i) {
      for_each_element<C_BLOB>(*from[i], [&](C_BLOB* b) {
        // Returning ends only the current element, so after a failure the remaining blobs are
        // passed over here.
        if (status != 1) return;
        POLY_BLOB* poly = new (std::nothrow) POLY_BLOB;
        if (!poly) {
          status = 2;
          return;
        }
        status = poly->from_c_blob(b, x_height);
        if (status != 1) {
          // The blob is in no list yet, so deleting the word would not free it.
          POLY_BLOB::destroyer(poly);
          return;
        }
        to[i]->append_element(poly);
      });
    }
    word->blank_count = blank_count;
  }
  if (status != 1) {
    delete_werd(word);
    return status;
  }
  *out = word;
  return 1;
}
