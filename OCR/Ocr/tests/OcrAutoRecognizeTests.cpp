// Auto-recognize jobs: a drawn multi-page TIFF through preprocessing,
// zoning from a zones file, recognition by the scripted pipeline and saving
// as PDF; page ranges, records and callbacks, aborts, and the error policy.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "OcrScriptedPipeline.h"
#include "OcrTestPage.h"
#include "RecognitionPipeline.h"
#include "vkkrn_threads.h"
#include "vkocr.h"
#include "vkocr_jobs.h"
#include "vkstatus.h"

namespace {

namespace fs = std::filesystem;

// Used both to draw the TIFF and to check the measured angle, so the two cannot drift apart.
constexpr double kSkewDegrees = 2.5;

// The mutex covers lines because trace calls may come from the threads of a run. Has wants the
// exact level and the whole text, not a part of it. Lines add up over a test, so a match may stem
// from an earlier run in the same test.
struct Trace {
  std::mutex mutex;
  std::vector<std::pair<uint32_t, std::string>> lines;
  bool Has(uint32_t level, const std::string& text) {
    std::lock_guard<std::mutex> hold(mutex);
    for (const auto& line : lines)
      if (line.first == level && line.second == text) return true;
    return false;
  }
};

int32_t Tracer(void*, uint32_t level, const char* text, void* user) {
  auto* trace = static_cast<Trace*>(user);
  std::lock_guard<std::mutex> hold(trace->mutex);
  trace->lines.emplace_back(level, text);
  return 1;
}

// The folder and the TIFF are made once for the suite, while engine, pipeline, manager and trace
// are new for each test. Options, settings and callbacks changed in a test therefore end with it,
// but files in the folder stay for later tests, so outputs need names of their own.
class AutoRecognize : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // An array, not a pointer to a literal, because mkdtemp writes the real name over the XXXXXX.
    char pattern[] = "/tmp/ocrjobsXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    tiff_ = folder_ + "/skewed.tif";
    int code = 0;
    // The script gets the output path, the page count 4 and the angle, which to_string writes as
    // 2.500000. A nonzero exit code fails the setup and shows what the script printed.
    std::string out = RunCommand("/usr/bin/python3 " + std::string(VK_OCR_TESTS_DIR) + "/make_skewed_tiff.py " + tiff_ +
                                     " 4 " + std::to_string(kSkewDegrees),
                                 &code);
    ASSERT_EQ(code, 0) << out;
  }
  static void TearDownTestSuite() { fs::remove_all(folder_); }

  void SetUp() override {
    // These words are what the tests look for in the saved files. "Invoice number" appears once on
    // a page, so counting it counts pages.
    pipeline_.script[0] = {L"Invoice", L"number"};
    pipeline_.script[1] = {L"Total", L"due"};
    vkocr::OcrEngine_SetRecognitionPipeline(engine_.engine, &pipeline_);
    ASSERT_EQ(V_OcrEngine_GetAutoRecognizeManager(engine_.engine, &manager_), 1);
    // The current options are read first and only the trace members changed, so that the rest keep
    // their values when the whole record is written back. uStructSize must hold the record's size
    // before the read.
    OcrAutoRecognizeManagerOptions options;
    memset(&options, 0, sizeof(options));
    options.uStructSize = sizeof(options);
    ASSERT_EQ(V_OcrAutoRecognizeManager_GetOptions(manager_, &options), 1);
    options.TraceCallback = Tracer;
    options.TraceUserData = &trace_;
    ASSERT_EQ(V_OcrAutoRecognizeManager_SetOptions(manager_, &options), 1);
  }
  // pipeline_ is declared after engine_ and so is destroyed before it. Taking the pipeline out
  // here keeps the engine from holding a pointer to a dead object during its own destruction.
  void TearDown() override { vkocr::OcrEngine_SetRecognitionPipeline(engine_.engine, nullptr); }

  // Two text zones on each of pages 1 to 4, saved the way applications do.
  std::string ZonesFile() {
    std::string file = folder_ + "/zones.xml";
    // The first test that needs the file writes it and the others reuse it, so no test may change
    // it.
    if (fs::exists(file)) return file;
    BITMAPHANDLE blank = MakeWhiteBitmap(1654, 2339);
    VKOCRPAGE page = nullptr;
    EXPECT_EQ(V_OcrPage_FromBitmap(engine_.engine, &page, &blank, 1, nullptr, nullptr), 1);
    OcrZoneRecord a = MakeZone(140, 280, 1500, 700), b = MakeZone(140, 900, 1500, 1900);
    EXPECT_EQ(V_OcrPage_AddZoneA(page, &a), 1);
    EXPECT_EQ(V_OcrPage_AddZoneA(page, &b), 1);
    // One page is saved under four page numbers. Each save keeps what the file already holds,
    // which gives 4 times 2, or 8 zones, the count the first test checks.
    for (uint32_t n = 1; n <= 4; ++n) EXPECT_EQ(V_OcrPage_SaveZonesFileA(page, file.c_str(), n, nullptr), 1);
    V_OcrPage_Destroy(page);
    return file;
  }
  // The default range runs from page 1 to the end, as a last page of -1 is replaced by the page
  // count during the run. Zeroing the record leaves JobName empty, which reads back as
  // "[Untitled]". The strcpy calls check no length, so paths must fit the record's arrays. Format
  // is 1 unless the caller sets another afterwards.
  OcrAutoRecognizeJobData Data(const std::string& output, int32_t first = 1, int32_t last = -1,
                               const std::string& zones = "") {
    OcrAutoRecognizeJobData data;
    memset(&data, 0, sizeof(data));
    data.uStructSize = sizeof(data);
    strcpy(data.ImageFileName, tiff_.c_str());
    strcpy(data.DocumentFileName, output.c_str());
    strcpy(data.ZonesFileName, zones.c_str());
    data.FirstPageNumber = first;
    data.LastPageNumber = last;
    data.Format = 1;
    return data;
  }
  std::vector<OcrAutoRecognizeManagerJobError> Errors(VKOCRAUTORECOGNIZEJOB job) {
    // Starts null because GetErrors leaves the pointer alone when there are no errors. Otherwise
    // the array is the caller's to free, so it is copied before V_OcrMemory_Free. The max keeps a
    // count left at -1 from making a backwards range.
    OcrAutoRecognizeManagerJobError* errors = nullptr;
    int32_t count = -1;
    EXPECT_EQ(V_OcrAutoRecognizeJob_GetErrors(job, &errors, &count), 1);
    std::vector<OcrAutoRecognizeManagerJobError> out(errors, errors + std::max(count, 0));
    V_OcrMemory_Free(errors);
    return out;
  }

  static std::string folder_, tiff_;
  OcrTestEngine engine_;
  ScriptedPipeline pipeline_;
  VKOCRAUTORECOGNIZEMANAGER manager_ = nullptr;
  Trace trace_;
};

