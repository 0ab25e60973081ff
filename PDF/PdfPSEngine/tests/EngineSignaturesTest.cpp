// Signing and signature records judged by independent tools: pdfsig, qpdf
// and `openssl cms` check what the engine signs (judge_signed.py), `openssl
// x509` says what each record must hold; poppler's own signature is read
// back too. The certificate and its password exist only in this test run.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "EngineFixtures.h"
#include "PdfEngineSignatures.h"
#include "vkpdfpsengine_contents.h"
#include "vkpdf.h"
#include "vkpdfpsengine_sign.h"
#include "vkstatus.h"

namespace engine_signatures_test_detail {

// Goes both to the fixture script, as its second argument, and to the signing calls as the default
// password, so the certificates made for this run open with the same text.
const char kCertificatePassword[] = "test-only-7c1e";

// Makes the fixtures on the first call and gives their directory. The result stays empty when an
// environment variable is missing or the script fails, and SetUp turns that into a failed
// assertion before a test body uses a path.
const std::string& SigningDir() {
  static std::string dir;
  static std::once_flag once;
  // The block runs once per process even when it ends without a directory, so a failed script is
  // not tried again for each test.
  std::call_once(once, [] {
    const char* script = getenv("VK_PDF_SIGNING_FIXTURE_SCRIPT");
    const char* out = getenv("VK_PDF_SIGNING_FIXTURE_DIR");
    if (!script || !out) return;
    // The script's own output and errors go to a log beside the directory. What comes back is
    // therefore the shell's "ok", printed only when the script exits with 0.
    const std::string cmd = std::string("/usr/bin/python3 '") + script + "' '" + out + "' '" + kCertificatePassword +
                            "' >'" + out + ".log' 2>&1 && echo ok";
    if (engine_fixtures::CommandOutput(cmd).find("ok") != std::string::npos) dir = out;
  });
  return dir;
}
// Expects SetUp to have found the directory. With an empty one, "plain.pdf" would become
// "/plain.pdf" at the file system's root.
std::string SigningPath(const std::string& name) { return SigningDir() + "/" + name; }
PdfEngineFileObject* SigningFile(const std::string& name) {
  return V_PdfFileCreateFromPath(SigningPath(name).c_str());
}
// Gives a path under out/ at which no earlier file is left. Tests that expect a refusal rely on
// this: a file found there afterwards was written by the call just made, not by a previous run or
// loop pass.
std::string FreshOutput(const std::string& name) {
  const std::string dir = SigningDir() + "/out";
  // Fails when the directory is already there, which is the normal case after the first call, so
  // the result is not looked at.
  mkdir(dir.c_str(), 0755);
  const std::string path = dir + "/" + name;
  remove(path.c_str());
  return path;
}
// Tells existence alone, not whether the file can be read or holds anything.
bool FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// "key value" lines of a file or a command's output.
std::multimap<std::string, std::string> KeyValues(const std::string& text) {
  // Splits at the first blank, so a value keeps its own blanks: "subject /C=DE/CN=Vk Signer" gives
  // the key "subject" and the rest whole. A multimap, because "field" comes once per field; equal
  // keys stay in the order of the lines, which the field name test compares. Lines without a blank
  // are dropped.
  std::multimap<std::string, std::string> out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t space = line.find(' ');
    if (space != std::string::npos) out.emplace(line.substr(0, space), line.substr(space + 1));
  }
  return out;
}
// The signer's expected values with one value per key; a repeated key keeps its last line. Tests
// read it with at(), which throws on an absent key, so a missing value fails the test instead of
// comparing with an empty string.
std::map<std::string, std::string> Expected() {
  std::ifstream f(SigningPath("signer.expect"));
  std::stringstream s;
  s << f.rdbuf();
  std::map<std::string, std::string> out;
  for (const auto& kv : KeyValues(s.str())) out[kv.first] = kv.second;
  return out;
}
// Runs the judge script on one file. Errors are merged into the output, so a script that breaks
// yields lines without the expected keys, and the callers' checks for those keys fail.
std::multimap<std::string, std::string> Judge(const std::string& file) {
  return KeyValues(engine_fixtures::CommandOutput("/usr/bin/python3 '" +
                                                  std::string(getenv("VK_PDF_SIGNING_JUDGE")) + "' '" + file +
                                                  "' 2>&1"));
}

// Reads in binary so that offsets found in the string are offsets in the file. A file that cannot
// be opened gives an empty string.
std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}
// Replaces what the file held. The stream is closed when the function returns, so the engine or a
// tool started next sees all the bytes.
void Spit(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
}

// Loads the records in the constructor and frees them in the destructor, so a failed ASSERT that
// leaves the test early still releases them. The strings reached through list live as long as this
// object.
struct SignatureRecords {
  PdfEngineSignatureList list{};
  int status = 0;
  explicit SignatureRecords(const std::string& path, int first = 1, int last = -1) {
    // The status is stored rather than asserted, because an ASSERT cannot return from a
    // constructor and some tests judge the status themselves.
    status = V_PdfEngineLoadAndVerifySignatures(V_PdfFileCreateFromPath(path.c_str()), nullptr, nullptr, &list,
                                                first, last);
  }
  ~SignatureRecords() { V_PdfEngineFreeSignatures(&list); }
};

// Base of the tests that need the signing fixtures and a bound crypto library.
class EngineSignaturesTest : public engine_fixtures::EngineFixtureTest {
 protected:
  // A failed assertion here keeps the test body from running, so bodies may use the paths and sign
  // without checking either condition again.
  void SetUp() override {
    ASSERT_FALSE(SigningDir().empty()) << "signing fixtures not made";
    ASSERT_EQ(V_PdfEngineDigitalSignatureSupportedStatus(), VK_SUCCESS);
    EngineFixtureTest::SetUp();
  }
  // Signs the fixture into out: the engine's status.
  int Sign(const std::string& fixture, const std::string& out, const char* password = kCertificatePassword,
           const char* certificate = "signer.p12") {
    // The fixture and the certificate are names inside the signing directory, while out is a
    // complete path, normally from FreshOutput.
    return V_PdfEngineSignDocument(SigningFile(fixture), nullptr, nullptr, out.c_str(),
                                   SigningPath(certificate).c_str(), password);
  }
};

