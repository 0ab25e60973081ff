// Stopping vkdoc: SIGINT and SIGTERM interrupt blocking calls and ask the
// running command to stop at its next check; a second signal ends the
// process at once after removing the temporary files still being written.
#pragma once

namespace vkdoc {

void InstallStopHandlers();
// The signal that asked to stop, 0 while none has.
int StopSignal();

// A temporary file that a second signal removes. The path is copied.
struct WatchedFile;
WatchedFile* WatchFile(const char* path);
// The file is no longer temporary (renamed or removed); null is ignored.
void UnwatchFile(WatchedFile* file);

}  // namespace vkdoc
