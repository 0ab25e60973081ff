// Exported entry points of the OCR library.
#include <sys/stat.h>

#include <cstring>

#include "OcrApiGuard.h"
#include "OcrEngine.h"
#include "OcrLanguageDetection.h"
#include "OcrLanguageManager.h"
#include "OcrMemory.h"
#include "OcrSettingManager.h"
#include "OcrSpellCheckManager.h"
#include "OcrZoneManager.h"
#include "vkkrn_io.h"
#include "vkocr.h"

using namespace vkocr;

// Null is accepted and also answers 1. The block must come from the allocator that OCR_FREE
// belongs to.
VK_API(int32_t) V_OcrMemory_Free(void* memory) {
  if (memory) OCR_FREE(memory);
  return 1;
}

// The caller's handle is cleared before the type is checked and set again only after Create has
// succeeded, so every failure past the null test leaves it null.
VK_API(int32_t) V_OcrEngineManager_CreateEngine(int32_t engineType, VKOCRENGINE* engine) {
  if (!engine) return VK_ERR_INVALID_PARAMETER;
  *engine = nullptr;
  // One engine type exists; any other would start an engine that cannot be.
  if (engineType != 0) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD({
    OcrEngine* created = NewTracked<OcrEngine>(__LINE__, __FILE__, engineType);
    if (!created) return VK_ERR_NO_MEMORY;
    if (created->Create() != 1) {
      // The object exists but is not usable, so it is deleted here. Whatever status Create gave,
      // the caller sees VK_ERR_NO_MEMORY.
      DeleteTracked(__LINE__, __FILE__, created);
      return VK_ERR_NO_MEMORY;
    }
    *engine = created;
    return 1;
  })
}

// Null is an error here, unlike in V_OcrMemory_Free. The handle must not be used after the call.
VK_API(int32_t) V_OcrEngine_Destroy(VKOCRENGINE engine) {
  if (!engine) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD({
    DeleteTracked(__LINE__, __FILE__, engine);
    return 1;
  })
}

// Just the handle is checked; both directory strings, null included, reach Startup as given.
VK_API(int32_t) V_OcrEngine_StartupA(VKOCRENGINE engine, const char* workDirectory, const char* engineDirectory) {
  if (!engine) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return engine->Startup(workDirectory, engineDirectory);)
}

// Does not delete the engine object; V_OcrEngine_Destroy does that.
VK_API(int32_t) V_OcrEngine_Shutdown(VKOCRENGINE engine) {
  if (!engine) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return engine->Shutdown();)
}

// A null engine answers 0 rather than an error code, so the result can be read as a plain flag.
VK_API(int32_t) V_OcrEngine_IsStarted(VKOCRENGINE engine) { return engine ? engine->IsStarted() : 0; }

VK_API(int32_t) V_OcrEngine_GetEngineType(VKOCRENGINE engine, int32_t* engineType) {
  if (!engine || !engineType) return VK_ERR_INVALID_PARAMETER;
  *engineType = engine->GetEngineType();
  return 1;
}

// Copies the whole text or none of it, and text must not be null. The size has to include the
// terminator: "/tmp" needs 5, while a size of 4 leaves an empty string and returns
// VK_ERR_BUFFER_TOO_SMALL.
static int32_t CopyDirectory(const char* text, char* buffer, uint32_t size) {
  if (!buffer || size == 0) return VK_ERR_INVALID_PARAMETER;
  size_t length = strlen(text);
  if (length >= size) {
    buffer[0] = '\0';
    return VK_ERR_BUFFER_TOO_SMALL;
  }
  // The extra byte is the terminator.
  memcpy(buffer, text, length + 1);
  return 1;
}

// The last parameter is unnamed and has no effect. A null buffer or a zero size is refused in
// CopyDirectory.
VK_API(int32_t) V_OcrEngine_GetWorkDirectoryA(VKOCRENGINE engine, char* buffer, uint32_t size, int32_t) {
  if (!engine) return VK_ERR_INVALID_PARAMETER;
  return CopyDirectory(engine->GetWorkDirectory(), buffer, size);
}

