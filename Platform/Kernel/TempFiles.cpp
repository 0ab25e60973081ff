// Temporary names and files, file copies and moves, path joining.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Guard.h"
#include "KernelFiles.h"
#include "KernelPaths.h"

namespace vkkrn {

// Finds the module that contains this very function by asking the loader about its address, then
// resolves symbolic links. If realpath fails, the loader's own name is used. "/opt/a/lib.so" gives
// "/opt/a", "/lib.so" gives "/", and a name without a slash gives ".".
std::string KernelDirectory() {
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&KernelDirectory), &info) && info.dli_fname) {
    char resolved[PATH_MAX];
    std::string path = realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos) return slash ? path.substr(0, slash) : "/";
  }
  return ".";
}

// TMPDIR counts only if it names an existing directory. Trailing slashes are dropped because
// callers add their own: "/var/tmp//" becomes "/var/tmp", while "/" stays.
std::string TempDirectory() {
  const char* env = getenv("TMPDIR");
  struct stat st;
  if (env && *env && stat(env, &st) == 0 && S_ISDIR(st.st_mode)) {
    std::string dir = env;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
  }
  return "/tmp";
}

// The terminator needs room too: a size of 5 holds "abcd" but not "abcde". A text that does not
// fit leaves an empty string, never a shortened path that could name another file.
bool CopyOut(const std::string& text, char* buffer, size_t size) {
  if (!buffer || size == 0) return false;
  if (text.size() >= size) {
    buffer[0] = 0;
    return false;
  }
  memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace vkkrn

using namespace vkkrn;

namespace {

// Prefixes and extensions are names, never paths.
std::string CleanPart(const char* text, size_t limit) {
  // A null text gives an empty part, and text past the limit is cut off. Replacing both kinds of
  // slash keeps the part inside the chosen folder: "a/b" becomes "a_b".
  std::string out;
  for (const char* p = text; p && *p && out.size() < limit; ++p)
    out += (*p == '/' || *p == '\\') ? '_' : *p;
  return out;
}

// Creates a new empty file named folder/prefixXXXXXX[.ext] and copies the name out.
int MakeTempFileUnguarded(const std::string& folder, const char* prefix, const char* extension,
                          char* buffer, size_t size) {
  if (!buffer || size == 0) return VK_ERR_INVALID_PARAMETER;
  buffer[0] = 0;
  const std::string ext = CleanPart(extension, 16);
  std::string pattern = folder + "/" + CleanPart(prefix, 32) + "XXXXXX";
  if (!ext.empty()) pattern += (ext[0] == '.' ? "" : ".") + ext;
  // Checked before the file is created. mkostemps keeps the length of the name, so the CopyOut at
  // the end cannot fail and leave behind a file whose name the caller never learns.
  if (pattern.size() >= size || pattern.size() >= VK_MAX_PATH) return VK_ERR_BUFFER_TOO_SMALL;
  // mkostemps overwrites the X characters in place and needs a writable, terminated array.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  // Counts the characters after the X run, including the dot: both "pdf" and ".pdf" give 4. A
  // wrong count would make mkostemps look for the X run in the wrong place and fail.
  const int suffix = ext.empty() ? 0 : static_cast<int>(ext.size() + (ext[0] == '.' ? 0 : 1));
  const int fd = mkostemps(name.data(), suffix, O_CLOEXEC);
  if (fd < 0) {
    SetLastIoError(errno);
    return VK_ERR_FILE_CREATE;
  }
  ::close(fd);
  CopyOut(name.data(), buffer, size);
  return VK_SUCCESS;
}

int MakeTempFile(const char* folder, const char* prefix, const char* extension, char* buffer,
                 size_t size) {
  return Guarded<int>(VK_ERR_NO_MEMORY, [&] {
    // The folder string is built inside the lambda, so a failed allocation is raised within
    // Guarded.
    return MakeTempFileUnguarded(folder && *folder ? folder : TempDirectory(), prefix, extension,
                                 buffer, size);
  });
}

// Pointers below 64 KiB are flags or zero, not texts.
const char* TextOrNull(const char* p) {
  return reinterpret_cast<uintptr_t>(p) < 65536 ? nullptr : p;
}

int CopyWhole(const char* source, const char* target, bool failIfExists) {
  if (!source || !target || !*source || !*target) return VK_ERR_INVALID_PARAMETER;
  const int in = ::open(source, O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    SetLastIoError(errno);
    return VK_ERR_FILE_CREATE;
  }
  // With O_EXCL the existence test and the creation are one step, so a file that appears in
  // between is not overwritten. A failed open returns before the unlink below, which leaves an
  // existing target alone.
  const int out = ::open(target, O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC),
                         0644);
  if (out < 0) {
    SetLastIoError(errno);
    ::close(in);
    return VK_ERR_FILE_CREATE;
  }
  char block[1 << 16];
  int status = VK_SUCCESS;
  for (;;) {
    const ssize_t n = ::read(in, block, sizeof block);
    // A signal interrupted the read before any data arrived; nothing is lost by reading again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) status = VK_ERR_FILE_COPY;
      break;
    }
    // Anything short of the full block counts as a failed copy.
    if (V_OsWriteBig(out, block, n) != n) {
      status = VK_ERR_FILE_COPY;
      break;
    }
  }
  // Taken before the closes, which may change errno.
  if (status != VK_SUCCESS) SetLastIoError(errno);
  ::close(in);
  // Some file systems report a failed write only at close, so the copy is not a success until this
  // returns 0.
  if (::close(out) != 0 && status == VK_SUCCESS) status = VK_ERR_FILE_COPY;
  if (status != VK_SUCCESS) ::unlink(target);  // no partial copy left behind
  return status;
}

}  // namespace

