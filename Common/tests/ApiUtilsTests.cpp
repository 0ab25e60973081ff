#include <gtest/gtest.h>

#include <pthread.h>
#include <pugixml.hpp>

#include <cstring>
#include <string>

#include "ApiUtils.h"
#include "TestFiles.h"
#include "vkkrn.h"

namespace {
std::string OrNull(const char* p) { return p ? std::string(p) : std::string("<null>"); }
}  // namespace

TEST(ApiUtilsPath, FileNameAndExtensions) {
  struct Case {
    const char* path;
    const char* name;
    const char* first;
    const char* last;
  };
  const Case cases[] = {
      {"a\\b/c:d", "d", "<null>", "<null>"},
      {"abc", "abc", "<null>", "<null>"},
      {"dir.x/name.tar.gz", "name.tar.gz", "tar.gz", "gz"},
      {"dir.x/name", "name", "<null>", "<null>"},
      {"c:\\docs\\report.DOCX", "report.DOCX", "DOCX", "DOCX"},
      {"", "", "<null>", "<null>"},
      {"folder/", "", "<null>", "<null>"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.path);
    EXPECT_EQ(OrNull(PathFindFileName(k.path)), k.name);
    EXPECT_EQ(OrNull(ApiUtils_FileNamePartThunk(k.path)), k.name);
    EXPECT_EQ(OrNull(PathFindExtension(k.path)), k.first);
    EXPECT_EQ(OrNull(PathFindLastExtension(k.path)), k.last);
  }
  EXPECT_EQ(PathFindFileName(nullptr), nullptr);
}

TEST(ApiUtilsPath, HasExtensionAndPlainName) {
  EXPECT_EQ(PathHasExtension("a/b.XmL", "xml"), 1);
  EXPECT_EQ(PathHasExtension("a/b.tar.gz", "gz"), 1);
  EXPECT_EQ(PathHasExtension("a/b.tar.gz", "tar.gz"), 0);
  EXPECT_EQ(PathHasExtension("a.x/b", "x"), 0);
  EXPECT_EQ(PathHasExtension("anything", nullptr), 1);
  EXPECT_EQ(IsPlainFileName("name.txt"), 1);
  EXPECT_EQ(IsPlainFileName(""), 1);
  for (const char* bad : {"a/b", "c:d", "a\\b"}) EXPECT_EQ(IsPlainFileName(bad), 0) << bad;
}

