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

// For a list ENTRIES(X) of a library's functions: a table Type of pointers
// of their own types, and accessor(), which loads it by its first call and
// answers null when none of the library names loads with every entry.
#define VKFIL_CODEC_SLOT(name) decltype(&::name) name;
#define VKFIL_CODEC_NAME(name) #name,
#define VKFIL_CODEC_TAKE(name) loaded.name = reinterpret_cast<decltype(&::name)>(slots[i++]);
#define VKFIL_CODEC_TABLE(Type, accessor, ENTRIES, ...)                                \
  struct Type {                                                                        \
    ENTRIES(VKFIL_CODEC_SLOT)                                                          \
  };                                                                                   \
  const Type* accessor() {                                                             \
    static const Type* table = []() -> const Type* {                                   \
      static const char* const libraries[] = {__VA_ARGS__, nullptr};                   \
      static const char* const names[] = {ENTRIES(VKFIL_CODEC_NAME)};                  \
      constexpr size_t count = sizeof names / sizeof names[0];                         \
      void* slots[count] = {};                                                         \
      if (!::vkfil::OpenCodecLibrary(libraries, names, slots, count)) return nullptr; \
      static Type loaded;                                                              \
      size_t i = 0;                                                                    \
      ENTRIES(VKFIL_CODEC_TAKE)                                                        \
      return &loaded;                                                                  \
    }();                                                                               \
    return table;                                                                      \
  }
