// A handwritten zone through doubles of the segmenter and the model engines.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "IcrTestRecords.h"
#include "IcrZoneRecognition.h"
#include "OcrMemory.h"
#include "PostProcessWords.h"

using namespace vkocr;

namespace {

// What the doubles saw, and what they hand back.
struct Recorder {
  // Models are noted by part number in the order of the calls; textChunks holds the number of
  // words in each call.
  std::vector<int32_t> loaded, destroyed, textChunks;
  std::vector<std::pair<int32_t, int32_t>> scoreChunks;  // part, count
  void* handle = nullptr;
  int32_t words = 0, cells = 0;
  int32_t segmentStatus = 1;
  int32_t handlesFreed = 0, vectorsFreed = 0;
  // One small buffer stands in for both the word and the cell vectors, even when a test claims
  // 1200 of them. No double may read from it.
  float vectors[8] = {};
};
// The services are plain function pointers with no room for state, so the doubles reach the
// recorder through this global. The Fixture made last owns it, so a test must finish with one
// fixture before it makes the next.
Recorder* g_recorder = nullptr;

int32_t Segment(void*, void* options, void* handle) {
  // The options begin with their size as a 32-bit number, which is copied out because the double
  // sees only an untyped pointer.
  uint32_t size = 0;
  memcpy(&size, options, 4);
  EXPECT_EQ(size, 24u);
  *static_cast<void**>(handle) = g_recorder->handle;
  return g_recorder->segmentStatus;
}
int32_t Vectors(void*, void* out) {
  auto* v = static_cast<IcrFeatureVectors*>(out);
  EXPECT_EQ(v->size, 60u);
  v->wordVectors = g_recorder->vectors;
  v->wordCount = g_recorder->words;
  // With zero floats per word and zero rows and columns, an offset computed from these sizes stays
  // at the start of the small buffer.
  v->floatsPerWord = 0;
  v->cellVectors = g_recorder->vectors;
  v->cellCount = g_recorder->cells;
  v->cellRows = 0;
  v->cellColumns = 0;
  return 1;
}
// The comma operator counts the call and then returns 1, the success status.
int32_t FreeHandle(void*) { return ++g_recorder->handlesFreed, 1; }
int32_t FreeVectors(void*) { return ++g_recorder->vectorsFreed, 1; }
// The part number is a template argument so that each slot of the load table gets a function of
// its own that knows its part. The number is also handed out as the model pointer, which Destroy
// and Scores turn back into a number; it must never be dereferenced.
template <int32_t Part>
int32_t Load(OcrEngine*, void** model, void*, int32_t* classes) {
  // Indexed by part number. Entry 0 is unused, and part 1 has no classes because it yields text,
  // not scores.
  static const int32_t k[9] = {0, 0, 10, 37, 20, 67, 3, 47, 30};
  g_recorder->loaded.push_back(Part);
  *model = reinterpret_cast<void*>(static_cast<intptr_t>(Part));
  if (classes) *classes = k[Part];
  return 1;
}
void Destroy(void* model) { g_recorder->destroyed.push_back(static_cast<int32_t>(reinterpret_cast<intptr_t>(model))); }
int32_t Text(void*, const float*, int32_t count, char (*labels)[32], float* confidences) {
  g_recorder->textChunks.push_back(count);
  for (int32_t i = 0; i < count; ++i) {
    strcpy(labels[i], "cat");
    confidences[i] = 0.95f;
  }
  return 1;
}
int32_t Scores(void* model, const float*, int32_t count, float* scores, int32_t*, int32_t k) {
  g_recorder->scoreChunks.emplace_back(static_cast<int32_t>(reinterpret_cast<intptr_t>(model)), count);
  // Only the scores are filled, count rows of k values; the class indices are left as the caller
  // set them.
  for (int32_t i = 0; i < count * k; ++i) scores[i] = 0.0f;
  return 1;
}

IcrServices Doubles() {
  IcrServices s{};
  s.segmentWordInfo = Segment;
  s.getWordVectors = Vectors;
  s.freeWordHandle = FreeHandle;
  s.freeWordVectors = FreeVectors;
  // Slot i loads part i + 1.
  s.loadModel[0] = Load<1>;
  s.loadModel[1] = Load<2>;
  s.loadModel[2] = Load<3>;
  s.loadModel[3] = Load<4>;
  s.loadModel[4] = Load<5>;
  s.loadModel[5] = Load<6>;
  s.loadModel[6] = Load<7>;
  s.loadModel[7] = Load<8>;
  s.destroyModel = Destroy;
  s.modelText = Text;
  s.modelScores = Scores;
  return s;
}

struct Fixture {
  Recorder recorder;
  IcrServices services = Doubles();
  BITMAPHANDLE crop{};
  OcrZoneCharactersRecord list{sizeof(OcrZoneCharactersRecord), nullptr, 0};
  uint32_t capacity = 0;
  IcrZoneRun run;
  // A zeroed handle has a null group pointer, so the assembly finds no lines and the tests can
  // look at the model calls alone.
  uint8_t emptyHandle[96] = {};  // word information without line groups
  // The run and the recorder point into this object, so a fixture must stay where it was built and
  // not be copied.
  Fixture() {
    g_recorder = &recorder;
    recorder.handle = emptyHandle;
    crop.uStructSize = sizeof(crop);
    crop.Width = 40;
    crop.Height = 20;
    run.services = &services;
    run.crop = &crop;
    run.language = 1;
  }
  ~Fixture() {
    if (list.Characters) OCR_FREE(list.Characters);
    g_recorder = nullptr;
  }
  std::set<int32_t> ScoredParts() const {
    // The set drops order and repeats, so a model run in several chunks counts once.
    std::set<int32_t> parts;
    for (auto& c : recorder.scoreChunks) parts.insert(c.first);
    return parts;
  }
};

}  // namespace

