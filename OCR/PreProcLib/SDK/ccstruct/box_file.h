// Box files: one character a line with its box (y upwards) and, optionally,
// its page. The readers take lines one at a time and skip what they cannot
// read.
#ifndef ENGINE_BOX_FILE_H
#define ENGINE_BOX_FILE_H

#include <stdint.h>
#include <stdio.h>

constexpr int kBoxTextSize = 25;  // 24 bytes of UTF-8 and the terminator

// Reads lines until one holds a box for the target page (-1: any page) and
// gives its values. At the end of the file the file is closed and the
// answer is false. text must hold kBoxTextSize bytes.
bool read_next_box(int target_page, FILE* box_file, char* text, int* left, int* bottom, int* right, int* top);
bool read_next_box_any_page(FILE* box_file, char* text, int* left, int* bottom, int* right, int* top);

#endif
