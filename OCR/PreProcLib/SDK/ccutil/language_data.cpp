#include "ccutil/language_data.h"

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "Engine/sdk_instance.h"
#include "ccutil/error_code.h"
#include "ccutil/serialise.h"
#include "vkstatus.h"

namespace {

struct KIND_INFO {
  const char* name;
  bool text;
};
const KIND_INFO kKinds[LANGDATA_KIND_COUNT] = {
    {"config", true},     {"unicharset", true}, {"unicharambigs", true}, {"inttemp", false},
    {"pffmtable", true},  {"normproto", true},  {"punc-dawg", false},    {"word-dawg", false},
    {"number-dawg", false}, {"freq-dawg", false},
};

constexpr size_t kCopyChunk = size_t(1) << 16;
constexpr size_t kStreamBuffer = size_t(1) << 20;

// An output written beside its final name and renamed only when complete, so
// a failed run never leaves a file that looks good.
struct PendingOutput {
  std::string final_name;
  std::string temp_name;
  FILE* stream = nullptr;
  char* buffer = nullptr;

  bool open(const char* name) {
    final_name = name;
    temp_name = final_name + ".XXXXXX";
    int fd = mkstemp(&temp_name[0]);
    if (fd < 0) return false;
    fchmod(fd, 0644);
    stream = fdopen(fd, "wb");
    if (!stream) {
      close(fd);
      unlink(temp_name.c_str());
      return false;
    }
    buffer = static_cast<char*>(malloc(kStreamBuffer));
    if (buffer) setvbuf(stream, buffer, _IOFBF, kStreamBuffer);
    return true;
  }
  // Closes and publishes; false when the data did not reach the file.
  bool commit(bool flush_ok) {
    bool ok = flush_ok && fflush(stream) == 0;
    ok = fclose(stream) == 0 && ok;
    stream = nullptr;
    free(buffer);
    buffer = nullptr;
    if (ok) ok = rename(temp_name.c_str(), final_name.c_str()) == 0;
    if (!ok) unlink(temp_name.c_str());
    temp_name.clear();
    return ok;
  }
  ~PendingOutput() {
    if (stream) fclose(stream);
    free(buffer);
    if (!temp_name.empty()) unlink(temp_name.c_str());
  }
};

struct InputStream {
  FILE* stream = nullptr;
  char* buffer = nullptr;
  bool open(const char* name, bool text) {
    stream = sdk_fopen(name, text ? "r" : "rb", __LINE__, __FILE__);
    if (!stream) return false;
    buffer = static_cast<char*>(malloc(kStreamBuffer));
    if (buffer) setvbuf(stream, buffer, _IOFBF, kStreamBuffer);
    return true;
  }
  void close() {
    if (stream) sdk_fclose(stream, __LINE__, __FILE__);
    stream = nullptr;
    free(buffer);
    buffer = nullptr;
  }
  ~InputStream() { close(); }
};

bool put_header(FILE* output, const int64_t* offsets, bool binary_header = false) {
  int32_t count = LANGDATA_KIND_COUNT;
  static const uint8_t kVersion1[4] = {1, 0, 0, 0};
  if (fseeko(output, 0, SEEK_SET) != 0) return false;
  if (binary_header && (fwrite(kLanguageDataSignature, kLanguageDataSignatureSize, 1, output) != 1 ||
                        fwrite(kVersion1, 4, 1, output) != 1))
    return false;
  return fwrite(&count, 4, 1, output) == 1 && fwrite(offsets, 8, LANGDATA_KIND_COUNT, output) == LANGDATA_KIND_COUNT;
}

}  // namespace

const char* language_data_kind_name(int kind) {
  return kind >= 0 && kind < LANGDATA_KIND_COUNT ? kKinds[kind].name : nullptr;
}
bool language_data_kind_is_text(int kind) { return kind >= 0 && kind < LANGDATA_KIND_COUNT && kKinds[kind].text; }

