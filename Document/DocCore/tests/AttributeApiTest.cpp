// Every attribute type through the exported V_DC_ functions, keys and atoms,
// handles and their lifetime.
#include <cstring>
#include <vector>

#include "DocCoreTestSupport.h"
#include "VKDocCoreElement.h"
#include "vkbitmap.h"
#include "vkbitmap_handle.h"
#include "vkmatrix.h"

namespace {

using AttributeApi = PlainDocumentTest;

// Stores one value of each fixed-size type before reading any back, so a setter that disturbed a
// neighbouring attribute would show up too. The values are picked to expose narrowing: 0xFFFFFFF0
// does not fit a signed 32-bit integer, -5000000000 needs more than 32 bits, and 0.1 would change
// if it passed through a float.
TEST_F(AttributeApi, FixedSizeValuesRoundTrip) {
  EXPECT_EQ(V_DC_SetUINT32(doc, "u32", 0xFFFFFFF0u), 1);
  EXPECT_EQ(V_DC_SetUINT64(doc, "u64", 0xFFFFFFFFFFFFFFFFull), 1);
  EXPECT_EQ(V_DC_SetINT32(doc, "i32", -7), 1);
  EXPECT_EQ(V_DC_SetINT64(doc, "i64", -5000000000LL), 1);
  EXPECT_EQ(V_DC_SetFLOAT(doc, "f", 1.25f), 1);
  EXPECT_EQ(V_DC_SetDOUBLE(doc, "d", 0.1), 1);
  EXPECT_EQ(V_DC_SetBOOL(doc, "b", 5), 1);
  const double pd[2] = {1.5, -2.5}, rd[4] = {1, 2, 3, 4};
  const int32_t pi[2] = {-3, 4}, ri[4] = {5, 6, 7, 8};
  EXPECT_EQ(V_DC_SetPOINTD(doc, "pd", pd), 1);
  EXPECT_EQ(V_DC_SetRECTD(doc, "rd", rd), 1);
  EXPECT_EQ(V_DC_SetPOINT(doc, "pi", pi), 1);
  EXPECT_EQ(V_DC_SetRECT(doc, "ri", ri), 1);
  const DocCoreColor c{10, 20, 30, 40};
  EXPECT_EQ(V_DC_SetCOLOR(doc, "c", &c), 1);
  VK_MATRIX m{};
  // Type and Reserved get non-zero values because the later comparison covers the whole record,
  // not just the six coefficients.
  m.m11 = 2, m.m12 = 0.5, m.m21 = -1, m.m22 = 3, m.dx = 10, m.dy = 20, m.Type = 7, m.Reserved = 9;
  EXPECT_EQ(V_DC_SetMATRIX(doc, "m", &m), 1);

  uint32_t u32 = 0;
  uint64_t u64 = 0;
  int32_t i32 = 0, b = 0;
  int64_t i64 = 0;
  float f = 0;
  double d = 0, opd[2] = {}, ord[4] = {};
  int32_t opi[2] = {}, ori[4] = {};
  DocCoreColor oc{};
  VK_MATRIX om{};
  EXPECT_EQ(V_DC_GetUINT32(doc, "u32", &u32), 1);
  EXPECT_EQ(u32, 0xFFFFFFF0u);
  EXPECT_EQ(V_DC_GetUINT64(doc, "u64", &u64), 1);
  EXPECT_EQ(u64, 0xFFFFFFFFFFFFFFFFull);
  EXPECT_EQ(V_DC_GetINT32(doc, "i32", &i32), 1);
  EXPECT_EQ(i32, -7);
  EXPECT_EQ(V_DC_GetINT64(doc, "i64", &i64), 1);
  EXPECT_EQ(i64, -5000000000LL);
  EXPECT_EQ(V_DC_GetFLOAT(doc, "f", &f), 1);
  EXPECT_EQ(f, 1.25f);
  EXPECT_EQ(V_DC_GetDOUBLE(doc, "d", &d), 1);
  EXPECT_EQ(d, 0.1);
  EXPECT_EQ(V_DC_GetBOOL(doc, "b", &b), 1);
  EXPECT_EQ(b, 5) << "BOOL is stored as given";
  EXPECT_EQ(V_DC_GetPOINTD(doc, "pd", opd), 1);
  EXPECT_EQ(std::memcmp(opd, pd, sizeof pd), 0);
  EXPECT_EQ(V_DC_GetRECTD(doc, "rd", ord), 1);
  EXPECT_EQ(std::memcmp(ord, rd, sizeof rd), 0);
  EXPECT_EQ(V_DC_GetPOINT(doc, "pi", opi), 1);
  EXPECT_EQ(std::memcmp(opi, pi, sizeof pi), 0);
  EXPECT_EQ(V_DC_GetRECT(doc, "ri", ori), 1);
  EXPECT_EQ(std::memcmp(ori, ri, sizeof ri), 0);
  EXPECT_EQ(V_DC_GetCOLOR(doc, "c", &oc), 1);
  EXPECT_EQ(std::memcmp(&oc, &c, 4), 0);
  EXPECT_EQ(V_DC_GetMATRIX(doc, "m", &om), 1);
  EXPECT_EQ(std::memcmp(&om, &m, sizeof m), 0) << "the matrix record is copied whole";

  // These codes are what callers see from V_DC_GetAttributeType, so renumbering one breaks them.
  // The numbering has gaps here; 7, for instance, is what a string reports in the next test.
  struct { const char* key; int32_t type; } kTypes[] = {
      {"u32", 1}, {"u64", 2}, {"i32", 3}, {"i64", 4}, {"f", 5}, {"d", 6}, {"b", 9}, {"pd", 10},
      {"rd", 11}, {"c", 12}, {"m", 13}, {"pi", 16}, {"ri", 17}};
  for (const auto& row : kTypes) {
    int32_t type = 0;
    EXPECT_EQ(V_DC_GetAttributeType(doc, row.key, &type), 1) << row.key;
    EXPECT_EQ(type, row.type) << row.key;
  }
}

// Two failures are kept apart: -1860 means the key holds nothing, while -13 means a bad argument
// or a value of another type.
TEST_F(AttributeApi, GettersReportAbsentWrongTypeAndNullArguments) {
  uint32_t u = 77;
  EXPECT_EQ(V_DC_GetUINT32(doc, "never", &u), -1860);
  // A failed get leaves the caller's variable as it was, so the preset 77 survives.
  EXPECT_EQ(u, 77u);
  // The key has to exist with another type first; otherwise the next get would report -1860 for an
  // absent key instead of -13.
  ASSERT_EQ(V_DC_SetDOUBLE(doc, "_x", 1.0), 1);
  EXPECT_EQ(V_DC_GetUINT32(doc, "_x", &u), -13);
  EXPECT_EQ(V_DC_GetUINT32(doc, "_x", nullptr), -13);
  EXPECT_EQ(V_DC_GetUINT32(doc, nullptr, &u), -13);
  EXPECT_EQ(V_DC_GetUINT32(nullptr, "_x", &u), -13);
  EXPECT_EQ(V_DC_SetPOINTD(doc, "p", nullptr), -13);
  EXPECT_EQ(V_DC_SetSTRING(doc, "s", nullptr), -13);
  int32_t type = 0;
  EXPECT_EQ(V_DC_GetAttributeType(doc, "never", &type), -1860);

  // Setting under another type replaces the value.
  ASSERT_EQ(V_DC_SetSTRING(doc, "_x", "text"), 1);
  EXPECT_EQ(V_DC_GetAttributeType(doc, "_x", &type), 1);
  EXPECT_EQ(type, 7);
  double d = 0;
  // The earlier double is gone, not kept beside the string, so asking for it is now a type
  // mismatch.
  EXPECT_EQ(V_DC_GetDOUBLE(doc, "_x", &d), -13);
}

// A numeric key can be passed as a number through NumKey or spelled as "#" followed by digits. The
// value 44 written under NumKey(4) is read back through "#4".
TEST_F(AttributeApi, NumericKeysAndHashKeysAddressTheSameSlot) {
  ASSERT_EQ(V_DC_SetUINT32(doc, NumKey(4), 44), 1);
  uint32_t u = 0;
  EXPECT_EQ(V_DC_GetUINT32(doc, "#4", &u), 1);
  EXPECT_EQ(u, 44u);
  EXPECT_EQ(V_DC_GetUINT32(doc, "#4abc", &u), 1) << "reading stops at the first non-digit";
  // Zero lies below the valid range, 49152 is one past its top, and the last two have no digits at
  // all. A setter refuses such a key with -13, whereas a getter reports it as simply absent with
  // -1860.
  for (const char* bad : {"#0", "#49152", "#", "#x"}) {
    EXPECT_EQ(V_DC_SetUINT32(doc, bad, 1), -13) << bad;
    EXPECT_EQ(V_DC_GetUINT32(doc, bad, &u), -1860) << bad;
  }
  // The highest number accepted, right below the 49152 refused above.
  EXPECT_EQ(V_DC_SetUINT32(doc, "#49151", 9), 1);
  // Names are case-sensitive.
  ASSERT_EQ(V_DC_SetUINT32(doc, "Color", 1), 1);
  ASSERT_EQ(V_DC_SetUINT32(doc, "color", 2), 1);
  EXPECT_EQ(V_DC_GetUINT32(doc, "Color", &u), 1);
  EXPECT_EQ(u, 1u);
  // Deleting a key that was never set counts as success, so callers need not check for it first.
  EXPECT_EQ(V_DC_DeleteAttribute(doc, "absent"), 1);
  EXPECT_EQ(V_DC_DeleteAttribute(doc, "Color"), 1);
  EXPECT_EQ(V_DC_GetUINT32(doc, "Color", &u), -1860);
}

// The length is stored with the bytes, so a NUL in the middle does not end the string.
TEST_F(AttributeApi, StringsKeepEveryByteAndCheckBuffers) {
  const char bytes[5] = {'a', 'b', 0, 'd', 'e'};
  ASSERT_EQ(V_DC_SetSTRINGLength(doc, "s", bytes, 5), 1);
  int32_t length = 0;
  EXPECT_EQ(V_DC_GetSTRINGLength(doc, "s", &length), 1);
  EXPECT_EQ(length, 5);
  char buffer[8];
  // The fill makes a partial write visible: after the refused get below, the first byte must still
  // be 'x'.
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(V_DC_GetSTRING(doc, "s", buffer, 5, &length), -13) << "exactly the length is too small";
  EXPECT_EQ(buffer[0], 'x');
  length = 0;
  // The capacity must cover the length plus a terminator, so five stored bytes need a buffer of
  // six.
  EXPECT_EQ(V_DC_GetSTRING(doc, "s", buffer, 6, &length), 1);
  EXPECT_EQ(length, 5);
  // This comparison stops at the NUL stored at index 2 and sees only "ab"; the length of 5 checked
  // above is what shows that the rest was kept.
  EXPECT_STREQ(buffer, "ab");
  EXPECT_EQ(V_DC_GetSTRING(doc, "s", buffer, 0, nullptr), -13);
  EXPECT_EQ(V_DC_GetSTRING(doc, "s", nullptr, 8, nullptr), -13);
  // A negative length is refused here; it does not mean "up to the NUL" as it does for the wide
  // text converters.
  EXPECT_EQ(V_DC_SetSTRINGLength(doc, "s", bytes, -1), -13);
  EXPECT_EQ(V_DC_SetSTRING(doc, "t", "hello"), 1);
  EXPECT_EQ(GetString(doc, "t"), "hello");
}

TEST_F(AttributeApi, BlobsCopyBytesAndCheckSizes) {
  const uint8_t bytes[3] = {1, 2, 3};
  // A null pointer is refused even with size 0, while a real pointer with size 0 stores an empty
  // blob further down.
  EXPECT_EQ(V_DC_SetBLOB(doc, "b", nullptr, 0), -13);
  EXPECT_EQ(V_DC_SetBLOB(doc, "b", bytes, -1), -13);
  ASSERT_EQ(V_DC_SetBLOB(doc, "b", bytes, 3), 1);
  int32_t size = 0;
  EXPECT_EQ(V_DC_GetBLOBSize(doc, "b", &size), 1);
  EXPECT_EQ(size, 3);
  uint8_t out[4] = {9, 9, 9, 9};
  // Two bytes cannot hold the three stored ones. The get fails without copying a part, so out[0]
  // keeps its 9.
  EXPECT_EQ(V_DC_GetBLOB(doc, "b", out, 2, &size), -13);
  EXPECT_EQ(out[0], 9);
  EXPECT_EQ(V_DC_GetBLOB(doc, "b", out, 4, &size), 1);
  EXPECT_EQ(std::memcmp(out, bytes, 3), 0);
  ASSERT_EQ(V_DC_SetBLOB(doc, "empty", bytes, 0), 1);
  EXPECT_EQ(V_DC_GetBLOBSize(doc, "empty", &size), 1);
  EXPECT_EQ(size, 0);
  // Blobs have no terminator, so a capacity of 0 is enough for an empty one. The string getter
  // refuses a capacity of 0.
  EXPECT_EQ(V_DC_GetBLOB(doc, "empty", out, 0, &size), 1);
}

TEST_F(AttributeApi, BitmapsAreOwnedCopies) {
  BITMAPHANDLE source{};
  ASSERT_GT(V_CreateBitmap(&source, sizeof source, VK_MEMORY_CONVENTIONAL, 4, 3, 24, VK_ORDER_BGR, nullptr,
                           VK_VIEW_TOPLEFT, nullptr, 0),
            0);
  // Marks the first pixel byte, so the copies read back later can be recognised by content and not
  // just by their dimensions.
  source.Data[0] = 0x5A;
  ASSERT_EQ(V_DC_SetBITMAP(doc, "bmp", &source), 1);
  V_FreeBitmap(&source);  // the stored copy is independent

  BITMAPHANDLE* first = nullptr;
  BITMAPHANDLE* second = nullptr;
  ASSERT_EQ(V_DC_GetBITMAP(doc, "bmp", &first), 1);
  ASSERT_EQ(V_DC_GetBITMAP(doc, "bmp", &second), 1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Each get hands out a bitmap with its own pixel memory. The caller owns both and must release
  // each one with V_DC_FreeBITMAP.
  EXPECT_NE(first->Data, second->Data);
  EXPECT_EQ(first->Width, 4);
  EXPECT_EQ(first->Height, 3);
  EXPECT_EQ(first->Data[0], 0x5A);
  EXPECT_EQ(V_DC_FreeBITMAP(first), 1);
  EXPECT_EQ(V_DC_FreeBITMAP(second), 1);
  EXPECT_EQ(V_DC_FreeBITMAP(nullptr), 1);
  EXPECT_EQ(V_DC_SetBITMAP(doc, "bmp", nullptr), -13);
}

// An element attribute holds another element, here a whole document, and the getter returns a
// handle through which that element's own attributes can be read.
TEST_F(AttributeApi, ElementsAreSharedByReference) {
  Handle other;
  ASSERT_EQ(V_DC_CreateDocument(other.out()), 1);
  ASSERT_EQ(V_DC_SetUINT32(other, "mark", 12), 1);
  ASSERT_EQ(V_DC_SetELEMENT(doc, "ref", other), 1);
  Handle got;
  ASSERT_EQ(V_DC_GetELEMENT(doc, "ref", got.out()), 1);
  uint32_t mark = 0;
  EXPECT_EQ(V_DC_GetUINT32(got, "mark", &mark), 1);
  EXPECT_EQ(mark, 12u);
  ASSERT_EQ(V_DC_SetELEMENT(doc, "none", nullptr), 1);
  // Starts as a non-null dummy, so the null seen afterwards must have been written by the getter.
  // A stored null element is a valid value and reads back with 1, unlike an absent key.
  DocCoreHandle none = reinterpret_cast<DocCoreHandle>(1);
  EXPECT_EQ(V_DC_GetELEMENT(doc, "none", &none), 1);
  EXPECT_EQ(none, nullptr);
}

TEST_F(AttributeApi, CopyAttributesSharesValuesAcrossDocuments) {
  Handle other;
  ASSERT_EQ(V_DC_CreateDocument(other.out()), 1);
  ASSERT_EQ(V_DC_SetUINT32(doc, NumKey(7), 70), 1);
  ASSERT_EQ(V_DC_SetSTRING(doc, "_font", "Arial"), 1);
  ASSERT_EQ(V_DC_SetUINT32(other, "keep", 1), 1);
  ASSERT_EQ(V_DC_SetSTRING(other, "_font", "Times"), 1);
  // The destination comes first and the source second. The copy merges: "_font" changes from Times
  // to Arial, "#7" is added, and "keep", which the source lacks, stays.
  ASSERT_EQ(V_DC_CopyAttributes(other, doc), 1);
  uint32_t u = 0;
  EXPECT_EQ(V_DC_GetUINT32(other, "#7", &u), 1);
  EXPECT_EQ(u, 70u);
  EXPECT_EQ(GetString(other, "_font"), "Arial");
  EXPECT_EQ(V_DC_GetUINT32(other, "keep", &u), 1);
  // Later sets on either side do not reach the other.
  ASSERT_EQ(V_DC_SetSTRING(doc, "_font", "Courier"), 1);
  EXPECT_EQ(GetString(other, "_font"), "Arial");
  EXPECT_EQ(V_DC_CopyAttributes(other, nullptr), -13);
  EXPECT_EQ(V_DC_CopyAttributes(nullptr, doc), -13);
}

// Keys come out in atom order, not in the order they were set on the element: numeric keys first,
// rising, then names in the order the document first met them.
TEST_F(AttributeApi, KeyIterationOrderAndDeletion) {
  Handle element;
  ASSERT_EQ(V_DC_CreateDocument(element.out()), 1);
  Handle it;
  ASSERT_EQ(V_DC_IterateAttributeKeys(element, it.out()), 1);
  EXPECT_EQ(V_DC_MoreAttributeKeys(it), 0) << "a new document has no attributes";
  int32_t length = 0;
  // With no current key there is no length to report, so this is an error and not a length of 0.
  EXPECT_EQ(V_DC_GetAttributeKeyLength(it, &length), -13);

  // 24 is set before 4 on purpose; the expected list still starts with "#4".
  ASSERT_EQ(V_DC_SetUINT32(element, NumKey(24), 1), 1);
  ASSERT_EQ(V_DC_SetUINT32(element, NumKey(4), 1), 1);
  ASSERT_EQ(V_DC_SetBOOL(element, "_italic", 1), 1);
  ASSERT_EQ(V_DC_SetBOOL(element, "_bold", 1), 1);
  ASSERT_EQ(V_DC_IterateAttributeKeys(element, it.out()), 1);
  std::vector<std::string> keys;
  while (V_DC_MoreAttributeKeys(it) == 1) {
    ASSERT_EQ(V_DC_GetAttributeKeyLength(it, &length), 1);
    // The reported length already includes the terminator. That is why a buffer of exactly this
    // size works and can be read as a C string, while one byte less is refused.
    std::vector<char> buffer(length);
    EXPECT_EQ(V_DC_GetAttributeKey(it, buffer.data(), length - 1), -13);
    ASSERT_EQ(V_DC_GetAttributeKey(it, buffer.data(), length), 1);
    keys.emplace_back(buffer.data());
    EXPECT_EQ(V_DC_NextAttributeKey(it), 1);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"#4", "#24", "_italic", "_bold"}));
  EXPECT_EQ(V_DC_NextAttributeKey(it), 1) << "stays at the end";

