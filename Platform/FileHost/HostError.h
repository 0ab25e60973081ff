// Last failure text of the calling thread, for command-line hosts.
#pragma once

namespace vkfil {

void ClearHostError();
// printf-style; returns status so callers can `return HostError(st, ...)`.
int HostError(int status, const char* format, ...) __attribute__((format(printf, 2, 3)));
const char* HostErrorText();

}  // namespace vkfil
