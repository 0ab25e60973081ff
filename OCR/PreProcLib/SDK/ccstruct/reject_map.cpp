/*
 * Decides from two words of reason and accept bits whether a character is rejected, and applies
 * marks across a word. The setters only add bits, so a character's state follows from which bits
 * are set and from the order in which rejected() tests them. REJECT_MAP owns one heap array of
 * these flags, and its allocating methods return 1 for success and 2 for lack of memory. Most
 * word-level marks pass through set_on_accepted, which can skip characters already rejected.
 */
#include "ccstruct/reject_map.h"

#include <stdlib.h>
#include <string.h>

#include "Engine/sdk_instance.h"
#include "ccutil/error_code.h"
#include "vkstatus.h"

void REJECT_FLAGS::setrej_conflict_char(const ENGINE_SETTINGS& settings) {
  if (settings.rej_conflict_enabled) words[0] |= R_CONFLICT_CHAR;
}

// A recheck or shape accept cancels the recheck group alone; a reason in the checks group still
// rejects.
bool REJECT_FLAGS::rejected_before_mm_accept() const {
  return rejected_checks_group() || (rejected_recheck_group() && !(words[1] & (A_RECHECK | A_SHAPE)));
}

bool REJECT_FLAGS::rejected_before_quality_accept() const {
  // Tested ahead of A_MM, so an MM accept cannot lift a bad-quality mark.
  if (words[1] & R_BAD_QUALITY) return true;
  if (words[1] & A_MM) return false;
  return rejected_before_mm_accept();
}

// The order of the tests is the precedence: each accept overrides just the reasons tested below
// it. Word 0 at 0x0100 with A_RECHECK is accepted, but adding R_SHAPE (0x1100) rejects it, since
// the checks group is tested first.
bool REJECT_FLAGS::rejected() const {
  if (words[1] & A_MINIMAL_REJ) return false;
  if (perm_rejected()) return true;
  if (rejected_unconditional_group()) return true;
  if (words[1] & A_QUALITY) return false;
  if (words[1] & R_BAD_QUALITY) return true;
  if (words[1] & A_MM) return false;
  if (rejected_checks_group()) return true;
  if (rejected_recheck_group()) return !(words[1] & (A_RECHECK | A_SHAPE));
  return false;
}

bool REJECT_FLAGS::accept_if_good_quality(const ENGINE_SETTINGS& settings) const {
  if (!rejected() || perm_rejected()) return false;
  // R_PERMUTER must be the sole reason in its group: 0x0800 passes, while 0x0A00 also carries
  // R_WORD_FLAGGED and fails.
  if ((words[0] & 0x0F00) != R_PERMUTER) return false;
  if (settings.rej_quality_accept_permuter) return true;
  return !rejected_checks_group() && !(words[1] & (R_BAD_QUALITY | R_DOC | R_BLOCK | R_ROW | R_UNLV));
}

void REJECT_MAP::free_array() {
  free(array);
  array = nullptr;
}

int REJECT_MAP::initialise(int16_t count) {
  free_array();
  len = count;
  // A count below 1 succeeds without an array, and the loops over len then do nothing.
  if (count < 1) return 1;
  array = static_cast<REJECT_FLAGS*>(calloc(static_cast<size_t>(count), sizeof(REJECT_FLAGS)));
  if (!array) {
    len = 0;
    return 2;
  }
  return 1;
}

int REJECT_MAP::operator=(const REJECT_MAP& other) {
  // initialise frees the array first, so self-assignment would lose the flags it is meant to copy.
  if (&other == this) return 1;
  int status = initialise(other.len);
  if (status == 1 && len > 0) memcpy(array, other.array, sizeof(REJECT_FLAGS) * static_cast<size_t>(len));
  return status;
}

REJECT_FLAGS& REJECT_MAP::operator[](int16_t index) {
  // The check guards the access: a caller's bad index must not reach
  // memory beyond the array.
  if (ENGINE_CHECK(index < len) && index >= 0 && array) return array[index];
  // Cleared on each use so that earlier writes do not show through, and kept per thread. The
  // reference is shared by later bad indexes on the same thread.
  thread_local REJECT_FLAGS scratch;
  scratch = REJECT_FLAGS();
  return scratch;
}

int32_t REJECT_MAP::accept_count() const {
  int32_t count = 0;
  for (int16_t i = 0; i < len; ++i)
    if (!array[i].rejected()) ++count;
  return count;
}

