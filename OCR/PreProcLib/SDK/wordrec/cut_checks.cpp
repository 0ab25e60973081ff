#include "wordrec/cut_checks.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include "Engine/sdk_instance.h"
#include "ccstruct/chop_blob.h"
#include "ccutil/char_code_set.h"
#include "wordrec/chopper.h"
#include "wordrec/column_profile.h"
#include "wordrec/matchtab.h"
#include "wordrec/seam_apply.h"

namespace {

// strchr would match the terminator for a 0 byte.
bool one_of(char c, const char* set) { return c != 0 && strchr(set, c) != nullptr; }

struct BOX {
  int32_t left, top, right, bottom;
};

BOX box_of(const CHOP_BLOB* blob) {
  TPOINT tl, br;
  blob_bounding_box(blob, &tl, &br);
  return {tl.x, tl.y, br.x, br.y};
}

// Puts the word back as it was before the cut; the seam is released.
int undo_cut(sdk_instance* instance, CHOP_BLOB* blob, CHOP_BLOB* right, CHOP_BLOB* follower, CHOP_SEAM* seam) {
  blob->next_blob = follower;
  int status = ENGINE_OK;
  if (seam) {
    status = rejoin_blob_pieces(blob, right, seam);
    release_seam(seam);
  } else {
    // A division without a seam record: the outlines go back to the blob.
    CHOP_OUTLINE** tail = &blob->first_outline;
    while (*tail) tail = &(*tail)->next_outline;
    *tail = right->first_outline;
    right->first_outline = nullptr;
    free_blob_record(right);
  }
  if (status != ENGINE_OK) return status;
  if (instance->engine && instance->engine->mark_ring_starts) drop_unmarked_points(blob->first_outline);
  return ENGINE_OK;
}

struct PIECE {
  BLOB_CHOICE_LIST* list = nullptr;
  const char* text = "";
  char c = 0;
  float certainty = 0.0f;
  bool read = false;  // the classifier gave a choice with a known text
  ~PIECE() { free_choice_list(list); }
};

void read_piece(PIECE* piece, const CHAR_CODE_SET* charset) {
  BLOB_CHOICE* first = piece->list ? piece->list->first_choice() : nullptr;
  if (!first || !charset) return;
  const char* text = charset->id_to_unichar(first->unichar_id);
  if (!text) return;
  piece->text = text;
  piece->c = text[0];
  piece->certainty = first->certainty;
  piece->read = true;
}

// Reads the two pieces of the cut that ends at the blob's next one.
int read_cut_pieces(void* recognizer, sdk_instance* instance, CHOP_BLOB* previous, CHOP_BLOB* blob,
                    CHOP_BLOB* follower, const CHAR_CODE_SET* charset, PIECE* left, PIECE* right) {
  CHOP_BLOB* second = blob->next_blob;
  int status = classify_chopped_piece(recognizer, instance, previous, blob, second, &left->list);
  if (status == ENGINE_OK) status = classify_chopped_piece(recognizer, instance, blob, second, follower, &right->list);
  if (status != ENGINE_OK) return status;
  read_piece(left, charset);
  read_piece(right, charset);
  return ENGINE_OK;
}

enum VERDICT { KEEP, UNDO, RETRY_M, RETRY_N, RETRY_Q };

// A cut through a d's bowl: the bowl's left arc reads as an angle or a
// bracket and the stem with the bowl's stub as an i (the stem piece, cut
// again, read l beside a c: "Shacling"). The arc stands apart from the blob
// before it, unlike a k's arms, which its own stem meets ("Idlo" for
// "kilo"); the last blob of a word is left to the search, its stem piece
// may carry a full stop ("kicked" for "kicked.").
bool cut_through_d_bowl(char lc, char rc, const CHOP_BLOB* previous, const CHOP_BLOB* follower, const BOX& left) {
  return one_of(lc, "<(") && rc == 'i' && follower && (!previous || box_of(previous).right < left.left);
}

}  // namespace

