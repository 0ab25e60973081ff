// Recognition engines read and write numbers in the C form ("1.2"). The
// guard switches the calling thread's numeric locale to "C" when it writes
// numbers otherwise, and gives the thread its own locale back afterwards.
#ifndef VKOCR_LOCALERESET_H
#define VKOCR_LOCALERESET_H

#include <string>

namespace vkocr {

class LocaleReset {
 public:
  LocaleReset();
  ~LocaleReset();
  LocaleReset(const LocaleReset&) = delete;
  LocaleReset& operator=(const LocaleReset&) = delete;
  bool Switched() const { return switched_; }

 private:
  std::string saved_;
  bool switched_ = false;
};

}  // namespace vkocr

#endif
