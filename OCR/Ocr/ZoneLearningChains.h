// What the adaptive classifier learnt, carried along chains of a page's
// zones. A page run deals its zones to a few chains of about equal area
// that run side by side; each zone of a chain goes on from what the chain's
// earlier zones (in reading order) learnt. The text depends on the page's zones and the chain
// count, never on which thread reads which zone when, so a chain never
// waits for another.
#ifndef VKOCR_ZONELEARNINGCHAINS_H
#define VKOCR_ZONELEARNINGCHAINS_H

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

struct PREPROC_ADAPTED_STATE;

namespace vkocr {

class ZoneLearningChain {
 public:
  ZoneLearningChain() = default;
  ~ZoneLearningChain();  // frees what the last zone left
  ZoneLearningChain(const ZoneLearningChain&) = delete;
  ZoneLearningChain& operator=(const ZoneLearningChain&) = delete;

  // The chain's learning so far (null for none); the caller owns it.
  PREPROC_ADAPTED_STATE* Take();
  // What the next zone goes on from; a state still held is freed.
  void Keep(PREPROC_ADAPTED_STATE* state);

  // Zones of one chain may be prepared side by side, but each learns in
  // its turn: the chain's position `turn` waits until every earlier zone
  // has ended its turn, and answers false (taking nothing) when one of
  // them failed. A true answer takes the learning as Take does; the turn
  // ends with the Keep that follows.
  bool TakeInTurn(size_t turn, PREPROC_ADAPTED_STATE** state);
  // Ends the turn of a zone that is done, whether it took or not (once
  // ended, a turn stays ended).
  void EndTurn(size_t turn, bool failed);
  // Zones of the chain whose turn has ended, counted from the first up to
  // the first that has not.
  size_t TurnsEnded() const;
  // Frees the learning now, where every turn up to lastTurn (the chain's
  // last) has ended and none holds it: no zone of the chain needs it any
  // more. Otherwise it stays for the destructor.
  void ReleaseAfter(size_t lastTurn);

  // Chains that start from what this chain's first zone learnt: when its
  // turn ends, each follower's turn 0 ends holding a copy of the learning
  // (a failure breaks them too). Their zones take turns from 1, so they
  // may be prepared while that first zone is read.
  void HandFirstTurnTo(std::vector<ZoneLearningChain*> followers);

 private:
  void EndLocked(size_t turn);
  void StartWith(PREPROC_ADAPTED_STATE* state, bool failed);

  std::vector<ZoneLearningChain*> followers_;

  mutable std::mutex mutex_;
  std::condition_variable turned_;
  size_t turn_ = 0, takenTurn_ = 0;
  std::vector<bool> ended_;
  bool taken_ = false, broken_ = false;
  PREPROC_ADAPTED_STATE* held_ = nullptr;
};

// Deals positions 0..weights.size()-1 (reading order) to at most `chains`
// chains: the heaviest first, each to the chain that weighs least so far.
// Each chain's positions ascend and chains are ordered by their first;
// none is empty. No chains or no weights give none; a negative weight
// counts as zero.
std::vector<std::vector<size_t>> ZoneLearningChains_Deal(const std::vector<int64_t>& weights, size_t chains);

// Chains per page run: VK_OCR_LEARNING_CHAINS (0 = every zone learns
// alone, at most 64), else 4. Fixed, not the core count, so the
// text is the same on every machine.
size_t ZoneLearningChains_Count();

}  // namespace vkocr

#endif
