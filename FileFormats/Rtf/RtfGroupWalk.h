// The group walk of the destination readers that only pick words and bytes.
#ifndef VK_RTF_RTFGROUPWALK_H
#define VK_RTF_RTFGROUPWALK_H

#include <cstdint>

#include "RtfFilter.h"
#include "RtfModel.h"
#include "RtfParser.h"
#include "vkstatus.h"

// The rest of a destination's group, nested groups included: onWord sees each
// control word (read without changing the group's modes), onByte every other
// byte but braces. The closing brace is put back.
template <typename OnWord, typename OnByte>
int RtfTranslator_ReadGroupWords(RtfDocument* document, RtfInputReader* reader, OnWord onWord, OnByte onByte) {
  RtfParserState* story = document->body;
  int32_t depth = 1;
  for (;;) {
    uint8_t b = 0;
    int status = reader->ReadByte(&b);
    if (status != VK_SUCCESS) return RtfParser_EndOfInput(status);
    if (b == '{') {
      ++depth;
    } else if (b == '}') {
      if (--depth == 0) {
        reader->Seek(-1, 1);
        break;
      }
    } else if (b == '\\') {
      RtfToken token;
      status = RtfParser_ReadWordKeepState(reader, story, &token);
      if (status != VK_SUCCESS) return status;
      status = onWord(token);
      if (status != VK_SUCCESS) return status;
    } else {
      status = onByte(b);
      if (status != VK_SUCCESS) return status;
    }
  }
  return Rtf_StatusCheck(document->statusRecord);
}

#endif
