// The checker against Hunspell on the same source dictionary. Hunspell is a
// reference, not an oracle: the recognition rules of this checker differ, so
// the checks are rates.
#include <gtest/gtest.h>
#include <hunspell/hunspell.hxx>
#include <string.h>

#include <ctype.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "SpellCorpus.h"
#include "VkFixtureCache.h"
#include "vkspellchecker.h"
#include "vkstatus.h"

using namespace spellcorpus;

namespace {

std::string DictionaryPath() {
  const char* dir = getenv("VK_SPELL_DICTIONARY_DIR");
  return std::string(dir ? dir : ".") + "/VORK.en.dic";
}

class Agreement : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(VK_SUCCESS, V_SpellChecker_Create(&checker_, 1, DictionaryPath().c_str()));
    hunspell_.reset(new Hunspell("/usr/share/hunspell/en_US.aff", "/usr/share/hunspell/en_US.dic"));
    result_.reset(new VKSPELLRESULT());
    memset(result_.get(), 0, sizeof(VKSPELLRESULT));
    result_->uStructSize = SPELL_RESULT_SIZE;
  }
  void TearDown() override {
    if (checker_) V_SpellChecker_Destroy(checker_);
  }
  bool Ours(const std::string& w) {
    EXPECT_EQ(VK_SUCCESS, V_SpellChecker_IsWordCorrect(checker_, Wide(w).c_str(), result_.get(), nullptr));
    return result_->IsWordCorrect == 1;
  }

  VKSPELLCHECKER checker_ = nullptr;
  std::unique_ptr<Hunspell> hunspell_;
  std::unique_ptr<VKSPELLRESULT> result_;
};

}  // namespace

TEST_F(Agreement, VerdictsAgreeOnWordsAndMisspellings) {
  std::vector<std::string> words = Tokens("/usr/share/dict/american-english-large", 10, 20000);
  ASSERT_GT(words.size(), 10000u);
  std::vector<Misspelling> misspelt = Misspellings(words, 5000, 7);
  size_t agree = 0, total = 0;
  std::vector<std::string> differing;
  auto compare = [&](const std::string& w) {
    bool ours = Ours(w);
    bool theirs = hunspell_->spell(w);
    ++total;
    if (ours == theirs) {
      ++agree;
    } else if (differing.size() < 20) {
      differing.push_back(w + (ours ? " (ours only)" : " (hunspell only)"));
    }
  };
  for (const std::string& w : words) compare(w);
  for (const Misspelling& m : misspelt) compare(m.word);
  double rate = (double)agree / (double)total;
  std::string sample;
  for (const std::string& d : differing) sample += d + "\n";
  EXPECT_GE(rate, 0.99) << "agreement " << rate << " on " << total << "\n" << sample;
  printf("verdicts agree on %zu of %zu tokens (%.4f)\n", agree, total, rate);
}

