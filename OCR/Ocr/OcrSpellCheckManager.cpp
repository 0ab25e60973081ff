/*
 * Selects one of the spell engines 0 to 3, finds the languages that have a dictionary for it, and
 * keeps an array of checkers with one slot per enabled language. Filling a slot means creating a
 * checker, loading its dictionary, then adding the built-in words, the stored user words and, for
 * engine 1, replacement pairs. This may run on a background thread, so methods that use the shared
 * state call Settle first, which joins that thread. The engine number decides how a checker is
 * destroyed as well as created, so checkers must be gone before it changes. User words are read
 * while a dictionary loads, so words added later reach only checkers loaded afterwards.
 */
#include "OcrSpellCheckManager.h"

#include <cstring>
#include <cwchar>
#include <new>

#include "OcrEngine.h"
#include "OcrLanguageManager.h"
#include "OcrMemory.h"
#include "OcrSettingManager.h"
#include "OcrThreading.h"
#include "vkstatus.h"

namespace vkocr {

namespace {

#include "SpellReplacementPairs.inc"

const char kDictionaryFormat[] = "VORK.%s.dic";
// Language ids run from 1 to this value. RefreshSupportedLanguages sizes its flags one larger, so
// that an id is its own index and entry 0 stays unused.
const int32_t kLastLanguage = 47;
// Counts the terminator: AddUserWords keeps words of at most 79 characters, and ApplyUserWords
// sizes its buffer on that promise. Change neither side alone.
const size_t kUserWordChars = 80;

const wchar_t* const kBuiltInUserWords[] = {L"win32",   L"x64",       L"codec",      L"codecs",    L"sdk",
                                            L"sdks",    L"barcode",   L"barcodes",   L"2D",        L"3D",
                                            L"polyline", L"symantec", L"washington", L"nonwage",   L"grayscale",
                                            L"estrangelo", L"castellar"};

int32_t Enumerate(const char* directories, int32_t position, char* out, int32_t size) {
  return V_OcrEngine_IterateDirectories(directories, position, out, size);
}
void* CreateHandle() { return V_OcrEngine_CreateGuid(nullptr); }
void FreeHandle(void* handle) { V_OcrEngine_FreeGuid(static_cast<char*>(handle)); }

// Set on the background loader's thread: the manager's calls it makes
// itself must not wait for it.
thread_local bool tl_inLoader = false;

}  // namespace

OcrSpellCheckManager::OcrSpellCheckManager(OcrEngine* engine) : engine_(engine) { lock_.Create(); }

OcrSpellCheckManager::~OcrSpellCheckManager() { Shutdown(); }  // waits for a background load

int32_t OcrSpellCheckManager::Startup() {
  Settle();
  checkers_ = nullptr;
  checkerCount_ = 0;
  // A number out of range, or an outside library that cannot be bound, falls back to engine 0,
  // which means no spell checking. Engine 1 is built in and needs no binding.
  if (spellEngine_ < 0 || spellEngine_ > 3 || ((spellEngine_ == 2 || spellEngine_ == 3) &&
                                               SpellCheckerLibrary_Bind(spellEngine_) != 1))
    spellEngine_ = 0;
  RefreshSupportedLanguages();
  cache_.Clear();
  if (!lock_.IsCreated()) lock_.Create();
  return 1;
}

// The engine number and the user words survive, so a later Startup goes on with the same choice.
// The freed pointers are cleared, which lets the destructor call this again after an explicit
// shutdown.
int32_t OcrSpellCheckManager::Shutdown() {
  Settle();
  FreeSupported();
  DestroySpellCheckers();
  cache_.Clear();
  return 1;
}

void OcrSpellCheckManager::FreeSupported() {
  if (supported_) OCR_FREE(supported_);
  supported_ = nullptr;
  supportedCount_ = 0;
}

int32_t OcrSpellCheckManager::GetSpellCheckEngine(int32_t* value) const {
  Settle();
  if (!value) return VK_ERR_INVALID_PARAMETER;
  *value = spellEngine_;
  return 1;
}

int32_t OcrSpellCheckManager::SetSpellCheckEngine(int32_t value) {
  Settle();
  // Held for the whole switch, while DestroySpellCheckers and LoadSpellCheckers acquire it again
  // on the same thread; the lock therefore has to allow nested writer acquisition.
  VKReaderWriterLockItem hold = lock_.AcquireWriterLock();
  if (value == spellEngine_) return 1;
  if (value == 0) {
    FreeSupported();
    DestroySpellCheckers();
    spellEngine_ = 0;
    return 1;
  }
  if (value < 1 || value > 3) return VK_ERR_NO_SPELL_CHECKER;
  if (value != 1) {
    // Binding comes before anything is destroyed, so when it fails the previous engine and its
    // checkers stay in use.
    int32_t status = SpellCheckerLibrary_Bind(value);
    if (status != 1) return status;
  }
  // This must precede the assignment: DestroySpellChecker picks the release routine by
  // spellEngine_, and the old checkers need the one of the engine that made them. The refresh
  // follows the assignment because it probes with the new engine.
  DestroySpellCheckers();
  spellEngine_ = value;
  RefreshSupportedLanguages();
  int32_t maximum = 0;
  int32_t status = engine_->GetSettingManager()->GetIntegerValue("SpellChecker.MaximumDictionaries", &maximum);
  if (status != 1) return status;
  return CreateSpellCheckers(maximum, true);
}

// Has three kinds of result: 1 for supported, 0 for unsupported, or an error status. The loading
// code tests for 0 only, so an error does not count as unsupported there and the dictionary load
// decides.
int32_t OcrSpellCheckManager::IsLanguageSupported(int32_t language) const {
  Settle();
  if (language == 0 || !engine_) return VK_ERR_INVALID_PARAMETER;
  int32_t status = engine_->CheckStarted();
  if (status != 1) return status;
  for (uint32_t i = 0; i < supportedCount_; ++i)
    if (supported_[i] == language) return 1;
  return 0;
}

int32_t OcrSpellCheckManager::GetSupportedLanguages(int32_t** languages, uint32_t* count) const {
  Settle();
  if (!languages || !count) return VK_ERR_INVALID_PARAMETER;
  *languages = nullptr;
  *count = 0;
  if (!engine_) return VK_ERR_INVALID_PARAMETER;
  int32_t status = engine_->CheckStarted();
  if (status != 1) return status;
  // An empty list is a success with a null pointer and count 0. Otherwise the caller receives a
  // copy of its own, which a later refresh does not disturb.
  if (supportedCount_ == 0) return 1;
  auto* copy = static_cast<int32_t*>(OCR_ALLOC(supportedCount_, sizeof(int32_t)));
  if (!copy) return VK_ERR_NO_MEMORY;
  memcpy(copy, supported_, supportedCount_ * sizeof(int32_t));
  *languages = copy;
  *count = supportedCount_;
  return 1;
}

void OcrSpellCheckManager::RefreshSupportedLanguages() {
  Settle();
  FreeSupported();
  // Languages are marked in a first pass and counted, so the list can be allocated at its exact
  // size; the second pass fills it in ascending id order. The list stays empty for engine 0 or
  // when no probing checker can be created.
  bool flags[kLastLanguage + 1] = {};
  if (spellEngine_ == 0) return;
  vkspellchecker::ISpellChecker* checker = nullptr;
  if (CreateSpellChecker(&checker) != 1 || !checker) return;
  uint32_t counted = 0;
  for (int32_t id = 1; id <= kLastLanguage; ++id) {
    if (checker->FindLanguageDictionary(id, OcrLanguage_Code(id), engine_->GetDirectoryList(), kDictionaryFormat)) {
      flags[id] = true;
      ++counted;
    }
  }
  DestroySpellChecker(checker);
  if (counted == 0) return;
  supported_ = static_cast<int32_t*>(OCR_ALLOC(counted, sizeof(int32_t)));
  if (!supported_) return;
  for (int32_t id = 1; id <= kLastLanguage; ++id)
    if (flags[id]) supported_[supportedCount_++] = id;
}

int32_t OcrSpellCheckManager::CreateSpellChecker(vkspellchecker::ISpellChecker** checker) {
  Settle();
  if (!checker) return VK_ERR_INVALID_PARAMETER;
  *checker = nullptr;
  // Success with a null checker is a regular result for engine 0, so callers have to test the
  // pointer as well as the status.
  if (spellEngine_ == 0) return 1;
  if (spellEngine_ == 2 || spellEngine_ == 3) return SpellCheckerLibrary_CreateInstance(checker, spellEngine_);
  auto* builtIn = NewTracked<vkspellchecker::VorkSpellChecker>(__LINE__, __FILE__);
  if (!builtIn) return VK_ERR_NO_MEMORY;
  OcrRuntimeFileCallback callback = nullptr;
  engine_->GetRuntimeFileCallback(&callback, nullptr);
  // The bridge function is installed only if the application registered a runtime-file callback.
  // It gets the engine as its user pointer and looks the application's callback up again on each
  // request.
  builtIn->SetDictionaryCallbacks(Enumerate, V_OcrEngine_CheckFileExists, CreateHandle, FreeHandle,
                                  callback ? OcrSpellCheckManager_RuntimeFileCallback : nullptr,
                                  callback ? engine_ : nullptr);
  *checker = builtIn;
  return 1;
}

void OcrSpellCheckManager::DestroySpellChecker(vkspellchecker::ISpellChecker* checker) {
  Settle();
  // Null is accepted, so DestroySpellCheckers can pass empty slots without testing them.
  if (!checker || spellEngine_ == 0) return;
  if (spellEngine_ == 2 || spellEngine_ == 3) {
    SpellCheckerLibrary_DestroyInstance(checker, spellEngine_);
    return;
  }
  DeleteTracked(__LINE__, __FILE__, checker);
}

int32_t OcrSpellCheckManager::LoadDictionary(int32_t language, vkspellchecker::ISpellChecker* checker) {
  Settle();
  if (!checker) return VK_ERR_INVALID_PARAMETER;
  const char* code = OcrLanguage_Code(language);
  if (!code || language == 0) return VK_ERR_INVALID_PARAMETER;
  int32_t status = checker->LoadDictionaryByCallback(language, code, engine_->GetDirectoryList(), kDictionaryFormat);
  if (status != 1) return status;
  if (spellEngine_ == 0) return 1;
  // These steps must follow the dictionary load: ApplyUserWords and AddReplacementPairs ask the
  // checker for its language, which it learns from that load.
  AddBuiltInUserWords(checker);
  ApplyUserWords(checker);
  if (spellEngine_ == 1) AddReplacementPairs(checker);
  return 1;
}

void OcrSpellCheckManager::AddBuiltInUserWords(vkspellchecker::ISpellChecker* checker) {
  for (const wchar_t* word : kBuiltInUserWords) checker->AddUserWord(word);
}

void OcrSpellCheckManager::ApplyUserWords(vkspellchecker::ISpellChecker* checker) {
  auto found = userWords_.find(checker->GetLanguage());
  if (found == userWords_.end() || found->second.empty()) return;
  size_t n = found->second.size();
  // The list is a run of terminated words closed by an empty one. A stored word takes at most
  // kUserWordChars with its terminator, and the zeroed extra block supplies the closing zero. For
  // "ab" and "cde" the buffer has 240 characters; the words fill 3 + 4 of them, and the zero at
  // index 7 ends the list.
  auto* list = static_cast<wchar_t*>(OCR_ALLOC_ZERO((n + 1) * kUserWordChars, sizeof(wchar_t)));
  if (!list) return;
  wchar_t* at = list;
  for (const std::wstring& word : found->second) {
    wmemcpy(at, word.c_str(), word.size() + 1);
    at += word.size() + 1;
  }
  checker->AddUserWords(list);
  OCR_FREE(list);
}

void OcrSpellCheckManager::AddReplacementPairs(vkspellchecker::ISpellChecker* checker) {
  int32_t language = checker->GetLanguage();
  // Languages 1 to 5 share one table and language 3 gets one pair more; language 30 has a single
  // pair of its own, and other languages get none.
  if (language >= 1 && language <= 5) {
    for (const wchar_t* pair : kSpellReplacementPairs) checker->AddReplacementPair(pair);
    if (language == 3) checker->AddReplacementPair(L"e \u00e9");
  } else if (language == 30) {
    checker->AddReplacementPair(L"\u1101\u116f \u1100\u1161");
  }
}

int32_t OcrSpellCheckManager::CreateSpellCheckers(int32_t maximum, bool strict) {
  Settle();
  uint32_t n = 0;
  const int32_t* enabled = engine_->GetLanguageManager()->GetEnabledLanguageList(&n);
  std::vector<int32_t> languages;
  // The enabled ids are copied, so the load works on a list of its own.
  if (enabled) languages.assign(enabled, enabled + n);
  return LoadSpellCheckers(languages, n, maximum, strict, true);
}

// `languages` are the enabled ones in order, or (from the background load,
// which reads nothing of the engine's start state) those of them with a
// dictionary; `slots` is the enabled count.
int32_t OcrSpellCheckManager::LoadSpellCheckers(const std::vector<int32_t>& languages, uint32_t slots,
                                                int32_t maximum, bool strict, bool checkSupported) {
  VKReaderWriterLockItem hold = lock_.AcquireWriterLock();
  DestroySpellCheckers();
  if (slots == 0) return 1;
  // The trailing parentheses set the slots to null. Slots that no checker fills stay null, and the
  // methods walking the array rely on that.
  checkers_ = new (std::nothrow) vkspellchecker::ISpellChecker*[slots]();
  if (!checkers_) return VK_ERR_NO_MEMORY;
  V_ResourceAdd(kTrackedArray, checkers_, __LINE__, __FILE__);
  checkerCount_ = slots;
  if (maximum <= 0) return 1;
  uint32_t loaded = 0;
  // The limit counts loaded checkers, not languages tried, and slots fill from the front. With
  // three enabled languages, a maximum of 2 and the second one unsupported, the first goes to slot
  // 0, the third to slot 1, and slot 2 stays null. A slot's index is thus not the language's
  // position.
  for (size_t i = 0; i < languages.size() && loaded < static_cast<uint32_t>(maximum); ++i) {
    vkspellchecker::ISpellChecker* checker = nullptr;
    int32_t status = CreateSpellChecker(&checker);
    if (status != 1) return status;
    if (!checker) continue;
    // The background load passes false here, since its languages were filtered beforehand and this
    // check would ask for the engine's start state.
    if (checkSupported && IsLanguageSupported(languages[i]) == 0) {
      DestroySpellChecker(checker);
      continue;
    }
    status = LoadDictionary(languages[i], checker);
    if (status == 1) {
      checkers_[loaded++] = checker;
      continue;
    }
    DestroySpellChecker(checker);
    // Without strict, VK_ERR_NO_SPELL_CHECKER only passes over this language. Other errors end the
    // load in both modes, leaving the checkers already stored in the array.
    if (status != VK_ERR_NO_SPELL_CHECKER || strict) return status;
  }
  return 1;
}

void OcrSpellCheckManager::CreateSpellCheckersInBackground(int32_t maximum) {
  Settle();
  uint32_t n = 0;
  const int32_t* enabled = engine_->GetLanguageManager()->GetEnabledLanguageList(&n);
  // What the load reads of the engine is taken here, so the thread reads
  // nothing the caller may change meanwhile: the languages with a
  // dictionary (the engine's start state), the directories (fixed while
  // started) and the user words (changed only through calls that wait).
  std::vector<int32_t> languages;
  for (uint32_t i = 0; enabled && i < n; ++i)
    if (IsLanguageSupported(enabled[i]) != 0) languages.push_back(enabled[i]);
  auto load = [this, languages, n, maximum] {
    // Starts as a failure, so an exception swallowed below also ends in switching spell checking
    // off.
    int32_t status = VK_ERR_NO_MEMORY;
    try {
      status = LoadSpellCheckers(languages, n, maximum, true, false);
    } catch (...) {
    }
    if (status != 1) SetSpellCheckEngine(0);
  };
  // An application's runtime-file callback is called on its own thread, as
  // before: the load stays there; so does a start with no dictionary to read.
  OcrRuntimeFileCallback callback = nullptr;
  engine_->GetRuntimeFileCallback(&callback, nullptr);
  if (!callback && !OcrThread_SingleThreaded() && !languages.empty() && maximum > 0) {
    // Held while the thread is started and flagged, so loader_ and pending_ change together as
    // seen by a Settle that waits on this mutex.
    std::lock_guard<std::mutex> hold(loaderMutex_);
    try {
      loader_ = std::thread([load] {
        // Must come before the load: the methods it calls run Settle, which would otherwise make
        // this thread try to join itself.
        tl_inLoader = true;
        load();
      });
      pending_.store(true, std::memory_order_release);
      return;
    } catch (...) {
      // No thread: the load runs here.
    }
  }
  load();
}

void OcrSpellCheckManager::Settle() const {
  // The flag is cleared after the join, so a caller that reads it clear
  // also sees everything the load wrote.
  if (!pending_.load(std::memory_order_acquire) || tl_inLoader) return;
  // Several callers may arrive at once. The first joins; the others get the mutex afterwards, find
  // the thread no longer joinable and go on.
  std::lock_guard<std::mutex> hold(loaderMutex_);
  if (loader_.joinable()) loader_.join();
  pending_.store(false, std::memory_order_release);
}

void OcrSpellCheckManager::DestroySpellCheckers() {
  Settle();
  VKReaderWriterLockItem hold = lock_.AcquireWriterLock();
  if (!checkers_) return;
  for (uint32_t i = 0; i < checkerCount_; ++i) DestroySpellChecker(checkers_[i]);
  V_ResourceRemove(kTrackedArray, checkers_, __LINE__, __FILE__);
  delete[] checkers_;
  checkers_ = nullptr;
  checkerCount_ = 0;
}

// The lock covers the search only. The result is borrowed: it stays owned by the array and dies
// with the next DestroySpellCheckers, for example on an engine switch or a reload.
vkspellchecker::ISpellChecker* OcrSpellCheckManager::GetSpellChecker(int32_t language) {
  Settle();
  VKReaderWriterLockItem hold = lock_.AcquireReaderLock();
  for (uint32_t i = 0; i < checkerCount_; ++i)
    if (checkers_[i] && checkers_[i]->GetLanguage() == language) return checkers_[i];
  return nullptr;
}

std::vector<vkspellchecker::ISpellChecker*> OcrSpellCheckManager::SpellCheckers() {
  Settle();
  VKReaderWriterLockItem hold = lock_.AcquireReaderLock();
  // Before any load the pointer is null and the count 0, which gives an empty vector.
  return std::vector<vkspellchecker::ISpellChecker*>(checkers_, checkers_ + checkerCount_);
}

uint32_t OcrSpellCheckManager::GetSpellCheckerSlots(uint32_t* loaded) {
  Settle();
  VKReaderWriterLockItem hold = lock_.AcquireReaderLock();
  uint32_t count = 0;
  for (uint32_t i = 0; i < checkerCount_; ++i) count += checkers_[i] ? 1 : 0;
  if (loaded) *loaded = count;
  return checkerCount_;
}

int32_t OcrSpellCheckManager::AddUserWords(int32_t language, const wchar_t* words) {
  Settle();
  if (language == 0 || !engine_) return VK_ERR_INVALID_PARAMETER;
  int32_t status = engine_->CheckStarted();
  if (status != 1) return status;
  if (!words) {
    userWords_.erase(language);
    return 1;
  }
  std::vector<std::wstring>& list = userWords_[language];
  // Steps through consecutive terminated words until an empty one: for "ab" and "cde" it advances
  // 3, then 4 characters and stops at the closing zero. Words of 80 characters or more are left
  // out without an error. New words join those stored earlier for the language; a null list
  // removes them all.
  for (const wchar_t* word = words; *word; word += wcslen(word) + 1)
    if (wcslen(word) < kUserWordChars) list.emplace_back(word);
  return 1;
}

int32_t OcrSpellCheckManager_RuntimeFileCallback(vkspellchecker::DictionaryFileRecord* request, void* user) {
  auto* engine = static_cast<OcrEngine*>(user);
  OcrRuntimeFileCallback callback = nullptr;
  void* callbackUser = nullptr;
  if (!engine || !request) return 0;
  engine->GetRuntimeFileCallback(&callback, &callbackUser);
  if (!callback) return 0;
  OcrRuntimeFileRecord record;
  memset(&record, 0, sizeof(record));
  record.uStructSize = sizeof(record);
  record.FileName = request->fileName;
  record.Guid = static_cast<const char*>(request->handle);
  record.Mode = request->mode;
  int32_t result = callback(engine, &record, callbackUser);
  // A path is copied back only for result 1 in mode 1; the result itself is returned unchanged in
  // each case. The length is that of the request's buffer, so FullPath must be at least as large,
  // and the last byte is forced to zero to keep the path terminated.
  if (result == 1 && record.Mode == 1) {
    memcpy(request->path, record.FullPath, sizeof(request->path));
    request->path[sizeof(request->path) - 1] = '\0';
  }
  return result;
}

}  // namespace vkocr
