// The character post-processing pass over one text zone: word by word, the
// quick checks of correct words, the gap, stroke, digit and amount rules,
// and the spelling stage with its suggestions and letter trials.
#include <algorithm>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "CharacterPostProcessing.h"
#include "OcrEngine.h"
#include "OcrPage.h"
#include "OcrResultFilters.h"
#include "OcrSettingManager.h"
#include "OcrSpellCheckManager.h"
#include "PostProcessText.h"
#include "RecognitionData.h"
#include "ZonePostProcessing.h"
#include "vkspellchecker.h"
#include "vkstatus.h"

namespace vkocr {

using namespace post;
using vkspellchecker::SpellResultRecord;

namespace {

enum Tradeoff : int32_t { kAccurate = 0, kBalanced = 1, kFast = 2 };

// A character read at least this sure is clear: the figures of a numbered
// name, the letters its look-alikes replace, the strokes closing a name.
constexpr int32_t kClearConfidence = 70;

// The word with its ones read as l.
std::wstring WithEll(std::wstring word) {
  std::replace(word.begin(), word.end(), L'1', L'l');
  return word;
}

// Character i stands at least 0.8 of the tallest of tf..tl: no raised
// note mark ("Marked1" with a small 1 is the word rules' own).
bool FullHeight(const OcrCharacterRecord* c, int32_t tf, int32_t tl, int32_t i) {
  int32_t tallest = 0;
  for (int32_t k = tf; k <= tl; ++k) tallest = std::max(tallest, Height(c[k]));
  return Height(c[i]) >= 0.8 * tallest;
}

// A one read clearly (70 or more), half as wide as tall and at least 0.8 of
// the tallest of tf..tl: a figure's flag and foot, which a plain l lacks,
// closing a name ("col1", "filler1") or standing between its letters
// ("sp1end", "golfb1p": codes of letters and figures).
bool ClearFlaggedOne(const OcrCharacterRecord* c, int32_t tf, int32_t tl, int32_t i) {
  return c[i].Confidence >= kClearConfidence && FlaggedOne(c[i]) && FullHeight(c, tf, tl, i);
}

// Where the spelling stage starts for a word.
enum class Stage { kOneAndEll, kZeroAndBar, kSpelling };

// The word counts over current codes of a range.
struct Counts {
  int32_t length = 0, letters = 0, upper = 0, digits = 0, zeros = 0, bigO = 0, smallO = 0, ells = 0, commas = 0,
          stops = 0, nineG = 0, tallestDigit = 0, shortestO = 0;
};

Counts CountRange(const OcrCharacterRecord* c, int32_t first, int32_t last) {
  Counts k;
  k.length = last - first + 1;
  const bool maybeNine = k.length > 0 && c[first].Confidence <= 94;
  k.shortestO = 1 << 30;
  for (int32_t i = first; i <= last; ++i) {
    const int32_t code = c[i].Code;
    if (IsDigit(code)) {
      ++k.digits;
      k.zeros += code == L'0';
      k.tallestDigit = std::max(k.tallestDigit, Height(c[i]));
    } else if (code == L'O') {
      ++k.bigO;
    } else if (code == L'o') {
      ++k.smallO;
      k.shortestO = std::min(k.shortestO, Height(c[i]));
    } else if (code == L'g' && maybeNine) {
      ++k.nineG;
    } else if (IsLetter(code)) {
      ++k.letters;
      k.upper += IsUpper(code);
      k.ells += code == L'l';
    } else if (code == L',') {
      ++k.commas;
    } else if (code == L'.') {
      ++k.stops;
    }
  }
  if (!k.smallO) k.shortestO = 0;
  return k;
}

class CharacterPass {
 public:
  CharacterPass(Internal::CharacterSizeCalculator* calculator, vkspellchecker::ISpellChecker* checker,
                const Internal::RecognitionData* context, OcrZoneCharactersRecord* list, int32_t language)
      : calc_(calculator), checker_(checker), context_(context), list_(list), language_(language) {}

  int32_t Run();

 private:
  enum Outcome { kNext, kSkipJoined, kRedo };

  OcrCharacterRecord* C() { return list_->Characters; }
  bool Valid(int32_t first, int32_t last) const {
    return first >= 0 && last >= first && static_cast<uint32_t>(last) < list_->Count;
  }
  // The working word with its text filled from the current codes.
  OcrWordRecord CurrentWord(size_t index) {
    OcrWordRecord w = words_[index];
    w.Value = w.InlineValue;
    const int32_t first = w.FirstCharacterIndex + offset_, last = w.LastCharacterIndex + offset_;
    int32_t k = 0;
    for (int32_t i = first; Valid(first, last) && i <= last && k < 127; ++i) w.InlineValue[k++] = static_cast<wchar_t>(C()[i].Code);
    w.InlineValue[k] = L'\0';
    return w;
  }
  void Trim(int32_t* first, int32_t* last) {
    OcrCharacters_TrimRange(C(), first, last);
  }
  bool Fill(int32_t first, int32_t last) {
    try {
      buffer_.assign(static_cast<size_t>(std::max(0, last - first + 1)), L' ');
    } catch (...) {
      return false;
    }
    for (int32_t i = first; i <= last; ++i) buffer_[static_cast<size_t>(i - first)] = static_cast<wchar_t>(C()[i].Code);
    return true;
  }
  bool Correct(const std::wstring& text) {
    // Only the answer is wanted: the check's own per-thread record serves.
    return !text.empty() && PagesHelper_IsWordCorrect(checker_, text.c_str(), language_);
  }
  bool Has(wchar_t c) const { return buffer_.find(c) != std::wstring::npos; }
  bool HasAny(const wchar_t* set) const { return buffer_.find_first_of(set) != std::wstring::npos; }

  int32_t ReadSettings();
  int32_t Word(size_t index, Outcome* outcome);
  // Word index lost `removed` characters of its own: its range as stored
  // (the offset counts them already) and first..last as the pass has them.
  void AfterRemoval(size_t index, int32_t removed, int32_t* first, int32_t* last) {
    *last -= removed;
    words_[index].FirstCharacterIndex += removed;
    *first = words_[index].FirstCharacterIndex + offset_;
  }
  int32_t QuickPath(size_t index, int32_t first, int32_t last, int32_t tf, int32_t tl, bool* done);
  int32_t ReplaceBySplit(size_t index, int32_t first, int32_t last, Outcome* outcome);
  void AfterJoin(size_t index);
  void HyphenContinuation(int32_t tf, int32_t tl);
  int32_t Spelling(size_t index, int32_t first, int32_t last, int32_t tf, int32_t tl, Stage stage);
  bool OneAndEll(size_t index, int32_t tf, int32_t tl);
  void Closing(size_t index, int32_t tf, int32_t tl, bool firstHalf);
  bool TrySuggestion(const wchar_t* suggestion, int32_t tf, int32_t tl);
  bool PieceOfSplitWord(size_t index, int32_t first, int32_t last, int32_t tf, int32_t tl);
  bool StaysAsRead(int32_t tf, int32_t tl, const SpellResultRecord& r);
  int32_t LettersEnd(int32_t tf, int32_t tl);
  int32_t NumberedName(int32_t tf, int32_t tl);
  bool MendNumberedName(int32_t tf, int32_t end);
  bool CutM(int32_t tf, int32_t tl);
  bool FigureReadAsCapital(int32_t first, int32_t last);
  bool StrokesAfterName(int32_t first, int32_t last);
  void AfterSuggestions(size_t index, int32_t tf, int32_t tl, bool swapped, wchar_t swappedFrom, const wchar_t* tried,
                        int32_t* status, bool* split);

  Internal::CharacterSizeCalculator* calc_;
  vkspellchecker::ISpellChecker* checker_;
  const Internal::RecognitionData* context_;
  OcrZoneCharactersRecord* list_;
  int32_t language_;

  int32_t tradeoff_ = kBalanced;
  bool idCard_ = false;
  bool engineCertain_ = false;  // the engine's dictionary vouched for the current word
  int32_t spellEngine_ = 1;

