// RC4 and RC4 CryptoAPI of the binary formats: passwords of LibreOffice- and
// script-protected files, decryption judged against msoffcrypto-tool, block
// keys against a decryption done here over libcrypto, the password loop,
// the encrypted summary stream (read back by python3-olefile) and hostile
// headers and descriptor arrays.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CfbTestSupport.h"
#include "CompoundFileStream.h"
#include "CryptoLib.h"
#include "Decrypter.h"
#include "DecrypterBinary.h"
#include "Rc4.h"
#include "vkfil.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

constexpr const char* kBinaryPassword = "Secret-42";

std::string BinaryFixture(const std::string& name) {
  const char* dir = std::getenv("VK_TEST_SOURCE_DIR");
  return std::string(dir ? dir : ".") + "/fixtures/decrypt/" + name;
}

Bytes FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint16_t Le16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

struct BiffRecord {
  size_t offset;
  uint16_t type;
  uint16_t size;
};

std::vector<BiffRecord> Records(const Bytes& stream) {
  std::vector<BiffRecord> out;
  for (size_t pos = 0; pos + 4 <= stream.size();) {
    const uint16_t size = Le16(stream, pos + 2);
    out.push_back({pos, Le16(stream, pos), size});
    pos += 4 + size;
  }
  return out;
}

Bytes StreamOf(const std::string& path, const std::string& name) {
  OpenedCfb cfb(FileBytes(path));
  EXPECT_TRUE(cfb.ok) << path;
  return cfb.ok ? cfb.Read(name) : Bytes();
}

// The FILEPASS payload after its encryption type.
Bytes FilePassHeader(const Bytes& workbook) {
  for (const BiffRecord& r : Records(workbook))
    if (r.type == 0x002F && r.size >= 2)
      return Bytes(workbook.begin() + r.offset + 6, workbook.begin() + r.offset + 4 + r.size);
  return Bytes();
}

// Kernel key buffers released on every path.
struct KernelKey {
  ~KernelKey() {
    if (data) V_LocalFree(data, __LINE__, __FILE__);
  }
  uint8_t* data = nullptr;
};

std::string Python() {
  const char* python = std::getenv("VK_PYTHON");
  return python ? python : "/usr/bin/python3";
}

int RunShell(const std::string& command) { return std::system(command.c_str()); }

// Records the scheme leaves in the clear.
bool ClearRecord(uint16_t type) {
  switch (type) {
    case 0x0809: case 0x002F: case 0x0194: case 0x0195: case 0x00E1: case 0x0138: case 0x0196: return true;
    default: return false;
  }
}

// Decrypts a workbook stream from its start and puts back what the scheme
// leaves in the clear: headers, clear records, BOUNDSHEET sheet offsets.
int DecryptWorkbook(const Bytes& stored, const Bytes& header, const char* password, Bytes* plain) {
  KernelKey key;
  int32_t kind = 0;
  int status = Decrypter::VerifyPasswordBinary(header.data(), header.size(), &key.data, &kind, password);
  if (status != VK_SUCCESS) return status;
  *plain = stored;
  status = kind == Decrypter::kKeyKindRc4
               ? Decrypter::DecryptRc4(key.data, plain->data(), plain->size(), 1024)
               : Decrypter::DecryptRc4CryptoApi(key.data, plain->data(), plain->size(), 1024, kind);
  for (const BiffRecord& r : Records(stored)) {
    const size_t clear = ClearRecord(r.type) ? 4u + r.size : r.type == 0x0085 ? 8u : 4u;
    std::copy(stored.begin() + r.offset, stored.begin() + r.offset + clear, plain->begin() + r.offset);
  }
  return status;
}

// ---- Verification and whole-stream decryption ------------------------------------

struct VerifyCase {
  const char* file;
  int32_t kind;
};