// Copies the text of GetDirectoryList in one piece. A colon-separated list can be taken apart with
// V_OcrEngine_IterateDirectories.
VK_API(int32_t) V_OcrEngine_GetEngineDirectoryA(VKOCRENGINE engine, char* buffer, uint32_t size, int32_t) {
  if (!engine) return VK_ERR_INVALID_PARAMETER;
  return CopyDirectory(engine->GetDirectoryList(), buffer, size);
}

// A null callback is not refused here; it goes to the engine with the user pointer.
VK_API(int32_t) V_OcrEngine_SetRuntimeFileCallbackA(VKOCRENGINE engine, OcrRuntimeFileCallback callback, void* user) {
  if (!engine) return VK_ERR_INVALID_PARAMETER;
  return engine->SetRuntimeFileCallback(callback, user);
}

// Neither output pointer is checked here, and the engine's status is passed on.
VK_API(int32_t) V_OcrEngine_GetRuntimeFileCallbackA(VKOCRENGINE engine, OcrRuntimeFileCallback* callback, void** user) {
  if (!engine) return VK_ERR_INVALID_PARAMETER;
  return engine->GetRuntimeFileCallback(callback, user);
}

// Passes on the pointer the engine returns without testing it, so status 1 speaks for the
// arguments and not for the manager. The three getters after it work the same way.
VK_API(int32_t) V_OcrEngine_GetSettingManager(VKOCRENGINE engine, VKOCRSETTINGMANAGER* manager) {
  if (!engine || !manager) return VK_ERR_INVALID_PARAMETER;
  *manager = engine->GetSettingManager();
  return 1;
}

VK_API(int32_t) V_OcrEngine_GetLanguageManager(VKOCRENGINE engine, VKOCRLANGUAGEMANAGER* manager) {
  if (!engine || !manager) return VK_ERR_INVALID_PARAMETER;
  *manager = engine->GetLanguageManager();
  return 1;
}

VK_API(int32_t) V_OcrEngine_GetZoneManager(VKOCRENGINE engine, VKOCRZONEMANAGER* manager) {
  if (!engine || !manager) return VK_ERR_INVALID_PARAMETER;
  *manager = engine->GetZoneManager();
  return 1;
}

VK_API(int32_t) V_OcrEngine_GetSpellCheckManager(VKOCRENGINE engine, VKOCRSPELLCHECKMANAGER* manager) {
  if (!engine || !manager) return VK_ERR_INVALID_PARAMETER;
  *manager = engine->GetSpellCheckManager();
  return 1;
}

// Returns a zero-filled 50-byte buffer holding a unique name, or null. The argument is ignored,
// and the caller releases the result with V_OcrEngine_FreeGuid.
VK_API(char*) V_OcrEngine_CreateGuid(void*) {
  auto* name = static_cast<char*>(OCR_ALLOC_ZERO(50, 1));
  // A failed allocation skips this block and returns the null name. If no name can be made, the
  // buffer is freed so that the caller never gets an empty one.
  if (name && V_GetUniqueRedirectFileNameA(name) != 1) {
    OCR_FREE(name);
    return nullptr;
  }
  return name;
}

// Uses the same memory family as V_OcrEngine_CreateGuid; null is ignored.
VK_API(void) V_OcrEngine_FreeGuid(char* guid) {
  if (guid) OCR_FREE(guid);
}

// The output pointer is handed to the manager unchecked.
VK_API(int32_t) V_OcrSpellCheckManager_GetSpellCheckEngine(VKOCRSPELLCHECKMANAGER manager, int32_t* engine) {
  if (!manager) return VK_ERR_INVALID_PARAMETER;
  return manager->GetSpellCheckEngine(engine);
}

VK_API(int32_t) V_OcrSpellCheckManager_SetSpellCheckEngine(VKOCRSPELLCHECKMANAGER manager, int32_t engine) {
  if (!manager) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return manager->SetSpellCheckEngine(engine);)
}

