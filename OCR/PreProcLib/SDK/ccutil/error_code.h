// The engine's message facility: consistency checks and fatal reports compose
// one line and never end the process; callers decide the status to return.
#ifndef ENGINE_ERROR_CODE_H
#define ENGINE_ERROR_CODE_H

#include <stdarg.h>
#include <stdint.h>

constexpr int kErrorLineSize = 1024;

enum ERROR_SEVERITY : int8_t {
  ERR_QUIET = -1,
  ERR_CONTINUE = 0,
  ERR_EXIT_HOOK = 1,
  ERR_ABORT = 2,
};

// Receives every composed line (a debug log or a test); null by default.
typedef void (*ERROR_LOG_HOOK)(const char* line, int8_t severity);
void set_error_log_hook(ERROR_LOG_HOOK hook);

struct ERROR_CODE {
  const char* text;
  // Composes the message and returns the severity acted on (an illegal one is
  // reported again as "Illegal error action" and becomes 2).
  int8_t error(const char* caller, int8_t severity, const char* format, ...) const;
};

// Writes the composed line into line[kErrorLineSize]; returns its length.
int compose_error_line(char* line, const char* text, const char* caller, const char* format, va_list args);

extern const ERROR_CODE ASSERT_FAILED;
extern const ERROR_CODE WRITE_FAILED;
extern const ERROR_CODE READ_FAILED;
extern const ERROR_CODE CANT_ASSIGN_LISTS;
extern const ERROR_CODE ILLEGAL_ERROR_ACTION;

// Reports a failed consistency check and yields the condition, so that a
// check that protects what follows can also guard it.
bool engine_check(bool condition, const char* source, const char* file, int line);
#define ENGINE_CHECK(condition) engine_check(static_cast<bool>(condition), #condition, __FILE__, __LINE__)

#endif
