// Float features: outline conversion and direction marks, normalisation,
// outline, pico and micro features, their records and text form, the
// normalisation match and the per-instance random numbers.
#include <gtest/gtest.h>
#include <float.h>
#include <string.h>

#include <string>
#include <vector>

#include "classify/feature_outline.h"
#include "classify/normmatch.h"
#include "classify_test_support.h"
#include "outline_builders.h"

using namespace classify_test;

namespace {

// GoogleTest makes a new fixture for each test, so a normalisation mode set in one test does not
// carry over to the next. The context is given the addresses of the settings and the generator,
// which live beside it for the whole test.
class FeatureOutlineTest : public ::testing::Test {
 protected:
  void SetUp() override { init_classify_context(&context_, &settings_, &random_); }
  CLASSIFY_SETTINGS settings_;
  ENGINE_RANDOM random_;
  CLASSIFY_CONTEXT context_;
};

// The empty braces zero the slope, direction and mark fields, so whatever a test later finds there
// was put in by the code under test.
FLOAT_OUTLINE_POINT Point(float x, float y) {
  FLOAT_OUTLINE_POINT p{};
  p.x = x;
  p.y = y;
  return p;
}

// The slope of a step decides between a straight and a diagonal direction: (1, 3) is steep enough
// for north, (3, 1) flat enough for east, and (1, 1) lies between the two limits and is northeast.
// The signs of dx and dy then choose the side.
TEST_F(FeatureOutlineTest, StepDirections) {
  struct {
    float dx, dy;
    unsigned direction;
  } cases[] = {{0, 2, north}, {0, -2, south}, {1, 1, northeast}, {1, 3, north}, {3, 1, east},
               {-1, 1, northwest}, {-1, -1, southwest}, {1, -1, southeast}, {-3, 0, west}};
  for (const auto& c : cases) {
    // A two-point ring: the step out and the step back.
    FLOAT_OUTLINE_POINT a = Point(0, 0), b = Point(c.dx, c.dy);
    // The cells are linked into a closed ring, because outlines are circular lists with no null
    // end. The first cell needs the address of the second, so the second is declared first and
    // joined back afterwards.
    LIST_CELL cb{&b, nullptr}, ca{&a, &cb};
    cb.next = &ca;
    AssignStepDirections(&ca, settings_.horizontal_slope_limit, settings_.vertical_slope_limit);
    // A point stores the direction of the step that leaves it, and the following point stores the
    // same value as its previous direction.
    EXPECT_EQ(a.direction, c.direction) << c.dx << "," << c.dy;
    EXPECT_EQ(b.previous_direction, c.direction);
  }
  FLOAT_OUTLINE_POINT a = Point(0, 0), b = Point(0, 5);
  LIST_CELL cb{&b, nullptr}, ca{&a, &cb};
  cb.next = &ca;
  AssignStepDirections(&ca, 0.4f, 2.4f);
  // A vertical step has no finite slope, so the largest float stands in for it with the sign of
  // dy: positive on the way up from a, negative on the way back from b.
  EXPECT_EQ(a.slope, FLT_MAX);
  EXPECT_EQ(b.slope, -FLT_MAX);
}

TEST_F(FeatureOutlineTest, ConversionAndBaselineNormalisation) {
  LIST outlines = nullptr;
  // A null blob counts as success with no outlines, so callers have to check the list as well as
  // the status.
  EXPECT_EQ(ConvertBlob(nullptr, &outlines), 1);
  EXPECT_EQ(outlines, nullptr);
  // A repeated point makes one outline point.
  CHOP_BLOB* blob = MakeBlob({{{{128, 192}, {128, 192}, {192, 192}, {192, 256}}}});
  ASSERT_EQ(ConvertBlob(blob, &outlines), 1);
  ASSERT_NE(outlines, nullptr);
  FLOAT_OUTLINE outline = static_cast<FLOAT_OUTLINE>(outlines->data);
  int points = 0;
  LIST_CELL* cell = outline;
  // The ring has to be walked with the test at the end, since the starting cell is also the one
  // that stops the loop.
  do {
    ++points;
    cell = cell->next;
  } while (cell != outline);
  EXPECT_EQ(points, 3);
  context_.outline_norm_mode = kBaselineNormMode;
  float xs, ys;
  NormalizeFeatureOutlines(&context_, outlines, &xs, &ys);
  EXPECT_FLOAT_EQ(xs, 1.0f / 256);
  bool found = false;
  cell = outline;
  do {
    // Baseline mode scales by 1/256 and takes 64 off y, so the point (128, 192) lands on 128 / 256
    // = 0.5 and (192 - 64) / 256 = 0.5. The flag is needed because the ring may start at any of
    // its points.
    if (point_of(cell)->x == 0.5f && point_of(cell)->y == 0.5f) found = true;
    cell = cell->next;
  } while (cell != outline);
  EXPECT_TRUE(found);
  FreeOutlines(outlines);
  FreeBlob(blob);
}

TEST_F(FeatureOutlineTest, CharacterNormalisationSpreadsToTarget) {
  // A square: its scaling is the same both ways, so the length weights keep.
  CHOP_BLOB* blob = MakeBlob({{{{100, 100}, {160, 100}, {160, 160}, {100, 160}}}});
  LIST outlines = nullptr;
  ASSERT_EQ(ConvertBlob(blob, &outlines), 1);
  float xs, ys;
  // No mode is set here, so the default of the context applies, which centres the outline on its
  // mean and scales its spread to a fixed target.
  NormalizeFeatureOutlines(&context_, outlines, &xs, &ys);
  OUTLINE_MOMENTS m;
  ComputeOutlineMoments(outlines, &m);
  EXPECT_NEAR(m.x, 0.0, 1e-5);
  EXPECT_NEAR(m.y, 0.0, 1e-5);
  // The names are crossed: r_x holds the spread in y and r_y the spread in x. Both must come out
  // at 0.2 whatever the size of the blob.
  EXPECT_NEAR(m.r_x, 0.2, 1e-4);  // y spread
  EXPECT_NEAR(m.r_y, 0.2, 1e-4);  // x spread
  FreeOutlines(outlines);
  FreeBlob(blob);
}

TEST_F(FeatureOutlineTest, ShortRunsAreSmoothedAway) {
  // A square with its corner cut by a step of length 1.4. The converted
  // outline runs against the loop: down the right side, then the short cut.
  CHOP_BLOB* blob = MakeBlob({{{{0, 0}, {100, 0}, {101, 1}, {101, 100}, {0, 100}}}});
  // Without a noise limit the cut keeps its own direction and starts a fifth run. With a limit of
  // 5 its length of about 1.4 is too short, so it takes on the south direction of the side before
  // it and four runs remain.
  for (float noise : {0.0f, 5.0f}) {
    LIST outlines = nullptr;
    ASSERT_EQ(ConvertBlob(blob, &outlines), 1);
    FLOAT_OUTLINE outline = static_cast<FLOAT_OUTLINE>(outlines->data);
    // The order matters: smoothing works on the directions assigned here, and the run starts must
    // be marked last, from the smoothed directions. The marks are written into the points, so each
    // round converts the blob again.
    AssignStepDirections(outline, settings_.horizontal_slope_limit, settings_.vertical_slope_limit);
    SmoothShortRuns(outline, noise);
    MarkRunStarts(outline);
    LIST_CELL* cell = outline;
    int marks = 0;
    const FLOAT_OUTLINE_POINT* cut = nullptr;
    do {
      if (point_of(cell)->x == 101 && point_of(cell)->y == 1) cut = point_of(cell);
      // The mark is 0 or 1, so adding it up counts the runs.
      marks += point_of(cell)->extremity;
      cell = cell->next;
    } while (cell != outline);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->direction, noise > 0 ? static_cast<unsigned>(south) : static_cast<unsigned>(southwest)) << noise;
    EXPECT_EQ(marks, noise > 0 ? 4 : 5) << noise;
    FreeOutlines(outlines);
  }
  FreeBlob(blob);
}

