// The HTML family's load options, a record the host's requests may point to.
#ifndef VK_HTM_HTMLLOADOPTIONS_H
#define VK_HTM_HTMLLOADOPTIONS_H

#include <cstddef>
#include <cstdint>

#include "vkfil.h"

#define VK_HTML_HOSTLIST_SIZE 2024

#pragma pack(push, 1)
struct HtmlLoadOptions {
  uint32_t uStructSize;                   /*    0 */
  char ImageHosts[VK_HTML_HOSTLIST_SIZE]; /*    4: "|"-separated host patterns */
  int32_t JavaScript;                     /* 2028: non-zero runs scripts */
  int32_t Mode;                           /* 2032: 0 or 2 accepted */
};
#pragma pack(pop)
static_assert(offsetof(HtmlLoadOptions, ImageHosts) == 4, "host list");
static_assert(offsetof(HtmlLoadOptions, JavaScript) == 2028, "JavaScript flag");
static_assert(offsetof(HtmlLoadOptions, Mode) == 2032, "mode");
static_assert(sizeof(HtmlLoadOptions) == 2036, "HtmlLoadOptions size");

#endif
