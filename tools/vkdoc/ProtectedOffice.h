// Password-protected Office Open XML files (a compound file holding the
// encrypted package), which the host's format table does not know yet.
#pragma once

#include <string>

namespace vkdoc {

struct ProtectedPackage {
  bool found = false;    // the file is such a package
  std::string format;    // "Word document (DOCX)", ...; empty when not told
  int status = 0;        // of the decryption when a password was given
};

// Looks at the file; with a password the package is decrypted in memory to
// tell which application's document it is.
ProtectedPackage InspectProtectedPackage(const std::string& path, const char* password);

}  // namespace vkdoc
