/*
 * Groups character samples by comparison score, where a lower score is a closer match. A new
 * sample is scored against the clusters, and its best score decides whether it joins, is dropped,
 * starts a cluster or waits. Each join rescans the waiting list, because a cluster that has grown
 * may now reach samples it missed before. Finishing empties the waiting list into clusters first
 * and only then lets the clusters decide their characters, so that late joiners count. Samples are
 * owned by raw pointer and pass from the caller to a list or cluster, or are deleted on the way.
 */
#include "ccmain/sample_clustering.h"

#include <new>

#include "Engine/sdk_instance.h"
#include "ccmain/char_clip.h"
#include "ccmain/char_samples.h"
#include "ccstruct/bitmap_image.h"
#include "ccstruct/list_elements.h"
#include "ccutil/error_code.h"
#include "vkstatus.h"

namespace {

// Scores are single precision, the limits double: the float widens first.
bool joins(float score, const PAGE_ADAPTION_SETTINGS& settings) {
  const double s = score;
  // A score at or below the keep limit marks a near copy, which is worth adding only when clusters
  // are scored through prototypes.
  return s < settings.cluster_join_limit && (s > settings.cluster_keep_limit || settings.cluster_with_prototypes);
}

// Takes the sample over in either case: the new cluster holds it, or it is deleted when the
// allocation fails.
int start_cluster(const sdk_instance* instance, CHAR_SAMPLE* sample, SAMPLE_CLUSTER_LIST* clusters,
                  SAMPLE_CLUSTER** made) {
  auto* cluster = new (std::nothrow) SAMPLE_CLUSTER;
  if (!cluster) {
    delete sample;
    return 2;
  }
  cluster->init_from_sample(instance, sample);
  clusters->append_element(cluster);
  if (made) *made = cluster;
  return 1;
}

// One pass over the waiting list: samples close enough to the cluster move
// to `pending`.
int scan_waiting(Classifier* classifier, sdk_instance* instance, CHAR_SAMPLE_LIST* waiting, CHAR_SAMPLE* reference,
                 SAMPLE_CLUSTER* cluster, CHAR_SAMPLE_LIST* pending) {
  const PAGE_ADAPTION_SETTINGS& settings = adaption_settings(instance);
  LINK_ITERATOR<SLINK> it(waiting);
  // The length is read once, before extraction shortens the list, so that each waiting sample is
  // scored a single time.
  for (int32_t n = waiting->length(); n > 0; --n) {
    auto* sample = static_cast<CHAR_SAMPLE*>(it.data());
    float score = kNoMatchScore;
    // With prototypes the cluster as a whole is scored, otherwise the one reference sample stands
    // for it.
    const int status = settings.cluster_with_prototypes
                           ? cluster->score(instance, sample, classifier, &score)
                           : reference->compare(instance, sample, false, classifier, &score);
    // Samples already moved to pending stay there on a failure, and the caller's list disposes of
    // them.
    if (status != 1) return status;
    if (joins(score, settings)) pending->append_element(it.extract());
    it.forward();
  }
  return 1;
}

}  // namespace

SAMPLE_PLACEMENT placement_for_score(float best_score, const PAGE_ADAPTION_SETTINGS& settings) {
  const double b = best_score;
  if (b < settings.cluster_join_limit) return joins(best_score, settings) ? kSampleJoins : kSampleDropped;
  if (b > settings.cluster_new_limit) return kSampleStartsCluster;
  return kSampleWaits;
}

int place_sample_in_clusters(Classifier* classifier, sdk_instance* instance, CHAR_SAMPLE* sample,
                             SAMPLE_CLUSTER_LIST* clusters, CHAR_SAMPLE_LIST* waiting) {
  if (!sample) return VK_ERR_INVALID_PARAMETER;
  if (!clusters || !waiting) {
    // Ownership passed with the call, so the sample is deleted even when the other arguments are
    // refused.
    delete sample;
    return VK_ERR_INVALID_PARAMETER;
  }
  if (clusters->is_empty()) return start_cluster(instance, sample, clusters, nullptr);
  const PAGE_ADAPTION_SETTINGS& settings = adaption_settings(instance);
  float best = kNoMatchScore;
  SAMPLE_CLUSTER* best_cluster = nullptr;
  const int status = for_each_element_status<SAMPLE_CLUSTER>(*clusters, [&](SAMPLE_CLUSTER* cluster) {
    float score = kNoMatchScore;
    const int s = cluster->score(instance, sample, classifier, &score);
    // The strict comparison leaves a tie with the earlier cluster.
    if (s == 1 && score < best) {
      best = score;
      best_cluster = cluster;
    }
    return s;
  });
  if (status != 1) {
    // The sample is in no list or cluster yet, so nothing else would free it.
    delete sample;
    return status;
  }
  // Without a cluster that scored below kNoMatchScore there is nothing to join, and the sample
  // starts its own.
  switch (best_cluster ? placement_for_score(best, settings) : kSampleStartsCluster) {
    case kSampleJoins: {
      const int added = best_cluster->add_sample(instance, sample, classifier);
      if (added != 1) return added;
      // The joined sample serves as the reference, so it must still be alive after add_sample.
      return absorb_waiting_samples(classifier, instance, waiting, sample, best_cluster);
    }
    case kSampleDropped:
      // So close that it adds nothing while prototypes are off.
      delete sample;
      return 1;
    case kSampleStartsCluster:
      return start_cluster(instance, sample, clusters, nullptr);
    case kSampleWaits:
      break;
  }
  waiting->append_element(sample);
  return 1;
}

