/*
 * Runs the engine's life cycle: a counted start and stop, the choice and checking of language
 * data, and the lookup of data files in a colon-separated folder list. The first Startup settles
 * the directories, loads a default language through StartEngineData and LoadLanguageData, and then
 * starts the managers; later calls only raise the count. The last Shutdown takes all of that down
 * again but keeps the directory list for the next start. A runtime-file callback, which must be
 * set before the start, takes the place of the folder search for language data.
 */
#include "OcrEngine.h"

#include "ManagedCallbacks.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "OcrAutoRecognize.h"
#include "OcrDocumentManager.h"
#include "OcrLanguageManager.h"
#include "RecognitionPipeline.h"
#include "ZonePipeline.h"
#include "OcrMemory.h"
#include "OcrSettingManager.h"
#include "OcrSpellCheckManager.h"
#include "OcrZoneManager.h"
#include "vkkrn_io.h"
#include "ccutil/language_data.h"
#include "OcrRecognitionEngine.h"

namespace vkocr {

namespace {

// An installed library (<prefix>/lib/libvkocr.so) finds its language data and
// dictionaries in <prefix>/share/vkdoc; empty when that folder is not there,
// as in a build tree.
std::string InstalledDataDirectories() {
  // dladdr names the binary holding this function, and realpath follows links, so a linked library
  // is placed by its real folder. A library in /opt/v/lib gives
  // "/opt/v/lib/../share/vkdoc/langdata" and the matching "spell" folder, joined by a colon. Only
  // langdata is tested for existence.
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&V_OcrEngine_StartupA), &info) || !info.dli_fname) return {};
  char resolved[PATH_MAX];
  if (!realpath(info.dli_fname, resolved)) return {};
  std::string library(resolved);
  const size_t slash = library.rfind('/');
  if (slash == std::string::npos) return {};
  const std::string share = library.substr(0, slash) + "/../share/vkdoc";
  struct stat st;
  if (stat((share + "/langdata").c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  return share + "/langdata:" + share + "/spell";
}

}  // namespace

OcrEngine::OcrEngine(int32_t engineType) : engineType_(engineType) {}

// Tries every allocation before testing the results. After a failure the managers that were made
// stay in their fields, and the destructor releases them.
int32_t OcrEngine::Create() {
  settings_ = NewTracked<OcrSettingManager>(__LINE__, __FILE__, this);
  languages_ = NewTracked<OcrLanguageManager>(__LINE__, __FILE__, this);
  zones_ = NewTracked<OcrZoneManager>(__LINE__, __FILE__, this);
  spelling_ = NewTracked<OcrSpellCheckManager>(__LINE__, __FILE__, this);
  documents_ = NewTracked<OcrDocumentManager>(__LINE__, __FILE__, this);
  autoRecognize_ = NewTracked<OcrAutoRecognizeManager>(__LINE__, __FILE__, this);
  if (lock_.Create() != 1) return VK_ERR_NO_MEMORY;
  return settings_ && languages_ && zones_ && spelling_ && documents_ && autoRecognize_ ? 1 : VK_ERR_NO_MEMORY;
}

// Nested starts are unwound first, so the managers are shut down before they are deleted in the
// reverse of their creation order.
OcrEngine::~OcrEngine() {
  while (startCount_ > 0) Shutdown();
  StopRecognitionEngine();
  DeleteTracked(__LINE__, __FILE__, autoRecognize_);
  DeleteTracked(__LINE__, __FILE__, documents_);
  DeleteTracked(__LINE__, __FILE__, spelling_);
  DeleteTracked(__LINE__, __FILE__, zones_);
  DeleteTracked(__LINE__, __FILE__, languages_);
  DeleteTracked(__LINE__, __FILE__, settings_);
  SetManagedCallbacks(nullptr);
}

void OcrEngine::SetManagedCallbacks(Internal::ManagedCallbacks* callbacks) {
  // Setting the bridge already held must do nothing, or the object would be deleted and then
  // stored.
  if (managed_ == callbacks) return;
  DeleteTracked(__LINE__, __FILE__, managed_);
  managed_ = callbacks;
}

