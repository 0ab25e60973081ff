/*
 * Builds one averaged feature record per class and writes the records as class tables, once in
 * binary and once as text. AddProfileSample adds each blob's measurements to a ProfileWork as
 * plain sums, and FinishProfile divides them once all samples are in. WriteClassTables takes
 * finished records from a TrainingResult; both formats go through the same PutRecord, so their
 * fields come in the same order.
 */
#include "profile_templates.h"

#include <string>

#include "trainer_core.h"
#include "wordrec/seam_apply.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

namespace trainer {

namespace {

// Halves round away from zero, so a sum of 5 over 2 samples gives 3. n must not be zero.
int32_t Rounded(double sum, int n) { return static_cast<int32_t>(lround(sum / n)); }

// Scales the summed vector to length 1. Dividing by the sample count first would change nothing,
// as it cancels out: sums 6 and 8 with the rest zero become 0.6 and 0.8. An all-zero sum stays
// zero instead of dividing by zero.
void UnitMean(const double* sums, float* out) {
  double length = 0;
  for (int i = 0; i < kProfileGroups; ++i) length += sums[i] * sums[i];
  length = sqrt(length);
  for (int i = 0; i < kProfileGroups; ++i) out[i] = length > 0 ? static_cast<float>(sums[i] / length) : 0.0f;
}

}  // namespace

void AddProfileSample(ProfileWork* work, CHOP_BLOB* blob) {
  compute_blob_outline_boxes(blob);
  int left = 32767, bottom = 32767, right = -32768, top = -32768;
  for (const CHOP_OUTLINE* o = blob->first_outline; o; o = o->next_outline) {
    if (!o->first_point) continue;
    left = std::min(left, static_cast<int>(o->box_left));
    right = std::max(right, static_cast<int>(o->box_right));
    bottom = std::min(bottom, static_cast<int>(o->box_bottom));
    top = std::max(top, static_cast<int>(o->box_top));
  }
  // The start values are still in place when no outline has points; such a blob is not counted as
  // a sample.
  if (left > right) return;
  static BLOB_PROFILE_FEATURES f;  // 3.8 KB; the trainer is single-threaded
  memset(&f, 0, sizeof f);
  // The box limits are inclusive, hence the + 1: left 10 and right 20 make a width of 11.
  char_shape_test_223(nullptr, blob->first_outline, static_cast<int16_t>(left), static_cast<int16_t>(bottom),
                      static_cast<int16_t>(right - left + 1), static_cast<int16_t>(top - bottom + 1), 0, &f);
  ++work->samples;
  for (int i = 0; i < kProfileEntries; ++i) {
    work->edge[i] += f.edge_distance[i];
    work->crossings[i] += f.crossing_count[i];
  }
  for (int g = 0; g < kProfileGroups; ++g) {
    work->distance_mean[g] += f.distance_mean[g];
    work->count_mean[g] += f.count_mean[g];
    work->distance_unit[g] += f.distance_unit[g];
    work->count_unit[g] += f.count_unit[g];
  }
  work->width += f.width;
  work->height += f.height;
  work->aspect += f.aspect;
  // Side counters and boxes are comparable only between samples with equally many outlines, so
  // they are summed per count. The map creates a zeroed entry the first time a count appears.
  ProfileWork::ByCount& c = work->by_count[f.outline_count];
  ++c.samples;
  c.sides[0] += f.outlines_upper;
  c.sides[1] += f.outlines_lower;
  c.sides[2] += f.outlines_left;
  c.sides[3] += f.outlines_right;
  int stored = std::min(f.outline_count, kProfileOutlineMax);
  // The size depends only on the outline count, so this fills in zeros on the entry's first sample
  // and leaves the sums alone afterwards.
  c.boxes.resize(static_cast<size_t>(stored) * 4, 0.0);
  for (int k = 0; k < stored; ++k)
    for (int j = 0; j < 4; ++j) c.boxes[static_cast<size_t>(k) * 4 + j] += f.outline_boxes[k][j];
}

bool FinishProfile(const ProfileWork& work, BLOB_PROFILE_FEATURES* out) {
  memset(out, 0, sizeof *out);
  int n = work.samples;
  if (n <= 0) return false;
  for (int i = 0; i < kProfileEntries; ++i) {
    out->edge_distance[i] = Rounded(work.edge[i], n);
    out->crossing_count[i] = Rounded(work.crossings[i], n);
  }
  for (int g = 0; g < kProfileGroups; ++g) {
    out->distance_mean[g] = static_cast<float>(work.distance_mean[g] / n);
    out->count_mean[g] = static_cast<float>(work.count_mean[g] / n);
  }
  UnitMean(work.distance_unit, out->distance_unit);
  UnitMean(work.count_unit, out->count_unit);
  // Per-side units as the class-table reader computes them after loading.
  profile_unit_groups(out->distance_mean, out->distance_side_unit);
  profile_unit_groups(out->count_mean, out->count_side_unit);
  out->width = Rounded(work.width, n);
  out->height = Rounded(work.height, n);
  out->aspect = static_cast<float>(work.aspect / n);
  int modal = 0, best = -1;
  // The map runs in ascending order and the comparison is strict, so with counts 1 and 2 at five
  // samples each, 1 is kept. Having samples at all guarantees an entry for the lookup below.
  for (const auto& entry : work.by_count)
    if (entry.second.samples > best) {
      best = entry.second.samples;
      modal = entry.first;
    }
  const ProfileWork::ByCount& c = work.by_count.at(modal);
  out->outline_count = modal;
  // Each sample's outlines are upper or lower, left or right; rounding the
  // two means apart would make 1 + 1 of a half-and-half split (a dot whose
  // centre falls on the box's middle row in half of the sizes).
  out->outlines_upper = std::min(Rounded(c.sides[0], c.samples), modal);
  // Taking the remainder keeps the two sides adding up to the count: with 2 outlines and an upper
  // mean of 1.5, upper becomes 2 and lower 0.
  out->outlines_lower = modal - out->outlines_upper;
  out->outlines_left = std::min(Rounded(c.sides[2], c.samples), modal);
  out->outlines_right = modal - out->outlines_left;
  // The same limit as in AddProfileSample, so the index stays inside the summed boxes.
  int stored = std::min(modal, kProfileOutlineMax);
  for (int k = 0; k < stored; ++k)
    for (int j = 0; j < 4; ++j) out->outline_boxes[k][j] = Rounded(c.boxes[static_cast<size_t>(k) * 4 + j], c.samples);
  return true;
}

}  // namespace trainer

