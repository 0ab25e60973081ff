// The records of the page adaption: a character sample (a small bilevel
// image cut from the page, or a normalised blob, with the character it was
// read as), a cluster of samples of like shape, and a cluster's prototype, a
// grid summing its image samples' votes pixel by pixel. Every comparison
// gives a single-precision score: 0 for identical shapes, larger as they
// differ, kNoMatchScore for shapes that cannot be compared.
#ifndef ENGINE_CHAR_SAMPLES_H
#define ENGINE_CHAR_SAMPLES_H

#include <stdint.h>

#include "ccutil/link_lists.h"

struct sdk_instance;
struct POLY_BLOB;
struct PAGE_ADAPTION_SETTINGS;
class BITMAP_IMAGE;
class Classifier;
class NORM_TRANSFORM;

constexpr float kNoMatchScore = 2147483648.0f;
constexpr double kNoMeanScore = 2147483647.0;

// The instance's engine settings, or the defaults without an engine.
const PAGE_ADAPTION_SETTINGS& adaption_settings(const sdk_instance* instance);

struct CHAR_SAMPLE : SLINK {
  CHAR_SAMPLE() = default;
  // A blob sample: blob and normalisation stay the word result's.
  CHAR_SAMPLE(const POLY_BLOB* blob, const NORM_TRANSFORM* normalisation, char character);
  // An image sample (1 bit a pixel, 0 ink): the sample owns the image.
  CHAR_SAMPLE(BITMAP_IMAGE* image, char character);
  ~CHAR_SAMPLE();
  CHAR_SAMPLE(const CHAR_SAMPLE&) = delete;
  CHAR_SAMPLE& operator=(const CHAR_SAMPLE&) = delete;

  BITMAP_IMAGE* image() const { return image_; }
  const POLY_BLOB* blob() const { return blob_; }
  const NORM_TRANSFORM* normalisation() const { return normalisation_; }
  char character() const { return character_; }

  // This sample against another; with `update` (and best-sample matching
  // on) the score joins this sample's running statistics. 1 with the score,
  // or the failure of the blob or image comparison (statistics unchanged).
  int compare(sdk_instance* instance, const CHAR_SAMPLE* other, bool update, Classifier* classifier,
              float* score);
  double mean_score() const;
  double variance() const;
  void reset_match_statistics();
  int32_t match_count() const { return match_count_; }

  static void destroyer(SLINK* sample);

 private:
  BITMAP_IMAGE* image_ = nullptr;
  const POLY_BLOB* blob_ = nullptr;
  const NORM_TRANSFORM* normalisation_ = nullptr;
  int32_t match_count_ = 0;
  double score_sum_ = 0;
  double score_sum_squares_ = 0;
  char character_ = 0;
};

struct CHAR_SAMPLE_LIST : SLINK_LIST {
  CHAR_SAMPLE_LIST() = default;
  ~CHAR_SAMPLE_LIST() { clear(); }
  void clear() { internal_clear(&CHAR_SAMPLE::destroyer); }
  // Takes the first sample out (null for an empty list).
  CHAR_SAMPLE* take_first();
};

// Votes of the samples cell by cell: +1 for ground (or outside the sample),
// -1 for ink. Cells are [x][y], column x holding ysize floats.
struct SAMPLE_PROTOTYPE {
  int32_t xsize = 0;
  int32_t ysize = 0;
  int32_t nsamples = 0;
  char character = 0;

  SAMPLE_PROTOTYPE() = default;
  ~SAMPLE_PROTOTYPE() { release(); }
  SAMPLE_PROTOTYPE(const SAMPLE_PROTOTYPE&) = delete;
  SAMPLE_PROTOTYPE& operator=(const SAMPLE_PROTOTYPE&) = delete;

  // Every cell `value`; 1, or 2 leaving the empty prototype.
  int init(int32_t width, int32_t height, int32_t sample_count, char ch, float value);
  // One sample's votes (the empty prototype for a sample without an image);
  // 1, 2, or the failure of a row read.
  int init_from_sample(const CHAR_SAMPLE* sample);
  bool has_grid() const { return columns_ != nullptr; }
  float cell(int32_t x, int32_t y) const { return columns_[x][y]; }

  // Grows to at least the given size, earlier samples counting as ground
  // in the new border; 2 out of memory leaves no grid.
  int grow(int32_t width, int32_t height);
  int add_sample(const CHAR_SAMPLE* sample);
  // This prototype is the wider one.
  int compare(const sdk_instance* instance, const SAMPLE_PROTOTYPE* other, float* score) const;
  int compare_sample(const sdk_instance* instance, const CHAR_SAMPLE* sample, float* score) const;
  // 8-bit picture: 255 pure ground, 128 an even vote, 1 pure ink.
  int to_image(const sdk_instance* instance, BITMAP_IMAGE* out) const;

 private:
  void release();
  float* cells_ = nullptr;
  float** columns_ = nullptr;
};

struct SAMPLE_CLUSTER : SLINK {
  enum : int32_t { kUnknown = 0, kBlobSamples = 1, kImageSamples = 2 };

  int32_t kind = kUnknown;
  char character = 0;  // 0 while undecided
  SAMPLE_PROTOTYPE* prototype = nullptr;  // owned
  CHAR_SAMPLE* best_sample = nullptr;     // one of the members
  CHAR_SAMPLE_LIST samples;               // in the order they joined
  bool finished = false;  // has decided its character since it last changed

  SAMPLE_CLUSTER() = default;
  ~SAMPLE_CLUSTER() { delete prototype; }
  SAMPLE_CLUSTER(const SAMPLE_CLUSTER&) = delete;
  SAMPLE_CLUSTER& operator=(const SAMPLE_CLUSTER&) = delete;

  // The first member (taken over).
  void init_from_sample(const sdk_instance* instance, CHAR_SAMPLE* sample);
  // Takes the sample over whatever the status.
  int add_sample(sdk_instance* instance, CHAR_SAMPLE* sample, Classifier* classifier);
  int score(sdk_instance* instance, const CHAR_SAMPLE* sample, Classifier* classifier, float* out);
  int compare_all_samples(sdk_instance* instance, const CHAR_SAMPLE* sample, Classifier* classifier, float* out);
  int decide_char(const sdk_instance* instance);
  void pick_best_sample(const sdk_instance* instance);
  int make_prototype(const sdk_instance* instance);
  int add_to_prototype(const CHAR_SAMPLE* sample);

  static void destroyer(SLINK* cluster);
};

struct SAMPLE_CLUSTER_LIST : SLINK_LIST {
  SAMPLE_CLUSTER_LIST() = default;
  ~SAMPLE_CLUSTER_LIST() { clear(); }
  void clear() { internal_clear(&SAMPLE_CLUSTER::destroyer); }
};

#endif
