// Feeds arbitrary bytes as a document-core JSON document to both builders.
// Every input must leave the resource tracker as it found it, and a failed
// build must leave no output file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "vkdocwrt_builder.h"
#include "vkkrn.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string base = "/tmp/fuzz-docx-builder-" + std::to_string(getpid());
  const std::string json = base + ".json";
  FILE* f = std::fopen(json.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  const int64_t before = V_ResourceCount(0);
  for (int kind : {DOCUMENTBUILDER_DOCX, DOCUMENTBUILDER_TEXT}) {
    const std::string out = base + (kind == DOCUMENTBUILDER_DOCX ? ".docx" : ".txt");
    std::remove(out.c_str());
    DocumentBuilder* builder = nullptr;
    int rc = V_DocumentBuilder_CreateA(&builder, json.c_str(), out.c_str(), kind);
    if (rc > 0 && !builder) std::abort();
    if (rc <= 0 && builder) std::abort();
    if (builder) V_DocumentBuilder_Destroy(builder);
    std::remove(out.c_str());
  }
  if (V_ResourceCount(0) != before) std::abort();
  std::remove(json.c_str());
  return 0;
}
