// Natives of the spell-check manager, the spell checker and the rubbish-word test.
#include <cstring>
#include <memory>

#include "vkocr_jni.h"

using namespace vkocr;
using namespace vkocr::Jni;
using vkspellchecker::SpellCheckerOptionsRecord;
using vkspellchecker::SpellResultRecord;

namespace {

VKOCRSPELLCHECKMANAGER Manager(jlong h) { return Pointer<OcrSpellCheckManager>(h); }
VKSPELLCHECKER Checker(jlong h) { return Pointer<vkspellchecker::ISpellChecker>(h); }

// Spell and IsWordCorrect: the word as wide text, optional options, the
// result record written into the Java result on success.
template <typename F>
jint SpellCall(JNIEnv* env, jlong checker, jstring word, jobject result, jobject options, F api) {
  if (!checker) return VK_ERR_INVALID_PARAMETER;
  WideText w(env, word);
  if (w.Failed()) return -1;
  SpellCheckerOptionsRecord record;
  const SpellCheckerOptionsRecord* passed = nullptr;
  if (options) {
    int32_t status = SpellOptionsFromJava(env, options, &record);
    if (status != 1) return status;
    passed = &record;
  }
  // The result record is large (21 KB): keep it off the Java thread's stack.
  std::unique_ptr<SpellResultRecord> answer(new (std::nothrow) SpellResultRecord());
  if (!answer) return -1;
  answer->uStructSize = sizeof(SpellResultRecord);
  int32_t status = api(Checker(checker), w.Get(), answer.get(), passed);
  if (status == 1 && result) return SpellResultToJava(env, answer.get(), result);
  return status;
}

template <typename F>
jint WordCall(JNIEnv* env, jlong checker, jstring word, bool wordRequired, F api) {
  if (!checker || (wordRequired && !word)) return VK_ERR_INVALID_PARAMETER;
  WideText w(env, word);
  if (w.Failed()) return -1;
  return api(Checker(checker), w.Get());
}

}  // namespace

VKOCR_NATIVE(jintArray, OcrSpellCheckManagerGetSupportedLanguages)(JNIEnv* env, jclass, jlong manager) {
  if (!manager) return nullptr;
  int32_t* values = nullptr;
  uint32_t count = 0;
  if (V_OcrSpellCheckManager_GetSupportedLanguages(Manager(manager), &values, &count) != 1) return nullptr;
  jintArray array = NewIntArray(env, values, count);
  if (values) V_OcrMemory_Free(values);
  return array;
}

VKOCR_NATIVE(jint, OcrSpellCheckManagerIsLanguageSupported)(JNIEnv* env, jclass, jlong manager, jint language) {
  if (!manager) return VK_ERR_INVALID_PARAMETER;
  return V_OcrSpellCheckManager_IsLanguageSupported(Manager(manager), language);
}

VKOCR_NATIVE(jint, OcrSpellCheckManagerGetSpellChecker)(JNIEnv* env, jclass, jlong manager, jint language,
                                                        jlongArray out) {
  if (!manager || !HasElement(env, out)) return VK_ERR_INVALID_PARAMETER;
  VKSPELLCHECKER checker = nullptr;
  int32_t status = V_OcrSpellCheckManager_GetSpellChecker(Manager(manager), language, &checker);
  if (status == 1) PutLong(env, out, Handle(checker));
  return status;
}

VKOCR_NATIVE(jint, OcrSpellCheckManagerGetSpellCheckEngine)(JNIEnv* env, jclass, jlong manager, jintArray out) {
  if (!manager || !HasElement(env, out)) return VK_ERR_INVALID_PARAMETER;
  int32_t engine = 0;
  int32_t status = V_OcrSpellCheckManager_GetSpellCheckEngine(Manager(manager), &engine);
  if (status == 1) PutInt(env, out, engine);
  return status;
}

