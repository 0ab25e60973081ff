// Small file helpers of the engine plug-in.
#ifndef VK_WEBKITENGINE_TOOLS_H
#define VK_WEBKITENGINE_TOOLS_H

#include <cstdint>

// The whole file, zero-terminated, in a kernel block (V_LocalFree): 1, -14
// cannot open, -4 cannot position, -7 empty or short, -1 no memory.
int Tools_ReadWholeFile(const char* path, char** text, uint64_t* size);
// 1 when something was written, -14 cannot open, -5 nothing written.
int Tools_WriteWholeFile(const char* path, const void* data, uint64_t size);
// 1 when opens of the path are not served by redirection.
int Tools_IsNotRedirected(const char* path);
// The text after the last "." of the file name; null when none.
const char* Tools_LastExtension(const char* path);

#endif
