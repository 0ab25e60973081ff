// Starting the engine-wide wrapper over the English data our producer packs,
// with stand-ins for the set-up steps other parts of the engine install.
#ifndef WRAPPER_TEST_SUPPORT_H
#define WRAPPER_TEST_SUPPORT_H

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "Engine/preproc_engine.h"

namespace wrapper_test {

inline std::string DataDir() {
  const char* dir = getenv("LANGDATA_DIR");
  return dir ? dir : "langdata";
}

inline int32_t OneDirectory(const char* list, int32_t index, char* output, int32_t size) {
  if (index != 0) return 0;
  snprintf(output, size_t(size), "%s", list);
  return 1;
}

inline uint8_t FileExists(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 ? 1 : 0;
}

inline int StubGraphs(CommonBase*, sdk_engine*) { return 1; }
inline int StubTemplates(CommonBase*, sdk_engine*) { return 1; }

inline void InstallSetupSteps(sdk_engine* engine, void*) {
  engine->load_engine_graphs = StubGraphs;
  engine->load_classifier_templates = StubTemplates;
}

inline int32_t StartEnglish(PreProcEngine& wrapper, const char* language = "en") {
  wrapper.prepare_engine = InstallSetupSteps;
  std::string dir = DataDir();
  return wrapper.Startup(dir.c_str(), language, "VORK.%s.bin", OneDirectory, FileExists, nullptr, nullptr, nullptr,
                         nullptr);
}

}  // namespace wrapper_test

#endif
