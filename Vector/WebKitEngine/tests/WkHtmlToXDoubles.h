// Recording doubles of the converter library (weak: a real one wins).
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <string>
#include <vector>

struct WkHtmlToXRecord {
  int initResult = 1;
  int convertResult = 1;
  std::string failSetting;  // a setting that answers 0
  std::vector<std::string> calls;
  std::map<std::string, std::string> global;
  std::multimap<std::string, std::string> object;
  std::string addedData;
  int outputCalls = 0;
  std::string output = "%PDF-1.4\n%%EOF\n";
  bool slowConvert = false;                // each conversion takes 30 ms
  bool hangConvert = false;                // converts until the cancel callback stops it
  std::string unavailable;                 // the library's reason it cannot run
  std::string failure = "the page did not load";  // given to the error callback on failure
  int cancelAsked = 0;
  std::atomic<int> running{0};
  std::atomic<int> maxConcurrent{0};
  std::mutex threadsLock;
  std::set<std::thread::id> threads;      // threads that converted

  WkHtmlToXRecord() = default;
  WkHtmlToXRecord& operator=(const WkHtmlToXRecord& other) {
    initResult = other.initResult;
    convertResult = other.convertResult;
    failSetting = other.failSetting;
    calls = other.calls;
    global = other.global;
    object = other.object;
    addedData = other.addedData;
    outputCalls = other.outputCalls;
    output = other.output;
    slowConvert = other.slowConvert;
    hangConvert = other.hangConvert;
    unavailable = other.unavailable;
    failure = other.failure;
    cancelAsked = other.cancelAsked;
    running = 0;
    maxConcurrent = 0;
    threads.clear();
    return *this;
  }
};

WkHtmlToXRecord& WkHtmlToX();
