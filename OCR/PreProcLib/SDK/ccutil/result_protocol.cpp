/*
 * Runs the exchange with the reader of the result buffer as a state machine kept in resbuf_state.
 * The full course is start information with font entries, then waiting for blocks, reading them,
 * and sending text in one or more batches, after which it waits for a block again. Each step
 * checks its state first; a step out of turn goes through wrong_state, and a failed wait or
 * release leads to RESBUF_DEAD. The same first bytes of the buffer carry the start information,
 * the block numbers and the text header in turn, so a view is valid only in its own state.
 * init_progress_record goes directly to the text state.
 */
#include "ccutil/result_protocol.h"

#include <string.h>

#include "Engine/sdk_instance.h"
#include "vkkrn_sync.h"

namespace {
constexpr int32_t kStartInfoSize = 112;
constexpr int32_t kFontEntrySize = 40;
constexpr int32_t kFirstNameChars = 32;
constexpr int32_t kSecondNameChars = 17;
// An entry is 2 bytes of id, 3 single bytes, 34 name bytes and a terminator: 40 in all.
constexpr int32_t kFontNameBytes = 34;

// Raw views of the buffer's first bytes; false when the buffer is shorter.
bool fits(const sdk_instance* instance, int64_t offset, int64_t width) {
  // The sum is made in 64 bits and cannot overflow. A null buffer fits nothing, so the put helpers
  // then do nothing and get16 gives 0.
  return instance->result_buffer && offset >= 0 && offset + width <= instance->result_buffer_size;
}
// memcpy allows any offset, aligned or not, and writes in the machine's own byte order.
void put16(sdk_instance* instance, int32_t offset, int16_t value) {
  if (fits(instance, offset, 2)) memcpy(instance->result_buffer + offset, &value, 2);
}
void put32(sdk_instance* instance, int32_t offset, int32_t value) {
  if (fits(instance, offset, 4)) memcpy(instance->result_buffer + offset, &value, 4);
}
int16_t get16(const sdk_instance* instance, int32_t offset) {
  int16_t value = 0;
  if (fits(instance, offset, 2)) memcpy(&value, instance->result_buffer + offset, 2);
  return value;
}

// Only a return of 0 counts as obtained; callers answer anything else by moving to RESBUF_DEAD.
// ReleaseMutex below has the opposite sense, where nonzero is success.
bool wait_ok(VKHANDLE handle, uint32_t milliseconds) { return V_WaitForSingleObject(handle, milliseconds) == 0; }
bool release_ok(VKHANDLE handle) { return ReleaseMutex(handle) != 0; }

// Records the error on the instance for the caller, then lets resbuf_fail pass it to the reader in
// whatever form the current state allows.
int wrong_state(sdk_instance* instance) {
  sdk_set_instance_error(instance, RESBUF_WRONG_STATE, nullptr);
  resbuf_fail(instance, RESBUF_WRONG_STATE);
  return RESBUF_WRONG_STATE;
}

bool in_text_state(const sdk_instance* instance) {
  return instance->resbuf_state == RESBUF_TEXT || instance->resbuf_state == RESBUF_TEXT_MORE;
}

// The two-bit end value of a record (flags bits 6 and 7).
uint8_t end_value(const OCR_CHAR_RECORD* record) { return static_cast<uint8_t>((record->flags >> 6) & 3); }
// Keeps bits 0..5, so style and bit 5 survive: flags 0x21 with value 2 become 0xA1. The value must
// be 0..3.
void set_end_value(OCR_CHAR_RECORD* record, uint8_t value) {
  record->flags = static_cast<uint8_t>((record->flags & 0x3F) | (value << 6));
}

// Narrow names are widened byte by byte.
uint16_t wide_unit(char c) { return static_cast<uint8_t>(c); }
uint16_t wide_unit(uint16_t c) { return c; }

// Writes at most limit 16-bit units and then a zero unit, so the field needs 2 * (limit + 1)
// bytes. A null name leaves just the zero.
template <typename CHAR>
void put_name(sdk_instance* instance, int32_t offset, const CHAR* name, int32_t limit) {
  int32_t n = 0;
  if (name) {
    // Narrow characters pass through uint8_t, so byte 0xE9 becomes 0x00E9 and is not sign-extended
    // to 0xFFE9.
    for (; n < limit && name[n]; ++n) put16(instance, offset + 2 * n, static_cast<int16_t>(wide_unit(name[n])));
  }
  put16(instance, offset + 2 * n, 0);
}

template <typename CHAR>
int put_start_info(sdk_instance* instance, int32_t value32, int16_t value16, const CHAR* name1, const CHAR* name2) {
  if (!instance) return RESBUF_WRONG_STATE;
  // At least one font entry must have been counted. resbuf_fail sets the count to 1 before calling
  // here, which keeps the two from calling each other in turn.
  if (instance->resbuf_state != RESBUF_START_INFO || instance->resbuf_entries < 1 ||
      !fits(instance, 0, kStartInfoSize))
    return wrong_state(instance);
  put32(instance, 0, value32);
  put32(instance, 4, instance->resbuf_entries);
  put16(instance, 8, value16);
  // The first name takes 2 * (32 + 1) = 66 bytes and ends at 76, where the second begins; that one
  // takes 2 * (17 + 1) = 36 and ends at 112, the full start-information size.
  put_name(instance, 10, name1, kFirstNameChars);
  put_name(instance, 76, name2, kSecondNameChars);
  instance->resbuf_state = RESBUF_WAIT_BLOCK;
  return RESBUF_OK;
}
}  // namespace

