// The instance's result buffer: a 32-byte header followed by 192-byte
// character records that the OCR pipeline reads by position once a page is
// recognised, the two appends that fill it and its free-slot count. The
// layouts are fixed for the reader, so every offset is pinned here.
#ifndef ENGINE_RESULT_BUFFER_H
#define ENGINE_RESULT_BUFFER_H

#include <stddef.h>
#include <stdint.h>

#include "vkkrn_memory.h"

struct sdk_instance;
struct TEXT_BLOCK;
struct ROW_RES;
struct BLOB_CHOICE_LIST;
struct WORD_CHOICE;
class CHAR_CODE_SET;

// Statuses of the buffer operations (0 is success).
constexpr int RESBUF_OK = 0;
constexpr int RESBUF_WAIT_FAILED = -1;
constexpr int RESBUF_NO_ROOM = -2;
constexpr int RESBUF_WHITESPACE = -3;
constexpr int RESBUF_WRONG_STATE = -1503;
// Instance error when the font-entry table is full.
constexpr int RESBUF_TABLE_FULL_ERROR = 2;

constexpr int32_t kResultBufferSize = 6144224;
constexpr int32_t kResultHeaderSize = 32;
constexpr int32_t kResultRecordSize = 192;
constexpr int32_t kResultRecordCapacity = (kResultBufferSize - kResultHeaderSize) / kResultRecordSize;
static_assert(kResultRecordCapacity == 32001, "standard capacity");

// Character id of a record whose text no choice carries.
constexpr int32_t kResultNoCharId = 999999;
constexpr float kFailedWordCertainty = -15.0f;

struct OCR_RESULT_HEADER {
  int16_t count;
  int16_t progress;
  uint8_t more;
  uint8_t spare;
  uint8_t error;
  uint8_t unused7;
  uint64_t callback;
  uint8_t unused16[16];
};
static_assert(sizeof(OCR_RESULT_HEADER) == 32, "header size");
static_assert(offsetof(OCR_RESULT_HEADER, count) == 0, "count");
static_assert(offsetof(OCR_RESULT_HEADER, progress) == 2, "progress");
static_assert(offsetof(OCR_RESULT_HEADER, more) == 4, "more");
static_assert(offsetof(OCR_RESULT_HEADER, spare) == 5, "spare");
static_assert(offsetof(OCR_RESULT_HEADER, error) == 6, "error");
static_assert(offsetof(OCR_RESULT_HEADER, callback) == 8, "callback");

constexpr int kResultTextSize = 16;

