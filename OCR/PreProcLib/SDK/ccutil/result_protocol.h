// The result buffer's protocol: which state allows which operation, the
// batch sends to the reader, the failure path and the exchange in which a
// reader supplies start information and input blocks through the same
// memory. Waits and releases go to the kernel; with the null handles of an
// in-process reader they succeed at once.
#ifndef ENGINE_RESULT_PROTOCOL_H
#define ENGINE_RESULT_PROTOCOL_H

#include <stdint.h>
#include <wchar.h>

#include "ccutil/result_buffer.h"

struct sdk_instance;

// Header: count and progress 0, more and spare 1, error 0, no callback;
// state RESBUF_TEXT. Null without a buffer.
OCR_RESULT_HEADER* init_progress_record(sdk_instance* instance);

// Sends the records held; more non-zero keeps appending after the reader
// took them. 0, -1 (wait failed, state RESBUF_DEAD) or -1503.
int resbuf_send_text(sdk_instance* instance, int32_t more);

void resbuf_fail(sdk_instance* instance, int32_t code);
int resbuf_close(sdk_instance* instance);
int resbuf_abandon(sdk_instance* instance);

// Start information (state RESBUF_START_INFO with a font entry counted).
int resbuf_put_start_info(sdk_instance* instance, int32_t value32, int16_t value16, const char* name1,
                          const char* name2);
int resbuf_put_start_info_wide(sdk_instance* instance, int32_t value32, int16_t value16, const uint16_t* name1,
                               const uint16_t* name2);
// 0, -2 (table full, instance error 2) or -1503.
int resbuf_put_font_entry(sdk_instance* instance, int16_t id, uint8_t b1, uint8_t b2, uint8_t b3,
                          const char* name);

OCR_RESULT_HEADER* resbuf_wait_first_block(sdk_instance* instance);
OCR_RESULT_HEADER* resbuf_wait_next_block(sdk_instance* instance);

int resbuf_lock(sdk_instance* instance);
int resbuf_wait_signal(sdk_instance* instance, uint32_t milliseconds);
int resbuf_unlock(sdk_instance* instance);
int resbuf_nop();

#endif
