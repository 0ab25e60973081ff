// The automatic zoning driver of a page: the zoning bitmap, an optional
// deskew, the special-line detector, the general or identity-card zoner,
// text extraction and the merge of its zones into the page.
#include <atomic>
#include <cmath>
#include <cstring>
#include <future>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "OcrAutoZoning.h"
#include "OcrEngine.h"
#include "OcrMemory.h"
#include "OcrPage.h"
#include "OcrPreprocess.h"
#include "OcrSettingManager.h"
#include "OcrThreading.h"
#include "OcrZoneCollection.h"
#include "PageImage.h"
#include "PagePreparation.h"
#include "ZoneCharacters.h"
#include "ProgressCallbackHelper.h"
#include "vkbitmap.h"
#include "vkimgcor.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace vkocr {

namespace {

constexpr uint32_t kTablesNotPlausible = 0x80000000u;
constexpr int32_t kLanguageKorean = 30;

VK_RECT ToProcessing(const OcrRect& r, double scale) {
  if (scale == 1.0) return {r.left, r.top, r.right, r.bottom};
  return {static_cast<int32_t>(r.left * scale), static_cast<int32_t>(r.top * scale),
          static_cast<int32_t>(r.right * scale), static_cast<int32_t>(r.bottom * scale)};
}

// A ruled table needs room: a page (in page pixels) less than an inch on a
// side, such as a single text line or a cheque's code band, cannot hold one.
bool TablesPlausible(int32_t width, int32_t height, double scale, const BITMAPHANDLE& page) {
  if (!(scale > 0)) return true;
  const double w = width / scale, h = height / scale;
  const int32_t dpiX = page.XResolution > 0 ? page.XResolution : 300;
  const int32_t dpiY = page.YResolution > 0 ? page.YResolution : 300;
  return w >= dpiX && h >= dpiY;
}

// The minimum filter thickens black-and-white working images; colour and
// grey copies of the page are recognised as they are.
int32_t MinFilter(BITMAPHANDLE* bitmap) {
  if (!bitmap || (bitmap->BitsPerPixel != 1 && bitmap->BitsPerPixel != 8)) return 1;
  const int32_t owned = Internal::PageImage_BeforeWrite(bitmap);
  if (owned != 1) return owned;
  return V_MinFilterBitmap(bitmap, 3);
}

// Everything one zoning run holds, released on every path.
struct ZoningRun {
  OcrZoningOutputs outputs;
  std::vector<OcrDetectedLine> lines;
  OcrZoneEntry* extracted = nullptr;
  uint32_t extractedCount = 0;
  uint32_t extractedUsed = 0;
  BITMAPHANDLE* regionBitmap = nullptr;
  std::vector<OcrRect> invertedText;  // white-on-dark blocks, page pixels
  ZoningRun() { OcrZoningOutputs_Init(&outputs); }
  ~ZoningRun() {
    if (regionBitmap && V_BitmapHasRgn(regionBitmap) == 1) V_FreeBitmapRgn(regionBitmap);
    for (uint32_t i = extractedUsed; i < extractedCount; ++i) OcrZoneEntry_Release(&extracted[i]);
    if (extracted) OCR_FREE(extracted);
    OcrZoningOutputs_Release(&outputs);
    OcrDetectedLines_Release(&lines);
  }
};

bool CentredIn(const OcrRect& b, const OcrRect& in) {
  return 2 * in.left <= b.left + b.right && b.left + b.right < 2 * in.right && 2 * in.top <= b.top + b.bottom &&
         b.top + b.bottom < 2 * in.bottom;
}

int64_t Area(const OcrRect& r) {
  return r.right > r.left && r.bottom > r.top ? int64_t(r.right - r.left) * (r.bottom - r.top) : 0;
}

// The text extractor's zones of a run kept: its text and hand-print zones,
// except those centred outside the area, on a table or picture the general
// zoner found or lying mostly in its cells (those are read as such), or
// centred on a white-on-dark block (the general zoner's text zone of the
// block reads it).
void KeepExtractedText(const OcrRect* area, OcrZoneCollection& zones, ZoningRun* run) {
  uint32_t kept = 0;
  for (uint32_t i = 0; i < run->extractedCount; ++i) {
    OcrZoneEntry& entry = run->extracted[i];
    const OcrRect& b = entry.zone.Bounds;
    bool keep = (entry.zone.ZoneType == OcrZoneType_Text || entry.zone.ZoneType == OcrZoneType_Icr) &&
                (!area || CentredIn(b, *area));
    for (const OcrRect& block : run->invertedText) keep = keep && !CentredIn(b, block);
    // A table read cell by cell lies in its cells, whose rules part them.
    int64_t inCells = 0;
    for (size_t k = 0; keep && k < zones.Size(); ++k) {
      const OcrZoneRecord& z = zones.Entry(static_cast<int32_t>(k))->zone;
      if ((z.ZoneType == OcrZoneType_Table || z.ZoneType == OcrZoneType_Graphic) && CentredIn(b, z.Bounds))
        keep = false;
      if (z.ZoneType == OcrZoneType_Table) inCells += Area(OcrRect_Intersect(b, z.Bounds));
    }
    if (keep && inCells * 2 > Area(b)) keep = false;
    if (!keep) {
      OcrZoneEntry_Release(&entry);
      continue;
    }
    if (kept != i) run->extracted[kept] = entry;
    ++kept;
  }
  run->extractedCount = kept;
}

bool ZoningThreadsAllowed(OcrEngine* engine) {
  if (OcrThread_SingleThreaded()) return false;
  int32_t maximum = 0;
  return !(engine->GetSettingManager()->GetIntegerValue("Recognition.Threading.MaximumThreads", &maximum) == 1 &&
           maximum == 1);
}

int32_t EngineZoningThreads(OcrEngine* engine) {
  int32_t single = 0;
  engine->GetSettingManager()->GetBooleanValue("Recognition.Zoning.DisableMultiThreading", &single);
  return single ? 0 : 1;
}

// The text extractor over the zoning bitmap, into the run's extracted list.
int32_t ExtractText(OcrEngine* engine, BITMAPHANDLE* bitmap, double scale,
                    Internal::ProgressCallbackHelper* progress, const OcrRect* area, OcrZoneCollection& zones,
                    ZoningRun* run, BilevelMemo* memo) {
  const int32_t status = OcrZoning_Engine(engine, bitmap, scale, progress, EngineZoningThreads(engine),
                                          &run->extracted, &run->extractedCount, memo);
  if (status != 1) return status;
  KeepExtractedText(area, zones, run);
  return 1;
}

// A black-and-white page's copy for the engine, which writes into the
// pixels it segments: false where no whole copy of the rows was made.
bool MakeEngineCopy(const BITMAPHANDLE* bitmap, BitmapHolder* copy) {
  if (V_CopyBitmap(&copy->bitmap, bitmap, sizeof(BITMAPHANDLE), 0) != 1) return false;
  copy->held = true;
  return copy->bitmap.Data && copy->bitmap.BytesPerLine == bitmap->BytesPerLine &&
         copy->bitmap.Height == bitmap->Height;
}

// The engine's writes into such a copy, back into the page's rows in place;
// 1, or the failure of the page's own copy the first changed row asks for.
int32_t TakeEngineWrites(BITMAPHANDLE* page, const BITMAPHANDLE& copy) {
  const size_t used = (static_cast<size_t>(page->Width) + 7) / 8;
  bool owned = false;
  for (int32_t y = 0; y < page->Height; ++y) {
    const int64_t at = static_cast<int64_t>(y) * page->BytesPerLine;
    if (memcmp(page->Data + at, copy.Data + at, used) == 0) continue;
    if (!owned) {
      const int32_t status = Internal::PageImage_BeforeWrite(page);
      if (status != 1) return status;
      owned = true;
    }
    memcpy(page->Data + at, copy.Data + at, used);
  }
  return 1;
}

// The engine zoning on a thread of its own: nothing may leave the thread,
// so what would have reached the entry point's guard becomes the status it
// would have given.
int32_t EngineZoningOnThread(OcrEngine* engine, BITMAPHANDLE* bitmap, double scale, int32_t threads,
                             OcrZoneEntry** entries, uint32_t* count, BilevelMemo* memo) {
  try {
    return OcrZoning_Engine(engine, bitmap, scale, nullptr, threads, entries, count, memo);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  } catch (...) {
    return VK_ERR_INVALID_PARAMETER;
  }
}

// The engine's page segmentation on a thread of its own while the image
// library zones the page: neither needs the other's result until the
// extracted zones are filtered. Only where nothing runs between the two
// (no minimum filter, no region, no progress callback, which one thread at a
// time reports to). The engine writes into the pixels it segments: a
// black-and-white page is segmented in a copy, whose pixels go back into the
// page when the run is taken, as if the engine had worked on the page after
// the image library. Finish (or the destructor) waits for the thread.
class EngineZoningBeside {
 public:
  EngineZoningBeside() = default;
  EngineZoningBeside(const EngineZoningBeside&) = delete;
  EngineZoningBeside& operator=(const EngineZoningBeside&) = delete;
  ~EngineZoningBeside() {
    if (thread_.joinable()) thread_.join();
  }
  bool Running() const { return thread_.joinable(); }
  void Start(OcrEngine* engine, BITMAPHANDLE* bitmap, double scale, ZoningRun* run, BilevelMemo* memo) {
    if (!ZoningThreadsAllowed(engine)) return;
    BITMAPHANDLE* segmented = bitmap;
    if (bitmap->BitsPerPixel == 1) {
      if (!bitmap->Data || bitmap->BytesPerLine <= 0 || !MakeEngineCopy(bitmap, &copy_)) return;
      segmented = &copy_.bitmap;
    }
    const int32_t threads = EngineZoningThreads(engine);
    try {
      thread_ = std::thread([this, engine, segmented, scale, run, memo, threads] {
        status_ = EngineZoningOnThread(engine, segmented, scale, threads, &run->extracted, &run->extractedCount, memo);
      });
    } catch (const std::system_error&) {
    }  // zoned on the calling thread after the image library
  }
  // The engine's status; its zones are in the run.
  int32_t Finish(BITMAPHANDLE* bitmap) {
    thread_.join();
    if (status_ == 1 && copy_.held) return TakeEngineWrites(bitmap, copy_.bitmap);
    return status_;
  }

