/*
 * Exercises the named groups of a drawing: adding, naming, finding, renaming, filling, copying,
 * emptying and deleting them. Groups are passed about as small handles holding an index, and the
 * three helpers turn such a handle into something a test can compare: a status, a name or an
 * object count. Objects in a group live apart from the layers but share the drawing's lock and its
 * event callback, so a locked drawing refuses the edits and a callback can hold up a deletion.
 */
#include <gtest/gtest.h>

#include <vector>

#include "VecInternal.h"
#include "VecTestUtil.h"

namespace {

// The zeroed descriptor supplies the terminator, because strncpy writes none once it has copied 63
// characters. Failures are reported through status alone, so a caller that leaves it null must
// expect the add to succeed.
VecGroup AddGroup(VecDrawing* d, const char* name, uint32_t flags = 0, int* status = nullptr) {
  VecGroupDesc desc{};
  desc.uStructSize = sizeof(desc);
  std::strncpy(desc.name, name, 63);
  VecGroup g{8, -1};
  int r = V_VecAddGroupA(d, &desc, &g, flags);
  if (status) *status = r;
  return g;
}

std::string Name(VecDrawing* d, VecGroup g) {
  VecGroupDesc desc{};
  V_VecGetGroupA(d, &g, &desc);
  return desc.name;
}

int CountIn(VecDrawing* d, VecGroup g) {
  int n = 0;
  // A lambda without captures converts to the plain callback pointer, so the counter travels
  // through the user argument. The comma expression counts first and then returns 1, which lets
  // the enumeration go on.
  V_VecEnumObjectsInGroup(
      d, &g, [](VecDrawing*, VecObject*, void* u) { return ++*static_cast<int*>(u), 1; }, &n, 0);
  return n;
}

}  // namespace

TEST(VecGroups, NamesLookupsAndCounts) {
  Drawing d;
  int s = 0;
  VecGroup a = AddGroup(d.get(), "Block", 4, &s);
  ASSERT_EQ(s, 1);
  // Names are compared without regard to case, so "block" clashes with "Block". Flag 4 resolves
  // the clash by appending a number and keeps the caller's spelling. The third add finds "Block0"
  // taken by "block0" and moves on to "Block1".
  VecGroup b = AddGroup(d.get(), "block", 4, &s);
  ASSERT_EQ(s, 1);
  VecGroup c = AddGroup(d.get(), "Block", 4, &s);
  ASSERT_EQ(s, 1);
  EXPECT_EQ(Name(d.get(), a), "Block");
  EXPECT_EQ(Name(d.get(), b), "block0");
  EXPECT_EQ(Name(d.get(), c), "Block1");
  // Without flag 4 the same clash is refused with -519 and no group is added.
  AddGroup(d.get(), "BLOCK", 0, &s);
  EXPECT_EQ(s, -519);
  std::string longName(63, 'x');
  AddGroup(d.get(), longName.c_str(), 0, &s);
  VecGroup l = AddGroup(d.get(), longName.c_str(), 4, &s);
  ASSERT_EQ(s, 1);
  // A 63-character name has no room for a digit, so the number replaces the last character: 62
  // times x, then 0.
  EXPECT_EQ(Name(d.get(), l), std::string(62, 'x') + "0");
  // Three block names and two long ones; the refused "BLOCK" does not count.
  EXPECT_EQ(V_VecGetGroupCount(d.get()), 5);
  VecGroup found{};
  ASSERT_EQ(V_VecGetGroupByNameA(d.get(), "BLOCK1", &found), 1);
  EXPECT_EQ(found.index, c.index);
  EXPECT_EQ(found.uStructSize, 8u);
  ASSERT_EQ(V_VecGetGroupByIndex(d.get(), 1, &found), 1);
  EXPECT_EQ(found.index, b.index);
  // Positions run from 0 to 4 here, so 5 is the first one past the end.
  EXPECT_EQ(V_VecGetGroupByIndex(d.get(), 5, &found), -518);
  EXPECT_EQ(V_VecGetGroupByNameA(d.get(), "none", &found), -518);
  // Renaming onto another group's name is refused; onto its own is fine.
  VecGroupDesc desc{};
  V_VecGetGroupA(d.get(), &b, &desc);
  std::strcpy(desc.name, "block1");
  EXPECT_EQ(V_VecSetGroupA(d.get(), &b, &desc), -519);
  // Differs from the group's present name "block0" in case alone, so the search for a clash has to
  // leave out the group being changed.
  std::strcpy(desc.name, "BLOCK0");
  desc.userValue = 42;
  EXPECT_EQ(V_VecSetGroupA(d.get(), &b, &desc), 1);
  V_VecGetGroupA(d.get(), &b, &desc);
  EXPECT_EQ(desc.userValue, 42u);
  EXPECT_EQ(V_VecFreeGroupA(&desc), 1);
  EXPECT_EQ(V_VecFreeGroupA(nullptr), -13);
  std::vector<int32_t> seen;
  V_VecEnumGroups(
      d.get(),
      [](VecDrawing*, VecGroup* g, void* u) {
        static_cast<std::vector<int32_t>*>(u)->push_back(g->index);
        return 1;
      },
      &seen);
  EXPECT_EQ(seen.size(), 5u);
  ASSERT_EQ(V_VecDeleteGroup(d.get(), &a), 1);
  EXPECT_EQ(V_VecGetGroupCount(d.get()), 4);
  EXPECT_EQ(V_VecGetGroupByNameA(d.get(), "Block", &found), -518);
  // The handle still carries the old index, and a deleted group answers -518 instead of being
  // treated as an empty one.
  EXPECT_EQ(V_VecEmptyGroup(d.get(), &a), -518);
}

