/*
 * Builds a per-user cache path from the environment on each call, and neither creates nor checks
 * anything on disk.
 */
#include "UserCachePath.h"

#include <cstdlib>

namespace vkkrn {

std::string UserCachePath(const char* name) {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/vk/" + name;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.cache/vk/" + name;
  return "";
}

}  // namespace vkkrn
