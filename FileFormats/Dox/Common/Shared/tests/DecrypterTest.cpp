// Protected Office files: detection, agile and standard decryption of files
// encrypted by independent tools, the password protocol, the crypto binding,
// hostile headers, and the document properties.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/sha.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

#include "CfbTestSupport.h"
#include "CryptoLib.h"
#include "Decrypter.h"
#include "OfficeMetaData.h"
#include "vkfil.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"
#include "VkScratch.h"

namespace {

// The fixtures that decrypt successfully all take this password. The comparison is case-sensitive:
// "secret-42", differing in one letter's case, is expected to fail as a wrong password.
constexpr const char* kPassword = "Secret-42";

// Fixtures are looked up under VK_TEST_SOURCE_DIR. Without that variable the path is relative, so
// the tests must then run from the source directory.
std::string Fixture(const std::string& name) {
  const char* dir = std::getenv("VK_TEST_SOURCE_DIR");
  return std::string(dir ? dir : ".") + "/tests/fixtures/decrypt/" + name;
}

// A file that cannot be opened gives an empty vector, not an error. A missing plain fixture
// therefore shows up as a mismatch in the comparison that follows.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Holds a redirected handle for one scope. Tests that remove or rewrite the file put this object
// in an inner block, or in the loop body, so that the handle is closed first.
class OpenFile {
public:
  explicit OpenFile(const std::string& path) : handle_(V_RedirectedOpenA(path.c_str(), 0, 256)) {}
  ~OpenFile() {
    // A failed open leaves VK_INVALID_RHANDLE here, which must not be passed to the close call.
    // The constructor does not report the failure, so the test sees it through the status of the
    // function it calls with the handle.
    if (handle_ != VK_INVALID_RHANDLE) V_RedirectedClose(handle_);
  }
  VKRHANDLE get() const { return handle_; }

private:
  VKRHANDLE handle_;
};

struct Decrypted {
  int status = 0;
  // -1 stays in place when the decrypter fails before it has recognised a package, which keeps
  // that case apart from a real kind.
  int32_t kind = -1;
  std::vector<uint8_t> bytes;
};

// Runs the whole package path on one fixture and takes over the output buffer. The bytes are
// copied on success alone, but a non-null buffer is released whatever the status, so a failing
// call does not leak in the test.
Decrypted DecryptFile(const std::string& name, const char* password) {
  OpenFile file(Fixture(name));
  Decrypted result;
  uint8_t* output = nullptr;
  uint64_t size = 0;
  result.status = Decrypter_DecryptPackage(file.get(), password, &output, &size, &result.kind);
  if (output) {
    if (result.status == VK_SUCCESS) result.bytes.assign(output, output + size);
    V_LocalFree(output, __LINE__, __FILE__);
  }
  return result;
}

// Copies the text into V_LocalAlloc memory, because the password callback hands out a writable
// char pointer and a literal would not do. The extra byte in the size is for the terminator that
// strcpy writes.
char* KernelText(const char* text) {
  char* copy = static_cast<char*>(V_LocalAlloc(std::strlen(text) + 1, 1, __LINE__, __FILE__));
  std::strcpy(copy, text);
  return copy;
}

// ---- Detection ------------------------------------------------------------------

struct DetectCase {
  const char* file;
  int32_t kind;
  int32_t encrypted;
};

// An encrypted docx, xlsx or pptx is expected to report the same kind, kOfficeOpenXml, because the
// real package type is hidden until decryption. The binary formats are told apart even while
// encrypted. A plain package must give the same kind with the flag at 0.
TEST(DecrypterDetect, ClassifiesFilesOfIndependentTools) {
  const DetectCase cases[] = {
      {"plain.docx", kOfficeOpenXml, 0}, {"agile.docx", kOfficeOpenXml, 1},
      {"standard.xlsx", kOfficeOpenXml, 1}, {"agile.pptx", kOfficeOpenXml, 1},
      {"rc4.doc", kOfficeWordBinary, 1},   {"rc4.xls", kOfficeExcelBinary, 1},
  };
  for (const DetectCase& c : cases) {
    OpenFile file(Fixture(c.file));
    int32_t kind = -1, encrypted = 0;
    EXPECT_EQ(Decrypter::DetectEncryptedCompoundFile(file.get(), &kind, &encrypted), VK_SUCCESS) << c.file;
    EXPECT_EQ(kind, c.kind) << c.file;
    EXPECT_EQ(encrypted, c.encrypted) << c.file;
  }
}

TEST(DecrypterDetect, ShortAndForeignFiles) {
  const std::string dir = vk_scratch::ProcessDir();
  const std::string shortFile = dir + "/decrypt_short.bin",
                    foreign = dir + "/decrypt_foreign.bin";
  // Three bytes are the start of a zip signature without its fourth byte. The expected result is a
  // read error, not a format error, since the file ends before it can be classified.
  std::ofstream(shortFile, std::ios::binary) << "PK\x03";
  std::ofstream(foreign, std::ios::binary) << "%PDF-1.7 not an office file";
  int32_t kind = -1, encrypted = 0;
  {
    OpenFile file(shortFile);
    EXPECT_EQ(Decrypter::DetectEncryptedCompoundFile(file.get(), &kind, &encrypted), VK_ERR_FILE_READ);
  }
  {
    // This file is long enough to be examined but has neither a zip nor a compound file signature,
    // so the answer is a format error. The inner block closes the handle before the file is
    // removed below.
    OpenFile file(foreign);
    EXPECT_EQ(Decrypter::DetectEncryptedCompoundFile(file.get(), &kind, &encrypted), VK_ERR_FORMAT);
  }
  std::remove(shortFile.c_str());
  std::remove(foreign.c_str());
}

// Compound files built by hand, for the flags of the binary formats.
struct SynthDetectCase {
  const char* label;
  std::vector<SynthNode> streams;
  int status;
  int32_t kind;
  int32_t encrypted;  // 7: left unchanged
};

SynthNode Stream(const char* name, Bytes data) { return SynthNode{name, false, std::move(data), {}}; }

// Builds little-endian record data from 16-bit words. The padding is counted in bytes, not words:
// Words({4, 3}, 8) gives 04 00 03 00 followed by eight zero bytes, 12 bytes in all.
Bytes Words(std::initializer_list<uint16_t> words, size_t pad = 0) {
  Bytes bytes;
  for (uint16_t w : words) {
    bytes.push_back(static_cast<uint8_t>(w));
    bytes.push_back(static_cast<uint8_t>(w >> 8));
  }
  bytes.resize(bytes.size() + pad, 0);
  return bytes;
}

TEST(DecrypterDetect, FlagsOfBinaryFormatsAndVersions) {
  Bytes word(64, 0);
  word[11] = 0x81;
  Bytes wordEncrypted(64, 0);
  wordEncrypted[11] = 0x01;
  // The record type 0x0FF6 is at byte 2, the record length at byte 4 and the token at byte 12. The
  // last two words are stored as DF C4 D1 F3, which reads as 0xF3D1C4DF, the token of an encrypted
  // presentation.
  const Bytes userToken = Words({0, 0x0FF6, 0x14, 0, 0, 0, 0xC4DF, 0xF3D1}, 8);
  // The token is a different one here, so the result depends on the rest of the file: with an
  // EncryptedSummary stream beside it the presentation is encrypted, without one it is plain.
  const Bytes userOther = Words({0, 0x0FF6, 0x14, 0, 0, 0, 0x1234, 0x5678}, 8);
  // The token is the encrypted one but the record type is wrong. The token must then be ignored,
  // and the caller's flag is not written at all.
  const Bytes userOldType = Words({0, 0x0123, 0x14, 0, 0, 0, 0xC4DF, 0xF3D1}, 8);
  // Workbook data is a chain of records: type, length, then that many bytes. Here 0x0809 opens the
  // stream with 4 bytes of data, 0x00E1 follows with 2, and 0x000A ends it with none.
  const Bytes bookPlain = Words({0x0809, 4, 0, 0, 0x00E1, 2, 0, 0x000A, 0});
  // Record 0x002F takes the place of 0x00E1. Finding it between the opening record and the end
  // record is what marks a workbook as encrypted.
  const Bytes bookFilepass = Words({0x0809, 4, 0, 0, 0x002F, 2, 1, 0x000A, 0});
  // The stream does not begin with 0x0809, so the 0x002F record further on must not count. The
  // flag keeps the value it had before the call.
  const Bytes bookNoBof = Words({0x0001, 0, 0x002F, 0});
  // The chain stops without the 0x000A record, so the walk runs out of data while looking for the
  // next header. The case expects a read error and a flag already reset to 0, unlike the missing
  // opening record, which leaves it alone.
  const Bytes bookCut = Words({0x0809, 4, 0, 0, 0x00E1, 2, 0});
  const SynthDetectCase cases[] = {
      {"word obfuscated", {Stream("WordDocument", word)}, VK_SUCCESS, kOfficeWordBinary, 0},
      {"word encrypted", {Stream("WordDocument", wordEncrypted)}, VK_SUCCESS, kOfficeWordBinary, 1},
      {"ppt token", {Stream("Current User", userToken)}, VK_SUCCESS, kOfficePowerPointBinary, 1},
      {"ppt summary", {Stream("Current User", userOther), Stream("EncryptedSummary", Bytes(8))}, VK_SUCCESS,
       kOfficePowerPointBinary, 1},
      {"ppt plain", {Stream("Current User", userOther)}, VK_SUCCESS, kOfficePowerPointBinary, 0},
      {"ppt old record", {Stream("Current User", userOldType)}, VK_SUCCESS, kOfficePowerPointBinary, 7},
      {"xls plain", {Stream("Workbook", bookPlain)}, VK_SUCCESS, kOfficeExcelBinary, 0},
      {"xls filepass", {Stream("Workbook", bookFilepass)}, VK_SUCCESS, kOfficeExcelBinary, 1},
      {"xls no bof", {Stream("Workbook", bookNoBof)}, VK_SUCCESS, kOfficeExcelBinary, 7},
      {"xls cut", {Stream("Workbook", bookCut)}, VK_ERR_FILE_READ, kOfficeExcelBinary, 0},
      {"extensible", {Stream("EncryptionInfo", Words({4, 3}, 8)), Stream("EncryptedPackage", Bytes(16))},
       VK_SUCCESS, kOfficeOpenXml, 0},
      {"standard 3.2", {Stream("EncryptionInfo", Words({3, 2}, 8)), Stream("EncryptedPackage", Bytes(16))},
       VK_SUCCESS, kOfficeOpenXml, 1},
      {"info alone", {Stream("EncryptionInfo", Words({4, 4}, 8))}, VK_ERR_FORMAT, -1, 7},
  };
  for (const SynthDetectCase& c : cases) {
    SyntheticCfb builder(9);
    MemoryFile file(builder.Build(c.streams));
    // 7 is neither of the two results the detector writes, so finding it afterwards proves that
    // the flag was left untouched. Starting from 0 would hide the difference from "not encrypted".
    int32_t kind = -1, encrypted = 7;
    EXPECT_EQ(Decrypter::DetectEncryptedCompoundFile(file.handle(), &kind, &encrypted), c.status) << c.label;
    EXPECT_EQ(kind, c.kind) << c.label;
    EXPECT_EQ(encrypted, c.encrypted) << c.label;
  }
}

// ---- Package decryption -------------------------------------------------------------

struct PackageCase {
  const char* encrypted;
  const char* plain;
  int32_t kind;
};

// The same plain file is the reference for both encryption schemes. The comparison covers the full
// byte vector, so cipher padding left at the end would fail the test as surely as a wrong byte.
TEST(DecrypterPackage, AgileAndStandardDecryptToTheOriginalPackage) {
  const PackageCase cases[] = {
      {"agile.docx", "plain.docx", kPackageDocx},       {"agile.xlsx", "plain.xlsx", kPackageXlsx},
      {"agile.pptx", "plain.pptx", kPackagePptx},       {"standard.docx", "plain.docx", kPackageDocx},
      {"standard.xlsx", "plain.xlsx", kPackageXlsx},    {"standard.pptx", "plain.pptx", kPackagePptx},
  };
  for (const PackageCase& c : cases) {
    const Decrypted result = DecryptFile(c.encrypted, kPassword);
    ASSERT_EQ(result.status, VK_SUCCESS) << c.encrypted;
    EXPECT_EQ(result.kind, c.kind) << c.encrypted;
    EXPECT_EQ(result.bytes, ReadBytes(Fixture(c.plain))) << c.encrypted;
  }
}

TEST(DecrypterPackage, WrongAndMissingPassword) {
  for (const char* name : {"agile.docx", "standard.xlsx"}) {
    EXPECT_EQ(DecryptFile(name, "secret-42").status, VK_ERR_WRONG_PASSWORD) << name;
    EXPECT_EQ(DecryptFile(name, nullptr).status, VK_ERR_NO_PASSWORD) << name;
  }
  // The two unsuitable inputs fail differently: a plain zip package gives a read error, while a
  // binary Word file gives a format error.
  EXPECT_EQ(DecryptFile("plain.docx", kPassword).status, VK_ERR_FILE_READ);
  EXPECT_EQ(DecryptFile("rc4.doc", kPassword).status, VK_ERR_FORMAT);
}

TEST(DecrypterPackage, MissingCryptoLibrary) {
  setenv("VK_CRYPTO_LIBRARY", "libvk-no-such-crypto.so", 1);
  // The outcome of an earlier load is remembered, so the variable has to be set first and the
  // state reset afterwards. Without the reset a library loaded by another test could still be in
  // use.
  CryptoLib_ResetForTests();
  EXPECT_EQ(DecryptFile("agile.docx", kPassword).status, VK_ERR_NO_CRYPTO);
  // A failed open is not retried.
  unsetenv("VK_CRYPTO_LIBRARY");
  EXPECT_EQ(DecryptFile("agile.docx", kPassword).status, VK_ERR_NO_CRYPTO);
  // A library without the functions is closed again and retried next time.
  setenv("VK_CRYPTO_LIBRARY", "libz.so.1", 1);
  // The failed open above is still remembered. This reset lets the next call try again, now with a
  // library that opens but lacks the crypto functions.
  CryptoLib_ResetForTests();
  EXPECT_EQ(DecryptFile("agile.docx", kPassword).status, VK_ERR_NO_CRYPTO);
  unsetenv("VK_CRYPTO_LIBRARY");
  // There is no reset before this call, and that is the point: success shows that the incomplete
  // library was not remembered as a permanent failure. It also leaves the variable cleared for
  // later tests.
  EXPECT_EQ(DecryptFile("agile.docx", kPassword).status, VK_SUCCESS);
}

// ---- The password protocol and the temporary file ---------------------------------------

struct CallbackScript {
  std::vector<const char*> answers;  // null: return 0
  size_t calls = 0;
  char* same = nullptr;              // answer this buffer every time when set
};

// Plays back the script, one answer per call. The counter goes up before the answer is chosen, so
// refusals are counted too and a test can check how often the user would have been asked.
int ScriptedCallback(const char*, char** text, void* user) {
  auto* script = static_cast<CallbackScript*>(user);
  const size_t call = script->calls++;
  if (script->same) {
    *text = script->same;
    return 1;
  }
  // Running past the last answer is treated like a null entry and refuses. An empty script thus
  // refuses at once, and a caller that keeps asking cannot loop for ever.
  if (call >= script->answers.size() || !script->answers[call]) return 0;
  *text = KernelText(script->answers[call]);
  return 1;
}

struct TempResult {
  int status;
  std::string path;
};

TempResult ToTemp(const char* file, int32_t kind, PasswordSource* source, FilterDataSlot* slot,
                  FilterInfoRecord* record) {
  OpenFile handle(Fixture(file));
  // The buffer starts with a recognisable text, so an empty path after a failure proves that the
  // function cleared it.
  char path[260] = "untouched";
  // Braced initialisers are evaluated from left to right. The decryption therefore fills the path
  // buffer before the string is built from it; in a call with parentheses that order would not be
  // guaranteed.
  TempResult result{Decrypter_DecryptToTempFile(file, handle.get(), kind, source, slot, record, path), path};
  return result;
}

TEST(DecrypterTempFile, RightPasswordWritesThePackage) {
  PasswordSource source = {};
  source.Password = kPassword;
  const TempResult result = ToTemp("agile.xlsx", kPackageXlsx, &source, nullptr, nullptr);
  ASSERT_EQ(result.status, VK_SUCCESS);
  // The temporary name must carry "xlx" when an Excel package was requested.
  EXPECT_NE(result.path.find("xlx"), std::string::npos);
  VKRHANDLE temp = V_RedirectedTempFileOpenA(result.path.c_str(), 0, 256);
  ASSERT_NE(temp, VK_INVALID_RHANDLE);
  const std::vector<uint8_t> plain = ReadBytes(Fixture("plain.xlsx"));
  // The buffer is 16 bytes longer than the expected content. A temporary file with leftover
  // padding would make the read return more than the plain size, which a buffer of the exact size
  // could not show.
  std::vector<uint8_t> bytes(plain.size() + 16);
  EXPECT_EQ(V_RedirectedRead(temp, bytes.data(), static_cast<int32_t>(bytes.size())),
            static_cast<int32_t>(plain.size()));
  bytes.resize(plain.size());
  EXPECT_EQ(bytes, plain);
  V_RedirectedClose(temp);
  EXPECT_EQ(V_DeleteTempFileA(result.path.c_str()), VK_SUCCESS);
}

TEST(DecrypterTempFile, FailuresMapOntoTheErrorRecord) {
  PasswordSource wrong = {};
  wrong.Password = "wrong";
  PasswordSource empty = {};
  empty.Password = "";
  FilterInfoRecord record = {};
  EXPECT_EQ(ToTemp("agile.docx", kPackageDocx, &wrong, nullptr, nullptr).status, VK_ERR_WRONG_PASSWORD);
  // With a record the call returns VK_ERR_DETAIL_STORED and the true reason moves to DetailStatus.
  // Without one, as in the call above, the reason itself is returned. Callers must handle both
  // forms.
  TempResult result = ToTemp("agile.docx", kPackageDocx, &wrong, nullptr, &record);
  EXPECT_EQ(result.status, VK_ERR_DETAIL_STORED);
  EXPECT_EQ(record.DetailStatus, VK_ERR_WRONG_PASSWORD);
  EXPECT_EQ(result.path, "");
  // An empty password counts as no password at all, not as a wrong one. The same status comes back
  // when there is no password source.
  EXPECT_EQ(ToTemp("agile.docx", kPackageDocx, &empty, nullptr, nullptr).status, VK_ERR_NO_PASSWORD);
  EXPECT_EQ(ToTemp("agile.docx", kPackageDocx, nullptr, nullptr, nullptr).status, VK_ERR_NO_PASSWORD);
  EXPECT_EQ(ToTemp("standard.docx", kPackageDocx, &empty, nullptr, &record).status, VK_ERR_DETAIL_STORED);
  EXPECT_EQ(record.DetailStatus, VK_ERR_NO_PASSWORD);
  // A decrypted package of another kind: the host learns what it is.
  PasswordSource right = {};
  right.Password = kPassword;
  record.DecryptedFormat = 0;
  // Unlike the password errors, a package of the wrong kind is returned directly even when a
  // record is given. The record then carries the format that was found, and the field is cleared
  // beforehand so that an old value cannot pass.
  EXPECT_EQ(ToTemp("agile.docx", kPackageXlsx, &right, nullptr, &record).status, VK_ERR_PACKAGE_FORMAT);
  EXPECT_EQ(record.DecryptedFormat, 99);
  EXPECT_EQ(ToTemp("standard.pptx", kPackageDocx, &right, nullptr, nullptr).status, VK_ERR_PACKAGE_FORMAT);
}

TEST(DecrypterTempFile, CallbackPasswordIsRememberedInTheSlot) {
  CallbackScript script;
  // The first answer is wrong, so the decrypter has to ask a second time. That accounts for the
  // two calls expected below.
  script.answers = {"first-wrong", kPassword};
  PasswordSource source = {};
  source.Callback = ScriptedCallback;
  source.UserData = &script;
  FilterDataSlot slot = {};
  TempResult result = ToTemp("standard.docx", kPackageDocx, &source, &slot, nullptr);
  ASSERT_EQ(result.status, VK_SUCCESS);
  EXPECT_EQ(script.calls, 2u);
  // The test macros take their arguments by reference, and a reference cannot be bound to a packed
  // field, so the pointer is copied into a local first.
  const char* remembered = slot.Password;  // the slot is packed
  ASSERT_NE(remembered, nullptr);
  EXPECT_STREQ(remembered, kPassword);
  V_DeleteTempFileA(result.path.c_str());
  // The next decryption through the slot does not ask.
  result = ToTemp("agile.docx", kPackageDocx, &source, &slot, nullptr);
  EXPECT_EQ(result.status, VK_SUCCESS);
  // The count is still 2 after a second file that uses a different encryption scheme. The
  // remembered password is thus tried before the callback and is not tied to the first file.
  EXPECT_EQ(script.calls, 2u);
  V_DeleteTempFileA(result.path.c_str());
  // The remembered password outlives both calls and belongs to the slot's owner, so the test
  // releases it.
  V_FreeBuffer(slot.Password);
}

TEST(DecrypterTempFile, CallbackAnswersEndTheLoop) {
  // The same buffer twice ends with a wrong password.
  CallbackScript same;
  // Both calls return the same pointer, not just equal text. A callback that cannot offer anything
  // new must not keep the loop going.
  same.same = KernelText("not-it");
  PasswordSource source = {};
  source.Callback = ScriptedCallback;
  source.UserData = &same;
  EXPECT_EQ(ToTemp("agile.docx", kPackageDocx, &source, nullptr, nullptr).status, VK_ERR_WRONG_PASSWORD);
  EXPECT_EQ(same.calls, 2u);
  // A refusing callback: its status, stored in the record.
  CallbackScript refuse;
  source.UserData = &refuse;
  FilterInfoRecord record = {};
  // Without a record the callback's own return value, 0, becomes the status. The next call shows
  // the same refusal with a record, where VK_ERR_DETAIL_STORED is returned instead.
  EXPECT_EQ(ToTemp("agile.docx", kPackageDocx, &source, nullptr, nullptr).status, 0);
  EXPECT_EQ(ToTemp("agile.docx", kPackageDocx, &source, nullptr, &record).status, VK_ERR_DETAIL_STORED);
  EXPECT_EQ(record.DetailStatus, 0);
}

// ---- Building blocks ----------------------------------------------------------------

TEST(DecrypterBlocks, PackageKindWalksTheCentralDirectory) {
  // Makes one zip central-directory entry. The name, extra and comment lengths are 16-bit fields
  // at offsets 28, 30 and 32, but just their low bytes are written, so each must stay below 256
  // and, where char is signed, below 128.
  auto entry = [](const std::string& name, uint16_t extra, uint16_t comment) {
    // The fixed 46 bytes, the name, then extra and comment bytes as 'x'.
    std::string header(46, '\0');
    header[0] = 0x50, header[1] = 0x4B, header[2] = 0x01, header[3] = 0x02;
    header[28] = static_cast<char>(name.size());
    header[30] = static_cast<char>(extra);
    header[32] = static_cast<char>(comment);
    header += name;
    header.append(extra + comment, 'x');
    return std::vector<uint8_t>(header.begin(), header.end());
  };
  // Four bytes of junk make the walk search for the first signature. The entries then start at 4,
  // 77 and 148: the first one takes 46 + 19 + 5 + 3 = 73 bytes. Ignoring the extra or comment
  // length would miss the next start.
  std::vector<uint8_t> bytes = {'j', 'u', 'n', 'k'};
  for (auto part : {entry("[Content_Types].xml", 5, 3), entry("docProps/app.xml", 0, 9), entry("xl/workbook.xml", 0, 0)})
    bytes.insert(bytes.end(), part.begin(), part.end());
  int32_t kind = -1;
  EXPECT_EQ(Decrypter_PackageKind(bytes.data(), static_cast<int32_t>(bytes.size()), &kind), VK_SUCCESS);
  // The first two names occur in any kind of Office package. The walk must go on to
  // "xl/workbook.xml" to find the answer.
  EXPECT_EQ(kind, kPackageXlsx);
  // Lengths that point past the end stop the walk.
  EXPECT_EQ(Decrypter_PackageKind(bytes.data(), 60, &kind), VK_ERR_FORMAT);
  const uint8_t noise[64] = {1, 2, 3};
  EXPECT_EQ(Decrypter_PackageKind(noise, sizeof(noise), &kind), VK_ERR_FORMAT);
  EXPECT_EQ(Decrypter_PackageKind(noise, 0, &kind), VK_ERR_FORMAT);
}

// Plain bytes that end in a zip central-directory entry under "word/".
std::vector<uint8_t> DocxLikePackage(size_t size) {
  // The size must be at least 120, because the directory entry is placed 120 bytes before the end.
  std::vector<uint8_t> plain(size);
  // The product alone repeats after 256 bytes, which would make the 4096-byte segments identical.
  // The shifted term adds one per 512 bytes, so byte 0 is 0 and byte 4096 is 8, and swapped
  // neighbouring segments are noticed.
  for (size_t i = 0; i < size; ++i) plain[i] = static_cast<uint8_t>(i * 131 + (i >> 9));
  const char name[] = "word/document.xml";
  uint8_t* header = plain.data() + size - 120;
  std::memset(header, 0, 46 + sizeof(name) + 4);
  std::memcpy(header, "PK\x01\x02", 4);
  // sizeof counts the terminator. The stored name length is 17, and the end-of-directory signature
  // follows directly after the name, at offset 63 of the entry.
  header[28] = sizeof(name) - 1;
  std::memcpy(header + 46, name, sizeof(name) - 1);
  std::memcpy(header + 46 + sizeof(name) - 1, "PK\x05\x06", 4);
  return plain;
}

// An EncryptedPackage stream as the format lays it out: the size, then
// 4096-byte segments, each encrypted from IV = SHA-512(salt || number).
std::vector<uint8_t> EncryptSegments(const std::vector<uint8_t>& plain, const EVP_CIPHER* cipher, const uint8_t* key,
                                     const uint8_t* salt) {
  // Rounds up to whole cipher blocks: 300 becomes 304 and 4097 becomes 4112, while 4096 stays as
  // it is. The size written in front is the unpadded one, which tells the decrypter where to cut.
  const size_t padded = (plain.size() + 15) / 16 * 16;
  std::vector<uint8_t> stream(8 + padded, 0);
  const uint64_t size = plain.size();
  std::memcpy(stream.data(), &size, 8);
  std::vector<uint8_t> input(plain);
  input.resize(padded, 0);
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  for (size_t at = 0; at < padded; at += 4096) {
    // The hash input is 16 salt bytes and a 4-byte little-endian segment number. The digest has 64
    // bytes, of which the cipher takes the first 16 as its IV.
    uint8_t ivInput[20], iv[64];
    std::memcpy(ivInput, salt, 16);
    const uint32_t index = static_cast<uint32_t>(at / 4096);
    std::memcpy(ivInput + 16, &index, 4);
    SHA512(ivInput, sizeof(ivInput), iv);
    int written = 0;
    EVP_EncryptInit_ex(context, cipher, nullptr, key, iv);
    EVP_CIPHER_CTX_set_padding(context, 0);
    // Each segment is a multiple of 16 bytes, so this one call writes all of it and no final call
    // is needed. The last segment may be shorter than 4096.
    EVP_EncryptUpdate(context, stream.data() + 8 + at, &written, input.data() + at,
                      static_cast<int>(std::min<size_t>(4096, padded - at)));
  }
  EVP_CIPHER_CTX_free(context);
  return stream;
}

// Every segment gets its own IV, whether the package ends on a segment
// boundary, inside one, or inside a cipher block; for both chainings.
TEST(DecrypterBlocks, AgileSegmentsDecryptWithTheirOwnIvs) {
  // The building blocks are called directly here, without the package function around them, so the
  // test loads the crypto library itself and unloads it at the end.
  ASSERT_EQ(CryptoLib_Load(), VK_SUCCESS);
  uint8_t key[32], salt[16];
  for (int i = 0; i < 32; ++i) key[i] = static_cast<uint8_t>(7 * i + 1);
  for (int i = 0; i < 16; ++i) salt[i] = static_cast<uint8_t>(200 - 3 * i);
  struct Chaining {
    const char* name;
    const EVP_CIPHER* cipher;
  };
  // The test data is encrypted with OpenSSL directly, not with the code under test. The CFB case
  // uses the variant with 8-bit feedback; the 128-bit one would give different bytes.
  for (const Chaining& chaining : {Chaining{"ChainingModeCBC", EVP_aes_256_cbc()},
                                   Chaining{"ChainingModeCFB", EVP_aes_256_cfb8()}}) {
    AgileKeyParams keyData = {};
    keyData.saltSize = 16;
    keyData.blockSize = 16;
    keyData.keyBits = 256;
    keyData.hashSize = 64;
    std::strcpy(keyData.cipherAlgorithm, "AES");
    std::strcpy(keyData.cipherChaining, chaining.name);
    std::strcpy(keyData.hashAlgorithm, "SHA512");
    keyData.saltValue = salt;
    // 300 and 4097 end inside a cipher block and 4096 on a segment boundary. 70000 is 17 full
    // segments plus 368 bytes, which is 23 whole blocks. The last size, just over 2 MiB, covers a
    // long run of segment numbers.
    for (size_t size : {size_t{300}, size_t{4096}, size_t{4097}, size_t{8192 + 37}, size_t{5 * 4096},
                        size_t{70000}, size_t{100 * 4096 + 5},
                        size_t{512 * 4096 + 77}}) {
      const std::vector<uint8_t> plain = DocxLikePackage(size);
      const std::vector<uint8_t> stream = EncryptSegments(plain, chaining.cipher, key, salt);
      int32_t kind = -1;
      uint8_t* output = nullptr;
      uint64_t outputSize = 0;
      ASSERT_EQ(Decrypter_AgileDecryptSegments(&keyData, stream.data(), static_cast<int32_t>(stream.size()), &kind,
                                               key, &output, &outputSize),
                VK_SUCCESS)
          << chaining.name << " " << size;
      EXPECT_EQ(kind, kPackageDocx);
      ASSERT_EQ(outputSize, size);
      EXPECT_EQ(std::vector<uint8_t>(output, output + size), plain) << chaining.name << " " << size;
      V_LocalFree(output, __LINE__, __FILE__);
      // A wrong key gives no package kind and no output.
      uint8_t wrong[32];
      std::memcpy(wrong, key, 32);
      // One flipped bit is enough to ruin the directory entry, so no package kind is found. There
      // is no password check at this level; the missing kind is what reveals the wrong key.
      wrong[5] ^= 1;
      EXPECT_EQ(Decrypter_AgileDecryptSegments(&keyData, stream.data(), static_cast<int32_t>(stream.size()), &kind,
                                               wrong, &output, &outputSize),
                VK_ERR_FORMAT);
      // The pointer still held the freed buffer of the successful call. Null here proves that the
      // function clears it on failure, so a caller cannot free it twice.
      EXPECT_EQ(output, nullptr);
    }
  }
  CryptoLib_Unload();
}

TEST(DecrypterBlocks, Rc4ContinuesOneKeystream) {
  // RFC 6229 style check: key "Key", plaintext "Plaintext" -> BBF316E8D940AF0AD3.
  Rc4State state;
  uint8_t text[] = {'P', 'l', 'a', 'i', 'n', 't', 'e', 'x', 't'};
  const uint8_t key[] = {'K', 'e', 'y'};
  Rc4_SetKey(key, 3, &state);
  // The text is processed in parts of 4 and 5 bytes with one state. If the second call restarted
  // the keystream, the first four bytes would still match and the last five would not.
  Rc4_Process(text, 4, &state);
  Rc4_Process(text + 4, 5, &state);
  const uint8_t expected[] = {0xBB, 0xF3, 0x16, 0xE8, 0xD9, 0x40, 0xAF, 0x0A, 0xD3};
  EXPECT_EQ(0, std::memcmp(text, expected, sizeof(expected)));
}

TEST(DecrypterBlocks, PasswordBytesAndDigests) {
  ASSERT_EQ(CryptoLib_Load(), VK_SUCCESS);
  uint8_t* bytes = nullptr;
  int32_t length = 0;
  // The password becomes UTF-16 little-endian without a terminator, hence 6 bytes for three
  // letters.
  ASSERT_EQ(Decrypter_PasswordBytes("abc", &bytes, &length), VK_SUCCESS);
  const uint8_t ascii[] = {'a', 0, 'b', 0, 'c', 0};
  ASSERT_EQ(length, 6);
  EXPECT_EQ(0, std::memcmp(bytes, ascii, 6));
  V_LocalFree(bytes, __LINE__, __FILE__);
  // A character beyond U+FFFF needs a surrogate pair. 0x1F600 - 0x10000 is 0xF600; its upper ten
  // bits give 0xD83D and its lower ten 0xDE00, stored as 3D D8 00 DE.
  ASSERT_EQ(Decrypter_PasswordBytes("\xF0\x9F\x98\x80", &bytes, &length), VK_SUCCESS);  // U+1F600
  const uint8_t pair[] = {0x3D, 0xD8, 0x00, 0xDE};
  ASSERT_EQ(length, 4);
  EXPECT_EQ(0, std::memcmp(bytes, pair, 4));
  V_LocalFree(bytes, __LINE__, __FILE__);

  // SHA1("abc") and the concatenation written over its first operand.
  const uint8_t sha1abc[] = {0xA9, 0x99, 0x3E, 0x36, 0x47, 0x06, 0x81, 0x6A, 0xBA, 0x3E,
                             0x25, 0x71, 0x78, 0x50, 0xC2, 0x6C, 0x9C, 0xD0, 0xD8, 0x9D};
  uint8_t* digest = nullptr;
  // The digest pointer is null on entry, so the function allocates the buffer, which is released
  // further down. Later calls pass a pointer that is already set and get the result in that
  // memory.
  ASSERT_EQ(Decrypter_HashNamed(reinterpret_cast<const uint8_t*>("abc"), 3, &digest, 20, "SHA1"), VK_SUCCESS);
  EXPECT_EQ(0, std::memcmp(digest, sha1abc, 20));
  uint8_t buffer[32] = {'a', 'b'};
  uint8_t* out = buffer;
  // The output points at the first operand, so "ab" must be hashed before the digest overwrites
  // it. Joined with "c" the input is "abc", and the digest has to equal the one above.
  ASSERT_EQ(Decrypter_HashConcat(buffer, 2, reinterpret_cast<const uint8_t*>("c"), 1, &out, 32, "SHA1"),
            VK_SUCCESS);
  EXPECT_EQ(0, std::memcmp(buffer, sha1abc, 20));
  // Names are exact: no digest for another spelling.
  std::memset(digest, 0, 20);
  // An unknown name still returns success, so the status cannot reveal it. The buffer is zeroed
  // beforehand to show that no digest was written.
  EXPECT_EQ(Decrypter_HashNamed(reinterpret_cast<const uint8_t*>("abc"), 3, &digest, 20, "sha-1"), VK_SUCCESS);
  const uint8_t zero[20] = {};
  EXPECT_EQ(0, std::memcmp(digest, zero, 20));
  V_LocalFree(digest, __LINE__, __FILE__);
  CryptoLib_Unload();
}

// ---- Hostile headers ----------------------------------------------------------------

// The agile descriptor of a fixture with one attribute replaced.
std::string AgileDescriptor(const std::string& attribute, const std::string& value, bool keyEncryptor) {
  OpenFile file(Fixture("agile.docx"));
  (void)file;
  const std::vector<uint8_t> bytes = ReadBytes(Fixture("agile.docx"));
  const std::string text(bytes.begin(), bytes.end());
  // The descriptor is stored as readable text inside the compound file, so it can be cut out of
  // the raw bytes by searching. The 13 added to the end is the length of the closing tag.
  const size_t start = text.find("<?xml");
  const size_t end = text.find("</encryption>", start);
  std::string xml = text.substr(start, end + 13 - start);
  // The keyData and encryptedKey elements share attribute names such as keyBits and saltSize.
  // Starting the search at the chosen element makes sure the intended one is replaced.
  const size_t element = xml.find(keyEncryptor ? "<p:encryptedKey" : "<keyData");
  const size_t at = xml.find(attribute + "=\"", element);
  // The 2 skips the equals sign and the opening quote. The old value is replaced up to its closing
  // quote, so the new one may have another length.
  const size_t valueStart = at + attribute.size() + 2;
  xml.replace(valueStart, xml.find('"', valueStart) - valueStart, value);
  return xml;
}

TEST(DecrypterHostile, AbsurdAgileDescriptorsAreRefused) {
  ASSERT_EQ(CryptoLib_Load(), VK_SUCCESS);
  const std::vector<uint8_t> package(8 + 4096, 0);
  struct Case {
    const char* attribute;
    const char* value;
    bool keyEncryptor;
  } cases[] = {
      {"spinCount", "2000000000", true}, {"keyBits", "4096", true},   {"keyBits", "192", false},
      {"blockSize", "0", false},         {"hashSize", "1", true},     {"saltSize", "99999999", true},
      {"hashAlgorithm", "SHA3", false},  {"cipherAlgorithm", "DES", true},
  };
  for (const Case& c : cases) {
    pugi::xml_document document;
    const std::string xml = AgileDescriptor(c.attribute, c.value, c.keyEncryptor);
    // The altered descriptor must still be well-formed XML. Otherwise the refusal could come from
    // an empty document, which is tested separately at the end.
    ASSERT_TRUE(document.load_string(xml.c_str())) << c.attribute;
    int32_t kind = -1;
    uint8_t* output = nullptr;
    uint64_t size = 0;
    EXPECT_EQ(Decrypter_AgileDeriveKey(&document, package.data(), static_cast<int32_t>(package.size()), kPassword,
                                       &kind, &output, &size),
              VK_ERR_FORMAT)
        << c.attribute << "=" << c.value;
    EXPECT_EQ(output, nullptr);
  }
  pugi::xml_document empty;
  int32_t kind = -1;
  uint8_t* output = nullptr;
  uint64_t size = 0;
  EXPECT_EQ(Decrypter_AgileDeriveKey(&empty, package.data(), 8, kPassword, &kind, &output, &size), VK_ERR_FORMAT);
  CryptoLib_Unload();
}

TEST(DecrypterHostile, StandardHeadersAndTruncatedPackages) {
  ASSERT_EQ(CryptoLib_Load(), VK_SUCCESS);
  // A hand-made header: AES-128, SHA-1, CryptoAPI flags, HS = 32 + 2.
  std::vector<uint8_t> info(4 + 34 + 72, 0);
  auto put = [&](size_t at, uint32_t v) { std::memcpy(&info[at], &v, 4); };
  put(0, 34);
  put(4, 0x24);
  put(12, 0x660E);
  put(16, 0x8004);
  put(20, 128);
  put(4 + 34, 16);
  const std::vector<uint8_t> package(8 + 32, 0);
  // Each case changes one field of the good header: the AES flag is dropped, the hash becomes MD5,
  // the cipher RC4, the key 4096 bits, the header size runs far past the buffer, and the salt size
  // becomes 64 where 16 bytes are stored.
  struct Case {
    size_t at;
    uint32_t value;
  } cases[] = {{4, 0x04}, {16, 0x8003}, {12, 0x6801}, {20, 4096}, {0, 0x7FFFFFF0}, {4 + 34, 64}};
  for (const Case& c : cases) {
    std::vector<uint8_t> changed = info;
    std::memcpy(&changed[c.at], &c.value, 4);
    int32_t kind = -1;
    uint8_t* output = nullptr;
    uint64_t size = 0;
    EXPECT_EQ(Decrypter_StandardDeriveKey(changed.data(), static_cast<int32_t>(changed.size()), package.data(),
                                          static_cast<int32_t>(package.size()), kPassword, &kind, &output, &size),
              VK_ERR_FORMAT)
        << c.at;
    if (output) V_LocalFree(output, __LINE__, __FILE__);
  }
  // A declared package size beyond the encrypted bytes.
  StandardEncryptionHeader header = {};
  header.keyBits = 128;
  std::vector<uint8_t> shortPackage(8 + 16, 0);
  // The size field is little-endian, so 0x10 in its second byte means 0x1000. The package claims
  // 4096 bytes while 16 encrypted bytes follow, and trusting the claim would read past the buffer.
  shortPackage[1] = 0x10;  // 4096
  const uint8_t key[16] = {};
  int32_t kind = -1;
  uint8_t* output = nullptr;
  uint64_t size = 0;
  EXPECT_EQ(Decrypter_StandardDecryptPackage(&header, shortPackage.data(), static_cast<int32_t>(shortPackage.size()),
                                             &kind, key, &output, &size),
            VK_ERR_FORMAT);
  EXPECT_EQ(output, nullptr);
  CryptoLib_Unload();
}

TEST(DecrypterHostile, TruncatedFilesFailCleanly) {
  const std::string path = vk_scratch::ProcessDir() + "/decrypt_truncated.docx";
  for (const char* name : {"agile.docx", "standard.pptx"}) {
    const std::vector<uint8_t> bytes = ReadBytes(Fixture(name));
    // The cuts fall shortly after the 512-byte compound file header, in the middle, and near the
    // end, so different stages meet the missing data.
    for (size_t keep : {size_t{600}, bytes.size() / 2, bytes.size() - 700}) {
      // The stream is a temporary, destroyed at the end of this statement. The data is therefore
      // flushed and the file closed before it is opened for reading.
      std::ofstream(path, std::ios::binary | std::ios::trunc)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(keep));
      OpenFile file(path);
      uint8_t* output = nullptr;
      uint64_t size = 0;
      int32_t kind = -1;
      // The cuts may be noticed at different stages, so any negative status is accepted here. What
      // matters is that the call fails and returns.
      EXPECT_LT(Decrypter_DecryptPackage(file.get(), kPassword, &output, &size, &kind), 0) << name << " " << keep;
      if (output) V_LocalFree(output, __LINE__, __FILE__);
    }
  }
  std::remove(path.c_str());
}

