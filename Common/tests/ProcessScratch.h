// One scratch folder per test binary, removed when the binary ends, so test
// runs leave nothing behind in the temp folder.
#ifndef VK_COMMON_TESTS_PROCESSSCRATCH_H
#define VK_COMMON_TESTS_PROCESSSCRATCH_H

#include <string>

#include "VkScratch.h"

// The process's own folder under the entry's temporary folder; the prefix is
// no longer part of its name (one folder serves every helper of the process).
inline const std::string& ProcessScratchDir(const char* /*prefix*/ = "vktest") { return vk_scratch::ProcessDir(); }

#endif
