// The engine job's preparation of outside bytes, served as memory files with
// and without an HTML extension (the converter does not run): whatever the
// bytes, Prepare answers a status, Finish removes the prepared copy, and
// nothing stays allocated.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "WKHtmlToPdfJob.h"
#include "vkkrn.h"

namespace {

void PrepareAs(const uint8_t* data, size_t size, const char* extension, const HtmlLoadOptions* options) {
  static const uint8_t kEmpty = 0;
  char name[64] = {0};
  V_GetUniqueRedirectFileNameA(name);
  const std::string path = std::string(name) + extension;
  VKRHANDLE redirect = 0;
  V_StartRedirectToBuffer(&redirect, path.c_str(), VK_RTB_INITIAL_DATA, size ? data : &kEmpty,
                          static_cast<int64_t>(size), static_cast<int64_t>(size));
  VwktBlock block{};
  vkkwhtml::WKHtmlToPdfJob job;
  const int st = job.Prepare(path.c_str(), nullptr, options, nullptr, &block);
  std::string input = job.InputPath();
  if (st == 1 && input.empty()) std::abort();
  job.Finish();
  if (st == 1 && input != path && access(input.c_str(), F_OK) == 0) std::abort();
  if (redirect) V_StopRedirectToBuffer(redirect, nullptr, nullptr, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int64_t blocks = V_GetMemoryBlockCount();
  HtmlLoadOptions options{};
  options.uStructSize = sizeof options;
  std::strcpy(options.ImageHosts, "allowed.example|*.cdn.example");
  PrepareAs(data, size, ".html", &options);
  PrepareAs(data, size, ".txt", nullptr);
  if (V_GetMemoryBlockCount() != blocks) std::abort();
  return 0;
}