 private:
  std::thread thread_;
  BitmapHolder copy_;
  int32_t status_ = 1;
};

std::atomic<uint64_t> zoningEarlyTaken{0}, zoningEarlyDiscarded{0};

// The engine's page segmentation started while the skew is measured: of a
// grey or colour page on the zoning form it makes first (kept in the page's
// memo, as the early zoning form is), of a black-and-white page on a copy
// whose pixels go back into the page when the run is taken (as with the
// engine zoning beside). The skew only reads the page, so the form or copy
// is waited for before anything changes it; the segmentation then runs on
// the thread's own bitmap. Its zones are taken only where what the
// serial engine zoning would have read is the same: the bitmap's pixels,
// size and resolution (fingerprint), the scale and the settings; otherwise
// they are thrown away and the page is zoned as before. The destructor
// waits for the thread and frees what was not taken.
class EngineZoningSpeculation {
 public:
  EngineZoningSpeculation() = default;
  EngineZoningSpeculation(const EngineZoningSpeculation&) = delete;
  EngineZoningSpeculation& operator=(const EngineZoningSpeculation&) = delete;
  ~EngineZoningSpeculation() {
    if (thread_.joinable()) thread_.join();
    if (started_) (taken_ ? zoningEarlyTaken : zoningEarlyDiscarded).fetch_add(1, std::memory_order_relaxed);
    ReleaseEntries();
  }
  bool Started() const { return started_; }
  bool Start(OcrEngine* engine, const BITMAPHANDLE* bitmap, double scale, BilevelMemo* memo) {
    if (!ZoningThreadsAllowed(engine) || !bitmap || !bitmap->Data || bitmap->BytesPerLine <= 0) return false;
    if (OcrPage_ReadBinarizationSettings(engine, &settings_) != 1) return false;
    scale_ = scale;
    threads_ = EngineZoningThreads(engine);
    formReady_ = formPromise_.get_future();
    try {
      thread_ = std::thread([this, engine, bitmap, memo] { Run(engine, bitmap, memo); });
    } catch (const std::system_error&) {
      return false;
    }
    started_ = true;
    return true;
  }
  // From here on the thread no longer reads the page, and the memo holds
  // the zoning form (if made).
  void WaitForm() {
    if (started_ && formReady_.valid()) formReady_.wait();
  }
  // Whether the thread read what the engine zoning would read of bitmap now
  // at scale; the form must be waited for first.
  bool Matches(OcrEngine* engine, const BITMAPHANDLE* bitmap, double scale) {
    if (!started_ || !formMade_ || scale != scale_ || EngineZoningThreads(engine) != threads_) return false;
    BinarizationSettings now;
    if (OcrPage_ReadBinarizationSettings(engine, &now) != 1 || !OcrPage_SameBinarization(now, settings_)) return false;
    return OcrPage_BitmapFingerprint(bitmap) == fingerprint_;
  }
  // Waits for the segmentation and moves its zones into the run (and a
  // black-and-white copy's pixels into bitmap, which Matches): true where it
  // succeeded.
  bool Take(ZoningRun* run, BITMAPHANDLE* bitmap) {
    if (!started_) return false;
    if (thread_.joinable()) thread_.join();
    if (status_ != 1) return false;
    if (copy_.held) {
      if (copy_.bitmap.BytesPerLine != bitmap->BytesPerLine || copy_.bitmap.Height != bitmap->Height) return false;
      if (TakeEngineWrites(bitmap, copy_.bitmap) != 1) return false;
    }
    run->extracted = entries_;
    run->extractedCount = count_;
    entries_ = nullptr;
    count_ = 0;
    taken_ = true;
    return true;
  }