// Only the first start reads the arguments; a nested one counts up and ignores its directories.
int32_t OcrEngine::Startup(const char* workDirectory, const char* engineDirectory) {
  if (startCount_ > 0) {
    ++startCount_;
    return 1;
  }
  try {
    if (workDirectory && *workDirectory) {
      workDirectory_ = workDirectory;
    } else {
      char temp[VK_MAX_PATH] = {};
      if (V_GetTempDirectoryA(temp, sizeof(temp)) < 0) return VK_ERR_FILE_OPEN;
      workDirectory_ = temp;
    }
    // A null directory keeps the list of an earlier start, if there is one.
    if (engineDirectory) {
      directoryList_ = engineDirectory;
      hasDirectoryList_ = true;
    }
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
  int32_t status = StartEngineData();
  if (status != 1) return status;
  // The language is noted here and put back at the end, so whatever the steps in between do to
  // primaryLanguage_, the start ends with the one StartEngineData chose.
  int32_t language = primaryLanguage_;
  status = spelling_->Startup();
  // The setters need a started engine.
  startCount_ = 1;
  if (status == 1) status = settings_->SetDefaults(4);
  if (status == 1) status = zones_->Reset();
  if (status == 1) status = documents_->Startup();
  if (status == 1) status = autoRecognize_->Startup();
  if (status != 1) {
    startCount_ = 0;
    autoRecognize_->Shutdown();
    documents_->Shutdown();
    settings_->Reset();
    spelling_->Shutdown();
    languages_->Clear();
    loadedLanguage_ = 0;
    primaryLanguage_ = 0;
    return status;
  }
  // Checkers for the enabled languages; without them the engine runs without spell checking.
  spelling_->CreateSpellCheckersInBackground(4);
  primaryLanguage_ = language;
  return 1;
}

int32_t OcrEngine::StartEngineData() {
  int32_t status = 1;
  int32_t language = 0;
  // The installed folders are looked up only when there is neither a directory list nor a
  // callback. An empty result leaves the flag false, which ends in VK_ERR_OCR_NO_ENGINE_DIR below.
  if (!hasDirectoryList_ && !runtimeFileCallback_) {
    try {
      directoryList_ = InstalledDataDirectories();
    } catch (...) {
      return VK_ERR_NO_MEMORY;
    }
    hasDirectoryList_ = !directoryList_.empty();
  }
  if (!hasDirectoryList_ && !runtimeFileCallback_) {
    status = VK_ERR_OCR_NO_ENGINE_DIR;
  } else {
    status = languages_->ChooseDefaultLanguage(&language);
    // The choice can succeed and still yield language 0, which counts as having no data.
    if (status == 1 && language == 0) status = VK_ERR_OCR_NO_LANGUAGE_DATA;
    if (status == 1) status = LoadLanguageData(language);
  }
  if (status != 1) StopEngineData();
  return status;
}

// Forgets the directory list too, even one the caller gave, so after a failed data start the next
// Startup must be given a directory again or find the installed one.
void OcrEngine::StopEngineData() {
  StopRecognitionEngine();
  languages_->Clear();
  loadedLanguage_ = 0;
  primaryLanguage_ = 0;
  directoryList_.clear();
  hasDirectoryList_ = false;
}

int32_t OcrEngine::LoadLanguageData(int32_t language) {
  const char* code = OcrLanguage_Code(language);
  if (!code || language == 0) return VK_ERR_INVALID_PARAMETER;
  char name[64];
  snprintf(name, sizeof(name), "VORK.%s.bin", code);
  // Held until return, so the callback also runs under the writer lock.
  VKReaderWriterLockItem hold = lock_.AcquireWriterLock();
  std::string path;
  char* guid = nullptr;
  OcrRuntimeFileRecord record;
  memset(&record, 0, sizeof(record));
  record.uStructSize = sizeof(record);
  record.FileName = name;
  int32_t status = 1;
  if (runtimeFileCallback_) {
    guid = V_OcrEngine_CreateGuid(nullptr);
    if (!guid) return VK_ERR_NO_MEMORY;
    record.Guid = guid;
    record.Mode = 1;
    // Any answer other than 1 leaves the path empty, which ends as missing language data.
    if (runtimeFileCallback_(this, &record, runtimeFileUser_) == 1) {
      // The callback fills this buffer, so its end is forced before it is read as a string.
      record.FullPath[sizeof(record.FullPath) - 1] = '\0';
      path = record.FullPath;
    }
  } else if (OcrEngine_FindFileInDirectories(directoryList_.c_str(), name, &path) != 1) {
    path.clear();
  }
  // The table of the data file is read and checked; a file that is missing
  // or damaged means there is no usable data for the language.
  bool usable = false;
  // The file is opened only for this check and closed again; success needs at least one entry in
  // its table.
  if (!path.empty()) {
    LanguageDataManager data;
    data.Init(nullptr, path.c_str());
    usable = data.data_file() != nullptr && data.entry_count() > 0;
    data.End();
  }
  if (runtimeFileCallback_) {
    // The second call, with Mode 2, pairs with the Mode 1 call and is made whether or not the file
    // was usable. The record still points to the guid, so that is freed afterwards.
    record.Mode = 2;
    runtimeFileCallback_(this, &record, runtimeFileUser_);
    V_OcrEngine_FreeGuid(guid);
  }
  if (!usable) status = VK_ERR_OCR_NO_LANGUAGE_DATA;
  if (status == 1) {
    // Set only on success, so a failed load leaves the earlier language in force.
    loadedLanguage_ = language;
    primaryLanguage_ = language;
  }
  return status;
}

int32_t OcrEngine::Shutdown() {
  if (startCount_ <= 0) return VK_ERR_OCR_NOT_STARTED;
  // After two starts the first Shutdown only counts down to 1, the second does the work, and a
  // third returns VK_ERR_OCR_NOT_STARTED.
  if (--startCount_ > 0) return 1;
  StopRecognitionEngine();
  settings_->Reset();
  zones_->Shutdown();
  spelling_->Shutdown();
  languages_->Clear();
  documents_->Shutdown();
  autoRecognize_->Shutdown();
  loadedLanguage_ = 0;
  primaryLanguage_ = 0;
  // The callback does not outlive the stop; it must be set again before the next start.
  runtimeFileCallback_ = nullptr;
  runtimeFileUser_ = nullptr;
  return 1;
}

int32_t OcrEngine::SetRuntimeFileCallback(OcrRuntimeFileCallback callback, void* user) {
  if (startCount_ > 0) return VK_ERR_INVALID_PARAMETER;
  runtimeFileCallback_ = callback;
  if (callback) runtimeFileUser_ = user;
  return 1;
}

int32_t OcrEngine::GetRuntimeFileCallback(OcrRuntimeFileCallback* callback, void** user) const {
  if (callback) *callback = runtimeFileCallback_;
  // A null callback leaves the old user pointer stored, so it is reported only along with a
  // callback.
  if (user) *user = runtimeFileCallback_ ? runtimeFileUser_ : nullptr;
  return 1;
}

namespace {

// The format must take the argument as its one conversion, so that a
// caller's format cannot read past it.
bool IsSingleTextFormat(const char* format) {
  int32_t conversions = 0;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    if (p[1] == '%') {
      // Skips the second percent sign; otherwise "%%s" would count as a conversion.
      ++p;
      continue;
    }
    // Widths such as "%5s" are refused, and so is a lone "%" at the end, where the next character
    // is the terminator.
    if (p[1] != 's') return false;
    ++conversions;
    ++p;
  }
  return conversions == 1;
}

}  // namespace

