// The bullets of the Symbol and Wingdings faces, which are not installed
// here: their codes (U+F0xx or the low byte) as the Unicode characters they
// show, to be drawn in a face that has them.
#ifndef VK_COMMON_SYMBOLFACECODES_H
#define VK_COMMON_SYMBOLFACECODES_H

#include <cstdint>

enum SymbolFaceKind { kSymbolFaceNone = 0, kSymbolFaceSymbol = 1, kSymbolFaceWingdings = 2 };

// A face with installed glyphs for the characters below.
extern const char kSymbolFaceStandIn[];

// The face's kind by its name, letter case aside.
SymbolFaceKind SymbolFace_Kind(const char* face);

// The character a bullet code of the face shows, 0 when it has none here.
uint32_t SymbolFace_BulletCodePoint(uint32_t code, SymbolFaceKind kind);

#endif
