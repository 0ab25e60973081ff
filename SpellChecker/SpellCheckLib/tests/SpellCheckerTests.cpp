/*
 * Runs the spell checker against small dictionaries, partly through the V_SpellChecker_* functions
 * and partly by calling the class directly. The fixtures own one checker for the length of a test:
 * SetUp creates it, helper methods wrap a check and hand back a verdict or a result record, and
 * TearDown destroys it. Tests of dictionary lookup use a checker of their own and plain callback
 * functions, which reach their test's log through a global pointer that has to be set before the
 * first lookup. Two tests share one checker between threads, giving each thread its own result
 * record.
 */
#include "SpellChecker.h"

#include <gtest/gtest.h>
#include <string.h>

#include <atomic>
#include <climits>
#include <chrono>
#include <cwctype>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TestDictionary.h"
#include "vkkrn_memory.h"
#include "vkocr.h"
#include "vkspellchecker.h"
#include "vkstatus.h"

using namespace vkspellchecker;

namespace {

// Zeroes the record before setting its size, so a field that a call leaves alone reads as 0. The
// size must be filled in first: a record with another uStructSize is answered with
// VK_ERR_RECORD_SIZE.
std::unique_ptr<SpellResultRecord> NewResult() {
  std::unique_ptr<SpellResultRecord> r(new SpellResultRecord());
  memset(r.get(), 0, sizeof(SpellResultRecord));
  r->uStructSize = SPELL_RESULT_SIZE;
  return r;
}

// Copies the texts out of the record, so the list stays valid after the record is gone. Calls such
// as Suggestions(*Spell(L"fone")) depend on this, as their record dies at the end of the
// statement.
std::vector<std::wstring> Suggestions(const SpellResultRecord& r) {
  std::vector<std::wstring> out;
  for (int i = 0; i < r.SuggestionCount; ++i) out.push_back(r.Suggestions[i]);
  return out;
}

// The comparison is exact and case counts: a list holding "Paris" does not have "paris".
bool Has(const std::vector<std::wstring>& list, const wchar_t* word) {
  for (const std::wstring& s : list)
    if (s == word) return true;
  return false;
}

// Holds at most one checker at a time. The dictionary file is a member, so it exists before SetUp
// and outlasts TearDown, and a test can load it again under another language with Start.
class Checker : public ::testing::Test {
 protected:
  void SetUp() override { Start(1); }
  void TearDown() override {
    if (checker_) {
      EXPECT_EQ(VK_SUCCESS, V_SpellChecker_Destroy(checker_));
    }
  }
  // The old checker goes first and the pointer is cleared, because a failed create leaves its
  // output untouched: without the reset, TearDown would destroy the old handle a second time. The
  // ASSERT leaves just this function, so a test body that calls Start runs on after a failure.
  void Start(int32_t language) {
    if (checker_) V_SpellChecker_Destroy(checker_);
    checker_ = nullptr;
    ASSERT_EQ(VK_SUCCESS, V_SpellChecker_Create(&checker_, language, file_.path()));
  }
  // Expects the check itself to succeed, so it suits words that get a verdict. A word reported as
  // too long fails the test here, even where 0 is the verdict wanted.
  int Correct(const wchar_t* word, const SpellCheckerOptionsRecord* o = nullptr) {
    auto r = NewResult();
    EXPECT_EQ(VK_SUCCESS, V_SpellChecker_IsWordCorrect(checker_, word, r.get(), o));
    return r->IsWordCorrect;
  }
  // The caller owns the record. To look at more than one of its fields, keep the pointer in a
  // variable, since a temporary is freed when its statement ends.
  std::unique_ptr<SpellResultRecord> Spell(const wchar_t* word, const SpellCheckerOptionsRecord* o = nullptr) {
    auto r = NewResult();
    EXPECT_EQ(VK_SUCCESS, V_SpellChecker_Spell(checker_, word, r.get(), o));
    return r;
  }
  // Gives a fresh set on each call. Tests assign it again between cases so that an option switched
  // on for one does not leak into the next.
  SpellCheckerOptionsRecord Defaults() {
    SpellCheckerOptionsRecord o;
    DefaultSpellOptions(&o);
    return o;
  }

  TempDictionary file_{kSmallEnglish};
  VKSPELLCHECKER checker_ = nullptr;
};

}  // namespace

