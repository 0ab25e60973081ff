// Fields of a stored record at their byte offsets: records are written and
// read as byte images, so a field is copied in or out wherever it lies.
#ifndef ENGINE_RECORD_FIELDS_H
#define ENGINE_RECORD_FIELDS_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

namespace record_fields {

template <typename T>
void put(uint8_t* record, size_t at, const T& value) {
  memcpy(record + at, &value, sizeof value);
}
template <typename T>
void get(const uint8_t* record, size_t at, T* value) {
  memcpy(value, record + at, sizeof *value);
}

}  // namespace record_fields

#endif
