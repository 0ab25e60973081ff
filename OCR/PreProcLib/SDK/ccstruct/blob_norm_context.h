// The classifier-side normalisation context of a blob and the view of it
// that the adaptive classifier and the training sample writer read.
#ifndef ENGINE_BLOB_NORM_CONTEXT_H
#define ENGINE_BLOB_NORM_CONTEXT_H

#include "ccstruct/geometry.h"

struct sdk_instance;

struct BLOB_NORM_CONTEXT {
  NORM_TRANSFORM first;
  NORM_TRANSFORM second;
  float scales[3] = {-64.0f, 64.0f, 128.0f};
};

struct CLASSIFIER_NORM_VIEW {
  const NORM_TRANSFORM* second = nullptr;
  const NORM_TRANSFORM* first = nullptr;
  float scales[3] = {};  // the context's, last first
  const BLOB_NORM_CONTEXT* context = nullptr;
};

// Fills the view; returns the context's first scale value.
float classifier_norm_view(const BLOB_NORM_CONTEXT* context, CLASSIFIER_NORM_VIEW* view);

// Entries 1 to 4 of the feature-definition table refer to the instance's
// four descriptors.
void install_feature_descriptors(sdk_instance* instance);

#endif