TEST(VorkSpellChecker, FreshCheckerAndOptions) {
  VorkSpellChecker c;
  EXPECT_EQ(0, c.IsStarted());
  EXPECT_EQ(0, c.GetLanguage());
  SpellCheckerOptionsRecord o;
  // Filling with 0x55 makes the memcmp below catch a field that GetOptions did not write.
  memset(&o, 0x55, sizeof(o));
  o.uStructSize = 48;
  ASSERT_EQ(VK_SUCCESS, c.GetOptions(&o));
  SpellCheckerOptionsRecord expected = {48, 1, 0, 0, 25, 0, 3, 1, 0, 2, 2, 0};
  EXPECT_EQ(0, memcmp(&expected, &o, sizeof(o)));

  SpellCheckerOptionsRecord odd;
  memset(&odd, 0x55, sizeof(odd));
  odd.uStructSize = 40;
  // Keeps the bytes as they were, to show that a refused size leaves the caller's record
  // unchanged.
  SpellCheckerOptionsRecord copy = odd;
  EXPECT_EQ(VK_ERR_RECORD_SIZE, c.GetOptions(&odd));
  EXPECT_EQ(0, memcmp(&copy, &odd, sizeof(odd)));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, c.GetOptions(nullptr));

  // A size of 32 covers the first eight four-byte fields. The four 7s lie beyond it and must be
  // ignored, so the merged record keeps 0, 2, 2, 0 at its end while the earlier fields take the
  // new values.
  SpellCheckerOptionsRecord shortForm = {32, 0, 1, 1, 10, 1, 1, 0, 7, 7, 7, 7};
  ASSERT_EQ(VK_SUCCESS, c.SetOptions(&shortForm));
  ASSERT_EQ(VK_SUCCESS, c.GetOptions(&o));
  SpellCheckerOptionsRecord merged = {48, 0, 1, 1, 10, 1, 1, 0, 0, 2, 2, 0};
  EXPECT_EQ(0, memcmp(&merged, &o, sizeof(o)));

  auto r = NewResult();
  // No dictionary is loaded, so even a well-formed request is refused.
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, c.Spell(L"word", r.get(), nullptr));
  // The record size is judged before the missing dictionary: the same call now gives
  // VK_ERR_RECORD_SIZE instead of VK_ERR_INVALID_PARAMETER.
  r->uStructSize = 21683;
  EXPECT_EQ(VK_ERR_RECORD_SIZE, c.Spell(L"word", r.get(), nullptr));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, c.AddUserWord(L"x"));
}

TEST_F(Checker, CreateAndApiArguments) {
  int32_t language = 0;
  ASSERT_EQ(VK_SUCCESS, V_SpellChecker_GetLanguage(checker_, &language));
  EXPECT_EQ(1, language);
  // Taken before the failing create, so that an object left behind by it shows up as a higher
  // count.
  int64_t before = V_ResourceCount(VK_RESOURCE_OBJECT);
  // A marker value that is compared but not dereferenced. It proves that a failed create does not
  // write to its output.
  VKSPELLCHECKER other = reinterpret_cast<VKSPELLCHECKER>(0x1);
  EXPECT_EQ(VK_ERR_NO_SPELL_CHECKER, V_SpellChecker_Create(&other, 1, "/nonexistent/VORK.en.dic"));
  EXPECT_EQ(reinterpret_cast<VKSPELLCHECKER>(0x1), other);
  EXPECT_EQ(before, V_ResourceCount(VK_RESOURCE_OBJECT));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_SpellChecker_Create(nullptr, 1, file_.path()));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_SpellChecker_Create(&other, 1, nullptr));
  auto r = NewResult();
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_SpellChecker_Spell(checker_, L"word", nullptr, nullptr));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_SpellChecker_Spell(nullptr, L"word", r.get(), nullptr));
  r->uStructSize = 21683;
  EXPECT_EQ(VK_ERR_RECORD_SIZE, V_SpellChecker_Spell(checker_, L"word", r.get(), nullptr));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_SpellChecker_AddUserWord(checker_, L""));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_SpellChecker_AddUserWords(checker_, nullptr));
  EXPECT_EQ(VK_SUCCESS, V_SpellChecker_AddUserWord(checker_, L"vorkword"));
  // A null list must not be read as "remove everything": the word added just before is still
  // accepted afterwards.
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_SpellChecker_RemoveUserWords(checker_, nullptr));
  EXPECT_EQ(1, Correct(L"vorkword"));
  // No check has succeeded with this record, so it holds no suggestions. Index 0 is then a valid
  // slot with an empty text, which overwrites "junk", while 20 is the first index past the slots 0
  // to 19 and is refused.
  r->uStructSize = SPELL_RESULT_SIZE;
  wchar_t buffer[256] = L"junk";
  EXPECT_EQ(VK_SUCCESS, V_SpellChecker_GetSuggestion(r.get(), 0, buffer));
  EXPECT_STREQ(L"", buffer);
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_SpellChecker_GetSuggestion(r.get(), 20, buffer));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_SpellChecker_Destroy(nullptr));

  // The record keeps a cut copy of an overlong word: 255 of the 300 characters, followed by the
  // terminator.
  std::wstring longWord(300, L'x');
  auto s = NewResult();
  EXPECT_EQ(VK_ERR_TEXT_TOO_LONG, V_SpellChecker_Spell(checker_, longWord.c_str(), s.get(), nullptr));
  EXPECT_EQ(255u, wcslen(s->Word));
  EXPECT_EQ(0, s->IsWordCorrect);
}