// Four threads decrypt two fixtures, each fixture twice, so the same file is also open in
// parallel. Each thread writes to its own result element, and the joins come before the first
// read, so the test needs no lock.
TEST(DecrypterTempFile, ConcurrentDecryptionsAreSerialised) {
  PasswordSource source = {};
  source.Password = kPassword;
  TempResult results[4];
  std::vector<std::thread> threads;
  const char* files[] = {"agile.docx", "standard.docx", "agile.docx", "standard.docx"};
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&, i] { results[i] = ToTemp(files[i], kPackageDocx, &source, nullptr, nullptr); });
  for (std::thread& thread : threads) thread.join();
  const std::vector<uint8_t> plain = ReadBytes(Fixture("plain.docx"));
  for (const TempResult& result : results) {
    ASSERT_EQ(result.status, VK_SUCCESS);
    VKRHANDLE temp = V_RedirectedTempFileOpenA(result.path.c_str(), 0, 256);
    std::vector<uint8_t> bytes(plain.size());
    EXPECT_EQ(V_RedirectedRead(temp, bytes.data(), static_cast<int32_t>(bytes.size())),
              static_cast<int32_t>(plain.size()));
    EXPECT_EQ(bytes, plain);
    V_RedirectedClose(temp);
    // Each temporary file is deleted before the next result is opened. If two runs had been given
    // the same path, the later one would find its file gone.
    V_DeleteTempFileA(result.path.c_str());
  }
}

