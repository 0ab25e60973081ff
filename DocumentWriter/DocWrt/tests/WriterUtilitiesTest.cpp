// The writers' small utilities: text buffers, the UTF-8 converter, temporary
// files, the buffered output record and the zip file functions.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include "AccountedBuffer.h"
#include "BufferedOutputFile.h"
#include "DocWrtTestSupport.h"
#include "TempFileRecord.h"
#include "Wide2Utf8.h"
#include "ZipIo.h"
#include "vkkrn.h"

namespace unit_WriterUtilitiesTest {

namespace {

bool Exists(const std::string& path) {
  struct stat s;
  return ::stat(path.c_str(), &s) == 0;
}

// Takes the length from Size() and not from a terminator, so a zero byte counted by mistake would
// show up in the comparison.
std::string Text(const AccountedBuffer& buffer) {
  return std::string(reinterpret_cast<const char*>(buffer.Bytes()), buffer.Size());
}

TEST(AccountedText, AssignAndAppendKeepTheTerminatorOutsideTheLength) {
  AccountedBuffer buffer;
  ASSERT_EQ(1, buffer.AssignString(""));
  EXPECT_EQ(0u, buffer.Size());
  // Even an empty string gives the buffer memory, so readers can rely on a terminated string after
  // a successful assign.
  ASSERT_NE(nullptr, buffer.Bytes());
  EXPECT_EQ(0, buffer.Bytes()[0]);
  ASSERT_EQ(1, buffer.AssignString("ab"));
  ASSERT_EQ(1, buffer.AppendChar('c'));
  EXPECT_EQ("abc", Text(buffer));
  EXPECT_EQ(0, buffer.Bytes()[3]);
  // Appending a zero succeeds but leaves the length at 3, since the terminator is never counted.
  ASSERT_EQ(1, buffer.AppendChar(0));
  EXPECT_EQ(3u, buffer.Size());
  EXPECT_EQ(0, buffer.Bytes()[3]);
  // A string taken from the buffer itself.
  ASSERT_EQ(1, buffer.AssignString(reinterpret_cast<const char*>(buffer.Bytes()) + 1));
  // The source overlapped the destination, so the assign must not overwrite or release the old
  // bytes before it has read them.
  EXPECT_EQ("bc", Text(buffer));
  // An invalid buffer answers 0 and stays as it is.
  buffer.valid = 0;
  EXPECT_EQ(0, buffer.AppendChar('x'));
  EXPECT_EQ(0, buffer.AssignString("xyz"));
  EXPECT_EQ("bc", Text(buffer));
}

TEST(AccountedText, GrowthStepDoublesAfterTwentyOneGrowths) {
  AccountedBuffer buffer;
  std::vector<uint64_t> steps;
  for (int i = 0; i < 23; ++i) {
    // One more than the capacity forces a growth on every pass. What is left above the request is
    // the growth step: a request for 1 that leads to a capacity of 1025 gives 1024.
    uint64_t want = buffer.capacity + 1;
    ASSERT_EQ(1, buffer.Reserve(want));
    steps.push_back(buffer.capacity - want);
  }
  for (int i = 0; i < 21; ++i) EXPECT_EQ(1024u, steps[i]) << i;
  // Indexes 0 to 20 are the first 21 growths, so the 22nd is the first with the doubled step.
  EXPECT_EQ(2048u, steps[21]);
  EXPECT_EQ(2048u, steps[22]);
}

TEST(AccountedText, MemoryIsAccountedAboveEightMillionBytes) {
  MemoryAccount account = {0, 8000000, 0};
  ASSERT_EQ(1, account.SetSize(7999000));
  EXPECT_EQ(0u, account.accounted);
  // This is 1,024 bytes above the limit of 8,000,000, and the accounted value goes from 0 to 1.
  // The size of 7,999,000 before it lay below the limit and counted nothing.
  ASSERT_EQ(1, account.SetSize(8001024));
  EXPECT_EQ(1u, account.accounted);
  EXPECT_EQ(8001024u, account.size);
  ASSERT_EQ(1, account.SetSize(100));
  EXPECT_EQ(100u, account.size);
  ASSERT_EQ(1, account.SetSize(0));
}

TEST(Wide2Utf8, ConvertsAndTerminates) {
  WIDE_2_UTF8 empty(L"");
  ASSERT_TRUE(empty.Ok());
  EXPECT_EQ(0u, empty.Size());
  EXPECT_STREQ("", empty.c_str());
  // One, three and four bytes in UTF-8, so the result is 8 bytes long. Each character fills a
  // single wchar_t here, which needs the 32-bit type.
  const wchar_t wide[] = {L'a', 0x20AC, 0x1F600, 0};
  WIDE_2_UTF8 text(wide);
  ASSERT_TRUE(text.Ok());
  EXPECT_EQ("a\xE2\x82\xAC\xF0\x9F\x98\x80", std::string(text.c_str(), text.Size()));
  EXPECT_EQ(0, text.c_str()[text.Size()]);
  // The count is in wide characters, not bytes: 2 gives "a" and the euro sign, 4 bytes in all, and
  // the result is still terminated.
  WIDE_2_UTF8 counted(wide, 2);
  EXPECT_EQ("a\xE2\x82\xAC", std::string(counted.c_str()));
  // Null is a failure, while the empty string above converts successfully.
  WIDE_2_UTF8 none(nullptr);
  EXPECT_FALSE(none.Ok());
}

TEST(TempFiles, CloseAndDeleteByKind) {
  std::string path = TempPath("tempfile_a");
  WriteBytes(path, {1, 2, 3});
  // A handle of -1 means nothing is open, but the file is still deleted by its name. The record
  // only borrows the path, so the string must outlive it.
  TempFileRecord record = {kTempFileRedirected, -1, path.c_str()};
  TempFile_CloseAndDelete(&record);
  EXPECT_FALSE(Exists(path));

  WriteBytes(path, {1, 2, 3});
  record = {kTempFileRedirected, V_RedirectedOpenA(path.c_str(), 2, 0), path.c_str()};
  ASSERT_NE(-1, record.handle);
  TempFile_CloseAndDelete(&record);
  // The handle is reset after closing, so a second call on the record would not close it again.
  EXPECT_EQ(-1, record.handle);
  EXPECT_FALSE(Exists(path));

  // This handle comes from the other family of open calls, so the record's kind must change with
  // it to get the matching close.
  intptr_t fd = V_OsCreat(path.c_str(), 0);
  ASSERT_GE(fd, 0);
  record = {kTempFileOs, fd, path.c_str()};
  TempFile_CloseAndDelete(&record);
  EXPECT_EQ(-1, record.handle);
  EXPECT_FALSE(Exists(path));

  // Neither a handle nor a name: there is nothing to do, and the call must simply return, as it
  // must for a null record.
  record = {kTempFileRedirected, -1, nullptr};
  TempFile_CloseAndDelete(&record);
  TempFile_CloseAndDelete(nullptr);
}

TEST(BufferedOutput, InitialState) {
  BufferedOutputFile file;
  // A filler that equals none of the expected values, so each one checked below must have been set
  // by the init call.
  std::memset(&file, 0x5A, sizeof file);
  BufferedOutputFile_Init(&file);
  EXPECT_EQ(-1, file.handle);
  EXPECT_EQ(0, file.open);
  EXPECT_EQ(nullptr, file.buffer);
  EXPECT_EQ(0u, file.fill);
}

// Writes an archive of one stored entry through the kernel-backed functions.
void WriteZip(const std::string& path, const char* name, const std::string& data) {
  // The assertions in this helper return only from the helper itself; the calling test goes on and
  // meets the failure when it reads the archive.
  zlib_filefunc64_def table;
  ZipIo_InitFunctions(&table);
  zipFile zip = zipOpen2_64(path.c_str(), APPEND_STATUS_CREATE, nullptr, &table);
  ASSERT_NE(nullptr, zip);
  ASSERT_EQ(ZIP_OK, zipOpenNewFileInZip64(zip, name, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                          Z_DEFAULT_COMPRESSION, 0));
  ASSERT_EQ(ZIP_OK, zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size())));
  ASSERT_EQ(ZIP_OK, zipCloseFileInZip(zip));
  // Closing writes the central directory, without which the archive cannot be opened for reading.
  ASSERT_EQ(ZIP_OK, zipClose(zip, nullptr));
}

