// The engine's tuning parameters: seven blocks (A to G) of flags, integers,
// reals, texts and one hook, read through an instance's pointer to the
// engine record. Every parameter has one line in this table: block,
// position, type, name and default. Names carry the block letter and
// position (c40_... is the fortieth parameter of block C) so a parameter is
// found by either. Parameters whose reader is not built yet keep the
// positional name alone and the neutral default (off, 0, empty).
#ifndef ENGINE_PARAMETERS_H
#define ENGINE_PARAMETERS_H

#include <stddef.h>
#include <stdint.h>

#include "ccutil/engine_string.h"

// Takes no argument and no context pointer, so a hook gets nothing from its caller about which
// engine or instance it is being called for.
typedef double (*SDK_NUMERIC_HOOK)();
// Default of D 73, so that set_defaults leaves a callable function in the field instead of null.
// It must be declared before the place where the table's default column is expanded, which is
// set_defaults.
double zero_hook();

// Tells a reader of ENGINE_PARAMETER_INFO which C++ type the named field has. The upper-case
// enumerators pair with the lower-case typedefs below: ENGINE_PARAM_INT32 describes a field
// declared as ENGINE_PARAM_int32. A new kind needs an enumerator, a typedef, a type macro in the
// source file and a column in the block counts there.
enum ENGINE_PARAMETER_TYPE : uint8_t {
  // Has the value 0, so a zero-filled record would read as a flag; the compile-time count check
  // keeps such records out of the array.
  ENGINE_PARAM_FLAG,
  ENGINE_PARAM_INT32,
  // Kept apart from double because the field size differs; float rows occur only in blocks D and
  // G, 35 and 8 of them.
  ENGINE_PARAM_FLOAT,
  ENGINE_PARAM_DOUBLE,
  // Used by ten rows: one in A, three in D, one in E and five in F.
  ENGINE_PARAM_INT64,
  // The field is a STRING object, not a character pointer, so code that reaches it through this
  // type must use the string's own methods.
  ENGINE_PARAM_TEXT,
  // Used by the single row D 73.
  ENGINE_PARAM_FUNCTION,
};

// One byte, not bool, so it can hold values other than 0 and 1. The table's defaults are 0 or 1,
// and the engine's flag setters reduce their argument to 0 or 1 before storing it, so a maintainer
// adding a setter should do the same. A default of 256 would be cut to 0 by the cast in
// assign_default.
typedef uint8_t ENGINE_PARAM_flag;
// Fixed width, so the field size does not depend on the platform's int; the integer defaults in
// the table, such as 39 for A 70, are plain int literals.
typedef int32_t ENGINE_PARAM_int32;
// The defaults carry the f suffix, but a double literal would also compile, since assign_default
// converts it explicitly and rounds it to float precision.
typedef float ENGINE_PARAM_float;
// Holds a default such as 0.15 without the loss that a float field would bring, so comparing the
// field with the same double literal still succeeds after set_defaults.
typedef double ENGINE_PARAM_double;
// The table gives these rows the int literal 0, which assign_default widens; a default beyond the
// int range is converted the same way without being cut.
typedef int64_t ENGINE_PARAM_int64;
// The one kind whose assignment can report a failure, which is why set_defaults and
// reset_for_startup return a status at all. The default in the table must be something that
// converts to const char*, because the STRING overload of assign_default takes that.
typedef STRING ENGINE_PARAM_text;
// Holds a bare function pointer. Value-initialisation makes it null first, and the constructor's
// call of set_defaults then puts zero_hook in it.
typedef SDK_NUMERIC_HOOK ENGINE_PARAM_function;

