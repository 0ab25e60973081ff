/*
 * Checks that StringTokenizer cuts a text into its non-empty parts, and where it keeps the text
 * meanwhile. Start takes the text and returns the first token; Next returns the following ones
 * until null. One tokenizer object is restarted several times within a test, so a new Start must
 * drop what the one before left.
 */
#include "StringTokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vkstatus.h"

using vkspellchecker::Internal::StringTokenizer;

namespace {

std::vector<std::wstring> Tokens(StringTokenizer& t, const wchar_t* text, const wchar_t* delimiters) {
  std::vector<std::wstring> out;
  int status = 0;
  // Tokens are copied into out before Next runs, so the result does not depend on the tokenizer's
  // storage.
  for (wchar_t* p = t.Start(text, delimiters, &status); p; p = t.Next(delimiters)) out.push_back(p);
  EXPECT_EQ(VK_SUCCESS, status);
  return out;
}

}  // namespace

TEST(StringTokenizer, SplitsWithoutEmptyTokens) {
  StringTokenizer t;
  std::vector<std::wstring> expected = {L"SFX", L"A", L"Y", L"1"};
  EXPECT_EQ(expected, Tokens(t, L"SFX A Y 1", L" "));
  EXPECT_EQ(expected, Tokens(t, L"SFX  A   Y 1", L" "));
  EXPECT_EQ((std::vector<std::wstring>{L"1", L"22", L"3"}), Tokens(t, L"1,22,,3", L","));
  // Tabs are not separators here.
  EXPECT_EQ((std::vector<std::wstring>{L"a\tb", L"c"}), Tokens(t, L"a\tb c", L" "));
}

TEST(StringTokenizer, LongLinesUseAHeapCopy) {
  StringTokenizer t;
  std::wstring inlineLine(1023, L'x');
  std::wstring heapLine(1024, L'y');
  int status = 0;
  EXPECT_EQ(inlineLine, std::wstring(t.Start(inlineLine.c_str(), L" ", &status)));
  EXPECT_FALSE(t.UsesHeapCopy());
  EXPECT_EQ(heapLine, std::wstring(t.Start(heapLine.c_str(), L" ", &status)));
  EXPECT_TRUE(t.UsesHeapCopy());
  // A second start releases the heap copy (the leak check of the sanitiser
  // build would catch a lost one).
  EXPECT_EQ(std::wstring(L"a"), std::wstring(t.Start(L"a b", L" ", &status)));
  EXPECT_FALSE(t.UsesHeapCopy());
  // A null text yields no token, yet it counts as success.
  EXPECT_EQ(nullptr, t.Start(nullptr, L" ", &status));
  EXPECT_EQ(VK_SUCCESS, status);
  EXPECT_EQ(nullptr, t.Next(L" "));
}