TEST(ZipFiles, ArchiveWrittenAndReadThroughKernelFiles) {
  std::string path = TempPath("zipio.zip");
  std::string big(60000, 0);
  // A varied pattern, so the first archive stays clearly longer than the second even after
  // compression.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 3);
  WriteZip(path, "old.bin", big);
  // A smaller archive over a larger one replaces it whole.
  const std::string xml = "<w:document>Hello</w:document>";
  WriteZip(path, "word/document.xml", xml);

  zlib_filefunc64_def table;
  ZipIo_InitFunctions(&table);
  unzFile unzip = unzOpen2_64(path.c_str(), &table);
  ASSERT_NE(nullptr, unzip);
  unz_global_info64 global;
  ASSERT_EQ(UNZ_OK, unzGetGlobalInfo64(unzip, &global));
  // A reader finds the directory by searching from the end of the file. Had the old tail survived,
  // it would meet the directory of the first archive there.
  EXPECT_EQ(1u, global.number_entry);
  ASSERT_EQ(UNZ_OK, unzLocateFile(unzip, "word/document.xml", 0));
  ASSERT_EQ(UNZ_OK, unzOpenCurrentFile(unzip));
  char buffer[128] = {};
  int got = unzReadCurrentFile(unzip, buffer, sizeof buffer);
  // A negative result is an error code, so it is turned into a length of 0 and fails the
  // comparison instead of becoming a huge size.
  EXPECT_EQ(xml, std::string(buffer, got > 0 ? got : 0));
  unzCloseCurrentFile(unzip);
  unzClose(unzip);

  // Python's zipfile agrees.
  std::string command = "/usr/bin/python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); "
                        "assert z.testzip() is None; assert z.namelist()==['word/document.xml']; "
                        "assert z.read('word/document.xml')==b'" + xml + "'\" " + path;
  // A failed assertion makes Python exit with a nonzero code, so 0 means that checksum, entry list
  // and content all matched.
  EXPECT_EQ(0, std::system(command.c_str()));
  std::remove(path.c_str());
}

