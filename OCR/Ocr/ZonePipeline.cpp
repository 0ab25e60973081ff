#include "ZonePipeline.h"

#include <algorithm>
#include <new>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "Engine/preproc_instance.h"
#include "Engine/preproc_results.h"
#include "OcrEngine.h"
#include "OcrEngineInstance.h"
#include "OcrMemory.h"
#include "OcrPage.h"
#include "OcrSettingManager.h"
#include "OcrZone.h"
#include "OcrZoneCollection.h"
#include "PageImage.h"
#include "PagePreparation.h"
#include "ProgressCallbackHelper.h"
#include "OcrSpellCheckManager.h"
#include "ZoneTypeRules.h"
#include "SuperscriptPass.h"
#include "CharacterCalculator.h"
#include "CharacterPostProcessing.h"
#include "RecognitionData.h"
#include "ZoneCharacters.h"
#include "ZoneLanguage.h"
#include "ZoneLearningChains.h"
#include "ZoneOverlaps.h"
#include "ZoneWords.h"
#include "api/baseapi.h"
#include "layout/layout_result.h"
#include "ccstruct/image_descriptor.h"
#include "vkbitmap.h"
#include "vkimgcor.h"
#include "vkkrn_threads.h"
#include "vkstatus.h"

namespace vkocr {

namespace {

// Engine recognition modes by zone type.
constexpr int32_t kModeText = 0, kModeMicr = 1, kModeMrz = 2, kModeField = 3, kModeCmc7 = 4;

// ---- The default engine side: a PreProcInstance -------------------------

// Row access for the instance, through the page image's row callbacks.
struct InstanceImage {
  Internal::PageImageRowContext rows;
  Internal::PageImageDescriptor page;
  ENGINE_IMAGE_DESCRIPTOR engine;
};

int ImageAccess(void* context) {
  auto* image = static_cast<InstanceImage*>(context);
  return image->page.access(&image->rows);
}
int ImageRelease(void* context) {
  auto* image = static_cast<InstanceImage*>(context);
  return image->page.release(&image->rows);
}
int ImageRead(int32_t row, uint8_t* buffer, int32_t length, void* context) {
  auto* image = static_cast<InstanceImage*>(context);
  return image->page.readRow(&image->rows, row, buffer, length);
}
int ImageWrite(int32_t row, uint8_t* buffer, int32_t length, void* context) {
  auto* image = static_cast<InstanceImage*>(context);
  return image->page.writeRow(&image->rows, row, buffer, length);
}

// Engine statuses: 2 is out of memory.
int32_t EngineStatus(int32_t status) { return status == 2 ? VK_ERR_NO_MEMORY : status; }

class InstanceZoneEngine : public ZoneEngine {
 public:
  ~InstanceZoneEngine() override {
    End();
    FreeCut();
  }

  int32_t Begin(OcrEngine* engine, int32_t digits, int32_t mode, int32_t language, BITMAPHANDLE* bitmap,
                VKReaderWriterLock* lock) override {
    int32_t status = OcrEngine_CreateEngineInstance(engine, &instance_, digits, mode, language, 0);
    if (status != 1) return status;
    source_ = bitmap;
    sourceLock_ = lock;
    return Attach(bitmap, lock);
  }

  void AttachProgress(Internal::ProgressCallbackHelper* progress, int32_t step) override {
    if (!progress || hook_) return;
    if (ProgressCallbackHelper_Attach(progress, instance_, &hook_, step) == 1) {
      progress_ = progress;
      step_ = step;
    }
  }

  void Configure(const ZoneRunSettings& s, int32_t tableZone) override {
    instance_->SetDoubleZoning(s.doubleZoning ? 1 : 0);
    instance_->SetDetectZoneRotationAngle(s.detectZoneRotation ? 1 : 0);
    instance_->SetDiscardNoiseLikeCharacters(s.discardNoiseLike ? 1 : 0);
    instance_->SetAutoSecondPass(s.autoSecondPass ? 1 : 0);
    instance_->SetNotTableZone(tableZone ? 0 : 1);
    instance_->SetRowMakingFlag(1);
    instance_->SetScriptRulesOverride(0);
    instance_->SetImageType(s.imageType);
    instance_->SetDetectVerticalZones(s.detectVerticalZones);
    instance_->SetTradeoff(s.tradeoff);
    instance_->SetEnableCapsCaps(s.enableCapsCaps ? 1 : 0);
    instance_->SetRecognizeFontAttributes(s.recognizeFontAttributes ? 1 : 0);
  }

  void ConfigureTrial(int32_t tableZone, int32_t detectVerticalZones) override {
    instance_->SetDoubleZoning(1);
    instance_->SetDiscardNoiseLikeCharacters(0);
    instance_->SetAutoSecondPass(1);
    instance_->SetNotTableZone(tableZone ? 0 : 1);
    instance_->SetRowMakingFlag(0);
    instance_->SetTradeoff(2);
    instance_->SetEnableCapsCaps(0);
    instance_->SetRecognizeFontAttributes(0);
    instance_->SetDetectVerticalZones(detectVerticalZones);
  }

  void ConfigureSecondPass(int32_t autoSecondPass) override {
    instance_->SetDoubleZoning(1);
    instance_->SetDetectZoneRotationAngle(0);
    instance_->SetDiscardNoiseLikeCharacters(0);
    instance_->SetAutoSecondPass(autoSecondPass ? 1 : 0);
    instance_->SetNotTableZone(0);
    instance_->SetRowMakingFlag(0);
    instance_->SetDetectVerticalZones(2);
  }

  void UseZoneRecord(LAYOUT_RESULT* record) override { record_ = record; }

  void LeaveOut(const OcrRect* rects, uint32_t count) override {
    leaveOut_.assign(rects, rects + (rects ? count : 0));
  }

  bool HasBlocksInRect(const OcrRect& r) override {
    if (!record_ || !instance_ || !source_) return false;
    int32_t corners[4];
    RecognitionData_EngineCorners(r, source_->Height, corners);
    return instance_->HasBlocksInRect(corners, record_) != 0;
  }

  int32_t AnalyzeZone(const OcrRect& working, int32_t tableZone, int32_t noiseRequest, int32_t* code) override {
    if (record_) return AnalyzeRecord(working, tableZone, noiseRequest, code);
    OcrRect area;
    const int32_t status = UseArea(working, &area);
    if (status != 1) return status;
    const int32_t box[4] = {area.left, area.top, area.right, area.bottom};
    return EngineStatus(
        instance_->GetZoneBlocksAuto(box, tableZone, nullptr, noiseRequest ? 1 : 0, nullptr, code, 0, nullptr));
  }

  int32_t AnalyzeBlocks(const OcrRect& working, int32_t tableZone) override {
    OcrRect area;
    const int32_t status = UseArea(working, &area);
    if (status != 1) return status;
    const int32_t box[4] = {area.left, area.top, area.right, area.bottom};
    return EngineStatus(instance_->GetPageBlocksAuto(box, tableZone, nullptr, nullptr, nullptr, 0, nullptr));
  }