// Both output pointers go to the manager as passed; this function checks the handle alone.
VK_API(int32_t) V_OcrSpellCheckManager_GetSupportedLanguages(VKOCRSPELLCHECKMANAGER manager, int32_t** languages,
                                                             uint32_t* count) {
  if (!manager) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return manager->GetSupportedLanguages(languages, count);)
}

VK_API(int32_t) V_OcrSpellCheckManager_IsLanguageSupported(VKOCRSPELLCHECKMANAGER manager, int32_t language) {
  if (!manager) return VK_ERR_INVALID_PARAMETER;
  return manager->IsLanguageSupported(language);
}

// Status 1 does not promise a checker: whatever the manager returns is stored, so a caller should
// test it for null.
VK_API(int32_t) V_OcrSpellCheckManager_GetSpellChecker(VKOCRSPELLCHECKMANAGER manager, int32_t language,
                                                       VKSPELLCHECKER* checker) {
  if (!manager || !checker) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD({
    *checker = manager->GetSpellChecker(language);
    return 1;
  })
}

// The words pointer is not examined here, and the manager's status is the answer.
VK_API(int32_t) V_OcrSpellCheckManager_AddUserWords(VKOCRSPELLCHECKMANAGER manager, int32_t language,
                                                    const wchar_t* words) {
  if (!manager) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return manager->AddUserWords(language, words);)
}

// Walks a colon-separated list. Start with position 0 and pass each result back in until -1 comes.
// For "/a:/bc", position 0 gives "/a" and returns 3, position 3 gives "/bc" and returns 6, and
// position 6 returns -1.
VK_API(int32_t) V_OcrEngine_IterateDirectories(const char* list, int32_t position, char* buffer, int32_t size) {
  if (!list || position < 0) return -1;
  size_t length = strlen(list);
  size_t start = static_cast<size_t>(position);
  // Also ends the walk after a trailing colon, so "/a:" yields one piece. An empty piece between
  // two colons is still delivered.
  if (start >= length) return -1;
  const char* colon = strchr(list + start, ':');
  size_t end = colon ? static_cast<size_t>(colon - list) : length;
  // With a null buffer or no room the call just steps to the next position.
  if (buffer && size > 0) {
    // A piece that does not fit is cut without notice to leave room for the terminator: size 3
    // turns "/usr" into "/u". The returned position is the same either way.
    size_t piece = end - start < static_cast<size_t>(size) - 1 ? end - start : static_cast<size_t>(size) - 1;
    memcpy(buffer, list + start, piece);
    buffer[piece] = '\0';
  }
  // Steps over the colon. Without one, end is the list length, which makes the next call return
  // -1.
  return static_cast<int32_t>(colon ? end + 1 : end);
}

// Answers 1 for a regular file, or a symbolic link to one since stat follows links. A directory, a
// null or empty path and a failed stat all give 0.
VK_API(int32_t) V_OcrEngine_CheckFileExists(const char* path) {
  struct stat info;
  return path && *path && stat(path, &info) == 0 && S_ISREG(info.st_mode) ? 1 : 0;
}

// No argument is checked here; OcrEngine_BuildEngineFileName receives them all unchanged and its
// status is returned.
VK_API(int32_t) OcrEngine_GetEngineFile(const char* directory, int32_t withDirectory, const char* format,
                                        const char* argument, char* output, uint32_t outputSize) {
  OCR_API_GUARD(return OcrEngine_BuildEngineFileName(directory, withDirectory, format, argument, output, outputSize);)
}

// Writes the language's code. A language without a code is an invalid parameter, and a buffer that
// is too small ends up empty, as CopyDirectory does it.
VK_API(int32_t) V_OcrLanguageManager_GetLanguageNameA(int32_t language, char* buffer, uint32_t size, int32_t) {
  const char* code = OcrLanguage_Code(language);
  if (!code || !buffer) return VK_ERR_INVALID_PARAMETER;
  return CopyDirectory(code, buffer, size);
}

