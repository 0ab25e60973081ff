// Fuzzes the dictionary reader (sections, affix rules, word list) and a few
// checks and suggestions on whatever loaded: any input must end in a status,
// without crashes, leaks or runaway loops.
#include <string.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>

#include "vkkrn_io.h"
#include "vkspellchecker.h"
#include "vkstatus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char name[64] = {0};
  V_GetUniqueRedirectFileNameA(name);
  static const uint8_t kEmpty = 0;
  VKRHANDLE redirect = 0;
  V_StartRedirectToBuffer(&redirect, name, VK_RTB_INITIAL_DATA, size ? data : &kEmpty, (int64_t)size,
                          (int64_t)size);
  VKSPELLCHECKER checker = nullptr;
  if (V_SpellChecker_Create(&checker, 1, name) == VK_SUCCESS) {
    std::unique_ptr<VKSPELLRESULT> result(new VKSPELLRESULT());
    memset(result.get(), 0, sizeof(VKSPELLRESULT));
    result->uStructSize = SPELL_RESULT_SIZE;
    for (const wchar_t* w : {L"word", L"wrod", L"Cats", L"thehouse", L"x", L"(wrod)", L"WORD,", L"word wrod",
                          L"wo.rd", L"could've"}) {
      V_SpellChecker_IsWordCorrect(checker, w, result.get(), nullptr);
      V_SpellChecker_Spell(checker, w, result.get(), nullptr);
    }
    V_SpellChecker_Destroy(checker);
  }
  if (redirect) V_StopRedirectToBuffer(redirect, nullptr, nullptr, nullptr);
  return 0;
}
