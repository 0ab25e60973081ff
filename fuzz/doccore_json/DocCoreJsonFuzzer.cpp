// Feeds arbitrary bytes to the JSON import; whatever imports is exported
// again. Every input must leave the resource tracker as it found it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "VKDocCoreEditDocument.h"
#include "VKDocCoreJsonReader.h"
#include "VKDocCoreJsonWriter.h"
#include "vkkrn_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int64_t before = V_ResourceCount(0);
  {
    EditDocumentPtr doc = CVKDocCoreEditDocument::New();
    if (!doc || doc->InstallDefaultProps() != 1) std::abort();
    // The import reads up to the first zero byte of a zero-terminated buffer.
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    if (ImportJsonText(*doc, text.data()) == 1) {
      std::string out;
      CVKDocCoreJsonWriter writer(*doc, out);
      writer.WriteDocument();
    }
  }
  if (V_ResourceCount(0) != before) std::abort();
  return 0;
}
