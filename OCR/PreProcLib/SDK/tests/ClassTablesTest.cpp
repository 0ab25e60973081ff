// Secondary class tables read from files that tests/make_class_tables.py
// writes at build time (binary and text forms of one content, and malformed
// variants).
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "Engine/class_tables.h"
#include "Engine/sdk_instance.h"

namespace {

// Without the environment variable the path is relative, so the tests then depend on the working
// directory.
std::string fixture(const char* name) {
  const char* dir = getenv("CLASS_TABLE_FIXTURES");
  return std::string(dir ? dir : "class_tables") + "/" + name;
}

// Owns one allocated table for the length of a test. load() passes the allocated class count, so
// the count given to the loader matches the arrays. The constructor uses EXPECT because ASSERT
// returns from the function, which a constructor does not allow.
struct Tables {
  SDK_CLASS_TABLE table;
  explicit Tables(int32_t count = kClassTableCountEn) { EXPECT_EQ(1, sdk_class_table_alloc(&table, count)); }
  ~Tables() { sdk_class_table_free(&table); }
  int load(const char* name) { return sdk_class_table_load(&table, nullptr, fixture(name).c_str(), table.class_count); }
};

// The state right after allocation, which a load must also leave behind when it fails or finds
// nothing to read. The ASSERTs stop at the first wrong class, but they return from this helper
// only; the calling test goes on.
void expect_fresh(const SDK_CLASS_TABLE& t) {
  for (int32_t i = 0; i < t.class_count; ++i) {
    ASSERT_EQ(0, t.loaded[i]) << i;
    ASSERT_EQ(-1, t.class_values[i]) << i;
    ASSERT_EQ(0, t.short_lists[i].count) << i;
    ASSERT_EQ(0, t.kind3[i]) << i;
    ASSERT_EQ(0, t.kind4[i]) << i;
    ASSERT_EQ(nullptr, t.blocks[i]) << i;
  }
  EXPECT_EQ(nullptr, t.extended);
  EXPECT_EQ(0, t.extended_count);
}

// The expected content of the good fixtures, shared by the binary, text and hooked loads so that
// all three are held to the same values. Counts and pointers are asserted before anything is read
// through them.
void expect_good_content(const SDK_CLASS_TABLE& t) {
  EXPECT_EQ(1, t.loaded[0]);
  EXPECT_EQ(1, t.loaded[5]);
  EXPECT_EQ(0, t.loaded[1]);
  const CLASS_RECORD& r = t.classes[5];
  EXPECT_EQ(3, r.value1);
  EXPECT_EQ(4, r.value2);
  EXPECT_FLOAT_EQ(1.0f, r.value3);
  EXPECT_EQ(6, r.value4);
  EXPECT_EQ(9, r.value7);
  // 64 is the most entries a record holds, so index 63 below is the last slot; a file giving 65 is
  // refused in LoadOutcomes.
  ASSERT_EQ(64, r.entry_count);
  // Entries are stored as w, x, y, z whatever order the file gives them in.
  EXPECT_EQ(63, r.entries[63][0]);
  EXPECT_EQ(64, r.entries[63][1]);
  EXPECT_EQ(66, r.entries[63][3]);
  EXPECT_FLOAT_EQ(3.0f, r.vector_a[0]);
  EXPECT_FLOAT_EQ(-31.0f, r.vector_c[31]);
  EXPECT_FLOAT_EQ(31.0f, r.vector_b[31]);
  EXPECT_FLOAT_EQ(7.75f, r.vector_d[31]);
  EXPECT_EQ(2255, r.table1[255]);
  EXPECT_EQ(-2000, r.table2[0]);
  // Each group of eight is scaled to unit length; a zero group stays zero.
  for (int g = 0; g < 4; ++g) {
    // Groups are scaled separately, so the squares are summed over eight values at a time and each
    // sum must be 1, not the sum over all 32.
    double sum = 0;
    for (int i = 0; i < 8; ++i) sum += double(r.vector_a_norm[8 * g + i]) * r.vector_a_norm[8 * g + i];
    EXPECT_NEAR(1.0, sum, 1e-5) << g;
  }
  for (int i = 0; i < 8; ++i) EXPECT_EQ(0.0f, r.vector_b_norm[i]);
  // The squares of 8 to 15 add up to 1100, a length of about 33.17, so the value 15 is stored as
  // about 0.452. Dividing by the raw value and multiplying by the length gives back 1.
  EXPECT_NEAR(1.0, double(r.vector_b_norm[15]) / r.vector_b[15] * sqrt(8 * 8 + 9 * 9 + 10 * 10 + 11 * 11 + 12 * 12 + 13 * 13 + 14 * 14 + 15 * 15), 1e-5);
  // Ten values: the first eight are kept.
  EXPECT_EQ(8, t.short_lists[3].count);
  EXPECT_EQ(17, t.short_lists[3].values[7]);
  EXPECT_EQ(7, t.kind3[0]);
  EXPECT_EQ(9, t.kind3[2]);
  EXPECT_EQ(0, t.kind3[3]);
  EXPECT_EQ(2, t.kind4[1]);
  ASSERT_NE(nullptr, t.blocks[4]);
  EXPECT_EQ(14, t.blocks[4][3]);
  ASSERT_EQ(1, t.extended_count);
  EXPECT_EQ(7, t.extended[0].header[6]);
  EXPECT_EQ('x', t.extended[0].marks[0]);
  EXPECT_EQ('y', t.extended[0].marks[1]);
  EXPECT_EQ(1, t.extended[0].body.entry_count);
  EXPECT_EQ(3000, t.extended[0].body.table1[0]);
  // The body of an extended record gets its scaled vectors too, not just the records in the main
  // class array.
  EXPECT_NE(0.0f, t.extended[0].body.vector_a_norm[0]);
}

TEST(ClassTables, AllocationSetsTheDocumentedStartValues) {
  Tables t;
  ASSERT_EQ(1, t.table.allocated);
  expect_fresh(t.table);
  // The second call asks for 5 classes and still returns 1, so success does not mean the table has
  // the size asked for; class_count tells.
  EXPECT_EQ(1, sdk_class_table_alloc(&t.table, 5));  // already allocated: left alone
  EXPECT_EQ(kClassTableCountEn, t.table.class_count);
  SDK_CLASS_TABLE bad;
  EXPECT_EQ(-13, sdk_class_table_alloc(&bad, 0));
  EXPECT_EQ(-13, sdk_class_table_alloc(&bad, 8193));
  EXPECT_EQ(-13, sdk_class_table_alloc(nullptr, 10));
}

TEST(ClassTables, BinaryAndTextFormsGiveTheSameTables) {
  Tables binary, text;
  ASSERT_EQ(1, binary.load("good.bin2"));
  ASSERT_EQ(1, text.load("good_text.bin2"));
  expect_good_content(binary.table);
  expect_good_content(text.table);
  for (int32_t i = 0; i < kClassTableCountEn; ++i) {
    ASSERT_EQ(binary.table.loaded[i], text.table.loaded[i]);
    if (binary.table.loaded[i]) {
      // memcmp also compares any padding bytes, so the two readers must leave the same bytes
      // there, not merely equal fields.
      ASSERT_EQ(0, memcmp(&binary.table.classes[i], &text.table.classes[i], sizeof(CLASS_RECORD))) << i;
    }
  }
  EXPECT_EQ(0, memcmp(&binary.table.extended[0], &text.table.extended[0], sizeof(EXTENDED_CLASS_RECORD)));
}

// Status 1 means only that nothing was malformed. The cases with 1 here load no class, so a caller
// has to look at the loaded flags to learn whether there is data. Both outcomes must leave the
// table as freshly allocated, including when the fault comes after parts that were already read.
TEST(ClassTables, LoadOutcomes) {
  struct Case {
    const char* file;
    int status;
  } cases[] = {
      {"empty.bin2", 1},             // end marker right after the header
      {"empty_text.bin2", 1},        // no component
      {"missing.bin2", 1},           // a missing companion is no error
      {"version2.bin2", 1},          // a header of another version cannot be opened
      {"truncated.bin2", -7},
      {"no_end.bin2", -7},
      {"bad_class_id.bin2", -7},     // class 108 of 108
      {"bad_class_id_text.bin2", -7},
      {"bad_entries.bin2", -7},      // 65 entries in a record of 64
      {"bad_entries_text.bin2", -7},
      {"bad_list_id.bin2", -7},
      {"bad_list_id_text.bin2", -7},
      {"bad_kind3_count.bin2", -7},  // 109 bytes for 108 classes
      {"bad_kind3_count_text.bin2", -7},
      {"bad_block_id.bin2", -7},
      {"bad_block_id_text.bin2", -7},
      {"bad_ext_index.bin2", -7},
      {"bad_ext_index_text.bin2", -7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Tables t;
    EXPECT_EQ(c.status, t.load(c.file));
    expect_fresh(t.table);
  }
}

// A failed load clears the earlier content but keeps the allocation, which is why the third load
// works without another alloc. Old and new data are never mixed: after -7 the classes from
// good.bin2 are gone as well.
TEST(ClassTables, AFailedLoadUndoesAnEarlierGoodOneAndTheTablesStayUsable) {
  Tables t;
  ASSERT_EQ(1, t.load("good.bin2"));
  EXPECT_EQ(-7, t.load("bad_block_id.bin2"));
  expect_fresh(t.table);
  ASSERT_EQ(1, t.load("good_text.bin2"));
  expect_good_content(t.table);
}

TEST(ClassTables, UnallocatedTablesAreRefused) {
  SDK_CLASS_TABLE t;
  EXPECT_EQ(-30, sdk_class_table_load(&t, nullptr, fixture("good.bin2").c_str(), 108));
  // The second argument is null here and the status is still -30, so the missing allocation is
  // what gets reported.
  EXPECT_EQ(-30, sdk_class_table_read(&t, nullptr, true, 108));
}

TEST(ClassTables, RunTimeFileHooksSupplyTheFile) {
  // The hooks are lambdas without captures and reach the stream and the counters through the
  // context pointer. The struct is declared before the instance and so outlives it.
  struct Context {
    FILE* stream = nullptr;
    int opens = 0, closes = 0;
  } context;
  sdk_instance instance;
  instance.runtime_files.context = &context;
  // The returned handle is just 1 for success and -1 for failure. The other hooks ignore it, which
  // works because one stream is open at a time.
  instance.runtime_files.open = [](void* c, const char* path, int) -> intptr_t {
    auto* ctx = static_cast<Context*>(c);
    ++ctx->opens;
    ctx->stream = fopen(path, "rb");
    return ctx->stream ? 1 : -1;
  };
  instance.runtime_files.read = [](void* c, intptr_t, void* buffer, int64_t length) -> int64_t {
    return int64_t(fread(buffer, 1, size_t(length), static_cast<Context*>(c)->stream));
  };
  // Unlike fseeko, which returns 0 on success, the hook returns the new position, or -1 on
  // failure.
  instance.runtime_files.seek = [](void* c, intptr_t, int64_t offset, int origin) -> int64_t {
    FILE* s = static_cast<Context*>(c)->stream;
    return fseeko(s, offset, origin) == 0 ? int64_t(ftello(s)) : -1;
  };
  instance.runtime_files.close = [](void* c, intptr_t) {
    auto* ctx = static_cast<Context*>(c);
    ++ctx->closes;
    fclose(ctx->stream);
  };
  for (const char* name : {"good.bin2", "good_text.bin2"}) {
    Tables t;
    ASSERT_EQ(1, sdk_class_table_load(&t.table, &instance, fixture(name).c_str(), 108)) << name;
    expect_good_content(t.table);
  }
  // Two loads give two opens and two closes: each load went through the hooks and opened its file
  // once, and no stream was left open.
  EXPECT_EQ(2, context.opens);
  EXPECT_EQ(2, context.closes);
}

}  // namespace
