// Wide text to UTF-8 and back, and the element operations that store it.
#include <cwchar>

#include "DocCoreTestSupport.h"
#include "VKDocCoreElement.h"
#include "WideUTF8.h"

namespace {

class WideText : public DocCoreTest {};

TEST_F(WideText, ConvertersFollowTheirCountRules) {
  {
    WIDE_2_UTF8 none(nullptr, -1);
    EXPECT_EQ(none.text, nullptr);
    EXPECT_EQ(none.length, 0);
    WIDE_2_UTF8 empty(L"abc", 0);
    ASSERT_NE(empty.text, nullptr);
    EXPECT_STREQ(empty.text, "");
    WIDE_2_UTF8 whole(L"Gr\u00FC\u00DFe \U0001F600", -1);
    ASSERT_NE(whole.text, nullptr);
    EXPECT_EQ(std::string(whole.text, whole.length), "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80");
    WIDE_2_UTF8 part(L"abcdef", 3);
    EXPECT_EQ(std::string(part.text, part.length), "abc");
  }
  {
    UTF8_2_WIDE back("Gr\xC3\xBC\xC3\x9F" "e", -1);
    ASSERT_NE(back.text, nullptr);
    EXPECT_EQ(std::wstring(back.text), L"Gr\u00FC\u00DFe");
    UTF8_2_WIDE empty("x", 0);
    ASSERT_NE(empty.text, nullptr);
    EXPECT_EQ(empty.text[0], L'\0');
    UTF8_2_WIDE none(nullptr, 4);
    EXPECT_EQ(none.text, nullptr);
  }
}

TEST_F(WideText, ElementsStoreWideTextAsUtf8) {
  ElementPtr element = CVKDocCoreElement::NewElement(nullptr);
  ASSERT_TRUE(element);
  EXPECT_EQ(element->SetWideSTRING("name", L"caf\u00E9"), 1);
  std::string text;
  EXPECT_EQ(element->GetSTRING("name", &text), 1);
  EXPECT_EQ(text, "caf\xC3\xA9");
  EXPECT_EQ(element->SetWideText(L"Hello world", 5), 1);
  EXPECT_EQ(element->GetSTRING("#24", &text), 1);
  EXPECT_EQ(text, "Hello");
  EXPECT_EQ(element->SetWideText(nullptr, 3), 1);
  const std::string* stored = reinterpret_cast<const std::string*>(1);
  EXPECT_EQ(element->GetSTRING("#24", &stored), 1);
  EXPECT_EQ(stored, nullptr) << "no text: a STRING without text";
}

}  // namespace