  int32_t Recognize(int32_t threaded) override {
    PREPROC_ZONE_RECORD zone;
    zone.blocks = record_ ? record_->blocks : nullptr;
    const PREPROC_ZONE_RECORD* given = record_ ? &zone : nullptr;
    return EngineStatus(threaded ? instance_->RecognizeThreaded(given) : instance_->Recognize(given));
  }

  bool GiveLearning(PREPROC_ADAPTED_STATE* state) override {
    return instance_ && state && instance_->GiveAdaptedTemplates(state) == 1;
  }

  PREPROC_ADAPTED_STATE* TakeLearning() override {
    PREPROC_ADAPTED_STATE* state = nullptr;
    // Out of memory leaves the learning in the instance: the next zone starts fresh.
    if (instance_ && instance_->TakeAdaptedTemplates(&state) != 1) state = nullptr;
    return state;
  }

  int32_t Results(PreProcCharacter** characters, int32_t* count, int32_t discard, int32_t low) override {
    const int32_t status = EngineStatus(instance_->ConvertResults(characters, count, discard ? 1 : 0, low, 0, 0));
    if (status != 1 || !*characters) return status;
    // From the cut-out back to the bitmap the pipeline gave.
    for (int32_t i = 0; i < *count; ++i) {
      PreProcCharacter& c = (*characters)[i];
      c.Left += dx_, c.Right += dx_, c.Top += dy_, c.Bottom += dy_;
      if (c.Base) c.Base += dy_;
      if (c.RowBase) c.RowBase += dy_;
    }
    return 1;
  }

  int32_t LineRects(std::vector<OcrRect>* rects) override {
    rects->clear();
    WRAPPER_RECT* found = nullptr;
    int32_t count = 0;
    const int32_t status = instance_->GetZoneRects(&found, &count, dx_, dy_);
    for (int32_t i = 0; status == 1 && i < count; ++i)
      rects->push_back({found[i].left, found[i].top, found[i].right, found[i].bottom});
    PreProcInstance::FreeZoneRects(found);
    return status == 1 ? 1 : EngineStatus(status);
  }

  int32_t SecondPassScore() override { return instance_->GetSecondPassScore(); }
  int32_t RejectCount() override { return instance_->GetPageRejectCount(); }
  int32_t MappedStatus() override { return instance_ ? OcrEngine_MapInstanceStatus(instance_, 0) : 1; }

  void End() override {
    if (!instance_) return;
    if (accessed_) ImageRelease(&image_);
    accessed_ = false;
    // Detaching clears the instance's results: they were converted before.
    if (hook_) ProgressCallbackHelper_Detach(progress_, hook_, instance_, static_cast<uint32_t>(step_));
    hook_ = nullptr;
    instance_->FreeResults();
    instance_->ReleaseEngine();
    OcrEngine_DestroyEngineInstance(instance_);
    instance_ = nullptr;
  }

 private:
  // The zone's own blocks: the record's blobs are in the pixels of the
  // whole bitmap the pipeline gave, so the instance reads that bitmap. The
  // first analysis orders the record's blocks and uses up its blocks in
  // progress; the record keeps the ordering's values for a later reading.
  int32_t AnalyzeRecord(const OcrRect& working, int32_t tableZone, int32_t noiseRequest, int32_t* code) {
    if (cut_.held || !accessed_) {
      const int32_t status = Attach(source_, sourceLock_);
      if (status != 1) return status;
      FreeCut();
    }
    dx_ = dy_ = 0;
    ZONE_REQUEST request;
    request.source_list = record_->blocks;
    request.layout_cache = record_->blocks_in_progress;
    request.cache_blocks = record_;
    if (!record_->blocks_in_progress) {
      request.zone_status = record_->ordering_result;
      request.skew_gradient = record_->skew_gradient;
      request.zone_size_scaled = record_->image_zoom;
      request.x_scale = record_->scale_x;
      request.y_scale = record_->scale_y;
    }
    const int32_t box[4] = {working.left, working.top, working.right, working.bottom};
    const int32_t status =
        instance_->GetZoneBlocksAuto(box, tableZone, &request, noiseRequest ? 1 : 0, nullptr, code, 0, nullptr);
    record_->ordering_result = request.zone_status;
    record_->skew_gradient = request.skew_gradient;
    record_->image_zoom = request.zone_size_scaled;
    record_->scale_x = request.x_scale;
    record_->scale_y = request.y_scale;
    return EngineStatus(status);
  }

  // Gives the instance the image of bitmap (rows read under lock).
  int32_t Attach(BITMAPHANDLE* bitmap, VKReaderWriterLock* lock) {
    if (accessed_) ImageRelease(&image_);
    accessed_ = false;
    image_.rows.lock = lock;
    Internal::PageImage::Describe(bitmap, &image_.rows, &image_.page);
    image_.engine = {image_.page.width, image_.page.height, image_.page.xResolution, image_.page.yResolution,
                     image_.page.bytesPerLine, &image_, ImageAccess, ImageRelease, ImageRead, ImageWrite};
    const int32_t status = instance_->SetImage(&image_.engine);
    if (status != 1) {
      const int32_t mapped = OcrEngine_MapInstanceStatus(instance_, 0);
      return mapped != 1 ? mapped : (status == 0 ? VK_ERR_OCR_INSTANCE : EngineStatus(status));
    }
    ImageAccess(&image_);
    accessed_ = true;
    return 1;
  }

  // The engine lays out and reads its whole image, so a zone that is only
  // part of the bitmap is read from a cut-out of it (taken again for every
  // analysis: a clean-up changes the bitmap between two); area receives the
  // zone in the instance's image.
  int32_t UseArea(const OcrRect& working, OcrRect* area) {
    const int32_t left = std::max(0, std::min(working.left, working.right));
    const int32_t top = std::max(0, std::min(working.top, working.bottom));
    const int32_t right = std::min(source_->Width, std::max(working.left, working.right));
    const int32_t bottom = std::min(source_->Height, std::max(working.top, working.bottom));
    if (right <= left || bottom <= top || (left == 0 && top == 0 && right == source_->Width &&
                                           bottom == source_->Height)) {
      if (cut_.held) {
        const int32_t status = Attach(source_, sourceLock_);
        if (status != 1) return status;
        FreeCut();
      }
      dx_ = dy_ = 0;
      *area = working;
      return 1;
    }
    if (accessed_) ImageRelease(&image_);
    accessed_ = false;
    FreeCut();
    int32_t status;
    {
      VKReaderWriterLockItem hold;
      if (sourceLock_ && sourceLock_->IsCreated()) hold = sourceLock_->AcquireReaderLock();
      status = V_CopyBitmapRect(&cut_.bitmap, source_, sizeof(BITMAPHANDLE), left, top, right - left, bottom - top);
    }
    if (status != 1) return status;
    cut_.held = true;
    cut_.bitmap.XResolution = source_->XResolution;
    cut_.bitmap.YResolution = source_->YResolution;
    status = PaintLeftOut(left, top);
    if (status != 1) return status;
    status = Attach(&cut_.bitmap, nullptr);
    if (status != 1) return status;
    dx_ = left, dy_ = top;
    *area = {0, 0, right - left, bottom - top};
    return 1;
  }