TEST(ApiUtilsPath, AddTrailingSlash) {
  char buffer[8];
  std::strcpy(buffer, "");
  EXPECT_EQ(PathAddTrailingSlash(buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "/");
  std::strcpy(buffer, "c:");
  EXPECT_EQ(PathAddTrailingSlash(buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "c:");
  std::strcpy(buffer, "a\\");
  EXPECT_EQ(PathAddTrailingSlash(buffer, sizeof buffer), 0);
  std::strcpy(buffer, "abcde");
  EXPECT_EQ(PathAddTrailingSlash(buffer, 7), 1);
  EXPECT_STREQ(buffer, "abcde/");
  std::strcpy(buffer, "abcdef");
  EXPECT_EQ(PathAddTrailingSlash(buffer, 7), 0);  // length + 2 > capacity
  EXPECT_STREQ(buffer, "abcdef");
  std::strcpy(buffer, "ab");
  EXPECT_EQ(PathAddTrailingSlashN(buffer, -1), 0);
  EXPECT_EQ(PathAddTrailingSlashN(buffer, 8), 1);
  EXPECT_STREQ(buffer, "ab/");
}

TEST(ApiUtilsPath, ReplaceExtensionDeletesTheOldFile) {
  ScratchDir dir;
  char name[kTempNameCapacity];
  const std::string original = dir.File("tmp.one.two");
  std::strcpy(name, original.c_str());
  WriteBytes(original, {1, 2, 3});
  // Same extension ignoring case: nothing changes, nothing is deleted.
  ASSERT_EQ(PathReplaceExtension(name, sizeof name, "ONE.TWO"), 1);
  EXPECT_STREQ(name, original.c_str());
  EXPECT_TRUE(std::filesystem::exists(original));

  ASSERT_EQ(PathReplaceLastExtension(name, sizeof name, "xml"), 1);
  EXPECT_EQ(std::string(name), dir.File("tmp.one.xml"));
  EXPECT_FALSE(std::filesystem::exists(original));

  ASSERT_EQ(PathReplaceExtension(name, sizeof name, "docx"), 1);
  EXPECT_EQ(std::string(name), dir.File("tmp.docx"));

  std::strcpy(name, dir.File("plain").c_str());
  WriteBytes(name, {1});
  ASSERT_EQ(PathReplaceExtensionUTF8(name, sizeof name, "bin"), 1);
  EXPECT_EQ(std::string(name), dir.File("plain.bin"));
  EXPECT_FALSE(std::filesystem::exists(dir.File("plain")));

  // No room: refused before anything is deleted.
  char small[12] = "keep.a";
  EXPECT_EQ(PathReplaceExtension(small, sizeof small, "longextension"), VK_ERR_BUFFER_TOO_SMALL);
  EXPECT_STREQ(small, "keep.a");
}

TEST(ApiUtilsSmall, StrCopyBounded) {
  char out[8];
  std::memset(out, 'x', sizeof out);
  StrCopyBounded(out, 4, "abcdef");
  EXPECT_STREQ(out, "abc");
  EXPECT_EQ(out[4], 'x');
  StrCopyBounded(out, 1, "abc");
  EXPECT_STREQ(out, "");
  StrCopyBounded(out, sizeof out, "ab");
  EXPECT_STREQ(out, "ab");
  StrCopyBounded(out, sizeof out, nullptr);
  EXPECT_STREQ(out, "");
}

TEST(ApiUtilsSmall, SortDoubles) {
  double a[] = {3, 1, 2, 1};
  SortDoubles(a, 0, 4);
  EXPECT_EQ(std::vector<double>(a, a + 4), (std::vector<double>{1, 1, 2, 3}));
  double b[] = {5, 4, 3};
  SortDoubles(b, 1, 1);
  EXPECT_EQ(std::vector<double>(b, b + 3), (std::vector<double>{5, 4, 3}));
  SortDoubles(b, 1, 3);
  EXPECT_EQ(std::vector<double>(b, b + 3), (std::vector<double>{5, 3, 4}));
  SortDoubles(nullptr, 0, 5);
}

TEST(ApiUtilsSmall, SortDoublesDescendingOnASmallStack) {
  // Descending input partitions off one value at a time: the sort must not
  // recurse that deep.
  static std::vector<double> big(30000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<double>(big.size() - i);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 256 * 1024);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void*) -> void* {
                  SortDoubles(big.data(), 0, static_cast<int32_t>(big.size()));
                  return nullptr;
                },
                nullptr),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  for (size_t i = 0; i < big.size(); ++i) ASSERT_EQ(big[i], static_cast<double>(i + 1));
}

TEST(ApiUtilsSmall, PartNamesAndNamedRecords) {
  EXPECT_EQ(XlsxPartNamesEqual("xl/Workbook.xml", "XL/workbook.XML"), 1);
  EXPECT_EQ(XlsxPartNamesEqual("a", "b"), 0);
  EXPECT_EQ(XlsxPartNamesEqual("", ""), 0);
  EXPECT_EQ(XlsxPartNamesEqual(nullptr, "a"), 0);
  struct Record {
    const char* name;
    char rest[32];
  };
  Record records[3] = {{nullptr, {}}, {"word/document.xml", {}}, {"Word/Document.XML", {}}};
  EXPECT_EQ(NamedArray_Find(records, 3, "WORD/document.xml"), &records[1]);
  EXPECT_EQ(NamedArray_Find(records, 3, "missing"), nullptr);
  EXPECT_EQ(NamedArray_Find(records, 0, "word/document.xml"), nullptr);
  EXPECT_EQ(NamedArray_Find(records, 3, nullptr), nullptr);
}

