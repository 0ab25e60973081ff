// Exported functions of the built-in spell checker.
#include <string.h>

#include <new>

#include "SpellChecker.h"
#include "vkkrn_memory.h"
#include "vkspellchecker.h"
#include "vkstatus.h"

using vkspellchecker::VorkSpellChecker;

// Creates the checker and loads its dictionary in one step. *out is written only on success, so
// after an error the caller's variable still has its old value.
VK_API(int32_t) V_SpellChecker_Create(VKSPELLCHECKER* out, int32_t language, const char* path) {
  if (!out || !path || !vkspellchecker::IsStandaloneLanguage(language)) return VK_ERR_INVALID_PARAMETER;
  // Callers may be C code, so an exception must not leave an exported function; each one turns it
  // into a status.
  try {
    VorkSpellChecker* checker = new (std::nothrow) VorkSpellChecker();
    if (!checker) return VK_ERR_NO_MEMORY;
    V_ResourceAdd(VK_RESOURCE_OBJECT, checker, __LINE__, __FILE__);
    int32_t st = checker->Startup(language, path);
    if (st != VK_SUCCESS) {
      // The caller never receives this pointer, so it has to be unregistered and deleted here.
      V_ResourceRemove(VK_RESOURCE_OBJECT, checker, __LINE__, __FILE__);
      delete checker;
      return st;
    }
    *out = checker;
    return VK_SUCCESS;
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
}

// Deleting the checker also shuts down its engine. No other thread may still be using the handle,
// because the lock goes with the object.
VK_API(int32_t) V_SpellChecker_Destroy(VKSPELLCHECKER checker) {
  if (!checker) return VK_ERR_INVALID_PARAMETER;
  try {
    V_ResourceRemove(VK_RESOURCE_OBJECT, checker, __LINE__, __FILE__);
    delete checker;
  } catch (...) {
  }
  return VK_SUCCESS;
}

// The caller sets options->uStructSize first; a null record is refused by the checker itself.
VK_API(int32_t) V_SpellChecker_GetOptions(VKSPELLCHECKER checker, VKSPELLOPTIONS* options) {
  if (!checker) return VK_ERR_INVALID_PARAMETER;
  try {
    return checker->GetOptions(options);
  } catch (...) {
    return VK_ERR_INVALID_PARAMETER;
  }
}

VK_API(int32_t) V_SpellChecker_SetOptions(VKSPELLCHECKER checker, const VKSPELLOPTIONS* options) {
  if (!checker) return VK_ERR_INVALID_PARAMETER;
  try {
    return checker->SetOptions(options);
  } catch (...) {
    return VK_ERR_INVALID_PARAMETER;
  }
}

VK_API(int32_t) V_SpellChecker_GetLanguage(VKSPELLCHECKER checker, int32_t* language) {
  if (!checker || !language) return VK_ERR_INVALID_PARAMETER;
  try {
    *language = checker->GetLanguage();
    return VK_SUCCESS;
  } catch (...) {
    return VK_ERR_INVALID_PARAMETER;
  }
}

// Stricter than the method behind it, which treats a null word as empty. options may be null, and
// the engine then uses those it was started with. result->uStructSize must be SPELL_RESULT_SIZE.
VK_API(int32_t) V_SpellChecker_Spell(VKSPELLCHECKER checker, const wchar_t* word, VKSPELLRESULT* result,
                                     const VKSPELLOPTIONS* options) {
  if (!checker || !word || !result) return VK_ERR_INVALID_PARAMETER;
  try {
    return checker->Spell(word, result, options);
  } catch (...) {
    return VK_ERR_INVALID_PARAMETER;
  }
}

// Gives the verdict only: SuggestionCount stays 0 even for a wrong word.
VK_API(int32_t) V_SpellChecker_IsWordCorrect(VKSPELLCHECKER checker, const wchar_t* word, VKSPELLRESULT* result,
                                             const VKSPELLOPTIONS* options) {
  if (!checker || !word || !result) return VK_ERR_INVALID_PARAMETER;
  try {
    return checker->IsWordCorrect(word, result, options);
  } catch (...) {
    return VK_ERR_INVALID_PARAMETER;
  }
}

VK_API(int32_t) V_SpellChecker_GetSuggestion(const VKSPELLRESULT* result, uint32_t index, wchar_t* buffer) {
  // Callers pass an index below the count; anything outside the record's
  // twenty slots is refused rather than read.
  if (!result || !buffer || index >= SPELL_MAX_SUGGESTIONS) return VK_ERR_INVALID_PARAMETER;
  // The index is not compared with SuggestionCount. A check empties all slots first, so an unused
  // one gives an empty string.
  const wchar_t* source = result->Suggestions[index];
  // Bounded, so a slot without a NUL is not overrun. buffer needs room for up to SPELL_WORD_CHARS
  // characters.
  size_t n = wcsnlen(source, SPELL_WORD_CHARS - 1);
  wmemcpy(buffer, source, n);
  buffer[n] = 0;
  return VK_SUCCESS;
}

VK_API(int32_t) V_SpellChecker_AddUserWord(VKSPELLCHECKER checker, const wchar_t* word) {
  if (!checker || !word || !*word) return VK_ERR_INVALID_PARAMETER;
  try {
    return checker->AddUserWord(word);
  } catch (...) {
    return VK_ERR_INVALID_PARAMETER;
  }
}

// Unlike a single word, the list may be empty.
VK_API(int32_t) V_SpellChecker_AddUserWords(VKSPELLCHECKER checker, const wchar_t* words) {
  if (!checker || !words) return VK_ERR_INVALID_PARAMETER;
  try {
    return checker->AddUserWords(words);
  } catch (...) {
    return VK_ERR_INVALID_PARAMETER;
  }
}

VK_API(int32_t) V_SpellChecker_RemoveUserWord(VKSPELLCHECKER checker, const wchar_t* word) {
  if (!checker || !word || !*word) return VK_ERR_INVALID_PARAMETER;
  try {
    return checker->RemoveUserWord(word);
  } catch (...) {
    return VK_ERR_INVALID_PARAMETER;
  }
}

// A null list is left for the checker to refuse.
VK_API(int32_t) V_SpellChecker_RemoveUserWords(VKSPELLCHECKER checker, const wchar_t* words) {
  if (!checker) return VK_ERR_INVALID_PARAMETER;
  try {
    return checker->RemoveUserWords(words);
  } catch (...) {
    return VK_ERR_INVALID_PARAMETER;
  }
}
