#include "HostError.h"

#include <cstdarg>
#include <cstdio>

namespace vkfil {

static thread_local char t_text[512];

void ClearHostError() { t_text[0] = 0; }

int HostError(int status, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(t_text, sizeof t_text, format, args);
  va_end(args);
  return status;
}

const char* HostErrorText() { return t_text; }

}  // namespace vkfil
