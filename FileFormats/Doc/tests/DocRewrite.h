// A LibreOffice DOC read into its streams and written again with some bytes
// changed, for the tests of damaged files.
#ifndef VK_DOC_TESTS_REWRITE_H
#define VK_DOC_TESTS_REWRITE_H

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "CfbTestSupport.h"
#include "DocHostPages.h"

namespace doc_rewrite {

// A DOC file's streams, to write it again with some bytes changed; *word
// and *table index WordDocument and 1Table. False when either is missing.
inline bool ReadStreams(const std::string& path, std::vector<SynthNode>* streams, size_t* word, size_t* table) {
  const std::string raw = doc_host_pages::Read(path);
  if (raw.empty()) return false;
  OpenedCfb source(Bytes(raw.begin(), raw.end()));
  if (!source.ok) return false;
  streams->clear();
  *word = *table = 0;
  for (const char* name : {"\x01" "CompObj", "\x01" "Ole", "\x05" "DocumentSummaryInformation",
                           "\x05" "SummaryInformation", "1Table", "Data", "WordDocument"}) {
    Bytes data = source.Read(name);
    if (data.empty()) continue;
    if (std::string(name) == "1Table") *table = streams->size();
    if (std::string(name) == "WordDocument") *word = streams->size();
    streams->push_back(SynthNode{name, false, std::move(data), {}});
  }
  return !streams->empty() && (*streams)[*word].name == "WordDocument" && (*streams)[*table].name == "1Table";
}

// The streams written as a DOC file at path.
inline void WriteStreams(const std::vector<SynthNode>& streams, const std::string& path) {
  SyntheticCfb cfb(9);
  const Bytes file = cfb.Build(streams);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

}  // namespace doc_rewrite

#endif
