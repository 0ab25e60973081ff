// Word binary documents from outside, to every story. The first byte picks
// the road: 0 a whole compound file through the stream copies, 1 the three
// streams alone: four bytes give the WordDocument stream's length, that many
// bytes are it, four more the table stream's, then it; the rest is the Data
// stream. The tables are read, the sections built and the seven stories read
// in CP order with their measuring; nothing may stay allocated.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CpsPropStory.h"
#include "FIBProp.h"
#include "FIBPropTables.h"
#include "FontWarmUp.h"
#include "DocFuzzInput.h"
#include "vkfil.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"

namespace {

vkdrw::Engine* g_engine = nullptr;

void ReadStories(DocReader& reader, DocLayout& layout) {
  layout.engine = g_engine;
  if (FIBProp_ReadTables(&reader) != VK_SUCCESS) return;
  if (DocRead_BuildSections(nullptr, nullptr, &reader) != VK_SUCCESS) return;
  const int32_t* lw = reader.fib.rgLw;
  const int32_t lengths[kDocStoryCount] = {lw[kFibCcpText], lw[kFibCcpFtn], lw[kFibCcpHdd], lw[kFibCcpAtn],
                                           lw[kFibCcpEdn],  lw[kFibCcpTxbx], lw[kFibCcpHdrTxbx]};
  const int32_t modes[kDocStoryCount] = {1, 0, 0, 0, 0, 3, 4};
  int64_t cp = 0;
  DocTextCursor cursor{};
  for (int k = 0; k < kDocStoryCount; ++k) {
    if (lengths[k] <= 0 || cp > INT32_MAX) continue;
    DocStory& story = layout.stories[k];
    story.charCount = lengths[k];
    story.firstCp = static_cast<int32_t>(cp);
    story.kind = k;
    if (CpsProp_ReadParagraphs(&reader, &story, &cursor, modes[k], layout.sections) != VK_SUCCESS) break;
    // What was read is bounded by the text the pieces hold.
    if (story.charCount > lengths[k]) std::abort();
    cp += lengths[k];
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzWarmUpFonts();
  VkFuzzLeakCheckOff();
  V_Drw_Create(V_Drw_GetDefaultEngine(), &g_engine);
  VkFuzzLeakCheckOn();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t road = data[0] % 2;
  ++data;
  --size;
  const int64_t blocks = V_GetMemoryBlockCount();
  if (road == 0)
    FuzzDocWholeFile(data, size, ReadStories);
  else
    FuzzDocStreams(data, size, ReadStories);
  if (V_GetMemoryBlockCount() != blocks) std::abort();
  return 0;
}