TEST(DecrypterBinaryVerify, PasswordsOfProtectedWorkbooks) {
  const VerifyCase cases[] = {
      {"rc4.xls", Decrypter::kKeyKindRc4}, {"cryptoapi40.xls", 40}, {"cryptoapi128.xls", 128}, {"cryptoapi0.xls", 40}};
  for (const VerifyCase& c : cases) {
    const Bytes header = FilePassHeader(StreamOf(BinaryFixture(c.file), "Workbook"));
    ASSERT_FALSE(header.empty()) << c.file;
    KernelKey key;
    int32_t kind = 0;
    EXPECT_EQ(Decrypter::VerifyPasswordBinary(header.data(), header.size(), &key.data, &kind, kBinaryPassword),
              VK_SUCCESS) << c.file;
    EXPECT_EQ(kind, c.kind) << c.file;
    KernelKey wrong;
    EXPECT_EQ(Decrypter::VerifyPasswordBinary(header.data(), header.size(), &wrong.data, &kind, "secret-42"),
              VK_ERR_WRONG_PASSWORD) << c.file;
    EXPECT_EQ(wrong.data, nullptr) << c.file;
    EXPECT_EQ(Decrypter::VerifyPasswordBinary(header.data(), header.size(), &wrong.data, &kind, ""),
              VK_ERR_WRONG_PASSWORD) << c.file;
    EXPECT_EQ(Decrypter::VerifyPasswordBinary(header.data(), header.size(), &wrong.data, &kind, nullptr),
              VK_ERR_NO_PASSWORD) << c.file;
  }
}

TEST(DecrypterBinaryVerify, WrongPasswordWithInfoRecordIsStoredAsDetail) {
  const Bytes header = FilePassHeader(StreamOf(BinaryFixture("rc4.xls"), "Workbook"));
  PasswordSource source{};
  source.Password = "not the password";
  FilterInfoRecord info{};
  KernelKey key;
  int32_t kind = 0;
  EXPECT_EQ(Decrypter::PasswordLoopBinary("rc4.xls", header.data(), header.size(), nullptr, &source, nullptr, &info,
                                          &key.data, &kind),
            VK_ERR_DETAIL_STORED);
  EXPECT_EQ(info.DetailStatus, VK_ERR_WRONG_PASSWORD);
  EXPECT_EQ(key.data, nullptr);
}

// msoffcrypto-tool decrypts the file; its FILEPASS comes back zeroed.
TEST(DecrypterBinaryDecrypt, WorkbooksMatchMsoffcryptoRecordByRecord) {
  for (const char* name : {"rc4.xls", "cryptoapi40.xls", "cryptoapi128.xls", "cryptoapi0.xls"}) {
    const std::string path = BinaryFixture(name);
    std::string judged = path;
    const Bytes stored = StreamOf(path, "Workbook");
    const Bytes header = FilePassHeader(stored);
    if (std::string(name) == "cryptoapi0.xls") {
      // msoffcrypto-tool takes KeySize 0 as a zero-length key: judge a copy
      // that spells out the 40 bits the format means.
      Bytes file = FileBytes(path);
      const auto at = std::search(file.begin(), file.end(), header.begin(), header.begin() + 40);
      ASSERT_NE(at, file.end());
      const size_t keySize = static_cast<size_t>(at - file.begin()) + 28;
      ASSERT_EQ(GetLe32(file, keySize), 0u);
      file[keySize] = 40;
      judged = TempPath("keysize40.xls");
      std::ofstream(judged, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                     static_cast<std::streamsize>(file.size()));
    }
    const std::string out = TempPath(std::string("msoffcrypto_") + name);
    ASSERT_EQ(RunShell(Python() + " -m msoffcrypto -p " + kBinaryPassword + " '" + judged + "' '" + out + "'"), 0) << name;
    const Bytes reference = StreamOf(out, "Workbook");
    std::remove(out.c_str());
    if (judged != path) std::remove(judged.c_str());
    Bytes plain;
    ASSERT_EQ(DecryptWorkbook(stored, header, kBinaryPassword, &plain), VK_SUCCESS) << name;
    ASSERT_EQ(plain.size(), reference.size()) << name;
    const std::vector<BiffRecord> ours = Records(plain), theirs = Records(reference);
    ASSERT_EQ(ours.size(), theirs.size()) << name;
    size_t compared = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
      if (ours[i].type == 0x002F) continue;
      ASSERT_EQ(ours[i].type, theirs[i].type) << name << " record " << i;
      ASSERT_EQ(ours[i].size, theirs[i].size) << name << " record " << i;
      EXPECT_TRUE(std::equal(plain.begin() + ours[i].offset, plain.begin() + ours[i].offset + 4 + ours[i].size,
                             reference.begin() + theirs[i].offset)) << name << " record " << i;
      ++compared;
    }
    EXPECT_GT(compared, 100u) << name;
  }
}

