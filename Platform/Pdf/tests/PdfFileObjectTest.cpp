// The engine's file objects and the date and index services.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "vkkrn_memory.h"
#include "vkpdf.h"

namespace pdf_file_object_test {

// The process id keeps runs side by side apart and the leaf keeps the tests apart. An empty TMPDIR
// counts as unset and falls back to /tmp.
std::string WriteScratch(const char* leaf, const std::string& bytes) {
  const char* tmp = getenv("TMPDIR");
  const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/vkpdf_fo_" + std::to_string(getpid()) + leaf;
  FILE* f = fopen(path.c_str(), "wb");
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
  return path;
}

}  // namespace pdf_file_object_test

TEST(PdfFileObject, ReadsSeeksAndClosesThroughItsFunctions) {
  const std::string path = pdf_file_object_test::WriteScratch("a.bin", "0123456789");
  EXPECT_EQ(nullptr, V_PdfFileCreateFromPath(nullptr));
  EXPECT_EQ(nullptr, V_PdfFileCreateFromPath(""));
  // Both counters are read just before the object is made, so the checks after the free measure
  // this one object.
  const int64_t blocks = V_GetMemoryBlockCount();
  const int64_t freed = V_PdfFileFreedCount();
  PdfEngineFileObject* file = V_PdfFileCreateFromPath(path.c_str());
  ASSERT_NE(nullptr, file);
  const int64_t handle = file->handle;  // packed on 4 bytes: read by value
  // Creation only records the path; nothing is opened until the open function is called.
  EXPECT_EQ(-1, handle);
  EXPECT_EQ(1, file->status);
  EXPECT_STREQ(path.c_str(), file->path);
  // The test plays the engine's part here: it calls the object's own open function, stores the
  // handle and sets the flag itself.
  file->handle = file->open(file->path, file->user);
  ASSERT_NE(-1, static_cast<int64_t>(file->handle));
  file->openedByEngine = 1;
  EXPECT_EQ(4, file->seek(file->handle, 4, 0, file->user));
  // Ten bytes read from position 4 leave 6, so a request for 16 comes back short.
  EXPECT_EQ(6, file->read(file->handle, file->buffer, 16, file->user));
  EXPECT_EQ(0, memcmp(file->buffer, "456789", 6));
  // 4 + 6 bytes read puts the position at 10, and a move by 0 reports it.
  EXPECT_EQ(10, file->seek(file->handle, 0, 1, file->user));
  // 10 - 50 lies before the start of the file, so the seek fails.
  EXPECT_EQ(-1, file->seek(file->handle, -50, 1, file->user));
  V_PdfFileFreeFile(file);  // closes the handle it still holds
  EXPECT_EQ(freed + 1, V_PdfFileFreedCount());
  EXPECT_EQ(blocks, V_GetMemoryBlockCount());
  V_PdfFileFreeFile(nullptr);
  PdfEngineFileObject* missing = V_PdfFileCreateFromPath("/nonexistent/dir/x.pdf");
  // A path that cannot be opened still gives an object; the failure shows only as -1 from open.
  ASSERT_NE(nullptr, missing);
  EXPECT_EQ(-1, missing->open(missing->path, missing->user));
  V_PdfFileFreeFile(missing);
}

TEST(PdfFileObject, FreeFilesClearsTheArray) {
  const std::string path = pdf_file_object_test::WriteScratch("b.bin", "x");
  // The null in the middle must be skipped: the freed count rises by 2, not 3.
  PdfEngineFileObject* files[3] = {V_PdfFileCreateFromPath(path.c_str()), nullptr,
                                   V_PdfFileCreateFromPath(path.c_str())};
  const int64_t freed = V_PdfFileFreedCount();
  V_PdfFileFreeFiles(files, 3);
  EXPECT_EQ(freed + 2, V_PdfFileFreedCount());
  // Freed entries are set to null, so a second pass over the array finds nothing to free.
  EXPECT_EQ(nullptr, files[0]);
  EXPECT_EQ(nullptr, files[2]);
  V_PdfFileFreeFiles(nullptr, 3);
}

// Expected values are the full year and a month counted from 1, while struct tm counts years from
// 1900 and months from 0; the checks convert.
struct DateCase {
  const char* text;
  int year, month, day, hour, minute, second;
};

TEST(PdfToolsDates, ParsesToUtcWithTheZone) {
  // The zone is local time minus UTC, so it is taken off: 23:59:59 at +05'30' becomes 18:29:59,
  // and 12:00 at -08'00' becomes 20:00. Parts left out fall back to January, day 1 and midnight,
  // and a zone may give hours alone, as in "-01".
  const DateCase cases[] = {
      {"20240131235959+05'30'", 2024, 1, 31, 18, 29, 59}, {"19991231120000-08'00'", 1999, 12, 31, 20, 0, 0},
      {"20200229", 2020, 2, 29, 0, 0, 0},                {"2021", 2021, 1, 1, 0, 0, 0},
      {"20211231235959Z", 2021, 12, 31, 23, 59, 59},     {"20000101000000-01", 2000, 1, 1, 1, 0, 0},
      {"19700101000000+00'00'", 1970, 1, 1, 0, 0, 0},
  };
  for (const DateCase& c : cases) {
    struct tm when = {};
    // A length of -1 takes the text up to its terminator.
    ASSERT_EQ(1, V_PdfToolsParseDateTime(&when, c.text, -1, 0, 0)) << c.text;
    EXPECT_EQ(c.year, when.tm_year + 1900) << c.text;
    EXPECT_EQ(c.month, when.tm_mon + 1) << c.text;
    EXPECT_EQ(c.day, when.tm_mday) << c.text;
    EXPECT_EQ(c.hour, when.tm_hour) << c.text;
    EXPECT_EQ(c.minute, when.tm_min) << c.text;
    EXPECT_EQ(c.second, when.tm_sec) << c.text;
  }
  struct tm when = {};
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_PdfToolsParseDateTime(&when, "19x", -1, 0, 0));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_PdfToolsParseDateTime(nullptr, "2020", -1, 0, 0));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_PdfToolsParseDateTime(&when, nullptr, -1, 0, 0));
  // The length bounds the text.
  ASSERT_EQ(1, V_PdfToolsParseDateTime(&when, "20240331235959", 6, 0, 0));
  EXPECT_EQ(2, when.tm_mon);  // "202403": March
  // The day and hour lie beyond the six characters, so they take their defaults and not the 31 and
  // 23 in the text.
  EXPECT_EQ(1, when.tm_mday);
  EXPECT_EQ(0, when.tm_hour);
}

TEST(PdfToolsDates, UtcOffsetAndUniqueIndex) {
  const int64_t now = static_cast<int64_t>(time(nullptr));
  struct tm local = {};
  const time_t t = static_cast<time_t>(now);
  localtime_r(&t, &local);
  // Both sides use the same instant, so daylight saving time cannot make them differ.
  EXPECT_EQ(local.tm_gmtoff, V_PdfToolsGetUtcOffset(now));
  const int32_t a = V_PdfGetUniqueIndex();
  const int32_t b = V_PdfGetUniqueIndex();
  EXPECT_GT(a, 0);
  // Holds only while no other thread draws an index between the two calls.
  EXPECT_EQ(a + 1, b);
}
