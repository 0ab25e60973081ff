/*
 * Compares character shapes taken from a page and gathers them into clusters. A SAMPLE_CLUSTER
 * takes over its samples; a joining sample can be scored against the members in both directions,
 * which builds the statistics pick_best_sample reads, and image clusters can also keep a
 * SAMPLE_PROTOTYPE of pixel votes. SAMPLE_CLUSTER::score answers from the best sample, the
 * prototype or the members one by one, depending on the settings and on what exists so far.
 * Prototypes and samples of different size are aligned by their centres.
 */
#include "ccmain/char_samples.h"

#include <string.h>

#include <algorithm>
#include <new>

#include "Engine/sdk_instance.h"
#include "ccmain/blob_compare.h"
#include "ccmain/matrix_match.h"
#include "ccstruct/bitmap_image.h"
#include "ccstruct/list_elements.h"
#include "ccutil/error_code.h"
#include "vkstatus.h"

// Returns a reference into the engine, or to one shared default object, so it must not be kept
// beyond the engine's life.
const PAGE_ADAPTION_SETTINGS& adaption_settings(const sdk_instance* instance) {
  static const PAGE_ADAPTION_SETTINGS defaults;
  return instance && instance->engine ? instance->engine->adaption : defaults;
}

// Samples.

CHAR_SAMPLE::CHAR_SAMPLE(const POLY_BLOB* blob, const NORM_TRANSFORM* normalisation, char character)
    : blob_(blob), normalisation_(normalisation), character_(character) {}

CHAR_SAMPLE::CHAR_SAMPLE(BITMAP_IMAGE* image, char character) : image_(image), character_(character) {}

// Only the image is owned. For a blob sample image_ is null and the delete does nothing.
CHAR_SAMPLE::~CHAR_SAMPLE() { delete image_; }

void CHAR_SAMPLE::destroyer(SLINK* sample) { delete static_cast<CHAR_SAMPLE*>(sample); }

// Picks the comparison by what both samples hold: two blobs go to the classifier, two images to
// the bitmap matcher, and a mixed pair gets kNoMatchScore without touching the statistics. Only
// this sample's statistics can change, so a caller wanting both sides updated has to call it twice
// with the roles swapped, as SAMPLE_CLUSTER::add_sample does.
int CHAR_SAMPLE::compare(sdk_instance* instance, const CHAR_SAMPLE* other, bool update, Classifier* classifier,
                         float* score) {
  if (!other || !score) return VK_ERR_INVALID_PARAMETER;
  float result = kNoMatchScore;
  if (blob_ && other->blob_) {
    // The classifier's comparison is directed: the worse direction counts.
    float there = 0, back = 0;
    int status = compare_poly_blobs(classifier, instance, blob_, normalisation_, other->blob_,
                                    other->normalisation_, &there);
    if (status != 1) return status;
    status = compare_poly_blobs(classifier, instance, other->blob_, other->normalisation_, blob_, normalisation_,
                                &back);
    if (status != 1) return status;
    result = std::max(there, back);
  } else if (!image_ || !other->image_) {
    *score = kNoMatchScore;
    return 1;
  } else {
    const int status = match_bitmaps(instance, image_, other->image_, &result);
    if (status != 1) return status;
  }
  if (update && adaption_settings(instance).match_best_sample) {
    ++match_count_;
    score_sum_ += result;
    score_sum_squares_ += result * result;
  }
  *score = result;
  return 1;
}

// Without matches the result is kNoMeanScore, which pick_best_sample can never prefer because it
// asks for a strictly smaller mean.
double CHAR_SAMPLE::mean_score() const { return match_count_ < 1 ? kNoMeanScore : score_sum_ / match_count_; }

// Mean of the squares minus the square of the mean: scores 0.2 and 0.4 give 0.10 - 0.09 = 0.01.
double CHAR_SAMPLE::variance() const {
  if (match_count_ < 1) return kNoMeanScore;
  const double mean = score_sum_ / match_count_;
  return score_sum_squares_ / match_count_ - mean * mean;
}