// Coordinates are source-image pixels, rows growing downward.
struct OCR_CHAR_RECORD {
  int16_t code;
  int16_t left;
  int16_t right;
  int16_t top;
  int16_t bottom;
  int16_t proportional;
  uint8_t confidence;
  uint8_t point_size;
  uint8_t blanks;
  uint8_t flags;  // bit 0 bold, bit 1 italic; bits 5..7 the end bits
  uint8_t word_end;
  uint8_t unused17[3];
  float certainty;
  char text[kResultTextSize];
  char alt_text[2][kResultTextSize];
  uint8_t word_tag;
  uint8_t unused73[3];
  int32_t permuter;
  int16_t baseline_deskewed;
  uint8_t unused82[2];
  int32_t alt_id[2];
  int32_t char_id;
  int32_t variant_id;
  int32_t variant_alt_id[2];
  uint8_t rotated;
  uint8_t serif;
  int16_t bold_score;
  uint8_t stroke_exact;
  uint8_t unused113[7];
  double stroke_width;
  uint8_t has_stems;
  uint8_t unused129[7];
  double reference_height;
  uint8_t blob_tag;
  uint8_t alt_confidence[2];
  uint8_t unused147;
  int32_t block_measure;
  uint64_t block;
  float x_height;
  float x_height_fixed;
  float ascender;
  float descender;
  int16_t baseline;
  uint8_t unused178[2];
  float x_scale;
  float y_scale;
  uint8_t joined_line;
  uint8_t unused189[3];
};
static_assert(sizeof(OCR_CHAR_RECORD) == kResultRecordSize, "record size");
static_assert(offsetof(OCR_CHAR_RECORD, left) == 2 && offsetof(OCR_CHAR_RECORD, right) == 4, "box");
static_assert(offsetof(OCR_CHAR_RECORD, top) == 6 && offsetof(OCR_CHAR_RECORD, bottom) == 8, "box");
static_assert(offsetof(OCR_CHAR_RECORD, proportional) == 10, "proportional");
static_assert(offsetof(OCR_CHAR_RECORD, confidence) == 12, "confidence");
static_assert(offsetof(OCR_CHAR_RECORD, point_size) == 13, "point_size");
static_assert(offsetof(OCR_CHAR_RECORD, blanks) == 14, "blanks");
static_assert(offsetof(OCR_CHAR_RECORD, flags) == 15, "flags");
static_assert(offsetof(OCR_CHAR_RECORD, word_end) == 16, "word_end");
static_assert(offsetof(OCR_CHAR_RECORD, certainty) == 20, "certainty");
static_assert(offsetof(OCR_CHAR_RECORD, text) == 24, "text");
static_assert(offsetof(OCR_CHAR_RECORD, alt_text) == 40, "alt_text");
static_assert(offsetof(OCR_CHAR_RECORD, word_tag) == 72, "word_tag");
static_assert(offsetof(OCR_CHAR_RECORD, permuter) == 76, "permuter");
static_assert(offsetof(OCR_CHAR_RECORD, baseline_deskewed) == 80, "baseline_deskewed");
static_assert(offsetof(OCR_CHAR_RECORD, alt_id) == 84, "alt_id");
static_assert(offsetof(OCR_CHAR_RECORD, char_id) == 92, "char_id");
static_assert(offsetof(OCR_CHAR_RECORD, variant_id) == 96, "variant_id");
static_assert(offsetof(OCR_CHAR_RECORD, variant_alt_id) == 100, "variant_alt_id");
static_assert(offsetof(OCR_CHAR_RECORD, rotated) == 108, "rotated");
static_assert(offsetof(OCR_CHAR_RECORD, serif) == 109, "serif");
static_assert(offsetof(OCR_CHAR_RECORD, bold_score) == 110, "bold_score");
static_assert(offsetof(OCR_CHAR_RECORD, stroke_exact) == 112, "stroke_exact");
static_assert(offsetof(OCR_CHAR_RECORD, stroke_width) == 120, "stroke_width");
static_assert(offsetof(OCR_CHAR_RECORD, has_stems) == 128, "has_stems");
static_assert(offsetof(OCR_CHAR_RECORD, reference_height) == 136, "reference_height");
static_assert(offsetof(OCR_CHAR_RECORD, blob_tag) == 144, "blob_tag");
static_assert(offsetof(OCR_CHAR_RECORD, alt_confidence) == 145, "alt_confidence");
static_assert(offsetof(OCR_CHAR_RECORD, block_measure) == 148, "block_measure");
static_assert(offsetof(OCR_CHAR_RECORD, block) == 152, "block");
static_assert(offsetof(OCR_CHAR_RECORD, x_height) == 160, "x_height");
static_assert(offsetof(OCR_CHAR_RECORD, x_height_fixed) == 164, "x_height_fixed");
static_assert(offsetof(OCR_CHAR_RECORD, ascender) == 168, "ascender");
static_assert(offsetof(OCR_CHAR_RECORD, descender) == 172, "descender");
static_assert(offsetof(OCR_CHAR_RECORD, baseline) == 176, "baseline");
static_assert(offsetof(OCR_CHAR_RECORD, x_scale) == 180, "x_scale");
static_assert(offsetof(OCR_CHAR_RECORD, y_scale) == 184, "y_scale");
static_assert(offsetof(OCR_CHAR_RECORD, joined_line) == 188, "joined_line");

// End bits of a record's flags.
constexpr uint8_t kResultInLine = 0x20;
constexpr uint8_t kResultLineEnd = 0x40;
constexpr uint8_t kResultPageEnd = 0x80;