std::string AutoRecognize::folder_, AutoRecognize::tiff_;

struct SkewSeen {
  std::mutex mutex;
  std::vector<int32_t> deskew;  // hundredths of a degree, one per page
};

// The angle is read on the call that follows operation 3, when the page has its values. StructSize
// must be set before the read, and a failed read adds nothing, so four entries mean that four
// pages answered.
int32_t RecordDeskew(OcrAutoRecognizeJobOperationCallbackData* data, void* user) {
  if (data->Operation == 3 && data->IsPostOperation && data->Page) {
    OcrAutoPreprocessValuesRecord values;
    memset(&values, 0, sizeof(values));
    values.StructSize = sizeof(values);
    if (V_OcrPage_GetAutoPreprocessValues(data->Page, &values) == 1) {
      auto* seen = static_cast<SkewSeen*>(user);
      std::lock_guard<std::mutex> hold(seen->mutex);
      seen->deskew.push_back(values.DeskewAngle);
    }
  }
  return 1;
}

TEST_F(AutoRecognize, SkewedTiffToPdfThroughTheZonesFile) {
  const std::string zones = ZonesFile();
  int code = 0;
  // Counting with xmllint checks the file without the engine's own reader: 8 zones in all, 2 of
  // them under page 3.
  EXPECT_EQ(RunCommand("xmllint --xpath 'count(//zones/zone)' " + zones, &code), "8\n");
  EXPECT_EQ(RunCommand("xmllint --xpath 'count(//zones[@PageNumber=\"3\"]/zone)' " + zones, &code), "2\n");
  SkewSeen seen;
  ASSERT_EQ(V_OcrAutoRecognizeManager_SetJobOperationCallback(manager_, RecordDeskew, &seen), 1);
  const std::string pdf = folder_ + "/out.pdf";
  ASSERT_EQ(V_OcrAutoRecognizeManager_RunA(manager_, tiff_.c_str(), pdf.c_str(), 1, zones.c_str()), 1);
  // Every page deskewed by the angle it was drawn with.
  ASSERT_EQ(seen.deskew.size(), 4u);
  // An angle of 250 is 2.5 degrees, and anything from 2.4 to 2.6 passes. The fabs accepts either
  // sign, so the test does not fix the direction of the correction.
  for (int32_t angle : seen.deskew) EXPECT_NEAR(std::fabs(angle / 100.0), kSkewDegrees, 0.1) << angle;
  std::string text = RunCommand("pdftotext -layout " + pdf + " -", &code);
  ASSERT_EQ(code, 0) << text;
  size_t at = 0, pages = 0;
  // The search moves on by 14, the length of "Invoice number", so each hit is counted once.
  // Looking for "Total due" from the hit onwards asks for the second zone's words after the
  // first's.
  while ((at = text.find("Invoice number", at)) != std::string::npos) {
    ++pages;
    EXPECT_NE(text.find("Total due", at), std::string::npos);
    at += 14;
  }
  EXPECT_EQ(pages, 4u) << text;
  // One call for each zone: 4 pages with 2 zones each.
  EXPECT_EQ(pipeline_.calls.load(), 8);
  // The trace depends on the machine, so the expected text follows the core count: threads are
  // used from two cores up.
  const bool threads = VKThreadToolsManaged::GetCoreCount() >= 2;
  EXPECT_TRUE(trace_.Has(0, threads ? "Using threads" : "Not using threads"));
  EXPECT_TRUE(trace_.Has(0, "Loading page 4 zones from " + zones));
  EXPECT_TRUE(trace_.Has(0, "Updating parameter lastPageNumber to 4"));
  EXPECT_FALSE(trace_.Has(2, "Error -1"));
}

struct CallbackLog {
  int runJob = 0, operations = 0;
  std::vector<int32_t> runStatus;
};

int32_t CountRunJob(OcrAutoRecognizeRunJobCallbackData* data, void* user) {
  auto* log = static_cast<CallbackLog*>(user);
  ++log->runJob;
  log->runStatus.push_back(data->Status);
  return 1;
}

