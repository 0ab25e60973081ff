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

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "SpellCorpus.h"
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

// Hunspell's first three suggestions for each word, kept in a file under
// the temporary folder named after the dictionary and the words: the reference costs most of
// the test's time, and both build trees ask it the same questions.
std::vector<std::vector<std::string>> ReferenceTopThree(Hunspell* hunspell, const std::vector<Misspelling>& words) {
  uint64_t key = 1469598103934665603ull;
  auto mix = [&key](const std::string& text) {
    for (unsigned char c : text) key = (key ^ c) * 1099511628211ull;
    key = (key ^ 0xff) * 1099511628211ull;
  };
  for (const char* file : {"/usr/share/hunspell/en_US.aff", "/usr/share/hunspell/en_US.dic"}) {
    struct stat st;
    if (stat(file, &st) == 0) mix(std::to_string(st.st_size) + ":" + std::to_string(st.st_mtime));
  }
  for (const Misspelling& m : words) mix(m.word);
  char leaf[64];
  snprintf(leaf, sizeof leaf, "vk_hunspell_top3_%016llx.txt", static_cast<unsigned long long>(key));
  const std::string named = ::testing::TempDir() + "/" + leaf;
  const char* name = named.c_str();
  std::vector<std::vector<std::string>> top;
  if (FILE* f = fopen(name, "r")) {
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
  const std::string temp = std::string(name) + "." + std::to_string(getpid());
  FILE* out = fopen(temp.c_str(), "w");
  for (const Misspelling& m : words) {
    std::vector<std::string> h = hunspell->suggest(m.word);
    if (h.size() > 3) h.resize(3);
    if (out) {
      fputs(m.word.c_str(), out);
      for (const std::string& w : h) fprintf(out, "\t%s", w.c_str());
      fputc('\n', out);
    }
    top.push_back(h);
  }
  if (out && fclose(out) == 0) rename(temp.c_str(), name);
  else remove(temp.c_str());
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
  // Hunspell judges the word without its marks; the checker takes the token
  // as recognised text has it.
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
        {upper, upper}, {capital + kMarks[i % 7], capital}, {"(" + words[i] + ")", words[i]},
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