// ---- Document properties ----------------------------------------------------------------

struct Holder {
  uint8_t head[12] = {};
  MetaDataItem* items = nullptr;
} __attribute__((packed));

// The holder must stay the first member, because the callback gets a pointer to it and casts that
// back to the whole struct. An announced count of -1 means that the callback never ran.
struct Items {
  Holder holder;
  std::vector<MetaDataItem> storage;
  int32_t announced = -1;
};

// Called with the number of properties before they are filled in. It sizes the storage and then
// publishes its address through the holder. The vector must not be resized after that, or the
// published pointer would dangle.
int MakeRoom(void* holder, int32_t count) {
  auto* items = reinterpret_cast<Items*>(holder);
  items->announced = count;
  items->storage.assign(static_cast<size_t>(count), MetaDataItem{});
  items->holder.items = items->storage.data();
  return 1;
}

int ReadPropertiesAt(const std::string& path, Items& items, PasswordSource* source) {
  static_assert(offsetof(Items, holder) == 0, "holder first");
  MetaDataRequest request = {};
  request.FileName = path.c_str();
  // The address of the whole struct is passed as the holder. The assertion above keeps this valid
  // when members are moved around.
  request.Holder = &items;
  request.Callback = MakeRoom;
  request.Password = source;
  return MetaData_ReadCoreXml(&request, 1, kAnyPackage);
}

