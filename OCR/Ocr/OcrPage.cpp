/*
 * Keeps a page's image, zones and recognised characters together and settles who frees them.
 * Create must have succeeded before most other methods are used, because they follow image_ and
 * zones_ without a null test. A later bitmap goes through ReplaceImage, which finishes the new
 * page image before it deletes the old one, so a failure leaves image_ as it was. Results enter by
 * copy through StoreCharacters or by takeover through AdoptCharacters, and GetCharacters hands out
 * a deep copy. Results belong to zones by index, so replacing the zones drops them. Success is the
 * status 1.
 */
#include "OcrPage.h"

#include "ManagedCallbacks.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "OcrEngine.h"
#include "OcrMemory.h"
#include "OcrSettingManager.h"
#include "OcrZoneCollection.h"
#include "PageImage.h"
#include "ProgressCallbackHelper.h"
#include "vkbitmap.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace vkocr {

// The callback receives a page whose image_ and zones_ are still null; Create fills them later.
OcrPage::OcrPage(OcrEngine* engine) : engine_(engine) {
  if (engine_ && engine_->GetManagedCallbacks()) engine_->GetManagedCallbacks()->PageCreated(this);
}

// The destroy callback runs first, while the image, zones and results can still be read.
OcrPage::~OcrPage() {
  if (engine_ && engine_->GetManagedCallbacks()) engine_->GetManagedCallbacks()->PageDestroyed(this);
  SetManagedObject(nullptr);
  ClearResults();
  DeleteTracked(__LINE__, __FILE__, zones_);
  DeleteTracked(__LINE__, __FILE__, image_);
}

int32_t OcrPage::CheckEngine() const {
  if (!engine_) return VK_ERR_INVALID_PARAMETER;
  return engine_->CheckStarted();
}

// On failure image_ and zones_ may stay set; the destructor frees them.
int32_t OcrPage::Create(const BITMAPHANDLE* bitmap, int32_t sharingMode, Internal::ProgressCallbackHelper* progress) {
  if (!bitmap || bitmap->Width <= 0 || bitmap->Height <= 0 || !(bitmap->Flags & VK_BMF_ALLOCATED))
    return VK_ERR_EMPTY_BITMAP;
  image_ = NewTracked<Internal::PageImage>(__LINE__, __FILE__);
  zones_ = NewTracked<OcrZoneCollection>(__LINE__, __FILE__, this);
  if (!image_ || !zones_) return VK_ERR_NO_MEMORY;
  int32_t status = PrepareImage(image_, bitmap, sharingMode == 1 ? 1 : 0, progress);
  if (status == 1) {
    // Read back from the image instead of copied from the argument, which was reduced to 0 or 1
    // for the call: a sharingMode of 2 was passed on as 0.
    sharingMode_ = image_->OwnCopy();
  } else if (sharingMode == 1 && image_->PageBitmap()->Data == bitmap->Data) {
    // A page that could not be made leaves a handed-over bitmap, still
    // whole, the caller's (its own copies it frees).
    image_->FreeProcessingBitmap();
    image_->SetOwnCopy(0);
  }
  return status;
}

int32_t OcrPage::PrepareImage(Internal::PageImage* image, const BITMAPHANDLE* bitmap, int32_t ownCopy,
                              Internal::ProgressCallbackHelper* progress) {
  // A setting that cannot be read counts as off.
  int32_t mobile = 0;
  if (engine_->GetSettingManager()->GetBooleanValue("Recognition.Preprocess.MobileImagePreprocess", &mobile) != 1)
    mobile = 0;
  // The kernel's bitmap operations (view perspective, processing copy)
  // drive the percentage while the page image is built.
  if (progress) {
    // Begin and End must stay paired on every path. The early stop therefore also leaves through
    // EndKernelOperation, with 1 because no kernel call has failed, and the helper supplies the
    // result.
    progress->BeginKernelOperation(2);
    if (progress->Status() != 1) return progress->EndKernelOperation(1);
  }
  int32_t status = image->Prepare(this, bitmap, ownCopy, nullptr, 0, 1.0, 1.0, 1.0, mobile);
  if (status == 1) status = image->CopyPageToProcessing();
  return progress ? progress->EndKernelOperation(status) : status;
}

// The ownership mode of the present image carries over to the new one. No change notice is sent
// from here; a caller that wants one calls NotifyChange.
int32_t OcrPage::SetBitmap(const BITMAPHANDLE* bitmap, int32_t freeOld) {
  return ReplaceImage(bitmap, image_->OwnCopy(), freeOld);
}

int32_t OcrPage::AdoptBitmap(const BITMAPHANDLE* bitmap) { return ReplaceImage(bitmap, 1, 1); }

