/*
 * Parses prototypes and parameter descriptions out of a bounded stretch of a file and builds deep
 * copies of them. COMPONENT_READER hands out bytes through a buffer with one byte of push-back,
 * and the text scanners rest on that pair. The field readers choose between text and binary form,
 * so the record readers above them follow one sequence for both. A format error is recorded in the
 * instance and can leave the output null although the status says success, so callers must test
 * both.
 */
#include "classify/prototype_file.h"

#include <ctype.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "Engine/sdk_instance.h"

namespace {

constexpr int kShortRead = -7;
constexpr int kWordField = 80;
constexpr double kTwoPi = 6.28318530718;

void record(sdk_instance* instance, int code) { sdk_set_instance_error(instance, code, L""); }

}  // namespace

COMPONENT_READER::COMPONENT_READER(SDK_FILE* file, int64_t end, bool binary) : file_(file), binary_(binary) {
  int64_t here = file ? file->tell() : -1;
  // The manager's component end is inclusive: one byte before the next component.
  if (end >= 0) ++end;
  else if (file) end = file->size();
  // With the position at 100 and an inclusive end of 199, end is now 200 and 100 bytes are left.
  // An end before the position leaves 0. If end is still negative the length stays open, and
  // reading stops when the file gives no more bytes.
  left_ = here >= 0 && end >= here ? end - here : (end < 0 ? INT64_MAX : 0);
}

// Serves the pushed-back byte first, then the buffer, and refills only when the buffer is used up.
// A refill asks for at most left_ bytes, which keeps the reader out of the next component.
int COMPONENT_READER::get() {
  if (pushed_ >= 0) {
    int c = pushed_;
    pushed_ = -1;
    return c;
  }
  if (at_ == size_) {
    if (left_ <= 0 || !file_) return -1;
    int64_t want = left_ < static_cast<int64_t>(sizeof(buffer_)) ? left_ : static_cast<int64_t>(sizeof(buffer_));
    int64_t got = file_->read(buffer_, want);
    if (got <= 0) {
      // A failed or empty read ends the component for good: later calls return -1 without reading
      // the file again.
      left_ = 0;
      return -1;
    }
    left_ -= got;
    size_ = static_cast<int>(got);
    at_ = 0;
  }
  return buffer_[at_++];
}

// There is a single slot, so a second unget before the next get replaces the first byte. The -1 of
// the end is ignored, which lets the scanners hand back whatever get returned last.
void COMPONENT_READER::unget(int c) {
  if (c >= 0) pushed_ = c;
}

bool COMPONENT_READER::at_end() {
  int c = get();
  unget(c);
  return c < 0;
}

void COMPONENT_READER::skip_blanks() {
  int c;
  while ((c = get()) >= 0 && isspace(c)) {
  }
  unget(c);
}

// Characters beyond capacity - 1 are consumed but dropped, so an overlong word is cut short and
// the next read still starts after it. The capacity must be at least 1 for the terminator.
bool COMPONENT_READER::word(char* out, int capacity) {
  skip_blanks();
  int n = 0, c;
  while ((c = get()) >= 0 && !isspace(c)) {
    if (n + 1 < capacity) out[n++] = static_cast<char>(c);
  }
  unget(c);
  out[n] = 0;
  return n > 0;
}

// Stops at the first character that is not a digit and pushes it back: "12ab" gives 12 and leaves
// "ab" for the next read. A lone sign fails, but it has been consumed by then.
bool COMPONENT_READER::integer(int* out) {
  char text[64];
  skip_blanks();
  int n = 0, c = get();
  if (c == '-' || c == '+') {
    text[n++] = static_cast<char>(c);
    c = get();
  }
  while (c >= 0 && isdigit(c) && n < 62) {
    text[n++] = static_cast<char>(c);
    c = get();
  }
  unget(c);
  text[n] = 0;
  if (n == 0 || !isdigit(static_cast<unsigned char>(text[n - 1]))) return false;
  long value = strtol(text, nullptr, 10);
  if (value > INT32_MAX || value < INT32_MIN) return false;
  *out = static_cast<int>(value);
  return true;
}

bool COMPONENT_READER::number(float* out) {
  char text[128];
  skip_blanks();
  // Collects the run of characters that can occur in a float, including the letters of inf and
  // nan, and leaves the judgement to strtof. The 126 limit keeps room for the terminator.
  int n = 0, c;
  while ((c = get()) >= 0 && (isdigit(c) || strchr("+-.eEinfaINFA", c)) && n < 126) text[n++] = static_cast<char>(c);
  unget(c);
  text[n] = 0;
  if (n == 0) return false;
  char* end = nullptr;
  float value = strtof(text, &end);
  if (end == text) return false;
  *out = value;
  return true;
}