// X(block, position, type, name, default)
#define ENGINE_PARAMETER_TABLE(X) \
  X(A, 1, flag, a1_startup_flag, 1) \
  X(A, 2, flag, a2, 0) \
  X(A, 3, text, a3_startup_text, "") \
  X(A, 4, double, a4_startup_ratio, 0.15) \
  X(A, 5, text, a5_exception_suffix, ".exp") \
  X(A, 6, flag, a6, 0) \
  X(A, 7, flag, a7, 0) \
  X(A, 8, flag, a8, 0) \
  X(A, 9, flag, a9, 0) \
  X(A, 10, flag, a10, 0) \
  X(A, 11, flag, a11, 0) \
  X(A, 12, flag, a12, 0) \
  X(A, 13, flag, a13, 0) \
  X(A, 14, flag, a14, 0) \
  X(A, 15, flag, a15, 0) \
  X(A, 16, flag, a16, 0) \
  X(A, 17, flag, a17, 0) \
  X(A, 18, text, a18_punctuation_set, ",.;:'~@*") \
  X(A, 19, flag, a19, 0) \
  X(A, 20, flag, a20, 0) \
  X(A, 21, flag, a21, 0) \
  X(A, 22, flag, a22, 0) \
  X(A, 23, flag, a23, 0) \
  X(A, 24, flag, a24, 0) \
  X(A, 25, flag, a25, 0) \
  X(A, 26, flag, a26, 0) \
  X(A, 27, flag, a27, 0) \
  X(A, 28, flag, a28, 0) \
  X(A, 29, flag, a29, 0) \
  X(A, 30, flag, a30, 0) \
  X(A, 31, flag, a31, 0) \
  X(A, 32, flag, a32, 0) \
  X(A, 33, flag, a33, 0) \
  X(A, 34, flag, a34, 0) \
  X(A, 35, flag, a35, 0) \
  X(A, 36, flag, a36, 0) \
  X(A, 37, flag, a37, 0) \
  X(A, 38, flag, a38, 0) \
  X(A, 39, flag, a39, 0) \
  X(A, 40, flag, a40, 0) \
  X(A, 41, flag, a41, 0) \
  X(A, 42, flag, a42, 0) \
  X(A, 43, flag, a43, 0) \
  X(A, 44, flag, a44, 0) \
  X(A, 45, flag, a45, 0) \
  X(A, 46, int32, a46, 0) \
  X(A, 47, int32, a47, 0) \
  X(A, 48, int32, a48, 0) \
  X(A, 49, text, a49_opening_marks, "('`\"") \
  X(A, 50, text, a50_closing_punctuation, ").,;:?!") \
  X(A, 51, text, a51_closing_marks, ")'`\"") \
  X(A, 52, int32, a52, 0) \
  X(A, 53, int32, a53, 0) \
  X(A, 54, int32, a54, 0) \
  X(A, 55, int32, a55, 0) \
  X(A, 56, int32, a56, 0) \
  X(A, 57, int32, a57, 0) \
  X(A, 58, int32, a58, 0) \
  X(A, 59, int32, a59, 0) \
  X(A, 60, double, a60, 0.0) \
  X(A, 61, double, a61, 0.0) \
  X(A, 62, double, a62, 0.0) \
  X(A, 63, double, a63, 0.0) \
  X(A, 64, double, a64, 0.0) \
  X(A, 65, double, a65, 0.0) \
  X(A, 66, double, a66, 0.0) \
  X(A, 67, double, a67, 0.0) \
  X(A, 68, double, a68, 0.0) \
  X(A, 69, flag, a69_instance_flag, 0) \
  X(A, 70, int32, a70_instance_value, 39) \
  X(A, 71, flag, a71_instance_flag_2, 0) \
  X(A, 72, flag, a72_enable_caps_caps, 0) \
  X(A, 73, int32, a73_tradeoff, 1) \
  X(A, 74, int64, a74, 0) \
  X(A, 75, flag, a75_recognize_font_attributes, 1) \
  X(B, 1, text, b1_bar_chars, "%| ") \
  X(B, 2, text, b2_multi_piece_chars, "ij!?%\":;") \
  X(B, 3, flag, b3, 0) \
  X(B, 4, flag, b4, 0) \
  X(B, 5, flag, b5, 0) \
  X(B, 6, flag, b6, 0) \
  X(B, 7, flag, b7, 0) \
  X(B, 8, flag, b8, 0) \
  X(B, 9, flag, b9, 0) \
  X(B, 10, flag, b10, 0) \
  X(B, 11, flag, b11, 0) \
  X(B, 12, flag, b12, 0) \
  X(B, 13, flag, b13, 0) \
  X(B, 14, flag, b14, 0) \
  X(B, 15, flag, b15, 0) \
  X(B, 16, flag, b16, 0) \
  X(B, 17, flag, b17, 0) \
  X(B, 18, flag, b18, 0) \
  X(B, 19, flag, b19, 0) \
  X(B, 20, flag, b20, 0) \
  X(B, 21, flag, b21, 0) \
  X(B, 22, flag, b22, 0) \
  X(B, 23, flag, b23, 0) \
  X(B, 24, flag, b24, 0) \
  X(B, 25, flag, b25, 0) \
  X(B, 26, flag, b26, 0) \
  X(B, 27, flag, b27, 0) \
  X(B, 28, flag, b28, 0) \
  X(B, 29, flag, b29, 0) \
  X(B, 30, flag, b30, 0) \
  X(B, 31, flag, b31, 0) \
  X(B, 32, flag, b32, 0) \
  X(B, 33, flag, b33, 0) \
  X(B, 34, flag, b34, 0) \
  X(B, 35, flag, b35, 0) \
  X(B, 36, int32, b36, 0) \
  X(B, 37, int32, b37, 0) \
  X(B, 38, int32, b38, 0) \
  X(B, 39, int32, b39, 0) \
  X(B, 40, int32, b40, 0) \
  X(B, 41, int32, b41, 0) \
  X(B, 42, int32, b42, 0) \
  X(B, 43, int32, b43, 0) \
  X(B, 44, double, b44, 0.0) \
  X(B, 45, double, b45, 0.0) \
  X(B, 46, double, b46, 0.0) \
  X(B, 47, double, b47, 0.0) \
  X(B, 48, double, b48, 0.0) \
  X(B, 49, double, b49, 0.0) \
  X(B, 50, double, b50, 0.0) \
  X(B, 51, double, b51, 0.0) \
  X(B, 52, double, b52, 0.0) \
  X(B, 53, double, b53, 0.0) \
  X(B, 54, double, b54, 0.0) \
  X(B, 55, double, b55, 0.0) \
  X(B, 56, double, b56, 0.0) \
  X(B, 57, text, b57_sentence_marks, ".,") \
  X(B, 58, double, b58, 0.0) \
  X(B, 59, double, b59, 0.0) \
  X(B, 60, double, b60, 0.0) \
  X(B, 61, double, b61, 0.0) \
  X(B, 62, double, b62, 0.0) \
  X(B, 63, double, b63, 0.0) \
  X(B, 64, double, b64, 0.0) \
  X(B, 65, double, b65, 0.0) \
  X(B, 66, double, b66, 0.0) \
  X(B, 67, double, b67, 0.0) \
  X(B, 68, text, b68_full_height_chars, "!#$%&()/12346789?ABDEFGHIKLNQRT[]\\bdfhkl") \
  X(B, 69, text, b69_x_height_chars, "acegmnopqrsuvwxyz") \
  X(B, 70, text, b70_round_top_chars, "aenqr") \
  X(B, 71, text, b71_case_ambiguous_chars, "cCmMoO05sSuUvVwWxXzZ") \
  X(B, 72, text, b72_descender_case_chars, "pPyY") \
  X(B, 73, text, b73_ascender_chars, "!#$%&()/0123456789?ABCDEFGHIJKLMNOPQRSTUVWXYZ[]\\bdfhkl{|}") \
  X(B, 74, text, b74_descender_chars, "gjpqy") \
  X(B, 75, text, b75_baseline_chars, "!#$%&01246789?ABCDEFGHIKLMNORSTUVWXYZabcdehiklmnorstuvwxz") \
  X(B, 76, text, b76_dotted_chars, "ijt") \
  X(B, 77, text, b77_symmetric_chars, "()35JQ[]\\/{}|") \
  X(B, 78, double, b78, 0.0) \
  X(C, 1, flag, c1, 0) \
  X(C, 2, flag, c2, 0) \
  X(C, 3, flag, c3, 0) \
  X(C, 4, flag, c4_run_flag_4, 0) \
  X(C, 5, flag, c5_run_flag_5, 0) \
  X(C, 6, flag, c6_run_flag_6, 0) \
  X(C, 7, flag, c7_run_flag_7, 0) \
  X(C, 8, flag, c8, 0) \
  X(C, 9, flag, c9, 0) \
  X(C, 10, text, c10_tilde_char, "~") \
  X(C, 11, flag, c11, 0) \
  X(C, 12, flag, c12, 0) \
  X(C, 13, flag, c13, 0) \
  X(C, 14, flag, c14, 0) \
  X(C, 15, flag, c15, 0) \
  X(C, 16, flag, c16, 0) \
  X(C, 17, flag, c17, 0) \
  X(C, 18, flag, c18, 0) \
  X(C, 19, flag, c19, 0) \
  X(C, 20, flag, c20, 0) \
  X(C, 21, flag, c21, 0) \
  X(C, 22, flag, c22, 0) \
  X(C, 23, flag, c23, 0) \
  X(C, 24, flag, c24, 0) \
  X(C, 25, flag, c25, 0) \
  X(C, 26, flag, c26, 0) \
  X(C, 27, flag, c27, 0) \
  X(C, 28, flag, c28, 0) \
  X(C, 29, flag, c29, 0) \
  X(C, 30, flag, c30, 0) \
  X(C, 31, flag, c31, 0) \
  X(C, 32, flag, c32, 0) \
  X(C, 33, flag, c33, 0) \
  X(C, 34, flag, c34, 0) \
  X(C, 35, flag, c35, 0) \
  X(C, 36, flag, c36, 0) \
  X(C, 37, flag, c37, 0) \
  X(C, 38, int32, c38, 0) \
  X(C, 39, int32, c39, 0) \
  X(C, 40, int32, c40, 0) \
  X(C, 41, int32, c41, 0) \
  X(C, 42, int32, c42, 0) \
  X(C, 43, int32, c43, 0) \
  X(C, 44, int32, c44, 0) \
  X(C, 45, int32, c45, 0) \
  X(C, 46, int32, c46, 0) \
  X(C, 47, int32, c47, 0) \
  X(C, 48, int32, c48, 0) \
  X(C, 49, int32, c49, 0) \
  X(C, 50, int32, c50, 0) \
  X(C, 51, int32, c51, 0) \
  X(C, 52, int32, c52, 0) \
  X(C, 53, double, c53, 0.0) \
  X(C, 54, double, c54, 0.0) \
  X(C, 55, double, c55, 0.0) \
  X(C, 56, double, c56, 0.0) \
  X(C, 57, double, c57, 0.0) \
  X(C, 58, double, c58, 0.0) \
  X(C, 59, double, c59, 0.0) \
  X(C, 60, double, c60, 0.0) \
  X(C, 61, text, c61_dash_chars, "-?=") \
  X(C, 62, text, c62_dash_star_chars, "-?*=") \
  X(C, 63, text, c63_conflict_chars, "Il1[]") \
  X(C, 64, text, c64_s_like_chars, "Ss$") \
  X(C, 65, text, c65_line_chars, "-_~") \
  X(C, 66, text, c66_punctuation_chars, "!'+`()-./\\<>;:^_;~\"") \
  X(C, 67, text, c67_punctuation_comma_chars, "!'+`()-./\\<>;:^_,~\"") \
  X(C, 68, double, c68, 0.0) \
  X(D, 1, flag, d1, 0) \
  X(D, 2, flag, d2, 0) \
  X(D, 3, flag, d3, 0) \
  X(D, 4, flag, d4, 0) \
  X(D, 5, flag, d5, 0) \
  X(D, 6, flag, d6, 0) \
  X(D, 7, flag, d7, 0) \
  X(D, 8, flag, d8, 0) \
  X(D, 9, flag, d9, 0) \
  X(D, 10, flag, d10, 0) \
  X(D, 11, flag, d11, 0) \
  X(D, 12, flag, d12, 0) \
  X(D, 13, flag, d13, 0) \
  X(D, 14, flag, d14, 0) \
  X(D, 15, flag, d15, 0) \
  X(D, 16, flag, d16, 0) \
  X(D, 17, flag, d17, 0) \
  X(D, 18, flag, d18, 0) \
  X(D, 19, flag, d19, 0) \
  X(D, 20, flag, d20, 0) \
  X(D, 21, flag, d21, 0) \
  X(D, 22, flag, d22, 0) \
  X(D, 23, flag, d23, 0) \
  X(D, 24, flag, d24, 0) \
  X(D, 25, int32, d25, 0) \
  X(D, 26, int32, d26, 0) \
  X(D, 27, int32, d27, 0) \
  X(D, 28, int32, d28, 0) \
  X(D, 29, int32, d29, 0) \
  X(D, 30, int32, d30, 0) \
  X(D, 31, int32, d31, 0) \
  X(D, 32, int32, d32, 0) \
  X(D, 33, int32, d33, 0) \
  X(D, 34, int32, d34, 0) \
  X(D, 35, int32, d35, 0) \
  X(D, 36, int32, d36, 0) \
  X(D, 37, int32, d37, 0) \
  X(D, 38, int32, d38, 0) \
  X(D, 39, int32, d39, 0) \
  X(D, 40, int32, d40, 0) \
  X(D, 41, int32, d41, 0) \
  X(D, 42, int32, d42, 0) \
  X(D, 43, int32, d43, 0) \
  X(D, 44, int32, d44, 0) \
  X(D, 45, int32, d45, 0) \
  X(D, 46, int32, d46, 0) \
  X(D, 47, int32, d47, 0) \
  X(D, 48, int32, d48, 0) \
  X(D, 49, int32, d49, 0) \
  X(D, 50, int32, d50, 0) \
  X(D, 51, int32, d51, 0) \
  X(D, 52, int32, d52, 0) \
  X(D, 53, int32, d53, 0) \
  X(D, 54, int32, d54, 0) \
  X(D, 55, int32, d55, 0) \
  X(D, 56, int32, d56, 0) \
  X(D, 57, int32, d57, 0) \
  X(D, 58, int32, d58, 0) \
  X(D, 59, int32, d59, 0) \
  X(D, 60, float, d60, 0.0f) \
  X(D, 61, float, d61, 0.0f) \
  X(D, 62, float, d62, 0.0f) \
  X(D, 63, float, d63, 0.0f) \
  X(D, 64, float, d64, 0.0f) \
  X(D, 65, float, d65, 0.0f) \
  X(D, 66, float, d66, 0.0f) \
  X(D, 67, float, d67, 0.0f) \
  X(D, 68, float, d68, 0.0f) \
  X(D, 69, float, d69, 0.0f) \
  X(D, 70, float, d70, 0.0f) \
  X(D, 71, float, d71, 0.0f) \
  X(D, 72, float, d72, 0.0f) \
  X(D, 73, function, d73_numeric_hook, zero_hook) \
  X(D, 74, float, d74, 0.0f) \
  X(D, 75, float, d75, 0.0f) \
  X(D, 76, float, d76, 0.0f) \
  X(D, 77, float, d77, 0.0f) \
  X(D, 78, float, d78, 0.0f) \
  X(D, 79, float, d79, 0.0f) \
  X(D, 80, text, d80_empty_text, "") \
  X(D, 81, float, d81, 0.0f) \
  X(D, 82, float, d82, 0.0f) \
  X(D, 83, float, d83, 0.0f) \
  X(D, 84, float, d84, 0.0f) \
  X(D, 85, float, d85, 0.0f) \
  X(D, 86, float, d86, 0.0f) \
  X(D, 87, float, d87, 0.0f) \
  X(D, 88, float, d88, 0.0f) \
  X(D, 89, float, d89, 0.0f) \
  X(D, 90, float, d90, 0.0f) \
  X(D, 91, float, d91, 0.0f) \
  X(D, 92, float, d92, 0.0f) \
  X(D, 93, float, d93, 0.0f) \
  X(D, 94, float, d94, 0.0f) \
  X(D, 95, float, d95, 0.0f) \
  X(D, 96, float, d96, 0.0f) \
  X(D, 97, double, d97, 0.0) \
  X(D, 98, double, d98, 0.0) \
  X(D, 99, double, d99, 0.0) \
  X(D, 100, double, d100, 0.0) \
  X(D, 101, double, d101, 0.0) \
  X(D, 102, double, d102, 0.0) \
  X(D, 103, double, d103, 0.0) \
  X(D, 104, double, d104, 0.0) \
  X(D, 105, double, d105, 0.0) \
  X(D, 106, double, d106, 0.0) \
  X(D, 107, int64, d107, 0) \
  X(D, 108, int64, d108, 0) \
  X(D, 109, int64, d109, 0) \
  X(E, 1, flag, e1, 0) \
  X(E, 2, flag, e2, 0) \
  X(E, 3, flag, e3, 0) \
  X(E, 4, flag, e4, 0) \
  X(E, 5, flag, e5, 0) \
  X(E, 6, flag, e6, 0) \
  X(E, 7, flag, e7, 0) \
  X(E, 8, flag, e8, 0) \
  X(E, 9, flag, e9, 0) \
  X(E, 10, flag, e10, 0) \
  X(E, 11, flag, e11, 0) \
  X(E, 12, flag, e12, 0) \
  X(E, 13, flag, e13, 0) \
  X(E, 14, flag, e14, 0) \
  X(E, 15, flag, e15, 0) \
  X(E, 16, flag, e16, 0) \
  X(E, 17, flag, e17, 0) \
  X(E, 18, flag, e18, 0) \
  X(E, 19, flag, e19, 0) \
  X(E, 20, flag, e20, 0) \
  X(E, 21, flag, e21, 0) \
  X(E, 22, flag, e22, 0) \
  X(E, 23, flag, e23, 0) \
  X(E, 24, flag, e24, 0) \
  X(E, 25, flag, e25, 0) \
  X(E, 26, flag, e26, 0) \
  X(E, 27, flag, e27, 0) \
  X(E, 28, flag, e28, 0) \
  X(E, 29, flag, e29, 0) \
  X(E, 30, flag, e30, 0) \
  X(E, 31, flag, e31, 0) \
  X(E, 32, int32, e32, 0) \
  X(E, 33, int32, e33, 0) \
  X(E, 34, int32, e34, 0) \
  X(E, 35, int32, e35, 0) \
  X(E, 36, int32, e36, 0) \
  X(E, 37, int32, e37, 0) \
  X(E, 38, int32, e38, 0) \
  X(E, 39, int32, e39, 0) \
  X(E, 40, int32, e40, 0) \
  X(E, 41, int32, e41, 0) \
  X(E, 42, int32, e42, 0) \
  X(E, 43, int32, e43, 0) \
  X(E, 44, int32, e44, 0) \
  X(E, 45, int32, e45, 0) \
  X(E, 46, double, e46, 0.0) \
  X(E, 47, double, e47, 0.0) \
  X(E, 48, double, e48, 0.0) \
  X(E, 49, double, e49, 0.0) \
  X(E, 50, double, e50, 0.0) \
  X(E, 51, double, e51, 0.0) \
  X(E, 52, double, e52, 0.0) \
  X(E, 53, double, e53, 0.0) \
  X(E, 54, double, e54, 0.0) \
  X(E, 55, double, e55, 0.0) \
  X(E, 56, double, e56, 0.0) \
  X(E, 57, double, e57, 0.0) \
  X(E, 58, double, e58, 0.0) \
  X(E, 59, double, e59, 0.0) \
  X(E, 60, double, e60, 0.0) \
  X(E, 61, double, e61, 0.0) \
  X(E, 62, double, e62, 0.0) \
  X(E, 63, double, e63, 0.0) \
  X(E, 64, double, e64, 0.0) \
  X(E, 65, double, e65, 0.0) \
  X(E, 66, double, e66, 0.0) \
  X(E, 67, double, e67, 0.0) \
  X(E, 68, double, e68, 0.0) \
  X(E, 69, double, e69, 0.0) \
  X(E, 70, double, e70, 0.0) \
  X(E, 71, double, e71, 0.0) \
  X(E, 72, double, e72, 0.0) \
  X(E, 73, double, e73, 0.0) \
  X(E, 74, double, e74, 0.0) \
  X(E, 75, double, e75, 0.0) \
  X(E, 76, double, e76, 0.0) \
  X(E, 77, double, e77, 0.0) \
  X(E, 78, double, e78, 0.0) \
  X(E, 79, double, e79, 0.0) \
  X(E, 80, double, e80, 0.0) \
  X(E, 81, double, e81, 0.0) \
  X(E, 82, double, e82, 0.0) \
  X(E, 83, double, e83, 0.0) \
  X(E, 84, double, e84, 0.0) \
  X(E, 85, double, e85, 0.0) \
  X(E, 86, double, e86, 0.0) \
  X(E, 87, double, e87, 0.0) \
  X(E, 88, double, e88, 0.0) \
  X(E, 89, double, e89, 0.0) \
  X(E, 90, double, e90, 0.0) \
  X(E, 91, int64, e91, 0) \
  X(F, 1, flag, f1, 0) \
  X(F, 2, flag, f2, 0) \
  X(F, 3, flag, f3, 0) \
  X(F, 4, flag, f4, 0) \
  X(F, 5, flag, f5, 0) \
  X(F, 6, flag, f6, 0) \
  X(F, 7, flag, f7, 0) \
  X(F, 8, flag, f8, 0) \
  X(F, 9, flag, f9, 0) \
  X(F, 10, flag, f10, 0) \
  X(F, 11, flag, f11, 0) \
  X(F, 12, flag, f12, 0) \
  X(F, 13, flag, f13, 0) \
  X(F, 14, flag, f14, 0) \
  X(F, 15, flag, f15, 0) \
  X(F, 16, flag, f16, 0) \
  X(F, 17, flag, f17, 0) \
  X(F, 18, flag, f18, 0) \
  X(F, 19, flag, f19, 0) \
  X(F, 20, flag, f20, 0) \
  X(F, 21, flag, f21, 0) \
  X(F, 22, flag, f22, 0) \
  X(F, 23, int32, f23, 0) \
  X(F, 24, int32, f24, 0) \
  X(F, 25, int32, f25, 0) \
  X(F, 26, int32, f26, 0) \
  X(F, 27, int32, f27, 0) \
  X(F, 28, int32, f28, 0) \
  X(F, 29, int32, f29, 0) \
  X(F, 30, int32, f30, 0) \
  X(F, 31, int32, f31, 0) \
  X(F, 32, double, f32, 0.0) \
  X(F, 33, double, f33, 0.0) \
  X(F, 34, double, f34, 0.0) \
  X(F, 35, double, f35, 0.0) \
  X(F, 36, double, f36, 0.0) \
  X(F, 37, double, f37, 0.0) \
  X(F, 38, double, f38, 0.0) \
  X(F, 39, double, f39, 0.0) \
  X(F, 40, double, f40, 0.0) \
  X(F, 41, double, f41, 0.0) \
  X(F, 42, double, f42, 0.0) \
  X(F, 43, double, f43, 0.0) \
  X(F, 44, double, f44, 0.0) \
  X(F, 45, double, f45, 0.0) \
  X(F, 46, double, f46, 0.0) \
  X(F, 47, double, f47, 0.0) \
  X(F, 48, double, f48, 0.0) \
  X(F, 49, double, f49, 0.0) \
  X(F, 50, double, f50, 0.0) \
  X(F, 51, double, f51, 0.0) \
  X(F, 52, double, f52, 0.0) \
  X(F, 53, double, f53, 0.0) \
  X(F, 54, double, f54, 0.0) \
  X(F, 55, double, f55, 0.0) \
  X(F, 56, double, f56, 0.0) \
  X(F, 57, double, f57, 0.0) \
  X(F, 58, double, f58, 0.0) \
  X(F, 59, double, f59, 0.0) \
  X(F, 60, double, f60, 0.0) \
  X(F, 61, double, f61, 0.0) \
  X(F, 62, double, f62, 0.0) \
  X(F, 63, double, f63, 0.0) \
  X(F, 64, double, f64, 0.0) \
  X(F, 65, double, f65, 0.0) \
  X(F, 66, double, f66, 0.0) \
  X(F, 67, double, f67, 0.0) \
  X(F, 68, double, f68, 0.0) \
  X(F, 69, double, f69, 0.0) \
  X(F, 70, double, f70, 0.0) \
  X(F, 71, double, f71, 0.0) \
  X(F, 72, double, f72, 0.0) \
  X(F, 73, double, f73, 0.0) \
  X(F, 74, double, f74, 0.0) \
  X(F, 75, double, f75, 0.0) \
  X(F, 76, double, f76, 0.0) \
  X(F, 77, double, f77, 0.0) \
  X(F, 78, double, f78, 0.0) \
  X(F, 79, double, f79, 0.0) \
  X(F, 80, double, f80, 0.0) \
  X(F, 81, double, f81, 0.0) \
  X(F, 82, double, f82, 0.0) \
  X(F, 83, double, f83, 0.0) \
  X(F, 84, double, f84, 0.0) \
  X(F, 85, int64, f85, 0) \
  X(F, 86, int64, f86, 0) \
  X(F, 87, int64, f87, 0) \
  X(F, 88, int64, f88, 0) \
  X(F, 89, int64, f89, 0) \
  X(G, 1, flag, g1, 0) \
  X(G, 2, flag, g2, 0) \
  X(G, 3, flag, g3, 0) \
  X(G, 4, flag, g4, 0) \
  X(G, 5, flag, g5, 0) \
  X(G, 6, flag, g6, 0) \
  X(G, 7, flag, g7, 0) \
  X(G, 8, flag, g8, 0) \
  X(G, 9, flag, g9, 0) \
  X(G, 10, int32, g10, 0) \
  X(G, 11, int32, g11, 0) \
  X(G, 12, int32, g12, 0) \
  X(G, 13, int32, g13, 0) \
  X(G, 14, int32, g14, 0) \
  X(G, 15, int32, g15, 0) \
  X(G, 16, float, g16, 0.0f) \
  X(G, 17, float, g17, 0.0f) \
  X(G, 18, float, g18, 0.0f) \
  X(G, 19, float, g19, 0.0f) \
  X(G, 20, float, g20, 0.0f) \
  X(G, 21, float, g21, 0.0f) \
  X(G, 22, float, g22, 0.0f) \
  X(G, 23, float, g23, 0.0f) \
  X(G, 24, double, g24, 0.0)