TEST(ApiUtilsSmall, XmlChildCount) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string("<r>text<a/><!--c--><b><c/></b></r>", pugi::parse_default | pugi::parse_comments));
  EXPECT_EQ(Xml_CountChildren(doc.child("r")), 4);
  EXPECT_EQ(Xml_CountChildren(pugi::xml_node()), 0);
}

TEST(ApiUtilsSmall, Utf8ToWide) {
  wchar_t* wide = nullptr;
  EXPECT_EQ(Decrypter_Utf8ToWide("p\xC3\xA4ss", &wide, 1), 5);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(std::wstring(wide), std::wstring(L"p\u00e4ss"));
  V_LocalFree(wide, VK_SRC);
  wchar_t buffer[8];
  wchar_t* out = buffer;
  EXPECT_EQ(Decrypter_Utf8ToWide("ab", &out, 0), 3);
  EXPECT_EQ(std::wstring(buffer), L"ab");
}

TEST(ApiUtilsFile, WriteFileEveryKindAndReadBack) {
  ScratchDir dir;
  const std::string text = "whole content";
  for (int32_t kind : {0, 1, 2, 3}) {
    SCOPED_TRACE(kind);
    const std::string path = dir.File("out" + std::to_string(kind));
    WriteBytes(path, std::vector<uint8_t>(100, 'z'));  // longer: must be truncated
    ASSERT_EQ(ApiUtils_WriteFile(text.data(), text.size(), path.c_str(), kind), 1);
    EXPECT_EQ(ToString(ReadBytes(path)), text);
    uint8_t* data = nullptr;
    uint64_t size = 0;
    ASSERT_EQ(ApiUtils_ReadWholeFile(path.c_str(), &data, &size), 1);
    EXPECT_EQ(size, text.size());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data)), text);  // zero after the data
    V_LocalFree(data, VK_SRC);
  }
  const std::string untouched = dir.File("kind4");
  EXPECT_EQ(ApiUtils_WriteFile("x", 1, untouched.c_str(), 4), VK_ERR_INVALID_PARAMETER);
  EXPECT_FALSE(std::filesystem::exists(untouched));
  EXPECT_EQ(ApiUtils_WriteFileA("a", 1, dir.File("viaA").c_str(), 0), 1);
  EXPECT_EQ(ApiUtils_WriteFileT("ab", 2, dir.File("viaT").c_str(), 3), 1);
  EXPECT_EQ(ToString(ReadBytes(dir.File("viaT"))), "ab");
  EXPECT_LT(ApiUtils_WriteFile("x", 1, (dir.File("no/such/dir/f")).c_str(), 0), 0);
}

TEST(ApiUtilsFile, CreatedFilesStayWritableByTheirOwner) {
  ScratchDir dir;
  for (int32_t kind : {0, 1, 3}) {
    const std::string path = dir.File("fresh" + std::to_string(kind));
    ASSERT_EQ(ApiUtils_WriteFile("a", 1, path.c_str(), kind), 1);
    const auto perms = std::filesystem::status(path).permissions();
    EXPECT_NE(perms & std::filesystem::perms::owner_write, std::filesystem::perms::none) << kind;
    EXPECT_NE(perms & std::filesystem::perms::owner_read, std::filesystem::perms::none) << kind;
  }
}

TEST(ApiUtilsFile, ReadWholeFileEdgeCases) {
  ScratchDir dir;
  uint8_t* data = nullptr;
  uint64_t size = 9;
  const std::string empty = dir.File("empty");
  WriteBytes(empty, {});
  ASSERT_EQ(ApiUtils_ReadWholeFileEx(empty.c_str(), &data, &size), 1);
  EXPECT_EQ(size, 0u);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data[0], 0);
  EXPECT_EQ(data[1], 0);
  V_LocalFree(data, VK_SRC);
  EXPECT_EQ(ApiUtils_ReadWholeFile(dir.File("missing").c_str(), &data, &size), VK_ERR_FILE_OPEN);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(ApiUtils_ReadWholeFile(nullptr, &data, &size), VK_ERR_INVALID_PARAMETER);
}

