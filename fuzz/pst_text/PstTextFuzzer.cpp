// Arbitrary bytes through the message texts: charset names and conversion,
// the charset meta, escaping, base64 both ways, dates, MIME parameter
// values and compressed RTF.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "PstMessage.h"
#include "PstMime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  // The name sits at the very end of its own allocation, so a comparison
  // that runs past it is caught.
  std::vector<char> name(data, data + (size < 40 ? size : 40));
  pstmsg::Charset_ParseName(name.data(), name.size());
  std::string text(reinterpret_cast<const char*>(data), size);
  const uint64_t cs = pstmsg::Html_FindMetaCharset(text);
  std::string converted = text;
  pstmsg::Charset_ConvertToUtf8(converted, cs);
  pstmsg::Charset_ConvertToUtf8(converted, 6 | (static_cast<uint64_t>(size % 1300) << 32));
  pstmsg::IsUtf8(text);
  pstmsg::Html_InsertCharsetMeta(text);
  pstmsg::Html_Escape(text);
  pstmsg::Base64_Encode(data, size);
  std::vector<uint8_t> decoded(size + 1);
  size_t room = decoded.size();
  pstmsg::Base64_Decode(text.data(), text.size(), decoded.data(), &room);
  pstmsg::Date_ParseRfc822(text.c_str());
  std::string words = text;
  int utf8 = 0;
  pstmsg::Mime_DecodeEncodedWords(words, &utf8);
  if (size >= 8) {
    uint64_t ft = 0;
    memcpy(&ft, data, 8);
    pstmsg::Date_FormatFileTime(ft);
  }
  // The bytes as a disposition field and as one parameter value.
  PropertyList props;
  for (const char* param : {"filename=", "creation-date="})
    props.AddMimeParameter(text.data(), text.data() + text.size(), param, strlen(param));
  const char* vb = text.data();
  const char* ve = vb + text.size();
  std::string scratch;
  pstmsg::Mime_DecodeParameterValue(&vb, &ve, scratch);
  std::string rtf;
  pstmsg::CompressedRtf_Decode(data, size, rtf);
  return 0;
}