TEST(DecrypterBinaryDecrypt, CryptoApiWorkbooksDecryptToThePlainRecords) {
  const Bytes want = StreamOf(BinaryFixture("cryptoapi_plain.xls"), "Workbook");
  for (const char* name : {"cryptoapi40.xls", "cryptoapi128.xls", "cryptoapi0.xls"}) {
    const Bytes stored = StreamOf(BinaryFixture(name), "Workbook");
    Bytes plain;
    ASSERT_EQ(DecryptWorkbook(stored, FilePassHeader(stored), kBinaryPassword, &plain), VK_SUCCESS) << name;
    // The plain file has WRITEACCESS where the protected one has FILEPASS.
    std::vector<std::pair<uint16_t, Bytes>> a, b;
    for (const BiffRecord& r : Records(plain))
      if (r.type != 0x002F)
        a.emplace_back(r.type, Bytes(plain.begin() + r.offset + 4, plain.begin() + r.offset + 4 + r.size));
    for (const BiffRecord& r : Records(want))
      if (r.type != 0x005C)
        b.emplace_back(r.type, Bytes(want.begin() + r.offset + 4, want.begin() + r.offset + 4 + r.size));
    EXPECT_EQ(a, b) << name;
  }
}

// The table stream of a DOC: FIB bit 0x0200 picks 1Table; lKey (FIB offset
// 14) is the length of the encryption header at its start.
TEST(DecrypterBinaryDecrypt, DocumentTableStreamMatchesMsoffcrypto) {
  const std::string path = BinaryFixture("rc4.doc");
  const Bytes fib = StreamOf(path, "WordDocument");
  ASSERT_GE(fib.size(), 32u);
  const std::string table = (Le16(fib, 10) & 0x0200) ? "1Table" : "0Table";
  const uint32_t headerLength = GetLe32(fib, 14);
  const Bytes stored = StreamOf(path, table);
  ASSERT_GT(stored.size(), headerLength);
  const std::string out = TempPath("msoffcrypto_rc4.doc");
  ASSERT_EQ(RunShell(Python() + " -m msoffcrypto -p " + kBinaryPassword + " '" + path + "' '" + out + "'"), 0);
  const Bytes reference = StreamOf(out, table);
  std::remove(out.c_str());
  KernelKey key;
  int32_t kind = 0;
  ASSERT_EQ(Decrypter::VerifyPasswordBinary(stored.data(), headerLength, &key.data, &kind, kBinaryPassword),
            VK_SUCCESS);
  EXPECT_EQ(kind, Decrypter::kKeyKindRc4);
  Bytes plain = stored;
  ASSERT_EQ(Decrypter::DecryptRc4(key.data, plain.data(), plain.size(), 512), VK_SUCCESS);
  ASSERT_EQ(reference.size(), plain.size());
  EXPECT_TRUE(std::equal(plain.begin() + headerLength, plain.end(), reference.begin() + headerLength));
}

// ---- Block keys -------------------------------------------------------------------

struct BlockCase {
  size_t length;
  uint32_t counter;
  uint32_t counterAfter;
};

// The decryption the test does itself: fresh RC4 per block of 1024.
Bytes ReferenceBlocks(bool cryptoApi, const uint8_t* key, int keyBits, Bytes data, uint32_t counter) {
  for (size_t at = 0; at < data.size(); at += 1024, ++counter) {
    uint8_t input[24], digest[20] = {}, blockKey[16] = {};
    const size_t keyLength = cryptoApi ? 20 : 5;
    std::memcpy(input, key, keyLength);
    for (int i = 0; i < 4; ++i) input[keyLength + i] = static_cast<uint8_t>(counter >> (8 * i));
    if (cryptoApi) {
      SHA1(input, keyLength + 4, digest);
      std::memcpy(blockKey, digest, keyBits == 40 ? 5 : static_cast<size_t>(keyBits / 8));
    } else {
      unsigned int length = 0;
      EVP_Digest(input, keyLength + 4, blockKey, &length, EVP_md5(), nullptr);
    }
    Rc4State state;
    Rc4_SetKey(blockKey, cryptoApi && keyBits != 40 ? keyBits / 8 : 16, &state);
    const size_t part = std::min<size_t>(1024, data.size() - at);
    Rc4_Process(data.data() + at, static_cast<int32_t>(part), &state);
  }
  return data;
}

