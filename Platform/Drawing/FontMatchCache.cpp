/*
 * Serves font matches from a map that is filled once from a text file and written back whole when
 * a match is added. Valid, Find and Add lock the mutex and call Load, which reads the file on its
 * first call only and takes it only when header, environment line and stamps all agree with the
 * present state. After a rejected file, Find returns false until Add builds a new watch list from
 * the live FcConfig. Load and Write take no lock themselves, so call them with the mutex held. An
 * empty path means no cache at all.
 */
#include "FontMatchCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "Kernel/UserCachePath.h"

namespace vkdrw {

namespace {

// Load compares the whole first line with this, so a change to the line format needs a new number
// here; files with the old one are then ignored.
constexpr const char* kHeader = "vk-font-matches 1";
constexpr size_t kMaxEntries = 4096;
constexpr std::streamoff kMaxFileBytes = 1 << 20;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Lets any bytes stand as one word on a space-separated line: "a b" becomes 612062.
std::string Hex(const std::string& s) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

bool Unhex(const std::string& s, std::string* out) {
  if (s.size() % 2) return false;
  out->clear();
  for (size_t i = 0; i < s.size(); i += 2) {
    int v = 0;
    for (size_t k = i; k < i + 2; ++k) {
      const char c = s[k];
      // A bad digit takes off so much that v ends below zero in either place: f and then a bad
      // digit gives 15 * 16 - 1000 = -760.
      v = v * 16 + (c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1000);
    }
    if (v < 0) return false;
    *out += static_cast<char>(v);
  }
  return true;
}

bool Plain(const std::string& s) { return s.find_first_of("\t\n\r") == std::string::npos; }

// Makes the parents from the top down: /a/b/c gives /a, then /a/b. Results are not looked at,
// since mkdir also fails for a folder that exists, and a real failure shows when Write opens its
// file.
void MakeFolders(const std::string& file) {
  for (size_t at = file.find('/', 1); at != std::string::npos; at = file.find('/', at + 1))
    mkdir(file.substr(0, at).c_str(), 0700);
}

}  // namespace

FontMatchCache& FontMatchCache::Instance() {
  static FontMatchCache* cache = [] {
    const std::string path = Env("VK_FONT_MATCH_CACHE") != "off" ? vkkrn::UserCachePath("font-matches") : "";
    return new FontMatchCache(path);  // never destroyed: used until exit
  }();
  return *cache;
}

FontMatchCache::FontMatchCache(std::string path) : path_(std::move(path)) {}

FontMatchCache::Stamp FontMatchCache::StampOf(const std::string& path) {
  Stamp s;
  s.path = path;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    s.exists = true;
    s.mtime = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    s.size = static_cast<long long>(st.st_size);
  }
  return s;
}