void CHAR_SAMPLE::reset_match_statistics() {
  match_count_ = 0;
  score_sum_ = score_sum_squares_ = 0;
}

// The extracted sample is no longer the list's to destroy; the caller has to delete it or hand it
// on.
CHAR_SAMPLE* CHAR_SAMPLE_LIST::take_first() {
  if (is_empty()) return nullptr;
  LINK_ITERATOR<SLINK> it(this);
  return static_cast<CHAR_SAMPLE*>(it.extract());
}

// Prototypes.

void SAMPLE_PROTOTYPE::release() {
  delete[] cells_;
  delete[] columns_;
  cells_ = nullptr;
  columns_ = nullptr;
}

// Clears everything before checking its arguments, so a failure leaves an empty prototype with
// zero sizes. A size with one side zero succeeds and is recorded, but has no grid, which is why
// other methods test columns_ and not the sizes.
int SAMPLE_PROTOTYPE::init(int32_t width, int32_t height, int32_t sample_count, char ch, float value) {
  release();
  xsize = ysize = nsamples = 0;
  character = 0;
  if (width < 0 || height < 0) return VK_ERR_INVALID_PARAMETER;
  if (width > 0 && height > 0) {
    cells_ = new (std::nothrow) float[static_cast<size_t>(width) * static_cast<size_t>(height)];
    columns_ = new (std::nothrow) float*[static_cast<size_t>(width)];
    if (!cells_ || !columns_) {
      release();
      return 2;
    }
    // One block holds the columns one after another, so cell [x][y] is at x * height + y.
    for (int32_t x = 0; x < width; ++x) columns_[x] = cells_ + static_cast<size_t>(x) * static_cast<size_t>(height);
    std::fill(cells_, cells_ + static_cast<size_t>(width) * static_cast<size_t>(height), value);
  }
  xsize = width;
  ysize = height;
  nsamples = sample_count;
  character = ch;
  return 1;
}

namespace {

// Ground (1) votes +1, ink -1, one image row at a time into a column run.
int add_image_votes(SAMPLE_PROTOTYPE* proto, BITMAP_IMAGE* image, int32_t x0, int32_t y0, float** columns) {
  PIXEL_LINE line;
  for (int32_t y = 0; y < image->ysize; ++y) {
    const int status = image->get_line(0, y, image->xsize, &line, 0);
    if (status != 1) return status;
    for (int32_t x = 0; x < image->xsize; ++x) {
      const int32_t cx = x + x0, cy = y + y0;
      // Pixels falling outside the grid are dropped.
      if (cx < 0 || cy < 0 || cx >= proto->xsize || cy >= proto->ysize) continue;
      columns[cx][cy] += line.pixels[x] == 1 ? 1.0f : -1.0f;
    }
  }
  return 1;
}

}  // namespace

int SAMPLE_PROTOTYPE::init_from_sample(const CHAR_SAMPLE* sample) {
  release();
  xsize = ysize = nsamples = 0;
  character = 0;
  if (!sample) return VK_ERR_INVALID_PARAMETER;
  BITMAP_IMAGE* image = sample->image();
  if (!image) return 1;
  // The sample count is set to 1 here, since add_image_votes adds votes without counting the
  // sample.
  int status = init(image->xsize, image->ysize, 1, sample->character(), 0.0f);
  if (status != 1 || !columns_) return status;
  status = add_image_votes(this, image, 0, 0, columns_);
  // A failed row read leaves only part of the votes, so the grid is thrown away.
  if (status != 1) init(0, 0, 0, 0, 0.0f);
  return status;
}