 private:
  void Run(OcrEngine* engine, const BITMAPHANDLE* bitmap, BilevelMemo* memo) {
    BitmapHolder form;
    BitmapHolder& made = bitmap->BitsPerPixel == 1 ? copy_ : form;
    try {
      if (bitmap->BitsPerPixel == 1) {
        formMade_ = MakeEngineCopy(bitmap, &made);
      } else if (OcrPage_BinarizeCopy(bitmap, &made.bitmap, settings_) == 1) {
        made.held = true;
        // Kept before the engine reads it (its writes stay in this copy).
        fingerprint_ = OcrPage_BitmapFingerprint(bitmap);
        memo->Keep(bitmap, settings_, &made.bitmap, fingerprint_);
        formMade_ = true;
      }
      if (formMade_ && bitmap->BitsPerPixel == 1) fingerprint_ = OcrPage_BitmapFingerprint(bitmap);
    } catch (...) {
      formMade_ = false;
    }
    formPromise_.set_value();
    if (!formMade_) return;
    status_ = EngineZoningOnThread(engine, &made.bitmap, scale_, threads_, &entries_, &count_, nullptr);
  }
  void ReleaseEntries() {
    for (uint32_t i = 0; i < count_; ++i) OcrZoneEntry_Release(&entries_[i]);
    if (entries_) OCR_FREE(entries_);
    entries_ = nullptr;
    count_ = 0;
  }