namespace hunspell_agreement_detail {

// Hunspell's first three suggestions for each word, kept in a folder under
// the temporary folder keyed by the dictionary and the words: the reference
// costs most of the test's time, and both build trees ask it the same
// questions.
std::vector<std::vector<std::string>> ReferenceTopThree(Hunspell* hunspell, const std::vector<Misspelling>& words) {
  std::string stamp = vk_fixture_cache::FileStamps({"/usr/share/hunspell/en_US.aff", "/usr/share/hunspell/en_US.dic"});
  for (const Misspelling& m : words) stamp += m.word + '\0';
  const std::string dir = vk_fixture_cache::KeyedFolder("vk-hunspell-top3", vk_fixture_cache::HashBytes(stamp));
  const std::string name = dir + "/top3.txt";
  std::vector<std::vector<std::string>> top;
  // Hunspell's suggestions are slow and each word's stands alone: the words
  // are shared out among a few threads, each with a Hunspell of its own.
  auto ask = [&](FILE* out) {
    top.assign(words.size(), {});
    const size_t threads = std::max<size_t>(1, std::min<size_t>(4, std::thread::hardware_concurrency()));
    auto share = [&](Hunspell* speller, size_t first) {
      for (size_t k = first; k < words.size(); k += threads) {
        std::vector<std::string> h = speller->suggest(words[k].word);
        if (h.size() > 3) h.resize(3);
        top[k] = h;
      }
    };
    // Made one after another: Hunspell's loading sets up shared tables.
    std::vector<std::unique_ptr<Hunspell>> own;
    for (size_t t = 1; t < threads; ++t)
      own.emplace_back(new Hunspell("/usr/share/hunspell/en_US.aff", "/usr/share/hunspell/en_US.dic"));
    std::vector<std::thread> helpers;
    for (size_t t = 1; t < threads; ++t) helpers.emplace_back([&share, &own, t] { share(own[t - 1].get(), t); });
    share(hunspell, 0);
    for (std::thread& helper : helpers) helper.join();
    for (size_t k = 0; out && k < words.size(); ++k) {
      fputs(words[k].word.c_str(), out);
      for (const std::string& w : top[k]) fprintf(out, "\t%s", w.c_str());
      fputc('\n', out);
    }
  };
  // Asked once for every program and both trees, under the folder's lock.
  const bool made = vk_fixture_cache::MakeOnce(dir, "asked", [&](const std::string&) {
    FILE* out = fopen(name.c_str(), "w");
    if (!out) return false;
    ask(out);
    return fclose(out) == 0;
  });
  if (!top.empty()) return top;
  if (FILE* f = made ? fopen(name.c_str(), "r") : nullptr) {
    char line[1024];
    while (fgets(line, sizeof line, f)) {
      std::vector<std::string> fields;
      std::string field;
      for (const char* c = line; *c && *c != '\n'; ++c) {
        if (*c == '\t') {
          fields.push_back(field);
          field.clear();
        } else {
          field += *c;
        }
      }
      fields.push_back(field);
      fields.erase(fields.begin());  // the word itself
      top.push_back(fields);
    }
    fclose(f);
    if (top.size() == words.size()) return top;
    top.clear();
  }
  ask(nullptr);  // no folder to keep them in
  return top;
}

}  // namespace hunspell_agreement_detail

TEST_F(Agreement, IntendedWordInTopThree) {
  std::vector<std::string> words = Tokens("/usr/share/dict/american-english-large", 10, 20000);
  std::vector<Misspelling> misspelt = Misspellings(words, 300, 11);
  const std::vector<std::vector<std::string>> reference =
      hunspell_agreement_detail::ReferenceTopThree(hunspell_.get(), misspelt);
  ASSERT_EQ(misspelt.size(), reference.size());
  size_t ours = 0, theirs = 0;
  for (size_t k = 0; k < misspelt.size(); ++k) {
    const Misspelling& m = misspelt[k];
    ASSERT_EQ(VK_SUCCESS, V_SpellChecker_Spell(checker_, Wide(m.word).c_str(), result_.get(), nullptr));
    std::wstring intended = Wide(m.intended);
    for (int i = 0; i < result_->SuggestionCount && i < 3; ++i)
      if (intended == result_->Suggestions[i]) ++ours;
    for (const std::string& h : reference[k])
      if (h == m.intended) ++theirs;
  }
  printf("intended word in the top three: ours %zu, hunspell %zu of %zu\n", ours, theirs, misspelt.size());
  EXPECT_GE((double)ours, 0.95 * (double)theirs);
}

TEST_F(Agreement, WordsInCapitalsBracketsAndBeforePunctuation) {
  // Hunspell judges the word without the marks the checker strips; a word
  // written against "!" is checked with it, and Hunspell judges it so too.
  std::vector<std::string> words = Tokens("/usr/share/dict/american-english-large", 37, 4000);
  ASSERT_GT(words.size(), 3000u);
  static const char* const kMarks[] = {",", ".", ";", ":", "!", "?", ")"};
  size_t agree = 0, total = 0;
  std::string differing;
  for (size_t i = 0; i < words.size(); ++i) {
    std::string upper = words[i], capital = words[i];
    for (char& c : upper) c = (char)toupper((unsigned char)c);
    capital[0] = (char)toupper((unsigned char)capital[0]);
    const std::pair<std::string, std::string> forms[] = {
        {upper, upper},
        {capital + kMarks[i % 7], i % 7 == 4 ? capital + kMarks[i % 7] : capital},
        {"(" + words[i] + ")", words[i]},
        {"\"" + words[i] + "\"", words[i]}};
    for (const auto& f : forms) {
      bool ours = Ours(f.first);
      ++total;
      if (ours == hunspell_->spell(f.second)) {
        ++agree;
      } else if (differing.size() < 400) {
        differing += f.first + " ";
      }
    }
  }
  double rate = (double)agree / (double)total;
  EXPECT_GE(rate, 0.995) << differing;
  printf("verdicts on marked words agree on %zu of %zu (%.4f)\n", agree, total, rate);
}