// Opens the text phase without the start-information and block steps, whatever the state was
// before. Setting the count to 0 makes the next append reuse record 0.
OCR_RESULT_HEADER* init_progress_record(sdk_instance* instance) {
  OCR_RESULT_HEADER* header = resbuf_header(instance);
  if (!header) return nullptr;
  header->count = 0;
  header->progress = 0;
  header->more = 1;
  header->spare = 1;
  header->error = 0;
  header->callback = 0;
  instance->resbuf_state = RESBUF_TEXT;
  return header;
}

// Hands the current batch to the reader. With more set, the protocol stays in text and the next
// batch starts again at record 0; otherwise the last record is marked as the page end and the
// protocol goes back to waiting for a block.
int resbuf_send_text(sdk_instance* instance, int32_t more) {
  if (!instance) return RESBUF_WRONG_STATE;
  OCR_RESULT_HEADER* header = resbuf_header(instance);
  if (!header || !in_text_state(instance)) return wrong_state(instance);
  header->more = static_cast<uint8_t>(more);
  OCR_CHAR_RECORD* last = header->count > 0 ? resbuf_record(instance, header->count - 1) : nullptr;
  if (more) {
    // A batch must close on an end value. A last record already at 1 or 2 keeps it; one at 0 or 3
    // is set to 1, a line end.
    if (last && end_value(last) != 1 && end_value(last) != 2) set_end_value(last, 1);
    if (!wait_ok(instance->resbuf_signal_handle, 5)) {
      instance->resbuf_state = RESBUF_DEAD;
      return RESBUF_WAIT_FAILED;
    }
    header->count = 0;  // the reader has taken the batch
    instance->resbuf_state = RESBUF_TEXT_MORE;
    return RESBUF_OK;
  }
  // An empty page still needs a record to carry the page end, so a '~' with all coordinates at -1
  // is appended. Its line_end of 2 gives flags 0x80, which is end value 2.
  if (header->count < 1) {
    RESBUF_CHAR_VALUES end;
    end.left = end.right = end.top = end.bottom = -1;
    end.confidence = 100;
    end.point_size = 10;
    end.line_end = 2;
    end.word_end = 1;
    end.marker = true;
    resbuf_append_char(instance, '~', end);
  } else if (last && end_value(last) != 2) {
    set_end_value(last, 2);
  }
  if (!wait_ok(instance->resbuf_signal_handle, 5)) {
    instance->resbuf_state = RESBUF_DEAD;
    return RESBUF_WAIT_FAILED;
  }
  instance->resbuf_state = RESBUF_WAIT_BLOCK;
  return RESBUF_OK;
}