TEST(ApiUtilsFile, ReadWholeFileThroughMemoryRedirection) {
  const char content[] = "from memory";
  VKRHANDLE redirect = VK_INVALID_RHANDLE;
  ASSERT_EQ(V_StartRedirectToBuffer(&redirect, "Memory", VK_RTB_INITIAL_DATA, content, sizeof content - 1,
                                    sizeof content - 1),
            1);
  uint8_t* data = nullptr;
  uint64_t size = 0;
  const int status = ApiUtils_ReadWholeFile("Memory", &data, &size);
  V_StopRedirectToBuffer(redirect, nullptr, nullptr, nullptr);
  ASSERT_EQ(status, 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "from memory");
  V_LocalFree(data, VK_SRC);
}

TEST(ApiUtilsFile, TempFilesAndCopies) {
  ScratchDir dir;
  char name[kTempNameCapacity] = {};
  ASSERT_EQ(ApiUtils_WriteToTempFile("temp!", 5, name, "tst", 0, 0), 1);
  EXPECT_EQ(ToString(ReadBytes(name)), "temp!");
  char nameA[kTempNameCapacity] = {};
  ASSERT_EQ(ApiUtils_WriteToTempFileA("A", 1, nameA, "tst", 0, 3), 1);
  EXPECT_STRNE(name, nameA);
  EXPECT_EQ(ToString(ReadBytes(nameA)), "A");

  for (auto copy : {ApiUtils_CopyToTempFile, ApiUtils_CopyToTempFileA, ApiUtils_CopyToTempFile4}) {
    char copied[kTempNameCapacity] = {};
    ASSERT_EQ(copy(name, copied, "cpy", 0, 0, 0), 1);
    EXPECT_EQ(ToString(ReadBytes(copied)), "temp!");
    V_DeleteTempFileUTF8(copied);
  }
  char failed[kTempNameCapacity] = {};
  EXPECT_LT(ApiUtils_CopyToTempFile(dir.File("missing").c_str(), failed, "cpy", 0, 0, 0), 0);
  EXPECT_FALSE(failed[0] && std::filesystem::exists(failed));  // temp file removed
  V_DeleteTempFileUTF8(name);
  V_DeleteTempFileUTF8(nameA);
}

TEST(ApiUtilsFile, CopyRedirectedKeepsTheSourcePosition) {
  ScratchDir dir;
  const std::string source = dir.File("source.bin");
  std::vector<uint8_t> bytes(20000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31);
  WriteBytes(source, bytes);
  const VKRHANDLE h = V_RedirectedOpenA(source.c_str(), 0x8000, 256);
  ASSERT_NE(h, VK_INVALID_RHANDLE);
  ASSERT_EQ(V_RedirectedSeek(h, 1234, VK_SEEK_SET), 1234);
  ASSERT_EQ(ApiUtils_CopyRedirectedToFile(h, dir.File("os.bin").c_str()), 1);
  EXPECT_EQ(V_RedirectedSeek(h, 0, VK_SEEK_CUR), 1234);
  ASSERT_EQ(ApiUtils_CopyRedirectedToRedirected(h, dir.File("redir.bin").c_str()), 1);
  EXPECT_EQ(V_RedirectedSeek(h, 0, VK_SEEK_CUR), 1234);
  EXPECT_EQ(ReadBytes(dir.File("os.bin")), bytes);
  EXPECT_EQ(ReadBytes(dir.File("redir.bin")), bytes);
  EXPECT_EQ(ApiUtils_CopyRedirectedToFile(h, dir.File("no/dir/x").c_str()), VK_ERR_FILE_CREATE);
  V_RedirectedClose(h);
}

TEST(ApiUtilsFile, MoveFile) {
  ScratchDir dir;
  WriteBytes(dir.File("a"), {1, 2, 3});
  WriteBytes(dir.File("b"), {9});
  ASSERT_EQ(ApiUtils_MoveFile(dir.File("a").c_str(), dir.File("b").c_str()), 1);
  EXPECT_FALSE(std::filesystem::exists(dir.File("a")));
  EXPECT_EQ(ReadBytes(dir.File("b")), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_LT(ApiUtils_MoveFile(dir.File("a").c_str(), dir.File("c").c_str()), 0);
}
