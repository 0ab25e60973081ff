// The OfficeArt record reader: LibreOffice's DOC drawing against a script's
// own walk of the same region and its pictures against the media LibreOffice
// writes into a DOCX of the same file; regions made here for chunked reads,
// property tables, pictures, nesting and lengths that claim too much.
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DocFixtures.h"
#include "ODrawRec.h"
#include "vkkrn_memory.h"

namespace {

using doc_fixtures::Put16;
using doc_fixtures::Put32;
using doc_fixtures::StreamFile;
using Bytes = std::vector<uint8_t>;

Bytes Header(uint16_t type, uint16_t instance, uint32_t length, uint8_t version = 0) {
  Bytes b;
  Put16(b, static_cast<uint32_t>(version | instance << 4));
  Put16(b, type);
  Put32(b, length);
  return b;
}

Bytes Rec(uint16_t type, uint16_t instance, const Bytes& body, uint8_t version = 0) {
  Bytes b = Header(type, instance, static_cast<uint32_t>(body.size()), version);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), {});
}

struct Region {
  std::unique_ptr<StreamFile> file;
  ODrawRecList list{};
  int32_t status = 0;
  Region(const Bytes& bytes, uint32_t mode = kODrawDoc, uint32_t inMemory = 1, int64_t base = 0, int64_t length = -1,
         const std::vector<ODrawRec_Chunk>& chunks = {}) {
    file = std::make_unique<StreamFile>(bytes);
    ODrawRec_Source source{file->handle(), base, static_cast<uint32_t>(length < 0 ? bytes.size() - base : length),
                           chunks.empty() ? nullptr : chunks.data(), static_cast<int32_t>(chunks.size())};
    status = ODrawRec_ReadRecordList(&source, mode, &list, inMemory);
  }
  ~Region() { ODrawRecList_FreeIfAny(&list); }
};

void Flatten(const ODrawRecord& r, int depth, std::vector<std::string>* out) {
  out->push_back(std::to_string(depth) + "\t" + std::to_string(r.recType) + "\t" + std::to_string(r.recInstance()) +
                 "\t" + std::to_string(r.recLen));
  if (r.IsContainer())
    for (int32_t i = 0; i < r.container.childCount; ++i) Flatten(r.container.children[i], depth + 1, out);
}

TEST(ODrawLibreOffice, DrawingTreeAndPictures) {
  const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
  const char* python = std::getenv("VK_PYTHON");
  ASSERT_TRUE(scripts && python);
  const std::string script = std::string(scripts) + "/make_doc_drawing_fixtures.py";
  const std::string dir = vk_fixture_cache::KeyedFolder("vk-doc-drawing", vk_fixture_cache::HashFile(script));
  ASSERT_TRUE(vk_fixture_cache::MakeOnceByCommand(dir, "made", std::string(python) + " '" + script + "' '" + dir +
                                                                   "' >/dev/null 2>&1"));
  std::ifstream regionFile(dir + "/region.tsv");
  int64_t fc = 0, lcb = 0;
  regionFile >> fc >> lcb;
  ASSERT_GT(lcb, 0);
  Region drawing(ReadFile(dir + "/table.bin"), kODrawDoc, 0, fc, lcb);
  ASSERT_EQ(drawing.status, 1);
  std::vector<std::string> ours, theirs;
  for (int32_t i = 0; i < drawing.list.count; ++i) Flatten(drawing.list.records[i], 0, &ours);
  std::ifstream tsv(dir + "/odraw.tsv");
  for (std::string line; std::getline(tsv, line);) theirs.push_back(line);
  EXPECT_EQ(ours, theirs);
  const ODrawRecord* dgg = ODrawRecList_Find(&drawing.list, kODrawDggContainer);
  ASSERT_NE(dgg, nullptr);
  EXPECT_EQ(dgg, &drawing.list.records[0]);
  ASSERT_GT(drawing.list.count, 1);
  EXPECT_EQ(drawing.list.records[1].container.dgglbl, 0);  // the main document's drawing

  // Each picture-store entry's picture, read from the WordDocument stream at
  // its foDelay, equals a picture LibreOffice writes into the DOCX.
  std::vector<Bytes> media;
  if (DIR* d = opendir((dir + "/media").c_str())) {
    while (const dirent* e = readdir(d))
      if (e->d_name[0] != '.') media.push_back(ReadFile(dir + "/media/" + e->d_name));
    closedir(d);
  }
  ASSERT_EQ(media.size(), 2u);
  const Bytes word = ReadFile(dir + "/word.bin");
  std::ifstream bseFile(dir + "/bse.tsv");
  int matched = 0;
  for (int index = 1;; ++index) {
    ODrawRecord entry;
    if (ODrawRec_GetBse(dgg, index, &entry) != 1) break;
    int bt = 0;
    int64_t delay = 0;
    bseFile >> bt >> delay;
    EXPECT_EQ(entry.bse->btWin32, bt);
    EXPECT_EQ(entry.bse->foDelay, delay);
    Region picture(word, kODrawSingle, 0, entry.bse->foDelay, entry.bse->size);
    ASSERT_EQ(picture.status, 1);
    ASSERT_EQ(picture.list.count, 1);
    const ODrawBlip& blip = *picture.list.records[0].blip;
    ASSERT_NE(blip.file[0], 0);
    const Bytes bytes = ReadFile(blip.file);
    for (const Bytes& m : media) matched += bytes == m;
  }
  EXPECT_EQ(matched, 2);
}