// Eight threads ask at about the same time, so the first binding may be contended; each of them
// must get the final answer, not a half-made one.
TEST(EngineCryptoBinding, BindsOnceForEveryThread) {
  // Sized before the threads start: each thread writes its own element and the vector does not
  // grow, so no lock is needed. The values are read after all joins.
  std::vector<int> answers(8, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&answers, i] { answers[i] = V_PdfEngineDigitalSignatureSupportedStatus(); });
  for (auto& t : threads) t.join();
  for (int a : answers) EXPECT_EQ(a, VK_SUCCESS);
}

// A library without OPENSSL_init_crypto (zlib here) gives -1864, and the
// answer stays for the process: this test binary run again with only the
// child test, before anything bound.
TEST(EngineCryptoBinding, ChildWithoutTheFunctions) {
  // In a normal run of the whole binary this test skips itself. Its body ends the process, so it
  // must run only in the child started for it.
  if (!getenv("VK_PDF_CRYPTO_CHILD")) GTEST_SKIP() << "run by the test below";
  const int first = V_PdfEngineDigitalSignatureSupportedStatus();
  // With the variable gone a fresh lookup could find the real library. The second answer must
  // still be the failure, which shows that the first one was kept.
  unsetenv("VK_CRYPTO_LIBRARY");
  const int second = V_PdfEngineDigitalSignatureSupportedStatus();
  // Leaves at once with a code that gtest does not use for its own results. If the filter matched
  // nothing or the test were skipped, gtest would exit with 0 and the parent would notice.
  _exit(first == VK_ERR_NO_CRYPTO && second == VK_ERR_NO_CRYPTO ? 42 : 1);
}

// Starts a new program image instead of testing in the forked copy: a fork inherits the parent's
// memory, and with it any binding that an earlier test made.
TEST(EngineCryptoBinding, ALibraryWithoutTheFunctionsIsNotAvailableForGood) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // These variables are set in the child alone, so the parent's later tests keep their own
    // crypto library and options.
    setenv("VK_PDF_CRYPTO_CHILD", "1", 1);
    setenv("VK_CRYPTO_LIBRARY", "libz.so.1", 1);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    // On Linux this path names the running binary, so the child is the same build as the parent
    // wherever it was started from.
    execl("/proc/self/exe", "child", "--gtest_filter=EngineCryptoBinding.ChildWithoutTheFunctions", nullptr);
    // Reached only when execl fails; 2 differs from both results of the child test.
    _exit(2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child ended by a signal has no exit code, so WIFEXITED is asked first.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 42) << status;
}

// Signs once and lets the outside tools decide; no engine call reads the result back here, so an
// error shared by the engine's writer and reader cannot hide.
TEST_F(EngineSignaturesTest, SignedOutputPassesIndependentCheckers) {
  const std::string out = FreshOutput("signed.pdf");
  ASSERT_EQ(Sign("plain.pdf", out), VK_SUCCESS);
  const auto judged = Judge(out);
  // A check that is absent counts as a failure too: the ASSERT stops before the end iterator is
  // read.
  for (const char* check : {"pdfsig_valid", "pdfsig_detached", "qpdf_check", "covers_all_but_contents",
                            "cms_verify", "sha256"}) {
    auto it = judged.find(check);
    ASSERT_NE(it, judged.end()) << check;
    EXPECT_EQ(it->second, "1") << check;
  }
  auto field = judged.find("field");
  ASSERT_NE(field, judged.end());
  // With no field of that name in the document, the new field takes the base name without a
  // counter.
  EXPECT_EQ(field->second, "DigitalSignature");
}

// The signed field shows the layered appearance: main form, FRM with n0
// and n2, and the signer's details in n2.
TEST_F(EngineSignaturesTest, SignedFieldCarriesTheLayeredAppearance) {
  const std::string out = FreshOutput("layered.pdf");
  ASSERT_EQ(Sign("plain.pdf", out), VK_SUCCESS);
  // Walks from the first signature widget on page 1 to its normal appearance, then to FRM, then to
  // n0, and prints the three streams. Errors come back in the same text, so a missing layer shows
  // up as a Python traceback in the failed comparison.
  const std::string layers = engine_fixtures::CommandOutput(
      "/usr/bin/python3 -c \"\nimport pikepdf,sys\np=pikepdf.open(sys.argv[1])\n"
      "w=[a for a in p.pages[0].Annots if a.get('/FT')=='/Sig'][0]\nn=w.AP.N\nf=n.Resources.XObject.FRM\n"
      "print(n.read_bytes().decode())\nprint(f.read_bytes().decode())\n"
      "print(f.Resources.XObject.n0.read_bytes().decode())\n\" '" + out + "' 2>&1");
  // Compared exactly, order included. Each print adds one line end, so the three lines are the
  // main form, FRM and n0; n2 is judged below by the text it shows.
  EXPECT_EQ(layers, "/FRM Do\nq 1 0 0 1 0 0 cm /n0 Do Q q 1 0 0 1 0 0 cm /n2 Do Q\n% DSBlank\n");
  // The raw mode keeps the order of the content stream, and "-" sends the text to standard output.
  const std::string text = engine_fixtures::CommandOutput("pdftotext -q -raw '" + out + "' -");
  EXPECT_NE(text.find("Digitally signed by"), std::string::npos) << text;
  EXPECT_NE(text.find("Date:"), std::string::npos) << text;  // lines break where the fit put them
}

// The fixture already has two signature fields. "DigitalSignature" and "DigitalSignature1" are
// taken, so the new field becomes "DigitalSignature2".
TEST_F(EngineSignaturesTest, TakenFieldNamesGiveTheNextCounter) {
  const std::string out = FreshOutput("third.pdf");
  ASSERT_EQ(Sign("twofields.pdf", out), VK_SUCCESS);
  std::vector<std::string> names;
  for (const auto& kv : Judge(out))
    if (kv.first == "field") names.push_back(kv.second);
  // The whole list is compared, so renaming or losing one of the existing fields fails as well,
  // not just a wrong new name.
  EXPECT_EQ(names, (std::vector<std::string>{"DigitalSignature", "DigitalSignature1", "DigitalSignature2"}));
}

