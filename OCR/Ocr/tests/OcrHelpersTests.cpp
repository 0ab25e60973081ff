#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "EnumText.h"
#include "OcrEngine.h"
#include "OcrTestLangData.h"
#include "StringHelper.h"
#include "XmlHelper.h"
#include "vkocr.h"
#include "vkstatus.h"

namespace {

TEST(StringHelper, TrimAndDuplicate) {
  char text[] = "  a b  ";
  EXPECT_STREQ(StringHelper_Trim(text, true, true), "a b");
  char blanks[] = "   ";
  EXPECT_STREQ(StringHelper_Trim(blanks, true, true), "");
  EXPECT_EQ(StringHelper_Trim(nullptr, true, true), nullptr);
  char* copy = reinterpret_cast<char*>(1);
  EXPECT_EQ(StringHelper_Duplicate(nullptr, &copy), 1);
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(StringHelper_Duplicate("abc", &copy), 1);
  EXPECT_STREQ(copy, "abc");
  V_OcrMemory_Free(copy);
}

TEST(StringTokenizer, SkipsEmptyTokensAndCopiesLongTexts) {
  vkocr::Internal::StringTokenizer tokenizer;
  int32_t status = 0;
  EXPECT_STREQ(tokenizer.Tokenize(",,a,,b,", ",", &status), "a");
  EXPECT_EQ(status, 1);
  EXPECT_STREQ(tokenizer.Next(","), "b");
  EXPECT_EQ(tokenizer.Next(","), nullptr);
  std::string long_text(5000, 'x');
  long_text[2500] = ',';
  EXPECT_EQ(strlen(tokenizer.Tokenize(long_text.c_str(), ",", &status)), 2500u);
  EXPECT_EQ(strlen(tokenizer.Next(",")), 2499u);
  EXPECT_EQ(tokenizer.Tokenize(nullptr, ",", &status), nullptr);
}

TEST(XmlHelper, ParseRect) {
  const struct {
    const char* text;
    int32_t status;
    OcrRect rect;
  } cases[] = {
      {"1, 2, 3, 4", 1, {1, 2, 3, 4}},
      {"10,20,30,40 x", 1, {10, 20, 40, 60}},
      {"1,2,3", VK_ERR_FORMAT, {1, 2, 3, 0}},
      {"", VK_ERR_FORMAT, {0, 0, 0, 0}},
      {"a,b,c,d,9", 1, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    int32_t status = 0;
    OcrRect rect = XmlHelper_ParseRect(c.text, &status);
    EXPECT_EQ(status, c.status) << c.text;
    EXPECT_EQ(rect.left, c.rect.left) << c.text;
    EXPECT_EQ(rect.top, c.rect.top) << c.text;
    EXPECT_EQ(rect.right, c.rect.right) << c.text;
    EXPECT_EQ(rect.bottom, c.rect.bottom) << c.text;
  }
}

TEST(XmlHelper, ElementsAndReads) {
  pugi::xml_document document;
  pugi::xml_node root = document.append_child("root");
  EXPECT_EQ(XmlHelper_AddColorElement(root, "c", "v", 153 | (102 << 8) | (51 << 16), true), 1);
  EXPECT_EQ(XmlHelper_AddColorElement(root, "n", "v", 0xFFFFFFFFu, false), 1);
  EXPECT_EQ(XmlHelper_AddRectElement(root, "r", "v", OcrRect{1, -2, 3, 4}), 1);
  EXPECT_EQ(XmlHelper_AddDoubleAttribute(root, "d", 0.25), 1);
  EXPECT_EQ(XmlHelper_AddTextElement(root, "t", "v", nullptr), 1);
  EXPECT_STREQ(root.child("c").attribute("v").value(), "#FF996633");
  EXPECT_STREQ(root.child("n").attribute("v").value(), "4294967295");
  EXPECT_STREQ(root.child("r").attribute("v").value(), "1,-2,3,4");
  EXPECT_STREQ(root.attribute("d").value(), "0.250000");
  EXPECT_STREQ(root.child("t").attribute("v").value(), "");

  char pattern[] = "/tmp/ocr_xml_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string empty = std::string(pattern) + "/empty";
  std::ofstream(empty).close();
  vkocr::Internal::MyXmlReaderWriter reader;
  EXPECT_EQ(reader.OpenForRead(empty.c_str()), VK_ERR_FILE_READ);
  EXPECT_EQ(reader.Buffer(), nullptr);
  EXPECT_EQ(reader.OpenForRead((std::string(pattern) + "/missing").c_str()), VK_ERR_FILE_READ);
  std::string saved = std::string(pattern) + "/saved.xml";
  EXPECT_EQ(XmlHelper_SaveDocument(document, saved.c_str(), nullptr), 1);
  EXPECT_EQ(reader.OpenForRead(saved.c_str()), 1);
  EXPECT_GT(reader.Size(), 10);
  reader.Close();
  EXPECT_EQ(reader.Buffer(), nullptr);
  EXPECT_EQ(reader.Close(), 0);  // nothing open any more
  remove(saved.c_str());
  remove(empty.c_str());
  rmdir(pattern);
}

TEST(EnumText, BothDirections) {
  const char* members = "None,Bold,Italic,Underline";
  char* text = nullptr;
  EXPECT_EQ(EnumValueToText(5, &text, 1, members), 1);
  EXPECT_STREQ(text, "Bold,Underline");
  V_OcrMemory_Free(text);
  EXPECT_EQ(EnumValueToText(0, &text, 1, members), 1);
  EXPECT_STREQ(text, "None");
  V_OcrMemory_Free(text);
  EXPECT_EQ(EnumValueToText(9, &text, 0, members), 1);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(EnumValueToText(1, &text, 0, ""), VK_ERR_OCR_SETTING_VALUE);
  char buffer[8];
  EXPECT_EQ(EnumValueToTextBuffer(7, buffer, sizeof(buffer), 1, members), 1);
  EXPECT_STREQ(buffer, "Bold,It");  // cut to the caller's size
  int32_t value = -1;
  EXPECT_EQ(EnumValueFromText(&value, "italic, none ,bogus", 1, members), 1);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(EnumValueFromText(&value, "", 1, ""), 1);
  EXPECT_EQ(value, 0);
  value = 42;
  EXPECT_EQ(EnumValueFromText(&value, "Bold,Italic", 0, members), VK_ERR_OCR_SETTING_VALUE);
  EXPECT_EQ(EnumValueFromText(&value, nullptr, 1, members), VK_ERR_OCR_SETTING_VALUE);
  EXPECT_EQ(value, 42);
  EXPECT_EQ(EnumValueFromText(&value, " UNDERLINE ", 0, members), 1);
  EXPECT_EQ(value, 3);
}

TEST(OcrEngine, EngineFileNamesAndDirectories) {
  char out[64];
  EXPECT_EQ(OcrEngine_GetEngineFile("/opt/ocr", 1, "VORK.%s.bin", "en", out, sizeof(out)), 1);
  EXPECT_STREQ(out, "/opt/ocr/VORK.en.bin");
  EXPECT_EQ(OcrEngine_GetEngineFile("/", 1, "VORK.%s.bin", "en", out, sizeof(out)), 1);
  EXPECT_STREQ(out, "/VORK.en.bin");
  EXPECT_EQ(OcrEngine_GetEngineFile(nullptr, 0, "VORK.%s.bin", "en", out, sizeof(out)), 1);
  EXPECT_STREQ(out, "VORK.en.bin");
  // The output size is the caller's: a short buffer is refused, never overrun.
  char small[8];
  EXPECT_EQ(OcrEngine_GetEngineFile("/opt/ocr", 1, "VORK.%s.bin", "en", small, sizeof(small)),
            VK_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(strlen(small), 7u);
  EXPECT_EQ(OcrEngine_GetEngineFile(nullptr, 1, "VORK.%s.bin", "en", out, sizeof(out)), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(OcrEngine_GetEngineFile("/d", 1, "%s%n", "en", out, sizeof(out)), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(OcrEngine_GetEngineFile("/d", 1, "%d", "en", out, sizeof(out)), VK_ERR_INVALID_PARAMETER);

  const char* list = "/a:/bb/c::/d";
  int32_t position = 0;
  char folder[4];
  std::string seen;
  while ((position = V_OcrEngine_IterateDirectories(list, position, folder, sizeof(folder))) > 0)
    seen += std::string(folder) + "|";
  EXPECT_EQ(seen, "/a|/bb||/d|");
  EXPECT_EQ(V_OcrEngine_IterateDirectories(nullptr, 0, folder, sizeof(folder)), -1);
}

TEST(OcrEngine, LanguagesDirectoriesAndCallback) {
  VKOCRENGINE engine = nullptr;
  ASSERT_EQ(V_OcrEngineManager_CreateEngine(0, &engine), 1);
  // Every language's data is offered; only English is ever opened.
  auto callback = [](VKOCRENGINE, OcrRuntimeFileRecord* record, void*) -> int32_t {
    int32_t result = 1;
    OcrTestServeEnglishData(record, &result);
    return result;
  };
  EXPECT_EQ(V_OcrEngine_SetRuntimeFileCallbackA(engine, callback, nullptr), 1);
  ASSERT_EQ(V_OcrEngine_StartupA(engine, "", "/x:/y"), 1);
  EXPECT_EQ(V_OcrEngine_SetRuntimeFileCallbackA(engine, nullptr, nullptr), VK_ERR_INVALID_PARAMETER);
  char buffer[512];
  EXPECT_EQ(V_OcrEngine_GetEngineDirectoryA(engine, buffer, sizeof(buffer), 0), 1);
  EXPECT_STREQ(buffer, "/x:/y");
  EXPECT_EQ(V_OcrEngine_GetWorkDirectoryA(engine, buffer, sizeof(buffer), 0), 1);
  EXPECT_GT(strlen(buffer), 0u);
  EXPECT_EQ(V_OcrEngine_GetEngineDirectoryA(engine, buffer, 3, 0), VK_ERR_BUFFER_TOO_SMALL);

  int32_t value = -1;
  EXPECT_EQ(V_OcrLanguageManager_GetLanguageValueA("ZH-hans", &value), 1);
  EXPECT_EQ(value, 31);
  EXPECT_EQ(V_OcrLanguageManager_GetLanguageValueA("klingon", &value), 1);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(V_OcrLanguageManager_GetLanguageNameA(47, buffer, sizeof(buffer), 0), 1);
  EXPECT_STREQ(buffer, "te");
  EXPECT_EQ(V_OcrLanguageManager_GetLanguageNameA(48, buffer, sizeof(buffer), 0), VK_ERR_INVALID_PARAMETER);

  VKOCRLANGUAGEMANAGER languages = nullptr;
  ASSERT_EQ(V_OcrEngine_GetLanguageManager(engine, &languages), 1);
  const int32_t bad[] = {1, 48};
  EXPECT_EQ(V_OcrLanguageManager_EnableLanguages(languages, bad, 2), VK_ERR_INVALID_PARAMETER);
  // Start-up enables the default language, English.
  int32_t* enabled = nullptr;
  uint32_t count = 7;
  EXPECT_EQ(V_OcrLanguageManager_GetEnabledLanguages(languages, &enabled, &count), 1);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(enabled[0], 1);
  V_OcrMemory_Free(enabled);
  EXPECT_EQ(V_OcrEngine_Shutdown(engine), 1);
  EXPECT_EQ(V_OcrEngine_Shutdown(engine), VK_ERR_OCR_NOT_STARTED);
  EXPECT_EQ(V_OcrEngine_Destroy(engine), 1);
  EXPECT_EQ(V_OcrEngine_Destroy(nullptr), VK_ERR_INVALID_PARAMETER);
}

}  // namespace

// A name buffer the caller reuses never keeps an earlier name for a value
// without one.
TEST(EnumText, ValuesWithoutANameLeaveTheBufferEmpty) {
  char buffer[32];
  ASSERT_EQ(EnumValueToTextBuffer(1, buffer, sizeof(buffer), 0, "Text,Table,Graphic"), 1);
  EXPECT_STREQ(buffer, "Table");
  EXPECT_EQ(EnumValueToTextBuffer(12, buffer, sizeof(buffer), 0, "Text,Table,Graphic"), 1);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(EnumValueToTextBuffer(-1, buffer, sizeof(buffer), 0, "Text,Table,Graphic"), 1);
  EXPECT_STREQ(buffer, "");
}

// One-character folders are folders like any other, never a stale buffer.
TEST(OcrEngine, OneCharacterFoldersAreCopied) {
  const char* list = "a:/bb:c";
  int32_t position = 0;
  char folder[8];
  std::string seen;
  while ((position = V_OcrEngine_IterateDirectories(list, position, folder, sizeof(folder))) > 0)
    seen += std::string(folder) + "|";
  EXPECT_EQ(seen, "a|/bb|c|");
}