bool COMPONENT_READER::bytes(void* out, int64_t n) {
  uint8_t* p = static_cast<uint8_t*>(out);
  for (int64_t i = 0; i < n; ++i) {
    int c = get();
    if (c < 0) return false;
    p[i] = static_cast<uint8_t>(c);
  }
  return true;
}

// A return of 0 means either a stored 0 or a failure, and only the recorded error tells them
// apart. The upper bound is the largest value of uint16_t, the type in which the other readers
// take their count.
int read_sample_size(sdk_instance* instance, COMPONENT_READER* in) {
  int value = 0;
  if (!in->integer(&value) || value < 0 || value > 65535) {
    record(instance, kProtoErrorSampleSize);
    return 0;
  }
  return value;
}

// A binary word fills a fixed field of kWordField bytes, whatever its length. False with the
// status untouched means an empty word, which callers report as a format error; a short read sets
// the status instead.
static bool read_word_field(COMPONENT_READER* in, char* out, int* status) {
  if (!in->binary()) return in->word(out, kWordField);
  if (!in->bytes(out, kWordField)) {
    *status = kShortRead;
    return false;
  }
  out[kWordField - 1] = 0;
  return out[0] != 0;
}

static bool read_float_field(COMPONENT_READER* in, float* out, int* status) {
  if (!in->binary()) return in->number(out);
  // The four bytes are taken as they lie in the file, with no change of byte order.
  if (!in->bytes(out, 4)) {
    *status = kShortRead;
    return false;
  }
  return true;
}

int read_param_descs(sdk_instance* instance, COMPONENT_READER* in, uint16_t count, PARAM_DESC** out) {
  *out = nullptr;
  // A count of 0 still allocates one element, so a null pointer can only mean that memory ran out.
  PARAM_DESC* descs = static_cast<PARAM_DESC*>(calloc(count > 0 ? count : 1, sizeof(PARAM_DESC)));
  if (!descs) return ENGINE_NO_MEMORY;
  for (int i = 0; i < count; ++i) {
    char first[kWordField], second[kWordField];
    float min = 0, max = 0;
    int status = ENGINE_OK, code = 0;
    if (!read_word_field(in, first, &status)) code = kProtoErrorFirstWord;
    else if (!read_word_field(in, second, &status)) code = kProtoErrorSecondWord;
    else if (!read_float_field(in, &min, &status) || !read_float_field(in, &max, &status)) code = kProtoErrorRange;
    // A failing status wins over the format code: a short read is returned without recording
    // anything, while a malformed field is recorded and returns success with *out null.
    if (status != ENGINE_OK || code != 0) {
      free(descs);
      if (status != ENGINE_OK) return status;
      record(instance, code);
      return ENGINE_OK;
    }
    // Only the first letters count. The two tests lean opposite ways: an unknown first word means
    // not circular, while an unknown second word means non-essential.
    descs[i].circular = first[0] == 'c';
    descs[i].non_essential = second[0] != 'e';
    set_param_range(&descs[i], min, max);
  }
  *out = descs;
  return ENGINE_OK;
}

// A float vector of `count` values; 1 with *out or null (format error
// recorded unless at the very end), or the failing status.
static int read_vector(sdk_instance* instance, COMPONENT_READER* in, uint16_t count, float** out) {
  *out = nullptr;
  float* values = static_cast<float*>(calloc(count > 0 ? count : 1, sizeof(float)));
  if (!values) return ENGINE_NO_MEMORY;
  if (in->binary()) {
    int32_t stored = 0;
    if (!in->bytes(&stored, 4)) {
      free(values);
      return kShortRead;
    }
    if (stored < 1) {
      free(values);
      return ENGINE_NO;
    }
    // The stored length is checked before reading so that it can't overrun the array. A shorter
    // vector is accepted: with count 4 and stored 3, the last value stays 0 from calloc.
    if (stored > count || !in->bytes(values, 4 * static_cast<int64_t>(stored))) {
      free(values);
      return kShortRead;
    }
    *out = values;
    return ENGINE_OK;
  }
  for (int i = 0; i < count; ++i) {
    if (!in->number(&values[i])) {
      // A missing first value at the very end of the input is not recorded here. The failed number
      // call has already skipped the blanks, so trailing white space doesn't hide the end.
      bool at_end = i == 0 && in->at_end();
      free(values);
      if (!at_end) record(instance, kProtoErrorValue);
      return ENGINE_OK;
    }
  }
  *out = values;
  return ENGINE_OK;
}

