// The engine's fixed characters (the ones recognition rules name) by their
// ids in the loaded character set, and the expected vertical extent of each
// character in baseline-normalised units (baseline 64, x-height 192,
// ascender 256, descender 0).
#ifndef ENGINE_CHAR_TABLES_H
#define ENGINE_CHAR_TABLES_H

#include <stdint.h>

class CHAR_CODE_SET;
class STRING;
struct sdk_engine;
struct sdk_instance;

// field, UTF-8 text; the order is the record's field order.
#define CHAR_ID_TABLE_FIELDS(ROW)                                                                              \
  ROW(c, "c") ROW(i, "i") ROW(l, "l") ROW(f, "f") ROW(e, "e") ROW(o, "o") ROW(h, "h") ROW(n, "n")              \
  ROW(digit_0, "0") ROW(O, "O") ROW(Q, "Q") ROW(D, "D") ROW(u, "u") ROW(T, "T") ROW(underscore, "_")           \
  ROW(space, " ") ROW(full_stop, ".") ROW(v, "v") ROW(V, "V") ROW(w, "w") ROW(W, "W") ROW(t, "t")              \
  ROW(slash, "/") ROW(backslash, "\\") ROW(I, "I") ROW(equals, "=") ROW(hyphen, "-") ROW(digit_1, "1")         \
  ROW(exclamation, "!") ROW(U, "U") ROW(E, "E") ROW(F, "F") ROW(G, "G") ROW(asterisk, "*") ROW(a, "a")         \
  ROW(C, "C") ROW(ampersand, "&") ROW(digit_6, "6") ROW(digit_2, "2") ROW(digit_3, "3") ROW(digit_4, "4")      \
  ROW(digit_9, "9") ROW(less_than, "<") ROW(commercial_at, "@") ROW(registered, "\u00AE")                      \
  ROW(copyright, "\u00A9") ROW(grave, "`") ROW(apostrophe, "'") ROW(greater_than, ">")                         \
  ROW(left_paren, "(") ROW(right_paren, ")") ROW(r, "r") ROW(R, "R") ROW(H, "H") ROW(A, "A") ROW(L, "L")       \
  ROW(d, "d") ROW(g, "g") ROW(cent, "\u00A2") ROW(digit_7, "7") ROW(question, "?") ROW(q, "q")                 \
  ROW(left_brace, "{") ROW(right_brace, "}") ROW(left_bracket, "[") ROW(right_bracket, "]") ROW(J, "J")        \
  ROW(right_guillemet, "\u00BB") ROW(j, "j") ROW(b, "b") ROW(section, "\u00A7")                                \
  ROW(left_single_quote, "\u2018") ROW(pound, "\u00A3") ROW(yen, "\u00A5") ROW(euro, "\u20AC")                 \
  ROW(semicolon, ";") ROW(colon, ":") ROW(tilde, "~") ROW(s, "s") ROW(S, "S") ROW(z, "z") ROW(Z, "Z")          \
  ROW(digit_5, "5") ROW(digit_8, "8") ROW(K, "K") ROW(k, "k") ROW(percent, "%") ROW(plus, "+")                 \
  ROW(dollar, "$") ROW(B, "B") ROW(vertical_bar, "|") ROW(comma, ",") ROW(M, "M") ROW(m, "m") ROW(N, "N")      \
  ROW(P, "P") ROW(p, "p") ROW(X, "X") ROW(x, "x") ROW(Y, "Y") ROW(y, "y")

struct CHAR_ID_TABLE {
#define CHAR_ID_FIELD(name, text) int32_t name = -1;
  CHAR_ID_TABLE_FIELDS(CHAR_ID_FIELD)
#undef CHAR_ID_FIELD
};

constexpr int kCharIdTableSize = 101;
static_assert(sizeof(CHAR_ID_TABLE) == kCharIdTableSize * sizeof(int32_t), "one id per fixed character");
// The characters in field order.
extern const char* const kCharIdTableCharacters[kCharIdTableSize];

struct CHAR_EXTENT {
  int16_t bottom;
  int16_t top;
  int16_t alnum;  // 1 for letters and digits
};

constexpr int kCharExtentCount = 300;
struct CHAR_EXTENT_TABLE {
  CHAR_EXTENT entries[kCharExtentCount];  // by character-set id; all zero: nothing expected
};

// Each field becomes the character's id in set, or -1. 1, or -13 without arguments.
int fill_char_id_table(const CHAR_CODE_SET* set, CHAR_ID_TABLE* table);
// Clears the table; when language contains "en" stores the English extents
// of every listed character whose id lies below 300. 1, or -13.
int fill_char_extent_table(const CHAR_CODE_SET* set, const char* language, CHAR_EXTENT_TABLE* table);
// The engine's tables follow the engine's language text, an instance's its
// language code (2: English).
int fill_engine_char_tables(const CHAR_CODE_SET* set, sdk_engine* engine);
int fill_instance_char_tables(const CHAR_CODE_SET* set, sdk_instance* instance);

#endif
