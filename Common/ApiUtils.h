// File names, temporary files, whole-file input and output, and a few small
// routines every Office plug-in shares. All file access goes through the
// kernel: its redirected I/O, its redirected temporary files, or plain
// operating-system files where a routine says so. Statuses are the system's.
#ifndef VK_COMMON_APIUTILS_H
#define VK_COMMON_APIUTILS_H

#include <cstddef>
#include <cstdint>

namespace pugi {
class xml_node;
}

// Temporary names are written into caller buffers of this size.
constexpr size_t kTempNameCapacity = 260;

// Kinds of ApiUtils_WriteFile.
enum ApiFileKind : int32_t {
  kApiFileRedirected = 0,
  kApiFileTemp = 1,
  kApiFileTemp2 = 2,
  kApiFileOs = 3,
};

// --- Paths (none allocates). Separators are '/', backslash and ':'.
const char* PathFindFileName(const char* path);
const char* ApiUtils_FileNamePartThunk(const char* path);
const char* PathFindExtension(const char* path);
const char* PathFindLastExtension(const char* path);
int PathHasExtension(const char* path, const char* extension);
// Replace the extension of a temporary name, deleting the file that bears the
// current name first. capacity is the size of the path buffer: -290 (nothing
// deleted or changed) when the new name would not fit.
int PathReplaceExtension(char* tempPath, size_t capacity, const char* extension);
int PathReplaceExtensionUTF8(char* tempPath, size_t capacity, const char* extension);
int PathReplaceLastExtension(char* tempPath, size_t capacity, const char* extension);
int PathAddTrailingSlash(char* path, size_t capacity);
int PathAddTrailingSlashN(char* path, int32_t capacity);
int IsPlainFileName(const char* text);

// --- Files.
int ApiUtils_WriteFile(const void* data, uint64_t count, const char* path, int32_t kind);
int ApiUtils_WriteFileA(const void* data, uint64_t count, const char* path, int32_t kind);
int ApiUtils_WriteFileT(const void* data, uint64_t count, const char* path, int32_t kind);
int ApiUtils_WriteToTempFile(const void* data, uint64_t count, char* nameBuffer, const char* prefix,
                             int32_t flag, int32_t kind);
int ApiUtils_WriteToTempFileA(const void* data, uint64_t count, char* nameBuffer, const char* prefix,
                              int32_t flag, int32_t kind);
int ApiUtils_CopyToTempFile(const char* source, char* nameBuffer, const char* prefix, int32_t flag,
                            int32_t copyOption, int32_t extra);
int ApiUtils_CopyToTempFileA(const char* source, char* nameBuffer, const char* prefix, int32_t flag,
                             int32_t copyOption, int32_t extra);
int ApiUtils_CopyToTempFile4(const char* source, char* nameBuffer, const char* prefix, int32_t flag,
                             int32_t copyOption, int32_t extra);
// Reads the whole file into a new kernel buffer (size + 2 bytes, the two
// extra zeroed); the caller frees it with V_LocalFree.
int ApiUtils_ReadWholeFile(const char* name, uint8_t** buffer, uint64_t* size);
int ApiUtils_ReadWholeFileEx(const char* name, uint8_t** buffer, uint64_t* size);
int ApiUtils_CopyRedirectedToFile(int64_t source, const char* targetPath);
int ApiUtils_CopyRedirectedToRedirected(int64_t source, const char* targetPath);
int ApiUtils_MoveFile(const char* source, const char* target);
// Closes a handle by its open kind (0-2 redirected, 3 an OS descriptor;
// other kinds stay open) and sets the holder to -1; -1 is left alone.
void FileHandle_Close(int32_t openKind, int64_t* handle);

// --- Small shared routines.
void StrCopyBounded(char* destination, size_t capacity, const char* source);
int Decrypter_Utf8ToWide(const char* text, wchar_t** out, int32_t allocate);
// Records of 40 bytes whose first field points to the name.
void* NamedArray_Find(void* records, int32_t count, const char* name);
int32_t Xml_CountChildren(const pugi::xml_node& node);
void SortDoubles(double* values, int32_t first, int32_t end);

// Part names of a package compare equal ignoring ASCII case; both non-empty.
int XlsxPartNamesEqual(const char* a, const char* b);

#endif
