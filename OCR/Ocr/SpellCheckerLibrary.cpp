// Outside spell-checker libraries, bound once per process by the kernel's
// library loader and used only through the spell-checker interface.
#include <mutex>

#include "OcrSpellCheckManager.h"
#include "vkkrn_loader.h"
#include "vkstatus.h"

namespace vkocr {

namespace {

const char kKey[] = "Vorksuite.SpellCheckers.SpellChecker";
const char kCreate[] = "V_SpellChecker_CreateInstance";
const char kDestroy[] = "V_SpellChecker_DestroyInstance";

typedef int32_t (*CreateInstanceProc)(vkspellchecker::ISpellChecker** checker);
typedef int32_t (*DestroyInstanceProc)(vkspellchecker::ISpellChecker* checker);

// One lock covers both loaders. It is recursive, so the thread that holds it can enter again while
// a library call is running.
std::recursive_mutex& LoaderLock() {
  static std::recursive_mutex lock;
  return lock;
}

// One loader per outside engine (2 and 3); null for any other value.
V_DllLoader* Loader(int32_t engine) {
  // Engine 2 takes the first loader and engine 3 the second; they live as long as the process.
  static V_DllLoader loaders[2];
  return engine == 2 || engine == 3 ? &loaders[engine - 2] : nullptr;
}

}  // namespace

// Binding is all or nothing and can be repeated: a loaded library answers 1 at once.
int32_t SpellCheckerLibrary_Bind(int32_t engine) {
  V_DllLoader* loader = Loader(engine);
  if (!loader) return VK_ERR_INVALID_PARAMETER;
  std::lock_guard<std::recursive_mutex> hold(LoaderLock());
  if (loader->IsLoaded()) return 1;
  if (loader->LoadLib(engine == 2 ? 27 : 28, -1, kKey) != 1) return VK_ERR_NO_SPELL_CHECKER;
  if (loader->AddFunction(kCreate) != 1 || loader->AddFunction(kDestroy) != 1 || !loader->GetFunction(kCreate) ||
      !loader->GetFunction(kDestroy)) {
    // If the library stayed loaded, the next call would stop at IsLoaded and answer 1 although a
    // function is missing.
    loader->Unload();
    return VK_ERR_NO_SPELL_CHECKER;
  }
  return 1;
}

// This does not load the library; SpellCheckerLibrary_Bind must have succeeded for the same engine
// before. The lock is held while the library creates the checker.
int32_t SpellCheckerLibrary_CreateInstance(vkspellchecker::ISpellChecker** checker, int32_t engine) {
  V_DllLoader* loader = Loader(engine);
  if (!loader || !checker) return VK_ERR_INVALID_PARAMETER;
  std::lock_guard<std::recursive_mutex> hold(LoaderLock());
  auto create = reinterpret_cast<CreateInstanceProc>(loader->GetFunction(kCreate));
  if (!create) return VK_ERR_NO_SPELL_CHECKER;
  return create(checker);
}

// The engine must be the one the checker was created with, as it picks the library that destroys
// it. Without a bound function the call does nothing.
void SpellCheckerLibrary_DestroyInstance(vkspellchecker::ISpellChecker* checker, int32_t engine) {
  V_DllLoader* loader = Loader(engine);
  if (!loader || !checker) return;
  std::lock_guard<std::recursive_mutex> hold(LoaderLock());
  auto destroy = reinterpret_cast<DestroyInstanceProc>(loader->GetFunction(kDestroy));
  if (destroy) destroy(checker);
}

}  // namespace vkocr