int copy_stream_bytes(FILE* input, FILE* output, bool newline_check, int64_t size) {
  if (!input || !output) return VK_ERR_INVALID_PARAMETER;
  size_t chunk = size > 0 && size < int64_t(kCopyChunk) ? static_cast<size_t>(size) : kCopyChunk;
  char* buffer = static_cast<char*>(malloc(chunk));
  if (!buffer) return ENGINE_NO_MEMORY;
  int64_t left = size;
  char last_byte = '\n';
  bool copied = false;
  int status = ENGINE_OK;
  for (;;) {
    size_t want = size <= 0 || left > int64_t(chunk) ? chunk : static_cast<size_t>(left);
    if (size > 0 && left <= 0) break;
    size_t got = fread(buffer, 1, want, input);
    if (got == 0) break;
    if (fwrite(buffer, 1, got, output) != got) {
      status = VK_ERR_FILE_WRITE;
      break;
    }
    last_byte = buffer[got - 1];
    copied = true;
    left -= static_cast<int64_t>(got);
    if (got < want) break;
  }
  free(buffer);
  if (status == ENGINE_OK && newline_check && copied) ENGINE_CHECK(last_byte == '\n');
  return status;
}

int write_component_table(const int64_t* offsets, FILE* output) {
  bool ok = offsets && output && put_header(output, offsets);
  if (output) sdk_fclose(output, __LINE__, __FILE__);
  return ok ? ENGINE_OK : VK_ERR_FILE_WRITE;
}

LanguageDataManager::LanguageDataManager()
    : actual_num_entries(0), data_file_(nullptr), data_file_redirected(false), swapped_(false),
      binary_header_(false), file_size_(-1),
      instance(nullptr) {
  for (int64_t& entry : offset_table_) entry = -1;
}

LanguageDataManager::~LanguageDataManager() { End(); }

void LanguageDataManager::End() {
  if (data_file_) sdk_file_close(instance, data_file_);
  data_file_ = nullptr;
  actual_num_entries = 0;
  swapped_ = false;
  binary_header_ = false;
  file_size_ = -1;
  for (int64_t& entry : offset_table_) entry = -1;
}

void LanguageDataManager::Init(sdk_instance* owner, const char* file_name, sdk_engine* engine) {
  End();
  instance = owner;
  if (!file_name) return;
  if (owner)
    data_file_ = sdk_file_open(owner, file_name, O_RDONLY);
  else if (engine && engine->data_file_callback)
    data_file_ = sdk_file_open_engine(engine, file_name, O_RDONLY);
  else
    data_file_ = sdk_file_open_stdio(file_name, "rb");
  if (!data_file_) return;
  data_file_redirected = data_file_->redirected;

  // A file may begin with the binary header: signature, then version 1; its
  // components are then in their binary forms and the offsets stay absolute.
  char signature[kLanguageDataSignatureSize];
  int64_t table_start = 0;
  bool ok = true;
  if (data_file_->read(signature, sizeof signature) == int64_t(sizeof signature) &&
      memcmp(signature, kLanguageDataSignature, sizeof signature) == 0) {
    uint8_t version[4];
    ok = data_file_->read(version, 4) == 4 && version[0] == 1 && version[1] == 0 && version[2] == 0 && version[3] == 0;
    binary_header_ = true;
    table_start = kLanguageDataBinaryHeaderSize;
  } else {
    ok = data_file_->seek(0, SEEK_SET) == 0;
  }

  int32_t count = 0;
  int64_t table[LANGDATA_KIND_COUNT];
  ok = ok && data_file_->read(&count, 4) == 4;
  if (ok && (count > 1000 || count < -1000)) {
    count = static_cast<int32_t>(reverse32(static_cast<uint32_t>(count)));
    swapped_ = true;
  }
  // A negative count is as malformed as one above the table's size.
  ok = ok && count >= 0 && count <= LANGDATA_KIND_COUNT;
  ok = ok && data_file_->read(table, 8 * int64_t(count)) == 8 * int64_t(count);
  int64_t size = ok ? data_file_->size() : -1;
  if (ok && size < 0) ok = false;
  int64_t header = table_start + 4 + 8 * int64_t(count);
  int64_t previous = header;
  for (int32_t i = 0; ok && i < count; ++i) {
    if (swapped_) table[i] = static_cast<int64_t>(reverse64(static_cast<uint64_t>(table[i])));
    if (table[i] == -1) continue;
    // Present components lie after the table, in table order, inside the file.
    if (table[i] < previous || table[i] > size) ok = false;
    previous = table[i];
  }
  if (!ok) {
    sdk_file_close(instance, data_file_);
    data_file_ = nullptr;
    swapped_ = false;
    binary_header_ = false;
    return;
  }
  actual_num_entries = count;
  file_size_ = size;
  for (int i = 0; i < LANGDATA_KIND_COUNT; ++i) offset_table_[i] = i < count ? table[i] : -1;
}