TEST(VecGroups, ObjectsBoundsCopyAndEmpty) {
  Drawing d;
  VecGroup g = AddGroup(d.get(), "G");
  VecLineObject l1 = Line(0, 0, 10, 5), l2 = Line(20, -5, 30, 40);
  VecRectangleObject r = Rect(-10, 2, 3, 4, 0xFF);
  VecObject h1{}, h2{}, h3{};
  ASSERT_EQ(V_VecAddObjectToGroupA(d.get(), &g, VEC_KIND_LINE, &l1, &h1), 1);
  ASSERT_EQ(V_VecAddObjectToGroupA(d.get(), &g, VEC_KIND_LINE, &l2, &h2), 1);
  ASSERT_EQ(V_VecAddObjectToGroupA(d.get(), &g, VEC_KIND_RECTANGLE, &r, &h3), 1);
  // A group object has -1 as its layer and the group's index as its owner; this tells the two
  // kinds of container apart.
  EXPECT_EQ(h1.layer, -1);
  EXPECT_EQ(h1.group, g.index);
  EXPECT_EQ(CountIn(d.get(), g), 3);
  // Group objects are not drawn or enumerated with the layers.
  EXPECT_EQ(V_VecIsEmpty(d.get()), 1);
  // Bounds follow deletions (the first slot gone: the origin is not kept).
  ASSERT_EQ(V_VecDeleteObject(d.get(), &h1, 0), 1);
  ASSERT_EQ(VecUpdateGroupBounds(d.get(), &g), 1);
  VecContainer* gc = VecGroupAt(d.get(), g.index);
  ASSERT_NE(gc, nullptr);
  // The remaining line spans (20, -5) to (30, 40) and the rectangle (-10, 2) to (3, 4), which
  // gives (-10, -5) to (30, 40). The corners are copied out, so the checks below do not read
  // through gc.
  const VecPoint mn = gc->boundsMin, mx = gc->boundsMax;
  EXPECT_EQ(mn.x, -10);
  EXPECT_EQ(mn.y, -5);
  EXPECT_EQ(mx.x, 30);
  EXPECT_EQ(mx.y, 40);
  // Copying a drawing copies its groups by name, with their objects.
  Drawing e;
  ASSERT_EQ(V_VecCopy(e.get(), d.get(), 0), 1);
  VecGroup eg{};
  ASSERT_EQ(V_VecGetGroupByNameA(e.get(), "G", &eg), 1);
  // Two objects, since the first line was deleted before the copy.
  EXPECT_EQ(CountIn(e.get(), eg), 2);
  // Copying a group into another, then emptying.
  VecGroup g2 = AddGroup(d.get(), "H");
  ASSERT_EQ(V_VecCopyGroup(d.get(), &g2, d.get(), &g, 0), 1);
  EXPECT_EQ(CountIn(d.get(), g2), 2);
  ASSERT_EQ(V_VecCopyGroup(d.get(), &g2, d.get(), &g2, 0), 1);  // into itself: doubles once
  EXPECT_EQ(CountIn(d.get(), g2), 4);
  ASSERT_EQ(V_VecEmptyGroup(d.get(), &g2), 1);
  EXPECT_EQ(CountIn(d.get(), g2), 0);
  // Emptying removed the objects of "H" but not the group itself, so both groups are still
  // counted.
  EXPECT_EQ(V_VecGetGroupCount(d.get()), 2);
  V_VecSetLocked(d.get(), 1);
  EXPECT_EQ(V_VecEmptyGroup(d.get(), &g), -500);
  EXPECT_EQ(V_VecAddObjectToGroupA(d.get(), &g, VEC_KIND_LINE, &l1, nullptr), -500);
  V_VecSetLocked(d.get(), 0);
}

TEST(VecGroups, SkippedDeletionKeepsTheGroup) {
  Drawing d;
  VecGroup g = AddGroup(d.get(), "G");
  VecLineObject l = Line(0, 0, 1, 1);
  ASSERT_EQ(V_VecAddObjectToGroupA(d.get(), &g, VEC_KIND_LINE, &l, nullptr), 1);
  // Answering 2 in phase 0 of event 10039, the one fired before an object is deleted, skips that
  // deletion. The group cannot go while it still holds the object, so V_VecDeleteGroup passes the
  // 2 on and leaves both in place.
  V_VecSetEventCallbackA(
      d.get(),
      [](VecDrawing*, uint32_t, VecEventRecord* e, void*) { return (e->code == 10039 && e->phase == 0) ? 2 : 1; },
      nullptr, nullptr, nullptr);
  int r = V_VecDeleteGroup(d.get(), &g);
  // The callback has to be removed before the second attempt, or it would hold up that deletion
  // too.
  V_VecSetEventCallbackA(d.get(), nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(r, 2);
  EXPECT_EQ(V_VecGetGroupCount(d.get()), 1);
  EXPECT_EQ(CountIn(d.get(), g), 1);
  EXPECT_EQ(V_VecDeleteGroup(d.get(), &g), 1);
  EXPECT_EQ(V_VecGetGroupCount(d.get()), 0);
  EXPECT_EQ(V_VecDeleteGroup(nullptr, &g), -13);
  EXPECT_EQ(V_VecAddGroupA(d.get(), nullptr, nullptr, 0), -13);
}