TEST(ODrawRecords, EmptyRegionUnknownTypesAndLabels) {
  Region empty(Bytes(4, 0), kODrawDoc, 1, 0, 0);
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.list.count, 0);
  EXPECT_NE(empty.list.records, nullptr);

  // An unknown record between two FDGs of a container, then a labelled second drawing.
  const Bytes fdg = Rec(kODrawFdg, 1, {3, 0, 0, 0, 7, 0, 0, 0});
  const Bytes inner = Cat({fdg, Rec(0xF0AA, 0, Bytes(13, 0xEE)), fdg});
  const Bytes bytes = Cat({Rec(kODrawDgContainer, 0, inner), Bytes{1}, Rec(kODrawDgContainer, 0, fdg)});
  Region r(bytes);
  ASSERT_EQ(r.status, 1);
  ASSERT_EQ(r.list.count, 2);
  const ODrawRecord& first = r.list.records[0];
  ASSERT_EQ(first.container.childCount, 3);
  EXPECT_EQ(first.container.children[2].fdg.csp, 3u);
  EXPECT_EQ(first.container.children[2].fdg.spidCur, 7u);
  EXPECT_EQ(first.container.dgglbl, 0);
  EXPECT_EQ(r.list.records[1].container.dgglbl, 1);
  EXPECT_EQ(ODrawRec_FindChild(&first, kODrawFdg), &first.container.children[0]);
  EXPECT_EQ(r.list.records[1].dataOffset, static_cast<int64_t>(inner.size() + 8 + 1 + 8));

  // A container of 150,000 bytes holds every child; its array grows, never
  // past what the container's bytes could hold.
  Bytes many;
  for (int i = 0; i < 150000 / 16; ++i) many.insert(many.end(), fdg.begin(), fdg.end());
  Region g(Rec(kODrawSpgrContainer, 0, many));
  ASSERT_EQ(g.status, 1);
  EXPECT_EQ(g.list.records[0].container.childCount, 150000 / 16);
  EXPECT_GE(g.list.records[0].container.childCapacity, 150000 / 16);
  EXPECT_LE(g.list.records[0].container.childCapacity, 150000 / 8 + 1);
}

// A property table of one complex property whose data carries `tag`.
Bytes TaggedFopt(uint8_t tag) {
  Bytes body;
  Put16(body, 0x8000 | 325);
  Put32(body, 8);
  const Bytes data{1, 0, 1, 0, 2, 0, tag, 0};
  body.insert(body.end(), data.begin(), data.end());
  return Rec(kODrawFopt, 1, body, 3);
}