  std::vector<OcrWordRecord> words_;
  int32_t offset_ = 0;
  bool hyphen_ = false;
  int32_t splitCountdown_ = 0;
  std::wstring buffer_;
  std::unique_ptr<SpellResultRecord> result_;
  // Widths of the characters the engine read as 1 and as l in the zone,
  // before any rule changed them.
  std::vector<int32_t> oneWidths_, ellWidths_;
};

int32_t CharacterPass::ReadSettings() {
  OcrEngine* engine = context_ && context_->page ? context_->page->Engine() : nullptr;
  if (!engine) return 1;
  if (OcrSpellCheckManager* manager = engine->GetSpellCheckManager()) {
    const int32_t status = manager->GetSpellCheckEngine(&spellEngine_);
    if (status != 1) return status;
  }
  if (OcrSettingManager* settings = engine->GetSettingManager()) {
    int32_t value = 0;
    if (settings->GetEnumValue("Recognition.RecognitionModuleTradeoff", &value) == 1) tradeoff_ = value;
    if (settings->GetEnumValue("Recognition.ImageType", &value) == 1) idCard_ = value == 1;
  }
  return 1;
}

// The words of characters first..last, with stored indices of this pass.
int32_t RangeWords(OcrZoneCharactersRecord* list, int32_t first, int32_t last, int32_t offset,
                   std::vector<OcrWordRecord>* out) {
  OcrZoneCharactersRecord part{sizeof(OcrZoneCharactersRecord), list->Characters + first,
                               static_cast<uint32_t>(last - first + 1)};
  OcrPageCharactersRecord page{sizeof(OcrPageCharactersRecord), &part, 1};
  OcrZoneWordsRecord words{sizeof(OcrZoneWordsRecord), nullptr, 0};
  // The range's own last character ends its last word whatever its marks.
  const int32_t status = OcrPage_GetZoneWords(&page, 0, &words);
  if (status != 1) return status;
  try {
    for (uint32_t w = 0; w < words.Count; ++w) {
      OcrWordRecord record = words.Words[w];
      record.Value = nullptr;
      record.FirstCharacterIndex += first - offset;
      record.LastCharacterIndex += first - offset;
      out->push_back(record);
    }
  } catch (...) {
    OcrPage_FreeWords(&words);
    return VK_ERR_NO_MEMORY;
  }
  OcrPage_FreeWords(&words);
  return 1;
}

int32_t CharacterPass::Run() {
  int32_t status = ReadSettings();
  if (status != 1) return status;
  result_.reset(new (std::nothrow) SpellResultRecord);
  if (!result_) return VK_ERR_NO_MEMORY;
  if (!list_->Count || !list_->Characters) return 1;
  for (uint32_t i = 0; i < list_->Count; ++i) {
    const OcrCharacterRecord& ch = list_->Characters[i];
    if (ch.Code == L'1') oneWidths_.push_back(Width(ch));
    if (ch.Code == L'l') ellWidths_.push_back(Width(ch));
  }
  if (!idCard_) PagesHelper_DropRulePieces(list_);
  if (!idCard_) PagesHelper_FixTallSBesideFigures(list_);
  if (!idCard_) PagesHelper_FixSevenReadAsQuestion(list_);
  if (!idCard_) PagesHelper_DropGlyphDebris(list_);
  if (!idCard_) PagesHelper_JoinFigurePieces(list_);
  if (!idCard_) PagesHelper_FixWideStrokesAtWordEnd(list_, checker_, language_);
  if (!idCard_) PagesHelper_FixWideStrokesInsideLetters(list_, checker_, language_);
  if (!idCard_) PagesHelper_FixShortStrokeOpeningWord(list_, checker_, language_);
  if (!idCard_) PagesHelper_FixHeightLookAlikes(list_, checker_, language_);
  status = RangeWords(list_, 0, static_cast<int32_t>(list_->Count) - 1, 0, &words_);
  if (status != 1) return status;
  for (size_t index = 0; index < words_.size();) {
    Outcome outcome = kNext;
    status = Word(index, &outcome);
    if (status != 1) return status;
    if (outcome == kRedo) continue;
    index += outcome == kSkipJoined ? 2 : 1;
  }
  // Numbers the word rules joined or changed are measured and read again.
  if (!idCard_ && list_->Count) {
    PagesHelper_FixHeightLookAlikes(list_, checker_, language_);
    std::vector<OcrWordRecord> words;
    status = RangeWords(list_, 0, static_cast<int32_t>(list_->Count) - 1, 0, &words);
    if (status != 1) return status;
    for (const OcrWordRecord& w : words) PagesHelper_FixLookAlikesInNumber(list_, &w, 0);
    PagesHelper_FixStrokesByWidth(list_);
    // After the stroke rule: only then are a name's l's letters ("tal1D01");
    // the dictionary's end of a name outweighs the widths.
    for (const OcrWordRecord& w : words) {
      StrokesAfterName(w.FirstCharacterIndex, w.LastCharacterIndex);
      FigureReadAsCapital(w.FirstCharacterIndex, w.LastCharacterIndex);
    }
    for (size_t k = 0; k + 2 < words.size(); ++k)
      PagesHelper_FixDayBeforeMonth(list_, &words[k], &words[k + 1], &words[k + 2]);
  }
  return 1;
}

void CharacterPass::AfterJoin(size_t index) {
  // The joined word, the next one, is not read again: a hyphen ending it
  // still carries the word on to the next line ("befo re-").
  if (index + 1 >= words_.size()) return;
  const int32_t last = words_[index + 1].LastCharacterIndex + offset_;
  if (!hyphen_ && Valid(last, last) && C()[last].Code == L'-') hyphen_ = true;
}

void CharacterPass::HyphenContinuation(int32_t tf, int32_t tl) {
  hyphen_ = false;
  if (HasAny(L"|0")) PagesHelper_FixCapsAfterHyphen(list_, tf, tl);
}

int32_t CharacterPass::QuickPath(size_t index, int32_t first, int32_t last, int32_t tf, int32_t tl, bool* done) {
  *done = true;
  if (tl < tf) return 1;
  OcrCharacterRecord* c = C();
  if (tl - tf + 1 > 2)
    for (int32_t i = tf + 1; i < tl; ++i)
      if (c[i].FontStyles & 0xC0) return 1;
  const TextCounts counts(buffer_.c_str());
  int32_t round = 0;
  for (wchar_t ch : buffer_) round += ch == L'O' || ch == L'o';
  if (counts.digits > 1 || HasAny(L"`'|\\/") || !Correct(buffer_)) {
    *done = false;
    return 1;
  }
  OcrWordRecord w = CurrentWord(index);
  PagesHelper_FixWebAndMixedCase(calc_, checker_, buffer_.c_str(), &w, tf, list_);
  const int32_t length = counts.length;
  const bool dollar = buffer_[0] == L'S' || buffer_[0] == L's' || buffer_[0] == L'$';
  if (counts.digits && counts.zeros == counts.digits && (length > 4 || (dollar && length / 2 < round + 1))) {
    PagesHelper_FixDollarAmount(list_, &w, offset_);
  } else if (counts.ones == counts.digits && 3 * counts.ones < length + 1) {
    PagesHelper_FixOneAsL(list_, &w, offset_, buffer_.c_str());
  }
  if (hyphen_) {
    HyphenContinuation(tf, tl);
  } else if (C()[last].Code == L'-') {
    hyphen_ = true;
  } else {
    if (!Fill(tf, tl)) return VK_ERR_NO_MEMORY;
    PagesHelper_SplitAtCommas(calc_, checker_, buffer_.c_str(), &w, tf, tl, list_);
  }
  (void)first;
  return 1;
}

int32_t CharacterPass::ReplaceBySplit(size_t index, int32_t first, int32_t last, Outcome* outcome) {
  std::vector<OcrWordRecord> pieces;
  const int32_t status = RangeWords(list_, first, last, offset_, &pieces);
  if (status != 1) return status;
  if (pieces.size() <= 1) return 1;
  try {
    words_.erase(words_.begin() + static_cast<std::ptrdiff_t>(index));
    words_.insert(words_.begin() + static_cast<std::ptrdiff_t>(index), pieces.begin(), pieces.end());
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
  splitCountdown_ = static_cast<int32_t>(pieces.size());
  *outcome = kRedo;
  return 1;
}

int32_t CharacterPass::Word(size_t index, Outcome* outcome) {
  OcrWordRecord& stored = words_[index];
  int32_t first = stored.FirstCharacterIndex + offset_, last = stored.LastCharacterIndex + offset_;
  if (!Valid(first, last)) return 1;
  int32_t tf = first, tl = last;
  Trim(&tf, &tl);
  if (!Fill(tf, tl)) return VK_ERR_NO_MEMORY;
  // An H cut into stems and a bar reads as a hyphenated word the checker passes.
  if (Has(L'-') && !idCard_) {
    const int32_t before = offset_;
    if (PagesHelper_JoinCutH(list_, checker_, language_, tf, tl, &offset_)) {
      const int32_t removed = before - offset_;
      AfterRemoval(index, removed, &first, &last);
      tl -= removed;
      if (!Fill(tf, tl)) return VK_ERR_NO_MEMORY;
    }
  }
  // Identity-card codes mix letters and digits on purpose. The next word
  // takes its figures too, so a number spaced apart is seen whole.
  if (!idCard_) {
    for (size_t k = index; k < words_.size() && k <= index + 1; ++k) {
      const OcrWordRecord w = CurrentWord(k);
      PagesHelper_FixLookAlikesInNumber(list_, &w, offset_);
    }
    const OcrWordRecord code = CurrentWord(index);
    PagesHelper_FixCodeLetters(list_, &code, offset_);
    if (!Fill(tf, tl)) return VK_ERR_NO_MEMORY;
  }
  // Every piece of a split counts down, whichever path it takes: a piece
  // the quick path or a joined number took left the countdown to skip the
  // words after them.
  const bool piece = splitCountdown_ > 0;
  if (piece) --splitCountdown_;
  {
    // The joined number is the next word: it is read on from there.
    OcrZoneWordsRecord record{sizeof(OcrZoneWordsRecord), words_.data(), static_cast<uint32_t>(words_.size())};
    if (PagesHelper_JoinSpacedNumber(list_, &record, static_cast<int32_t>(index), offset_)) return 1;
  }
  // Pieces of one word cut at a narrow gap, a piece the checker knows too.
  if (!idCard_ && !hyphen_ && !piece) {
    OcrZoneWordsRecord record{sizeof(OcrZoneWordsRecord), words_.data(), static_cast<uint32_t>(words_.size())};
    int32_t joined = 0;
    if (PagesHelper_JoinWordPieces(list_, &record, static_cast<int32_t>(index), offset_, checker_, language_, &joined)) {
      AfterJoin(index);
      *outcome = kSkipJoined;
      return 1;
    }
  }
  if (tradeoff_ == kBalanced || tradeoff_ == kFast) {
    if (tl < tf) return 1;
    bool done = false;
    const int32_t status = QuickPath(index, first, last, tf, tl, &done);
    if (status != 1 || done) return status;
  }

  // Gap check.
  if (!piece) {
    OcrZoneWordsRecord record{sizeof(OcrZoneWordsRecord), words_.data(), static_cast<uint32_t>(words_.size())};
    int32_t joined = 0;
    if (PagesHelper_CheckWordGaps(context_, list_, &record, static_cast<int32_t>(index), offset_, checker_, language_,
                                  &joined, idCard_)) {
      if (joined) {
        AfterJoin(index);
        *outcome = kSkipJoined;
        return 1;
      }
      const int32_t status = ReplaceBySplit(index, first, last, outcome);
      if (status != 1 || *outcome == kRedo) return status;
      return 1;
    }
  }
  OcrCharacterRecord* c = C();
  int32_t lowest = 100;
  engineCertain_ = true;  // before the pass marks clear words certain itself
  for (int32_t i = first; i <= last; ++i) {
    lowest = std::min(lowest, c[i].Confidence);
    engineCertain_ = engineCertain_ && c[i].WordIsCertain;
  }
  if (lowest > 89)
    for (int32_t i = first; i <= last; ++i) c[i].WordIsCertain = 1;

  const int32_t n = last - first + 1;
  if (n == 1) {
    if (c[first].Code == L'g' && c[first].Confidence < 90)
      PagesHelper_FixGAsNine(list_, stored.FirstCharacterIndex, offset_, false);
    return 1;
  }
  if (hyphen_) {
    HyphenContinuation(tf, tl);
    return 1;
  }
  if (c[last].Code == L'-') {
    hyphen_ = true;
    return 1;
  }
  if (n < 64) {
    OcrWordRecord w = CurrentWord(index);
    wchar_t scratch[512];
    const int32_t before = offset_;
    if (PagesHelper_FixCompositeLetters(calc_, checker_, &w, scratch, first, last, list_, &offset_, language_, idCard_))
      return 1;
    const int32_t removed = before - offset_;
    if (removed > 0) {
      AfterRemoval(index, removed, &first, &last);
      if (last < first) return 1;
    }
  }
  c = C();
  tf = first;
  tl = last;
  Trim(&tf, &tl);
  if (tl < tf) return 1;
  if (!Fill(tf, tl)) return VK_ERR_NO_MEMORY;

  // Two letters of different case on one base line.
  if (tl - tf == 1) {
    OcrCharacterRecord &a = c[tf], &b = c[tl];
    const bool letters = IsLetter(a.Code) && IsLetter(b.Code) && IsUpper(a.Code) != IsUpper(b.Code);
    if (letters && std::abs(Height(a) - Height(b)) <= 2 && a.Bounds.top + a.Base == b.Bounds.top + b.Base &&
        std::abs(a.Bounds.top + a.Base - a.Bounds.bottom) <= 2 && std::abs(b.Bounds.top + b.Base - b.Bounds.bottom) <= 2) {
      if (IsLower(a.Code) && b.Code != L'I' && In(L"cmosuvwxz", a.Code)) OcrCharacters_ReplaceCode(c, tf, ToUpper(a.Code));
      else if (a.Code != L'I' && IsLower(b.Code) && In(L"cmosuvwxz", b.Code)) OcrCharacters_ReplaceCode(c, tl, ToUpper(b.Code));
    }
  }
  if (HasAny(L"|`")) PagesHelper_FixBarsAndBackquotes(buffer_.c_str(), tf, tl, list_, calc_);

  OcrWordRecord w = CurrentWord(index);
  Counts k = CountRange(c, tf, tl);
  const int32_t len = k.length;
  const int32_t lettersEtc = k.letters + k.smallO + k.nineG;
  bool toCopy = false;
  if (k.digits && (k.bigO || k.smallO) &&
      ((lettersEtc < k.digits + k.bigO + k.smallO && len > 5) ||
       (lettersEtc < k.digits + k.smallO && k.digits + k.smallO == len && k.smallO &&
        std::abs(k.tallestDigit - k.shortestO) <= 2))) {
    PagesHelper_FixOAsZeroBySize(list_, &w, offset_);
    if (k.digits > 5 || (idCard_ && k.digits > 3)) PagesHelper_FixDatesInWord(list_, &w, offset_, idCard_, nullptr);
    return 1;
  }
  if (!k.letters && k.nineG && k.digits) {
    for (int32_t i = tf; i <= tl; ++i)
      if (c[i].Code == L'g') PagesHelper_FixGAsNine(list_, i - offset_, offset_, true);
    PagesHelper_FixOInNumber(list_, &w, offset_);
    return 1;
  }
  if (k.digits && k.zeros == k.digits && (len - 1) / 2 < lettersEtc) {
    PagesHelper_FixDollarAmount(list_, &w, offset_);
    toCopy = true;
  }
  if (!toCopy) {
    const wchar_t head = buffer_[0];
    if ((head == L'S' || head == L's' || head == L'$') && k.letters <= 1) {
      if ((k.bigO || k.smallO) && 2 * (len - 1) / 3 < k.bigO + k.smallO + k.zeros + k.digits) {
        PagesHelper_FixDollarAmount(list_, &w, offset_);
      } else if (head != L'$' && !idCard_ && k.letters == 1 && !k.bigO && !k.smallO && 2 * (len - 1) / 3 < k.digits &&
                 k.digits + k.commas + k.stops + 1 == len) {
        OcrCharacters_ReplaceCode(c, tf, L'$');
      }
    } else if (2 * k.digits > len) {
      int32_t applied = 0;
      PagesHelper_FixDateWord(list_, &w, offset_, idCard_, &applied);
      if (applied) return 1;
    }
  }

  // Copy step.
  c = C();
  if (!Fill(tf, tl)) return VK_ERR_NO_MEMORY;
  k = CountRange(c, tf, tl);
  if (HasAny(L"|`")) {
    PagesHelper_FixBarsAndBackquotes(buffer_.c_str(), tf, tl, list_, calc_);
  } else {
    bool allUpper = true, certain = true;
    int32_t minimum = 100;
    for (int32_t i = tf; i <= tl; ++i) {
      allUpper = allUpper && IsUpper(c[i].Code);
      certain = certain && c[i].WordIsCertain;
      minimum = std::min(minimum, c[i].Confidence);
    }
    const int32_t upper = k.upper;
    const bool capitals = (len <= 9 && IsUpper(buffer_[0]) && IsUpper(buffer_[len - 1])) || allUpper ||
                          (!k.zeros && upper + k.bigO + k.digits == len && certain);
    if (capitals) {
      const bool aii = buffer_ == L"AII";
      if (len > 3 && k.digits == 1 && upper + k.bigO + 1 == len) {
        std::wstring copy = buffer_;
        size_t at = copy.find(L'0');
        wchar_t letter = L'O';
        if (at == std::wstring::npos) at = copy.find(L'1'), letter = L'I';
        if (at != std::wstring::npos) {
          copy[at] = letter;
          if (Correct(copy)) {
            OcrCharacters_ReplaceCode(c, tf + static_cast<int32_t>(at), letter);
            return 1;
          }
        }
      }
      if (upper + k.bigO == 3) {
        if (len == 3 && minimum > 74 && !aii) return 1;
      } else if (!aii) {
        if (idCard_ && k.ells + upper == len && 3 * upper > 2 * len)
          for (int32_t i = tf; i <= tl; ++i)
            if (c[i].Code == L'l') OcrCharacters_ReplaceCode(c, i, L'I');
        return 1;
      }
    }
  }

  // A parenthesis read for a C.
  c = C();
  if (!Fill(tf, tl)) return VK_ERR_NO_MEMORY;
  if (tf > 0 && c[tf - 1].Code == L'(' && Height(c[tf - 1]) < 2 * Width(c[tf - 1])) {
    if (Correct(L"C" + buffer_)) {
      OcrCharacters_ReplaceCode(c, tf - 1, L'C');
      return 1;
    }
  }
  int32_t slanted = 0;
  for (int32_t i = tf; i <= tl; ++i)
    if (c[i].Code == L'f' && c[i].Bounds.bottom - (c[i].Bounds.top + c[i].Base) > Height(c[i]) / 7) ++slanted;
  if (slanted == 1 && len > 5) {
    int32_t split = 0;
    const int32_t status = PagesHelper_InsertMissingSpaces(calc_, checker_, buffer_.c_str(), tf, tl, list_, language_, &split);
    if (status != 1) return status;
    if (split) return 1;
    return Spelling(index, first, last, tf, tl, Stage::kOneAndEll);
  }
  if (len > 3) return Spelling(index, first, last, tf, tl, Stage::kOneAndEll);
  if (len == 3 && Has(L'0')) return Spelling(index, first, last, tf, tl, Stage::kZeroAndBar);
  if (len == 2 && (buffer_ == L"ll" || buffer_ == L"Il" || buffer_ == L"lI")) {
    const OcrCharacterRecord &a = c[tf], &b = c[tl];
    const bool slim = (Height(a) > 3 * Width(a) && Height(b) > 3 * Width(b)) ||
                      (Height(a) > 1.8 * Width(a) && Height(b) > 1.8 * Width(b) && (a.FontStyles & 1));
    bool doubtful;
    if (a.Code == b.Code) doubtful = a.Confidence <= 94 && b.Confidence <= 94;
    else doubtful = (a.Code == L'l' ? a.Confidence : b.Confidence) <= 94;
    if (slim && doubtful) {
      OcrCharacters_ReplaceCode(c, tf, L'I');
      OcrCharacters_ReplaceCode(c, tl, L'I');
    }
    return 1;
  }
  if (len == 3 && IsDigit(buffer_[2]) && (buffer_.compare(0, 2, L"Of") == 0 || buffer_.compare(0, 2, L"of") == 0 ||
                                          buffer_.compare(0, 2, L"OF") == 0))
    return 1;
  return Spelling(index, first, last, tf, tl, Stage::kSpelling);
}

// Ones and ells by their neighbours; true when it changed a character.
bool CharacterPass::OneAndEll(size_t index, int32_t tf, int32_t tl) {
  OcrCharacterRecord* c = C();
  const int32_t len = tl - tf + 1;
  int32_t letters = 0, lower = 0, digits = 0, ones = 0, apostrophes = 0;
  for (int32_t i = tf; i <= tl; ++i) {
    const int32_t code = c[i].Code;
    letters += IsLetter(code);
    lower += IsLower(code);
    digits += IsDigit(code);
    ones += code == L'1';
    apostrophes += code == L'\'';
  }
  bool changed = false;
  auto lowConfidence = [&](const OcrCharacterRecord& ch) {
    return ch.Confidence < 91 || (ch.Confidence <= 95 && ch.GuessCode1 == L'1');
  };
  bool firstBecameOne = false, lastBecameOne = false;
  auto digitContext = [&]() {
    for (int32_t i = tf + 1; i < tl; ++i)
      if ((c[i].Code == L'l' || c[i].Code == L'I') && IsDigit(c[i - 1].Code) && IsDigit(c[i + 1].Code) &&
          lowConfidence(c[i])) {
        OcrCharacters_ReplaceCode(c, i, L'1');
        changed = true;
      }
    if (tf + 2 <= tl && (c[tf].Code == L'l' || c[tf].Code == L'I') && lowConfidence(c[tf]) &&
        IsDigit(c[tf + 1].Code) && IsDigit(c[tf + 2].Code)) {
      OcrCharacters_ReplaceCode(c, tf, L'1');
      changed = firstBecameOne = true;
    }
    if (tl - 2 >= tf && (c[tl].Code == L'l' || c[tl].Code == L'I') && lowConfidence(c[tl]) &&
        IsDigit(c[tl - 1].Code) && IsDigit(c[tl - 2].Code)) {
      OcrCharacters_ReplaceCode(c, tl, L'1');
      changed = lastBecameOne = true;
    }
  };
  const bool holdsOne = Has(L'1');
  if (buffer_[0] != L'1' && holdsOne) {
    if (lower >= letters - 1 && digits == ones && ones <= 3 && apostrophes < 2 && letters >= 2 * ones) {
      const int32_t known = letters + digits + apostrophes;
      for (int32_t i = tf + 1; i <= tl; ++i) {
        if (c[i].Code != L'1' || c[i].Confidence > 95) continue;
        // A clear flagged one closing a name or between its letters stays,
        // unless read as l it makes a word: a fixed pitch's l spans its cell
        // with its foot ("total", "model").
        const bool between = i < tl && IsLetter(c[i - 1].Code) && IsLetter(c[i + 1].Code);
        if ((i == tl || (between && NarrowerThanLetters(c, tf, tl, Width(c[i])))) && ClearFlaggedOne(c, tf, tl, i) &&
            !Correct(WithEll(buffer_)))
          continue;
        if (known == len || (known >= len - 2 && between)) {
          OcrCharacters_ReplaceCode(c, i, L'l');
          changed = true;
        }
      }
    } else if (len >= 6 && 3 * digits >= 2 * len) {
      digitContext();
    }
  } else if (HasAny(L"lI") && len > 5 && 3 * digits >= 2 * len) {
    digitContext();
    // A one split off the digits beside it joins them again.
    auto touching = [&](const OcrCharacterRecord& digit, const OcrCharacterRecord& one, bool before) {
      const int32_t h = Height(one);
      const int32_t gap = before ? one.Bounds.left - digit.Bounds.right : digit.Bounds.left - one.Bounds.right;
      const int32_t overlap = std::min(one.Bounds.bottom, digit.Bounds.bottom) - std::max(one.Bounds.top, digit.Bounds.top);
      return IsDigit(digit.Code) && gap < h / 4.0 && overlap > h / 2.0;
    };
    if (firstBecameOne && tf > 0 && touching(c[tf - 1], c[tf], true)) {
      c[tf].LeadingSpaces = 0;
      c[tf - 1].Positions &= ~static_cast<uint32_t>(kEndOfWord);
    }
    if (lastBecameOne && static_cast<uint32_t>(tl + 1) < list_->Count && touching(c[tl + 1], c[tl], false)) {
      c[tl + 1].LeadingSpaces = 0;
      c[tl].Positions &= ~static_cast<uint32_t>(kEndOfWord);
    }
  }
  if (changed && digits > 5) {
    OcrWordRecord w = CurrentWord(index);
    PagesHelper_FixDatesInWord(list_, &w, offset_, idCard_, nullptr);
  }
  return changed;
}

bool CharacterPass::TrySuggestion(const wchar_t* suggestion, int32_t tf, int32_t tl) {
  return PagesHelper_ApplySuggestion(calc_, suggestion, buffer_.c_str(), tf, tl, list_, &offset_, false, nullptr, -1,
                                     false, false, 0) == 1;
}

// A rejected word that, run together with its neighbour on the line (or
// with both), makes an accepted word is one the engine broke in two
// ("flowchar t") or three ("p ermi ssively"). Its
// suggestions cover only its own letters: laid onto it they would add the
// neighbour's letters a second time or drop letters to make a shorter word.
bool CharacterPass::PieceOfSplitWord(size_t index, int32_t first, int32_t last, int32_t tf, int32_t tl) {
  constexpr uint32_t kLineEnds = kEndOfLine | kEndOfParagraph | kEndOfZone;
  constexpr size_t kLongest = 64;
  const OcrCharacterRecord* c = C();
  // Letters only: the checker passes texts with digits or signs, which
  // would make a number and the word beside it look like one word.
  auto letters = [](const std::wstring& text) {
    return std::all_of(text.begin(), text.end(), [](wchar_t ch) { return IsLetter(ch); });
  };
  if (!letters(buffer_)) return false;
  auto trimmedText = [&](size_t w, int32_t* from, int32_t* to, std::wstring* text) {
    *from = words_[w].FirstCharacterIndex + offset_;
    *to = words_[w].LastCharacterIndex + offset_;
    if (!Valid(*from, *to)) return false;
    int32_t a = *from, b = *to;
    Trim(&a, &b);
    // Punctuation between the two parts means two words.
    if (a != *from || b != *to) return false;
    text->clear();
    for (int32_t i = a; i <= b; ++i) *text += static_cast<wchar_t>(c[i].Code);
    return letters(*text);
  };
  std::wstring after, before;
  int32_t from = 0, to = 0;
  const bool joinsNext = tl == last && !(c[last].Positions & kLineEnds) && index + 1 < words_.size() &&
                         trimmedText(index + 1, &from, &to, &after) && from == last + 1;
  if (!joinsNext) after.clear();
  const bool joinsPrevious = tf == first && index > 0 && trimmedText(index - 1, &from, &to, &before) &&
                             to == first - 1 && !(c[to].Positions & kLineEnds);
  if (!joinsPrevious) before.clear();
  if (joinsNext && buffer_.size() + after.size() <= kLongest && Correct(buffer_ + after)) return true;
  if (joinsPrevious && buffer_.size() + before.size() <= kLongest && Correct(before + buffer_)) return true;
  // A middle piece ("p ermi ssively").
  return joinsNext && joinsPrevious && before.size() + buffer_.size() + after.size() <= kLongest &&
         Correct(before + buffer_ + after);
}

// A name numbered by clearly read figures ("word12", "col1", "Head0") is a
// label, not a misspelt word: a suggestion would drop or reletter its
// figures ("word", "wordy"). The look-alike trials of 0 and 1 have run.
// Where the letters opening tf..tl end (tl + 1 when all are letters).
int32_t CharacterPass::LettersEnd(int32_t tf, int32_t tl) {
  const OcrCharacterRecord* c = C();
  int32_t k = tf;
  while (k <= tl && IsLetter(c[k].Code)) ++k;
  return k;
}

// Where a numbered name's figures start, or -1.
int32_t CharacterPass::NumberedName(int32_t tf, int32_t tl) {
  const OcrCharacterRecord* c = C();
  const int32_t end = LettersEnd(tf, tl);
  if (end - tf < 2 || end > tl) return -1;
  for (int32_t k = end; k <= tl; ++k)
    if (!IsDigit(c[k].Code) || c[k].Confidence < kClearConfidence) return -1;
  return end;
}

// A numbered name read with a look-alike the engine confuses ("itern5" for
// item5, "hravo2" for bravo2) has the dictionary's reading laid onto the name
// alone (tf up to the figures at end), so its figures stay; only when a
// single look-alike reading of three letters or more is a word and the
// engine doubted the letters it replaces.
bool CharacterPass::MendNumberedName(int32_t tf, int32_t end) {
  static const struct {
    const wchar_t* from;
    const wchar_t* to;
  } kLookAlikes[] = {{L"rn", L"m"}, {L"m", L"rn"}, {L"cl", L"d"}, {L"li", L"h"}, {L"ln", L"h"}, {L"vv", L"w"},
                     {L"ii", L"u"}, {L"ri", L"n"}, {L"h", L"b"}, {L"b", L"h"}};
  const OcrCharacterRecord* c = C();
  if (end - tf < 3) return false;
  std::wstring name;
  bool capitals = true;
  for (int32_t i = tf; i < end; ++i) {
    name += static_cast<wchar_t>(c[i].Code);
    capitals = capitals && IsUpper(c[i].Code);
  }
  if (Correct(name)) return false;
  // A letter read clearly with no guess of the other reading stays, unless
  // an r and an n touch: the engine cut one m whose strokes join (the case
  // measured; ri, cl or li touch in real names: "Hari2" is no "Hah2").
  auto doubted = [&](size_t at, size_t count, const wchar_t* from, const wchar_t* to) {
    if (std::wcscmp(from, L"rn") == 0) {
      const OcrCharacterRecord &a = c[tf + static_cast<int32_t>(at)], &b = c[tf + static_cast<int32_t>(at) + 1];
      if (b.Bounds.left - a.Bounds.right <= 0) return true;
    }
    for (size_t j = 0; j < count; ++j) {
      const OcrCharacterRecord& ch = c[tf + static_cast<int32_t>(at + j)];
      if (ch.Confidence < kClearConfidence) return true;
      for (const wchar_t* t = to; *t; ++t)
        if ((ch.GuessCode1 && ToLower(ch.GuessCode1) == *t) || (ch.GuessCode2 && ToLower(ch.GuessCode2) == *t))
          return true;
    }
    return false;
  };
  std::wstring found;
  for (const auto& look : kLookAlikes) {
    const size_t from = std::wcslen(look.from);
    for (size_t at = 0; at + from <= name.size(); ++at) {
      bool same = true;
      for (size_t j = 0; j < from && same; ++j) same = ToLower(name[at + j]) == look.from[j];
      if (!same) continue;
      std::wstring form = name.substr(0, at) + look.to + name.substr(at + from);
      if (form.size() < 3 || !doubted(at, from, look.from, look.to)) continue;
      if (capitals) {
        for (wchar_t& ch : form) ch = static_cast<wchar_t>(ToUpper(ch));
      } else if (at == 0 && IsUpper(name[0])) {
        form[0] = static_cast<wchar_t>(ToUpper(form[0]));
      }
      if (!Correct(form) || form == found) continue;
      if (!found.empty()) return false;  // two readings: the image alone cannot tell
      found = form;
    }
  }
  if (found.empty()) return false;
  return PagesHelper_ApplySuggestion(calc_, found.c_str(), name.c_str(), tf, end - 1, list_, &offset_, false, nullptr,
                                     -1, false, false, 0) == 1;
}

// An m the engine cut into an r and an n whose boxes overlap (pieces of one
// blob), in a word of small letters the dictionary lacks ("arnet",
// "eiusrnod" for the Latin amet, eiusmod, which no suggestion mends). Boxes
// that only meet are two glyphs ("interneships"), and words the dictionary
// knows ("turn") stay, and so do italic ones: a slanted r's box reaches
// over its n's.
bool CharacterPass::CutM(int32_t tf, int32_t tl) {
  const OcrCharacterRecord* c = C();
  if (tl - tf < 2) return false;
  std::wstring name, form;
  bool cut = false;
  for (int32_t i = tf; i <= tl; ++i) {
    if (!IsLower(c[i].Code)) return false;
    name += static_cast<wchar_t>(c[i].Code);
  }
  for (int32_t i = tf; i <= tl; ++i) {
    if (i < tl && c[i].Code == L'r' && c[i + 1].Code == L'n' && c[i + 1].Bounds.left < c[i].Bounds.right &&
        !((c[i].FontStyles | c[i + 1].FontStyles) & 2)) {
      form += L'm';
      cut = true;
      ++i;
    } else {
      form += static_cast<wchar_t>(c[i].Code);
    }
  }
  if (!cut || Correct(name)) return false;
  return PagesHelper_ApplySuggestion(calc_, form.c_str(), name.c_str(), tf, tl, list_, &offset_, false, nullptr, -1,
                                     false, false, 0) == 1;
}

// Strokes the engine reads alike (l and 1 of one width in a serif face)
// closing a name or between a name and its figures ("fillerl" for filler1,
// "tota113" for total13, "iteml1" for item11): the name ends among them
// where the dictionary knows it (after a code's letters and figures, the
// name is the letters after them: "r01hote1"). Only when exactly one split
// makes a name of three letters or more a word, and the engine doubted every stroke it
// changes (a low confidence, or the other reading among its guesses) and
// the engine read the other reading as wide in the zone: a 1 or l within
// a tenth of its width ("Sorel" and "appl" with no 1 beside them stay). How near the guess is tells nothing: the engine guesses 1 for
// the l's inside words within 10 of their confidence.
bool CharacterPass::StrokesAfterName(int32_t first, int32_t last) {
  constexpr int32_t kLongest = 64;
  if (!Valid(first, last)) return false;
  int32_t tf = first, tl = last;
  Trim(&tf, &tl);
  if (tl - tf + 1 > kLongest) return false;
  OcrCharacterRecord* c = C();
  auto stroke = [](int32_t code) { return code == L'l' || code == L'1'; };
  // The tail of strokes and figures, and the run of strokes opening it.
  int32_t s = tl + 1;
  while (s > tf && (IsDigit(c[s - 1].Code) || c[s - 1].Code == L'l')) --s;
  int32_t e = s;
  while (e <= tl && stroke(c[e].Code)) ++e;
  if (e == s || s - tf < 2) return false;
  for (int32_t i = e; i <= tl; ++i)
    if (!IsDigit(c[i].Code)) return false;
  // A code's letters and figures before the name ("r01hote1"): the name is
  // the letters after its last figure.
  int32_t from = s;
  while (from > tf && IsLetter(c[from - 1].Code)) --from;
  if (from > tf) {
    for (int32_t i = tf; i < from; ++i)
      if (!IsLetter(c[i].Code) && !IsDigit(c[i].Code)) return false;
    if (!IsLetter(c[tf].Code) || s - from < 3) return false;
  }
  std::wstring name;
  int32_t upper = 0;
  for (int32_t i = from; i < s; ++i) {
    name += static_cast<wchar_t>(c[i].Code);
    upper += IsUpper(c[i].Code) ? 1 : 0;
  }
  if (upper > 1 || (upper == 1 && !IsUpper(c[from].Code))) return false;  // small letters, or one capital heading them
  int32_t ells = -1;
  for (int32_t j = 0; j <= e - s; ++j) {
    const std::wstring form = name + std::wstring(static_cast<size_t>(j), L'l');
    if (form.size() < 3 || !Correct(form)) continue;
    if (ells >= 0) return false;  // two names: the image alone cannot tell
    ells = j;
  }
  if (ells < 0) return false;
  auto reading = [&](int32_t i) -> int32_t { return i < s + ells ? L'l' : L'1'; };
  // The engine read a character of the zone as `to` within a tenth (at
  // least a pixel) of stroke i's width (the stroke itself, when a rule
  // since changed it).
  auto shown = [&](int32_t i, int32_t to) {
    const int32_t w = Width(c[i]);
    for (int32_t width : to == L'1' ? oneWidths_ : ellWidths_)
      if (std::abs(width - w) <= std::max(1, w / 10)) return true;
    return false;
  };
  bool change = false;
  for (int32_t i = s; i < e; ++i) {
    const int32_t to = reading(i);
    if (c[i].Code == to) continue;
    if (c[i].Confidence >= kClearConfidence && !HasGuess(c[i], to)) return false;
    if (!shown(i, to)) return false;
    change = true;
  }
  if (!change) return false;
  for (int32_t i = s; i < e; ++i)
    if (c[i].Code != reading(i)) OcrCharacters_ReplaceCode(c, i, reading(i));
  return true;
}

// The first figure of a numbered name read as a round capital ("tallD01"
// for tall001): a D or O after small letters, before figures only, no
// wider than they are, that leaves a word when taken off the name.
bool CharacterPass::FigureReadAsCapital(int32_t first, int32_t last) {
  if (!Valid(first, last)) return false;
  int32_t tf = first, tl = last;
  Trim(&tf, &tl);
  OcrCharacterRecord* c = C();
  const int32_t end = LettersEnd(tf, tl);
  const int32_t round = end - 1;
  if (end - tf < 4 || end > tl || (c[round].Code != L'D' && c[round].Code != L'O') || !IsLower(c[round - 1].Code))
    return false;
  int32_t widest = 0;
  for (int32_t i = end; i <= tl; ++i) {
    if (!IsDigit(c[i].Code)) return false;
    widest = std::max(widest, Width(c[i]));
  }
  if (8 * Width(c[round]) > 9 * widest) return false;
  std::wstring name;
  for (int32_t i = tf; i < round; ++i) name += static_cast<wchar_t>(c[i].Code);
  if (!Correct(name)) return false;
  OcrCharacters_ReplaceCode(c, round, L'0');
  return true;
}

// A word of plain letters the dictionary lacks stays as the engine read it
// when the engine's own dictionary vouched for it and its letters were read
// clearly, or when it is a name read clearly that the suggestion would
// lengthen, shorten or change in more than one letter ("Amara" is no
// misread "Asmara"), or a word in small letters read clearly whose best
// suggestion drops one of its vowels: replacing such a word only adds
// errors. A suggestion that changes one letter (a misread
// letter) still applies to names, but not to the capital itself: a clear
// capital is rarely misread, and the
// dictionary lacks many words a capital heads ("Narks" is no "Marks").
bool CharacterPass::StaysAsRead(int32_t tf, int32_t tl, const SpellResultRecord& r) {
  constexpr int32_t kCertainWordConfidence = 70, kClearNameConfidence = 80;
  const OcrCharacterRecord* c = C();
  const int32_t n = tl - tf + 1;
  if (n < 3) return false;
  int32_t minimum = 100, upper = 0;
  for (int32_t i = tf; i <= tl; ++i) {
    if (!IsLetter(c[i].Code)) return false;
    minimum = std::min(minimum, c[i].Confidence);
    upper += IsUpper(c[i].Code) ? 1 : 0;
  }
  // "McCray", "MacLeod": the second capital of such a name is no misreading.
  int32_t prefix = 0;
  if (c[tf].Code == L'M' && c[tf + 1].Code == L'c')
    prefix = 2;
  else if (c[tf].Code == L'M' && n > 4 && c[tf + 1].Code == L'a' && c[tf + 2].Code == L'c')
    prefix = 3;
  const bool capitalised = IsUpper(c[tf].Code) &&
                           (upper == 1 || (upper == 2 && prefix > 0 && n > prefix + 1 && IsUpper(c[tf + prefix].Code)));
  if (!(upper == 0 || capitalised || upper == n)) return false;  // mixed case is a misreading
  if (engineCertain_ && minimum >= kCertainWordConfidence) return true;
  // The dictionary has few such names: a suggestion without the prefix and
  // its capital ("Moray" for "McOray") would lose more than it mends.
  if (capitalised && upper == 2) {
    if (r.SuggestionCount <= 0) return true;
    const wchar_t* s = r.Suggestions[0];
    if (std::wcslen(s) <= static_cast<size_t>(prefix)) return true;
    for (int32_t i = 0; i < prefix; ++i)
      if (s[i] != c[tf + i].Code) return true;
    return !IsUpper(s[prefix]);
  }
  if (upper == 0 && r.SuggestionCount > 0 && minimum >= kCertainWordConfidence) {
    // A word in small letters read clearly keeps a vowel the suggestions
    // the pass tries first would drop ("amet" is no misread "met", "elit"
    // no "lit" after "edit"): a whole bowl is no speck or stroke that noise
    // makes ("palnt"), unless two of the word's letters merged make a word
    // ("slioes" for "shoes"). Changed letters are left to the pass: on worn
    // print the engine reads an r for an i as confidently as a clear letter.
    std::wstring read;
    for (int32_t i = tf; i <= tl; ++i) read += static_cast<wchar_t>(c[i].Code);
    const auto dropsVowel = [&](const wchar_t* s) {
      const int32_t length = static_cast<int32_t>(std::wcslen(s));
      if (length != n - 1) return false;
      int32_t k = 0;
      while (k < length && ToLower(s[k]) == read[static_cast<size_t>(k)]) ++k;
      for (int32_t j = k; j < length; ++j)
        if (ToLower(s[j]) != read[static_cast<size_t>(j + 1)]) return false;  // more than the one letter differs
      return In(L"aeou", read[static_cast<size_t>(k)]);
    };
    if (!dropsVowel(r.Suggestions[0]) && !(r.SuggestionCount > 1 && dropsVowel(r.Suggestions[1]))) return false;
    for (int32_t i = 0; i + 1 < n; ++i)
      for (const wchar_t letter : {L'm', L'w', L'd', L'n', L'u', L'h', L'b'}) {
        if (!Mergeable(read[static_cast<size_t>(i)], read[static_cast<size_t>(i + 1)], letter)) continue;
        std::wstring merged = read;
        merged.replace(static_cast<size_t>(i), 2, 1, letter);
        if (Correct(merged)) return false;
      }
    return true;
  }
  if (!capitalised || minimum < kClearNameConfidence || r.SuggestionCount <= 0) return false;
  const wchar_t* s = r.Suggestions[0];
  if (static_cast<int32_t>(std::wcslen(s)) != n) return true;
  int32_t changed = 0;
  for (int32_t i = 0; i < n; ++i) changed += ToLower(s[i]) != ToLower(c[tf + i].Code) ? 1 : 0;
  return changed > 1 || (changed == 1 && ToLower(s[0]) != ToLower(c[tf].Code));
}

void CharacterPass::Closing(size_t index, int32_t tf, int32_t tl, bool firstHalf) {
  OcrWordRecord w = CurrentWord(index);
  if (firstHalf) {
    PagesHelper_FixWebAndMixedCase(calc_, checker_, buffer_.c_str(), &w, tf, list_);
    PagesHelper_SplitAtCommas(calc_, checker_, buffer_.c_str(), &w, tf, tl, list_);
  }
  if (!Fill(tf, tl)) return;
  const Counts k = CountRange(C(), tf, tl);
  const int32_t len = k.length;
  if (Has(L'1')) {
    PagesHelper_FixOneAsL(list_, &w, offset_, buffer_.c_str());
  } else if (Has(L'l') && !k.upper && 2 * k.digits > len && k.ells == k.letters) {
    PagesHelper_FixLAsOne(list_, &w, offset_, buffer_.c_str());
  }
  const wchar_t head = buffer_.empty() ? 0 : buffer_[0];
  if ((k.zeros && (len - 1) / 2 < k.letters + k.smallO + k.zeros) ||
      ((head == L'S' || head == L's' || head == L'$') && k.letters <= 1 && (k.bigO || k.smallO) &&
       2 * (len - 1) / 3 < k.bigO + k.smallO + k.zeros + k.digits))
    PagesHelper_FixDollarAmountBySize(list_, &w, offset_);
  if (k.digits >= 6) PagesHelper_FixDatesInWord(list_, &w, offset_, idCard_, nullptr);
}

// Orders the first two suggestions: true when the second goes first.
bool SecondFirst(const wchar_t* word, const wchar_t* s1, const wchar_t* s2) {
  const int32_t n = static_cast<int32_t>(std::wcslen(word)), l1 = static_cast<int32_t>(std::wcslen(s1)),
                l2 = static_cast<int32_t>(std::wcslen(s2));
  // Both near the word's length: a stroke letter read where the suggestion
  // has another stroke letter decides.
  if (std::abs(l1 - n) <= 1 && std::abs(l2 - n) <= 1 && n > 0) {
    const bool strokeWord = In(L"1Iil", word[0]);
    if (strokeWord && l2 == n && In(L"1ILil", s2[0]) && !In(L"1ILil", s1[0])) return true;
  }
  if (l1 == n) return false;
  if (l2 == n || std::abs(l2 - n) < std::abs(l1 - n)) return true;
  if (l1 == l2) return std::wcschr(s2, L' ') && !std::wcschr(s1, L' ');
  return false;
}

void CharacterPass::AfterSuggestions(size_t index, int32_t tf, int32_t tl, bool swapped, wchar_t swappedFrom,
                                     const wchar_t* tried, int32_t* status, bool* split) {
  *split = false;
  OcrCharacterRecord* c = C();
  const Counts k = CountRange(c, tf, tl);
  const int32_t n = k.length;
  const int32_t lettersEtc = k.letters + k.smallO + k.nineG;
  if (n > 9 || (n > 6 && lettersEtc == n && lettersEtc != k.upper && (k.bigO + k.upper) >= 1 && IsLower(buffer_[0]))) {
    int32_t broke = 0;
    *status = PagesHelper_InsertMissingSpaces(calc_, checker_, buffer_.c_str(), tf, tl, list_, language_, &broke);
    if (*status != 1 || broke) {
      *split = true;
      return;
    }
  }
  OcrWordRecord w = CurrentWord(index);
  if (swapped) {
    c[tf].Code = swappedFrom;
    buffer_[0] = swappedFrom;
  } else if ((c[tf].FontStyles & 2) || n < 5 || k.upper + k.digits + k.bigO == n) {
    if (k.digits == n - 1 && Has(L'l'))
      for (int32_t i = tf; i <= tl; ++i)
        if (c[i].Code == L'l' && HasGuess(c[i], L'1')) {
          OcrCharacters_ReplaceCode(c, i, L'1');
          break;
        }
  } else {
    int32_t tallest = 0, shortest = 1 << 30;
    for (int32_t i = tf; i <= tl; ++i) {
      const int32_t h = Height(c[i]);
      if (std::abs(h - c[i].Base) <= h / 10) tallest = std::max(tallest, h);
      shortest = std::min(shortest, h);
    }
    for (int32_t i = tf; i <= tl; ++i) {
      if ((c[i].Code != L'I' && c[i].Code != L'l') || !HasGuess(c[i], L'/') || Width(c[i]) <= 0.3 * Height(c[i]))
        continue;
      const size_t at = static_cast<size_t>(i - tf);
      if (Correct(buffer_.substr(0, at)) && Correct(buffer_.substr(at + 1))) OcrCharacters_ReplaceCode(c, i, L'/');
    }
    const bool strokes = HasAny(L"Il");
    if (strokes && shortest > 0 && tallest - shortest > tallest / 10.0) {
      const double ratio = static_cast<double>(tallest) / shortest;
      if (ratio > 1.2 && ratio < 1.5)
        for (int32_t i = tf; i <= tl; ++i)
          if ((c[i].Code == L'I' || c[i].Code == L'l') && Height(c[i]) < 1.1 * shortest) OcrCharacters_ReplaceCode(c, i, L'i');
      if (k.upper >= n - 1 && tried && std::wcschr(tried, L'l'))
        for (int32_t i = tf; i <= tl; ++i) {
          if (c[i].Code != L'l') continue;
          const bool before = i == tf || IsUpper(c[i - 1].Code);
          const bool after = i == tl || IsUpper(c[i + 1].Code) || c[i + 1].Code == L's';
          if (before && after) OcrCharacters_ReplaceCode(c, i, L'I');
        }
      if (3 * (k.upper + k.digits) > 2 * n && n >= 8 && n <= 254 && k.zeros == k.digits) {
        std::wstring copy = buffer_;
        std::replace(copy.begin(), copy.end(), L'|', L'I');
        std::replace(copy.begin(), copy.end(), L'0', L'O');
        if (Correct(copy))
          for (int32_t i = tf; i <= tl; ++i)
            if (c[i].Code != copy[static_cast<size_t>(i - tf)]) OcrCharacters_ReplaceCode(c, i, copy[static_cast<size_t>(i - tf)]);
      }
    }
  }
  if (k.digits > 5) PagesHelper_FixDatesInWord(list_, &w, offset_, idCard_, nullptr);
}

int32_t CharacterPass::Spelling(size_t index, int32_t first, int32_t last, int32_t tf, int32_t tl, Stage stage) {
  OcrCharacterRecord* c = C();
  if (!Fill(tf, tl)) return VK_ERR_NO_MEMORY;
  const int32_t n = tl - tf + 1;
  if (stage == Stage::kOneAndEll) {
    if (OneAndEll(index, tf, tl)) return 1;
    stage = Stage::kZeroAndBar;
  }
  if (stage == Stage::kZeroAndBar && HasAny(L"0I|1")) {
    std::wstring copy;
    try {
      copy = buffer_;
    } catch (...) {
      return VK_ERR_NO_MEMORY;
    }
    bool covered = true;
    int32_t letters = 0;
    for (int32_t k = 0; k < n; ++k) {
      const wchar_t ch = buffer_[static_cast<size_t>(k)];
      letters += IsLetter(ch);
      if (ch == L'0') {
        const wchar_t next = k + 1 < n ? buffer_[static_cast<size_t>(k + 1)] : 0;
        bool capital;
        if (k + 1 < n && IsUpper(next)) capital = true;
        else if (k == 0) capital = k + 1 < n && IsLetter(next);
        else capital = IsUpper(buffer_[static_cast<size_t>(k - 1)]) && std::abs(c[tf + k - 1].Bounds.top - c[tf + k].Bounds.top) <= 2;
        copy[static_cast<size_t>(k)] = capital ? L'O' : L'o';
      } else if (ch == L'1' && k == n - 1 && FlaggedOne(c[tf + k])) {
        covered = false;
      } else if (ch == L'I' || ch == L'|' || ch == L'1') {
        copy[static_cast<size_t>(k)] = L'l';
      } else if (!IsLetter(ch)) {
        covered = false;
      }
    }
    if (2 * letters > n && covered) {
      auto take = [&](const std::wstring& form) {
        for (int32_t i = tf; i <= tl; ++i) {
          const wchar_t to = form[static_cast<size_t>(i - tf)];
          if (c[i].Code != to && In(L"0Il|1", c[i].Code)) OcrCharacters_ReplaceCode(c, i, to);
        }
      };
      if (Correct(copy)) {
        take(copy);
        return 1;
      }
      if (In(L"I|1", buffer_[0])) {
        std::wstring capital = copy;
        capital[0] = L'I';
        if (Correct(capital)) {
          take(capital);
          return 1;
        }
      } else if (Has(L'l')) {
        std::wstring capitals = copy;
        std::replace(capitals.begin(), capitals.end(), L'l', L'I');
        if (Correct(capitals)) {
          take(capitals);
          return 1;
        }
      }
    }
  }

  // Spelling step.
  if (Has(L'_')) return 1;
  // Before the suggestions, which would drop a closing stroke ("filler").
  if (StrokesAfterName(tf, tl)) {
    Closing(index, tf, tl, false);
    return 1;
  }
  if (const int32_t figures = NumberedName(tf, tl); figures >= 0) {
    if (MendNumberedName(tf, figures)) return 1;
    Closing(index, tf, tl, false);
    return 1;
  }
  SpellResultRecord& r = *result_;
  if (PagesHelper_SpellWord(checker_, buffer_.c_str(), language_, context_, &r)) {
    for (int32_t i = first; i <= last; ++i) c[i].WordIsCertain = 1;
    Closing(index, tf, tl, true);
    return 1;
  }
  if (r.SuggestionCount > 0) {
    const wchar_t* s1 = r.Suggestions[0];
    const size_t l1 = std::wcslen(s1);
    if (l1 == buffer_.size() + 1 && s1[l1 - 1] == L'.') {
      bool same = true;
      for (size_t i = 0; same && i < buffer_.size(); ++i) same = ToLower(s1[i]) == ToLower(buffer_[i]);
      if (same) return 1;
    }
  }
  if (CutM(tf, tl)) return 1;
  if (StaysAsRead(tf, tl, r) && !PieceOfSplitWord(index, first, last, tf, tl)) {
    Closing(index, tf, tl, false);
    return 1;
  }
  const bool builtIn = spellEngine_ == 1;
  const bool near = r.SuggestionCount > 0 && r.BestEditDistance >= 0 && r.BestEditDistance <= 3;
  const bool thorough = tradeoff_ != kFast || !builtIn || near;
  if (thorough) {
    std::vector<int32_t> strokes;
    for (int32_t k = 0; k < n; ++k)
      if (In(L"/I|\\", buffer_[static_cast<size_t>(k)])) strokes.push_back(k);
    if (strokes.size() == 1) {
      const int32_t k = strokes[0];
      const wchar_t ch = buffer_[static_cast<size_t>(k)];
      for (const wchar_t letter : {L'l', L'I'}) {
        if (ch == L'I' && letter == L'I') break;
        std::wstring form = buffer_;
        form[static_cast<size_t>(k)] = letter;
        if (Correct(form)) {
          OcrCharacters_ReplaceCode(c, tf + k, letter);
          return 1;
        }
      }
    } else if (strokes.size() >= 2 && buffer_[static_cast<size_t>(strokes[0])] == L'I' &&
               buffer_[static_cast<size_t>(strokes[1])] == L'I') {
      std::wstring form = buffer_;
      form[static_cast<size_t>(strokes[0])] = form[static_cast<size_t>(strokes[1])] = L'l';
      if (Correct(form)) {
        OcrCharacters_ReplaceCode(c, tf + strokes[0], L'l');
        OcrCharacters_ReplaceCode(c, tf + strokes[1], L'l');
        return 1;
      }
    }
  }
  const bool piece = PieceOfSplitWord(index, first, last, tf, tl);
  bool swapped = false;
  wchar_t swappedFrom = 0;
  if (r.SuggestionCount <= 0) {
    if ((buffer_[0] == L'l' || buffer_[0] == L'I') && thorough) {
      swappedFrom = buffer_[0];
      const wchar_t other = swappedFrom == L'l' ? L'I' : L'l';
      buffer_[0] = other;
      c[tf].Code = other;
      swapped = true;
      const auto keepSwapped = [&] {
        c[tf].Code = swappedFrom;
        OcrCharacters_ReplaceCode(c, tf, other);
      };
      if (PagesHelper_SpellWord(checker_, buffer_.c_str(), language_, context_, &r)) {
        keepSwapped();
        for (int32_t i = first; i <= last; ++i) c[i].WordIsCertain = 0;
        Closing(index, tf, tl, true);
        return 1;
      }
      // A capital I swapped to an l the engine offered clearly, giving a
      // clear word the dictionary lacks ("Iabore" -> "labore", whose
      // suggestion "labor" drops its vowel): it stays so, as the same word
      // read with the l would; the mixed-case form is the misreading.
      // StaysAsRead judges the I's own confidence, so the l's guess
      // confidence must reach the same mark.
      constexpr int32_t kClearGuessConfidence = 70;
      const int32_t guessConfidence = c[tf].GuessCode1 == other   ? c[tf].GuessConfidence1
                                      : c[tf].GuessCode2 == other ? c[tf].GuessConfidence2
                                                                  : -1;
      if (swappedFrom == L'I' && r.SuggestionCount > 0 && guessConfidence >= kClearGuessConfidence &&
          StaysAsRead(tf, tl, r) && !PieceOfSplitWord(index, first, last, tf, tl)) {
        keepSwapped();
        Closing(index, tf, tl, false);
        return 1;
      }
    }
    if (r.SuggestionCount <= 0) {
      bool changed = false;
      for (int32_t round = 0; round < 2 && !changed; ++round) {
        const bool trials = (r.BestEditDistance >= 0 && r.BestEditDistance <= 3) || tradeoff_ == kAccurate || !builtIn;
        if (trials && !piece &&
            PagesHelper_TryLetterPairs(calc_, checker_, &buffer_[0], tf, tl, list_, context_, &offset_, false, false,
                                       language_, nullptr, 3))
          return 1;
        const Counts k = CountRange(C(), tf, tl);
        const int32_t lettersEtc = k.letters + k.smallO + k.nineG;
        if (n > 7 || (lettersEtc != k.upper && k.upper + k.bigO > 2 && lettersEtc + k.bigO > 6)) {
          int32_t split = 0;
          const int32_t status =
              PagesHelper_InsertMissingSpaces(calc_, checker_, buffer_.c_str(), tf, tl, list_, language_, &split);
          if (status != 1) return status;
          changed = split != 0;
        }
        if (!changed && swapped) {
          C()[tf].Code = swappedFrom;
          buffer_[0] = swappedFrom;
          swapped = false;
          continue;
        }
        break;
      }
      if (changed) return 1;
      if (swapped) {
        C()[tf].Code = swappedFrom;
        buffer_[0] = swappedFrom;
      }
      Closing(index, tf, tl, false);
      return 1;
    }
  }

  // Suggestion step.
  if (piece) {
    int32_t status = 1;
    bool split = false;
    AfterSuggestions(index, tf, tl, swapped, swappedFrom, L"", &status, &split);
    return status;
  }
  const int32_t count = std::min<int32_t>(r.SuggestionCount, SPELL_MAX_SUGGESTIONS);
  const wchar_t* tried = r.Suggestions[0];
  if (count == 1) {
    if (TrySuggestion(r.Suggestions[0], tf, tl)) return 1;
  } else {
    const bool swap = SecondFirst(buffer_.c_str(), r.Suggestions[0], r.Suggestions[1]);
    const wchar_t* a = swap ? r.Suggestions[1] : r.Suggestions[0];
    const wchar_t* b = swap ? r.Suggestions[0] : r.Suggestions[1];
    tried = a;
    if (TrySuggestion(a, tf, tl) || TrySuggestion(b, tf, tl)) return 1;
  }
  bool stoppedEarly = false;
  if (n >= 3) {
    for (int32_t s = 2; s < std::min(count, 9); ++s) {
      if (n == 3 && r.SuggestionsWeights[s] < 10000) {
        stoppedEarly = true;
        break;
      }
      if (static_cast<int32_t>(std::wcslen(r.Suggestions[s])) != n) continue;
      if (TrySuggestion(r.Suggestions[s], tf, tl)) return 1;
    }
  }
  if (!stoppedEarly && count <= 9 && n != 3) {
    const bool withReference = tradeoff_ != kAccurate && builtIn;
    const int32_t distance = r.BestEditDistance >= 0 ? r.BestEditDistance : 3;
    std::wstring reference = r.Suggestions[0];
    if (PagesHelper_TryLetterPairs(calc_, checker_, &buffer_[0], tf, tl, list_, context_, &offset_, false, false,
                                   language_, withReference ? reference.c_str() : nullptr, distance))
      return 1;
  }
  int32_t status = 1;
  bool split = false;
  std::wstring triedText = tried ? tried : L"";
  AfterSuggestions(index, tf, tl, swapped, swappedFrom, triedText.c_str(), &status, &split);
  return status;
}

}  // namespace

int32_t PagesHelper_PostProcessCharacters(Internal::CharacterSizeCalculator* calculator,
                                          vkspellchecker::ISpellChecker* checker,
                                          const Internal::RecognitionData* context, OcrZoneCharactersRecord* list,
                                          int32_t language, int32_t zoneIndex) {
  (void)zoneIndex;
  if (!list) return VK_ERR_INVALID_PARAMETER;
  try {
    CharacterPass pass(calculator, checker, context, list, language);
    return pass.Run();
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
}

int32_t PagesHelper_PostProcessCharactersChecked(const Internal::RecognitionData* context,
                                                 OcrZoneCharactersRecord* list, vkspellchecker::ISpellChecker* checker,
                                                 int32_t language, Internal::CharacterSizeCalculator* calculator,
                                                 int32_t zoneIndex) {
  if (!list) return VK_ERR_INVALID_PARAMETER;
  if (!checker) return 1;
  return PagesHelper_PostProcessCharacters(calculator, checker, context, list, language, zoneIndex);
}

}  // namespace vkocr
