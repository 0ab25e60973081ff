/*
 * Composes engine messages into one bounded line and passes them to an optional process-wide hook.
 * ERROR_CODE::error does the composing, hook call and severity check; engine_check reports through
 * it and hands the condition back.
 */
#include "ccutil/error_code.h"
#include "ccutil/engine_hooks.h"

#include <stdio.h>
#include <string.h>

#include <atomic>

namespace {
std::atomic<ERROR_LOG_HOOK> g_log_hook{nullptr};
}

const ERROR_CODE ASSERT_FAILED = {"Assert failed"};
const ERROR_CODE WRITE_FAILED = {"Write of file failed"};
const ERROR_CODE READ_FAILED = {"Read of file failed"};
const ERROR_CODE CANT_ASSIGN_LISTS = {"Can't assign to lists"};
const ERROR_CODE ILLEGAL_ERROR_ACTION = {"Illegal error action"};

void set_error_log_hook(ERROR_LOG_HOOK hook) { g_log_hook.store(hook); }

int compose_error_line(char* line, const char* text, const char* caller, const char* format, va_list args) {
  int used = 0;
  auto room = [&] { return kErrorLineSize - 2 - used; };  // keeps the newline and the zero
  auto advance = [&](int n) {
    // snprintf returns the length it wanted, not what it wrote, so used is clipped: with 10 bytes
    // of room, a 50-byte text advances it by 10.
    if (n > 0) used += n < room() ? n : room();
  };
  line[0] = 0;
  if (caller) advance(snprintf(line + used, room() + 1, "%s:", caller));
  advance(snprintf(line + used, room() + 1, "Error:%s", text ? text : ""));
  if (format) {
    advance(snprintf(line + used, room() + 1, ":"));
    advance(vsnprintf(line + used, room() + 1, format, args));
  }
  // used <= 1022 here, so the newline and terminator always fit.
  line[used++] = '\n';
  line[used] = 0;
  return used;
}

int8_t ERROR_CODE::error(const char* caller, int8_t severity, const char* format, ...) const {
  char line[kErrorLineSize];
  va_list args;
  va_start(args, format);
  compose_error_line(line, text, caller, format, args);
  va_end(args);
  if (severity < ERR_QUIET || severity > ERR_ABORT)
    return ILLEGAL_ERROR_ACTION.error("error", ERR_ABORT, nullptr);
  // Loading the hook once keeps a concurrent reset to null from falling between test and call.
  if (ERROR_LOG_HOOK hook = g_log_hook.load()) hook(line, severity);
  if (severity == ERR_EXIT_HOOK) error_exit_hook();
  // Fatal severities end only the caller's piece of work: the caller returns
  // a failure status; the process goes on.
  return severity;
}

bool engine_check(bool condition, const char* source, const char* file, int line) {
  if (!condition) ASSERT_FAILED.error(source, ERR_CONTINUE, "in file %s, line %d", file, line);
  return condition;
}