// Reads the fields in file order: significance, style, sample count, mean, then whatever variance
// data the style calls for. The magnitudes and weights are not in the file but computed from the
// variances.
int read_prototype(sdk_instance* instance, COMPONENT_READER* in, uint16_t count, PROTOTYPE** out) {
  *out = nullptr;
  char word[kWordField];
  int status = ENGINE_OK;
  if (!read_word_field(in, word, &status)) {
    // In text form the end of the component also arrives here as an empty word, so it is recorded
    // as well and *out stays null.
    if (status == ENGINE_OK) record(instance, kProtoErrorSignificance);
    return status;
  }
  PROTOTYPE* proto = static_cast<PROTOTYPE*>(calloc(1, sizeof(PROTOTYPE)));
  if (!proto) return ENGINE_NO_MEMORY;
  if (word[0] == 's') proto->flags |= 1;
  // An empty or unknown style word is recorded but doesn't stop the reading; the prototype is then
  // read as elliptical.
  int style = elliptical;
  if (!read_word_field(in, word, &status)) {
    if (status != ENGINE_OK) {
      free_prototype(proto);
      return status;
    }
    record(instance, kProtoErrorStyle);
  } else {
    switch (word[0]) {
      case 's': style = spherical; break;
      case 'e': style = elliptical; break;
      case 'm': style = mixed; break;
      case 'a': style = automatic; break;
      default: record(instance, kProtoErrorStyle);
    }
  }
  proto->set_style(style);
  int32_t samples = 0;
  bool have_samples = in->binary() ? in->bytes(&samples, 4) : in->integer(&samples);
  if (in->binary() && !have_samples) {
    free_prototype(proto);
    return kShortRead;
  }
  if (!have_samples || samples < 0) {
    record(instance, kProtoErrorSamples);
    free_prototype(proto);
    return ENGINE_OK;
  }
  // The sample count takes the upper 28 bits, above the four low bits that hold the significance
  // flag: 10 samples add 0xA0.
  proto->flags |= static_cast<uint32_t>(samples & 0x0FFFFFFF) << 4;
  status = read_vector(instance, in, count, &proto->mean);
  if (status != ENGINE_OK || !proto->mean) {
    if (status == ENGINE_OK) record(instance, kProtoErrorMean);
    free_prototype(proto);
    return status;
  }
  // Shared exit once the mean is in place. Code 0 records nothing, and the partly built prototype
  // may still have null arrays when it is freed.
  auto fail = [&](int code, int result) {
    if (code) record(instance, code);
    free_prototype(proto);
    return result;
  };
  switch (style) {
    case spherical: {
      float* variance = nullptr;
      status = read_vector(instance, in, 1, &variance);
      if (status != ENGINE_OK || !variance) return fail(status == ENGINE_OK ? kProtoErrorVariance : 0, status);
      float v = variance[0];
      free(variance);
      proto->variance.spherical = v;
      // The peak of a one-dimensional Gaussian, raised below to the power of the dimension count.
      // A variance of 0.25 gives about 0.798 and a weight of 4; with two dimensions the total is
      // about 0.637.
      proto->spherical_magnitude = static_cast<float>(1.0 / sqrt(kTwoPi * v));
      proto->total_magnitude = powf(proto->spherical_magnitude, count);
      proto->log_magnitude = logf(proto->total_magnitude);
      proto->spherical_weight = 1.0f / v;
      break;
    }
    case elliptical:
    case mixed: {
      if (style == mixed) {
        proto->distributions = static_cast<int*>(calloc(count > 0 ? count : 1, sizeof(int)));
        if (!proto->distributions) return fail(0, ENGINE_NO_MEMORY);
        for (int i = 0; i < count; ++i) {
          if (!read_word_field(in, word, &status)) return fail(status == ENGINE_OK ? kProtoErrorDistribution : 0, status);
          if (word[0] == 'n') proto->distributions[i] = normal;
          else if (word[0] == 'u') proto->distributions[i] = uniform;
          else if (word[0] == 'r') proto->distributions[i] = D_random;
          else return fail(kProtoErrorDistribution, ENGINE_OK);
        }
      }
      status = read_vector(instance, in, count, &proto->variance.elliptical);
      if (status != ENGINE_OK || !proto->variance.elliptical)
        return fail(status == ENGINE_OK ? kProtoErrorVariance : 0, status);
      proto->magnitude = static_cast<float*>(calloc(count > 0 ? count : 1, sizeof(float)));
      proto->weight = static_cast<float*>(calloc(count > 0 ? count : 1, sizeof(float)));
      if (!proto->magnitude || !proto->weight) return fail(0, ENGINE_NO_MEMORY);
      double total = 1.0;
      for (int i = 0; i < count; ++i) {
        float v = proto->variance.elliptical[i];
        // The style test must come first, because an elliptical prototype has no distributions
        // array.
        if (style == mixed && proto->distributions[i] != normal) {
          // The density of a uniform spread of half-width v: 0.25 gives 2. The weight of such a
          // dimension keeps the 0 from calloc.
          proto->magnitude[i] = 1.0f / (2.0f * v);
        } else {
          proto->magnitude[i] = static_cast<float>(1.0 / sqrt(kTwoPi * v));
          proto->weight[i] = 1.0f / v;
        }
        total *= proto->magnitude[i];
      }
      proto->total_magnitude = static_cast<float>(total);
      proto->log_magnitude = logf(proto->total_magnitude);
      break;
    }
    default:
      // An automatic prototype has no variance data in the file, so its magnitudes and weight stay
      // zero.
      break;
  }
  *out = proto;
  return ENGINE_OK;
}