// Must equal the number of table rows: 75 + 78 + 68 + 109 + 91 + 89 + 24 = 534. Adding a row means
// raising this figure and the matching block's counts in the source file; if only the table
// changes, the build stops at the static assertion there. It also sizes kEngineParameters, so
// loops over that array need no end marker.
constexpr int kEngineParameterCount = 534;

// Holds the current values, one field for each table row, in table order. Inserting a row in the
// middle therefore shifts the offsets of the fields after it as well as the positions used for
// lookup. The record lives inside the engine record: PreProcEngine's setters write to it, and
// sdk_instance_init copies some values into each instance. A later change to one of those engine
// values does not reach an instance that is already set up.
struct ENGINE_PARAMETERS {
// Uses only the type and name columns, so the row for A 73 becomes ENGINE_PARAM_int32
// a73_tradeoff{}; here. The braces zero the numbers and the hook before the constructor body runs,
// so no field is ever read uninitialised, even if a text default fails. The real defaults come
// afterwards from set_defaults.
#define ENGINE_PARAMETER_MEMBER(block, position, type, name, value) ENGINE_PARAM_##type name{};
  // No semicolon follows because the member macro already ends each declaration with one.
  ENGINE_PARAMETER_TABLE(ENGINE_PARAMETER_MEMBER)
#undef ENGINE_PARAMETER_MEMBER