TEST(ODrawRecords, ContainersOfEverySizeKeepEveryChild) {
  // Few children stay on the stack until the container ends; more spill
  // into an array that grows. Each child owns an allocation, so a child lost
  // on the way leaks (the sanitizer build fails) or reads wrong here.
  for (int32_t n : {1, 2, 7, 8, 9, 16, 17, 40}) {
    Bytes children;
    for (int32_t i = 0; i < n; ++i) children = Cat({children, TaggedFopt(static_cast<uint8_t>(i + 1))});
    Region r(Rec(kODrawSpContainer, 0, children, 15));
    ASSERT_EQ(r.status, 1) << n;
    const ODrawContainerBody& body = r.list.records[0].container;
    ASSERT_EQ(body.childCount, n);
    EXPECT_GE(body.childCapacity, n);
    for (int32_t i = 0; i < n; ++i) {
      ASSERT_EQ(body.children[i].fopt.entryCount, 1) << n << " " << i;
      ASSERT_EQ(body.children[i].fopt.entries[0].complexSize, 8);
      EXPECT_EQ(body.children[i].fopt.entries[0].complex[6], i + 1) << n << " " << i;
    }
    EXPECT_EQ(ODrawRec_FindChild(&r.list.records[0], kODrawFopt), &body.children[0]);
  }
  // A child cut short after n whole ones: the read fails, and the n + 1
  // children read stay with the container to be freed with it.
  for (int32_t n : {0, 3, 8, 12}) {
    Bytes children;
    for (int32_t i = 0; i < n; ++i) children = Cat({children, TaggedFopt(static_cast<uint8_t>(i + 1))});
    const Bytes last = TaggedFopt(0xEE);
    const uint32_t claimed = static_cast<uint32_t>(children.size() + last.size());
    Region r(Cat({Header(kODrawSpContainer, 0, claimed, 15), children, Bytes(last.begin(), last.begin() + 17)}));
    EXPECT_EQ(r.status, VK_ERR_FILE_READ) << n;
    ASSERT_EQ(r.list.count, 1);
    EXPECT_EQ(r.list.records[0].container.childCount, n + 1) << n;
    ASSERT_NE(r.list.records[0].container.children, nullptr);
    if (n > 0) { EXPECT_EQ(r.list.records[0].container.children[n - 1].fopt.entries[0].complex[6], n); }
  }
}

TEST(ODrawRecords, LargeContainersGrowToWhatTheirFirstChildrenForetell) {
  const Bytes fdg = Rec(kODrawFdg, 1, {3, 0, 0, 0, 7, 0, 0, 0});
  struct GrowthCase {
    const char* label;
    int32_t small, large;  // 16-byte children, then children of 3,014 bytes
  };
  for (const GrowthCase& c : {GrowthCase{"alike", 9375, 0}, GrowthCase{"small ones first", 200, 40}}) {
    Bytes children;
    for (int32_t i = 0; i < c.small; ++i) children.insert(children.end(), fdg.begin(), fdg.end());
    for (int32_t i = 0; i < c.large; ++i) children = Cat({children, TaggedFopt(static_cast<uint8_t>(i + 1))});
    for (int32_t i = 0; i < c.large; ++i) {
      const Bytes big = Rec(0xF0AA, 0, Bytes(3006, static_cast<uint8_t>(i)));
      children.insert(children.end(), big.begin(), big.end());
    }
    Region r(Rec(kODrawSpgrContainer, 0, children, 15));
    ASSERT_EQ(r.status, 1) << c.label;
    const ODrawContainerBody& body = r.list.records[0].container;
    const int32_t n = c.small + 2 * c.large;
    ASSERT_EQ(body.childCount, n) << c.label;
    EXPECT_LE(body.childCapacity, static_cast<int32_t>(children.size() / 8 + 1)) << c.label;
    // Alike children: one growth to their count and an eighth, not a doubling past it.
    if (c.large == 0) { EXPECT_LE(body.childCapacity, n + n / 8 + 2) << c.label; }
    for (int32_t i = 0; i < c.large; ++i)
      ASSERT_EQ(body.children[c.small + i].fopt.entries[0].complex[6], i + 1) << c.label << " " << i;
  }
}

// A property table of one complex property of `size` bytes, each byte seed
// + its index but the sixth (never an array's 0xFFF0 element size).
Bytes SizedFopt(uint32_t size, uint8_t seed) {
  Bytes body;
  Put16(body, 0x8000 | 0x0147);
  Put32(body, size);
  for (uint32_t i = 0; i < size; ++i) body.push_back(i == 5 ? 0 : static_cast<uint8_t>(seed + i));
  return Rec(kODrawFopt, 1, body, 3);
}

