// Work record of the page post-processing: one buffer and five arrays, all
// kernel allocations it owns, released with the record.
#ifndef VKOCR_PAGESHELPERWORK_H
#define VKOCR_PAGESHELPERWORK_H

namespace vkocr {
namespace Internal {

struct PagesHelperWork {
  enum { kArrayCount = 5 };
  void* buffer = nullptr;
  void* arrays[kArrayCount] = {};
};

}  // namespace Internal
}  // namespace vkocr

#endif
