/*
 * Fills the lent result buffer with character records and tells how much room is left. Both
 * appends take the same path: claim_slot checks state, first byte and room and raises the header's
 * count, then the record is written in place. The recognised append also settles the id of the
 * head choice, perhaps swapping a small letter for its capital or back, before it takes text,
 * certainty and alternatives from the choice list. The header and resbuf_state are shared with the
 * protocol code, which must have moved the instance into a text state before either append
 * succeeds.
 */
#include "ccutil/result_buffer.h"

#include <math.h>
#include <string.h>

#include "Engine/engine_files.h"
#include "Engine/sdk_instance.h"
#include "ccstruct/choices.h"
#include "ccstruct/page_result.h"
#include "ccstruct/text_block.h"
#include "ccutil/char_code_set.h"
#include "ccutil/result_protocol.h"
#include "vkstatus.h"

// Success is 1 here, not RESBUF_OK. A null buffer with size 0 detaches the current one. Only the
// pointer is stored, so the memory must outlive its use by the instance. The state becomes
// RESBUF_IDLE, in which the appends are still refused.
int resbuf_attach(sdk_instance* instance, uint8_t* buffer, int32_t size) {
  if (!instance || (buffer && size < kResultHeaderSize) || (!buffer && size != 0)) return VK_ERR_INVALID_PARAMETER;
  instance->result_buffer = buffer;
  instance->result_buffer_size = size;
  instance->resbuf_state = RESBUF_IDLE;
  instance->resbuf_entries = 0;
  instance->resbuf_block_pos = 0;
  instance->resbuf_lock_handle = nullptr;
  instance->resbuf_signal_handle = nullptr;
  return 1;
}

OCR_RESULT_HEADER* resbuf_header(sdk_instance* instance) {
  if (!instance || !instance->result_buffer || instance->result_buffer_size < kResultHeaderSize) return nullptr;
  return reinterpret_cast<OCR_RESULT_HEADER*>(instance->result_buffer);
}

// Checks the index against the buffer's size, not the header's count, so claim_slot can ask for
// the slot just past the last record. Record 0 ends at byte 32 + 192 = 224.
OCR_CHAR_RECORD* resbuf_record(sdk_instance* instance, int32_t index) {
  OCR_RESULT_HEADER* header = resbuf_header(instance);
  if (!header || index < 0) return nullptr;
  // Computed in 64 bits, so a huge index is rejected by the size check instead of overflowing.
  int64_t end = kResultHeaderSize + (static_cast<int64_t>(index) + 1) * kResultRecordSize;
  if (end > instance->result_buffer_size) return nullptr;
  return reinterpret_cast<OCR_CHAR_RECORD*>(instance->result_buffer + kResultHeaderSize +
                                            static_cast<int64_t>(index) * kResultRecordSize);
}