// Looks a code up without regard to case. A null, empty or unknown name gives value 0 with status
// 1, so the result cannot be told from a match at index 0.
VK_API(int32_t) V_OcrLanguageManager_GetLanguageValueA(const char* name, int32_t* value) {
  if (!value) return VK_ERR_INVALID_PARAMETER;
  *value = 0;
  if (!name || !*name) return 1;
  // Each index below OCR_LANGUAGE_COUNT needs a non-null code, because strcasecmp gets it
  // directly. The first match wins.
  for (int32_t i = 0; i < OCR_LANGUAGE_COUNT; ++i)
    if (strcasecmp(name, OcrLanguage_Code(i)) == 0) {
      *value = i;
      break;
    }
  return 1;
}

VK_API(int32_t) V_OcrLanguageManager_IsLanguageSupported(VKOCRLANGUAGEMANAGER manager, int32_t language) {
  if (!manager) return VK_ERR_INVALID_PARAMETER;
  return manager->IsLanguageSupported(language);
}

VK_API(int32_t) V_OcrLanguageManager_GetSupportedLanguages(VKOCRLANGUAGEMANAGER manager, int32_t** languages,
                                                           uint32_t* count) {
  if (!manager) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return manager->GetSupportedLanguages(languages, count);)
}

// Differs from the supported and enabled queries just in the manager method it calls; the output
// pointers go through unchecked in all three.
VK_API(int32_t) V_OcrLanguageManager_GetAdditionalLanguages(VKOCRLANGUAGEMANAGER manager, int32_t** languages,
                                                            uint32_t* count) {
  if (!manager) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return manager->GetAdditionalLanguages(languages, count);)
}

VK_API(int32_t) V_OcrLanguageManager_GetEnabledLanguages(VKOCRLANGUAGEMANAGER manager, int32_t** languages,
                                                         uint32_t* count) {
  if (!manager) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return manager->GetEnabledLanguages(languages, count);)
}

// A null array or a zero count is left for the manager to judge.
VK_API(int32_t) V_OcrLanguageManager_EnableLanguages(VKOCRLANGUAGEMANAGER manager, const int32_t* languages,
                                                     uint32_t count) {
  if (!manager) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return manager->EnableLanguages(languages, count);)
}

// The answer is an index into languages, not a language value. A null scores pointer is not
// refused here, while the candidates and bestIndex are required.
VK_API(int32_t) V_OcrLanguageManager_DetectLanguage(VKOCRLANGUAGEMANAGER manager, VKOCRPAGE page,
                                                    const int32_t* languages, uint32_t count, int32_t* scores,
                                                    int32_t threshold, int32_t* bestIndex) {
  if (!manager || !page || !languages || !bestIndex) return VK_ERR_INVALID_PARAMETER;
  // No candidate has an index to answer with.
  if (count == 0) return VK_ERR_INVALID_PARAMETER;
  OCR_API_GUARD(return OcrLanguageManager_DetectLanguage(manager, page, languages, count, scores, threshold, bestIndex);)
}

// Builds one exported function per setting call. The parameter list is passed in its own
// parentheses so that its commas stay within one macro argument, and it must name its handle
// manager, since the body uses that name. The first use below becomes
// V_OcrSettingManager_GetSettingCount, which returns manager->GetSettingCount(count).
#define SETTING_EXPORT(name, params, call)                    \
  VK_API(int32_t) V_OcrSettingManager_##name params {         \
    if (!manager) return VK_ERR_INVALID_PARAMETER;            \
    OCR_API_GUARD(return manager->call;)                          \
  }

// Names ending in A forward to members without that letter. The macro tests nothing but the
// handle, so names, values and output pointers reach the manager as the caller gave them.
SETTING_EXPORT(GetSettingCount, (VKOCRSETTINGMANAGER manager, int32_t* count), GetSettingCount(count))
SETTING_EXPORT(GetSettingNameA, (VKOCRSETTINGMANAGER manager, int32_t index, char* buffer),
               GetSettingName(index, buffer))
