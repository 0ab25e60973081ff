// What the feature extractors of one engine instance read: the engine-wide
// settings, the instance's integer-feature tables, its random generator, its
// outline normalisation mode and its feature type table.
#ifndef ENGINE_CLASSIFY_CONTEXT_H
#define ENGINE_CLASSIFY_CONTEXT_H

#include "classify/classify_settings.h"
#include "classify/feature_records.h"
#include "classify/intfx.h"

struct ENGINE_RANDOM;

constexpr int kBaselineNormMode = 0;
constexpr int kCharacterNormMode = 1;

struct CLASSIFY_CONTEXT {
  const CLASSIFY_SETTINGS* settings = nullptr;
  INTFX_STATE intfx;
  ENGINE_RANDOM* random = nullptr;
  int outline_norm_mode = kCharacterNormMode;
  FEATURE_DEFS defs;
};

void init_classify_context(CLASSIFY_CONTEXT* context, const CLASSIFY_SETTINGS* settings, ENGINE_RANDOM* random);

#endif