  std::thread thread_;
  BitmapHolder copy_;  // a black-and-white page's, as the engine left it
  std::promise<void> formPromise_;
  std::future<void> formReady_;
  BinarizationSettings settings_;
  double scale_ = 1.0;
  int32_t threads_ = 0;
  bool started_ = false, taken_ = false;
  // Written by the thread before the form is ready, read after.
  bool formMade_ = false;
  uint64_t fingerprint_ = 0;
  // Written by the thread, read after it is joined.
  int32_t status_ = VK_ERR_INVALID_PARAMETER;
  OcrZoneEntry* entries_ = nullptr;
  uint32_t count_ = 0;
};

// The black-and-white forms of a grey or colour zoning bitmap made on
// threads of their own while the page is zoned: the engine zoning's (kept
// in the page's memo, where the engine's zoning takes it) and, where
// recognition resamples, recognition's working form. Each Finish (or the
// destructor) waits for its thread; the bitmap must stay as it is till then.
class ZoningBilevelAhead {
 public:
  ZoningBilevelAhead() = default;
  ZoningBilevelAhead(const ZoningBilevelAhead&) = delete;
  ZoningBilevelAhead& operator=(const ZoningBilevelAhead&) = delete;
  ~ZoningBilevelAhead() {
    FinishZoningForm();
    FinishWorkingForm();
  }
  // Without the zoning form where the engine's zoning runs beside and makes it.
  void Start(OcrEngine* engine, const BITMAPHANDLE* bitmap, Internal::PageImage* image, bool zoningForm) {
    if (!ZoningThreadsAllowed(engine)) return;
    BinarizationSettings settings;
    if (OcrPage_ReadBinarizationSettings(engine, &settings) != 1) return;
    BilevelMemo* workingForm = &image->Working();
    try {
      if (zoningForm)
        zoning_ = std::thread([bitmap, zoningForm = &image->Bilevel(), settings] {
          BITMAPHANDLE made;
          memset(&made, 0, sizeof(made));
          if (OcrPage_BinarizeCopy(bitmap, &made, settings) == 1) zoningForm->Adopt(bitmap, settings, &made);
        });
      // As recognition will ask for it (OcrPage_PrepareRecognitionBitmap).
      const double s =
          OcrPage_DownSamplingFactor(bitmap->Width, bitmap->Height, 1.0, settings.mobile, settings.downSampleLarge);
      if (std::fabs(1.0 - s) > 0.01 || OcrPage_RecognitionEnlargement(bitmap, settings) - 1.0 > 0.01)
        working_ = std::thread([bitmap, workingForm, settings, s] {
          BITMAPHANDLE made;
          memset(&made, 0, sizeof(made));
          double enlargement = 1.0;
          if (OcrPage_BinarizeForRecognition(bitmap, &made, settings, s, &enlargement) == 1)
            workingForm->Adopt(bitmap, settings, &made, s, enlargement);
        });
    } catch (const std::system_error&) {
    }  // what no thread makes is made when it is needed
  }
  void FinishZoningForm() {
    if (zoning_.joinable()) zoning_.join();
  }
  void FinishWorkingForm() {
    if (working_.joinable()) working_.join();
  }

