// The classifier trainer's work: per class, prototypes merged from the pico
// pieces of every sample (joined into runs as adaptive learning joins them,
// then shared between samples), one configuration per face, the class's
// expected feature count and the statistics of its normalisation feature.
#ifndef LANGDATA_TRAINER_CORE_H
#define LANGDATA_TRAINER_CORE_H

#include <string>
#include <vector>

#include "classify/classifier.h"
#include "glyph_blob.h"
#include "wordrec/profile_features.h"

struct INTEGER_TEMPLATES;

namespace trainer {

constexpr int kNormDimensions = 4;  // y, length, first moment, second moment

struct NormStats {
  int samples = 0;
  float mean[kNormDimensions] = {};
  float variance[kNormDimensions] = {};
};

struct TrainingResult {
  INTEGER_TEMPLATES* templates = nullptr;
  Classifier classifier;         // the font tables that go with the templates
  std::vector<int> cutoffs;      // per class id; -1 for a class without samples
  std::vector<NormStats> norms;  // per class id
  // Per class id: the profile feature template (the mean of its samples'
  // records) and how many samples made it (0: no template).
  std::vector<BLOB_PROFILE_FEATURES> profiles;
  std::vector<int> profile_samples;
  int trained_classes = 0;
  int prototype_count = 0;
  TrainingResult() = default;
  TrainingResult(const TrainingResult&) = delete;
  TrainingResult& operator=(const TrainingResult&) = delete;
  ~TrainingResult();
};

// The character text of every id of a text-form character set ("NULL" for
// id 0 is kept as it is).
bool ReadCharsetTexts(const std::string& path, std::vector<std::string>* texts);

bool Train(const std::vector<std::string>& texts, const std::vector<Face>& faces, const std::vector<Glyph>& glyphs,
           TrainingResult* result, std::string* error);

// PREFIX + "inttemp", "pffmtable", "normproto" in text form (the templates
// have only the binary form) and under the binary prefix in binary form.
bool WriteComponents(const TrainingResult& result, const std::vector<std::string>& texts, const std::string& prefix,
                     const std::string& binary_prefix, std::string* error);

// The class tables of the language (".bin2"): one class record per class
// with a profile template, in the binary form behind its signature and in
// the text form.
bool WriteClassTables(const TrainingResult& result, const std::string& binary_path, const std::string& text_path,
                      std::string* error);

}  // namespace trainer

#endif
