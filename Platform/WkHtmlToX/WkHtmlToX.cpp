// The converter library over a headless Chromium: one browser per
// conversion, driven over its DevTools pipe (file descriptors 3 and 4), the
// page printed with the settings' paper size and margins. Local files are
// served only from the allowed folders: every request is intercepted.
#include "wkhtmltox/pdf.h"

#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

// Turns one page, given as a URL, a local file or HTML text, into PDF bytes by driving a browser
// process. The setting functions check and store strings; wkhtmltopdf_convert hands them to
// ConvertObject, which makes a scratch folder, works out paper and access rules, starts a Browser
// and lets a Conversion run the DevTools dialogue over it. Failures return false up this chain,
// and the first reason recorded for the thread reaches the error callback. Global settings must
// outlive the converter, while object settings are copied when added.
extern char** environ;

// C linkage keeps the plain names that callers look up, and default visibility exports them even
// when the rest is built hidden.
#define WK_EXPORT extern "C" __attribute__((visibility("default")))

struct wkhtmltopdf_global_settings {
  std::map<std::string, std::string> values;
};
struct wkhtmltopdf_object_settings {
  std::map<std::string, std::string> values;
  std::vector<std::string> allow;  // load.allow may be given many times
};
struct wkhtmltopdf_converter {
  // Not a copy: settings made after the converter still apply, as callers
  // of the library expect; they outlive it.
  const wkhtmltopdf_global_settings* global = nullptr;
  // Each entry holds a copy of the object settings and the HTML text, so changes made to the
  // settings after they were added have no effect.
  std::vector<std::pair<wkhtmltopdf_object_settings, std::string>> objects;
  // The last successful PDF. Pointers from wkhtmltopdf_get_output lead into this string.
  std::string output;
  wkhtmltopdf_str_callback error = nullptr;
  wkhtmltopdf_cancel_callback cancel = nullptr;
};

