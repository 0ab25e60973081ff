// An attribute set holds only the keys it uses, in atom order, whatever the
// order of stores, deletions and copies; fixed-size values stored again are
// shared and stay what each key was given.
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "DocCoreTestSupport.h"
#include "VKDocCoreElement.h"

namespace attribute_layout_test {

using AttributeLayout = DocCoreTest;
using Model = std::map<uint32_t, uint32_t>;  // atom -> stored number

AttributePtr Number(uint32_t v) {
  AttributePtr a = NewAttribute(VK_SRC);
  a->type = DOCCORE_ATTR_UINT32;
  a->value.u32 = v;
  return a;
}

// The set's entries equal the model, in atom order, none empty; every atom
// is found by lookup.
void ExpectSetIs(const CVKDocCoreElement& e, const Model& model, const std::string& where) {
  std::vector<std::pair<uint32_t, uint32_t>> got, want(model.begin(), model.end());
  for (const AtomValue& entry : e.Entries()) {
    ASSERT_TRUE(entry.value) << where;
    got.emplace_back(entry.atom, entry.value->value.u32);
  }
  EXPECT_EQ(got, want) << where;
  for (const auto& [atom, v] : model) {
    AttributePtr found;
    ASSERT_EQ(e.GetAttributeByAtom(atom, found), 1) << where << " atom " << atom;
    EXPECT_EQ(found->value.u32, v) << where;
  }
}

TEST_F(AttributeLayout, StoresDeletionsAndCopiesKeepAtomOrder) {
  ElementPtr a = CVKDocCoreElement::NewElement(nullptr);
  ASSERT_TRUE(a);
  ElementPtr b = CVKDocCoreElement::NewElementSharingContext(*a);
  ElementPtr c = CVKDocCoreElement::NewElementSharingContext(*a);
  ElementPtr other = CVKDocCoreElement::NewElement(nullptr);  // another document's names
  ASSERT_TRUE(b && c && other);
  // Names made in an order unlike the stores' order; integer atoms mix in.
  std::vector<uint32_t> atoms;
  for (int i = 0; i < 40; ++i) atoms.push_back(a->Atoms().AddName("k" + std::to_string(i)));
  for (uint32_t n : {1u, 2u, 9u, 300u, 0xBFFFu}) atoms.push_back(n);
  std::mt19937 random(7);
  Model ma, mb, mc;
  std::vector<std::pair<ElementPtr, Model*>> sets = {{a, &ma}, {b, &mb}, {c, &mc}};
  uint32_t next = 1;
  for (int step = 0; step < 3000; ++step) {
    auto& [set, model] = sets[random() % sets.size()];
    const uint32_t atom = atoms[random() % atoms.size()];
    const std::string where = "step " + std::to_string(step);
    switch (random() % 6) {
      case 0: {  // deletion by key, present or not
        const std::string key = atom >= kFirstStringAtom ? set->Atoms().GetAtomName(atom) : "#" + std::to_string(atom);
        ASSERT_EQ(set->DeleteAttribute(key.c_str()), 1) << where;
        model->erase(atom);
        break;
      }
      case 1: {  // copy from another set of the same document
        auto& [from, fromModel] = sets[random() % sets.size()];
        ASSERT_EQ(set->CopyAttributes(from), 1) << where;
        for (const auto& [k, v] : *fromModel) (*model)[k] = v;
        break;
      }
      case 2: {  // several at once, duplicates included: the last one wins
        std::vector<AtomValue> values;
        for (int k = 0; k < 5; ++k) {
          const uint32_t at = atoms[random() % atoms.size()];
          values.push_back({at, Number(next)});
          (*model)[at] = next++;
        }
        ASSERT_EQ(set->SetAttributesByAtom(values.data(), values.size()), 1) << where;
        break;
      }
      default:
        ASSERT_EQ(set->SetAttributeByAtom(atom, Number(next)), 1) << where;
        (*model)[atom] = next++;
        break;
    }
    ExpectSetIs(*set, *model, where);
    if (HasFatalFailure()) return;
  }
  // Into another document: string keys go by name, integer keys by number.
  ASSERT_EQ(other->SetAttributeByAtom(other->Atoms().AddName("k39"), Number(0)), 1);
  ASSERT_EQ(other->CopyAttributes(a), 1);
  for (const auto& [atom, v] : ma) {
    AttributePtr found;
    const uint32_t there = atom >= kFirstStringAtom ? other->Atoms().FindName(a->Atoms().GetAtomName(atom)) : atom;
    ASSERT_EQ(other->GetAttributeByAtom(there, found), 1);
    EXPECT_EQ(found->value.u32, v);
  }
  for (size_t k = 1; k < other->Entries().size(); ++k)
    EXPECT_LT(other->Entries()[k - 1].atom, other->Entries()[k].atom);
}

TEST_F(AttributeLayout, ASetMakesRoomForItsOwnKeysOnly) {
  // A document that knows 20,000 names: an element storing three of them,
  // the last one known included, holds room for a handful.
  Handle doc, paragraph;
  ASSERT_EQ(V_DC_CreateDocument(doc.out()), 1);
  for (int i = 0; i < 20000; ++i) ASSERT_EQ(V_DC_SetUINT32(doc, ("n" + std::to_string(i)).c_str(), 1), 1);
  ElementPtr root = DocCoreHandle_GetElement(doc);
  ElementPtr e = CVKDocCoreElement::NewElementSharingContext(*root);
  ASSERT_TRUE(e);
  ASSERT_EQ(e->SetUINT32("n19999", 4), 1);
  ASSERT_EQ(e->SetUINT32("n0", 5), 1);
  ASSERT_EQ(e->SetUINT32("n7000", 6), 1);
  EXPECT_EQ(e->Entries().size(), 3u);
  EXPECT_LE(e->Entries().capacity(), 8u);
  uint32_t v = 0;
  EXPECT_EQ(e->GetUINT32("n7000", &v), 1);
  EXPECT_EQ(v, 6u);
  EXPECT_EQ(e->GetUINT32("n7001", &v), VK_ERR_ATTRIBUTE_ABSENT);
  EXPECT_EQ(root->Entries().size(), 20000u);
}

TEST_F(AttributeLayout, FixedValuesStoredAgainAreSharedAndKeepTheirOwnKeys) {
  Handle doc, child;
  ASSERT_EQ(V_DC_CreateDocument(doc.out()), 1);
  ElementPtr root = DocCoreHandle_GetElement(doc);
  // Equal bits of one type share one value; any other type or bits do not.
  ASSERT_EQ(V_DC_SetDOUBLE(doc, "a", 12.5), 1);
  ASSERT_EQ(V_DC_SetDOUBLE(doc, "b", 12.5), 1);
  ASSERT_EQ(V_DC_SetDOUBLE(doc, "zero", 0.0), 1);
  ASSERT_EQ(V_DC_SetDOUBLE(doc, "negativeZero", -0.0), 1);
  ASSERT_EQ(V_DC_SetUINT32(doc, "u", 1), 1);
  ASSERT_EQ(V_DC_SetINT32(doc, "i", 1), 1);
  ASSERT_EQ(V_DC_SetBOOL(doc, "t", 1), 1);
  ASSERT_EQ(V_DC_SetFLOAT(doc, "f", 12.5f), 1);
  ASSERT_EQ(V_DC_SetINT32(doc, "minus", -1), 1);
  ASSERT_EQ(V_DC_SetINT64(doc, "minus64", -1), 1);
  auto value = [&](const char* key) {
    AttributePtr found;
    EXPECT_EQ(root->GetAttribute(key, found), 1) << key;
    return found;
  };
  EXPECT_EQ(value("a").get(), value("b").get());
  EXPECT_NE(value("zero").get(), value("negativeZero").get());
  const std::vector<std::pair<const char*, uint32_t>> types = {
      {"a", DOCCORE_ATTR_DOUBLE}, {"u", DOCCORE_ATTR_UINT32}, {"i", DOCCORE_ATTR_INT32},
      {"t", DOCCORE_ATTR_BOOL},   {"f", DOCCORE_ATTR_FLOAT},  {"minus", DOCCORE_ATTR_INT32},
      {"minus64", DOCCORE_ATTR_INT64}};
  for (const auto& [key, type] : types) {
    int32_t got = 0;
    EXPECT_EQ(V_DC_GetAttributeType(doc, key, &got), 1);
    EXPECT_EQ(static_cast<uint32_t>(got), type) << key;
  }
  double d = 0;
  int32_t i = 0;
  int64_t i64 = 0;
  ASSERT_EQ(V_DC_GetDOUBLE(doc, "negativeZero", &d), 1);
  EXPECT_TRUE(std::signbit(d));
  ASSERT_EQ(V_DC_GetINT32(doc, "minus", &i), 1);
  EXPECT_EQ(i, -1);
  ASSERT_EQ(V_DC_GetINT64(doc, "minus64", &i64), 1);
  EXPECT_EQ(i64, -1);
  // A key given another value leaves the key that shared its old one alone,
  // here and in another element of the document.
  ElementPtr e = CVKDocCoreElement::NewElementSharingContext(*root);
  ASSERT_TRUE(e);
  ASSERT_EQ(DocCoreHandle_Store(e, child.out()), 1);
  ASSERT_EQ(V_DC_SetDOUBLE(child, "a", 12.5), 1);
  EXPECT_EQ(e->Entries()[0].value.get(), value("a").get());
  ASSERT_EQ(V_DC_SetDOUBLE(doc, "a", 3.0), 1);
  ASSERT_EQ(V_DC_GetDOUBLE(doc, "b", &d), 1);
  EXPECT_EQ(d, 12.5);
  ASSERT_EQ(V_DC_GetDOUBLE(child, "a", &d), 1);
  EXPECT_EQ(d, 12.5);
  ASSERT_EQ(V_DC_GetDOUBLE(doc, "a", &d), 1);
  EXPECT_EQ(d, 3.0);
  // 500 distinct values: each reads back as given (the table only remembers).
  for (int k = 0; k < 500; ++k) ASSERT_EQ(V_DC_SetDOUBLE(child, ("v" + std::to_string(k)).c_str(), k * 0.25), 1);
  for (int k = 0; k < 500; ++k) {
    ASSERT_EQ(V_DC_GetDOUBLE(child, ("v" + std::to_string(k)).c_str(), &d), 1);
    EXPECT_EQ(d, k * 0.25);
  }
}

TEST_F(AttributeLayout, NamesAreFoundAsAddedThroughGrowth) {
  CVKDocCoreAtomTable atoms;
  // Lengths about the eight-byte steps, shared prefixes, bytes of every
  // value, an empty name and one with a zero byte inside.
  std::vector<std::string> names = {"", std::string("a\0b", 3), std::string("a\0c", 3), "_bold", "_bol"};
  for (int i = 0; i < 30000; ++i) {
    std::string name = "k" + std::to_string(i) + "/";
    name.append(static_cast<size_t>(i % 19), static_cast<char>(i % 256));
    names.push_back(name);
  }
  std::vector<uint32_t> made;
  for (const std::string& name : names) {
    made.push_back(atoms.AddName(name));
    ASSERT_EQ(made.back(), kFirstStringAtom + made.size() - 1) << "new names take the next atom";
  }
  for (size_t k = 0; k < names.size(); ++k) {
    ASSERT_EQ(atoms.AddName(names[k]), made[k]) << k;
    ASSERT_EQ(atoms.FindName(names[k]), made[k]) << k;
    ASSERT_EQ(*atoms.StringAtomName(made[k]), names[k]);
  }
  for (const char* absent : {"_bold ", "k", "k30000/", "k1", "_bo", "a"}) EXPECT_EQ(atoms.FindName(absent), 0u) << absent;
  EXPECT_EQ(atoms.FindAtom("_bold"), made[3]);
  EXPECT_EQ(atoms.NameCount(), names.size());
}

// The fixed keys' atoms are the names' own: learnt, never added early, so a
// key still takes its place in the order names were first stored (the order
// of keys in an export); a table knows only its own.
TEST_F(AttributeLayout, FixedKeysTakeTheAtomsOfTheirNamesInFirstUseOrder) {
  CVKDocCoreAtomTable atoms, other;
  const uint32_t b = atoms.AddName("b");
  EXPECT_EQ(atoms.FixedAtom(kKeyContent), 0u) << "an unknown name";
  EXPECT_EQ(atoms.NameCount(), 1u) << "looking a fixed key up adds nothing";
  const uint32_t stops = atoms.AddName("stops");  // first stored by name
  EXPECT_EQ(atoms.FixedAtom(kKeyStops), stops);
  EXPECT_EQ(atoms.AddFixedAtom(kKeyStops), stops);
  const uint32_t content = atoms.AddFixedAtom(kKeyContent);
  EXPECT_EQ(content, stops + 1) << "a new fixed key takes the next atom";
  EXPECT_EQ(atoms.FindName("content"), content);
  EXPECT_EQ(atoms.AddName("content"), content);
  EXPECT_EQ(atoms.FixedAtom(kKeyContent), content);
  EXPECT_EQ(atoms.NameCount(), 3u);
  EXPECT_EQ(b, kFirstStringAtom);
  other.AddName("z");
  other.AddName("y");
  EXPECT_EQ(other.FixedAtom(kKeyContent), 0u) << "atoms of one table are not another's";
  EXPECT_EQ(other.AddFixedAtom(kKeyContent), kFirstStringAtom + 2);
  EXPECT_EQ(atoms.FixedAtom(kKeyContent), content);
  for (uint32_t k = 0; k < kFixedKeyCount; ++k) {
    const auto key = static_cast<DocCoreFixedKey>(k);
    const uint32_t atom = other.AddFixedAtom(key);
    EXPECT_EQ(other.FindName(CVKDocCoreAtomTable::FixedKeyName(key)), atom) << k;
  }
}

}  // namespace attribute_layout_test