int absorb_waiting_samples(Classifier* classifier, sdk_instance* instance, CHAR_SAMPLE_LIST* waiting,
                           CHAR_SAMPLE* reference, SAMPLE_CLUSTER* cluster) {
  if (!waiting || !reference || !cluster) return VK_ERR_INVALID_PARAMETER;
  if (waiting->is_empty()) return 1;
  CHAR_SAMPLE_LIST pending;  // destroyed with what it still holds on a failure
  int status = scan_waiting(classifier, instance, waiting, reference, cluster, &pending);
  // Each sample that joins triggers another scan, which can refill pending. The loop ends because
  // samples only ever leave the waiting list here.
  while (status == 1 && !pending.is_empty()) {
    status = cluster->add_sample(instance, pending.take_first(), classifier);
    if (status == 1) status = scan_waiting(classifier, instance, waiting, reference, cluster, &pending);
  }
  return status;
}

int finish_clusters(Classifier* classifier, sdk_instance* instance, SAMPLE_CLUSTER_LIST* clusters,
                    CHAR_SAMPLE_LIST* waiting) {
  if (!clusters || !waiting) return VK_ERR_INVALID_PARAMETER;
  // Each turn takes at least one sample off the list, and the new cluster may draw in others, so
  // fewer clusters than waiting samples can result.
  while (!waiting->is_empty()) {
    CHAR_SAMPLE* sample = waiting->take_first();
    SAMPLE_CLUSTER* cluster = nullptr;
    int status = start_cluster(instance, sample, clusters, &cluster);
    if (status == 1) status = absorb_waiting_samples(classifier, instance, waiting, sample, cluster);
    if (status != 1) return status;
  }
  const PAGE_ADAPTION_SETTINGS& settings = adaption_settings(instance);
  return for_each_element_status<SAMPLE_CLUSTER>(*clusters, [&](SAMPLE_CLUSTER* cluster) {
    cluster->finished = true;
    int status = cluster->decide_char(instance);
    if (status != 1) return status;
    // Picking the best sample takes precedence over building a prototype; with both settings off a
    // cluster only decides its character.
    if (settings.match_best_sample)
      cluster->pick_best_sample(instance);
    else if (settings.adapt_with_prototypes)
      status = cluster->make_prototype(instance);
    return status;
  });
}

bool clusters_need_finishing(const SAMPLE_CLUSTER_LIST& clusters, const CHAR_SAMPLE_LIST& waiting) {
  if (!waiting.is_empty()) return true;
  bool unfinished = false;
  for_each_element<SAMPLE_CLUSTER>(clusters, [&](SAMPLE_CLUSTER* cluster) { unfinished |= !cluster->finished; });
  return unfinished;
}

int cut_sample_from_rows(const sdk_instance* instance, const BLOB_ROW_SPANS* spans, PIXEL_LINE* lines,
                         const BOX16& box, bool light_on_dark, char character, CHAR_SAMPLE** out) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  if (!instance || !instance->page_image || !spans) return VK_ERR_INVALID_PARAMETER;
  const BITMAP_IMAGE& page = *instance->page_image;
  const BOX16 own = spans->bounding_box();
  // An empty blob is no failure: the result is 1 and the caller has to test *out for null.
  if (own.null_box()) return 1;
  const int32_t width = own.right - own.left, height = own.top - own.bottom;
  if (width >= page.xsize || height >= page.ysize)
    ASSERT_FAILED.error("cut_sample_from_rows", ERR_CONTINUE,
                        "b_box.width () < instance->sdkvars.page_image->get_xsize () && b_box.height () < "
                        "instance->sdkvars.page_image->get_ysize ()");
  // Characters larger than an inch are not sampled.
  if (width > page.resolution || height > page.resolution) return 1;
  auto* image = new (std::nothrow) BITMAP_IMAGE(instance);
  if (!image) return 2;
  uint8_t invalid = 0;
  // An impossible size comes back through invalid rather than the status, which lets it count as
  // "no sample" instead of an error.
  int status = image->create(instance, width, height, 1, &invalid);
  if (status == 1 && invalid) {
    delete image;
    return 1;
  }
  // Samples hold ink as 0 whatever the word's polarity.
  if (status == 1 && !light_on_dark) status = image->invert_image();
  // One inversion happens for either polarity. For dark text it comes before the copy and sets the
  // background; for light text it comes after and flips background and ink together.
  if (status == 1) status = spans->copy_to_image(lines, box, nullptr, image, nullptr);
  if (status == 1 && light_on_dark) status = image->invert_image();
  if (status != 1) {
    delete image;
    return status;
  }
  // The image belongs to the sample from here on; only when this allocation fails is it still
  // deleted separately.
  auto* sample = new (std::nothrow) CHAR_SAMPLE(image, character);
  if (!sample) {
    delete image;
    return 2;
  }
  *out = sample;
  return 1;
}
