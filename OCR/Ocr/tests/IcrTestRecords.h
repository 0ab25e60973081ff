// Handwriting segmenter records and model outputs built by the tests, as
// the segmenter and the model engines would hand them over.
#ifndef VKOCR_TESTS_ICRTESTRECORDS_H
#define VKOCR_TESTS_ICRTESTRECORDS_H

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "IcrRecords.h"

class IcrTestRecords {
 public:
  template <typename T>
  static void Put(std::vector<uint8_t>& bytes, size_t offset, T value) {
    memcpy(bytes.data() + offset, &value, sizeof(T));
  }
  static void PutBox(std::vector<uint8_t>& bytes, size_t offset, const OcrRect& box) {
    Put(bytes, offset, box.left);
    Put(bytes, offset + 4, box.top);
    Put(bytes, offset + 8, box.right);
    Put(bytes, offset + 12, box.bottom);
  }

  // A component with its box, support flag and punctuation kind.
  uint8_t* Component(const OcrRect& box, int32_t supported = 1, uint8_t punctuation = 0, int32_t shape1 = 0,
                     int32_t shape2 = 0) {
    std::vector<uint8_t>& c = New(240);
    Put(c, 16, shape1);
    Put(c, 20, shape2);
    PutBox(c, 185, box);
    Put(c, 201, box.right - box.left);
    Put(c, 205, box.bottom - box.top);
    Put(c, 233, supported);
    c[237] = punctuation;
    return c.data();
  }
  uint8_t* Line(int32_t top, int32_t bottom, int32_t upper, int32_t lower, int32_t base, int32_t height,
               std::vector<uint8_t*> components = {}) {
    std::vector<uint8_t>& l = New(140);
    auto& pointers = Pointers(components);
    Put(l, 0, pointers.data());
    Put(l, 8, static_cast<int32_t>(components.size()));
    Put(l, 36, top);
    Put(l, 44, bottom);
    Put(l, 52, upper);
    Put(l, 60, lower);
    Put(l, 80, base);
    Put(l, 84, height);
    return l.data();
  }
  static void SetWords(uint8_t* line, uint8_t* words, int32_t count, double confidence = 0.5) {
    memcpy(line + 96, &words, sizeof(words));
    memcpy(line + 104, &count, sizeof(count));
    memcpy(line + 124, &confidence, sizeof(confidence));
    memcpy(line + 132, &confidence, sizeof(confidence));
  }
  static void SetLine(uint8_t* segment, uint8_t* line) { memcpy(segment + 48, &line, sizeof(line)); }
  // A word over its alternatives (each a contiguous segment array and its count).
  uint8_t* Word(const std::vector<std::pair<uint8_t*, int32_t>>& alternatives, double confidence = 0.5) {
    std::vector<uint8_t>& alts = New(12 * std::max<size_t>(1, alternatives.size()));
    for (size_t i = 0; i < alternatives.size(); ++i) {
      Put(alts, 12 * i, alternatives[i].first);
      Put(alts, 12 * i + 8, alternatives[i].second);
    }
    std::vector<uint8_t>& w = New(68);
    Put(w, 24, alts.data());
    Put(w, 32, static_cast<int32_t>(alternatives.size()));
    Put(w, 60, confidence);
    return w.data();
  }
  // A segment over components, with cells that are segments of their own.
  uint8_t* Segment(const OcrRect& box, std::vector<uint8_t*> components, int32_t index, uint8_t* line = nullptr,
                   std::vector<uint8_t*> cellSegments = {}, double weight = 1.0) {
    std::vector<uint8_t>& s = New(64);
    auto& pointers = Pointers(components);
    Put(s, 0, pointers.data());
    Put(s, 8, static_cast<int32_t>(components.size()));
    PutBox(s, 12, box);
    Put(s, 28, index);
    if (!cellSegments.empty()) {
      std::vector<uint8_t>& cells = New(52 * cellSegments.size());
      for (size_t i = 0; i < cellSegments.size(); ++i) {
        auto& list = Pointers({cellSegments[i]});
        Put(cells, 52 * i + 24, list.data());
      }
      Put(s, 36, cells.data());
    }
    Put(s, 44, static_cast<int32_t>(cellSegments.size()));
    Put(s, 48, line);
    Put(s, 56, weight);
    return s.data();
  }

