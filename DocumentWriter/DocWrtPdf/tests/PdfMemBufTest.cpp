/*
 * Tests the growing byte buffer behind the PDF writer: how it grows, resets, takes text and saves
 * itself to a file. The data stays zero-terminated, with the zero not counted in the length.
 */
#include <gtest/gtest.h>

#include <string>

#include "DocWrtPdf/PdfMemBuf.h"
#include "PdfTestSupport.h"
#include "vkstatus.h"

TEST(PdfMemBuf, GrowsOnlyPastItsFirstBlock) {
  pdfwrtMemBuf* s = pdfwrt_memBufCreate();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->capacity, 262144u);
  // These bytes and the closing zero fill the first block of 262144 exactly, so one more byte
  // doubles it.
  std::string bytes(262143, 'x');
  EXPECT_EQ(pdfwrt_memBufAppend(s, bytes.data(), bytes.size()), 0);
  EXPECT_EQ(s->capacity, 262144u);
  EXPECT_EQ(s->data[s->length], '\0');
  EXPECT_EQ(pdfwrt_memBufAppend(s, "y", 1), 0);
  EXPECT_EQ(s->capacity, 524288u);
  EXPECT_EQ(s->length, 262144);
  EXPECT_EQ(s->data[262143], 'y');
  EXPECT_EQ(s->data[262144], '\0');
  // A reset empties the text but keeps the larger block for reuse.
  pdfwrt_memBufReset(s);
  EXPECT_EQ(s->length, 0);
  EXPECT_STREQ(s->data, "");
  EXPECT_EQ(s->capacity, 524288u);
  pdfwrt_memBufDestroy(s);
}

TEST(PdfMemBuf, AppendHelpersAndBadArguments) {
  EXPECT_EQ(pdfwrt_memBufAppend(nullptr, "a", 1), VK_ERR_INVALID_PARAMETER);
  pdfwrtMemBuf* s = pdfwrt_memBufCreate();
  // The string and byte helpers return the number of bytes added, unlike pdfwrt_memBufAppend,
  // which returns 0 on success.
  EXPECT_EQ(pdfwrt_memBufAppendString("abc", s), 3);
  EXPECT_EQ(pdfwrt_memBufAppendByte('d', s), 1);
  EXPECT_STREQ(s->data, "abcd");
  pdfwrt_memBufDestroy(s);
  // Destroying null is allowed.
  pdfwrt_memBufDestroy(nullptr);
}

TEST(PdfMemBuf, SavesItsBytesAndEmptyFiles) {
  pdfwrtMemBuf* s = pdfwrt_memBufCreate();
  const std::string empty = TempPath("empty.bin");
  EXPECT_EQ(pdfwrt_memBufSave(s, empty.c_str()), 1);
  EXPECT_TRUE(FileExists(empty));
  EXPECT_EQ(ReadFileBytes(empty), "");
  pdfwrt_memBufAppendString("hello", s);
  EXPECT_EQ(pdfwrt_memBufSave(s, empty.c_str()), 1);
  EXPECT_EQ(ReadFileBytes(empty), "hello");
  // The shorter text is saved over "hello" to show that no old bytes remain.
  pdfwrt_memBufReset(s);
  pdfwrt_memBufAppendString("hi", s);
  EXPECT_EQ(pdfwrt_memBufSave(s, empty.c_str()), 1);
  EXPECT_EQ(ReadFileBytes(empty), "hi") << "an existing longer file is cut";
  EXPECT_EQ(pdfwrt_memBufSave(s, "/nonexistent-dir/x.pdf"), VK_ERR_FILE_CREATE);
  pdfwrt_memBufDestroy(s);
}
