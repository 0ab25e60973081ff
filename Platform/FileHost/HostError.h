// Last failure text of the calling thread, for command-line hosts.
#pragma once

namespace vkfil {

void ClearHostError();
// printf-style; returns status so callers can `return HostError(st, ...)`.
int HostError(int status, const char* format, ...) __attribute__((format(printf, 2, 3)));
const char* HostErrorText();

// A plug-in's own words for a failure of the current request ("" when none);
// the first noted stays, as the innermost plug-in fails first. Cleared with
// the host's error.
void NotePluginCause(const char* cause);
const char* PluginCause();
// The cause when one was noted, else fallback.
const char* PluginCauseOr(const char* fallback);

}  // namespace vkfil