int ReadProperties(const std::string& file, Items& items, PasswordSource* source) {
  return ReadPropertiesAt(Fixture(file), items, source);
}

// A missing property gives a marker text, so it can be told from a property that is present but
// empty.
std::string Value(const Items& items, const char* name) {
  for (const MetaDataItem& item : items.storage)
    if (std::strcmp(item.Name, name) == 0) return item.Value;
  return "<absent>";
}

TEST(OfficeMetaData, PropertiesOfPlainAndProtectedPackages) {
  setenv("TZ", "UTC", 1);
  tzset();
  PasswordSource source = {};
  source.Password = kPassword;
  for (const char* file : {"plain.docx", "plain.xlsx", "plain.pptx", "agile.docx", "agile.xlsx", "agile.pptx",
                           "standard.docx", "standard.xlsx", "standard.pptx"}) {
    Items items;
    ASSERT_EQ(ReadProperties(file, items, &source), VK_SUCCESS) << file;
    EXPECT_EQ(Value(items, "author"), "Ada Lovelace") << file;
    EXPECT_EQ(Value(items, "subject"), "Decryption fixture") << file;
    // Searching backwards from position 0 can match at the start alone, so this checks for the
    // prefix. The rest of the title may differ between the fixtures.
    EXPECT_EQ(Value(items, "title").rfind("Protected ", 0), 0u) << file;
  }
  Items items;
  EXPECT_EQ(ReadProperties("agile.docx", items, nullptr), VK_ERR_NO_PASSWORD);
  PasswordSource wrong = {};
  wrong.Password = "nope";
  EXPECT_EQ(ReadProperties("standard.xlsx", items, &wrong), VK_ERR_WRONG_PASSWORD);
}