int check_chop_cut(sdk_instance* instance, CHOP_WORD* word, int32_t index, const SEAM_ARRAY* seams,
                   CHOP_BLOB* previous, CHOP_BLOB* blob, CHOP_BLOB* follower, CHOP_SEAM* seam, void* recognizer,
                   const CHAR_CODE_SET* charset, const CUT_CHECK_INPUT& in, CHOP_SEAM** out) {
  *out = nullptr;
  CHOP_BLOB* right = blob->next_blob;

  // Soundness first: a cut that cannot stand is undone before any reading.
  if (!cut_is_sound(instance, word, index, seams, blob, right, seam))
    return undo_cut(instance, blob, right, follower, seam);

  const int splits = seam ? seam_split_count(seam) : 0;
  const bool at_most_one = !seam || !seam_split(seam, 1);
  const bool creation = instance->creation_flag != 0;
  const float cw = in.cw, rw = in.rw;
  const double H = in.height, W = in.width;
  // A 0 taller than one and a half widths (any, while creating): its halves
  // read as brackets or strokes.
  const bool narrow_ring = creation || H > 1.5 * W;
  const int left_outlines = outline_count(blob->first_outline), right_outlines = outline_count(right->first_outline);

  // Whether this character has a check and its pieces are to be read.
  bool classify = false;
  switch (in.code) {
    case 'm': case 'V': case 'v': case 'n': case 'r': case '4': case 'Y': case 'y':
      classify = in.single && at_most_one && (in.code != '4' || in.generation == 0);
      break;
    case 't': case 'c': classify = in.single && splits == 2; break;
    case 'q': classify = (cw > -6 && (at_most_one || splits == 3)) || splits == 2; break;
    case 'g': classify = cw > -6; break;
    case 'D': classify = left_outlines == 1 && right_outlines == 1; break;
    case 'H': classify = in.single && at_most_one && in.h_shape == 'H' && cw > -3; break;
    case 'i': classify = cw > -3 && !in.single && in.outline_count == 2 && (!seam || !seam_split(seam, 2)); break;
    case 'p': classify = (cw > -5 || (cw > -6.5 && rw < -4 * cw)) && !in.single; break;
    case 'X': case 'x': classify = in.single && left_outlines == 1 && right_outlines == 1; break;
    case 'F': classify = cw > -4 && in.single; break;
    case '2': classify = cw > -8 && creation && in.single; break;
    case '7': classify = cw > -6 && creation && in.single; break;
    case '3': classify = (cw > -8 && creation) ? in.single : (cw > -7 && rw < -3 * cw && in.single); break;
    case '0':
      // A ring as wide as a serif face's 0 is checked too, for its halves.
      classify = cw > -9 && 1.25 * W < H && H < 1.75 * W && !in.single && (narrow_ring || in.outline_count == 2);
      break;
    case 'O': case 'o': classify = W < H && cw > -5 && W > 0.8 * H && !in.single; break;
    case '&': classify = W < H && cw > -5 && !in.single; break;
    case 'U': case 'u': classify = cw > -5 && (H > 1.1 * W || H > std::max(W, 140.0)) && in.single; break;
    case 'k': classify = cw > -7 && H > 1.3 * W && in.single; break;
    case 'h': classify = cw > -5 && in.single && at_most_one; break;
    // A d's bowl and stem as one blob with its hole: narrower than a c and
    // an l side by side, which a cut would read as two.
    case 'd': classify = cw > -5 && !in.single && W < 0.85 * H; break;
    default: break;
  }
  if (!classify) {
    *out = seam;
    return ENGINE_OK;
  }

  PIECE left, rightp;
  int status = read_cut_pieces(recognizer, instance, previous, blob, follower, charset, &left, &rightp);
  if (status != ENGINE_OK) {
    // Leave the word whole: a cut without its seam would corrupt the word.
    undo_cut(instance, blob, right, follower, seam);
    return status;
  }
  if (!left.read || !rightp.read) {  // nothing to compare: the cut stands
    *out = seam;
    return ENGINE_OK;
  }
  const char lc = left.c, rc = rightp.c;
  const float cl = left.certainty, cr = rightp.certainty;
  const BOX lb = box_of(blob), rb = box_of(right);
  const int32_t right_height = rb.top - rb.bottom, right_width = rb.right - rb.left;
  // The right piece ends before the next blob begins.
  const bool stands_apart = !follower || box_of(follower).left > rb.right;

  VERDICT verdict = KEEP;
  switch (in.code) {
    case 'm':
      if ((lc == 'n' && one_of(rc, "1in")) || (lc == 'r' && rc == 'm')) verdict = RETRY_M;
      break;
    case 'V': case 'v': {
      const int32_t span = rb.right - lb.left;
      if (lc == '\\' && rc == '/' && span * 40 / 100 < lb.right - lb.left) verdict = UNDO;
      break;
    }
    case 'n': {
      const bool shaped = in.n_shape == 'n';
      if (shaped && cw > -6 && (one_of(lc, "1Iil\\|r") || one_of(rc, "1Iil\\|")) && cw - std::min(cl, cr) > 2) {
        verdict = UNDO;
      } else if (one_of(lc, "Ilr|1") && one_of(rc, "l|t1Ifi")) {
        verdict = RETRY_N;
      } else if (!shaped && !one_of(lc, "Ilr|1")) {
        verdict = KEEP;
      } else if (shaped && cw > -5 && (one_of(lc, "lI1|") || one_of(rc, "1Il|")) && (cl < -7 || cr < -7)) {
        verdict = UNDO;
      }
      break;
    }
    case 'r':
      if (one_of(lc, "l|Ii1") && (static_cast<unsigned char>(rc) == 0xE2 || one_of(rc, "'\"*"))) verdict = UNDO;
      break;
    case 't':
      if ((one_of(lc, "Iil|1") && rc == ':') || (in.generation == 0 && cw > -3 && lc == 't' && one_of(rc, ":;")))
        verdict = UNDO;
      break;
    case 'q':
      if (splits == 2) {
        if (one_of(lc, "0COco") && one_of(rc, "lI|i1")) verdict = RETRY_Q;
      } else if (lc == 'q' && rc == 'r' && right_height < 115 && right_width < 0.4 * W) {
        verdict = UNDO;
      }
      break;
    case 'g':
      if (lc == 'g' && rc == 'r' && right_height < 115 && right_width < 0.4 * W) verdict = UNDO;
      break;
    case '4':
      if (one_of(lc, "1l'/\\|") && rc == '+') verdict = UNDO;
      break;
    case 'Y': case 'y':
      // Pieces that both read worse than the whole y, or worse on the
      // mean (a tail read "/" and an arm read "3" far worse), are no pair ("3/").
      if ((cw > -4 || (word->word_flag && cw > -6) || (cw > -6 && ((cl < cw && cr < cw) || cl + cr < 2 * cw))) &&
          (one_of(rc, "'/") || one_of(lc, "1l\\|")))
        verdict = UNDO;
      break;
    case 'h':
      // The arch and leg of an h cut off its ascender read as a 1
      // under three quarters of its height and less certain than the whole h
      // was ("ecl1o"); a leg the next blob touches is an m's ("realm"), and
      // a piece no wider than a stem is an i's ("li" with its dot apart).
      if (one_of(lc, "lI|") && rc == '1' && cr < cw && 4 * right_height < 3 * H && right_width * 3 > right_height &&
          stands_apart)
        verdict = UNDO;
      break;
    case 'D':
      if (one_of(lc, "l|I") && one_of(rc, "3J]") && cw > -3.5) verdict = UNDO;
      break;
    case 'H':
      // A right piece read far worse than the whole H is its bar and right
      // stem (a brace or a stroke: "I-leader" for "Header").
      if (one_of(lc, "l|I") && one_of(rc, "Il{|") &&
          ((cl < cw && cr < cw) || (cl < cw + 0.3f && cr < cw + 0.3f && cl + cr < 3 * cw) || cr < cw - 2))
        verdict = UNDO;
      break;
    case 'c':
      if ((one_of(lc, "<(") && rc == ':') ||
          (in.generation == 0 && (cw > -3 || (cw > -4 && rw < -3 * cw)) && lc == 'c' && one_of(rc, ":;")))
        verdict = UNDO;
      break;
    case 'i':
      if (one_of(lc, "j:") && one_of(rc, ".L_i")) verdict = UNDO;
      break;
    case 'p':
      if (one_of(lc, ";Iiprl|") && one_of(rc, ")03>OoJj")) verdict = UNDO;
      break;
    case 'X': case 'x':
      if (((one_of(lc, "Jj") && cw > cl) || one_of(lc, ">)")) && one_of(rc, "(<") && cw > -7 && rw < -4 * cw)
        verdict = UNDO;
      break;
    case 'F':
      if (lc == '|' && rc == '=') verdict = UNDO;
      break;
    case '2':
      if ((lc == '2' && cl > -6 && one_of(rc, ",.")) || (lc == '\'' && one_of(rc, "12") && cr < cw)) verdict = UNDO;
      break;
    case '7':
      if (one_of(lc, "'`") && one_of(rc, "!/17I")) verdict = UNDO;
      break;
    case '3':
      if (cw > -8 && creation) {
        if (lc == '\'' && rc == '3' && cr < cw) verdict = UNDO;
      } else if (lc == '\'' && one_of(rc, "3s") && fabsf(cw - cr) < 2) {
        verdict = UNDO;
      }
      break;
    case '0':
      if (narrow_ring) {
        if (one_of(lc, "(1<i!c") && one_of(rc, ")13>")) verdict = UNDO;
      } else if (lc == '(' && rc == ')') {
        // A wider ring cut in two reads as brackets ("col()"): it is the 0.
        verdict = UNDO;
      }
      break;
    case 'O': case 'o':
      if (one_of(lc, "(<Cc") && one_of(rc, ")>D") && (cl < cw || cr < cw)) verdict = UNDO;
      break;
    case '&':
      if (lc == '8' && one_of(rc, "<L(")) verdict = UNDO;
      break;
    case 'U': case 'u':
      if (lc == 'L' && (rc == 'J' || (one_of(rc, "|I") && cw > -3))) verdict = UNDO;
      break;
    case 'k':
      if (one_of(lc, "!ILil|") && one_of(rc, "<(")) verdict = UNDO;
      break;
    case 'd':
      // A stem that the next blob touches is no d's: it is the stem of an h,
      // n or m whose arch worn print broke off ("ch" read as a "d").
      if (((one_of(lc, "cCoe") && one_of(rc, "lI1|")) || cut_through_d_bowl(lc, rc, previous, follower, lb)) &&
          stands_apart)
        verdict = UNDO;
      break;
    default: break;
  }
  if (verdict == KEEP) {
    *out = seam;
    return ENGINE_OK;
  }

  // The 'm' retry aims at the ends of the refused first split.
  int32_t end_x[2] = {0, 0}, end_y[2] = {0, 0};
  if (const CHOP_SPLIT* split = seam ? seam_split(seam, 0) : nullptr) {
    end_x[0] = split->end_a->x;
    end_y[0] = split->end_a->y;
    end_x[1] = split->end_b->x;
    end_y[1] = split->end_b->y;
  }
  status = undo_cut(instance, blob, right, follower, seam);
  if (status != ENGINE_OK) return status;
  switch (verdict) {
    case RETRY_M: {
      status = chop_blob_m_shape(instance, word, index, seams, left.text, rightp.text, end_x, end_y, out);
      if (status != ENGINE_OK || !*out) return status;
      // The retry's cut is checked as the first one was: a bracket and an n
      // are no letters of a word, the m they came from is ("[n"). An r and
      // an n may be a pair that touches ("adorn" at low resolution), unless
      // the r reads worse than the whole m did ("itern").
      PIECE a, b;
      status = read_cut_pieces(recognizer, instance, previous, blob, follower, charset, &a, &b);
      const bool bracket = a.read && b.read && a.c == '[' && b.c == 'n';
      const bool worn_r = a.read && b.read && a.c == 'r' && b.c == 'n' && a.certainty < cw;
      if (status == ENGINE_OK && !bracket && !worn_r) return ENGINE_OK;
      CHOP_SEAM* retried = *out;
      *out = nullptr;
      const int undone = undo_cut(instance, blob, blob->next_blob, follower, retried);
      return status != ENGINE_OK ? status : undone;
    }
    case RETRY_N: return chop_blob_when_shaped(instance, word, index, seams, out);
    case RETRY_Q: return chop_blob_unless_shaped(instance, word, index, seams, out);
    default: return ENGINE_OK;
  }
}