// Each row is checked with default options. The ordinals show that 11, 12 and 13 are exceptions to
// the last-digit rule: "22nd" is right but "12nd" wrong, and the same holds above a hundred, where
// "111th" is right and "113rd" wrong.
TEST_F(Checker, Verdicts) {
  struct {
    const wchar_t* word;
    int correct;
  } const cases[] = {
      {L"word", 1},     {L"Word", 1},     {L"WORD", 1},       {L"wrod", 0},      {L"cities", 1},
      {L"ab.cd", 1},    {L"word.", 1},    {L"word,", 1},      {L"wrod,", 0},
      {L"they're", 0},  // a contraction of a word this dictionary lacks
      {L"don't", 0},  // ends in "'t": looked up, and not in this dictionary
      {L"cat's", 1},    {L"wrod's", 0},   {L"123-45", 1},     {L"(foo", 0},      {L"a@b", 1},
      {L"www.example.com", 1},            {L"Paris", 1},      {L"paris", 0},     {L"NASA", 1},
      {L"nasa", 0},     {L"1st", 1},      {L"22nd", 1},       {L"3rd", 1},       {L"4th", 1},
      {L"11th", 1},     {L"12th", 1},     {L"13th", 1},       {L"111th", 1},     {L"21th", 0},
      {L"12nd", 0},     {L"11st", 0},     {L"113rd", 0},
      {L"haaaaap", 0},  {L"word)x", 0},   {L"word12", 0},     {L"word1", 0},
  };
  for (const auto& c : cases) {
    // The label narrows the word character by character, which is enough to name the failing row.
    EXPECT_EQ(c.correct, Correct(c.word)) << std::string(c.word, c.word + wcslen(c.word));
  }
  SpellCheckerOptionsRecord o = Defaults();
  o.IgnoreWordsWithDigits = 1;
  // The same word is checked with and without the option, so the option alone accounts for the
  // different verdicts.
  EXPECT_EQ(1, Correct(L"abc1", &o));
  EXPECT_EQ(0, Correct(L"abc1"));
  o = Defaults();
  o.IgnoreAllCapsWords = 1;
  EXPECT_EQ(1, Correct(L"QWXZ", &o));
  o = Defaults();
  // With these two options set, the four letters of "wrod" fall below the minimum of five. The
  // word still gets its verdict, but no suggestions.
  o.BusinessCardMode = 1;
  o.MinimumWordLength = 5;
  auto r = Spell(L"wrod", &o);
  EXPECT_EQ(0, r->IsWordCorrect);
  EXPECT_EQ(0, r->SuggestionCount);
}

TEST_F(Checker, CleanedWordsGetOneSuggestion) {
  struct {
    const wchar_t* word;
    const wchar_t* suggestion;
  } const cases[] = {{L"word)x", L"word"}, {L"word12", L"word"}};
  for (const auto& c : cases) {
    auto r = Spell(c.word);
    EXPECT_EQ(0, r->IsWordCorrect);
    // Must be an ASSERT, as the next line reads slot 0 and that text means something only if a
    // suggestion exists.
    ASSERT_EQ(1, r->SuggestionCount);
    EXPECT_STREQ(c.suggestion, r->Suggestions[0]);
  }
  // Without a verdict nothing is suggested, and the status says so.
  auto none = NewResult();
  // These 26 letters are over the default length limit and are no entry. IsWordCorrect is 0 for a
  // wrong word and for an unchecked one alike, so the status is what tells them apart.
  EXPECT_EQ(VK_ERR_TEXT_TOO_LONG, V_SpellChecker_Spell(checker_, L"abcdefghijklmnopqrstuvwxyz", none.get(), nullptr));
  EXPECT_EQ(0, none->IsWordCorrect);
  EXPECT_EQ(0, none->SuggestionCount);
  // A misspelt word with a comma is searched without the comma.
  auto comma = Spell(L"wrod,");
  EXPECT_TRUE(Has(Suggestions(*comma), L"word"));
}

TEST_F(Checker, Suggestions) {
  auto swap = Spell(L"wrod");
  std::vector<std::wstring> s = Suggestions(*swap);
  ASSERT_TRUE(Has(s, L"word"));
  // Texts and distances are parallel arrays: entry i of one belongs to entry i of the other.
  for (int i = 0; i < swap->SuggestionCount; ++i) {
    if (s[(size_t)i] == L"word") {
      EXPECT_EQ(1, swap->SuggestionsEditDistances[i]);  // one swap is one edit
    }
  }
  EXPECT_EQ(swap->BestEditDistance, swap->SuggestionsEditDistances[0]);
  // The suggestion takes the case pattern of the word typed: "Hwllo" gives "Hello" and "HWLLO"
  // gives "HELLO". Using at(0) turns an empty list into an exception instead of a read past the
  // end.
  EXPECT_EQ(L"Hello", Suggestions(*Spell(L"Hwllo")).at(0));
  EXPECT_EQ(L"HELLO", Suggestions(*Spell(L"HWLLO")).at(0));
  EXPECT_TRUE(Has(Suggestions(*Spell(L"paris")), L"Paris"));
  EXPECT_TRUE(Has(Suggestions(*Spell(L"thehouse")), L"the house"));
  SpellCheckerOptionsRecord noSplit = Defaults();
  noSplit.WordSplitMode = 0;
  EXPECT_FALSE(Has(Suggestions(*Spell(L"thehouse", &noSplit)), L"the house"));
  // Long words get the space split even so: the character read in place of
  // the space is dropped.
  EXPECT_TRUE(Has(Suggestions(*Spell(L"spellingxnothing", &noSplit)), L"spelling nothing"));
  // The replacement table: "fone" -> "phone".
  EXPECT_TRUE(Has(Suggestions(*Spell(L"fone")), L"phone"));
  // A long word with 25 occurrences of one pair's from part ends in
  // bounded time instead of trying every combination.
  Start(2);
  SpellCheckerOptionsRecord longWords = Defaults();
  // The word built below has 26 letters and 25 apostrophes, 51 characters in total, so the limit
  // has to be raised for the search to run.
  longWords.MaximumWordLength = 255;
  // The part before the space is replaced by the part after it, here "'" by "x". Choosing for each
  // of 25 apostrophes whether to replace it would give 2^25, or 33554432, combinations.
  EXPECT_EQ(VK_SUCCESS, checker_->AddReplacementPair(L"' x"));
  std::wstring apostrophes;
  // Builds a'b'c and so on up to z; the first letter gets no apostrophe in front.
  for (wchar_t c = L'a'; c <= L'z'; ++c) apostrophes += std::wstring(c == L'a' ? L"" : L"'") + c;
  auto many = Spell(apostrophes.c_str(), &longWords);
  EXPECT_EQ(0, many->IsWordCorrect);

  // From here on the checker is the one Start(2) made, with the extra pair, and no longer the one
  // from SetUp.
  SpellCheckerOptionsRecord o = Defaults();
  o.MaximumEditDistance = 0;
  auto strict = Spell(L"wrod", &o);
  for (int i = 0; i < strict->SuggestionCount; ++i) EXPECT_EQ(0, strict->SuggestionsEditDistances[i]);

  auto nothing = Spell(L"zqxjv");
  EXPECT_EQ(0, nothing->SuggestionCount);
  // An empty list is marked by -1, because 0 is a distance that a suggestion can really have.
  EXPECT_EQ(-1, nothing->BestEditDistance);
  for (const wchar_t* w : {L"hose", L"horsee", L"wodr", L"dgo", L"nothng", L"speling"}) {
    auto r = Spell(w);
    // The record has 20 slots, so this bound also keeps the count within the arrays that
    // Suggestions reads.
    EXPECT_LE(r->SuggestionCount, 20);
    EXPECT_GT(r->SuggestionCount, 0);
    // Two candidates differing only in case never appear twice.
    std::vector<std::wstring> seen = Suggestions(*r);
    for (size_t i = 0; i < seen.size(); ++i)
      for (size_t j = i + 1; j < seen.size(); ++j) EXPECT_NE(seen[i], seen[j]);
  }
}

