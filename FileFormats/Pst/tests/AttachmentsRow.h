// The attachments row of a mail header block as an independent parse gives
// the parts: names with their sizes (below 1 KiB in bytes, else in KiB
// rounded up). Shared by the test executables of the mail plug-in.
#pragma once
#include <rapidjson/document.h>

#include <cstring>
#include <string>

namespace psttest {

inline std::string SizedName(const std::string& name, size_t n) {
  return name + (n < 1024 ? " (" + std::to_string(n) + " B)" : " (" + std::to_string((n + 1023) / 1024) + " KB)");
}

// The attachments row as Python's email parser names and sizes the parts
// whose disposition is "attachment" (a part it names not is "Attach" and
// its place in the row, counted from 0).
inline std::string AttachmentsRow(const rapidjson::Value& attachments) {
  std::string listed;
  int k = 0;
  for (const auto& a : attachments.GetArray()) {
    if (!a["disposition"].IsString() || std::string(a["disposition"].GetString()) != "attachment") continue;
    if (!listed.empty()) listed += "; ";
    listed += SizedName(a["filename"].IsString() ? a["filename"].GetString() : "Attach" + std::to_string(k),
                        strlen(a["data"].GetString()) / 2);
    ++k;
  }
  return listed;
}

}  // namespace psttest
