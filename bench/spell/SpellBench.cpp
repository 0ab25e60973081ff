// The built-in spell checker against libhunspell on the same source
// dictionary (en_US, converted at build time). Goals:
// - IsWordCorrect on 200,000 tokens (180,000 from the American word list,
//   taken round again when it has fewer, and 20,000 seeded misspellings) at
//   least as fast as Hunspell::spell;
// - Spell on 2,000 seeded one-edit misspellings in at most twice the time of
//   Hunspell::suggest;
// - loading the dictionary in at most 1.5 times Hunspell's load.
// Verdict agreement and the intended word's top-three rate are reported.
#include <hunspell/hunspell.hxx>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "SpellCorpus.h"
#include "vkspellchecker.h"
#include "vkstatus.h"
#include "../BenchTiming.h"

using namespace spellcorpus;

namespace {

using vkbench::Best;
using vkbench::Clock;
using vkbench::Seconds;
const char* kAff = "/usr/share/hunspell/en_US.aff";
const char* kDic = "/usr/share/hunspell/en_US.dic";
const char* kWords = "/usr/share/dict/american-english-large";

bool Report(const char* what, double ours, double anchor, double limit, const char* call) {
  double ratio = ours / anchor;
  bool ok = ratio <= limit;
  printf("%-34s ours %9.2f ms  hunspell %9.2f ms (%s)  ratio %.2f (goal <= %.2f) %s\n", what, ours * 1e3,
         anchor * 1e3, call, ratio, limit, ok ? "ok" : "MISSED");
  return ok;
}

}  // namespace

int main() {
  std::string path = std::string(VK_SPELL_DICTIONARY_DIR) + "/VORK.en.dic";
  bool ok = true;

  // Load.
  double ourLoad = Best(5, [&] {
    VKSPELLCHECKER c = nullptr;
    if (V_SpellChecker_Create(&c, 1, path.c_str()) != VK_SUCCESS) {
      fprintf(stderr, "cannot load %s\n", path.c_str());
      exit(2);
    }
    V_SpellChecker_Destroy(c);
  });
  double theirLoad = Best(5, [&] { Hunspell h(kAff, kDic); });
  ok &= Report("dictionary load", ourLoad, theirLoad, 1.5, "Hunspell(aff, dic)");

  VKSPELLCHECKER checker = nullptr;
  V_SpellChecker_Create(&checker, 1, path.c_str());
  Hunspell hunspell(kAff, kDic);
  std::unique_ptr<VKSPELLRESULT> result(new VKSPELLRESULT());
  memset(result.get(), 0, sizeof(VKSPELLRESULT));
  result->uStructSize = SPELL_RESULT_SIZE;

  // Verdicts.
  std::vector<std::string> words = Tokens(kWords, 1, 180000);
  std::vector<Misspelling> misspelt = Misspellings(words, 20000, 3);
  std::vector<std::string> tokens;
  for (size_t i = 0; tokens.size() < 180000 && !words.empty(); ++i) tokens.push_back(words[i % words.size()]);
  for (const Misspelling& m : misspelt) tokens.push_back(m.word);
  Random shuffle(5);
  for (size_t i = tokens.size() - 1; i > 0; --i) std::swap(tokens[i], tokens[shuffle.Next((uint32_t)i + 1)]);
  std::vector<std::wstring> wide;
  for (const std::string& t : tokens) wide.push_back(Wide(t));
  size_t ourCorrect = 0, theirCorrect = 0, agree = 0;
  double ourSpell = Best(3, [&] {
    ourCorrect = 0;
    for (const std::wstring& w : wide) {
      V_SpellChecker_IsWordCorrect(checker, w.c_str(), result.get(), nullptr);
      ourCorrect += (size_t)result->IsWordCorrect;
    }
  });
  double theirSpell = Best(3, [&] {
    theirCorrect = 0;
    for (const std::string& t : tokens) theirCorrect += hunspell.spell(t) ? 1 : 0;
  });
  for (size_t i = 0; i < tokens.size(); ++i) {
    V_SpellChecker_IsWordCorrect(checker, wide[i].c_str(), result.get(), nullptr);
    agree += (result->IsWordCorrect == 1) == hunspell.spell(tokens[i]) ? 1 : 0;
  }
  printf("%zu tokens: accepted ours %zu, hunspell %zu; verdicts agree on %.4f\n", tokens.size(), ourCorrect,
         theirCorrect, (double)agree / (double)tokens.size());
  ok &= Report("IsWordCorrect, 200,000 tokens", ourSpell, theirSpell, 1.0, "Hunspell::spell");
  ok &= (double)agree / (double)tokens.size() >= 0.99;

  // Suggestions.
  std::vector<Misspelling> errors = Misspellings(words, 2000, 9);
  size_t ourTop = 0, theirTop = 0;
  double ourSuggest = Best(1, [&] {
    ourTop = 0;
    for (const Misspelling& m : errors) {
      std::wstring w = Wide(m.word), intended = Wide(m.intended);
      V_SpellChecker_Spell(checker, w.c_str(), result.get(), nullptr);
      for (int i = 0; i < result->SuggestionCount && i < 3; ++i) ourTop += intended == result->Suggestions[i];
    }
  });
  double theirSuggest = Best(1, [&] {
    theirTop = 0;
    for (const Misspelling& m : errors) {
      std::vector<std::string> s = hunspell.suggest(m.word);
      for (size_t i = 0; i < s.size() && i < 3; ++i) theirTop += s[i] == m.intended;
    }
  });
  printf("intended word in the top three: ours %zu, hunspell %zu of %zu (ratio %.3f, goal >= 0.95)\n", ourTop,
         theirTop, errors.size(), (double)ourTop / (double)std::max<size_t>(theirTop, 1));
  ok &= Report("Spell, 2,000 misspellings", ourSuggest, theirSuggest, 2.0, "Hunspell::suggest");
  ok &= (double)ourTop >= 0.95 * (double)theirTop;

  V_SpellChecker_Destroy(checker);
  return ok ? 0 : 1;
}
