// Small list and record services the recognition passes share: blank word
// texts, outline list elements, a row's blob count and the freeing of
// segmentation blobs with their outline trees.
#ifndef ENGINE_CONTROL_LISTS_H
#define ENGINE_CONTROL_LISTS_H

#include <stdint.h>

class STRING;
struct SLINK;
struct TEXT_ROW;
struct CHOP_OUTLINE;
struct CHOP_BLOB;

// A new string of count blanks; 1, or 2 with nothing handed out.
int make_blank_string(int32_t count, STRING** out);

// List-element copiers and the deleter of chain-coded outline lists; a failed
// copy is freed whole and *out stays null.
int copy_outline_element(const SLINK* source, SLINK** out);
int copy_chain_outline_element(const SLINK* source, SLINK** out);
void free_chain_outline_element(SLINK* outline);

// Outline-coded blobs of every word of the row.
int32_t count_row_blobs(const TEXT_ROW* row);

// Segmentation outlines: one outline with its point ring; a tree depth first
// (next, then children, then the outline); a blob with its whole tree.
void free_chop_outline(CHOP_OUTLINE* outline);
void free_chop_outline_tree(CHOP_OUTLINE* outline);
void free_chop_blob(CHOP_BLOB* blob);

#endif
