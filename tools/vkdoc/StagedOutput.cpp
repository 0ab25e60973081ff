#include "StagedOutput.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Interrupts.h"

namespace vkdoc {
namespace {

// The mode a new file gets from the process's umask (mkstemp makes 0600).
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

bool StagedOutput::Reserve() {
  // A device or a pipe is written in place: renaming over it would replace
  // the node itself.
  struct stat st;
  if (::stat(m_target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) return errno = EISDIR, false;
    m_temp = m_target;
    m_inPlace = true;
    return true;
  }
  const size_t slash = m_target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : m_target.substr(0, slash + 1);
  std::string name = folder + ".vkdoc-XXXXXX";
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back(0);
  const int fd = mkstemp(buffer.data());
  if (fd < 0) return false;
  m_temp = buffer.data();
  m_watch = WatchFile(m_temp.c_str());
  fchmod(fd, NewFileMode());
  close(fd);
  return true;
}

bool StagedOutput::Commit() {
  if (m_inPlace) return m_committed = true;
  if (m_temp.empty() || std::rename(m_temp.c_str(), m_target.c_str()) != 0) return false;
  UnwatchFile(m_watch);
  m_committed = true;
  return true;
}

void StagedOutput::Discard() {
  if (m_committed || m_temp.empty() || m_inPlace) return;
  const int saved = errno;
  unlink(m_temp.c_str());
  UnwatchFile(m_watch);
  m_temp.clear();
  errno = saved;
}

}  // namespace vkdoc
