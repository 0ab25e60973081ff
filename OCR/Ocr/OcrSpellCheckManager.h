// Chooses the spell-check engine of an OCR engine, loads one checker per
// enabled language and owns the word cache.
#ifndef VKOCR_OCRSPELLCHECKMANAGER_H
#define VKOCR_OCRSPELLCHECKMANAGER_H

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SpellWordCache.h"
#include "vkkrn_threads.h"
#include "vkocr.h"
#include "SpellChecker.h"
#include "vkspellchecker.h"

namespace vkocr {

// Outside spell-checker libraries: engine 2 is kernel library 27, engine 3 library 28.
int32_t SpellCheckerLibrary_Bind(int32_t engine);
int32_t SpellCheckerLibrary_CreateInstance(vkspellchecker::ISpellChecker** checker, int32_t engine);
void SpellCheckerLibrary_DestroyInstance(vkspellchecker::ISpellChecker* checker, int32_t engine);

class OcrSpellCheckManager {
 public:
  explicit OcrSpellCheckManager(OcrEngine* engine);
  virtual ~OcrSpellCheckManager();
  OcrSpellCheckManager(const OcrSpellCheckManager&) = delete;
  OcrSpellCheckManager& operator=(const OcrSpellCheckManager&) = delete;

  int32_t Startup();
  int32_t Shutdown();

  int32_t GetSpellCheckEngine(int32_t* value) const;
  int32_t SetSpellCheckEngine(int32_t value);
  int32_t IsLanguageSupported(int32_t language) const;
  int32_t GetSupportedLanguages(int32_t** languages, uint32_t* count) const;
  void RefreshSupportedLanguages();

  int32_t CreateSpellChecker(vkspellchecker::ISpellChecker** checker);
  void DestroySpellChecker(vkspellchecker::ISpellChecker* checker);
  int32_t LoadDictionary(int32_t language, vkspellchecker::ISpellChecker* checker);
  int32_t CreateSpellCheckers(int32_t maximum, bool strict);
  // The engine start's checkers: loaded on a thread of their own, so the
  // dictionaries' reading overlaps the caller's next work. Every other call
  // waits for it first; a failed load leaves the engine without spell
  // checking, as a failed CreateSpellCheckers(maximum, true) does.
  void CreateSpellCheckersInBackground(int32_t maximum);
  // Waits for a background load (no-op without one, or on its own thread).
  void Settle() const;
  void DestroySpellCheckers();
  vkspellchecker::ISpellChecker* GetSpellChecker(int32_t language);
  // The checkers of the slots in order (null for an empty slot).
  std::vector<vkspellchecker::ISpellChecker*> SpellCheckers();
  // Number of slots and loaded checkers, for tests and diagnostics.
  uint32_t GetSpellCheckerSlots(uint32_t* loaded);

  int32_t AddUserWords(int32_t language, const wchar_t* words);

  SpellWordCache& WordCache() { return cache_; }

 private:
  void AddBuiltInUserWords(vkspellchecker::ISpellChecker* checker);
  void ApplyUserWords(vkspellchecker::ISpellChecker* checker);
  void AddReplacementPairs(vkspellchecker::ISpellChecker* checker);
  void FreeSupported();
  int32_t LoadSpellCheckers(const std::vector<int32_t>& languages, uint32_t slots, int32_t maximum, bool strict,
                            bool checkSupported);

  OcrEngine* engine_;
  int32_t* supported_ = nullptr;
  uint32_t supportedCount_ = 0;
  vkspellchecker::ISpellChecker** checkers_ = nullptr;
  uint32_t checkerCount_ = 0;
  int32_t spellEngine_ = 1;
  std::map<int32_t, std::vector<std::wstring>> userWords_;
  // Created with the manager, so an engine switch is guarded before the OCR
  // engine starts; guards the checker array too.
  VKReaderWriterLock lock_;
  SpellWordCache cache_;
  mutable std::mutex loaderMutex_;
  mutable std::thread loader_;
  mutable std::atomic<bool> pending_{false};
};

// Dictionary-file requests of built-in checkers, handed to the application's runtime-file callback.
int32_t OcrSpellCheckManager_RuntimeFileCallback(vkspellchecker::DictionaryFileRecord* request, void* engine);

}  // namespace vkocr

#endif