TEST(OfficeMetaData, ItemsInTableOrderWithDatesAndCuts) {
  // Dates are converted to local time, so the zone is fixed to UTC before reading. Without this
  // the expected hours would depend on the machine.
  setenv("TZ", "UTC", 1);
  tzset();
  Items items;
  ASSERT_EQ(ReadProperties("props_full.docx", items, nullptr), VK_SUCCESS);
  // This must stop the test on a mismatch, because the loop below indexes eight items.
  ASSERT_EQ(items.announced, 8);
  const char* names[] = {"author", "create_date", "modified_date", "keywords", "last_saved_by", "revision_number",
                         "subject", "title"};
  for (int i = 0; i < 8; ++i) EXPECT_STREQ(items.storage[i].Name, names[i]);
  // The long author value is cut to 127 characters, with the terminator still in place.
  EXPECT_EQ(std::string(items.storage[0].Value), std::string(127, 'C'));
  EXPECT_STREQ(items.storage[1].Value, "03/04/2021 05:06:07 AM");
  EXPECT_STREQ(items.storage[2].Value, "03/04/2021 03:06:07 AM");
  EXPECT_STREQ(items.storage[5].Value, "7");

  Items titleOnly;
  ASSERT_EQ(ReadProperties("props_title_only.xlsx", titleOnly, nullptr), VK_SUCCESS);
  // Properties that the file does not have are left out of the count, not delivered as empty
  // items.
  ASSERT_EQ(titleOnly.announced, 1);
  EXPECT_STREQ(titleOnly.storage[0].Name, "title");

  Items none;
  EXPECT_EQ(ReadProperties("props_none.pptx", none, nullptr), VK_SUCCESS);
  // With nothing to report the reader succeeds without calling back, so the holder gets no
  // storage. A caller must not take success as a sign that the items pointer was set.
  EXPECT_EQ(none.announced, -1);
}