namespace {
// Slots left after the one kept for the end marker.
int64_t spare_slots(const sdk_instance* instance) {
  const OCR_RESULT_HEADER* header = reinterpret_cast<const OCR_RESULT_HEADER*>(instance->result_buffer);
  uint32_t size = static_cast<uint32_t>(instance->result_buffer_size);
  // 224 is the header plus one record, the slot held back for the end marker. The standard buffer
  // gives (6144224 - 224) / 192 = 32000 slots before the count is taken off.
  return static_cast<int64_t>((size - 224u) / 192u) - header->count;
}

// Zero, negative and NaN factors become 1, so the divisions by a scale never see zero.
float scale_or_one(float factor) { return factor > 0.0f ? factor : 1.0f; }

// Maps certainty linearly to 0..100: 0 gives 100, -4 gives 80, and -20 or lower gives 0.
uint8_t confidence_of(float certainty) {
  double value = floor(5.0 * static_cast<double>(certainty) + 100.0);
  // Written as a negated test so that NaN, which fails every comparison, also gives 0 and never
  // reaches the integer cast.
  if (!(value > 0.0)) return 0;
  return value > 100.0 ? 100 : static_cast<uint8_t>(value);
}

bool is_whitespace(int32_t byte) { return byte == 9 || byte == 10 || byte == 13 || byte == 32; }

// Checks shared by both appends; on success the record is the new slot.
int claim_slot(sdk_instance* instance, int32_t first_byte, OCR_CHAR_RECORD** out) {
  *out = nullptr;
  if (!instance) return VK_ERR_INVALID_PARAMETER;
  // Needs a buffer and one of the two text states. Otherwise the error goes both to the instance
  // and, through resbuf_fail, to the reader; a protocol already under way ends in RESBUF_DEAD, so
  // later appends fail too.
  if (!resbuf_header(instance) ||
      (instance->resbuf_state != RESBUF_TEXT && instance->resbuf_state != RESBUF_TEXT_MORE)) {
    sdk_set_instance_error(instance, RESBUF_WRONG_STATE, nullptr);
    resbuf_fail(instance, RESBUF_WRONG_STATE);
    return RESBUF_WRONG_STATE;
  }
  // Unlike the wrong-state case, resbuf_fail is not called, so the caller can go on appending
  // after a refused whitespace character.
  if (is_whitespace(first_byte)) {
    sdk_set_instance_error(instance, RESBUF_WRONG_STATE, nullptr);
    return RESBUF_WHITESPACE;
  }
  // A buffer too small to hold a record has no spare slot either.
  if (instance->result_buffer_size < kResultHeaderSize + 2 * kResultRecordSize || spare_slots(instance) < 1)
    return RESBUF_NO_ROOM;
  OCR_RESULT_HEADER* header = resbuf_header(instance);
  OCR_CHAR_RECORD* record = resbuf_record(instance, header->count);
  if (!record) return RESBUF_NO_ROOM;
  // The slot counts from here on, before its fields are written. The caller must therefore fill
  // the record without a further way to fail in between, as both appends do.
  header->count = static_cast<int16_t>(header->count + 1);
  *out = record;
  return RESBUF_OK;
}

// Copies the caller's values as they are. The recognised append overwrites the confidence
// afterwards, so this has to run before that step.
void write_common(OCR_CHAR_RECORD* record, const RESBUF_CHAR_VALUES& v) {
  record->left = v.left;
  record->right = v.right;
  record->top = v.top;
  record->bottom = v.bottom;
  record->proportional = v.proportional;
  record->confidence = v.confidence;
  record->point_size = v.point_size;
  record->blanks = v.blanks;
  // Bits 0..4 come from the style and bits 5..7 from resbuf_end_bits; the two masks keep them from
  // touching each other.
  record->flags = static_cast<uint8_t>((v.style & 0x1F) | resbuf_end_bits(v.kind, v.sub_bit, v.line_end, v.marker));
  record->word_end = v.word_end;
  record->baseline_deskewed = v.baseline_deskewed;
  record->baseline = v.baseline;
  record->joined_line = v.joined_line;
}

// The row's metrics: the corrected x-height when there is one, the rise
// and drop rescaled to it; divided by the vertical factor.
void write_row_metrics(OCR_CHAR_RECORD* record, const ROW_RES* row, float y_factor) {
  const TEXT_ROW* text_row = row->row;
  if (!text_row) return;
  float x_height = text_row->x_height;
  float fixed = text_row->x_height_fixed;
  float ascender = text_row->ascender_rise;
  float descender = text_row->descender_drop;
  // With x-height 20, corrected 24 and rise 10, the rise becomes 10 * 24 / 20 = 12. The test on
  // x_height also guards the division.
  if (fixed > 0.0f && x_height > 0.0f) {
    ascender = ascender * fixed / x_height;
    descender = descender * fixed / x_height;
  }
  record->x_height = x_height / y_factor;
  // Falls back to the plain x-height when there is no corrected one, so a reader can use this
  // field in both cases.
  record->x_height_fixed = (fixed > 0.0f ? fixed : x_height) / y_factor;
  record->ascender = ascender / y_factor;
  record->descender = descender / y_factor;
}

// Clears the whole field first, then copies at most 15 bytes, so the text stays zero-terminated
// and nothing from an earlier use of the slot remains.
void copy_text_field(char* field, const char* text, int32_t length) {
  memset(field, 0, kResultTextSize);
  if (!text) return;
  int32_t n = utf8_fit_length(text, length, kResultTextSize - 1);
  memcpy(field, text, static_cast<size_t>(n));
}

// Turns a missing set or a null lookup into an empty string, so callers can pass the result
// straight to strlen.
const char* text_of(const CHAR_CODE_SET* set, int32_t id) {
  const char* text = set ? set->id_to_unichar(id) : nullptr;
  return text ? text : "";
}

// Gives the head the id and carries the others down to the choice that
// held it (or off the end of the list).
void promote_id(BLOB_CHOICE_LIST* choices, int32_t id) {
  // Only ids move; each certainty stays at its place in the list. Promoting C in A, B, C gives C,
  // A, B. Promoting X, which is not in the list, gives X, A, B and drops C.
  BLOB_CHOICE* first = choices->first_choice();
  if (!first) return;
  int32_t carried = id;
  BLOB_CHOICE* choice = first;
  do {
    int32_t held = choice->unichar_id;
    choice->unichar_id = carried;
    if (held == id) return;
    carried = held;
    choice = static_cast<BLOB_CHOICE*>(choice->next);
  } while (choice != first);
}

// c m n o p s u v w x y z and their capitals.
void case_twin_columns(const CHAR_ID_TABLE& ids, int32_t lower[12], int32_t upper[12]) {
  // Both arrays must list the letters in the same order: correct_case_twin finds an id in one and
  // takes its twin at the same index in the other.
  const int32_t l[12] = {ids.c, ids.m, ids.n, ids.o, ids.p, ids.s, ids.u, ids.v, ids.w, ids.x, ids.y, ids.z};
  const int32_t u[12] = {ids.C, ids.M, ids.N, ids.O, ids.P, ids.S, ids.U, ids.V, ids.W, ids.X,
                         ids.Y, ids.Z};
  memcpy(lower, l, sizeof l);
  memcpy(upper, u, sizeof u);
}

// Swaps the head for its other case when the letter's case disagrees with the measured height
// class. Only the twelve pairs whose two forms look alike are considered; other letters are left
// alone. With height class 1 and the list o (-1), O (-2), the result is O (-1), o (-2), so the
// first reading survives as an alternative.
void correct_case_twin(sdk_instance* instance, const RESBUF_RECOGNISED_VALUES& r, BLOB_CHOICE* head) {
  const CHAR_CODE_SET* set = r.charset;
  int32_t id = head->unichar_id;
  // The id indexes slots directly below, so an id outside the set must leave here.
  if (!set || set->slot_count <= 0 || id < 0 || id >= set->slot_count) return;
  const CHAR_CODE_SLOT& e = set->slots[id];
  const CHAR_ID_TABLE& ids = instance->char_ids;
  int32_t lower[12], upper[12];
  case_twin_columns(ids, lower, upper);
  const int32_t* from = nullptr;
  const int32_t* to = nullptr;
  // A small letter in height class 1 or 3 turns into its capital, but an n with certainty above
  // -3.5 is kept as read.
  if (e.is_lower && (r.height_class == 1 || r.height_class == 3) && !(id == ids.n && head->certainty > -3.5f)) {
    from = lower;
    to = upper;
  } else if (e.is_upper && r.height_class == 0 && !((id == ids.M || id == ids.U) && head->certainty > -2.7f)) {
    from = upper;
    to = lower;
  }
  if (!from) return;
  for (int k = 0; k < 12; ++k) {
    if (from[k] != id) continue;
    // A negative twin id is not used, and the list then stays as it was.
    if (to[k] >= 0 && to[k] != id) promote_id(r.choices, to[k]);
    return;
  }
}

// Accepts 0, O, Q, o and the two bytes C2 B0, which are the degree sign in UTF-8: round shapes
// that can stand in for a bullet.
bool is_bullet_look_alike(const char* text, int32_t length) {
  if (!text) return false;
  if (length == 1) return text[0] == '0' || text[0] == 'O' || text[0] == 'Q' || text[0] == 'o';
  return length == 2 && static_cast<uint8_t>(text[0]) == 0xC2 && static_cast<uint8_t>(text[1]) == 0xB0;
}
}  // namespace

