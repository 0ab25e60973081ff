// vkdoc commands on intermediate OCR documents (.vkd), through the writer API.
#pragma once

#include "CommandLine.h"
#include "vkdocwrt.h"

namespace vkdoc {

// True when the writer reads the file as an intermediate OCR document;
// info then holds its page count and kind.
bool ReadVkdInfo(const std::string& path, DOCWRTVKDFILEINFO* info);

// Exit codes as main's: 0 done, 1 failed, 2 usage.
int RunVkdInfo(const Options& o, const DOCWRTVKDFILEINFO& info);
int RunVkdConvert(const Options& o, const DOCWRTVKDFILEINFO& info, STATUSCALLBACK poll);

}  // namespace vkdoc
