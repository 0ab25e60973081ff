// Folders the kernel works in.
#ifndef VKKRN_KERNEL_PATHS_H
#define VKKRN_KERNEL_PATHS_H

#include <string>

namespace vkkrn {

// Folder holding libvkkrn.so (or the executable the kernel is linked into).
std::string KernelDirectory();
// $TMPDIR when it names a folder, else /tmp; no trailing slash.
std::string TempDirectory();
// Copies text into buffer of size bytes; false (buffer emptied) if it does not fit.
bool CopyOut(const std::string& text, char* buffer, size_t size);

}  // namespace vkkrn

#endif