namespace trainer {

namespace {

constexpr char kSignature[] = "VORK_OCR_BIN2;";
constexpr int32_t kClassRecordsKind = 1;
constexpr int32_t kEndKind = -1;

// Numbers of a class table, little-endian words or one per line.
struct TableWriter {
  FILE* f;
  bool binary;
  // Once false it stays false and the later writes are skipped, so callers can test it once at the
  // end.
  bool ok = true;
  void word(uint32_t bits) {
    // Shifting fixes the byte order whatever the host uses: 258 is written as 2, 1, 0, 0.
    uint8_t b[4] = {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
    ok = ok && fwrite(b, 1, 4, f) == 4;
  }
  void integer(int32_t v, const char* name = nullptr) {
    if (binary) word(static_cast<uint32_t>(v));
    else if (name) ok = ok && fprintf(f, "%s=%d\n", name, v) > 0;
    else ok = ok && fprintf(f, "%d\n", v) > 0;
  }
  void real(float v) {
    if (binary) {
      uint32_t bits;
      memcpy(&bits, &v, sizeof bits);
      word(bits);
    } else {
      // Nine significant digits are enough to read the same float back.
      ok = ok && fprintf(f, "%.9g\n", static_cast<double>(v)) > 0;
    }
  }
  void reals(const float* v, int n) {
    for (int i = 0; i < n; ++i) real(v[i]);
  }
  void integers(const int32_t* v, int n) {
    for (int i = 0; i < n; ++i) integer(v[i]);
  }
};

// The order the class-table reader takes a record in: box values, the
// outline entries, the vectors, then the two tables.
void PutRecord(TableWriter& w, int32_t id, const BLOB_PROFILE_FEATURES& r) {
  w.integer(id, "id");
  // This limited number is what gets written as the outline count, so it always matches the box
  // entries that follow.
  int entries = std::min(r.outline_count, kProfileOutlineMax);  // the record has room for 64
  w.integer(r.width);
  w.integer(r.height);
  w.real(r.aspect);
  w.integer(r.outlines_lower);
  w.integer(r.outlines_left);
  w.integer(r.outlines_right);
  w.integer(r.outlines_upper);
  w.integer(entries);
  for (int k = 0; k < entries; ++k) {
    // Box values go out in the order 3, 1, 2, 0, not in their array order; changing it would swap
    // edges for the reader.
    w.integer(r.outline_boxes[k][3]);
    w.integer(r.outline_boxes[k][1]);
    w.integer(r.outline_boxes[k][2]);
    w.integer(r.outline_boxes[k][0]);
  }
  w.reals(r.distance_mean, kProfileGroups);
  w.reals(r.distance_unit, kProfileGroups);
  w.reals(r.count_mean, kProfileGroups);
  w.reals(r.count_unit, kProfileGroups);
  w.integers(r.edge_distance, kProfileEntries);
  w.integers(r.crossing_count, kProfileEntries);
}

// Writes to a temporary file and renames it only after every write and the close have succeeded,
// so a failed write does not leave a partial table under the final name.
bool WriteTables(const TrainingResult& result, const std::string& path, bool binary, std::string* error) {
  std::string tmp = path + ".tmp";
  FILE* f = fopen(tmp.c_str(), binary ? "wb" : "w");
  if (!f) {
    *error = "cannot write " + path;
    return false;
  }
  TableWriter w{f, binary};
  int32_t count = 0;
  // The count precedes the records, so it needs its own pass, with the same test as the writing
  // loop. A class's index serves as its id.
  for (size_t c = 0; c < result.profiles.size(); ++c)
    if (result.profile_samples[c] > 0) ++count;
  if (binary) {
    // The 14 characters leave out the string's terminating zero.
    w.ok = fwrite(kSignature, 1, 14, f) == 14;
    w.integer(1);  // version
    w.integer(kClassRecordsKind);
  } else {
    w.ok = fprintf(f, "===============================\ndata type: %d\n", kClassRecordsKind) > 0;
  }
  w.integer(count, "count");
  for (size_t c = 0; c < result.profiles.size(); ++c)
    if (result.profile_samples[c] > 0) PutRecord(w, static_cast<int32_t>(c), result.profiles[c]);
  if (binary) w.integer(kEndKind);
  // Buffered data may reach the disk only here, so a failed close counts as a failed write.
  bool closed = fclose(f) == 0;
  bool ok = w.ok && closed;
  if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
    remove(tmp.c_str());
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace

bool WriteClassTables(const TrainingResult& result, const std::string& binary_path, const std::string& text_path,
                      std::string* error) {
  // The text table is attempted only after the binary one succeeds; if the text one then fails,
  // the new binary table stays in place.
  return WriteTables(result, binary_path, true, error) && WriteTables(result, text_path, false, error);
}

}  // namespace trainer
