/*
 * Tests the zip layer built on minizip from both sides. Packages written through the memory and
 * redirected file tables are read back here, by unzip and by Python's zipfile, while archives made
 * by a Python script are read from memory and through redirected handles. The contents in
 * Expected() are the shared reference, so the script has to produce the same entries. ReadEntry
 * and ExpectAllEntries hold the common checks, and later tests feed damaged archives to the reader
 * and to the recovery code. Python 3 and unzip must be on the path for the whole set to pass.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "ZipFiles.h"
#include "ZipRecovery.h"
#include "vkkrn.h"

namespace {

// Default ceiling for one unpacked entry. The largest expected entry is 174000 bytes, so 16 MiB
// never interferes unless a test passes a smaller limit of its own.
constexpr uint64_t kLimit = 16 * 1024 * 1024;

// Without the environment variable the script is looked up in the current directory.
std::string FixtureScript() {
  const char* dir = std::getenv("VK_TEST_SOURCE_DIR");
  return std::string(dir ? dir : ".") + "/make_zip_fixtures.py";
}

// Fixtures written once per test program by our script.
const ScratchDir& Fixtures() {
  // Function-local statics are built on the first call, so the script runs once however many tests
  // ask. The directory has to be declared before the flag, whose initialiser uses its path.
  static ScratchDir dir;
  static bool made = RunCommand("python3 " + FixtureScript() + " write " + dir.Path()) == 0;
  // Checked on each call, so a failed script run shows up in each test that needs fixtures and not
  // only in the first. ASSERT cannot be used in a function that returns a value.
  EXPECT_TRUE(made);
  return dir;
}

// Each line is 29 bytes with its newline, because %05d keeps the number at five digits up to 5999.
// 6000 lines give 174000 bytes, the length that the listings are searched for below.
std::string BigText() {
  std::string text;
  char line[64];
  for (int i = 0; i < 6000; ++i) {
    std::snprintf(line, sizeof line, "line %05d of a package part\n", i);
    text += line;
  }
  return text;
}

// The map iterates in key order, so packages written from it hold a.txt, big.txt and
// word/document.xml in that order.
const std::map<std::string, std::string>& Expected() {
  static const std::map<std::string, std::string> entries = {
      {"a.txt", "alpha"}, {"word/document.xml", "<w:document><w:body/></w:document>"}, {"big.txt", BigText()}};
  return entries;
}

// Gives an empty string both for a failed read and for an empty entry, so callers look at the
// status as well.
std::string ReadEntry(unzFile archive, const char* name, int* status, uint64_t limit = kLimit) {
  uint8_t* data = nullptr;
  uint64_t size = 0;
  *status = Unzip_ReadEntry(archive, name, limit, &data, &size);
  // Built from the reported size and not from the terminator, so a zero byte inside an entry would
  // be kept.
  std::string text = data ? std::string(reinterpret_cast<char*>(data), size) : std::string();
  if (data) {
    // The reader puts a zero byte after the data that is not counted in size.
    EXPECT_EQ(data[size], 0);
    // Entry data goes back through the kernel's allocator, which is what the memory counters in
    // later tests watch. Whole archives built in memory are released with std::free instead.
    V_LocalFree(data, VK_SRC);
  }
  return text;
}

// A failed ASSERT leaves only this helper. The calling test carries on, even with a null archive.
void ExpectAllEntries(unzFile archive) {
  ASSERT_NE(archive, nullptr);
  for (const auto& [name, content] : Expected()) {
    int status = 0;
    EXPECT_EQ(ReadEntry(archive, name.c_str(), &status), content) << name;
    EXPECT_EQ(status, 1) << name;
  }
  int status = 0;
  // An absent name gives VK_ERR_PAGE_RANGE, while an entry that is found but refused gives
  // VK_ERR_FORMAT. The tests below rely on the two staying apart.
  ReadEntry(archive, "missing.xml", &status);
  EXPECT_EQ(status, VK_ERR_PAGE_RANGE);
  // Part names compare ignoring case.
  EXPECT_EQ(ReadEntry(archive, "WORD/Document.XML", &status), Expected().at("word/document.xml"));
}

// A package written here: stored and deflated entries.
void WritePackage(zipFile zip) {
  ASSERT_NE(zip, nullptr);
  for (const auto& [name, content] : Expected()) {
    zip_fileinfo info{};
    // One stored entry and two deflated ones, so that both methods, 0 and 8, appear in the Python
    // listing.
    const int method = name == "a.txt" ? 0 : Z_DEFLATED;
    // Negative window bits ask zlib for raw deflate without its own header, as zip entries need.
    // The last argument turns on zip64 fields for big.txt alone, so one package covers both header
    // forms although 174000 bytes would fit without them.
    ASSERT_EQ(zipOpenNewFileInZip3_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                      Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                      nullptr, 0, name == "big.txt" ? 1 : 0),
              ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size())), ZIP_OK);
    // Finishes the entry's checksum and sizes, and has to come before the next entry is opened.
    ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
  }
  // Writes the central directory. Until then the output is not a readable archive.
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// What Python's zipfile reads: "name length crc method" lines.
std::string PythonListing(const std::string& path) {
  std::string out;
  // The script's output goes into the failure message, so a complaint from Python can be read in
  // the test log.
  EXPECT_EQ(RunCommand("python3 " + FixtureScript() + " check " + path, &out), 0) << out;
  return out;
}

// Eight hex digits with leading zeros kept, as the listing is compared as text. crc32 returns an
// unsigned long, hence the l in the format.
std::string Crc(const std::string& s) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08lx", crc32(0, reinterpret_cast<const Bytef*>(s.data()), s.size()));
  return hex;
}

}  // namespace

// Covers a fixed buffer: the position may stand anywhere from 0 to the length inclusive, and a
// refused seek leaves it unchanged.
TEST(MemoryZipFile, SeekAndReadEdges) {
  const char bytes[] = "0123456789";
  MemoryZipFile state{};
  // The array holds 11 bytes with its terminator; a capacity of 10 leaves that out. It is set
  // before opening because the open call takes the length from it.
  state.capacity = 10;
  ZipFileFuncs table;
  ZipFuncs_InitMemoryRead(&table);
  EXPECT_EQ(table.zwrite_file, nullptr);
  EXPECT_EQ(table.zerror_file, &ZipFile_TestError);
  voidpf stream = table.zopen64_file(&state, bytes, 0);
  // For a fixed buffer the stream is the address of the bytes. A growable file returns its state
  // instead, as the next test shows.
  ASSERT_EQ(stream, bytes);
  EXPECT_EQ(state.length, 10u);
  // Standing exactly at the end is allowed, and a read there returns 0 bytes.
  EXPECT_EQ(MemoryZipFile_Seek(&state, stream, 10, ZLIB_FILEFUNC_SEEK_SET), 0);
  char out[4];
  EXPECT_EQ(MemoryZipFile_Read(&state, stream, out, 4), 0u);
  // One past the length of 10 is refused, and the tell that follows still reports 10.
  EXPECT_EQ(MemoryZipFile_Seek(&state, stream, 11, ZLIB_FILEFUNC_SEEK_SET), -1);
  EXPECT_EQ(MemoryZipFile_Tell(&state, stream), 10u);
  // The offset type is unsigned, so negative distances arrive wrapped round. From the end at 10,
  // -11 would land before the start and is refused, while -3 lands on 7.
  EXPECT_EQ(MemoryZipFile_Seek(&state, stream, static_cast<ZPOS64_T>(-11), ZLIB_FILEFUNC_SEEK_END), -1);
  EXPECT_EQ(MemoryZipFile_Seek(&state, stream, static_cast<ZPOS64_T>(-3), ZLIB_FILEFUNC_SEEK_END), 0);
  // Only bytes 7, 8 and 9 are left, so a request for 4 is cut to 3 and the last byte of out stays
  // unset.
  EXPECT_EQ(MemoryZipFile_Read(&state, stream, out, 4), 3u);
  EXPECT_EQ(std::string(out, 3), "789");
  // Origins are 0, 1 and 2, so 3 is refused.
  EXPECT_EQ(MemoryZipFile_Seek(&state, stream, 0, 3), -1);
  EXPECT_EQ(MemoryZipFile_Seek(nullptr, stream, 0, 0), -1);
  EXPECT_EQ(MemoryZipFile_Tell(nullptr, stream), static_cast<ZPOS64_T>(-1));
  EXPECT_EQ(MemoryZipFile_Open(nullptr, bytes, 0), nullptr);
}

TEST(MemoryZipFile, GrowableWrites) {
  MemoryZipFile state{};
  state.growable = 1;
  // Opening a growable file allocates the first MiB and marks the buffer as owned.
  voidpf stream = MemoryZipFile_Open(&state, nullptr, 0);
  ASSERT_EQ(stream, &state);
  EXPECT_EQ(state.capacity, 0x100000u);
  EXPECT_EQ(state.owned, 1);
  EXPECT_EQ(MemoryZipFile_Write(&state, stream, "abcde", 5), 5u);
  // Writing 3 bytes at position 2 replaces cde and ends at 5, so the length stays 5 and does not
  // become 8.
  EXPECT_EQ(MemoryZipFile_Seek(&state, stream, 2, ZLIB_FILEFUNC_SEEK_SET), 0);
  EXPECT_EQ(MemoryZipFile_Write(&state, stream, "XYZ", 3), 3u);
  EXPECT_EQ(state.length, 5u);
  EXPECT_EQ(state.position, 5u);
  EXPECT_EQ(std::memcmp(state.buffer, "abXYZ", 5), 0);
  // A null source or a zero count writes nothing and leaves the position at 5, which the capacity
  // check below depends on.
  EXPECT_EQ(MemoryZipFile_Write(&state, stream, nullptr, 3), 0u);
  EXPECT_EQ(MemoryZipFile_Write(&state, stream, "x", 0), 0u);
  // Beyond the first MiB the buffer grows to exactly what is needed.
  std::vector<char> big(0x100000, 'q');
  // The position of 5 plus 0x100000 new bytes no longer fits in the first MiB, so this write
  // forces a reallocation. Reading the start again shows that the old contents were carried over.
  EXPECT_EQ(MemoryZipFile_Write(&state, stream, big.data(), static_cast<uLong>(big.size())), big.size());
  EXPECT_EQ(state.capacity, 5u + 0x100000u);
  EXPECT_EQ(MemoryZipFile_Seek(&state, stream, 0, ZLIB_FILEFUNC_SEEK_SET), 0);
  char back[5];
  EXPECT_EQ(MemoryZipFile_Read(&state, stream, back, 5), 5u);
  EXPECT_EQ(std::memcmp(back, "abXYZ", 5), 0);
  EXPECT_EQ(MemoryZipFile_Close(&state, stream), 0);  // growable: state survives
  // After closing, the buffer is the caller's to release.
  std::free(state.buffer);
  // A zeroed state is not growable, so a write to it is refused.
  MemoryZipFile readOnly{};
  EXPECT_EQ(MemoryZipFile_Write(&readOnly, stream, "a", 1), 0u);
}

TEST(ZipWrite, MemoryPackageReadByUnzipPythonAndUs) {
  ZipFileFuncs* table = nullptr;
  zipFile zip = Zip_CreateInMemory(&table);
  ASSERT_NE(table, nullptr);
  WritePackage(zip);
  uint8_t* bytes = nullptr;
  uint64_t size = 0;
  // Only taken after WritePackage has closed the archive, because closing adds the central
  // directory. The bytes then belong to the caller and are released with std::free.
  Zip_TakeMemoryResult(table, &bytes, &size);
  ASSERT_NE(bytes, nullptr);
  ASSERT_GT(size, 100u);

  unzFile archive = Unzip_OpenMemory(bytes, size);
  ExpectAllEntries(archive);
  unzClose(archive);

  ScratchDir dir;
  const std::string path = dir.File("ours.zip");
  WriteBytes(path, std::vector<uint8_t>(bytes, bytes + size));
  std::free(bytes);
  std::string out;
  // With -t unzip unpacks each entry and checks its CRC without writing files.
  EXPECT_EQ(RunCommand("unzip -t " + path, &out), 0) << out;
  EXPECT_NE(out.find("No errors detected"), std::string::npos) << out;
  const std::string listing = PythonListing(path);
  for (const auto& [name, content] : Expected()) {
    // Leaves out the method, which the two checks after the loop cover for a.txt and big.txt.
    const std::string line = name + " " + std::to_string(content.size()) + " " + Crc(content);
    EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;
  }
  EXPECT_NE(listing.find("a.txt 5 " + Crc("alpha") + " 0"), std::string::npos);  // stored
  EXPECT_NE(listing.find("big.txt 174000 " + Crc(Expected().at("big.txt")) + " 8"), std::string::npos);

  // bytes and size still hold the values from above, so this shows that a null table resets both
  // outputs.
  Zip_TakeMemoryResult(nullptr, &bytes, &size);
  EXPECT_EQ(bytes, nullptr);
  EXPECT_EQ(size, 0u);
}

TEST(ZipWrite, RedirectedPackageReadByUnzipAndPython) {
  ScratchDir dir;
  const std::string path = dir.File("redirected.zip");
  const VKRHANDLE h = V_RedirectedOpenA(path.c_str(), 0x242, 384);
  ASSERT_NE(h, VK_INVALID_RHANDLE);
  ZipFileFuncs table;
  ZipFuncs_InitRedirected(&table);
  // With the redirected table the path argument carries the open handle, cast to a pointer. No
  // file is opened by name here.
  WritePackage(zipOpen2_64(reinterpret_cast<const void*>(h), APPEND_STATUS_CREATE, nullptr, &table));
  // Closing the archive left the handle open.
  EXPECT_GT(V_RedirectedSeek(h, 0, VK_SEEK_END), 0);
  // The caller opened the handle, so the caller closes it, and does so before other programs read
  // the file.
  V_RedirectedClose(h);
  std::string out;
  EXPECT_EQ(RunCommand("unzip -t " + path, &out), 0) << out;
  EXPECT_NE(PythonListing(path).find("big.txt 174000"), std::string::npos);
}

TEST(ZipRead, ArchivesWrittenByOtherTools) {
  const ScratchDir& fx = Fixtures();
  for (const char* name : {"stored.zip", "deflated.zip", "zip64.zip", "zip-tool.zip"}) {
    SCOPED_TRACE(name);
    const std::string path = fx.File(name);
    // A missing fixture counts as a failure but the loop goes on, so the remaining archives are
    // still tested.
    if (!std::filesystem::exists(path)) {
      ADD_FAILURE() << "fixture missing";
      continue;
    }
    const VKRHANDLE h = V_RedirectedOpenA(path.c_str(), 0x8000, 256);
    ASSERT_NE(h, VK_INVALID_RHANDLE);
    unzFile archive = Unzip_OpenRedirected(h);
    ExpectAllEntries(archive);
    EXPECT_EQ(unzClose(archive), UNZ_OK);
    // The handle is still usable.
    char magic[2];
    // Closing the archive must not close the handle it was opened on, since the caller still owns
    // it.
    EXPECT_EQ(V_RedirectedSeek(h, 0, VK_SEEK_SET), 0);
    EXPECT_EQ(V_RedirectedRead(h, magic, 2), 2);
    EXPECT_EQ(std::string(magic, 2), "PK");
    V_RedirectedClose(h);

    // The same file again from memory, so both ways of opening are held to the same result.
    const std::vector<uint8_t> bytes = ReadBytes(path);
    unzFile memory = Unzip_OpenMemory(bytes.data(), bytes.size());
    ExpectAllEntries(memory);
    unzClose(memory);
  }
}

namespace {

// The kernel's own files, counting the reads that reach them.
struct CountedReads {
  // The table in force before the swap. The counting functions forward to it with its own user
  // pointers and ignore the one they receive.
  VK_REDIRECT_TABLE real;
  // Counts calls, including those that return 0 or an error.
  int64_t reads = 0;
  int64_t bytes = 0;
};
// The counting functions read this without a check, so it is set before their table is installed
// and cleared only after the old table is back.
CountedReads* g_counted = nullptr;

VKRHANDLE CountedOpen(const char* path, int flags, int mode, void*) {
  return g_counted->real.pfnOpen(path, flags, mode, g_counted->real.pOpenUser);
}
int64_t CountedRead(VKRHANDLE h, void* buffer, int64_t count, void*) {
  const int64_t n = g_counted->real.pfnRead(h, buffer, count, g_counted->real.pReadUser);
  ++g_counted->reads;
  // A negative result is an error code and must not lower the byte total.
  if (n > 0) g_counted->bytes += n;
  return n;
}
// Writes, seeks and closes are forwarded without being counted.
int64_t CountedWrite(VKRHANDLE h, const void* buffer, int64_t count, void*) {
  return g_counted->real.pfnWrite(h, buffer, count, g_counted->real.pWriteUser);
}
int64_t CountedSeek(VKRHANDLE h, int64_t offset, int origin, void*) {
  return g_counted->real.pfnSeek(h, offset, origin, g_counted->real.pSeekUser);
}
int CountedClose(VKRHANDLE h, void*) { return g_counted->real.pfnClose(h, g_counted->real.pCloseUser); }

}  // namespace

// minizip reads headers a byte at a time; through the buffer a whole
// archive costs a handful of reads, and a handle moved by someone else
// between entries does not disturb it.
TEST(ZipRead, RedirectedArchivesReadThroughOneBuffer) {
  const std::string path = Fixtures().File("deflated.zip");
  CountedReads counted;
  // Has to be fetched before the swap. Afterwards it would return the counting functions, which
  // would then call themselves without end.
  ASSERT_EQ(V_GetRedirectFunctions(&counted.real, sizeof counted.real, VK_REDIRECT_OSFILE, 0), 1);
  g_counted = &counted;
  VK_REDIRECT_TABLE table{};
  table.uStructSize = sizeof table;
  table.pfnOpen = CountedOpen;
  table.pfnRead = CountedRead;
  table.pfnWrite = CountedWrite;
  table.pfnSeek = CountedSeek;
  table.pfnClose = CountedClose;
  ASSERT_EQ(V_SetRedirectFunctions(&table, 0, 0), 1);
  const VKRHANDLE h = V_RedirectedOpenA(path.c_str(), 0, 256);
  unzFile archive = h == VK_INVALID_RHANDLE ? nullptr : Unzip_OpenRedirected(h);
  // Results are collected here and checked only once the old table is back. An ASSERT in between
  // would return with the counting table installed and g_counted pointing at a dead local.
  int statuses[3] = {};
  std::string texts[3];
  const char* names[3] = {"a.txt", "big.txt", "word/document.xml"};
  for (int i = 0; i < 3 && archive; ++i) {
    texts[i] = ReadEntry(archive, names[i], &statuses[i]);
    char magic[2] = {};
    // Moves the shared handle to offset 2 after each entry, so the archive cannot rely on where
    // its last read ended.
    V_RedirectedSeek(h, 0, VK_SEEK_SET);
    V_RedirectedRead(h, magic, 2);
  }
  // Takes off the three reads made by the loop itself. Their six bytes stay in the byte total,
  // which has ample room in its bound.
  const int64_t reads = counted.reads - 3, bytes = counted.bytes;
  if (archive) unzClose(archive);
  // Closed while the functions that opened it are still installed.
  if (h != VK_INVALID_RHANDLE) V_RedirectedClose(h);
  V_SetRedirectFunctions(&table, 0, 0);  // restores the previous table
  g_counted = nullptr;
  // The archive is closed by now; the pointer is only compared with null.
  ASSERT_NE(archive, nullptr);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(statuses[i], 1) << names[i];
    EXPECT_EQ(texts[i], Expected().at(names[i])) << names[i];
  }
  // Opening and three entries share this budget. Reading headers byte by byte from the handle
  // would pass it at once.
  EXPECT_LE(reads, 8);
  EXPECT_LE(bytes, 8 * static_cast<int64_t>(ReadBytes(path).size()));
}

TEST(ZipRead, EntryLargerThanTheLimitIsRefusedBeforeAllocating) {
  const std::vector<uint8_t> bytes = ReadBytes(Fixtures().File("deflated.zip"));
  unzFile archive = Unzip_OpenMemory(bytes.data(), bytes.size());
  ASSERT_NE(archive, nullptr);
  // Measured after opening, so that the archive's own memory is not part of the comparison.
  const int64_t before = V_GetMemoryInUse();
  int status = 0;
  // The limit of 1000 is far below the entry's 174000 bytes, so the read is refused with the
  // status used for bad data.
  EXPECT_EQ(ReadEntry(archive, "big.txt", &status, 1000), "");
  EXPECT_EQ(status, VK_ERR_FORMAT);
  EXPECT_EQ(V_GetMemoryInUse(), before);
  unzClose(archive);
}

TEST(ZipRead, HostileArchivesFailCleanly) {
  const ScratchDir& fx = Fixtures();
  struct Case {
    const char* file;
    const char* entry;  // null: the archive itself must not open
  };
  const Case cases[] = {
      {"damaged-cd.zip", nullptr},
      {"cd-offset-beyond-end.zip", nullptr},
      {"truncated-half.zip", nullptr},
      {"truncated-before-eocd.zip", nullptr},
      {"not-a-zip.zip", nullptr},
      {"huge-declared-size.zip", "a.txt"},
      {"size-smaller-than-data.zip", "big.txt"},
      {"bad-crc.zip", "a.txt"},
  };
  // Compared again after the loop, so a block left behind on one of the refusal paths is noticed.
  const int64_t blocks = V_GetMemoryBlockCount();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.file);
    const std::vector<uint8_t> bytes = ReadBytes(fx.File(k.file));
    // An empty file would also fail to open and would satisfy the cases with a null entry for the
    // wrong reason.
    ASSERT_FALSE(bytes.empty());
    unzFile archive = Unzip_OpenMemory(bytes.data(), bytes.size());
    if (!k.entry) {
      // Either the archive does not open, or nothing in it can be read.
      if (archive) {
        int status = 0;
        EXPECT_EQ(ReadEntry(archive, "a.txt", &status), "");
        EXPECT_LT(status, 0);
        unzClose(archive);
      }
      continue;
    }
    ASSERT_NE(archive, nullptr);
    int status = 0;
    EXPECT_EQ(ReadEntry(archive, k.entry, &status), "");
    EXPECT_EQ(status, VK_ERR_FORMAT);
    unzClose(archive);
  }
  EXPECT_EQ(V_GetMemoryBlockCount(), blocks);

  // Every prefix of a valid archive: never a crash, never a wrong entry.
  const std::vector<uint8_t> whole = ReadBytes(fx.File("deflated.zip"));
  // Samples prefixes in steps of 97 bytes: 0, 97, 194 and so on, with the full length left out.
  for (size_t n = 0; n < whole.size(); n += 97) {
    unzFile archive = Unzip_OpenMemory(whole.data(), n);
    if (!archive) continue;
    int status = 0;
    const std::string text = ReadEntry(archive, "big.txt", &status);
    // Which prefixes open is left free. Only a read that claims success with the wrong text is a
    // failure.
    if (status == 1) {
      EXPECT_EQ(text, Expected().at("big.txt"));
    }
    unzClose(archive);
  }
  EXPECT_EQ(Unzip_OpenMemory(nullptr, 10), nullptr);
  EXPECT_EQ(Unzip_OpenRedirected(VK_INVALID_RHANDLE), nullptr);
}

TEST(ZipRead, TraversalNamesAreOnlyNames) {
  ScratchDir dir;
  const std::vector<uint8_t> bytes = ReadBytes(Fixtures().File("traversal.zip"));
  unzFile archive = Unzip_OpenMemory(bytes.data(), bytes.size());
  ASSERT_NE(archive, nullptr);
  int status = 0;
  // A name is just a lookup key: the stored text has to be given in full, and the data comes back
  // in memory.
  EXPECT_EQ(ReadEntry(archive, "../../evil.txt", &status), "evil");
  EXPECT_EQ(status, 1);
  // Names are not reduced to their last part, so this one is simply not found.
  EXPECT_EQ(ReadEntry(archive, "evil.txt", &status), "");
  EXPECT_EQ(status, VK_ERR_PAGE_RANGE);
  EXPECT_EQ(ReadEntry(archive, "/abs/path.txt", &status), "abs");
  unzClose(archive);
  EXPECT_FALSE(std::filesystem::exists("/abs/path.txt"));
}

TEST(ZipRead, OverlappingEntriesStayBounded) {
  const std::vector<uint8_t> bytes = ReadBytes(Fixtures().File("overlapping-entries.zip"));
  unzFile archive = Unzip_OpenMemory(bytes.data(), bytes.size());
  ASSERT_NE(archive, nullptr);
  // Taken with the archive open and compared before it is closed, so only what the reads leave
  // behind would show.
  const int64_t before = V_GetMemoryInUse();
  for (const char* name : {"one.txt", "two.txt"}) {
    int status = 0;
    const std::string text = ReadEntry(archive, name, &status);
    // The twin's local header names the first entry; either way it is bounded.
    if (status == 1)
      EXPECT_EQ(text, Expected().at("big.txt"));
    else
      EXPECT_LT(status, 0);
  }
  EXPECT_EQ(V_GetMemoryInUse(), before);
  unzClose(archive);
}

TEST(ZipRecovery, DamagedCentralDirectoryIsReadFromLocalHeaders) {
  const ScratchDir& fx = Fixtures();
  for (const char* name : {"damaged-cd.zip", "cd-offset-beyond-end.zip", "truncated-before-eocd.zip",
                           "streamed-damaged-cd.zip", "streamed.zip", "deflated.zip", "zip-tool.zip"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> bytes = ReadBytes(fx.File(name));
    ASSERT_FALSE(bytes.empty());
    uint8_t* rebuilt = nullptr;
    unzFile archive = Unzip_OpenMemoryRecovering(bytes.data(), bytes.size(), &rebuilt);
    ExpectAllEntries(archive);
    // The archive is closed before rebuilt is released, since that buffer holds the reconstructed
    // archive. It stays null when no rebuild was needed, and freeing null does nothing.
    unzClose(archive);
    std::free(rebuilt);
  }
  // An intact archive is opened as it is.
  const std::vector<uint8_t> intact = ReadBytes(fx.File("deflated.zip"));
  // Starts as a non-null dummy, so the check shows that the call itself clears it. It is never
  // read through or freed.
  uint8_t* rebuilt = reinterpret_cast<uint8_t*>(1);
  unzFile archive = Unzip_OpenMemoryRecovering(intact.data(), intact.size(), &rebuilt);
  EXPECT_EQ(rebuilt, nullptr);
  unzClose(archive);
}

TEST(ZipRecovery, RebuiltArchiveIsReadByUnzip) {
  const std::vector<uint8_t> bytes = ReadBytes(Fixtures().File("streamed-damaged-cd.zip"));
  uint8_t* rebuilt = nullptr;
  uint64_t size = 0;
  ASSERT_EQ(Zip_RebuildFromLocalHeaders(bytes.data(), bytes.size(), 0, &rebuilt, &size), 1);
  ScratchDir dir;
  // The file gets its own copy, so the rebuilt buffer can be released before the outside tools
  // run.
  WriteBytes(dir.File("rebuilt.zip"), std::vector<uint8_t>(rebuilt, rebuilt + size));
  std::free(rebuilt);
  std::string out;
  // A reader that shares no code with the rebuild has to accept the new central directory. Python
  // then confirms length and CRC of the largest entry.
  EXPECT_EQ(RunCommand("unzip -t " + dir.File("rebuilt.zip"), &out), 0) << out;
  EXPECT_NE(PythonListing(dir.File("rebuilt.zip")).find("big.txt 174000 " + Crc(Expected().at("big.txt"))),
            std::string::npos);
}

TEST(ZipRecovery, PartialAndHostileInput) {
  const ScratchDir& fx = Fixtures();
  // Half an archive: the complete entries come back, the cut one does not.
  const std::vector<uint8_t> half = ReadBytes(fx.File("truncated-half.zip"));
  uint8_t* rebuilt = nullptr;
  unzFile archive = Unzip_OpenMemoryRecovering(half.data(), half.size(), &rebuilt);
  ASSERT_NE(archive, nullptr);
  int status = 0;
  EXPECT_EQ(ReadEntry(archive, "a.txt", &status), "alpha");
  // The incomplete entry is left out of the rebuilt directory, so it is reported as not found and
  // not as bad data.
  EXPECT_EQ(ReadEntry(archive, "big.txt", &status), "");
  EXPECT_EQ(status, VK_ERR_PAGE_RANGE);
  unzClose(archive);
  std::free(rebuilt);

  const int64_t blocks = V_GetMemoryBlockCount();
  for (const char* name : {"not-a-zip.zip", "huge-declared-size.zip", "size-smaller-than-data.zip", "bad-crc.zip"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> bytes = ReadBytes(fx.File(name));
    uint8_t* out = nullptr;
    uint64_t size = 0;
    const int rebuiltStatus = Zip_RebuildFromLocalHeaders(bytes.data(), bytes.size(), 1 << 20, &out, &size);
    if (rebuiltStatus == 1) {
      unzFile a = Unzip_OpenMemory(out, size);
      ASSERT_NE(a, nullptr);
      // Whatever comes back reads as it was, or is refused.
      for (const auto& [entry, content] : Expected()) {
        // A limit of 1 MiB still leaves room for the 174000 bytes of the largest expected entry.
        const std::string text = ReadEntry(a, entry.c_str(), &status, 1 << 20);
        if (status == 1) {
          EXPECT_EQ(text, content) << entry;
        }
      }
      unzClose(a);
    } else {
      // Failure has to leave out null, which also lets the free below serve both branches.
      EXPECT_LT(rebuiltStatus, 0);
      EXPECT_EQ(out, nullptr);
    }
    std::free(out);
  }
  EXPECT_EQ(V_GetMemoryBlockCount(), blocks);
  // Every prefix: no crash, and entries that come back are whole.
  const std::vector<uint8_t> whole = ReadBytes(fx.File("streamed.zip"));
  // Steps of 211 bytes sample the prefixes of an archive, starting with an empty one.
  for (size_t n = 0; n < whole.size(); n += 211) {
    uint8_t* out = nullptr;
    unzFile a = Unzip_OpenMemoryRecovering(whole.data(), n, &out);
    if (a) {
      const std::string text = ReadEntry(a, "big.txt", &status);
      if (status == 1) {
        EXPECT_EQ(text, Expected().at("big.txt"));
      }
      unzClose(a);
    }
    // Runs whether or not an archive was returned.
    std::free(out);
  }
  EXPECT_EQ(Unzip_OpenMemoryRecovering(nullptr, 4, &rebuilt), nullptr);
  EXPECT_EQ(Zip_RebuildFromLocalHeaders(nullptr, 4, 0, &rebuilt, nullptr), VK_ERR_INVALID_PARAMETER);
}
