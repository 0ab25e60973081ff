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
#define CHAR_ID_TABLE_FIELDS(X)                                                                               \
  X(c, "c") X(i, "i") X(l, "l") X(f, "f") X(e, "e") X(o, "o") X(h, "h") X(n, "n") X(digit_0, "0") X(O, "O")  \
  X(Q, "Q") X(D, "D") X(u, "u") X(T, "T") X(underscore, "_") X(space, " ") X(full_stop, ".") X(v, "v")       \
  X(V, "V") X(w, "w") X(W, "W") X(t, "t") X(slash, "/") X(backslash, "\\") X(I, "I") X(equals, "=")         \
  X(hyphen, "-") X(digit_1, "1") X(exclamation, "!") X(U, "U") X(E, "E") X(F, "F") X(G, "G")                \
  X(asterisk, "*") X(a, "a") X(C, "C") X(ampersand, "&") X(digit_6, "6") X(digit_2, "2") X(digit_3, "3")    \
  X(digit_4, "4") X(digit_9, "9") X(less_than, "<") X(commercial_at, "@") X(registered, "\u00AE")           \
  X(copyright, "\u00A9") X(grave, "`") X(apostrophe, "'") X(greater_than, ">") X(left_paren, "(")           \
  X(right_paren, ")") X(r, "r") X(R, "R") X(H, "H") X(A, "A") X(L, "L") X(d, "d") X(g, "g")                 \
  X(cent, "\u00A2") X(digit_7, "7") X(question, "?") X(q, "q") X(left_brace, "{") X(right_brace, "}")       \
  X(left_bracket, "[") X(right_bracket, "]") X(J, "J") X(right_guillemet, "\u00BB") X(j, "j") X(b, "b")     \
  X(section, "\u00A7") X(left_single_quote, "\u2018") X(pound, "\u00A3") X(yen, "\u00A5")                   \
  X(euro, "\u20AC") X(semicolon, ";") X(colon, ":") X(tilde, "~") X(s, "s") X(S, "S") X(z, "z") X(Z, "Z")   \
  X(digit_5, "5") X(digit_8, "8") X(K, "K") X(k, "k") X(percent, "%") X(plus, "+") X(dollar, "$") X(B, "B") \
  X(vertical_bar, "|") X(comma, ",") X(M, "M") X(m, "m") X(N, "N") X(P, "P") X(p, "p") X(X, "X") X(x, "x")  \
  X(Y, "Y") X(y, "y")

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