  // Another element of the same document that stored "_bold" first orders by atom.
  Handle second;
  // This is a separate document with its own name atoms. Storing "_bold" first gives it the lower
  // atom, so the order of the two names is the reverse of the one above.
  ASSERT_EQ(V_DC_CreateDocument(second.out()), 1);
  ASSERT_EQ(V_DC_SetBOOL(second, "_bold", 1), 1);
  ASSERT_EQ(V_DC_SetBOOL(second, "_italic", 1), 1);
  ASSERT_EQ(V_DC_IterateAttributeKeys(second, it.out()), 1);
  char key[16];
  ASSERT_EQ(V_DC_GetAttributeKey(it, key, sizeof key), 1);
  EXPECT_STREQ(key, "_bold");

  // Deleting the key under the iterator ends the iteration.
  ASSERT_EQ(V_DC_DeleteAttribute(second, "_bold"), 1);
  // The iterator does not move on to "_italic", although that key is still stored. Code that
  // deletes while iterating has to start a new iteration to reach the remaining keys.
  EXPECT_EQ(V_DC_GetAttributeKey(it, key, sizeof key), -13);
  EXPECT_EQ(V_DC_MoreAttributeKeys(it), 0);

  // Wrong iterator kinds.
  Handle children;
  ASSERT_EQ(V_DC_IterateElementChildren(element, children.out()), 1);
  // An iterator of the wrong kind yields -13, not the 0 that means the end. A loop testing for 1
  // stops on either, so only the exact value tells them apart.
  EXPECT_EQ(V_DC_MoreAttributeKeys(children), -13);
  // An iterator handle is not an element either, so it cannot be iterated itself.
  EXPECT_EQ(V_DC_IterateAttributeKeys(it, children.out()), -13);
  EXPECT_EQ(V_DC_MoreElementChildren(it), -13);
}

