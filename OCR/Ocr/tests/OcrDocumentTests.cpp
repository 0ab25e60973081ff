// Documents and the document manager: page lists, document files, font
// names and the stored writer options.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "OcrPage.h"
#include "OcrTestPage.h"
#include "vkdocwrt.h"
#include "vkocr.h"
#include "vkstatus.h"

// Drives the document manager and its documents through the exported C calls, with a running
// engine and a private folder behind each test. A document made with flag 1 keeps page handles and
// owns them; one made with flag 0, or reopened with flag 4, writes a page into its file when it is
// added and leaves the handle with the caller. Clean-up in the tests follows from that difference.
// Results are checked by return code, by the files left on disk and, for stored characters, by
// ReadLdCharacters, which returns the character count and fills in font sizes and bases.
uint32_t ReadLdCharacters(const char* path, uint32_t page, std::vector<float>* sizes, std::vector<int32_t>* bases);

namespace {

// A started engine whose work directory is a fresh folder of its own.
class DocumentTest : public OcrWorkFolderTest {
 protected:
  DocumentTest() : OcrWorkFolderTest("ocrdoc") {}
  // The bitmap is handed over with sharing 1, so the page frees its pixels and the local handle is
  // simply dropped. The check is an EXPECT because a fatal assertion cannot be used in a function
  // that returns a value; on failure the caller gets null.
  VKOCRPAGE NewPage(int32_t width = 400, int32_t height = 300) {
    BITMAPHANDLE bitmap = MakeWhiteBitmap(width, height);
    VKOCRPAGE page = nullptr;
    EXPECT_EQ(V_OcrPage_FromBitmap(engine_, &page, &bitmap, 1, nullptr, nullptr), 1);
    return page;
  }
};

TEST_F(DocumentTest, InMemoryPagesAreListedMovedAndOwned) {
  VKOCRDOCUMENT document = nullptr;
  ASSERT_EQ(V_OcrDocumentManager_CreateDocumentA(manager_, &document, 1, nullptr), 1);
  int32_t inMemory = 0;
  EXPECT_EQ(V_OcrDocument_IsInMemory(document, &inMemory), 1);
  EXPECT_EQ(inMemory, 1);
  // The list grows as [a], then [a, b], then [c, a, b], because inserting at 0 pushes the others
  // back.
  VKOCRPAGE a = NewPage(), b = NewPage(), c = NewPage();
  EXPECT_EQ(V_OcrDocument_AddPage(document, a), 1);
  EXPECT_EQ(V_OcrDocument_InsertPage(document, 1, b), 1);  // index == count appends
  EXPECT_EQ(V_OcrDocument_InsertPage(document, 0, c), 1);
  uint32_t count = 0;
  EXPECT_EQ(V_OcrDocument_GetPageCount(document, &count), 1);
  EXPECT_EQ(count, 3u);
  VKOCRPAGE at = nullptr;
  // With three pages the last valid index is 2. The refused call must leave the output null, not
  // pointing at some page.
  EXPECT_EQ(V_OcrDocument_GetPageAt(document, 3, &at), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(at, nullptr);
  // Starts at a value no lookup returns, so the 0 expected below can only have been written by the
  // call.
  int32_t index = -5;
  EXPECT_EQ(V_OcrDocument_IndexOfPage(document, c, &index), 1);
  EXPECT_EQ(index, 0);
  // Moving a page to the place it already has succeeds and changes nothing. The next move gives
  // the final index after the move: [c, a, b] becomes [a, b, c].
  EXPECT_EQ(V_OcrDocument_MovePage(document, c, 0), 1);
  EXPECT_EQ(V_OcrDocument_MovePage(document, c, 2), 1);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(V_OcrDocument_GetPageAt(document, i, &at), 1);
    EXPECT_EQ(at, (i == 0 ? a : i == 1 ? b : c));
  }
  // Moving is stricter than inserting: an index equal to the count is refused, since the page is
  // already one of the three.
  EXPECT_EQ(V_OcrDocument_MovePage(document, c, 3), VK_ERR_INVALID_PARAMETER);

  // A page belongs to one document at a time and is not destroyed behind its back.
  VKOCRDOCUMENT other = nullptr;
  ASSERT_EQ(V_OcrDocumentManager_CreateDocumentA(manager_, &other, 1, nullptr), 1);
  // Page a is still listed in the first document, so adding it here, removing it through the wrong
  // document and destroying it directly must all fail and leave it usable.
  EXPECT_EQ(V_OcrDocument_AddPage(other, a), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_OcrDocument_RemovePage(other, a), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_OcrPage_Destroy(a), VK_ERR_INVALID_PARAMETER);

  EXPECT_EQ(V_OcrDocument_RemovePageAt(document, 1), 1);  // b is destroyed
  EXPECT_EQ(V_OcrDocument_GetPageCount(document, &count), 1);
  EXPECT_EQ(count, 2u);
  // The list is [a, c] at this point. The test never destroys these two itself, as releasing them
  // is the document's part.
  EXPECT_EQ(V_OcrDocument_ClearPages(document), 1);
  EXPECT_EQ(V_OcrDocument_GetPageCount(document, &count), 1);
  EXPECT_EQ(count, 0u);
  V_OcrDocument_AddPage(document, NewPage());  // destroyed with the document
  EXPECT_EQ(V_OcrDocument_Destroy(other), 1);
  EXPECT_EQ(V_OcrDocument_Destroy(document), 1);
}

TEST_F(DocumentTest, FileDocumentsWritePagesAtOnce) {
  // No name: a temporary "ocr" file in the work directory, gone with the document.
  VKOCRDOCUMENT document = nullptr;
  ASSERT_EQ(V_OcrDocumentManager_CreateDocumentA(manager_, &document, 0, nullptr), 1);
  EXPECT_EQ(CountFiles("ocr"), 1);
  VKOCRPAGE page = NewPage();
  // The zone gives the written page some content, so more than an empty page goes through the file
  // writer.
  OcrZoneRecord zone = MakeZone(10, 10, 200, 60);
  ASSERT_EQ(V_OcrPage_AddZoneA(page, &zone), 1);
  EXPECT_EQ(V_OcrDocument_AddPage(document, page), 1);
  // The same handle can go in twice because the file takes the page's data, not the handle; the
  // count becomes 2.
  EXPECT_EQ(V_OcrDocument_InsertPage(document, 0, page), 1);
  uint32_t count = 0;
  EXPECT_EQ(V_OcrDocument_GetPageCount(document, &count), 1);
  EXPECT_EQ(count, 2u);
  VKOCRPAGE at = nullptr;
  // A file document has no page handles to give out, so even a valid index is refused, and the
  // list cannot be cleared either.
  EXPECT_EQ(V_OcrDocument_GetPageAt(document, 0, &at), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_OcrDocument_ClearPages(document), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_OcrPage_Destroy(page), 1);  // still the caller's
  EXPECT_EQ(V_OcrDocument_Destroy(document), 1);
  EXPECT_EQ(CountFiles("ocr"), 0);

  // A named file stays unless it is marked temporary; it opens again with flag 4.
  std::string named = work_ + "/kept.vkd";
  ASSERT_EQ(V_OcrDocumentManager_CreateDocumentA(manager_, &document, 0, named.c_str()), 1);
  page = NewPage();
  EXPECT_EQ(V_OcrDocument_AddPage(document, page), 1);
  V_OcrPage_Destroy(page);
  char name[260];
  EXPECT_EQ(V_OcrDocument_GetFileNameA(document, name, sizeof(name)), 1);
  EXPECT_EQ(named, name);
  EXPECT_EQ(V_OcrDocument_Destroy(document), 1);
  EXPECT_EQ(access(named.c_str(), F_OK), 0);
  // Flag 4 opens the existing file instead of starting a new one, and flag 2 marks it temporary.
  // The one page written earlier is counted, then destroying the document deletes the file.
  ASSERT_EQ(V_OcrDocumentManager_CreateDocumentA(manager_, &document, 4 | 2, named.c_str()), 1);
  EXPECT_EQ(V_OcrDocument_GetPageCount(document, &count), 1);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(V_OcrDocument_Destroy(document), 1);
  EXPECT_NE(access(named.c_str(), F_OK), 0);
}

TEST_F(DocumentTest, DocumentFilesAreAppended) {
  // Returns an open file document holding the given number of pages. Each page handle is destroyed
  // right after it is added, which is allowed because its data is already in the file.
  auto make = [&](const std::string& path, int pages) {
    VKOCRDOCUMENT document = nullptr;
    EXPECT_EQ(V_OcrDocumentManager_CreateDocumentA(manager_, &document, 0, path.c_str()), 1);
    for (int i = 0; i < pages; ++i) {
      VKOCRPAGE page = NewPage();
      EXPECT_EQ(V_OcrDocument_AddPage(document, page), 1);
      V_OcrPage_Destroy(page);
    }
    return document;
  };
  auto count = [](VKOCRDOCUMENT document) {
    uint32_t n = 0;
    EXPECT_EQ(V_OcrDocument_GetPageCount(document, &n), 1);
    return n;
  };
  const std::string a = work_ + "/a.vkd", b = work_ + "/b.vkd";
  VKOCRDOCUMENT first = make(a, 1), second = make(b, 2);
  // The first argument is the source and the second the target: 2 pages plus 1 give 3, while the
  // source keeps its own page.
  EXPECT_EQ(V_OcrDocumentManager_AppendDocuments(first, second), 1);  // the second takes the first's pages
  EXPECT_EQ(count(second), 3u);
  EXPECT_EQ(count(first), 1u);
  VKOCRDOCUMENT memory = nullptr;
  ASSERT_EQ(V_OcrDocumentManager_CreateDocumentA(manager_, &memory, 1, nullptr), 1);
  // An in-memory document has no file to copy pages from, so it cannot be the source.
  EXPECT_EQ(V_OcrDocumentManager_AppendDocuments(memory, second), VK_ERR_INVALID_PARAMETER);
  V_OcrDocument_Destroy(memory);
  // Both documents are closed before their files are used by name, so that nothing still holds
  // them open.
  V_OcrDocument_Destroy(first);
  V_OcrDocument_Destroy(second);
  // By file names: b's file gets a's page once more.
  EXPECT_EQ(V_OcrDocumentManager_AppendDocumentFilesA(a.c_str(), b.c_str()), 1);
  // Opened without flag 2, so the file survives the document. It held 3 pages after the first
  // append and holds 4 now.
  ASSERT_EQ(V_OcrDocumentManager_CreateDocumentA(manager_, &second, 4, b.c_str()), 1);
  EXPECT_EQ(count(second), 4u);
  V_OcrDocument_Destroy(second);
  // Only failure is required here; the test does not fix which error code a missing source gives.
  EXPECT_NE(V_OcrDocumentManager_AppendDocumentFilesA((work_ + "/missing.vkd").c_str(), b.c_str()), 1);
}

// A 100 dpi page from a phone, added to a document file while mobile
// preprocessing is on: lines 10, 12 and 13 pixels high give the zone a line
// height of 11, so every character is 11 x 72 / 100 = 7.92 points, and each
// line's characters share their mean base.
TEST_F(DocumentTest, LowResolutionPagesGetTheirLineHeightAsFontSize) {
  BITMAPHANDLE bitmap = MakeWhiteBitmap(400, 300);
  bitmap.XResolution = bitmap.YResolution = 100;
  VKOCRPAGE page = nullptr;
  ASSERT_EQ(V_OcrPage_FromBitmap(engine_, &page, &bitmap, 1, nullptr, nullptr), 1);
  OcrZoneRecord zone = MakeZone(10, 10, 390, 200);
  ASSERT_EQ(V_OcrPage_AddZoneA(page, &zone), 1);
  OcrCharacterRecord characters[6] = {};
  // Each pair of entries is one text line, at tops 20, 50 and 80. The tallest characters are 10,
  // 12 and 13 high, and the mean bases are (7 + 9) / 2 = 8, (9 + 9) / 2 = 9 and (10 + 12) / 2 =
  // 11.
  const int32_t tops[6] = {20, 20, 50, 50, 80, 80}, heights[6] = {10, 8, 12, 12, 13, 9}, bases[6] = {7, 9, 9, 9, 10, 12};
  for (int i = 0; i < 6; ++i) {
    characters[i].uStructSize = sizeof(OcrCharacterRecord);
    characters[i].Code = 'a' + i;
    characters[i].Bounds = {20 + 20 * i, tops[i], 35 + 20 * i, tops[i] + heights[i]};
    characters[i].Base = bases[i];
    // Far from the expected 7.92, so the check below fails if the given size is written unchanged.
    characters[i].FontSize = 30.0f;
    // Set on the odd entries, the second and last character of each line.
    characters[i].Positions = (i % 2) ? 1 : 0;
  }
  // The records nest: the page record points to one zone's list, which points to the six
  // characters. Each states its own size first.
  OcrZoneCharactersRecord list = {sizeof(list), characters, 6};
  OcrPageCharactersRecord record = {sizeof(record), &list, 1};
  VKOCRSETTINGMANAGER settings = nullptr;
  V_OcrEngine_GetSettingManager(engine_, &settings);
  // Must be set before the characters are stored. With a minimum width of 0 none of the six is
  // dropped for being narrow, and all six are expected back.
  ASSERT_EQ(V_OcrSettingManager_SetIntegerValueA(settings, "Recognition.CharacterFilter.MinimumPixelWidth", 0), 1);
  page->StoreCharacters(&record);
  // Turned on after the characters are stored but before AddPage writes the page, so the setting
  // is in force when the file is made.
  ASSERT_EQ(V_OcrSettingManager_SetBooleanValueA(settings, "Recognition.Preprocess.MobileImagePreprocess", 1), 1);
  const std::string path = work_ + "/phone.vkd";
  VKOCRDOCUMENT document = nullptr;
  ASSERT_EQ(V_OcrDocumentManager_CreateDocumentA(manager_, &document, 0, path.c_str()), 1);
  ASSERT_EQ(V_OcrDocument_AddPage(document, page), 1);
  // Closes the file before it is read back by path.
  V_OcrDocument_Destroy(document);
  std::vector<float> sizes;
  std::vector<int32_t> read;
  ASSERT_EQ(ReadLdCharacters(path.c_str(), 1, &sizes, &read), 6u);
  for (float size : sizes) EXPECT_FLOAT_EQ(size, 7.92f);
  EXPECT_EQ(read, (std::vector<int32_t>{8, 8, 9, 9, 11, 11}));
  V_OcrPage_Destroy(page);
}

TEST_F(DocumentTest, DocumentXmlHoldsEveryPage) {
  VKOCRDOCUMENT document = nullptr;
  ASSERT_EQ(V_OcrDocumentManager_CreateDocumentA(manager_, &document, 1, nullptr), 1);
  const std::string xml = work_ + "/pages.xml";
  // An empty document counts as success, yet no file may appear, which the next line checks.
  EXPECT_EQ(V_OcrDocument_SaveXmlA(document, xml.c_str(), nullptr, 0), 1);  // no pages: nothing written
  EXPECT_NE(access(xml.c_str(), F_OK), 0);
  V_OcrDocument_AddPage(document, NewPage());
  V_OcrDocument_AddPage(document, NewPage());
  ASSERT_EQ(V_OcrDocument_SaveXmlA(document, xml.c_str(), nullptr, 0), 1);
  std::string text = ReadWhole(xml);
  EXPECT_NE(text.find("page_number=\"1\""), std::string::npos) << text;
  EXPECT_NE(text.find("page_number=\"2\""), std::string::npos);
  // The first field is the record's size. A size of 24 is refused before anything is saved.
  OcrXmlWriteOptions options = {24, 0, 0, {}};
  EXPECT_EQ(V_OcrDocument_SaveXmlA(document, xml.c_str(), &options, 0), VK_ERR_RECORD_SIZE);
  V_OcrDocument_Destroy(document);
  ASSERT_EQ(V_OcrDocumentManager_CreateDocumentA(manager_, &document, 0, nullptr), 1);
  VKOCRPAGE page = NewPage();
  V_OcrDocument_AddPage(document, page);
  V_OcrPage_Destroy(page);
  // XML is written from in-memory pages, so a file document is refused even though it holds a
  // page.
  EXPECT_EQ(V_OcrDocument_SaveXmlA(document, xml.c_str(), nullptr, 0), VK_ERR_INVALID_PARAMETER);
  V_OcrDocument_Destroy(document);
}

TEST_F(DocumentTest, FontNamesTakeTheBufferSize) {
  char name[64];
  EXPECT_EQ(V_OcrDocumentManager_GetFontNameA(manager_, 0, 0, name, sizeof(name)), 1);
  EXPECT_STREQ(name, "Times New Roman");
  EXPECT_EQ(V_OcrDocumentManager_GetFontNameA(manager_, 29, 1, name, sizeof(name)), 1);
  EXPECT_STREQ(name, "MS PGothic");
  // Slot 13 is the last valid one; 14 is refused below.
  EXPECT_EQ(V_OcrDocumentManager_GetFontNameA(manager_, 46, 13, name, sizeof(name)), 1);
  EXPECT_STREQ(name, "Droid Sans Thai");
  // Slots outside 0-13 and short buffers are refused, with nothing written past them.
  EXPECT_EQ(V_OcrDocumentManager_GetFontNameA(manager_, 0, 14, name, sizeof(name)), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_OcrDocumentManager_GetFontNameA(manager_, 0, -1, name, sizeof(name)), VK_ERR_INVALID_PARAMETER);
  // Filled with a visible character so that a cleared first byte shows. The name needs 16 bytes
  // with its terminator; six are too few, and the result is an empty string, not a cut-off name.
  char small[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
  EXPECT_EQ(V_OcrDocumentManager_GetFontNameA(manager_, 0, 0, small, sizeof(small)), VK_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(small[0], '\0');
  // Entry 0 can be read but not changed, while entry 1 accepts a new name.
  EXPECT_EQ(V_OcrDocumentManager_SetFontNameA(manager_, 0, 0, "Other"), VK_ERR_OCR_LANGUAGE);
  EXPECT_EQ(V_OcrDocumentManager_SetFontNameA(manager_, 1, 0, "DejaVu Sans"), 1);
  EXPECT_EQ(V_OcrDocumentManager_GetFontNameA(manager_, 1, 0, name, sizeof(name)), 1);
  EXPECT_STREQ(name, "DejaVu Sans");
  // Restarting brings the defaults back.
  V_OcrEngine_Shutdown(engine_);
  EXPECT_EQ(V_OcrDocumentManager_GetFontNameA(manager_, 1, 0, name, sizeof(name)), VK_ERR_OCR_NOT_STARTED);
  // The same manager handle works again after the restart; only the name set above is lost.
  ASSERT_EQ(V_OcrEngine_StartupA(engine_, work_.c_str(), nullptr), 1);
  EXPECT_EQ(V_OcrDocumentManager_GetFontNameA(manager_, 1, 0, name, sizeof(name)), 1);
  EXPECT_STREQ(name, "Times New Roman");
}

TEST_F(DocumentTest, FormatOptionsAreStoredAndHandedOutAsCopies) {
  DOCWRTDOCXOPTIONS docx = {};
  // The caller states the record size before asking for options; the call checks it, as the size
  // of 40 below shows.
  docx.Options.uStructSize = sizeof(docx);
  ASSERT_EQ(V_OcrDocumentManager_GetFormatOptions(manager_, 8, &docx), 1);
  // Both bits of the mask (0x80000000 and 0x20000000) must be set in the start-up options, so
  // comparing with the whole mask matters.
  EXPECT_EQ(docx.uFlags & 0xA0000000u, 0xA0000000u);
  docx.Options.uStructSize = 40;
  EXPECT_EQ(V_OcrDocumentManager_GetFormatOptions(manager_, 8, &docx), VK_ERR_RECORD_SIZE);
  // Format numbers just outside the range on either side are refused even though the record size
  // is wrong too.
  EXPECT_EQ(V_OcrDocumentManager_GetFormatOptions(manager_, 14, &docx), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_OcrDocumentManager_GetFormatOptions(manager_, -1, &docx), VK_ERR_INVALID_PARAMETER);

  // A PDF title set once: every reader gets its own copy, so freeing two of
  // them and the stored one is no double free (ASan checks it).
  DOCWRTPDFOPTIONS pdf = {};
  pdf.Options.uStructSize = sizeof(pdf);
  // The stored options are read first, so that setting them back changes only the title and the
  // flags.
  ASSERT_EQ(V_OcrDocumentManager_GetFormatOptions(manager_, 1, &pdf), 1);
  char title[] = "Scanned letters";
  // Points at a local array, so this record must not go to V_DocWriterFreeOptions, unlike the ones
  // the manager fills below.
  pdf.pwszTitle = title;
  pdf.uFlags = 0;
  ASSERT_EQ(V_OcrDocumentManager_SetFormatOptions(manager_, 1, &pdf), 1);
  DOCWRTPDFOPTIONS first = {}, second = {};
  first.Options.uStructSize = second.Options.uStructSize = sizeof(pdf);
  ASSERT_EQ(V_OcrDocumentManager_GetFormatOptions(manager_, 1, &first), 1);
  ASSERT_EQ(V_OcrDocumentManager_GetFormatOptions(manager_, 1, &second), 1);
  ASSERT_NE(first.pwszTitle, nullptr);
  EXPECT_STREQ(first.pwszTitle, "Scanned letters");
  EXPECT_NE(first.pwszTitle, second.pwszTitle);
  EXPECT_EQ(first.uFlags, 0u);  // the caller's flags, not the start-up ones
  // Frees what the record points to; the record itself is on the stack.
  EXPECT_EQ(V_DocWriterFreeOptions(1, &first.Options), 1);
  EXPECT_EQ(V_DocWriterFreeOptions(1, &second.Options), 1);
  DOCWRTPDFOPTIONS third = {};
  third.Options.uStructSize = sizeof(pdf);
  // Reading once more after two copies were freed shows that the stored title is still intact.
  ASSERT_EQ(V_OcrDocumentManager_GetFormatOptions(manager_, 1, &third), 1);
  EXPECT_STREQ(third.pwszTitle, "Scanned letters");
  V_DocWriterFreeOptions(1, &third.Options);
}

TEST_F(DocumentTest, ManagedObjectsAreReplacedWithoutLeaks) {
  VKOCRDOCUMENT document = nullptr;
  ASSERT_EQ(V_OcrDocumentManager_CreateDocumentA(manager_, &document, 1, nullptr), 1);
  // Only the addresses matter: they serve as two distinct objects to attach.
  int first = 1, second = 2;
  V_OcrDocument_SetManagedObject(document, &first);
  V_OcrDocument_SetManagedObject(document, &second);  // the first handle is freed (leak check)
  EXPECT_EQ(V_OcrDocument_GetManagedObject(document), &second);
  VKOCRPAGE page = NewPage();
  V_OcrPage_SetManagedObject(page, &first);
  V_OcrPage_SetManagedObject(page, &second);
  EXPECT_EQ(V_OcrPage_GetManagedObject(page), &second);
  // Null detaches the object, and the getter then returns null.
  V_OcrPage_SetManagedObject(page, nullptr);
  EXPECT_EQ(V_OcrPage_GetManagedObject(page), nullptr);
  V_OcrPage_SetManagedObject(page, &first);  // freed with the page
  // The document now owns the page, so destroying the document also ends the page while an object
  // is still attached to it.
  EXPECT_EQ(V_OcrDocument_AddPage(document, page), 1);
  EXPECT_EQ(V_OcrDocument_Destroy(document), 1);
  EXPECT_EQ(V_OcrDocument_GetManagedObject(nullptr), nullptr);
}

TEST_F(DocumentTest, NeedsAStartedEngine) {
  VKOCRDOCUMENT document = nullptr;
  ASSERT_EQ(V_OcrDocumentManager_CreateDocumentA(manager_, &document, 1, nullptr), 1);
  V_OcrEngine_Shutdown(engine_);
  // A value other than 0 shows that the failing call resets its output.
  uint32_t count = 7;
  EXPECT_EQ(V_OcrDocument_GetPageCount(document, &count), VK_ERR_OCR_NOT_STARTED);
  EXPECT_EQ(count, 0u);
  VKOCRDOCUMENT another = nullptr;
  EXPECT_EQ(V_OcrDocumentManager_CreateDocumentA(manager_, &another, 1, nullptr), VK_ERR_OCR_NOT_STARTED);
  EXPECT_EQ(another, nullptr);
  EXPECT_EQ(V_OcrDocument_Destroy(document), 1);  // destroying needs no started engine
  // A null manager is reported as a bad parameter, not as a stopped engine.
  EXPECT_EQ(V_OcrDocumentManager_CreateDocumentA(nullptr, &another, 1, nullptr), VK_ERR_INVALID_PARAMETER);
}

}  // namespace
