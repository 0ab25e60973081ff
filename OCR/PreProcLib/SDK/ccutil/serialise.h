// Byte-order reversal, block and text I/O on standard-I/O streams, file
// opening on behalf of an instance, and the per-instance random integer.
#ifndef ENGINE_SERIALISE_H
#define ENGINE_SERIALISE_H

#include <stdint.h>
#include <stdio.h>

struct sdk_engine;
struct sdk_instance;
struct ENGINE_RANDOM;

// Record I/O on a stream that belongs to the calling thread (an engine
// instance's): stdio's per-call lock is left out of the many small records.
inline size_t write_record_bytes(FILE* stream, const void* data, size_t size) {
  return fwrite_unlocked(data, 1, size, stream);
}
inline size_t read_record_bytes(FILE* stream, void* data, size_t size) {
  return fread_unlocked(data, 1, size, stream);
}

uint16_t reverse16(uint16_t value);
uint32_t reverse32(uint32_t value);
uint64_t reverse64(uint64_t value);

// 1, or -5 when the write falls short.
int serialise_bytes(FILE* stream, const void* data, int64_t size);
// 1; 2 when the buffer cannot be allocated; -7 on a short read; -13 on a
// negative size or null argument. *out is set only on success.
int de_serialise_bytes(FILE* stream, int64_t size, void** out);

int write_int_line(FILE* stream, int32_t value);
// Number of values read (1, or 0/EOF) and the value.
int read_int_text(FILE* stream, int32_t* value);
int write_double_line(FILE* stream, double value);
int read_double_text(FILE* stream, double* value);

FILE* open_file(sdk_engine* engine, sdk_instance* instance, const char* name, const char* mode);
bool file_exists(const char* name);

// An integer in [0, n) from the given generator; 0 when n < 1.
int32_t random_below(ENGINE_RANDOM& random, int32_t n);

#endif