TEST(DecrypterBinaryBlocks, KeysFollowTheBlockCounter) {
  const BlockCase cases[] = {{2500, 0, 3}, {2500, 7, 10}, {0, 7, 7}, {1024, 2, 3}, {1025, 0, 2}};
  uint8_t key[20];
  for (int i = 0; i < 20; ++i) key[i] = static_cast<uint8_t>(i * 13 + 1);
  for (const BlockCase& c : cases) {
    const Bytes data = PatternBytes(c.length, 5);
    for (int bits : {0, 40, 56, 128}) {
      Bytes ours = data;
      uint32_t counter = c.counter;
      const int status = bits == 0
                             ? Decrypter::DecryptRc4Blocks(key, ours.data(), ours.size(), 1024, &counter)
                             : Decrypter::DecryptRc4CryptoApiBlocks(key, ours.data(), ours.size(), 1024, bits,
                                                                     &counter);
      EXPECT_EQ(status, VK_SUCCESS);
      EXPECT_EQ(counter, c.counterAfter) << c.length;
      EXPECT_EQ(ours, ReferenceBlocks(bits != 0, key, bits, data, c.counter)) << c.length << " bits " << bits;
    }
  }
  // The last of the three blocks of 2500 bytes covers 452 bytes: a buffer of
  // just those bytes decrypted as block 2 matches the tail.
  const Bytes data = PatternBytes(2500, 9);
  Bytes whole = data;
  ASSERT_EQ(Decrypter::DecryptRc4CryptoApi(key, whole.data(), whole.size(), 1024, 128), VK_SUCCESS);
  Bytes tail(data.begin() + 2048, data.end());
  ASSERT_EQ(tail.size(), 452u);
  ASSERT_EQ(Decrypter::DecryptRc4CryptoApiBlock(key, tail.data(), tail.size(), 128, 2), VK_SUCCESS);
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), whole.begin() + 2048));
  EXPECT_EQ(Decrypter::DecryptRc4CryptoApi(key, whole.data(), whole.size(), 1024, 129), VK_ERR_FORMAT);
  EXPECT_EQ(Decrypter::DecryptRc4(key, whole.data(), whole.size(), 0), VK_ERR_INVALID_PARAMETER);
}

// ---- Password loop -------------------------------------------------------------------

struct LoopScript {
  std::vector<const char*> answers;  // null: no password
  int result = 1;
  char* same = nullptr;              // returned on every call when set
  int calls = 0;
};

char* KernelCopy(const char* text) {
  char* copy = static_cast<char*>(V_LocalAlloc(std::strlen(text) + 1, 1, __LINE__, __FILE__));
  std::strcpy(copy, text);
  return copy;
}

int LoopCallback(const char*, char** text, void* user) {
  auto* script = static_cast<LoopScript*>(user);
  const int call = script->calls++;
  if (script->same) {
    *text = script->same;
    return 1;
  }
  if (call >= static_cast<int>(script->answers.size())) return script->result;
  *text = script->answers[call] ? KernelCopy(script->answers[call]) : nullptr;
  return 1;
}

class BinaryLoopTest : public ::testing::Test {
protected:
  void SetUp() override { header_ = FilePassHeader(StreamOf(BinaryFixture("cryptoapi128.xls"), "Workbook")); }
  int Loop(PasswordSource* source, FilterDataSlot* slot, char** remembered = nullptr,
           FilterInfoRecord* info = nullptr) {
    KernelKey key;
    int32_t kind = 0;
    const int status = Decrypter::PasswordLoopBinary("book.xls", header_.data(), header_.size(), remembered, source,
                                                     slot, info, &key.data, &kind);
    if (status == VK_SUCCESS) {
      EXPECT_EQ(kind, 128);
    }
    return status;
  }
  Bytes header_;
};

TEST_F(BinaryLoopTest, CachedThenOptionsThenCallback) {
  LoopScript script;
  script.answers = {"still wrong", kBinaryPassword};
  PasswordSource source{};
  source.Password = "wrong from options";
  source.Callback = LoopCallback;
  source.UserData = &script;
  FilterDataSlot slot{};
  slot.Password = KernelCopy("wrong cached");
  char* remembered = nullptr;
  EXPECT_EQ(Loop(&source, &slot, &remembered), VK_SUCCESS);
  EXPECT_EQ(script.calls, 2);
  const char* cached = slot.Password;  // the host record is packed
  ASSERT_NE(cached, nullptr);
  EXPECT_STREQ(cached, kBinaryPassword);
  ASSERT_NE(remembered, nullptr);
  EXPECT_STREQ(remembered, kBinaryPassword);
  V_LocalFree(remembered, __LINE__, __FILE__);
  Decrypter_ReleasePassword(slot.Password);
}

