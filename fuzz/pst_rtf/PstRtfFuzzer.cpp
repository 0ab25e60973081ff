// Arbitrary property bytes through the RTF body reader: the compressed-RTF
// property, HTML out of RTF, the font-table scan, the header rows and a BMP
// picture into a body.
#include <cstddef>
#include <cstdint>
#include <string>

#include "PstRtf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (2 << 20)) return 0;
  std::string body;
  int32_t kind = -1;
  pstmsg::RtfBody_Load(data, size, body, &kind);
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string html;
  pstmsg::Rtf_ExtractHtml(text, html);
  pstmsg::Html_CleanRtfHtml(html);
  pstmsg::RtfFontTable table;
  if (table.Scan(text.data(), text.size()) == 1) {
    int32_t n = -1;
    table.FontForCodePage(932, &n);
    table.DefaultFont(&n);
  }
  const std::string sender = "J\xC3\xA9r\xC3\xB4me {x}", date = "Wed Jan 01, 2020", subject = "\xE2\x82\xAC\\";
  pstmsg::RtfHeaderValues v;
  v.sender = &sender;
  v.date = &date;
  v.subject = &subject;
  std::string rtf = text;
  pstmsg::Body_InsertRtfHeaderBlock(rtf, v, 1041);
  std::string target = "{\\rtf1 a \\objattph  b}";
  pstmsg::RtfPictInserter ins;
  ins.body = &target;
  ins.offset = 9;
  ins.InsertBitmap(data, size, 1);
  return 0;
}
