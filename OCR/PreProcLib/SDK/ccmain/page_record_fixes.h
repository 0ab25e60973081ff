// Language corrections of a page's records in the result buffer, run once
// every word is written: the script consistency and the large/small forms
// of Japanese characters, and the case of Russian capitals that are too
// small. They change only ids, texts and alternatives.
#ifndef ENGINE_PAGE_RECORD_FIXES_H
#define ENGINE_PAGE_RECORD_FIXES_H

#include <stdint.h>

class CHAR_CODE_SET;
class HISTOGRAM;
struct sdk_instance;

// Each 1.
int kana_script_fix(sdk_instance* instance);
int kana_size_variant_fix(sdk_instance* instance);
// 1, or 2 when memory for a histogram runs out.
int cyrillic_case_fix_page(sdk_instance* instance, const CHAR_CODE_SET* charset);
int cyrillic_case_fix_block(sdk_instance* instance, const CHAR_CODE_SET* charset, const HISTOGRAM& lower_heights,
                            const HISTOGRAM& upper_heights, int32_t first, int32_t last);

#endif