TEST_F(BinaryLoopTest, EndsOfTheLoop) {
  struct EndCase {
    const char* label;
    const char* options;
    std::vector<const char*> answers;
    int result;
    bool callback;
    int status;
  };
  const EndCase cases[] = {
      {"no password after options", "wrong", {nullptr}, 1, true, VK_ERR_WRONG_PASSWORD},
      {"no password at all", nullptr, {nullptr}, 1, true, VK_ERR_NO_PASSWORD},
      {"callback cancels", nullptr, {"wrong"}, -5, true, -5},
      {"options only", "wrong", {}, 1, false, VK_ERR_WRONG_PASSWORD},
      {"nothing", nullptr, {}, 1, false, VK_ERR_NO_PASSWORD},
      {"empty password from callback", nullptr, {""}, -5, true, -5},
  };
  for (const EndCase& c : cases) {
    LoopScript script;
    script.answers = c.answers;
    script.result = c.result;
    PasswordSource source{};
    source.Password = c.options;
    source.Callback = c.callback ? LoopCallback : nullptr;
    source.UserData = &script;
    FilterDataSlot slot{};
    EXPECT_EQ(Loop(&source, &slot), c.status) << c.label;
    const char* cached = slot.Password;
    EXPECT_EQ(cached, nullptr) << c.label;
  }
  EXPECT_EQ(Loop(nullptr, nullptr), VK_ERR_NO_PASSWORD);
}

TEST_F(BinaryLoopTest, SameBufferTwiceEndsTheLoop) {
  LoopScript script;
  script.same = KernelCopy("the same wrong one");
  PasswordSource source{};
  source.Callback = LoopCallback;
  source.UserData = &script;
  EXPECT_EQ(Loop(&source, nullptr), VK_ERR_WRONG_PASSWORD);
  EXPECT_EQ(script.calls, 2);
}

TEST_F(BinaryLoopTest, RememberedPasswordIsTriedAlone) {
  LoopScript script;
  script.answers = {kBinaryPassword};
  PasswordSource source{};
  source.Callback = LoopCallback;
  source.UserData = &script;
  char* remembered = KernelCopy("forgotten");
  FilterInfoRecord info{};
  EXPECT_EQ(Loop(&source, nullptr, &remembered, &info), VK_ERR_DETAIL_STORED);
  EXPECT_EQ(info.DetailStatus, VK_ERR_WRONG_PASSWORD);
  EXPECT_EQ(script.calls, 0);
  V_LocalFree(remembered, __LINE__, __FILE__);
  remembered = KernelCopy(kBinaryPassword);
  EXPECT_EQ(Loop(&source, nullptr, &remembered), VK_SUCCESS);
  EXPECT_EQ(script.calls, 0);
  V_LocalFree(remembered, __LINE__, __FILE__);
}

TEST_F(BinaryLoopTest, CallbackAnswerStoredWithInfoRecord) {
  LoopScript script;
  script.result = 7;  // above 1: handed back unchanged
  PasswordSource source{};
  source.Callback = LoopCallback;
  source.UserData = &script;
  FilterInfoRecord info{};
  EXPECT_EQ(Loop(&source, nullptr, nullptr, &info), 7);
  EXPECT_EQ(info.DetailStatus, 0);
  script.calls = 0;
  script.result = -5;
  EXPECT_EQ(Loop(&source, nullptr, nullptr, &info), VK_ERR_DETAIL_STORED);
  EXPECT_EQ(info.DetailStatus, -5);
}

// ---- Encrypted summary stream -----------------------------------------------------------

class CfbStreamHold {
public:
  CfbStreamHold(OpenedCfb& cfb, const char* name) { CfbFile_OpenStreamTo(&stream_, &cfb.file, name, false, 0); }
  ~CfbStreamHold() { CfbStream_Free(stream_); }
  CfbStream* get() const { return stream_; }

private:
  CfbStream* stream_ = nullptr;
};