// Rebuilds the grid at the new size and copies the old cells into its middle. With 3 samples,
// growing 10 x 10 to 12 x 14 fills the new cells with 3 and puts the old grid at offset 1, 2.
int SAMPLE_PROTOTYPE::grow(int32_t width, int32_t height) {
  if (width < xsize || height < ysize) {
    ASSERT_FAILED.error("SAMPLE_PROTOTYPE::grow", ERR_CONTINUE, "new_xsize >= xsize && new_ysize >= ysize");
    width = std::max(width, xsize);
    height = std::max(height, ysize);
  }
  float* old_cells = cells_;
  float** old_columns = columns_;
  const int32_t old_width = xsize, old_height = ysize;
  // Detached first because init releases whatever grid the object still holds, and the old cells
  // are needed for the copy.
  cells_ = nullptr;
  columns_ = nullptr;
  // Every earlier sample counts as ground in the new border.
  const int status = init(width, height, nsamples, character, static_cast<float>(nsamples));
  if (status != 1) {
    delete[] old_cells;
    delete[] old_columns;
    return status;
  }
  const int32_t x0 = (width - old_width) / 2, y0 = (height - old_height) / 2;
  for (int32_t x = 0; x < old_width; ++x)
    memcpy(columns_[x + x0] + y0, old_columns[x], sizeof(float) * static_cast<size_t>(old_height));
  delete[] old_cells;
  delete[] old_columns;
  return 1;
}

// Adds one vote to every cell and then counts the sample, which keeps each cell between -nsamples
// and +nsamples. A sample without an image has width and height 0, so the test for the outside
// holds everywhere and it votes ground in the whole grid. Offsets are meant to be non-negative;
// add_to_prototype grows the grid beforehand for that reason.
int SAMPLE_PROTOTYPE::add_sample(const CHAR_SAMPLE* sample) {
  if (!sample) return VK_ERR_INVALID_PARAMETER;
  BITMAP_IMAGE* image = sample->image();
  const int32_t width = image ? image->xsize : 0, height = image ? image->ysize : 0;
  const int32_t x0 = (xsize - width) / 2, y0 = (ysize - height) / 2;
  if (x0 < 0 || y0 < 0) ASSERT_FAILED.error("SAMPLE_PROTOTYPE::add_sample", ERR_CONTINUE, "x_offset >= 0 && y_offset >= 0");
  if (columns_) {
    // Ground outside the sample's own area; its pixels vote inside it.
    for (int32_t x = 0; x < xsize; ++x)
      for (int32_t y = 0; y < ysize; ++y)
        if (x < x0 || x >= x0 + width || y < y0 || y >= y0 + height) columns_[x][y] += 1.0f;
    if (image) {
      const int status = add_image_votes(this, image, x0, y0, columns_);
      if (status != 1) return status;
    }
  }
  ++nsamples;
  return 1;
}