TEST(IcrZoneRecognition, ModesFromTheCharacterFilters) {
  // The filter is a set of bits: 33 is 32 + 1 and 6 is 4 + 2. Digits together with a letter bit,
  // as in 3, or no bit at all, give the general mode.
  EXPECT_EQ(IcrZone_Mode(1), kIcrDigits);
  EXPECT_EQ(IcrZone_Mode(33), kIcrNumbers);
  EXPECT_EQ(IcrZone_Mode(6), kIcrLetters);
  EXPECT_EQ(IcrZone_Mode(3), kIcrGeneral);
  EXPECT_EQ(IcrZone_Mode(0), kIcrGeneral);
}

TEST(IcrZoneRecognition, TinyZoneHasNoCharacters) {
  Fixture f;
  f.crop.Width = 6;
  f.crop.Height = 40;
  // The flag starts as true to show that the call clears it even when it returns early.
  bool stopped = true;
  EXPECT_EQ(RecognitionData_RecognizeHandwriting(f.run, &f.list, &f.capacity, &stopped), 1);
  EXPECT_EQ(f.list.Count, 0u);
  EXPECT_FALSE(stopped);
  EXPECT_TRUE(f.recorder.loaded.empty());
}

TEST(IcrZoneRecognition, ModelsOfADigitZone) {
  Fixture f;
  f.recorder.cells = 3;
  f.run.characterFilters = 1;
  bool stopped = false;
  EXPECT_EQ(RecognitionData_RecognizeHandwriting(f.run, &f.list, &f.capacity, &stopped), 1);
  // All eight models are loaded, in this fixed order, although a digit zone scores with only five
  // of them.
  EXPECT_EQ(f.recorder.loaded, (std::vector<int32_t>{1, 2, 3, 4, 7, 8, 5, 6}));
  // Parts 3 and 4 are left out in a digit zone. Part 1 reads whole words and never appears among
  // the scored parts.
  EXPECT_EQ(f.ScoredParts(), (std::set<int32_t>{2, 5, 6, 7, 8}));
  EXPECT_EQ(f.recorder.destroyed.size(), 8u) << "every model is destroyed, run or not";
  EXPECT_EQ(f.recorder.handlesFreed, 1);
  EXPECT_EQ(f.recorder.vectorsFreed, 1);
  // Digit plus Uppercase is the general mode: every character model runs.
  Fixture general;
  general.recorder.cells = 3;
  general.run.characterFilters = 3;
  EXPECT_EQ(RecognitionData_RecognizeHandwriting(general.run, &general.list, &general.capacity, &stopped), 1);
  EXPECT_EQ(general.ScoredParts(), (std::set<int32_t>{2, 3, 4, 5, 6, 7, 8}));
}