int32_t CountOperations(OcrAutoRecognizeJobOperationCallbackData*, void* user) {
  ++static_cast<CallbackLog*>(user)->operations;
  return 1;
}

TEST_F(AutoRecognize, PageRangesFormatsAndRecords) {
  CallbackLog log;
  V_OcrAutoRecognizeManager_SetRunJobCallback(manager_, CountRunJob, &log);
  V_OcrAutoRecognizeManager_SetJobOperationCallback(manager_, CountOperations, &log);
  struct Case {
    const char* label;
    int32_t first, last, format;
    int32_t status;
    bool callbacks;            // the run-job callback is reached
    int32_t firstAfter, lastAfter;
    std::vector<int32_t> error;  // page, operation, status of the only error
  };
  // Ranges are checked in two stages. 0 to 5, 3 to 2 and format -1 fail before a callback is made
  // and leave the job's numbers as given. First page 7 can be judged only against the file: the
  // last page becomes 4, 7 lies beyond it, and one error is recorded with page 1 and operation 0.
  // In the good cases 0 to 0 becomes 1 to 4, and 2 to 99 becomes 2 to 4.
  const Case cases[] = {
      {"first 0 needs last 0", 0, 5, 1, VK_ERR_PAGE_RANGE, false, 0, 5, {}},
      {"last before first", 3, 2, 1, VK_ERR_PAGE_RANGE, false, 3, 2, {}},
      {"format -1", 1, 1, -1, VK_ERR_FORMAT, false, 1, 1, {}},
      {"first beyond the file", 7, -1, 1, VK_ERR_PAGE_RANGE, true, 7, 4, {1, 0, VK_ERR_PAGE_RANGE}},
      {"whole file", 0, 0, 5, 1, true, 1, 4, {}},
      {"last beyond the file", 2, 99, 5, 1, true, 2, 4, {}},
  };
  const std::string output = folder_ + "/range.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Assigned in place, as the manager holds the address of log and that must stay the same
    // through the loop.
    log = CallbackLog();
    OcrAutoRecognizeJobData data = Data(output, c.first, c.last);
    data.Format = c.format;
    VKOCRAUTORECOGNIZEJOB job = nullptr;
    ASSERT_EQ(V_OcrAutoRecognizeManager_CreateJobA(manager_, &job, &data), 1);
    EXPECT_EQ(V_OcrAutoRecognizeManager_RunJob(manager_, job), c.status);
    // A run that passes the first checks calls back at its start and at its end, even when it
    // fails in between; a run refused earlier makes no call.
    EXPECT_EQ(log.runJob, c.callbacks ? 2 : 0);
    if (!c.callbacks) {
      EXPECT_EQ(log.operations, 0);
    }
    OcrAutoRecognizeJobData after;
    after.uStructSize = sizeof(after);
    ASSERT_EQ(V_OcrAutoRecognizeJob_GetJobDataA(job, &after), 1);
    EXPECT_EQ(after.FirstPageNumber, c.firstAfter);
    EXPECT_EQ(after.LastPageNumber, c.lastAfter);
    EXPECT_STREQ(after.JobName, "[Untitled]");
    std::vector<OcrAutoRecognizeManagerJobError> errors = Errors(job);
    if (c.error.empty()) {
      EXPECT_TRUE(errors.empty());
    } else {
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0].uStructSize, 16u);
      EXPECT_EQ(errors[0].ImagePageNumber, c.error[0]);
      EXPECT_EQ(errors[0].Operation, c.error[1]);
      EXPECT_EQ(errors[0].Status, c.error[2]);
    }
    EXPECT_EQ(V_OcrAutoRecognizeJob_Destroy(job), 1);
  }
  // Pages 2 to 4 as text: three pages of the scripted words.
  std::string text = ReadWhole(output);
  // The cases share one output file, so it holds the pages of the last one. The count of 3 also
  // shows that saving replaces the file: added to the four pages of the whole-file case it would
  // be 7.
  size_t count = 0;
  for (size_t at = 0; (at = text.find("Invoice number", at)) != std::string::npos; at += 14) ++count;
  EXPECT_EQ(count, 3u) << text;
  EXPECT_TRUE(trace_.Has(0, "Updating parameter lastPageNumber to 4"));

  // Records: sizes, null data, names.
  OcrAutoRecognizeJobData data = Data(output);
  // The address 8 marks an output that has not been written. Null data returns without touching
  // it, while a wrong record size sets it to null, so a caller cannot expect the same output from
  // both failures.
  VKOCRAUTORECOGNIZEJOB job = reinterpret_cast<VKOCRAUTORECOGNIZEJOB>(8);
  EXPECT_EQ(V_OcrAutoRecognizeManager_CreateJobA(manager_, &job, nullptr), VK_ERR_NULL_POINTER);
  EXPECT_EQ(job, reinterpret_cast<VKOCRAUTORECOGNIZEJOB>(8));
  data.uStructSize = 880;
  EXPECT_EQ(V_OcrAutoRecognizeManager_CreateJobA(manager_, &job, &data), VK_ERR_RECORD_SIZE);
  EXPECT_EQ(job, nullptr);
  EXPECT_EQ(V_OcrAutoRecognizeManager_CreateJobA(nullptr, &job, &data), VK_ERR_INVALID_PARAMETER);
  data.uStructSize = sizeof(data);
  strcpy(data.JobName, "Monthly invoices");
  ASSERT_EQ(V_OcrAutoRecognizeManager_CreateJobA(manager_, &job, &data), 1);
  OcrAutoRecognizeJobData after;
  // The caller states its record size when reading too: 884 passes, and 32 is refused with the
  // same status as the 880 given on creation.
  after.uStructSize = 884;
  ASSERT_EQ(V_OcrAutoRecognizeJob_GetJobDataA(job, &after), 1);
  EXPECT_STREQ(after.JobName, "Monthly invoices");
  after.uStructSize = 32;
  EXPECT_EQ(V_OcrAutoRecognizeJob_GetJobDataA(job, &after), VK_ERR_RECORD_SIZE);
  OcrAutoRecognizeManagerJobError* errors = reinterpret_cast<OcrAutoRecognizeManagerJobError*>(8);
  int32_t count32 = -1;
  EXPECT_EQ(V_OcrAutoRecognizeJob_GetErrors(job, &errors, &count32), 1);
  EXPECT_EQ(count32, 0);
  // Without errors the count is 0 and the pointer stays as it was. A caller that frees it must
  // have set it to null first, as Errors does.
  EXPECT_EQ(errors, reinterpret_cast<OcrAutoRecognizeManagerJobError*>(8));
  EXPECT_EQ(V_OcrAutoRecognizeJob_Destroy(job), 1);
  EXPECT_EQ(V_OcrAutoRecognizeJob_Destroy(nullptr), 1);
  OcrAutoRecognizeManagerOptions options;
  options.uStructSize = 28;
  EXPECT_EQ(V_OcrAutoRecognizeManager_GetOptions(manager_, &options), VK_ERR_RECORD_SIZE);
  EXPECT_EQ(V_OcrAutoRecognizeManager_SetOptions(manager_, nullptr), VK_ERR_INVALID_PARAMETER);
}

