/*
 * Turns training glyphs into classifier data and writes it out. Train first runs over the glyphs,
 * gathering for each class its prototypes, configurations, feature counts and normalisation
 * samples in a ClassWork, and only then quantises each class into the integer templates, because
 * prototype ids and configuration bits are final only after the last glyph. Prototypes are never
 * averaged: the first run of a shape stays as it was and later runs near it reuse its id, so the
 * order of the glyphs affects the result. WriteComponents then writes a filled TrainingResult
 * under two prefixes, leaving out of the cutoff and normalisation files the classes whose cutoff
 * is still -1.
 */
#include "trainer_core.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <map>

#include "Engine/sdk_instance.h"
#include "classify/classify_context.h"
#include "classify/feature_extract.h"
#include "classify/feature_records.h"
#include "classify/intfx.h"
#include "classify/intproto.h"
#include "classify/protos.h"
#include "inttemp_writer.h"
#include "profile_templates.h"

namespace trainer {

namespace {

// Font ids of the classifier's votes live in a signed byte.
constexpr int kMaxFontInfoEntries = 127;

// Property bits of the font information table.
constexpr uint32_t kItalicBit = 1;
constexpr uint32_t kBoldBit = 2;

// Pieces of different samples closer than this are one prototype.
constexpr float kSharePosition = 0.16f, kShareDirection = 0.1f, kShareLength = 0.25f;

// The share of samples whose feature count the class's expected count is.
constexpr double kCutoffPercentile = 0.10;

// Smallest variance of a normalisation dimension: a class of identical
// samples must not reject every other blob.
constexpr float kMinNormVariance = 0.00003f;

// Directions are fractions of a full turn, so the gap is taken the shorter way round: 0.95 and
// 0.05 differ by 0.9 directly but by 0.1 across zero. This holds for inputs within one turn, where
// the result is at most 0.5.
float CircularGap(float a, float b) {
  float d = fabsf(a - b);
  return d > 0.5f ? 1.0f - d : d;
}

// Every one of the four limits must hold, and strictly. Nearness does not carry over: of three
// runs that differ only in x, at 0, 0.15 and 0.30, the second is near both others, but the third
// is not near the first.
bool Near(const FLOAT_PROTO& a, const FLOAT_PROTO& b) {
  return fabsf(a.x - b.x) < kSharePosition && fabsf(a.y - b.y) < kSharePosition &&
         CircularGap(a.direction, b.direction) < kShareDirection && fabsf(a.length - b.length) < kShareLength;
}

// A squared, weighted distance that serves only for ranking, so no root is taken. A direction gap
// of 0.1 costs 0.04, as much as a position gap of 0.2 or a length gap of 0.4.
float Distance(const FLOAT_PROTO& a, const FLOAT_PROTO& b) {
  float dx = a.x - b.x, dy = a.y - b.y, dd = CircularGap(a.direction, b.direction), dl = a.length - b.length;
  return dx * dx + dy * dy + 4.0f * dd * dd + 0.25f * dl * dl;
}

// Runs of pico pieces as adaptive learning joins them: a run starts at a
// piece of length one piece and takes the next while its direction stays
// within the angle limit and it lies within the run's length of the start.
// The pieces are character-normalised (centred on the outline's centre, as
// the classifier's normalised integer features are), so no baseline shift.
std::vector<FLOAT_PROTO> PieceRuns(const FLOAT_FEATURE_SET* picos, double piece, double max_angle) {
  std::vector<FLOAT_PROTO> runs;
  // The step is at the end of the body: the next run starts right after the last piece taken, so
  // each piece belongs to exactly one run.
  for (int i = 0; i < picos->count;) {
    const float* first = picos->features[i]->params;  // y, direction, x
    float x0 = first[2], y0 = first[0], d0 = first[1];
    float length = static_cast<float>(piece);
    int last = i;
    for (int j = i + 1; j < picos->count; ++j) {
      const float* f = picos->features[j]->params;
      // Direction and position are compared with the first piece, not the previous one, so a slow
      // curve cannot drift on in one run. The reach grows with the run: for a piece length L the
      // second piece may lie up to L from the start on either axis, the third up to 2L.
      if (CircularGap(f[1], d0) > max_angle || fabsf(f[2] - x0) > length || fabsf(f[0] - y0) > length) break;
      length += static_cast<float>(piece);
      last = j;
    }
    const float* end = picos->features[last]->params;
    FLOAT_PROTO proto;
    // Midpoint between the first and the last piece. In a run of one piece both are the same, and
    // the piece's own position comes out.
    proto.x = (x0 + end[2]) / 2;
    proto.y = (y0 + end[0]) / 2;
    // The length counts pieces and does not measure the distance between the ends: three pieces of
    // length L give 3L.
    proto.length = length;
    proto.direction = d0;
    // The call gets nothing but the prototype, so it comes after position, length and direction
    // are set.
    fill_line_equation(&proto);
    runs.push_back(proto);
    i = last + 1;
  }
  return runs;
}

// What the samples of one class add up to. An index into protos is the prototype id, so entries
// are only appended, never moved or removed. config_faces and config_bits run in parallel: entry c
// of both describes configuration c.
struct ClassWork {
  std::vector<FLOAT_PROTO> protos;
  std::vector<int> config_faces;                      // face of each configuration
  std::vector<std::vector<uint32_t>> config_bits;     // MAX_NUM_PROTOS bits each
  std::map<int, int> shared_config;                   // faces past the limit -> the configuration they joined
  std::vector<int> feature_counts;
  std::vector<std::vector<float>> norm_samples;
};

// Returns the id for a run, adding a prototype when none is near. The first near prototype wins,
// not the nearest, and it is left unchanged by the run that joins it.
int ProtoOf(ClassWork* work, const FLOAT_PROTO& run) {
  for (size_t p = 0; p < work->protos.size(); ++p)
    if (Near(work->protos[p], run)) return static_cast<int>(p);
  // The limit also keeps each id inside the MAX_NUM_PROTOS bits that a configuration has.
  if (work->protos.size() < static_cast<size_t>(MAX_NUM_PROTOS)) {
    work->protos.push_back(run);
    return static_cast<int>(work->protos.size()) - 1;
  }
  // A full class: the closest prototype stands in.
  int id = -1;
  float best = 0;
  for (size_t p = 0; p < work->protos.size(); ++p) {
    float d = Distance(work->protos[p], run);
    // The id test admits the first candidate whatever its distance; after that the strict
    // comparison keeps the lowest id on a tie.
    if (id < 0 || d < best) {
      best = d;
      id = static_cast<int>(p);
    }
  }
  return id;
}

bool SameStyle(const Face& a, const Face& b) { return a.italic == b.italic && a.bold == b.bold; }

// A face past the configuration limit joins the configuration of its own
// style (italic, bold: the font information the classifier reports) whose
// prototypes its sample shares most; any style when none has its own.
size_t SharedConfig(const ClassWork& work, const std::vector<Face>& faces, int face, const std::vector<int>& ids) {
  size_t best = 0;
  int best_shared = -1;
  // The second pass, open to any style, runs only when the first found no candidate. A candidate
  // of the same style that shares nothing still scores 0, which is above the starting -1, and so
  // rules out the second pass.
  for (int pass = 0; pass < 2 && best_shared < 0; ++pass) {
    for (size_t c = 0; c < work.config_faces.size(); ++c) {
      const int other = work.config_faces[c];
      // A face number beyond the table has no known style, so it cannot match in the first pass
      // and is considered only in the second.
      if (pass == 0 && (face >= static_cast<int>(faces.size()) || other >= static_cast<int>(faces.size()) ||
                        !SameStyle(faces[static_cast<size_t>(face)], faces[static_cast<size_t>(other)])))
        continue;
      int shared = 0;
      // Bit id % 32 of word id / 32: id 70 is bit 6 of word 2. The ids come one per run, so a
      // prototype met by two runs of the sample counts twice.
      for (int id : ids) shared += (work.config_bits[c][static_cast<size_t>(id / 32)] >> (id % 32)) & 1u;
      if (shared > best_shared) {
        best_shared = shared;
        best = c;
      }
    }
  }
  return best;
}

void AddSample(ClassWork* work, const std::vector<Face>& faces, int face, const std::vector<FLOAT_PROTO>& runs) {
  std::vector<int> ids;
  ids.reserve(runs.size());
  // Ids come first because the choice of a shared configuration below compares them with the bits
  // already set.
  for (const FLOAT_PROTO& run : runs) ids.push_back(ProtoOf(work, run));
  size_t config = 0;
  while (config < work->config_faces.size() && work->config_faces[config] != face) ++config;
  if (config == work->config_faces.size()) {
    // A face that once joined another's configuration stays with it, even if a later sample shares
    // more prototypes with a different one.
    auto joined = work->shared_config.find(face);
    if (joined != work->shared_config.end()) {
      config = static_cast<size_t>(joined->second);
    } else if (work->config_faces.size() == static_cast<size_t>(MAX_NUM_CONFIGS)) {
      config = SharedConfig(*work, faces, face, ids);
      work->shared_config[face] = static_cast<int>(config);
    } else {
      // Both vectors must grow together, or the configuration index would no longer fit one of
      // them.
      work->config_faces.push_back(face);
      work->config_bits.emplace_back(MAX_NUM_PROTOS / 32, 0u);
    }
  }
  // Bits are only ever added, so a configuration ends up as the union of the prototypes of all
  // samples that went into it.
  for (int id : ids) work->config_bits[config][static_cast<size_t>(id / 32)] |= 1u << (id % 32);
}

// Quantises one class and adds it to the templates; 1 is success and anything else failure. The
// new class belongs to this function until AppendIntegerClass succeeds, so each earlier exit frees
// it. A class without samples is added as well, with no prototypes and no configurations.
int BuildClass(const ClassWork& work, int class_id, int font_set, INTEGER_TEMPLATES* templates) {
  INTEGER_CLASS* cls = nullptr;
  int status = NewIntegerClass(0, 0, &cls);
  if (status != 1) return status;
  cls->font_set_id = font_set;
  for (size_t p = 0; p < work.protos.size(); ++p) {
    int id = -1;
    status = AppendIntegerProto(cls, &id);
    // The configuration bits are numbered by position in work.protos, so the class must hand out
    // the same ids in the same order. A different id comes with status 1 and is therefore turned
    // into 0 for the caller.
    if (status != 1 || id != static_cast<int>(p)) {
      FreeIntegerClass(cls);
      return status != 1 ? status : 0;
    }
    QuantiseProto(&work.protos[p], id, cls);
    MarkProtoInProtoPruner(&work.protos[p], id, cls);
  }
  for (size_t c = 0; c < work.config_bits.size(); ++c) {
    int config = AppendIntegerConfig(cls);
    if (config < 0) {
      FreeIntegerClass(cls);
      return 0;
    }
    SetConfigOfProtos(work.config_bits[c].data(), config, cls);
  }
  status = AppendIntegerClass(templates, class_id, cls);
  if (status != 1) {
    FreeIntegerClass(cls);
    return status;
  }
  // The class pruner is reached through the templates and the class id, not through the class, so
  // this waits until the class has been added.
  for (const FLOAT_PROTO& proto : work.protos) MarkProtoInClassPruner(&proto, class_id, templates);
  return 1;
}

}  // namespace

// Train stores the templates in the result as soon as they exist, so they are released here after
// a failed run too.
TrainingResult::~TrainingResult() {
  if (templates) FreeIntegerTemplates(templates);
}

// The first line holds the count and each following line one class, so the position in texts is
// the class id. On failure texts may already hold some entries.
bool ReadCharsetTexts(const std::string& path, std::vector<std::string>* texts) {
  FILE* f = fopen(path.c_str(), "r");
  if (!f) return false;
  char line[1024];
  int count = 0;
  bool ok = fgets(line, sizeof(line), f) && sscanf(line, "%d", &count) == 1 && count > 0 && count <= MAX_NUM_CLASSES;
  for (int i = 0; ok && i < count; ++i) {
    char text[64];
    // Only the first word of the line is kept, up to 63 characters: a line "a 3 0" gives "a". A
    // line with nothing but white space fails the read.
    ok = fgets(line, sizeof(line), f) && sscanf(line, "%63s", text) == 1;
    if (ok) texts->push_back(text);
  }
  fclose(f);
  return ok;
}

// Fills the result from the glyphs. On false, error holds the message and the result may be partly
// filled, so it is fit only for destruction.
bool Train(const std::vector<std::string>& texts, const std::vector<Face>& faces, const std::vector<Glyph>& glyphs,
           TrainingResult* result, std::string* error) {
  int class_count = static_cast<int>(texts.size());
  CLASSIFY_SETTINGS settings;
  ENGINE_RANDOM random;
  CLASSIFY_CONTEXT context;
  init_classify_context(&context, &settings, &random);
  // The static templates are matched with character-normalised features.
  context.outline_norm_mode = kCharacterNormMode;

  std::vector<ClassWork> work(static_cast<size_t>(class_count));
  std::vector<ProfileWork> profile_work(static_cast<size_t>(class_count));
  // Working buffers reused for every glyph. The extractor fills both, but afterwards only the
  // normalised count from the summary is used.
  std::vector<INTEGER_FEATURE> baseline(kMaxIntFeatures), normalised(kMaxIntFeatures);
  for (const Glyph& g : glyphs) {
    // Id 0 is refused as well as ids past the end; it is the entry the character set keeps for
    // "NULL".
    if (g.class_id <= 0 || g.class_id >= class_count) {
      *error = "a glyph names a class outside the character set";
      return false;
    }
    CHOP_BLOB* blob = GlyphBlob(g);
    if (!blob) {
      *error = "out of memory";
      return false;
    }
    ClassWork& w = work[static_cast<size_t>(g.class_id)];
    FEATURE_SUMMARY summary;
    FLOAT_FEATURE_SET* picos = nullptr;
    FLOAT_FEATURE_SET* norm = nullptr;
    // The chain stops at the first failure, which leaves the later pointers null. A glyph that
    // fails here adds no prototypes, count or normalisation sample, yet still goes into the
    // profile below.
    bool measured = ExtractIntFeat(&context.intfx, blob, baseline.data(), normalised.data(), &summary) &&
                    ExtractPicoPieceFeatures(&context, blob, &picos) == 1 && picos && picos->count > 0 &&
                    ExtractNormalisationFeature(&context, blob, &norm) == 1 && norm && norm->count == 1;
    if (measured) {
      // 0.015 of a full turn is 5.4 degrees.
      AddSample(&w, faces, g.face, PieceRuns(picos, settings.pico_piece_length, 0.015));
      w.feature_counts.push_back(summary.normalised_count);
      const float* p = norm->features[0]->params;
      // The values are copied, since the feature set they come from is freed a few lines down.
      w.norm_samples.emplace_back(p, p + kNormDimensions);
    }
    // Freed on their own tests, not under measured: the pieces may exist although the
    // normalisation feature failed.
    if (picos) FreeFeatureSet(picos);
    if (norm) FreeFeatureSet(norm);
    // Last: it sets the outline boxes, which the measurements above never had.
    AddProfileSample(&profile_work[static_cast<size_t>(g.class_id)], blob);
    FreeGlyphBlob(blob);
  }

  if (NewIntegerTemplates(&result->templates) != 1) {
    *error = "out of memory";
    return false;
  }
  // Only the faces that own a configuration are named, in their order: the
  // engine votes on font ids in a signed byte, so the table stays within
  // 128 entries however many faces share configurations.
  std::vector<int> font_id(faces.size(), -1);
  // Owners are only marked with 0 here; the loop below numbers them without gaps. With three faces
  // of which the first and third own configurations, the ids become 0, -1 and 1.
  for (const ClassWork& w : work)
    for (int face : w.config_faces)
      if (face >= 0 && face < static_cast<int>(faces.size())) font_id[static_cast<size_t>(face)] = 0;
  int named = 0;
  for (size_t f = 0; f < faces.size(); ++f) {
    if (font_id[f] < 0) continue;
    font_id[f] = named++;
    OcrFontInfo info;
    info.name = strdup(faces[f].name.c_str());
    info.properties = (faces[f].italic ? kItalicBit : 0) | (faces[f].bold ? kBoldBit : 0);
    // After a successful push the name stays with the table; it is freed here only when the copy
    // or the push failed.
    if (!info.name || result->classifier.font_info_table.push(info) != 1) {
      free(info.name);
      *error = "out of memory";
      return false;
    }
  }
  if (named > kMaxFontInfoEntries) {
    *error = "more than " + std::to_string(kMaxFontInfoEntries) + " faces own configurations";
    return false;
  }
  // Classes with the same faces in the same order share one font set. Order is part of the key
  // because entry k of a set names the face of configuration k, so the lists {0, 2} and {2, 0}
  // need separate sets.
  std::map<std::vector<int>, int> font_sets;
  result->profiles.assign(static_cast<size_t>(class_count), BLOB_PROFILE_FEATURES());
  result->profile_samples.assign(static_cast<size_t>(class_count), 0);
  for (size_t c = 0; c < profile_work.size(); ++c)
    if (FinishProfile(profile_work[c], &result->profiles[c])) result->profile_samples[c] = profile_work[c].samples;
  result->cutoffs.assign(static_cast<size_t>(class_count), -1);
  result->norms.assign(static_cast<size_t>(class_count), NormStats());
  for (int c = 0; c < class_count; ++c) {
    ClassWork& w = work[static_cast<size_t>(c)];
    int font_set = -1;
    // A class without configurations keeps font set -1 but is still built below.
    if (!w.config_faces.empty()) {
      auto found = font_sets.find(w.config_faces);
      if (found == font_sets.end()) {
        FontSet set;
        set.size = static_cast<int32_t>(w.config_faces.size());
        set.configs = static_cast<int32_t*>(malloc(sizeof(int32_t) * w.config_faces.size()));
        if (!set.configs || result->classifier.font_set_table.push(set) != 1) {
          free(set.configs);
          *error = "out of memory";
          return false;
        }
        for (size_t k = 0; k < w.config_faces.size(); ++k)
          set.configs[k] = font_id[static_cast<size_t>(w.config_faces[k])];
        // The set just pushed is the last in the table, hence count - 1.
        found = font_sets.emplace(w.config_faces, result->classifier.font_set_table.count - 1).first;
      }
      font_set = found->second;
    }
    if (BuildClass(w, c, font_set, result->templates) != 1) {
      *error = "the templates could not take class " + std::to_string(c);
      return false;
    }
    // Leaves the cutoff at -1, the mark by which WriteComponents skips the class, and keeps the
    // divisions below away from zero samples: feature counts and normalisation samples are always
    // added together.
    if (w.feature_counts.empty()) continue;
    ++result->trained_classes;
    result->prototype_count += static_cast<int>(w.protos.size());
    std::vector<int> counts = w.feature_counts;
    std::sort(counts.begin(), counts.end());
    // The index is cut to a whole number: 25 samples give 0.10 * 24 = 2.4, the third smallest
    // count. With ten samples or fewer it is the smallest.
    result->cutoffs[static_cast<size_t>(c)] = counts[static_cast<size_t>(kCutoffPercentile * (counts.size() - 1))];
    NormStats& stats = result->norms[static_cast<size_t>(c)];
    stats.samples = static_cast<int>(w.norm_samples.size());
    for (int d = 0; d < kNormDimensions; ++d) {
      double sum = 0, squares = 0;
      for (const auto& s : w.norm_samples) sum += s[static_cast<size_t>(d)];
      double mean = sum / stats.samples;
      for (const auto& s : w.norm_samples) squares += (s[static_cast<size_t>(d)] - mean) * (s[static_cast<size_t>(d)] - mean);
      stats.mean[d] = static_cast<float>(mean);
      // Divided by the number of samples, not one less, so a single sample gives 0 and is raised
      // to the minimum.
      stats.variance[d] = std::max(kMinNormVariance, static_cast<float>(squares / stats.samples));
    }
  }
  return true;
}

namespace {

// In the text forms the character is the first word of a line set off by blanks, where a space of
// its own would be lost.
std::string FileText(const std::string& text) { return text == " " ? "NULL" : text; }

// Values go out as they lie in memory, so the binary forms have the byte order of the machine that
// runs this.
bool Put(FILE* f, const void* data, size_t size) { return fwrite(data, 1, size, f) == size; }
bool PutInt(FILE* f, int32_t v) { return Put(f, &v, sizeof(v)); }
bool PutFloat(FILE* f, float v) { return Put(f, &v, sizeof(v)); }
// Fixed width, filled up with zeros: "linear" in 80 bytes is 6 letters and 74 zeros. Text as long
// as the field or longer is cut and has no closing zero.
bool PutField(FILE* f, const std::string& text, size_t width) {
  std::vector<char> field(width, 0);
  memcpy(field.data(), text.data(), std::min(text.size(), width));
  return Put(f, field.data(), width);
}
bool PutVector(FILE* f, const float* values, int n) {
  bool ok = PutInt(f, n);
  for (int i = 0; ok && i < n; ++i) ok = PutFloat(f, values[i]);
  return ok;
}

// Writes to a temporary name and renames, so a failed run leaves no file
// that looks complete.
template <typename Body>
bool WriteFile(const std::string& path, bool binary, Body body, std::string* error) {
  // The temporary file lies beside the target, so the rename stays within one directory.
  std::string tmp = path + ".tmp";
  FILE* f = fopen(tmp.c_str(), binary ? "wb" : "w");
  if (!f) {
    *error = "cannot write " + path;
    return false;
  }
  bool ok = body(f);
  // fclose stands first so that the file is closed even when the body failed; its result counts
  // because buffered data may fail to reach the disk only then.
  ok = fclose(f) == 0 && ok;
  if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
    remove(tmp.c_str());
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace

// Stops at the first file that fails; those already renamed stay in place. The two prefixes must
// differ, or the second file of each pair would replace the first.
bool WriteComponents(const TrainingResult& result, const std::vector<std::string>& texts, const std::string& prefix,
                     const std::string& binary_prefix, std::string* error) {
  int size = static_cast<int>(texts.size());
  auto inttemp = [&](FILE* f) { return WriteIntegerTemplates(f, result.templates, &result.classifier, size, 4) == 1; };
  if (!WriteFile(prefix + "inttemp", true, inttemp, error) || !WriteFile(binary_prefix + "inttemp", true, inttemp, error))
    return false;

  std::vector<int> trained;
  for (int c = 0; c < size; ++c)
    if (result.cutoffs[static_cast<size_t>(c)] >= 0) trained.push_back(c);
  auto text_cutoffs = [&](FILE* f) {
    bool ok = true;
    for (int c : trained)
      ok = ok && fprintf(f, "%s %d\n", FileText(texts[static_cast<size_t>(c)]).c_str(),
                         result.cutoffs[static_cast<size_t>(c)]) > 0;
    return ok;
  };
  // Unlike the text form, the binary one starts with the number of entries.
  auto binary_cutoffs = [&](FILE* f) {
    bool ok = PutInt(f, static_cast<int32_t>(trained.size()));
    for (int c : trained)
      ok = ok && PutField(f, FileText(texts[static_cast<size_t>(c)]), 24) && PutInt(f, result.cutoffs[static_cast<size_t>(c)]);
    return ok;
  };
  if (!WriteFile(prefix + "pffmtable", false, text_cutoffs, error) ||
      !WriteFile(binary_prefix + "pffmtable", true, binary_cutoffs, error))
    return false;

  const FEATURE_TYPE_DESC* type = feature_type_desc(CHAR_NORM_FEATURE_TYPE);
  auto text_norms = [&](FILE* f) {
    bool ok = fprintf(f, "%d\n", type->param_count) > 0;
    for (int d = 0; d < type->param_count; ++d)
      ok = ok && fprintf(f, "%s %s %.9g %.9g\n", type->params[d].circular ? "circular" : "linear",
                         type->params[d].non_essential ? "non-essential" : "essential", type->params[d].min,
                         type->params[d].max) > 0;
    for (int c : trained) {
      const NormStats& s = result.norms[static_cast<size_t>(c)];
      // For a class "a" with 12 samples this writes "a 1", then a line "significant elliptical 12"
      // that goes on with the means and the variances. Nine significant digits are enough to read
      // a float back exactly.
      ok = ok && fprintf(f, "%s 1\nsignificant elliptical %d", FileText(texts[static_cast<size_t>(c)]).c_str(),
                         s.samples) > 0;
      // The head of the file announces param_count dimensions while kNormDimensions values follow,
      // so the two must agree.
      for (int d = 0; ok && d < kNormDimensions; ++d) ok = fprintf(f, " %.9g", s.mean[d]) > 0;
      for (int d = 0; ok && d < kNormDimensions; ++d) ok = fprintf(f, " %.9g", s.variance[d]) > 0;
      ok = ok && fputc('\n', f) != EOF;
    }
    return ok;
  };
  auto binary_norms = [&](FILE* f) {
    // This count takes 16 bits; the other counts in the binary forms take 32.
    uint16_t n = type->param_count;
    bool ok = Put(f, &n, sizeof(n));
    for (int d = 0; d < type->param_count; ++d)
      ok = ok && PutField(f, type->params[d].circular ? "circular" : "linear", 80) &&
           PutField(f, type->params[d].non_essential ? "non-essential" : "essential", 80) &&
           PutFloat(f, type->params[d].min) && PutFloat(f, type->params[d].max);
    ok = ok && PutInt(f, static_cast<int32_t>(trained.size()));
    for (int c : trained) {
      const NormStats& s = result.norms[static_cast<size_t>(c)];
      ok = ok && PutField(f, FileText(texts[static_cast<size_t>(c)]), 24) && PutInt(f, 1) &&
           PutField(f, "significant", 80) && PutField(f, "elliptical", 80) && PutInt(f, s.samples) &&
           PutVector(f, s.mean, kNormDimensions) && PutVector(f, s.variance, kNormDimensions);
    }
    return ok;
  };
  return WriteFile(prefix + "normproto", false, text_norms, error) &&
         WriteFile(binary_prefix + "normproto", true, binary_norms, error);
}

}  // namespace trainer