TEST(DecrypterBinarySummary, PropertyStreamReadsAsThePlainFilesProperties) {
  const std::string path = BinaryFixture("cryptoapi128.xls");
  const Bytes header = FilePassHeader(StreamOf(path, "Workbook"));
  KernelKey key;
  int32_t bits = 0;
  ASSERT_EQ(Decrypter::VerifyPasswordBinary(header.data(), header.size(), &key.data, &bits, kBinaryPassword),
            VK_SUCCESS);
  OpenedCfb cfb(FileBytes(path));
  ASSERT_TRUE(cfb.ok);
  CfbStreamHold stream(cfb, "encryption");
  ASSERT_NE(stream.get(), nullptr);
  uint8_t* output = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(Decrypter::DecryptCryptoApiStream(stream.get(), "\x05SummaryInformation", key.data, bits, &output, &size),
            VK_SUCCESS);
  const Bytes summary(output, output + size);
  V_LocalFree(output, __LINE__, __FILE__);
  EXPECT_EQ(summary, StreamOf(BinaryFixture("cryptoapi_plain.xls"), "\x05SummaryInformation"));
  // python3-olefile reads the decrypted property set.
  const std::string bin = TempPath("summary.bin"), ole = TempPath("summary.ole"), text = TempPath("summary.txt");
  std::ofstream(bin, std::ios::binary).write(reinterpret_cast<const char*>(summary.data()),
                                              static_cast<std::streamsize>(summary.size()));
  const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
  ASSERT_NE(scripts, nullptr);
  const std::string program = "import sys; sys.path.insert(0, '" + std::string(scripts) +
                              "'); import cfb_write, olefile; cfb_write.write('" + ole +
                              "', [('\\x05SummaryInformation', open('" + bin +
                              "', 'rb').read())]); m = olefile.OleFileIO('" + ole +
                              "').get_metadata(); open('" + text +
                              "', 'w').write(m.title.decode('cp1252') + '|' + m.author.decode('cp1252'))";
  ASSERT_EQ(RunShell(Python() + " -c \"" + program + "\""), 0);
  const Bytes got = FileBytes(text);
  EXPECT_EQ(std::string(got.begin(), got.end()), "CryptoAPI fixture|Grace Hopper");
  for (const std::string& f : {bin, ole, text}) std::remove(f.c_str());
  EXPECT_EQ(Decrypter::DecryptCryptoApiStream(stream.get(), "\x05Missing", key.data, bits, &output, &size),
            VK_ERR_FORMAT);
  EXPECT_EQ(Decrypter::DecryptCryptoApiStream(nullptr, "x", key.data, bits, &output, &size), VK_SUCCESS);
}

// An "encryption" stream written here: key bytes 1..20, 128-bit blocks.
struct SummaryLayout {
  uint32_t arrayOffset = 8, arraySize = 0, count = 1, streamOffset = 8, streamSize = 4;
  uint8_t nameSize = 1;
  bool cutName = false;
  size_t streamBytes = 64;
};