// Multiplies the votes of matching cells, sums them and scales by the largest sum possible, so
// agreement lowers the score. Two single-sample grids of 10 x 10 that differ in 5 cells sum to 95
// - 5 = 90 and score 1 - 90 / 100 = 0.1; identical ones score 0.
int SAMPLE_PROTOTYPE::compare(const sdk_instance*, const SAMPLE_PROTOTYPE* other, float* score) const {
  if (!other || !score) return VK_ERR_INVALID_PARAMETER;
  const SAMPLE_PROTOTYPE& a = *this;
  const SAMPLE_PROTOTYPE& b = *other;
  if (a.xsize < b.xsize) ASSERT_FAILED.error("SAMPLE_PROTOTYPE::compare", ERR_CONTINUE, "xsize >= xsize2");
  const float na = static_cast<float>(a.nsamples), nb = static_cast<float>(b.nsamples);
  const int32_t width = a.xsize;
  // Starting with 1.0 makes the whole product a double, so large sizes and sample counts cannot
  // overflow an integer.
  const double area = 1.0 * std::max(a.ysize, b.ysize) * width * a.nsamples * b.nsamples;
  // Grids missing, a narrower A or no votes at all: nothing to compare.
  if (!a.columns_ || !b.columns_ || a.xsize < b.xsize || area <= 0) {
    *score = kNoMatchScore;
    return 1;
  }
  const int32_t x0 = (width - b.xsize) / 2;
  float sum = 0;
  if (a.ysize < b.ysize) {
    const int32_t y0 = (b.ysize - a.ysize) / 2;
    for (int32_t y = 0; y < b.ysize; ++y) {
      if (y >= y0 && y < y0 + a.ysize) continue;
      for (int32_t x = 0; x < b.xsize; ++x) sum += b.columns_[x][y] * na;
    }
    for (int32_t i = 0; i < a.ysize; ++i)
      for (int32_t x = 0; x < width; ++x)
        sum += x < x0 || x >= x0 + b.xsize ? a.columns_[x][i] * nb : a.columns_[x][i] * b.columns_[x - x0][i + y0];
  } else {
    // Rows of A beyond B meet B as pure ground, that is nb votes a cell. With heights 10 and 7, y0
    // is 1: B covers rows 1 to 7, and rows 0, 8 and 9 are multiplied by nb.
    const int32_t y0 = (a.ysize - b.ysize) / 2;
    for (int32_t y = 0; y < a.ysize; ++y) {
      if (y >= y0 && y < y0 + b.ysize) continue;
      for (int32_t x = 0; x < width; ++x) sum += a.columns_[x][y] * nb;
    }
    for (int32_t i = 0; i < b.ysize; ++i)
      for (int32_t x = 0; x < width; ++x)
        sum += x < x0 || x >= x0 + b.xsize ? a.columns_[x][i + y0] * nb
                                           : a.columns_[x][i + y0] * b.columns_[x - x0][i];
  }
  const float height = static_cast<float>(std::max(a.ysize, b.ysize));
  *score = 1.0f - sum / (height * static_cast<float>(width) * na * nb);
  return 1;
}

int SAMPLE_PROTOTYPE::compare_sample(const sdk_instance* instance, const CHAR_SAMPLE* sample, float* score) const {
  if (!sample || !score) return VK_ERR_INVALID_PARAMETER;
  if (!sample->image()) {
    *score = kNoMatchScore;
    return 1;
  }
  // The sample becomes a temporary prototype of one vote a cell. The wider of the two must be the
  // left-hand side of compare, so the roles are chosen by width.
  SAMPLE_PROTOTYPE own;
  const int status = own.init_from_sample(sample);
  if (status != 1) return status;
  return own.xsize >= xsize ? own.compare(instance, this, score) : compare(instance, &own, score);
}

int SAMPLE_PROTOTYPE::to_image(const sdk_instance* instance, BITMAP_IMAGE* out) const {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  if (nsamples == 0) ASSERT_FAILED.error("SAMPLE_PROTOTYPE::to_image", ERR_CONTINUE, "nsamples != 0");
  out->destroy();
  uint8_t invalid = 0;
  int status = out->create(instance, xsize, ysize, 8, &invalid);
  if (status != 1) return status;
  if (invalid) return VK_ERR_INVALID_PARAMETER;
  PIXEL_LINE line;
  if ((status = line.reserve(std::max(xsize, 1))) != 1) return status;
  line.pixels = line.buffer;
  // The small addend keeps both ends off the wrap-around as well as avoiding a division by zero.
  // With 4 samples, pure ground gives 127.9997, cut to 127, minus 128 is -1 and stored as 255;
  // pure ink gives -127 - 128 = -255, stored as 1. An exact 128 or -128 would store 0 for both.
  for (int32_t y = 0; y < ysize; ++y) {
    for (int32_t x = 0; x < xsize; ++x)
      line.pixels[x] = static_cast<uint8_t>(static_cast<int32_t>(columns_[x][y] * 128.0 / (nsamples + 0.00001)) - 128);
    if ((status = out->put_line(0, y, xsize, &line, 0)) != 1) return status;
  }
  return 1;
}

// Clusters.