int copy_param_descs(const PARAM_DESC* source, uint16_t count, PARAM_DESC** out) {
  PARAM_DESC* copy = static_cast<PARAM_DESC*>(malloc(sizeof(PARAM_DESC) * (count > 0 ? count : 1)));
  if (!copy) return ENGINE_NO_MEMORY;
  // PARAM_DESC holds no pointers, so copying the bytes makes a full copy.
  if (count > 0) memcpy(copy, source, sizeof(PARAM_DESC) * count);
  *out = copy;
  return ENGINE_OK;
}

static float* copy_floats(const float* source, uint16_t count) {
  float* copy = static_cast<float*>(malloc(sizeof(float) * (count > 0 ? count : 1)));
  if (copy && count > 0) memcpy(copy, source, sizeof(float) * count);
  return copy;
}

// Copies the derived magnitudes and weights instead of computing them again. A null source gives a
// null copy and success, while a source without its mean or its elliptical variances is recorded
// as a format error.
int copy_prototype(sdk_instance* instance, const PROTOTYPE* source, uint16_t count, PROTOTYPE** out) {
  *out = nullptr;
  if (!source) return ENGINE_OK;
  PROTOTYPE* copy = static_cast<PROTOTYPE*>(calloc(1, sizeof(PROTOTYPE)));
  if (!copy) return ENGINE_NO_MEMORY;
  copy->flags = source->flags;
  if (!source->mean) {
    record(instance, kProtoErrorMean);
    free(copy);
    return ENGINE_OK;
  }
  if (!(copy->mean = copy_floats(source->mean, count))) {
    free_prototype(copy);
    return ENGINE_NO_MEMORY;
  }
  copy->total_magnitude = source->total_magnitude;
  copy->log_magnitude = source->log_magnitude;
  switch (source->style()) {
    case spherical:
      copy->variance.spherical = source->variance.spherical;
      copy->spherical_magnitude = source->spherical_magnitude;
      copy->spherical_weight = source->spherical_weight;
      break;
    case elliptical:
    case mixed:
      if (!source->variance.elliptical) {
        record(instance, kProtoErrorVariance);
        free_prototype(copy);
        return ENGINE_OK;
      }
      copy->variance.elliptical = copy_floats(source->variance.elliptical, count);
      copy->magnitude = source->magnitude ? copy_floats(source->magnitude, count) : nullptr;
      copy->weight = source->weight ? copy_floats(source->weight, count) : nullptr;
      // A null magnitude or weight is a failure only where the source has that array; otherwise
      // the copy mirrors the gap.
      if (!copy->variance.elliptical || (source->magnitude && !copy->magnitude) || (source->weight && !copy->weight)) {
        free_prototype(copy);
        return ENGINE_NO_MEMORY;
      }
      if (source->style() == mixed && source->distributions) {
        copy->distributions = static_cast<int*>(malloc(sizeof(int) * (count > 0 ? count : 1)));
        if (!copy->distributions) {
          free_prototype(copy);
          return ENGINE_NO_MEMORY;
        }
        memcpy(copy->distributions, source->distributions, sizeof(int) * count);
      }
      break;
    default:
      break;
  }
  *out = copy;
  return ENGINE_OK;
}