int V_GetTempFileNameA(char* buffer, const char* prefix) {
  return MakeTempFile(nullptr, prefix, nullptr, buffer, VK_MAX_PATH);
}

int V_GetTempFileNameUTF8(char* buffer, const char* prefix) {
  return MakeTempFile(nullptr, prefix, nullptr, buffer, VK_MAX_PATH);
}

// With unique at zero a new file is created under a random name. Otherwise only a name is built:
// no file is created and none is looked for.
int V_GetTempFileName2A(const char* directory, const char* prefix, uint32_t unique,
                        char* buffer) {
  if (!buffer) return VK_ERR_INVALID_PARAMETER;
  if (unique == 0) return MakeTempFile(directory, prefix, nullptr, buffer, VK_MAX_PATH);
  return Guarded<int>(VK_ERR_NO_MEMORY, [&] {
    const std::string folder = directory && *directory ? directory : TempDirectory();
    char tail[16];
    // Only the low 16 bits are used, in hex without padding: 10 gives "A.tmp" and 0x1ABCD gives
    // "ABCD.tmp". Values that differ only in higher bits give the same name.
    snprintf(tail, sizeof tail, "%X.tmp", unique & 0xFFFFu);
    return CopyOut(folder + "/" + CleanPart(prefix, 32) + tail, buffer, VK_MAX_PATH)
               ? VK_SUCCESS
               : VK_ERR_BUFFER_TOO_SMALL;
  });
}

// The extension goes through TextOrNull, so a small integer passed in its place means no extension
// instead of being read as a pointer.
int V_GetTempFileName3UTF8(char* buffer, uint32_t size, const char* prefix,
                           const char* extension) {
  return MakeTempFile(nullptr, prefix, TextOrNull(extension), buffer, size);
}

int V_GetTempFileName4UTF8(const char* folder, char* buffer, uint32_t size, int,
                           const char* prefix, const char* extension) {
  return MakeTempFile(folder, prefix, TextOrNull(extension), buffer, size);
}

int V_OsGetTempName(char* buffer, uint32_t size) {
  return MakeTempFile(nullptr, "vk", nullptr, buffer, size);
}

int V_GetTempDirectoryA(char* buffer, uint32_t size) {
  if (!buffer) return VK_ERR_INVALID_PARAMETER;
  return Guarded<int>(VK_ERR_NO_MEMORY, [&] {
    return CopyOut(TempDirectory(), buffer, size) ? VK_SUCCESS : VK_ERR_BUFFER_TOO_SMALL;
  });
}

