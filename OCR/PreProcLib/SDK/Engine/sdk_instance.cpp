/*
 * Holds the plumbing around an engine instance: random numbers, default settings, progress
 * reports, error records and file access. An SDK_FILE works on a C stream or through redirected
 * I/O, which uses the instance's runtime hooks if it has them and otherwise the V_Redirected
 * calls. With a data file callback on the engine, and no runtime hooks in the way, the application
 * first names the file to open and is told again at close. Such files must therefore be closed
 * through sdk_file_close.
 */
#include "Engine/sdk_instance.h"

#include <fcntl.h>
#include <stdarg.h>

#include <new>

#include "ccmain/recognition_steps.h"
#include "vkkrn.h"

// Zero is replaced because the shifts and XORs in next31 would turn a zero state into zero for
// ever.
void ENGINE_RANDOM::seed(uint64_t value) { state = value ? value : 0x853c49e6748fea9bULL; }

int32_t ENGINE_RANDOM::next31() {
  // xorshift64*: fast, no shared state, good enough for pivots and sampling.
  state ^= state >> 12;
  state ^= state << 25;
  state ^= state >> 27;
  // The shift by 33 leaves 31 bits, so the result is never negative.
  return static_cast<int32_t>((state * 0x2545F4914F6CDD1DULL) >> 33);
}

int ENGINE_SETTINGS::set_defaults() {
  rej_conflict_enabled = 1;
  rej_mark_accepted_only = 1;
  rej_quality_accept_permuter = 0;
  fit_error_weight = 3.0;
  return rej_conflict_chars.assign_text("Il1[]");
}

int32_t sdk_set_progress_monitor(sdk_instance* instance, SDK_PROGRESS_CALLBACK callback, void* context,
                                 int32_t step, bool abort_check) {
  if (!instance) return ENGINE_EMPTY;
  // Replacing the whole record keeps the stopped flag of an earlier run out of the new one.
  instance->progress = SDK_PROGRESS_MONITOR();
  instance->progress.callback = callback;
  instance->progress.context = context;
  instance->progress.step = step;
  instance->progress.abort_check = abort_check ? 1 : 0;
  instance->progress.active = 1;
  return instance->status;
}

void sdk_finish_progress_monitor(sdk_instance* instance, bool more_steps) {
  if (!instance) return;
  instance->progress.callback = nullptr;
  instance->progress.context = nullptr;
  instance->progress.active = 0;
  instance->progress.more_steps = more_steps ? 1 : 0;
}

// Gives 0 when no monitor is active. A nonzero answer is also kept in stopped, which
// sdk_finish_progress_monitor leaves in place, so it can still be read after the run.
int32_t sdk_report_progress(sdk_instance* instance, int32_t progress, int32_t value) {
  if (!instance || !instance->progress.active || !instance->progress.callback) return 0;
  int32_t answer = instance->progress.callback(instance->progress.context, progress, value);
  if (answer) instance->progress.stopped = 1;
  return answer;
}

double zero_hook() { return 0.0; }

sdk_engine::sdk_engine() { connect_recognition_steps(this); }

int sdk_instance::init(sdk_engine* owner) {
  engine = owner;
  error = SDK_ERROR_RECORD();
  init_page_loop_fields(this);
  return settings.set_defaults();
}

void sdk_format_error(SdkErrorRecord* record, int32_t code, const wchar_t* format, va_list args) {
  if (!record) return;
  // Stored before anything can fail, so the code stands with an empty message when format is null,
  // memory runs out or no attempt succeeds.
  record->code = code;
  record->message[0] = 0;
  if (!format) return;
  // vswprintf refuses output that does not fit and leaves the buffer
  // undefined, so format into a growing buffer and keep what fits.
  size_t size = kSdkErrorMessageLength;
  // The tries use 1, 4, 16 and 64 times the message length. Each needs its own copy of args,
  // because vswprintf uses the list up.
  for (int tries = 0; tries < 4; ++tries, size *= 4) {
    wchar_t* buffer = new (std::nothrow) wchar_t[size];
    if (!buffer) return;
    va_list copy;
    va_copy(copy, args);
    int written = vswprintf(buffer, size, format, copy);
    va_end(copy);
    if (written >= 0) {
      wcsncpy(record->message, buffer, kSdkErrorMessageLength - 1);
      record->message[kSdkErrorMessageLength - 1] = 0;
      delete[] buffer;
      return;
    }
    delete[] buffer;
  }
}

