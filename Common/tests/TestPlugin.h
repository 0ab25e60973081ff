// A tiny format plug-in built on the common code, so the tests can drive the
// module glue and the filter contract end to end. Its files are zip packages
// holding "pages.xml": <pages><page w="40" h="30" color="FF0000"/>...</pages>,
// sizes in pixels at 96 dpi, scaled to the requested resolution.
#ifndef VK_COMMON_TESTS_TESTPLUGIN_H
#define VK_COMMON_TESTS_TESTPLUGIN_H

#include <cstdint>

#include "vkfil.h"

constexpr uint32_t kTestPluginTag = VK_TAG('T', 'S', 'T', 'P');
constexpr int32_t kTestPluginFormat = 9001;
constexpr int32_t kTestPluginMaxPages = 64;

// The head of the plug-in's cache block, which the tests read.
struct TestPluginBlockHead {
  uint32_t tag;
  int32_t parseCount;  // parses since the block was made
  int32_t pageCount;
  int32_t reserved;
};

#endif