// A page 1000 wide and 600 high with orientation 1 is turned to 600 by 1000. A square page, a page
// already in the wanted form and a page without an image return 1 with no copy and no notice.
int32_t OcrPage::TurnToOrientation(int32_t orientation) {
  const BITMAPHANDLE* current = image_ ? image_->PageBitmap() : nullptr;
  if (!current || !((current->Width > current->Height && orientation == 1) ||
                    (current->Height > current->Width && orientation == 2)))
    return 1;
  // The page's pixels may be the caller's: a turned copy replaces them.
  BITMAPHANDLE copy;
  // The failure branch reads copy.Flags, so the handle has to be zeroed in case V_CopyBitmap fails
  // before filling it.
  memset(&copy, 0, sizeof(copy));
  int32_t status = V_CopyBitmap(&copy, current, sizeof(copy), 0);
  // The angle is in hundredths of a degree, so -9000 is -90 degrees.
  if (status == 1) status = V_RotateBitmap(&copy, -9000, 1, 0xFFFFFF);
  if (status == 1) status = AdoptBitmap(&copy);
  if (status == 1) {
    // After a successful AdoptBitmap the pixels belong to the page image and must not be freed
    // here. The notice comes after the swap, so the callback already sees the turned image.
    NotifyChange(2);
  } else if (copy.Flags & VK_BMF_ALLOCATED) {
    V_FreeBitmap(&copy);
  }
  return status;
}

int32_t OcrPage::ReplaceImage(const BITMAPHANDLE* bitmap, int32_t ownCopy, int32_t freeOld) {
  if (!bitmap || bitmap->Width <= 0 || bitmap->Height <= 0 || !(bitmap->Flags & VK_BMF_ALLOCATED))
    return VK_ERR_EMPTY_BITMAP;
  Internal::PageImage* image = NewTracked<Internal::PageImage>(__LINE__, __FILE__);
  if (!image) return VK_ERR_NO_MEMORY;
  int32_t status = PrepareImage(image, bitmap, ownCopy);
  if (status != 1) {
    // The new image must not free the caller's bitmap on the way out (a
    // private copy it made of it is its own to free).
    image->FreeProcessingBitmap();
    if (image->PageBitmap()->Data == bitmap->Data) image->SetOwnCopy(0);
    DeleteTracked(__LINE__, __FILE__, image);
    return status;
  }
  // Clearing the ownership flag keeps the delete below from freeing the old page bitmap, which is
  // the caller's from here on.
  if (!freeOld) {
    image_->FreeProcessingBitmap();  // goes with the old image anyway
    image_->SetOwnCopy(0);
  }
  DeleteTracked(__LINE__, __FILE__, image_);
  image_ = image;
  return 1;
}

// Zeroed flags mean no overlay, which is what the export tests before it falls back to the page
// bitmap. The pixels are shared, so the caller must keep them alive while the overlay is set.
void OcrPage::SetOverlay(const BITMAPHANDLE* bitmap) {
  memset(&overlay_, 0, sizeof(overlay_));
  if (bitmap) overlay_ = *bitmap;
}

void OcrPage_NotifyChange(OcrPage* page, int32_t flags) {
  if (page) page->NotifyChange(flags);
}

namespace {

// Deep copy of a characters record into kernel allocations; -1 without memory.
int32_t CopyCharacters(const OcrPageCharactersRecord& from, OcrPageCharactersRecord* to) {
  // Whatever the target pointed at is overwritten, not freed, so it must hold no arrays of its own
  // on entry.
  to->uStructSize = sizeof(OcrPageCharactersRecord);
  to->Zones = nullptr;
  to->Count = 0;
  if (!from.Count) return 1;
  auto* zones = static_cast<OcrZoneCharactersRecord*>(OCR_ALLOC_ZERO(from.Count, sizeof(OcrZoneCharactersRecord)));
  if (!zones) return VK_ERR_NO_MEMORY;
  to->Zones = zones;
  to->Count = from.Count;
  for (uint32_t z = 0; z < from.Count; ++z) {
    zones[z].uStructSize = sizeof(OcrZoneCharactersRecord);
    const OcrZoneCharactersRecord& source = from.Zones[z];
    // A zone without characters keeps its place with an empty list, so zone indexes match the
    // source. A count with a null array is copied as 0.
    if (!source.Count || !source.Characters) continue;
    zones[z].Characters = static_cast<OcrCharacterRecord*>(OCR_ALLOC(source.Count, sizeof(OcrCharacterRecord)));
    if (!zones[z].Characters) {
      OcrPage_FreePageCharacters(to);
      return VK_ERR_NO_MEMORY;
    }
    memcpy(zones[z].Characters, source.Characters, source.Count * sizeof(OcrCharacterRecord));
    zones[z].Count = source.Count;
  }
  return 1;
}

}  // namespace

