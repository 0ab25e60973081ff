// Secondary class tables from outside: the first byte picks the form.
#include <stdint.h>
#include <stdio.h>

#include "Engine/class_tables.h"
#include "Engine/sdk_instance.h"

// The form byte is cut off before the stream is opened, so a two-byte input leaves one byte of
// table data.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  FILE* in = fmemopen(const_cast<uint8_t*>(data + 1), size - 1, "rb");
  if (!in) return 0;
  SDK_FILE file;
  file.stream = in;
  SDK_CLASS_TABLE table;
  if (sdk_class_table_alloc(&table, kClassTableCountEn) == 1)
    sdk_class_table_read(&table, &file, data[0] & 1, kClassTableCountEn);
  // Reached when allocation or reading fails as well.
  sdk_class_table_free(&table);
  fclose(in);
  return 0;
}
