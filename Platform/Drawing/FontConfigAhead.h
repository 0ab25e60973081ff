// Reading the font configuration ahead of the first font request.
#pragma once

#include <fontconfig/fontconfig.h>

namespace vkdrw {

// Starts reading the configuration with its fonts on a thread (once per
// process); returns at once.
void StartFontConfigReadAhead();
// Waits for that reading and hands its configuration over (the caller owns
// it); null when none was started, it failed, or it was taken already.
FcConfig* TakeFontConfigReadAhead();

}  // namespace vkdrw
