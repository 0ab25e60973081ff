// Path routines of ApiUtils: pure text work, except that replacing the
// extension of a temporary name deletes the file bearing the old name.
#include <strings.h>

#include <cstring>

#include "ApiUtils.h"
#include "vkkrn.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\' || c == ':'; }

// Returns text itself when c does not occur, which lets PathFindFileName chain the searches.
const char* AfterLast(const char* text, char c) {
  const char* hit = std::strrchr(text, c);
  return hit ? hit + 1 : text;
}

// Looks only within the file name, so dots in directory names do not count. For "a.tar.gz" the
// result points to "gz" when last is set and to "tar.gz" otherwise. It is null without a dot, but
// an empty string for "a.".
char* FindExtension(char* path, bool last) {
  char* name = const_cast<char*>(PathFindFileName(path));
  char* dot = last ? std::strrchr(name, '.') : std::strchr(name, '.');
  return dot ? dot + 1 : nullptr;
}

using DeleteFn = void (*)(const char*);

void DeleteA(const char* path) { V_DeleteTempFileA(path); }
void DeleteUtf8(const char* path) { V_DeleteTempFileUTF8(path); }

int ReplaceExtension(char* path, size_t capacity, const char* extension, bool last, DeleteFn remove) {
  if (!path || !extension) return VK_ERR_INVALID_PARAMETER;
  char* current = FindExtension(path, last);
  // The extension already matches, so the file is kept and nothing changes.
  if (current && strcasecmp(current, extension) == 0) return VK_SUCCESS;
  // keep counts everything up to and including the dot. Both "/tmp/a.tmp" and "/tmp/a" give 7;
  // with "xml" and the terminator, 11 bytes are needed.
  const size_t keep = current ? static_cast<size_t>(current - path) : std::strlen(path) + 1;
  const size_t needed = keep + std::strlen(extension) + 1;
  if (needed > capacity) return VK_ERR_BUFFER_TOO_SMALL;
  // Must come after the size check and before the buffer is changed, since the old name exists
  // only there.
  remove(path);
  if (!current) path[keep - 1] = '.';
  std::memcpy(path + keep, extension, std::strlen(extension) + 1);
  return VK_SUCCESS;
}

}  // namespace

const char* PathFindFileName(const char* path) {
  if (!path) return nullptr;
  // Each search starts where the previous one ended: "C:\dir/a.txt" becomes "dir/a.txt", then
  // "a.txt". A path ending in a separator gives an empty name.
  return AfterLast(AfterLast(AfterLast(path, '\\'), '/'), ':');
}

const char* ApiUtils_FileNamePartThunk(const char* path) { return PathFindFileName(path); }

const char* PathFindExtension(const char* path) {
  if (!path) return nullptr;
  const char* dot = std::strchr(PathFindFileName(path), '.');
  return dot ? dot + 1 : nullptr;
}

const char* PathFindLastExtension(const char* path) {
  if (!path) return nullptr;
  const char* dot = std::strrchr(PathFindFileName(path), '.');
  return dot ? dot + 1 : nullptr;
}

int PathHasExtension(const char* path, const char* extension) {
  // A null extension means no restriction, so it matches even a null path.
  if (!extension) return 1;
  const char* own = PathFindLastExtension(path);
  return own && strcasecmp(own, extension) == 0 ? 1 : 0;
}

int PathReplaceExtension(char* tempPath, size_t capacity, const char* extension) {
  return ReplaceExtension(tempPath, capacity, extension, false, DeleteA);
}

int PathReplaceExtensionUTF8(char* tempPath, size_t capacity, const char* extension) {
  return ReplaceExtension(tempPath, capacity, extension, false, DeleteUtf8);
}

int PathReplaceLastExtension(char* tempPath, size_t capacity, const char* extension) {
  return ReplaceExtension(tempPath, capacity, extension, true, DeleteA);
}

// Returns 1 only when a slash was added; 0 covers both a path that already ends in a separator and
// one without room. An empty path becomes "/".
int PathAddTrailingSlash(char* path, size_t capacity) {
  if (!path) return 0;
  const size_t length = std::strlen(path);
  if (length > 0 && IsSeparator(path[length - 1])) return 0;
  if (length + 2 > capacity) return 0;
  path[length] = '/';
  path[length + 1] = '\0';
  return 1;
}

int PathAddTrailingSlashN(char* path, int32_t capacity) {
  // A negative capacity would become a huge size_t and defeat the room check.
  return capacity < 0 ? 0 : PathAddTrailingSlash(path, static_cast<size_t>(capacity));
}

int IsPlainFileName(const char* text) {
  // Null counts as plain, as does an empty string.
  if (!text) return 1;
  for (const char* p = text; *p; ++p)
    if (IsSeparator(*p)) return 0;
  return 1;
}