// Tells the reader of a failure in the layout that belongs to the current state, then ends the
// protocol. In the idle and dead states it does nothing, so repeated calls are harmless.
void resbuf_fail(sdk_instance* instance, int32_t code) {
  if (!instance) return;
  // Only the low byte fits the header's error field: -1503 is stored there as 1503 - 5 * 256 =
  // 223. The start-information and block layouts hold the whole number.
  uint8_t error = static_cast<uint8_t>(-code);
  if (instance->resbuf_state == RESBUF_IDLE || instance->resbuf_state == RESBUF_DEAD) return;
  // Without a buffer to write the failure into, only the state changes (this
  // also keeps the start-information and block steps from failing back here).
  if (!fits(instance, 0, kStartInfoSize)) {
    instance->resbuf_state = RESBUF_DEAD;
    return;
  }
  switch (instance->resbuf_state) {
    case RESBUF_START_INFO:
      // put_start_info refuses a count below 1 and would call back into this function.
      if (instance->resbuf_entries < 1) instance->resbuf_entries = 1;
      put_start_info<char>(instance, -code, 1024, "", "");
      break;
    case RESBUF_WAIT_BLOCK:
      // The code can be written only after a block has arrived. On a null return nothing is
      // written and only the state changes.
      if (!resbuf_wait_first_block(instance)) break;
      put16(instance, 0, static_cast<int16_t>(-code));
      release_ok(instance->resbuf_lock_handle);
      break;
    case RESBUF_READ_BLOCKS:
      put16(instance, 0, static_cast<int16_t>(-code));
      release_ok(instance->resbuf_lock_handle);
      break;
    case RESBUF_BLOCKS_DONE:
      // The text header has not been set up yet in this state, so all its fields are written, with
      // no records and more at 0.
      if (OCR_RESULT_HEADER* header = resbuf_header(instance)) {
        header->count = 0;
        header->progress = 0;
        header->more = 0;
        header->spare = 1;
        header->error = error;
        header->callback = 0;
      }
      break;
    case RESBUF_TEXT:
    case RESBUF_TEXT_MORE:
      // Count and records stay as they are; only the error byte is set.
      if (OCR_RESULT_HEADER* header = resbuf_header(instance)) header->error = error;
      break;
    default:
      break;
  }
  instance->resbuf_state = RESBUF_DEAD;
}

// An orderly end is a failure with code 0: the reader sees error 0 in the current layout and the
// state becomes RESBUF_DEAD.
int resbuf_close(sdk_instance* instance) {
  resbuf_fail(instance, 0);
  return RESBUF_OK;
}

// Ends the protocol without writing to the buffer or touching a handle, unlike resbuf_close.
int resbuf_abandon(sdk_instance* instance) {
  if (instance) instance->resbuf_state = RESBUF_DEAD;
  return RESBUF_OK;
}

int resbuf_put_start_info(sdk_instance* instance, int32_t value32, int16_t value16, const char* name1,
                          const char* name2) {
  return put_start_info(instance, value32, value16, name1, name2);
}

int resbuf_put_start_info_wide(sdk_instance* instance, int32_t value32, int16_t value16, const uint16_t* name1,
                               const uint16_t* name2) {
  return put_start_info(instance, value32, value16, name1, name2);
}

// Appends one entry to the table behind the start information. Entries go in before
// resbuf_put_start_info, which writes their count and leaves RESBUF_START_INFO.
int resbuf_put_font_entry(sdk_instance* instance, int16_t id, uint8_t b1, uint8_t b2, uint8_t b3,
                          const char* name) {
  if (!instance) return RESBUF_WRONG_STATE;
  if (instance->resbuf_state != RESBUF_START_INFO || !instance->result_buffer) return wrong_state(instance);
  // 152 is the start information plus one entry, so the space of one entry stays free. A 232-byte
  // buffer gives 80 / 40 = 2 entries, and a third is refused. A full table does not end the
  // protocol.
  int64_t room = (static_cast<int64_t>(instance->result_buffer_size) - 152) / kFontEntrySize;
  if (instance->resbuf_entries + 1 > room) {
    sdk_set_instance_error(instance, RESBUF_TABLE_FULL_ERROR, nullptr);
    return RESBUF_NO_ROOM;
  }
  uint8_t* entry = instance->result_buffer + kStartInfoSize + kFontEntrySize * instance->resbuf_entries;
  memcpy(entry, &id, 2);
  entry[2] = b1;
  entry[3] = b2;
  entry[4] = b3;
  // Clears the 35 name bytes, so a name cut at 34 still ends in zero.
  memset(entry + 5, 0, kFontNameBytes + 1);
  if (name) memcpy(entry + 5, name, strnlen(name, kFontNameBytes));
  ++instance->resbuf_entries;
  return RESBUF_OK;
}

