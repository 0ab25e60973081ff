/* Spell-checker interface shared by the built-in checker and outside
 * spell-checker libraries, its two records, and the exported checker
 * functions. The order of the virtual operations and the record layouts are a
 * binary interface. */
#ifndef VKSPELLCHECKER_H
#define VKSPELLCHECKER_H

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#include "vkexport.h"

// Byte sizes of the two option forms. Twelve 4-byte fields make 48, and the first eight make 32.
// These macros sit outside the C++ section, so C code can use them too.
#define SPELL_OPTIONS_SIZE 48
#define SPELL_OPTIONS_SHORT_SIZE 32
// Worked out as 4 + 256*4 + 4 + 20*256*4 + 3*4 + 2*20*4 = 21684, which holds only where wchar_t is
// 4 bytes wide.
#define SPELL_RESULT_SIZE 21684
#define SPELL_MAX_SUGGESTIONS 20
// Counts wchar_t elements, so a zero-terminated word has at most 255 characters.
#define SPELL_WORD_CHARS 256

#ifdef __cplusplus
namespace vkspellchecker {

struct SpellCheckerOptionsRecord {
  uint32_t uStructSize;
  int32_t IgnoreHtml;
  int32_t IgnoreWordsWithDigits;
  int32_t IgnoreAllCapsWords;
  int32_t MaximumWordLength;
  int32_t OcrMode;
  int32_t MaximumEditDistance;
  int32_t EnableTraining;
  /* The short form ends here. */
  int32_t BusinessCardMode;
  int32_t MinimumWordLength;
  int32_t WordSplitMode;
  int32_t SimpleDistanceMode;
};
// The asserts repeat the numbers instead of using the SPELL_ macros, so a layout change has to
// update both.
static_assert(sizeof(SpellCheckerOptionsRecord) == 48, "options record");
static_assert(offsetof(SpellCheckerOptionsRecord, BusinessCardMode) == 32, "short form");

#pragma pack(push, 4)
// At about 21 KB, this record weighs on a small thread stack when declared as a local.
struct SpellResultRecord {
  uint32_t uStructSize;
  wchar_t Word[SPELL_WORD_CHARS];
  int32_t IsWordCorrect;
  // Rows are 256 * 4 = 1024 bytes apart, so row 2 starts at 1032 + 2 * 1024 = 3080.
  wchar_t Suggestions[SPELL_MAX_SUGGESTIONS][SPELL_WORD_CHARS];
  int32_t SuggestionCount;
  int32_t IsUserWord;
  int32_t BestEditDistance;
  // This array and the next have one element per row of Suggestions; changing
  // SPELL_MAX_SUGGESTIONS moves every field after the rows.
  int32_t SuggestionsWeights[SPELL_MAX_SUGGESTIONS];
  int32_t SuggestionsEditDistances[SPELL_MAX_SUGGESTIONS];
};
#pragma pack(pop)
static_assert(sizeof(SpellResultRecord) == 21684, "result record");
static_assert(offsetof(SpellResultRecord, Word) == 4, "Word");
static_assert(offsetof(SpellResultRecord, IsWordCorrect) == 1028, "IsWordCorrect");
static_assert(offsetof(SpellResultRecord, Suggestions) == 1032, "Suggestions");
static_assert(offsetof(SpellResultRecord, SuggestionCount) == 21512, "SuggestionCount");
static_assert(offsetof(SpellResultRecord, IsUserWord) == 21516, "IsUserWord");
static_assert(offsetof(SpellResultRecord, BestEditDistance) == 21520, "BestEditDistance");
static_assert(offsetof(SpellResultRecord, SuggestionsWeights) == 21524, "weights");
static_assert(offsetof(SpellResultRecord, SuggestionsEditDistances) == 21604, "distances");

// Callers reach the operations through virtual table slots, so inserting, removing or reordering
// one makes separately built libraries call the wrong function.
class ISpellChecker {
 public:
  // Being virtual, it lets a delete through this interface run the implementation's destructor. It
  // also takes up table space ahead of the operations, so removing it would shift them all.
  virtual ~ISpellChecker() {}
  virtual int32_t FindLanguageDictionary(int32_t language, const char* code, const char* directories,
                                         const char* format) = 0;
  virtual int32_t LoadDictionaryByCallback(int32_t language, const char* code,
                                           const char* directories, const char* format) = 0;
  virtual void Shutdown() = 0;
  virtual int32_t IsStarted() = 0;
  virtual int32_t GetLanguage() = 0;
  virtual int32_t GetOptions(SpellCheckerOptionsRecord* options) = 0;
  virtual int32_t SetOptions(const SpellCheckerOptionsRecord* options) = 0;
  virtual int32_t Spell(const wchar_t* word, SpellResultRecord* result,
                        const SpellCheckerOptionsRecord* options) = 0;
  virtual int32_t IsWordCorrect(const wchar_t* word, SpellResultRecord* result,
                                const SpellCheckerOptionsRecord* options) = 0;
  virtual int32_t AddUserWord(const wchar_t* word) = 0;
  virtual int32_t AddUserWords(const wchar_t* words) = 0;
  virtual int32_t RemoveUserWord(const wchar_t* word) = 0;
  virtual int32_t RemoveUserWords(const wchar_t* words) = 0;
  virtual int32_t AddReplacementPair(const wchar_t* pair) = 0;
};

}  // namespace vkspellchecker

