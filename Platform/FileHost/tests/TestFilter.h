// Counters of the test plug-in, read by the contract tests.
#pragma once

#include <cstdint>

#include "vkexport.h"

#define TEST_FILTER_FORMAT 9001
#define TEST_FILTER_TAG "TSTF"

struct TestFilterCounters {
  int parses;          // documents parsed (fltInfo or a private fltLoad parse)
  int loads;           // fltLoad calls that rendered
  int maxActive;       // most fltLoad calls seen running at once
  int frees;           // blocks freed through fltFreeData
  int foreignFrees;    // fltFreeData calls with a block that is not ours
  int registerCalls;   // RegisterCleanupFunction calls
  uint32_t moduleId;   // identifier of the first one
  int passwordAsks;    // password callback calls
  int docCoreChunks;   // chunks handed to a document-core output record
  void* lastEngine;    // host drawing engine seen by fltLoad
  int nestedRows;      // pages whose rows came from a nested host load
};

VK_API(void) TestFilter_GetCounters(TestFilterCounters* out);
VK_API(void) TestFilter_Reset(void);
