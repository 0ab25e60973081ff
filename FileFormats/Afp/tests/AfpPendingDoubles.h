// What the recording doubles of the text drawer saw.
#ifndef VK_AFP_PENDING_DOUBLES_H
#define VK_AFP_PENDING_DOUBLES_H

#include <string>
#include <vector>

#include "AfpDocument.h"

struct AfpRunLog {
  std::vector<std::string> runs;
  std::vector<int32_t> suppressed;
  std::vector<int32_t> fontSelections;
  int buffered = 0;
  int result = 1;
  int selectResult = 2;
  int advance = 0;  // pixels a run moves the print position by, a byte
  void Clear() { *this = AfpRunLog{}; }
};
AfpRunLog& AfpTest_Runs();
// Runs and font selections go to the log instead of the page while on.
void AfpTest_RecordRuns(bool on);

#endif
