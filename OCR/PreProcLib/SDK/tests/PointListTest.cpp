/*
 * Checks lists of points: copying, sorting, and the text and binary forms written to and read from
 * temporary files. It also checks a single polygon point's copy. Links between elements belong to
 * memory only, so they are neither stored nor copied.
 */
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "Engine/sdk_instance.h"
#include "ccstruct/point_list.h"

namespace {

// The list is circular, so the walk stops after last, whose next is the first point again.
std::vector<int> Xs(const ICOORDELT_LIST& list) {
  std::vector<int> out;
  for (SLINK* p = list.first(); p; p = p == list.last ? nullptr : p->next)
    out.push_back(static_cast<ICOORDELT*>(p)->pos.x);
  return out;
}

TEST(PointList, CopySortText) {
  ICOORDELT_LIST list;
  // Each y is twice its x, so a swap of the two would show in the text form.
  for (int x : {30, -5, 12}) ASSERT_EQ(list.append_point(ICOORD(int16_t(x), int16_t(x * 2))), ENGINE_OK);
  ICOORDELT_LIST copy;
  ASSERT_EQ(copy.deep_copy(list), ENGINE_OK);
  ASSERT_EQ(copy.sort(ICOORDELT::compare_x), 1);
  EXPECT_EQ(Xs(copy), (std::vector<int>{-5, 12, 30}));
  // Sorting the copy leaves the source in its order, so the copy has elements of its own.
  EXPECT_EQ(Xs(list), (std::vector<int>{30, -5, 12}));
  FILE* f = tmpfile();
  ASSERT_EQ(copy.serialise_text(f), 1);
  rewind(f);
  // Zeroed, with one byte fewer read than it holds, so the text is terminated.
  char text[64] = {};
  fread(text, 1, sizeof text - 1, f);
  EXPECT_STREQ(text, "3\n-5\n-10\n12\n24\n30\n60\n");
  rewind(f);
  ICOORDELT_LIST back;
  ASSERT_EQ(back.de_serialise_text(f), ENGINE_OK);
  EXPECT_EQ(Xs(back), Xs(copy));
  fclose(f);
  FILE* shortf = tmpfile();
  fputs("5\n1\n2\n", shortf);  // claims five points, holds one
  rewind(shortf);
  ICOORDELT_LIST partial;
  EXPECT_NE(partial.de_serialise_text(shortf), ENGINE_OK);
  // The point read before the data ran out stays in the list although the call fails.
  EXPECT_EQ(partial.length(), 1);
  fclose(shortf);
}

TEST(PointList, BinaryImageCarriesNoPointers) {
  ICOORDELT_LIST list;
  list.append_point(ICOORD(-7, 300));
  FILE* f = tmpfile();
  ASSERT_EQ(list.internal_dump(f, ICOORDELT::serialise), 1);
  rewind(f);
  // Bytes 0 to 15 are the two pointers, written as zero; x is at 16, y at 18, and bytes 20 to 23
  // are zero as well.
  unsigned char image[24];
  ASSERT_EQ(fread(image, 1, 24, f), 24u);
  unsigned char zeros[16] = {};
  EXPECT_EQ(memcmp(image, zeros, 16), 0);
  EXPECT_EQ(memcmp(image + 20, zeros, 4), 0);
  int16_t x, y;
  memcpy(&x, image + 16, 2);
  memcpy(&y, image + 18, 2);
  EXPECT_EQ(x, -7);
  EXPECT_EQ(y, 300);
  memset(image, 0xEE, 16);  // a hostile link is ignored
  // A stream opened for reading and writing must be repositioned when it switches from one to the
  // other.
  rewind(f);
  fwrite(image, 1, 24, f);
  rewind(f);
  SLINK* read = nullptr;
  ASSERT_EQ(ICOORDELT::de_serialise(f, &read), ENGINE_OK);
  EXPECT_EQ(read->next, nullptr);
  EXPECT_EQ(static_cast<ICOORDELT*>(read)->reserved, nullptr);
  EXPECT_EQ(static_cast<ICOORDELT*>(read)->pos, ICOORD(-7, 300));
  delete_record24(read);
  // The single record has been read, so the stream is at its end.
  EXPECT_EQ(ICOORDELT::de_serialise(f, &read), -7);  // nothing left
  fclose(f);
}

TEST(PointList, PolygonPointCopy) {
  POLY_POINT_ELEMENT source;
  source.prev = source.next = &source;
  source.word = &source;
  source.value1 = 11;
  source.value2 = 22;
  DLINK* made = nullptr;
  ASSERT_EQ(copy_polygon_point(&source, &made), ENGINE_OK);
  auto* p = static_cast<POLY_POINT_ELEMENT*>(made);
  // The source points to itself in all three links. The copy starts with none, so it can go into
  // another list.
  EXPECT_EQ(p->prev, nullptr);
  EXPECT_EQ(p->next, nullptr);
  EXPECT_EQ(p->word, nullptr);
  EXPECT_EQ(p->value1, 11u);
  EXPECT_EQ(p->value2, 22u);
  delete p;
}

}  // namespace