TEST_F(FeatureOutlineTest, OutlinesOfNoLengthKeepTheirPlace) {
  // One point repeated: no length to divide the moments by.
  CHOP_BLOB* blob = MakeBlob({{{{40, 50}, {40, 50}}}});
  LIST outlines = nullptr;
  ASSERT_EQ(ConvertBlob(blob, &outlines), 1);
  // Both scales start at 0 so that the checks for 1 prove they were written.
  float xs = 0, ys = 0;
  NormalizeFeatureOutlines(&context_, outlines, &xs, &ys);
  EXPECT_EQ(xs, 1.0f);
  EXPECT_EQ(ys, 1.0f);
  FLOAT_FEATURE_SET* set = nullptr;
  // Having no pieces is still a success: the caller receives an empty set, not a null one, and has
  // to free it.
  ASSERT_EQ(ExtractPicoPieceFeatures(&context_, blob, &set), 1);
  EXPECT_EQ(set->count, 0);
  FreeFeatureSet(set);
  FreeOutlines(outlines);
  FreeBlob(blob);
}

TEST_F(FeatureOutlineTest, OutlineAndPicoFeatures) {
  context_.outline_norm_mode = kBaselineNormMode;
  // Side 31 units: 0.121 of feature space, two pico pieces per side.
  Ring square{{{64, 64}, {95, 64}, {95, 95}, {64, 95}}};
  CHOP_BLOB* blob = MakeBlob({square});
  FLOAT_FEATURE_SET* outline_set = nullptr;
  ASSERT_EQ(ExtractOutlineStepFeatures(&context_, blob, &outline_set), 1);
  EXPECT_EQ(outline_set->count, 4);
  float sum = 0;
  for (int i = 0; i < outline_set->count; ++i) sum += outline_set->features[i]->params[0];
  // The sum is zero because the mean over the set has been subtracted from this parameter. The
  // same holds for the x values of the pico pieces below.
  EXPECT_NEAR(sum, 0.0f, 1e-5);
  FreeFeatureSet(outline_set);

  FLOAT_FEATURE_SET* picos = nullptr;
  ASSERT_EQ(ExtractPicoPieceFeatures(&context_, blob, &picos), 1);
  ASSERT_EQ(picos->count, 8);
  sum = 0;
  for (int i = 0; i < picos->count; ++i) sum += picos->features[i]->params[2];
  EXPECT_NEAR(sum, 0.0f, 1e-5);
  // The two pieces of a side sit at its quarter and three-quarter points.
  float side = 31.0f / 256;
  // The first two pieces lie on one side and differ in just one coordinate. Adding both
  // differences gives their distance whether that side is horizontal or vertical, and from a
  // quarter to three quarters is half a side.
  float d = fabsf(picos->features[0]->params[0] - picos->features[1]->params[0]) +
            fabsf(picos->features[0]->params[2] - picos->features[1]->params[2]);
  EXPECT_NEAR(d, side / 2, 1e-5);
  // The array has room for exactly the eight pieces asserted above; the conversion writes one
  // entry for each and returns how many.
  INTEGER_FEATURE ints[8];
  EXPECT_EQ(PicoToIntFeatures(&context_, picos, ints), 8);
  FreeFeatureSet(picos);
  FreeBlob(blob);

  // A hidden point suppresses exactly the step that ends there.
  square.hidden = {false, true, false, false};
  blob = MakeBlob({square});
  ASSERT_EQ(ExtractOutlineStepFeatures(&context_, blob, &outline_set), 1);
  // One of the four sides disappears, and the pico set below loses the two pieces of that side,
  // going from 8 to 6.
  EXPECT_EQ(outline_set->count, 3);
  FreeFeatureSet(outline_set);
  ASSERT_EQ(ExtractPicoPieceFeatures(&context_, blob, &picos), 1);
  EXPECT_EQ(picos->count, 6);
  FreeFeatureSet(picos);
  FreeBlob(blob);
}