 private:
  std::thread zoning_, working_;
};

// The engine's shared recognition data, loaded on a thread of its own while
// the page is deskewed: the engine's zoning is the first to ask for it, on
// the page's serial road. The lazy load is the same, only earlier; a load
// that fails is tried again, with its status, when the zoning asks. The
// destructor waits for the thread.
class RecognitionEngineAhead {
 public:
  RecognitionEngineAhead() = default;
  RecognitionEngineAhead(const RecognitionEngineAhead&) = delete;
  RecognitionEngineAhead& operator=(const RecognitionEngineAhead&) = delete;
  ~RecognitionEngineAhead() {
    if (thread_.joinable()) thread_.join();
  }
  void Start(OcrEngine* engine) {
    if (!ZoningThreadsAllowed(engine)) return;
    try {
      thread_ = std::thread([engine] {
        try {
          PreProcEngine* shared = nullptr;
          engine->GetRecognitionEngine(&shared);
        } catch (...) {
        }  // the zoning's own request reports it
      });
    } catch (const std::system_error&) {
    }
  }

 private:
  std::thread thread_;
};

}  // namespace

OcrZoningEarlySegmentations OcrZoning_EarlySegmentationCounts() {
  OcrZoningEarlySegmentations counts;
  counts.taken = zoningEarlyTaken.load(std::memory_order_relaxed);
  counts.discarded = zoningEarlyDiscarded.load(std::memory_order_relaxed);
  return counts;
}

