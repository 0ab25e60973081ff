// What the adaptive classifier learnt, handed from zone to zone of one page
// run in reading order. A zone waits for its turn before it recognises, so
// the text depends on the page's zones and not on which thread reads which
// zone when; what runs before and after the recognition stays parallel.
#ifndef VKOCR_ZONELEARNINGRELAY_H
#define VKOCR_ZONELEARNINGRELAY_H

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

struct PREPROC_ADAPTED_STATE;

namespace vkocr {

class ZoneLearningRelay {
 public:
  // turns: one per queued zone, in reading order.
  explicit ZoneLearningRelay(size_t turns);
  ~ZoneLearningRelay();  // frees a state no zone took
  ZoneLearningRelay(const ZoneLearningRelay&) = delete;
  ZoneLearningRelay& operator=(const ZoneLearningRelay&) = delete;

  // Waits until every earlier turn has passed and hands over what they
  // learnt (null for none); the caller owns it until Pass.
  PREPROC_ADAPTED_STATE* Await(int32_t turn);
  // Ends turn with what the zone leaves (it may be null). A turn passes once;
  // later calls for it (Skip at the end of every job) change nothing.
  void Pass(int32_t turn, PREPROC_ADAPTED_STATE* state);
  void Skip(int32_t turn);

 private:
  void PassLocked(int32_t turn);
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<bool> passed_;
  size_t next_ = 0;  // the first turn not passed
  PREPROC_ADAPTED_STATE* held_ = nullptr;
};

}  // namespace vkocr

#endif