// Tries one bad input at a time against the same output path, and looks for the file after each
// refusal that was given a path it could have written.
TEST_F(EngineSignaturesTest, FailuresWriteNoFile) {
  const std::string out = FreshOutput("refused.pdf");
  EXPECT_EQ(Sign("plain.pdf", out, "not-the-password"), VK_ERR_WRONG_PASSWORD);
  EXPECT_FALSE(FileExists(out));
  EXPECT_EQ(V_PdfEngineSignDocument(SigningFile("plain.pdf"), nullptr, nullptr, out.c_str(),
                                    SigningPath("missing.p12").c_str(), kCertificatePassword),
            VK_ERR_FILE_OPEN);
  EXPECT_FALSE(FileExists(out));
  // A certificate file is given as the document here, with a valid signer, so the refusal comes
  // from the input not being a PDF.
  EXPECT_EQ(V_PdfEngineSignDocument(SigningFile("signer.crt"), nullptr, nullptr, out.c_str(),
                                    SigningPath("signer.p12").c_str(), kCertificatePassword),
            VK_ERR_FILE_OPEN);
  EXPECT_FALSE(FileExists(out));
  // "x" and "y" are fillers. The missing document must be answered first; opening the certificate
  // "x" before that would give a different code.
  EXPECT_EQ(V_PdfEngineSignDocument(nullptr, nullptr, nullptr, out.c_str(), "x", "y"), VK_ERR_NULL_POINTER);
  // A missing output path counts as a wrong parameter, not as a null pointer as the document does.
  EXPECT_EQ(V_PdfEngineSignDocument(SigningFile("plain.pdf"), nullptr, nullptr, nullptr, "x", "y"),
            VK_ERR_INVALID_PARAMETER);
}

// Certificates exported as older tools write them open with their password
// (RC2 through the crypto library's legacy provider) and sign; a wrong
// password is still refused as such.
TEST_F(EngineSignaturesTest, LegacyEncryptedCertificatesSign) {
  // Both files pass through the same steps, and the trace names the one that failed.
  for (const char* certificate : {"legacy-rc2.p12", "legacy-3des.p12"}) {
    SCOPED_TRACE(certificate);
    // Both passes use this name. The file signed in the first pass must be removed, or the check
    // after the wrong password would find it in the second.
    const std::string out = FreshOutput("legacy-signed.pdf");
    // The refusal is tried before the good password, since a successful signing leaves a file at
    // this path.
    EXPECT_EQ(Sign("plain.pdf", out, "not-the-password", certificate), VK_ERR_WRONG_PASSWORD);
    EXPECT_FALSE(FileExists(out));
    ASSERT_EQ(Sign("plain.pdf", out, kCertificatePassword, certificate), VK_SUCCESS);
    SignatureRecords records(out);
    ASSERT_EQ(records.list.count, 1);
    EXPECT_EQ(records.list.items[0].status, VK_PDF_SIGNATURE_INTACT);
    // The subject is turned into a std::string next, which must not be built from a null pointer.
    ASSERT_NE(records.list.items[0].subject, nullptr);
    EXPECT_NE(std::string(records.list.items[0].subject).find("CN=Vk Signer"), std::string::npos);
    // The engine's own reading is not enough here: pdfsig must accept the signature made with the
    // old certificate format too.
    EXPECT_NE(engine_fixtures::CommandOutput("pdfsig '" + out + "' 2>&1").find("Signature is Valid."),
              std::string::npos);
  }
}

// Our signature and poppler's: the record holds what openssl x509 says.
TEST_F(EngineSignaturesTest, RecordsHoldTheSignerCertificate) {
  const std::string ours = FreshOutput("verified.pdf");
  ASSERT_EQ(Sign("plain.pdf", ours), VK_SUCCESS);
  std::vector<std::string> files{ours};
  // The poppler file is optional. When the fixture script did not make it, the test checks the
  // engine's signature alone.
  if (FileExists(SigningPath("poppler-signed.pdf"))) files.push_back(SigningPath("poppler-signed.pdf"));
  const auto expected = Expected();
  for (const std::string& file : files) {
    SignatureRecords records(file);
    ASSERT_EQ(records.status, VK_SUCCESS) << file;
    ASSERT_EQ(records.list.count, 1) << file;
    const PdfEngineSignature& s = records.list.items[0];
    // The record states its own size, which must match the structure this test was compiled with;
    // otherwise the fields below would be read at wrong places.
    EXPECT_EQ(s.size, sizeof(PdfEngineSignature));
    EXPECT_EQ(s.page, 1);
    EXPECT_EQ(s.examined, 1);
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.certificateVersion, 3);
    // Guards the std::string constructions below, which need non-null text.
    ASSERT_TRUE(s.serialNumber && s.issuer && s.subject && s.publicKey) << file;
    EXPECT_EQ(std::string(s.serialNumber), expected.at("serial"));
    EXPECT_EQ(std::string(s.subject), expected.at("subject"));
    EXPECT_EQ(std::string(s.issuer), expected.at("issuer"));
    EXPECT_EQ(s.keyBits, std::stoi(expected.at("bits")));
    EXPECT_EQ(s.keyUsage, 2 | 4);
    EXPECT_EQ(s.notBefore, std::stoll(expected.at("notBefore")));
    EXPECT_EQ(s.notAfter, std::stoll(expected.at("notAfter")));
    // This call leaves the thumbprint unset, so null is the expected value and not a sign of a
    // failed load.
    EXPECT_EQ(s.thumbprint, nullptr);
  }
}

// A common name written as a BMPString (UTF-16, zero bytes in every ASCII
// letter) comes out whole, in UTF-8, in subject and issuer.
TEST_F(EngineSignaturesTest, Utf16SignerNamesBecomeUtf8) {
  const std::string out = FreshOutput("bmp-signed.pdf");
  ASSERT_EQ(Sign("plain.pdf", out, kCertificatePassword, "bmp.p12"), VK_SUCCESS);
  std::ifstream f(SigningPath("bmp.expect"));
  std::stringstream s;
  s << f.rdbuf();
  const auto expected = KeyValues(s.str());
  // Exactly one line, so find() below cannot pick one of several.
  ASSERT_EQ(expected.count("subject"), 1u);
  const std::string name = expected.find("subject")->second;
  // Checks the fixture before the engine, so a wrong expectation file is not taken for an engine
  // error. The bytes are UTF-8 for Cyrillic letters: D0 9F carries the bits 10000 and 011111,
  // which is U+041F.
  EXPECT_EQ(name, "/C=DE/CN=Vk \xD0\x9F\xD0\xBE\xD0\xB4\xD0\xBF\xD0\xB8\xD1\x81\xD1\x8C");
  SignatureRecords records(out);
  ASSERT_EQ(records.status, VK_SUCCESS);
  ASSERT_EQ(records.list.count, 1);
  ASSERT_TRUE(records.list.items[0].subject && records.list.items[0].issuer);
  EXPECT_EQ(std::string(records.list.items[0].subject), name);
  // The fixture's certificate has the same name as subject and issuer, so one expected text serves
  // for both.
  EXPECT_EQ(std::string(records.list.items[0].issuer), name);
}