// User words are matched without regard to case on removal: two spellings are added, and removing
// a third, "VORKWORD", takes away the lower-case one too.
TEST_F(Checker, UserWordsAndPairs) {
  EXPECT_EQ(0, Correct(L"vorkword"));
  EXPECT_EQ(VK_SUCCESS, V_SpellChecker_AddUserWord(checker_, L"vorkword"));
  EXPECT_EQ(VK_SUCCESS, V_SpellChecker_AddUserWord(checker_, L"Vorkword"));
  // Uses a record of its own because Correct hands back the verdict alone, and IsUserWord is
  // needed here.
  auto r = NewResult();
  ASSERT_EQ(VK_SUCCESS, V_SpellChecker_IsWordCorrect(checker_, L"Vorkword", r.get(), nullptr));
  EXPECT_EQ(1, r->IsWordCorrect);
  EXPECT_EQ(1, r->IsUserWord);
  EXPECT_EQ(VK_SUCCESS, V_SpellChecker_RemoveUserWord(checker_, L"VORKWORD"));
  EXPECT_EQ(0, Correct(L"vorkword"));
  EXPECT_EQ(VK_SUCCESS, checker_->AddReplacementPair(L"rn m"));
  // A pair without a space between its parts is still answered with success; the empty string is
  // refused.
  EXPECT_EQ(VK_SUCCESS, checker_->AddReplacementPair(L"nospace"));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, checker_->AddReplacementPair(L""));
}

TEST_F(Checker, FrenchElisions) {
  Start(3);
  // The elided start is enough for acceptance: "d'xyzzy" passes although "xyzzy" alone does not.
  // The typographic apostrophe U+2019 counts like the plain one.
  for (const wchar_t* w : {L"l'homme", L"L\u2019arbre", L"qu'il", L"'tis", L"d'xyzzy"}) EXPECT_EQ(1, Correct(w));
  EXPECT_EQ(0, Correct(L"xyzzy"));
  // "et/ou" read without its slash comes first in its group.
  auto r = Spell(L"etzou");
  ASSERT_GT(r->SuggestionCount, 0);
  EXPECT_STREQ(L"et/ou", r->Suggestions[0]);
  // This is the largest signed 32-bit value, so no other weight can exceed it.
  EXPECT_EQ(2147483647, r->SuggestionsWeights[0]);
}

TEST_F(Checker, GermanSharpSInRecognitionMode) {
  Start(4);
  SpellCheckerOptionsRecord o = Defaults();
  // The same word is checked before and after OcrMode is set, so the mode alone turns the verdict
  // from 0 to 1.
  EXPECT_EQ(0, Correct(L"fu\u00df", &o));
  o.OcrMode = 1;
  EXPECT_EQ(1, Correct(L"fu\u00df", &o));
  EXPECT_EQ(1, Correct(L"stra\u00dfe", &o));
}

