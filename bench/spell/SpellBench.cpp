// The built-in spell checker against libhunspell in one process, on the
// same source dictionaries (converted at build time), for English, German,
// French, Spanish and Italian. Per language:
// - verdicts on words of the language's word list that Hunspell accepts and
//   on one-edit misspellings that it rejects (agreement on correct words at
//   least 99.5% in English; reported for the others);
// - IsWordCorrect on all of them at least 1.5 times Hunspell::spell's speed;
// - Spell on a share of the misspellings at least 5 times Hunspell::suggest's
//   speed, with the intended word first within 2 points and among the first
//   five within 1 point of Hunspell's rates (English; reported for the others);
// - dictionary memory at most 1.5 times Hunspell's.
// English also checks that 20,000 user words neither take long to add nor
// slow the checks down.
// The process exits non-zero when a goal is missed.
#include <hunspell/hunspell.hxx>
#include <locale.h>
#include <malloc.h>
#include <string.h>
#include <wctype.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../BenchTiming.h"
#include "SpellCorpus.h"
#include "vkspellchecker.h"
#include "vkstatus.h"

using namespace spellcorpus;

namespace {

using vkbench::Best;

struct Language {
  const char* code;
  int32_t id;
  const char* hunspell;
  const char* wordList;
  size_t correct;
  size_t misspelt;
  size_t suggested;
  bool accuracyGoals;
};

const Language kLanguages[] = {
    {"en", 1, "en_US", "/usr/share/dict/american-english-large", 50000, 20000, 400, true},
    {"de", 4, "de_DE", "/usr/share/dict/ngerman", 10000, 5000, 150, false},
    {"fr", 3, "fr", "/usr/share/dict/french", 10000, 5000, 150, false},
    {"es", 2, "es_ES", "/usr/share/dict/spanish", 10000, 5000, 150, false},
    {"it", 5, "it_IT", "/usr/share/dict/italian", 10000, 5000, 150, false},
};

// Large blocks are mapped apart from the heap; both count.
size_t HeapInUse() {
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

bool g_ok = true;

void Goal(const char* language, const char* what, double value, double limit, bool atLeast, const char* unit) {
  bool ok = atLeast ? value >= limit : value <= limit;
  printf("  %-2s %-44s %8.3f%s (goal %s %.3f%s) %s\n", language, what, value, unit, atLeast ? ">=" : "<=", limit,
         unit, ok ? "ok" : "MISSED");
  g_ok = g_ok && ok;
}

void Note(const char* language, const char* what, double value, const char* unit) {
  printf("  %-2s %-44s %8.3f%s\n", language, what, value, unit);
}

VKSPELLRESULT* NewResult() {
  VKSPELLRESULT* r = new VKSPELLRESULT();
  memset(r, 0, sizeof(*r));
  r->uStructSize = SPELL_RESULT_SIZE;
  return r;
}

std::wstring AlphabetOf(const std::vector<std::string>& words) {
  std::wstring alphabet;
  for (size_t i = 0; i < words.size(); i += 7)
    for (wchar_t c : Wide(words[i]))
      if ((uint32_t)towupper((wint_t)c) != (uint32_t)c && alphabet.find(c) == std::wstring::npos) alphabet += c;
  return alphabet;
}

void RunLanguage(const Language& lang) {
  std::string ours = std::string(VK_SPELL_DICTIONARY_DIR) + "/VORK." + lang.code + ".dic";
  std::string aff = std::string("/usr/share/hunspell/") + lang.hunspell + ".aff";
  std::string dic = std::string("/usr/share/hunspell/") + lang.hunspell + ".dic";
  printf("== %s (%s)\n", lang.code, lang.hunspell);

  // Memory: the heap that each dictionary keeps once loaded.
  malloc_trim(0);
  size_t before = HeapInUse();
  VKSPELLCHECKER checker = nullptr;
  if (V_SpellChecker_Create(&checker, lang.id, ours.c_str()) != VK_SUCCESS) {
    fprintf(stderr, "cannot load %s\n", ours.c_str());
    exit(2);
  }
  size_t ourMemory = HeapInUse() - before;
  before = HeapInUse();
  std::unique_ptr<Hunspell> hunspell(new Hunspell(aff.c_str(), dic.c_str()));
  size_t theirMemory = HeapInUse() - before;
  Note(lang.code, "dictionary memory, ours (MB)", ourMemory / 1048576.0, "");
  Note(lang.code, "dictionary memory, Hunspell (MB)", theirMemory / 1048576.0, "");
  Goal(lang.code, "memory ratio ours / Hunspell", (double)ourMemory / (double)theirMemory, 1.5, false, "");

  // Samples.
  size_t available = CountTokens(lang.wordList);
  std::vector<std::string> list = Tokens(lang.wordList, std::max<size_t>(1, available / (lang.correct * 2)), SIZE_MAX);
  std::vector<std::string> correct;
  for (const std::string& w : list)
    if (correct.size() < lang.correct && hunspell->spell(w)) correct.push_back(w);
  std::vector<Misspelling> misspelt = Misspellings(correct, lang.misspelt, 7, AlphabetOf(correct),
                                                   [&](const Misspelling& m) { return !hunspell->spell(m.word); });
  // Words as text shows them: a tenth in capitals, a tenth capitalised
  // before punctuation, a tenth in brackets; the reference judges the word
  // without its punctuation. Misspellings get brackets likewise.
  std::vector<std::string> tokens;
  static const char* const kMarks[] = {",", ".", ";", ":", "!", "?"};
  for (size_t i = 0; i < correct.size(); ++i) {
    std::wstring w = Wide(correct[i]);
    std::wstring v = w;
    std::string suffix;
    if (i % 10 == 1) {
      for (wchar_t& c : v) c = (wchar_t)towupper((wint_t)c);
    } else if (i % 10 == 2) {
      v[0] = (wchar_t)towupper((wint_t)v[0]);
      suffix = kMarks[i / 10 % 6];
    }
    std::string bare = Utf8(v);
    if (v != w && !hunspell->spell(bare)) {
      bare = correct[i];
      suffix.clear();
    }
    tokens.push_back(i % 10 == 3 ? "(" + bare + ")" : bare + suffix);
  }
  for (size_t i = 0; i < misspelt.size(); ++i)
    tokens.push_back(i % 10 == 3 ? "(" + misspelt[i].word + ")" : misspelt[i].word);
  std::vector<std::wstring> wide;
  for (const std::string& t : tokens) wide.push_back(Wide(t));
  // Hunspell is timed on what it would be given: the words without marks.
  std::vector<std::string> plain(correct);
  for (const Misspelling& m : misspelt) plain.push_back(m.word);
  std::unique_ptr<VKSPELLRESULT> result(NewResult());

  // Verdicts.
  size_t acceptedCorrect = 0, rejectedMisspelt = 0, differing = 0;
  std::string examples;
  for (size_t i = 0; i < wide.size(); ++i) {
    V_SpellChecker_IsWordCorrect(checker, wide[i].c_str(), result.get(), nullptr);
    bool agrees = (i < correct.size()) == (result->IsWordCorrect == 1);
    if (i < correct.size()) acceptedCorrect += agrees;
    else rejectedMisspelt += agrees;
    if (!agrees && ++differing <= 8) examples += " " + tokens[i];
  }
  if (differing) printf("  %-2s verdicts differ on %zu, such as%s\n", lang.code, differing, examples.c_str());
  double onCorrect = 100.0 * (double)acceptedCorrect / (double)correct.size();
  double onMisspelt = 100.0 * (double)rejectedMisspelt / (double)misspelt.size();
  printf("  %-2s %zu correct words, %zu misspellings\n", lang.code, correct.size(), misspelt.size());
  if (lang.accuracyGoals) {
    Goal(lang.code, "agreement on correct words (%)", onCorrect, 99.5, true, "");
  } else {
    Note(lang.code, "agreement on correct words (%)", onCorrect, "");
  }
  Note(lang.code, "agreement on misspellings (%)", onMisspelt, "");

  // Check speed, both on the same words without marks.
  std::vector<std::wstring> plainWide;
  for (const std::string& t : plain) plainWide.push_back(Wide(t));
  size_t sink = 0;
  // Rounds alternate between the two, so that a busy moment of the machine
  // falls on both; each keeps its best round.
  double ourCheck = 1e9, theirCheck = 1e9;
  for (int round = 0; round < 5; ++round) {
    ourCheck = std::min(ourCheck, Best(1, [&] {
      for (const std::wstring& w : plainWide) {
        V_SpellChecker_IsWordCorrect(checker, w.c_str(), result.get(), nullptr);
        sink += (size_t)result->IsWordCorrect;
      }
    }));
    theirCheck = std::min(theirCheck, Best(1, [&] {
      for (const std::string& t : plain) sink += hunspell->spell(t) ? 1 : 0;
    }));
  }
  Note(lang.code, "IsWordCorrect per word, ours (us)", ourCheck / (double)plainWide.size() * 1e6, "");
  Note(lang.code, "Hunspell::spell per word (us)", theirCheck / (double)plain.size() * 1e6, "");
  Goal(lang.code, "check speed, times Hunspell's", theirCheck / ourCheck, 1.5, true, "x");

  // Suggestions, on misspellings spread over the sample.
  std::vector<Misspelling> asked;
  size_t step = std::max<size_t>(1, misspelt.size() / lang.suggested);
  for (size_t i = 0; i < misspelt.size() && asked.size() < lang.suggested; i += step) asked.push_back(misspelt[i]);
  size_t ourFirst = 0, ourFive = 0, theirFirst = 0, theirFive = 0;
  // Swapped neighbours are counted apart as well.
  auto swapped = [](const Misspelling& m) {
    if (m.word.size() != m.intended.size()) return false;
    size_t i = 0;
    while (i < m.word.size() && m.word[i] == m.intended[i]) ++i;
    return i + 1 < m.word.size() && m.word[i] == m.intended[i + 1] && m.word[i + 1] == m.intended[i] &&
           m.word.compare(i + 2, std::string::npos, m.intended, i + 2, std::string::npos) == 0;
  };
  size_t swaps = 0, ourSwapFirst = 0, theirSwapFirst = 0;
  for (const Misspelling& m : asked) swaps += swapped(m);
  double ourSuggest = Best(1, [&] {
    for (const Misspelling& m : asked) {
      std::wstring w = Wide(m.word), intended = Wide(m.intended);
      V_SpellChecker_Spell(checker, w.c_str(), result.get(), nullptr);
      for (int i = 0; i < result->SuggestionCount && i < 5; ++i) {
        if (intended != result->Suggestions[i]) continue;
        ourFirst += i == 0;
        ourSwapFirst += i == 0 && swapped(m);
        ++ourFive;
      }
    }
  });
  double theirSuggest = Best(1, [&] {
    for (const Misspelling& m : asked) {
      std::vector<std::string> s = hunspell->suggest(m.word);
      for (size_t i = 0; i < s.size() && i < 5; ++i) {
        if (s[i] != m.intended) continue;
        theirFirst += i == 0;
        theirSwapFirst += i == 0 && swapped(m);
        ++theirFive;
      }
    }
  });
  double n = (double)asked.size();
  Note(lang.code, "Spell per word, ours (ms)", ourSuggest / n * 1e3, "");
  Note(lang.code, "Hunspell::suggest per word (ms)", theirSuggest / n * 1e3, "");
  Goal(lang.code, "suggestion speed, times Hunspell's", theirSuggest / ourSuggest, 5.0, true, "x");
  Note(lang.code, "intended word first, ours (%)", 100.0 * ourFirst / n, "");
  Note(lang.code, "intended word first, Hunspell (%)", 100.0 * theirFirst / n, "");
  Note(lang.code, "intended word in the first five, ours (%)", 100.0 * ourFive / n, "");
  Note(lang.code, "intended word in the first five, Hunspell (%)", 100.0 * theirFive / n, "");
  if (swaps) {
    Note(lang.code, "swaps: intended word first, ours (%)", 100.0 * ourSwapFirst / (double)swaps, "");
    Note(lang.code, "swaps: intended word first, Hunspell (%)", 100.0 * theirSwapFirst / (double)swaps, "");
  }
  double firstGap = 100.0 * ((double)theirFirst - (double)ourFirst) / n;
  double fiveGap = 100.0 * ((double)theirFive - (double)ourFive) / n;
  if (lang.accuracyGoals) {
    Goal(lang.code, "top-1 points behind Hunspell", firstGap, 2.0, false, "");
    Goal(lang.code, "top-5 points behind Hunspell", fiveGap, 1.0, false, "");
  }

  if (lang.id == 1) {
    // User words: adding 20,000 takes about as long as checking them, and
    // checks with them cost what checks without them do.
    std::wstring list;
    for (int i = 0; i < 20000; ++i) list += L"vorkuser" + std::to_wstring(i) + std::wstring(1, L'\0');
    list += std::wstring(1, L'\0');
    double plain = Best(3, [&] {
      for (size_t i = 0; i < 20000; ++i) V_SpellChecker_IsWordCorrect(checker, wide[i].c_str(), result.get(), nullptr);
    });
    double adding = Best(1, [&] { V_SpellChecker_AddUserWords(checker, list.c_str()); });
    double withUsers = Best(3, [&] {
      for (size_t i = 0; i < 20000; ++i) V_SpellChecker_IsWordCorrect(checker, wide[i].c_str(), result.get(), nullptr);
    });
    Goal(lang.code, "AddUserWords(20,000) / 20,000 checks", adding / plain, 2.0, false, "");
    Goal(lang.code, "checks with 20,000 user words / without", withUsers / plain, 1.5, false, "");
  }
  if (sink == 42) printf(" ");
  V_SpellChecker_Destroy(checker);
}

}  // namespace

int main(int argc, char** argv) {
  setlocale(LC_ALL, "C.UTF-8");
  for (const Language& lang : kLanguages) {
    if (argc > 1 && strcmp(argv[1], lang.code) != 0) continue;
    RunLanguage(lang);
  }
  printf(g_ok ? "all spell checker goals met\n" : "spell checker goals MISSED\n");
  return g_ok ? 0 : 1;
}
