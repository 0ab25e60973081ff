// Profile feature templates of the class tables: every training blob is
// measured by the engine's profile features, and a class's template is the
// mean of its samples' records.
#ifndef LANGDATA_PROFILE_TEMPLATES_H
#define LANGDATA_PROFILE_TEMPLATES_H

#include <map>
#include <vector>

#include "ccstruct/seg_records.h"
#include "wordrec/profile_features.h"

namespace trainer {

struct ProfileWork {
  int samples = 0;
  double edge[kProfileEntries] = {}, crossings[kProfileEntries] = {};
  double distance_mean[kProfileGroups] = {}, count_mean[kProfileGroups] = {};
  double distance_unit[kProfileGroups] = {}, count_unit[kProfileGroups] = {};
  double width = 0, height = 0, aspect = 0;
  // Per outline count: samples, side counters and outline boxes summed.
  struct ByCount {
    int samples = 0;
    double sides[4] = {};  // upper, lower, left, right
    std::vector<double> boxes;
  };
  std::map<int, ByCount> by_count;
};

// Sets the outline boxes of the blob from its rings and adds its record.
void AddProfileSample(ProfileWork* work, CHOP_BLOB* blob);

// The template: means of the tables, vectors and box values over every
// sample (the unit vectors are the mean directions, of unit length again);
// the outline count is the most frequent one (the smaller on a tie), and
// the side counters and outline boxes are the means over the samples that
// have it (upper and left rounded, lower and right the rest of the count).
// False when the class has no sample.
bool FinishProfile(const ProfileWork& work, BLOB_PROFILE_FEATURES* out);

}  // namespace trainer

#endif