int32_t OcrEngine_BuildEngineFileName(const char* directory, int32_t withDirectory, const char* format,
                                      const char* argument, char* output, uint32_t outputSize) {
  if (!argument || !format || !output || outputSize == 0 || (withDirectory && !directory) ||
      !IsSingleTextFormat(format))
    return VK_ERR_INVALID_PARAMETER;
  char name[521];
  snprintf(name, sizeof(name), format, argument);
  int written;
  if (withDirectory) {
    size_t length = strlen(directory);
    const char* slash = length > 1 && directory[length - 1] != '/' ? "/" : "";
    written = snprintf(output, outputSize, "%s%s%s", directory, slash, name);
  } else {
    written = snprintf(output, outputSize, "%s", name);
  }
  // snprintf returns the length the full text needs, so a result equal to outputSize is already
  // cut: a size of 10 holds 9 characters.
  return written >= 0 && static_cast<uint32_t>(written) < outputSize ? 1 : VK_ERR_BUFFER_TOO_SMALL;
}

// For "a::b/" this tries a/file, skips the empty entry and then tries b/file. The path is written
// only on a hit.
int32_t OcrEngine_FindFileInDirectories(const char* list, const char* fileName, std::string* path) {
  if (!list || !fileName || !path) return 2;
  const char* start = list;
  for (;;) {
    const char* colon = strchr(start, ':');
    std::string folder(start, colon ? static_cast<size_t>(colon - start) : strlen(start));
    if (!folder.empty()) {
      std::string candidate = folder + (folder.back() == '/' ? "" : "/") + fileName;
      if (V_OcrEngine_CheckFileExists(candidate.c_str()) == 1) {
        *path = candidate;
        return 1;
      }
    }
    if (!colon) return 2;
    start = colon + 1;
  }
}

// Setting a null pipeline brings the built-in one back.
RecognitionPipeline* OcrEngine::Pipeline() const { return pipeline_ ? pipeline_ : OcrEngine_BuiltInPipeline(); }

void OcrEngine_SetRecognitionPipeline(OcrEngine* engine, RecognitionPipeline* pipeline) {
  if (engine) engine->SetPipeline(pipeline);
}

RecognitionPipeline* OcrEngine_GetRecognitionPipeline(const OcrEngine* engine) {
  return engine ? engine->Pipeline() : nullptr;
}

}  // namespace vkocr
