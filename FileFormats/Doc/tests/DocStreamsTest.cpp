// The stream copies of Word binary documents: LibreOffice's plain, RC4 and
// obfuscated documents against olefile's streams (msoffcrypto-tool's for the
// protected one), and compound files built here for the table-stream choice,
// empty streams, large streams and embedded objects.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "CfbTestSupport.h"
#include "DocFixtures.h"
#include "FIBProp.h"
#include "vkfil.h"

namespace {

// A path that cannot be opened reads as empty bytes, just as HandleBytes gives for an invalid
// handle, so a stream absent on both sides compares equal.
Bytes FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), {});
}

// Rewinds first, because the handle may have been left anywhere by earlier reads, then takes
// pieces of 64 KiB until a read returns zero or less. A failed read therefore ends the loop like
// the end of the stream and shows up as a shorter result. The handle is left where the last read
// stopped.
Bytes HandleBytes(VKRHANDLE h) {
  Bytes all;
  if (h == VK_INVALID_RHANDLE) return all;
  V_RedirectedSeek(h, 0, VK_SEEK_SET);
  uint8_t buffer[65536];
  for (int32_t n; (n = V_RedirectedRead(h, buffer, sizeof buffer)) > 0;) all.insert(all.end(), buffer, buffer + n);
  return all;
}

std::string SharedFixture(const std::string& name) {
  return std::string(VK_DOC_SHARED_FIXTURES) + "/" + name;
}

// olefile's (or msoffcrypto-tool's) streams of a DOC, written by doc_streams.py.
std::string ScriptStreams(const std::string& doc, const std::string& password = "") {
  // Returns the folder the script filled, or an empty string when a variable is unset, the folder
  // cannot be made or the script fails, so callers check for empty before they build paths from
  // it. On success the folder belongs to the caller, who removes it.
  const char* python = std::getenv("VK_PYTHON");
  const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
  char dir[] = "/tmp/vk-doc-streams-XXXXXX";
  if (!python || !scripts || !mkdtemp(dir)) return "";
  // The password goes last and unquoted: an empty one adds no argument at all, and a password must
  // hold no character the shell treats specially.
  const std::string command = std::string(python) + " '" + scripts +
                              "/doc_streams.py' '" + doc + "' '" + dir + "' " + password;
  return std::system(command.c_str()) == 0 ? dir : "";
}

// A document opened for the length of a scope. The reader keeps pointers into this object
// (passwords, layout) and to the characters of the caller's path, so the object must stay where it
// was built and the path string must outlive it. A failed open is reported in status only; the
// destructor runs the same way.
struct Opened {
  DocLayout layout;
  DocReader reader;
  PasswordSource passwords{};
  VKRHANDLE input = VK_INVALID_RHANDLE;
  int32_t status = 0;
  explicit Opened(const std::string& path, const char* password = nullptr) {
    input = V_RedirectedOpenA(path.c_str(), 0, 0);
    passwords.Password = password;
    reader.passwords = &passwords;
    reader.fileName = path.c_str();
    reader.layout = &layout;
    status = DocRead_OpenStreams(input, &reader);
  }
  // The reader, which points to the layout, is released before it, and the input handle is closed
  // last. A test may already have freed the reader itself, so DocReader_Free has to accept the
  // same reader a second time.
  ~Opened() {
    DocReader_Free(&reader, 0);
    DocLayout_FreeData(&layout);
    if (input != VK_INVALID_RHANDLE) V_RedirectedClose(input);
  }
};

