// Story arrays of the layout, the units and the host's status callback.
#include "CpsProp.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>

#include "DocFlow.h"
#include "vkfil.h"

namespace {

// One step of growth for the paragraph and run arrays, in records: a capacity goes 0, 100, 200 and
// so on.
constexpr int32_t kDocRecordGrowth = 100;

// The character records of a long story span hundreds of megabytes: huge
// pages spare the fault of every 4 KiB page as the reader fills them.
void PreferHugePages(void* block, size_t bytes) {
  constexpr uintptr_t kHuge = 2u << 20;
  // Any block of at least 4 MiB holds one whole aligned 2 MiB page wherever it starts; smaller
  // ones are left alone.
  if (bytes < 2 * kHuge) return;
  // Rounded inward, so the advice never reaches memory outside the block: 6 MiB starting at
  // address 5 MiB gives 6 to 10 MiB. It is only a hint, so its result is ignored.
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kHuge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// Grows an array of `capacity` records by 100, zero-filling the new part.
template <typename T>
T* Grow(T** array, int32_t count, int32_t* capacity, int32_t* status) {
  // count may be at most the capacity, since a single step is added: at 100 of 100 the array grows
  // to 200 and record 100 is returned. Growth may move the array, which invalidates record
  // pointers taken earlier.
  if (count < *capacity) return &(*array)[count];
  const size_t oldBytes = static_cast<size_t>(*capacity) * sizeof(T);
  const size_t newBytes = oldBytes + kDocRecordGrowth * sizeof(T);
  void* grown = V_LocalReallocInit(*array, oldBytes, newBytes, __LINE__, __FILE__);
  // The array pointer and capacity are still the old ones here, so the story keeps describing what
  // it holds.
  if (!grown) {
    *status = Doc_ReportAllocationFailure(newBytes);
    return nullptr;
  }
  *array = static_cast<T*>(grown);
  *capacity += kDocRecordGrowth;
  return &(*array)[count];
}

}  // namespace

// Extra fields are few (framed paragraphs, text boxes, fields, wrapped
// lines): handed out from blocks rather than one allocation each.
struct DocCharExtraBlock {
  DocCharExtraBlock* next;
  int32_t used;
  DocCharExtra items[64];
};

struct DocCharExtraPool {
  DocCharExtraBlock* blocks;
};

static DocCharExtraPool* NewPool() {
  return static_cast<DocCharExtraPool*>(V_LocalAllocInit(1, sizeof(DocCharExtraPool), __LINE__, __FILE__));
}

// An inch (1440 twips) gives 384 in fine mode and 150 in any other.
double Doc_HorizontalFromTwips(const DocUnits& units, double twips) {
  return twips / (units.unitMode == kDocFineUnitMode ? units.fineDivisor : units.pixelDivisor);
}

double Doc_VerticalFromTwips(double twips) { return twips / kDocTwipsPerPixel; }

int32_t Doc_CallStatusCallback(const StatusCallbackRecord* status) {
  if (!status || !status->Callback) return VK_SUCCESS;
  return status->Callback(0, status->UserData);
}

// The result is never VK_SUCCESS, so callers can return it directly as their failure status.
int32_t Doc_ReportAllocationFailure(size_t bytes) {
  const int answer = V_ManageMemory(VK_MEM_REPORT_FAILURE, static_cast<intptr_t>(bytes), 0);
  return answer == VK_SUCCESS ? VK_ERR_NO_MEMORY : answer;
}

namespace {

int32_t AllocateStory(DocStory* story, int32_t charCount, int32_t kind, int32_t firstCp, bool zero) {
  if (!story || charCount < 0) return VK_ERR_INVALID_PARAMETER;
  // Earlier pointers are overwritten, not freed: a story that already holds arrays must go through
  // DocStory_Free first.
  std::memset(story, 0, sizeof *story);
  story->kind = kind;
  story->firstCp = firstCp;
  // Widened before the addition, so the two extra records cannot overflow a 32-bit count.
  const size_t bytes = (static_cast<size_t>(charCount) + 2) * sizeof(DocCharRecord);
  story->chars = static_cast<DocCharRecord*>(zero ? V_LocalAllocInit(1, bytes, __LINE__, __FILE__)
                                                  : V_LocalAlloc(1, bytes, __LINE__, __FILE__));
  if (!story->chars) return Doc_ReportAllocationFailure(bytes);
  if (!zero) std::memset(story->chars + charCount, 0, 2 * sizeof(DocCharRecord));
  PreferHugePages(story->chars, bytes);
  story->charCount = charCount;
  // Made now, so that copies of the story taken before any character needs
  // extra fields share it.
  if (!(story->extras = NewPool())) {
    DocStory_Free(story);
    return Doc_ReportAllocationFailure(sizeof(DocCharExtraPool));
  }
  int32_t status = VK_SUCCESS;
  // With count and capacity both 0, each call makes the first 100 records; paraCount and runCount
  // stay 0.
  if (!Grow(&story->paras, 0, &story->paraCapacity, &status) || !Grow(&story->runs, 0, &story->runCapacity, &status)) {
    DocStory_Free(story);
    return status;
  }
  return VK_SUCCESS;
}

}  // namespace

int32_t DocStory_Allocate(DocStory* story, int32_t charCount, int32_t kind, int32_t firstCp) {
  return AllocateStory(story, charCount, kind, firstCp, true);
}

int32_t DocStory_AllocateUnset(DocStory* story, int32_t charCount, int32_t kind, int32_t firstCp) {
  return AllocateStory(story, charCount, kind, firstCp, false);
}

// The count advances only on success, and status is written only on failure, so the caller sets it
// beforehand. The pointer holds until a later append grows the array.
DocParaRecord* DocStory_AppendParagraph(DocStory* story, int32_t* status) {
  DocParaRecord* p = Grow(&story->paras, story->paraCount, &story->paraCapacity, status);
  if (p) ++story->paraCount;
  return p;
}

DocRunRecord* DocStory_AppendRun(DocStory* story, int32_t* status) {
  DocRunRecord* r = Grow(&story->runs, story->runCount, &story->runCapacity, status);
  if (r) ++story->runCount;
  return r;
}

// Defined here because delete needs the complete type, which the header only forward-declares.
void DocKeptLinesFree::operator()(DocKeptLines* lines) const { delete lines; }

DocCharExtra* DocStory_CharExtra(DocStory* story, int32_t index) {
  // The two records past the text are accepted too: with charCount 10, indexes 0 to 11.
  if (!story || !story->chars || index < 0 || index >= story->charCount + 2) return nullptr;
  DocCharRecord& c = story->chars[index];
  // Relies on the record being zeroed or written: after DocStory_AllocateUnset, an unwritten
  // record holds an indeterminate pointer here.
  if (c.extra) return c.extra;
  // A story over a character array of its caller's makes its pool here.
  if (!story->extras && !(story->extras = NewPool())) {
    Doc_ReportAllocationFailure(sizeof(DocCharExtraPool));
    return nullptr;
  }
  DocCharExtraBlock* block = story->extras->blocks;
  // The 65th request starts a new block at the head of the list. Full blocks are never moved, so
  // pointers already stored in character records stay valid.
  if (!block || block->used == static_cast<int32_t>(sizeof block->items / sizeof block->items[0])) {
    block = static_cast<DocCharExtraBlock*>(V_LocalAllocInit(1, sizeof(DocCharExtraBlock), __LINE__, __FILE__));
    if (!block) {
      Doc_ReportAllocationFailure(sizeof(DocCharExtraBlock));
      return nullptr;
    }
    block->next = story->extras->blocks;
    story->extras->blocks = block;
  }
  c.extra = &block->items[block->used++];
  return c.extra;
}

void DocStory_FreeCharExtras(DocStory* story) {
  if (!story || !story->extras) return;
  for (DocCharExtraBlock* block = story->extras->blocks; block;) {
    // Read before the block holding it is freed.
    DocCharExtraBlock* next = block->next;
    V_LocalFree(block, __LINE__, __FILE__);
    block = next;
  }
  V_LocalFree(story->extras, __LINE__, __FILE__);
  story->extras = nullptr;
}

// Pointers kept inside the extra fields (labels, notes, pictures) are not followed, so whatever
// they own has to be released before this call.
void DocStory_Free(DocStory* story) {
  if (!story) return;
  DocStory_FreeCharExtras(story);
  // Each paragraph owns its tab array, reachable only through its record, so these go before the
  // paragraph array.
  if (story->paras)
    for (int32_t i = 0; i < story->paraCount; ++i)
      if (story->paras[i].tabs) V_LocalFree(story->paras[i].tabs, __LINE__, __FILE__);
  if (story->chars) V_LocalFree(story->chars, __LINE__, __FILE__);
  if (story->paras) V_LocalFree(story->paras, __LINE__, __FILE__);
  if (story->runs) V_LocalFree(story->runs, __LINE__, __FILE__);
  // The kind outlives the wipe, while the null pointers and zero counts make a repeated call on
  // this story do nothing.
  const int32_t kind = story->kind;
  std::memset(story, 0, sizeof *story);
  story->kind = kind;
}