namespace {

// A name outside these two sets makes its setter return 0, so a new setting must be listed here as
// well as read in ConvertObject.
const std::set<std::string> kGlobalNames = {
    "size.width", "size.height", "size.pageSize", "orientation", "margin.left", "margin.top", "margin.right",
    "margin.bottom", "out", "useCompression"};
const std::set<std::string> kObjectNames = {"page",
                                            "web.enableJavascript",
                                            "web.background",
                                            "load.blockLocalFileAccess",
                                            "load.allow",
                                            "load.jsdelay",
                                            "useExternalLinks",
                                            "useLocalLinks"};

// The first reason a conversion of this thread failed, for the error
// callback; also on standard error when $VK_HTML_CONVERTER_TRACE is set (the
// browser's own output goes nowhere).
thread_local std::string t_reason;

// Always returns false, so callers can write "return Fail(...)". The first reason wins: when
// Receive records the time limit, the later "no load event" from Run is traced but does not
// replace it.
bool Fail(const char* why, const std::string& detail = "") {
  if (std::getenv("VK_HTML_CONVERTER_TRACE")) std::fprintf(stderr, "wkhtmltox: %s %s\n", why, detail.c_str());
  if (t_reason.empty()) t_reason = detail.empty() ? why : std::string(why) + " (" + detail + ")";
  return false;
}

// An exact match in lower case; any other text, "True" included, counts as false.
bool IsTrue(const std::string& value) { return value == "true" || value == "1" || value == "yes"; }

// A length such as "8.5in", "210mm", "1.5cm", "72pt" or "96px" in inches;
// a bare number is millimetres. False when it is not one.
bool ParseLength(const std::string& text, double* inches) {
  if (text.empty()) return false;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // strtod also reads "inf" and "nan", which the finite check turns away. On every false return
  // *inches is untouched, and ConvertObject relies on that to keep its defaults.
  if (end == text.c_str() || !std::isfinite(value) || value < 0) return false;
  const std::string unit(end);
  double per;
  // per is the number of units in an inch: "210mm" gives 210 / 25.4 = 8.268 and "72pt" gives 1.
  if (unit.empty() || unit == "mm") per = 25.4;
  else if (unit == "cm") per = 2.54;
  else if (unit == "in") per = 1;
  else if (unit == "pt") per = 72;
  else if (unit == "px") per = 96;
  else return false;
  *inches = value / per;
  return true;
}

// Names match in any case and sizes are upright. An unknown name leaves *width and *height as they
// were.
bool PaperOfName(const std::string& name, double* width, double* height) {
  static const struct {
    const char* name;
    double w, h;  // inches
  } kPapers[] = {{"A3", 11.6929, 16.5354}, {"A4", 8.2677, 11.6929}, {"A5", 5.8268, 8.2677},
                 {"Letter", 8.5, 11},      {"Legal", 8.5, 14},      {"B5", 6.9291, 9.8425}};
  for (const auto& p : kPapers)
    if (strcasecmp(p.name, name.c_str()) == 0) {
      *width = p.w;
      *height = p.h;
      return true;
    }
  return false;
}

// Runs when a setting is made, so a bad length or paper name is refused at once and the conversion
// need not report it.
bool ValueUsable(const std::string& name, const char* value) {
  // The browser always compresses and keeps links: only "true" can be had.
  if (name == "useCompression" || name == "useExternalLinks" || name == "useLocalLinks") return IsTrue(value);
  double inches;
  if (name == "size.width" || name == "size.height" || name.compare(0, 7, "margin.") == 0)
    return ParseLength(value, &inches);
  if (name == "size.pageSize") {
    double w, h;
    return PaperOfName(value, &w, &h);
  }
  return true;
}

std::string Lookup(const std::map<std::string, std::string>& values, const char* name, const char* fallback) {
  auto it = values.find(name);
  return it == values.end() ? fallback : it->second;
}

// The browser command: $VK_HTML_CONVERTER, else chromium on PATH.
std::string ConverterCommand() {
  // Once the variable is set it decides alone: if it names nothing executable the result is empty,
  // and PATH is not searched.
  if (const char* set = std::getenv("VK_HTML_CONVERTER")) return access(set, X_OK) == 0 ? set : "";
  const char* path = std::getenv("PATH");
  std::string folders = path && *path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // The bound includes the end so that the last folder is taken too. For "/a:/b" start goes 0, 3,
  // then 6, past the size of 5. Empty entries are skipped.
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string dir = folders.substr(start, end - start);
    start = end + 1;
    if (dir.empty()) continue;
    const std::string candidate = dir + "/chromium";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

double TimeLimitSeconds() {
  const char* set = std::getenv("VK_HTML_CONVERT_TIMEOUT");
  if (set && *set) {
    // Text that is no number reads as 0 and, like a negative or infinite value, falls back to 60
    // seconds.
    const double v = std::strtod(set, nullptr);
    if (std::isfinite(v) && v > 0) return v;
  }
  return 60;
}

// Measured: the browser traps at start below about 64 GB of address space
// and its page process never answers at 80 GB; 96 GB suffices. No flag of
// the browser shrinks its reservations (the script engine's cage and the
// allocator's pools are fixed).
constexpr unsigned long long kBrowserAddressSpace = 96ull << 30;

// An empty string means that a conversion can be tried. Used before each conversion and by the
// init function.
std::string UnavailableReason() {
  if (ConverterCommand().empty()) {
    const char* set = std::getenv("VK_HTML_CONVERTER");
    return set ? std::string("headless Chromium not found ($VK_HTML_CONVERTER names no program: ") + set + ")"
               : "headless Chromium not found (no chromium on PATH)";
  }
  rlimit limit{};
  // The browser inherits this process's limits, so the soft limit here is the one it would start
  // under.
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < kBrowserAddressSpace) {
    char text[320];
    std::snprintf(text, sizeof text,
                  "headless Chromium cannot run under the address-space limit of %.1f GB (ulimit -v): it reserves "
                  "large virtual ranges; the limit must be raised to at least %llu GB or lifted",
                  static_cast<double>(limit.rlim_cur) / (1ull << 30), kBrowserAddressSpace >> 30);
    return text;
  }
  return "";
}

// Works byte by byte, so UTF-8 names come out as escapes and "a b" becomes "a%20b". Without it a
// '#' or '?' in a file name would end the path; FileUrlPath is the reverse.
std::string PercentEncodePath(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// The local path of a file URL (percent escapes undone, query and fragment
// dropped); false for other URLs.
bool FileUrlPath(const std::string& url, std::string* path) {
  if (url.compare(0, 7, "file://") != 0) return false;
  std::string rest = url.substr(7);
  if (rest.compare(0, 9, "localhost") == 0) rest = rest.substr(9);
  if (rest.empty() || rest[0] != '/') return false;
  // Cut before the escapes are undone, so an escaped question mark stays part of the file name.
  const size_t cut = rest.find_first_of("?#");
  if (cut != std::string::npos) rest.resize(cut);
  std::string out;
  for (size_t i = 0; i < rest.size(); ++i) {
    // A percent sign without two hex digits after it is kept as it stands.
    if (rest[i] == '%' && i + 2 < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
      out += static_cast<char>(std::strtol(rest.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += rest[i];
    }
  }
  // A zero byte, from "%00", would end the path early in the C calls that take it.
  if (out.find('\0') != std::string::npos) return false;
  *path = out;
  return true;
}

// Resolves links and ".." so that paths can be compared as text. Empty when the path does not
// exist or cannot be resolved.
std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

bool Base64Decode(const char* text, size_t length, std::string* out) {
  static int8_t table[256];
  // The initialiser of a static runs once even when threads arrive together. Entries of -1 mark
  // characters outside the alphabet.
  static const bool made = [] {
    std::memset(table, -1, sizeof table);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
    return true;
  }();
  (void)made;
  out->clear();
  out->reserve(length / 4 * 3);
  uint32_t bits = 0;
  int count = 0;
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '=') break;
    if (table[c] < 0) return false;
    bits = (bits << 6) | static_cast<uint32_t>(table[c]);
    // Each character adds six bits and a byte leaves as soon as eight are waiting: after two
    // characters 12 bits are in, one byte goes out and 4 remain. Old bits shift off the top of the
    // number, and the mask drops those still there.
    if ((count += 6) >= 8) {
      count -= 8;
      out->push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  return true;
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

void RemoveTree(const std::string& dir) {
  // Depth first, because remove can delete a folder only once it is empty; links are removed and
  // not followed.
  if (!dir.empty()) nftw(dir.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// A descriptor of at least 10, close-on-exec, so the spawn's dup2 onto 3
// and 4 never meets one of the pipe's own numbers.
int HighDescriptor(int fd) {
  if (fd < 0) return fd;
  // The original is closed whether or not the copy succeeds, so the caller owns just the result. A
  // negative number passes through, which lets Start check all its descriptors once.
  const int high = fcntl(fd, F_DUPFD_CLOEXEC, 10);
  close(fd);
  return high;
}

using Clock = std::chrono::steady_clock;

// One browser process and its DevTools pipe.
class Browser {
 public:
  // Does nothing further after an explicit Stop, since that resets the process id and both
  // descriptors.
  ~Browser() { Stop(); }

  // scratch becomes the browser's temporary folder, so what it leaves there
  // goes with the conversion's own folder.
  bool Start(const std::string& command, const std::string& profile, const std::string& scratch,
             Clock::time_point deadline, std::function<bool()> cancelled) {
    deadline_ = deadline;
    cancelled_ = std::move(cancelled);
    // Commands go over a socket, so writing to a browser that died fails
    // with EPIPE (MSG_NOSIGNAL) instead of raising SIGPIPE in the caller.
    int toBrowser[2], fromBrowser[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, toBrowser) != 0) return false;
    if (pipe(fromBrowser) != 0) {
      close(toBrowser[0]);
      close(toBrowser[1]);
      return false;
    }
    // The child reads from one channel and writes to the other; the opposite ends stay here as
    // write_ and read_.
    const int childRead = HighDescriptor(toBrowser[0]), childWrite = HighDescriptor(fromBrowser[1]);
    write_ = HighDescriptor(toBrowser[1]);
    read_ = HighDescriptor(fromBrowser[0]);
    // If one of them failed, write_ and read_ are left for Stop to close; the child's ends are
    // closed further down on every path.
    bool started = childRead >= 0 && childWrite >= 0 && write_ >= 0 && read_ >= 0;
    if (started) {
      std::vector<std::string> args = {command,
                                       "--headless",
                                       "--remote-debugging-pipe",
                                       "--user-data-dir=" + profile,
                                       "--no-first-run",
                                       "--no-default-browser-check",
                                       "--disable-gpu",
                                       "--disable-extensions",
                                       "--disable-background-networking",
                                       "--disable-sync",
                                       "--disable-dev-shm-usage",
                                       "--mute-audio",
                                       "--hide-scrollbars"};
      // The browser refuses its sandbox as root; elsewhere it keeps it.
      if (geteuid() == 0 || std::getenv("VK_HTML_CONVERTER_NO_SANDBOX")) args.push_back("--no-sandbox");
      args.push_back("about:blank");
      std::vector<char*> argv;
      // These pointers lead into the strings of args, which must not change between here and the
      // spawn.
      for (std::string& a : args) argv.push_back(&a[0]);
      argv.push_back(nullptr);
      posix_spawn_file_actions_t actions;
      posix_spawnattr_t attributes;
      posix_spawn_file_actions_init(&actions);
      posix_spawnattr_init(&attributes);
      posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
      // The copies made by dup2 lose the close-on-exec mark, so of all the pipe's descriptors the
      // browser inherits just 3 and 4.
      posix_spawn_file_actions_adddup2(&actions, childRead, 3);
      posix_spawn_file_actions_adddup2(&actions, childWrite, 4);
      // The browser leads a new process group whose id is its own process id, so Stop can end it
      // together with its helper processes.
      posix_spawnattr_setpgroup(&attributes, 0);
      sigset_t defaults;
      sigemptyset(&defaults);
      // An ignored signal stays ignored across exec, so the default is restored for a browser
      // started from a program that ignores SIGPIPE.
      sigaddset(&defaults, SIGPIPE);
      posix_spawnattr_setsigdefault(&attributes, &defaults);
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
      std::vector<std::string> env;
      // The inherited TMPDIR is left out, so that the one added below is the sole entry.
      for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, "TMPDIR=", 7) != 0) env.emplace_back(*e);
      env.push_back("TMPDIR=" + scratch);
      std::vector<char*> envp;
      for (std::string& e : env) envp.push_back(&e[0]);
      envp.push_back(nullptr);
      started = posix_spawn(&pid_, command.c_str(), &actions, &attributes, argv.data(), envp.data()) == 0;
      posix_spawn_file_actions_destroy(&actions);
      posix_spawnattr_destroy(&attributes);
      // After a failed spawn the id is unspecified; -1 tells Stop that there is no child.
      if (!started) pid_ = -1;
    }
    // The child has its own copies now. If this process kept the write end open, a read would
    // never see the end of the pipe after the browser died.
    if (childRead >= 0) close(childRead);
    if (childWrite >= 0) close(childWrite);
    return started;
  }

  // Sends a command; its id.
  int Send(const char* method, const rapidjson::Value* params, const std::string& session) {
    // One message is a JSON object followed by a zero byte. The function returns without waiting
    // for the answer, which Call recognises by the id.
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> w(text);
    w.StartObject();
    w.Key("id");
    w.Int(++lastId_);
    w.Key("method");
    w.String(method);
    // Without a session the command goes to the browser itself; with one it goes to the page
    // attached under it.
    if (!session.empty()) {
      w.Key("sessionId");
      w.String(session.c_str(), static_cast<rapidjson::SizeType>(session.size()));
    }
    w.Key("params");
    if (params) params->Accept(w);
    else {
      w.StartObject();
      w.EndObject();
    }
    w.EndObject();
    std::string message(text.GetString(), text.GetSize());
    message.push_back('\0');
    size_t done = 0;
    // A socket may take a part of the message, so the rest is sent again from where it stopped.
    while (done < message.size()) {
      const ssize_t n = send(write_, message.data() + done, message.size() - done, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return -1;
      done += static_cast<size_t>(n);
    }
    return lastId_;
  }

  // The next message, parsed; false at the deadline, an end or bad JSON.
  bool Receive(rapidjson::Document* message) {
    for (;;) {
      // A read can bring half a message or several. Whole ones are handed out one at a time before
      // the deadline or the cancel callback is looked at, and the remainder waits in buffer_.
      const size_t end = buffer_.find('\0');
      if (end != std::string::npos) {
        message->Parse(buffer_.data(), end);
        buffer_.erase(0, end + 1);
        return !message->HasParseError() && message->IsObject();
      }
      // The caller's stop is asked on every wake, a signal's included.
      if (cancelled_ && cancelled_()) {
        stopped_ = true;
        return Fail("cancelled");
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
      if (left <= 0)
        return Fail("headless Chromium did not finish the page within the time limit",
                    std::to_string(static_cast<long long>(TimeLimitSeconds())) + " s, $VK_HTML_CONVERT_TIMEOUT");
      pollfd p{read_, POLLIN, 0};
      // Waits 100 ms at most, so the cancel callback is asked about ten times a second even while
      // the browser is silent.
      const int ready = poll(&p, 1, static_cast<int>(std::min<long long>(left, 100)));
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) return false;
      if (ready == 0) continue;
      char chunk[65536];
      const ssize_t n = read(read_, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      // Zero bytes mean that the write end is closed, as when the browser has exited or crashed.
      if (n == 0) return Fail("headless Chromium ended", EndOfChild());
      if (n < 0) return false;
      buffer_.append(chunk, static_cast<size_t>(n));
      if (buffer_.size() > (size_t{1} << 31)) return false;  // no message is that large
    }
  }

  // Closes the browser, waiting a little for it unless the caller stopped
  // the conversion, then ends its group.
  void Stop() {
    if (write_ >= 0) {
      // A polite request first, so that the browser can shut down by itself; after a cancel it is
      // skipped and the kill below follows at once.
      if (pid_ > 0 && !stopped_) Send("Browser.close", nullptr, "");
      close(write_);
      write_ = -1;
    }
    if (pid_ > 0) {
      // Five seconds for a normal end, none after a cancel. A cancel that arrives during the wait
      // ends it too.
      const Clock::time_point until = Clock::now() + std::chrono::seconds(stopped_ ? 0 : 5);
      siginfo_t info;
      for (;;) {
        // With WNOHANG waitid succeeds even when the child still runs and then leaves the id zero,
        // so it is cleared before each call to tell the two apart.
        info.si_pid = 0;
        if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0) break;
        if (Clock::now() >= until || (cancelled_ && cancelled_())) break;
        usleep(20000);
      }
      // Still unreaped, so the group id cannot belong to anyone else yet.
      kill(-pid_, SIGKILL);
      int status;
      // Reaps the child so that no zombie stays behind; a signal that interrupts the wait just
      // repeats it.
      while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      pid_ = -1;
    }
    if (read_ >= 0) {
      close(read_);
      read_ = -1;
    }
  }

 private:
  // How the browser ended, when it has (left unreaped for Stop).
  std::string EndOfChild() const {
    // The pipe can close a moment before the process is gone, so its end is awaited for up to 25 x
    // 20 ms, half a second.
    siginfo_t info{};
    if (pid_ <= 0) return "";
    for (int i = 0; i < 25; ++i) {
      info.si_pid = 0;
      if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return "";
      if (info.si_pid != 0) break;
      usleep(20000);
    }
    if (info.si_pid == 0) return "closed its pipe";
    if (info.si_code == CLD_EXITED) return "exit status " + std::to_string(info.si_status);
    const char* name = strsignal(info.si_status);
    return std::string("signal ") + (name ? name : std::to_string(info.si_status));
  }

  pid_t pid_ = -1;
  int read_ = -1, write_ = -1;
  int lastId_ = 0;
  // Bytes received but not yet handed out as messages.
  std::string buffer_;
  Clock::time_point deadline_;
  std::function<bool()> cancelled_;
  // Set by Receive when the caller cancels; makes Stop skip the request and the wait.
  bool stopped_ = false;
};

// The folders a page may read local files from, and the page itself.
struct LocalAccess {
  // While false, any file URL may be read. The page and the folders hold resolved paths, because
  // Allows compares them as text with a resolved path.
  bool block = false;
  std::string page;
  std::vector<std::string> folders;

  bool Allows(const std::string& url) const {
    std::string path;
    if (!FileUrlPath(url, &path)) {
      // A URL that is not a usable file URL passes just for these schemes; others are refused.
      return url.compare(0, 7, "http://") == 0 || url.compare(0, 8, "https://") == 0 ||
             url.compare(0, 5, "data:") == 0 || url.compare(0, 5, "blob:") == 0 || url.compare(0, 6, "about:") == 0;
    }
    if (!block) return true;
    const std::string real = RealPath(path);
    // A file that cannot be resolved cannot be compared with the folders, so it is refused.
    if (real.empty()) return false;
    if (real == page) return true;
    // The character after the folder must be a slash: "/srv/a" admits "/srv/a/x.png" but not
    // "/srv/ab/x.png".
    for (const std::string& folder : folders)
      if (real.compare(0, folder.size(), folder) == 0 && real.size() > folder.size() && real[folder.size()] == '/')
        return true;
    return false;
  }
};

bool HasString(const rapidjson::Value& object, const char* name) {
  // The object check comes first because HasMember may be called on an object only.
  return object.IsObject() && object.HasMember(name) && object[name].IsString();
}

class Conversion {
 public:
  // The browser is borrowed and must outlive the conversion.
  explicit Conversion(Browser* browser) : browser_(browser) {}

  // The answer to a command, handling the events that come before it.
  bool Call(const char* method, const rapidjson::Value* params, rapidjson::Document* answer) {
    const int id = browser_->Send(method, params, session_);
    if (id < 0) return false;
    for (;;) {
      if (!browser_->Receive(answer)) return false;
      // Anything that is not the awaited answer goes to HandleEvent, so requests of the page are
      // still served while a command is pending.
      if (answer->HasMember("id") && (*answer)["id"].IsInt() && (*answer)["id"].GetInt() == id)
        return !answer->HasMember("error") && answer->HasMember("result") && (*answer)["result"].IsObject();
      if (!HandleEvent(*answer)) return false;
    }
  }

  // Answers an intercepted request; false when the page is gone.
  bool HandleEvent(const rapidjson::Document& event) {
    // Answers to the Fetch commands sent below carry no method and are passed over here.
    if (!event.HasMember("method") || !event["method"].IsString()) return true;
    const std::string method = event["method"].GetString();
    if (method == "Inspector.targetCrashed" || method == "Target.detachedFromTarget" ||
        method == "Inspector.detached")
      return false;
    if (method == "Page.loadEventFired") loaded_ = true;
    // The browser holds a paused request until it is answered, so one left without an answer would
    // stall the page until the deadline.
    if (method != "Fetch.requestPaused" || !event.HasMember("params")) return true;
    const rapidjson::Value& p = event["params"];
    if (!p.HasMember("requestId") || !p["requestId"].IsString() || !p.HasMember("request")) return true;
    const rapidjson::Value& request = p["request"];
    const std::string url = request.HasMember("url") && request["url"].IsString() ? request["url"].GetString() : "";
    rapidjson::Document params(rapidjson::kObjectType);
    params.AddMember("requestId", rapidjson::Value(p["requestId"].GetString(), params.GetAllocator()),
                     params.GetAllocator());
    const bool allowed = access_.Allows(url);
    if (!allowed) params.AddMember("errorReason", "AccessDenied", params.GetAllocator());
    // Sent without waiting, since this may run inside Call, which is already waiting for another
    // id.
    return browser_->Send(allowed ? "Fetch.continueRequest" : "Fetch.failRequest", &params, session_) >= 0;
  }

  // Prints url into *pdf.
  bool Run(const std::string& url, const LocalAccess& access, bool javascript, double jsDelayMs,
           const rapidjson::Value& print, std::string* pdf) {
    access_ = access;
    rapidjson::Document answer;
    rapidjson::Document params(rapidjson::kObjectType);
    auto& a = params.GetAllocator();
    // The tab opens blank, so that script and request handling are set up before the real page is
    // asked for.
    params.AddMember("url", "about:blank", a);
    if (!Call("Target.createTarget", &params, &answer) || !HasString(answer["result"], "targetId"))
      return Fail("no page target");
    const std::string target = answer["result"]["targetId"].GetString();
    params.SetObject();
    params.AddMember("targetId", rapidjson::Value(target.c_str(), a), a);
    // Flattened sessions share the one pipe, and each message names its session in sessionId.
    params.AddMember("flatten", true, a);
    if (!Call("Target.attachToTarget", &params, &answer) || !HasString(answer["result"], "sessionId"))
      return Fail("no session");
    session_ = answer["result"]["sessionId"].GetString();
    if (!javascript) {
      params.SetObject();
      params.AddMember("value", true, a);
      if (!Call("Emulation.setScriptExecutionDisabled", &params, &answer)) return false;
    }
    params.SetObject();
    rapidjson::Value patterns(rapidjson::kArrayType), every(rapidjson::kObjectType);
    every.AddMember("urlPattern", "*", a);
    patterns.PushBack(every, a);
    params.AddMember("patterns", patterns, a);
    if (!Call("Fetch.enable", &params, &answer) || !Call("Page.enable", nullptr, &answer)) return false;
    params.SetObject();
    params.AddMember("url", rapidjson::Value(url.c_str(), a), a);
    if (!Call("Page.navigate", &params, &answer)) return Fail("navigation refused", url);
    // Navigation can be answered as a success and still name a load failure in errorText.
    if (answer["result"].HasMember("errorText")) return Fail("page not loaded", url);
    // The load event may already have come while Call waited for the answer to the navigation, so
    // the flag is tested before anything is read.
    while (!loaded_) {
      if (!browser_->Receive(&answer) || !HandleEvent(answer)) return Fail("no load event (time limit or crash)", url);
    }
    // Fonts finish loading first; scripts that run after the load event
    // then get their delay, as the converter's own load.jsdelay gives them
    // (a page without scripts cannot change after its load).
    {
      const long long delay = javascript && jsDelayMs > 0 ? static_cast<long long>(jsDelayMs) : 0;
      const std::string wait = "(async () => { await document.fonts.ready; if (document.scripts.length && " +
                               std::to_string(delay) + " > 0) await new Promise(r => setTimeout(r, " +
                               std::to_string(delay) + ")); return 1; })()";
      params.SetObject();
      params.AddMember("expression", rapidjson::Value(wait.c_str(), a), a);
      // Holds the answer back until the promise settles, which makes this call the wait itself.
      params.AddMember("awaitPromise", true, a);
      if (!Call("Runtime.evaluate", &params, &answer)) return Fail("page did not settle", url);
    }
    if (!Call("Page.printToPDF", &print, &answer) || !answer["result"].HasMember("data") ||
        !answer["result"]["data"].IsString()) {
      rapidjson::StringBuffer text;
      rapidjson::Writer<rapidjson::StringBuffer> w(text);
      answer.Accept(w);
      return Fail("printing failed", text.GetString());
    }
    const rapidjson::Value& data = answer["result"]["data"];
    // The PDF arrives as base64 text. Bytes that do not begin with the PDF signature count as a
    // failure.
    return Base64Decode(data.GetString(), data.GetStringLength(), pdf) && pdf->compare(0, 5, "%PDF-") == 0;
  }

 private:
  Browser* browser_;
  std::string session_;
  LocalAccess access_;
  bool loaded_ = false;
};

// In place, as the caller may hold the file open (a temporary it made).
bool WriteWhole(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The file is closed even after a short write, and a failed close counts, because buffered bytes
  // may reach the disk only then.
  return std::fclose(f) == 0 && written;
}

// One object of a converter into its PDF bytes.
bool ConvertObject(const wkhtmltopdf_global_settings& global, const wkhtmltopdf_object_settings& object,
                   const std::string& html, const std::function<bool()>& cancelled, std::string* pdf) {
  const std::string unavailable = UnavailableReason();
  if (!unavailable.empty()) return Fail(unavailable.c_str());
  const std::string command = ConverterCommand();
  // The browser makes its own temporary files (a socket among them) under
  // the folder, and a socket path may not exceed 107 bytes: a long
  // temporary folder gives way to /tmp.
  const char* tmp = std::getenv("TMPDIR");
  // With at most 40 bytes of folder and 16 for the name added here, 51 of the 107 are left for the
  // names the browser adds.
  const bool shortTmp = tmp && *tmp && std::strlen(tmp) <= 40;
  std::string scratch = std::string(shortTmp ? tmp : "/tmp") + "/vkwkhtml.XXXXXX";
  // mkdtemp writes the final name over the X's in place, so the cleanup below must copy the string
  // after this call.
  if (!mkdtemp(&scratch[0])) return false;
  // Declared before the browser, so on every return the folder is removed after the browser has
  // ended.
  struct Cleanup {
    std::string dir;
    ~Cleanup() { RemoveTree(dir); }
  } cleanup{scratch};

  LocalAccess access;
  access.block = IsTrue(Lookup(object.values, "load.blockLocalFileAccess", "false"));
  std::string url;
  const std::string page = Lookup(object.values, "page", "");
  // The page setting wins over the HTML text. A web address is used as given, and access.page
  // stays empty for it.
  if (!page.empty() && (page.compare(0, 7, "http://") == 0 || page.compare(0, 8, "https://") == 0)) {
    url = page;
  } else if (!page.empty()) {
    std::string path = page;
    if (page.compare(0, 7, "file://") == 0 && !FileUrlPath(page, &path)) return false;
    access.page = RealPath(path);
    if (access.page.empty()) return false;
    // The URL is built from the resolved path, so the browser's request for it matches access.page
    // and is let through.
    url = "file://" + PercentEncodePath(access.page);
  } else {
    // HTML text becomes a file in the scratch folder, and that file counts as the page itself.
    const std::string file = scratch + "/page.html";
    if (!WriteWhole(file, html)) return false;
    access.page = RealPath(file);
    url = "file://" + PercentEncodePath(access.page);
  }
  for (const std::string& folder : object.allow) {
    std::string real = RealPath(folder);
    // The root is stored as an empty prefix, so the slash that Allows looks for after the folder
    // is the path's first character. Folders that do not resolve are dropped.
    if (!real.empty()) access.folders.push_back(real == "/" ? std::string() : real);
  }

  double width = 8.2677, height = 11.6929;  // A4 unless told
  // Later steps override earlier ones: the paper's name, then an explicit width or height, then
  // the orientation. A setting that is absent leaves the value before it.
  PaperOfName(Lookup(global.values, "size.pageSize", "A4"), &width, &height);
  ParseLength(Lookup(global.values, "size.width", ""), &width);
  ParseLength(Lookup(global.values, "size.height", ""), &height);
  // Swapped only when taller than wide, so a paper already given as wide keeps its shape.
  if (Lookup(global.values, "orientation", "Portrait") == "Landscape" && width < height) std::swap(width, height);
  double margins[4] = {0.3937, 0.3937, 0.3937, 0.3937};  // 10 mm
  const char* const marginNames[] = {"margin.left", "margin.top", "margin.right", "margin.bottom"};
  for (int i = 0; i < 4; ++i) ParseLength(Lookup(global.values, marginNames[i], ""), &margins[i]);
  // On paper 8.5 inches wide, side margins of 5 and 4 add up to 9 and are refused here, before a
  // browser is started.
  if (width <= 0 || height <= 0 || margins[0] + margins[2] >= width || margins[1] + margins[3] >= height)
    return Fail("margins leave no page");

  rapidjson::Document print(rapidjson::kObjectType);
  auto& a = print.GetAllocator();
  print.AddMember("paperWidth", width, a);
  print.AddMember("paperHeight", height, a);
  print.AddMember("marginLeft", margins[0], a);
  print.AddMember("marginTop", margins[1], a);
  print.AddMember("marginRight", margins[2], a);
  print.AddMember("marginBottom", margins[3], a);
  print.AddMember("printBackground", IsTrue(Lookup(object.values, "web.background", "true")), a);
  // A page's own @page size and margins win over the settings', as in
  // the browser's own print.
  print.AddMember("preferCSSPageSize", true, a);

  const bool javascript = IsTrue(Lookup(object.values, "web.enableJavascript", "true"));
  const double jsDelay = std::strtod(Lookup(object.values, "load.jsdelay", "200").c_str(), nullptr);
  // One deadline covers the whole exchange from start to printing, the script delay included.
  const auto deadline =
      Clock::now() + std::chrono::milliseconds(static_cast<long long>(TimeLimitSeconds() * 1000));
  Browser browser;
  if (!browser.Start(command, scratch + "/profile", scratch, deadline, cancelled))
    return Fail("headless Chromium not started", command);
  Conversion conversion(&browser);
  const bool done = conversion.Run(url, access, javascript, std::isfinite(jsDelay) ? jsDelay : 200, print, pdf);
  // Ends the browser while its scratch folder still exists.
  browser.Stop();
  return done;
}

}  // namespace

// The argument is not used. Returns 0 when no browser can be found or the address-space limit is
// too low for it.
WK_EXPORT int wkhtmltopdf_init(int) { return UnavailableReason().empty() ? 1 : 0; }

WK_EXPORT const char* wkhtmltopdf_unavailable_reason() {
  // Holds the text behind the returned pointer, which is good until the same thread calls this
  // again.
  thread_local std::string reason;
  reason = UnavailableReason();
  return reason.empty() ? nullptr : reason.c_str();
}

WK_EXPORT int wkhtmltopdf_deinit() { return 1; }

WK_EXPORT wkhtmltopdf_global_settings* wkhtmltopdf_create_global_settings() {
  // Gives null when memory runs out, as an exception must not pass into a C caller.
  return new (std::nothrow) wkhtmltopdf_global_settings();
}

WK_EXPORT wkhtmltopdf_object_settings* wkhtmltopdf_create_object_settings() {
  return new (std::nothrow) wkhtmltopdf_object_settings();
}

WK_EXPORT int wkhtmltopdf_set_global_setting(wkhtmltopdf_global_settings* settings, const char* name,
                                            const char* value) {
  // Null arguments, unknown names and unusable values all return 0 and store nothing.
  if (!settings || !name || !value || !kGlobalNames.count(name) || !ValueUsable(name, value)) return 0;
  settings->values[name] = value;
  return 1;
}

WK_EXPORT int wkhtmltopdf_set_object_setting(wkhtmltopdf_object_settings* settings, const char* name,
                                            const char* value) {
  if (!settings || !name || !value || !kObjectNames.count(name) || !ValueUsable(name, value)) return 0;
  // Repeated load.allow values add up, whereas any other setting keeps the last value given.
  if (std::strcmp(name, "load.allow") == 0) settings->allow.push_back(value);
  else settings->values[name] = value;
  return 1;
}

WK_EXPORT wkhtmltopdf_converter* wkhtmltopdf_create_converter(wkhtmltopdf_global_settings* settings) {
  if (!settings) return nullptr;
  wkhtmltopdf_converter* converter = new (std::nothrow) wkhtmltopdf_converter();
  if (converter) converter->global = settings;
  return converter;
}

WK_EXPORT void wkhtmltopdf_add_object(wkhtmltopdf_converter* converter, wkhtmltopdf_object_settings* settings,
                                      const char* data) {
  // A null text is stored as an empty one; it is used when the page setting is empty.
  if (converter && settings) converter->objects.emplace_back(*settings, data ? data : "");
}

WK_EXPORT void wkhtmltopdf_set_error_callback(wkhtmltopdf_converter* converter, wkhtmltopdf_str_callback callback) {
  if (converter) converter->error = callback;
}

WK_EXPORT void wkhtmltopdf_set_cancel_callback(wkhtmltopdf_converter* converter,
                                               wkhtmltopdf_cancel_callback callback) {
  if (converter) converter->cancel = callback;
}

WK_EXPORT int wkhtmltopdf_convert(wkhtmltopdf_converter* converter) {
  if (!converter || converter->objects.size() != 1) return 0;  // one page source a conversion
  converter->output.clear();
  t_reason.clear();
  std::string pdf;
  const auto& object = converter->objects.front();
  const auto cancel = converter->cancel;
  // Asked on the converting thread, from Receive and while Stop waits; any result but 0 cancels.
  const std::function<bool()> cancelled = [converter, cancel] { return cancel && cancel(converter) != 0; };
  bool done = false;
  // Exceptions end here because the callers are C. bad_alloc is caught first, being itself a
  // std::exception.
  try {
    done = ConvertObject(*converter->global, object.first, object.second, cancelled, &pdf);
    // An empty name or "-" writes no file; the PDF is then to be had from wkhtmltopdf_get_output
    // alone.
    const std::string out = Lookup(converter->global->values, "out", "");
    if (done && !out.empty() && out != "-" && !WriteWhole(out, pdf)) done = Fail("cannot write the PDF", out);
  } catch (const std::bad_alloc&) {
    done = Fail("out of memory");
  } catch (const std::exception& e) {
    done = Fail("unexpected answer from headless Chromium", e.what());
  }
  if (!done) {
    // Some steps return false without giving a reason, so the callback still gets a sentence.
    if (t_reason.empty()) t_reason = "headless Chromium made no PDF";
    if (converter->error) converter->error(converter, t_reason.c_str());
    return 0;
  }
  // Reached on success only; after a failure the output stays empty, as it was cleared at the
  // start.
  converter->output.swap(pdf);
  return 1;
}

// The converter keeps the bytes, so the pointer is good until the next conversion or its
// destruction.
WK_EXPORT long wkhtmltopdf_get_output(wkhtmltopdf_converter* converter, const unsigned char** data) {
  if (!converter || !data) return 0;
  *data = reinterpret_cast<const unsigned char*>(converter->output.data());
  return static_cast<long>(converter->output.size());
}

// Leaves the global settings alone, as the converter only borrowed them; the caller destroys those
// separately, afterwards.
WK_EXPORT void wkhtmltopdf_destroy_converter(wkhtmltopdf_converter* converter) { delete converter; }
WK_EXPORT void wkhtmltopdf_destroy_object_settings(wkhtmltopdf_object_settings* settings) { delete settings; }
WK_EXPORT void wkhtmltopdf_destroy_global_settings(wkhtmltopdf_global_settings* settings) { delete settings; }
