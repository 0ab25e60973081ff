#include "OcrRecognition.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "OcrThreading.h"
#include "CharacterCalculator.h"
#include "LocaleReset.h"
#include "OcrEngine.h"
#include "OcrMemory.h"
#include "OcrPage.h"
#include "OcrResultFilters.h"
#include "OcrSettingManager.h"
#include "OcrZone.h"
#include "OcrZoneCollection.h"
#include "OcrZoneManager.h"
#include "OcrPreprocess.h"
#include "PagePreparation.h"
#include "PageImage.h"
#include "ProgressCallbackHelper.h"
#include "RecognitionPipeline.h"
#include "vkimgcor.h"
#include "ZoneCharacters.h"
#include "ZoneLearningChains.h"
#include "ZoneOverlaps.h"
#include "ZonePostProcessing.h"
#include "vkkrn_threads.h"
#include "vkstatus.h"

namespace vkocr {

namespace {

// Bitmap flags under which the pipeline must not share the bitmap between threads.
constexpr uint32_t kSequentialBitmapFlags = 0x4 | 0x100 | 0x4000 | 0x8000;

struct RecognitionRun;

struct WorkItem {
  RecognitionRun* run = nullptr;
  ZoneRecognitionJob job;
  int32_t status = 1;
  int64_t weight = 0;  // the zone's area
  ZoneColourReading* colours = nullptr;  // where its colours are read early, if they are
  OcrRect colourBounds = {0, 0, 0, 0};    // the zone as it ended, for that reading
  bool colourRejected = false;
  size_t colourPartsLeft = 0;             // parts of that reading not read yet
  bool colourFailed = false;
  bool chainEnd = false;                  // the last zone of its learning chain
  // The end of the zone's reading, left once its turn ended, for an idle worker.
  std::unique_ptr<ZoneFinish> rest;
};

// Work a threaded run's workers do when no zone is theirs to take.
struct IdleWork {
  enum Kind { kZoneColours, kCharacterColours, kRelease, kFinishZone } kind;
  WorkItem* item;
  size_t from, to;  // characters, for kCharacterColours
};

// Where a threaded run stands with one queue entry.
struct EntryProgress {
  size_t taken = 0, done = 0;
  int64_t untaken = 0;  // weight of the zones not taken yet
};

// Shared between the calling thread and the pool items it queues. The caller
// takes zones from the same queue as the pool items, so the run finishes with
// any pool size, also when the caller itself occupies a pool thread; a pool
// item that starts after the run has ended finds the queue closed and only
// drops its reference.
struct RecognitionRun {
  RecognitionPipeline* pipeline = nullptr;
  Internal::ProgressCallbackHelper* progress = nullptr;
  std::mutex mutex;
  std::condition_variable finished;
  // Each entry's zones are read one after another (a learning chain, or a
  // single zone): by one worker, or, in an ahead run, by any.
  std::vector<std::vector<WorkItem*>> queue;
  size_t next = 0;
  // With a pipeline that prepares chain zones ahead: the zones of an entry
  // go to any worker in order, and a chain's next zone may start while the
  // zone before it is read (DrainAhead).
  bool ahead = false;
  bool closed = false;
  std::vector<EntryProgress> entries;
  int32_t running = 0;
  int32_t status = 1;
  volatile int32_t stop = 0;
  // Idle work (threaded runs): what zones leave behind when they end, done
  // by workers that have no zone to take: their colours, read early so
  // that the page's colour detection afterwards finds them read, and the
  // learning of a chain that ended.
  bool idleWork = false;
  bool coloursEarly = false;
  bool mobile = false, modify = false;
  std::vector<IdleWork> idle;
  size_t idleNext = 0;
  int32_t idleRunning = 0;
  int32_t finishesLeft = 0;  // zones' ends queued or running
  // Colour readers not in use, kept for the next part (their rows stay).
  std::vector<ZoneColourReaderHandle> readers;
};

// Characters read at once by an idle worker: a zone's characters are
// shared out so that the last zone's do not fall to one worker alone.
constexpr size_t kColourPart = 128;

// Adds idle work under the run's lock; false without memory for it.
bool AddIdle(RecognitionRun* run, const IdleWork& work) {
  try {
    run->idle.push_back(work);
  } catch (const std::bad_alloc&) {
    return false;
  }
  run->finished.notify_all();
  return true;
}

// A zone whose reading has ended: its slot, status and idle work.
void CompleteItem(WorkItem* item) {
  RecognitionRun* run = item->run;
  std::lock_guard<std::mutex> hold(run->mutex);
  if (run->progress->CompleteSlot(static_cast<uint32_t>(item->job.zoneIndex)))
    __atomic_store_n(&run->stop, 1, __ATOMIC_RELAXED);
  if (item->status != 1 && run->status == 1) run->status = item->status;
  if (!run->idleWork) return;
  if (run->coloursEarly && item->colours && item->status == 1 && !item->job.characters.empty() &&
      !(item->job.entry->markedBoxes && run->modify)) {
    // The entry as the zone left it: post-processing may go on beside the reading.
    item->colourBounds = item->job.entry->zone.Bounds;
    item->colourRejected = item->job.entry->mostlyRejected != 0;
    AddIdle(run, {IdleWork::kZoneColours, item, 0, 0});
  }
  // The chain's learning is freed by an idle worker, not at the run's end
  // on the caller's (left to the chain's destructor without memory).
  if (item->chainEnd && item->job.learning) AddIdle(run, {IdleWork::kRelease, item, 0, 0});
}

// The end of a zone's reading that its turn left.
int32_t FinishItem(WorkItem* item) {
  int32_t status;
  try {
    LocaleReset numbers;
    status = item->rest->Run();
  } catch (const std::bad_alloc&) {
    status = VK_ERR_NO_MEMORY;
  } catch (...) {
    status = VK_ERR_EXCEPTION;
  }
  item->rest.reset();
  return status;
}

void RunItem(WorkItem* item) {
  RecognitionRun* run = item->run;
  // OMR zones are measured all at once afterwards, not read by the pipeline;
  // zones of type None are not recognised.
  const int32_t type = item->job.zone.ZoneType;
  // The stop flag is raised under the run's lock by other workers.
  if (!__atomic_load_n(&run->stop, __ATOMIC_RELAXED) && type != OcrZoneType_OMR && type != OcrZoneType_None) {
    try {
      LocaleReset numbers;
      // A threaded run's chained zone, but a chain's last, hands the end of
      // its reading to idle workers: the chain's next zone goes on at once.
      if (run->idleWork && item->job.learning && !item->chainEnd)
        item->status = run->pipeline->RecognizeZoneInTurn(item->job, &item->rest);
      else
        item->status = run->pipeline->RecognizeZone(item->job);
    } catch (const std::bad_alloc&) {
      item->status = VK_ERR_NO_MEMORY;
    } catch (...) {
      item->status = VK_ERR_EXCEPTION;
    }
  }
  // A zone that did not learn (or failed) still lets the chain go on.
  if (item->job.learning) item->job.learning->EndTurn(item->job.learningTurn, item->status != 1);
  if (item->rest) {
    if (item->status == 1) {
      std::lock_guard<std::mutex> hold(run->mutex);
      if (AddIdle(run, {IdleWork::kFinishZone, item, 0, 0})) {
        ++run->finishesLeft;
        return;
      }
    }
    // Without memory to queue it, the end is read here.
    if (item->status == 1) item->status = FinishItem(item);
    item->rest.reset();
  }
  CompleteItem(item);
}

// Does one piece of idle work, the lock released meanwhile; false when
// none waits (or the run ended or stopped).
bool DoIdleWork(RecognitionRun* run, std::unique_lock<std::mutex>& hold) {
  if (run->closed || run->stop || run->status != 1 || run->idleNext >= run->idle.size()) return false;
  const IdleWork work = run->idle[run->idleNext++];
  ++run->idleRunning;
  hold.unlock();
  WorkItem* item = work.item;
  if (work.kind == IdleWork::kFinishZone) {
    item->status = FinishItem(item);
    CompleteItem(item);
    hold.lock();
    --run->finishesLeft;
    --run->idleRunning;
    run->finished.notify_all();
    return true;
  }
  const ZoneRecognitionJob& job = item->job;
  bool read = true;
  size_t from = work.from, to = work.to;
  ZoneColourReaderHandle reader;
  if (work.kind != IdleWork::kRelease) {
    {
      std::lock_guard<std::mutex> again(run->mutex);
      if (!run->readers.empty()) {
        reader = std::move(run->readers.back());
        run->readers.pop_back();
      }
    }
    if (!reader) reader = PagesHelper_MakeZoneColourReader(job.page, run->mobile);
    read = reader != nullptr;
  }
  if (work.kind == IdleWork::kRelease) {
    job.learning->ReleaseAfter(job.learningTurn);
  } else if (work.kind == IdleWork::kZoneColours) {
    // The zone's ground first; its characters after it in parts, the
    // first part here.
    const size_t count = job.characters.size();
    bool begun = false;
    try {
      begun = read && PagesHelper_BeginZoneColoursEarly(job.page, reader.get(), item->colourBounds,
                                                        item->colourRejected, count, run->mobile, item->colours);
    } catch (...) {
    }
    hold.lock();
    item->colourPartsLeft = 1;
    item->colourFailed = !begun;
    for (size_t k = kColourPart; begun && k < count; k += kColourPart) {
      if (!AddIdle(run, {IdleWork::kCharacterColours, item, k, std::min(count, k + kColourPart)})) {
        item->colourFailed = true;
        break;
      }
      ++item->colourPartsLeft;
    }
    hold.unlock();
    read = begun;
    from = 0, to = std::min(count, kColourPart);
  }
  if (work.kind != IdleWork::kRelease && read) {
    try {
      read = PagesHelper_ReadCharacterColoursEarly(job.page, reader.get(), job.characters.data(), from, to,
                                                   run->mobile, item->colours);
    } catch (...) {
      read = false;
    }
  }
  hold.lock();
  if (reader) {
    try {
      run->readers.push_back(std::move(reader));
    } catch (const std::bad_alloc&) {
    }
  }
  if (work.kind != IdleWork::kRelease) {
    if (!read) item->colourFailed = true;
    // The last part read makes the reading good.
    if (--item->colourPartsLeft == 0) item->colours->done = !item->colourFailed;
  }
  --run->idleRunning;
  run->finished.notify_all();
  return true;
}

bool RunGoesOn(RecognitionRun* run) {
  std::lock_guard<std::mutex> hold(run->mutex);
  return !run->stop && run->status == 1;
}

// Runs queued entries until none is left or the run stops; an entry's zones
// after a stop or a failure are not read.
// The caller's part at a run's end: idle work still waiting is done here,
// then the workers still at theirs are waited for; close: no worker may
// take any more (their readers go).
void FinishIdleWork(RecognitionRun* run, bool close) {
  std::unique_lock<std::mutex> hold(run->mutex);
  for (;;) {
    while (DoIdleWork(run, hold)) {
    }
    if (run->idleRunning == 0) break;
    run->finished.wait(hold);
  }
  if (!close) return;
  run->next = run->queue.size();
  run->closed = true;
  run->readers.clear();
}

// The run's early colour readings as post-processing asks for them.
struct RunColourReadings : EarlyColourReadings {
  RecognitionRun* run;
  const std::vector<ZoneColourReading>* readings;
  RunColourReadings(RecognitionRun* r, const std::vector<ZoneColourReading>* list) : run(r), readings(list) {}
  const std::vector<ZoneColourReading>& Finished() override {
    FinishIdleWork(run, false);
    return *readings;
  }
};

// A worker without entries does idle work until no zone is read any more.
void DrainQueue(RecognitionRun* run) {
  std::unique_lock<std::mutex> hold(run->mutex);
  for (;;) {
    if (run->stop || run->status != 1) return;
    if (run->next < run->queue.size()) {
      const std::vector<WorkItem*>* entry = &run->queue[run->next++];
      ++run->running;
      hold.unlock();
      for (size_t i = 0; i < entry->size() && (i == 0 || RunGoesOn(run)); ++i) RunItem((*entry)[i]);
      hold.lock();
      --run->running;
      run->finished.notify_all();
      continue;
    }
    if (DoIdleWork(run, hold)) continue;
    if (!run->idleWork || run->closed || run->running == 0) return;
    run->finished.wait(hold);
  }
}

// The next zone a worker of an ahead run reads, taken under the run's lock,
// or null when none may start now. A zone whose turn can come at once goes
// first: the next of the entry the worker read last (*entry, kept on one
// worker while it can be), else of the chain with most area left; else a
// zone whose chain has one zone still before its turn (it is prepared
// meanwhile).
WorkItem* TakeAhead(RecognitionRun* run, size_t* entry) {
  const size_t last = *entry;
  size_t best = run->queue.size();
  bool bestReady = false;
  for (size_t e = 0; e < run->queue.size(); ++e) {
    const EntryProgress& at = run->entries[e];
    if (at.taken >= run->queue[e].size()) continue;
    const WorkItem* next = run->queue[e][at.taken];
    const ZoneLearningChain* chain = next->job.learning;
    const size_t ended = chain ? chain->TurnsEnded() : at.done;
    const size_t turn = chain ? next->job.learningTurn : at.taken;
    const bool ready = ended >= turn;
    if (!ready && ended + 1 != turn) continue;
    if (ready && e == last) {
      best = e;
      bestReady = true;
      break;
    }
    if (best == run->queue.size() || (ready && !bestReady) ||
        (ready == bestReady && at.untaken > run->entries[best].untaken)) {
      best = e;
      bestReady = ready;
    }
  }
  if (best == run->queue.size()) return nullptr;
  EntryProgress& at = run->entries[best];
  WorkItem* item = run->queue[best][at.taken++];
  at.untaken -= item->weight;
  *entry = best;
  return item;
}

// DrainQueue for ahead runs: a worker waits while zones are left that none
// may start yet (some worker holds the zone each waits for).
void DrainAhead(RecognitionRun* run) {
  size_t entry = SIZE_MAX;  // none read yet
  for (;;) {
    WorkItem* item = nullptr;
    {
      std::unique_lock<std::mutex> hold(run->mutex);
      for (;;) {
        if (run->closed || run->stop || run->status != 1) return;
        item = TakeAhead(run, &entry);
        if (item) break;
        if (DoIdleWork(run, hold)) continue;
        bool left = false;
        for (size_t e = 0; e < run->queue.size() && !left; ++e) left = run->entries[e].taken < run->queue[e].size();
        // Zones still read may leave colours to read.
        if (run->running == 0 || (!left && !run->idleWork)) return;
        run->finished.wait(hold);
      }
      ++run->running;
    }
    RunItem(item);
    std::lock_guard<std::mutex> hold(run->mutex);
    ++run->entries[entry].done;
    --run->running;
    run->finished.notify_all();
  }
}

int ThreadEntry(void* context) {
  std::unique_ptr<std::shared_ptr<RecognitionRun>> run(static_cast<std::shared_ptr<RecognitionRun>*>(context));
  if ((*run)->ahead)
    DrainAhead(run->get());
  else
    DrainQueue(run->get());
  return 0;
}

OcrRect ScaleRect(const OcrRect& rect, double factor) {
  if (factor == 1.0) return rect;
  return {static_cast<int32_t>(rect.left * factor), static_cast<int32_t>(rect.top * factor),
          static_cast<int32_t>(rect.right * factor), static_cast<int32_t>(rect.bottom * factor)};
}

int32_t Setting(OcrSettingManager* settings, const char* name, bool boolean) {
  int32_t value = 0;
  if (boolean)
    settings->GetBooleanValue(name, &value);
  else
    settings->GetIntegerValue(name, &value);
  return value;
}

int32_t EnumSetting(OcrSettingManager* settings, const char* name) {
  int32_t value = 0;
  settings->GetEnumValue(name, &value);
  return value;
}

}  // namespace

int32_t OcrPage_RecognizeOmrZones(OcrPage* page, Internal::ProgressCallbackHelper* progress,
                                  OcrPageCharactersRecord* results) {
  OcrZoneCollection* zones = page->Zones();
  std::vector<int32_t> omrZones;
  for (size_t i = 0; i < zones->Size(); ++i)
    if (zones->Entry(static_cast<int32_t>(i))->zone.ZoneType == OcrZoneType_OMR) omrZones.push_back(static_cast<int32_t>(i));
  if (omrZones.empty()) return 1;
  std::vector<VKOMRFIELD> fields(omrZones.size());
  for (size_t k = 0; k < omrZones.size(); ++k) {
    const OcrRect& b = zones->Entry(omrZones[k])->zone.Bounds;
    fields[k].uStructSize = sizeof(VKOMRFIELD);
    fields[k].Rect = {b.left, b.top, b.right, b.bottom};
  }
  OcrOmrOptions options = {sizeof(OcrOmrOptions), 0, 0, {0, 0}};
  int32_t status = page->Engine()->GetZoneManager()->GetOMROptions(&options);
  if (status != 1) return status;
  uint32_t flags = options.FrameDetectionMethod == 1 ? 1u : options.FrameDetectionMethod == 2 ? 2u : 0u;
  flags |= options.Sensitivity == 1 ? 0x10u : options.Sensitivity == 2 ? 0x20u : options.Sensitivity == 3 ? 0x40u : 0u;
  const BITMAPHANDLE* bitmap = page->Image()->PageBitmap();
  progress->BeginKernelOperation(9);
  status = progress->Status() == 1 ? V_OMR(bitmap, fields.data(), static_cast<int32_t>(fields.size()), flags) : 1;
  status = progress->EndKernelOperation(status);
  if (status != 1) return status;
  for (size_t k = 0; k < omrZones.size(); ++k) {
    OcrZoneCharactersRecord& list = results->Zones[omrZones[k]];
    auto* character = static_cast<OcrCharacterRecord*>(OCR_ALLOC_ZERO(1, sizeof(OcrCharacterRecord)));
    if (!character) return VK_ERR_NO_MEMORY;
    if (list.Characters) OCR_FREE(list.Characters);
    const OcrRect& b = zones->Entry(omrZones[k])->zone.Bounds;
    character->uStructSize = sizeof(OcrCharacterRecord);
    character->Code = options.StateRecognitionCharacters[fields[k].Filled ? 1 : 0];
    character->Confidence = fields[k].Confidence;
    character->Bounds = {fields[k].Rect.left, fields[k].Rect.top, fields[k].Rect.right, fields[k].Rect.bottom};
    character->Positions = 14;
    character->Base = character->ActualBase = static_cast<int32_t>(std::abs(b.bottom - b.top) * 2.0 / 3.0);
    character->FontSize = 9.0f;
    list.Characters = character;
    list.Count = 1;
  }
  return 1;
}

namespace {

int32_t RecognizeAll(OcrPage* page, OcrProgressCallback callback, void* user);

// A turn of the page by zoning's deskew: from the old page's centre to the
// new one's, clockwise by the angle.
struct PageTurn {
  double radians = 0;
  double fromX = 0, fromY = 0, toX = 0, toY = 0;
};

OcrRect TurnRect(const OcrRect& r, const PageTurn& turn) {
  const double c = std::cos(turn.radians), s = std::sin(turn.radians);
  const double xs[] = {double(r.left), double(r.right)}, ys[] = {double(r.top), double(r.bottom)};
  double l = 1e18, t = 1e18, rt = -1e18, b = -1e18;
  for (double x : xs)
    for (double y : ys) {
      const double dx = x - turn.fromX, dy = y - turn.fromY;
      const double nx = turn.toX + dx * c - dy * s, ny = turn.toY + dx * s + dy * c;
      l = std::min(l, nx), rt = std::max(rt, nx), t = std::min(t, ny), b = std::max(b, ny);
    }
  return {static_cast<int32_t>(std::floor(l)), static_cast<int32_t>(std::floor(t)), static_cast<int32_t>(std::ceil(rt)),
          static_cast<int32_t>(std::ceil(b))};
}

// Drops the characters whose box lies less than percentage inside the area;
// the last character kept takes over a dropped one's word and line end.
// back: boxes are turned back to the area's page first.
void KeepInside(OcrZoneCharactersRecord& list, const OcrRect& area, int32_t percentage, const PageTurn* back) {
  uint32_t kept = 0;
  bool marked = false;
  for (uint32_t i = 0; i < list.Count; ++i) {
    const OcrCharacterRecord& c = list.Characters[i];
    const OcrRect bounds = back ? TurnRect(c.Bounds, *back) : c.Bounds;
    const int64_t width = std::min(bounds.right, area.right) - std::max(bounds.left, area.left);
    const int64_t height = std::min(bounds.bottom, area.bottom) - std::max(bounds.top, area.top);
    const int64_t box = static_cast<int64_t>(bounds.right - bounds.left) * (bounds.bottom - bounds.top);
    if (width > 0 && height > 0 && width * height * 100 >= box * percentage) {
      list.Characters[kept++] = c;
      marked = false;
      continue;
    }
    if (kept == 0 || marked) continue;
    list.Characters[kept - 1].Positions |= 4;
    if (c.Positions & 1) {
      list.Characters[kept - 1].Positions |= 1;
      marked = true;
    }
  }
  list.Count = kept;
}

// Zones outside the area are typed None for the run, and characters outside
// it are dropped afterwards; the zones get their types back.
int32_t RecognizeInArea(OcrPage* page, const OcrRect& pageArea, OcrProgressCallback callback, void* user) {
  int32_t percentage = page->AreaOptions()->IntersectPercentage;
  if (percentage == 0) percentage = 50;
  if (percentage < 0 || percentage > 100) percentage = 100;
  OcrZoneCollection* zones = page->Zones();
  OcrRect area = pageArea;
  PageTurn back;
  bool turned = false;
  if (zones->Size() == 0) {
    // Zoning may deskew the page: the area follows the turn.
    const BITMAPHANDLE* before = page->Image()->PageBitmap();
    const double oldX = before->Width / 2.0, oldY = before->Height / 2.0;
    const int32_t angle = page->Image()->Preprocess().deskew;
    page->ClearResults();
    Internal::ProgressCallbackHelper progress;
    int32_t status = progress.SetCallback(callback, user, 0, 0);
    if (status == 1) status = OcrPage_FindZones(page, &progress);
    if (status != 1) return status;
    const int32_t delta = page->Image()->Preprocess().deskew - angle;
    if (delta) {
      const BITMAPHANDLE* after = page->Image()->PageBitmap();
      const double radians = delta / 100.0 * 3.14159265358979323846 / 180.0;
      const PageTurn forward = {radians, oldX, oldY, after->Width / 2.0, after->Height / 2.0};
      back = {-radians, forward.toX, forward.toY, oldX, oldY};
      turned = true;
      area = TurnRect(area, forward);
      area = {std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, after->Width),
              std::min(area.bottom, after->Height)};
    }
    if (zones->Size() == 0) return 1;
  }
  std::vector<int32_t> types(zones->Size());
  for (size_t i = 0; i < zones->Size(); ++i) {
    OcrZoneRecord& zone = zones->Entry(static_cast<int32_t>(i))->zone;
    types[i] = zone.ZoneType;
    const OcrRect& b = zone.Bounds;
    if (!(b.left < area.right && area.left < b.right && b.top < area.bottom && area.top < b.bottom))
      zone.ZoneType = OcrZoneType_None;
  }
  int32_t status = RecognizeAll(page, callback, user);
  for (size_t i = 0; i < types.size() && i < zones->Size(); ++i)
    zones->Entry(static_cast<int32_t>(i))->zone.ZoneType = types[i];
  if (status != 1) return status;
  OcrPageCharactersRecord& stored = page->StoredCharacters();
  for (uint32_t z = 0; z < stored.Count; ++z)
    KeepInside(stored.Zones[z], turned ? pageArea : area, percentage, turned ? &back : nullptr);
  return 1;
}

}  // namespace