  ENGINE_PARAMETERS();
  // Code has to hold the record by reference or pointer, as sdk_instance_init does; passing it by
  // value does not compile. Declaring this also suppresses the implicit move operations, so the
  // record cannot be moved into another owner either.
  ENGINE_PARAMETERS(const ENGINE_PARAMETERS&) = delete;
  // Resetting by assigning a fresh object is ruled out too; call set_defaults or reset_for_startup
  // on the existing record, which leaves pointers and references to it valid.
  ENGINE_PARAMETERS& operator=(const ENGINE_PARAMETERS&) = delete;
  // Every parameter to its default; 1, or 2 when a text cannot be stored.
  int set_defaults();
  // The defaults again, then what start-up adds: A1 on, A3 empty, A4 0.15,
  // A5 ".exp". 1 or 2.
  int reset_for_startup();
};

// Describes a parameter but holds neither its value nor its offset, so a caller that looks one up
// must still reach the field of ENGINE_PARAMETERS by other means. The source file fills the
// members by order, not by name, so block, position, type and name must stay in this sequence.
struct ENGINE_PARAMETER_INFO {
  // An upper-case letter from 'A' to 'G', taken from the first column; the field names use the
  // same letter in lower case.
  char block;
  // Counts from 1 and starts again in each block; the highest is 109, in block D. A table position
  // above 32767 would not compile, as the brace initialiser refuses a constant that does not fit.
  int16_t position;
  // Comes from the same type word that declares the field, so the two cannot drift apart as long
  // as the type macros and typedefs agree.
  ENGINE_PARAMETER_TYPE type;
  // The complete field identifier as a string literal, suffix included, such as "a73_tradeoff". It
  // lives as long as the program and must not be freed.
  const char* name;
};

// All parameters in block and position order.
extern const ENGINE_PARAMETER_INFO kEngineParameters[kEngineParameterCount];
// By name (null when unknown) and by block letter and position.
const ENGINE_PARAMETER_INFO* engine_parameter_find(const char* name);
// Takes a position wider than the stored one and compares without narrowing it, so 65537 does not
// match position 1. The result is null for an unknown pair; otherwise it points into the constant
// array and is not the caller's to free.
const ENGINE_PARAMETER_INFO* engine_parameter_at(char block, int32_t position);

#endif
