/*
 * Fills per-class tables from a data file that is either binary or text, and manages their memory.
 * A load opens the file, copies it into memory where it can, tells the two forms apart by a
 * signature, and then reads one component after another into the arrays. The tables must be
 * allocated first, since the class count fixed there bounds the class ids a file may use. A failed
 * read resets what earlier loads had filled too. The unit-length vectors are computed only after
 * the last component has been read.
 */
#include "Engine/class_tables.h"

#include <fcntl.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <new>

#include "Engine/sdk_instance.h"
#include "ccutil/char_code_set.h"
#include "wordrec/profile_features.h"

namespace {

constexpr int kMalformed = -7;
constexpr int kNotAllocated = -30;
constexpr int kLineSize = 512;

int32_t little_int(const uint8_t* p) {
  // Each byte is widened to unsigned before the shift, because a top byte of 128 or more would
  // overflow a signed int. Bytes 44, 1, 0, 0 give 44 + 256 = 300.
  return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// One number per call: a little-endian word in the binary form, one line
// ("%d", "%g", or "name= %d") in the text form.
struct TableReader {
  // Borrowed: the reader moves the file's position but does not close it.
  SDK_FILE* file;
  bool binary;

  bool line(char* buffer) {
    // Blank lines are passed over, so they may stand anywhere between values. The buffer must hold
    // kLineSize characters.
    while (sdk_file_read_line(file, buffer, kLineSize)) {
      for (const char* p = buffer; *p; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') return true;
    }
    return false;
  }

  static const char* number_start(const char* text) {
    // "count= 12" is read from the blank after the equals sign, which the number parsers skip; a
    // line without one is read from its start.
    const char* equals = strchr(text, '=');
    return equals ? equals + 1 : text;
  }

  static bool ends_clean(const char* end) {
    while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n') ++end;
    // Only blanks may follow the number, so "12 " passes while "12abc", or "3.5" where an integer
    // is due, fails.
    return *end == 0;
  }

  bool read_int(int32_t* value) {
    if (binary) {
      uint8_t bytes[4];
      if (file->read(bytes, 4) != 4) return false;
      *value = little_int(bytes);
      return true;
    }
    char buffer[kLineSize];
    if (!line(buffer)) return false;
    char* end = nullptr;
    // Parsing in 64 bits lets the range test below see values too large for int32. A number too
    // long even for that comes back as the 64-bit limit and fails the same test.
    long long parsed = strtoll(number_start(buffer), &end, 10);
    if (end == number_start(buffer) || !ends_clean(end) || parsed < INT32_MIN || parsed > INT32_MAX) return false;
    *value = static_cast<int32_t>(parsed);
    return true;
  }

  bool read_float(float* value) {
    if (binary) return read_floats(value, 1);
    char buffer[kLineSize];
    if (!line(buffer)) return false;
    char* end = nullptr;
    double parsed = strtod(number_start(buffer), &end);
    if (end == number_start(buffer) || !ends_clean(end)) return false;
    *value = static_cast<float>(parsed);
    return true;
  }

  bool read_ints(int32_t* values, int count) {
    // In text form each value has its own line, and values before a bad line are already stored
    // when this fails.
    if (!binary) {
      for (int i = 0; i < count; ++i)
        if (!read_int(&values[i])) return false;
      return true;
    }
    // Room for 256 values, the size of table1 and table2. A larger count is refused before
    // anything is read.
    uint8_t bytes[1024];
    if (count * 4 > int(sizeof bytes) || file->read(bytes, count * 4) != count * 4) return false;
    for (int i = 0; i < count; ++i) values[i] = little_int(bytes + 4 * i);
    return true;
  }

  bool read_floats(float* values, int count) {
    if (!binary) {
      for (int i = 0; i < count; ++i)
        if (!read_float(&values[i])) return false;
      return true;
    }
    // The binary form is the words' bits.
    int32_t bits[32];
    // 32 is the length of the vectors. The words go through read_ints so that their byte order is
    // settled before the bits are taken as floats.
    if (count > 32 || !read_ints(bits, count)) return false;
    memcpy(values, bits, sizeof(float) * static_cast<size_t>(count));
    return true;
  }

  // The one-word line that follows some text items.
  bool skip_word() {
    // The binary form has no such word, so nothing may be consumed here, or the following values
    // would be read out of step.
    if (binary) return true;
    char buffer[kLineSize];
    return line(buffer);
  }
};

// The body of a class record after its id.
int read_class_body(TableReader& in, CLASS_RECORD* record) {
  // Callers reuse one scratch record, so entries of a longer record before it must not remain.
  // This also zeroes the two norm vectors, which the file does not hold.
  memset(record, 0, sizeof *record);
  // The fields are read one by one because the file's order differs from the struct's, where
  // value7 comes before value4.
  if (!in.read_int(&record->value1) || !in.read_int(&record->value2) || !in.read_float(&record->value3) ||
      !in.read_int(&record->value4) || !in.read_int(&record->value5) || !in.read_int(&record->value6) ||
      !in.read_int(&record->value7) || !in.read_int(&record->entry_count))
    return kMalformed;
  // The record has room for 64 entries; more would overwrite the next record.
  if (record->entry_count < 0 || record->entry_count > kClassRecordEntryMax) return kMalformed;
  for (int k = 0; k < record->entry_count; ++k) {
    int32_t* entry = record->entries[k];
    // The file gives an entry's last element first and its first element last: 5, 6, 7, 8 is
    // stored as {8, 6, 7, 5}.
    if (!in.read_int(&entry[3]) || !in.read_int(&entry[1]) || !in.read_int(&entry[2]) || !in.read_int(&entry[0]))
      return kMalformed;
  }
  // The vectors come as a, c, b, d, not in the order of their fields.
  if (!in.read_floats(record->vector_a, 32) || !in.read_floats(record->vector_c, 32) ||
      !in.read_floats(record->vector_b, 32) || !in.read_floats(record->vector_d, 32) ||
      !in.read_ints(record->table1, 256) || !in.read_ints(record->table2, 256))
    return kMalformed;
  return 1;
}

bool class_in_range(const SDK_CLASS_TABLE* table, int32_t id) { return id >= 0 && id < table->class_count; }

int read_component(SDK_CLASS_TABLE* table, TableReader& in, int32_t kind) {
  // The kind decides which array is filled. An error can leave that array partly written, which
  // the caller clears with reset_tables. A negative count acts like zero.
  int32_t count = 0;
  switch (kind) {
    case 1: {
      if (!in.read_int(&count)) return kMalformed;
      CLASS_RECORD scratch;
      for (int32_t i = 0; i < count; ++i) {
        int32_t id;
        if (!in.read_int(&id)) return kMalformed;
        // The body goes to scratch first, so a record that breaks off never reaches the table.
        // When an id comes twice, the later record replaces the earlier.
        int status = read_class_body(in, &scratch);
        if (status != 1) return status;
        if (!class_in_range(table, id)) return kMalformed;
        table->classes[id] = scratch;
        table->loaded[id] = 1;
      }
      return 1;
    }
    case 2: {
      if (!in.read_int(&count)) return kMalformed;
      for (int32_t i = 0; i < count; ++i) {
        int32_t id, k;
        if (!in.read_int(&id) || !in.read_int(&k) || !class_in_range(table, id) || k < 0) return kMalformed;
        SHORT_VALUE_LIST list = {};
        for (int32_t v = 0; v < k; ++v) {
          int32_t value;
          if (!in.read_int(&value)) return kMalformed;
          // Values past the eighth are still read, to keep the file in step, but dropped: with k =
          // 10 the first eight are kept and count becomes 8.
          if (v < kShortValueListMax) list.values[v] = value;
        }
        list.count = k < kShortValueListMax ? k : kShortValueListMax;
        if (!in.skip_word()) return kMalformed;
        table->short_lists[id] = list;
      }
      return 1;
    }
    case 3:
    case 4: {
      if (!in.read_int(&count)) return kMalformed;
      // These values carry no ids: their position is the class index, so a larger count would run
      // past the array. A smaller one leaves the remaining classes as they were.
      if (count > table->class_count) return kMalformed;
      uint8_t* bytes = kind == 3 ? table->kind3 : table->kind4;
      for (int32_t i = 0; i < count; ++i) {
        int32_t value;
        if (!in.read_int(&value)) return kMalformed;
        // Only the low eight bits are kept: 300 becomes 44.
        bytes[i] = static_cast<uint8_t>(value);
      }
      return 1;
    }
    case 5: {
      if (!in.read_int(&count)) return kMalformed;
      for (int32_t i = 0; i < count; ++i) {
        int32_t id, values[4];
        if (!in.read_int(&id) || !class_in_range(table, id) || !in.read_ints(values, 4) || !in.skip_word())
          return kMalformed;
        // A repeated id overwrites the block it already has, so nothing is leaked. The table owns
        // the block.
        if (!table->blocks[id]) {
          table->blocks[id] = static_cast<int32_t*>(malloc(4 * sizeof(int32_t)));
          if (!table->blocks[id]) return ENGINE_NO_MEMORY;
        }
        memcpy(table->blocks[id], values, sizeof values);
      }
      return 1;
    }
    case 6: {
      if (!in.read_int(&count)) return kMalformed;
      if (count <= 0) return 1;
      if (count > kClassTableExtendedMax) return kMalformed;
      auto* records = static_cast<EXTENDED_CLASS_RECORD*>(calloc(size_t(count), sizeof(EXTENDED_CLASS_RECORD)));
      if (!records) return ENGINE_NO_MEMORY;
      // A later component of this kind replaces the whole list. From here on the table owns the
      // records, so the error returns below free nothing.
      free(table->extended);
      table->extended = records;
      table->extended_count = count;
      for (int32_t i = 0; i < count; ++i) {
        EXTENDED_CLASS_RECORD& record = records[i];
        if (in.binary) {
          // Seven words of 4 bytes and two mark bytes make 30. The struct has two more bytes
          // before its body, so the file cannot be read straight into it.
          uint8_t bytes[30];
          if (in.file->read(bytes, 30) != 30) return kMalformed;
          for (int h = 0; h < 7; ++h) record.header[h] = little_int(bytes + 4 * h);
          record.marks[0] = static_cast<char>(bytes[28]);
          record.marks[1] = static_cast<char>(bytes[29]);
        } else {
          char buffer[kLineSize];
          if (!in.line(buffer)) return kMalformed;
          int32_t* h = record.header;
          if (sscanf(buffer, "%d\t%d\t%d\t%d\t%d\t%d\t%d\t%c\t%c", &h[0], &h[1], &h[2], &h[3], &h[4], &h[5], &h[6],
                     &record.marks[0], &record.marks[1]) != 9)
            return kMalformed;
        }
      }
      CLASS_RECORD scratch;
      // The bodies follow after all the headers, each naming the record it belongs to. A record
      // that is not named keeps a zeroed body.
      for (int32_t i = 0; i < count; ++i) {
        int32_t index;
        if (!in.read_int(&index) || index < 0 || index >= count) return kMalformed;
        int status = read_class_body(in, &scratch);
        if (status != 1) return status;
        records[index].body = scratch;
      }
      return 1;
    }
    default:
      return 1;  // unknown kinds carry no body the reader knows
  }
}

bool read_text_header(TableReader& in, int32_t* kind) {
  char buffer[kLineSize];
  if (!in.line(buffer)) return false;
  size_t length = strlen(kClassTableSeparator);
  // Only the separator's own length is compared, so more characters may follow it on the line.
  if (strncmp(buffer, kClassTableSeparator, length) != 0) return false;
  if (!in.line(buffer)) return false;
  return sscanf(buffer, "data type: %d", kind) == 1;
}

void normalise_record(CLASS_RECORD* record) {
  profile_unit_groups(record->vector_a, record->vector_a_norm);
  profile_unit_groups(record->vector_b, record->vector_b_norm);
}

// Back to the state right after allocation.
void reset_tables(SDK_CLASS_TABLE* table) {
  // A negative count would turn into a huge size_t, so it is taken as zero.
  size_t n = table->class_count > 0 ? size_t(table->class_count) : 0;
  // The records in classes are not wiped; with these flags at zero they count as not filled.
  memset(table->loaded, 0, n);
  for (size_t i = 0; i < n; ++i) table->class_values[i] = -1;
  memset(table->class_bytes, 0, n);
  memset(table->short_lists, 0, sizeof(SHORT_VALUE_LIST) * n);
  memset(table->kind3, 0, n);
  memset(table->kind4, 0, n);
  for (size_t i = 0; i < n; ++i) {
    free(table->blocks[i]);
    // The null matters: component 5 writes into a block that is not null, and sdk_class_table_free
    // would free it again.
    table->blocks[i] = nullptr;
  }
  free(table->extended);
  table->extended = nullptr;
  table->extended_count = 0;
}

}  // namespace

int sdk_class_table_alloc(SDK_CLASS_TABLE* table, int32_t class_count) {
  if (!table) return -13;
  // A table already set up keeps its size, even when class_count asks for a different one.
  if (table->allocated) return 1;
  if (class_count <= 0 || class_count > kCharCodeSetMaxSize) return -13;
  size_t n = size_t(class_count);
  // Set before the arrays are made, because sdk_class_table_free uses it to walk blocks.
  table->class_count = class_count;
  table->classes = static_cast<CLASS_RECORD*>(calloc(n, sizeof(CLASS_RECORD)));
  table->loaded = static_cast<uint8_t*>(calloc(n, 1));
  table->class_values = static_cast<int32_t*>(malloc(n * sizeof(int32_t)));
  table->class_bytes = static_cast<uint8_t*>(calloc(n, 1));
  table->short_lists = static_cast<SHORT_VALUE_LIST*>(calloc(n, sizeof(SHORT_VALUE_LIST)));
  table->kind3 = static_cast<uint8_t*>(calloc(n, 1));
  table->kind4 = static_cast<uint8_t*>(calloc(n, 1));
  table->blocks = static_cast<int32_t**>(calloc(n, sizeof(int32_t*)));
  if (!table->classes || !table->loaded || !table->class_values || !table->class_bytes || !table->short_lists ||
      !table->kind3 || !table->kind4 || !table->blocks) {
    // Arrays that were obtained are released and the failed ones are null, which free ignores.
    sdk_class_table_free(table);
    return ENGINE_NO_MEMORY;
  }
  for (size_t i = 0; i < n; ++i) table->class_values[i] = -1;
  table->allocated = 1;
  return 1;
}

ENGINE_CLASS_TABLES::~ENGINE_CLASS_TABLES() {
  // A table that was never allocated has null pointers throughout, so freeing it does nothing.
  sdk_class_table_free(&ja);
  sdk_class_table_free(&en);
}

// Also clears a half-built table. Resetting the struct at the end makes a second call harmless and
// lets the table be allocated again.
void sdk_class_table_free(SDK_CLASS_TABLE* table) {
  if (!table) return;
  if (table->blocks)
    for (int32_t i = 0; i < table->class_count; ++i) free(table->blocks[i]);
  free(table->classes);
  free(table->loaded);
  free(table->class_values);
  free(table->class_bytes);
  free(table->short_lists);
  free(table->kind3);
  free(table->kind4);
  free(table->blocks);
  free(table->extended);
  *table = SDK_CLASS_TABLE();
}

int sdk_class_table_read(SDK_CLASS_TABLE* table, SDK_FILE* file, bool binary, int32_t class_count) {
  if (!table || !table->allocated) return kNotAllocated;
  if (!file) return -13;
  TableReader in{file, binary};
  int status = 1;
  for (;;) {
    int32_t kind;
    if (binary) {
      // The binary form must close with kind -1, so running out of bytes is an error even between
      // components.
      if (!in.read_int(&kind)) {
        status = kMalformed;
        break;
      }
      if (kind == -1) break;
    } else if (!read_text_header(in, &kind)) {
      // The text form has no end mark: the first thing that is not a component header, the end of
      // the file included, ends the reading as a success.
      break;
    }
    status = read_component(table, in, kind);
    if (status != 1) break;
  }
  if (status != 1) {
    // One bad component discards the good ones before it as well, so callers never see half a
    // file.
    reset_tables(table);
    return status;
  }
  // Classes at or above the class_count passed here are loaded but get no unit vectors.
  int32_t limit = class_count < table->class_count ? class_count : table->class_count;
  for (int32_t i = 0; i < limit; ++i)
    if (table->loaded[i]) normalise_record(&table->classes[i]);
  for (int32_t i = 0; i < table->extended_count; ++i) normalise_record(&table->extended[i].body);
  return 1;
}

namespace {

// Headed files are binary from byte 18; everything else is the text form,
// read through the same handle (never reopened by name).
int load_from_stream(SDK_CLASS_TABLE* table, SDK_FILE* file, int32_t class_count) {
  char signature[14];
  bool binary = false;
  bool usable = true;
  // Fewer than 14 bytes, or another beginning, means text. Those bytes belong to the content then,
  // hence the seek back to the start.
  if (file->read(signature, 14) == 14 && memcmp(signature, kClassTableSignature, 14) == 0) {
    uint8_t version[4];
    // A version other than 1 is not reported as an error: the function answers 1 and leaves the
    // tables untouched.
    usable = file->read(version, 4) == 4 && little_int(version) == 1;
    binary = true;
  } else {
    usable = file->seek(0, SEEK_SET) == 0;
  }
  return usable ? sdk_class_table_read(table, file, binary, class_count) : 1;
}

// A file's bytes served as a file: the tables are read in thousands of
// words and lines, each a system call on the file itself.
struct ClassTableBytes {
  const uint8_t* data;
  int64_t size;
  int64_t at;
};

int64_t class_table_bytes_read(void* context, intptr_t, void* buffer, int64_t length) {
  ClassTableBytes* bytes = static_cast<ClassTableBytes*>(context);
  // A read near the end is cut short: with size 10 and position 8, a request for 4 gives 2. A seek
  // may have gone past the end, which makes n negative and reads as 0.
  int64_t n = length < bytes->size - bytes->at ? length : bytes->size - bytes->at;
  if (n <= 0) return 0;
  memcpy(buffer, bytes->data + bytes->at, static_cast<size_t>(n));
  bytes->at += n;
  return n;
}

int64_t class_table_bytes_seek(void* context, intptr_t, int64_t offset, int origin) {
  ClassTableBytes* bytes = static_cast<ClassTableBytes*>(context);
  // An unknown origin becomes -1 and is refused below.
  int64_t base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? bytes->at : origin == SEEK_END ? bytes->size : -1;
  // Refuses positions before the start and sums that would overflow. Positions past the end are
  // allowed.
  if (base < 0 || offset < -base || offset > INT64_MAX - base) return -1;
  bytes->at = base + offset;
  return bytes->at;
}

// The bytes belong to load_from_open_file, so there is nothing to release.
void class_table_bytes_close(void*, intptr_t) {}

// Larger files (none are) are read through their handle as before.
constexpr int64_t kWholeTableFileLimit = int64_t(64) << 20;

int load_from_open_file(SDK_CLASS_TABLE* table, SDK_FILE* file, int32_t class_count) {
  int64_t size = file->size();
  if (size > 0 && size <= kWholeTableFileLimit) {
    // When this allocation fails, the file is read through its own handle, not given up.
    std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
    if (data && file->read(data.get(), size) == size) {
      // The bytes, hooks and SDK_FILE live only in this block, so the read has to finish before it
      // returns.
      ClassTableBytes bytes = {data.get(), size, 0};
      SDK_RUNTIME_FILE_HOOKS hooks;
      hooks.context = &bytes;
      hooks.read = class_table_bytes_read;
      hooks.seek = class_table_bytes_seek;
      hooks.close = class_table_bytes_close;
      SDK_FILE memory;
      memory.redirected = true;
      memory.handle = 1;
      memory.hooks = &hooks;
      return load_from_stream(table, &memory, class_count);
    }
    // A short read has moved the position, and the signature test must begin at byte 0.
    if (file->seek(0, SEEK_SET) != 0) return 1;
  }
  return load_from_stream(table, file, class_count);
}

}  // namespace

int sdk_class_table_load(SDK_CLASS_TABLE* table, sdk_instance* instance, const char* path, int32_t class_count) {
  if (!table || !table->allocated) return kNotAllocated;
  if (!path) return -13;
  SDK_FILE* file = sdk_file_open(instance, path, O_RDONLY);
  // This 1 looks the same as a successful load; only the loaded flags tell whether a class was
  // filled.
  if (!file) return 1;
  // The status is held so that the file is closed after a failure too.
  int status = load_from_open_file(table, file, class_count);
  sdk_file_close(instance, file);
  return status;
}

int sdk_class_table_load_engine(SDK_CLASS_TABLE* table, sdk_engine* engine, const char* path, int32_t class_count) {
  if (!table || !table->allocated) return kNotAllocated;
  if (!path || !engine) return -13;
  SDK_FILE* file = sdk_file_open_engine(engine, path, O_RDONLY);
  if (!file) return 1;
  int status = load_from_open_file(table, file, class_count);
  // The file was opened through the engine, so there is no instance to pass.
  sdk_file_close(nullptr, file);
  return status;
}
