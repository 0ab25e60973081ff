// Random grpprls through the four property-set appliers, twice onto the same
// sets (the running tab lists and cell counters carry over), the character
// copy, the tab merge of the resulting paragraph set and every free. Nothing
// may be read past the grpprl and nothing may stay allocated.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "DocPageContext.h"
#include "PropPars.h"
#include "vkkrn_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int64_t blocks = V_GetMemoryBlockCount();
  const uint32_t length = static_cast<uint32_t>(size);
  DocChp chp, copy;
  DocPap pap;
  DocTap tap;
  DocSep sep;
  PropPars_InitChp(&chp);
  PropPars_InitChp(&copy);
  PropPars_InitPap(&pap);
  PropPars_InitTap(&tap);
  PropPars_InitSep(&sep);
  for (int pass = 0; pass < 2; ++pass) {
    if (PropPars_ApplyChpSprms(data, length, &chp) != 1) std::abort();
    if (PropPars_ApplyPapSprms(data, length, &pap) != 1) std::abort();
    // The style change stops the walk; go on from where it stopped.
    if (pap.styleChanged && pap.resumeOffset > 0 && static_cast<size_t>(pap.resumeOffset) <= size) {
      pap.styleChanged = 0;
      PropPars_ApplyPapSprms(data + pap.resumeOffset, length - static_cast<uint32_t>(pap.resumeOffset), &pap);
    }
    if (PropPars_ApplyTapSprms(data, length, &tap) != 1) std::abort();
    if (PropPars_ApplySepSprms(data, length, &sep) != 1) std::abort();
  }
  PropPars_CopyChp(&copy, &chp);
  DocTabStop* tabs = nullptr;
  int16_t count = 0;
  const int32_t firstLine = size ? 2 | (data[0] << 8) : 0;
  DocRead_MergeTabStops(nullptr, &tabs, &count, &pap, firstLine);
  if (count < 0 || count > kDocMaxTabChanges) std::abort();
  for (int i = 1; i < count; ++i)
    if (tabs[i].position < tabs[i - 1].position) std::abort();
  if (tabs) V_LocalFree(tabs, __LINE__, __FILE__);
  PropPars_FreeChp(&copy);
  PropPars_FreeChp(&chp);
  PropPars_FreePap(&pap);
  PropPars_FreeTap(&tap);
  if (V_GetMemoryBlockCount() != blocks) std::abort();
  return 0;
}