int32_t ocrshell_result_count(const sdk_instance* instance) {
  if (!instance || !instance->result_buffer || instance->result_buffer_size < kResultHeaderSize) return 0;
  // Adds back the end-marker slot that spare_slots leaves out. A standard buffer holding 10
  // records gives 32000 - 10 + 1 = 31991, although the appends will take only 31990 more.
  return static_cast<int32_t>(spare_slots(instance) + 1);
}

// A nonzero line_end takes over bits 6 and 7 and leaves bit 5 to sub_bit; otherwise kind decides.
// Line_end 1 with sub_bit 1 gives 0x60, kind 1 gives 0x20, kind 2 gives 0xC0 and kind 3 gives
// 0xE0. The marker adds 0x80 in both cases.
uint8_t resbuf_end_bits(int32_t kind, int32_t sub_bit, int32_t line_end, bool marker) {
  uint32_t bits;
  if (line_end != 0) {
    bits = (static_cast<uint32_t>(line_end) << 6) | (static_cast<uint32_t>(sub_bit) << 5);
  } else {
    bits = static_cast<uint32_t>(kind) << 5;
    if (kind == 2 || kind == 3) bits |= 0x80;
  }
  if (marker) bits |= 0x80;
  return static_cast<uint8_t>(bits & 0xE0);
}

