// Spell checker of the first outside spell-checker library, over libhunspell
// with the Hunspell dictionaries installed in /usr/share/hunspell. It is
// reached only through the two exported functions and the spell-checker
// interface.
#include <hunspell/hunspell.hxx>
#include <sys/stat.h>

#include <cstring>
#include <cwchar>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "vkspellchecker.h"
#include "vkstatus.h"
#include "vkkrn.h"

namespace {

using vkspellchecker::ISpellChecker;
using vkspellchecker::SpellCheckerOptionsRecord;
using vkspellchecker::SpellResultRecord;

// Finds, loads and queries one Hunspell dictionary at a time behind the ISpellChecker interface. A
// caller creates the object, loads a dictionary by language code and then checks words; before a
// load and after Shutdown, checks return VK_ERR_NO_SPELL_CHECKER. Spell and IsWordCorrect both end
// in Check, which converts the word to UTF-8, asks Hunspell and fills the caller's record.
// Loading, checking and shutting down take lock_, which guards the Hunspell object and the list of
// user words.
const char kHunspellDir[] = "/usr/share/hunspell";

// Words cross to Hunspell as UTF-8 through the kernel's converters; a word
// that cannot be converted reads as empty, which Hunspell refuses.
std::string ToUtf8(const wchar_t* text) {
  // UTF-8 needs at most four bytes a character, and one more is for the terminator: a five-letter
  // word gets 21 bytes. The string is then cut to what was written.
  std::string out(std::wcslen(text) * 4 + 1, '\0');
  int written = V_WideToUTF8(text, -1, &out[0], static_cast<int>(out.size()));
  out.resize(written > 0 ? static_cast<size_t>(written) : 0);
  return out;
}

std::wstring FromUtf8(const std::string& text) {
  wchar_t* wide = V_WideFromUTF8(text.c_str());
  if (!wide) return std::wstring();
  std::wstring out(wide);
  // The converter allocates its result, so it is freed here, after out has taken its own copy.
  V_LocalFree(wide, VK_SRC);
  return out;
}

// stat follows symbolic links, so a link to a regular file counts, while a folder of that name
// does not.
bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The installed dictionary of a language code: <code>_<CODE> first, then the bare code.
bool FindDictionary(const char* code, std::string* aff, std::string* dic) {
  // The code becomes part of a file name, so a slash is refused: it would lead out of the
  // dictionary folder.
  if (!code || !*code || strchr(code, '/')) return false;
  std::string upper(code);
  for (char& ch : upper) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
  // For "de" this tries de_DE, de and de_US. The last form is what finds English, since "en" gives
  // en_EN first and en_US at the end.
  const std::string names[] = {std::string(code) + "_" + upper, code, std::string(code) + "_US"};
  for (const std::string& name : names) {
    std::string base = std::string(kHunspellDir) + "/" + name;
    // Hunspell needs both files, so a name with only one of them is passed over. The outputs are
    // written only on a match.
    if (Exists(base + ".aff") && Exists(base + ".dic")) {
      *aff = base + ".aff";
      *dic = base + ".dic";
      return true;
    }
  }
  return false;
}

class HunspellChecker : public ISpellChecker {
 public:
  HunspellChecker() {
    memset(&options_, 0, sizeof(options_));
    // The record keeps its full size here for good, as SetOptions copies from behind this field.
    options_.uStructSize = sizeof(options_);
    options_.IgnoreHtml = 1;
    options_.MaximumWordLength = 25;
    options_.MaximumEditDistance = 3;
    options_.EnableTraining = 1;
    options_.MinimumWordLength = 2;
    options_.WordSplitMode = 2;
  }

  // Tells only whether the files exist. It loads nothing and leaves a loaded dictionary in place.
  int32_t FindLanguageDictionary(int32_t, const char* code, const char*, const char*) override {
    std::string aff, dic;
    return FindDictionary(code, &aff, &dic) ? 1 : 0;
  }

