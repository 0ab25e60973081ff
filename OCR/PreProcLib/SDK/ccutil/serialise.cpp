#include "ccutil/serialise.h"

#include <stdlib.h>
#include <sys/stat.h>

#include "Engine/sdk_instance.h"
#include "vkstatus.h"

uint16_t reverse16(uint16_t value) { return static_cast<uint16_t>((value << 8) | (value >> 8)); }
uint32_t reverse32(uint32_t value) { return __builtin_bswap32(value); }
uint64_t reverse64(uint64_t value) { return __builtin_bswap64(value); }

int serialise_bytes(FILE* stream, const void* data, int64_t size) {
  if (!stream || size < 0 || (size > 0 && !data)) return VK_ERR_INVALID_PARAMETER;
  if (size == 0) return VK_SUCCESS;
  return write_record_bytes(stream, data, static_cast<size_t>(size)) == static_cast<size_t>(size) ? VK_SUCCESS
                                                                                         : VK_ERR_FILE_WRITE;
}

namespace {
constexpr int64_t kCheckedReadSize = 64 * 1024;
}  // namespace

int de_serialise_bytes(FILE* stream, int64_t size, void** out) {
  if (!stream || !out || size < 0) return VK_ERR_INVALID_PARAMETER;
  // A size from a file is a claim: refuse what a regular file cannot hold
  // before allocating for it. Small blocks are simply read (a short read
  // fails all the same), which keeps two system calls off every small record.
  if (size > kCheckedReadSize) {
    struct stat st;
    off_t at = ftello(stream);
    if (fstat(fileno(stream), &st) == 0 && S_ISREG(st.st_mode) && at >= 0 && size > st.st_size - at)
      return VK_ERR_FILE_READ;
  }
  void* buffer = malloc(size > 0 ? static_cast<size_t>(size) : 1);
  if (!buffer) return ENGINE_NO_MEMORY;
  if (read_record_bytes(stream, buffer, static_cast<size_t>(size)) != static_cast<size_t>(size)) {
    free(buffer);  // never hand out bytes that were not read
    return VK_ERR_FILE_READ;
  }
  *out = buffer;
  return VK_SUCCESS;
}

int write_int_line(FILE* stream, int32_t value) { return fprintf(stream, "%d\n", value) > 0 ? 1 : VK_ERR_FILE_WRITE; }
int read_int_text(FILE* stream, int32_t* value) {
  int v = 0;
  int n = fscanf(stream, "%d", &v);
  *value = n == 1 ? v : 0;
  return n;
}
int write_double_line(FILE* stream, double value) {
  return fprintf(stream, "%g\n", value) > 0 ? 1 : VK_ERR_FILE_WRITE;
}
int read_double_text(FILE* stream, double* value) {
  double v = 0;
  int n = fscanf(stream, "%lg", &v);
  *value = n == 1 ? v : 0;
  return n;
}

FILE* open_file(sdk_engine* engine, sdk_instance* instance, const char* name, const char* mode) {
  FILE* stream = sdk_fopen(name, mode, __LINE__, __FILE__);
  if (!stream) {
    if (instance)
      sdk_set_instance_error(instance, VK_ERR_FILE_OPEN, L"cannot open %s", name ? name : "");
    else
      sdk_set_engine_error(engine, VK_ERR_FILE_OPEN, L"cannot open %s", name ? name : "");
  }
  return stream;
}

bool file_exists(const char* name) {
  FILE* stream = sdk_fopen(name, "rb", __LINE__, __FILE__);
  if (!stream) return false;
  sdk_fclose(stream, __LINE__, __FILE__);
  return true;
}

int32_t random_below(ENGINE_RANDOM& random, int32_t n) {
  if (n < 1) return 0;
  return static_cast<int32_t>(n * (random.next31() * (1.0 / 2147483648.0)));
}
