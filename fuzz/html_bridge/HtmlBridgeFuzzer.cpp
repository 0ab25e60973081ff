// The converter library's DevTools bridge against a recording double of the
// browser: the double records the commands it is sent, answers with the
// input's bytes (after a mode byte: 0 then closes, 1 then hangs until the
// caller's stop, 2 then dies by a signal). Whatever the answers, the
// conversion ends with a PDF or a failure and its reason, soon, and leaves
// no browser unreaped.
#include <errno.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "wkhtmltox/pdf.h"

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point g_stopAt;
std::string g_reason;

const std::string& Folder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/vk_fuzz_bridge_XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    const std::string dir = pattern;
    const std::string script = dir + "/browser.sh";
    FILE* f = std::fopen(script.c_str(), "w");
    if (!f) std::abort();
    std::fprintf(f,
                 "#!/bin/sh\n"
                 "echo $$ > '%s/pid'\n"
                 "cat <&3 4>&- > '%s/commands' &\n"
                 "cat '%s/reply' >&4\n"
                 "case \"$(cat '%s/mode')\" in\n"
                 "  1) exec sleep 30 ;;\n"
                 "  2) kill -9 $$ ;;\n"
                 "esac\n",
                 dir.c_str(), dir.c_str(), dir.c_str(), dir.c_str());
    std::fclose(f);
    chmod(script.c_str(), 0755);
    setenv("VK_HTML_CONVERTER", script.c_str(), 1);
    setenv("VK_HTML_CONVERT_TIMEOUT", "3", 1);
    return dir;
  }();
  return folder;
}

void WriteFile(const std::string& path, const void* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

int StopAsked(wkhtmltopdf_converter*) { return Clock::now() >= g_stopAt ? 1 : 0; }
void NoteError(wkhtmltopdf_converter*, const char* text) { g_reason = text ? text : ""; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string& dir = Folder();
  const char mode = static_cast<char>('0' + data[0] % 3);
  WriteFile(dir + "/mode", &mode, 1);
  WriteFile(dir + "/reply", data + 1, size - 1);
  std::remove((dir + "/pid").c_str());

  wkhtmltopdf_global_settings* global = wkhtmltopdf_create_global_settings();
  wkhtmltopdf_object_settings* object = wkhtmltopdf_create_object_settings();
  wkhtmltopdf_converter* converter = wkhtmltopdf_create_converter(global);
  if (!global || !object || !converter) std::abort();
  wkhtmltopdf_set_error_callback(converter, NoteError);
  wkhtmltopdf_set_cancel_callback(converter, StopAsked);
  wkhtmltopdf_add_object(converter, object, "<html><body><p>words</p></body></html>");
  g_reason.clear();
  const auto start = Clock::now();
  g_stopAt = start + std::chrono::milliseconds(300);
  const int done = wkhtmltopdf_convert(converter);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const unsigned char* pdf = nullptr;
  const long length = wkhtmltopdf_get_output(converter, &pdf);
  if (done == 1 && (length < 5 || std::memcmp(pdf, "%PDF-", 5) != 0)) std::abort();
  if (done != 1 && g_reason.empty()) std::abort();  // a failure always says why
  // The stop is asked every tenth of a second; the group is killed at once.
  if (seconds > 2) std::abort();
  // The browser is reaped. Only its own process is asked: libFuzzer keeps
  // a symbolizer child of its own.
  if (FILE* f = std::fopen((dir + "/pid").c_str(), "r")) {
    long pid = 0;
    const bool read = std::fscanf(f, "%ld", &pid) == 1;
    std::fclose(f);
    int status;
    if (read && pid > 0 && (waitpid(pid_t(pid), &status, WNOHANG) >= 0 || errno != ECHILD)) std::abort();
  }
  wkhtmltopdf_destroy_converter(converter);
  wkhtmltopdf_destroy_object_settings(object);
  wkhtmltopdf_destroy_global_settings(global);
  return 0;
}