void LanguageDataManager::copy_table(int32_t count, const int64_t* offsets) {
  if (count < 0 || count > LANGDATA_KIND_COUNT || (count > 0 && !offsets)) return;
  actual_num_entries = count;
  for (int i = 0; i < LANGDATA_KIND_COUNT; ++i) offset_table_[i] = i < count ? offsets[i] : -1;
}

bool LanguageDataManager::seek_to_component(int kind) {
  if (kind < 0 || kind >= LANGDATA_KIND_COUNT || offset_table_[kind] == -1) return false;
  if (!data_file_) return false;
  if (data_file_->seek(offset_table_[kind], SEEK_SET) != 0) return ENGINE_CHECK(false);
  return true;
}

int64_t LanguageDataManager::component_end(int kind) const {
  for (int next = kind + 1; next < actual_num_entries; ++next)
    if (offset_table_[next] != -1) return offset_table_[next] - 1;
  return -1;
}

int64_t LanguageDataManager::component_size(int kind) const {
  if (kind < 0 || kind >= LANGDATA_KIND_COUNT || offset_table_[kind] == -1) return -1;
  int64_t end = component_end(kind);
  if (end == -1) return file_size_ >= 0 ? file_size_ - offset_table_[kind] : -1;
  return end - offset_table_[kind] + 1;
}

bool LanguageDataManager::kind_from_suffix(const char* suffix, int* kind, bool* is_text) {
  if (!suffix) return false;
  for (int i = 0; i < LANGDATA_KIND_COUNT; ++i) {
    if (strcmp(suffix, kKinds[i].name) == 0) {
      if (kind) *kind = i;
      if (is_text) *is_text = kKinds[i].text;
      return true;
    }
  }
  return false;
}

bool LanguageDataManager::kind_from_file_name(const char* file_name, int* kind, bool* is_text) {
  if (!file_name) return false;
  const char* dot = strrchr(file_name, '.');
  if (!dot || dot[1] == 0) return false;
  return kind_from_suffix(dot + 1, kind, is_text);
}

int LanguageDataManager::combine_component_files(const char* prefix, const char* output_file, bool* success,
                                                 bool binary_header) {
  if (!success) return VK_ERR_INVALID_PARAMETER;
  *success = false;
  if (!prefix || !output_file) return VK_ERR_INVALID_PARAMETER;
  PendingOutput output;
  if (!output.open(output_file)) return ENGINE_OK;
  int64_t offsets[LANGDATA_KIND_COUNT];
  for (int64_t& entry : offsets) entry = -1;
  int64_t table_start = binary_header ? kLanguageDataBinaryHeaderSize : 0;
  if (fseeko(output.stream, table_start + kLanguageDataHeaderSize, SEEK_SET) != 0) return ENGINE_OK;
  for (int kind = 0; kind < LANGDATA_KIND_COUNT; ++kind) {
    std::string name = std::string(prefix) + kKinds[kind].name;
    InputStream input;
    if (!input.open(name.c_str(), kKinds[kind].text)) continue;
    offsets[kind] = ftello(output.stream);
    int status = copy_stream_bytes(input.stream, output.stream, kKinds[kind].text && !binary_header, 0);
    if (status == VK_ERR_FILE_WRITE) return ENGINE_OK;
    if (status != ENGINE_OK) return status;
    if (ferror(input.stream)) return ENGINE_OK;
  }
  if (offsets[LANGDATA_UNICHARSET] == -1) return ENGINE_OK;
  if (offsets[LANGDATA_INTTEMP] != -1 && (offsets[LANGDATA_PFFMTABLE] == -1 || offsets[LANGDATA_NORMPROTO] == -1))
    return ENGINE_OK;
  *success = output.commit(put_header(output.stream, offsets, binary_header));
  return ENGINE_OK;
}