  // Records of one size copied into one contiguous array.
  uint8_t* Array(const std::vector<uint8_t*>& records, size_t size) {
    std::vector<uint8_t>& a = New(size * std::max<size_t>(1, records.size()));
    for (size_t i = 0; i < records.size(); ++i) memcpy(a.data() + i * size, records[i], size);
    return a.data();
  }
  // A word-information handle over one group of lines.
  // The handle of one line holding one word: a single segment of three
  // components side by side (10..44 across, 10..30 down).
  uint8_t* OneWordHandle() {
    uint8_t* c1 = Component({10, 10, 20, 30});
    uint8_t* c2 = Component({22, 10, 32, 30});
    uint8_t* c3 = Component({34, 10, 44, 30});
    uint8_t* line = Line(5, 40, 10, 30, 30, 20, {c1, c2, c3});
    uint8_t* segs = Array({Segment({10, 10, 44, 30}, {c1, c2, c3}, 0)}, 64);
    SetWords(line, Array({Word({{segs, 1}})}, 68), 1);
    uint8_t* lines = Array({line}, 140);
    SetLine(segs, lines);
    return Handle(lines, 1);
  }
  uint8_t* Handle(uint8_t* lines, int32_t lineCount, int32_t lastParagraph = 0, double confidence = 0.5) {
    std::vector<uint8_t>& group = New(184);
    Put(group, 140, lines);
    Put(group, 148, lineCount);
    Put(group, 152, group.data());
    Put(group, 168, confidence);
    Put(group, 176, confidence);
    std::vector<uint8_t>& handle = New(96);
    Put(handle, 28, group.data());
    Put(handle, 88, lastParagraph);
    return handle.data();
  }

 private:
  std::vector<uint8_t>& New(size_t size) {
    blocks_.emplace_back(size, 0);
    return blocks_.back();
  }
  std::vector<uint8_t*>& Pointers(std::vector<uint8_t*> items) {
    lists_.push_back(std::move(items));
    return lists_.back();
  }
  std::deque<std::vector<uint8_t>> blocks_;
  std::deque<std::vector<uint8_t*>> lists_;
};

// Model outputs for a number of cells: each model's ranked classes given as
// characters of its table with their scores.
class IcrTestOutputs {
 public:
  explicit IcrTestOutputs(int32_t cells) : cells_(cells) {
    outputs.cellCount = cells;
    static const int32_t k[vkocr::IcrModelOutputs::kCount] = {37, 10, 20, 47, 30, 67, 3};
    for (int32_t m = 0; m < vkocr::IcrModelOutputs::kCount; ++m) {
      scores_[m].assign(static_cast<size_t>(cells * k[m]), 0.0f);
      classes_[m].assign(static_cast<size_t>(cells * k[m]), 0);
      outputs.models[m] = {scores_[m].data(), classes_[m].data(), k[m]};
    }
  }
  // Ranked readings of one model for one cell ("O" at .6, "Q" at .3 ...).
  void Set(int32_t model, int32_t cell, std::vector<std::pair<char, float>> ranked) {
    const int32_t k = outputs.models[model].k;
    for (size_t r = 0; r < ranked.size(); ++r) {
      int32_t index = -1;
      for (int32_t c = 0; c < k; ++c)
        if (vkocr::IcrModel_ClassCharacter(model, c) == static_cast<unsigned char>(ranked[r].first)) index = c;
      classes_[model][static_cast<size_t>(cell * k) + r] = index;
      scores_[model][static_cast<size_t>(cell * k) + r] = ranked[r].second;
    }
  }
  vkocr::IcrModelOutputs outputs{};

 private:
  int32_t cells_;
  std::vector<float> scores_[vkocr::IcrModelOutputs::kCount];
  std::vector<int32_t> classes_[vkocr::IcrModelOutputs::kCount];
};

#endif