VKOCR_NATIVE(jint, OcrSpellCheckManagerSetSpellCheckEngine)(JNIEnv* env, jclass, jlong manager, jint engine) {
  if (!manager) return VK_ERR_INVALID_PARAMETER;
  return V_OcrSpellCheckManager_SetSpellCheckEngine(Manager(manager), engine);
}

VKOCR_NATIVE(jint, OcrSpellCheckManagerAddUserWords)(JNIEnv* env, jclass, jlong manager, jint language, jstring words) {
  if (!manager || !words) return VK_ERR_INVALID_PARAMETER;
  WideText w(env, words);
  if (w.Failed()) return -1;
  return V_OcrSpellCheckManager_AddUserWords(Manager(manager), language, w.Get());
}

VKOCR_NATIVE(jint, SpellCheckCreate)(JNIEnv* env, jclass, jlongArray out, jint language, jstring path) {
  if (!HasElement(env, out)) return VK_ERR_INVALID_PARAMETER;
  NarrowText p(env, path);
  if (p.Failed()) return -1;
  VKSPELLCHECKER checker = nullptr;
  int32_t status = V_SpellChecker_Create(&checker, language, p.Get());
  if (status == 1) PutLong(env, out, Handle(checker));
  return status;
}

VKOCR_NATIVE(jint, SpellCheckDestroy)(JNIEnv* env, jclass, jlong checker) {
  if (!checker) return VK_ERR_INVALID_PARAMETER;
  return V_SpellChecker_Destroy(Checker(checker));
}

VKOCR_NATIVE(jint, SpellCheckGetOptions)(JNIEnv* env, jclass, jlong checker, jobject options) {
  if (!checker) return VK_ERR_INVALID_PARAMETER;
  SpellCheckerOptionsRecord record;
  std::memset(&record, 0, sizeof(record));
  record.uStructSize = sizeof(record);
  int32_t status = V_SpellChecker_GetOptions(Checker(checker), &record);
  if (status == 1 && options) SpellOptionsToJava(env, &record, options);
  return status;
}

VKOCR_NATIVE(jint, SpellCheckSetOptions)(JNIEnv* env, jclass, jlong checker, jobject options) {
  if (!checker || !options) return VK_ERR_INVALID_PARAMETER;
  SpellCheckerOptionsRecord record;
  int32_t status = SpellOptionsFromJava(env, options, &record);
  if (status != 1) return status;
  return V_SpellChecker_SetOptions(Checker(checker), &record);
}

VKOCR_NATIVE(jint, SpellCheckGetLanguage)(JNIEnv* env, jclass, jlong checker, jintArray out) {
  if (!checker || !HasElement(env, out)) return VK_ERR_INVALID_PARAMETER;
  int32_t language = 0;
  int32_t status = V_SpellChecker_GetLanguage(Checker(checker), &language);
  if (status == 1) PutInt(env, out, language);
  return status;
}

VKOCR_NATIVE(jint, SpellCheckSpell)(JNIEnv* env, jclass, jlong checker, jstring word, jobject result, jobject options) {
  return SpellCall(env, checker, word, result, options, V_SpellChecker_Spell);
}

VKOCR_NATIVE(jint, SpellCheckerIsWordCorrect)(JNIEnv* env, jclass, jlong checker, jstring word, jobject result,
                                              jobject options) {
  return SpellCall(env, checker, word, result, options, V_SpellChecker_IsWordCorrect);
}

VKOCR_NATIVE(jint, SpellCheckAddUserWord)(JNIEnv* env, jclass, jlong checker, jstring word) {
  return WordCall(env, checker, word, true, V_SpellChecker_AddUserWord);
}
VKOCR_NATIVE(jint, SpellCheckAddUserWords)(JNIEnv* env, jclass, jlong checker, jstring words) {
  return WordCall(env, checker, words, true, V_SpellChecker_AddUserWords);
}
VKOCR_NATIVE(jint, SpellCheckRemoveUserWord)(JNIEnv* env, jclass, jlong checker, jstring word) {
  return WordCall(env, checker, word, true, V_SpellChecker_RemoveUserWord);
}
VKOCR_NATIVE(jint, SpellCheckRemoveUserWords)(JNIEnv* env, jclass, jlong checker, jstring words) {
  return WordCall(env, checker, words, false, V_SpellChecker_RemoveUserWords);
}

