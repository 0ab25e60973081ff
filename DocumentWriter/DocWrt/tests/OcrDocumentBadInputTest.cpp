// Truncated, malformed and hostile intermediate documents.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "DocWrtTestSupport.h"
#include "vkkrn.h"

namespace {

// Each test starts from the bytes of a well-formed two-entry document, spoils a copy of them and
// checks which call refuses the result. SetUp closes the document it wrote, so a test begins with
// a live object that has no file open.
class OcrDocumentBadInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(VK_SUCCESS, V_DocWriter_CreateLDObject(&doc_));
    path_ = TempPath("bad.ld");
    // A reference file: one OCR page and one empty page.
    ASSERT_EQ(VK_SUCCESS, doc_->Open(path_.c_str(), 0, 0));
    TestPage page(2, 1, 4, 2);
    ASSERT_EQ(VK_SUCCESS, doc_->WritePage(page.Record()));
    LdEntryInfo entry = {28, 0, LD_ENTRY_EMPTYPAGE, 1, 1, 96, 96};
    ASSERT_EQ(VK_SUCCESS, doc_->WriteEntry2(&entry));
    doc_->Close();
    good_ = ReadBytes(path_);
  }
  void TearDown() override {
    V_DocWriter_DestroyLDObject(doc_);
    std::remove(path_.c_str());
  }
  // Replaces the file at path_ and opens it for reading. Tests call this while an earlier document
  // is still open, so they rely on Open accepting an object already in use.
  int OpenBytes(const std::vector<uint8_t>& bytes) {
    WriteBytes(path_, bytes);
    return doc_->Open(path_.c_str(), 1, 0);
  }
  // Overwrites four bytes in the machine's byte order; memcpy allows an unaligned offset. The
  // vector isn't grown, so at + 4 must lie within it.
  void Put32(std::vector<uint8_t>* bytes, size_t at, uint32_t value) { std::memcpy(bytes->data() + at, &value, 4); }

  DocumentWriterLD* doc_ = nullptr;
  std::string path_;
  // Kept unchanged: tests spoil copies, so one damaged field can't mask the next.
  std::vector<uint8_t> good_;
};

TEST_F(OcrDocumentBadInputTest, SignatureDecidesOnFifteenBytes) {
  std::vector<uint8_t> bytes = good_;
  // Byte 15 is the zero after the fifteen signature characters, so changing it is tolerated, while
  // byte 3 is inside the signature.
  bytes[15] = 'X';
  EXPECT_EQ(VK_SUCCESS, OpenBytes(bytes));
  bytes[3] = 'X';
  EXPECT_EQ(VK_ERR_FORMAT, OpenBytes(bytes));
  EXPECT_EQ(0, doc_->IsOpen());
  // Twenty bytes end inside the 28-byte header, which counts as a read error and not a wrong
  // format.
  EXPECT_EQ(VK_ERR_FILE_READ, OpenBytes(std::vector<uint8_t>(good_.begin(), good_.begin() + 20)));
  EXPECT_EQ(0, doc_->IsOpen());
}

TEST_F(OcrDocumentBadInputTest, EveryTruncationIsRefusedCleanly) {
  // Starts at the bare header, which still promises two entries. A step of 7 shares no factor with
  // 4, so the cuts fall at every alignment of a 32-bit field.
  for (size_t length = 28; length < good_.size(); length += 7) {
    std::vector<uint8_t> cut(good_.begin(), good_.begin() + length);
    int status = OpenBytes(cut);
    EXPECT_NE(VK_SUCCESS, status) << length;
    EXPECT_EQ(0, doc_->IsOpen()) << length;
  }
}

TEST_F(OcrDocumentBadInputTest, HostileCountsAndKindsAreRefused) {
  std::vector<uint8_t> bytes = good_;
  Put32(&bytes, 28 + 8, 9);  // unknown kind
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, OpenBytes(bytes));

  bytes = good_;
  Put32(&bytes, 28 + 48, 0xFFFFFFF0u);  // zone block longer than the file
  EXPECT_NE(VK_SUCCESS, OpenBytes(bytes));

  // The zone count claims more zones than the block holds: the read fails, nothing leaks.
  bytes = good_;
  // The zone block follows the 92-byte page record and begins with its zone count. Open still
  // succeeds, so the count is checked only when the page is read.
  Put32(&bytes, 28 + 92, 50000);
  ASSERT_EQ(VK_SUCCESS, OpenBytes(bytes));
  LdPageRecord page;
  EXPECT_EQ(VK_ERR_FILE_READ, doc_->ReadPage(1, &page, 0));
  EXPECT_EQ(nullptr, +(page.pZones));

  // A cell count beyond the block.
  bytes = good_;
  // Past the zone count and the first zone's 400 bytes, at offset 28 + 92 + 4 + 400 = 524.
  Put32(&bytes, 28 + 92 + 4 + 400, 1000000);
  ASSERT_EQ(VK_SUCCESS, OpenBytes(bytes));
  EXPECT_EQ(VK_ERR_FILE_READ, doc_->ReadPage(1, &page, 0));

  // The header claims more entries than the file holds.
  bytes = good_;
  Put32(&bytes, 20, 3);
  EXPECT_EQ(VK_ERR_FILE_READ, OpenBytes(bytes));
}