void SAMPLE_CLUSTER::destroyer(SLINK* cluster) { delete static_cast<SAMPLE_CLUSTER*>(cluster); }

// The first member fixes the cluster's kind, an image taking precedence over a blob. It is
// compared with nothing and starts no prototype. The character stays 0, undecided, unless clusters
// are restricted to one character.
void SAMPLE_CLUSTER::init_from_sample(const sdk_instance* instance, CHAR_SAMPLE* sample) {
  if (!sample) return;
  if (sample->image())
    kind = kImageSamples;
  else if (sample->blob())
    kind = kBlobSamples;
  else
    ASSERT_FAILED.error("SAMPLE_CLUSTER::init_from_sample", ERR_CONTINUE,
                        "sample->image () != NULL || sample->blob () != NULL");
  samples.append_element(sample);
  character = adaption_settings(instance).cluster_same_char_only ? sample->character() : 0;
}

int SAMPLE_CLUSTER::add_sample(sdk_instance* instance, CHAR_SAMPLE* sample, Classifier* classifier) {
  if (!sample) return VK_ERR_INVALID_PARAMETER;
  const PAGE_ADAPTION_SETTINGS& settings = adaption_settings(instance);
  if (!samples.is_empty() && settings.match_best_sample) {
    float score = 0;
    // Both directions are run so that the member and the newcomer each gain a score in their own
    // statistics. The newcomer is appended only afterwards and therefore never meets itself.
    const int status = for_each_element_status<CHAR_SAMPLE>(samples, [&](CHAR_SAMPLE* member) {
      int s = member->compare(instance, sample, true, classifier, &score);
      if (s == 1) s = sample->compare(instance, member, true, classifier, &score);
      return s;
    });
    if (status != 1) {
      delete sample;
      return status;
    }
  }
  // From here the list owns the sample, so a failure returned below must not delete it.
  samples.append_element(sample);
  finished = false;
  if (!settings.cluster_with_prototypes || kind != kImageSamples) return 1;
  const int32_t count = samples.length();
  // On reaching the minimum the prototype is built from all members, the new one included; later
  // samples add just their own votes.
  if (count == settings.proto_min_samples) return make_prototype(instance);
  if (count > settings.proto_min_samples && prototype) return add_to_prototype(sample);
  return 1;
}

int SAMPLE_CLUSTER::compare_all_samples(sdk_instance* instance, const CHAR_SAMPLE* sample, Classifier* classifier,
                                        float* out) {
  if (!sample || !out) return VK_ERR_INVALID_PARAMETER;
  // The smallest score wins. An empty cluster keeps kNoMatchScore, and passing false for update
  // leaves the members' statistics alone.
  float best = kNoMatchScore;
  const int status = for_each_element_status<CHAR_SAMPLE>(samples, [&](CHAR_SAMPLE* member) {
    float score = 0;
    const int s = member->compare(instance, sample, false, classifier, &score);
    if (s == 1 && score < best) best = score;
    return s;
  });
  if (status != 1) return status;
  *out = best;
  return 1;
}

// Tries the cheapest usable answer first: a character mismatch needs no shape comparison, then
// comes the chosen best sample, then the prototype. Comparing every member is the fallback while
// neither of those exists or the settings rule them out.
int SAMPLE_CLUSTER::score(sdk_instance* instance, const CHAR_SAMPLE* sample, Classifier* classifier, float* out) {
  if (!sample || !out) return VK_ERR_INVALID_PARAMETER;
  const PAGE_ADAPTION_SETTINGS& settings = adaption_settings(instance);
  if (settings.cluster_same_char_only && sample->character() != character) {
    *out = kNoMatchScore;
    return 1;
  }
  if (settings.match_best_sample && best_sample)
    return best_sample->compare(instance, sample, false, classifier, out);
  if ((settings.cluster_with_prototypes || settings.adapt_with_prototypes) && prototype)
    return prototype->compare_sample(instance, sample, out);
  return compare_all_samples(instance, sample, classifier, out);
}