TEST_F(EngineSignaturesTest, PagesWithoutSignaturesAddNone) {
  // No signature field at all is a success with an empty list, not an error.
  SignatureRecords plain(SigningPath("plain.pdf"));
  EXPECT_EQ(plain.status, VK_SUCCESS);
  EXPECT_EQ(plain.list.count, 0);
  const std::string out = FreshOutput("second-page.pdf");
  ASSERT_EQ(Sign("plain.pdf", out), VK_SUCCESS);
  // The new signature sits on page 1, so asking for page 2 alone must leave it out although the
  // file is signed.
  SignatureRecords second(out, 2, 2);
  EXPECT_EQ(second.status, VK_SUCCESS);
  EXPECT_EQ(second.list.count, 0);
  // Unsigned fields are listed, not examined.
  SignatureRecords empty(SigningPath("twofields.pdf"));
  EXPECT_EQ(empty.status, VK_SUCCESS);
  ASSERT_EQ(empty.list.count, 2);
  EXPECT_EQ(empty.list.items[0].examined, 0);
  // Record rectangles are measured from the top of the page, PDF ones from the bottom. On this 792
  // point page a field from 600 to 650 has its top at 792 - 650 = 142 and its bottom at 792 - 600
  // = 192, so rect[1] is the smaller value.
  EXPECT_NEAR(empty.list.items[0].rect[1], 792 - 650, 0.01);
  EXPECT_NEAR(empty.list.items[0].rect[3], 792 - 600, 0.01);
}

TEST_F(EngineSignaturesTest, OpenFailuresAreReported) {
  PdfEngineSignatureList list{};
  // Any negative status will do: the test asks for a failure and does not fix its code.
  EXPECT_EQ(V_PdfEngineLoadAndVerifySignatures(SigningFile("missing.pdf"), nullptr, nullptr, &list, 1, -1) < 0,
            true);
  // A failed load leaves no items behind, so the caller has nothing to free.
  EXPECT_EQ(list.items, nullptr);
  EXPECT_EQ(V_PdfEngineLoadAndVerifySignatures(nullptr, nullptr, nullptr, &list, 1, 1), VK_ERR_NULL_POINTER);
  EXPECT_EQ(V_PdfEngineLoadAndVerifySignatures(SigningFile("plain.pdf"), nullptr, nullptr, nullptr, 1, 1),
            VK_ERR_NULL_POINTER);
  // Passing null must simply return; a crash would end the test run, so no expectation is needed.
  V_PdfEngineFreeSignatures(nullptr);
}

// Altered signed files: the call succeeds and the record tells.
TEST_F(EngineSignaturesTest, AlteredSignaturesAreReportedInTheirRecords) {
  // Signs once and derives all the altered files from those bytes. Each change keeps the file's
  // length, so the cross-reference offsets and the ByteRange still point where they did and only
  // the intended damage is seen.
  const std::string signedFile = FreshOutput("to-alter.pdf");
  ASSERT_EQ(Sign("plain.pdf", signedFile), VK_SUCCESS);
  const std::string bytes = Slurp(signedFile);
  // Searched from the end to reach the last such key in the file. The key with its "<" is 10
  // characters long, so contents + 10 is the first hex digit.
  const size_t contents = bytes.rfind("/Contents<");
  const size_t range = bytes.rfind("/ByteRange[");
  ASSERT_NE(contents, std::string::npos);
  ASSERT_NE(range, std::string::npos);
  // One altered file with the record it must give: examined is 0 where the signature is given up
  // before it is checked.
  struct Alteration {
    const char* name;
    std::string bytes;
    int status;
    int examined;
  };
  std::vector<Alteration> cases;
  std::string text = bytes;  // a changed signed byte: the header's version
  ASSERT_EQ(text.compare(0, 8, "%PDF-1.7"), 0);
  // Index 7 is the minor version digit after "%PDF-1.", so the file still opens and just its
  // digest differs.
  text[7] = '6';
  cases.push_back({"signed bytes changed", text, VK_PDF_SIGNATURE_DIGEST_MISMATCH, 1});
  std::string notDer = bytes;  // the structure's first bytes no longer DER
  // Eight digits for eight digits: the first four bytes of the structure change and nothing moves.
  notDer.replace(contents + 10, 8, "DEADBEEF");
  cases.push_back({"not DER", notDer, VK_PDF_SIGNATURE_UNREADABLE, 0});
  std::string empty = bytes;  // an empty string, the digits left as junk
  // The first digit becomes the closing mark, so the string reads as "<>" while the ByteRange
  // still leaves out the old, longer span.
  empty[contents + 10] = '>';
  // The hole now holds more than the string.
  cases.push_back({"empty contents", empty, VK_PDF_SIGNATURE_PARTIAL_RANGE, 0});
  std::string odd = bytes;  // an odd number of hex digits: the padding's last
  const size_t end = odd.find('>', contents);
  ASSERT_NE(end, std::string::npos);
  // Moves the closing mark one place left and puts a blank where it stood. PDF reads a missing
  // last digit as 0, and the digit lost is padding, so the decoded signature can still be
  // examined; the hole, however, is one byte wider than the string.
  odd[end - 1] = '>';
  odd[end] = ' ';
  cases.push_back({"odd length", odd, VK_PDF_SIGNATURE_PARTIAL_RANGE, 1});
  std::string past = bytes;  // the last range runs past the file
  const size_t close = past.find(']', range);
  const size_t lastSpace = past.rfind(' ', close - 1);
  // Overwrites the last number of the array digit by digit, so its width stays: 5120 would become
  // 9999.
  for (size_t i = lastSpace + 1; i < close; ++i) past[i] = '9';
  cases.push_back({"range past the file", past, VK_PDF_SIGNATURE_PARTIAL_RANGE, 0});
  for (const Alteration& c : cases) {
    const std::string path = FreshOutput("altered.pdf");
    Spit(path, c.bytes);
    SignatureRecords records(path);
    // Damage to a signature is not a failure of the call, so the status is a success in each case
    // and the verdict is in the record.
    EXPECT_EQ(records.status, VK_SUCCESS) << c.name;
    ASSERT_EQ(records.list.count, 1) << c.name;
    EXPECT_EQ(records.list.items[0].status, c.status) << c.name;
    EXPECT_EQ(records.list.items[0].examined, c.examined) << c.name;
  }
}