// A pico set holds just its pieces, at most 1,000 of them (a long outline
// is cut off there, whatever follows it).
TEST_F(FeatureOutlineTest, PicoSetsHoldTheirPiecesUpToTheLimit) {
  context_.outline_norm_mode = kBaselineNormMode;
  // A side of 31 gives two pieces, so a side of 8000 would give over 500 and the whole square over
  // 2000, well past the limit. In the last case the limit is already reached by the first ring, so
  // the second must add nothing and do no harm.
  struct Case {
    int side;
    bool second;  // a small square after the first
    int count;
  } cases[] = {{31, false, 8}, {31, true, 16}, {8000, false, 1000}, {8000, true, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    const int a = 64, b = 64 + c.side;
    std::vector<Ring> rings = {Ring{{{a, a}, {b, a}, {b, b}, {a, b}}}};
    if (c.second) rings.push_back(Ring{{{10, 10}, {41, 10}, {41, 41}, {10, 41}}});
    CHOP_BLOB* blob = MakeBlob(rings);
    FLOAT_FEATURE_SET* picos = nullptr;
    ASSERT_EQ(ExtractPicoPieceFeatures(&context_, blob, &picos), 1);
    EXPECT_EQ(picos->count, c.count);
    // The room equals the count, so the set carries no spare entries, and the loop below checks
    // that no slot within the count was left unfilled.
    EXPECT_EQ(picos->room, picos->count);
    for (int i = 0; i < picos->count; ++i) ASSERT_NE(picos->features[i], nullptr);
    FreeFeatureSet(picos);
    FreeBlob(blob);
  }
}

TEST_F(FeatureOutlineTest, PicoIntegerForm) {
  FLOAT_FEATURE_SET* set = nullptr;
  ASSERT_EQ(NewFeatureSet(2, &set), 1);
  for (float y : {-0.3f, 0.1f}) {
    FLOAT_FEATURE* f = nullptr;
    ASSERT_EQ(NewFeature(feature_type_desc(PICO_FEATURE_TYPE), &f), 1);
    // The parameters of a pico piece are y, direction and x, in that order.
    f->params[0] = y;
    f->params[1] = 0.999f;
    f->params[2] = 0.0f;
    EXPECT_EQ(AddFeature(set, f), 1);
  }
  // The mode is read at conversion time, so it has to be set before the call below and not before
  // the features are made.
  context_.outline_norm_mode = kBaselineNormMode;
  INTEGER_FEATURE ints[2];
  PicoToIntFeatures(&context_, set, ints);
  // Values are scaled by 256, cut to whole numbers and held within a byte. In y a quarter is added
  // first: -0.3 would give -12.8 and is raised to 0, while 0.1 gives 89.6 and becomes 89. In x a
  // half is added, so 0 becomes 128, and the direction 0.999 gives 255.
  EXPECT_EQ(ints[0].y, 0);
  EXPECT_EQ(ints[0].direction, 255);
  EXPECT_EQ(ints[0].x, 128);
  EXPECT_EQ(ints[1].y, 89);
  FreeFeatureSet(set);
}

TEST_F(FeatureOutlineTest, MicroAndNormalisationFeatures) {
  CHOP_BLOB* blob = MakeBlob({{{{0, 64}, {100, 64}, {100, 192}, {0, 192}}}});
  CHARACTER_DESCRIPTION* description = nullptr;
  ASSERT_EQ(ExtractCharacterDescription(&context_, blob, &description), 1);
  ASSERT_NE(description->sets[MICRO_FEATURE_TYPE], nullptr);
  EXPECT_EQ(description->sets[MICRO_FEATURE_TYPE]->count, 4);  // one per side
  // No pico set is made for a description, so code that walks the sets must expect null entries.
  EXPECT_EQ(description->sets[PICO_FEATURE_TYPE], nullptr);
  const FLOAT_FEATURE* cn = description->sets[CHAR_NORM_FEATURE_TYPE]->features[0];
  EXPECT_NEAR(cn->params[0], (128 - 64) / 256.0f, 1e-2);  // the centre sits at y 128
  EXPECT_GT(cn->params[1], 0.0f);
  std::string text = CaptureBytes([&](FILE* f) { WriteCharacterDescription(&context_.defs, f, description); });
  // The text begins with the number of sets that are present, here 2, and then gives each one
  // under its short name; absent sets are left out.
  EXPECT_EQ(text.compare(0, 6, " 2\nmf "), 0) << text;
  EXPECT_NE(text.find("cn 1\n"), std::string::npos);
  FreeCharacterDescription(description);

  // The same blob with a generator seeded alike jitters alike.
  ENGINE_RANDOM other;
  CLASSIFY_CONTEXT second;
  init_classify_context(&second, &settings_, &other);
  ENGINE_RANDOM again;
  CLASSIFY_CONTEXT third;
  init_classify_context(&third, &settings_, &again);
  FLOAT_FEATURE_SET *a = nullptr, *b = nullptr;
  // Each context draws its jitter from its own generator. If both used one generator, the second
  // extraction would continue the sequence and the values compared below would differ.
  ASSERT_EQ(ExtractMicroFeatures(&second, blob, &a), 1);
  ASSERT_EQ(ExtractMicroFeatures(&third, blob, &b), 1);
  // The counts have to match before the loop, which indexes both sets by the count of the first.
  ASSERT_EQ(a->count, b->count);
  for (int i = 0; i < a->count; ++i)
    for (int p = 0; p < 6; ++p) EXPECT_EQ(a->features[i]->params[p], b->features[i]->params[p]);
  FreeFeatureSet(a);
  FreeFeatureSet(b);
  FreeBlob(blob);
}

TEST(FeatureRecordsTest, SetsAndTextForm) {
  FLOAT_FEATURE_SET* set = nullptr;
  ASSERT_EQ(NewFeatureSet(1, &set), 1);
  // An empty set is written as a zero count, whereas a null set writes nothing at all.
  EXPECT_EQ(CaptureBytes([&](FILE* f) { WriteFeatureSet(f, set); }), "0\n");
  EXPECT_EQ(CaptureBytes([&](FILE* f) { WriteFeatureSet(f, nullptr); }), "");
  // A copy of the type is shortened to two parameters, which leaves the shared descriptor
  // untouched and shows that the number of values written comes from the type.
  FEATURE_TYPE_DESC two = *feature_type_desc(CHAR_NORM_FEATURE_TYPE);
  two.param_count = 2;
  FLOAT_FEATURE* f = nullptr;
  ASSERT_EQ(NewFeature(&two, &f), 1);
  f->params[0] = 1.5f;
  f->params[1] = -2.0f;
  EXPECT_EQ(CaptureBytes([&](FILE* s) { WriteFeature(s, f); }), "          1.5           -2\n");
  EXPECT_EQ(AddFeature(set, f), 1);
  FLOAT_FEATURE* extra = nullptr;
  ASSERT_EQ(NewFeature(&two, &extra), 1);
  // The set was made with room for one. A refused feature is released by the call itself, so the
  // test must not use or free it again.
  EXPECT_EQ(AddFeature(set, extra), 0);  // full: freed
  EXPECT_EQ(set->count, 1);
  FreeFeatureSet(set);
  FreeFeatureSet(nullptr);

  FEATURE_DEFS defs;
  init_feature_defs(&defs);
  CHARACTER_DESCRIPTION* d = nullptr;
  ASSERT_EQ(NewCharacterDescription(&defs, &d), 1);
  ASSERT_EQ(NewFeatureSet(1, &d->sets[CHAR_NORM_FEATURE_TYPE]), 1);
  // A set that exists but holds no features still counts as present, hence one set with a count of
  // zero.
  EXPECT_EQ(CaptureBytes([&](FILE* s) { WriteCharacterDescription(&defs, s, d); }), " 1\ncn 0\n");
  FreeCharacterDescription(d);
  EXPECT_STREQ(defs.types[MICRO_FEATURE_TYPE]->short_name, "mf");
  EXPECT_EQ(defs.types[PICO_FEATURE_TYPE]->params[1].circular, 1);
  EXPECT_FLOAT_EQ(defs.types[OUTLINE_FEATURE_TYPE]->params[1].mid_range, 0.25f);
}

TEST(NormMatchTest, EvidenceAndRatings) {
  CLASSIFY_SETTINGS settings;
  // The evidence is 1 / (1 + (distance / 32) squared). A distance of 32 gives 0.5, and 96 gives 1
  // / (1 + 9) = 0.1, which leaves 0.9.
  EXPECT_FLOAT_EQ(1.0f - norm_evidence(&settings, 32.0f), 0.5f);
  EXPECT_FLOAT_EQ(1.0f - norm_evidence(&settings, 96.0f), 0.9f);
  NORM_PROTO_SET* set = nullptr;
  ASSERT_EQ(new_norm_proto_set(3, 4, &set), 1);
  // The prototype and its arrays come from calloc because free_norm_protos releases them together
  // with the set.
  PROTOTYPE* proto = static_cast<PROTOTYPE*>(calloc(1, sizeof(PROTOTYPE)));
  proto->set_style(elliptical);
  proto->mean = static_cast<float*>(calloc(4, sizeof(float)));
  proto->weight = static_cast<float*>(calloc(4, sizeof(float)));
  proto->mean[0] = 0.2f;
  proto->mean[2] = 0.1f;
  // Parameters 1 and 3 keep a weight of 0, so just the first and third parameters add to the
  // distance from this prototype.
  proto->weight[0] = 100.0f;
  proto->weight[2] = 100.0f;
  ASSERT_EQ(push(set->protos[1], proto, &set->protos[1]), 1);
  FLOAT_FEATURE* f = nullptr;
  ASSERT_EQ(NewFeature(feature_type_desc(CHAR_NORM_FEATURE_TYPE), &f), 1);
  f->params[0] = 0.2f;
  f->params[1] = 0.0f;
  f->params[2] = 0.1f;
  f->params[3] = 0.0f;
  // The feature equals the mean wherever the weight counts, so the distance is 0. A result of 0 is
  // the best match and 1 the worst, which is also what a class without prototypes gets.
  EXPECT_FLOAT_EQ(norm_match(&settings, set, 1, f), 0.0f);
  EXPECT_FLOAT_EQ(norm_match(&settings, set, 2, f), 1.0f);  // no prototypes
  // Class 0 stands for no class and is rated from the feature alone. The third parameter gives 0.1
  // * 0.1 * 8000 = 80, then 80 / 32 = 2.5, whose square is 6.25. With that parameter at 0 the
  // result below falls to 0.
  EXPECT_NEAR(norm_match(&settings, set, 0, f), 1.0f - 1.0f / (1.0f + 6.25f), 1e-5);
  f->params[2] = 0.0f;
  EXPECT_FLOAT_EQ(norm_match(&settings, set, 0, f), 0.0f);
  free(f);
  free_norm_protos(set);
}

// The normalisation array as first filled: each class's prototype list
// walked through norm_match.
std::vector<uint8_t> NormArrayFromLists(const CLASSIFY_SETTINGS& settings, const NORM_PROTO_SET* set,
                                        const FLOAT_FEATURE* feature, int class_count) {
  std::vector<uint8_t> out(static_cast<size_t>(class_count));
  for (int i = 0; i < class_count; ++i) {
    float v = norm_match(&settings, set, i, feature) * 256.0f;
    // A worst match of 1.0 scales to 256, which does not fit a byte and is therefore held at 255.
    out[i] = static_cast<uint8_t>(v < 0.0f ? 0 : (v > 255.0f ? 255 : v));
  }
  return out;
}

TEST_F(FeatureOutlineTest, PackedNormMatchesEqualTheListWalk) {
  // Classes with no prototypes and with several of every style; some
  // without a mean or a weight array, which the match passes over or weighs 0.
  constexpr int kClasses = 40;
  NORM_PROTO_SET* set = nullptr;
  ASSERT_EQ(new_norm_proto_set(kClasses, 4, &set), 1);
  uint32_t seed = 17;
  auto uniform = [&](float lo, float hi) {
    // The unsigned arithmetic wraps by design. The upper 24 bits are divided by 2 to the power 24,
    // a value a float holds exactly, and the constant starting seed makes a failure repeat on
    // every run.
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
  };
  int with_mean = 0;
  for (int c = 1; c < kClasses; ++c) {
    // The list lengths run from 0 to 4, so every fifth class stays empty; that gives 80 prototypes
    // over the 39 classes.
    for (int k = 0; k < c % 5; ++k) {
      PROTOTYPE* proto = static_cast<PROTOTYPE*>(calloc(1, sizeof(PROTOTYPE)));
      proto->set_style((c + k) % 4);
      if ((c * 3 + k) % 7 != 0) {
        proto->mean = static_cast<float*>(calloc(4, sizeof(float)));
        for (int d = 0; d < 4; ++d) proto->mean[d] = uniform(-0.5f, 1.0f);
        ++with_mean;
      }
      // A spherical prototype owns no weight array.
      if ((c + 2 * k) % 5 != 0 && proto->style() != spherical) {
        proto->weight = static_cast<float*>(calloc(4, sizeof(float)));
        for (int d = 0; d < 4; ++d) proto->weight[d] = uniform(0.0f, 3000.0f);
      }
      proto->spherical_weight = uniform(0.0f, 3000.0f);
      // Appending to an empty list creates its first cell, so the returned head has to be stored
      // back in the set. It goes through a local so that the old head remains in place if the call
      // fails.
      LIST grown = nullptr;
      ASSERT_EQ(push_last(set->protos[c], proto, &grown), 1);
      set->protos[c] = grown;
    }
  }
  // Guards the test itself: with too few usable prototypes the comparisons below would agree
  // without proving much.
  ASSERT_GT(with_mean, 40);
  EXPECT_EQ(pack_norm_protos(nullptr), -13);
  INTEGER_TEMPLATES* templates = nullptr;
  ASSERT_EQ(NewIntegerTemplates(&templates), 1);
  templates->class_count = kClasses + 6;  // classes past the set's read as unmatched
  FLOAT_FEATURE* feature = nullptr;
  ASSERT_EQ(NewFeature(feature_type_desc(CHAR_NORM_FEATURE_TYPE), &feature), 1);
  int differ = 0, spread = 0;
  std::vector<uint8_t> ours(static_cast<size_t>(templates->class_count));
  // The first round has no packed entries and so takes the road through the lists; the second
  // packs the same set and must give the same bytes.
  for (int packed = 0; packed < 2; ++packed) {
    if (packed) ASSERT_EQ(pack_norm_protos(set), 1);
    ASSERT_EQ(set->entries != nullptr, packed == 1);
    for (int trial = 0; trial < 300; ++trial) {
      for (int d = 0; d < 4; ++d) feature->params[d] = uniform(-0.5f, 1.0f);
      // Near a class's own prototype now and then, for ratings near 0.
      if (trial % 3 == 0 && set->protos[trial % kClasses]) {
        // Looks at the first prototype of the class, which may be one without a mean, and then the
        // random feature is kept as it is.
        const PROTOTYPE* near = static_cast<const PROTOTYPE*>(set->protos[trial % kClasses]->data);
        if (near->mean) {
          feature->params[kCharNormY] = near->mean[kCharNormY] + uniform(-0.01f, 0.01f);
          feature->params[kCharNormRx] = near->mean[kCharNormRx] + uniform(-0.01f, 0.01f);
        }
      }
      FillNormArray(&context_, set, feature, templates, ours.data());
      const std::vector<uint8_t> theirs = NormArrayFromLists(settings_, set, feature, templates->class_count);
      // Every difference is counted, but just the first three are reported, so a general failure
      // does not flood the output.
      if (ours != theirs && ++differ <= 3) ADD_FAILURE() << "trial " << trial << (packed ? " packed" : " lists");
      for (int c = 0; packed && c < templates->class_count; ++c) {
        const float a = norm_match_packed(&settings_, set, c, feature), b = norm_match(&settings_, set, c, feature);
        // The bytes are compared because the two roads must agree bit for bit; an ordinary float
        // comparison would let 0 and -0 pass as equal and would never accept two NaNs.
        if (memcmp(&a, &b, sizeof a) != 0 && ++differ <= 3) ADD_FAILURE() << "class " << c << ": " << a << " " << b;
        if (b > 0.0f && b < 1.0f) ++spread;
      }
    }
  }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(spread, 1000);  // ratings between the ends, not only 0 and 1
  // The no-class entry on both roads, from its formula written out: the
  // feature's spread and length against the evidence curve at curl 2.
  ASSERT_EQ(settings_.norm_adjust_curl, 2.0f);
  feature->params[kCharNormY] = 0.1f, feature->params[kCharNormLength] = 0.2f;
  feature->params[kCharNormRx] = 0.3f, feature->params[kCharNormRy] = 0.4f;
  // With these values 0.25 * 8000 + 0.04 * 500 gives 2020. The y parameter set above has no part
  // in the formula.
  const double distance = (0.3 * 0.3 + 0.4 * 0.4) * 8000.0 + 0.2 * 0.2 * 500.0;  // 2020
  const double x = distance / settings_.norm_adjust_midpoint;
  const double noClass = 1.0 - 1.0 / (1.0 + x * x);
  EXPECT_NEAR(norm_match(&settings_, set, 0, feature), noClass, 1e-6);
  EXPECT_NEAR(norm_match_packed(&settings_, set, 0, feature), noClass, 1e-6);
  free(feature);
  // The count was raised without adding any classes, so it goes back to 0 before the templates are
  // freed, and the release finds no class that was never made.
  templates->class_count = 0;
  FreeIntegerTemplates(templates);
  free_norm_protos(set);
}

TEST(RandomTest, EachGeneratorRepeatsItsOwnSequence) {
  ENGINE_RANDOM a, b;
  a.seed(7);
  b.seed(7);
  float first = uniform_random(a, -1.0f, 1.0f);
  EXPECT_GE(first, -1.0f);
  // The upper end is excluded and the lower end is included.
  EXPECT_LT(first, 1.0f);
  EXPECT_EQ(first, uniform_random(b, -1.0f, 1.0f));
  ENGINE_RANDOM c;
  c.seed(7);
  // Two draws have been taken from a by now, yet c must still begin at the first value of the
  // sequence, which shows that the generators share no state.
  uniform_random(a, 0, 1);  // another instance's draws do not move c
  EXPECT_EQ(uniform_random(c, -1.0f, 1.0f), first);
}

// A blob's rings are made and freed each time it is classified; the next
// rings must not carry the marks the last ones were given.
TEST_F(FeatureOutlineTest, RingsMadeAgainCarryNoEarlierMarks) {
  CHOP_BLOB* blob = MakeBlob({{{{0, 0}, {100, 0}, {101, 1}, {101, 100}, {0, 100}}}});
  for (int round = 0; round < 3; ++round) {
    LIST outlines = nullptr;
    ASSERT_EQ(ConvertBlob(blob, &outlines), 1);
    FLOAT_OUTLINE outline = static_cast<FLOAT_OUTLINE>(outlines->data);
    int points = 0;
    LIST_CELL* cell = outline;
    do {
      const FLOAT_OUTLINE_POINT* p = point_of(cell);
      // These fields must be zero straight after conversion, before any marking step has run.
      EXPECT_EQ(p->slope, 0.0f) << round;
      EXPECT_EQ(p->extremity, 0u) << round;
      EXPECT_EQ(p->direction, 0u) << round;
      EXPECT_EQ(p->previous_direction, 0u) << round;
      EXPECT_EQ(p->hidden, 0u) << round;
      ++points;
      cell = cell->next;
    } while (cell != outline);
    EXPECT_EQ(points, 5) << round;
    AssignStepDirections(outline, settings_.horizontal_slope_limit, settings_.vertical_slope_limit);
    // The marks are written just before the points are freed, so if the next round received the
    // same memory without clearing it, the checks above would find them.
    MarkRunStarts(outline);
    FreeOutlines(outlines);
  }
  FreeBlob(blob);
}

}  // namespace