  int32_t LoadDictionaryByCallback(int32_t language, const char* code, const char*, const char*) override {
    std::string aff, dic;
    if (!FindDictionary(code, &aff, &dic)) return VK_ERR_NO_SPELL_CHECKER;
    std::lock_guard<std::mutex> hold(lock_);
    try {
      // The new object is built before reset drops the old one, so if the constructor throws, the
      // former dictionary and language_ stay in use.
      hunspell_.reset(new Hunspell(aff.c_str(), dic.c_str()));
    } catch (...) {
      return VK_ERR_NO_MEMORY;
    }
    language_ = language;
    return 1;
  }

  // The options survive, and the object can load a dictionary again afterwards.
  void Shutdown() override {
    std::lock_guard<std::mutex> hold(lock_);
    hunspell_.reset();
    userWords_.clear();
    language_ = 0;
  }
  int32_t IsStarted() override { return hunspell_ ? 1 : 0; }
  int32_t GetLanguage() override { return language_; }

  int32_t GetOptions(SpellCheckerOptionsRecord* options) override {
    if (!options) return VK_ERR_INVALID_PARAMETER;
    if (options->uStructSize != SPELL_OPTIONS_SIZE && options->uStructSize != SPELL_OPTIONS_SHORT_SIZE)
      return VK_ERR_RECORD_SIZE;
    uint32_t size = options->uStructSize;
    // The first four bytes are the caller's size field and stay as they are. Copying size - 4
    // bytes keeps within a record of the short size.
    memcpy(reinterpret_cast<char*>(options) + 4, reinterpret_cast<const char*>(&options_) + 4, size - 4);
    return 1;
  }

  int32_t SetOptions(const SpellCheckerOptionsRecord* options) override {
    if (!options) return VK_ERR_INVALID_PARAMETER;
    if (options->uStructSize != SPELL_OPTIONS_SIZE && options->uStructSize != SPELL_OPTIONS_SHORT_SIZE)
      return VK_ERR_RECORD_SIZE;
    // A short record replaces only the leading options, and the ones behind it keep their former
    // values.
    memcpy(reinterpret_cast<char*>(&options_) + 4, reinterpret_cast<const char*>(options) + 4,
           options->uStructSize - 4);
    return 1;
  }

  int32_t Spell(const wchar_t* word, SpellResultRecord* result, const SpellCheckerOptionsRecord* options) override {
    return Check(word, result, options, true);
  }
  int32_t IsWordCorrect(const wchar_t* word, SpellResultRecord* result,
                        const SpellCheckerOptionsRecord* options) override {
    return Check(word, result, options, false);
  }

  int32_t AddUserWord(const wchar_t* word) override {
    if (!word || !*word) return VK_ERR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> hold(lock_);
    if (!hunspell_) return VK_ERR_NOT_STARTED_SPELL;
    std::string utf8 = ToUtf8(word);
    hunspell_->add(utf8);
    // The set records which words were added here, so that removal can tell them from the
    // dictionary's own.
    userWords_.insert(utf8);
    return 1;
  }
  int32_t AddUserWords(const wchar_t* words) override {
    if (!words) return VK_ERR_INVALID_PARAMETER;
    // The list is a run of terminated words closed by an empty one: after "foo" the pointer moves
    // four characters to the next. AddUserWord takes lock_ itself, so it must not be held here. A
    // failure stops the loop, and the words before it stay added.
    for (const wchar_t* w = words; *w; w += wcslen(w) + 1) {
      int32_t status = AddUserWord(w);
      if (status != 1) return status;
    }
    return 1;
  }
  int32_t RemoveUserWord(const wchar_t* word) override {
    if (!word || !*word) return VK_ERR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> hold(lock_);
    if (!hunspell_) return VK_ERR_NOT_STARTED_SPELL;
    std::string utf8 = ToUtf8(word);
    // Only words added through this object leave Hunspell, so a dictionary word cannot be removed
    // this way. An unknown word still returns 1.
    if (userWords_.erase(utf8)) hunspell_->remove(utf8);
    return 1;
  }
  int32_t RemoveUserWords(const wchar_t* words) override {
    if (!hunspell_) return VK_ERR_NOT_STARTED_SPELL;
    // Null means all added words, removed under a single hold of the lock. A list goes word by
    // word through RemoveUserWord, which locks for itself.
    if (!words) {
      std::lock_guard<std::mutex> hold(lock_);
      for (const std::string& w : userWords_) hunspell_->remove(w);
      userWords_.clear();
      return 1;
    }
    for (const wchar_t* w = words; *w; w += wcslen(w) + 1) RemoveUserWord(w);
    return 1;
  }
  // Hunspell takes replacement rules from its affix file only.
  int32_t AddReplacementPair(const wchar_t*) override { return VK_ERR_NOT_AVAILABLE; }

