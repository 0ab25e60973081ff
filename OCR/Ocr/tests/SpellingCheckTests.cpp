// Spelling checks of the post-processing rules: exception words, long
// Danish words, the recognition options and the cache of rejected words.
#include <gtest/gtest.h>

#include <memory>

#include "CharacterPostProcessing.h"
#include "OcrEngine.h"
#include "OcrPage.h"
#include "OcrSettingManager.h"
#include "OcrSpellCheckManager.h"
#include "OcrTestEngine.h"
#include "PostProcessWords.h"
#include "RecognitionData.h"
#include "ZonePostProcessing.h"

using namespace vkocr;
using vkspellchecker::SpellResultRecord;

namespace {

// Every byte is set to 0x5A, so an int32_t field the call under test leaves alone still reads
// 0x5A5A5A5A and can be told from a field written as 0.
std::unique_ptr<SpellResultRecord> Result() {
  std::unique_ptr<SpellResultRecord> r(new SpellResultRecord);
  memset(r.get(), 0x5A, sizeof(*r));
  return r;
}

// An engine with its managers and a page, as a work item sees them.
struct EngineContext {
  // The order of the members matters. The reference is bound from started, and the page, built on
  // that engine, is destroyed before it. RecognitionData gets only a plain pointer; the unique_ptr
  // keeps the ownership.
  OcrTestEngine started;
  OcrEngine& engine = *started.engine;
  std::unique_ptr<OcrPage> page;
  Internal::RecognitionData data;
  EngineContext() {
    page.reset(new OcrPage(&engine));
    data.page = page.get();
  }
};

}  // namespace

