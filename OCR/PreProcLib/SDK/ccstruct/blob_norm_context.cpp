/*
 * Links a view to a context's transforms and an instance's definition table to its descriptors by
 * pointer, so the context must outlive the view.
 */
#include "ccstruct/blob_norm_context.h"

#include "Engine/sdk_instance.h"

float classifier_norm_view(const BLOB_NORM_CONTEXT* context, CLASSIFIER_NORM_VIEW* view) {
  if (!context || !view) return 0.0f;
  view->second = &context->second;
  view->first = &context->first;
  // Reversed on purpose: the default -64, 64, 128 is seen through the view as 128, 64, -64.
  view->scales[0] = context->scales[2];
  view->scales[1] = context->scales[1];
  view->scales[2] = context->scales[0];
  view->context = context;
  return context->scales[0];
}

void install_feature_descriptors(sdk_instance* instance) {
  if (!instance) return;
  for (int i = 0; i < kFeatureTypeCount; ++i) instance->feature_definitions[i + 1] = &instance->feature_extractors[i];
}