  // Other zones' content in the cut-out (at left, top of the source) turns white.
  // Each box is filled on its own: a region joined box by box is rebuilt
  // on every join, which grows with the square of the count.
  int32_t PaintLeftOut(int32_t left, int32_t top) {
    int32_t status = 1;
    for (const OcrRect& r : leaveOut_) {
      const VK_RECT part = {std::max(r.left - left, 0), std::max(r.top - top, 0),
                            std::min(r.right - left, cut_.bitmap.Width), std::min(r.bottom - top, cut_.bitmap.Height)};
      if (part.right <= part.left || part.bottom <= part.top) continue;
      status = V_SetBitmapRgnRect(&cut_.bitmap, &part, VK_RGNM_SET);
      if (status == 1) status = V_FillBitmap(&cut_.bitmap, 0xFFFFFF);
      if (status != 1) break;
    }
    if (V_BitmapHasRgn(&cut_.bitmap) == 1) V_FreeBitmapRgn(&cut_.bitmap);
    return status;
  }

  void FreeCut() {
    if (cut_.held) V_FreeBitmap(&cut_.bitmap);
    cut_.held = false;
    memset(&cut_.bitmap, 0, sizeof(cut_.bitmap));
  }

  PreProcInstance* instance_ = nullptr;
  InstanceImage image_ = {};
  bool accessed_ = false;
  Internal::ProgressHookContext* hook_ = nullptr;
  Internal::ProgressCallbackHelper* progress_ = nullptr;
  int32_t step_ = 0;
  BITMAPHANDLE* source_ = nullptr;
  VKReaderWriterLock* sourceLock_ = nullptr;
  BitmapHolder cut_;
  int32_t dx_ = 0, dy_ = 0;  // the cut-out's corner in the source bitmap
  LAYOUT_RESULT* record_ = nullptr;
  std::vector<OcrRect> leaveOut_;
};

ZoneEngine* MakeInstanceEngine() { return new (std::nothrow) InstanceZoneEngine; }

// ---- The work item --------------------------------------------------------

int32_t BooleanSetting(OcrSettingManager* settings, const char* name) {
  int32_t value = 0;
  if (settings->GetBooleanValue(name, &value) != 1) value = 0;
  return value;
}
int32_t EnumSetting(OcrSettingManager* settings, const char* name) {
  int32_t value = 0;
  if (settings->GetEnumValue(name, &value) != 1) value = 0;
  return value;
}

ZoneRunSettings ReadSettings(OcrSettingManager* s) {
  ZoneRunSettings r;
  r.fontStyles = EnumSetting(s, "Recognition.Fonts.DetectFontStyles");
  r.doubleZoning = BooleanSetting(s, "Recognition.Zoning.EnableDoubleZoning");
  r.detectZoneRotation = BooleanSetting(s, "Recognition.Zoning.DetectZoneRotationAngle");
  r.discardNoiseLike = BooleanSetting(s, "Recognition.CharacterFilter.DiscardNoiseLikeCharacters");
  r.autoSecondPass = BooleanSetting(s, "Recognition.AutoSecondPass");
  r.discardLowConfidenceZones = BooleanSetting(s, "Recognition.Words.DiscardLowConfidenceZones");
  r.postprocessMicr = BooleanSetting(s, "Recognition.CharacterFilter.PostprocessMICR");
  r.detectVerticalZones = EnumSetting(s, "Recognition.Zoning.DetectVerticalZones");
  r.imageType = EnumSetting(s, "Recognition.ImageType");
  r.discardLowConfidenceWords = BooleanSetting(s, "Recognition.Words.DiscardLowConfidenceWords");
  if (s->GetIntegerValue("Recognition.Words.LowWordConfidence", &r.lowWordConfidence) != 1) r.lowWordConfidence = 0;
  r.moduleType = EnumSetting(s, "Recognition.RecognitionModuleType");
  return r;
}

int32_t ModeOf(int32_t type) {
  switch (type) {
    case OcrZoneType_Micr:
    case OcrZoneType_OcrA: return kModeMicr;
    case OcrZoneType_Mrz: return kModeMrz;
    case OcrZoneType_FieldData: return kModeField;
    case OcrZoneType_Cmc7: return kModeCmc7;
    default: return kModeText;
  }
}

int32_t TurnOf(int32_t view) { return view == 8 ? 90 : view == 3 ? 180 : view == 6 ? 270 : 0; }


struct EngineHolder {
  ZoneEngine* engine = nullptr;
  ~EngineHolder() { delete engine; }
  void Free() {
    delete engine;
    engine = nullptr;
  }
};

struct CharacterArray {
  PreProcCharacter* characters = nullptr;
  int32_t count = 0;
  ~CharacterArray() { free(characters); }
};

struct ZoneList {
  OcrZoneCharactersRecord record{sizeof(OcrZoneCharactersRecord), nullptr, 0};
  OcrZoneCharactersHandle handle{&record, 0};
  ~ZoneList() {
    if (record.Characters) OCR_FREE(record.Characters);
  }
};

// An engine handed the shared page may read beyond the zone (no zone record
// narrows it): a zone keeps the characters that lie on it, or every zone of
// a page would hold the page's whole text.
void KeepCharactersOnTheZone(CharacterArray* results, const OcrRect& working) {
  int32_t kept = 0;
  for (int32_t i = 0; i < results->count; ++i) {
    const PreProcCharacter& c = results->characters[i];
    if (c.Right >= working.left && c.Left <= working.right && c.Bottom >= working.top && c.Top <= working.bottom)
      results->characters[kept++] = c;
  }
  results->count = kept;
}

// The engine's image of a zone: the shared working bitmap, or a private
// cut-out for turned zones and CMC-7 lines (whose repair changes pixels).
struct ZoneImage {
  BitmapHolder copy;
  BITMAPHANDLE* bitmap = nullptr;
  VKReaderWriterLock* lock = nullptr;
  OcrRect working = {0, 0, 0, 0};
  bool Private() const { return bitmap == &copy.bitmap; }
};

int32_t MakeZoneImage(const ZoneRecognitionJob& job, const OcrRect& scaled, int32_t turn, bool repairCmc7,
                      ZoneImage* image) {
  image->bitmap = job.bitmap;
  image->lock = job.bitmapLock;
  image->working = scaled;
  if (!turn && !repairCmc7) return 1;
  int32_t status;
  {
    VKReaderWriterLockItem hold;
    if (job.bitmapLock && job.bitmapLock->IsCreated()) hold = job.bitmapLock->AcquireReaderLock();
    status = V_CopyBitmapRect(&image->copy.bitmap, job.bitmap, sizeof(BITMAPHANDLE), scaled.left, scaled.top,
                              scaled.right - scaled.left, std::abs(scaled.bottom - scaled.top));
  }
  if (status != 1) return status;
  image->copy.held = true;
  image->copy.bitmap.XResolution = job.bitmap->XResolution;
  image->copy.bitmap.YResolution = job.bitmap->YResolution;
  if (turn) status = V_RotateBitmap(&image->copy.bitmap, turn * 100, VK_ROTATE_RESIZE, 0xFFFFFF);
  if (status == 1 && repairCmc7) status = V_ReconstructCMC7(&image->copy.bitmap, 0, 0, 0);
  if (status != 1) return status;
  image->bitmap = &image->copy.bitmap;
  image->lock = nullptr;  // the copy is the item's own
  image->working = {0, 0, image->copy.bitmap.Width, image->copy.bitmap.Height};
  return 1;
}

// Raised and lowered characters read again on a white image of their own
// and merged back by place; 1 or a status (the zone then keeps its first
// reading).
int32_t SuperscriptPass(const ZoneRecognitionJob& job, OcrEngine* engine, ZoneEngineFactory factory,
                        const ZoneImage& image, OcrZoneCharactersHandle* zone, const ZoneRunSettings& settings,
                        int32_t digits, int32_t language, const ZoneConversion& conversion) {
  OcrZoneCharactersRecord& list = *zone->list;
  std::vector<int32_t> listed;
  OcrRect united = {0, 0, 0, 0};
  for (uint32_t i = 0; i < list.Count; ++i) {
    const OcrRect& b = list.Characters[i].Bounds;
    if (!(list.Characters[i].FontStyles & 0xC0)) continue;
    united = listed.empty() ? b : OcrRect_Union(united, b);
    listed.push_back(static_cast<int32_t>(i));
  }
  if (listed.empty()) return 1;
  const double s = job.scale;
  const int32_t left = static_cast<int32_t>(united.left * s), top = static_cast<int32_t>(united.top * s);
  const int32_t width = static_cast<int32_t>(united.right * s) - left;
  const int32_t height = std::abs(static_cast<int32_t>(united.bottom * s) - top);
  BitmapHolder cut;
  int32_t status;
  {
    VKReaderWriterLockItem hold;
    if (image.lock && image.lock->IsCreated()) hold = image.lock->AcquireReaderLock();
    status = V_CopyBitmapRect(&cut.bitmap, image.bitmap, sizeof(BITMAPHANDLE), left, top, width, height);
    if (status == 1) cut.held = true;
    if (status == 1) status = V_FillBitmap(&cut.bitmap, 0xFFFFFF);
    for (size_t k = 0; status == 1 && k < listed.size(); ++k) {
      const OcrRect b = OcrRect_Scale(list.Characters[listed[k]].Bounds, s);
      status = V_CombineBitmapKrn(&cut.bitmap, b.left - left, b.top - top, b.right - b.left, b.bottom - b.top,
                                  image.bitmap, b.left, b.top, VK_CB_COPY_ORZERO);
    }
  }
  if (status != 1) return status;
  cut.bitmap.XResolution = image.bitmap->XResolution;
  cut.bitmap.YResolution = image.bitmap->YResolution;

  EngineHolder holder;
  holder.engine = factory();
  if (!holder.engine) return VK_ERR_NO_MEMORY;
  ZoneEngine* e = holder.engine;
  status = e->Begin(engine, digits, kModeText, language, &cut.bitmap, nullptr);
  if (status != 1) return status;
  e->ConfigureSecondPass(settings.autoSecondPass);
  int32_t code = 0;
  status = e->AnalyzeZone({0, 0, cut.bitmap.Width, cut.bitmap.Height}, 0, 0, &code);
  if (status == 1) status = e->Recognize(0);
  if (status != 1) {
    const int32_t mapped = e->MappedStatus();
    return mapped != 1 ? mapped : status;
  }
  if (job.stop && *job.stop) return 1;
  CharacterArray read;
  status = e->Results(&read.characters, &read.count, 1, 50);
  if (status != 1) return status;
  for (int32_t i = 0; i < read.count; ++i) {
    PreProcCharacter& c = read.characters[i];
    c.Left += left, c.Right += left, c.Top += top, c.Bottom += top;
    if (c.Base) c.Base += top;
    if (c.RowBase) c.RowBase += top;
  }
  OcrZoneEntry passZone;
  OcrZoneEntry_Init(&passZone);
  passZone.zone = job.zone;
  ZoneList second;
  status = PagesHelper_ConvertEngineCharacters(conversion, 0, static_cast<uint32_t>(settings.fontStyles),
                                               read.characters, read.count, &second.handle, &passZone, language);
  if (status != 1) return status;
  status = RecognitionData_MergeSecondPass(&second.handle, zone, listed);
  if (status != 1) return status;
  RecognitionData_DegreeSignRules(zone->list);
  return 1;
}

// The zone's analysis with the clean-up retries; 1 or a status.
// masked: the other zones' parts of the zone that the clean-up leaves as they are.
int32_t AnalyzeWithCleanUp(ZoneEngine* engine, BITMAPHANDLE* bitmap, VKReaderWriterLock* lock, const OcrRect& working,
                           int32_t tableZone, int32_t thickened,
                           const std::function<std::vector<OcrRect>()>& masked) {
  int32_t code = 0;
  int32_t status = engine->AnalyzeZone(working, tableZone, thickened ? 0 : 1, &code);
  if (status == 4 || (status == 1 && code == 4)) {
    {
      VKReaderWriterLockItem hold;
      if (lock && lock->IsCreated()) hold = lock->AcquireWriterLock();
      status = RecognitionData_CleanZoneArea(bitmap, working, 4);
    }
    if (status != 1) return status;
    code = 0;
    status = engine->AnalyzeZone(working, tableZone, 0, &code);
    if (status != 1) return status;
  }
  if (status != 1 || code < 10 || code > 16) return status;
  const std::vector<OcrRect> others = masked ? masked() : std::vector<OcrRect>();
  {
    VKReaderWriterLockItem hold;
    if (lock && lock->IsCreated()) hold = lock->AcquireWriterLock();
    status = RecognitionData_CleanZoneArea(bitmap, working, code, &others);
  }
  if (status < 0) return status;
  // The cleaned pixels are laid out again; the area record is given up.
  engine->UseZoneRecord(nullptr);
  return engine->AnalyzeBlocks(working, tableZone);
}

// Character boxes of a turned or copied zone back into page pixels.
void MapBack(OcrZoneCharactersRecord& list, int32_t turn, int32_t copyWidth, int32_t copyHeight, double r,
             int32_t cropLeft, int32_t cropTop) {
  const int32_t w = static_cast<int32_t>(copyWidth * r), h = static_cast<int32_t>(copyHeight * r);
  const int32_t cx = static_cast<int32_t>(cropLeft * r), cy = static_cast<int32_t>(cropTop * r);
  for (uint32_t i = 0; i < list.Count; ++i) {
    OcrRect& b = list.Characters[i].Bounds;
    if (turn) {
      int32_t x1, y1, x2, y2;
      RecognitionData_TurnBack(turn, w, h, b.left, b.top, &x1, &y1);
      RecognitionData_TurnBack(turn, w, h, b.right, b.bottom, &x2, &y2);
      b = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    }
    b.left += cx, b.right += cx, b.top += cy, b.bottom += cy;
  }
}

// A zone's reading from its preparation to its end: the end (conversion
// and post-processing of what the engine read) may run later, on another
// thread, while the zone's chain goes on.
struct ZoneReading final : ZoneFinish {
  explicit ZoneReading(ZoneRecognitionJob& j) : job(&j) {}
  // The engine's results converted and checked: the status; stopHere
  // when the reading ends there with it.
  int32_t Convert();
  // The rest: the characters' post-processing (where textLeft) and the
  // results handed to the job, from the status Convert left (carried).
  int32_t Run() override;