// A result of 0 doubles as the mark of a run that has not ended. This works because a finished run
// reports another value, such as 1 for success.
struct Completion {
  std::mutex mutex;
  std::condition_variable changed;
  int32_t result = 0;
};

int32_t Completed(OcrAutoRecognizeRunJobCallbackData* data, void* user) {
  auto* done = static_cast<Completion*>(user);
  // Only the call at the end counts. The result is set under the mutex before the notice goes out,
  // so a waiter either finds it in its first check or is woken after it.
  if (data->IsCompleted) {
    std::lock_guard<std::mutex> hold(done->mutex);
    done->result = data->Status;
    done->changed.notify_all();
  }
  return 1;
}

TEST_F(AutoRecognize, AnAbortEndsTheRunsOfItsTimeOnly) {
  const std::string output = folder_ + "/abort.txt";
  // Raised while nothing runs, the abort still stops the next synchronous run, which leaves no
  // output file. That run uses the abort up, so the same call right after it succeeds.
  ASSERT_EQ(V_OcrAutoRecognizeManager_AbortAllJobs(manager_), 1);
  EXPECT_EQ(V_OcrAutoRecognizeManager_RunA(manager_, tiff_.c_str(), output.c_str(), 5, nullptr), VK_ERR_USER_ABORT);
  EXPECT_TRUE(trace_.Has(1, "Aborting"));
  EXPECT_FALSE(fs::exists(output));
  // The next synchronous run is not stopped by the old abort.
  EXPECT_EQ(V_OcrAutoRecognizeManager_RunA(manager_, tiff_.c_str(), output.c_str(), 5, nullptr), 1);
  EXPECT_TRUE(fs::exists(output));
  EXPECT_EQ(V_OcrAutoRecognizeManager_AbortAllJobs(nullptr), VK_ERR_INVALID_PARAMETER);

  // An asynchronous run clears an abort and reports through the run-job callback.
  ASSERT_EQ(V_OcrAutoRecognizeManager_AbortAllJobs(manager_), 1);
  Completion done;
  V_OcrAutoRecognizeManager_SetRunJobCallback(manager_, Completed, &done);
  const std::string async = folder_ + "/async.txt";
  OcrAutoRecognizeJobData data = Data(async, 1, 2);
  data.Format = 5;
  VKOCRAUTORECOGNIZEJOB job = nullptr;
  ASSERT_EQ(V_OcrAutoRecognizeManager_CreateJobA(manager_, &job, &data), 1);
  ASSERT_EQ(V_OcrAutoRecognizeManager_RunJobAsync(manager_, job), 1);
  {
    std::unique_lock<std::mutex> hold(done.mutex);
    // The predicate covers a run that ends before the wait starts, as well as wake-ups without
    // cause. The limit of 120 seconds turns a hung run into a failed test.
    ASSERT_TRUE(done.changed.wait_for(hold, std::chrono::seconds(120), [&] { return done.result != 0; }));
  }
  EXPECT_EQ(done.result, 1);
  EXPECT_TRUE(fs::exists(async));
  // done lives in this test's stack frame, so the callback that points at it is taken out before
  // the test returns.
  V_OcrAutoRecognizeManager_SetRunJobCallback(manager_, nullptr, nullptr);
  V_OcrAutoRecognizeJob_Destroy(job);
}

// Signals the end of a run, then lingers in the callback, so the run's
// thread is still inside the manager when the caller goes on.
int32_t CompletedThenLinger(OcrAutoRecognizeRunJobCallbackData* data, void* user) {
  // The signal has to come first: the test goes on to the shutdown during the 100 ms in which this
  // thread has not yet returned to the manager.
  Completed(data, user);
  if (data->IsCompleted) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return 1;
}

