/*
 * Wraps one spelling engine and guards it with lock_. A load goes through
 * LoadDictionaryByCallback, or straight to Startup, into a new engine that is filled without the
 * lock and stored in engine_ only once its dictionary has loaded. Checks run through Check, which
 * clears the result, takes the lock and hands the word to the engine; the user-word methods take
 * the same lock through VK_SPELL_GUARD. Startup also gives the engine a copy of options_, which
 * serves checks that pass no options of their own.
 */
#include "SpellChecker.h"

#include <string.h>

#include <new>
#include <string>

#include "Spelling.h"
#include "vkkrn_memory.h"
#include "vkocr.h"
#include "vkstatus.h"

namespace vkspellchecker {

// Sets the full record size as well, so the filled record passes the size test of GetOptions and
// SetOptions as it stands.
void DefaultSpellOptions(SpellCheckerOptionsRecord* o) {
  o->uStructSize = SPELL_OPTIONS_SIZE;
  o->IgnoreHtml = 1;
  o->IgnoreWordsWithDigits = 0;
  o->IgnoreAllCapsWords = 0;
  o->MaximumWordLength = 25;
  o->OcrMode = 0;
  o->MaximumEditDistance = 3;
  o->EnableTraining = 1;
  o->BusinessCardMode = 0;
  o->MinimumWordLength = 2;
  o->WordSplitMode = 2;
  o->SimpleDistanceMode = 0;
}

namespace {

// Just two exact sizes pass. The memcpy calls below take their length from uStructSize, so this
// test must come before them.
bool AcceptedSize(uint32_t size) { return size == SPELL_OPTIONS_SIZE || size == SPELL_OPTIONS_SHORT_SIZE; }

// A limit below one letter would leave every word without a verdict.
bool UsableOptions(const SpellCheckerOptionsRecord& options) { return options.MaximumWordLength >= 1; }

}  // namespace

// Narrower than the test in Startup, which takes any id from 1 up to OCR_LANGUAGE_COUNT - 1.
bool IsStandaloneLanguage(int32_t language) { return language >= 1 && language <= 5; }

// engine_ stays null until a Startup succeeds; until then checks and user-word calls return
// VK_ERR_INVALID_PARAMETER.
VorkSpellChecker::VorkSpellChecker()
    : language_(0),
      started_(0),
      engine_(nullptr),
      enumerate_(nullptr),
      probe_(nullptr),
      create_(nullptr),
      free_(nullptr),
      fileCallback_(nullptr),
      user_(nullptr),
      handle_(nullptr) {
  DefaultSpellOptions(&options_);
  languageCode_[0] = 0;
  fileFormat_[0] = 0;
}

VorkSpellChecker::~VorkSpellChecker() { Shutdown(); }

namespace {

// Undoes the V_ResourceAdd made in Startup before the memory goes. Null is accepted, so callers
// can pass an engine that was never set.
void DeleteEngine(Internal::Spelling* engine) {
  if (!engine) return;
  V_ResourceRemove(VK_RESOURCE_OBJECT, engine, __LINE__, __FILE__);
  delete engine;
}

}  // namespace

// Under the lock, so that a check running on another thread finishes with
// the engine before it goes, and later checks find none.
void VorkSpellChecker::Shutdown() {
  Internal::Spelling* engine;
  {
    std::lock_guard<std::mutex> hold(lock_);
    engine = engine_;
    engine_ = nullptr;
    started_ = 0;
    language_ = 0;
  }
  // Deleted after the lock is released: engine_ is already null, so nobody else can reach this
  // engine, and other callers need not wait for the delete.
  DeleteEngine(engine);
}

int32_t VorkSpellChecker::IsStarted() {
  std::lock_guard<std::mutex> hold(lock_);
  return started_;
}

// Gives 0 before the first successful Startup and after Shutdown.
int32_t VorkSpellChecker::GetLanguage() {
  std::lock_guard<std::mutex> hold(lock_);
  return language_;
}

// A file callback takes precedence over the enumerate and probe pair, which is used only when
// fileCallback is null. The fields are stored without lock_, so set them before any thread starts
// a load.
void VorkSpellChecker::SetDictionaryCallbacks(SpellEnumerateDirectories enumerate, SpellProbeFile probe,
                                              SpellCreateHandle create, SpellFreeHandle free,
                                              SpellDictionaryFileCallback fileCallback, void* user) {
  enumerate_ = enumerate;
  probe_ = probe;
  create_ = create;
  free_ = free;
  fileCallback_ = fileCallback;
  user_ = user;
}

// The format takes the language code at "%s"; other conversions are copied
// as they stand, so a format never reads arguments it was not given.
void VorkSpellChecker::FormatFileName(char* out, const char* format, const char* code) const {
  // With code "eng", "%s.dic" becomes "eng.dic" and "%%" becomes "%"; a second "%s" or a "%d" is
  // copied literally. A null format gives an empty name.
  std::string name;
  bool used = false;
  for (const char* p = format ? format : ""; *p; ++p) {
    if (p[0] == '%' && p[1] == '%') {
      name.push_back('%');
      ++p;
    } else if (p[0] == '%' && p[1] == 's' && !used) {
      name.append(code ? code : "");
      used = true;
      ++p;
    } else {
      name.push_back(*p);
    }
  }
  // Names are cut to 259 characters plus the NUL, so out must have room for 260.
  size_t n = name.size() < 259 ? name.size() : 259;
  memcpy(out, name.data(), n);
  out[n] = 0;
}

int32_t VorkSpellChecker::Startup(int32_t language, const char* path) {
  // The previous engine goes first, so a failed start-up leaves the checker stopped and not on its
  // old dictionary.
  Shutdown();
  // Ids outside the OCR engine's language list name no dictionary rules,
  // and "none" (0) names no language at all.
  if (language < 1 || language >= OCR_LANGUAGE_COUNT) return VK_ERR_INVALID_PARAMETER;
  Internal::Spelling* engine = new (std::nothrow) Internal::Spelling();
  if (!engine) return VK_ERR_NO_MEMORY;
  V_ResourceAdd(VK_RESOURCE_OBJECT, engine, __LINE__, __FILE__);
  SpellCheckerOptionsRecord options;
  {
    // Only the copy is made under the lock. The load itself works on an engine no other thread can
    // see yet, so it blocks nobody.
    std::lock_guard<std::mutex> hold(lock_);
    options = options_;
  }
  int32_t st;
  // An exception is turned into a status here so that the callback report and the clean-up below
  // still run.
  try {
    st = engine->Load(language, options, path);
  } catch (const std::bad_alloc&) {
    st = VK_ERR_NO_MEMORY;
  } catch (...) {
    st = VK_ERR_INVALID_PARAMETER;
  }
  // The callback hears that loading is over whether it succeeded or not; its return value is
  // ignored. Only after that call is the handle freed, because the record still carries it, and it
  // is cleared so that a later load does not free it twice.
  if (fileCallback_) {
    DictionaryFileRecord record;
    memset(&record, 0, sizeof(record));
    char name[260];
    FormatFileName(name, fileFormat_, languageCode_);
    record.fileName = name;
    record.handle = handle_;
    record.mode = kDictionaryLoaded;
    fileCallback_(&record, user_);
    if (handle_) {
      if (free_) free_(handle_);
      handle_ = nullptr;
    }
  }
  if (st != VK_SUCCESS) {
    DeleteEngine(engine);
    return st;
  }
  Internal::Spelling* earlier;
  {
    // Engine, flag and language change together, so a reader holding the lock never sees a mix.
    // The last start-up to get here wins, and the engine it displaces is deleted outside the lock.
    std::lock_guard<std::mutex> hold(lock_);
    earlier = engine_;  // a start-up that raced this one
    engine_ = engine;
    started_ = 1;
    language_ = language;
  }
  DeleteEngine(earlier);
  return VK_SUCCESS;
}

bool VorkSpellChecker::FindInDirectories(const char* code, const char* directories, const char* format, char* path,
                                         int32_t* probeValue) {
  *probeValue = 0;
  if (!enumerate_ || !probe_) return false;
  char name[260];
  FormatFileName(name, format, code);
  int32_t position = 0;
  // Bounds the search should the enumerator never return a position below 1.
  for (int guard = 0; guard < 100000; ++guard) {
    char directory[260];
    memset(directory, 0, sizeof(directory));
    position = enumerate_(directories, position, directory, 260);
    if (position < 1) return false;
    directory[259] = 0;
    std::string candidate(directory);
    // An empty directory and "/" get no added separator; "/usr/share" becomes "/usr/share/".
    if (candidate.size() > 1 && candidate.back() != '/') candidate.push_back('/');
    candidate.append(name);
    // path holds 260 characters with the NUL. A longer candidate is skipped and the search goes on
    // with the next directory.
    if (candidate.size() >= 260) continue;
    int32_t present = probe_(candidate.c_str());
    if (present) {
      *probeValue = present;
      memcpy(path, candidate.c_str(), candidate.size() + 1);
      return true;
    }
  }
  return false;
}

int32_t VorkSpellChecker::FindLanguageDictionary(int32_t language, const char* code, const char* directories,
                                                 const char* format) {
  // With a file callback the answer is 1 or 0; without one it is the probe's own non-zero value,
  // or 0 when nothing was found. Exceptions count as not found.
  try {
    if (fileCallback_) {
      DictionaryFileRecord record;
      memset(&record, 0, sizeof(record));
      char name[260];
      FormatFileName(name, format, code);
      record.fileName = name;
      record.mode = kDictionaryProbe;
      return fileCallback_(&record, user_) == 1 ? 1 : 0;
    }
    char path[260];
    int32_t probe = 0;
    FindInDirectories(code, directories, format, path, &probe);
    return probe;
  } catch (...) {
    return 0;
  }
}

int32_t VorkSpellChecker::LoadDictionaryByCallback(int32_t language, const char* code, const char* directories,
                                                   const char* format) {
  try {
    if (!fileCallback_) {
      char path[260];
      int32_t probe = 0;
      if (!FindInDirectories(code, directories, format, path, &probe)) return VK_ERR_NO_SPELL_CHECKER;
      return Startup(language, path);
    }
    char name[260];
    FormatFileName(name, format, code);
    // A handle is still here when the callback refused the previous load, since Startup, which
    // otherwise frees it, was then not reached.
    if (handle_) {
      if (free_) free_(handle_);
      handle_ = nullptr;
    }
    handle_ = create_ ? create_() : nullptr;
    if (!handle_) return VK_ERR_NO_SPELL_CHECKER;
    DictionaryFileRecord record;
    memset(&record, 0, sizeof(record));
    record.fileName = name;
    record.handle = handle_;
    record.mode = kDictionaryLoad;
    // Only a return of exactly 1 counts as success; the callback is expected to have put the
    // dictionary's path in record.path.
    if (fileCallback_(&record, user_) != 1) {
      // The handle stays until the next load or shut-down frees it.
      return VK_ERR_NO_SPELL_CHECKER;
    }
    // Ends the path even if the callback filled the whole array.
    record.path[259] = 0;
    char path[260];
    memcpy(path, record.path, sizeof(path));
    // Kept because Startup builds the same file name again from these two for its "loading
    // finished" report.
    snprintf(languageCode_, sizeof(languageCode_), "%s", code ? code : "");
    snprintf(fileFormat_, sizeof(fileFormat_), "%s", format ? format : "");
    return Startup(language, path);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  } catch (...) {
    return VK_ERR_INVALID_PARAMETER;
  }
}

int32_t VorkSpellChecker::GetOptions(SpellCheckerOptionsRecord* options) {
  if (!options) return VK_ERR_INVALID_PARAMETER;
  if (!AcceptedSize(options->uStructSize)) return VK_ERR_RECORD_SIZE;
  std::lock_guard<std::mutex> hold(lock_);
  // Starts after uStructSize, so the caller's own size stays in place, and a short record receives
  // only the leading options. The caller must set uStructSize before the call.
  memcpy((char*)options + 4, (const char*)&options_ + 4, options->uStructSize - 4);
  return VK_SUCCESS;
}

int32_t VorkSpellChecker::SetOptions(const SpellCheckerOptionsRecord* options) {
  if (!options) return VK_ERR_INVALID_PARAMETER;
  if (!AcceptedSize(options->uStructSize)) return VK_ERR_RECORD_SIZE;
  std::lock_guard<std::mutex> hold(lock_);
  // The new values are laid over a copy of the stored ones, so a short record leaves the later
  // options as they were, and a refused record changes nothing.
  SpellCheckerOptionsRecord merged = options_;
  memcpy((char*)&merged + 4, (const char*)options + 4, options->uStructSize - 4);
  if (!UsableOptions(merged)) return VK_ERR_INVALID_PARAMETER;  // the stored options stay
  options_ = merged;
  return VK_SUCCESS;
}

int32_t VorkSpellChecker::Check(const wchar_t* word, SpellResultRecord* result,
                                const SpellCheckerOptionsRecord* options, bool suggest) {
  if (!result) return VK_ERR_INVALID_PARAMETER;
  if (result->uStructSize != SPELL_RESULT_SIZE) return VK_ERR_RECORD_SIZE;
  if (options && !AcceptedSize(options->uStructSize)) return VK_ERR_RECORD_SIZE;
  if (options && !UsableOptions(*options)) return VK_ERR_INVALID_PARAMETER;
  size_t n = word ? wcslen(word) : 0;
  // Over-long input is cut to fit result->Word. The engine is given this copy, so the verdict
  // applies to the cut text.
  if (n > SPELL_WORD_CHARS - 1) n = SPELL_WORD_CHARS - 1;
  wmemcpy(result->Word, word ? word : L"", n);
  result->Word[n] = 0;
  result->IsWordCorrect = 0;
  for (int i = 0; i < SPELL_MAX_SUGGESTIONS; ++i) result->Suggestions[i][0] = 0;
  result->SuggestionCount = 0;
  result->IsUserWord = 0;
  std::lock_guard<std::mutex> hold(lock_);
  // The result is already cleared here, so this error leaves no verdict or suggestions of an
  // earlier word behind.
  if (!engine_) return VK_ERR_INVALID_PARAMETER;
  try {
    return suggest ? engine_->SpellWord(result->Word, result, options)
                   : engine_->CheckWord(result->Word, result, options);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  } catch (...) {
    return VK_ERR_INVALID_PARAMETER;
  }
}

int32_t VorkSpellChecker::Spell(const wchar_t* word, SpellResultRecord* result,
                                const SpellCheckerOptionsRecord* options) {
  return Check(word, result, options, true);
}

int32_t VorkSpellChecker::IsWordCorrect(const wchar_t* word, SpellResultRecord* result,
                                        const SpellCheckerOptionsRecord* options) {
  return Check(word, result, options, false);
}

// Each path through this macro returns from the enclosing method, so nothing may follow it. The
// expression runs under the lock with engine_ known to be set.
#define VK_SPELL_GUARD(expr)                                    \
  try {                                                         \
    std::lock_guard<std::mutex> hold(lock_);                    \
    if (!engine_) return VK_ERR_INVALID_PARAMETER;              \
    return (expr);                                              \
  } catch (const std::bad_alloc&) {         \
    return VK_ERR_NO_MEMORY;                \
  } catch (...) {                           \
    return VK_ERR_INVALID_PARAMETER;        \
  }

int32_t VorkSpellChecker::AddUserWord(const wchar_t* word) {
  if (!word || !*word) return VK_ERR_INVALID_PARAMETER;
  VK_SPELL_GUARD(engine_->Dictionary().AddUserWord(word))
}

// An empty list is passed on, whereas AddUserWord refuses an empty word.
int32_t VorkSpellChecker::AddUserWords(const wchar_t* words) {
  if (!words) return VK_ERR_INVALID_PARAMETER;
  VK_SPELL_GUARD(engine_->Dictionary().AddUserWords(words))
}

int32_t VorkSpellChecker::RemoveUserWord(const wchar_t* word) {
  if (!word || !*word) return VK_ERR_INVALID_PARAMETER;
  VK_SPELL_GUARD(engine_->Dictionary().RemoveUserWord(word))
}

// A null list is refused like in AddUserWords: a missing argument must not
// wipe every word the user added.
int32_t VorkSpellChecker::RemoveUserWords(const wchar_t* words) {
  if (!words) return VK_ERR_INVALID_PARAMETER;
  VK_SPELL_GUARD(engine_->Dictionary().RemoveUserWords(words))
}

int32_t VorkSpellChecker::AddReplacementPair(const wchar_t* pair) {
  if (!pair || !*pair) return VK_ERR_INVALID_PARAMETER;
  VK_SPELL_GUARD(engine_->Dictionary().AddReplacementPair(pair))
}

}  // namespace vkspellchecker
