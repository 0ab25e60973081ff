/*
 * Replaces the converter library with functions that note what they are given and answer as the
 * test has arranged. Settings, added data and thread counts all go into one shared record, while a
 * converter object carries only its two callbacks. A test sets the record first, lets the code
 * under test call through the library's interface, then reads the record back.
 */
#include "WkHtmlToXDoubles.h"

#include <chrono>
#include <cstdlib>
#include <iterator>
#include <fstream>

#include "wkhtmltox/pdf.h"

// The static is built on first use and lives until the program ends, so references to it stay
// valid; a reset assigns new values to the same object.
WkHtmlToXRecord& WkHtmlToX() {
  static WkHtmlToXRecord record;
  return record;
}

struct wkhtmltopdf_global_settings {
  int unused;
};
struct wkhtmltopdf_object_settings {
  int unused;
};
struct wkhtmltopdf_converter {
  wkhtmltopdf_str_callback error = nullptr;
  wkhtmltopdf_cancel_callback cancel = nullptr;
};

#define VK_WEAK extern "C" __attribute__((weak))

VK_WEAK int wkhtmltopdf_init(int) {
  WkHtmlToX().calls.push_back("init");
  return WkHtmlToX().initResult;
}
VK_WEAK int wkhtmltopdf_deinit() { return 1; }
// An empty reason becomes null, which stands for a library that can run.
VK_WEAK const char* wkhtmltopdf_unavailable_reason() {
  return WkHtmlToX().unavailable.empty() ? nullptr : WkHtmlToX().unavailable.c_str();
}
VK_WEAK void wkhtmltopdf_set_error_callback(wkhtmltopdf_converter* c, wkhtmltopdf_str_callback callback) {
  c->error = callback;
}
VK_WEAK void wkhtmltopdf_set_cancel_callback(wkhtmltopdf_converter* c, wkhtmltopdf_cancel_callback callback) {
  c->cancel = callback;
}
VK_WEAK wkhtmltopdf_global_settings* wkhtmltopdf_create_global_settings() { return new wkhtmltopdf_global_settings(); }
VK_WEAK wkhtmltopdf_object_settings* wkhtmltopdf_create_object_settings() { return new wkhtmltopdf_object_settings(); }
// A refused setting is not recorded, so a test can tell it from an accepted one. Setting a name
// again replaces its value.
VK_WEAK int wkhtmltopdf_set_global_setting(wkhtmltopdf_global_settings*, const char* name, const char* value) {
  if (WkHtmlToX().failSetting == name) return 0;
  WkHtmlToX().global[name] = value;
  return 1;
}
// Unlike the global ones, repeated names are all kept, so load.allow can be given once for each
// folder.
VK_WEAK int wkhtmltopdf_set_object_setting(wkhtmltopdf_object_settings*, const char* name, const char* value) {
  if (WkHtmlToX().failSetting == name) return 0;
  WkHtmlToX().object.emplace(name, value);
  return 1;
}
VK_WEAK wkhtmltopdf_converter* wkhtmltopdf_create_converter(wkhtmltopdf_global_settings*) {
  return new wkhtmltopdf_converter();
}
VK_WEAK void wkhtmltopdf_add_object(wkhtmltopdf_converter*, wkhtmltopdf_object_settings*, const char* data) {
  WkHtmlToX().addedData = data ? data : "";
}
VK_WEAK int wkhtmltopdf_convert(wkhtmltopdf_converter* c) {
  WkHtmlToXRecord& r = WkHtmlToX();
  // A browser that never answers: only the caller's stop ends it.
  while (r.hangConvert) {
    // A hung conversion returns from this loop, so it is not entered in the threads, the running
    // count or the calls.
    ++r.cancelAsked;
    if (c->cancel && c->cancel(c)) {
      if (c->error) c->error(c, "cancelled");
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  {
    std::lock_guard<std::mutex> hold(r.threadsLock);
    r.threads.insert(std::this_thread::get_id());
  }
  const int now = ++r.running;
  // Raises the maximum without a lock. A failed exchange reloads seen: if this thread holds 1 and
  // another has just stored 2, the test 1 > 2 ends the loop and the 2 stays.
  for (int seen = r.maxConcurrent.load(); now > seen && !r.maxConcurrent.compare_exchange_weak(seen, now);) {
  }
  // Sleeps while still counted as running, so that an overlapping conversion is noticed.
  if (r.slowConvert) std::this_thread::sleep_for(std::chrono::milliseconds(30));
  --r.running;
  WkHtmlToX().calls.push_back("convert");
  auto out = WkHtmlToX().global.find("out");
  // Without an out setting nothing is written, and the caller fetches the result through
  // wkhtmltopdf_get_output.
  if (WkHtmlToX().convertResult == 1 && out != WkHtmlToX().global.end()) {
    // A converter that "writes" a given PDF, for roads through the host.
    if (const char* pdf = std::getenv("VK_TEST_CONVERTER_PDF")) {
      std::ifstream in(pdf, std::ios::binary);
      std::ofstream(out->second, std::ios::binary) << in.rdbuf();
    } else {
      std::ofstream(out->second, std::ios::binary) << WkHtmlToX().output;
    }
  }
  if (WkHtmlToX().convertResult != 1 && c->error) c->error(c, WkHtmlToX().failure.c_str());
  return WkHtmlToX().convertResult;
}
// Hands out a pointer into the record's own string: the caller must not free it and has to copy
// the bytes before the record changes.
VK_WEAK long wkhtmltopdf_get_output(wkhtmltopdf_converter*, const unsigned char** data) {
  ++WkHtmlToX().outputCalls;
  *data = reinterpret_cast<const unsigned char*>(WkHtmlToX().output.data());
  return static_cast<long>(WkHtmlToX().output.size());
}
VK_WEAK void wkhtmltopdf_destroy_converter(wkhtmltopdf_converter* c) { delete c; }
VK_WEAK void wkhtmltopdf_destroy_object_settings(wkhtmltopdf_object_settings* s) { delete s; }
VK_WEAK void wkhtmltopdf_destroy_global_settings(wkhtmltopdf_global_settings* s) { delete s; }