TEST_F(AutoRecognize, ShuttingDownWaitsForARunStillLeavingItsCallback) {
  // The test shuts its engine down, so it uses one of its own and leaves the fixture's running.
  // The pipeline is declared after the engine and dies before it, which is why it is taken out
  // again at the end.
  OcrTestEngine engine;
  ScriptedPipeline pipeline;
  pipeline.script[0] = {L"Invoice", L"number"};
  vkocr::OcrEngine_SetRecognitionPipeline(engine.engine, &pipeline);
  VKOCRAUTORECOGNIZEMANAGER manager = nullptr;
  ASSERT_EQ(V_OcrEngine_GetAutoRecognizeManager(engine.engine, &manager), 1);
  Completion done;
  V_OcrAutoRecognizeManager_SetRunJobCallback(manager, CompletedThenLinger, &done);
  OcrAutoRecognizeJobData data = Data(folder_ + "/linger.txt", 1, 1);
  data.Format = 5;
  VKOCRAUTORECOGNIZEJOB job = nullptr;
  ASSERT_EQ(V_OcrAutoRecognizeManager_CreateJobA(manager, &job, &data), 1);
  ASSERT_EQ(V_OcrAutoRecognizeManager_RunJobAsync(manager, job), 1);
  {
    std::unique_lock<std::mutex> hold(done.mutex);
    ASSERT_TRUE(done.changed.wait_for(hold, std::chrono::seconds(120), [&] { return done.result != 0; }));
  }
  // The run is still in its callback: shutting the engine down must wait.
  while (V_OcrEngine_IsStarted(engine.engine)) V_OcrEngine_Shutdown(engine.engine);
  vkocr::OcrEngine_SetRecognitionPipeline(engine.engine, nullptr);
  // The job is destroyed only after the shutdown, when no run can still be using it.
  V_OcrAutoRecognizeJob_Destroy(job);
  EXPECT_EQ(done.result, 1);
}

// settings must be filled in before the callback is installed, as WatchRecognition reads through
// it. The mutex guards the vector against calls from several threads.
struct Quarantine {
  std::mutex mutex;
  std::vector<int32_t> maximumThreadsSeen;  // the engine's setting while pages recognise
  VKOCRSETTINGMANAGER settings = nullptr;
};

int32_t WatchRecognition(OcrAutoRecognizeJobOperationCallbackData* data, void* user) {
  // Taken on the call before operation 5, so the vector gets one entry for each page that reaches
  // recognition: 2 in the case that saves its output, 0 in the others.
  if (data->Operation == 5 && !data->IsPostOperation) {
    auto* q = static_cast<Quarantine*>(user);
    int32_t value = -1;
    V_OcrSettingManager_GetIntegerValueA(q->settings, "Recognition.Threading.MaximumThreads", &value);
    std::lock_guard<std::mutex> hold(q->mutex);
    q->maximumThreadsSeen.push_back(value);
  }
  return 1;
}