namespace {

// What the callbacks record, together with the answers they give. present is borrowed: the string
// behind it must outlive the lookups, and null means that no path is found.
struct CallbackLog {
  std::vector<std::string> probed;
  std::vector<int> modes;
  int freed = 0;
  std::string dictionary;
  const char* present = nullptr;
};
// Probe and FreeHandle receive no user pointer, so they find the log here. Set it before a lookup
// and clear it before the log goes out of scope, or it would dangle.
CallbackLog* g_log = nullptr;

// Writes the item at position and returns the position to ask for next; 0 ends the walk. For
// "/;/tmp", position 0 writes "/" and returns 1, position 1 writes "/tmp" and returns 2, and
// position 2 returns 0.
int32_t EnumerateList(const char* directories, int32_t position, char* out, int32_t size) {
  // A list separated by ";".
  std::string list(directories);
  std::vector<std::string> items;
  size_t start = 0;
  // Runs one step past the last character, so that the final item is stored although no ";"
  // follows it.
  for (size_t i = 0; i <= list.size(); ++i) {
    if (i == list.size() || list[i] == ';') {
      items.push_back(list.substr(start, i - start));
      start = i + 1;
    }
  }
  if (position >= (int32_t)items.size()) return 0;
  snprintf(out, (size_t)size, "%s", items[(size_t)position].c_str());
  return position + 1;
}

// Decides by comparing text with present and does not look at the disk. The log keeps the order in
// which paths were tried.
int32_t Probe(const char* path) {
  g_log->probed.push_back(path);
  return g_log->present && strcmp(path, g_log->present) == 0 ? 1 : 0;
}

// Nothing is stored in it. Its address serves as a handle that FreeHandle can recognise when it
// comes back.
int g_handle;
void* CreateHandle() { return &g_handle; }
void FreeHandle(void* h) {
  EXPECT_EQ(&g_handle, h);
  ++g_log->freed;
}
// Gives the same answer, read through user, in every mode. In load mode it also fills in the path
// that the checker is to open.
int32_t FileCallback(DictionaryFileRecord* record, void* user) {
  g_log->modes.push_back(record->mode);
  if (record->mode == kDictionaryLoad) snprintf(record->path, sizeof(record->path), "%s", g_log->dictionary.c_str());
  return *static_cast<int*>(user);
}

}  // namespace

TEST(VorkSpellChecker, DirectoryLookup) {
  TempDictionary file(kSmallEnglish);
  CallbackLog log;
  g_log = &log;
  std::string good = file.dir() + "/VORK.en.dic";
  // Borrows the buffer of good, which therefore must not change while lookups run.
  log.present = good.c_str();
  VorkSpellChecker c;
  c.SetDictionaryCallbacks(EnumerateList, Probe, nullptr, nullptr, nullptr, nullptr);
  // Mixes directories with and without a final slash. One is added just where it is lacking: "/"
  // gives "/VORK.en.dic", and "/tmp/nothere" gives "/tmp/nothere/VORK.en.dic".
  std::string list = "/;/tmp/nothere;/tmp/alsonot/;" + file.dir();
  EXPECT_EQ(1, c.FindLanguageDictionary(1, "en", list.c_str(), "VORK.%s.dic"));
  ASSERT_EQ(4u, log.probed.size());
  EXPECT_EQ("/VORK.en.dic", log.probed[0]);
  EXPECT_EQ("/tmp/nothere/VORK.en.dic", log.probed[1]);
  EXPECT_EQ("/tmp/alsonot/VORK.en.dic", log.probed[2]);
  // Probe only compares names, but this call really loads the dictionary, so the accepted path
  // must also be that of the temporary file.
  EXPECT_EQ(VK_SUCCESS, c.LoadDictionaryByCallback(1, "en", list.c_str(), "VORK.%s.dic"));
  EXPECT_EQ(1, c.IsStarted());
  // A language that is not found leaves the loaded one in place.
  EXPECT_EQ(VK_ERR_NO_SPELL_CHECKER, c.LoadDictionaryByCallback(2, "es", list.c_str(), "VORK.%s.dic"));
  EXPECT_EQ(1, c.IsStarted());
  EXPECT_EQ(1, c.GetLanguage());
  // A format cannot make the name read arguments it was not given.
  log.probed.clear();
  EXPECT_EQ(0, c.FindLanguageDictionary(1, "en", "/tmp", "%n%x%s.dic"));
  ASSERT_EQ(1u, log.probed.size());
  EXPECT_EQ("/tmp/%n%xen.dic", log.probed[0]);
  // The log is a local variable, so the global must not keep pointing at it.
  g_log = nullptr;
}

TEST(VorkSpellChecker, DictionaryFileCallbackAlwaysFinishes) {
  TempDictionary file(kSmallEnglish);
  for (bool good : {true, false}) {
    CallbackLog log;
    g_log = &log;
    log.dictionary = good ? std::string(file.path()) : std::string("/nonexistent/VORK.en.dic");
    int answer = 1;
    VorkSpellChecker c;
    // Without enumeration and probe functions, the answer of FileCallback decides whether a
    // dictionary counts as found.
    c.SetDictionaryCallbacks(nullptr, nullptr, CreateHandle, FreeHandle, FileCallback, &answer);
    EXPECT_EQ(1, c.FindLanguageDictionary(1, "en", nullptr, "VORK.%s.dic"));
    EXPECT_EQ(good ? VK_SUCCESS : VK_ERR_NO_SPELL_CHECKER,
              c.LoadDictionaryByCallback(1, "en", nullptr, "VORK.%s.dic"));
    // The log spans both calls above. The loaded mode arrives even when the file could not be
    // opened, and the handle is freed once either way, so a callback can rely on it to clean up.
    EXPECT_EQ((std::vector<int>{kDictionaryProbe, kDictionaryLoad, kDictionaryLoaded}), log.modes);
    EXPECT_EQ(1, log.freed);
    EXPECT_EQ(good ? 1 : 0, c.IsStarted());
    g_log = nullptr;
  }
}

