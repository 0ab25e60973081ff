// The built-in spell checker behind the spell-checker interface.
#ifndef VK_SPELLCHECK_SPELLCHECKER_H
#define VK_SPELLCHECK_SPELLCHECKER_H

#include <stdint.h>

#include <mutex>

#include "vkspellchecker.h"

namespace vkspellchecker {

namespace Internal {
class Spelling;
}

// Directory enumeration: next position, below 1 at the end.
typedef int32_t (*SpellEnumerateDirectories)(const char* directories, int32_t position, char* out, int32_t size);
typedef int32_t (*SpellProbeFile)(const char* path);
typedef void* (*SpellCreateHandle)(void);
typedef void (*SpellFreeHandle)(void* handle);

struct DictionaryFileRecord {
  const char* fileName;
  void* handle;
  int32_t mode;  // 0 probe, 1 load, 2 loading finished
  char path[260];
};
typedef int32_t (*SpellDictionaryFileCallback)(DictionaryFileRecord* record, void* user);

enum { kDictionaryProbe = 0, kDictionaryLoad = 1, kDictionaryLoaded = 2 };

// Languages a stand-alone checker is made for: those whose rules the
// checker knows and whose dictionaries the build converts (English,
// Spanish, French, German and Italian).
bool IsStandaloneLanguage(int32_t language);

class VorkSpellChecker : public ISpellChecker {
 public:
  VorkSpellChecker();
  ~VorkSpellChecker() override;
  VorkSpellChecker(const VorkSpellChecker&) = delete;
  VorkSpellChecker& operator=(const VorkSpellChecker&) = delete;

  int32_t FindLanguageDictionary(int32_t language, const char* code, const char* directories,
                                 const char* format) override;
  int32_t LoadDictionaryByCallback(int32_t language, const char* code, const char* directories,
                                   const char* format) override;
  void Shutdown() override;
  int32_t IsStarted() override;
  int32_t GetLanguage() override;
  int32_t GetOptions(SpellCheckerOptionsRecord* options) override;
  int32_t SetOptions(const SpellCheckerOptionsRecord* options) override;
  int32_t Spell(const wchar_t* word, SpellResultRecord* result, const SpellCheckerOptionsRecord* options) override;
  int32_t IsWordCorrect(const wchar_t* word, SpellResultRecord* result,
                        const SpellCheckerOptionsRecord* options) override;
  int32_t AddUserWord(const wchar_t* word) override;
  int32_t AddUserWords(const wchar_t* words) override;
  int32_t RemoveUserWord(const wchar_t* word) override;
  int32_t RemoveUserWords(const wchar_t* words) override;
  int32_t AddReplacementPair(const wchar_t* pair) override;

  int32_t Startup(int32_t language, const char* path);
  void SetDictionaryCallbacks(SpellEnumerateDirectories enumerate, SpellProbeFile probe, SpellCreateHandle create,
                              SpellFreeHandle free, SpellDictionaryFileCallback fileCallback, void* user);
  // The path of the first listed directory that holds the dictionary, or
  // false when none does.
  bool FindInDirectories(const char* code, const char* directories, const char* format, char* path,
                         int32_t* probeValue);

 private:
  int32_t Check(const wchar_t* word, SpellResultRecord* result, const SpellCheckerOptionsRecord* options,
                bool suggest);
  void FormatFileName(char* out, const char* format, const char* code) const;

  int32_t language_;
  SpellCheckerOptionsRecord options_;
  int32_t started_;
  Internal::Spelling* engine_;
  SpellEnumerateDirectories enumerate_;
  SpellProbeFile probe_;
  SpellCreateHandle create_;
  SpellFreeHandle free_;
  SpellDictionaryFileCallback fileCallback_;
  void* user_;
  char languageCode_[260];
  char fileFormat_[260];
  void* handle_;
  // One check at a time: the spelling engine keeps the state of a check in
  // itself, and a recogniser's zones share their checker across threads.
  std::mutex lock_;
};

void DefaultSpellOptions(SpellCheckerOptionsRecord* options);

}  // namespace vkspellchecker

#endif