// Protocol states.
enum RESBUF_STATE : int32_t {
  RESBUF_IDLE = 0,
  RESBUF_START_INFO = 1,
  RESBUF_WAIT_BLOCK = 2,
  RESBUF_READ_BLOCKS = 3,
  RESBUF_BLOCKS_DONE = 4,
  RESBUF_TEXT = 5,
  RESBUF_TEXT_MORE = 6,
  RESBUF_DEAD = 7,
};

// The instance's share: the pipeline lends the buffer, the instance keeps
// the protocol's state. The handles stay null while the reader runs in
// this process after recognition.
struct RESULT_BUFFER_FIELDS {
  uint8_t* result_buffer = nullptr;
  int32_t result_buffer_size = 0;
  int32_t resbuf_state = RESBUF_IDLE;
  int32_t resbuf_entries = 0;
  int16_t resbuf_block_pos = 0;
  VKHANDLE resbuf_lock_handle = nullptr;
  VKHANDLE resbuf_signal_handle = nullptr;
};

// Lends a buffer (zero-filled by the caller) to the instance and resets the
// protocol as instance set-up does. A buffer under one header is refused (-13).
int resbuf_attach(sdk_instance* instance, uint8_t* buffer, int32_t size);

OCR_RESULT_HEADER* resbuf_header(sdk_instance* instance);
// Record i by position, or null past the buffer.
OCR_CHAR_RECORD* resbuf_record(sdk_instance* instance, int32_t index);

// Free record slots (capacity minus records held); 0 without a buffer.
int32_t ocrshell_result_count(const sdk_instance* instance);

// End bits from the kind, the sub-bit, the line-end value and the marker.
uint8_t resbuf_end_bits(int32_t kind, int32_t sub_bit, int32_t line_end, bool marker);

// Values common to both appends.
struct RESBUF_CHAR_VALUES {
  int16_t left = 0, right = 0, top = 0, bottom = 0;
  float certainty = 0.0f;
  int16_t proportional = 0;
  uint8_t confidence = 0;
  uint8_t point_size = 0;
  uint8_t blanks = 0;
  uint8_t style = 0;  // bits 0..4
  int32_t kind = 0;
  int32_t sub_bit = 0;
  int32_t line_end = 0;
  uint8_t word_end = 0;
  bool marker = false;
  bool failed = false;
  int16_t baseline_deskewed = 0;
  const TEXT_BLOCK* block = nullptr;
  const ROW_RES* row = nullptr;
  int16_t baseline = 0;
  uint8_t joined_line = 0;
};

// Values only a recognised character has.
struct RESBUF_RECOGNISED_VALUES {
  const char* text = nullptr;
  int32_t text_length = 0;
  double stroke_width = 0.0;
  double reference_height = 1.0;
  BLOB_CHOICE_LIST* choices = nullptr;  // its head may be rewritten
  uint8_t word_tag = 0;
  const CHAR_CODE_SET* charset = nullptr;
  const WORD_CHOICE* best_choice = nullptr;
  bool bullet_word = false;
  uint8_t height_class = 255;  // 255: no case correction
  uint8_t rotated = 0;
  uint8_t serif = 0;
  int16_t bold_score = 0;
  uint8_t stroke_exact = 0;
  uint8_t has_stems = 0;
  uint8_t blob_tag = 0;
};

// 0 stored; -2 no room; -3 whitespace (instance error -1503, state kept);
// -1503 wrong state (instance error and the protocol failed).
int16_t resbuf_append_char(sdk_instance* instance, int16_t code, const RESBUF_CHAR_VALUES& values);
int resbuf_append_recognised_char(sdk_instance* instance, const RESBUF_CHAR_VALUES& values,
                                  const RESBUF_RECOGNISED_VALUES& recognised);

// Length of the longest prefix of text[0..length) that fits limit bytes
// without splitting a UTF-8 character.
int32_t utf8_fit_length(const char* text, int32_t length, int32_t limit);

#endif