TEST_F(Checker, ThreadsShareOneChecker) {
  // The zones of a page are read on several threads with one checker.
  const wchar_t* words[] = {L"wrod", L"Hwllo", L"thehouse", L"fone", L"speling", L"nothng", L"word", L"zqxjv"};
  // The expected lists are made on one thread before the others start, and are only read
  // afterwards.
  std::vector<std::vector<std::wstring>> alone;
  for (const wchar_t* w : words) alone.push_back(Suggestions(*Spell(w)));
  std::vector<std::thread> threads;
  std::atomic<int> differ{0};
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round)
        for (size_t i = 0; i < sizeof(words) / sizeof(words[0]); ++i) {
          // Each thread starts at another word, so different words are in work at once. Thread 2
          // begins with k = 2 and ends its round with (7 + 2) % 8 = 1.
          const size_t k = (i + static_cast<size_t>(t)) % (sizeof(words) / sizeof(words[0]));
          auto r = NewResult();
          if (V_SpellChecker_Spell(checker_, words[k], r.get(), nullptr) != VK_SUCCESS || Suggestions(*r) != alone[k])
            ++differ;
        }
    });
  // The threads hold references to locals of this test, so they must be joined before it returns
  // and before the counter is judged.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(differ.load(), 0);
}

namespace {

// Flags: 1 = prefix "un", 2 = suffix "ing", 3 = none.
const char* kCaseDictionary =
    "[Try]\n"
    "esianrtolcdugmphbyfvkwz\n"
    "[Aliases]\n"
    "1\n"
    "1,2\n"
    "3\n"
    "[Prefix]\n"
    "1 Y 1\n"
    "1 0 un .\n"
    "[Suffix]\n"
    "2 Y 1\n"
    "2 0 ing .\n"
    "[Words]\n"
    "kind/1//5\n"
    "play/2//5\n"
    "however/3//50\n"
    "today/3//50\n"
    "stop/3//50\n"
    "receive/3//50\n"
    "could/3//50\n"
    "cat/3//50\n"
    "the/3//90\n"
    "hello/3//70\n"
    "world/3//70\n"
    "Paris/3//30\n"
    "Mexican/3//30\n"
    "iPhone/3//30\n"
    "MariaDB/3//30\n"
    "McDonald's/3//30\n"
    "senselessness/3//10\n"
    "electroencephalographically/3//10\n"
    "trust/3//10\n"
    "truest/3//10\n"
    "treat/3//10\n";

// Swaps the dictionary but keeps the helpers and TearDown of the base. Calling Start here would
// load the base's file_ again instead of words_.
class CaseChecker : public Checker {
 protected:
  // Does not run the base SetUp: that would create a checker from file_, and the create here would
  // overwrite its handle without destroying it.
  void SetUp() override {
    ASSERT_EQ(VK_SUCCESS, V_SpellChecker_Create(&checker_, 1, words_.path()));
  }
  // Hands the status back instead of expecting success, for words that should be reported as too
  // long. The verdict is stored whatever the status.
  int32_t Status(const wchar_t* word, int* correct) {
    auto r = NewResult();
    int32_t status = V_SpellChecker_IsWordCorrect(checker_, word, r.get(), nullptr);
    *correct = r->IsWordCorrect;
    return status;
  }
  // The number after a word's slash picks a line of the alias list, not a flag. "play/2" takes the
  // second line, "1,2", and so allows both "un" and "ing"; "kind/1" takes "1" and allows "un"
  // alone.
  TempDictionary words_{kCaseDictionary};
};

}  // namespace

// Joined words are judged part by part, and one wrong part fails the whole: "the.cat" passes,
// "teh.cat" does not. An entry with capitals is accepted in full capitals but not in lower case,
// as "MARIADB" and "mariadb" show.
TEST_F(CaseChecker, VerdictsAroundPunctuationAndCase) {
  struct {
    const wchar_t* word;
    int correct;
  } const cases[] = {
      // Capitals of capitalised entries; capitalised words before punctuation.
      {L"PARIS", 1}, {L"MEXICAN", 1}, {L"MARIADB", 1}, {L"mariadb", 0}, {L"paris", 0}, {L"However,", 1}, {L"Today.", 1}, {L"however,", 1},
      // "!" and the marks outside the punctuation set stay with the word.
      {L"Stop!", 0}, {L"Stpo!", 0}, {L"hello!", 0}, {L"\u00ABreceive\u00BB", 0}, {L"\u201Creceive\u201D", 0},
      // A comma, a period or a closing bracket ends the word; addresses are not checked.
      {L"hello,", 1}, {L"Hello.", 1}, {L"receive)", 1}, {L"recieve,", 0}, {L"http://vork.example/a?b=1", 1},
      {L"user@vork.example", 1}, {L"vorkexample.org", 1},
      // An entry that exists only with its "'s".
      {L"McDonald's", 1}, {L"McDonald", 0},
      // A prefix with a suffix needs both flags on the stem.
      {L"unkind", 1}, {L"unkinding", 0}, {L"kinding", 0}, {L"unplaying", 1}, {L"playing", 1},
      // Repeated letters in real words.
      {L"senselessness", 1},
      // Misspellings behind punctuation, in joined words and in mixed case.
      {L"(recieve)", 0}, {L"(receive)", 1}, {L"\"recieve\"", 0}, {L"\"receive\"", 1},
      {L"coudl've", 0}, {L"could've", 1}, {L"teh.cat", 0}, {L"the.cat", 1}, {L"e.g.", 1}, {L"hello wrld", 0},
      {L"hello world", 1}, {L"hELLO", 0}, {L"HELLO", 1}, {L"Hello", 1},
      // Letters of another script are checked; U+FFFD is no letter of any.
      {L"\u041C\u043E\u0441\u043A\u0432\u0430", 0}, {L"\uFFFD", 0}, {L"\u2014", 1},
  };
  for (const auto& c : cases) {
    int correct = -1;
    // Status and verdict are expected separately, so that a word left unchecked cannot pass as one
    // found wrong.
    EXPECT_EQ(VK_SUCCESS, Status(c.word, &correct)) << std::string(c.word, c.word + wcslen(c.word));
    EXPECT_EQ(c.correct, correct) << std::string(c.word, c.word + wcslen(c.word));
  }
}