int32_t utf8_fit_length(const char* text, int32_t length, int32_t limit) {
  if (!text || length <= 0 || limit <= 0) return 0;
  int32_t n = 0;
  while (n < length && text[n]) ++n;  // never past the text's own end
  // Past this test the text is longer than the limit, so reading text[limit] below stays inside
  // it.
  if (n <= limit) return n;
  n = limit;
  // Back off continuation bytes so that the cut falls before a lead byte.
  while (n > 0 && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80) --n;
  // For the bytes 61 C3 A9 and limit 2 the cut starts before A9, a continuation byte, and moves
  // back to 1, leaving just the first letter.
  return n;
}

// Stores a character that has no choice list behind it: its text is the low byte of the code, its
// id is kResultNoCharId, and its confidence is the caller's. Row metrics go in with factor 1, so
// they are not rescaled.
int16_t resbuf_append_char(sdk_instance* instance, int16_t code, const RESBUF_CHAR_VALUES& values) {
  OCR_CHAR_RECORD* record = nullptr;
  int status = claim_slot(instance, code, &record);
  if (status != RESBUF_OK) return static_cast<int16_t>(status);
  record->code = code;
  memset(record->text, 0, sizeof record->text);
  record->text[0] = static_cast<char>(code & 0xFF);
  record->char_id = kResultNoCharId;
  memset(record->alt_text, 0, sizeof record->alt_text);
  record->serif = 0;
  record->blob_tag = 0;
  record->certainty = values.failed ? kFailedWordCertainty : values.certainty;
  write_common(record, values);
  if (values.block) {
    record->block = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(values.block));
    record->block_measure = values.block->measure;
  }
  if (values.row) write_row_metrics(record, values.row, 1.0f);
  return RESBUF_OK;
}