bool REJECT_MAP::recoverable_rejects() const {
  for (int16_t i = 0; i < len; ++i)
    if (array[i].rejected() && !array[i].perm_rejected()) return true;
  return false;
}

bool REJECT_MAP::quality_recoverable_rejects(const ENGINE_SETTINGS& settings) const {
  for (int16_t i = 0; i < len; ++i)
    if (array[i].accept_if_good_quality(settings)) return true;
  return false;
}

int REJECT_MAP::remove_pos(int16_t pos) {
  bool ok = ENGINE_CHECK(pos >= 0);
  // The check stands left of && ok, so it runs even when an earlier one has failed.
  ok = ENGINE_CHECK(pos < len) && ok;
  ok = ENGINE_CHECK(len > 0) && ok;
  if (!ok) return VK_ERR_INVALID_PARAMETER;
  --len;
  if (len == 0) {
    free_array();
    return 1;
  }
  REJECT_FLAGS* smaller = static_cast<REJECT_FLAGS*>(malloc(sizeof(REJECT_FLAGS) * static_cast<size_t>(len)));
  if (!smaller) return 2;
  memcpy(smaller, array, sizeof(REJECT_FLAGS) * static_cast<size_t>(pos));
  // len is already reduced, so len - pos counts the entries after the removed one: of 5 entries
  // with pos 1, one is copied before it and 3 after.
  memcpy(smaller + pos, array + pos + 1, sizeof(REJECT_FLAGS) * static_cast<size_t>(len - pos));
  free(array);
  array = smaller;
  return 1;
}

void REJECT_MAP::rej_word_recog_failure() {
  // Marks every character, rejected or not, with a reason that only A_MINIMAL_REJ overrides.
  for (int16_t i = 0; i < len; ++i) array[i].setrej_recog_failure();
}

void REJECT_MAP::rej_word_perm() {
  for (int16_t i = 0; i < len; ++i) array[i].setrej_word_perm();
}

// With rej_mark_accepted_only set, a character already rejected gains no further reason; otherwise
// all are marked. The setter must take no arguments.
void REJECT_MAP::set_on_accepted(const ENGINE_SETTINGS& settings, void (REJECT_FLAGS::*setter)()) {
  for (int16_t i = 0; i < len; ++i)
    if (!settings.rej_mark_accepted_only || !array[i].rejected()) (array[i].*setter)();
}

void REJECT_MAP::rej_word_flagged(const ENGINE_SETTINGS& s) { set_on_accepted(s, &REJECT_FLAGS::setrej_word_flagged); }
void REJECT_MAP::rej_word_space(const ENGINE_SETTINGS& s) { set_on_accepted(s, &REJECT_FLAGS::setrej_word_space); }
void REJECT_MAP::rej_word_permuter(const ENGINE_SETTINGS& s) { set_on_accepted(s, &REJECT_FLAGS::setrej_permuter); }
void REJECT_MAP::rej_word_xht_fixup(const ENGINE_SETTINGS& s) { set_on_accepted(s, &REJECT_FLAGS::setrej_xht_fixup); }
void REJECT_MAP::rej_word_check(const ENGINE_SETTINGS& s) { set_on_accepted(s, &REJECT_FLAGS::setrej_word_check); }
void REJECT_MAP::rej_word_mostly_rejects(const ENGINE_SETTINGS& s) {
  set_on_accepted(s, &REJECT_FLAGS::setrej_mostly_rejects);
}
void REJECT_MAP::rej_word_bad_quality(const ENGINE_SETTINGS& s) {
  set_on_accepted(s, &REJECT_FLAGS::setrej_bad_quality);
}
// This mark and the two below belong to the unconditional group, which a quality or MM accept does
// not lift.
void REJECT_MAP::rej_word_doc_rej(const ENGINE_SETTINGS& s) { set_on_accepted(s, &REJECT_FLAGS::setrej_doc_rej); }
void REJECT_MAP::rej_word_block_rej(const ENGINE_SETTINGS& s) { set_on_accepted(s, &REJECT_FLAGS::setrej_block_rej); }
void REJECT_MAP::rej_word_row_rej(const ENGINE_SETTINGS& s) { set_on_accepted(s, &REJECT_FLAGS::setrej_row_rej); }