// What steers fontconfig's answers besides its files.
std::string FontMatchCache::Environment() {
  std::string e;
  for (const char* name : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "FC_LANG", "LANG", "LC_ALL",
                           "LC_CTYPE", "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
    e += Hex(std::string(name) + "=" + Env(name)) + ",";
  return e;
}

// Every configuration file, configuration folder and font folder the
// configuration read, and the usual places of files it looks for but did
// not find, so that a file made there later shows too.
std::vector<FontMatchCache::Stamp> FontMatchCache::WatchList(FcConfig* config) const {
  std::vector<std::string> paths = {"/etc/fonts", "/etc/fonts/conf.d", "/etc/fonts/local.conf",
                                    "/usr/share/fonts", "/usr/local/share/fonts"};
  const std::string home = Env("HOME"), xdgConfig = Env("XDG_CONFIG_HOME"), xdgData = Env("XDG_DATA_HOME");
  const std::string config_home = !xdgConfig.empty() ? xdgConfig : home.empty() ? "" : home + "/.config";
  const std::string data_home = !xdgData.empty() ? xdgData : home.empty() ? "" : home + "/.local/share";
  if (!home.empty()) {
    paths.push_back(home + "/.fonts");
    paths.push_back(home + "/.fonts.conf");
  }
  if (!config_home.empty()) {
    paths.push_back(config_home);
    paths.push_back(config_home + "/fontconfig");
    paths.push_back(config_home + "/fontconfig/fonts.conf");
    paths.push_back(config_home + "/fontconfig/conf.d");
  }
  if (!data_home.empty()) {
    paths.push_back(data_home);
    paths.push_back(data_home + "/fonts");
  }
  for (const char* name : {"FONTCONFIG_FILE", "FONTCONFIG_PATH"})
    if (!Env(name).empty()) paths.push_back(Env(name));
  // Each list must be released with FcStrListDone; the strings are copied into paths before that.
  FcStrList* lists[] = {FcConfigGetConfigFiles(config), FcConfigGetConfigDirs(config), FcConfigGetFontDirs(config)};
  for (FcStrList* list : lists) {
    if (!list) continue;
    while (FcChar8* s = FcStrListNext(list)) paths.push_back(reinterpret_cast<const char*>(s));
    FcStrListDone(list);
  }
  std::vector<Stamp> stamps;
  for (const std::string& p : paths)
    if (!p.empty() && Plain(p)) stamps.push_back(StampOf(p));
  return stamps;
}

void FontMatchCache::Load() {
  if (loaded_) return;
  // Set before the checks, so a missing or stale file is not read again on each lookup.
  loaded_ = true;
  valid_ = false;
  if (path_.empty()) return;
  std::ifstream in(path_);
  if (!in) return;
  in.seekg(0, std::ios::end);
  if (in.tellg() > kMaxFileBytes) return;
  in.seekg(0);
  std::string line;
  if (!std::getline(in, line) || line != kHeader) return;
  if (!std::getline(in, line) || line != "env " + Environment()) return;
  // Gathered in locals, so an early return leaves the members empty and valid_ false.
  std::vector<Stamp> stamps;
  std::unordered_map<std::string, CachedMatch> entries;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == "stamp") {
      Stamp s;
      int exists = 0;
      fields >> exists >> s.mtime >> s.size;
      // Eats the one space after the size, so getline takes the rest as the path, inner spaces
      // included: "stamp 1 90 12 /a b" gives /a b.
      fields.get();
      std::getline(fields, s.path);
      if (!fields.eof() && fields.fail()) return;
      s.exists = exists != 0;
      const Stamp now = StampOf(s.path);
      // A path that was missing and still is counts as unchanged; its time and size are not
      // compared.
      if (now.exists != s.exists || (s.exists && (now.mtime != s.mtime || now.size != s.size))) return;
      stamps.push_back(s);
    } else if (kind == "entry") {
      std::string hexKey, key;
      CachedMatch m;
      fields >> hexKey >> m.index;
      fields.get();
      std::string rest;
      std::getline(fields, rest);
      const size_t tab = rest.find('\t');
      if (fields.bad() || tab == std::string::npos || !Unhex(hexKey, &key) || m.index < 0 || m.index > 0xFFFF ||
          entries.size() >= kMaxEntries)
        return;
      m.file = rest.substr(0, tab);
      m.family = rest.substr(tab + 1);
      entries[key] = m;
    } else {
      return;
    }
  }
  // Without stamps no later change could be noticed, so such a file is not used.
  if (stamps.empty()) return;
  stamps_ = std::move(stamps);
  entries_ = std::move(entries);
  valid_ = true;
}

bool FontMatchCache::Valid() {
  std::lock_guard<std::mutex> lock(mutex_);
  Load();
  return valid_;
}

bool FontMatchCache::Find(const std::string& key, CachedMatch* out) {
  std::lock_guard<std::mutex> lock(mutex_);
  Load();
  if (!valid_) return false;
  auto it = entries_.find(key);
  if (it == entries_.end()) return false;
  *out = it->second;
  return true;
}

void FontMatchCache::Add(const std::string& key, const CachedMatch& match, FcConfig* config) {
  if (!config || !Plain(match.file) || !Plain(match.family) || match.file.empty()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  Load();
  if (path_.empty()) return;
  if (!valid_) {
    // Made anew from the configuration that gave this answer.
    stamps_ = WatchList(config);
    entries_.clear();
    valid_ = !stamps_.empty();
    if (!valid_) return;
  }
  // A full map still takes a new answer for a key it holds; only new keys are turned away.
  if (entries_.size() >= kMaxEntries && !entries_.count(key)) return;
  entries_[key] = match;
  Write();
}

// Written whole to a file of its own, then renamed over the old one, so a
// reader sees either file complete.
void FontMatchCache::Write() {
  std::string text = std::string(kHeader) + "\nenv " + Environment() + "\n";
  for (const Stamp& s : stamps_)
    text += "stamp " + std::to_string(s.exists ? 1 : 0) + " " + std::to_string(s.mtime) + " " +
            std::to_string(s.size) + " " + s.path + "\n";
  for (const auto& [key, m] : entries_)
    text += "entry " + Hex(key) + " " + std::to_string(m.index) + " " + m.file + "\t" + m.family + "\n";
  MakeFolders(path_);
  // The process id keeps two processes from writing one temporary file; threads sharing this
  // object are kept apart by the mutex. O_EXCL makes open fail on a leftover, and then only the
  // map in memory has the new match.
  const std::string temp = path_ + "." + std::to_string(getpid()) + ".tmp";
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return;
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  const bool wrote = done == text.size();
  const bool closed = close(fd) == 0;
  // close can report a late write error, so it counts too. On any failure the old file stays and
  // the temporary one is removed.
  if (!wrote || !closed || rename(temp.c_str(), path_.c_str()) != 0) unlink(temp.c_str());
}

}  // namespace vkdrw