// Stores a character from its choice list. The order matters: the head's id is set from the text,
// then its case may be corrected, and only then are the text and the alternatives read from the
// list. The caller's list keeps these changes.
int resbuf_append_recognised_char(sdk_instance* instance, const RESBUF_CHAR_VALUES& values,
                                  const RESBUF_RECOGNISED_VALUES& r) {
  if (!instance || !r.text || r.text_length <= 0 || !r.choices || !r.choices->first_choice())
    return VK_ERR_INVALID_PARAMETER;
  OCR_CHAR_RECORD* record = nullptr;
  int status = claim_slot(instance, static_cast<uint8_t>(r.text[0]), &record);
  if (status != RESBUF_OK) return status;

  BLOB_CHOICE* head = r.choices->first_choice();
  // At most 32 bytes of the text take part in the id lookup.
  int32_t lookup_length = r.text_length < 32 ? r.text_length : 32;
  if (r.charset) head->unichar_id = r.charset->unichar_to_id_len(r.text, lookup_length);

  // Modes 1 to 4 skip the case correction, as does height class 255.
  int32_t mode = sdk_get_recognition_mode(instance);
  if ((mode < 1 || mode > 4) && r.height_class != 255) correct_case_twin(instance, r, head);

  // The text stays inside its 16-byte field and ends on a whole character.
  memset(record->text, 0, sizeof record->text);
  if (r.bullet_word && is_bullet_look_alike(r.text, r.text_length)) {
    // These three bytes are the bullet U+2022 in UTF-8.
    memcpy(record->text, "\xE2\x80\xA2", 3);
  } else {
    // Taken from the head's id rather than from r.text, so a corrected case shows up in the
    // record.
    const char* own = text_of(r.charset, head->unichar_id);
    int32_t fitted = utf8_fit_length(own, static_cast<int32_t>(strlen(own)), kResultTextSize - 1);
    // Keeps the stored text no longer than the recognised text, again cut at a character boundary.
    if (r.text_length < fitted) fitted = utf8_fit_length(own, r.text_length, r.text_length);
    memcpy(record->text, own, static_cast<size_t>(fitted));
  }

  write_common(record, values);
  record->word_tag = r.word_tag;

  // Case correction moves ids only, so this is still the certainty the head came in with.
  float certainty = head->certainty;
  if (values.failed)
    record->certainty = kFailedWordCertainty;
  else if (instance->wide_script)
    record->certainty = fminf(0.0f, certainty + 10.3f);
  else
    record->certainty = certainty;

  float x_factor = scale_or_one(instance->image_scale_x);
  float y_factor = scale_or_one(instance->image_scale_y);
  record->serif = r.serif ? 1 : 0;
  record->bold_score = r.bold_score;
  record->stroke_exact = r.stroke_exact;
  record->has_stems = r.has_stems;
  record->blob_tag = r.blob_tag;
  record->reference_height = r.reference_height;
  // Width has no single direction, so it is divided by the geometric mean of both factors: 12 with
  // factors 2 and 8 becomes 12 / 4 = 3.
  record->stroke_width = r.stroke_width / sqrt(static_cast<double>(x_factor) * static_cast<double>(y_factor));
  record->x_scale = instance->image_scale_x;
  record->y_scale = instance->image_scale_y;
  record->rotated = r.rotated;

  if (values.block) {
    record->block = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(values.block));
    // The cast drops the fraction: a measure of 45 with factor 2 is stored as 22.
    record->block_measure = static_cast<int32_t>(static_cast<float>(values.block->measure) / y_factor);
  }
  if (values.row) write_row_metrics(record, values.row, y_factor);

  memset(record->alt_text, 0, sizeof record->alt_text);
  uint8_t confidence = confidence_of(certainty);
  // Lifts wide-script confidences into 51..100: 0 becomes 51, 49 becomes 100, and 50 or more is
  // stored as 100.
  if (instance->wide_script) confidence = confidence < 50 ? static_cast<uint8_t>(confidence + 51) : 100;
  record->confidence = confidence;
  record->permuter = r.best_choice ? r.best_choice->permuter : 0;

  // Stays at this value when the walk meets no choice with the stored text, as can happen once a
  // bullet has replaced a look-alike.
  record->char_id = kResultNoCharId;
  int alternatives = 0;
  BLOB_CHOICE* choice = head;
  do {
    // Compared as the field holds it, so a cut text still finds its own id.
    const char* own = text_of(r.charset, choice->unichar_id);
    int32_t own_length = static_cast<int32_t>(strlen(own));
    int32_t fitted = utf8_fit_length(own, own_length, kResultTextSize - 1);
    if (static_cast<size_t>(fitted) == strlen(record->text) && memcmp(own, record->text, fitted) == 0) {
      record->char_id = choice->unichar_id;
    } else {
      copy_text_field(record->alt_text[alternatives], own, own_length);
      record->alt_id[alternatives] = choice->unichar_id;
      record->alt_confidence[alternatives] = confidence_of(choice->certainty);
      // The record has room for two alternatives, so the walk stops at the second and later
      // choices are not looked at.
      if (++alternatives == 2) break;
    }
    choice = static_cast<BLOB_CHOICE*>(choice->next);
  } while (choice != head);
  return RESBUF_OK;
}
