// Float feature extractors (micro, character-normalisation, outline and pico
// features), the integer form of pico features and the per-class
// normalisation array of the class pruner.
#ifndef ENGINE_FEATURE_EXTRACT_H
#define ENGINE_FEATURE_EXTRACT_H

#include <stdint.h>

#include "classify/feature_records.h"
#include "classify/intfx.h"

struct CHOP_BLOB;
struct CLASSIFY_CONTEXT;
struct INTEGER_TEMPLATES;
struct NORM_PROTO_SET;

int ExtractMicroFeatures(const CLASSIFY_CONTEXT* context, const CHOP_BLOB* blob, FLOAT_FEATURE_SET** out);
int ExtractNormalisationFeature(const CLASSIFY_CONTEXT* context, const CHOP_BLOB* blob, FLOAT_FEATURE_SET** out);
int ExtractOutlineStepFeatures(const CLASSIFY_CONTEXT* context, const CHOP_BLOB* blob, FLOAT_FEATURE_SET** out);
int ExtractPicoPieceFeatures(const CLASSIFY_CONTEXT* context, const CHOP_BLOB* blob, FLOAT_FEATURE_SET** out);
// One integer feature per pico feature; returns how many were written.
int PicoToIntFeatures(const CLASSIFY_CONTEXT* context, const FLOAT_FEATURE_SET* picos, INTEGER_FEATURE* out);
void ZeroNormArray(const INTEGER_TEMPLATES* templates, uint8_t* norm_array);
void FillNormArray(const CLASSIFY_CONTEXT* context, const NORM_PROTO_SET* protos, const FLOAT_FEATURE* char_norm,
                   const INTEGER_TEMPLATES* templates, uint8_t* norm_array);
// Runs the extractor of every type that has one (micro and char-norm).
int ExtractCharacterDescription(const CLASSIFY_CONTEXT* context, const CHOP_BLOB* blob, CHARACTER_DESCRIPTION** out);

#endif
