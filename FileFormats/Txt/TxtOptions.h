// The host's text options and the "TXT2" layout block that keeps a file's
// page starts in the filter-data slot between calls.
#ifndef VK_TXT_TXTOPTIONS_H
#define VK_TXT_TXTOPTIONS_H

#include <cstddef>
#include <cstdint>

#include "vkfil.h"

#pragma pack(push, 4)
struct TxtLoadOptions {
  uint32_t uStructSize;      //   0
  int32_t Force;             //   4: load as text whatever the host named the file
  uint32_t TextColor;        //   8: 0x00BBGGRR
  uint32_t TextBackColor;    //  12: document-core output only
  int32_t FontSize;          //  16: points
  char FaceName[32];         //  20: UTF-8, NUL-terminated
  int32_t Bold;              //  52
  int32_t Italic;            //  56
  int32_t Underline;         //  60
  int32_t Strikeout;         //  64
  int32_t EncodingHint;      //  68
  uint32_t PageColor;        //  72
  int32_t RenderingMode;     //  76: 2 = hint 1, else hint 2
  int32_t WordWrap;          //  80
  int32_t TabSize;           //  84: 0 = tabs are not expanded
  uint32_t AutoSize;         //  88: bit 0 width, bit 1 height
  double MinAutoWidth;       //  92: settings unit
  double MinAutoHeight;      // 100
};
#pragma pack(pop)
static_assert(sizeof(TxtLoadOptions) == 108, "text options are 108 bytes");
static_assert(offsetof(TxtLoadOptions, FaceName) == 20 && offsetof(TxtLoadOptions, EncodingHint) == 68 &&
                  offsetof(TxtLoadOptions, TabSize) == 84 && offsetof(TxtLoadOptions, MinAutoWidth) == 92 &&
                  offsetof(TxtLoadOptions, MinAutoHeight) == 100,
              "text option offsets");
static_assert(sizeof(RenderSettings) == 68, "page settings are 68 bytes");

enum : uint32_t {
  kTxtAutoWidth = 1,
  kTxtAutoHeight = 2,
};

constexpr uint32_t kTxtLayoutTag = VK_TAG('T', 'X', 'T', '2');
constexpr uint32_t kTxtPackageTag = VK_TAG('T', 'X', 'T', '0');

// "TXT2" block head; the data area follows at byte 40.
struct TxtLayoutBlockHead {
  uint32_t Tag;              //  0
  uint32_t UsedLength;       //  4: 40 + data area
  int32_t PageCount;         //  8
  int32_t ContentWidth;      // 12
  int32_t ContentHeight;     // 16
  int32_t OffsetCount;       // 20
  int32_t OffsetCapacity;    // 24
  int32_t OffsetsAt;         // 28: inside the data area, or -1
  int32_t SettingsAt;        // 32
  int32_t OptionsAt;         // 36
};
static_assert(sizeof(TxtLayoutBlockHead) == 40, "layout block head is 40 bytes");

#endif
