// The call frame: page ranges, passwords, dates, file objects that fail and
// the clean state every path leaves.
#include <gtest/gtest.h>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <ctime>

#include "EngineFixtures.h"
#include "PdfEngineFrame.h"
#include "vkstatus.h"

namespace {

using engine_fixtures::Counts;
using engine_fixtures::EnginePath;
using engine_fixtures::FileFor;
using engine_fixtures::PasswordScript;
using engine_fixtures::ScriptedPassword;

// The first three are the input, with pages counted from 1; the wanted values are indices counted
// from 0.
struct RangeCase {
  int first, last, pages, wantFirst, wantLast;
};

TEST(EngineFrame, PageRangeClampsAfterEveryCase) {
  // In 12 to 14 of 10 both ends fall back to page 10, index 9. A last of -1 runs to the end, so 2
  // to -1 gives 1 to 9. A last before the first, as in 6 to 3, leaves the first page alone, index
  // 5.
  const RangeCase cases[] = {
      {0, 3, 10, 0, 2},  {1, 3, 10, 0, 2},   {12, 14, 10, 9, 9}, {3, 0, 10, 2, 2},  // last 0 after a later first
      {5, 0, 10, 4, 4},  {2, -1, 10, 1, 9},  {6, 3, 10, 5, 5},   {1, 99, 10, 0, 9}, {1, 0, 10, 0, 0},
  };
  for (const RangeCase& c : cases) {
    int first = c.first, last = c.last;
    pdfengine::ClampPageRange(c.pages, &first, &last);
    EXPECT_EQ(c.wantFirst, first) << c.first << "," << c.last;
    EXPECT_EQ(c.wantLast, last) << c.first << "," << c.last;
    EXPECT_LE(first, last);
  }
}

TEST(EngineFrame, ConvertToDateMatchesCalendar) {
  EXPECT_EQ(0, V_PdfEngineConvertToDate(nullptr));
  EXPECT_EQ(0, V_PdfEngineConvertToDate("D:19700101000000Z"));
  EXPECT_EQ(0, V_PdfEngineConvertToDate("D:19700101000000+00'00'"));
  // 2024-01-31 23:59:59 at +05:30 is 18:29:59 UTC.
  struct tm utc = {};
  // struct tm counts years from 1900 and months from 0, so 124 and 0 are January 2024.
  utc.tm_year = 124;
  utc.tm_mon = 0;
  utc.tm_mday = 31;
  utc.tm_hour = 18;
  utc.tm_min = 29;
  utc.tm_sec = 59;
  // timegm reads the fields as UTC, so the expected value does not depend on the time zone of the
  // machine.
  EXPECT_EQ(timegm(&utc), V_PdfEngineConvertToDate("D:20240131235959+05'30'"));
  // A zone behind UTC adds time: midnight at -08:00 is 08:00 UTC, 86400 + 28800 = 115200 seconds.
  EXPECT_EQ(86400 + 8 * 3600, V_PdfEngineConvertToDate("D:19700102000000-08'00'"));
  // Missing parts take their smallest value, so a bare year means the first of January at
  // midnight, 365 days after the epoch.
  EXPECT_EQ(365 * 86400, V_PdfEngineConvertToDate("D:1971"));
}

TEST(EngineFrame, PageRotationNormalised) {
  pdf_fixtures::ScopedContext scoped;
  fz_context* ctx = scoped.ctx;
  // Each pair is the Rotate entry and the wanted angle. Whole turns are removed, so -90 becomes
  // 270 and 450 becomes 90; 45 is no quarter turn and counts as 0.
  const int values[][2] = {{0, 0}, {90, 90}, {-90, 270}, {450, 90}, {45, 0}, {-360, 0}, {540, 180}};
  for (const auto& v : values) {
    pdf_obj* page = pdf_new_dict(ctx, nullptr, 2);
    pdf_dict_put_int(ctx, page, PDF_NAME(Rotate), v[0]);
    EXPECT_EQ(v[1], pdfengine::GetPageRotation(ctx, page)) << v[0];
    pdf_drop_obj(ctx, page);
  }
}

class EngineOpen : public engine_fixtures::EngineFixtureTest {};

// Opens through GetInfo (the lightest entry) and reports the status.
int InfoStatus(PdfEngineFileObject* file, PdfEnginePasswordCallback cb, void* user, int* needs,
               PdfEngineDocument** record = nullptr) {
  // needsPassword starts at -1, which is neither answer, so a call that does not set it shows up
  // in the caller's check.
  int32_t bpp = 0, pages = 0, needsPassword = -1;
  const int status = V_PdfEngineGetInfo(file, 1, &bpp, &pages, nullptr, nullptr, cb, user, nullptr, record, nullptr,
                                        nullptr, nullptr, nullptr, &needsPassword);
  if (needs) *needs = needsPassword;
  return status;
}

TEST_F(EngineOpen, EncryptedCopiesAskForThePassword) {
  for (const char* name : {"report_rc4_40.pdf", "report_rc4_128.pdf", "report_aes_128.pdf", "report_aes_256.pdf"}) {
    SCOPED_TRACE(name);
    // The engine takes over each file object it is given and frees it on failure as well as
    // success. The counter shows this: one more after the first call, four more after all four
    // opens.
    const int64_t freed = V_PdfFileFreedCount();
    int needs = -1;
    // Without a callback there is nobody to ask, so the status says a password is needed, and the
    // flag is still set.
    EXPECT_EQ(VK_ERR_PDF_NEED_PASSWORD, InfoStatus(FileFor(name), nullptr, nullptr, &needs));
    EXPECT_EQ(1, needs);
    EXPECT_EQ(freed + 1, V_PdfFileFreedCount());

    // A result of 1 means that the text is to be tried. Two wrong texts make the engine ask again,
    // and the third opens the file, hence three calls.
    PasswordScript wrongThenUser{{{"nope", 1}, {"also wrong", 1}, {"user", 1}}};
    EXPECT_EQ(1, InfoStatus(FileFor(name), ScriptedPassword, &wrongThenUser, &needs));
    EXPECT_EQ(3u, wrongThenUser.calls);
    PasswordScript owner{{{"owner", 1}}};
    EXPECT_EQ(1, InfoStatus(FileFor(name), ScriptedPassword, &owner, &needs));

    // A result other than 1 ends the open and comes back as its status, here 5.
    PasswordScript declines{{{"", 5}}};
    EXPECT_EQ(5, InfoStatus(FileFor(name), ScriptedPassword, &declines, &needs));
    EXPECT_EQ(freed + 4, V_PdfFileFreedCount());
  }
}

TEST_F(EngineOpen, KeptDocumentDoesNotAskAgain) {
  PdfEngineDocument* record = nullptr;
  PasswordScript script{{{"wrong", 1}, {"user", 1}}};
  ASSERT_EQ(1, InfoStatus(FileFor("report_aes_256.pdf"), ScriptedPassword, &script, nullptr, &record));
  ASSERT_NE(nullptr, record);
  EXPECT_EQ(2u, script.calls);
  // The script has no answers left and would return 99, so this success shows that the open
  // document in the record was used.
  EXPECT_EQ(1, InfoStatus(FileFor("report_aes_256.pdf"), ScriptedPassword, &script, nullptr, &record));
  EXPECT_EQ(2u, script.calls);
  // The record keeps the document open between calls. It has to be freed before TearDown compares
  // the counts.
  V_PdfEngineFreeDocument(record);
  V_PdfEngineFreeDocument(nullptr);
}

TEST_F(EngineOpen, FindPasswordHandsBackTheText) {
  char* found = reinterpret_cast<char*>(1);
  EXPECT_EQ(VK_ERR_NULL_POINTER, V_PdfEngineFindPassword(nullptr, nullptr, nullptr, &found));
  PasswordScript script{{{"x", 1}, {"owner", 1}}};
  ASSERT_EQ(1, V_PdfEngineFindPassword(EnginePath("report_rc4_128.pdf").c_str(), ScriptedPassword, &script, &found));
  ASSERT_NE(nullptr, found);
  EXPECT_STREQ("owner", found);
  EXPECT_EQ(script.storage.data(), found);  // the callback's own text
  ASSERT_EQ(1, V_PdfEngineFindPassword(EnginePath("report.pdf").c_str(), nullptr, nullptr, &found));
  // A file that opens without a password succeeds and sets the pointer to null, replacing the text
  // found before.
  EXPECT_EQ(nullptr, found);
  EXPECT_EQ(VK_ERR_PDF_NEED_PASSWORD,
            V_PdfEngineFindPassword(EnginePath("report_aes_128.pdf").c_str(), nullptr, nullptr, &found));
}

TEST_F(EngineOpen, NoPagesAndUnopenableFiles) {
  const int64_t freed = V_PdfFileFreedCount();
  // A PDF without pages has its own status, while a missing file and one that is no PDF share the
  // open error.
  EXPECT_EQ(VK_ERR_PDF_NO_PAGES, InfoStatus(FileFor("nopages.pdf"), nullptr, nullptr, nullptr));
  EXPECT_EQ(VK_ERR_FILE_OPEN, InfoStatus(FileFor("no-such-file.pdf"), nullptr, nullptr, nullptr));
  EXPECT_EQ(VK_ERR_FILE_OPEN, InfoStatus(FileFor("report.fodt"), nullptr, nullptr, nullptr));
  EXPECT_EQ(freed + 3, V_PdfFileFreedCount());
  // A record whose open failed stays empty and is freed alone.
  PdfEngineDocument* record = nullptr;
  EXPECT_EQ(VK_ERR_PDF_NO_PAGES, InfoStatus(FileFor("nopages.pdf"), nullptr, nullptr, nullptr, &record));
  V_PdfEngineFreeDocument(record);
}

// A file object whose read or seek fails at a chosen point.
struct FailingFile {
  int64_t failReadAt = -1;
  bool failSeek = false;
  int64_t position = 0;
  int statusAtClose = 0;
  PdfEngineFileObject* file = nullptr;
  PdfFileReadFn read = nullptr;
  PdfFileSeekFn seek = nullptr;
  PdfFileCloseFn close = nullptr;
};
// The callbacks receive the handle and user value of the original file object, so the replacements
// find their settings here. One failing file can be in use at a time.
FailingFile* g_failing = nullptr;

int32_t FailingRead(int64_t handle, void* buffer, int32_t count, int64_t user) {
  // Refuses a read that would pass the limit. With 5000, 1000 bytes from 4000 still go through,
  // while 1000 bytes from 4500 fail.
  if (g_failing->failReadAt >= 0 && g_failing->position + count > g_failing->failReadAt) return -1;
  const int32_t got = g_failing->read(handle, buffer, count, user);
  if (got > 0) g_failing->position += got;
  return got;
}

int64_t FailingSeek(int64_t handle, int64_t offset, int32_t origin, int64_t user) {
  // Offset 0 from the current position only asks where the file stands, so that still works; real
  // moves fail.
  if (g_failing->failSeek && !(offset == 0 && origin == 1)) return -1;
  const int64_t at = g_failing->seek(handle, offset, origin, user);
  // Follows the real position, so the limit in FailingRead holds after jumps as well.
  if (at >= 0) g_failing->position = at;
  return at;
}

void FailingClose(int64_t handle, int64_t user) {
  // The status is copied during the close because the engine frees the file object before the test
  // gets control back.
  g_failing->statusAtClose = g_failing->file->status;
  g_failing->close(handle, user);
}

PdfEngineFileObject* MakeFailing(FailingFile* f, const char* name) {
  f->file = FileFor(name);
  // The originals must be saved before the next three assignments replace them, or the
  // replacements would call themselves.
  f->read = f->file->read;
  f->seek = f->file->seek;
  f->close = f->file->close;
  f->file->read = FailingRead;
  f->file->seek = FailingSeek;
  f->file->close = FailingClose;
  g_failing = f;
  return f->file;
}

TEST_F(EngineOpen, FailingReadAndSeekLeaveTheirStatus) {
  const int64_t freed = V_PdfFileFreedCount();
  FailingFile reads;
  reads.failReadAt = 5000;
  // The returned status need only be negative; the exact cause is checked on the file object,
  // where the I/O layer left it.
  EXPECT_LT(InfoStatus(MakeFailing(&reads, "report.pdf"), nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(VK_ERR_FILE_READ, reads.statusAtClose);
  FailingFile seeks;
  seeks.failSeek = true;
  EXPECT_LT(InfoStatus(MakeFailing(&seeks, "report.pdf"), nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(VK_ERR_FILE_SEEK, seeks.statusAtClose);
  EXPECT_EQ(freed + 2, V_PdfFileFreedCount());
  // The pointer still refers to a local of this test, so it is cleared before that goes away.
  g_failing = nullptr;
}

TEST_F(EngineOpen, HostileStructuresAnswerCleanly) {
  const int64_t freed = V_PdfFileFreedCount();
  // Repaired by the library: one page.
  int32_t bpp = 0, pages = 0;
  EXPECT_EQ(1, V_PdfEngineGetInfo(FileFor("brokenxref.pdf"), 1, &bpp, &pages, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(1, pages);
  // A page tree that contains itself: a status, not a hang.
  const int loop = V_PdfEngineGetInfo(FileFor("kidsloop.pdf"), 2, &bpp, &pages, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  // Both outcomes are allowed, as the library may cut the loop and carry on or report an error.
  // What matters is that the call returns and frees its file.
  EXPECT_TRUE(loop == 1 || loop < 0) << loop;
  EXPECT_EQ(freed + 2, V_PdfFileFreedCount());
}

}  // namespace