TEST(DocStreams, LibreOfficeDocumentCopiesEqualOlefile) {
  const std::string dir = doc_fixtures::LibreOfficeFolder(), more = doc_fixtures::StructureFolder();
  ASSERT_FALSE(dir.empty());
  ASSERT_FALSE(more.empty());
  // Direct formatting; styles, notes, drawings and an embedded formula; python-docx's document.
  for (const std::string& doc : {dir + "/props.doc", more + "/rich/rich.doc", more + "/pydocx/pydocx.doc"}) {
    SCOPED_TRACE(doc);
    const std::string streams = ScriptStreams(doc);
    ASSERT_FALSE(streams.empty());
    Opened d(doc);
    ASSERT_EQ(d.status, 1);
    EXPECT_EQ(HandleBytes(d.reader.wordStream), FileBytes(streams + "/WordDocument.bin"));
    // The FIB's flags are a little-endian 16-bit word at byte 10, and bit 9 names the table
    // stream. Bit 9 is bit 1 of byte 11: flags of 0x0200 store 0x02 there and select 1Table, while
    // a clear bit selects 0Table.
    const bool table1 = FileBytes(streams + "/WordDocument.bin")[11] & 2;
    EXPECT_EQ(HandleBytes(d.reader.tableStream), FileBytes(streams + (table1 ? "/1Table.bin" : "/0Table.bin")));
    EXPECT_EQ(HandleBytes(d.reader.summaryStream), FileBytes(streams + "/SummaryInformation.bin"));
    EXPECT_EQ(HandleBytes(d.reader.docSummaryStream), FileBytes(streams + "/DocumentSummaryInformation.bin"));
    // Not every document has a Data stream, so the copy is compared only when the script wrote one
    // out.
    if (access((streams + "/Data.bin").c_str(), F_OK) == 0) {
      EXPECT_EQ(HandleBytes(d.reader.dataStream), FileBytes(streams + "/Data.bin"));
    }
    // The FIB comes first because it holds the place and length of the piece table within the
    // table stream.
    ASSERT_EQ(FIBProp_ReadFib(&d.reader), 1);
    EXPECT_EQ(FIBProp_ReadPieceTable(&d.reader), 1);
    // The path is copied into a string of its own, since the reader that holds it is freed on the
    // next line.
    const std::string word = d.reader.wordPath;
    DocReader_Free(&d.reader, 0);
    EXPECT_NE(access(word.c_str(), F_OK), 0);  // the copies are deleted with the reader
    std::system(("rm -rf '" + streams + "'").c_str());
  }
}

TEST(DocStreams, Rc4DocumentDecryptsLikeMsoffcrypto) {
  const std::string path = SharedFixture("decrypt/rc4.doc");
  const std::string streams = ScriptStreams(path, "Secret-42");
  ASSERT_FALSE(streams.empty());
  Opened d(path, "Secret-42");
  ASSERT_EQ(d.status, 1);
  EXPECT_EQ(HandleBytes(d.reader.wordStream), FileBytes(streams + "/WordDocument.bin"));
  const Bytes table = HandleBytes(d.reader.tableStream);
  const Bytes expected = FileBytes(streams + "/1Table.bin");
  ASSERT_EQ(table.size(), expected.size());
  // The encryption header at the start of the table stream is stored in the clear.
  const uint32_t lKey = GetLe32(FileBytes(streams + "/WordDocument.bin"), 14);
  // Only the bytes from lKey on, the length of that header, are compared. The size check above has
  // to come first: this form of std::equal reads as many bytes of expected as table has, whatever
  // expected's own length.
  EXPECT_TRUE(std::equal(table.begin() + lKey, table.end(), expected.begin() + lKey));
  ASSERT_EQ(FIBProp_ReadFib(&d.reader), 1);
  // Parsing the style sheet checks the decrypted bytes by their structure too, apart from the
  // comparison with the script's output.
  ASSERT_EQ(FIBProp_ReadStyleSheet(&d.reader), 1);
  EXPECT_GT(d.reader.styleCount, 5);

  // A wrong password must leave no copy behind as well as report its status, so the word stream
  // handle stays invalid.
  Opened wrong(path, "not-it");
  EXPECT_EQ(wrong.status, VK_ERR_WRONG_PASSWORD);
  EXPECT_EQ(wrong.reader.wordStream, VK_INVALID_RHANDLE);
  std::system(("rm -rf '" + streams + "'").c_str());

  // A stale table stream beside the named one holds no encryption header:
  // the right password still opens the document; a hostile lKey is refused.
  const char* python = std::getenv("VK_PYTHON");
  const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
  ASSERT_TRUE(python && scripts);
  const std::string stale = TempPath("stale-table.doc");
  const struct {
    const char* lKey;
    int32_t status;
  } cases[] = {{"", 1}, {"2147483648", VK_ERR_FILE_READ}};
  for (const auto& c : cases) {
    const std::string make = std::string(python) + " '" + scripts + "/doc_with_stale_table.py' '" + path + "' '" +
                             stale + "' " + c.lKey;
    ASSERT_EQ(std::system(make.c_str()), 0);
    // Declared inside the loop so that its handles are closed before the next case writes the same
    // path again.
    Opened s(stale, "Secret-42");
    EXPECT_EQ(s.status, c.status) << c.lKey;
    if (c.status == 1) {
      ASSERT_EQ(FIBProp_ReadFib(&s.reader), 1);
      EXPECT_EQ(FIBProp_ReadStyleSheet(&s.reader), 1);
    }
  }
  std::remove(stale.c_str());
}