TEST_F(AttributeApi, HandlesOutliveEachOtherAndWrongKindsAreRefused) {
  EXPECT_EQ(V_DC_DeleteHandle(nullptr), 1);
  EXPECT_EQ(V_DC_DestroyDocument(nullptr), 1);
  EXPECT_EQ(V_DC_CreateDocument(nullptr), -13);
  DocCoreHandle copy = reinterpret_cast<DocCoreHandle>(1);
  // Copying a null handle succeeds and yields null, overwriting the dummy value 1.
  EXPECT_EQ(V_DC_CopyHandle(nullptr, &copy), 1);
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(V_DC_CopyHandle(doc, nullptr), -13);
  ASSERT_EQ(V_DC_CopyHandle(doc, &copy), 1);
  ASSERT_EQ(V_DC_SetUINT32(copy, "n", 3), 1);
  // The copy refers to the same document as doc. Destroying it gives up only that one handle: the
  // 3 written through the copy is still readable through doc below.
  EXPECT_EQ(V_DC_DestroyDocument(copy), 1);
  uint32_t n = 0;
  EXPECT_EQ(V_DC_GetUINT32(doc, "n", &n), 1);
  EXPECT_EQ(n, 3u);

  // A child of an editable document is not a document.
  Handle edit, section;
  ASSERT_EQ(V_DCE_CreateDocument(edit.out()), 1);
  ASSERT_EQ(V_DCE_GetSection(edit, 0, section.out()), 1);
  // Only a document handle can be destroyed this way. The refused call must leave the section
  // handle valid, which the next read confirms.
  EXPECT_EQ(V_DC_DestroyDocument(section), -13);
  double width = 0;
  EXPECT_EQ(V_DC_GetDOUBLE(section, "_width", &width), 1) << "the handle still works";
  // A section of a newly created document already has this width; the test never sets it.
  EXPECT_EQ(width, 8.5);
  // The section outlives its document's handle.
  V_DC_DeleteHandle(*edit.out());
  EXPECT_EQ(V_DC_GetDOUBLE(section, "_width", &width), 1);
}

