/*
 * Takes the result buffer through its states and checks the header fields and record bytes that
 * each call leaves for a reader. A page of text runs from RESBUF_TEXT, through RESBUF_TEXT_MORE
 * after an early batch, to RESBUF_WAIT_BLOCK; input blocks then lead through RESBUF_READ_BLOCKS to
 * RESBUF_BLOCKS_DONE. Failures along the way end in RESBUF_DEAD, which init_progress_record leaves
 * again by starting a new page. Each test has its own fixture data, and several assign
 * resbuf_state directly to begin in the middle of that path.
 */
#include <gtest/gtest.h>

#include "result_buffer_support.h"
#include "vkkrn_sync.h"

namespace {

// A character inside a line. Kind 1 shows up as bit 5 (0x20) of the record's flags; the records in
// FinalSendOnALineEnd, which leave kind alone, do not have it.
RESBUF_CHAR_VALUES in_line(uint8_t style = 0) {
  RESBUF_CHAR_VALUES v;
  v.kind = 1;
  v.style = style;
  return v;
}

TEST(ResultProtocol, StatesOfAPageInOrder) {
  ResultBufferFixtureData data;
  sdk_instance& instance = data.instance;
  EXPECT_EQ(instance.resbuf_state, RESBUF_IDLE);
  OCR_RESULT_HEADER* header = init_progress_record(&instance);
  ASSERT_EQ(header, data.header());
  EXPECT_EQ(instance.resbuf_state, RESBUF_TEXT);
  EXPECT_EQ(header->more, 1);
  EXPECT_EQ(header->spare, 1);
  // Two characters, so that the batch end must land on record 1, the last one written.
  ASSERT_EQ(resbuf_append_char(&instance, 'a', in_line()), 0);
  ASSERT_EQ(resbuf_append_char(&instance, 'b', in_line()), 0);

  // An early batch: the last record is marked as a batch end, the buffer empties.
  ASSERT_EQ(resbuf_send_text(&instance, 1), 0);
  EXPECT_EQ(instance.resbuf_state, RESBUF_TEXT_MORE);
  // Only the count goes back to 0. The record bytes stay in the buffer, which is why record 1 can
  // still be read below.
  EXPECT_EQ(header->count, 0);
  EXPECT_EQ(header->more, 1);
  EXPECT_EQ(data.record(1)->flags, 0x60);  // bit 5 stays, the end value becomes 1

  // Appends go on from the first slot.
  ASSERT_EQ(resbuf_append_char(&instance, 'c', in_line(0x01)), 0);
  EXPECT_EQ(data.record(0)->code, 'c');
  // The second argument says whether more text follows. 0 closes the page: more is cleared and the
  // state moves on to waiting for input blocks.
  ASSERT_EQ(resbuf_send_text(&instance, 0), 0);
  EXPECT_EQ(instance.resbuf_state, RESBUF_WAIT_BLOCK);
  EXPECT_EQ(header->more, 0);
  EXPECT_EQ(header->count, 1);
  EXPECT_EQ(data.record(0)->flags, 0xA1);  // end value 2, bit 5 and bold stay

  // No more text in this state; the next page starts over.
  EXPECT_EQ(resbuf_append_char(&instance, 'd', in_line()), RESBUF_WRONG_STATE);
  EXPECT_EQ(instance.resbuf_state, RESBUF_DEAD);
  // Starting a page works even from the dead state and drops the record left over from the page
  // before.
  init_progress_record(&instance);
  EXPECT_EQ(instance.resbuf_state, RESBUF_TEXT);
  EXPECT_EQ(header->count, 0);
}

TEST(ResultProtocol, EmptyPageEndsWithTheEndMarker) {
  ResultBufferFixtureData data;
  init_progress_record(&data.instance);
  ASSERT_EQ(resbuf_send_text(&data.instance, 0), 0);
  ASSERT_EQ(data.header()->count, 1);
  // A page without characters still sends one record, with the tilde (code 126) as its text. The
  // comparison covers the full record size, so the bytes between these fields count as well.
  RecordBytes e;
  e.put<int16_t>(0, 126).put<int16_t>(2, -1).put<int16_t>(4, -1).put<int16_t>(6, -1).put<int16_t>(8, -1);
  e.put<uint8_t>(12, 100).put<uint8_t>(13, 10).put<uint8_t>(15, 0x80).put<uint8_t>(16, 1).text(24, "~");
  e.put<int32_t>(92, 999999);
  EXPECT_EQ(0, memcmp(data.record_bytes(0), e.bytes, kResultRecordSize));
}

TEST(ResultProtocol, FinalSendOnALineEnd) {
  ResultBufferFixtureData data;
  init_progress_record(&data.instance);
  // The end value sits in the top two bits of flags. Line end 1 with style 0x02 gives 0x40 + 0x02
  // = 0x42; the final send raises the end value to 2 and keeps the style, 0x80 + 0x02 = 0x82.
  RESBUF_CHAR_VALUES v;
  v.line_end = 1;
  v.style = 0x02;
  ASSERT_EQ(resbuf_append_char(&data.instance, 'x', v), 0);
  EXPECT_EQ(data.record(0)->flags, 0x42);
  ASSERT_EQ(resbuf_send_text(&data.instance, 0), 0);
  EXPECT_EQ(data.record(0)->flags, 0x82);
  // An early batch leaves an end value of 2 as it is.
  init_progress_record(&data.instance);
  v.line_end = 2;
  ASSERT_EQ(resbuf_append_char(&data.instance, 'x', v), 0);
  ASSERT_EQ(resbuf_send_text(&data.instance, 1), 0);
  EXPECT_EQ(data.record(0)->flags, 0x82);
}

TEST(ResultProtocol, WrongStateIsRecordedAndFails) {
  ResultBufferFixtureData data;
  // Idle: the failure changes nothing.
  EXPECT_EQ(resbuf_append_char(&data.instance, 'a', in_line()), RESBUF_WRONG_STATE);
  // In idle the error code is recorded and returned, but the state does not turn dead as it does
  // once a page has begun.
  EXPECT_EQ(data.instance.error.code, RESBUF_WRONG_STATE);
  EXPECT_EQ(data.instance.resbuf_state, RESBUF_IDLE);
  EXPECT_EQ(resbuf_send_text(&data.instance, 0), RESBUF_WRONG_STATE);
  EXPECT_EQ(data.instance.resbuf_state, RESBUF_IDLE);
  // Dead: every append and send fails.
  init_progress_record(&data.instance);
  resbuf_abandon(&data.instance);
  // Cleared so that the check below sees a code set by this append and not the one left from the
  // idle calls.
  data.instance.error.code = 0;
  EXPECT_EQ(resbuf_append_char(&data.instance, 'a', in_line()), RESBUF_WRONG_STATE);
  EXPECT_EQ(data.instance.error.code, RESBUF_WRONG_STATE);
  EXPECT_EQ(resbuf_send_text(&data.instance, 1), RESBUF_WRONG_STATE);
  EXPECT_EQ(data.instance.resbuf_state, RESBUF_DEAD);
  EXPECT_EQ(data.header()->count, 0);
}

TEST(ResultProtocol, FailureByState) {
  ResultBufferFixtureData data;
  sdk_instance& instance = data.instance;
  resbuf_fail(&instance, -1503);  // idle
  EXPECT_EQ(instance.resbuf_state, RESBUF_IDLE);
  init_progress_record(&instance);
  resbuf_fail(&instance, -1503);
  EXPECT_EQ(instance.resbuf_state, RESBUF_DEAD);
  // The header has one byte for the negated code, so larger codes lose their upper bits: 1503 = 5
  // * 256 + 223 is stored as 223.
  EXPECT_EQ(data.header()->error, static_cast<uint8_t>(1503 & 0xFF));
  // All blocks read: the header is reset around the error.
  init_progress_record(&instance);
  // Leftover values in count and callback show that the header is rewritten as a whole, not just
  // given an error.
  data.header()->count = 7;
  data.header()->callback = 99;
  instance.resbuf_state = RESBUF_BLOCKS_DONE;
  resbuf_fail(&instance, -20);
  EXPECT_EQ(data.header()->count, 0);
  EXPECT_EQ(data.header()->more, 0);
  EXPECT_EQ(data.header()->spare, 1);
  EXPECT_EQ(data.header()->error, 20);
  EXPECT_EQ(data.header()->callback, 0u);
  EXPECT_EQ(instance.resbuf_state, RESBUF_DEAD);
  // Reading blocks: the negated code goes to the first two bytes.
  instance.resbuf_state = RESBUF_READ_BLOCKS;
  resbuf_fail(&instance, -5);
  int16_t first = 0;
  memcpy(&first, data.buffer.data(), 2);
  EXPECT_EQ(first, 5);
  EXPECT_EQ(instance.resbuf_state, RESBUF_DEAD);
  // Closing is a failure with code 0.
  init_progress_record(&instance);
  // Closing returns 0 and yet leaves the protocol dead; the 0 in the header's error byte is what
  // distinguishes it from a failure with a code.
  EXPECT_EQ(resbuf_close(&instance), 0);
  EXPECT_EQ(instance.resbuf_state, RESBUF_DEAD);
  EXPECT_EQ(data.header()->error, 0);
  EXPECT_EQ(resbuf_nop(), 0);
}

TEST(ResultProtocol, StartInformationAndFontEntries) {
  ResultBufferFixtureData data;
  sdk_instance& instance = data.instance;
  instance.resbuf_state = RESBUF_START_INFO;
  // Start information needs a font entry first.
  EXPECT_EQ(resbuf_put_start_info(&instance, 1, 2, "a", "b"), RESBUF_WRONG_STATE);
  EXPECT_EQ(instance.resbuf_state, RESBUF_DEAD);

  // The refused call left the state dead, so state and entry count are reset before a new table is
  // begun.
  instance.resbuf_state = RESBUF_START_INFO;
  instance.resbuf_entries = 0;
  ASSERT_EQ(resbuf_put_font_entry(&instance, 300, 1, 2, 3, "Serif"), 0);
  ASSERT_EQ(resbuf_put_font_entry(&instance, 301, 4, 5, 6, "A font name longer than thirty-four bytes"), 0);
  EXPECT_EQ(instance.resbuf_entries, 2);
  // The font table begins at byte 112 with 40 bytes per entry: the number in bytes 0 and 1,
  // single-byte values from byte 2, the name from byte 5. That leaves 35 bytes for the name, so a
  // long one is cut to 34 characters and a NUL.
  const uint8_t* entry0 = data.buffer.data() + 112;
  EXPECT_EQ(entry0[0] | entry0[1] << 8, 300);
  EXPECT_EQ(entry0[2], 1);
  EXPECT_EQ(entry0[4], 3);
  EXPECT_STREQ(reinterpret_cast<const char*>(entry0 + 5), "Serif");
  const uint8_t* entry1 = entry0 + 40;
  EXPECT_EQ(strlen(reinterpret_cast<const char*>(entry1 + 5)), 34u);

  // Forty characters against a field that keeps 32. At two bytes each from byte 10, the last one
  // kept is at 10 + 2 * 31 = 72, the NUL at 74, and the second string starts at 76.
  std::string long_name(40, 'n');
  ASSERT_EQ(resbuf_put_start_info(&instance, 77, 9, long_name.c_str(), "\xE9t\xE9"), 0);
  EXPECT_EQ(instance.resbuf_state, RESBUF_WAIT_BLOCK);
  const uint8_t* b = data.buffer.data();
  int32_t value32 = 0, entries = 0;
  int16_t value16 = 0;
  memcpy(&value32, b, 4);
  memcpy(&entries, b + 4, 4);
  memcpy(&value16, b + 8, 2);
  EXPECT_EQ(value32, 77);
  EXPECT_EQ(entries, 2);
  EXPECT_EQ(value16, 9);
  EXPECT_EQ(b[10], 'n');
  EXPECT_EQ(b[10 + 2 * 31], 'n');  // 32 characters, then the NUL
  EXPECT_EQ(b[74] | b[75], 0);
  EXPECT_EQ(b[76], 0xE9);  // each byte widened
  // The upper byte is 0 although 0xE9 is above 0x7F: a sign-extending conversion would give
  // 0xFFE9.
  EXPECT_EQ(b[77], 0);
  EXPECT_EQ(b[80] | b[81] << 8, 0xE9);
  // Three characters from byte 76 put the third at 80 and the NUL at 82.
  EXPECT_EQ(b[82] | b[83], 0);

  const uint16_t wide_name[] = {0x4E2D, 0x6587, 0};
  // The call before moved the state on, so it is set again; the two font entries still count,
  // which start information depends on. The wide variant stores its 16-bit units unchanged, and
  // two of them put the NUL at 10 + 4 = 14.
  instance.resbuf_state = RESBUF_START_INFO;
  ASSERT_EQ(resbuf_put_start_info_wide(&instance, 1, 1, wide_name, wide_name), 0);
  EXPECT_EQ(b[10] | b[11] << 8, 0x4E2D);
  EXPECT_EQ(b[14] | b[15], 0);
}

TEST(ResultProtocol, FontTableFull) {
  // Room for two entries: (232 - 152) / 40.
  ResultBufferFixtureData data(232);
  sdk_instance& instance = data.instance;
  instance.resbuf_state = RESBUF_START_INFO;
  ASSERT_EQ(resbuf_put_font_entry(&instance, 1, 0, 0, 0, "a"), 0);
  ASSERT_EQ(resbuf_put_font_entry(&instance, 2, 0, 0, 0, "b"), 0);
  // Unlike a call in the wrong state, a full table does not kill the protocol: the entry is
  // refused, and the count and state stay as they were.
  EXPECT_EQ(resbuf_put_font_entry(&instance, 3, 0, 0, 0, "c"), RESBUF_NO_ROOM);
  EXPECT_EQ(instance.error.code, RESBUF_TABLE_FULL_ERROR);
  EXPECT_EQ(instance.resbuf_entries, 2);
  EXPECT_EQ(instance.resbuf_state, RESBUF_START_INFO);
  // A failure in this state writes start information carrying the code.
  resbuf_fail(&instance, -9);
  int32_t value32 = 0;
  memcpy(&value32, data.buffer.data(), 4);
  // The code arrives negated in the first 32-bit field, the place where resbuf_put_start_info
  // stores its first number.
  EXPECT_EQ(value32, 9);
  EXPECT_EQ(instance.resbuf_state, RESBUF_DEAD);
}

TEST(ResultProtocol, InputBlocks) {
  ResultBufferFixtureData data;
  sdk_instance& instance = data.instance;
  // Plays the reader's side of the buffer: offset 0 tells whether blocks are present, 2 holds the
  // total and 4 the number that come with this signal.
  auto put16 = [&](int offset, int16_t value) { memcpy(data.buffer.data() + offset, &value, 2); };
  // The reader offers 5 blocks, 2 with this signal.
  put16(0, 1);
  put16(2, 5);
  put16(4, 2);
  instance.resbuf_state = RESBUF_WAIT_BLOCK;
  EXPECT_EQ(resbuf_wait_first_block(&instance), data.header());
  // The position counts the blocks received so far. 2 of 5 keeps the reading state; the next
  // signal's 3 bring it to the total, which ends it.
  EXPECT_EQ(instance.resbuf_block_pos, 2);
  EXPECT_EQ(instance.resbuf_state, RESBUF_READ_BLOCKS);
  put16(4, 3);
  EXPECT_EQ(resbuf_wait_next_block(&instance), data.header());
  EXPECT_EQ(instance.resbuf_block_pos, 5);
  EXPECT_EQ(instance.resbuf_state, RESBUF_BLOCKS_DONE);
  EXPECT_EQ(resbuf_wait_next_block(&instance), nullptr);  // not allowed any more
  EXPECT_EQ(instance.resbuf_state, RESBUF_DEAD);
  // No block present: no header, all blocks done.
  put16(0, 0);
  put16(2, 0);
  put16(4, 0);
  instance.resbuf_state = RESBUF_WAIT_BLOCK;
  // Null has two meanings that only the state tells apart: blocks done here, dead after the
  // refused call above.
  EXPECT_EQ(resbuf_wait_first_block(&instance), nullptr);
  EXPECT_EQ(instance.resbuf_state, RESBUF_BLOCKS_DONE);
}

TEST(ResultProtocol, KernelWaitsAndReleases) {
  ResultBufferFixtureData data;
  sdk_instance& instance = data.instance;
  EXPECT_EQ(resbuf_lock(&instance), 0);  // null handles succeed
  EXPECT_EQ(resbuf_unlock(&instance), 0);
  EXPECT_EQ(resbuf_wait_signal(&instance, 1), 0);

  // A signal nobody sets: the send times out and the protocol is dead.
  VKHANDLE signal = V_WinCreateEventA(nullptr, 1, 0, nullptr);
  ASSERT_NE(signal, nullptr);
  instance.resbuf_signal_handle = signal;
  init_progress_record(&instance);
  ASSERT_EQ(resbuf_append_char(&instance, 'a', in_line()), 0);
  EXPECT_EQ(resbuf_send_text(&instance, 1), RESBUF_WAIT_FAILED);
  EXPECT_EQ(instance.resbuf_state, RESBUF_DEAD);
  EXPECT_EQ(data.header()->count, 1);  // the reader took nothing
  EXPECT_EQ(resbuf_wait_signal(&instance, 1), RESBUF_WAIT_FAILED);
  SetEvent(signal);
  // The timeout left the state dead, so a new page has to be started before anything can be sent.
  init_progress_record(&instance);
  EXPECT_EQ(resbuf_send_text(&instance, 0), 0);
  EXPECT_EQ(instance.resbuf_state, RESBUF_WAIT_BLOCK);
  V_WinCloseHandle(signal);
  instance.resbuf_signal_handle = nullptr;

  // Created without an owner, so resbuf_lock can take it straight away.
  VKHANDLE lock = V_WinCreateMutexA(nullptr, 0, nullptr);
  ASSERT_NE(lock, nullptr);
  instance.resbuf_lock_handle = lock;
  // A live state to begin with, so that the dead state at the end shows the effect of the second
  // unlock.
  instance.resbuf_state = RESBUF_TEXT;
  EXPECT_EQ(resbuf_lock(&instance), 0);
  EXPECT_EQ(resbuf_unlock(&instance), 0);
  // Releasing a mutex that the thread does not own fails, and the protocol treats that like a
  // failed wait.
  EXPECT_EQ(resbuf_unlock(&instance), RESBUF_WAIT_FAILED);  // not held any more
  EXPECT_EQ(instance.resbuf_state, RESBUF_DEAD);
  V_WinCloseHandle(lock);
  instance.resbuf_lock_handle = nullptr;
}

}  // namespace