// Passes once through the lock, then waits for the signal before it reads any block numbers. A
// null return does not always mean a dead protocol: it also comes when the value at byte 0 or the
// total is zero, and the state has then still moved on.
OCR_RESULT_HEADER* resbuf_wait_first_block(sdk_instance* instance) {
  if (!instance) return nullptr;
  if (instance->resbuf_state != RESBUF_WAIT_BLOCK || !resbuf_header(instance)) {
    wrong_state(instance);
    return nullptr;
  }
  instance->resbuf_block_pos = 0;
  if (!wait_ok(instance->resbuf_lock_handle, VK_INFINITE) || !release_ok(instance->resbuf_lock_handle) ||
      !wait_ok(instance->resbuf_signal_handle, 10)) {
    instance->resbuf_state = RESBUF_DEAD;
    return nullptr;
  }
  instance->resbuf_block_pos = get16(instance, 4);
  int16_t total = get16(instance, 2);
  // Byte 2 holds the total and byte 4 the size of this block. With a total of 10 and a first block
  // of 4 reading goes on; a next block of 6 brings the position to 10 and the blocks are done.
  instance->resbuf_state = instance->resbuf_block_pos < total ? RESBUF_READ_BLOCKS : RESBUF_BLOCKS_DONE;
  return get16(instance, 0) != 0 && total != 0 ? resbuf_header(instance) : nullptr;
}

// Valid only while blocks remain. It waits for the signal alone, not the lock, and adds the new
// block's size to the position.
OCR_RESULT_HEADER* resbuf_wait_next_block(sdk_instance* instance) {
  if (!instance) return nullptr;
  if (instance->resbuf_state != RESBUF_READ_BLOCKS || !resbuf_header(instance)) {
    wrong_state(instance);
    return nullptr;
  }
  if (!wait_ok(instance->resbuf_signal_handle, 10)) {
    instance->resbuf_state = RESBUF_DEAD;
    return nullptr;
  }
  instance->resbuf_block_pos = static_cast<int16_t>(instance->resbuf_block_pos + get16(instance, 4));
  instance->resbuf_state =
      instance->resbuf_block_pos < get16(instance, 2) ? RESBUF_READ_BLOCKS : RESBUF_BLOCKS_DONE;
  return resbuf_header(instance);
}

// Waits without a time limit and does not check the state. Pair a success with resbuf_unlock.
int resbuf_lock(sdk_instance* instance) {
  if (!instance) return RESBUF_WAIT_FAILED;
  if (wait_ok(instance->resbuf_lock_handle, VK_INFINITE)) return RESBUF_OK;
  instance->resbuf_state = RESBUF_DEAD;
  return RESBUF_WAIT_FAILED;
}

int resbuf_wait_signal(sdk_instance* instance, uint32_t milliseconds) {
  if (!instance) return RESBUF_WAIT_FAILED;
  if (wait_ok(instance->resbuf_signal_handle, milliseconds)) return RESBUF_OK;
  instance->resbuf_state = RESBUF_DEAD;
  return RESBUF_WAIT_FAILED;
}

int resbuf_unlock(sdk_instance* instance) {
  if (!instance) return RESBUF_WAIT_FAILED;
  if (release_ok(instance->resbuf_lock_handle)) return RESBUF_OK;
  instance->resbuf_state = RESBUF_DEAD;
  return RESBUF_WAIT_FAILED;
}

int resbuf_nop() { return RESBUF_OK; }
