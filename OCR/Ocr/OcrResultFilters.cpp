/*
 * Cleans up the characters recognised on a page, zone by zone and in place.
 * OcrPage_PostProcessResults sets the order from the settings: font styles, noise filters, repairs
 * across zones, line font sizes and word styles, then the identity card clean-up. Results and page
 * zones share one index, so a discarded zone is emptied and its record stays where it is. Word
 * filters fetch the word list afresh for each zone, because removing characters shifts the indexes
 * words refer to. Functions return 1 for success, and a failure stops the sequence with the
 * earlier changes left in place.
 */
#include "OcrResultFilters.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <memory>
#include <new>
#include <vector>

#include "CharacterPostProcessing.h"
#include "OcrEngine.h"
#include "OcrMemory.h"
#include "OcrPage.h"
#include "OcrSettingManager.h"
#include "OcrSpellCheckManager.h"
#include "OcrZone.h"
#include "OcrZoneCollection.h"
#include "RecognitionPipeline.h"
#include "RubbishWord.h"
#include "ZonePostProcessing.h"
#include "vkstatus.h"

namespace vkocr {

namespace {

enum : uint32_t { kBold = 1, kSansSerif = 8, kSerif = 0x10 };
enum : int32_t { kEnglish = 1 };

// Ids 29 to 32 inclusive. Their zones get no serif vote, no rubbish-word scoring and no repair
// across zones.
bool Ideographic(int32_t language) { return language >= 29 && language <= 32; }

// The smaller of the two counts, so an index below it is valid both in the results and in the
// page's zone collection.
uint32_t ZoneCount(OcrPage* page, const OcrPageCharactersRecord* results) {
  return std::min<uint32_t>(results->Count, static_cast<uint32_t>(page->Zones()->Size()));
}
const OcrZoneEntry* Entry(OcrPage* page, uint32_t zone) { return page->Zones()->Entry(static_cast<int32_t>(zone)); }
int32_t ZoneType(OcrPage* page, uint32_t zone) { return Entry(page, zone)->zone.ZoneType; }
// A zone language of 0 means none was set on the zone, and the engine's primary language stands
// in.
int32_t ZoneLanguage(OcrPage* page, uint32_t zone) {
  const int32_t language = Entry(page, zone)->zone.Language;
  return language ? language : page->Engine()->GetPrimaryLanguage();
}

// Resetting pointer and count makes the zone read as empty to the later passes, which skip on
// Count 0, and makes a second call harmless.
void FreeZone(OcrZoneCharactersRecord& list) {
  if (list.Characters) OCR_FREE(list.Characters);
  list.Characters = nullptr;
  list.Count = 0;
}

// A removed run hands its end marks to the character before it.
int32_t RemoveRun(OcrZoneCharactersRecord& list, int32_t first, int32_t last) {
  // The range is tested here because this access comes before RemoveRange does its own test. A run
  // at the start of the zone has no character before it, so its marks go with it.
  if (first > 0 && last >= first && static_cast<uint32_t>(last) < list.Count)
    list.Characters[first - 1].Positions |= list.Characters[last].Positions;
  int32_t status = OcrZoneCharacters_RemoveRange(&list, first, last);
  if (status == 1 && list.Count == 0) FreeZone(list);
  return status;
}

int32_t Setting(OcrSettingManager* settings, const char* name, int32_t* value) {
  *value = 0;
  return settings->GetBooleanValue(name, value);
}

bool MobileImage(OcrPage* page) {
  int32_t value = 0;
  return Setting(page->Engine()->GetSettingManager(), "Recognition.Preprocess.MobileImagePreprocess", &value) == 1 &&
         value;
}

RecognitionPipeline* Pipeline(OcrPage* page) { return page->Engine()->Pipeline(); }

// Without a pipeline this succeeds and reports no noise, so the zone is kept. The flag counts only
// together with status 1; callers must look at the status first.
int32_t NoiseZone(OcrPage* page, OcrPageCharactersRecord* results, uint32_t zone, bool checked, bool* noise) {
  *noise = false;
  RecognitionPipeline* pipeline = Pipeline(page);
  if (!pipeline) return 1;
  int32_t flag = 0;
  int32_t status = pipeline->IsNoiseZone(page, results, static_cast<int32_t>(zone), checked, &flag);
  *noise = status == 1 && flag == 1;
  return status;
}

// Small words go first, so the rubbish scoring sees only the words that remain. For pages without
// the mobile image setting this does nothing and succeeds.
int32_t WordFilters(OcrPage* page, OcrPageCharactersRecord* results) {
  if (!MobileImage(page)) return 1;
  int32_t status = OcrPage_RemoveSmallWords(page, results);
  if (status == 1) status = OcrPage_RemoveRubbishWords(page, results);
  return status;
}

// Running sums for the mean character size of a zone or of all zones of one type. A box 20 wide
// and 30 high at font size 10 adds 30 to size and 3 to relative.
struct ZoneSizes {
  double relative = 0;  // sum of size / FontSize over characters with a font size
  int32_t relativeCount = 0;
  double size = 0;
  int32_t count = 0;
  void Add(const OcrCharacterRecord& c) {
    // The longer side is used, so a narrow letter such as l counts by its height.
    const double s = std::max(c.Bounds.right - c.Bounds.left, c.Bounds.bottom - c.Bounds.top);
    size += s;
    ++count;
    // A character without a font size has no relative size.
    if (c.FontSize > 0 && std::isfinite(c.FontSize)) {
      relative += s / c.FontSize;
      ++relativeCount;
    }
  }
  bool HasRelative() const { return relativeCount > 0; }
  // 0 here stands for no data, which is why callers ask HasRelative before comparing.
  double Relative() const { return relativeCount ? relative / relativeCount : 0; }
  double Size() const { return count ? size / count : 0; }
};

}  // namespace

// Both ends are included. With five characters, removing 1 to 2 moves characters 3 and 4 down to 1
// and 2 and leaves Count at 3. The storage is not shrunk or freed, even when Count reaches 0.
int32_t OcrZoneCharacters_RemoveRange(OcrZoneCharactersRecord* list, int32_t first, int32_t last) {
  if (!list || first < 0 || last < first || static_cast<uint32_t>(last) >= list->Count) return VK_ERR_INVALID_PARAMETER;
  const uint32_t run = static_cast<uint32_t>(last - first + 1);
  std::move(list->Characters + last + 1, list->Characters + list->Count, list->Characters + first);
  list->Count -= run;
  return 1;
}


// Works in two stages. The first needs no pipeline: it takes a vote over each zone and gives all
// its characters the same serif or sans-serif flag. The second runs the pipeline's font steps zone
// by zone, then the steps for the whole page. Handwriting (ICR) zones are left out of the vote and
// of the steps run per zone.
int32_t PagesHelper_PostProcessZone(OcrPage* page, OcrPageCharactersRecord* results,
                                    Internal::CharacterCalculator* measuring) {
  if (!page || !results) return VK_ERR_INVALID_PARAMETER;
  const uint32_t zones = ZoneCount(page, results);
  static const wchar_t kSerifTell[] = L"AHIMNPTUVWXYhmnpuvwxy";
  // Zones read through the engine's area records are settled like the
  // others: the engine marks serifs letter by letter and sizes by line.
  for (uint32_t z = 0; z < zones; ++z) {
    OcrZoneCharactersRecord& list = results->Zones[z];
    if (!list.Count || ZoneType(page, z) == OcrZoneType_Icr) continue;
    const int32_t language = ZoneLanguage(page, z);
    const bool styled = !Ideographic(language);
    const bool english = language == kEnglish;
    // Votes of the zone: b bold, s serif, n sans-serif, k letters from the tell list, ks those of
    // them flagged serif. The last two are counted for English zones only.
    uint32_t b = 0, s = 0, n = 0, k = 0, ks = 0;
    for (uint32_t i = 0; i < list.Count; ++i) {
      const OcrCharacterRecord& c = list.Characters[i];
      if (c.FontStyles & kBold) ++b;
      if (styled) {
        if (c.FontStyles & kSerif) ++s;
        if (c.FontStyles & kSansSerif) ++n;
      }
      // The test for a positive code matters: wcschr also finds the closing zero of the list, so
      // code 0 would count as a tell letter.
      if (english && c.Code > 0 && wcschr(kSerifTell, static_cast<wchar_t>(c.Code))) {
        ++k;
        if (c.FontStyles & kSerif) ++ks;
      }
    }
    // The division below is on integers: in a zone of 600 characters, 130 bold ones give 4 and
    // bold is cleared everywhere, while 120 give 5 and bold stays. The count b is not reset, so
    // the serif test still sees the bold votes as read.
    const uint32_t count = list.Count;
    // Bold on most of a long zone is the recogniser's bias, not the text.
    if (count > 500 && b > 0 && count / b <= 4)
      for (uint32_t i = 0; i < count; ++i) list.Characters[i].FontStyles &= ~kBold;
    // If neither side wins the vote, both flags are cleared and the zone ends up with no serif
    // class.
    uint32_t set = 0, clear = kSerif | kSansSerif;
    // With 10 tell letters, 6 flagged serif are enough, since 10 / 2 is below 6. With only 4, more
    // than half the zone must also be bold, and 10 / 3 is below 4. Apart from that, serif flags on
    // a quarter of all characters decide it, in other languages too.
    if ((k > 0 && (k / 2 < ks || (count / 2 < b && k / 3 < ks))) || (s > 0 && s >= count / 4)) {
      set = kSerif;
      clear = kSansSerif;
    } else if (s < n && count / 2 < n) {
      set = kSansSerif;
      clear = kSerif;
    }
    for (uint32_t i = 0; i < count; ++i) list.Characters[i].FontStyles = (list.Characters[i].FontStyles & ~clear) | set;
  }

  OcrSettingManager* settings = page->Engine()->GetSettingManager();
  int32_t styles = 0;
  settings->GetEnumValue("Recognition.Fonts.DetectFontStyles", &styles);
  int32_t normalization = 0;
  int32_t status = Setting(settings, "Recognition.Fonts.EnableNormalization", &normalization);
  if (status != 1) return status;
  RecognitionPipeline* pipeline = Pipeline(page);
  // The flags voted above stand; only the steps that need the pipeline are left out.
  if (!pipeline) return 1;
  for (uint32_t z = 0; z < zones; ++z) {
    if (!results->Zones[z].Count || ZoneType(page, z) == OcrZoneType_Icr) continue;
    const int32_t zone = static_cast<int32_t>(z);
    // Zones with marked boxes skip pitch detection and font assignment but still reach the style
    // analysis below.
    if (!Entry(page, z)->markedBoxes) {
      if (normalization)
        status = pipeline->PostProcess(RecognitionPipeline::kDetectFixedPitch, page, results, zone, measuring, 0);
      if (status == 1) status = pipeline->PostProcess(RecognitionPipeline::kAssignFonts, page, results, zone, measuring, 0);
      if (status != 1) return status;
    }
    // Only these two bits of the setting are looked at and passed on; other bits do not start the
    // analysis.
    if (styles & 0x104) {
      status = pipeline->PostProcess(RecognitionPipeline::kAnalyzeZoneFonts, page, results, zone, measuring,
                                     styles & 0x104);
      if (status != 1) return status;
    }
  }
  // Zone -1 takes the place of a zone index: from here each step runs once for the page, after the
  // steps per zone.
  status = pipeline->PostProcess(RecognitionPipeline::kNormalizeZoneFonts, page, results, -1, measuring, 0);
  if (status == 1)
    status = pipeline->PostProcess(RecognitionPipeline::kNumberGroupedCharacters, page, results, -1, measuring, 0);
  // Setting zeroes this before each read, so one variable serves both. A setting that can't be
  // read skips its step without failing the page.
  int32_t value = 0;
  if (status == 1 && Setting(settings, "Recognition.DetectExactCharacterBounds", &value) == 1 && value)
    status = pipeline->PostProcess(RecognitionPipeline::kComputeExactBounds, page, results, -1, measuring, 0);
  if (status == 1 && Setting(settings, "Recognition.DetectColors", &value) == 1 && value)
    status = pipeline->PostProcess(RecognitionPipeline::kDetectColors, page, results, -1, measuring, 0);
  return status;
}

// Measures the page first, then empties zones whose character size or share of symbols stands out,
// then asks the pipeline about the text zones left, and last runs the word filters. Text and
// handwriting zones are each compared with their own type.
int32_t OcrPage_DiscardNoisyZones(OcrPage* page, OcrPageCharactersRecord* results) {
  if (!page || !results) return VK_ERR_INVALID_PARAMETER;
  const uint32_t zones = ZoneCount(page, results);
  ZoneSizes text, icr;
  for (uint32_t z = 0; z < zones; ++z) {
    const int32_t type = ZoneType(page, z);
    if (type != OcrZoneType_Text && type != OcrZoneType_Icr) continue;
    ZoneSizes& sizes = type == OcrZoneType_Text ? text : icr;
    for (uint32_t i = 0; i < results->Zones[z].Count; ++i) sizes.Add(results->Zones[z].Characters[i]);
  }
  if (text.count == 0 && icr.count == 0) return 1;

  for (uint32_t z = 0; z < zones; ++z) {
    const int32_t type = ZoneType(page, z);
    OcrZoneCharactersRecord& list = results->Zones[z];
    if ((type != OcrZoneType_Text && type != OcrZoneType_Icr) || list.Count == 0) continue;
    // These means were taken before any zone was discarded and include the zone under test, so the
    // order of zones does not change the outcome.
    const ZoneSizes& all = type == OcrZoneType_Text ? text : icr;
    ZoneSizes own;
    uint32_t digits = 0;
    for (uint32_t i = 0; i < list.Count; ++i) {
      own.Add(list.Characters[i]);
      if (iswdigit(static_cast<wint_t>(list.Characters[i].Code))) ++digits;
    }
    const uint32_t f = list.Count;
    uint32_t v = 0;
    for (uint32_t i = 0; i < f; ++i) {
      const wint_t c = static_cast<wint_t>(list.Characters[i].Code);
      if (iswalnum(c)) continue;
      // Dashes and dots are not counted as symbols in a zone with enough digits. Below 10
      // characters f / 10 is 0, so a single digit is enough.
      if (digits > f / 10 && (c == L'-' || c == L'.')) continue;
      ++v;
    }
    const double m = own.Relative(), zSize = own.Size(), average = all.Size();
    bool discard = false;
    // Relative sizes only compare where both sides have font sizes.
    if (own.HasRelative() && all.HasRelative() && all.Relative() > 0) {
      // A text zone must miss on both tests: against a page mean of 3, a zone at 4 differs by 1
      // with ratio 1.33 and goes, but against a mean of 1, a zone at 1.4 differs by only 0.4 and
      // stays. A handwriting zone goes on the ratio alone.
      const double ratio = m / all.Relative();
      const bool outside = ratio < 0.75 || ratio > 1.25;
      discard = type == OcrZoneType_Text ? (std::fabs(m - all.Relative()) > 0.5 && outside) : outside;
    }
    // Very short zones are also judged by absolute size. Of two characters, "a." has one symbol
    // and goes, while "1." has none, because its digit excuses the dot.
    if (f <= 4 && (zSize > 2 * average || zSize < 0.5 * average || (f == 2 && v == 1))) discard = true;
    // For a single character f / 2 is 0, so a lone symbol is discarded.
    if (f / 2 < v) discard = true;
    if (f <= 10 && v > 2) discard = true;
    // 20 characters may hold 3 symbols and 50 may hold 5; one more discards the zone.
    if (f > 10 && v > (f < 30 ? 3 : f / 10)) discard = true;
    if (discard) FreeZone(list);
  }

  for (uint32_t z = 0; z < zones; ++z) {
    // Zones emptied above are skipped by their count. Handwriting zones are not put to the
    // pipeline here, unlike in OcrPage_DiscardNoiseLikeZones.
    if (ZoneType(page, z) != OcrZoneType_Text || results->Zones[z].Count == 0) continue;
    bool noise = false;
    int32_t status = NoiseZone(page, results, z, false, &noise);
    if (status != 1) return status;
    if (noise) FreeZone(results->Zones[z]);
  }
  return WordFilters(page, results);
}

// The lighter filter: no measuring of sizes or symbols, just the pipeline's verdict on each text
// or handwriting zone, asked with the checked flag on. The word filters follow as in the other
// function.
int32_t OcrPage_DiscardNoiseLikeZones(OcrPage* page, OcrPageCharactersRecord* results) {
  if (!page || !results) return VK_ERR_INVALID_PARAMETER;
  const uint32_t zones = ZoneCount(page, results);
  for (uint32_t z = 0; z < zones; ++z) {
    const int32_t type = ZoneType(page, z);
    if ((type != OcrZoneType_Text && type != OcrZoneType_Icr) || results->Zones[z].Count == 0) continue;
    bool noise = false;
    int32_t status = NoiseZone(page, results, z, true, &noise);
    if (status != 1) return status;
    if (noise) FreeZone(results->Zones[z]);
  }
  return WordFilters(page, results);
}

namespace {

// The words of a zone, freed with the holder.
struct Words {
  // The structure size is filled in before the record is handed out, and the destructor frees the
  // words on every way out of a loop pass, early returns included.
  OcrZoneWordsRecord record = {sizeof(OcrZoneWordsRecord), nullptr, 0};
  ~Words() { OcrPage_FreeWords(&record); }
};

// The word's last index is part of the word, here and in Length.
bool LettersOnly(const OcrZoneCharactersRecord& list, const OcrWordRecord& word) {
  for (int32_t i = word.FirstCharacterIndex; i <= word.LastCharacterIndex; ++i)
    if (!iswalpha(static_cast<wint_t>(list.Characters[i].Code))) return false;
  return true;
}

int32_t Length(const OcrWordRecord& word) { return word.LastCharacterIndex - word.FirstCharacterIndex + 1; }

// Removes the marked words, last first so the indexes stay valid.
int32_t RemoveWords(OcrZoneCharactersRecord& list, const OcrZoneWordsRecord& words, const std::vector<bool>& remove) {
  for (uint32_t w = words.Count; w-- > 0;) {
    if (!remove[w]) continue;
    int32_t status = RemoveRun(list, words.Words[w].FirstCharacterIndex, words.Words[w].LastCharacterIndex);
    if (status != 1) return status;
  }
  return 1;
}

}  // namespace

// Two passes over the text zones: the first derives one height threshold for the whole page, the
// second removes every word lower than it. The threshold is half a mean height of longer words, so
// ordinary differences in print size survive.
int32_t OcrPage_RemoveSmallWords(OcrPage* page, OcrPageCharactersRecord* results) {
  if (!page || !results) return VK_ERR_INVALID_PARAMETER;
  const uint32_t zones = ZoneCount(page, results);
  struct ZoneWords {
    // L counts the words of four or more characters and hL is their height; K and hK are the same
    // for those that are also certain and made of letters only. The heights are sums at first and
    // become means after the word loop.
    double L = 0, hL = 0, K = 0, hK = 0;
  };
  std::vector<ZoneWords> stats(zones);
  double sumK = 0, sumKhK = 0;
  int32_t widest = -1;
  for (uint32_t z = 0; z < zones; ++z) {
    const OcrZoneCharactersRecord& list = results->Zones[z];
    if (ZoneType(page, z) != OcrZoneType_Text || list.Count == 0) continue;
    Words words;
    int32_t status = OcrPage_GetZoneWords(results, z, &words.record);
    if (status != 1) return status;
    ZoneWords& s = stats[z];
    for (uint32_t w = 0; w < words.record.Count; ++w) {
      const OcrWordRecord& word = words.record.Words[w];
      // Short words have no say in the threshold, as a dash or a dot would pull it down, but the
      // second pass can still remove them.
      if (Length(word) < 4) continue;
      const double height = word.Bounds.bottom - word.Bounds.top;
      s.L += 1;
      s.hL += height;
      if (list.Characters[word.FirstCharacterIndex].WordIsCertain && LettersOnly(list, word)) {
        s.K += 1;
        s.hK += height;
      }
    }
    if (s.L > 0) s.hL /= s.L;
    if (s.K > 0) s.hK /= s.K;
    sumK += s.K;
    // Count times mean gives back the sum of heights, so zones weigh in by their number of certain
    // words.
    sumKhK += s.K * s.hK;
    // Picks the zone with the most longer words; on a tie the first one stays.
    if (s.L > 0 && (widest < 0 || s.L > stats[widest].L)) widest = static_cast<int32_t>(z);
  }
  const double L = widest >= 0 ? stats[widest].L : 0, hL = widest >= 0 ? stats[widest].hL : 0;
  const double denominator = sumK + L;
  if (denominator <= 0) return 1;  // no zone has words to measure against
  // With L 10, hL 30, sumK 6 and sumKhK 144 the mean is 444 / 16 = 27.75, and words lower than
  // 13.875 go. Certain words of the chosen zone count twice, once in each part.
  const double threshold = 0.5 * (L * hL + sumKhK) / denominator;
  for (uint32_t z = 0; z < zones; ++z) {
    OcrZoneCharactersRecord& list = results->Zones[z];
    if (ZoneType(page, z) != OcrZoneType_Text || list.Count == 0) continue;
    Words words;
    int32_t status = OcrPage_GetZoneWords(results, z, &words.record);
    if (status != 1) return status;
    std::vector<bool> remove(words.record.Count);
    for (uint32_t w = 0; w < words.record.Count; ++w)
      remove[w] = words.record.Words[w].Bounds.bottom - words.record.Words[w].Bounds.top < threshold;
    status = RemoveWords(list, words.record, remove);
    if (status != 1) return status;
  }
  return 1;
}

// Scores each word of the text zones by its letter pairs and triples and removes those that are
// both unlikely and poorly supported by the recogniser. A word that can't be scored is kept.
int32_t OcrPage_RemoveRubbishWords(OcrPage* page, OcrPageCharactersRecord* results) {
  if (!page || !results) return VK_ERR_INVALID_PARAMETER;
  const uint32_t zones = ZoneCount(page, results);
  for (uint32_t z = 0; z < zones; ++z) {
    OcrZoneCharactersRecord& list = results->Zones[z];
    if (ZoneType(page, z) != OcrZoneType_Text || list.Count == 0 || Ideographic(ZoneLanguage(page, z))) continue;
    Words words;
    int32_t status = OcrPage_GetZoneWords(results, z, &words.record);
    if (status != 1) return status;
    std::vector<bool> remove(words.record.Count);
    for (uint32_t w = 0; w < words.record.Count; ++w) {
      const OcrWordRecord& word = words.record.Words[w];
      std::wstring text;
      int32_t lowest = 1000;
      for (int32_t i = word.FirstCharacterIndex; i <= word.LastCharacterIndex; ++i) {
        const int32_t code = list.Characters[i].Code;
        // Codes of 0 or below are left out of the scored text, but their confidence still counts
        // towards the lowest.
        if (code > 0) text.push_back(static_cast<wchar_t>(code));
        lowest = std::min(lowest, list.Characters[i].Confidence);
      }
      if (text.empty()) continue;
      // Words of 32 or more characters are scored with the statistics of length 31.
      OcrRubbishWordRecord score = {};
      score.uStructSize = sizeof(score);
      if (RubbishWord_Compute(text.c_str(), &score) != 1) continue;
      // The limit lies three quarters of the way from the summed averages down to the summed
      // minimums: averages of 8 and 8 with minimums of 2 and 2 give (16 + 12) / 4 = 7.
      const double limit =
          (score.TriGramAverage + score.BiGramAverage + 3 * (score.TriGramMinimum + score.BiGramMinimum)) / 4;
      const bool certainLetters = score.IsAllAlpha && list.Characters[word.FirstCharacterIndex].WordIsCertain;
      // An unlikely word with a character below 80 goes even if it is marked certain. From 80 up
      // it stays if it is certain and all letters, or all capitals and digits, as a part number
      // would be.
      remove[w] = score.Likelihood < limit && (lowest < 80 || (!certainLetters && !score.IsAllUpperDigit));
    }
    status = RemoveWords(list, words.record, remove);
    if (status != 1) return status;
  }
  return 1;
}

int32_t OcrPage_CleanIdCardCharacters(OcrPage* page, OcrPageCharactersRecord* results) {
  if (!page || !results) return VK_ERR_INVALID_PARAMETER;
  static const wchar_t kKept[] = L"|@!\"',-./_";
  for (uint32_t z = 0; z < results->Count; ++z) {
    OcrZoneCharactersRecord& list = results->Zones[z];
    for (uint32_t i = 0; i < list.Count; ++i) {
      OcrCharacterRecord& c = list.Characters[i];
      const wint_t code = static_cast<wint_t>(c.Code);
      // As with the serif list, the positive test keeps code 0 from matching the closing zero of
      // the kept characters.
      if (iswalpha(code) || iswdigit(code) || (c.Code > 0 && wcschr(kKept, static_cast<wchar_t>(c.Code)))) continue;
      // A tilde read with confidence 61 becomes a dash; at 60 or less it becomes an X like other
      // unwanted characters.
      if (c.Code == L'~' && c.Confidence > 60) {
        OcrCharacters_ReplaceCode(list.Characters, static_cast<int32_t>(i), L'-');
      } else {
        OcrCharacters_ReplaceCode(list.Characters, static_cast<int32_t>(i), L'X');
        // The X was put in and not read, so it carries no confidence.
        c.Confidence = 0;
      }
    }
  }
  return 1;
}

namespace {

// The page passes that mend from other zones what lines or cells zoned one
// apiece cannot from their own: a word's last mark by the numbered words
// ("filler6", "filler?", "filler8"), a question mark read for a 7, then
// closing strokes read for 1s (its stems taken again, with the 7s the first
// pass made); and a wide stroke inside letters by the page's l's, where its
// line has none ("q1end" zoned alone). Printed text zones only.
void NumberedSiblingsAcrossZones(OcrPage* page, OcrPageCharactersRecord* results) {
  const uint32_t zones = ZoneCount(page, results);
  if (zones < 2) return;
  // Sized by results->Count and not by zones, since the passes receive the whole results. The zero
  // fill leaves any zone beyond the page's own untaken, with no checker.
  std::unique_ptr<bool[]> take(new (std::nothrow) bool[results->Count]());
  std::unique_ptr<vkspellchecker::ISpellChecker*[]> checkers(
      new (std::nothrow) vkspellchecker::ISpellChecker*[results->Count]());
  std::unique_ptr<int32_t[]> languages(new (std::nothrow) int32_t[results->Count]());
  if (!take || !checkers || !languages) return;  // out of memory: the rule is an improvement only
  OcrSpellCheckManager* spelling = page->Engine()->GetSpellCheckManager();
  for (uint32_t z = 0; z < zones; ++z) {
    const int32_t type = ZoneType(page, z);
    languages[z] = ZoneLanguage(page, z);
    take[z] = (type == OcrZoneType_Text || type == OcrZoneType_Table) && !Ideographic(languages[z]);
    // A checker stays null for zones not taken or when there is no spelling manager.
    if (take[z] && spelling) checkers[z] = spelling->GetSpellChecker(languages[z]);
  }
  PagesHelper_FixSevenReadAsQuestionOnPage(results, take.get());
  PagesHelper_FixClosingStrokesOnPage(results, take.get(), checkers.get(), languages.get());
  PagesHelper_FixWideStrokesInsideLettersOnPage(results, take.get(), checkers.get(), languages.get());
}

}  // namespace

// Runs the passes in a fixed order, each only while the status is still 1. Empty results succeed
// at once.
int32_t OcrPage_PostProcessResults(OcrPage* page, OcrPageCharactersRecord* results,
                                   Internal::CharacterCalculator* measuring) {
  if (!page || !results) return VK_ERR_INVALID_PARAMETER;
  if (results->Count == 0) return 1;
  OcrSettingManager* settings = page->Engine()->GetSettingManager();
  int32_t moduleType = 0, fontAttributes = 0, noisyZones = 0, imageType = 0;
  settings->GetEnumValue("Recognition.RecognitionModuleType", &moduleType);
  Setting(settings, "Recognition.Fonts.RecognizeFontAttributes", &fontAttributes);
  Setting(settings, "Recognition.CharacterFilter.DiscardNoisyZones", &noisyZones);
  settings->GetEnumValue("Recognition.ImageType", &imageType);
  int32_t status = 1;
  // Comes before the noise filters because OcrPage_DiscardNoisyZones compares character size with
  // FontSize.
  if (fontAttributes) status = PagesHelper_PostProcessZone(page, results, measuring);
  if (status == 1) {
    // The full filter takes precedence over the lighter one. With the setting off and module type
    // 0 neither runs, and so the word filters inside them don't either, even for a mobile image.
    if (noisyZones) status = OcrPage_DiscardNoisyZones(page, results);
    else if (moduleType != 0) status = OcrPage_DiscardNoiseLikeZones(page, results);
  }
  // Returns no status, so it can't fail the page. Image type 1 skips it and gets the card clean-up
  // at the end instead.
  if (status == 1 && imageType != 1) NumberedSiblingsAcrossZones(page, results);
  if (status == 1 && fontAttributes) status = OcrPage_HarmonizeLineFontSizes(page, results, nullptr, nullptr);
  for (uint32_t z = 0; status == 1 && fontAttributes && z < ZoneCount(page, results); ++z)
    if (ZoneType(page, z) != OcrZoneType_Icr && !Entry(page, z)->markedBoxes)
      status = PagesHelper_SettleWordStyles(&results->Zones[z]);
  // Kept last, so the noise filters count the symbols as read: a '#' already turned into X would
  // pass for a letter.
  if (status == 1 && imageType == 1) status = OcrPage_CleanIdCardCharacters(page, results);
  return status;
}

}  // namespace vkocr
