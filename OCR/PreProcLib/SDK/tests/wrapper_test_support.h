// Starting the engine-wide wrapper over the English data our producer packs,
// with stand-ins for the set-up steps other parts of the engine install.
#ifndef WRAPPER_TEST_SUPPORT_H
#define WRAPPER_TEST_SUPPORT_H

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "Engine/preproc_engine.h"
#include "langdata_files.h"

namespace wrapper_test {

using langdata_files::DataDir;
using langdata_files::FileExists;
using langdata_files::OneDirectory;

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
