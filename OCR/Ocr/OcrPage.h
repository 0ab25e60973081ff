// An OCR page: its engine, its page image, its zones and the recognised
// characters per zone. Recognition, preprocessing and documents reach the
// page through the hooks below.
#ifndef VKOCR_OCRPAGE_H
#define VKOCR_OCRPAGE_H

#include <cstdint>
#include <vector>

#include "vkocr.h"

namespace vkocr {

class OcrEngine;
class OcrDocument;
class OcrZoneCollection;
struct OcrZoneEntry;
class EarlyColourReadings;
namespace Internal {
class PageImage;
class ProgressCallbackHelper;
}

typedef void (*OcrBitmapChangedCallback)(OcrPage* page, int32_t flags, void* user);

class OcrPage {
 public:
  explicit OcrPage(OcrEngine* engine);
  virtual ~OcrPage();
  OcrPage(const OcrPage&) = delete;
  OcrPage& operator=(const OcrPage&) = delete;

  // Builds the page image over the bitmap and the zone collection.
  // Preparing the image is reported as operation 2; a stop answer ends it.
  int32_t Create(const BITMAPHANDLE* bitmap, int32_t sharingMode, Internal::ProgressCallbackHelper* progress = nullptr);
  // A new page image over the bitmap; zones and results stay. With freeOld
  // 0 an old bitmap the page owned is left alive for the caller.
  int32_t SetBitmap(const BITMAPHANDLE* bitmap, int32_t freeOld);
  // A new page image that owns bitmap (its processing bitmap reads those
  // pixels, no copy); the old bitmap is freed only if it was the page's.
  // On failure bitmap stays the caller's.
  int32_t AdoptBitmap(const BITMAPHANDLE* bitmap);
  // A landscape page for the default orientation 1 (portrait) or a portrait
  // one for 2 (landscape) turned by -90 degrees into a copy the page owns.
  // 1, or the copy's or turn's failure.
  int32_t TurnToOrientation(int32_t orientation);
  // A shallow copy of a caller-owned bitmap shown by output documents instead
  // of the page bitmap; null clears it.
  void SetOverlay(const BITMAPHANDLE* bitmap);
  const BITMAPHANDLE& Overlay() const { return overlay_; }

  // The managed layer's mirror of the page image's sharing mode.
  int32_t SharingMode() const { return sharingMode_; }
  void SetSharingMode(int32_t mode) { sharingMode_ = mode; }

  OcrEngine* Engine() const { return engine_; }
  OcrDocument* Document() const { return document_; }
  void SetDocument(OcrDocument* document) { document_ = document; }
  Internal::PageImage* Image() const { return image_; }
  OcrZoneCollection* Zones() const { return zones_; }
  int32_t CheckEngine() const;

  void SetBitmapChangedCallback(OcrBitmapChangedCallback callback, void* user) {
    changed_ = callback;
    changedUser_ = user;
  }
  void NotifyChange(int32_t flags) {
    if (changed_) changed_(this, flags, changedUser_);
  }

  // Recognised characters, one list per zone. Recognition stores them with
  // StoreCharacters (the page keeps a copy); readers get a copy.
  int32_t StoreCharacters(const OcrPageCharactersRecord* record);
  int32_t GetCharacters(OcrPageCharactersRecord* record) const;
  int32_t IsRecognized() const { return recognized_; }
  OcrPageCharactersRecord& StoredCharacters() { return characters_; }
  void ClearResults();
  // Takes over the arrays of the record (kernel allocations) as the results.
  void AdoptCharacters(OcrPageCharactersRecord* record);

  // Counts of the last recognition: size word, characters, words, rejected.
  struct Statistics {
    uint32_t uStructSize = 16;
    int32_t RecognizedCharacters = 0, RecognizedWords = 0, RejectedCharacters = 0;
  };
  Statistics& RecognizeStatistics() { return statistics_; }
  OcrRect& ZonesBoundingBox() { return zonesBox_; }
  uint32_t PageColor() const { return pageColor_; }
  void SetPageColor(uint32_t color) { pageColor_ = color; }
  // Rectangles recognition leaves out, in page coordinates.
  std::vector<OcrRect>& BlackList() { return blackList_; }
  // Area options with the page size they were set at; null when none.
  const OcrPageAreaOptions* AreaOptions() const { return hasArea_ ? &area_ : nullptr; }
  void SetAreaOptions(const OcrPageAreaOptions* options);
  // The area options' rectangle clipped to the page; false when there is
  // none, when it misses the page or when it covers all of it.
  bool EffectiveArea(OcrRect* area) const;
  void* ManagedObject() const { return managed_ ? *static_cast<void**>(managed_) : nullptr; }
  void SetManagedObject(void* object);

  // Zone colours read while a recognition run's zones ended, set for that
  // run's post-processing only (else null).
  EarlyColourReadings* EarlyColours() const { return earlyColours_; }
  void SetEarlyColours(EarlyColourReadings* readings) { earlyColours_ = readings; }

  // Drops the zones and results and adds the entries one by one; after the
  // first refusal the rest are released. Takes over every entry.
  int32_t ReplaceZones(OcrZoneEntry* entries, uint32_t count);

 private:
  int32_t PrepareImage(Internal::PageImage* image, const BITMAPHANDLE* bitmap, int32_t ownCopy,
                       Internal::ProgressCallbackHelper* progress = nullptr);
  int32_t ReplaceImage(const BITMAPHANDLE* bitmap, int32_t ownCopy, int32_t freeOld);

  OcrEngine* engine_;
  OcrDocument* document_ = nullptr;
  int32_t sharingMode_ = 0;
  Statistics statistics_;
  OcrRect zonesBox_ = {0, 0, 0, 0};
  uint32_t pageColor_ = 0x00FFFFFF;
  std::vector<OcrRect> blackList_;
  BITMAPHANDLE overlay_ = {};
  OcrPageAreaOptions area_ = {};
  bool hasArea_ = false;
  void* managed_ = nullptr;
  Internal::PageImage* image_ = nullptr;
  OcrZoneCollection* zones_ = nullptr;
  OcrBitmapChangedCallback changed_ = nullptr;
  void* changedUser_ = nullptr;
  int32_t recognized_ = 0;
  OcrPageCharactersRecord characters_ = {sizeof(OcrPageCharactersRecord), nullptr, 0};
  EarlyColourReadings* earlyColours_ = nullptr;
};

void OcrPage_NotifyChange(OcrPage* page, int32_t flags);
// Frees the arrays of a characters record made by the page.
int32_t OcrPage_FreePageCharacters(OcrPageCharactersRecord* record);
// The words of one zone: a word ends at a character with end-of-word (4),
// end-of-line (1), end-of-paragraph (2) or end-of-zone (8), and at the last one.
int32_t OcrPage_GetZoneWords(const OcrPageCharactersRecord* characters, uint32_t zone, OcrZoneWordsRecord* words);
int32_t OcrPage_FreeWords(OcrZoneWordsRecord* words);

}  // namespace vkocr

#endif
