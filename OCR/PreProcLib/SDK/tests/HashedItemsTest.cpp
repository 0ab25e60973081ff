// The template match cache's hashed table: items found by hash and key,
// shared hashes, growth past its first size, clearing.
#include <gtest/gtest.h>

#include <stdint.h>

#include <map>
#include <memory>
#include <string>

#include "classify/hashed_items.h"

namespace {

struct ITEM {
  std::string key;
  int value;
};

ITEM* add(HASHED_ITEMS<ITEM>* items, uint64_t hash, const std::string& key, int value) {
  return items->add(hash, std::unique_ptr<ITEM>(new ITEM{key, value}));
}

const ITEM* find(const HASHED_ITEMS<ITEM>& items, uint64_t hash, const std::string& key) {
  return items.find(hash, [&](const ITEM& item) { return item.key == key; });
}

}  // namespace

TEST(HashedItems, FindsEveryItemByHashAndKeyAsAMapDoes) {
  // Hashes that collide in every table size (one), that share their top bits
  // (start on the same slot) and that differ only in their low bits.
  struct CASE {
    const char* name;
    uint64_t (*hash)(int i);
  };
  const CASE cases[] = {
      {"one hash", [](int) { return uint64_t{42}; }},
      {"low bits", [](int i) { return static_cast<uint64_t>(i); }},
      {"high bits", [](int i) { return static_cast<uint64_t>(i) << 50; }},
      {"mixed", [](int i) { return static_cast<uint64_t>(static_cast<uint64_t>(i) * 0xFF51AFD7ED558CCDull); }},
  };
  for (const CASE& c : cases) {
    HASHED_ITEMS<ITEM> items;
    std::map<std::string, int> want;
    EXPECT_EQ(find(items, c.hash(0), "k0"), nullptr) << c.name;  // empty
    // Past the first table's 64 slots several times over.
    const int n = c.hash(0) == c.hash(1) ? 200 : 1000;
    for (int i = 0; i < n; ++i) {
      const std::string key = "k" + std::to_string(i);
      const ITEM* made = add(&items, c.hash(i), key, i);
      ASSERT_NE(made, nullptr);
      EXPECT_EQ(find(items, c.hash(i), key), made) << c.name << " " << i;
      want[key] = i;
    }
    EXPECT_EQ(items.size(), static_cast<size_t>(n)) << c.name;
    for (int i = 0; i < n; ++i) {
      const std::string key = "k" + std::to_string(i);
      const ITEM* found = find(items, c.hash(i), key);
      ASSERT_NE(found, nullptr) << c.name << " " << i;
      EXPECT_EQ(found->value, want[key]) << c.name << " " << i;
      // A key not taken in, under a hash in use and under one that is not.
      EXPECT_EQ(find(items, c.hash(i), "absent"), nullptr) << c.name << " " << i;
    }
    EXPECT_EQ(find(items, c.hash(n) + 1, "k0"), nullptr) << c.name;
    items.clear();
    EXPECT_EQ(items.size(), 0u) << c.name;
    EXPECT_EQ(find(items, c.hash(0), "k0"), nullptr) << c.name;
    // Usable again after clearing.
    add(&items, c.hash(0), "k0", 7);
    ASSERT_NE(find(items, c.hash(0), "k0"), nullptr) << c.name;
    EXPECT_EQ(find(items, c.hash(0), "k0")->value, 7) << c.name;
  }
}