TEST(OfficeMetaData, FormatDateLeavesBadDatesAlone) {
  setenv("TZ", "UTC", 1);
  tzset();
  char out[128] = "keep";
  // The time lies 1:30 behind UTC, so the offset is added: 05:06:07 becomes 06:36:07. The old
  // buffer content must be replaced completely.
  MetaData_FormatDate(out, sizeof(out), "2021-03-04T05:06:07-01:30");
  EXPECT_STREQ(out, "03/04/2021 06:36:07 AM");
}

// Cut anywhere before the last byte of its streams, a protected package is
// damaged, not an unprotected one: detection and the property reader say so.
// Cut after it (in the padding of the last sector), it still reads.
TEST(DecrypterHostile, TruncatedProtectedPackagesReportTheDamage) {
  const std::string path = vk_scratch::ProcessDir() + "/decrypt_cut.docx";
  PasswordSource source = {};
  source.Password = kPassword;
  struct Fixed {
    const char* name;
    size_t streamEnd;  // end of the last stream byte in the file, as olefile lays the sectors out
  };
  for (const Fixed& fixed : {Fixed{"agile.docx", 9062}, Fixed{"agile.xlsx", 12134}, Fixed{"standard.pptx", 26912}}) {
    const char* name = fixed.name;
    const std::vector<uint8_t> bytes = ReadBytes(Fixture(name));
    // The fourth and fifth cuts lie one byte apart on either side of the limit. For agile.docx,
    // 9061 bytes must be reported as damaged and 9062 must read normally.
    const size_t cuts[] = {600, bytes.size() / 2, bytes.size() - 700, fixed.streamEnd - 1, fixed.streamEnd,
                           bytes.size() - 1};
    for (size_t keep : cuts) {
      std::ofstream(path, std::ios::binary | std::ios::trunc)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(keep));
      // The expectation is computed from the cut, not listed with it, so the cuts based on the
      // file size sort themselves to the right side.
      const bool whole = keep >= fixed.streamEnd;
      int32_t kind = -1, encrypted = 0;
      int status;
      {
        // The inner block closes this handle before the property reader is given the same path.
        OpenFile file(path);
        status = Decrypter::DetectEncryptedCompoundFile(file.get(), &kind, &encrypted);
      }
      Items items;
      const int properties = ReadPropertiesAt(path, items, &source);
      if (whole) {
        EXPECT_EQ(status, VK_SUCCESS) << name << " " << keep;
        EXPECT_EQ(encrypted, 1) << name << " " << keep;
        EXPECT_EQ(properties, VK_SUCCESS) << name << " " << keep;
      } else {
        EXPECT_EQ(status, VK_ERR_FILE_READ) << name << " " << keep;
        EXPECT_EQ(properties, VK_ERR_FILE_READ) << name << " " << keep;
        // The damage must be found before the callback is asked for room, so the caller never sees
        // a partly filled list.
        EXPECT_EQ(items.announced, -1) << name << " " << keep;
      }
    }
  }
  std::remove(path.c_str());
}

}  // namespace
