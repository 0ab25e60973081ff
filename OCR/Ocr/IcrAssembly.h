// Handwritten zones: the readings of one segment, the choice between the
// word model's and the character models' texts, the word rules, and the
// assembly of a zone's characters from the segmenter's word information.
#ifndef VKOCR_ICRASSEMBLY_H
#define VKOCR_ICRASSEMBLY_H

#include <cstdint>
#include <string>
#include <vector>

#include "IcrRecords.h"
#include "vkspellchecker.h"

namespace vkocr {

// The candidate lists of a segment's character readings.
enum IcrList : int32_t {
  kIcrNumericList,   // L0: digit and number zones, the rebuilt numeric reading
  kIcrLetterList,    // Ll
  kIcrVoteNumeric,   // Ln
  kIcrAlnumList,     // La
  kIcrFullList,      // Lm
  kIcrAllVotes,      // Lv
  kIcrListCount
};

// What PagesHelper_SpellLettersOfWord says about a text.
struct IcrLetterStats {
  int32_t digits = 0, innerOthers = 0, others = 0, listHit = 0;
};

// One segment of the alternative being evaluated, with both readings.
struct IcrSegmentChoice {
  int32_t chosen = 0;  // 0 word model (T1), 1 character models (T2)
  std::wstring chosenText;
  double chosenConfidence = 0;
  bool hasT1 = false, hasT2 = false;
  std::wstring t1, t2, lettersText, alnumText, numericText;
  double c1 = 0, a1 = 0, r2 = 0, a2 = -1;
  IcrLetterStats stats1, stats2;
  vkspellchecker::SpellResultRecord spell1{}, spell2{};
  int32_t chosenSpell = 1;  // 1 or 2
  int32_t chosenList = -1;
  std::vector<IcrCharCandidate> lists[kIcrListCount];
  IcrSegmentView segment;
  int32_t supported = 0;  // K

  const vkspellchecker::SpellResultRecord& ChosenSpelling() const { return chosenSpell == 2 ? spell2 : spell1; }
};

struct OcrZoneEntry;

// ---- the text of a segment ----

// Reads a segment both ways and chooses between the word model's label and
// the character models' text. mode: 0 unrestricted, 1 letters, 2 digits,
// 3 numbers. runningStatus takes the status of spelling T1. 1, or the
// failing status of a builder.
int32_t PagesHelper_ChooseSegmentText(IcrSegmentChoice* choice, const char* label, float confidence,
                                      const IcrModelOutputs* outputs, vkspellchecker::ISpellChecker* checker,
                                      const vkspellchecker::SpellCheckerOptionsRecord* options,
                                      int32_t* runningStatus, int32_t mode);

// The zone's characters from the segmenter's word information (wordInfo)
// and the models' outputs; boxes are scaled by scale. The list is replaced
// (2 x its count allocated, *capacity set). 1, -1 without memory, or the
// failing status of a builder or of the checker's options.
int32_t PagesHelper_AssembleIcrZone(double scale, vkspellchecker::ISpellChecker* checker, bool isLastZone,
                                    const char (*wordLabels)[32], const float* wordConfidences, int32_t wordCount,
                                    const IcrModelOutputs* modelOutputs, const void* wordInfo,
                                    OcrZoneCharactersRecord* zoneCharacters, uint32_t* capacity,
                                    OcrZoneEntry* zoneRecord, int32_t language, int32_t digitsOnly,
                                    int32_t numbersOnly, int32_t lettersOnly);

// ---- character reading builders (T2) ----

// Digit (mode 3) and number (mode 6) zones.
int32_t PagesHelper_BuildDigitCandidates(IcrSegmentView segment, const IcrModelOutputs* outputs,
                                         IcrSegmentChoice* choice, int32_t mode,
                                         vkspellchecker::ISpellChecker* checker, IcrLineView line, int32_t* supported);
int32_t PagesHelper_BuildLetterCandidates(IcrSegmentView segment, const IcrModelOutputs* outputs,
                                          IcrSegmentChoice* choice, int32_t mode,
                                          vkspellchecker::ISpellChecker* checker, IcrLineView line,
                                          int32_t* supported);
int32_t PagesHelper_BuildMixedCandidates(IcrSegmentView segment, const IcrModelOutputs* outputs,
                                         IcrSegmentChoice* choice, int32_t mode,
                                         vkspellchecker::ISpellChecker* checker, IcrLineView line, int32_t* supported);

// ---- word rules ----

bool WideChar_EqualNoCase(wchar_t a, wchar_t b);
bool WideString_EqualNoCase(const std::wstring& a, const std::wstring& b);

struct IcrWordCase {
  int32_t allCapitals = 0;  // AC
  int32_t distinctUpper = 0, distinctLower = 0, neither = 0;  // DU, DL, ND
  int32_t upper = 0, lower = 0, letters = 0;  // U, L, LET
};
int32_t PagesHelper_MeasureWordCase(const std::wstring& word, const IcrSegmentChoice* choice, IcrWordCase* out);
int32_t PagesHelper_NormalizeWordCase(std::wstring* word, const IcrSegmentChoice* choice);
int32_t PagesHelper_TakeCaseFromWord(std::wstring* text, const IcrSegmentChoice* choice,
                                     const vkspellchecker::SpellResultRecord* spelling);
// 1 when it rewrote the separators of a date as slashes.
int32_t PagesHelper_FixDateSlashes(std::wstring* text);
int32_t IsMToHVariantChecked(const wchar_t* a, const wchar_t* b);

}  // namespace vkocr

#endif
