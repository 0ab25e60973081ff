// Where the libraries keep their caches across processes: the user's cache
// folder.
#ifndef VKKRN_USER_CACHE_PATH_H
#define VKKRN_USER_CACHE_PATH_H

#include <string>

namespace vkkrn {

// $XDG_CACHE_HOME/vk/<name>, else ~/.cache/vk/<name> (a file or a folder of
// the caller's); empty when neither is an absolute path.
std::string UserCachePath(const char* name);

}  // namespace vkkrn

#endif
