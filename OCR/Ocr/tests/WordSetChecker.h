// A spell checker the OCR tests stand in for a dictionary: it knows a set of
// words, answers for one language and records every word it is asked about.
#ifndef VKOCR_TESTS_WORDSETCHECKER_H
#define VKOCR_TESTS_WORDSETCHECKER_H

#include <set>
#include <string>
#include <vector>

#include "vkspellchecker.h"

// Answers from a fixed word set so that tests get repeatable verdicts and can look up afterwards
// what was queried. Spell and IsWordCorrect share one path, so either call adds one entry to asked
// and sets the verdict in the caller's record. The dictionary, option and user word calls report 1
// and change nothing, so the set stays as the constructor got it.
class WordSetChecker : public vkspellchecker::ISpellChecker {
 public:
  // Passing false for started makes IsStarted answer 0, but the word queries still work.
  WordSetChecker(int32_t language, std::set<std::wstring> words, bool started = true)
      : words_(std::move(words)), language_(language), started_(started) {}
  int32_t FindLanguageDictionary(int32_t, const char*, const char*, const char*) override { return 1; }
  int32_t LoadDictionaryByCallback(int32_t, const char*, const char*, const char*) override { return 1; }
  void Shutdown() override {}
  int32_t IsStarted() override { return started_ ? 1 : 0; }
  int32_t GetLanguage() override { return language_; }
  int32_t GetOptions(vkspellchecker::SpellCheckerOptionsRecord*) override { return 1; }
  int32_t SetOptions(const vkspellchecker::SpellCheckerOptionsRecord*) override { return 1; }
  int32_t Spell(const wchar_t* word, vkspellchecker::SpellResultRecord* r,
                const vkspellchecker::SpellCheckerOptionsRecord* o) override {
    return IsWordCorrect(word, r, o);
  }
  int32_t IsWordCorrect(const wchar_t* word, vkspellchecker::SpellResultRecord* r,
                        const vkspellchecker::SpellCheckerOptionsRecord*) override {
    // The word is logged before the lookup, repeats included, so asked keeps call order. Neither
    // word nor r may be null.
    asked.push_back(word);
    // The match is exact, case included: with "word" in the set, "Word" gets 0.
    r->IsWordCorrect = words_.count(word) ? 1 : 0;
    return 1;
  }
  int32_t AddUserWord(const wchar_t*) override { return 1; }
  int32_t AddUserWords(const wchar_t*) override { return 1; }
  int32_t RemoveUserWord(const wchar_t*) override { return 1; }
  int32_t RemoveUserWords(const wchar_t*) override { return 1; }
  int32_t AddReplacementPair(const wchar_t*) override { return 1; }
  std::vector<std::wstring> asked;

 protected:
  std::set<std::wstring> words_;

 private:
  int32_t language_;
  bool started_;
};

#endif