// Lets the members vote on the cluster's character. If too few have joined or the majority is too
// small, the earlier character stays.
int SAMPLE_CLUSTER::decide_char(const sdk_instance* instance) {
  const PAGE_ADAPTION_SETTINGS& settings = adaption_settings(instance);
  if (samples.is_empty() || settings.cluster_same_char_only) return 1;
  constexpr int kLow = 33, kHigh = 126;
  int32_t counts[kHigh - kLow + 1] = {};
  int32_t members = 0;
  for_each_element<CHAR_SAMPLE>(samples, [&](CHAR_SAMPLE* member) {
    // Codes outside the printable range count towards the nearer end; the
    // upper half of the byte reads as negative and so counts as the lowest.
    const int code = std::clamp(static_cast<int>(member->character()), kLow, kHigh);
    ++counts[code - kLow];
    ++members;
  });
  int winner = 0;
  // The strict comparison gives a tie to the lower character code.
  for (int i = 1; i <= kHigh - kLow; ++i)
    if (counts[i] > counts[winner]) winner = i;
  // The share must be exceeded, not just met: with 8 members and a fraction of 0.5, 4 votes are
  // not enough and 5 are.
  if (members >= settings.cluster_char_min_samples &&
      counts[winner] > members * settings.cluster_char_fraction)
    character = static_cast<char>(winner + kLow);
  return 1;
}

// Chooses the member with the lowest mean score, the one closest to those it was compared with. It
// needs a decided character, so decide_char comes first unless the character was fixed at the
// start. If no member has statistics, best_sample stays as it was.
void SAMPLE_CLUSTER::pick_best_sample(const sdk_instance* instance) {
  if (character == 0 || samples.length() < adaption_settings(instance).proto_min_samples) return;
  double best = kNoMeanScore;
  for_each_element<CHAR_SAMPLE>(samples, [&](CHAR_SAMPLE* member) {
    const double mean = member->mean_score();
    if (mean < best) {
      best = mean;
      best_sample = member;
    }
  });
}

int SAMPLE_CLUSTER::make_prototype(const sdk_instance* instance) {
  if (kind != kImageSamples || samples.length() < adaption_settings(instance).proto_min_samples) return 1;
  // Width and height are maximised separately, so images of 12 x 20 and 15 x 18 give a grid of 15
  // x 20 and no member forces it to grow while the votes are added.
  int32_t width = 0, height = 0;
  for_each_element<CHAR_SAMPLE>(samples, [&](CHAR_SAMPLE* member) {
    if (!member->image()) return;
    width = std::max(width, member->image()->xsize);
    height = std::max(height, member->image()->ysize);
  });
  delete prototype;
  prototype = new (std::nothrow) SAMPLE_PROTOTYPE;
  if (!prototype) return 2;
  // Starts from a count of 0 because each add_to_prototype call counts its own sample.
  int status = prototype->init(width, height, 0, 0, 0.0f);
  if (status == 1)
    status = for_each_element_status<CHAR_SAMPLE>(samples, [&](CHAR_SAMPLE* member) { return add_to_prototype(member); });
  // A half-filled prototype is not kept; with the pointer null, score falls back to comparing the
  // members.
  if (status != 1) {
    delete prototype;
    prototype = nullptr;
  }
  return status;
}

int SAMPLE_CLUSTER::add_to_prototype(const CHAR_SAMPLE* sample) {
  if (!sample || !prototype) return VK_ERR_INVALID_PARAMETER;
  BITMAP_IMAGE* image = sample->image();
  if (image && (image->xsize > prototype->xsize || image->ysize > prototype->ysize)) {
    // Taking the larger value on each axis keeps grow from being asked to shrink one side when the
    // image is wider but lower than the grid.
    const int status = prototype->grow(std::max(image->xsize, prototype->xsize), std::max(image->ysize, prototype->ysize));
    if (status != 1) return status;
  }
  return prototype->add_sample(sample);
}