// Calls the function table directly, without minizip in between, to fix the return values minizip
// depends on.
TEST(ZipFiles, OpenModesAndErrors) {
  std::string path = TempPath("zipio_modes");
  zlib_filefunc64_def table;
  ZipIo_InitFunctions(&table);
  EXPECT_EQ(nullptr, table.opaque);
  std::remove(path.c_str());
  // Existing file wanted, none there.
  EXPECT_EQ(nullptr, table.zopen64_file(nullptr, path.c_str(), ZLIB_FILEFUNC_MODE_WRITE | ZLIB_FILEFUNC_MODE_EXISTING));
  voidpf created = table.zopen64_file(nullptr, path.c_str(), ZLIB_FILEFUNC_MODE_WRITE | ZLIB_FILEFUNC_MODE_CREATE);
  ASSERT_NE(nullptr, created);
  EXPECT_EQ(4u, table.zwrite_file(nullptr, created, "abcd", 4));
  EXPECT_EQ(4u, table.ztell64_file(nullptr, created));
  EXPECT_EQ(0, table.zseek64_file(nullptr, created, 1, ZLIB_FILEFUNC_SEEK_SET));
  // 7 is no known origin, so the seek fails. The next line shows that this does not put the stream
  // into an error state.
  EXPECT_EQ(-1, table.zseek64_file(nullptr, created, 0, 7));
  EXPECT_EQ(0, table.zerror_file(nullptr, created));
  EXPECT_EQ(0, table.zclose_file(nullptr, created));

  voidpf reading = table.zopen64_file(nullptr, path.c_str(), ZLIB_FILEFUNC_MODE_READ | ZLIB_FILEFUNC_MODE_EXISTING);
  ASSERT_NE(nullptr, reading);
  char bytes[8] = {};
  // Asks for 8 bytes and gets the 4 there are; reaching the end is a short read and not an error.
  EXPECT_EQ(4u, table.zread_file(nullptr, reading, bytes, sizeof bytes));
  EXPECT_EQ("abcd", std::string(bytes, 4));
  // Read-only: a write fails and marks the stream.
  EXPECT_EQ(0u, table.zwrite_file(nullptr, reading, "x", 1));
  EXPECT_EQ(VK_ERR_FILE_WRITE, table.zerror_file(nullptr, reading));
  // Closing still succeeds on a stream that carries a write error, so a caller has to ask for the
  // error before it closes.
  EXPECT_EQ(0, table.zclose_file(nullptr, reading));

  // Null streams are answered and not followed: -1 from close and error, and 0 bytes from read.
  EXPECT_EQ(-1, table.zclose_file(nullptr, nullptr));
  EXPECT_EQ(-1, table.zerror_file(nullptr, nullptr));
  EXPECT_EQ(0u, table.zread_file(nullptr, nullptr, bytes, 1));
  std::remove(path.c_str());
}

}  // namespace

}  // namespace unit_WriterUtilitiesTest