TEST_F(CaseChecker, LongWordsAreLookedUpOrReportedUnchecked) {
  int correct = -1;
  EXPECT_EQ(VK_SUCCESS, Status(L"electroencephalographically", &correct));  // 27 letters
  EXPECT_EQ(1, correct);
  // One "l" fewer makes 26 letters and no entry. Length alone does not decide: the 27-letter entry
  // above is found, while an overlong word that is not found gets no verdict.
  EXPECT_EQ(VK_ERR_TEXT_TOO_LONG, Status(L"electroencephalographicaly", &correct));
  EXPECT_EQ(0, correct);
  auto r = NewResult();
  EXPECT_EQ(VK_ERR_TEXT_TOO_LONG, V_SpellChecker_Spell(checker_, L"electroencephalographicaly", r.get(), nullptr));
  EXPECT_EQ(0, r->SuggestionCount);
  EXPECT_EQ(-1, r->BestEditDistance);
}

// A user word over the length limit is accepted wherever it is checked,
// in any case form, and only while it is a user word.
TEST_F(CaseChecker, LongUserWordsAreAcceptedEverywhere) {
  const wchar_t* kLong = L"pneumonoultramicroscopicsilicovolcanoconiosisx";  // 46 letters, past the lookup limit
  const wchar_t* kRepeats = L"zzzzzzzzzzzzzzzzzzzzzzzzzzzzzz";            // 30 letters, no plausible word
  for (const wchar_t* word : {kLong, kRepeats, L"electroencephalographicaly"}) {
    const std::string label(word, word + wcslen(word));
    int correct = -1;
    EXPECT_EQ(VK_ERR_TEXT_TOO_LONG, Status(word, &correct)) << label;
    EXPECT_EQ(VK_SUCCESS, V_SpellChecker_AddUserWord(checker_, word)) << label;
    // Resets the variable to a value that is no verdict, so the 0 or 1 read next comes from the
    // new check.
    correct = -1;
    EXPECT_EQ(VK_SUCCESS, Status(word, &correct)) << label;
    EXPECT_EQ(1, correct) << label;
    auto r = NewResult();
    EXPECT_EQ(VK_SUCCESS, V_SpellChecker_Spell(checker_, word, r.get(), nullptr)) << label;
    EXPECT_EQ(1, r->IsWordCorrect) << label;
    EXPECT_EQ(1, r->IsUserWord) << label;
    EXPECT_EQ(0, r->SuggestionCount) << label;
    // The word was added in lower case; its capital form has to pass as well.
    std::wstring upper(word);
    for (wchar_t& ch : upper) ch = static_cast<wchar_t>(std::towupper(ch));
    EXPECT_EQ(VK_SUCCESS, Status(upper.c_str(), &correct)) << label;
    EXPECT_EQ(1, correct) << label;
    EXPECT_EQ(VK_SUCCESS, V_SpellChecker_RemoveUserWord(checker_, word)) << label;
    // Back to the first answer after removal, which shows that the user list was what made the
    // word acceptable.
    EXPECT_EQ(VK_ERR_TEXT_TOO_LONG, Status(word, &correct)) << label;
    EXPECT_EQ(0, correct) << label;
  }
}

TEST_F(CaseChecker, SuggestionsKeepTheDictionaryCase) {
  // Mixed case in an entry wins over the case typed, unlike "Hwllo", which passes its own capital
  // on to the suggestion.
  std::vector<std::wstring> phone = Suggestions(*Spell(L"iphone"));
  EXPECT_TRUE(Has(phone, L"iPhone"));
  EXPECT_FALSE(Has(phone, L"iphone"));
  EXPECT_EQ(0, Spell(L"PARIS")->SuggestionCount);
  EXPECT_TRUE(Has(Suggestions(*Spell(L"hELLO")), L"hello"));
  EXPECT_TRUE(Has(Suggestions(*Spell(L"hello wrld")), L"world"));
  EXPECT_TRUE(Has(Suggestions(*Spell(L"(recieve)")), L"receive"));
  // A swap of neighbours is one edit: "trust" comes before words two edits away.
  auto swapped = Spell(L"turst");
  ASSERT_GT(swapped->SuggestionCount, 0);
  EXPECT_STREQ(L"trust", swapped->Suggestions[0]);
  EXPECT_EQ(1, swapped->BestEditDistance);
}