TEST(IcrZoneRecognition, CellsInChunksOfFiveHundred) {
  Fixture f;
  f.recorder.cells = 1200;
  f.recorder.words = 1200;
  f.run.characterFilters = 6;  // letters: the letter, alphanumeric, full and kind models
  bool stopped = false;
  EXPECT_EQ(RecognitionData_RecognizeHandwriting(f.run, &f.list, &f.capacity, &stopped), 1);
  // Words and cells are cut up the same way: 1200 = 500 + 500 + 200, the last chunk being the
  // rest.
  EXPECT_EQ(f.recorder.textChunks, (std::vector<int32_t>{500, 500, 200}));
  std::vector<int32_t> letterChunks;
  for (auto& c : f.recorder.scoreChunks)
    if (c.first == 3) letterChunks.push_back(c.second);
  EXPECT_EQ(letterChunks, (std::vector<int32_t>{500, 500, 200}));
  EXPECT_EQ(f.ScoredParts(), (std::set<int32_t>{3, 5, 6, 7}));
}

TEST(IcrZoneRecognition, UserStopBeforeTheModels) {
  Fixture f;
  f.recorder.words = 1;
  f.run.stop = [](void*) { return true; };
  bool stopped = false;
  // A stop by the user is not an error: the status is still 1, so the caller has to look at the
  // flag to tell it from an empty zone.
  EXPECT_EQ(RecognitionData_RecognizeHandwriting(f.run, &f.list, &f.capacity, &stopped), 1);
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(f.recorder.loaded.empty());
  EXPECT_EQ(f.list.Count, 0u);
}

TEST(IcrZoneRecognition, SegmenterFailureAndMissingEngines) {
  Fixture f;
  f.recorder.segmentStatus = -1875;
  bool stopped = false;
  // The segmenter's status is passed on unchanged, and no model is loaded after it.
  EXPECT_EQ(RecognitionData_RecognizeHandwriting(f.run, &f.list, &f.capacity, &stopped), -1875);
  EXPECT_TRUE(f.recorder.loaded.empty());
  // The real services: no codec library here.
  IcrServices real = IcrServices_Default();
  Fixture g;
  g.run.services = &real;
  EXPECT_EQ(RecognitionData_RecognizeHandwriting(g.run, &g.list, &g.capacity, &stopped), -1875);
  EXPECT_EQ(g.list.Count, 0u);
  float v[1] = {0};
  char labels[1][32];
  float confidences[1];
  // Called on its own, the text step reports -16, a different code from the -1875 of the whole
  // run.
  EXPECT_EQ(RecognitionData_RunModelText(real, nullptr, 500, v, 1, 1, labels, confidences), -16);
}

TEST(IcrZoneRecognition, WordModelReadingBecomesTheZonesCharacters) {
  Fixture f;
  IcrTestRecords r;
  // This replaces the empty handle set by the fixture. The records stay owned by r, as the
  // FreeHandle double only counts its calls.
  f.recorder.handle = r.OneWordHandle();
  f.recorder.words = 1;
  TableChecker checker({L"cat"});
  f.run.checker = &checker;
  bool stopped = false;
  EXPECT_EQ(RecognitionData_RecognizeHandwriting(f.run, &f.list, &f.capacity, &stopped), 1);
  ASSERT_EQ(f.list.Count, 3u);
  EXPECT_EQ(f.list.Characters[0].Code, L'c');
  EXPECT_EQ(f.recorder.handlesFreed, 1);
  RecognitionData_MoveHandwriting(&f.list, 100, 50, 10, 10, 0.5);
  // The offsets are divided by the scale of 0.5 and the character's own position is not: 10 + 100
  // / 0.5 + 10 / 0.5 = 230 across and 10 + 50 / 0.5 + 10 / 0.5 = 130 down.
  EXPECT_EQ(f.list.Characters[0].Bounds.left, 10 + 200 + 20);
  EXPECT_EQ(f.list.Characters[0].Bounds.top, 10 + 100 + 20);
}