// Frees the arrays but not the record itself. Success leaves a null pointer and a zero count, so
// calling it again does nothing.
int32_t OcrPage_FreePageCharacters(OcrPageCharactersRecord* record) {
  if (!record) return 1;
  if (record->uStructSize != sizeof(OcrPageCharactersRecord)) return VK_ERR_RECORD_SIZE;
  for (uint32_t z = 0; record->Zones && z < record->Count; ++z) {
    OcrZoneCharactersRecord& zone = record->Zones[z];
    if (zone.uStructSize != sizeof(OcrZoneCharactersRecord)) return VK_ERR_RECORD_SIZE;
    if (zone.Characters) OCR_FREE(zone.Characters);
    zone.Characters = nullptr;
    zone.Count = 0;
  }
  if (record->Zones) OCR_FREE(record->Zones);
  record->Zones = nullptr;
  record->Count = 0;
  return 1;
}

// The copy is made before the old results go. Running out of memory therefore keeps them, and the
// page's own stored record may be passed in. Statistics are reset here, so counts for the new
// results must be set afterwards.
int32_t OcrPage::StoreCharacters(const OcrPageCharactersRecord* record) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  if (record->uStructSize != sizeof(OcrPageCharactersRecord)) return VK_ERR_RECORD_SIZE;
  if (record->Count && !record->Zones) return VK_ERR_INVALID_PARAMETER;
  OcrPageCharactersRecord copy;
  int32_t status = CopyCharacters(*record, &copy);
  if (status != 1) return status;
  ClearResults();
  characters_ = copy;
  recognized_ = 1;
  return 1;
}

// An array left in the record from an earlier call is overwritten, so free it first. A page that
// is not recognised gives 1 with an empty record; IsRecognized tells that apart from a result
// without zones.
int32_t OcrPage::GetCharacters(OcrPageCharactersRecord* record) const {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  if (record->uStructSize != sizeof(OcrPageCharactersRecord)) return VK_ERR_RECORD_SIZE;
  record->Zones = nullptr;
  record->Count = 0;
  int32_t status = CheckEngine();
  if (status != 1) return status;
  if (!recognized_) return 1;
  return CopyCharacters(characters_, record);
}

void OcrPage::ClearResults() {
  OcrPage_FreePageCharacters(&characters_);
  recognized_ = 0;
  statistics_ = Statistics();
}

// Unlike StoreCharacters this leaves the statistics alone and does not check the size word, which
// must be right because later frees test it. Passing the page's own record would lose the results,
// as they are freed before the assignment.
void OcrPage::AdoptCharacters(OcrPageCharactersRecord* record) {
  OcrPage_FreePageCharacters(&characters_);
  characters_ = *record;
  record->Zones = nullptr;
  record->Count = 0;
  recognized_ = 1;
}

// Null switches the area off through hasArea_; the old values stay in area_ but AreaOptions no
// longer shows them.
void OcrPage::SetAreaOptions(const OcrPageAreaOptions* options) {
  hasArea_ = options != nullptr;
  if (options) area_ = *options;
}

// Pages are not turned by preprocessing yet, so the area never needs to
// follow a rotation.
bool OcrPage::EffectiveArea(OcrRect* area) const {
  // The output is written only when the result is true. False means the whole page counts, even
  // for an area that lies completely beside it.
  if (!hasArea_) return false;
  const OcrRect& a = area_.Area;
  if (a.left == 0 && a.top == 0 && a.right == 0 && a.bottom == 0) return false;
  const BITMAPHANDLE* bitmap = image_->PageBitmap();
  // On a page of 1000 by 800 the area (-50, 100, 400, 900) becomes (0, 100, 400, 800). An area
  // from 1200 to 1500 across gets left 1200 and right 1000, which the next test turns down.
  OcrRect clipped = {std::max(a.left, 0), std::max(a.top, 0), std::min(a.right, bitmap->Width),
                     std::min(a.bottom, bitmap->Height)};
  if (clipped.left >= clipped.right || clipped.top >= clipped.bottom) return false;
  if (clipped.left == 0 && clipped.top == 0 && clipped.right == bitmap->Width && clipped.bottom == bitmap->Height)
    return false;
  *area = clipped;
  return true;
}

// The handle is a kernel global block holding the object; a new object
// replaces (and frees) the block of the old one.
void OcrPage::SetManagedObject(void* object) {
  // Frees the block, not the object it refers to. If the new allocation fails, managed_ stays null
  // and ManagedObject returns null.
  if (managed_) V_GlobalFree(managed_);
  managed_ = nullptr;
  if (!object) return;
  managed_ = V_GlobalAllocInit(sizeof(void*), __LINE__, __FILE__);
  if (managed_) *static_cast<void**>(managed_) = object;
}