TEST_F(AutoRecognize, ZonesFileFailuresByErrorMode) {
  const std::string missing = folder_ + "/no-such-zones.xml";
  struct Case {
    const char* label;
    int32_t errorMode;
    int32_t maximumThreads;  // 1 with zoning single-threaded: no quarantine
    int32_t status;
    std::vector<int32_t> operations;  // errors recorded for each page
    bool saved;
  };
  const Case cases[] = {
      // Error mode 0: the zone step fails once per page, nothing is added.
      {"abort mode", 0, 0, VK_ERR_FILE_READ, {4}, false},
      // Error mode 1 without quarantine: the failure is recorded once (not twice).
      {"continue, single-threaded engine", 1, 1, 1, {4}, false},
      // Error mode 1 with quarantine: the re-run counts the page as zoned (without
      // zones) and goes on; recognition zones the page itself and the page is added.
      {"continue with quarantine", 1, 0, 1, {4}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The name carries mode and thread count, such as mode1-0.txt, so a file left by another case
    // cannot satisfy the existence check.
    const std::string output = folder_ + "/mode" + std::to_string(c.errorMode) + "-" + std::to_string(c.maximumThreads) + ".txt";
    OcrAutoRecognizeManagerOptions options;
    options.uStructSize = sizeof(options);
    ASSERT_EQ(V_OcrAutoRecognizeManager_GetOptions(manager_, &options), 1);
    options.JobErrorMode = c.errorMode;
    ASSERT_EQ(V_OcrAutoRecognizeManager_SetOptions(manager_, &options), 1);
    // Settings outlast a case in the same engine, so both are written each time. Only the middle
    // case gives 1 and true; the others give 0 and false.
    ASSERT_EQ(V_OcrSettingManager_SetIntegerValueA(engine_.settings, "Recognition.Threading.MaximumThreads",
                                                   c.maximumThreads),
              1);
    ASSERT_EQ(V_OcrSettingManager_SetBooleanValueA(engine_.settings, "Recognition.Zoning.DisableMultiThreading",
                                                   c.maximumThreads == 1),
              1);
    Quarantine q;
    q.settings = engine_.settings;
    V_OcrAutoRecognizeManager_SetJobOperationCallback(manager_, WatchRecognition, &q);
    OcrAutoRecognizeJobData data = Data(output, 1, 2, missing);
    data.Format = 5;
    VKOCRAUTORECOGNIZEJOB job = nullptr;
    ASSERT_EQ(V_OcrAutoRecognizeManager_CreateJobA(manager_, &job, &data), 1);
    EXPECT_EQ(V_OcrAutoRecognizeManager_RunJob(manager_, job), c.status);
    std::vector<OcrAutoRecognizeManagerJobError> errors = Errors(job);
    // Shown when a check fails: each error as page/operation/status, so that one on page 2 in the
    // zone step starts with 2/4/.
    std::string listed;
    for (const auto& e : errors)
      listed += std::to_string(e.ImagePageNumber) + "/" + std::to_string(e.Operation) + "/" + std::to_string(e.Status) + " ";
    // With one expected error per page, i / perPage gives 0 and 1, hence pages 1 and 2, so the
    // errors must come in page order. The total of 2 rules out a second record of the same failure
    // when a page is run again.
    const size_t perPage = c.operations.size();
    ASSERT_EQ(errors.size(), 2 * perPage) << listed;
    for (size_t i = 0; i < errors.size(); ++i) {
      EXPECT_EQ(errors[i].ImagePageNumber, static_cast<int32_t>(1 + i / perPage)) << listed;
      EXPECT_EQ(errors[i].Operation, c.operations[i % perPage]) << listed;
      EXPECT_EQ(errors[i].Status, c.operations[i % perPage] == 4 ? VK_ERR_FILE_READ : VK_ERR_NOT_AVAILABLE) << listed;
    }
    EXPECT_EQ(fs::exists(output), c.saved);
    // A quarantined page runs without threads, but the engine's setting stays.
    for (int32_t seen : q.maximumThreadsSeen) EXPECT_EQ(seen, c.maximumThreads);
    EXPECT_EQ(q.maximumThreadsSeen.size(), c.saved ? 2u : 0u);
    if (c.saved) {
      EXPECT_TRUE(trace_.Has(0, "Quarantined: Re-queuing page 2"));
    }
    V_OcrAutoRecognizeJob_Destroy(job);
  }
}

struct Supplied {
  int32_t width = 0;  // of the bitmap the add-page step saw
};

// Filling PageBitmap on the call before operation 2 makes the run use that bitmap for the page.
// The width read before operation 6 shows that it came through the steps between at its 800
// pixels.
int32_t SupplyBitmap(OcrAutoRecognizeJobOperationCallbackData* data, void* user) {
  if (data->Operation == 2 && !data->IsPostOperation) {
    BITMAPHANDLE bitmap = MakeWhiteBitmap(800, 600);
    *data->PageBitmap = bitmap;
  }
  if (data->Operation == 6 && !data->IsPostOperation) static_cast<Supplied*>(user)->width = data->PageBitmap->Width;
  return 1;
}

// A status other than 1, returned on the call before operation 1, ends the run, and the run hands
// that same status to its caller.
int32_t RefuseDocument(OcrAutoRecognizeJobOperationCallbackData* data, void*) {
  return data->Operation == 1 && !data->IsPostOperation ? VK_ERR_USER_ABORT : 1;
}

TEST_F(AutoRecognize, OperationCallbacksSupplyAndVeto) {
  const std::string zones = ZonesFile();
  Supplied supplied;
  V_OcrAutoRecognizeManager_SetJobOperationCallback(manager_, SupplyBitmap, &supplied);
  OcrAutoRecognizeJobData data = Data(folder_ + "/supplied.txt", 1, 1, zones);
  data.Format = 5;
  VKOCRAUTORECOGNIZEJOB job = nullptr;
  ASSERT_EQ(V_OcrAutoRecognizeManager_CreateJobA(manager_, &job, &data), 1);
  EXPECT_EQ(V_OcrAutoRecognizeManager_RunJob(manager_, job), 1);
  EXPECT_EQ(supplied.width, 800);  // the file's page was never loaded
  V_OcrAutoRecognizeJob_Destroy(job);

  V_OcrAutoRecognizeManager_SetJobOperationCallback(manager_, RefuseDocument, nullptr);
  // Set back to 0 because the run above used the pipeline too. The 0 found afterwards then shows
  // that the refused run did not get as far as recognition.
  pipeline_.calls = 0;
  const std::string refused = folder_ + "/refused.txt";
  EXPECT_EQ(V_OcrAutoRecognizeManager_RunA(manager_, tiff_.c_str(), refused.c_str(), 5, zones.c_str()),
            VK_ERR_USER_ABORT);
  EXPECT_EQ(pipeline_.calls.load(), 0);
  EXPECT_FALSE(fs::exists(refused));
}

}  // namespace