 private:
  enum { VK_ERR_NOT_STARTED_SPELL = VK_ERR_NO_SPELL_CHECKER };

  // A return of 1 means that the check ran, not that the word is right; the verdict is in
  // IsWordCorrect.
  int32_t Check(const wchar_t* word, SpellResultRecord* result, const SpellCheckerOptionsRecord* options,
                bool suggest) {
    if (!word || !result) return VK_ERR_INVALID_PARAMETER;
    if (result->uStructSize != SPELL_RESULT_SIZE) return VK_ERR_RECORD_SIZE;
    if (options && options->uStructSize != SPELL_OPTIONS_SIZE && options->uStructSize != SPELL_OPTIONS_SHORT_SIZE)
      return VK_ERR_RECORD_SIZE;
    // Hunspell keeps working state in the object while it checks and
    // suggests: the zones of a page check on several threads at once.
    std::lock_guard<std::mutex> hold(lock_);
    if (!hunspell_) return VK_ERR_NO_SPELL_CHECKER;
    // Clears old results but keeps the size field. The zeros also terminate Word and the
    // suggestions, since at most SPELL_WORD_CHARS - 1 characters are copied into each.
    memset(reinterpret_cast<char*>(result) + 4, 0, sizeof(SpellResultRecord) - 4);
    size_t length = wcsnlen(word, SPELL_WORD_CHARS - 1);
    wmemcpy(result->Word, word, length);
    const SpellCheckerOptionsRecord& o = options ? *options : options_;
    // With the default of 25, a word of 26 letters returns 1 at once, marked not correct and
    // without suggestions. A limit of 0 or less turns this test off.
    if (o.MaximumWordLength > 0 && length > static_cast<size_t>(o.MaximumWordLength)) return 1;
    std::string utf8 = ToUtf8(result->Word);
    result->IsWordCorrect = hunspell_->spell(utf8) ? 1 : 0;
    result->IsUserWord = userWords_.count(utf8) ? 1 : 0;
    if (result->IsWordCorrect || !suggest) return 1;
    std::vector<std::string> suggestions = hunspell_->suggest(utf8);
    int32_t count = 0;
    for (const std::string& s : suggestions) {
      if (count == SPELL_MAX_SUGGESTIONS) break;
      std::wstring w = FromUtf8(s);
      size_t n = w.size() < SPELL_WORD_CHARS - 1 ? w.size() : SPELL_WORD_CHARS - 1;
      wmemcpy(result->Suggestions[count], w.data(), n);
      // Hunspell's order becomes falling weights: the first suggestion gets SPELL_MAX_SUGGESTIONS,
      // the next one less, and the last possible one still gets 1.
      result->SuggestionsWeights[count] = SPELL_MAX_SUGGESTIONS - count;
      ++count;
    }
    result->SuggestionCount = count;
    return 1;
  }

  std::mutex lock_;
  // Null means that no dictionary is loaded.
  std::unique_ptr<Hunspell> hunspell_;
  std::set<std::string> userWords_;
  SpellCheckerOptionsRecord options_;
  int32_t language_ = 0;
};

}  // namespace

extern "C" VK_EXPORT int32_t V_SpellChecker_CreateInstance(ISpellChecker** checker) {
  if (!checker) return VK_ERR_INVALID_PARAMETER;
  *checker = new (std::nothrow) HunspellChecker();
  return *checker ? 1 : VK_ERR_NO_MEMORY;
}

// The pointer must come from V_SpellChecker_CreateInstance, whose new this delete matches.
extern "C" VK_EXPORT int32_t V_SpellChecker_DestroyInstance(ISpellChecker* checker) {
  if (!checker) return VK_ERR_INVALID_PARAMETER;
  delete checker;
  return 1;
}
