// Language detection of a page: the largest zone is recognised once per
// candidate language and its words are checked in that language's
// dictionary; the best one or two scores win.
#include "OcrLanguageDetection.h"

#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <vector>
#include <new>

#include "LocaleReset.h"
#include "OcrEngine.h"
#include "OcrLanguageManager.h"
#include "OcrMemory.h"
#include "OcrPage.h"
#include "OcrPreprocess.h"
#include "OcrSpellCheckManager.h"
#include "OcrZone.h"
#include "OcrZoneCollection.h"
#include "PagePreparation.h"
#include "PageImage.h"
#include "ProgressCallbackHelper.h"
#include "RecognitionPipeline.h"
#include "vkstatus.h"

namespace vkocr {

namespace {

constexpr int32_t kTradeoffFast = 2;

// The share of a zone's words (those with a letter) the checker knows, 0 to 100.
int32_t ScoreWords(std::vector<OcrCharacterRecord>& characters, vkspellchecker::ISpellChecker* checker) {
  OcrZoneCharactersRecord zone = {sizeof(OcrZoneCharactersRecord), characters.data(),
                                  static_cast<uint32_t>(characters.size())};
  OcrPageCharactersRecord page = {sizeof(OcrPageCharactersRecord), &zone, 1};
  OcrZoneWordsRecord words = {sizeof(OcrZoneWordsRecord), nullptr, 0};
  int32_t status = OcrPage_GetZoneWords(&page, 0, &words);
  if (status != 1) return status;
  auto* result = new (std::nothrow) vkspellchecker::SpellResultRecord;
  if (!result) {
    OcrPage_FreeWords(&words);
    return VK_ERR_NO_MEMORY;
  }
  int32_t total = 0, known = 0;
  for (uint32_t i = 0; i < words.Count; ++i) {
    const wchar_t* text = words.Words[i].Value;
    bool letter = false;
    for (const wchar_t* p = text; p && *p && !letter; ++p) letter = std::iswalpha(static_cast<wint_t>(*p)) != 0;
    if (!letter) continue;
    ++total;
    memset(result, 0, sizeof(*result));
    result->uStructSize = sizeof(*result);
    if (checker->IsWordCorrect(text, result, nullptr) == 1 && result->IsWordCorrect) ++known;
  }
  delete result;
  OcrPage_FreeWords(&words);
  return total ? known * 100 / total : 0;
}

}  // namespace

void OcrLanguages_Choose(const int32_t* languages, const int32_t* scores, int32_t count, int32_t* out,
                         int32_t* outCount) {
  *outCount = 0;
  int32_t best = -1, second = -1;
  for (int32_t i = 0; i < count; ++i)
    if (best < 0 || scores[i] > scores[best]) best = i;
  for (int32_t i = 0; i < count; ++i)
    if (i != best && (second < 0 || scores[i] > scores[second])) second = i;
  if (best < 0 || scores[best] < 1) return;
  out[(*outCount)++] = languages[best];
  if (second >= 0 && scores[best] > 50 && scores[second] > 50 && scores[best] - scores[second] < 11)
    out[(*outCount)++] = languages[second];
}

int32_t OcrPage_ScoreLanguage(OcrPage* page, int32_t language, int32_t* score) {
  *score = -1;
  OcrEngine* engine = page->Engine();
  RecognitionPipeline* pipeline = engine->Pipeline();
  if (!pipeline) return VK_ERR_NOT_AVAILABLE;
  OcrSpellCheckManager* spelling = engine->GetSpellCheckManager();
  vkspellchecker::ISpellChecker* checker = spelling->GetSpellChecker(language);
  vkspellchecker::ISpellChecker* own = nullptr;
  if (!checker && spelling->IsLanguageSupported(language) == 1) {
    int32_t status = spelling->CreateSpellChecker(&own);
    if (status == 1 && own && spelling->LoadDictionary(language, own) == 1) checker = own;
  }
  struct Release {
    OcrSpellCheckManager* manager;
    vkspellchecker::ISpellChecker* checker;
    ~Release() {
      if (checker) manager->DestroySpellChecker(checker);
    }
  } release{spelling, own};
  if (!checker) return 1;

  OcrZoneCollection* zones = page->Zones();
  if (zones->Size() == 0) {
    Internal::ProgressCallbackHelper progress;
    int32_t status = OcrPage_FindZones(page, &progress);
    if (status != 1) return status;
  }
  int32_t chosen = -1;
  int64_t largest = -1;
  for (size_t i = 0; i < zones->Size(); ++i) {
    const OcrZoneRecord& z = zones->Entry(static_cast<int32_t>(i))->zone;
    if (z.ZoneType != OcrZoneType_Text && z.ZoneType != OcrZoneType_Table && z.ZoneType != OcrZoneType_OMR) continue;
    const int64_t area = std::llabs(static_cast<int64_t>(z.Bounds.bottom) - z.Bounds.top) *
                         (static_cast<int64_t>(z.Bounds.right) - z.Bounds.left);
    if (area > largest) {
      largest = area;
      chosen = static_cast<int32_t>(i);
    }
  }
  if (chosen < 0) return 1;
  page->ClearResults();

  // The job carries the fast trade-off and no font work for this run only;
  // nothing engine-wide changes under recognitions running beside it.
  RecognitionBitmap working;
  int32_t prepared = OcrPage_PrepareRecognitionBitmap(page, pipeline, &working);
  if (prepared != 1) return prepared;
  const double scale = working.scale;
  ZoneRecognitionJob job;
  volatile int32_t stop = 0;
  job.bitmap = working.bitmap;
  job.page = page;
  job.scale = scale;
  job.pageWidth = page->Image()->PageBitmap()->Width;
  job.pageHeight = page->Image()->PageBitmap()->Height;
  job.zone = zones->Entry(chosen)->zone;
  const OcrRect& b = job.zone.Bounds;
  job.bounds = scale == 1.0 ? b
                            : OcrRect{static_cast<int32_t>(b.left * scale), static_cast<int32_t>(b.top * scale),
                                      static_cast<int32_t>(b.right * scale), static_cast<int32_t>(b.bottom * scale)};
  job.zoneIndex = chosen;
  job.language = language;
  job.tradeoff = kTradeoffFast;
  job.enableCapsCaps = 0;
  job.recognizeFontAttributes = 0;
  job.stop = &stop;
  int32_t status = 1;
  {
    LocaleReset numbers;
    status = pipeline->RecognizeZone(job);
  }
  if (status == 1 && !job.characters.empty()) {
    const int32_t value = ScoreWords(job.characters, checker);
    if (value < 0)
      status = value;
    else
      *score = value;
  }
  page->ClearResults();
  return status;
}

int32_t OcrPage_DetectLanguages(OcrPage* page, const int32_t* languages, int32_t count, int32_t** out,
                                int32_t* outCount) {
  auto hand = [&](const int32_t* chosen, int32_t n) {
    if (n == 0) return 1;
    auto* list = static_cast<int32_t*>(OCR_ALLOC(static_cast<size_t>(n), sizeof(int32_t)));
    if (!list) return static_cast<int32_t>(VK_ERR_NO_MEMORY);
    for (int32_t i = 0; i < n; ++i) list[i] = chosen[i];
    *out = list;
    *outCount = n;
    return 1;
  };
  if (count == 1) return hand(languages, 1);
  // Nothing can be read without a pipeline: the page keeps its zones.
  if (!page->Engine()->Pipeline()) return VK_ERR_NOT_AVAILABLE;
  OcrLanguageManager* manager = page->Engine()->GetLanguageManager();
  auto clear = [&] {
    page->ClearResults();
    page->Zones()->Clear();
  };
  // The trials zone the page afresh; a failed detection gives the caller's
  // zones (and their cells) back instead of leaving the page without them.
  struct SavedZone {
    OcrZoneRecord zone;
    std::vector<OcrCellRecord> cells;
  };
  std::vector<SavedZone> saved;
  for (size_t i = 0; i < page->Zones()->Size(); ++i) {
    const OcrZoneEntry* entry = page->Zones()->Entry(static_cast<int32_t>(i));
    saved.push_back({entry->zone, std::vector<OcrCellRecord>(entry->cells, entry->cells + entry->cellCount)});
  }
  auto restore = [&] {
    clear();
    for (size_t i = 0; i < saved.size(); ++i) {
      if (page->Zones()->Add(&saved[i].zone) != 1) break;
      if (!saved[i].cells.empty())
        page->Zones()->SetCells(static_cast<int32_t>(i), saved[i].cells.data(),
                                static_cast<uint32_t>(saved[i].cells.size()));
    }
  };
  clear();
  std::vector<int32_t> scores(static_cast<size_t>(count), -1);
  for (int32_t i = 0; i < count; ++i) {
    if (manager->IsLanguageSupported(languages[i]) != 1) continue;
    const int32_t status = OcrPage_ScoreLanguage(page, languages[i], &scores[static_cast<size_t>(i)]);
    if (status != 1) {
      restore();
      return status;
    }
    if (scores[static_cast<size_t>(i)] > 85) {
      clear();
      return hand(&languages[i], 1);
    }
  }
  clear();
  int32_t chosen[2] = {0, 0}, n = 0;
  OcrLanguages_Choose(languages, scores.data(), count, chosen, &n);
  return hand(chosen, n);
}

int32_t OcrLanguageManager_DetectLanguage(OcrLanguageManager* manager, OcrPage* page, const int32_t* languages,
                                          uint32_t count, int32_t* scores, int32_t threshold, int32_t* best) {
  auto clear = [&] { return page->ReplaceZones(nullptr, 0); };
  int32_t status = clear();
  if (status != 1) return status;
  std::vector<int32_t> found;
  try {
    found.assign(count, -1);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  // Scoring needs the page's own engine started as well as the language.
  const bool readable = page->CheckEngine() == 1;
  for (uint32_t i = 0; i < count; ++i) {
    const bool supported = readable && manager->IsLanguageSupported(languages[i]) == 1;
    // A failed scoring leaves the score at -1 and the next candidate is tried.
    if (supported) OcrPage_ScoreLanguage(page, languages[i], &found[i]);
    if (scores) scores[i] = found[i];
    if (supported && found[i] > threshold) {
      *best = static_cast<int32_t>(i);
      return clear();
    }
  }
  uint32_t chosen = 0;
  for (uint32_t i = 1; i < count; ++i)
    if (found[i] > found[chosen]) chosen = i;
  *best = static_cast<int32_t>(chosen);
  return clear();
}

}  // namespace vkocr
