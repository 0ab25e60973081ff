// The family requests fontconfig answered, kept across processes: reading
// fontconfig's configuration takes longer than opening a small office file,
// and the answers only change when a configuration file, a font folder or
// the environment that steers fontconfig changes. The file records each of
// those (its modification time and size, or that it was missing); any
// difference makes the whole file stale, and the answers come from
// fontconfig again.
#ifndef VK_DRAWING_FONT_MATCH_CACHE_H
#define VK_DRAWING_FONT_MATCH_CACHE_H

#include <fontconfig/fontconfig.h>

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace vkdrw {

struct CachedMatch {
  std::string file;
  int index = 0;
  std::string family;
};

class FontMatchCache {
 public:
  // The user's cache ($XDG_CACHE_HOME or ~/.cache, "vk/font-matches"); none
  // without either, or when VK_FONT_MATCH_CACHE is "off".
  static FontMatchCache& Instance();
  explicit FontMatchCache(std::string path);

  // The file is there and nothing it was made from has changed.
  bool Valid();
  bool Find(const std::string& key, CachedMatch* out);
  // Records an answer of config (which gives the files and folders to watch
  // when the file is made anew) and writes the file.
  void Add(const std::string& key, const CachedMatch& match, FcConfig* config);

 private:
  struct Stamp {
    std::string path;
    bool exists = false;
    long long mtime = 0;  // nanoseconds
    long long size = 0;
  };
  void Load();
  static Stamp StampOf(const std::string& path);
  static std::string Environment();
  std::vector<Stamp> WatchList(FcConfig* config) const;
  void Write();

  std::mutex mutex_;
  std::string path_;
  bool loaded_ = false;
  bool valid_ = false;
  std::vector<Stamp> stamps_;
  std::unordered_map<std::string, CachedMatch> entries_;
};

}  // namespace vkdrw

#endif