int32_t OcrPage_FindZones(OcrPage* page, Internal::ProgressCallbackHelper* progress) {
  if (!page || !progress) return VK_ERR_INVALID_PARAMETER;
  OcrEngine* engine = page->Engine();
  OcrSettingManager* settings = engine->GetSettingManager();
  Internal::PageImage* image = page->Image();
  OcrZoneCollection* zones = page->Zones();

  // The area used as one zone.
  OcrRect area;
  const bool hasArea = page->EffectiveArea(&area);
  if (hasArea && page->AreaOptions()->UseTextZone) {
    progress->BeginOperation(3, 0, 100);
    if (progress->Status() != 1) return -100;
    OcrZoneRecord zone;
    V_OcrZone_DefaultA(&zone);
    zone.Bounds = area;
    int32_t status = zones->Add(&zone);
    if (status != 1) return status;
    progress->ReportRange(100);
    return progress->Status() != 1 ? -100 : 1;
  }

  // Settings and preparation.
  const int32_t imageType = settings->NumberOr("Recognition.ImageType", 0);
  const uint32_t options =
      ZoningOptions_Normalize(static_cast<uint32_t>(settings->NumberOr("Recognition.Zoning.Options", 0)));
  if (!(options & (kZoneDetectText | kZoneDetectGraphics | kZoneDetectTable | kZoneCheckbox))) return 1;
  const int32_t fontAttributes = settings->NumberOr("Recognition.Fonts.RecognizeFontAttributes", 0);
  double scale = image->ZoningScale();
  if (!(scale > 0)) scale = 1.0;
  int32_t status = 1;
  // White-on-black text regions, found on the processing bitmap (its
  // coordinates), turned the right way round on the zoning bitmap below.
  std::vector<VK_RECT> inverted;
  auto findInverted = [&]() {
    VK_RECT* found = nullptr;
    int32_t count = 0;
    const int32_t answer = V_FindInvertedTextRegions(image->ProcessingBitmap(), &found, &count);
    if (answer != 1) return answer;
    inverted.assign(found, found + count);
    V_GlobalFree(found);
    return answer;
  };
  if (settings->NumberOr("Recognition.Preprocess.RemoveInvertedTextRegionsFromProcessImage", 0) &&
      image->ProcessingBitmap()) {
    status = findInverted();
    if (status != 1) return status;
  }
  if (hasArea && image->ProcessingBitmap()) {
    int32_t inverted = 0;
    status = OcrPage_CheckInverted(page, &inverted);
    if (status != 1) return status;
    if (inverted) {
      BITMAPHANDLE* processing = image->WritableProcessing(&status);
      if (!processing) return status;
      const VK_RECT r = ToProcessing(area, scale);
      status = V_CombineBitmapKrn(processing, r.left, r.top, r.right - r.left, r.bottom - r.top, processing, r.left,
                                  r.top, VK_CB_INVERT_SRC);
      if (status != 1) return status;
    }
  }
  Internal::PreprocessState& state = image->Preprocess();
  RecognitionEngineAhead recognitionData;
  if (imageType != 1 && (options & kZoneDetectText) && (options & kZoneTextExtractor)) recognitionData.Start(engine);
  // The black-and-white forms the text extraction below asks for are made
  // while the skew is measured, which only reads the page. A deskew that
  // turns the page waits for them first and makes them stale; the forms are
  // then made again as before (each form also checks its source's pixels
  // when taken).
  ZoningBilevelAhead early;
  EngineZoningSpeculation speculation;
  bool earlyForms = false, speculating = false;
  if (!state.autoPreprocessed && fontAttributes) {
    const int32_t minimum = engine->GetPrimaryLanguage() == kLanguageKorean ? 1 : 10;
    state.invertedRegions = inverted.empty() ? 0 : 1;
    const int32_t before = state.deskew;
    const BITMAPHANDLE* processing = image->ProcessingBitmap();
    if (processing && imageType != 1 && (options & kZoneDetectText) && (options & kZoneTextExtractor) &&
        !(options & (kZoneDetectOcrA | kZoneDetectMicr | kZoneDetectCmc7)) && !hasArea && inverted.empty() &&
        !progress->HasCallback() && V_BitmapHasRgn(processing) != 1) {
      const double at = image->ZoningScale() > 0 ? image->ZoningScale() : 1.0;
      speculating = speculation.Start(engine, processing, at, &image->Bilevel());
      if (processing->BitsPerPixel != 1) {
        early.Start(engine, processing, image, !speculating);
        earlyForms = true;
      }
    }
    struct Settle {
      static void Wait(void* user) {
        auto* self = static_cast<Settle*>(user);
        self->speculation->WaitForm();
        self->forms->FinishZoningForm();
        self->forms->FinishWorkingForm();
        *self->stale = true;
      }
      ZoningBilevelAhead* forms;
      EngineZoningSpeculation* speculation;
      bool* stale;
    };
    bool stale = false;
    Settle settle{&early, &speculation, &stale};
    status = OcrPage_Preprocess(page, kPreprocessDeskew, progress, 0, minimum,
                                earlyForms || speculating ? Settle::Wait : nullptr, &settle);
    state.invertedRegions = 0;
    if (status != 1) return status;
    if (earlyForms && stale) {
      image->Bilevel().Clear();
      image->Working().Clear();
      earlyForms = false;
    }
    if (stale) speculating = false;
    // A turned page is searched again: the regions moved with it.
    if (state.deskew != before && !inverted.empty() && image->ProcessingBitmap()) {
      status = findInverted();
      if (status != 1) return status;
    }
    scale = image->ZoningScale() > 0 ? image->ZoningScale() : 1.0;
  }
  // The trade-off travels with each recognition job; zoning sets nothing engine-wide.
  const int32_t modifyProcessing = settings->NumberOr("Recognition.ModifyProcessingImage", 1);
  image->FreeZoningCopy();
  // Read here until a step writes it: each writer below asks for the
  // processing bitmap's own copy first (PageImage_BeforeWrite; the engine's
  // row writes ask in the row callback).
  BITMAPHANDLE* bitmap = image->ProcessingHandle();
  if ((options & kZoneTextExtractor) && !modifyProcessing) {
    status = image->MakeZoningCopy();
    if (status != 1) return status;
    bitmap = image->ZoningCopy();
  }
  if (!bitmap) return VK_ERR_NO_BITMAP_DATA;
  const bool separateCopy = bitmap != image->ProcessingBitmap();

  // Tables not plausible: for this call only, handed to the zoner directly.
  // The setting itself is never changed, so no path can leave the flag in it.
  uint32_t extra = 0;
  if ((options & kZoneDetectTable) && !TablesPlausible(bitmap->Width, bitmap->Height, scale, *image->PageBitmap()))
    extra = kTablesNotPlausible;

  if (!inverted.empty()) {
    status = Internal::PageImage_BeforeWrite(bitmap);
    if (status != 1) return status;
  }
  for (const VK_RECT& r : inverted) {
    status = V_CombineBitmapKrn(bitmap, r.left, r.top, r.right - r.left, r.bottom - r.top, bitmap, r.left, r.top,
                                VK_CB_INVERT_SRC);
    if (status != 1) return status;
  }
  // White-on-dark text the page keeps as it is (the setting above off):
  // zoning reads such a block as text, recognition inverts its part of
  // every zone that reads text.
  image->InvertedTextRects().clear();
  if (inverted.empty() && (options & kZoneDetectText) && imageType != 1) {
    VK_RECT* found = nullptr;
    int32_t count = 0;
    status = V_FindInvertedTextRegions(bitmap, &found, &count);
    if (status != 1) return status;
    for (int32_t i = 0; i < count; ++i)
      image->InvertedTextRects().push_back({found[i].left, found[i].top, found[i].right, found[i].bottom});
    V_GlobalFree(found);
  }

  ZoningRun run;
  for (const OcrRect& r : image->InvertedTextRects())
    run.invertedText.push_back(OcrRect_Scale(r, 1.0 / scale));
  status = OcrZoning_DetectSpecialLines(zones, bitmap, options, &run.lines, scale);
  if (status != 1) return status;
  if (hasArea) {
    const VK_RECT r = ToProcessing(area, scale);
    status = Internal::PageImage_BeforeWrite(bitmap);
    if (status != 1) return status;
    run.regionBitmap = bitmap;
    status = V_SetBitmapRgnRect(bitmap, &r, VK_RGNM_SET);
    if (status != 1) return status;
  }

  // The engine's black-and-white form of a deeper page is made beside the
  // image library's zoning: both only read the bitmap until ahead is done.
  const bool extractAsIs = imageType != 1 && (options & kZoneDetectText) && (options & kZoneTextExtractor) &&
                          (fontAttributes || image->MinimumFilterApplied()) && !hasArea &&
                          V_BitmapHasRgn(bitmap) != 1;
  // The early zoning form is ready before the engine takes it.
  early.FinishZoningForm();
  speculation.WaitForm();
  // The early segmentation stands for the engine zoning beside where it read
  // what that would read: nothing has been turned, inverted, erased or set
  // as a region since.
  const bool speculated = speculating && extractAsIs && !progress->HasCallback() && inverted.empty() &&
                          run.lines.empty() && speculation.Matches(engine, bitmap, scale);
  EngineZoningBeside beside;
  if (extractAsIs && !progress->HasCallback() && !speculated)
    beside.Start(engine, bitmap, scale, &run, &image->Bilevel());
  ZoningBilevelAhead later;
  ZoningBilevelAhead& ahead = earlyForms ? early : later;
  if (!earlyForms && extractAsIs && bitmap->BitsPerPixel != 1) ahead.Start(engine, bitmap, image, !beside.Running());

  // Zoning.
  if (imageType == 1)
    status = OcrZoning_IdCard(zones, bitmap, scale);
  else
    status = OcrZoning_ImageLibrary(engine, zones, bitmap, scale, progress, std::vector<OcrRect>(), &run.outputs,
                                    extra);
  ahead.FinishZoningForm();
  // A failed early segmentation is run again as the serial order runs it.
  const bool extractedBeside = beside.Running() || (status == 1 && speculated && speculation.Take(&run, bitmap));
  if (status == 1 && extractedBeside) {
    if (beside.Running()) status = beside.Finish(bitmap);
    if (status == 1) KeepExtractedText(nullptr, *zones, &run);
  }
  if (status != 1) return status;
  std::vector<OcrRect>& ruling = image->RulingLines();
  ruling.clear();
  for (int32_t i = 0; run.outputs.rulingLines && i < run.outputs.rulingLineCount; ++i) {
    const VK_RECT& r = run.outputs.rulingLines[i];
    ruling.push_back({r.left, r.top, r.right, r.bottom});
  }
  std::vector<OcrRect>& graphics = image->GraphicRects();
  graphics.clear();
  for (size_t i = 0; i < zones->Size(); ++i) {
    const OcrZoneRecord& z = zones->Entry(static_cast<int32_t>(i))->zone;
    if (z.ZoneType != OcrZoneType_Graphic) continue;
    const VK_RECT r = ToProcessing(z.Bounds, scale);
    graphics.push_back({r.left, r.top, r.right, r.bottom});
  }

  // Text extraction.
  if ((options & kZoneDetectText) && (options & kZoneTextExtractor)) {
    if (!fontAttributes && !image->MinimumFilterApplied() && run.outputs.minFilterAllowed) {
      image->DiscardSegmentation();
      status = MinFilter(bitmap);
      if (status == 1 && separateCopy) {
        BITMAPHANDLE* processing = image->WritableProcessing(&status);
        if (processing) status = MinFilter(processing);
      }
      if (status != 1) return status;
      if (bitmap->BitsPerPixel <= 8) image->SetMinimumFilterApplied(1);
    }
    // The engine's page segmentation finds the text.
    if (imageType != 1 && !extractedBeside) {
      status = ExtractText(engine, bitmap, scale, progress, hasArea ? &area : nullptr, *zones, &run, &image->Bilevel());
      if (status != 1) return status;
    }
    ahead.FinishWorkingForm();  // the bitmap changes from here on
    if (!run.lines.empty()) {
      status = Internal::PageImage_BeforeWrite(bitmap);
      if (status != 1) return status;
    }
    for (OcrDetectedLine& line : run.lines) {
      const OcrRect& r = line.rect;
      status = V_CombineBitmap(bitmap, r.left, r.top, r.right - r.left, r.bottom - r.top, &line.bitmap, 0, 0,
                               VK_CB_COPY, 0);
      if (status != 1) return status;
    }
    // Table areas take the zoner's cleaned pixels (rules erased).
    bool anyTable = false;
    for (size_t i = 0; i < zones->Size() && status == 1; ++i) {
      const OcrZoneRecord& z = zones->Entry(static_cast<int32_t>(i))->zone;
      if (z.ZoneType != OcrZoneType_Table) continue;
      const VK_RECT r = ToProcessing(z.Bounds, scale);
      if (!anyTable) status = Internal::PageImage_BeforeWrite(bitmap);
      if (status == 1) status = V_SetBitmapRgnRect(bitmap, &r, anyTable ? VK_RGNM_OR : VK_RGNM_SET);
      anyTable = true;
    }
    if (status == 1 && anyTable) {
      const BITMAPHANDLE* source =
          run.outputs.outputBitmap.Flags & VK_BMF_ALLOCATED ? &run.outputs.outputBitmap : image->ProcessingBitmap();
      if (source && source != bitmap)
        status = V_CombineBitmap(bitmap, 0, 0, bitmap->Width, bitmap->Height, source, 0, 0, 48, 0);
    }
    if (anyTable && V_BitmapHasRgn(bitmap) == 1) V_FreeBitmapRgn(bitmap);
    if (status != 1) return status;
    // Merge of the extracted zones: their group and line values follow the first text zone's.
    int32_t group = 0;
    for (uint32_t i = 0; i < run.extractedCount; ++i)
      if (run.extracted[i].zone.ZoneType == OcrZoneType_Text) {
        memcpy(&group, run.extracted[i].zone.EngineData + 56, sizeof(group));
        break;
      }
    for (; run.extractedUsed < run.extractedCount && status == 1; ++run.extractedUsed) {
      OcrZoneEntry& entry = run.extracted[run.extractedUsed];
      memcpy(entry.zone.EngineData + 56, &group, sizeof(group));
      status = zones->AddEntry(&entry);
    }
    if (status != 1) return status;
  }
  // Zones come from several zoners, each in its own order; the page reads
  // them as a reader would: bands top to bottom, columns left to right.
  return zones->SortIntoReadingOrder();
}

int32_t OcrPage_AutoZonePage(OcrPage* page, Internal::ProgressCallbackHelper* progress, int32_t extraStep) {
  if (!page || !progress) return VK_ERR_INVALID_PARAMETER;
  page->ClearResults();
  page->Zones()->Clear();
  if (extraStep) progress->NextStep();
  progress->NextStep();
  int32_t status = OcrPage_FindZones(page, progress);
  page->ClearResults();
  if (status == 1 && extraStep && progress->HasCallback()) return progress->Status();
  return status;
}

}  // namespace vkocr