Bytes EncryptionStream(const SummaryLayout& l, const uint8_t* key) {
  Bytes array;
  auto put32 = [&array](uint32_t v) {
    for (int i = 0; i < 4; ++i) array.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  put32(l.count);
  put32(l.streamOffset);
  put32(l.streamSize);
  array.insert(array.end(), {1, 0, l.nameSize, 0, 0, 0, 0, 0});
  if (!l.cutName)
    for (int i = 0; i <= l.nameSize; ++i) {
      array.insert(array.end(), {static_cast<uint8_t>(i < l.nameSize ? 'A' : 0), 0});
    }
  Bytes stream(l.streamBytes < 64 ? 64 : l.streamBytes, 0x55);
  const uint32_t arraySize = l.arraySize ? l.arraySize : static_cast<uint32_t>(array.size());
  Bytes head = {static_cast<uint8_t>(l.arrayOffset), static_cast<uint8_t>(l.arrayOffset >> 8),
                static_cast<uint8_t>(l.arrayOffset >> 16), static_cast<uint8_t>(l.arrayOffset >> 24),
                static_cast<uint8_t>(arraySize), static_cast<uint8_t>(arraySize >> 8),
                static_cast<uint8_t>(arraySize >> 16), static_cast<uint8_t>(arraySize >> 24)};
  EXPECT_EQ(Decrypter::DecryptRc4CryptoApiBlock(key, head.data(), 8, 128, 0), VK_SUCCESS);
  EXPECT_EQ(Decrypter::DecryptRc4CryptoApiBlock(key, array.data(), array.size(), 128, 0), VK_SUCCESS);
  std::copy(head.begin(), head.end(), stream.begin());
  if (l.arrayOffset + array.size() <= stream.size())
    std::copy(array.begin(), array.end(), stream.begin() + l.arrayOffset);
  stream.resize(l.streamBytes);
  return stream;
}

TEST(DecrypterBinarySummary, HostileDescriptorArrays) {
  uint8_t key[20];
  for (int i = 0; i < 20; ++i) key[i] = static_cast<uint8_t>(i + 1);
  struct HostileCase {
    const char* label;
    SummaryLayout layout;
    const char* query;
    int status;
  };
  SummaryLayout good;
  good.arrayOffset = 40;
  SummaryLayout manyCount = good;
  manyCount.count = 0xFFFFFFFFu;
  SummaryLayout cutName = good;
  cutName.nameSize = 255;
  cutName.cutName = true;
  SummaryLayout pastStream = good;
  pastStream.streamOffset = 60;
  pastStream.streamSize = 8;
  SummaryLayout hugeSize = good;
  hugeSize.streamSize = 0xFFFFFFF0u;
  SummaryLayout hugeArray = good;
  hugeArray.arraySize = 0xFFFFFF00u;
  SummaryLayout shortStream = good;
  shortStream.streamBytes = 7;
  const HostileCase cases[] = {
      {"good", good, "A", VK_SUCCESS},
      {"name not described", good, "AA", VK_ERR_FORMAT},
      {"count 2^32-1", manyCount, "B", VK_ERR_FORMAT},
      {"name size 255 at the end", cutName, "A", VK_ERR_FORMAT},
      {"stream past the end", pastStream, "A", VK_ERR_FILE_READ},
      {"stream size 4 GiB", hugeSize, "A", VK_ERR_FILE_READ},
      {"array size 4 GiB", hugeArray, "A", VK_ERR_FILE_READ},
      {"shorter than 8 bytes", shortStream, "A", VK_ERR_FILE_READ},
  };
  for (const HostileCase& c : cases) {
    SyntheticCfb builder(9);
    OpenedCfb cfb(builder.Build({SynthNode{"encryption", false, EncryptionStream(c.layout, key), {}}}));
    ASSERT_TRUE(cfb.ok) << c.label;
    CfbStreamHold stream(cfb, "encryption");
    uint8_t* output = nullptr;
    uint32_t size = 0;
    const int status = Decrypter::DecryptCryptoApiStream(stream.get(), c.query, key, 128, &output, &size);
    EXPECT_EQ(status, c.status) << c.label;
    if (status == VK_SUCCESS) {
      EXPECT_EQ(size, 4u);
      EXPECT_EQ(Bytes(output, output + size), ReferenceBlocks(true, key, 128, Bytes(4, 0x55), 1)) << c.label;
      V_LocalFree(output, __LINE__, __FILE__);
    } else {
      EXPECT_EQ(output, nullptr) << c.label;
    }
  }
}

// ---- Hostile headers -------------------------------------------------------------------------

Bytes CryptoApiHeaderBytes(uint32_t headerSize, uint32_t keySize, uint32_t saltSize, uint32_t hashSize,
                           size_t cspBytes = 0) {
  Bytes h;
  auto put32 = [&h](uint32_t v) {
    for (int i = 0; i < 4; ++i) h.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  h.insert(h.end(), {4, 0, 2, 0});
  put32(4);
  put32(headerSize);
  for (uint32_t v : {4u, 0u, 0x6801u, 0x8004u, keySize, 1u, 0u, 0u}) put32(v);
  h.resize(h.size() + cspBytes, 0);
  put32(saltSize);
  h.resize(h.size() + 32, 7);
  put32(hashSize);
  h.resize(h.size() + 20, 9);
  return h;
}

TEST(DecrypterBinaryHostile, HeadersAreRefusedBeforeUse) {
  struct HeaderCase {
    const char* label;
    Bytes header;
    int status;
  };
  const Bytes valid = CryptoApiHeaderBytes(40, 128, 16, 20, 8);
  std::vector<HeaderCase> cases = {
      {"valid layout, wrong password", valid, VK_ERR_WRONG_PASSWORD},
      {"key size 0 means 40", CryptoApiHeaderBytes(32, 0, 16, 20), VK_ERR_WRONG_PASSWORD},
      {"key size 8", CryptoApiHeaderBytes(32, 8, 16, 20), VK_ERR_FORMAT},
      {"key size 41", CryptoApiHeaderBytes(32, 41, 16, 20), VK_ERR_FORMAT},
      {"key size 129", CryptoApiHeaderBytes(32, 129, 16, 20), VK_ERR_FORMAT},
      {"key size 0xFFFFFFF8", CryptoApiHeaderBytes(32, 0xFFFFFFF8u, 16, 20), VK_ERR_FORMAT},
      {"header size 0", CryptoApiHeaderBytes(0, 128, 16, 20), VK_ERR_FORMAT},
      {"header size huge", CryptoApiHeaderBytes(0xFFFFFFF0u, 128, 16, 20), VK_ERR_FORMAT},
      {"salt size 15", CryptoApiHeaderBytes(32, 128, 15, 20), VK_ERR_FORMAT},
      {"hash size 16", CryptoApiHeaderBytes(32, 128, 16, 16), VK_ERR_FORMAT},
      {"agile version", Bytes{4, 0, 4, 0, 0, 0, 0, 0}, VK_ERR_FORMAT},
      {"version 3.3", Bytes{3, 0, 3, 0, 0, 0, 0, 0}, VK_ERR_FORMAT},
      {"RC4 cut", Bytes{1, 0, 1, 0, 1, 2, 3}, VK_ERR_FORMAT},
      {"three bytes", Bytes{1, 0, 1}, VK_ERR_FORMAT},
  };
  // Every cut of a valid header is refused.
  for (size_t n = 1; n < valid.size(); ++n) cases.push_back({"cut", Bytes(valid.begin(), valid.begin() + n), VK_ERR_FORMAT});
  for (const HeaderCase& c : cases) {
    KernelKey key;
    int32_t kind = -3;
    EXPECT_EQ(Decrypter::VerifyPasswordBinary(c.header.data(), c.header.size(), &key.data, &kind, "pw"), c.status)
        << c.label << " " << c.header.size();
    EXPECT_EQ(key.data, nullptr) << c.label;
    EXPECT_EQ(kind, -3) << c.label;
  }
}

TEST(DecrypterBinaryHostile, MissingCryptoLibrary) {
  const Bytes header = FilePassHeader(StreamOf(BinaryFixture("rc4.xls"), "Workbook"));
  setenv("VK_CRYPTO_LIBRARY", "libvk-no-such-crypto.so", 1);
  CryptoLib_ResetForTests();
  KernelKey key;
  int32_t kind = 0;
  EXPECT_EQ(Decrypter::VerifyPasswordBinary(header.data(), header.size(), &key.data, &kind, kBinaryPassword),
            VK_ERR_NO_CRYPTO);
  uint8_t data[16] = {};
  EXPECT_EQ(Decrypter::DecryptRc4(data, data, sizeof(data), 1024), VK_ERR_NO_CRYPTO);
  unsetenv("VK_CRYPTO_LIBRARY");
  CryptoLib_ResetForTests();
  EXPECT_EQ(Decrypter::VerifyPasswordBinary(header.data(), header.size(), &key.data, &kind, kBinaryPassword),
            VK_SUCCESS);
}

// ---- Detection ------------------------------------------------------------------------------

TEST(DecrypterBinaryDetect, KindsAndFlagsOfIndependentFiles) {
  struct DetectFileCase {
    const char* file;
    int status;
    int32_t kind;
    int32_t encrypted;
  };
  const DetectFileCase cases[] = {
      {"plain.doc", VK_SUCCESS, kOfficeWordBinary, 0},      {"rc4.doc", VK_SUCCESS, kOfficeWordBinary, 1},
      {"obfuscated.doc", VK_SUCCESS, kOfficeWordBinary, 0}, {"plain.ppt", VK_SUCCESS, kOfficePowerPointBinary, 0},
      {"token.ppt", VK_SUCCESS, kOfficePowerPointBinary, 1}, {"cryptoapi_plain.xls", VK_SUCCESS, kOfficeExcelBinary, 0},
      {"rc4.xls", VK_SUCCESS, kOfficeExcelBinary, 1},       {"cryptoapi128.xls", VK_SUCCESS, kOfficeExcelBinary, 1},
      {"cut.xls", VK_ERR_FILE_READ, kOfficeExcelBinary, 0}, {"plain.xlsx", VK_SUCCESS, kOfficeOpenXml, 0},
      {"plain.pptx", VK_SUCCESS, kOfficeOpenXml, 0},        {"standard.docx", VK_SUCCESS, kOfficeOpenXml, 1},
      {"agile.xlsx", VK_SUCCESS, kOfficeOpenXml, 1},
  };
  for (const DetectFileCase& c : cases) {
    MemoryFile file(FileBytes(BinaryFixture(c.file)));
    int32_t kind = -1, encrypted = 7;
    EXPECT_EQ(Decrypter::DetectEncryptedCompoundFile(file.handle(), &kind, &encrypted), c.status) << c.file;
    EXPECT_EQ(kind, c.kind) << c.file;
    EXPECT_EQ(encrypted, c.encrypted) << c.file;
  }
}

}  // namespace