TEST_F(OcrDocumentBadInputTest, CoordinatesBeyondAnyRealPageAreRefused) {
  // The limit is inclusive: 16777216 is accepted, while one step past it in either direction is a
  // format error.
  const int32_t limit = 1 << 24;
  struct Case {
    const char* what;
    void (*spoil)(TestPage*, int32_t);
    int32_t value;
    int expected;
  } cases[] = {
      {"zone at the limit", [](TestPage* p, int32_t v) { p->zones[0].Zone.Bounds.right = v; }, limit, VK_SUCCESS},
      {"zone beyond", [](TestPage* p, int32_t v) { p->zones[1].Zone.Bounds.left = v; }, -limit - 1, VK_ERR_FORMAT},
      {"cell beyond", [](TestPage* p, int32_t v) { p->cells[0][0].Bounds.bottom = v; }, INT32_MAX, VK_ERR_FORMAT},
      {"character beyond", [](TestPage* p, int32_t v) { p->chars[1][3].Bounds.top = v; }, INT32_MIN, VK_ERR_FORMAT},
      {"base beyond", [](TestPage* p, int32_t v) { p->chars[0][0].Base = v; }, limit + 1, VK_ERR_FORMAT},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(VK_SUCCESS, doc_->Open(path_.c_str(), 0, 0));
    TestPage page(2, 1, 4, 2);
    c.spoil(&page, c.value);
    // Writing doesn't check coordinates, so the spoiled page reaches the file and the refusal must
    // come from ReadPage.
    ASSERT_EQ(VK_SUCCESS, doc_->WritePage(page.Record())) << c.what;
    doc_->Close();
    ASSERT_EQ(VK_SUCCESS, doc_->Open(path_.c_str(), 1, 0));
    LdPageRecord read;
    EXPECT_EQ(c.expected, doc_->ReadPage(1, &read, 0)) << c.what;
    if (c.expected == VK_SUCCESS) {
      doc_->FreePage(&read);
    } else {
      // A failed read must leave no zones behind, since the caller doesn't call FreePage after it.
      // The unary plus passes the pointer's value, so the macro needn't bind a reference to the
      // field.
      EXPECT_EQ(nullptr, +(read.pZones)) << c.what;
    }
    doc_->Close();
  }
}

TEST_F(OcrDocumentBadInputTest, ReadsWithoutFileOrIndexFail) {
  LdEntryInfo info;
  LdPageRecord page;
  LdFileHeader header;
  EXPECT_EQ(VK_ERR_FILE_OPEN, doc_->GetEntryInfo(1, &info));
  EXPECT_EQ(VK_ERR_FILE_OPEN, doc_->ReadPage(1, &page, 0));
  EXPECT_EQ(VK_ERR_NO_OUTPUT, doc_->GetHeader(&header));
  LdEntryInfo empty = {28, 0, LD_ENTRY_EMPTYPAGE, 1, 1, 96, 96};
  EXPECT_EQ(VK_ERR_FILE_NOT_OPENED, doc_->WriteEntry2(&empty));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, doc_->Open(nullptr, 1, 0));
  EXPECT_EQ(VK_ERR_FILE_OPEN, doc_->Open("/nonexistent/dir/x.ld", 1, 0));
  EXPECT_EQ(VK_ERR_FILE_CREATE, doc_->Open("/nonexistent/dir/x.ld", 0, 0));
  std::string longPath(300, 'a');
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, doc_->Open(longPath.c_str(), 0, 0));
  ASSERT_EQ(VK_SUCCESS, OpenBytes(good_));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, doc_->ReadPage(2, &page, 0));  // an empty page
  // Indexes are one-based, so a negative one is rejected just like an entry of the wrong kind.
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, doc_->ReadPage(-2, &page, 0));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_DocWriter_CreateLDObject(nullptr));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_DocWriter_DestroyLDObject(nullptr));
}

}  // namespace
