// Where a save is written: a new file beside its target, renamed over the
// target only once the writer has written and closed all of it, so a failed
// save leaves the earlier file as it was and nothing half-written behind.
#ifndef VK_DOCWRT_SAFESAVE_H
#define VK_DOCWRT_SAFESAVE_H

#include <string>

class SafeSave {
 public:
  SafeSave() = default;
  ~SafeSave() { Discard(); }
  SafeSave(const SafeSave&) = delete;
  SafeSave& operator=(const SafeSave&) = delete;

  // Picks the file to write. A target served by redirection, or one that
  // exists but is no regular file (a device, a pipe), is written in place:
  // it cannot be renamed over, and must never be replaced. A status.
  int Begin(const char* target);
  // The name the writer opens.
  const char* Path() const { return staged_ ? temp_.c_str() : target_.c_str(); }
  bool Staged() const { return staged_; }
  // Call once the writer closed the file with its status: on success the
  // new file replaces the target (a failed rename gives a negative status),
  // on failure it is removed. status, or the rename's failure.
  int Finish(int status);
  // Removes the new file unless it replaced the target.
  void Discard();

 private:
  std::string target_;
  std::string temp_;
  bool staged_ = false;
};

// Removes path when it is a regular file: what a writer that failed leaves
// of its output goes, a device or a folder never does.
void SafeSave_RemoveUnfinished(const char* path);

#endif
