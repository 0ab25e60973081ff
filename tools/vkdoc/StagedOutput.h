// An output file written under a hidden temporary name in its target's
// folder and renamed onto the target only once complete: a failed, stopped
// or killed run leaves neither a partial file nor a damaged earlier one.
#pragma once

#include <string>

namespace vkdoc {

struct WatchedFile;

class StagedOutput {
 public:
  explicit StagedOutput(std::string target) : m_target(std::move(target)) {}
  ~StagedOutput() { Discard(); }
  StagedOutput(const StagedOutput&) = delete;
  StagedOutput& operator=(const StagedOutput&) = delete;

  // Creates the temporary file; false with errno set when it cannot be made.
  bool Reserve();
  // The name to write to.
  const std::string& Path() const { return m_temp; }
  const std::string& Target() const { return m_target; }
  // Renames the temporary file onto the target; false with errno set.
  bool Commit();
  // Removes the temporary file unless it was committed.
  void Discard();

 private:
  std::string m_target;
  std::string m_temp;
  WatchedFile* m_watch = nullptr;
  bool m_committed = false;
  bool m_inPlace = false;  // a target that is no regular file is written directly
};

}  // namespace vkdoc
