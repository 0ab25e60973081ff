#include "HostError.h"

#include <cstdarg>
#include <cstdio>

namespace vkfil {

static thread_local char t_text[512];
static thread_local char t_cause[256];

void ClearHostError() {
  t_text[0] = 0;
  t_cause[0] = 0;
}

void NotePluginCause(const char* cause) {
  if (!cause || !*cause || t_cause[0]) return;
  std::snprintf(t_cause, sizeof t_cause, "%s", cause);
}

const char* PluginCause() { return t_cause; }

const char* PluginCauseOr(const char* fallback) { return t_cause[0] ? t_cause : fallback; }

int HostError(int status, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(t_text, sizeof t_text, format, args);
  va_end(args);
  return status;
}

const char* HostErrorText() { return t_text; }

}  // namespace vkfil
