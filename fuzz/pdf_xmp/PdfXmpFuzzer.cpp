// An XMP packet through the property writer: every property set at once,
// and the packet it writes must take the same properties again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "XmpPacket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using pdfengine::XmpProperty;
  using pdfengine::XmpValueKind;
  const std::vector<XmpProperty> properties = {
      {"http://purl.org/dc/elements/1.1/", "dc", "creator", XmpValueKind::kOrderedList, "A & <B>"},
      {"http://purl.org/dc/elements/1.1/", "dc", "title", XmpValueKind::kLanguageAlternative, "T\xC3\xADtulo"},
      {"http://purl.org/dc/elements/1.1/", "dc", "description", XmpValueKind::kLanguageAlternative, "'q'"},
      {"http://ns.adobe.com/pdf/1.3/", "pdf", "Producer", XmpValueKind::kText, "P \"x\""},
      {"http://ns.adobe.com/xap/1.0/", "xmp", "CreateDate", XmpValueKind::kText, "2020-01-02T03:04:05+00:00"}};
  std::string packet(reinterpret_cast<const char*>(data), size);
  if (!pdfengine::SetXmpProperties(&packet, properties)) {
    if (packet.size() != size) abort();  // a refused packet stays as it was
    return 0;
  }
  if (!pdfengine::SetXmpProperties(&packet, properties)) abort();  // what we wrote parses
  return 0;
}
