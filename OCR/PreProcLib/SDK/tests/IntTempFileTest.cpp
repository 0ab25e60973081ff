// The stored integer templates: round trips through the writer in every
// written version, the other byte order, an old version-0 file, hostile
// counts, truncation at every length, and the MICR digit merge.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccutil/language_data.h"
#include "classify/classifier.h"
#include "classify/inttemp_file.h"
#include "inttemp_writer.h"
#include "proto_builders.h"

namespace {

// Class 0 empty; class c > 0 with c + 1 prototypes in two configurations.
INTEGER_TEMPLATES* SampleTemplates(int classes, int first_protos = 2) {
  // Class c gets first_protos + c - 1 prototypes: with the default of 2, class 2 has 3, and
  // SampleTemplates(2, 510) gives class 1 all 510. The caller owns the result and must free it
  // with FreeIntegerTemplates.
  INTEGER_TEMPLATES* t = nullptr;
  EXPECT_EQ(NewIntegerTemplates(&t), 1);
  for (int c = 0; c < classes; ++c) {
    INTEGER_CLASS* cls = nullptr;
    EXPECT_EQ(NewIntegerClass(0, 0, &cls), 1);
    // Set 0 is the one that SampleFonts pushes; -1 means the class has no font set.
    cls->font_set_id = c > 0 ? 0 : -1;
    std::vector<FLOAT_PROTO> protos;
    if (c > 0) {
      AppendIntegerConfig(cls);
      AppendIntegerConfig(cls);
      // Sixteen 32-bit words give a bit to each of the 512 prototypes a class can hold; id 33, for
      // example, is bit 1 of word 1. Configuration 0 takes every prototype and configuration 1 the
      // odd ids, so swapping the two would show.
      uint32_t bits[16] = {}, odd[16] = {};
      for (int i = 0; i < first_protos + c - 1; ++i) {
        FLOAT_PROTO p = Proto(-0.3f + 0.05f * i, 0.1f * c - 0.2f, 0.07f * i, 0.1f + 0.02f * c);
        int id;
        EXPECT_EQ(AppendIntegerProto(cls, &id), 1);
        QuantiseProto(&p, id, cls);
        MarkProtoInProtoPruner(&p, id, cls);
        bits[id / 32] |= 1u << (id % 32);
        if (id % 2) odd[id / 32] |= 1u << (id % 32);
        protos.push_back(p);
      }
      // This has to follow QuantiseProto, which stores the prototype lengths: a configuration's
      // length is the sum of the lengths of its prototypes.
      SetConfigOfProtos(bits, 0, cls);
      SetConfigOfProtos(odd, 1, cls);
    }
    EXPECT_EQ(AppendIntegerClass(t, c, cls), 1);
    // Class pruner tables belong to the templates, and appending a class may add one, so these
    // marks wait until the class is in. The float prototypes are kept in a vector for this second
    // pass.
    for (const FLOAT_PROTO& p : protos) MarkProtoInClassPruner(&p, c, t);
  }
  return t;
}

// Both fonts go into one font set. Their properties are 5 and 6, not their indices 0 and 1, so a
// mix-up of index and properties is noticed. The set's 8 bytes hold two int32_t font ids.
void SampleFonts(Classifier* classifier) {
  const char* names[2] = {"Sans", "Serif Bold"};
  for (int i = 0; i < 2; ++i) {
    OcrFontInfo info{strdup(names[i]), static_cast<uint32_t>(i + 5)};
    classifier->font_info_table.push(info);
  }
  FontSet set{2, static_cast<int32_t*>(malloc(8))};
  set.configs[0] = 0;
  set.configs[1] = 1;
  classifier->font_set_table.push(set);
}

// Returns the stored form in memory so that tests can patch or cut it. The 100 ends up as the
// leading word of the file, the same value Swapped puts there.
std::string Written(const INTEGER_TEMPLATES* t, const Classifier* classifier, int version) {
  FILE* f = tmpfile();
  EXPECT_EQ(WriteIntegerTemplates(f, t, classifier, 100, version), 1);
  // The writer leaves the position at the end of its output, so ftell gives the length; it has to
  // be taken before rewind.
  std::string bytes(static_cast<size_t>(ftell(f)), '\0');
  rewind(f);
  EXPECT_EQ(fread(&bytes[0], 1, bytes.size(), f), bytes.size());
  fclose(f);
  return bytes;
}

// Reads bytes through an engine data file.
int ReadBytes(const std::string& bytes, Classifier* classifier, INTEGER_TEMPLATES** out, const char* micr = nullptr,
              bool merge = false) {
  // mkstemp writes the chosen name over the X's, so the path must be a writable array and not a
  // pointer to a literal.
  char path[] = "/tmp/inttemp_XXXXXX";
  int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
  SDK_FILE* file = sdk_file_open_stdio(path, "rb");
  // The status goes back unchecked, because callers expect different ones: 1 for success, 0 for
  // refused content, kIntTempShortRead for a file that ends too early.
  int status = ReadIntegerTemplates(classifier, nullptr, file, micr, merge, out);
  sdk_file_close(nullptr, file);
  unlink(path);
  return status;
}

// With font_sets false, b must have -1 for every class, which is what a version without font sets
// reads back. A failed ASSERT leaves just this helper; the calling test carries on.
void ExpectSameTemplates(const INTEGER_TEMPLATES* a, const INTEGER_TEMPLATES* b, bool font_sets) {
  // The counts are asserted, not merely expected, because the loops below index b's arrays by a's
  // counts.
  ASSERT_EQ(a->class_count, b->class_count);
  ASSERT_EQ(a->pruner_count, b->pruner_count);
  for (int t = 0; t < a->pruner_count; ++t)
    EXPECT_EQ(memcmp(a->class_pruners[t], b->class_pruners[t], sizeof(CLASS_PRUNER_TABLE)), 0) << t;
  for (int c = 0; c < a->class_count; ++c) {
    const INTEGER_CLASS* x = a->classes[c];
    const INTEGER_CLASS* y = b->classes[c];
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(x->proto_count, y->proto_count);
    ASSERT_EQ(x->proto_set_count, y->proto_set_count);
    EXPECT_EQ(x->config_count, y->config_count);
    for (int j = 0; j < x->config_count; ++j) EXPECT_EQ(x->config_lengths[j], y->config_lengths[j]);
    EXPECT_EQ(y->font_set_id, font_sets ? x->font_set_id : -1);
    for (int s = 0; s < x->proto_set_count; ++s)
      EXPECT_EQ(memcmp(x->proto_sets[s], y->proto_sets[s], sizeof(INTEGER_PROTO_SET)), 0);
    // A class without prototype sets, such as class 0 of the samples, need not have a lengths
    // array, so memcmp is kept away from it. Each set accounts for 64 one-byte lengths.
    if (x->proto_set_count) {
      EXPECT_EQ(memcmp(x->proto_lengths, y->proto_lengths, 64u * x->proto_set_count), 0);
    }
  }
}

TEST(IntTempFileTest, RoundTripsInEveryWrittenVersion) {
  // Forty classes need two class pruner tables at 32 classes a table, so the loop over several
  // tables is covered too.
  INTEGER_TEMPLATES* t = SampleTemplates(40);
  Classifier source;
  SampleFonts(&source);
  // Version 3 brings back neither fonts nor font set ids. Versions 4 and 5 bring back both, but
  // the font set table itself is read back in version 4 alone, so in version 5 the classes have
  // ids while the reader's table stays empty.
  for (int version = 3; version <= 5; ++version) {
    SCOPED_TRACE(version);
    Classifier reader;
    INTEGER_TEMPLATES* read = nullptr;
    ASSERT_EQ(ReadBytes(Written(t, &source, version), &reader, &read), 1);
    ExpectSameTemplates(t, read, version >= 4);
    EXPECT_EQ(reader.font_info_table.count, version >= 4 ? 2 : 0);
    if (version >= 4) {
      EXPECT_STREQ(reader.font_info_table.entries[1].name, "Serif Bold");
      EXPECT_EQ(reader.font_info_table.entries[1].properties, 6u);
    }
    EXPECT_EQ(reader.font_set_table.count, version == 4 ? 1 : 0);
    FreeIntegerTemplates(read);
  }
  FreeIntegerTemplates(t);
}

// The same file as the machine of the other byte order writes it.
std::string Swapped(const INTEGER_TEMPLATES* t) {
  // Builds a version 5 file by hand instead of through the writer. The swaps are relative to the
  // running machine, so the result is foreign to it whichever order it uses itself.
  std::string out;
  auto i32 = [&](uint32_t v) {
    v = __builtin_bswap32(v);
    out.append(reinterpret_cast<const char*>(&v), 4);
  };
  auto u16 = [&](uint16_t v) {
    v = __builtin_bswap16(v);
    out.append(reinterpret_cast<const char*>(&v), 2);
  };
  i32(100);
  // The version is stored negated. A positive number in this place is the class count of a version
  // 0 file, as in VersionZeroFileIsReindexed.
  i32(static_cast<uint32_t>(-5));
  i32(static_cast<uint32_t>(t->pruner_count));
  i32(static_cast<uint32_t>(t->class_count));
  for (int p = 0; p < t->pruner_count; ++p)
    for (size_t i = 0; i < sizeof(CLASS_PRUNER_TABLE) / 4; ++i) i32((&(*t->class_pruners[p])[0][0][0][0])[i]);
  for (int c = 0; c < t->class_count; ++c) {
    const INTEGER_CLASS* cls = t->classes[c];
    u16(cls->proto_count);
    // Single bytes have no order, so these two counts, the prototype lengths and the four leading
    // bytes of a prototype go out unswapped, while the 16-bit and 32-bit values around them are
    // swapped one at a time.
    out += static_cast<char>(cls->proto_set_count);
    out += static_cast<char>(cls->config_count);
    for (int j = 0; j < cls->config_count; ++j) u16(cls->config_lengths[j]);
    out.append(reinterpret_cast<const char*>(cls->proto_lengths), 64u * cls->proto_set_count);
    for (int s = 0; s < cls->proto_set_count; ++s) {
      const INTEGER_PROTO_SET* set = cls->proto_sets[s];
      for (size_t i = 0; i < sizeof(set->pruner) / 4; ++i) i32((&set->pruner[0][0][0])[i]);
      for (const INTEGER_PROTO& p : set->protos) {
        out.append(reinterpret_cast<const char*>(&p), 4);
        i32(p.configs[0]);
        i32(p.configs[1]);
      }
    }
    i32(static_cast<uint32_t>(cls->font_set_id));
  }
  // The font table opens with two words, both 1 for the single entry. The entry follows as name
  // length, name without a terminating zero, and properties.
  i32(1);
  i32(1);
  i32(4);
  out += "Mono";
  i32(9);
  return out;
}

TEST(IntTempFileTest, OtherByteOrderIsDetected) {
  INTEGER_TEMPLATES* t = SampleTemplates(3);
  Classifier reader;
  INTEGER_TEMPLATES* read = nullptr;
  ASSERT_EQ(ReadBytes(Swapped(t), &reader, &read), 1);
  ExpectSameTemplates(t, read, true);
  ASSERT_EQ(reader.font_info_table.count, 1);
  EXPECT_STREQ(reader.font_info_table.entries[0].name, "Mono");
  EXPECT_EQ(reader.font_info_table.entries[0].properties, 9u);
  FreeIntegerTemplates(read);
  FreeIntegerTemplates(t);
}

TEST(IntTempFileTest, VersionZeroFileIsReindexed) {
  // Two stored classes with ids 2 and 1; pruner fields by position.
  std::string f;
  auto i32 = [&](int32_t v) { f.append(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.append(reinterpret_cast<const char*>(&v), 2); };
  i32(3);  // character-set size
  i32(2);  // class count: version 0
  i32(1);  // one pruner table
  for (int i = 0; i < 3; ++i) u16(0);
  // The id list maps stored position to class id: the first stored class becomes class 2 and the
  // second class 1.
  i32(2);
  i32(1);
  std::vector<uint32_t> table(sizeof(CLASS_PRUNER_TABLE) / 4, 0);
  // The word is 3 + 4 = 7. Votes are two bits wide, so position 0 uses bits 0-1 and position 1
  // bits 2-3; after reindexing they must appear as class 2 voting 3 and class 1 voting 1.
  table[0] = 3u | (1u << 2);  // cell 0: position 0 votes 3, position 1 votes 1
  f.append(reinterpret_cast<const char*>(table.data()), table.size() * 4);
  for (int c = 0; c < 2; ++c) {
    u16(1);                 // one prototype
    f += static_cast<char>(1);  // one set
    f += static_cast<char>(1);  // one configuration
    for (int i = 0; i < 5; ++i) i32(77);
    // Version 0 has 32 length slots however many configurations are in use, whereas Swapped writes
    // just config_count of them.
    for (int j = 0; j < 32; ++j) u16(j == 0 ? 3 : 0);
    f.append(64, static_cast<char>(3));
    std::vector<uint32_t> pruner(384, 1);
    f.append(reinterpret_cast<const char*>(pruner.data()), pruner.size() * 4);
    for (int p = 0; p < 64; ++p) {
      // The first byte is A, and 10 + c makes it record the stored position, so the checks below
      // can tell which class went where. One configuration word follows here, against two in
      // Swapped.
      char abcd[4] = {static_cast<char>(10 + c), 20, 30, 40};
      f.append(abcd, 4);
      i32(1);
    }
  }
  Classifier reader;
  INTEGER_TEMPLATES* read = nullptr;
  ASSERT_EQ(ReadBytes(f, &reader, &read), 1);
  // Two classes are stored, but the highest id is 2, so three come back, with id 0, which the file
  // lacks, filled by an empty class.
  ASSERT_EQ(read->class_count, 3);
  EXPECT_EQ(read->classes[0]->proto_count, 0);  // the empty class
  EXPECT_EQ(read->classes[2]->proto_sets[0]->protos[0].A, 10);
  EXPECT_EQ(read->classes[1]->proto_sets[0]->protos[0].A, 11);
  EXPECT_EQ(read->classes[1]->font_set_id, -1);
  EXPECT_EQ(read->classes[1]->config_lengths[0], 3);
  EXPECT_EQ(read->classes[1]->proto_sets[0]->protos[0].configs[0], 1u);
  EXPECT_EQ(read->pruner_count, 1);
  EXPECT_EQ(class_pruner_vote(read, 2, 0, 0, 0), 3);
  EXPECT_EQ(class_pruner_vote(read, 1, 0, 0, 0), 1);
  FreeIntegerTemplates(read);

  // Duplicate ids are refused.
  std::string dup = f;
  // The offset is 22: three header words, three 16-bit values and the first id. Overwriting the
  // second id, 1, with 2 makes both stored classes claim class 2.
  memcpy(&dup[4 * 3 + 6 + 4], "\x02\x00\x00\x00", 4);
  EXPECT_EQ(ReadBytes(dup, &reader, &read), 0);
}

TEST(IntTempFileTest, HostileCountsAreRefused) {
  INTEGER_TEMPLATES* t = SampleTemplates(3);
  Classifier source;
  SampleFonts(&source);
  const std::string good = Written(t, &source, 4);
  FreeIntegerTemplates(t);
  // Four header words take 16 bytes, and three classes need one pruner table. Class 0's record
  // then starts with a 16-bit prototype count, a byte for the sets and a byte for the
  // configurations.
  size_t first_class = 16 + sizeof(CLASS_PRUNER_TABLE);
  // The patches are little-endian: 01 20 00 00 is 0x2001, or 8193. The strings get explicit
  // lengths because a literal with zero bytes would otherwise be cut at the first one. The last
  // case claims 65 prototypes in 0 sets.
  struct {
    const char* what;
    size_t offset;
    std::string bytes;
  } cases[] = {
      {"class count 8193", 12, std::string("\x01\x20\x00\x00", 4)},
      {"negative class count", 12, std::string("\xff\xff\xff\xff", 4)},
      {"version 6", 4, std::string("\xfa\xff\xff\xff", 4)},
      {"pruner count 257", 8, std::string("\x01\x01\x00\x00", 4)},
      {"9 prototype sets", first_class + 2, std::string("\x09", 1)},
      {"65 configurations", first_class + 3, std::string("\x41", 1)},
      {"more prototypes than sets hold", first_class, std::string("\x41\x00\x00", 3)},
  };
  for (const auto& c : cases) {
    std::string bad = good;
    // The replacement is as long as what it replaces, so everything behind it stays in place and
    // one field alone is wrong.
    bad.replace(c.offset, c.bytes.size(), c.bytes);
    Classifier reader;
    INTEGER_TEMPLATES* read = nullptr;
    EXPECT_EQ(ReadBytes(bad, &reader, &read), 0) << c.what;
    EXPECT_EQ(read, nullptr) << c.what;
  }
}

TEST(IntTempFileTest, TruncationAtAnyLengthFailsCleanly) {
  INTEGER_TEMPLATES* t = SampleTemplates(2);
  Classifier source;
  SampleFonts(&source);
  const std::string good = Written(t, &source, 4);
  // The fonts take 38 bytes: two leading words, then 4 + 4 + 4 for "Sans" and 4 + 10 + 4 for
  // "Serif Bold". The font sets take the other 20, of which 8 are the two font ids.
  size_t tables = good.size() - (4 + 4 + 4 + 4 + 10 + 4 + 4 + 4 + 4 + 4 + 8 + 4);  // where the font tables start
  for (size_t length = 0; length < good.size(); length += (length < 64 || length > tables - 64 ? 1 : 997)) {
    Classifier reader;
    INTEGER_TEMPLATES* read = nullptr;
    int status = ReadBytes(good.substr(0, length), &reader, &read);
    if (length < tables) {
      // Running out of bytes has its own status, distinct from the 0 for bad counts, and holds
      // from an empty file onwards.
      EXPECT_EQ(status, kIntTempShortRead) << length;
      EXPECT_EQ(read, nullptr);
    } else {
      // Inside the font tables: the templates stand, incomplete entries are dropped.
      EXPECT_TRUE(status == 1 || status == 0) << length;
      EXPECT_LE(reader.font_info_table.count, 2);
      if (read) ExpectSameTemplates(t, read, true);
    }
    FreeIntegerTemplates(read);
  }
  FreeIntegerTemplates(t);
}

TEST(IntTempFileTest, DigitMerge) {
  // The insertion order sets the ids: the space is 0, matching the empty sample class, "3" is 1
  // and "8" is 2.
  Classifier language;
  language.char_set.unichar_insert(" ");
  language.char_set.unichar_insert("3");
  language.char_set.unichar_insert("8");
  INTEGER_TEMPLATES* t = SampleTemplates(3);  // "3" has 2 prototypes, "8" 3
  INTEGER_TEMPLATES* micr = SampleTemplates(14);  // id 2 is "3", 6 is "8"

  // Without a MICR file nothing changes.
  Classifier plain;
  INTEGER_TEMPLATES* read = nullptr;
  // Merging is asked for, yet a MICR path that can't be opened must not fail the read.
  ASSERT_EQ(ReadBytes(Written(t, &plain, 4), &language, &read, "/nonexistent/Micr.bin", true), 1);
  ExpectSameTemplates(t, read, true);
  FreeIntegerTemplates(read);

  // The MICR data as a language data file with only its inttemp component.
  char path[] = "/tmp/micr_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  std::string micr_bytes = Written(micr, &plain, 4);
  FILE* out = fopen(path, "wb");
  int64_t offsets[LANGDATA_KIND_COUNT];
  for (int64_t& o : offsets) o = -1;
  offsets[LANGDATA_INTTEMP] = kLanguageDataHeaderSize;
  // The component's data goes in behind the header, whose room is left for the component table
  // written last.
  fseek(out, kLanguageDataHeaderSize, SEEK_SET);
  fwrite(micr_bytes.data(), 1, micr_bytes.size(), out);
  ASSERT_EQ(write_component_table(offsets, out), 1);

  ASSERT_EQ(ReadBytes(Written(t, &plain, 4), &language, &read, path, true), 1);
  unlink(path);
  const INTEGER_CLASS* three = read->classes[1];
  EXPECT_EQ(three->proto_count, 2 + 3);
  // Configurations merge index by index, so the length of configuration 0 is the sum of both
  // sides.
  EXPECT_EQ(three->config_lengths[0], t->classes[1]->config_lengths[0] + micr->classes[2]->config_lengths[0]);
  // MICR prototypes are appended behind the class's own two, so MICR prototype j becomes j + 2.
  // The comparison includes the configuration words, which must come over unchanged.
  EXPECT_EQ(memcmp(&three->proto_sets[0]->protos[2], &micr->classes[2]->proto_sets[0]->protos[0], sizeof(INTEGER_PROTO)), 0);
  EXPECT_EQ(three->proto_lengths[4], micr->classes[2]->proto_lengths[2]);
  // The same shift applies to the prototype pruner bits: MICR prototype 1 is bit 1 there and bit 3
  // here.
  for (int b = 0; b < NUM_PP_BUCKETS; ++b)
    EXPECT_EQ((three->proto_sets[0]->pruner[PRUNER_X][b][0] >> 3) & 1, (micr->classes[2]->proto_sets[0]->pruner[PRUNER_X][b][0] >> 1) & 1);
  EXPECT_EQ(read->classes[2]->proto_count, 3 + 7);  // "8" took MICR class 6
  // Votes: wherever the MICR class voted, the merged class votes at least as much.
  for (int x = 0; x < NUM_CP_BUCKETS; ++x)
    for (int y = 0; y < NUM_CP_BUCKETS; ++y)
      for (int d = 0; d < NUM_CP_BUCKETS; ++d)
        ASSERT_GE(class_pruner_vote(read, 1, x, y, d), class_pruner_vote(micr, 2, x, y, d));
  FreeIntegerTemplates(read);

  // A full receiving class does not take the MICR prototypes.
  INTEGER_TEMPLATES* big = SampleTemplates(2, 510);
  int before = big->classes[1]->proto_count;
  ASSERT_EQ(MergeDigitProtos(&language, micr, big), 1);
  EXPECT_EQ(big->classes[1]->proto_count, before);
  FreeIntegerTemplates(big);
  FreeIntegerTemplates(micr);
  FreeIntegerTemplates(t);
}

}  // namespace

namespace {

// A file that can't be opened gives an empty string, which the test below rejects by name before
// reading.
std::string FileBytes(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  std::string bytes;
  if (!f) return bytes;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.append(buffer, n);
  fclose(f);
  return bytes;
}

// Files laid out by a script of ours (the fuzz seeds) read as it meant them.
TEST(IntTempFileTest, ScriptWrittenFilesRead) {
  struct {
    const char* name;
    int status, classes, protos_of_last;
  } cases[] = {{"v4.bin", 1, 3, 5}, {"swapped_v5.bin", 1, 3, 1}, {"v0.bin", 1, 3, 2}, {"short.bin", kIntTempShortRead, 0, 0}};
  for (const auto& c : cases) {
    std::string bytes = FileBytes(std::string(INTTEMP_SEED_DIR) + "/" + c.name);
    ASSERT_FALSE(bytes.empty()) << c.name;
    Classifier reader;
    INTEGER_TEMPLATES* read = nullptr;
    ASSERT_EQ(ReadBytes(bytes, &reader, &read), c.status) << c.name;
    // A short read leaves no templates, so for short.bin the status is the whole check and its
    // zero counts are not used.
    if (!read) continue;
    ASSERT_EQ(read->class_count, c.classes) << c.name;
    EXPECT_EQ(read->classes[c.classes - 1]->proto_count, c.protos_of_last) << c.name;
    // strcmp is nonzero for every name but v0.bin, so the other files that get this far must bring
    // one font and v0.bin none.
    EXPECT_EQ(reader.font_info_table.count, strcmp(c.name, "v0.bin") ? 1 : 0) << c.name;
    FreeIntegerTemplates(read);
  }
}

}  // namespace

namespace {

TEST(IntTempFileTest, CopiedClassifierSharesTheSourceFonts) {
  INTEGER_TEMPLATES* t = SampleTemplates(3);
  Classifier source;
  SampleFonts(&source);
  INTEGER_TEMPLATES* copy = nullptr;
  {
    // The inner scope destroys the destination while the source and the copied templates are still
    // in use, which is what the checks after it rely on.
    Classifier destination;
    ASSERT_EQ(CopyIntegerTemplates(&destination, &source, t, &copy), 1);
    ASSERT_NE(destination.font_info_table.get(1), nullptr);
    // This compares addresses, not text: the name has to be the source's own string.
    EXPECT_EQ(destination.font_info_table.get(1)->name, source.font_info_table.entries[1].name);
    EXPECT_EQ(destination.font_set_table.get(0)->size, 2);
    EXPECT_EQ(destination.font_set_table.get(1), nullptr);
  }  // the destination releases nothing of the source's
  EXPECT_STREQ(source.font_info_table.entries[0].name, "Sans");
  // The copied templates outlive the classifier they were made for and are freed separately.
  ExpectSameTemplates(t, copy, true);
  FreeIntegerTemplates(copy);
  FreeIntegerTemplates(t);
}

}  // namespace
