// REJECT_FLAGS: the reasons one character is rejected and the accepts that
// override them, with the one decision that reads them; REJECT_MAP: the
// flags of every character of a word's best choice.
#ifndef ENGINE_REJECT_MAP_H
#define ENGINE_REJECT_MAP_H

#include <stdint.h>

// Used by reference alone in this header, so the declaration is enough.
struct ENGINE_SETTINGS;

// Reasons (R_) and accepts (A_) are kept side by side: an accept does not erase a reason, it only
// changes what rejected() answers. The bit positions matter, because the group tests below use
// numeric masks; a moved or added bit must agree with them.
struct REJECT_FLAGS {
  // All zero means no reason is recorded, and the character counts as accepted.
  uint16_t words[2] = {0, 0};

  // Word 0.
  enum : uint16_t {
    // The low byte, up to R_BAD_REPETITION, is the permanent group; of the accepts, only
    // A_MINIMAL_REJ overrides it.
    R_RECOG_FAILURE = 0x0001,
    R_WORD_PERM = 0x0002,
    R_EDGE = 0x0004,
    R_CONFLICT_CHAR = 0x0008,
    R_CONFLICT_NO_ALNUM = 0x0010,
    R_CRUNCH = 0x0020,
    R_MM = 0x0040,
    R_BAD_REPETITION = 0x0080,
    // Bits 8 to 11 form the recheck group, the weakest: any of the five accepts lifts it.
    R_POOR_CERTAINTY = 0x0100,
    R_WORD_FLAGGED = 0x0200,
    R_WORD_SPACE = 0x0400,
    R_PERMUTER = 0x0800,
    // Bits 12 to 15, with R_XHT_FIXUP in word 1, form the checks group, which A_RECHECK and
    // A_SHAPE do not lift.
    R_SHAPE = 0x1000,
    R_NEXT_TO_REJECT = 0x2000,
    R_WORD_CHECK = 0x4000,
    R_MOSTLY_REJECTS = 0x8000,
  };
  // Word 1.
  enum : uint16_t {
    R_XHT_FIXUP = 0x0001,
    // Stands alone between the groups: A_QUALITY lifts it, A_MM does not.
    R_BAD_QUALITY = 0x0002,
    // From here to R_UNLV is the unconditional group, lifted by A_MINIMAL_REJ alone.
    R_DOC = 0x0004,
    R_BLOCK = 0x0008,
    R_ROW = 0x0010,
    R_UNLV = 0x0020,
    // The accepts start here. A_RECHECK and A_SHAPE have equal effect in rejected(); A_MM,
    // A_QUALITY and A_MINIMAL_REJ each override more than the one before.
    A_RECHECK = 0x0040,
    A_SHAPE = 0x0080,
    A_MM = 0x0100,
    A_QUALITY = 0x0200,
    A_MINIMAL_REJ = 0x0400,
  };

  void setrej_recog_failure() { words[0] |= R_RECOG_FAILURE; }
  void setrej_word_perm() { words[0] |= R_WORD_PERM; }
  void setrej_edge() { words[0] |= R_EDGE; }
  // Unlike the other setters it depends on a setting and may leave the flags unchanged.
  void setrej_conflict_char(const ENGINE_SETTINGS& settings);
  void setrej_conflict_no_alnum() { words[0] |= R_CONFLICT_NO_ALNUM; }
  void setrej_crunch() { words[0] |= R_CRUNCH; }
  void setrej_mm_reject() { words[0] |= R_MM; }
  void setrej_bad_repetition() { words[0] |= R_BAD_REPETITION; }
  void setrej_poor_certainty() { words[0] |= R_POOR_CERTAINTY; }
  void setrej_word_flagged() { words[0] |= R_WORD_FLAGGED; }
  void setrej_word_space() { words[0] |= R_WORD_SPACE; }
  void setrej_permuter() { words[0] |= R_PERMUTER; }
  void setrej_shape() { words[0] |= R_SHAPE; }
  void setrej_next_to_reject() { words[0] |= R_NEXT_TO_REJECT; }
  void setrej_word_check() { words[0] |= R_WORD_CHECK; }
  void setrej_mostly_rejects() { words[0] |= R_MOSTLY_REJECTS; }
  void setrej_xht_fixup() { words[1] |= R_XHT_FIXUP; }
  void setrej_bad_quality() { words[1] |= R_BAD_QUALITY; }
  void setrej_doc_rej() { words[1] |= R_DOC; }
  void setrej_block_rej() { words[1] |= R_BLOCK; }
  void setrej_row_rej() { words[1] |= R_ROW; }
  void setrej_unlv_rej() { words[1] |= R_UNLV; }
  void setrej_recheck_accept() { words[1] |= A_RECHECK; }
  void setrej_shape_accept() { words[1] |= A_SHAPE; }
  void setrej_mm_accept() { words[1] |= A_MM; }
  void setrej_quality_accept() { words[1] |= A_QUALITY; }
  void setrej_minimal_rej_accept() { words[1] |= A_MINIMAL_REJ; }