namespace {

// A managed binding that logs each slot the job calls and does the work
// with the C API itself; its pages come from its own bitmaps.
struct Binding {
  std::mutex mutex;
  std::vector<int> slots;
  // Must be set before a run, since the record's functions create documents and pages with it.
  // They are lambdas without captures, turned into plain function pointers, so they reach it
  // through the global.
  VKOCRENGINE engine = nullptr;
  void Log(int slot) {
    std::lock_guard<std::mutex> hold(mutex);
    slots.push_back(slot);
  }
} binding;

OcrManagedCallbacksRecord BindingRecord() {
  OcrManagedCallbacksRecord r;
  memset(&r, 0, sizeof(r));
  r.CreateJobDocument = [](void*, VKOCRDOCUMENT* document, int32_t flags, const char* name) -> int32_t {
    binding.Log(2);
    VKOCRDOCUMENTMANAGER manager = nullptr;
    V_OcrEngine_GetDocumentManager(binding.engine, &manager);
    return V_OcrDocumentManager_CreateDocumentA(manager, document, flags, name);
  };
  r.DestroyJobDocument = [](void*, VKOCRDOCUMENT document) {
    binding.Log(3);
    V_OcrDocument_Destroy(document);
  };
  r.CreateJobPage = [](void*, VKOCRPAGE* page, BITMAPHANDLE* bitmap) -> int32_t {
    binding.Log(4);
    return V_OcrPage_FromBitmap(binding.engine, page, bitmap, 1, nullptr, nullptr);
  };
  r.AddJobPage = [](void*, VKOCRDOCUMENT document, VKOCRPAGE page, int32_t position) -> int32_t {
    binding.Log(5);
    // The position is one higher than the index handed to InsertPage: position 1 goes in at 0.
    return V_OcrDocument_InsertPage(document, position - 1, page);
  };
  // Comes after AddJobPage for the same page, as the expected order 5, 6 shows, and the document
  // must still have the page's text when it is saved.
  r.DestroyJobPage = [](void*, VKOCRPAGE page) {
    binding.Log(6);
    V_OcrPage_Destroy(page);
  };
  r.PushJobPageBitmapChanged = [](void*, VKOCRPAGE) -> int32_t {
    binding.Log(7);
    return 1;
  };
  r.PopJobPageBitmapChanged = [](void*, VKOCRPAGE) { binding.Log(8); };
  r.JobCreated = [](void*) { binding.Log(9); };
  r.JobDestroyed = [](void*) { binding.Log(10); };
  r.JobStarted = [](void*) { binding.Log(20); };
  r.JobCompleted = [](void*) { binding.Log(21); };
  r.JobLastPageChanged = [](void*, int32_t) { binding.Log(22); };
  r.SaveJobDocument = [](void*, VKOCRDOCUMENT document, const char* name, int32_t format) -> int32_t {
    binding.Log(23);
    return V_OcrDocument_SaveA(document, name, format, nullptr, nullptr);
  };
  // The two pages reported here set the length of the run, which is why the expected slots hold
  // the page steps twice.
  r.GetJobFileInfo = [](void*, const char*, int32_t* format, int32_t* pages) -> int32_t {
    binding.Log(24);
    *format = 0;
    *pages = 2;
    return 1;
  };
  // The bitmap has the size of the blank page the zones were saved from, so both zones fall inside
  // it.
  r.LoadJobPage = [](void*, BITMAPHANDLE* bitmap, const char*, int32_t) -> int32_t {
    binding.Log(25);
    *bitmap = MakeWhiteBitmap(1654, 2339);
    return 1;
  };
  return r;
}

TEST_F(AutoRecognize, AManagedBindingTakesOverDocumentsAndPages) {
  // The binding is global and keeps its log, so the log is emptied first. The engine is set before
  // the record is installed and its functions can be called.
  binding.slots.clear();
  binding.engine = engine_.engine;
  const std::string zones = ZonesFile();
  OcrManagedCallbacksRecord record = BindingRecord();
  ASSERT_EQ(V_OcrEngine_SetManagedCallbacksStruct(engine_.engine, &record), 1);
  OcrAutoRecognizeManagerOptions options;
  options.uStructSize = sizeof(options);
  ASSERT_EQ(V_OcrAutoRecognizeManager_GetOptions(manager_, &options), 1);
  // Without threads the slots come in one fixed order, which the exact comparison below needs;
  // with threads the calls of the two pages could mix.
  options.UseThreads = 0;
  options.PreprocessPageCommands = 0;
  ASSERT_EQ(V_OcrAutoRecognizeManager_SetOptions(manager_, &options), 1);
  const std::string output = folder_ + "/managed.txt";
  // The input name is not a real file. With the binding installed, the page count comes from slot
  // 24 and the bitmaps from slot 25, so the run succeeds without one.
  ASSERT_EQ(V_OcrAutoRecognizeManager_RunA(manager_, "binding's own input", output.c_str(), 5, zones.c_str()), 1);
  // One page in slots: load 25, create 4, two pairs of push 7 and pop 8, add 5, destroy 6. Each
  // push is closed by its pop before the next one starts.
  const std::vector<int> page = {25, 4, 7, 8, 7, 8, 5, 6};
  // Before the pages come created 9, started 20, file info 24, last page 22 and document 2. After
  // them come save 23, document destroyed 3, completed 21 and job destroyed 10, twice. That makes
  // 5 + 8 + 8 + 5 = 26 entries, with the save ahead of the document's end.
  std::vector<int> expected = {9, 20, 24, 22, 2};
  expected.insert(expected.end(), page.begin(), page.end());
  expected.insert(expected.end(), page.begin(), page.end());
  expected.insert(expected.end(), {23, 3, 21, 10, 10});
  EXPECT_EQ(binding.slots, expected);
  std::string text = ReadWhole(output);
  EXPECT_NE(text.find("Invoice number"), std::string::npos) << text;
  ASSERT_EQ(V_OcrEngine_SetManagedCallbacksStruct(engine_.engine, nullptr), 1);
}

}  // namespace