// A new section comes with a "marginals" element that has six children, two types with three
// positions each. That gives the test a known list to walk without building one.
TEST_F(AttributeApi, ChildIterationWalksInAppendOrder) {
  Handle edit, section, it, child;
  ASSERT_EQ(V_DCE_CreateDocument(edit.out()), 1);
  ASSERT_EQ(V_DCE_GetSection(edit, 0, section.out()), 1);
  Handle marginals;
  ASSERT_EQ(V_DC_GetELEMENT(section, "marginals", marginals.out()), 1);
  ASSERT_EQ(V_DC_IterateElementChildren(marginals, it.out()), 1);
  std::vector<std::pair<uint32_t, uint32_t>> seen;
  while (V_DC_MoreElementChildren(it) == 1) {
    ASSERT_EQ(V_DC_GetElementChild(it, child.out()), 1);
    // Both start at 9, a value outside the expected results, so a child lacking either attribute
    // would show up in the list.
    uint32_t type = 9, position = 9;
    V_DC_GetUINT32(child, "type", &type);
    V_DC_GetUINT32(child, "position", &position);
    seen.emplace_back(type, position);
    EXPECT_EQ(V_DC_NextElementChild(it), 1);
  }
  EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}}));
  // At the end, getting a child returns 0 and leaves the output alone, so the dummy 2 survives.
  // The attribute key getter returns -13 in the same position.
  DocCoreHandle untouched = reinterpret_cast<DocCoreHandle>(2);
  EXPECT_EQ(V_DC_GetElementChild(it, &untouched), 0);
  EXPECT_EQ(untouched, reinterpret_cast<DocCoreHandle>(2));
  EXPECT_EQ(V_DC_NextElementChild(it), 1);

  // The iterator keeps the children alive after every other handle is gone.
  ASSERT_EQ(V_DC_IterateElementChildren(marginals, it.out()), 1);
  V_DC_DeleteHandle(*marginals.out());
  V_DC_DeleteHandle(*section.out());
  V_DC_DeleteHandle(*edit.out());
  // The new iterator stands on the first child, so the type read below must be 0, in place of the
  // preset 9.
  ASSERT_EQ(V_DC_GetElementChild(it, child.out()), 1);
  uint32_t type = 9;
  EXPECT_EQ(V_DC_GetUINT32(child, "type", &type), 1);
  EXPECT_EQ(type, 0u);
}

}  // namespace