  ZoneRecognitionJob* job;
  OcrEngine* engine = nullptr;
  ZoneRunSettings settings;
  ZoneEngineFactory factory = nullptr;
  ZoneConversion conversion;
  int32_t type = 0, digits = 0, turn = 0, language = 0;
  OcrRect scaled = {0, 0, 0, 0};
  vkspellchecker::ISpellChecker* spelling = nullptr;
  bool postProcessCharacters = true;
  bool stopHere = false, textLeft = false;
  int32_t carried = 1;
  OcrZoneEntry* entry = nullptr;
  std::vector<OcrRect> lines;
  // Declared in this order so that the engine goes before the image it reads.
  ZoneList list;
  ZoneImage image;
  EngineHolder holder;
  OcrZoneEntry scratch;
};

// A zone's link in its learning chain: the chain's state goes into the
// engine before recognition and what the engine learnt comes back after it,
// however the recognition ends.
class LearningLink {
 public:
  LearningLink(ZoneLearningChain* chain, size_t turn) : chain_(chain), turn_(turn) {}
  ~LearningLink() { Pass(); }
  LearningLink(const LearningLink&) = delete;
  LearningLink& operator=(const LearningLink&) = delete;
  // Waits for the zone's turn in its chain; false when an earlier zone of
  // the chain failed (the run fails with it, so nothing is read).
  bool Begin(ZoneEngine* engine) {
    if (!chain_ || engine_) return true;
    if (!chain_->TakeInTurn(turn_, &state_)) return false;
    engine_ = engine;
    if (state_ && engine->GiveLearning(state_)) state_ = nullptr;
    return true;
  }
  // A failed read breaks the chain before its turn ends: no later zone of
  // the chain learns from it.
  void Fail() {
    if (chain_ && engine_ && !passed_) chain_->EndTurn(turn_, true);
  }
  // A state the engine refused stays the chain's.
  void Pass() {
    if (!chain_ || !engine_ || passed_) return;
    passed_ = true;
    PREPROC_ADAPTED_STATE* learnt = engine_->TakeLearning();
    if (learnt) {
      PreProcInstance::FreeAdaptedTemplates(state_);
      state_ = learnt;
    }
    chain_->Keep(state_);
    state_ = nullptr;
  }