namespace {

// What the page steps show the callback: the page's bitmap-changed flags and
// the bitmap of the add-page step.
struct PageSeen {
  int32_t width = 0, height = 0, xResolution = 0, yResolution = 0;
  std::vector<int32_t> changes;
  // These three go in: the test sets them before the run and WatchPage draws the bitmap from them.
  // The members above come out, filled by WatchPage and BitmapChanged.
  int32_t suppliedWidth = 0, suppliedHeight = 0, suppliedResolution = 0;
};

void BitmapChanged(VKOCRPAGE, int32_t flags, void* user) { static_cast<PageSeen*>(user)->changes.push_back(flags); }

int32_t WatchPage(OcrAutoRecognizeJobOperationCallbackData* data, void* user) {
  auto* seen = static_cast<PageSeen*>(user);
  if (data->Operation == 2 && !data->IsPostOperation) {
    BITMAPHANDLE bitmap = MakeWhiteBitmap(seen->suppliedWidth, seen->suppliedHeight);
    bitmap.XResolution = bitmap.YResolution = seen->suppliedResolution;
    *data->PageBitmap = bitmap;
  }
  // The page is there only after operation 2, so its callback is installed on the second call.
  // Bitmap changes made before that moment are not in the list; later ones, such as a turn, are.
  if (data->Operation == 2 && data->IsPostOperation && data->Page)
    V_OcrPage_SetBitmapChangedCallback(data->Page, BitmapChanged, seen);
  // Read on the call before operation 6, when preprocessing is over, so size and resolution show
  // its result.
  if (data->Operation == 6 && !data->IsPostOperation) {
    seen->width = data->PageBitmap->Width;
    seen->height = data->PageBitmap->Height;
    seen->xResolution = data->PageBitmap->XResolution;
    seen->yResolution = data->PageBitmap->YResolution;
  }
  return 1;
}

TEST_F(AutoRecognize, DefaultOrientationAndPhonePageResolution) {
  const std::string zones = ZonesFile();
  struct Case {
    const char* label;
    int32_t width, height, resolution;
    int32_t commands;     // preprocessing commands of the run
    int32_t orientation;  // "Recognition.AutoRecognizeManager.DefaultDocumentOrientation"
    int32_t mobile;       // "Recognition.Preprocess.MobileImagePreprocess"
    int32_t seenWidth, seenHeight, seenResolution;
    std::vector<int32_t> changes;
  };
  // 3000 by 2000 with default 1 comes out as 2000 by 3000, and the turn shows up as one change
  // with flags 2. The same size with default 0 stays as it is, and so does 2000 by 3000 with
  // default 1, both without a change. The phone page goes from 200 to 300 but keeps its 1654 by
  // 2339 pixels: only the stated resolution differs, and the list stays empty.
  const Case cases[] = {
      // A blank page gives orientation no confidence: the default decides.
      {"landscape turned to portrait", 3000, 2000, 300, 2, 1, 0, 2000, 3000, 300, {2}},
      {"portrait stays portrait", 2000, 3000, 300, 2, 1, 0, 2000, 3000, 300, {}},
      {"no default orientation", 3000, 2000, 300, 2, 0, 0, 3000, 2000, 300, {}},
      // A phone page below 300 dpi is reported at 300 to the add-page step.
      {"phone page", 1654, 2339, 200, 0, 0, 1, 1654, 2339, 300, {}},
      {"ordinary page at 200 dpi", 1654, 2339, 200, 0, 0, 0, 1654, 2339, 200, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    PageSeen seen;
    seen.suppliedWidth = c.width;
    seen.suppliedHeight = c.height;
    seen.suppliedResolution = c.resolution;
    // seen is new in each pass of the loop, so the callback is installed again with the new
    // address.
    V_OcrAutoRecognizeManager_SetJobOperationCallback(manager_, WatchPage, &seen);
    OcrAutoRecognizeManagerOptions options;
    options.uStructSize = sizeof(options);
    ASSERT_EQ(V_OcrAutoRecognizeManager_GetOptions(manager_, &options), 1);
    options.PreprocessPageCommands = c.commands;
    ASSERT_EQ(V_OcrAutoRecognizeManager_SetOptions(manager_, &options), 1);
    // Settings stay in the engine between cases, so each case writes its own values, zeros
    // included. Otherwise the default orientation 1 of the first two cases would still hold in the
    // third and turn its page.
    ASSERT_EQ(V_OcrSettingManager_SetEnumValueA(engine_.settings,
                                                "Recognition.AutoRecognizeManager.DefaultDocumentOrientation",
                                                c.orientation),
              1);
    ASSERT_EQ(V_OcrSettingManager_SetBooleanValueA(engine_.settings, "Recognition.Preprocess.MobileImagePreprocess",
                                                   c.mobile),
              1);
    OcrAutoRecognizeJobData data = Data(folder_ + "/orientation.txt", 1, 1, zones);
    data.Format = 5;
    VKOCRAUTORECOGNIZEJOB job = nullptr;
    ASSERT_EQ(V_OcrAutoRecognizeManager_CreateJobA(manager_, &job, &data), 1);
    EXPECT_EQ(V_OcrAutoRecognizeManager_RunJob(manager_, job), 1);
    EXPECT_EQ(seen.width, c.seenWidth);
    EXPECT_EQ(seen.height, c.seenHeight);
    EXPECT_EQ(seen.xResolution, c.seenResolution);
    EXPECT_EQ(seen.yResolution, c.seenResolution);
    EXPECT_EQ(seen.changes, c.changes);
    if (c.commands == 2) {
      EXPECT_TRUE(trace_.Has(0, "Rotation angle not found, using default document orientation"));
    }
    V_OcrAutoRecognizeJob_Destroy(job);
  }
}

}  // namespace