TEST(SpellingChecks, ExceptionWordTable) {
  struct Case {
    const wchar_t* word;
    // Expected returns of the full and the short lookup, then the expected IsWordCorrect. A word
    // can be listed and still be correct, like "Kodak", which only the full list has. "intel" and
    // "IPHONE" are in neither list, so a different case is no match for "lntel" or "iPhone".
    int32_t full, shortList, correct;
    const wchar_t* correction;
  } cases[] = {
      {L"lntel", 1, 1, 0, L"Intel"}, {L"iPhone", 1, 1, 1, nullptr}, {L"tobe", 1, 0, 0, L"to be"},
      {L"Anto", 1, 0, 0, L"Auto"},   {L"lnc", 1, 1, 0, L"Inc"},     {L"intel", 0, 0, 0, nullptr},
      {L"Kodak", 1, 0, 1, nullptr},  {L"IPHONE", 0, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    auto full = Result(), brief = Result();
    EXPECT_EQ(SpellExceptionWords_Find(c.word, full.get()), c.full) << c.word;
    EXPECT_EQ(SpellExceptionWords_FindShort(c.word, brief.get()), c.shortList) << c.word;
    // A miss must not write to the record, so the fill pattern is still there and the remaining
    // fields have nothing to compare.
    if (!c.full) {
      EXPECT_EQ(full->IsWordCorrect, 0x5A5A5A5A) << "untouched";
      continue;
    }
    EXPECT_STREQ(full->Word, c.word);
    EXPECT_EQ(full->IsWordCorrect, c.correct);
    EXPECT_EQ(full->IsUserWord, 0);
    if (c.correction) {
      EXPECT_EQ(full->SuggestionCount, 1);
      EXPECT_STREQ(full->Suggestions[0], c.correction);
      EXPECT_EQ(full->SuggestionsEditDistances[0], 1);
      // Both lists know the word, but only the full lookup writes a distance. Code that reads
      // distances after a short lookup would read whatever the record held before.
      if (c.shortList) {
        EXPECT_EQ(brief->SuggestionsEditDistances[0], 0x5A5A5A5A) << "no distance from the short list";
      }
    }
  }
}

TEST(SpellingChecks, SpellWordUsesTheShortListItsTwinTheFull) {
  // The checker gives "tobe" two suggestions where the full exception list gives one, so
  // SuggestionCount shows which of them answered. The spells counter shows whether the checker was
  // asked at all.
  TableChecker checker({L"to", L"be"}, {{L"tobe", {L"to be", L"tube"}}});
  auto r = Result();
  EXPECT_EQ(PagesHelper_SpellWord(&checker, L"lntel", 1, nullptr, r.get()), 0);
  EXPECT_STREQ(r->Suggestions[0], L"Intel");
  EXPECT_EQ(r->SuggestionCount, 1);
  EXPECT_EQ(checker.spells, 0);
  EXPECT_EQ(PagesHelper_SpellWord(&checker, L"iPhone", 1, nullptr, r.get()), 1);
  EXPECT_EQ(checker.spells, 0);
  // "tobe" is only in the full list: the plain check asks the checker.
  EXPECT_EQ(PagesHelper_SpellWord(&checker, L"tobe", 1, nullptr, r.get()), 0);
  EXPECT_EQ(checker.spells, 1);
  EXPECT_EQ(r->SuggestionCount, 2);
  EXPECT_EQ(checker.lastOcrMode, 1);
  // No argument of the call carries this distance; PagesHelper_SpellWord supplies the 3 itself.
  EXPECT_EQ(checker.lastDistance, 3);
  // The twin finds "tobe" in the full list first: spells stays at 1 and the count falls from 2 to
  // 1, so the reused record was really rewritten.
  EXPECT_EQ(PagesHelper_SpellWordCached(&checker, L"tobe", 1, nullptr, r.get()), 0);
  EXPECT_EQ(checker.spells, 1);
  EXPECT_EQ(r->SuggestionCount, 1);
  EXPECT_EQ(r->uStructSize, sizeof(SpellResultRecord));
}

TEST(SpellingChecks, DanishCompoundsAndVerdicts) {
  // The checker knows only "house", so a Danish word accepted below owes it to the rule for long
  // words. With 9 the 15 letters of "arbejdsmarkedet" pass; with 1 the same word is rejected.
  TableChecker checker({L"house"});
  auto r = Result();
  EXPECT_EQ(PagesHelper_SpellWord(&checker, L"arbejdsmarkedet", 9, nullptr, r.get()), 1);
  EXPECT_EQ(PagesHelper_SpellWord(&checker, L"arbejdsmarkedet", 1, nullptr, r.get()), 0);
  EXPECT_EQ(PagesHelper_SpellWord(&checker, L"arbejder", 9, nullptr, r.get()), 0);  // 8 characters
  EXPECT_TRUE(PagesHelper_IsWordCorrect(&checker, L"arbejdsmarkedet", 9));
  EXPECT_TRUE(PagesHelper_IsWordCorrect(&checker, L"house", 1, r.get()));
  EXPECT_EQ(r->IsWordCorrect, 1);
  EXPECT_FALSE(PagesHelper_IsWordCorrect(&checker, L"lntel", 1, r.get()));
  EXPECT_STREQ(r->Suggestions[0], L"Intel");
  // Without a checker the exception words still decide: "iPhone" is listed as correct, while
  // "house" needs the checker and fails. A null word is false even with a checker.
  EXPECT_TRUE(PagesHelper_IsWordCorrect(nullptr, L"iPhone", 1));
  EXPECT_FALSE(PagesHelper_IsWordCorrect(nullptr, L"house", 1));
  EXPECT_FALSE(PagesHelper_IsWordCorrect(&checker, nullptr, 1));
}

TEST(SpellingChecks, RejectedWordsComeFromTheCache) {
  // The cache belongs to the engine's spell check manager, so this test passes the recognition
  // data, whose page leads to that engine. The tests that pass nullptr there do without it.
  EngineContext context;
  TableChecker checker({}, {{L"teh", {L"the", L"ten"}}});
  auto r = Result();
  EXPECT_EQ(PagesHelper_SpellWord(&checker, L"teh", 1, &context.data, r.get()), 0);
  EXPECT_EQ(checker.spells, 1);
  EXPECT_EQ(context.engine.GetSpellCheckManager()->WordCache().Count(), 1u);
  // A fresh record, so the suggestions checked below cannot be left over from the first call.
  auto again = Result();
  EXPECT_EQ(PagesHelper_SpellWord(&checker, L"teh", 1, &context.data, again.get()), 0);
  EXPECT_EQ(checker.spells, 1) << "the cached word does not reach the checker";
  EXPECT_EQ(again->SuggestionCount, 2);
  EXPECT_STREQ(again->Suggestions[0], L"the");
  EXPECT_STREQ(again->Suggestions[1], L"ten");
  EXPECT_STREQ(again->Word, L"teh");
  // "ten" is one replaced letter away from "teh", and the cached answer brings this distance back
  // as well.
  EXPECT_EQ(again->BestEditDistance, 1);

  // Cache off: every check asks the checker.
  EXPECT_EQ(context.engine.GetSettingManager()->SetBooleanValue("SpellChecker.EnableCache", 0), 1);
  EXPECT_EQ(PagesHelper_SpellWord(&checker, L"teh", 1, &context.data, again.get()), 0);
  EXPECT_EQ(checker.spells, 2);
  // Another engine in use: no cache either.
  EXPECT_EQ(context.engine.GetSettingManager()->SetBooleanValue("SpellChecker.EnableCache", 1), 1);
  // The cache setting is on again by now, so only the change of engine can explain the third call
  // to the checker.
  EXPECT_EQ(context.engine.GetSpellCheckManager()->SetSpellCheckEngine(0), 1);
  EXPECT_EQ(PagesHelper_SpellWord(&checker, L"teh", 1, &context.data, again.get()), 0);
  EXPECT_EQ(checker.spells, 3);
}

TEST(SpellingChecks, LettersOnlyCheck) {
  TableChecker checker({L"abc"}, {{L"moe", {L"Moe", L"more", L"mode"}}});
  auto r = Result();
  // Starting at -1 shows whether each output is written, since 0 is a valid result.
  int32_t digits = -1, inner = -1, all = -1, hit = -1;
  // Of the 8 characters, "1" is the digit, "(", "-", ")" and "." make the 4 marks, and only "-"
  // stands between letters. The checker is asked for the letters that remain, "abc". The return of
  // 1 is no verdict on the word, as the skipped words below return it too; the verdict is in the
  // record.
  EXPECT_EQ(PagesHelper_SpellLettersOfWord(L"(a1b-c).", 8, r.get(), &digits, &inner, &all, &hit, &checker, nullptr), 1);
  EXPECT_EQ(digits, 1);
  EXPECT_EQ(all, 4);
  EXPECT_EQ(inner, 1);
  EXPECT_EQ(hit, 0);
  EXPECT_EQ(checker.asked.back(), L"abc");
  EXPECT_EQ(r->IsWordCorrect, 1);
  // The "moe" rule puts "more" first.
  EXPECT_EQ(PagesHelper_SpellLettersOfWord(L"moe", 3, r.get(), &digits, &inner, &all, &hit, &checker, nullptr), 1);
  // The checker offers "Moe", "more", "mode". Only "more" moves to the front; the other two keep
  // their order.
  EXPECT_STREQ(r->Suggestions[0], L"more");
  EXPECT_STREQ(r->Suggestions[1], L"Moe");
  EXPECT_STREQ(r->Suggestions[2], L"mode");
  // Exception words answer from the full list.
  EXPECT_EQ(PagesHelper_SpellLettersOfWord(L"tobe", 4, r.get(), &digits, &inner, &all, &hit, &checker, nullptr), 1);
  EXPECT_EQ(hit, 1);
  EXPECT_STREQ(r->Suggestions[0], L"to be");
  // Not asked: 65 characters, no letters, mostly digits.
  const int32_t asked = checker.spells;
  // All letters, so nothing but the length can keep this word from the checker.
  std::wstring longText(65, L'a');
  EXPECT_EQ(PagesHelper_SpellLettersOfWord(longText.c_str(), 65, r.get(), &digits, &inner, &all, &hit, &checker,
                                           nullptr),
            1);
  EXPECT_EQ(PagesHelper_SpellLettersOfWord(L"12-34", 5, r.get(), &digits, &inner, &all, &hit, &checker, nullptr), 1);
  // Five of the six characters are digits, so the single letter is not worth asking about.
  EXPECT_EQ(PagesHelper_SpellLettersOfWord(L"a12345", 6, r.get(), &digits, &inner, &all, &hit, &checker, nullptr), 1);
  EXPECT_EQ(checker.spells, asked);
}