// LibreOffice's DOC re-encrypted with RC4 CryptoAPI by a script of ours
// (checked there by msoffcrypto-tool): streams, tables and the summary from
// the "encryption" stream decrypt to those of the plain file.
TEST(DocStreams, CryptoApiDocumentDecryptsLikeMsoffcrypto) {
  const std::string dir = doc_fixtures::LibreOfficeFolder();
  ASSERT_FALSE(dir.empty());
  const char* python = std::getenv("VK_PYTHON");
  const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
  ASSERT_TRUE(python && scripts);
  const std::string path = TempPath("cryptoapi.doc");
  const std::string make = std::string(python) + " '" + scripts + "/make_cryptoapi_doc.py' '" + dir +
                           "/props.doc' '" + path + "' Secret-42";
  ASSERT_EQ(std::system(make.c_str()), 0);
  const std::string streams = ScriptStreams(path, "Secret-42");
  const std::string plain = ScriptStreams(dir + "/props.doc");
  ASSERT_FALSE(streams.empty());
  ASSERT_FALSE(plain.empty());
  {
    Opened d(path, "Secret-42");
    ASSERT_EQ(d.status, 1);
    EXPECT_EQ(HandleBytes(d.reader.wordStream), FileBytes(streams + "/WordDocument.bin"));
    const Bytes word = FileBytes(streams + "/WordDocument.bin");
    const std::string tableName = (word[11] & 2) ? "/1Table.bin" : "/0Table.bin";
    const Bytes table = HandleBytes(d.reader.tableStream), expected = FileBytes(streams + tableName);
    const uint32_t lKey = GetLe32(word, 14);
    ASSERT_EQ(table.size(), expected.size());
    // Strictly greater, so that begin() + lKey lies inside the table and the comparisons below
    // have at least one byte to look at.
    ASSERT_GT(table.size(), lKey);
    EXPECT_TRUE(std::equal(table.begin() + lKey, table.end(), expected.begin() + lKey));
    // Past the header the table is the plain file's.
    const Bytes plainTable = FileBytes(plain + tableName);
    // With both ends given, the lengths must agree as well: the encrypted table is the plain one
    // with lKey bytes put in front, so a 100-byte header would make it exactly 100 bytes longer.
    EXPECT_TRUE(std::equal(table.begin() + lKey, table.end(), plainTable.begin(), plainTable.end()));
    ASSERT_EQ(FIBProp_ReadFib(&d.reader), 1);
    EXPECT_EQ(FIBProp_ReadPieceTable(&d.reader), 1);
    ASSERT_EQ(FIBProp_ReadStyleSheet(&d.reader), 1);
    EXPECT_GT(d.reader.styleCount, 5);
  }
  const struct {
    const char* password;
    int32_t status;
  } cases[] = {{"Secret-42", VK_SUCCESS}, {"not-it", VK_ERR_WRONG_PASSWORD}};
  // Calls the decryption step directly to see the summary it hands back, which is compared with
  // the plain file's stream. The buffer is the caller's to free, and the compound file is deleted
  // before the handle it was made from is closed.
  for (const auto& c : cases) {
    const VKRHANDLE h = V_RedirectedOpenA(path.c_str(), 0, 0);
    CfbFile* file = nullptr;
    CfbFile_NewFromHandle(&file, h);
    ASSERT_TRUE(file && CfbFile_OpenPtr(&file, false, false));
    PasswordSource passwords{};
    passwords.Password = c.password;
    uint8_t* summary = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(DocRead_DecryptIfEncrypted(path.c_str(), &passwords, nullptr, &file, &summary, &size), c.status)
        << c.password;
    if (c.status == VK_SUCCESS) { EXPECT_EQ(Bytes(summary, summary + size), FileBytes(plain + "/SummaryInformation.bin")); }
    if (summary) V_LocalFree(summary, __LINE__, __FILE__);
    CfbFile_Delete(&file);
    V_RedirectedClose(h);
  }
  Opened wrong(path, "not-it");
  EXPECT_EQ(wrong.status, VK_ERR_WRONG_PASSWORD);
  std::remove(path.c_str());
  std::system(("rm -rf '" + streams + "' '" + plain + "'").c_str());
}

