// Hand-built zone character lists for the character post-processing tests:
// kernel-allocated (rules insert characters), laid out word by word.
#ifndef VKOCR_TESTS_POSTPROCESSWORDS_H
#define VKOCR_TESTS_POSTPROCESSWORDS_H

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <set>
#include <string>
#include <vector>

#include "OcrMemory.h"
#include "vkocr.h"
#include "vkspellchecker.h"
#include "WordSetChecker.h"

// One character as the tests lay it out.
inline OcrCharacterRecord PostCharacter(int32_t code, int32_t left, int32_t top, int32_t width, int32_t height,
                                        int32_t confidence = 90) {
  OcrCharacterRecord c;
  memset(&c, 0, sizeof(c));
  c.uStructSize = sizeof(c);
  c.Code = code;
  c.Confidence = confidence;
  c.Bounds = {left, top, left + width, top + height};
  c.Base = height;
  c.FontSize = 10;
  c.FontStyles = 0x20;
  c.Language = 1;
  return c;
}

// A zone list the kernel allocator owns, as recognition hands it over.
class ZoneList {
 public:
  ZoneList() = default;
  // Words separated by spaces; each character 10 wide and 20 tall (or
  // short letters 14 tall) with a gap of 2, words 12 apart.
  explicit ZoneList(const std::wstring& text) {
    std::vector<OcrCharacterRecord> out;
    int32_t x = 10;
    for (wchar_t ch : text) {
      if (ch == L' ') {
        if (!out.empty()) out.back().Positions |= 4;
        x += 10;
        continue;
      }
      const bool small = std::wcschr(L"acemnorsuvwxz", ch) != nullptr;
      const int32_t h = small ? 14 : 20;
      OcrCharacterRecord c = PostCharacter(ch, x, 100 + (20 - h), 10, h);
      c.Base = h;
      if (!out.empty() && out.back().Positions & 4) c.LeadingSpaces = 1;
      out.push_back(c);
      x += 12;
    }
    if (!out.empty()) out.back().Positions |= 4 | 1 | 8;
    Set(out);
  }
  ~ZoneList() { Free(); }
  ZoneList(const ZoneList&) = delete;
  ZoneList& operator=(const ZoneList&) = delete;

  void Set(const std::vector<OcrCharacterRecord>& characters) {
    Free();
    if (characters.empty()) return;
    record.Characters = static_cast<OcrCharacterRecord*>(OCR_ALLOC(characters.size(), sizeof(OcrCharacterRecord)));
    memcpy(record.Characters, characters.data(), characters.size() * sizeof(OcrCharacterRecord));
    record.Count = static_cast<uint32_t>(characters.size());
  }
  OcrCharacterRecord& operator[](size_t i) { return record.Characters[i]; }
  // Character i in a short letter's box (14 tall on the same base line).
  void ShortBox(size_t i) {
    record.Characters[i].Bounds.top = record.Characters[i].Bounds.bottom - 14;
    record.Characters[i].Base = 14;
  }
  std::wstring Text() const {
    std::wstring out;
    for (uint32_t i = 0; i < record.Count; ++i) {
      if (i && record.Characters[i].LeadingSpaces > 0) out += L' ';
      out += static_cast<wchar_t>(record.Characters[i].Code);
    }
    return out;
  }
  // A word record over characters first..last with the list's text.
  OcrWordRecord Word(int32_t first, int32_t last) const {
    OcrWordRecord w;
    memset(&w, 0, sizeof(w));
    w.uStructSize = sizeof(w);
    w.Value = w.InlineValue;
    for (int32_t i = first; i <= last && i - first < 127; ++i) w.InlineValue[i - first] = record.Characters[i].Code;
    w.Bounds = record.Characters[first].Bounds;
    for (int32_t i = first; i <= last; ++i) {
      const OcrRect& b = record.Characters[i].Bounds;
      w.Bounds.left = std::min(w.Bounds.left, b.left);
      w.Bounds.top = std::min(w.Bounds.top, b.top);
      w.Bounds.right = std::max(w.Bounds.right, b.right);
      w.Bounds.bottom = std::max(w.Bounds.bottom, b.bottom);
    }
    w.FirstCharacterIndex = first;
    w.LastCharacterIndex = last;
    return w;
  }
  OcrWordRecord Whole() const { return Word(0, static_cast<int32_t>(record.Count) - 1); }

  OcrZoneCharactersRecord record{sizeof(OcrZoneCharactersRecord), nullptr, 0};

 private:
  void Free() {
    if (record.Characters) OCR_FREE(record.Characters);
    record.Characters = nullptr;
    record.Count = 0;
  }
};

// A checker over a word set: suggestions come from a table of its own.
class TableChecker : public WordSetChecker {
 public:
  TableChecker(std::set<std::wstring> words, std::vector<std::pair<std::wstring, std::vector<std::wstring>>> s = {})
      : WordSetChecker(1, std::move(words)), suggestions_(std::move(s)) {}
  int32_t GetOptions(vkspellchecker::SpellCheckerOptionsRecord* o) override {
    o->OcrMode = 0;
    o->MaximumEditDistance = 2;
    return 1;
  }
  int32_t Spell(const wchar_t* w, vkspellchecker::SpellResultRecord* r,
                const vkspellchecker::SpellCheckerOptionsRecord* o) override {
    ++spells;
    IsWordCorrect(w, r, o);
    --verdicts;
    r->SuggestionCount = 0;
    r->BestEditDistance = -1;
    for (auto& entry : suggestions_) {
      if (entry.first != w) continue;
      for (auto& s : entry.second) {
        wcsncpy(r->Suggestions[r->SuggestionCount], s.c_str(), 255);
        r->SuggestionsWeights[r->SuggestionCount] = 20000;
        r->SuggestionsEditDistances[r->SuggestionCount] = 1;
        ++r->SuggestionCount;
      }
      if (r->SuggestionCount) r->BestEditDistance = 1;
    }
    return 1;
  }
  int32_t IsWordCorrect(const wchar_t* w, vkspellchecker::SpellResultRecord* r,
                        const vkspellchecker::SpellCheckerOptionsRecord* o) override {
    ++verdicts;
    if (o) lastOcrMode = o->OcrMode, lastDistance = o->MaximumEditDistance;
    wcsncpy(r->Word, w, 255);
    return WordSetChecker::IsWordCorrect(w, r, o);
  }

  int32_t spells = 0, verdicts = 0, lastOcrMode = -1, lastDistance = -1;

 private:
  std::vector<std::pair<std::wstring, std::vector<std::wstring>>> suggestions_;
};

#endif