TEST(ODrawRecords, ArraysOfThousandsOfShapesShareBlocks) {
  // 3,000 shapes carve their child arrays and property tables from shared
  // blocks across many block ends; tables around the own-block edge (a
  // quarter block) sit between them. Every array keeps its own bytes.
  const uint32_t quarter = kODrawPoolBlock / 4;
  // The table's block is its 32-byte entry and its data: 6 bytes of head counted into the size.
  const std::vector<uint32_t> sizes{quarter - 32 - 6 - 16, quarter - 32 - 6, quarter - 32 - 6 + 1, 3 * kODrawPoolBlock};
  Bytes shapes;
  const int32_t count = 3000;
  for (int32_t i = 0; i < count; ++i) {
    Bytes fsp;
    Put32(fsp, static_cast<uint32_t>(1025 + i));
    Put32(fsp, 0);
    const bool large = i % 700 == 350;
    const uint32_t size = large ? sizes[(i / 700) % sizes.size()] : 8 + i % 24;
    const Bytes shape =
        Rec(kODrawSpContainer, 0, Cat({Rec(kODrawFsp, 1, fsp, 2), SizedFopt(size, static_cast<uint8_t>(i))}), 15);
    shapes.insert(shapes.end(), shape.begin(), shape.end());
  }
  for (uint32_t size : sizes) {
    const Bytes shape = Rec(kODrawSpContainer, 0, SizedFopt(size, 7), 15);
    shapes.insert(shapes.end(), shape.begin(), shape.end());
  }
  Region r(Rec(kODrawSpgrContainer, 0, shapes, 15));
  ASSERT_EQ(r.status, 1);
  // About 7,000 arrays in some 600 KB: a few dozen blocks at most.
  EXPECT_LT(ODrawRecList_PoolBlocks(&r.list), 100);
  const ODrawContainerBody& group = r.list.records[0].container;
  ASSERT_EQ(group.childCount, count + static_cast<int32_t>(sizes.size()));
  for (int32_t i = 0; i < group.childCount; ++i) {
    const ODrawRecord& shape = group.children[i];
    const bool tail = i >= count;
    ASSERT_EQ(shape.container.childCount, tail ? 1 : 2) << i;
    if (!tail) {
      ASSERT_EQ(shape.container.children[0].fsp.spid, static_cast<uint32_t>(1025 + i)) << i;
    }
    const ODrawRecord* fopt = ODrawRec_FindChild(&shape, kODrawFopt);
    ASSERT_NE(fopt, nullptr) << i;
    const uint32_t size = tail ? sizes[i - count] : i % 700 == 350 ? sizes[(i / 700) % sizes.size()] : 8 + i % 24;
    const uint8_t seed = static_cast<uint8_t>(tail ? 7 : i);
    const ODrawPropEntry& e = fopt->fopt.entries[0];
    ASSERT_EQ(e.complexSize, static_cast<int32_t>(size)) << i;
    for (uint32_t k = 6; k < size; k += 97) ASSERT_EQ(e.complex[k], static_cast<uint8_t>(seed + k)) << i << " " << k;
    ASSERT_EQ(e.complex[size - 1], static_cast<uint8_t>(seed + size - 1)) << i;
  }
}