// Process-wide: 3 asks every plug-in to keep its temporary data in memory
// (hosts that forbid disk files, and tests).
static std::atomic<int> g_tempFileMode{0};

int V_GetTempFileMode(void) { return g_tempFileMode.load(std::memory_order_relaxed); }

int V_SetTempFileMode(int mode) {
  // Other values are refused and leave the current mode as it was.
  if (mode != 0 && mode != 3) return VK_ERR_INVALID_PARAMETER;
  // Relaxed order is enough, as the mode stands alone and publishes no other data.
  g_tempFileMode.store(mode, std::memory_order_relaxed);
  return VK_SUCCESS;
}

int V_DeleteTempFileA(const char* path) {
  if (!path || !*path) return VK_FALSE_OR_NOT_FOUND;
  if (::unlink(path) != 0) {
    SetLastIoError(errno);
    return VK_FALSE_OR_NOT_FOUND;
  }
  return VK_SUCCESS;
}

int V_DeleteTempFileUTF8(const char* path) { return V_DeleteTempFileA(path); }
int DeleteFile(const char* path) { return V_DeleteTempFileA(path); }

// The first argument has no effect; the result is the folder of the kernel module itself.
int V_GetResourceDirectoryA(int, char* buffer, uint32_t size) {
  if (!buffer) return VK_ERR_INVALID_PARAMETER;
  return Guarded<int>(VK_ERR_NO_MEMORY, [&] {
    return CopyOut(KernelDirectory(), buffer, size) ? VK_SUCCESS : VK_ERR_BUFFER_TOO_SMALL;
  });
}

int V_CopyFile(const char* source, const char* target, int failIfExists) {
  return CopyWhole(source, target, failIfExists != 0);
}
int V_CopyFile2(const char* source, const char* target, int failIfExists) {
  return CopyWhole(source, target, failIfExists != 0);
}
// Ignores its last argument and replaces an existing target.
int V_IntCopyFile(const char* source, const char* target, int) {
  return CopyWhole(source, target, false);
}

// Returns 1 for success and 0 for failure, not a VK status.
int V_MoveFileEx(const char* source, const char* target, uint32_t flags) {
  if (!source || !target || !*source || !*target) return 0;
  // rename replaces an existing target silently, so the missing flag has to be honoured
  // beforehand.
  if (!(flags & VK_MOVEFILE_REPLACE_EXISTING) && ::access(target, F_OK) == 0) {
    SetLastIoError(EEXIST);
    return 0;
  }
  if (::rename(source, target) == 0) return 1;
  // EXDEV means the two paths lie on different file systems, where rename cannot work. Only then,
  // and only with the caller's consent, is the file copied instead.
  if (errno != EXDEV || !(flags & VK_MOVEFILE_COPY_ALLOWED)) {
    SetLastIoError(errno);
    return 0;
  }
  // The source is removed only after a complete copy, so a failure here keeps the original.
  if (CopyWhole(source, target, false) != VK_SUCCESS) return 0;
  ::unlink(source);
  return 1;
}

// The drive argument is ignored. "/tmp", "a" and "txt" give "/tmp/a.txt"; separator and dot are
// added only where they are missing. Returns 0 or an errno value.
int _makepath_s(char* buffer, size_t size, const char*, const char* dir, const char* fname,
                const char* ext) {
  if (!buffer || size == 0) return EINVAL;
  return Guarded<int>(ENOMEM, [&] {
    std::string path = dir ? dir : "";
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    if (fname) path += fname;
    if (ext && *ext) path += (ext[0] == '.' ? "" : ".") + std::string(ext);
    // The path limit applies even when the buffer is larger. In that case CopyOut is not reached,
    // so the buffer is emptied here.
    if (path.size() > VK_MAX_PATH - 1 || !CopyOut(path, buffer, size)) {
      buffer[0] = 0;
      return ERANGE;
    }
    return 0;
  });
}