namespace {

// Fills the name table through the section and then uses a new name on the paragraph. Both belong
// to one document and share its names, so "_late" falls past the limit even though the paragraph
// itself has few attributes.
TEST_F(AttributeApi, NamesBeyondTheLastTextAtomAreKept) {
  // 16,384 names have a text form; later ones still hold values, copy and export.
  Handle edit, section, paragraph, other;
  ASSERT_EQ(V_DCE_CreateDocument(edit.out()), 1);
  ASSERT_EQ(V_DCE_GetSection(edit, 0, section.out()), 1);
  ASSERT_EQ(V_DCE_CreateParagraph(edit, paragraph.out()), 1);
  // 16,400 names exceed the 16,384 that have a text form by at least 16, so the table is full
  // before "_late" is added.
  for (int i = 0; i < 16400; ++i) ASSERT_EQ(V_DC_SetUINT32(section, ("k" + std::to_string(i)).c_str(), 1), 1);
  ASSERT_EQ(V_DC_SetUINT32(paragraph, "_late", 77), 1);
  // The paragraph has to be part of the content for the export to reach it.
  ASSERT_EQ(V_DCE_AppendToContent(edit, section, paragraph), 1);
  // The export writes the key without its leading underscore and the number as a quoted string.
  EXPECT_NE(ExportText(edit).find("{\"type\":\"uint32\",\"value\":\"77\",\"key\":\"late\"}"), std::string::npos);
  ASSERT_EQ(V_DC_CreateDocument(other.out()), 1);
  ASSERT_EQ(V_DC_CopyAttributes(other, paragraph), 1);
  uint32_t v = 0;
  EXPECT_EQ(V_DC_GetUINT32(other, "_late", &v), 1);
  EXPECT_EQ(v, 77u);
}

}  // namespace

