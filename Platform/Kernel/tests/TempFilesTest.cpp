#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "vkkrn.h"

namespace {

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::string Slurp(const std::string& path) {
  std::string out;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return out;
  char buf[256];
  for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
  fclose(f);
  return out;
}

TEST(TempFilesTest, NamesAreUniqueCreatedAndClean) {
  char a[VK_MAX_PATH], b[VK_MAX_PATH], dir[VK_MAX_PATH];
  ASSERT_EQ(V_GetTempDirectoryA(dir, sizeof dir), VK_SUCCESS);
  ASSERT_EQ(V_GetTempFileNameA(a, "XLS"), VK_SUCCESS);
  ASSERT_EQ(V_GetTempFileNameUTF8(b, "../evil/XLS"), VK_SUCCESS);
  EXPECT_STRNE(a, b);
  EXPECT_EQ(strncmp(a, dir, strlen(dir)), 0);
  EXPECT_EQ(std::string(b).find("/evil/"), std::string::npos);  // prefix is a name only
  EXPECT_TRUE(Exists(a));
  EXPECT_EQ(V_DeleteTempFileA(a), VK_SUCCESS);
  EXPECT_FALSE(Exists(a));
  EXPECT_EQ(V_DeleteTempFileA(a), VK_FALSE_OR_NOT_FOUND);
  EXPECT_EQ(V_DeleteTempFileA(""), VK_FALSE_OR_NOT_FOUND);
  EXPECT_EQ(V_DeleteTempFileA(nullptr), VK_FALSE_OR_NOT_FOUND);
  EXPECT_EQ(DeleteFile(b), VK_SUCCESS);
}

TEST(TempFilesTest, ExtensionsFlagsAndFolders) {
  char name[VK_MAX_PATH];
  ASSERT_EQ(V_GetTempFileName3UTF8(name, sizeof name, "wrt", "ttf"), VK_SUCCESS);
  EXPECT_EQ(std::string(name).substr(strlen(name) - 4), ".ttf");
  V_DeleteTempFileUTF8(name);
  // A flag in place of the extension gives none.
  ASSERT_EQ(V_GetTempFileName3UTF8(name, sizeof name, "wrt", reinterpret_cast<const char*>(1)),
            VK_SUCCESS);
  EXPECT_EQ(strchr(strrchr(name, '/'), '.'), nullptr);
  V_DeleteTempFileUTF8(name);
  char folder[VK_MAX_PATH];
  ASSERT_EQ(V_GetTempFileName4UTF8(nullptr, folder, sizeof folder, -1, "dir", nullptr), VK_SUCCESS);
  V_DeleteTempFileA(folder);
  ASSERT_EQ(mkdir(folder, 0700), 0);
  ASSERT_EQ(V_GetTempFileName4UTF8(folder, name, 264, 1, "pub", "bmp"), VK_SUCCESS);
  EXPECT_EQ(strncmp(name, folder, strlen(folder)), 0);
  V_DeleteTempFileA(name);
  ASSERT_EQ(V_GetTempFileName2A(folder, "ocr", 0, name), VK_SUCCESS);
  EXPECT_TRUE(Exists(name));
  V_DeleteTempFileA(name);
  ASSERT_EQ(V_GetTempFileName2A(folder, "ld", 0x2A, name), VK_SUCCESS);
  EXPECT_EQ(std::string(name), std::string(folder) + "/ld2A.tmp");
  rmdir(folder);
  char tiny[8];
  EXPECT_EQ(V_GetTempFileName3UTF8(tiny, sizeof tiny, "x", nullptr), VK_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(V_GetTempFileName3UTF8(nullptr, 260, "x", nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_GetTempFileName4UTF8("/nonexistent/dir", name, 260, 1, "x", nullptr),
            VK_ERR_FILE_CREATE);
  EXPECT_EQ(V_GetTempFileMode(), 0);
  EXPECT_EQ(V_OsGetTempName(name, sizeof name), VK_SUCCESS);
  V_DeleteTempFileA(name);
}

TEST(TempFilesTest, TempFileModeIsSetProcessWide) {
  ASSERT_EQ(V_GetTempFileMode(), 0);
  EXPECT_EQ(V_SetTempFileMode(3), VK_SUCCESS);
  EXPECT_EQ(V_GetTempFileMode(), 3);
  EXPECT_EQ(V_SetTempFileMode(2), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_GetTempFileMode(), 3);
  EXPECT_EQ(V_SetTempFileMode(0), VK_SUCCESS);
  EXPECT_EQ(V_GetTempFileMode(), 0);
}

TEST(TempFilesTest, CopyMoveAndNoPartialCopy) {
  char src[VK_MAX_PATH], dst[VK_MAX_PATH];
  V_GetTempFileNameA(src, "cp");
  V_GetTempFileNameA(dst, "cp");
  FILE* f = fopen(src, "wb");
  std::string text(200000, 'q');
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
  EXPECT_EQ(V_CopyFile(src, dst, 1), VK_ERR_FILE_CREATE);  // target exists
  EXPECT_EQ(V_CopyFile(src, dst, 0), VK_SUCCESS);
  EXPECT_EQ(Slurp(dst), text);
  EXPECT_EQ(V_IntCopyFile("/nonexistent", dst, 0), VK_ERR_FILE_CREATE);
  EXPECT_EQ(Slurp(dst), text);
  EXPECT_EQ(V_CopyFile2(src, "/nonexistent/dir/x", 0), VK_ERR_FILE_CREATE);
  EXPECT_EQ(V_MoveFileEx(src, dst, 0), 0);
  EXPECT_EQ(V_MoveFileEx(src, dst, VK_MOVEFILE_REPLACE_EXISTING), 1);
  EXPECT_FALSE(Exists(src));
  EXPECT_EQ(Slurp(dst), text);
  V_DeleteTempFileA(dst);
}

TEST(TempFilesTest, MakePath) {
  char buf[VK_MAX_PATH];
  EXPECT_EQ(_makepath_s(buf, sizeof buf, nullptr, "/res", "libcrypto.so", nullptr), 0);
  EXPECT_STREQ(buf, "/res/libcrypto.so");
  EXPECT_EQ(_makepath_s(buf, sizeof buf, nullptr, "/res/", "a", "txt"), 0);
  EXPECT_STREQ(buf, "/res/a.txt");
  const std::string longDir(300, 'd');
  EXPECT_EQ(_makepath_s(buf, sizeof buf, nullptr, longDir.c_str(), "a", nullptr), ERANGE);
  EXPECT_STREQ(buf, "");
  char small[4];
  EXPECT_EQ(_makepath_s(small, sizeof small, nullptr, "/abc", "d", nullptr), ERANGE);
  EXPECT_EQ(_makepath_s(nullptr, 10, nullptr, "/a", "b", nullptr), EINVAL);
}

TEST(OsFilesTest, CreatWriteSeekAndMapping) {
  char name[VK_MAX_PATH];
  V_GetTempFileNameA(name, "map");
  const intptr_t fd = V_OsCreat(name, 8);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(V_OsWrite(fd, "abcd", 4), 4);
  EXPECT_EQ(V_OsWriteBig(fd, "efgh", 4), 4);
  EXPECT_EQ(V_OsSeek(fd, 0, VK_SEEK_SET), 0);
  char buf[9] = {};
  EXPECT_EQ(V_OsRead(fd, buf, 8), 8);
  EXPECT_STREQ(buf, "abcdefgh");
  VKHANDLE mapping = V_WinCreateFileMappingA(fd, VK_PAGE_READWRITE, 0, 8192);
  ASSERT_NE(mapping, nullptr);
  auto* view = static_cast<char*>(MapViewOfFile(mapping, VK_FILE_MAP_WRITE, 0, 0, 8192));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(memcmp(view, "abcdefgh", 8), 0);
  view[8192 - 1] = 'Z';
  EXPECT_EQ(MapViewOfFile(mapping, VK_FILE_MAP_WRITE, 0, 100, 10), nullptr);  // unaligned
  EXPECT_EQ(MapViewOfFile(mapping, VK_FILE_MAP_WRITE, 1, 0, 10), nullptr);    // past end
  EXPECT_EQ(V_UnmapViewOfFile(view), VK_SUCCESS);
  EXPECT_EQ(V_UnmapViewOfFile(view), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_WinCloseHandle(mapping), 1);
  EXPECT_EQ(V_OsSeek(fd, -1, VK_SEEK_END), 8191);
  EXPECT_EQ(V_OsRead(fd, buf, 1), 1);
  EXPECT_EQ(buf[0], 'Z');
  EXPECT_EQ(V_OsClose(fd, 0), VK_SUCCESS);
  V_DeleteTempFileA(name);
  EXPECT_EQ(V_OsCreat("/nonexistent/x", 0), -1);
  EXPECT_EQ(V_OsGetLastError(VK_ERR_FILE_WRITE), VK_ERR_FILE_CREATE);
}

TEST(OsFilesTest, AnonymousMappingAndSystemInfo) {
  VKHANDLE mapping = V_WinCreateFileMappingA(-1, 0x8000004, 0, 1 << 20);
  ASSERT_NE(mapping, nullptr);
  auto* view = static_cast<int*>(MapViewOfFile(mapping, VK_FILE_MAP_WRITE, 0, 0, 1 << 20));
  ASSERT_NE(view, nullptr);
  view[1000] = 42;
  auto* again = static_cast<int*>(MapViewOfFile(mapping, VK_FILE_MAP_READ, 0, 0, 1 << 20));
  EXPECT_EQ(again[1000], 42);  // both views share the memory
  V_UnmapViewOfFile(view);
  V_UnmapViewOfFile(again);
  V_WinCloseHandle(mapping);
  EXPECT_EQ(V_WinCreateFileMappingA(-1, VK_PAGE_READWRITE, 0, 0), nullptr);
  EXPECT_EQ(MapViewOfFile(nullptr, VK_FILE_MAP_WRITE, 0, 0, 10), nullptr);
  VK_SYSTEM_INFO info;
  V_GetSystemInfo(&info);
  EXPECT_GE(info.dwNumberOfProcessors, 1u);
  EXPECT_GE(info.dwAllocationGranularity, 1u);
  V_GetSystemInfo(nullptr);
}

}  // namespace