 private:
  ZoneLearningChain* chain_;
  size_t turn_;
  ZoneEngine* engine_ = nullptr;
  PREPROC_ADAPTED_STATE* state_ = nullptr;
  bool passed_ = false;
};

int32_t CountWords(const OcrZoneEntry* zone, OcrZoneCharactersRecord& list, int32_t zoneIndex) {
  OcrZoneWordsRecord words = {sizeof(OcrZoneWordsRecord), nullptr, 0};
  if (PagesHelper_BuildZoneWordsChecked(zone, &list, &words, nullptr, 0, zoneIndex) != 1) return 0;
  const int32_t count = static_cast<int32_t>(words.Count);
  OcrZoneWordList_Free(&words);
  return count;
}

}  // namespace

int32_t RecognitionData_DigitsFlag(int32_t characterFilters) {
  const uint32_t filters = static_cast<uint32_t>(characterFilters);
  return (filters & 0x21) != 0 && filters != 0x1F ? 1 : 0;
}

void RecognitionData_TurnBack(int32_t degrees, int32_t w, int32_t h, int32_t x, int32_t y, int32_t* outX,
                              int32_t* outY) {
  switch (degrees) {
    case 90: *outX = y, *outY = w - x; break;
    case 180: *outX = w - x, *outY = h - y; break;
    case 270: *outX = h - y, *outY = x; break;
    default: *outX = x, *outY = y; break;
  }
}

int32_t RecognitionData_CleanZoneArea(BITMAPHANDLE* bitmap, const OcrRect& area, int32_t code,
                                      const std::vector<OcrRect>* keep) {
  // Filters of each code, in order: 'n' minimum, 'x' maximum, 'm' median, with their sizes.
  struct Step {
    char kind;
    int32_t size;
  };
  std::vector<Step> steps;
  switch (code) {
    case 4: steps = {{'n', 3}}; break;
    case 10: steps = {{'m', 3}, {'n', 2}}; break;
    case 11: steps = {{'n', 2}}; break;
    case 12: return 1;
    case 13: steps = {{'m', 2}}; break;
    case 14: steps = {{'n', 2}, {'m', 3}}; break;
    case 15: steps = {{'x', 3}}; break;
    case 16: steps = {{'x', 2}}; break;
    default: return 0;
  }
  const int32_t left = std::max(0, area.left), top = std::max(0, area.top);
  const int32_t right = std::min(bitmap->Width, area.right), bottom = std::min(bitmap->Height, area.bottom);
  if (right <= left || bottom <= top) return 1;
  // The filters work on a cut-out of the zone, so nothing outside it changes.
  BitmapHolder cut;
  int32_t status = V_CopyBitmapRect(&cut.bitmap, bitmap, sizeof(BITMAPHANDLE), left, top, right - left, bottom - top);
  if (status != 1) return status;
  cut.held = true;
  for (const Step& step : steps) {
    switch (step.kind) {
      case 'n': status = V_MinFilterBitmap(&cut.bitmap, step.size); break;
      case 'x': status = V_MaxFilterBitmap(&cut.bitmap, step.size); break;
      default: status = V_MedianFilterBitmap(&cut.bitmap, step.size); break;
    }
    if (status != 1) return status;
  }
  // Other zones' parts are taken out of the filtered area: their pixels go back.
  for (size_t k = 0; keep && k < keep->size(); ++k) {
    const OcrRect part = OcrRect_Intersect((*keep)[k], {left, top, right, bottom});
    if (part.right <= part.left || part.bottom <= part.top) continue;
    status = V_CombineBitmap(&cut.bitmap, part.left - left, part.top - top, part.right - part.left,
                             part.bottom - part.top, bitmap, part.left, part.top, VK_CB_COPY, 0);
    if (status != 1) return status;
  }
  status = Internal::PageImage_BeforeWrite(bitmap);
  if (status != 1) return status;
  return V_CombineBitmap(bitmap, left, top, right - left, bottom - top, &cut.bitmap, 0, 0, VK_CB_COPY, 0);
}

int32_t ZonePipeline::RecognizeZone(ZoneRecognitionJob& job) { return ReadZone(job, nullptr); }

int32_t ZonePipeline::RecognizeZoneInTurn(ZoneRecognitionJob& job, std::unique_ptr<ZoneFinish>* rest) {
  return ReadZone(job, rest);
}

int32_t ZonePipeline::ReadZone(ZoneRecognitionJob& job, std::unique_ptr<ZoneFinish>* rest) {
  if (rest) rest->reset();
  if (job.stop && *job.stop) return 1;
  const int32_t type = job.zone.ZoneType;
  if (type == OcrZoneType_Graphic || type == OcrZoneType_OMR || type == OcrZoneType_Barcode ||
      type == OcrZoneType_None)
    return 1;
  // Handwriting needs the outside segmenter and model engines.
  if (type == OcrZoneType_Icr) return VK_ERR_NOT_AVAILABLE;
  if (!job.page || !job.bitmap || !(job.scale > 0)) return VK_ERR_INVALID_PARAMETER;
  OcrEngine* engine = job.page->Engine();

  // The zone against the page, in page pixels.
  OcrRect zone = job.zone.Bounds;
  if (zone.left < 0 || zone.top < 0 || zone.right > job.pageWidth || zone.bottom > job.pageHeight)
    return VK_ERR_EMPTY_BITMAP;
  if (job.cropZoneImage) zone = OcrRect_Intersect(zone, {0, 0, job.pageWidth, job.pageHeight});
  if (zone.left >= job.pageWidth || zone.right <= 0 || zone.top >= job.pageHeight || zone.bottom <= 0) return 1;

  // What the reading holds until its end, which may come later on another thread.
  std::unique_ptr<ZoneReading> reading(new ZoneReading(job));
  reading->postProcessCharacters = postProcessCharacters_;
  reading->engine = engine;
  ZoneRunSettings& settings = reading->settings;
  settings = ReadSettings(engine->GetSettingManager());
  settings.tradeoff = job.tradeoff;
  settings.enableCapsCaps = job.enableCapsCaps;
  settings.recognizeFontAttributes = job.recognizeFontAttributes;
  const int32_t mode = ModeOf(type);
  const int32_t digits = mode == kModeText ? RecognitionData_DigitsFlag(job.zone.CharacterFilters) : 0;
  const int32_t turn = reading->turn = TurnOf(job.zone.ViewPerspective);
  const OcrRect scaled = reading->scaled = OcrRect_Scale(zone, job.scale);
  const int32_t thickened = job.page->Image() ? job.page->Image()->MinimumFilterApplied() : 0;
  const ZoneEngineFactory factory = reading->factory = factory_ ? factory_ : MakeInstanceEngine;
  ZoneConversion& conversion = reading->conversion;
  conversion.scale = 1.0 / job.scale;

  // The zone's language: its own, else the one whose trial reads best.
  const int32_t primary = engine->GetPrimaryLanguage();
  auto trial = [&](int32_t trialLanguage, vkspellchecker::ISpellChecker* checker, LanguageScore* score) {
    *score = LanguageScore();
    if (!checker || (job.stop && *job.stop)) return;
    ZoneImage image;
    if (MakeZoneImage(job, scaled, turn, false, &image) != 1) return;
    EngineHolder holder;
    holder.engine = factory();
    if (!holder.engine) return;
    ZoneEngine* e = holder.engine;
    // The same rule as the zone's own run: a zone that allows every
    // character is not tried as digits.
    const int32_t trialDigits = RecognitionData_DigitsFlag(job.zone.CharacterFilters);
    if (e->Begin(engine, trialDigits, kModeText, trialLanguage, image.bitmap, image.lock) != 1) return;
    e->ConfigureTrial(type == OcrZoneType_Table, settings.detectVerticalZones);
    if (job.overlapCount) e->LeaveOut(job.overlaps, job.overlapCount);
    int32_t code = 0;
    if (e->AnalyzeZone(image.working, type == OcrZoneType_Table, thickened ? 0 : 1, &code) != 1) return;
    if (e->Recognize(0) != 1 || (job.stop && *job.stop)) return;
    CharacterArray read;
    if (e->Results(&read.characters, &read.count, 1, 50) != 1) return;
    OcrZoneEntry trialZone;
    OcrZoneEntry_Init(&trialZone);
    trialZone.zone = job.zone;
    ZoneList trialList;
    if (PagesHelper_ConvertEngineCharacters(conversion, job.lastZone, static_cast<uint32_t>(settings.fontStyles),
                                            read.characters, read.count, &trialList.handle, &trialZone,
                                            trialLanguage) != 1)
      return;
    RecognitionData_ScoreLanguage(&trialZone, &trialList.record, checker, score, trialLanguage);
  };
  const std::vector<vkspellchecker::ISpellChecker*> checkers = engine->GetSpellCheckManager()->SpellCheckers();
  int32_t language = 0;
  vkspellchecker::ISpellChecker* spelling = nullptr;
  int32_t status = RecognitionData_SelectZoneLanguage(checkers.data(), static_cast<int32_t>(checkers.size()),
                                                      job.zone.Language, primary, trial, &language, &spelling);
  if (status != 1) return status;
  reading->type = type;
  reading->digits = digits;
  reading->language = language;
  reading->spelling = spelling;

  ZoneList& list = reading->list;
  if (job.entry && job.entry->markedBoxes) {
    // Marked zones carry their boxes, not text: nothing of them is read.
    const int32_t status = PagesHelper_ConvertBoxesToCharacters(conversion, job.lastZone, 0, &list.handle, job.entry,
                                                                ZoneMarkedBoxes(), language);
    if (status != 1) return status;
    job.characters.assign(list.record.Characters, list.record.Characters + list.record.Count);
    return 1;
  }

  ZoneImage& image = reading->image;
  status = MakeZoneImage(job, scaled, turn, type == OcrZoneType_Cmc7, &image);
  if (status != 1) return status;
  BITMAPHANDLE* bitmap = image.bitmap;

  EngineHolder& holder = reading->holder;
  holder.engine = factory();
  if (!holder.engine) return VK_ERR_NO_MEMORY;
  ZoneEngine* zoneEngine = holder.engine;
  status = zoneEngine->Begin(engine, digits, mode, language == primary ? 0 : language, bitmap, image.lock);
  if (status != 1) return status;
  zoneEngine->AttachProgress(job.progress, job.zoneIndex);
  zoneEngine->Configure(settings, type == OcrZoneType_Table);
  if (job.overlapCount) zoneEngine->LeaveOut(job.overlaps, job.overlapCount);
  if (job.zoneRecord && !image.Private()) zoneEngine->UseZoneRecord(job.zoneRecord);
  // Parts of other text and table zones inside this one keep their pixels
  // when the clean-up filters this zone (turned zones work on a copy),
  // except where the zone's own layout has blobs.
  auto masked = [&]() {
    if (image.Private()) return std::vector<OcrRect>();
    return RecognitionData_OverlappingParts(job.page->Zones(), static_cast<uint32_t>(job.zoneIndex), zone, job.scale,
                                            turn, 0, 0,
                                            [&](const OcrRect& r) { return zoneEngine->HasBlocksInRect(r); });
  };
  status = AnalyzeWithCleanUp(zoneEngine, bitmap, image.lock, image.working, type == OcrZoneType_Table, thickened,
                              masked);
  if (status == 1 && job.stop && *job.stop) return 1;
  // Text zones of the page's own language go on from what the earlier zones
  // of their chain learnt, as one reading of those zones would.
  LearningLink learning(mode == kModeText && !digits && language == primary ? job.learning : nullptr,
                        job.learningTurn);
  if (status == 1) {
    const bool wide = language >= 29 && language <= 32;
    if (!learning.Begin(zoneEngine)) return 1;
    status = zoneEngine->Recognize(job.multiThreaded && language == primary && !wide ? 1 : 0);
    if (status != 1) learning.Fail();
    learning.Pass();
  }
  if (status != 1) {
    const int32_t mapped = zoneEngine->MappedStatus();
    return mapped != 1 ? mapped : status;
  }

  status = reading->Convert();
  if (reading->stopHere) return status;
  // The rest of the reading (the characters' post-processing) reads
  // nothing the chain's later zones write: a caller that asks for it gets
  // it to run later, elsewhere, without the engine.
  if (rest && status == 1 && reading->textLeft) {
    reading->holder.Free();
    *rest = std::move(reading);
    return 1;
  }
  reading->carried = status;
  return reading->Run();
}

int32_t ZoneReading::Convert() {
  ZoneRecognitionJob& job = *this->job;
  const ZoneRunSettings& settings = this->settings;
  ZoneEngine* zoneEngine = holder.engine;
  OcrEngine* engine = this->engine;
  const int32_t type = this->type, digits = this->digits, turn = this->turn, language = this->language;
  const ZoneEngineFactory factory = this->factory;
  int32_t status = 1;
  // Conversion and post-processing.
  stopHere = true;
  if (settings.discardLowConfidenceZones && zoneEngine->SecondPassScore() <= 50) return 1;
  job.rejectedCount = zoneEngine->RejectCount();
  int32_t low = settings.lowWordConfidence;
  if (type == OcrZoneType_FieldData) low = std::max(0, low - 10);
  CharacterArray results;
  status = zoneEngine->Results(&results.characters, &results.count, settings.discardLowConfidenceWords, low);
  if (status != 1) return status;
  stopHere = false;
  if (!image.Private()) KeepCharactersOnTheZone(&results, image.working);
  OcrZoneEntry* entry = job.entry;
  if (!entry) {
    OcrZoneEntry_Init(&scratch);  // the reading's own
    scratch.zone = job.zone;
    entry = &scratch;
  }
  status = PagesHelper_ConvertEngineCharacters(conversion, job.lastZone, static_cast<uint32_t>(settings.fontStyles),
                                               results.characters, results.count, &list.handle, entry, language);
  if (status == 1)
    status = SuperscriptPass(job, engine, factory, image, &list.handle, settings, digits, language, conversion);
  if (status == 1 && type == OcrZoneType_Text) status = RecognitionData_ReadOverlappingBlocksByRows(&list.record);
  if (status == 1) {
    if (digits) {
      status = PagesHelper_ApplyCharacterFilter(&list.handle, entry);
    } else {
      switch (type) {
        case OcrZoneType_Micr:
          if (settings.postprocessMicr) status = PagesHelper_CleanMicrLine(job.page, &list.handle);
          break;
        case OcrZoneType_Cmc7:
          if (settings.postprocessMicr) status = PagesHelper_CleanCmc7Line(job.page, &list.handle);
          break;
        case OcrZoneType_Mrz: status = PagesHelper_CleanMrzText(job.page, &list.handle); break;
        case OcrZoneType_FieldData: status = PagesHelper_FixFieldDataCharacters(job.page, &list.handle); break;
        default: {
          // Blobs the segmentation split off as picture-like may not be
          // text: such a zone's reading must pass the text check first.
          if (job.zoneRecord && job.zoneRecord->split_off)
            status = settings.moduleType != 0
                         ? PagesHelper_ValidateTextZoneAlt(job.page, &list.handle, entry, job.zoneIndex)
                         : PagesHelper_ValidateTextZone(job.page, &list.handle, entry, job.zoneIndex);
          if (status != 1) break;
          textLeft = true;
          break;
        }
      }
    }
  }
  this->entry = entry;
  // The layout's line rectangles, while the engine is there.
  if (status == 1 && !turn && entry == job.entry && zoneEngine->LineRects(&lines) != 1) lines.clear();
  return status;
}

int32_t ZoneReading::Run() {
  ZoneRecognitionJob& job = *this->job;
  const int32_t turn = this->turn, language = this->language;
  const OcrRect scaled = this->scaled;
  OcrZoneEntry* entry = this->entry;
  int32_t status = carried;
  if (textLeft && status == 1) {
    Internal::RecognitionData context;
    context.page = job.page;
    context.zoneIndex = static_cast<uint32_t>(job.zoneIndex);
    Internal::CharacterSizeCalculator calculator(job.measuring);
    if (postProcessCharacters)
      status = PagesHelper_PostProcessCharactersChecked(&context, &list.record, spelling, language, &calculator,
                                                        job.zoneIndex);
    // The pass may have moved the characters to a larger block.
    list.handle.capacity = list.record.Count;
  }
  // The layout's line rectangles of an unturned zone, in page pixels.
  if (status == 1 && !turn && entry == job.entry && !lines.empty()) {
    auto* kept = static_cast<OcrRect*>(OCR_ALLOC(lines.size(), sizeof(OcrRect)));
    // A private copy starts at the zone's corner: its lines move back there.
    const int32_t dx = image.Private() ? static_cast<int32_t>(scaled.left * conversion.scale) : 0;
    const int32_t dy = image.Private() ? static_cast<int32_t>(scaled.top * conversion.scale) : 0;
    for (size_t k = 0; kept && k < lines.size(); ++k) {
      const OcrRect r = OcrRect_Scale(lines[k], conversion.scale);
      kept[k] = {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    }
    if (entry->lineRects) OCR_FREE(entry->lineRects);
    entry->lineRects = kept;
    entry->lineRectCount = kept ? static_cast<int32_t>(lines.size()) : 0;
  }
  // Boxes back to page pixels and inside the page, also after a failure.
  if (image.Private())
    MapBack(list.record, turn, image.copy.bitmap.Width, image.copy.bitmap.Height, conversion.scale, scaled.left,
            scaled.top);
  const int32_t w = job.pageWidth, h = job.pageHeight;
  for (uint32_t i = 0; i < list.record.Count; ++i) {
    OcrRect& b = list.record.Characters[i].Bounds;
    b.left = std::clamp(b.left, 0, w - 1), b.right = std::clamp(b.right, 0, w - 1);
    b.top = std::clamp(b.top, 0, h - 1), b.bottom = std::clamp(b.bottom, 0, h - 1);
  }
  job.wordCount = CountWords(entry, list.record, job.zoneIndex);
  if (status != 1) return status;
  job.characters.assign(list.record.Characters, list.record.Characters + list.record.Count);
  // The zone keeps the language it was read in (a failed run leaves it as it was).
  if (job.entry) job.entry->zone.Language = language;
  return 1;
}

int32_t RecognitionData_ReadOverlappingBlocksByRows(OcrZoneCharactersRecord* list) {
  if (!list || !list->Characters || list->Count < 2) return 1;
  constexpr uint32_t kLineEnd = 1, kParagraphEnd = 2, kWordEnd = 4, kZoneEnd = 8, kSectionEnd = 0x10;
  OcrCharacterRecord* c = list->Characters;
  const uint32_t n = list->Count;
  struct Span {
    uint32_t first, last;
    OcrRect box;
  };
  auto spans = [&](uint32_t from, uint32_t to, uint32_t ends) {
    std::vector<Span> out;
    for (uint32_t i = from, start = from; i <= to; ++i) {
      if (!(c[i].Positions & ends) && i != to) continue;
      OcrRect b = c[start].Bounds;
      for (uint32_t k = start + 1; k <= i; ++k) b = OcrRect_Union(b, c[k].Bounds);
      out.push_back({start, i, b});
      start = i + 1;
    }
    return out;
  };
  try {
    // The engine hands its blocks over one after the other: a line that
    // starts above the line before it begins the next block.
    const std::vector<Span> all = spans(0, n - 1, kLineEnd | kParagraphEnd);
    std::vector<Span> blocks;
    for (size_t k = 0; k < all.size(); ++k) {
      const Span& line = all[k];
      if (k == 0 || (line.box.top + line.box.bottom) / 2 < all[k - 1].box.top) {
        blocks.push_back(line);
        continue;
      }
      Span& b = blocks.back();
      b.last = line.last;
      b.box = OcrRect_Union(b.box, line.box);
    }
    if (blocks.size() < 2) return 1;
    // Blocks whose boxes overlap go together.
    std::vector<size_t> group(blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i) group[i] = i;
    auto root = [&](size_t i) {
      while (group[i] != i) i = group[i] = group[group[i]];
      return i;
    };
    bool any = false;
    for (size_t i = 0; i < blocks.size(); ++i)
      for (size_t j = i + 1; j < blocks.size(); ++j) {
        const OcrRect& a = blocks[i].box;
        const OcrRect& b = blocks[j].box;
        if (std::min(a.right, b.right) <= std::max(a.left, b.left) ||
            std::min(a.bottom, b.bottom) <= std::max(a.top, b.top))
          continue;
        group[root(j)] = root(i);
        any = true;
      }
    if (!any) return 1;
    // The ends of the zone (and of the page's last zone) stay on its last character.
    const uint32_t lastEnds = c[n - 1].Positions & (kZoneEnd | kSectionEnd);
    std::vector<OcrCharacterRecord> out;
    std::vector<uint32_t> from;
    out.reserve(n);
    from.reserve(n);
    auto take = [&](uint32_t first, uint32_t last) {
      out.insert(out.end(), c + first, c + last + 1);
      for (uint32_t k = first; k <= last; ++k) from.push_back(k);
    };
    std::vector<bool> done(blocks.size(), false);
    for (size_t i = 0; i < blocks.size(); ++i) {
      if (done[i]) continue;
      std::vector<size_t> members;
      for (size_t j = i; j < blocks.size(); ++j)
        if (root(j) == root(i)) members.push_back(j), done[j] = true;
      if (members.size() == 1) {
        take(blocks[i].first, blocks[i].last);
        continue;
      }
      std::vector<Span> lines;
      for (size_t j : members) {
        const std::vector<Span> own = spans(blocks[j].first, blocks[j].last, kLineEnd | kParagraphEnd);
        lines.insert(lines.end(), own.begin(), own.end());
      }
      // Rows: lines whose middles lie within each other's height, left to right.
      std::stable_sort(lines.begin(), lines.end(), [](const Span& a, const Span& b) {
        return a.box.top + a.box.bottom < b.box.top + b.box.bottom;
      });
      std::vector<std::vector<Span>> rows;
      for (const Span& line : lines) {
        const int32_t middle = (line.box.top + line.box.bottom) / 2;
        if (!rows.empty()) {
          const OcrRect& r = rows.back().front().box;
          if (middle >= r.top && middle <= r.bottom) {
            rows.back().push_back(line);
            continue;
          }
        }
        rows.push_back({line});
      }
      for (std::vector<Span>& row : rows) {
        std::stable_sort(row.begin(), row.end(), [](const Span& a, const Span& b) { return a.box.left < b.box.left; });
        for (size_t k = 0; k < row.size(); ++k) {
          const size_t at = out.size();
          take(row[k].first, row[k].last);
          OcrCharacterRecord& end = out.back();
          end.Positions &= ~(kLineEnd | kParagraphEnd);
          end.Positions |= kWordEnd;
          if (k + 1 == row.size()) end.Positions |= kLineEnd;
          if (k > 0 && out[at].LeadingSpaces == 0) out[at].LeadingSpaces = 1;
        }
      }
      out.back().Positions |= kParagraphEnd;
    }
    for (size_t k = 0; k < out.size(); ++k)
      if (from[k] == n - 1) out[k].Positions &= ~lastEnds;
    out.back().Positions |= lastEnds;
    std::copy(out.begin(), out.end(), c);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  return 1;
}

RecognitionPipeline* OcrEngine_BuiltInPipeline() {
  static ZonePipeline pipeline;
  return &pipeline;
}

}  // namespace vkocr