int32_t OcrPage_Recognize(OcrPage* page, OcrProgressCallback callback, void* user) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  int32_t status = page->CheckEngine();
  if (status != 1) return status;
  if (!page->Engine()->Pipeline()) return VK_ERR_NOT_AVAILABLE;
  OcrRect area;
  if (page->EffectiveArea(&area)) return RecognizeInArea(page, area, callback, user);
  return RecognizeAll(page, callback, user);
}

namespace {

int32_t RecognizeAll(OcrPage* page, OcrProgressCallback callback, void* user) {
  int32_t status = 1;
  OcrEngine* engine = page->Engine();
  RecognitionPipeline* pipeline = engine->Pipeline();
  if (!pipeline) return VK_ERR_NOT_AVAILABLE;
  OcrZoneCollection* zones = page->Zones();
  Internal::ProgressCallbackHelper progress;
  status = progress.SetCallback(callback, user, 0, 0);
  if (status != 1) return status;
  progress.NextStep();
  Internal::FontSetWarmUp fonts(page);
  // A page without zones is zoned first; the new zones stay on the page.
  if (zones->Size() == 0) {
    page->ClearResults();
    status = OcrPage_FindZones(page, &progress);
    if (status != 1) return status;
  }
  const size_t zoneCount = zones->Size();
  if (zoneCount == 0) {
    OcrPageCharactersRecord none = {sizeof(OcrPageCharactersRecord), nullptr, 0};
    page->AdoptCharacters(&none);
    page->RecognizeStatistics() = OcrPage::Statistics();
    return 1;
  }
  // The bitmap the zones are read from (a binarised working copy for the
  // library's own pipeline), freed after the run.
  RecognitionBitmap working;
  status = OcrPage_PrepareRecognitionBitmap(page, pipeline, &working);
  if (status != 1) return status;
  BITMAPHANDLE* bitmap = working.bitmap;

  OcrRect box = zones->Entry(0)->zone.Bounds;
  for (size_t i = 1; i < zoneCount; ++i) box = OcrRect_Union(box, zones->Entry(static_cast<int32_t>(i))->zone.Bounds);
  page->ZonesBoundingBox() = box;
  uint32_t pageColor = 0x00FFFFFF;
  if (Setting(engine->GetSettingManager(), "Recognition.DetectColors", true)) {
    status = OcrPage_DetectPageColors(page, &pageColor);
    if (status != 1) return status;
  }
  page->SetPageColor(pageColor);

  int32_t cores = VKThreadToolsManaged::GetCoreCount();
  if (cores <= 0) cores = 1;
  progress.BeginOperation(4, 0, 100);
  if (progress.Status() != 1) return progress.Status();
  status = progress.SetSlotCount(static_cast<uint32_t>(zoneCount));
  if (status != 1) return status;

  OcrSettingManager* settings = engine->GetSettingManager();
  const int32_t maximumThreads =
      OcrThread_SingleThreaded() ? 1 : Setting(settings, "Recognition.Threading.MaximumThreads", false);
  const int32_t fontAttributes = Setting(settings, "Recognition.Fonts.RecognizeFontAttributes", true);
  const int32_t tradeoff = EnumSetting(settings, "Recognition.RecognitionModuleTradeoff");
  const int32_t capsCaps = Setting(settings, "Recognition.Fonts.EnableCapsCaps", true);

  page->ClearResults();
  OcrPageCharactersRecord results = {sizeof(OcrPageCharactersRecord), nullptr, 0};
  results.Zones = static_cast<OcrZoneCharactersRecord*>(OCR_ALLOC_ZERO(zoneCount, sizeof(OcrZoneCharactersRecord)));
  if (!results.Zones) return VK_ERR_NO_MEMORY;
  results.Count = static_cast<uint32_t>(zoneCount);
  for (size_t i = 0; i < zoneCount; ++i) results.Zones[i].uStructSize = sizeof(OcrZoneCharactersRecord);

  // The page's black-list, in processing coordinates, for this run only: the
  // page keeps its own rectangles unchanged.
  const double scale = working.scale;
  std::vector<OcrRect> blackList;
  blackList.reserve(page->BlackList().size());
  for (const OcrRect& rect : page->BlackList()) blackList.push_back(ScaleRect(rect, scale));

  // Text measuring for the run; without a drawing engine it measures nothing.
  Internal::CharacterCalculator measuring;
  measuring.Init(page);

  const BITMAPHANDLE* pageBitmap = page->Image()->PageBitmap();
  const int32_t cropZoneImage = Setting(settings, "Recognition.Zoning.CropZoneImage", true);
  // Guards the shared working bitmap: copies read it, zone clean-ups write it.
  VKReaderWriterLock bitmapLock;

  // Before any item starts: the other zones' content inside each engine
  // zone, freed after the run. An area record is handed on only where its
  // pixels are the working bitmap's: the same bitmap at the same size, and
  // blocks that the area analysis did not enlarge (small text).
  const double toWorking = working.zoningScale > 0 ? scale / working.zoningScale : 1.0;
  const bool recordsFit = std::fabs(toWorking - 1.0) < 1e-9 && working.zoningHeight == bitmap->Height;
  OcrPage_CollectOverlappingZones(page, working.zoningHeight, working.zoningScale, toWorking);
  struct OverlapLists {
    OcrPage* page;
    ~OverlapLists() { OcrPage_FreeOverlappingZones(page); }
  } overlapLists{page};

  auto shared = std::make_shared<RecognitionRun>();
  RecognitionRun& run = *shared;
  run.pipeline = pipeline;
  run.progress = &progress;
  std::vector<std::unique_ptr<WorkItem>> items(zoneCount);
  for (size_t i = 0; i < zoneCount; ++i) {
    items[i].reset(new WorkItem);
    WorkItem& item = *items[i];
    const OcrZoneRecord& zone = zones->Entry(static_cast<int32_t>(i))->zone;
    item.run = &run;
    item.job.bitmap = bitmap;
    item.job.zone = zone;
    item.job.bounds = ScaleRect(zone.Bounds, scale);
    item.job.zoneIndex = static_cast<int32_t>(i);
    item.job.language = zone.Language ? zone.Language : engine->GetPrimaryLanguage();
    item.job.tradeoff = tradeoff;
    item.job.enableCapsCaps = capsCaps;
    item.job.recognizeFontAttributes = fontAttributes;
    item.job.blackList = blackList.empty() ? nullptr : blackList.data();
    item.job.blackListCount = static_cast<uint32_t>(blackList.size());
    item.job.stop = &run.stop;
    item.job.measuring = &measuring;
    item.job.page = page;
    item.job.entry = zones->Entry(static_cast<int32_t>(i));
    if (recordsFit) {
      LAYOUT_RESULT* record = RecognitionData_ZoneRecord(*item.job.entry);
      if (record && RecognitionData_RecordScale(record) == 1.0) item.job.zoneRecord = record;
    }
    item.job.overlaps = item.job.entry->overlapRects;
    item.job.overlapCount = item.job.entry->overlapCount;
    item.job.scale = scale;
    item.job.pageWidth = pageBitmap->Width;
    item.job.pageHeight = pageBitmap->Height;
    item.job.lastZone = i + 1 == zoneCount ? 1 : 0;
    item.job.multiThreaded = maximumThreads != 1 ? 1 : 0;
    item.job.cropZoneImage = cropZoneImage;
    item.job.bitmapLock = &bitmapLock;
    item.job.progress = &progress;
  }

  // Learning chains (when on): the zones other than ICR ones, dealt by
  // area to chains of about equal area; every run of the page, threaded or
  // not, reads the same chains, each in reading order.
  auto area = [&](size_t i) {
    const OcrRect& b = items[i]->job.zone.Bounds;
    return static_cast<int64_t>(b.right - b.left) * (b.bottom - b.top);
  };
  const size_t chainCount = ZoneLearningChains_Count();
  std::vector<std::vector<WorkItem*>> entries;
  std::vector<WorkItem*> deferred;
  // Outlive the run's items: every job that holds one has ended before they go.
  std::vector<std::unique_ptr<ZoneLearningChain>> chains;
  WorkItem* seed = nullptr;
  if (chainCount > 0) {
    std::vector<size_t> chained;
    std::vector<int64_t> weights;
    for (size_t i = 0; i < zoneCount; ++i) {
      if (items[i]->job.zone.ZoneType == OcrZoneType_Icr) {
        deferred.push_back(items[i].get());
      } else {
        chained.push_back(i);
        weights.push_back(area(i));
      }
    }
    // With several chains every chain starts from what the largest zone
    // learnt: no chain starts from nothing. Their zones take turns from 1
    // (turn 0 is that start), so they are prepared while it is read.
    if (chainCount > 1 && chained.size() > 1) {
      const size_t at = static_cast<size_t>(std::max_element(weights.begin(), weights.end()) - weights.begin());
      seed = items[chained[at]].get();
      chains.emplace_back(new ZoneLearningChain);
      seed->job.learning = chains.back().get();
      seed->job.learningTurn = 0;
      seed->chainEnd = true;
      chained.erase(chained.begin() + static_cast<std::ptrdiff_t>(at));
      weights.erase(weights.begin() + static_cast<std::ptrdiff_t>(at));
    }
    std::vector<int64_t> chainWeights;
    for (const std::vector<size_t>& dealt : ZoneLearningChains_Deal(weights, chainCount)) {
      chains.emplace_back(new ZoneLearningChain);
      entries.emplace_back();
      chainWeights.push_back(0);
      for (size_t position : dealt) {
        WorkItem* item = items[chained[position]].get();
        item->job.learning = chains.back().get();
        item->job.learningTurn = entries.back().size() + (seed ? 1 : 0);
        entries.back().push_back(item);
        chainWeights.back() += weights[position];
      }
      if (!entries.back().empty()) entries.back().back()->chainEnd = true;
    }
    // The heaviest chains start first.
    std::vector<size_t> byWeight(entries.size());
    for (size_t i = 0; i < byWeight.size(); ++i) byWeight[i] = i;
    std::stable_sort(byWeight.begin(), byWeight.end(),
                     [&](size_t a, size_t b) { return chainWeights[a] > chainWeights[b]; });
    std::vector<std::vector<WorkItem*>> sorted;
    // The seed zone before every chain: each waits for it.
    if (seed) {
      sorted.push_back({seed});
      std::vector<ZoneLearningChain*> followers;
      for (size_t c = 1; c < chains.size(); ++c) followers.push_back(chains[c].get());
      chains[0]->HandFirstTurnTo(std::move(followers));
    }
    for (size_t i : byWeight) sorted.push_back(std::move(entries[i]));
    entries.swap(sorted);
  }
  // Without chains: largest zones first, so the longest work starts early.
  std::vector<size_t> order(zoneCount);
  for (size_t i = 0; i < zoneCount; ++i) order[i] = i;
  const bool manyZones = maximumThreads != 1 && zoneCount >= 2;
  if (manyZones && chainCount == 0)
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return area(a) > area(b); });
  const bool threaded = manyZones && !(bitmap->Flags & kSequentialBitmapFlags);
  // A threaded run reads each zone's colours while other zones are still
  // read, where the page's colours are detected afterwards and the zones
  // are read from a copy of their own (no zone writes the pixels read).
  std::vector<ZoneColourReading> earlyColours;
  if (threaded && fontAttributes && working.owned && bitmap != page->Image()->PageBitmap() &&
      bitmap != page->Image()->ProcessingBitmap() && PageImageInStep(page) &&
      Setting(settings, "Recognition.DetectColors", true)) {
    try {
      earlyColours.resize(zoneCount);
      for (size_t i = 0; i < zoneCount; ++i) items[i]->colours = &earlyColours[i];
      run.coloursEarly = true;
      run.mobile = Setting(settings, "Recognition.Preprocess.MobileImagePreprocess", true) != 0;
      run.modify = Setting(settings, "Recognition.ModifyProcessingImage", true) != 0;
    } catch (const std::bad_alloc&) {
      for (size_t i = 0; i < zoneCount; ++i) items[i]->colours = nullptr;
    }
  }
  // Before the items, chains and readings above go, every worker has left
  // its idle work.
  struct IdleWorkEnd {
    RecognitionRun* run;
    ~IdleWorkEnd() {
      if (run->idleWork) FinishIdleWork(run, true);
    }
  } idleEnd{&run};
  RunColourReadings runColours(&run, &earlyColours);
  int32_t parallel = cores;
  if (maximumThreads > 1 && maximumThreads < parallel) parallel = maximumThreads;

  status = 1;
  if (chainCount == 0) {
    for (size_t position = 0; position < zoneCount; ++position) {
      WorkItem* item = items[order[position]].get();
      if (threaded && item->job.zone.ZoneType == OcrZoneType_Icr)
        deferred.push_back(item);
      else
        entries.push_back({item});
    }
  }
  if (threaded) {
    bitmapLock.Create();
    // Zone engines report their slots from the pool's threads.
    status = progress.SetThreaded(1);
    if (status != 1) {
      OcrPage_FreePageCharacters(&results);
      return status;
    }
    run.queue.swap(entries);
    size_t zonesQueued = 0;
    run.ahead = pipeline->PreparesChainZonesAhead();
    // Zones that do not wait for their turn cannot start beside the seed
    // zone: it is read first, alone.
    if (seed && !run.ahead && !run.queue.empty()) {
      RunItem(seed);
      run.queue.erase(run.queue.begin());
    }
    run.idleWork = true;
    run.entries.resize(run.queue.size());
    for (size_t e = 0; e < run.queue.size(); ++e) {
      for (WorkItem* item : run.queue[e]) {
        item->weight = area(static_cast<size_t>(item->job.zoneIndex));
        run.entries[e].untaken += item->weight;
      }
      zonesQueued += run.queue[e].size();
    }
    // The caller is one of the workers; the pool adds at most parallel - 1.
    const size_t work = run.ahead ? zonesQueued : run.queue.size();
    const size_t helpers = std::min(work, static_cast<size_t>(parallel)) - (work == 0 ? 0 : 1);
    for (size_t h = 0; h < helpers; ++h) {
      auto* reference = new (std::nothrow) std::shared_ptr<RecognitionRun>(shared);
      if (!reference) break;
      if (VKThreadPool::QueueUserWorkItem(ThreadEntry, reference, 0) != 1) {
        delete reference;
        break;  // the caller reads what no pool item takes
      }
    }
    if (run.ahead)
      DrainAhead(&run);
    else
      DrainQueue(&run);
    std::unique_lock<std::mutex> hold(run.mutex);
    // Idle work left when the zones ended goes on beside post-processing:
    // colour detection waits for it (RunColourReadings), the run's end too.
    run.finished.wait(hold, [&] { return run.running == 0; });
    // Zones' ends still left are read before the results are taken; after
    // a stop or a failure none starts, and those running are waited for.
    for (;;) {
      if (run.stop || run.status != 1) {
        run.finished.wait(hold, [&] { return run.idleRunning == 0; });
        break;
      }
      if (run.finishesLeft == 0) break;
      if (!DoIdleWork(&run, hold)) run.finished.wait(hold);
    }
    // Pool items that start later find no zone left to take.
    run.next = run.queue.size();
    status = run.status;
  } else {
    for (size_t e = 0; e < entries.size() && status == 1 && !run.stop; ++e) {
      for (size_t z = 0; z < entries[e].size() && status == 1 && !run.stop; ++z) {
        RunItem(entries[e][z]);
        status = entries[e][z]->status;
      }
    }
  }
  // ICR zones of a threaded run follow in the calling thread.
  for (size_t i = 0; status == 1 && !run.stop && i < deferred.size(); ++i) {
    RunItem(deferred[i]);
    status = deferred[i]->status;
  }

  int32_t words = 0, rejected = 0, characters = 0;
  for (size_t i = 0; status == 1 && i < zoneCount; ++i) {
    ZoneRecognitionJob& job = items[i]->job;
    words += job.wordCount;
    rejected += job.rejectedCount;
    if (job.characters.empty()) continue;
    auto* copy = static_cast<OcrCharacterRecord*>(OCR_ALLOC(job.characters.size(), sizeof(OcrCharacterRecord)));
    if (!copy) {
      status = VK_ERR_NO_MEMORY;
      break;
    }
    memcpy(copy, job.characters.data(), job.characters.size() * sizeof(OcrCharacterRecord));
    results.Zones[i].Characters = copy;
    results.Zones[i].Count = static_cast<uint32_t>(job.characters.size());
    characters += static_cast<int32_t>(job.characters.size());
  }
  if (status == 1 && !run.stop) status = OcrPage_RecognizeOmrZones(page, &progress, &results);
  if (status == 1 && !run.stop) {
    struct EarlyColoursHold {
      OcrPage* page;
      ~EarlyColoursHold() { page->SetEarlyColours(nullptr); }
    } earlyHold{page};
    if (run.coloursEarly) page->SetEarlyColours(&runColours);
    status = OcrPage_PostProcessResults(page, &results, &measuring);
  }
  if (status == 1) {
    characters = 0;
    for (uint32_t i = 0; i < results.Count; ++i) characters += static_cast<int32_t>(results.Zones[i].Count);
  }
  progress.Finish();
  if (status == 1 && run.stop) status = progress.Status() != 1 ? progress.Status() : VK_ERR_EXCEPTION;
  if (status != 1) {
    OcrPage_FreePageCharacters(&results);
    page->ClearResults();
    return status;
  }
  page->AdoptCharacters(&results);
  OcrPage::Statistics& statistics = page->RecognizeStatistics();
  statistics.RecognizedCharacters = characters;
  statistics.RecognizedWords = words;
  statistics.RejectedCharacters = rejected;
  return 1;
}

}  // namespace

}  // namespace vkocr