VKOCR_NATIVE(jint, SpellCheckerGetRubbishWord)(JNIEnv* env, jclass, jstring word, jobject object) {
  WideText w(env, word);
  if (w.Failed()) return -1;
  if (!object) return V_SpellChecker_GetRubbishWord(w.Get(), nullptr);
  OcrRubbishWordRecord record;
  std::memset(&record, 0, sizeof(record));
  record.uStructSize = sizeof(record);
  {
    LocalClass cls(env, object);
    if (!cls) return VK_ERR_INVALID_PARAMETER;
    jclass c = cls.Get();
    // The record is packed: its doubles are read through aligned locals.
    jboolean a = 0, u = 0, r = 0;
    jdouble d[7] = {};
    static const char* const kDoubles[7] = {"_Likelihood", "_TriGramAverage", "_TriGramMaximum", "_TriGramMinimum",
                                            "_BiGramAverage", "_BiGramMaximum", "_BiGramMinimum"};
    for (int i = 0; i < 7; ++i)
      if (VKKRNJNI::GetDoubleField(env, c, object, kDoubles[i], &d[i]) != 1) return -1;
    if (VKKRNJNI::GetBooleanField(env, c, object, "_IsAllAlpha", &a) != 1 ||
        VKKRNJNI::GetBooleanField(env, c, object, "_IsAllUpperDigit", &u) != 1 ||
        VKKRNJNI::GetBooleanField(env, c, object, "_IsRubbish", &r) != 1)
      return -1;
    record.Likelihood = d[0];
    record.TriGramAverage = d[1];
    record.TriGramMaximum = d[2];
    record.TriGramMinimum = d[3];
    record.BiGramAverage = d[4];
    record.BiGramMaximum = d[5];
    record.BiGramMinimum = d[6];
    record.IsAllAlpha = a;
    record.IsAllUpperDigit = u;
    record.IsRubbish = r;
  }
  int32_t status = V_SpellChecker_GetRubbishWord(w.Get(), &record);
  if (status != 1) return status;
  LocalClass cls(env, object);
  if (!cls) return VK_ERR_INVALID_PARAMETER;
  jclass c = cls.Get();
  if (VKKRNJNI::SetDoubleField(env, c, object, "_Likelihood", record.Likelihood) != 1 ||
      VKKRNJNI::SetBooleanField(env, c, object, "_IsAllAlpha", record.IsAllAlpha ? JNI_TRUE : JNI_FALSE) != 1 ||
      VKKRNJNI::SetBooleanField(env, c, object, "_IsAllUpperDigit", record.IsAllUpperDigit ? JNI_TRUE : JNI_FALSE) != 1 ||
      VKKRNJNI::SetBooleanField(env, c, object, "_IsRubbish", record.IsRubbish ? JNI_TRUE : JNI_FALSE) != 1 ||
      VKKRNJNI::SetDoubleField(env, c, object, "_TriGramAverage", record.TriGramAverage) != 1 ||
      VKKRNJNI::SetDoubleField(env, c, object, "_TriGramMaximum", record.TriGramMaximum) != 1 ||
      VKKRNJNI::SetDoubleField(env, c, object, "_TriGramMinimum", record.TriGramMinimum) != 1 ||
      VKKRNJNI::SetDoubleField(env, c, object, "_BiGramAverage", record.BiGramAverage) != 1 ||
      VKKRNJNI::SetDoubleField(env, c, object, "_BiGramMaximum", record.BiGramMaximum) != 1 ||
      VKKRNJNI::SetDoubleField(env, c, object, "_BiGramMinimum", record.BiGramMinimum) != 1)
    return -1;
  return 1;
}