static void write_error(SDK_ERROR_RECORD& record, int32_t code, const wchar_t* format, va_list args) {
  sdk_format_error(&record, code, format, args);
}

void sdk_set_instance_error(sdk_instance* instance, int32_t code, const wchar_t* format, ...) {
  if (!instance) return;
  va_list args;
  va_start(args, format);
  write_error(instance->error, code, format, args);
  va_end(args);
}

void sdk_set_engine_error(sdk_engine* engine, int32_t code, const wchar_t* format, ...) {
  if (!engine) return;
  va_list args;
  va_start(args, format);
  write_error(engine->error, code, format, args);
  va_end(args);
}

FILE* sdk_fopen(const char* path, const char* mode, int line, const char* source_file) {
  if (!path || !mode) return nullptr;
  FILE* stream = fopen(path, mode);
  if (stream) V_ResourceAdd(VK_RESOURCE_HANDLE, stream, line, source_file);
  return stream;
}

void sdk_fclose(FILE* stream, int line, const char* source_file) {
  if (!stream) return;
  // Must come before the close, since after fclose the same address can be handed out for another
  // stream.
  V_ResourceRemove(VK_RESOURCE_HANDLE, stream, line, source_file);
  fclose(stream);
}

// Redirected reads repeat until length is met, as one call may deliver less: 60 and then 40 bytes
// make 100. A zero or negative answer ends the loop, so an error after 60 bytes looks like a short
// read of 60.
int64_t SDK_FILE::read(void* buffer, int64_t length) {
  if (!buffer || length <= 0) return 0;
  if (!redirected) return stream ? static_cast<int64_t>(fread(buffer, 1, static_cast<size_t>(length), stream)) : 0;
  int64_t done = 0;
  while (done < length) {
    int64_t got = hooks ? hooks->read(hooks->context, handle, static_cast<char*>(buffer) + done, length - done)
                        : V_RedirectedReadBig(handle, static_cast<char*>(buffer) + done, length - done);
    if (got <= 0) break;
    done += got;
  }
  return done;
}

int SDK_FILE::seek(int64_t offset, int origin) {
  if (!redirected) return stream && fseeko(stream, offset, origin) == 0 ? 0 : -1;
  int64_t at = hooks ? hooks->seek(hooks->context, handle, offset, origin) : V_RedirectedSeek(handle, offset, origin);
  return at < 0 ? -1 : 0;
}

int64_t SDK_FILE::tell() {
  if (!redirected) return stream ? static_cast<int64_t>(ftello(stream)) : -1;
  return hooks ? hooks->seek(hooks->context, handle, 0, SEEK_CUR) : V_RedirectedSeek(handle, 0, VK_SEEK_CUR);
}

// Measures by moving to the end and back. When a later step fails, the position may be left at the
// end.
int64_t SDK_FILE::size() {
  int64_t here = tell();
  if (here < 0 || seek(0, SEEK_END) != 0) return -1;
  int64_t end = tell();
  if (seek(here, SEEK_SET) != 0) return -1;
  return end;
}