namespace {

// Values stored together land as they would one by one: later duplicates
// win, integer and string atoms mix, an atom beyond the known names grows the
// slots, and atom 0 is refused after what came before it is stored.
TEST_F(AttributeApi, ValuesStoredTogetherLandAsOneByOne) {
  // Builds a bare attribute directly, bypassing the keyed setters, so that the tests below can
  // pair it with an atom of their choice.
  auto value = [](uint32_t v) {
    AttributePtr a = NewAttribute(VK_SRC);
    a->type = DOCCORE_ATTR_UINT32;
    a->value.u32 = v;
    return a;
  };
  ElementPtr together = CVKDocCoreElement::NewElement(nullptr);
  // Both elements use one context, so an atom obtained through the first names the same key in the
  // second.
  ElementPtr single = CVKDocCoreElement::NewElementSharingContext(*together);
  ASSERT_TRUE(together && single);
  const uint32_t a = together->Atoms().AddName("a"), b = together->Atoms().AddName("b");
  // Atom b appears twice, with 1 and later 4, so 4 must win. Atom 7 is a numeric key readable as
  // "#7", and the last atom lies well beyond the two names registered here.
  const std::vector<AtomValue> values = {{b, value(1)}, {7, value(2)}, {a, value(3)}, {b, value(4)},
                                         {kFirstStringAtom + 300, value(5)}};
  ASSERT_EQ(together->SetAttributesByAtom(values.data(), values.size()), 1);
  for (const AtomValue& v : values) ASSERT_EQ(single->SetAttributeByAtom(v.atom, v.value), 1);
  // The same checks run on both elements, so any difference between the batch call and the single
  // calls makes one of them fail.
  for (const CVKDocCoreElement* e : {together.get(), single.get()}) {
    uint32_t got = 0;
    EXPECT_EQ(e->GetUINT32("b", &got), 1);
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(e->GetUINT32("#7", &got), 1);
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(e->GetUINT32("a", &got), 1);
    EXPECT_EQ(got, 3u);
    AttributePtr far;
    EXPECT_EQ(e->GetAttributeByAtom(kFirstStringAtom + 300, far), 1);
    EXPECT_EQ(far->value.u32, 5u);
  }
  // The batch is not undone on failure. Atom 0 makes the call return -13, but the pair before it
  // has already replaced the 3 under "a" with 9.
  const std::vector<AtomValue> refused = {{a, value(9)}, {0, value(10)}};
  EXPECT_EQ(together->SetAttributesByAtom(refused.data(), refused.size()), -13);
  uint32_t got = 0;
  EXPECT_EQ(together->GetUINT32("a", &got), 1);
  EXPECT_EQ(got, 9u);
}

}  // namespace