  // True for any permanent reason, even when A_MINIMAL_REJ is set and rejected() answers false.
  bool perm_rejected() const { return (words[0] & 0x00FF) != 0; }
  // 0x003C is R_DOC, R_BLOCK, R_ROW and R_UNLV: 0x04 + 0x08 + 0x10 + 0x20.
  bool rejected_unconditional_group() const { return (words[1] & 0x003C) != 0; }
  bool rejected_quality_group() const { return (words[1] & R_BAD_QUALITY) != 0; }
  bool rejected_checks_group() const { return (words[0] & 0xF000) != 0 || (words[1] & R_XHT_FIXUP) != 0; }
  bool rejected_recheck_group() const { return (words[0] & 0x0F00) != 0; }
  // This and the next answer for an earlier stage, looking at neither the permanent nor the
  // unconditional group.
  bool rejected_before_mm_accept() const;
  bool rejected_before_quality_accept() const;
  bool rejected() const;
  bool accept_if_good_quality(const ENGINE_SETTINGS& settings) const;
};
static_assert(sizeof(REJECT_FLAGS) == 4, "two 16-bit words");

// Owns its array, and copying goes through operator=, which reports a failed allocation.
struct REJECT_MAP {
  REJECT_FLAGS* array = nullptr;
  // The loops trust this as the number of entries in array, so the two must change together.
  int16_t len = 0;

  REJECT_MAP() = default;
  ~REJECT_MAP() { free_array(); }
  REJECT_MAP(const REJECT_MAP&) = delete;

  int16_t length() const { return len; }
  int initialise(int16_t count);  // zero-filled; 1, or 2 leaving an empty map
  // Returns initialise's status. On 2 this map is left empty, its former flags gone.
  int operator=(const REJECT_MAP& other);
  // An index outside the map is reported and answered with a scratch entry
  // that belongs to no character.
  REJECT_FLAGS& operator[](int16_t index);
  int32_t accept_count() const;
  // True if some rejected character has no permanent reason, so an accept could still lift it.
  bool recoverable_rejects() const;
  bool quality_recoverable_rejects(const ENGINE_SETTINGS& settings) const;
  // 1; 2 (length reduced, old array kept); -13 for a position outside the
  // map, which is reported and leaves the map unchanged.
  int remove_pos(int16_t pos);

  void rej_word_recog_failure();
  void rej_word_perm();
  void rej_word_flagged(const ENGINE_SETTINGS& settings);
  void rej_word_space(const ENGINE_SETTINGS& settings);
  void rej_word_permuter(const ENGINE_SETTINGS& settings);
  void rej_word_xht_fixup(const ENGINE_SETTINGS& settings);
  void rej_word_check(const ENGINE_SETTINGS& settings);
  void rej_word_mostly_rejects(const ENGINE_SETTINGS& settings);
  void rej_word_bad_quality(const ENGINE_SETTINGS& settings);
  void rej_word_doc_rej(const ENGINE_SETTINGS& settings);
  void rej_word_block_rej(const ENGINE_SETTINGS& settings);
  void rej_word_row_rej(const ENGINE_SETTINGS& settings);

 private:
  void free_array();
  // Takes a pointer to one of the argument-free setters, so the word-level marks share one loop
  // and one skipping rule.
  void set_on_accepted(const ENGINE_SETTINGS& settings, void (REJECT_FLAGS::*setter)());
};

#endif