// Our signature over plain.pdf, changed inside its signed bytes or updated
// after signing: each record's status is what pdfsig's validation says.
TEST_F(EngineSignaturesTest, ChangesAfterSigningGetPdfsigsVerdict) {
  const std::string signedFile = FreshOutput("to-change.pdf");
  ASSERT_EQ(Sign("plain.pdf", signedFile), VK_SUCCESS);
  const std::string bytes = Slurp(signedFile);
  // The status expected of the engine beside the words pdfsig must print for the same bytes.
  struct Case {
    const char* name;
    int status;
    const char* pdfsig;
  };
  std::vector<std::pair<Case, std::string>> cases;
  cases.push_back({{"as signed", VK_PDF_SIGNATURE_INTACT, "Signature is Valid."}, bytes});
  std::string header = bytes;
  // Flips between two digits, so the byte surely changes whichever version the file has.
  header[7] = header[7] == '7' ? '6' : '7';
  cases.push_back({{"header changed", VK_PDF_SIGNATURE_DIGEST_MISMATCH, "Digest Mismatch."}, header});
  // A line end in the middle of the first range becomes a blank: the file
  // reads as before, its digest does not.
  std::string middle = bytes;
  // Starts a quarter into the file to land within the body, past the first objects.
  const size_t at = middle.find("endobj\n", middle.size() / 4);
  ASSERT_NE(at, std::string::npos);
  // "endobj\n" has seven characters, so the line end is at offset 6. A blank is white space to a
  // PDF reader as well, and no offset moves.
  middle[at + 6] = ' ';
  cases.push_back({{"body changed", VK_PDF_SIGNATURE_DIGEST_MISMATCH, "Digest Mismatch."}, middle});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first.name);
    const std::string path = FreshOutput("changed.pdf");
    Spit(path, c.second);
    SignatureRecords records(path);
    ASSERT_EQ(records.status, VK_SUCCESS);
    ASSERT_EQ(records.list.count, 1);
    EXPECT_EQ(records.list.items[0].status, c.first.status);
    EXPECT_EQ(records.list.items[0].examined, 1);
    const std::string theirs = engine_fixtures::CommandOutput("pdfsig '" + path + "' 2>&1");
    EXPECT_NE(theirs.find(c.first.pdfsig), std::string::npos) << theirs;
  }
  // An incremental update that writes on the page after signing (python3-fitz).
  const std::string updated = FreshOutput("updated.pdf");
  // The update starts from the untouched signed bytes, not from one of the altered copies.
  Spit(updated, bytes);
  // saveIncr appends to the file and leaves the signed bytes as they are. Error output is dropped
  // because the answer is compared with exactly "ok" and a line end.
  ASSERT_EQ(engine_fixtures::CommandOutput("/usr/bin/python3 -c \"import fitz,sys\nd=fitz.open(sys.argv[1])\n"
                                           "d[0].insert_text((72,72),'added after signing')\nd.saveIncr()\nprint('ok')\" '" +
                                           updated + "' 2>/dev/null"),
            "ok\n");
  // Makes sure that something really was appended, or the status below would be judged on an
  // unchanged file.
  ASSERT_GT(Slurp(updated).size(), bytes.size());
  SignatureRecords records(updated);
  ASSERT_EQ(records.list.count, 1);
  // The digest still matches, but the signature no longer reaches the file's end. pdfsig states
  // the same in two lines: valid, and not the total document signed.
  EXPECT_EQ(records.list.items[0].status, VK_PDF_SIGNATURE_CHANGED_AFTER);
  const std::string theirs = engine_fixtures::CommandOutput("pdfsig '" + updated + "' 2>&1");
  EXPECT_NE(theirs.find("Not total document signed"), std::string::npos) << theirs;
  EXPECT_NE(theirs.find("Signature is Valid."), std::string::npos) << theirs;
}

