// Bold and italic settled over the page's records: a vote per word, short
// and undecided words following their decided neighbours, then words held
// against their line (and, for bold, the page). Flags bit 0 (bold) and bit 1
// (italic) of the records are rewritten in place.
#ifndef ENGINE_PAGE_STYLE_H
#define ENGINE_PAGE_STYLE_H

struct sdk_instance;

// Each 1, or 2 when memory runs out; nothing is done while the instance
// counts no words on the page.
int page_font_attribute_pass(sdk_instance* instance);
int page_bold_pass(sdk_instance* instance);
int page_italic_pass(sdk_instance* instance);

#endif