int32_t OcrPage::ReplaceZones(OcrZoneEntry* entries, uint32_t count) {
  ClearResults();
  int32_t status = zones_->Clear();
  uint32_t i = 0;
  // The index also moves past a refused entry, which is thus not released below. With five entries
  // and the third refused, entries 3 and 4 are released; if Clear fails, all of them are.
  for (; status == 1 && i < count; ++i) status = zones_->AddEntry(&entries[i]);
  for (; i < count; ++i) OcrZoneEntry_Release(&entries[i]);
  return status;
}

int32_t OcrPage_FreeWords(OcrZoneWordsRecord* words) {
  if (!words) return 1;
  if (words->uStructSize != sizeof(OcrZoneWordsRecord)) return VK_ERR_RECORD_SIZE;
  // A short word's Value points into its own record and must not be freed. A null Value is a word
  // whose allocation failed.
  for (uint32_t i = 0; words->Words && i < words->Count; ++i)
    if (words->Words[i].Value && words->Words[i].Value != words->Words[i].InlineValue)
      OCR_FREE(words->Words[i].Value);
  if (words->Words) OCR_FREE(words->Words);
  words->Words = nullptr;
  words->Count = 0;
  return 1;
}

int32_t OcrPage_GetZoneWords(const OcrPageCharactersRecord* characters, uint32_t zone, OcrZoneWordsRecord* words) {
  if (!characters || !words) return VK_ERR_INVALID_PARAMETER;
  if (characters->uStructSize != sizeof(OcrPageCharactersRecord) || words->uStructSize != sizeof(OcrZoneWordsRecord))
    return VK_ERR_RECORD_SIZE;
  words->Words = nullptr;
  words->Count = 0;
  if (zone >= characters->Count) return VK_ERR_INVALID_PARAMETER;
  const OcrZoneCharactersRecord& list = characters->Zones[zone];
  if (!list.Count) return 1;
  // The first pass counts word ends and the second fills the words, so both must use the same
  // condition. Positions of 0, 4, 0, 0, 1 give two words, characters 0 to 1 and 2 to 4.
  uint32_t count = 0;
  for (uint32_t i = 0; i < list.Count; ++i)
    if ((list.Characters[i].Positions & 0xF) || i + 1 == list.Count) ++count;
  auto* out = static_cast<OcrWordRecord*>(OCR_ALLOC_ZERO(count, sizeof(OcrWordRecord)));
  if (!out) return VK_ERR_NO_MEMORY;
  words->Words = out;
  uint32_t first = 0;
  for (uint32_t i = 0; i < list.Count; ++i) {
    if (!((list.Characters[i].Positions & 0xF) || i + 1 == list.Count)) continue;
    // Counted before its text is allocated; a failure then leaves a null Value, which
    // OcrPage_FreeWords skips.
    OcrWordRecord& word = out[words->Count++];
    word.uStructSize = sizeof(OcrWordRecord);
    uint32_t length = i - first + 1;
    // Because Value may point into this record, a plain copy of the record would still point at
    // the original's text.
    word.Value = word.InlineValue;
    // Up to 127 characters and the terminator stay inline; 128 characters take an allocation of
    // 129.
    if (length >= 128) {
      word.Value = static_cast<wchar_t*>(OCR_ALLOC(length + 1, sizeof(wchar_t)));
      if (!word.Value) {
        OcrPage_FreeWords(words);
        return VK_ERR_NO_MEMORY;
      }
    }
    // Starts from a real character, since a zero rectangle would hold left and top at 0 in the
    // minimum below.
    word.Bounds = list.Characters[first].Bounds;
    for (uint32_t k = first; k <= i; ++k) {
      const OcrCharacterRecord& c = list.Characters[k];
      word.Value[k - first] = static_cast<wchar_t>(c.Code);
      word.Bounds.left = std::min(word.Bounds.left, c.Bounds.left);
      word.Bounds.top = std::min(word.Bounds.top, c.Bounds.top);
      word.Bounds.right = std::max(word.Bounds.right, c.Bounds.right);
      word.Bounds.bottom = std::max(word.Bounds.bottom, c.Bounds.bottom);
    }
    word.Value[length] = L'\0';
    word.FirstCharacterIndex = static_cast<int32_t>(first);
    word.LastCharacterIndex = static_cast<int32_t>(i);
    const OcrCharacterRecord& head = list.Characters[first];
    const OcrCharacterRecord& tail = list.Characters[i];
    // Base counts down from the character's top: top 100 with Base 20 puts the base line at 120.
    word.ActualBaseStart[0] = head.Bounds.left;
    word.ActualBaseStart[1] = head.Bounds.top + head.Base;
    word.ActualBaseEnd[0] = tail.Bounds.right;
    word.ActualBaseEnd[1] = tail.Bounds.top + tail.Base;
    first = i + 1;
  }
  return 1;
}

}  // namespace vkocr
