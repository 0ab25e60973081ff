// The page's skew gradient (dy/dx) from the median line fits of its rows,
// each row weighted by its blob count and fit error.
#ifndef ENGINE_PAGE_GRADIENT_H
#define ENGINE_PAGE_GRADIENT_H

#include "ccstruct/blob_box.h"

struct sdk_instance;

int estimate_page_gradient(sdk_instance* instance, TO_TEXT_BLOCK_LIST* blocks, float* gradient, float* error);
int estimate_page_gradient_blended(sdk_instance* instance, TO_TEXT_BLOCK_LIST* blocks, float* gradient, float* error);
int estimate_gradient_scaled(sdk_instance* instance, TO_TEXT_BLOCK_LIST* blocks, float* gradient, float* error,
                             float error_divisor);

#endif
