/*
 * Exercises the spell check manager, which hands out one checker per language from a selectable
 * engine, and the checkers themselves. Engine 0 means no spell checking, 1 is the built-in checker
 * and 2 an outside library, and a switch replaces the checkers, so a handle must be fetched again
 * afterwards. The tests follow the order a program needs: start the engine, store user words,
 * enable languages, then ask for a checker. Others cover switching and checking from several
 * threads, lookup of dictionaries through a callback, and a dictionary that cannot be loaded.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <thread>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "OcrTestEngine.h"
#include "vkocr.h"
#include "vkspellchecker.h"
#include "vkstatus.h"

namespace unit_OcrSpellCheckManagerTests {

namespace {

const char* DictionaryDir() {
  const char* dir = getenv("VK_SPELL_DICTIONARY_DIR");
  return dir ? dir : ".";
}

// Copies the library's array into a vector and frees it at once, so callers have nothing to
// release. An empty answer gives an empty vector.
std::vector<int32_t> Supported(VKOCRSPELLCHECKMANAGER manager) {
  int32_t* ids = nullptr;
  uint32_t count = 0;
  EXPECT_EQ(V_OcrSpellCheckManager_GetSupportedLanguages(manager, &ids, &count), 1);
  std::vector<int32_t> out(ids, ids + count);
  V_OcrMemory_Free(ids);
  return out;
}

// Gives a zeroed record with its size filled in, which the checker functions compare before they
// write to it.
std::unique_ptr<VKSPELLRESULT> NewResult() {
  std::unique_ptr<VKSPELLRESULT> result(new VKSPELLRESULT());
  memset(result.get(), 0, sizeof(VKSPELLRESULT));
  result->uStructSize = sizeof(VKSPELLRESULT);
  return result;
}

// Goes through the suggestions by index, since the wanted word need not be the first.
bool HasSuggestion(const VKSPELLRESULT& result, const wchar_t* word) {
  for (int32_t i = 0; i < result.SuggestionCount; ++i) {
    wchar_t buffer[SPELL_WORD_CHARS];
    if (V_SpellChecker_GetSuggestion(&result, i, buffer) == 1 && wcscmp(buffer, word) == 0) return true;
  }
  return false;
}

// What a started checker of either engine must do for English.
void ExpectEnglishChecker(VKSPELLCHECKER checker, const char* label) {
  // A failed assertion leaves only this helper; the calling test goes on.
  ASSERT_NE(checker, nullptr) << label;
  int32_t language = 0;
  EXPECT_EQ(V_SpellChecker_GetLanguage(checker, &language), 1);
  EXPECT_EQ(language, 1) << label;
  auto result = NewResult();
  // The status says only that the check ran. A misspelt word still returns 1, and the verdict is
  // in IsWordCorrect.
  ASSERT_EQ(V_SpellChecker_Spell(checker, L"helo", result.get(), nullptr), 1) << label;
  EXPECT_EQ(result->IsWordCorrect, 0) << label;
  EXPECT_TRUE(HasSuggestion(*result, L"hello")) << label;
  ASSERT_EQ(V_SpellChecker_IsWordCorrect(checker, L"house", result.get(), nullptr), 1);
  EXPECT_EQ(result->IsWordCorrect, 1) << label;
  // A built-in user word and a stored user word of the manager.
  ASSERT_EQ(V_SpellChecker_IsWordCorrect(checker, L"grayscale", result.get(), nullptr), 1);
  EXPECT_EQ(result->IsWordCorrect, 1) << label;
  // This word is in the list only because the caller stored it with AddUserWords before the
  // checker was loaded, so any new caller must do the same.
  ASSERT_EQ(V_SpellChecker_IsWordCorrect(checker, L"vorkish", result.get(), nullptr), 1);
  EXPECT_EQ(result->IsWordCorrect, 1) << label;
  EXPECT_EQ(V_SpellChecker_Spell(checker, L"helo", nullptr, nullptr), VK_ERR_INVALID_PARAMETER);
  // The size is spoilt last because the record cannot be used for further checks after it.
  result->uStructSize = 21683;
  EXPECT_EQ(V_SpellChecker_Spell(checker, L"helo", result.get(), nullptr), VK_ERR_RECORD_SIZE) << label;
  EXPECT_EQ(V_SpellChecker_AddUserWord(checker, L""), VK_ERR_INVALID_PARAMETER);
}

// Walks one manager through all its engines. The user words are stored once and must be known to
// the checkers of both real engines.
TEST(OcrSpellCheckManager, BuiltInAndOutsideEnginesServeEnglish) {
  OcrTestEngine t(DictionaryDir(), false);
  VKOCRSPELLCHECKMANAGER manager = nullptr;
  ASSERT_EQ(V_OcrEngine_GetSpellCheckManager(t.engine, &manager), 1);
  int32_t engine = -1;
  // The selected engine can be read before start-up, unlike the languages and the user words.
  EXPECT_EQ(V_OcrSpellCheckManager_GetSpellCheckEngine(manager, &engine), 1);
  EXPECT_EQ(engine, 1);
  EXPECT_EQ(V_OcrSpellCheckManager_IsLanguageSupported(manager, 1), VK_ERR_OCR_NOT_STARTED);
  // The literal's own terminator follows the written one, so the list ends with the two zeros its
  // format asks for.
  EXPECT_EQ(V_OcrSpellCheckManager_AddUserWords(manager, 1, L"x\0"), VK_ERR_OCR_NOT_STARTED);
  ASSERT_EQ(V_OcrEngine_StartupA(t.engine, nullptr, OcrTestEngineDirectory(DictionaryDir()).c_str()), 1);
  EXPECT_EQ(V_OcrSpellCheckManager_IsLanguageSupported(manager, 0), VK_ERR_INVALID_PARAMETER);
  // Language 0 is an invalid argument, whereas 4 is a valid language without a dictionary and gets
  // a plain 0.
  EXPECT_EQ(V_OcrSpellCheckManager_IsLanguageSupported(manager, 1), 1);
  EXPECT_EQ(V_OcrSpellCheckManager_IsLanguageSupported(manager, 4), 0);
  EXPECT_EQ(Supported(manager), std::vector<int32_t>{1});

  // Stored words reach checkers loaded afterwards; an 80-character word is skipped.
  std::wstring words = L"vorkish";
  // Each word ends with a zero and an empty word closes the list. The zeros are added as single
  // characters because appending a literal would stop at the first zero and add nothing.
  words += L'\0';
  words += std::wstring(80, L'q');
  words += L'\0';
  words += L'\0';
  ASSERT_EQ(V_OcrSpellCheckManager_AddUserWords(manager, 1, words.c_str()), 1);
  const int32_t languages[] = {4, 1};  // German has no dictionary here: no checker, no error
  // Enabling the languages is what brings their checkers in, so it comes after the words are
  // stored.
  ASSERT_EQ(V_OcrLanguageManager_EnableLanguages(t.languages, languages, 2), 1);
  VKSPELLCHECKER checker = nullptr;
  // Having no checker is not an error: the call returns 1 with a null handle, so callers have to
  // test the handle too.
  EXPECT_EQ(V_OcrSpellCheckManager_GetSpellChecker(manager, 4, &checker), 1);
  EXPECT_EQ(checker, nullptr);
  ASSERT_EQ(V_OcrSpellCheckManager_GetSpellChecker(manager, 1, &checker), 1);
  ExpectEnglishChecker(checker, "built-in");

  // Library 28 does not exist: nothing changes.
  EXPECT_EQ(V_OcrSpellCheckManager_SetSpellCheckEngine(manager, 3), VK_ERR_NO_SPELL_CHECKER);
  EXPECT_EQ(V_OcrSpellCheckManager_SetSpellCheckEngine(manager, 4), VK_ERR_NO_SPELL_CHECKER);
  EXPECT_EQ(V_OcrSpellCheckManager_SetSpellCheckEngine(manager, -1), VK_ERR_NO_SPELL_CHECKER);
  EXPECT_EQ(V_OcrSpellCheckManager_GetSpellCheckEngine(manager, &engine), 1);
  EXPECT_EQ(engine, 1);
  // A refused switch must not even reload: the handle has to be the very same one as before.
  VKSPELLCHECKER same = nullptr;
  EXPECT_EQ(V_OcrSpellCheckManager_GetSpellChecker(manager, 1, &same), 1);
  EXPECT_EQ(same, checker);
  EXPECT_EQ(V_OcrSpellCheckManager_SetSpellCheckEngine(manager, 1), 1);

  // Library 27 checks with Hunspell and its own dictionaries.
  ASSERT_EQ(V_OcrSpellCheckManager_SetSpellCheckEngine(manager, 2), 1);
  std::vector<int32_t> outside = Supported(manager);
  EXPECT_NE(std::find(outside.begin(), outside.end(), 1), outside.end());
  ASSERT_EQ(V_OcrSpellCheckManager_GetSpellChecker(manager, 1, &checker), 1);
  ExpectEnglishChecker(checker, "outside library");
  ASSERT_EQ(V_OcrSpellCheckManager_GetSpellChecker(manager, 4, &checker), 1);
  // Whether the outside library offers German depends on the dictionaries it finds, so the word is
  // checked only if the language was listed.
  if (std::find(outside.begin(), outside.end(), 4) != outside.end()) {
    ASSERT_NE(checker, nullptr);
    auto result = NewResult();
    ASSERT_EQ(V_SpellChecker_IsWordCorrect(checker, L"Haus", result.get(), nullptr), 1);
    EXPECT_EQ(result->IsWordCorrect, 1);
  }

  // Turning spell checking off empties the language list, yet asking for a checker still succeeds,
  // with a null handle.
  ASSERT_EQ(V_OcrSpellCheckManager_SetSpellCheckEngine(manager, 0), 1);
  EXPECT_TRUE(Supported(manager).empty());
  EXPECT_EQ(V_OcrSpellCheckManager_IsLanguageSupported(manager, 1), 0);
  EXPECT_EQ(V_OcrSpellCheckManager_GetSpellChecker(manager, 1, &checker), 1);
  EXPECT_EQ(checker, nullptr);
  // Switching back loads the checkers of the enabled languages again without another
  // EnableLanguages call.
  ASSERT_EQ(V_OcrSpellCheckManager_SetSpellCheckEngine(manager, 1), 1);
  EXPECT_EQ(V_OcrSpellCheckManager_GetSpellChecker(manager, 1, &checker), 1);
  EXPECT_NE(checker, nullptr);
  EXPECT_EQ(V_OcrSpellCheckManager_GetSpellCheckEngine(nullptr, &engine), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_OcrSpellCheckManager_GetSpellCheckEngine(manager, nullptr), VK_ERR_INVALID_PARAMETER);
}

// Selecting engines must work from the manager's creation on, and later while other threads are
// asking for checkers.
TEST(OcrSpellCheckManager, SwitchingIsGuardedFromCreationOn) {
  OcrTestEngine t(DictionaryDir(), false);
  VKOCRSPELLCHECKMANAGER manager = nullptr;
  ASSERT_EQ(V_OcrEngine_GetSpellCheckManager(t.engine, &manager), 1);
  // Before start-up the lock already exists.
  EXPECT_EQ(V_OcrSpellCheckManager_SetSpellCheckEngine(manager, 3), VK_ERR_NO_SPELL_CHECKER);
  // Switching off needs no dictionaries and is allowed before start-up, while selecting a real
  // engine is not.
  EXPECT_EQ(V_OcrSpellCheckManager_SetSpellCheckEngine(manager, 0), 1);
  EXPECT_EQ(V_OcrSpellCheckManager_SetSpellCheckEngine(manager, 1), VK_ERR_OCR_NOT_STARTED);
  ASSERT_EQ(V_OcrEngine_StartupA(t.engine, nullptr, OcrTestEngineDirectory(DictionaryDir()).c_str()), 1);
  const int32_t english[] = {1};
  ASSERT_EQ(V_OcrLanguageManager_EnableLanguages(t.languages, english, 1), 1);
  // Readers of the checker array while another thread destroys and reloads checkers.
  std::atomic<bool> stop{false};
  std::vector<std::thread> readers;
  std::atomic<int> seen{0};
  for (int r = 0; r < 4; ++r)
    readers.emplace_back([&] {
      // The readers only look at whether a handle came back. They must not use it, as the main
      // thread may be destroying that checker at the same moment.
      while (!stop.load()) {
        VKSPELLCHECKER checker = nullptr;
        if (V_OcrSpellCheckManager_GetSpellChecker(manager, 1, &checker) == 1 && checker) ++seen;
      }
    });
  // Each round switches off and then on, with engine 1 in even rounds and 2 in odd ones. The last
  // round is 19, so the checker fetched at the end comes from engine 2.
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(V_OcrSpellCheckManager_SetSpellCheckEngine(manager, 0), 1);
    EXPECT_EQ(V_OcrSpellCheckManager_SetSpellCheckEngine(manager, i % 2 ? 2 : 1), 1);
  }
  // The flag has to be set before the joins, or the readers would loop for ever.
  stop = true;
  for (auto& th : readers) th.join();
  VKSPELLCHECKER checker = nullptr;
  EXPECT_EQ(V_OcrSpellCheckManager_GetSpellChecker(manager, 1, &checker), 1);
  EXPECT_NE(checker, nullptr);
}

// Collects the file names the library asked about, in the order it asked.
struct ProbeLog {
  std::vector<std::string> probed;
};

// Answers as if only the German dictionary existed. English data is served first and .bin files
// are turned down before the log is reached, so neither adds to the count of probed names.
int32_t GermanOnly(VKOCRENGINE, OcrRuntimeFileRecord* record, void* user) {
  auto* log = static_cast<ProbeLog*>(user);
  if (record->uStructSize != sizeof(OcrRuntimeFileRecord) || !record->FileName) return 0;
  int32_t data = 0;
  if (OcrTestServeEnglishData(record, &data)) return data;
  if (strstr(record->FileName, ".bin")) return 0;
  if (record->Mode == 0) log->probed.push_back(record->FileName);
  return record->Mode == 0 && strcmp(record->FileName, "VORK.de.dic") == 0 ? 1 : 0;
}

TEST(OcrSpellCheckManager, RuntimeFileCallbackDecidesTheSupportedLanguages) {
  ProbeLog log;
  OcrTestEngine t("/nonexistent", false);
  // The callback is installed before start-up, and both directories do not exist, so the supported
  // languages can come only from its answers.
  ASSERT_EQ(V_OcrEngine_SetRuntimeFileCallbackA(t.engine, GermanOnly, &log), 1);
  ASSERT_EQ(V_OcrEngine_StartupA(t.engine, nullptr, "/nonexistent"), 1);
  VKOCRSPELLCHECKMANAGER manager = nullptr;
  ASSERT_EQ(V_OcrEngine_GetSpellCheckManager(t.engine, &manager), 1);
  EXPECT_EQ(Supported(manager), std::vector<int32_t>{4});
  // Each question is logged, repeats included, so asking twice for the same file would raise this
  // number.
  EXPECT_EQ(log.probed.size(), 47u);
}

// The index is checked against the 20 slots of the record and not against SuggestionCount, which
// is 0 here: slots 0 and 19 can be read and 20 is refused.
TEST(SpellCheckerApi, SuggestionIndexStaysInsideTheRecord) {
  auto result = NewResult();
  wcscpy(result->Suggestions[19], L"last");
  wchar_t buffer[SPELL_WORD_CHARS];
  EXPECT_EQ(V_SpellChecker_GetSuggestion(result.get(), 0, buffer), 1);
  EXPECT_STREQ(buffer, L"");
  EXPECT_EQ(V_SpellChecker_GetSuggestion(result.get(), 19, buffer), 1);
  EXPECT_STREQ(buffer, L"last");
  EXPECT_EQ(V_SpellChecker_GetSuggestion(result.get(), 20, buffer), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_SpellChecker_GetSuggestion(nullptr, 0, buffer), VK_ERR_INVALID_PARAMETER);
  // The handle is a marker that is never used as a pointer. It shows that a failed creation leaves
  // the caller's variable unchanged.
  VKSPELLCHECKER checker = reinterpret_cast<VKSPELLCHECKER>(8);
  EXPECT_EQ(V_SpellChecker_Create(&checker, 1, "/nonexistent/VORK.en.dic"), VK_ERR_NO_SPELL_CHECKER);
  EXPECT_EQ(checker, reinterpret_cast<VKSPELLCHECKER>(8));
}

}  // namespace

// Each engine first answers all the words on one thread, and those answers are the measure for
// four threads sharing the same checker.
TEST(OcrSpellCheckManager, EitherEngineServesThreadsAtOnce) {
  // The zones of a page share the manager's checker across threads.
  OcrTestEngine t(DictionaryDir(), false);
  VKOCRSPELLCHECKMANAGER manager = nullptr;
  ASSERT_EQ(V_OcrEngine_GetSpellCheckManager(t.engine, &manager), 1);
  ASSERT_EQ(V_OcrEngine_StartupA(t.engine, nullptr, OcrTestEngineDirectory(DictionaryDir()).c_str()), 1);
  const int32_t english[] = {1};
  ASSERT_EQ(V_OcrLanguageManager_EnableLanguages(t.languages, english, 1), 1);
  const wchar_t* words[] = {L"wrod", L"houes", L"speling", L"nothng", L"recieve", L"word", L"tommorow"};
  const size_t n = sizeof(words) / sizeof(words[0]);
  // Each call has its own result record, so the threads share nothing but the checker. The flag
  // separates a failed call from a word without suggestions.
  auto suggestions = [](VKSPELLCHECKER checker, const wchar_t* word, bool* ok) {
    auto result = NewResult();
    std::vector<std::wstring> out;
    *ok = V_SpellChecker_Spell(checker, word, result.get(), nullptr) == 1;
    for (int32_t i = 0; i < result->SuggestionCount; ++i) {
      wchar_t buffer[SPELL_WORD_CHARS];
      if (V_SpellChecker_GetSuggestion(result.get(), i, buffer) == 1) out.push_back(buffer);
    }
    return out;
  };
  for (int32_t engine : {1, 2}) {
    SCOPED_TRACE(engine);
    ASSERT_EQ(V_OcrSpellCheckManager_SetSpellCheckEngine(manager, engine), 1);
    // The handle is fetched inside the loop, after the switch, because the previous engine's
    // checkers are gone by then.
    VKSPELLCHECKER checker = nullptr;
    ASSERT_EQ(V_OcrSpellCheckManager_GetSpellChecker(manager, 1, &checker), 1);
    ASSERT_NE(checker, nullptr);
    std::vector<std::vector<std::wstring>> alone;
    bool ok = false;
    for (const wchar_t* w : words) {
      alone.push_back(suggestions(checker, w, &ok));
      ASSERT_TRUE(ok);
    }
    std::atomic<int> differ{0};
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k)
      threads.emplace_back([&, k] {
        for (int round = 0; round < 3; ++round)
          for (size_t i = 0; i < n; ++i) {
            // Each thread starts at another word, so different words are checked at the same time.
            // Thread 1 begins at index 1 and ends with (6 + 1) % 7 = 0.
            const size_t j = (i + static_cast<size_t>(k)) % n;
            bool fine = false;
            if (suggestions(checker, words[j], &fine) != alone[j] || !fine) ++differ;
          }
      });
    for (std::thread& th : threads) th.join();
    // The threads only count differences, and the verdict is given here once all of them have
    // ended.
    EXPECT_EQ(differ.load(), 0);
  }
}

// The start's dictionaries load beside the caller: whatever asks first, from
// any thread, waits for them and finds them loaded; a start shut down before
// anything asked frees them; a dictionary that fails to load leaves the
// engine without spell checking, as a failed load at the start always did.
TEST(OcrSpellCheckManager, DictionariesLoadedAtTheStartAreThereForTheFirstCaller) {
  OcrTestEngine t(DictionaryDir(), false);
  VKOCRSPELLCHECKMANAGER manager = nullptr;
  ASSERT_EQ(V_OcrEngine_GetSpellCheckManager(t.engine, &manager), 1);
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(V_OcrEngine_StartupA(t.engine, nullptr, OcrTestEngineDirectory(DictionaryDir()).c_str()), 1);
    // The vector has its full size before the threads start, so each one writes its own element
    // and nothing moves in memory.
    std::vector<VKSPELLCHECKER> found(4, nullptr);
    std::vector<std::thread> askers;
    for (size_t k = 0; k < found.size(); ++k)
      askers.emplace_back([&, k] { V_OcrSpellCheckManager_GetSpellChecker(manager, 1, &found[k]); });
    for (std::thread& a : askers) a.join();
    ASSERT_NE(found[0], nullptr);
    // All four callers must get one shared checker, not one loaded for each.
    for (VKSPELLCHECKER c : found) EXPECT_EQ(c, found[0]);
    auto result = NewResult();
    ASSERT_EQ(V_SpellChecker_IsWordCorrect(found[0], L"grayscale", result.get(), nullptr), 1);
    EXPECT_EQ(result->IsWordCorrect, 1);
    // The handles in found end with this shutdown; the next round asks for new ones.
    ASSERT_EQ(V_OcrEngine_Shutdown(t.engine), 1);
    // Started and stopped with nothing asked in between.
    ASSERT_EQ(V_OcrEngine_StartupA(t.engine, nullptr, OcrTestEngineDirectory(DictionaryDir()).c_str()), 1);
    ASSERT_EQ(V_OcrEngine_Shutdown(t.engine), 1);
  }

  char folder[] = "/tmp/vk-spell-broken-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  // The name is that of the English dictionary, so start-up picks up the broken file as if it were
  // the real one.
  const std::string broken = std::string(folder) + "/VORK.en.dic";
  FILE* file = fopen(broken.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  const std::string line(2000, 'x');  // a line longer than the format allows
  fputs((line + "\n").c_str(), file);
  fclose(file);
  OcrTestEngine b(folder, false);
  VKOCRSPELLCHECKMANAGER brokenManager = nullptr;
  ASSERT_EQ(V_OcrEngine_GetSpellCheckManager(b.engine, &brokenManager), 1);
  ASSERT_EQ(V_OcrEngine_StartupA(b.engine, nullptr, OcrTestEngineDirectory(folder).c_str()), 1);
  int32_t engine = -1;
  EXPECT_EQ(V_OcrSpellCheckManager_GetSpellCheckEngine(brokenManager, &engine), 1);
  // The start itself succeeded, and the failed load shows only in the engine having dropped to 0.
  EXPECT_EQ(engine, 0);
  // The non-null start value proves that the call below writes the null handle itself.
  VKSPELLCHECKER checker = reinterpret_cast<VKSPELLCHECKER>(8);
  EXPECT_EQ(V_OcrSpellCheckManager_GetSpellChecker(brokenManager, 1, &checker), 1);
  EXPECT_EQ(checker, nullptr);
  // rmdir removes only an empty directory, so the file has to go first.
  remove(broken.c_str());
  rmdir(folder);
}

}  // namespace unit_OcrSpellCheckManagerTests