TEST_F(CaseChecker, UnknownLanguagesAreRefused) {
  // "none", a language without the checker's rules (Bulgarian, Korean) and
  // ids outside the OCR engine's list.
  for (int32_t language : {-1, 0, 6, 30, OCR_LANGUAGE_COUNT - 1, OCR_LANGUAGE_COUNT, 999, INT32_MIN}) {
    VKSPELLCHECKER other = reinterpret_cast<VKSPELLCHECKER>(0x1);
    // The dictionary path is a good one, so the language id is the sole reason for the refusal.
    EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_SpellChecker_Create(&other, language, words_.path())) << language;
    EXPECT_EQ(reinterpret_cast<VKSPELLCHECKER>(0x1), other);
  }
}

TEST_F(CaseChecker, ManyUserWords) {
  std::wstring list;
  // The list is a run of words, each closed by a null character. The null is appended as a
  // one-character string because adding the literal L"\0" would append nothing.
  for (int i = 0; i < 20000; ++i) list += L"vork" + std::to_wstring(i) + L"x" + std::wstring(1, L'\0');
  // An empty word marks the end of the list.
  list += std::wstring(1, L'\0');
  ASSERT_EQ(VK_SUCCESS, V_SpellChecker_AddUserWords(checker_, list.c_str()));
  int correct = -1;
  // Checks the last of the 20000 words, so a list cut short would be noticed, and does so with a
  // capital that the added form lacks.
  EXPECT_EQ(VK_SUCCESS, Status(L"Vork19999x", &correct));
  EXPECT_EQ(1, correct);
  EXPECT_EQ(VK_SUCCESS, V_SpellChecker_RemoveUserWords(checker_, list.c_str()));
  EXPECT_EQ(VK_SUCCESS, Status(L"vork19999x", &correct));
  EXPECT_EQ(0, correct);
}

TEST_F(CaseChecker, ShutdownWhileOtherThreadsCheck) {
  std::atomic<bool> stopped{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      auto r = NewResult();
      for (;;) {
        // Read before the check starts. Had it been read afterwards, a check that finished
        // properly just before the shutdown could be counted as wrong.
        bool after = stopped.load();
        int32_t status = checker_->Spell(L"recieve", r.get(), nullptr);
        // The refusal is how a thread learns of the shutdown; the loop has no other exit.
        if (status == VK_ERR_INVALID_PARAMETER) return;
        if (status != VK_SUCCESS || after) ++wrong;
      }
    });
  // Gives the threads time to be in the middle of checks when the shutdown comes.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  checker_->Shutdown();
  // Set after Shutdown has returned, so a check that starts once this is seen must be refused.
  stopped = true;
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(0, wrong.load());
  // Shutdown ends the service but not the object: it can still be asked for its state, and
  // TearDown destroys it later.
  EXPECT_EQ(0, checker_->IsStarted());
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, checker_->AddUserWord(L"word"));
  // The written null and the literal's own terminator together form the double null that ends a
  // word list.
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, checker_->RemoveUserWords(L"word\0"));
}

// A word-length limit below one letter would leave every word unchecked:
// it is refused, and the checker keeps the limit it had.
TEST_F(Checker, WordLengthLimitsBelowOneAreRefused) {
  SpellCheckerOptionsRecord set = Defaults();
  // Differs from the default, so the later check for 12 also shows that a refused record does not
  // reset the limit.
  set.MaximumWordLength = 12;
  ASSERT_EQ(VK_SUCCESS, V_SpellChecker_SetOptions(checker_, &set));
  for (int32_t limit : {0, -1, INT32_MIN}) {
    // The limit has to be refused in both record forms, the short one included.
    for (uint32_t size : {SPELL_OPTIONS_SIZE, SPELL_OPTIONS_SHORT_SIZE}) {
      SpellCheckerOptionsRecord bad = Defaults();
      bad.uStructSize = size;
      bad.MaximumWordLength = limit;
      bad.IgnoreWordsWithDigits = 1;  // nothing of a refused record is taken
      EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_SpellChecker_SetOptions(checker_, &bad)) << limit << " " << size;
      SpellCheckerOptionsRecord got;
      memset(&got, 0, sizeof got);
      got.uStructSize = SPELL_OPTIONS_SIZE;
      ASSERT_EQ(VK_SUCCESS, V_SpellChecker_GetOptions(checker_, &got));
      EXPECT_EQ(12, got.MaximumWordLength) << limit;
      EXPECT_EQ(0, got.IgnoreWordsWithDigits) << limit;
      // Passed with a check, it is refused there too and no verdict is made.
      auto r = NewResult();
      r->IsWordCorrect = 7;
      EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_SpellChecker_IsWordCorrect(checker_, L"word", r.get(), &bad)) << limit;
      EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_SpellChecker_Spell(checker_, L"word", r.get(), &bad)) << limit;
    }
  }
  // The checker still answers with the limit it kept; one letter is a limit.
  EXPECT_EQ(1, Correct(L"word"));
  SpellCheckerOptionsRecord one = Defaults();
  // The smallest limit accepted. "wrod" has four letters and is no entry, so it is now reported as
  // too long instead of wrong.
  one.MaximumWordLength = 1;
  EXPECT_EQ(VK_SUCCESS, V_SpellChecker_SetOptions(checker_, &one));
  auto r = NewResult();
  EXPECT_EQ(VK_ERR_TEXT_TOO_LONG, V_SpellChecker_IsWordCorrect(checker_, L"wrod", r.get(), &one));
}
