// Codec libraries that only some files need (TIFF and its compressors, ...)
// are opened by the first picture of their kind rather than with the host:
// a document that holds none does not pay for loading them at start-up.
#pragma once

#include <cstddef>

namespace vkfil {

// Opens the first of the given library names that loads and resolves every
// name of entries into slots (entries[i] -> slots[i]). All or nothing: a
// library missing a name is closed again and false returned, so a caller
// answers VK_ERR_NOT_AVAILABLE instead of calling a missing function.
bool OpenCodecLibrary(const char* const* libraries, const char* const* entries, void** slots, size_t count);

}  // namespace vkfil

// Declares, for a list X(name) of a library's functions, a table of pointers
// of their own types, loaded by the first call of load().
#define VKFIL_CODEC_SLOT(name) decltype(&::name) name;
#define VKFIL_CODEC_NAME(name) #name,
