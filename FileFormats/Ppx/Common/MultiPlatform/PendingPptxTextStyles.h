// The text-body layout reaches the text styles through this name.
#ifndef VK_PPX_PENDINGPPTXTEXTSTYLES_H
#define VK_PPX_PENDINGPPTXTEXTSTYLES_H

#include "PptxTextStyles.h"

#endif
