// Test helpers: PCL bytes as a memory-redirected file, a page interpreted
// into a drawing and its text objects, fltInfo and fltLoad records.
#ifndef VK_PCL_TESTS_PCLTESTSUPPORT_H
#define VK_PCL_TESTS_PCLTESTSUPPORT_H

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "PclFilter.h"
#include "PclProbe.h"
#include "PclState.h"
#include "vkkrn.h"
#include "vkkrn_io.h"

extern "C" {
int fltInfo(FilterInfoRecord* record);
int fltLoad(FilterLoadRecord* record);
int fltSave(FilterSaveRecord* record);
int fltFreeData(void* block, int32_t flag);
}

namespace pcl_test {

// Kept as a string of its own because a hex escape takes in every hex digit after it: "\x1bE"
// would be read as one escape, not ESC and then E.
const std::string kE = "\x1b";

// The bytes under a unique redirected name for the object's life.
class MemoryFile {
 public:
  explicit MemoryFile(const std::string& bytes) : bytes_(bytes) {
    // An empty job still hands over a pointer to a real byte, with both sizes 0.
    static const uint8_t kEmpty = 0;
    V_GetUniqueRedirectFileNameA(name_);
    V_StartRedirectToBuffer(&redirect_, name_, VK_RTB_INITIAL_DATA | VK_RTB_WRITE | VK_RTB_GROW,
                            bytes_.empty() ? &kEmpty : reinterpret_cast<const uint8_t*>(bytes_.data()),
                            static_cast<int64_t>(bytes_.size()), static_cast<int64_t>(bytes_.size()));
  }
  ~MemoryFile() {
    // The handle starts at 0, so a redirect that never got one is not stopped here.
    if (redirect_) V_StopRedirectToBuffer(redirect_, nullptr, nullptr, nullptr);
  }
  // A copy would hold the same redirect handle and stop it a second time.
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  const char* name() const { return name_; }
  VKRHANDLE Open() const { return V_RedirectedOpenA(name_, 0, 256); }

 private:
  std::string bytes_;
  char name_[64] = {0};
  VKRHANDLE redirect_ = 0;
};

struct TextItem {
  std::string text;
  double x, y;  // PCL dots, Y down from the page top
  int32_t height;
  std::string face;
  int32_t escapement;
  double objectHeight;
};

struct Interpreted {
  int status = 0;
  double pageWidth = 0, pageLength = 0;
  std::vector<TextItem> texts;
  int32_t pageCount = 0;
};

inline int CollectText(VecDrawing*, void* descriptor, void* user) {
  auto* header = static_cast<VecObject*>(descriptor);
  // The cast to a text object below holds only for this kind. Skipped objects answer 1 just as
  // collected ones do.
  if (header->kind != VEC_KIND_TEXT) return 1;
  auto* t = static_cast<VecTextObject*>(descriptor);
  auto* out = static_cast<std::vector<TextItem>*>(user);
  // A null text is stored as an empty string, since std::string cannot be built from a null
  // pointer.
  out->push_back({t->text ? t->text : "", t->base.x, t->base.y, t->font.font.height, t->font.font.faceName,
                  t->font.font.escapement, t->height});
  return 1;
}

// Interprets one page of the job as the loads do (page list, then the page).
inline Interpreted InterpretPage(const std::string& bytes, int32_t page = 1, PclLoadOptions options = {}) {
  Interpreted result;
  // Declared before the handle is opened and destroyed on return, so the redirect outlives the
  // close at the end.
  MemoryFile file(bytes);
  const VKRHANDLE h = file.Open();
  PageList pages;
  BuildPageList(h, options, &pages, 0);
  // Counts the pages of the whole job, whichever page is interpreted.
  result.pageCount = static_cast<int32_t>(pages.size());
  auto s = std::unique_ptr<PclInterpreterState>(new PclInterpreterState());
  InitInterpreterState(s.get(), options);
  VecDrawing d{};
  V_VecInit(&d);
  // The state only borrows the local drawing, so the drawing is freed after the state is released.
  s->drawing = &d;
  result.status = InterpretPclPage(s.get(), nullptr, nullptr, h, 0, &pages, page);
  result.pageWidth = s->pageWidth;
  result.pageLength = s->pageLength;
  V_VecEnumObjectsRaw(&d, CollectText, &result.texts);
  // Turns heights measured up from the page foot into distances from the top: on a page 3300 long,
  // 3112.5 becomes 187.5. It needs the page length copied above.
  for (TextItem& t : result.texts) t.y = result.pageLength - t.y;
  ReleaseInterpreterState(s.get());
  V_VecFree(&d);
  V_RedirectedClose(h);
  return result;
}

inline PageList Pages(const std::string& bytes, PclLoadOptions options = {}) {
  MemoryFile file(bytes);
  const VKRHANDLE h = file.Open();
  PageList pages;
  BuildPageList(h, options, &pages, 0);
  V_RedirectedClose(h);
  return pages;
}

inline int ReuseZero() { return 0; }
// Answers a single service number, with a function that returns 0; any other number gets null.
inline void* Services(int32_t n) { return n == VK_SVC_REUSE_DRAWINGS ? reinterpret_cast<void*>(&ReuseZero) : nullptr; }

// fltInfo and fltLoad records of one file, sharing one slot.
struct HostCall {
  FilterDataSlot slot{};
  FilterFileInfo info{};
  FilterLoadOptions options{};
  FilterInfoRecord infoRecord{};
  StatusCallbackRecord* status = nullptr;  // the host's stop check, when set
  HostCall() {
    info.uStructSize = sizeof info;
    options.uStructSize = sizeof options;
  }
  ~HostCall() { Release(); }
  // Clearing the pointer lets a test call this early and the destructor call it again without
  // freeing the block twice.
  void Release() {
    if (slot.Block) fltFreeData(slot.Block, 0);
    slot.Block = nullptr;
  }
  int Info(VKRHANDLE file, int32_t page, bool useSlot = true) {
    // Only the record is cleared. The info, options and slot carry over, so a later load can use
    // what this call left in them, including the page number set below.
    std::memset(&infoRecord, 0, sizeof infoRecord);
    infoRecord.File = static_cast<int64_t>(file);
    infoRecord.FileInfo = &info;
    infoRecord.Slot = useSlot ? &slot : nullptr;
    options.PageNumber = page;
    infoRecord.Options = &options;
    infoRecord.GetService = Services;
    infoRecord.Status = status;
    return fltInfo(&infoRecord);
  }
};

struct Rows {
  std::vector<std::vector<uint8_t>> rows;
  std::vector<uint32_t> flags;
  int answer = 1;
  int stopAfter = -1;
};

inline int RowSink(FilterFileInfo*, BITMAPHANDLE* bitmap, uint8_t* row, uint32_t flags, int32_t, int32_t,
                   void* user) {
  auto* r = static_cast<Rows*>(user);
  // Copies the whole stride, any padding included, so the rows stay valid after the callback
  // returns.
  r->rows.emplace_back(row, row + bitmap->BytesPerLine);
  r->flags.push_back(flags);
  // The row is stored before this check. With stopAfter 2, rows one and two answer 1 and the
  // third, already stored, gets the chosen answer; 0 stops at the first row and -1 never stops.
  if (r->stopAfter >= 0 && static_cast<int>(r->rows.size()) > r->stopAfter) return r->answer;
  return 1;
}

}  // namespace pcl_test

#endif