TEST(ODrawRecords, ContainersNoteTheirShapeId) {
  // What a shape index reads of a container instead of its children: the
  // first shape record's id, or a group's first child's; none otherwise.
  const auto fsp = [](uint32_t spid) {
    Bytes body;
    Put32(body, spid);
    Put32(body, 0);
    return Rec(kODrawFsp, 1, body, 2);
  };
  const Bytes rect = Rec(kODrawChildAnchor, 0, Bytes(16, 0));
  const Bytes shape = Rec(kODrawSpContainer, 0, Cat({rect, fsp(1030), fsp(1031)}), 15);
  struct Case {
    const char* name;
    Bytes bytes;
    uint8_t note;
    uint32_t spid;
  } cases[] = {
      {"shape, its record after an anchor", shape, kODrawShapeNoted, 1030},
      {"shape without a shape record", Rec(kODrawSpContainer, 0, rect, 15), kODrawShapeNone, 0},
      {"empty shape", Rec(kODrawSpContainer, 0, {}, 15), kODrawShapeNone, 0},
      {"group: its first child's", Rec(kODrawSpgrContainer, 0, Cat({shape, Rec(kODrawSpContainer, 0, fsp(7), 15)}), 15),
       kODrawShapeNoted, 1030},
      {"group led by a group", Rec(kODrawSpgrContainer, 0, Rec(kODrawSpgrContainer, 0, shape, 15), 15),
       kODrawShapeNone, 0},
      {"group led by an empty shape", Rec(kODrawSpgrContainer, 0, Cat({Rec(kODrawSpContainer, 0, {}, 15), shape}), 15),
       kODrawShapeNone, 0},
      {"drawing", Rec(kODrawDgContainer, 0, shape, 15), kODrawShapeNone, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Region r(c.bytes);
    ASSERT_EQ(r.status, 1);
    const ODrawContainerBody& body = r.list.records[0].container;
    EXPECT_EQ(body.shapeNote, c.note);
    if (c.note == kODrawShapeNoted) { EXPECT_EQ(body.shapeId, c.spid); }
    // The lookup gives the note, and the same from the children of a
    // record the reader did not note.
    ODrawRecord unnoted = r.list.records[0];
    unnoted.container.shapeNote = kODrawShapeUnnoted;
    const ODrawRecord* records[] = {&r.list.records[0], &unnoted};
    for (const ODrawRecord* record : records) {
      uint32_t spid = 0;
      EXPECT_EQ(ODrawRec_ShapeIdOf(record, &spid), c.note == kODrawShapeNoted);
      EXPECT_EQ(spid, c.spid);
    }
  }
  uint32_t spid = 0;
  EXPECT_FALSE(ODrawRec_ShapeIdOf(nullptr, &spid));
}

TEST(ODrawRecords, FreedChildrenAreNotFound) {
  // Children freed before the record: no lookup may walk a stale count.
  Bytes fsp;
  Put32(fsp, 1025);
  Put32(fsp, 0);
  Region r(Rec(kODrawSpContainer, 0, Cat({Rec(kODrawChildAnchor, 0, Bytes(16, 0)), Rec(kODrawFsp, 1, fsp, 2)}), 15));
  ASSERT_EQ(r.status, 1);
  ODrawRecord& shape = r.list.records[0];
  ASSERT_NE(ODrawRec_FindChild(&shape, kODrawFsp), nullptr);
  ODrawRec_FreeChildren(&shape);
  EXPECT_EQ(shape.container.children, nullptr);
  EXPECT_EQ(shape.container.childCount, 0);
  EXPECT_EQ(ODrawRec_FindChild(&shape, kODrawFsp), nullptr);
  EXPECT_EQ(ODrawRec_FindChild(&shape, kODrawChildAnchor), nullptr);
  // A record made by hand that claims children it does not hold.
  ODrawRecord claimed{};
  claimed.recType = kODrawSpContainer;
  claimed.container.childCount = 3;
  uint32_t spid = 0;
  EXPECT_EQ(ODrawRec_FindChild(&claimed, kODrawFsp), nullptr);
  EXPECT_FALSE(ODrawRec_ShapeIdOf(&claimed, &spid));
}

TEST(ODrawRecords, LongTopLevelListsKeepEveryRecord) {
  // A picture stream's list holds a record per picture: 5,000 of them, in order.
  Bytes many;
  for (uint32_t i = 0; i < 5000; ++i) {
    Bytes fdg;
    Put32(fdg, i);
    Put32(fdg, i * 3);
    const Bytes record = Rec(kODrawFdg, 1, fdg);
    many.insert(many.end(), record.begin(), record.end());
  }
  Region r(many, kODrawSingle);
  ASSERT_EQ(r.status, 1);
  ASSERT_EQ(r.list.count, 5000);
  for (uint32_t i = 0; i < 5000; ++i) {
    ASSERT_EQ(r.list.records[i].fdg.csp, i);
    ASSERT_EQ(r.list.records[i].fdg.spidCur, i * 3);
  }
}

TEST(ODrawRecords, SheetChunksAndContinuationHeaders) {
  // A BLIP whose data runs over three 8224-byte chunks, each later chunk
  // behind a 4-byte continuation header.
  Bytes data;
  for (uint32_t i = 0; i < 20000; ++i) data.push_back(static_cast<uint8_t>(i * 7));
  const Bytes blipBody = Cat({Bytes(16, 0xAB), Bytes{0xFF}, data});
  const Bytes record = Rec(kODrawBlipPng, 0x6E0, blipBody);
  Bytes stream;
  for (size_t at = 0; at < record.size(); at += kODrawSheetChunk) {
    if (at > 0) stream = Cat({stream, Bytes{0x3C, 0, 0, 0}});
    stream.insert(stream.end(), record.begin() + at, record.begin() + std::min(record.size(), at + kODrawSheetChunk));
  }
  Region sheet(stream, kODrawSheet, 1, 0, static_cast<int64_t>(record.size()));
  ASSERT_EQ(sheet.status, 1);
  ASSERT_EQ(sheet.list.count, 1);
  const ODrawBlip& blip = *sheet.list.records[0].blip;
  ASSERT_EQ(blip.size, 20000u);
  EXPECT_EQ(Bytes(blip.data, blip.data + blip.size), data);

  // The same record in pieces that a chunk list places; the list running out is a short read.
  const Bytes part1(record.begin(), record.begin() + 100), part2(record.begin() + 100, record.end());
  const Bytes spread = Cat({part1, Bytes(50, 0), part2});
  std::vector<ODrawRec_Chunk> chunks{{100, 0}, {static_cast<uint16_t>(part2.size()), 150}};
  Region pieces(spread, kODrawSheet, 1, 0, static_cast<int64_t>(record.size()), chunks);
  ASSERT_EQ(pieces.status, 1);
  EXPECT_EQ(Bytes(pieces.list.records[0].blip->data, pieces.list.records[0].blip->data + 20000), data);
  chunks.pop_back();
  Region cut(spread, kODrawSheet, 1, 0, static_cast<int64_t>(record.size()), chunks);
  EXPECT_EQ(cut.status, VK_ERR_FILE_READ);
}

TEST(ODrawRecords, PropertyTablesAndPictures) {
  // Entries: a plain one, a complex one of 4 bytes (skipped), an IMsoArray of
  // cbElem 0xFFF0 and op 12, then a plain complex value of 8 bytes.
  Bytes table;
  const auto entry = [&](uint16_t opid, uint32_t op) {
    Put16(table, opid);
    Put32(table, op);
  };
  entry(0x0004, 90);
  entry(0x8000 | 0x0145, 4);
  entry(0x8000 | 0x0146, 12);
  entry(0x8000 | 0x0147, 8);
  table = Cat({table, Bytes{1, 2, 3, 4}, Bytes{3, 0, 3, 0, 0xF0, 0xFF}, Bytes{0x10, 0, 0x20, 0, 1, 0, 2, 0, 3, 0, 4, 0},
               Bytes{9, 9, 9, 9, 9, 9, 9, 9}});
  Region r(Rec(kODrawFopt, 4, table, 3));
  ASSERT_EQ(r.status, 1);
  const ODrawRecord& fopt = r.list.records[0];
  ASSERT_EQ(fopt.fopt.entryCount, 4);
  EXPECT_EQ(fopt.fopt.entries[0].pid, 4);
  EXPECT_EQ(fopt.fopt.entries[0].op, 90u);
  EXPECT_EQ(fopt.fopt.entries[1].complex, nullptr);
  ASSERT_EQ(fopt.fopt.entries[2].complexSize, 18);
  ODrawPoint points[3];
  ODrawRec_ReadVertices(fopt.fopt.entries[2].complex, fopt.fopt.entries[2].complex + 6, points);
  EXPECT_EQ(points[0].x, 16);
  EXPECT_EQ(points[0].y, 32);
  ASSERT_EQ(fopt.fopt.entries[3].complexSize, 8);
  EXPECT_EQ(fopt.fopt.entries[3].complex[7], 9);

  // Tables longer than a shape's few entries, each complex part kept whole;
  // a part claiming more than the region fails the table, the parts before it kept.
  for (const int count : {1, 64, 65, 300}) {
    for (const bool overrun : {false, true}) {
      Bytes entries, parts;
      for (int i = 0; i < count; ++i) {
        const bool last = i == count - 1;
        Put16(entries, 0x8000 | 0x0147);
        Put32(entries, overrun && last ? 0x10000u : 8u);
        parts = Cat({parts, overrun && last ? Bytes(6, 0) : Bytes{static_cast<uint8_t>(i), 0, 0, 0, 0, 0, 0, 7}});
      }
      Region many(Rec(kODrawFopt, static_cast<uint16_t>(count), Cat({entries, parts}), 3));
      SCOPED_TRACE(std::to_string(count) + (overrun ? " overrun" : ""));
      EXPECT_EQ(many.status, overrun ? VK_ERR_FORMAT : 1);
      ASSERT_EQ(many.list.records[0].fopt.entryCount, count);
      for (int i = 0; i < count - (overrun ? 1 : 0); ++i) {
        const ODrawPropEntry& e = many.list.records[0].fopt.entries[i];
        ASSERT_EQ(e.complexSize, 8);
        EXPECT_EQ(e.complex[0], static_cast<uint8_t>(i));
        EXPECT_EQ(e.complex[7], 7);
      }
      if (overrun) { EXPECT_EQ(many.list.records[0].fopt.entries[count - 1].complex, nullptr); }
    }
  }

  const uint8_t head8[6] = {1, 0, 1, 0, 8, 0};
  const uint8_t wide[8] = {0xFF, 0xFF, 0xFF, 0xFF, 5, 0, 0, 0};
  ODrawRec_ReadVertices(head8, wide, points);
  EXPECT_EQ(points[0].x, -1);
  EXPECT_EQ(points[0].y, 5);

  // An EMF picture holds its UID only; a PNG of recLen 1017 keeps 1000 bytes,
  // in memory or in a temporary file deleted with the list.
  Region emf(Rec(kODrawBlipEmf, 0x3D4, Cat({Bytes(16, 1), Bytes(40, 2)})));
  ASSERT_EQ(emf.status, 1);
  EXPECT_EQ(emf.list.records[0].blip->data, nullptr);
  EXPECT_EQ(emf.list.records[0].blip->rgbUid1[15], 1);
  const Bytes png = Rec(kODrawBlipPng, 0x6E0, Cat({Bytes(16, 1), Bytes{0xFF}, Bytes(1000, 0x42)}));
  Region inMemory(png, kODrawDoc, 1);
  ASSERT_EQ(inMemory.status, 1);
  EXPECT_EQ(inMemory.list.records[0].blip->size, 1000u);
  std::string file;
  {
    Region onDisk(png, kODrawDoc, 0);
    ASSERT_EQ(onDisk.status, 1);
    file = onDisk.list.records[0].blip->file;
    EXPECT_EQ(ReadFile(file), Bytes(1000, 0x42));
  }
  EXPECT_NE(access(file.c_str(), F_OK), 0);

  // A BSE of cbName 10 and recLen 46 has no embedded picture.
  Region bse(Rec(kODrawFbse, 6, Cat({Bytes{6, 6}, Bytes(31, 0), Bytes{10, 0, 0}, Bytes(10, 'n')})));
  ASSERT_EQ(bse.status, 1);
  EXPECT_EQ(bse.list.records[0].bse->cbName, 10);
  EXPECT_EQ(bse.list.records[0].bse->blipType, 0);
}

TEST(ODrawRecords, PictureStoreLookups) {
  const Bytes fbse = Rec(kODrawFbse, 5, Cat({Bytes{5, 5}, Bytes(34, 0)}));
  const Bytes store = Rec(kODrawBStoreContainer, 3, Cat({fbse, Rec(kODrawFdg, 0, Bytes(8, 0)), fbse}));
  Region r(Rec(kODrawDggContainer, 0, store));
  ASSERT_EQ(r.status, 1);
  const ODrawRecord& dgg = r.list.records[0];
  ODrawRecord out{};
  out.recType = 0x1234;
  EXPECT_EQ(ODrawRec_GetBse(&dgg, 1, &out), 1);
  EXPECT_EQ(out.recType, kODrawFbse);
  out.recType = 0x1234;
  EXPECT_EQ(ODrawRec_GetBse(&dgg, 2, &out), VK_ERR_FORMAT);  // not an FBSE there
  EXPECT_EQ(out.recType, 0x1234);
  EXPECT_EQ(ODrawRec_GetBse(&dgg, 4, &out), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(ODrawRec_GetBse(&dgg, 0, &out), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(ODrawRec_GetBse(&dgg.container.children[0], 1, &out), VK_ERR_INVALID_PARAMETER);
  Region bare(Rec(kODrawDggContainer, 0, Rec(kODrawFdg, 0, Bytes(8, 0))));
  EXPECT_EQ(ODrawRec_GetBse(&bare.list.records[0], 1, &out), VK_ERR_FORMAT);
}

TEST(ODrawRecords, HostileRegions) {
  // Containers nested 100,000 deep end at the depth bound, with no stack exhaustion.
  {
    Bytes deep;
    const uint32_t levels = 100000;
    for (uint32_t i = 0; i < levels; ++i) {
      const Bytes h = Header(kODrawSpgrContainer, 0, 8 * (levels - 1 - i));
      deep.insert(deep.end(), h.begin(), h.end());
    }
    Region r(deep);
    EXPECT_EQ(r.status, VK_ERR_FORMAT);
  }
  // A container of 1,000 small children claiming 2^32-1 bytes sizes its
  // array by the 16 KB the region holds: under a 1 MB limit the read ends at
  // the region's end, every child kept.
  {
    const Bytes fdg = Rec(kODrawFdg, 1, {3, 0, 0, 0, 7, 0, 0, 0});
    Bytes lying = Header(kODrawSpgrContainer, 0, 0xFFFFFFFFu, 15);
    for (int i = 0; i < 1000; ++i) lying.insert(lying.end(), fdg.begin(), fdg.end());
    ASSERT_EQ(V_SetMemoryLimit(V_GetMemoryInUse() + V_GetMemoryReserved() + (1 << 20)), VK_SUCCESS);
    {
      Region r(lying);
      EXPECT_NE(r.status, VK_ERR_NO_MEMORY);
      EXPECT_NE(r.status, VK_ERR_MEMORY_LIMIT);
      ASSERT_EQ(r.list.count, 1);
      const ODrawContainerBody& body = r.list.records[0].container;
      EXPECT_EQ(body.childCount, 1000);
      EXPECT_LE(body.childCapacity, static_cast<int32_t>(lying.size() / 8 + 1));
    }
    V_SetMemoryLimit(0);
  }
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"fdgg recLen 8", Rec(kODrawFdgg, 0, Bytes(8, 0))},
      {"fdgg recLen 2^32-1", Cat({Header(kODrawFdgg, 0, 0xFFFFFFFFu), Bytes{1, 0, 0, 0, 1, 0, 0, 0}, Bytes(16, 0)})},
      {"fopt op 2^31", Cat({Header(kODrawFopt, 1, 12), Bytes{0x45, 0x81, 0, 0, 0, 0x80}, Bytes{0, 0, 0, 0, 0, 0}})},
      {"fopt entries past the region", Cat({Header(kODrawFopt, 4000, 12), Bytes(12, 0)})},
      {"blip recLen 16", Rec(kODrawBlipPng, 0, Bytes(16, 0))},
      {"blip recLen past the region", Cat({Header(kODrawBlipJpeg, 0, 0x7FFFFFFF), Bytes(17, 0)})},
  };
  for (const Case& c : cases) {
    Region r(c.bytes, kODrawDoc, 1);
    EXPECT_EQ(r.status, VK_ERR_FORMAT) << c.name;
  }
  // A short read inside a body gives -7 and leaves the caller's position.
  const Bytes cut = Header(kODrawFspgr, 0, 16);
  StreamFile f(Cat({cut, Bytes(6, 0)}));
  V_RedirectedSeek(f.handle(), 3, VK_SEEK_SET);
  ODrawRec_Source source{f.handle(), 0, 30, nullptr, 0};
  ODrawRecList list{};
  EXPECT_EQ(ODrawRec_ReadRecordList(&source, kODrawDoc, &list, 1), VK_ERR_FILE_READ);
  EXPECT_EQ(V_RedirectedSeek(f.handle(), 0, VK_SEEK_CUR), 3);
  ODrawRecList_FreeIfAny(&list);
}

}  // namespace
