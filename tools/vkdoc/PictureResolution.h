// The resolution of a picture that stores none.
#pragma once

namespace vkdoc {

// given (--dpi) when set; else the resolution at which width x height
// pixels are a paper size (A4, Letter, Legal, either way up) when that lies
// between 150 and 600 dpi; else 300.
int PictureResolution(int width, int height, int given);

}  // namespace vkdoc