typedef vkspellchecker::ISpellChecker* VKSPELLCHECKER;
typedef vkspellchecker::SpellCheckerOptionsRecord VKSPELLOPTIONS;
typedef vkspellchecker::SpellResultRecord VKSPELLRESULT;
#else
typedef void* VKSPELLCHECKER;
// In C both records stay incomplete types: code can pass pointers to them but cannot declare one,
// take its sizeof or name a field. Storage has to be sized with SPELL_OPTIONS_SIZE and
// SPELL_RESULT_SIZE.
typedef struct VKSPELLOPTIONS VKSPELLOPTIONS;
typedef struct VKSPELLRESULT VKSPELLRESULT;
#endif

/* Stand-alone built-in checker on one dictionary file. */
VK_API(int32_t) V_SpellChecker_Create(VKSPELLCHECKER* out, int32_t language, const char* path);
// The handle is passed by value, so the caller's own variable still holds the old pointer
// afterwards.
VK_API(int32_t) V_SpellChecker_Destroy(VKSPELLCHECKER checker);
VK_API(int32_t) V_SpellChecker_GetOptions(VKSPELLCHECKER checker, VKSPELLOPTIONS* options);
VK_API(int32_t) V_SpellChecker_SetOptions(VKSPELLCHECKER checker, const VKSPELLOPTIONS* options);
// The language comes back through the pointer, whereas the interface's GetLanguage returns it
// directly.
VK_API(int32_t) V_SpellChecker_GetLanguage(VKSPELLCHECKER checker, int32_t* language);
VK_API(int32_t) V_SpellChecker_Spell(VKSPELLCHECKER checker, const wchar_t* word, VKSPELLRESULT* result,
                                     const VKSPELLOPTIONS* options);
VK_API(int32_t) V_SpellChecker_IsWordCorrect(VKSPELLCHECKER checker, const wchar_t* word,
                                             VKSPELLRESULT* result, const VKSPELLOPTIONS* options);
// Works from the result record alone, without a checker. No buffer length is passed;
// SPELL_WORD_CHARS elements have room for a whole suggestion row.
VK_API(int32_t) V_SpellChecker_GetSuggestion(const VKSPELLRESULT* result, uint32_t index, wchar_t* buffer);
VK_API(int32_t) V_SpellChecker_AddUserWord(VKSPELLCHECKER checker, const wchar_t* word);
VK_API(int32_t) V_SpellChecker_AddUserWords(VKSPELLCHECKER checker, const wchar_t* words);
VK_API(int32_t) V_SpellChecker_RemoveUserWord(VKSPELLCHECKER checker, const wchar_t* word);
VK_API(int32_t) V_SpellChecker_RemoveUserWords(VKSPELLCHECKER checker, const wchar_t* words);

#endif
