/*
 * Checks the conversions between polygonal page words and the linked outlines used for chopping,
 * in both directions. Builders make polygon outlines, blobs and words; the cases convert them,
 * compare boxes, rings and copied fields, then free source and result separately, because neither
 * owns the other's geometry. Further cases cover line records, rotated blocks, running out of
 * memory and null arguments. Output pointers are often preset to a non-null value, so that a null
 * result proves the call wrote it.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <utility>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccmain/chop_conversions.h"
#include "ccmain/control_lists.h"
#include "ccstruct/chop_blob.h"
#include "ccstruct/geometry.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/text_block.h"
#include "ccstruct/werd.h"
#include "vkkrn_memory.h"

namespace {

using FPoints = std::vector<std::pair<float, float>>;

// Each point stores its position and the vector to the next one, with the modulo closing the last
// point onto the first. The box is computed only after every point is in the list. The caller owns
// the result until it is put into a blob.
OUTLINE* MakeOutline(const FPoints& pts) {
  OUTLINE* o = new OUTLINE;
  for (size_t i = 0; i < pts.size(); ++i) {
    POLY_POINT* p = new POLY_POINT;
    p->pos = FLOAT_POINT{pts[i].first, pts[i].second};
    const auto& n = pts[(i + 1) % pts.size()];
    p->vec = FLOAT_POINT{n.first - pts[i].first, n.second - pts[i].second};
    o->points.append_element(p);
  }
  o->compute_bb();
  return o;
}

FPoints Rect(float l, float b, float r, float t) { return {{l, b}, {r, b}, {r, t}, {l, t}}; }

// A polygonal blob whose first outline holds the others as children.
POLY_BLOB* MakeBlob(const FPoints& outer, const std::vector<FPoints>& holes = {}) {
  POLY_BLOB* blob = new POLY_BLOB;
  OUTLINE* o = MakeOutline(outer);
  for (const FPoints& h : holes) o->children.append_element(MakeOutline(h));
  blob->outlines.append_element(o);
  return blob;
}

// The blobs pass to the word, and deleting the word is the only release the callers make. The
// status is checked with EXPECT because gtest's ASSERT macros return without a value and cannot be
// used in a function that returns one.
WERD* MakeWord(std::vector<POLY_BLOB*> blobs, const char* text) {
  PBLOB_LIST list;
  for (POLY_BLOB* b : blobs) list.append_element(b);
  WERD* w = new WERD;
  EXPECT_EQ(1, w->init_polygonal(&list, 1, text, 0));
  return w;
}

// Counts the points while checking that each back link and step agrees with the next point. The
// ring must be closed, as next_point is followed without a null check; the cap of 1000 ends the
// walk if the ring never returns to first.
int RingLength(const EDGE_POINT* first) {
  int n = 0;
  const EDGE_POINT* p = first;
  do {
    ++n;
    EXPECT_EQ(p, p->next_point->prev_point);
    EXPECT_EQ(p->x + p->step_x, p->next_point->x);
    EXPECT_EQ(p->y + p->step_y, p->next_point->y);
    p = p->next_point;
  } while (p != first && n < 1000);
  return n;
}

TEST(ChopConversions, PointsAreTruncatedAndRepeatsDropped) {
  // The box columns are left, top, right, bottom with y upwards. In the truncation case -3.7
  // becomes -3, where rounding down would give -4. In the last case four points fall on (0, 0) and
  // (4, 0) in pairs, so two remain. When all points share one position there is no loop, yet the
  // box is still filled in.
  struct Case {
    const char* name;
    FPoints points;
    int ring;  // 0: no loop
    int16_t left, top, right, bottom;
    int16_t first_x;
  } cases[] = {
      {"square", Rect(0, 0, 10, 10), 4, 0, 10, 10, 0, 0},
      {"truncation toward zero", {{10.9f, 0}, {-3.7f, 0}, {-3.7f, 5.5f}}, 3, -3, 5, 10, 0, 10},
      {"all one position", {{1.2f, 1.7f}, {1.9f, 1.1f}, {1.0f, 1.0f}}, 0, 1, 1, 1, 1, 0},
      {"two positions", {{0, 0}, {0.5f, 0.2f}, {4, 0}, {4.9f, 0.9f}}, 2, 0, 0, 4, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OUTLINE* o = MakeOutline(c.points);
    TPOINT tl, br;
    EDGE_POINT* loop = nullptr;
    ASSERT_EQ(1, make_chop_outline(&o->points, &tl, &br, &loop));
    EXPECT_EQ(c.left, tl.x);
    EXPECT_EQ(c.top, tl.y);
    EXPECT_EQ(c.right, br.x);
    EXPECT_EQ(c.bottom, br.y);
    if (c.ring == 0) {
      EXPECT_EQ(nullptr, loop);
    } else {
      ASSERT_NE(nullptr, loop);
      EXPECT_EQ(c.ring, RingLength(loop));
      EXPECT_EQ(c.first_x, loop->x);
      EXPECT_EQ(0, loop->hidden);
      // A ring of two goes out and back along the same line, so its steps cancel: 4 and then -4 in
      // x.
      if (c.ring == 2) {
        EXPECT_EQ(loop->step_x, -loop->next_point->step_x);
        EXPECT_EQ(loop->step_y, -loop->next_point->step_y);
      }
      // The loop has no release of its own here, so an outline is wrapped round it and freed
      // together with its points.
      CHOP_OUTLINE* holder = new_outline_record();
      holder->first_point = loop;
      free_chop_outline(holder);
    }
    OUTLINE::destroyer(o);
  }
  TPOINT tl, br;
  EDGE_POINT* loop = reinterpret_cast<EDGE_POINT*>(1);
  EXPECT_EQ(1, make_chop_outline(nullptr, &tl, &br, &loop));
  EXPECT_EQ(nullptr, loop);
}

TEST(ChopConversions, HolesBecomeSiblingsOnlyWhenFlattened) {
  POLY_BLOB* blob = MakeBlob(Rect(0, 0, 30, 20), {Rect(2, 2, 8, 8), Rect(12, 2, 18, 8)});
  // Three different values show which field each one lands in: cell_mark in poly_value,
  // cell_join_count in join_limit and all_reversed in poly_flag.
  blob->cell_mark = 3;
  blob->cell_join_count = 2;
  blob->all_reversed = 1;
  CHOP_BLOB* flat = nullptr;
  ASSERT_EQ(1, make_chop_blob(blob, true, &flat));
  std::vector<int16_t> lefts;
  for (CHOP_OUTLINE* o = flat->first_outline; o; o = o->next_outline) {
    lefts.push_back(o->box_left);
    EXPECT_EQ(nullptr, o->child_outlines);
    EXPECT_EQ(o->first_point->x, o->start_point.x);
  }
  // Flattening puts the parent first and its holes after it in their original order, each as a
  // plain sibling. The nested form converted below keeps the same holes as a chain under
  // child_outlines.
  EXPECT_EQ((std::vector<int16_t>{0, 2, 12}), lefts);
  EXPECT_EQ(3, flat->poly_value);
  EXPECT_EQ(2, flat->join_limit);
  EXPECT_EQ(1, flat->poly_flag);
  EXPECT_EQ(0, flat->split_hint);
  free_chop_blob(flat);

  CHOP_BLOB* nested = nullptr;
  ASSERT_EQ(1, make_chop_blob(blob, false, &nested));
  CHOP_OUTLINE* outer = nested->first_outline;
  ASSERT_NE(nullptr, outer);
  EXPECT_EQ(nullptr, outer->next_outline);
  ASSERT_NE(nullptr, outer->child_outlines);
  EXPECT_EQ(2, outer->child_outlines->box_left);
  ASSERT_NE(nullptr, outer->child_outlines->next_outline);
  EXPECT_EQ(12, outer->child_outlines->next_outline->box_left);
  free_chop_blob(nested);
  POLY_BLOB::destroyer(blob);
}

TEST(ChopConversions, WordTextCountAndMark) {
  for (const char* text : {"abc", ""}) {
    SCOPED_TRACE(text);
    WERD* w = MakeWord({MakeBlob(Rect(0, 64, 10, 192)), MakeBlob(Rect(0.2f, 0.3f, 0.4f, 0.6f)),
                        MakeBlob(Rect(20, 64, 30, 192))},
                       text);
    word_segmentation_mark(w) = 1;
    CHOP_WORD* cw = nullptr;
    NORM_LINE_RECORD line;
    ASSERT_EQ(1, make_chop_word(w, &line, &cw));
    // The word keeps the caller's pointer and not a copy, so the line record has to outlive the
    // word.
    EXPECT_EQ(&line, cw->line_record);
    if (*text) {
      ASSERT_NE(nullptr, cw->target_text);
      EXPECT_STREQ("abc", cw->target_text);
      // The text must be the word's own copy, since the two words are deleted separately. An empty
      // text gives a null pointer instead of an empty string.
      EXPECT_NE(static_cast<const void*>(w->text.string()), cw->target_text);
    } else {
      EXPECT_EQ(nullptr, cw->target_text);
    }
    EXPECT_EQ(1, cw->match_value);
    EXPECT_EQ(3, cw->blob_count);
    EXPECT_EQ(1, cw->word_flag);
    int blobs = 0, empty = 0;
    for (CHOP_BLOB* b = cw->first_blob; b; b = b->next_blob, ++blobs) empty += b->first_outline == nullptr;
    // A blob that loses its only outline still stays in the chain, so the blobs keep matching the
    // source word one for one.
    EXPECT_EQ(3, blobs);
    EXPECT_EQ(1, empty);  // the speck's outline truncates to one point
    delete_word(cw);
    delete w;
  }
}

TEST(ChopConversions, OutOfMemoryLeavesNothing) {
  std::vector<POLY_BLOB*> blobs;
  for (int i = 0; i < 40; ++i) blobs.push_back(MakeBlob(Rect(i * 20.0f, 64, i * 20.0f + 12, 192)));
  WERD* w = MakeWord(blobs, "long");
  // The baseline is taken after the source word is built, so any difference afterwards comes from
  // the conversion alone.
  int64_t in_use = V_GetMemoryInUse();
  int64_t count = V_GetMemoryBlockCount();
  int64_t limit = V_GetMemoryLimit();
  int failures = 0;
  for (int64_t room : {0, 200, 2000, 6000}) {
    V_SetMemoryLimit(in_use + room);
    CHOP_WORD* cw = nullptr;
    int status = make_chop_word(w, nullptr, &cw);
    // The limit goes back up straight after the call, before the checks and the clean-up, so that
    // only the conversion runs short. Status 2 reports the shortage; whether it fails or succeeds,
    // both counters must return to the baseline.
    V_SetMemoryLimit(limit);
    if (status == 2) {
      ++failures;
      EXPECT_EQ(nullptr, cw);
    } else {
      delete_word(cw);
    }
    EXPECT_EQ(in_use, V_GetMemoryInUse());
    EXPECT_EQ(count, V_GetMemoryBlockCount());
  }
  EXPECT_GE(failures, 3);
  delete w;
}

TEST(ChopConversions, LineRecord) {
  NORM_LINE_RECORD line;
  make_norm_line_record(nullptr, &line);
  EXPECT_EQ(64.0f, line.ascender_rise);
  EXPECT_EQ(-64.0f, line.descender_drop);
  EXPECT_EQ(128.0f, line.x_height);
  EXPECT_EQ(1, line.baseline.segment_count);
  EXPECT_EQ(-32767, line.baseline.x_starts[0]);
  EXPECT_EQ(32767, line.baseline.x_starts[1]);
  EXPECT_DOUBLE_EQ(64.0, line.baseline.y(-1000));
  EXPECT_DOUBLE_EQ(192.0, line.x_height_line.y(5000));

  TEXT_ROW row;
  row.ascender_rise = 10.0f;
  row.descender_drop = -5.0f;
  NORM_TRANSFORM transform(&row, &row.baseline, 0.0f, 2.5f);
  make_norm_line_record(&transform, &line);
  // With a transform the row's measures are multiplied by its scale: 10 * 2.5 = 25 and -5 * 2.5 =
  // -12.5.
  EXPECT_FLOAT_EQ(25.0f, line.ascender_rise);
  EXPECT_FLOAT_EQ(-12.5f, line.descender_drop);
}

TEST(ChopConversions, BackToAPageWord) {
  WERD* w = MakeWord({MakeBlob(Rect(0, 64, 10, 192)), MakeBlob(Rect(20, 64, 30, 192), {Rect(22, 70, 28, 80)})},
                     "ab");
  // Both marks get non-zero values so that the checks below can tell they were carried from the
  // source word to the new one.
  w->output_mark = 5;
  word_segmentation_mark(w) = 1;
  CHOP_WORD* cw = nullptr;
  ASSERT_EQ(1, make_chop_word(w, nullptr, &cw));
  // A blob whose edges are all hidden closes no polygon: the rectangle of
  // its first outline's box stands for it.
  CHOP_BLOB* second = cw->first_blob->next_blob;
  for (CHOP_OUTLINE* o = second->first_outline; o; o = o->next_outline) {
    EDGE_POINT* p = o->first_point;
    do {
      p->hidden = 1;
      p = p->next_point;
    } while (p != o->first_point);
  }
  WERD* back = nullptr;
  ASSERT_EQ(1, make_word_from_chop_word(cw, w, &back, 1.0f, 1.0f));
  ASSERT_NE(nullptr, back);
  EXPECT_TRUE(back->polygonal());
  EXPECT_STREQ("ab", back->text.string());
  EXPECT_EQ(5, back->output_mark);
  EXPECT_EQ(1, word_segmentation_mark(back));
  EXPECT_EQ(w->blank_count, back->blank_count);
  ASSERT_EQ(2, back->blobs.length());
  const POLY_BLOB* b2 = static_cast<const POLY_BLOB*>(back->blobs.first()->next);
  BOX16 box = b2->bounding_box();  // polygon boxes reach one past the last corner
  EXPECT_EQ(BOX16(20, 64, 31, 193), box);
  // The retry cleared the hidden marks, so the blob came back with its hole.
  EXPECT_EQ(0, second->first_outline->first_point->hidden);
  delete back;
  delete_word(cw);

  // No blobs: no word.
  CHOP_WORD* empty = new_word_record();
  back = reinterpret_cast<WERD*>(1);
  EXPECT_EQ(1, make_word_from_chop_word(empty, w, &back, 1.0f, 1.0f));
  EXPECT_EQ(nullptr, back);
  delete_word(empty);
  delete w;
}

TEST(ChopConversions, AnUnclosableBlobBecomesItsFirstOutlinesRectangle) {
  // An outline whose point chain does not close gives no polygon, marks
  // cleared or not.
  CHOP_WORD* cw = new_word_record();
  CHOP_BLOB* blob = new_blob_record();
  CHOP_OUTLINE* o = new_outline_record();
  EDGE_POINT* a = new_edge_point();
  EDGE_POINT* b = new_edge_point();
  a->x = 3, a->y = 70, b->x = 9, b->y = 150;
  // Only a leads to b; b's next_point is left unset although its step points back to a. The steps
  // look like a closed ring, but the links do not form one.
  a->next_point = b;
  b->prev_point = a;
  a->step_x = 6, a->step_y = 80, b->step_x = -6, b->step_y = -80;
  a->hidden = b->hidden = 1;
  o->first_point = a;
  o->box_left = 3, o->box_top = 150, o->box_right = 9, o->box_bottom = 70;
  blob->first_outline = o;
  cw->first_blob = blob;
  WERD source;
  WERD* back = nullptr;
  ASSERT_EQ(1, make_word_from_chop_word(cw, &source, &back, 1.0f, 1.0f));
  ASSERT_NE(nullptr, back);
  ASSERT_EQ(1, back->blobs.length());
  const POLY_BLOB* pb = static_cast<const POLY_BLOB*>(back->blobs.first());
  EXPECT_EQ(BOX16(3, 70, 10, 151), pb->bounding_box());
  const OUTLINE* outline = static_cast<const OUTLINE*>(pb->outlines.first());
  std::vector<std::pair<float, float>> corners;
  const DLINK* p = outline->points.first();
  do {
    const POLY_POINT* c = static_cast<const POLY_POINT*>(p);
    corners.push_back({c->pos.x, c->pos.y});
    EXPECT_EQ(c->pos.x + c->vec.x, static_cast<const POLY_POINT*>(p->next)->pos.x);
    p = p->next;
  } while (p != outline->points.first());
  // The rectangle starts at the top left and runs down, right and up, from the box 3..9 by
  // 70..150. The bounding box checked above is one larger at the right and top, 10 and 151.
  EXPECT_EQ((std::vector<std::pair<float, float>>{{3, 150}, {3, 70}, {9, 70}, {9, 150}}), corners);
  delete back;
  delete_word(cw);
}

TEST(ChopConversions, RotatedBlocks) {
  sdk_engine engine;
  sdk_instance instance;
  ASSERT_EQ(1, instance.init(&engine));
  instance.engine = &engine;
  TEXT_BLOCK block;
  block.pitch = 40;       // cell width
  block.font_class = 40;  // cell height
  TEXT_ROW row;
  NORM_TRANSFORM transform(&row, &row.baseline, 0.0f, 2.0f);
  transform.set_block(&block);
  POLY_BLOB* blob = MakeBlob(Rect(100, 100, 180, 180));  // 80 x 80: 40 cells at scale 2

  // The expected box lists left, bottom, right, top. At scale 2 the 80-wide blob measures 40,
  // which fills a cell of 40 but not one of 60. In the second case it is enlarged and set on 64;
  // in the third it is only centred, giving -40 to 40.
  struct Case {
    const char* name;
    FLOAT_POINT rotation;
    int16_t cell;
    BOX16 expected;
  } cases[] = {
      {"sine 0: unchanged", {1.0f, 0.0f}, 40, BOX16(100, 100, 180, 180)},
      {"quarter turn, fills the cell: width 192, bottom at 64", {0.0f, 1.0f}, 40, BOX16(-95, 64, 95, 254)},
      {"quarter turn, another cell: centred and turned only", {0.0f, 1.0f}, 60, BOX16(-40, -40, 40, 40)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The transform refers to this block rather than to a copy, so changing it here is enough to
    // set up the next case.
    block.rotation_b = c.rotation;
    block.pitch = block.font_class = c.cell;
    CHOP_BLOB* made = nullptr;
    ASSERT_EQ(1, make_rotated_chop_blob(&instance, &transform, blob, true, &made));
    ASSERT_NE(nullptr, made);
    const CHOP_OUTLINE* o = made->first_outline;
    // The box the scale divides by reaches one past the corners, so the
    // scaled width comes out a little under 192.
    EXPECT_NEAR(c.expected.left, o->box_left, 2);
    // The corners span 80 but the box spans 81, so the enlarged side is 80 * 192 / 81, about
    // 189.6. That gives roughly -95 to 95 across and a top near 64 + 190 = 254.
    EXPECT_NEAR(c.expected.bottom, o->box_bottom, 1);
    EXPECT_NEAR(c.expected.right, o->box_right, 2);
    EXPECT_NEAR(c.expected.top, o->box_top, 2);
    free_chop_blob(made);
  }
  // The source blob is never changed.
  EXPECT_EQ(BOX16(100, 100, 181, 181), blob->bounding_box());
  // No block: converted as it is.
  NORM_TRANSFORM plain(&row, &row.baseline, 0.0f, 2.0f);
  CHOP_BLOB* made = nullptr;
  ASSERT_EQ(1, make_rotated_chop_blob(&instance, &plain, blob, true, &made));
  EXPECT_EQ(100, made->first_outline->box_left);
  free_chop_blob(made);
  POLY_BLOB::destroyer(blob);
}

TEST(ChopConversions, BadArguments) {
  CHOP_WORD* cw = reinterpret_cast<CHOP_WORD*>(1);
  // Null sources are refused with -13, and the output is cleared as well. make_chop_outline
  // differs: for a null point list it returns 1 with a null loop.
  EXPECT_EQ(-13, make_chop_word(nullptr, nullptr, &cw));
  EXPECT_EQ(nullptr, cw);
  CHOP_BLOB* cb = nullptr;
  EXPECT_EQ(-13, make_chop_blob(nullptr, true, &cb));
  EXPECT_EQ(-13, make_rotated_chop_blob(nullptr, nullptr, nullptr, true, &cb));
  WERD* w = nullptr;
  EXPECT_EQ(-13, make_word_from_chop_word(nullptr, nullptr, &w, 1, 1));
  delete_word(nullptr);
}

}  // namespace