SETTING_EXPORT(GetSettingDescriptorsA,
               (VKOCRSETTINGMANAGER manager, OcrSettingDescriptor** descriptors, uint32_t* count),
               GetSettingDescriptors(descriptors, count))
SETTING_EXPORT(GetSettingDescriptorA,
               (VKOCRSETTINGMANAGER manager, const char* name, OcrSettingDescriptor* descriptor),
               GetSettingDescriptor(name, descriptor))
SETTING_EXPORT(IsSettingNameSupportedA, (VKOCRSETTINGMANAGER manager, const char* name),
               IsSettingNameSupported(name))
SETTING_EXPORT(GetSettingValueTypeA, (VKOCRSETTINGMANAGER manager, const char* name, int32_t* type),
               GetSettingValueType(name, type))
SETTING_EXPORT(GetIntegerValueA, (VKOCRSETTINGMANAGER manager, const char* name, int32_t* value),
               GetIntegerValue(name, value))
SETTING_EXPORT(SetIntegerValueA, (VKOCRSETTINGMANAGER manager, const char* name, int32_t value),
               SetIntegerValue(name, value))
SETTING_EXPORT(GetEnumValueA, (VKOCRSETTINGMANAGER manager, const char* name, int32_t* value),
               GetEnumValue(name, value))
SETTING_EXPORT(SetEnumValueA, (VKOCRSETTINGMANAGER manager, const char* name, int32_t value),
               SetEnumValue(name, value))
SETTING_EXPORT(GetEnumValueAsStringA, (VKOCRSETTINGMANAGER manager, const char* name, char** value),
               GetEnumValueAsString(name, value))
SETTING_EXPORT(SetEnumValueAsStringA, (VKOCRSETTINGMANAGER manager, const char* name, const char* value),
               SetEnumValueAsString(name, value))
SETTING_EXPORT(GetDoubleValueA, (VKOCRSETTINGMANAGER manager, const char* name, double* value),
               GetDoubleValue(name, value))
SETTING_EXPORT(SetDoubleValueA, (VKOCRSETTINGMANAGER manager, const char* name, double value),
               SetDoubleValue(name, value))
SETTING_EXPORT(GetBooleanValueA, (VKOCRSETTINGMANAGER manager, const char* name, int32_t* value),
               GetBooleanValue(name, value))
SETTING_EXPORT(SetBooleanValueA, (VKOCRSETTINGMANAGER manager, const char* name, int32_t value),
               SetBooleanValue(name, value))
SETTING_EXPORT(GetStringValueA, (VKOCRSETTINGMANAGER manager, const char* name, char** value),
               GetStringValue(name, value))
SETTING_EXPORT(SetStringValueA, (VKOCRSETTINGMANAGER manager, const char* name, const char* value),
               SetStringValue(name, value))
SETTING_EXPORT(GetValueA, (VKOCRSETTINGMANAGER manager, const char* name, char** value), GetValue(name, value))
SETTING_EXPORT(SetValueA, (VKOCRSETTINGMANAGER manager, const char* name, const char* value),
               SetValue(name, value))
SETTING_EXPORT(LoadFileA, (VKOCRSETTINGMANAGER manager, const char* fileName), LoadFile(fileName))
SETTING_EXPORT(SaveFileA, (VKOCRSETTINGMANAGER manager, const char* fileName, const OcrXmlWriteOptions* options),
               SaveFile(fileName, options))

VK_API(int32_t) V_OcrZoneManager_GetOMROptions(VKOCRZONEMANAGER manager, OcrOmrOptions* options) {
  // The options pointer is not tested here but passed on.
  if (!manager) return VK_ERR_INVALID_PARAMETER;
  return manager->GetOMROptions(options);
}

// Null options are not refused at this level; the status is the manager's.
VK_API(int32_t) V_OcrZoneManager_SetOMROptions(VKOCRZONEMANAGER manager, const OcrOmrOptions* options) {
  if (!manager) return VK_ERR_INVALID_PARAMETER;
  return manager->SetOMROptions(options);
}