namespace {

void release_request_name(sdk_engine* engine, SdkFileRequest* request) {
  if (request->unique_name && engine->release_unique_name) engine->release_unique_name(request->unique_name);
  // Clearing the pointer makes a second release do nothing.
  request->unique_name = nullptr;
}

// Open request to the application's callback; the file it names is read by
// the kernel's redirected I/O. Null, with the name released, on refusal.
SDK_FILE* open_through_callback(sdk_engine* engine, const char* path, int flags) {
  SDK_FILE* file = new (std::nothrow) SDK_FILE;
  if (!file) return nullptr;
  // The request lives inside the file because the close hands the application the same record
  // again, with code 2 instead of 1.
  SdkFileRequest& request = file->request;
  request = SdkFileRequest();
  request.path = path;
  request.code = 1;
  request.unique_name = engine->make_unique_name ? engine->make_unique_name() : nullptr;
  if (!request.unique_name) {
    delete file;
    return nullptr;
  }
  int32_t answer = engine->data_file_callback(&request, engine->data_file_user);
  // The callback's name may come unterminated: it is cut at the record's end.
  request.file_name[sizeof request.file_name - 1] = 0;
  // A refusal gets no call with code 2; only the name is given back.
  if (answer != 1 || !request.file_name[0]) {
    release_request_name(engine, &request);
    delete file;
    return nullptr;
  }
  file->redirected = true;
  file->handle = V_RedirectedOpenA(request.file_name, flags, 0);
  if (file->handle == -1 || file->handle == 0) {
    // The application opened its side: it hears the close as well.
    request.code = 2;
    engine->data_file_callback(&request, engine->data_file_user);
    release_request_name(engine, &request);
    delete file;
    return nullptr;
  }
  // Set only once the open has worked, and it tells sdk_file_close to call the application back.
  // Engine and callback must stay in place until then.
  file->callback_engine = engine;
  return file;
}

}  // namespace

SDK_FILE* sdk_file_open_engine(sdk_engine* engine, const char* path, int flags) {
  if (!engine || !path) return nullptr;
  if (engine->data_file_callback) return open_through_callback(engine, path, flags);
  SDK_FILE* file = new (std::nothrow) SDK_FILE;
  if (!file) return nullptr;
  file->redirected = true;
  file->handle = V_RedirectedOpenA(path, flags, 0);
  if (file->handle == -1 || file->handle == 0) {
    delete file;
    return nullptr;
  }
  return file;
}

// Runtime hooks take precedence, then the engine's callback, then the kernel's redirected open.
SDK_FILE* sdk_file_open(sdk_instance* instance, const char* path, int flags) {
  if (!path) return nullptr;
  if (instance && !instance->runtime_files.open && instance->engine && instance->engine->data_file_callback)
    return open_through_callback(instance->engine, path, flags);
  SDK_FILE* file = new (std::nothrow) SDK_FILE;
  if (!file) return nullptr;
  file->redirected = true;
  if (instance && instance->runtime_files.open) {
    const SDK_RUNTIME_FILE_HOOKS& hooks = instance->runtime_files;
    // An incomplete set is refused before anything is opened, since read, seek and close later use
    // these hooks unchecked.
    if (!hooks.read || !hooks.seek || !hooks.close) {
      delete file;
      return nullptr;
    }
    // Points into the instance, so the instance must outlive the file and its hooks must not
    // change meanwhile.
    file->hooks = &hooks;
    file->handle = hooks.open(hooks.context, path, flags);
  } else {
    file->handle = V_RedirectedOpenA(path, flags, 0);
  }
  if (file->handle == -1 || file->handle == 0) {
    delete file;
    return nullptr;
  }
  return file;
}

SDK_FILE* sdk_file_open_stdio(const char* path, const char* mode) {
  SDK_FILE* file = new (std::nothrow) SDK_FILE;
  if (!file) return nullptr;
  file->stream = sdk_fopen(path, mode, __LINE__, __FILE__);
  if (!file->stream) {
    delete file;
    return nullptr;
  }
  return file;
}

void sdk_file_close(sdk_instance* instance, SDK_FILE* file) {
  if (!file) return;
  if (file->redirected) {
    if (file->hooks)
      file->hooks->close(file->hooks->context, file->handle);
    else
      V_RedirectedClose(file->handle);
    // The handle is already closed when the application is told. The unique name is released only
    // afterwards, because the request passed to the callback still carries it.
    if (sdk_engine* engine = file->callback_engine) {
      file->request.code = 2;
      engine->data_file_callback(&file->request, engine->data_file_user);
      release_request_name(engine, &file->request);
    }
  } else {
    sdk_fclose(file->stream, __LINE__, __FILE__);
  }
  delete file;
}