TEST(DocStreams, ObfuscatedDocumentIsReadAsStored) {
  const std::string path = SharedFixture("decrypt/obfuscated.doc");
  const std::string streams = ScriptStreams(path);
  ASSERT_FALSE(streams.empty());
  // No password is given, and the expected bytes are the stream as olefile finds it, so the open
  // has to succeed without changing the content.
  Opened d(path);
  ASSERT_EQ(d.status, 1);
  EXPECT_EQ(HandleBytes(d.reader.wordStream), FileBytes(streams + "/WordDocument.bin"));
  std::system(("rm -rf '" + streams + "'").c_str());
}

// A WordDocument stream whose FIB names table stream 1 (or 0).
Bytes WordStream(bool table1, size_t size = 1024) {
  // Pattern bytes fill the stream, and only what the open looks at is set: the 0xA5EC signature,
  // low byte first, and the flags. Both flag bytes are written because the pattern could otherwise
  // set the encryption bit, bit 0 of byte 11. The size must be at least 12.
  Bytes w = PatternBytes(size, 7);
  w[0] = 0xEC;
  w[1] = 0xA5;
  w[10] = 0;
  w[11] = table1 ? 2 : 0;  // fWhichTblStm, not encrypted
  return w;
}

// Writes the nodes as a compound file and deletes it at the end of the scope. The object's address
// is part of the name, so documents alive at the same time get different files. The writing stream
// is a temporary, closed before the constructor returns, so the file is complete when a test opens
// it. A copy would delete the file too early.
struct BuiltDoc {
  std::string path;
  explicit BuiltDoc(const std::vector<SynthNode>& nodes) {
    SyntheticCfb cfb(9);
    const Bytes bytes = cfb.Build(nodes);
    path = TempPath("doc-" + std::to_string(reinterpret_cast<uintptr_t>(this)) + ".doc");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  ~BuiltDoc() { std::remove(path.c_str()); }
};

TEST(DocStreams, TheTableStreamTheFibNames) {
  const Bytes zero = PatternBytes(900, 1), one = PatternBytes(700, 2);
  // Both flag values are tried with both directory orders, so taking whichever table stream comes
  // first would fail. The two streams differ in length (900 and 700 bytes) as well as content, and
  // a failure prints the pair, such as 10 for table 1 named but stored second.
  for (bool table1 : {true, false})
    for (bool oneFirst : {true, false}) {
      std::vector<SynthNode> nodes{{"WordDocument", false, WordStream(table1), {}}};
      const SynthNode a{"0Table", false, zero, {}}, b{"1Table", false, one, {}};
      nodes.push_back(oneFirst ? b : a);
      nodes.push_back(oneFirst ? a : b);
      BuiltDoc doc(nodes);
      Opened d(doc.path);
      ASSERT_EQ(d.status, 1);
      EXPECT_EQ(HandleBytes(d.reader.tableStream), table1 ? one : zero) << table1 << oneFirst;
    }
  // The only table stream is used whatever the FIB says.
  BuiltDoc only({{"WordDocument", false, WordStream(false), {}}, {"1Table", false, one, {}}});
  Opened d(only.path);
  ASSERT_EQ(d.status, 1);
  EXPECT_EQ(HandleBytes(d.reader.tableStream), one);
}

TEST(DocStreams, EmptyLargeAndMissingStreams) {
  // Empty Data and summary streams are legal and copy as empty files; a
  // stream one byte past the copy piece arrives whole.
  const Bytes big = PatternBytes(kDocCopyPiece + 1, 3);
  BuiltDoc doc({{"WordDocument", false, WordStream(false, kDocCopyPiece + 1), {}},
                {"0Table", false, big, {}},
                {"Data", false, {}, {}},
                {"\x05SummaryInformation", false, {}, {}}});
  Opened d(doc.path);
  ASSERT_EQ(d.status, 1);
  EXPECT_EQ(HandleBytes(d.reader.tableStream), big);
  EXPECT_EQ(HandleBytes(d.reader.wordStream).size(), kDocCopyPiece + 1);
  // HandleBytes is empty for an invalid handle too, so this check is what tells an empty copy from
  // no copy.
  EXPECT_NE(d.reader.dataStream, VK_INVALID_RHANDLE);
  EXPECT_TRUE(HandleBytes(d.reader.dataStream).empty());
  // Ownership of the handle passes from the reader to the layout: the reader's field becomes
  // invalid, leaving a single owner to close it.
  DocRead_MoveDataToLayout(&d.reader, &d.layout);
  EXPECT_EQ(d.reader.dataStream, VK_INVALID_RHANDLE);
  EXPECT_NE(d.layout.dataHandle, VK_INVALID_RHANDLE);

  BuiltDoc noTable({{"WordDocument", false, WordStream(false), {}}});
  Opened n(noTable.path);
  EXPECT_EQ(n.status, VK_ERR_FORMAT);
}

TEST(DocStreams, CompoundFileCheck) {
  BuiltDoc word({{"WordDocument", false, WordStream(false), {}}, {"0Table", false, Bytes(8, 0), {}}});
  BuiltDoc package({{"EncryptionInfo", false, Bytes(8, 1), {}}, {"EncryptedPackage", false, Bytes(8, 2), {}}});
  BuiltDoc other({{"Workbook", false, Bytes(8, 1), {}}});
  const std::string notCfb = TempPath("not-cfb.doc");
  std::ofstream(notCfb, std::ios::binary) << "plain text, not a compound file";
  // An encrypted package is a compound file as well, but gets a status of its own; a compound file
  // of another kind and a file that is no compound file share VK_ERR_FORMAT.
  const struct {
    std::string path;
    int32_t expected;
  } cases[] = {{word.path, 1}, {package.path, VK_ERR_PACKAGE_FORMAT}, {other.path, VK_ERR_FORMAT}, {notCfb, VK_ERR_FORMAT}};
  for (const auto& c : cases) {
    const VKRHANDLE h = V_RedirectedOpenA(c.path.c_str(), 0, 0);
    EXPECT_EQ(Doc_CheckCompoundFile(h), c.expected) << c.path;
    V_RedirectedClose(h);
  }
  std::remove(notCfb.c_str());
}

// The format is the low byte of the 16-bit field at byte 2. The objects test uses 3 for a metafile
// that is kept and 2 for one that is passed over.
Bytes ObjInfo(uint8_t format) { return Bytes{0, 0, format, 0, 0, 0}; }

// Holds just the object's size, as 32-bit values at bytes 20 and 24 in twips, so 2880 by 1440 is
// two inches by one.
Bytes Pic(int32_t width, int32_t height) {
  Bytes p(28, 0);
  doc_fixtures::Put32At(p, 20, static_cast<uint32_t>(width));
  doc_fixtures::Put32At(p, 24, static_cast<uint32_t>(height));
  return p;
}

TEST(DocStreams, EmbeddedObjectsBecomePlaceableMetafiles) {
  const Bytes meta = PatternBytes(100, 9);
  BuiltDoc doc({{"WordDocument", false, WordStream(false), {}},
                {"0Table", false, Bytes(8, 0), {}},
                {"ObjectPool", true, {}, {
                     {"_101", true, {}, {{"\x03ObjInfo", false, ObjInfo(3), {}}, {"\x03META", false, meta, {}},
                                         {"\x03PIC", false, Pic(2880, 1440), {}}}},
                     {"_102", true, {}, {{"\x03ObjInfo", false, ObjInfo(2), {}}, {"\x03META", false, meta, {}}}},
                     {"_103", true, {}, {{"\x03ObjInfo", false, ObjInfo(3), {}}}},
                     {"_104", false, Bytes(4, 0), {}},
                     {"_105", true, {}, {{"\x03ObjInfo", false, ObjInfo(3), {}}, {"\x03META", false, Bytes(5, 1), {}}}},
                 }}});
  Opened d(doc.path);
  ASSERT_EQ(d.status, 1);
  // Kept are _101, _104 and _105, in directory order. _102 drops out for its format, although it
  // has a metafile, and _103 for having no metafile stream.
  ASSERT_EQ(d.layout.embeddedObjectCount, 3);
  const DocEmbeddedObject& first = d.layout.embeddedObjects[0];
  EXPECT_EQ(first.id, 101);
  EXPECT_EQ(first.width, 2880);
  // 114 is the 22-byte placeable header plus the 100-byte stream without its first 8 bytes, which
  // are not part of the metafile itself.
  ASSERT_EQ(first.size, 114);
  const Bytes written = FileBytes(first.path);
  ASSERT_EQ(written.size(), 114u);
  EXPECT_EQ(GetLe32(written, 0), 0x9AC6CDD7u);
  // The header's right and bottom edges are in units of 600 to the inch, the value checked at byte
  // 14: 2880 twips become 1200 and 1440 become 600.
  EXPECT_EQ(written[10] | written[11] << 8, 2880 * 600 / 1440);
  EXPECT_EQ(written[12] | written[13] << 8, 1440 * 600 / 1440);
  EXPECT_EQ(written[14] | written[15] << 8, 600);
  EXPECT_TRUE(std::equal(written.begin() + 22, written.end(), meta.begin() + 8));
  EXPECT_EQ(d.layout.embeddedObjects[1].id, 104);  // a plain stream keeps its id only
  EXPECT_EQ(d.layout.embeddedObjects[1].path[0], 0);
  // Five bytes do not fill the 8 that are skipped, so nothing follows the 22-byte placeable
  // header.
  EXPECT_EQ(d.layout.embeddedObjects[2].size, 22);  // a metafile stream shorter than its header
}

TEST(DocStreams, FormulaObjectsAreFoundByHalving) {
  // Ids come in directory order (here 9 before -5); lookups need them sorted.
  const Bytes native(8, 0);
  BuiltDoc doc({{"WordDocument", false, WordStream(false), {}},
                {"0Table", false, Bytes(8, 0), {}},
                {"ObjectPool", true, {}, {
                     {"_9", true, {}, {{"Equation Native", false, native, {}}}},
                     {"_7", true, {}, {{"\x03ObjInfo", false, ObjInfo(3), {}}}},
                     {"_-5", true, {}, {{"Equation Native", false, native, {}}}},
                 }}});
  Opened d(doc.path);
  ASSERT_EQ(d.status, 1);
  // _7 has no formula stream and is not listed. Its id lies between the other two, so the lookup
  // below must miss inside the sorted range and not merely beyond its ends.
  ASSERT_EQ(d.layout.equationIdCount, 2);
  EXPECT_TRUE(d.layout.equationIds[0] < d.layout.equationIds[1]);
  EXPECT_TRUE(DocLayout_IsEquation(&d.layout, 9));
  EXPECT_TRUE(DocLayout_IsEquation(&d.layout, -5));
  EXPECT_FALSE(DocLayout_IsEquation(&d.layout, 7));
  // A hostile pool: the list is held to 65536 ids and grows by doubling.
  DocLayout layout{};
  // Noting an id past the limit still reports success and drops the id. Counting down from 70000,
  // the 65536 kept are 70000 to 4465, so 4464 is the first one dropped.
  for (int32_t id = 70000; id > 0; --id) ASSERT_EQ(DocRead_NoteEquation(&layout, id), VK_SUCCESS);
  EXPECT_EQ(layout.equationIdCount, 65536);
  EXPECT_EQ(layout.equationIdCapacity, 65536);
  // The ids were noted in descending order, and the halving lookup needs them ascending.
  DocRead_SortEquations(&layout);
  EXPECT_TRUE(DocLayout_IsEquation(&layout, 4465));
  EXPECT_TRUE(DocLayout_IsEquation(&layout, 70000));
  EXPECT_FALSE(DocLayout_IsEquation(&layout, 4464));
  EXPECT_FALSE(DocLayout_IsEquation(nullptr, 1));
  // This layout belongs to no Opened, so its list is freed by hand.
  DocLayout_FreeData(&layout);
}

}  // namespace