// A raw one-page PDF with the given annotation objects (numbered from 4).
std::string RawPdfWithAnnots(const std::vector<std::string>& annots) {
  // Objects are stored by number less one: the catalog is 1, the page tree 2 and the page 3. The
  // page's text is filled in below, once the number of annotations is known.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                      ""};
  std::string kids = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [";
  // Three objects come before the annotations, so annotation i is object i + 4.
  for (size_t i = 0; i < annots.size(); ++i) kids += std::to_string(i + 4) + " 0 R ";
  objects[2] = kids + "] >>";
  objects.insert(objects.end(), annots.begin(), annots.end());
  std::string out = "%PDF-1.7\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // The offset is taken before the object is written, since the table must point at its first
    // digit.
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = out.size();
  // The table counts one more entry than there are objects, for the free entry 0 that heads it.
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  char line[32];
  for (size_t o : offsets) {
    // An entry has to be exactly 20 bytes: ten digits, a blank, five digits, a blank, the letter,
    // a blank and a line end. The buffer of 32 holds that and its terminator.
    snprintf(line, sizeof line, "%010zu 00000 n \n", o);
    out += line;
  }
  // Size again includes entry 0, and startxref gives the position noted before the table was
  // written.
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

TEST_F(EngineSignaturesTest, HostileSignatureFieldsAreBounded) {
  // 10,000 signature widgets: one record each.
  std::vector<std::string> many;
  for (int i = 0; i < 10000; ++i)
    many.push_back("<< /Type /Annot /Subtype /Widget /FT /Sig /T (S" + std::to_string(i) + ") /Rect [0 0 10 10] >>");
  std::string path = FreshOutput("many.pdf");
  Spit(path, RawPdfWithAnnots(many));
  {
    // The inner scope frees the 10,000 records before the next file is made.
    SignatureRecords records(path);
    EXPECT_EQ(records.status, VK_SUCCESS);
    EXPECT_EQ(records.list.count, 10000);
  }
  // A 10 MB Contents string that is not a signature, and a ByteRange past
  // the file: the record tells, the call succeeds.
  path = FreshOutput("huge-contents.pdf");
  // The string is 10,485,760 hex digits, thus half as many bytes. The second range would start at
  // 20 and end at 100,000,019, far beyond the file.
  Spit(path, RawPdfWithAnnots({"<< /Type /Annot /Subtype /Widget /FT /Sig /T (Big) /Rect [0 0 10 10] /V << /Type /Sig "
                               "/Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /ByteRange [0 10 20 99999999] "
                               "/Contents <" + std::string(10 << 20, 'a') + "> >> >>"}));
  {
    SignatureRecords records(path);
    EXPECT_EQ(records.status, VK_SUCCESS);
    ASSERT_EQ(records.list.count, 1);
    // The record is still listed, but marked as not examined.
    EXPECT_EQ(records.list.items[0].examined, 0);
  }
}

// Checks the decoder directly, without a certificate: what it converts, what it must leave as it
// was, and that it respects the capacity it is told.
TEST(EngineSignatureNames, HexEscapesOfUtf16ValuesBecomeUtf8) {
  struct NameCase {
    const char* in;
    const char* out;
  };
  // Escapes and plain letters both count as bytes: \x00 followed by A is the pair 00 41, the
  // letter A. \x04\x1F is U+041F, in UTF-8 D0 9F. A cut or malformed escape, or an odd number of
  // bytes, must leave the whole name unchanged, not half converted.
  const NameCase cases[] = {
      {"CN=\\x00A\\x00B", "CN=AB"},
      {"CN=\\x04\\x1F\\x04\\x40", "CN=\xD0\x9F\xD1\x80"},
      {"/C=DE/CN=Plain Name", "/C=DE/CN=Plain Name"},
      {"CN=\\x00A\\x0", "CN=\\x00A\\x0"},
      {"CN=\\x00A\\xZZ", "CN=\\x00A\\xZZ"},
      {"CN=\\x00A\\x00", "CN=\\x00A\\x00"},  // three bytes: odd
      {"CN=\\x", "CN=\\x"},
  };
  for (const NameCase& c : cases) {
    char buffer[64];
    snprintf(buffer, sizeof buffer, "%s", c.in);
    // Works in place, so the input is copied into a writable buffer first.
    decode_dn_hex_escapes(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, c.out) << c.in;
  }
  // A 4 KB name of escapes stays within its capacity.
  std::string big = "CN=";
  while (big.size() < 4096) big += "\\x04\\x1F";
  std::vector<char> buffer(big.begin(), big.end());
  buffer.push_back(0);
  decode_dn_hex_escapes(buffer.data(), buffer.size());
  // Seven bytes are compared: "CN=" and the first two letters at two bytes each.
  EXPECT_EQ(strncmp(buffer.data(), "CN=\xD0\x9F\xD0\x9F", 7), 0);
  char tight[] = "CN=\\x00A\\x00B";
  // The array is larger than the stated 5, so it is the capacity argument that is tested. A result
  // that does not fit with its terminator leaves the text as it was, instead of a shortened name.
  decode_dn_hex_escapes(tight, 5);  // "CN=AB" needs 6 bytes
  EXPECT_STREQ(tight, "CN=\\x00A\\x00B");
}

// The one-pass extraction against the separate entries over the same range,
// and its hyperlinks against the link annotations qpdf reads.
struct ContentsResult {
  // All lists begin empty, so the destructor can hand each one to its free function whatever the
  // extraction filled in.
  PdfEngineList objects{}, bookmarks{}, links{};
  PdfEngineHyperlinkList hyperlinks{};
  PdfEngineAnnotationList annotations{};
  PdfEngineFormFieldList fields{};
  PdfEngineSignatureList signatures{};
  int status = 0;
  ContentsResult(const std::string& path, int flags) {
    // The range is fixed to pages 1 to 3, which the separate calls in the comparison must use as
    // well.
    status = V_PdfEngineExtractDocumentContents(V_PdfFileCreateFromPath(path.c_str()), nullptr, nullptr, 1, 3,
                                                &objects, &hyperlinks, nullptr, &bookmarks, &links, &annotations,
                                                &fields, &signatures, flags);
  }
  ~ContentsResult() {
    // Each kind of list goes to its own free function, also when a failed ASSERT leaves the test
    // early.
    V_PdfEngineFreeObjects(&objects);
    V_PdfEngineFreeBookmarks(&bookmarks);
    V_PdfEngineFreeInternalLinks(&links);
    V_PdfEngineFreeHyperlinks(&hyperlinks);
    V_PdfEngineFreeAnnotations(&annotations);
    V_PdfEngineFreeFormFields(&fields);
    V_PdfEngineFreeSignatures(&signatures);
  }
};

TEST_F(EngineSignaturesTest, ContentsEqualTheSeparateEntries) {
  // Signed first, so that the extraction has a signature record to return besides the other
  // contents.
  const std::string file = FreshOutput("contents-signed.pdf");
  ASSERT_EQ(Sign("contents.pdf", file), VK_SUCCESS);
  // Each entry gets a newly created file object instead of sharing one.
  auto open = [&] { return V_PdfFileCreateFromPath(file.c_str()); };
  // Pages loaded as the object extraction loads them (the same bit asks for
  // appearance handles, as the annotation entry gives).
  ContentsResult all(file, PDF_ENGINE_CONTENTS_PLAIN_PAGES);
  ASSERT_EQ(all.status, VK_SUCCESS);

  PdfEngineList objects{};
  ASSERT_EQ(V_PdfEngineExtractObjects(open(), nullptr, nullptr, 1, 3, &objects), VK_SUCCESS);
  ASSERT_EQ(all.objects.count, objects.count);
  // Two empty results would also be equal; this makes sure that there is something to compare.
  EXPECT_GT(objects.count, 20);
  for (int i = 0; i < objects.count; ++i) {
    const auto& a = static_cast<PdfEngineObject*>(all.objects.items)[i];
    const auto& b = static_cast<PdfEngineObject*>(objects.items)[i];
    EXPECT_EQ(a.code, b.code) << i;
    EXPECT_EQ(a.x0, b.x0) << i;
    EXPECT_EQ(a.x1, b.x1) << i;
    // The session's system fonts stand in for the base font here: its
    // ascent, not the glyph positions, may differ.
    EXPECT_NEAR(a.y1, b.y1, 10) << i;
  }
  V_PdfEngineFreeObjects(&objects);

  PdfEngineList bookmarks{}, links{};
  ASSERT_EQ(V_PdfEngineExtractBookmarksAndLinks(open(), nullptr, nullptr, &bookmarks, &links, 1, 3), VK_SUCCESS);
  ASSERT_EQ(all.bookmarks.count, 2);
  ASSERT_EQ(all.bookmarks.count, bookmarks.count);
  for (int i = 0; i < bookmarks.count; ++i)
    EXPECT_STREQ(static_cast<PdfEngineBookmark*>(all.bookmarks.items)[i].title,
                 static_cast<PdfEngineBookmark*>(bookmarks.items)[i].title);
  ASSERT_EQ(all.links.count, 1);
  ASSERT_EQ(all.links.count, links.count);
  // Compares one item byte by byte, which is the whole list because the count was just found to be
  // 1.
  EXPECT_EQ(memcmp(all.links.items, links.items, sizeof(PdfEngineInternalLink)), 0);
  V_PdfEngineFreeBookmarks(&bookmarks);
  V_PdfEngineFreeInternalLinks(&links);

  PdfEngineAnnotationList annotations{};
  // Asks for the appearance handles here too, so both results come from the same kind of request.
  ASSERT_EQ(V_PdfEngineExtractAnnotations(open(), nullptr, nullptr, &annotations, 1, 3,
                                          PDF_ENGINE_ANNOT_APPEARANCE_HANDLES),
            VK_SUCCESS);
  ASSERT_EQ(all.annotations.count, annotations.count);
  EXPECT_GE(annotations.count, 2);
  for (int i = 0; i < annotations.count; ++i) {
    EXPECT_EQ(all.annotations.items[i].kind, annotations.items[i].kind) << i;
    EXPECT_EQ(all.annotations.items[i].pageNumber, annotations.items[i].pageNumber) << i;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(all.annotations.items[i].rect[k], annotations.items[i].rect[k]) << i;
  }
  V_PdfEngineFreeAnnotations(&annotations);

  PdfEngineFormFieldList fields{};
  ASSERT_EQ(V_PdfEngineLoadFormFields(open(), nullptr, nullptr, &fields, 1, 3), VK_SUCCESS);
  ASSERT_EQ(all.fields.count, fields.count);
  for (int i = 0; i < fields.count; ++i) EXPECT_STREQ(all.fields.items[i].name, fields.items[i].name) << i;
  V_PdfEngineFreeFormFields(&fields);

  SignatureRecords signatures(file, 1, 3);
  ASSERT_EQ(signatures.status, VK_SUCCESS);
  ASSERT_EQ(all.signatures.count, 1);
  ASSERT_EQ(signatures.list.count, 1);
  // The serial number identifies the signer's certificate, so equal texts show that both ways read
  // the same signature.
  EXPECT_STREQ(all.signatures.items[0].serialNumber, signatures.list.items[0].serialNumber);
}

TEST_F(EngineSignaturesTest, HyperlinksAreTheUriLinksQpdfReads) {
  ContentsResult only(SigningPath("contents.pdf"), 0);
  ASSERT_EQ(only.status, VK_SUCCESS);
  // qpdf: each URI link annotation's page, URI and Rect; the zero one skipped.
  const std::string read = engine_fixtures::CommandOutput("/usr/bin/python3 '" +
                                                         std::string(getenv("VK_PDF_SIGNING_LINKS")) + "' '" +
                                                         SigningPath("contents.pdf") + "' 2>/dev/null");
  std::istringstream lines(read);
  int page = 0, seen = 0;
  std::string uri;
  double r[4];
  // Reads six values per link and stops at the first line that does not fit. The blanks separate
  // the values, so the URI must not contain any.
  while (lines >> page >> uri >> r[0] >> r[1] >> r[2] >> r[3]) {
    // Stops before an index past the list when qpdf sees more links than the engine.
    ASSERT_LT(seen, only.hyperlinks.count) << read;
    // Mirrors the layout of one hyperlink item; the order and width of the members must follow the
    // engine's, because the bytes are copied straight in.
    struct {
      int32_t zero, page;
      char* uri;
      double rect[4];
      char* second;
    } item;
    // Copies the pointers, not the texts: uri still belongs to the list and is valid while the
    // result object lives.
    memcpy(&item, only.hyperlinks.items[seen++], sizeof item);
    EXPECT_EQ(item.page, page);
    EXPECT_EQ(std::string(item.uri), uri);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(item.rect[k], r[k], 0.01) << uri;
    EXPECT_EQ(item.second, nullptr);
  }
  // Without this fixed number, a script that printed nothing would agree with an engine that found
  // nothing.
  EXPECT_EQ(seen, 2) << read;
  EXPECT_EQ(only.hyperlinks.count, seen);
}

// What python3-fitz reads of a file (read_fitz_links.py): lines of a kind
// ("uri" or "sig") split into words.
std::vector<std::vector<std::string>> FitzLines(const std::string& file, const std::string& kind) {
  const std::string read = engine_fixtures::CommandOutput("/usr/bin/python3 '" +
                                                         std::string(getenv("VK_PDF_SIGNING_FITZ")) + "' '" + file +
                                                         "' 2>/dev/null");
  std::vector<std::vector<std::string>> out;
  std::istringstream lines(read);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    // Lines without words are passed over before the first word is looked at. The kind stays in
    // place as word 0, so the data starts at word 1.
    if (!w.empty() && w[0] == kind) out.push_back(w);
  }
  return out;
}

// The same item layout at namespace level, for the tests that read items through HyperlinkAt.
struct HyperlinkItemView {
  int32_t zero, page;
  char* uri;
  double rect[4];
  char* second;
};
// Expects i to be below the list's count. The result is a copy, but its texts belong to the list
// and must not be used after that is freed.
HyperlinkItemView HyperlinkAt(const PdfEngineHyperlinkList& list, int i) {
  HyperlinkItemView item;
  memcpy(&item, list.items[i], sizeof item);
  return item;
}

TEST_F(EngineSignaturesTest, HyperlinksAreTheUriLinksFitzReads) {
  ContentsResult only(SigningPath("contents.pdf"), 0);
  ASSERT_EQ(only.status, VK_SUCCESS);
  int seen = 0;
  for (const auto& w : FitzLines(SigningPath("contents.pdf"), "uri")) {
    // The words are the kind, the page, the URI and four coordinates.
    ASSERT_EQ(w.size(), 7u);
    const double r[4] = {std::stod(w[3]), std::stod(w[4]), std::stod(w[5]), std::stod(w[6])};
    // The line is passed over without counting it in seen, so the following links still meet the
    // engine's items at the same index.
    if (!r[0] && !r[1] && !r[2] && !r[3]) continue;  // all-zero rectangles are skipped
    ASSERT_LT(seen, only.hyperlinks.count);
    const HyperlinkItemView item = HyperlinkAt(only.hyperlinks, seen++);
    EXPECT_EQ(item.page, std::stoi(w[1]));
    EXPECT_EQ(std::string(item.uri), w[2]);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(item.rect[k], r[k], 0.01) << w[2];
  }
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(only.hyperlinks.count, seen);
}

// Each signature record's page and rectangle are those python3-fitz gives
// the signature widget: empty fields, our signature, poppler's.
TEST_F(EngineSignaturesTest, SignatureWidgetsAreWhereFitzSeesThem) {
  // Signing a file with two empty fields gives three widgets, so empty and signed ones are
  // compared in one file.
  const std::string ours = FreshOutput("fitz-fields.pdf");
  ASSERT_EQ(Sign("twofields.pdf", ours), VK_SUCCESS);
  std::vector<std::string> files{SigningPath("twofields.pdf"), ours};
  if (FileExists(SigningPath("poppler-signed.pdf"))) files.push_back(SigningPath("poppler-signed.pdf"));
  for (const std::string& file : files) {
    const auto widgets = FitzLines(file, "sig");
    SignatureRecords records(file);
    ASSERT_EQ(records.status, VK_SUCCESS) << file;
    // Equal counts come first, because widget i is compared with record i below; both sides must
    // also list them in the same order.
    ASSERT_EQ(size_t(records.list.count), widgets.size()) << file;
    ASSERT_FALSE(widgets.empty()) << file;
    for (size_t i = 0; i < widgets.size(); ++i) {
      // The words are the kind, the page and four coordinates, so coordinate k is word 2 + k.
      ASSERT_EQ(widgets[i].size(), 6u);
      EXPECT_EQ(records.list.items[i].page, std::stoi(widgets[i][1])) << file;
      for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(records.list.items[i].rect[k], std::stod(widgets[i][2 + k]), 0.01) << file << " " << i;
    }
  }
}

// A middle page that cannot be loaded (its page-tree node counts a page but
// has no kids) is skipped: the pages around it are extracted.
TEST_F(EngineSignaturesTest, PagesAroundAnUnloadablePageAreExtracted) {
  ContentsResult around(SigningPath("middle-broken.pdf"), 0);
  ASSERT_EQ(around.status, VK_SUCCESS);
  std::string text;
  for (int i = 0; i < around.objects.count; ++i) {
    const auto& o = static_cast<PdfEngineObject*>(around.objects.items)[i];
    // Keeps codes 1 to 127, which fit a char unchanged; other objects do not matter for the two
    // words looked for.
    if (o.kind == 0 && o.code > 0 && o.code < 128) text += char(o.code);
  }
  EXPECT_NE(text.find("Before"), std::string::npos) << text;
  EXPECT_NE(text.find("After"), std::string::npos) << text;
  ASSERT_EQ(around.hyperlinks.count, 2);
  EXPECT_EQ(HyperlinkAt(around.hyperlinks, 0).page, 1);
  EXPECT_STREQ(HyperlinkAt(around.hyperlinks, 0).uri, "https://example.org/before");
  // The skipped page keeps its number: the link after it is on page 3, not 2.
  EXPECT_EQ(HyperlinkAt(around.hyperlinks, 1).page, 3);
  EXPECT_STREQ(HyperlinkAt(around.hyperlinks, 1).uri, "https://example.org/after");
}

// Flag 0x4000: the annotation handles become pdfmark texts that
// Ghostscript's pdfwrite takes.
TEST_F(EngineSignaturesTest, FlattenedHandlesAreTextsGhostscriptTakes) {
  ContentsResult flat(SigningPath("contents.pdf"), PDF_ENGINE_CONTENTS_PLAIN_PAGES | PDF_ENGINE_CONTENTS_FLATTEN);
  ASSERT_EQ(flat.status, VK_SUCCESS);
  int texts = 0;
  for (int i = 0; i < flat.annotations.count; ++i) {
    const PdfEngineAnnotation& item = flat.annotations.items[i];
    const char* text = static_cast<const char*>(item.appearanceHandle);
    // An annotation may have no handle; the count after the loop makes sure that not all were
    // passed over.
    if (!text) continue;
    // The text starts with an 8 character mark, which is checked here and left out below by text +
    // 8.
    ASSERT_EQ(strncmp(text, "V_APFLT\n", 8), 0) << i;
    ++texts;
    const std::string stem = FreshOutput("flat" + std::to_string(i));
    char head[200];
    snprintf(head, sizeof head, "%%!PS\n<< /PageSize [612 792] >> setpagedevice\n[ /Rect [%g %g %g %g] /F 4 ",
             item.rect[0], item.rect[1], item.rect[2], item.rect[3]);
    // The head opens the pdfmark with "[" and the rectangle, the engine's text adds its part, and
    // "/ANN pdfmark" closes it. The text must therefore fit inside an open mark and not close it
    // itself.
    Spit(stem + ".ps", std::string(head) + (text + 8) + " /ANN pdfmark\nshowpage\n");
    // Ghostscript's exit status is the verdict; its messages go to a log beside the output, and a
    // failure prints the text that was refused.
    EXPECT_EQ(0, system(("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile='" + stem + ".pdf' '" + stem +
                         ".ps' >'" + stem + ".log' 2>&1").c_str()))
        << text;
  }
  EXPECT_GE(texts, 1);
}

}  // namespace engine_signatures_test_detail