int LanguageDataManager::copy_component(int kind, FILE* output) {
  int64_t size = component_size(kind);
  if (size < 0 || !seek_to_component(kind)) return VK_ERR_FILE_READ;
  char* buffer = static_cast<char*>(malloc(kCopyChunk));
  if (!buffer) return ENGINE_NO_MEMORY;
  int status = ENGINE_OK;
  char last_byte = '\n';
  for (int64_t left = size; left > 0;) {
    int64_t want = left < int64_t(kCopyChunk) ? left : int64_t(kCopyChunk);
    int64_t got = data_file_->read(buffer, want);
    if (got != want) {  // the table promised these bytes
      status = VK_ERR_FILE_READ;
      break;
    }
    if (fwrite(buffer, 1, static_cast<size_t>(got), output) != static_cast<size_t>(got)) {
      status = VK_ERR_FILE_WRITE;
      break;
    }
    last_byte = buffer[got - 1];
    left -= got;
  }
  free(buffer);
  if (status == ENGINE_OK && kKinds[kind].text && !binary_header_ && size > 0) ENGINE_CHECK(last_byte == '\n');
  return status;
}

int LanguageDataManager::replace_components(const char* output_file, const char* const* component_files, int count,
                                            bool* success) {
  if (!success) return VK_ERR_INVALID_PARAMETER;
  *success = false;
  if (!output_file || count < 0 || (count > 0 && !component_files)) return VK_ERR_INVALID_PARAMETER;
  if (!data_file_) return VK_ERR_FILE_NOT_OPENED;
  InputStream replacements[LANGDATA_KIND_COUNT];
  for (int i = 0; i < count; ++i) {
    int kind;
    bool text;
    if (!component_files[i] || !kind_from_file_name(component_files[i], &kind, &text)) continue;
    replacements[kind].close();  // the last one named for a kind wins
    if (!replacements[kind].open(component_files[i], text)) return VK_ERR_FILE_OPEN;
  }
  PendingOutput output;
  if (!output.open(output_file)) return ENGINE_OK;
  // A copy keeps the form of its source: replacements of a file with the
  // binary header must be binary components too.
  int64_t table_start = binary_header_ ? kLanguageDataBinaryHeaderSize : 0;
  if (fseeko(output.stream, table_start + kLanguageDataHeaderSize, SEEK_SET) != 0) return ENGINE_OK;
  int64_t offsets[LANGDATA_KIND_COUNT];
  for (int64_t& entry : offsets) entry = -1;
  for (int kind = 0; kind < LANGDATA_KIND_COUNT; ++kind) {
    int status = ENGINE_OK;
    if (replacements[kind].stream) {
      offsets[kind] = ftello(output.stream);
      status = copy_stream_bytes(replacements[kind].stream, output.stream,
                                 kKinds[kind].text && !binary_header_, 0);
      if (status == ENGINE_OK && ferror(replacements[kind].stream)) status = VK_ERR_FILE_READ;
    } else if (offset_table_[kind] != -1) {
      offsets[kind] = ftello(output.stream);
      status = copy_component(kind, output.stream);
    }
    if (status != ENGINE_OK) return status;
  }
  *success = output.commit(put_header(output.stream, offsets, binary_header_));
  return ENGINE_OK;
}

int LanguageDataManager::extract_component(const char* file_name, bool* success) {
  if (!success) return VK_ERR_INVALID_PARAMETER;
  *success = false;
  if (!file_name) return VK_ERR_INVALID_PARAMETER;
  int kind;
  if (!kind_from_file_name(file_name, &kind, nullptr)) return VK_ERR_INVALID_PARAMETER;
  if (!data_file_ || offset_table_[kind] == -1) return ENGINE_NO;
  PendingOutput output;
  if (!output.open(file_name)) return VK_ERR_FILE_CREATE;
  int status = copy_component(kind, output.stream);
  if (status != ENGINE_OK) return status;
  *success = output.commit(true);
  return *success ? ENGINE_OK : VK_ERR_FILE_WRITE;
}
