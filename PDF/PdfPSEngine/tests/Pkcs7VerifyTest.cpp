/*
 * Tests the check of detached PKCS #7 signatures and the signer details it records. A script makes
 * signatures, certificates and signed PDFs once; Bytes and Expected read them from SignatureDir,
 * and Check passes them to the library with a ScopedResult that frees the details afterwards.
 * Expected details come from files written beside the certificates, and for whole PDFs the verdict
 * is compared with pdfsig. Further tests feed altered, cut, very large and null input.
 */
#include <gtest/gtest.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "PdfAdaptations.h"
#include "PdfFixtures.h"
#include "VkFixtureCache.h"
#include "vkstatus.h"

namespace pkcs7_verify_test {

const std::string& SignatureDir() {
  static const std::string dir = [] {
    const char* script = getenv("VK_PDF_SIGNATURE_FIXTURE_SCRIPT");
    // An unset variable or a failed run leaves the folder name empty for the whole process, so the
    // tests assert on it before they read a file.
    if (!script) return std::string();
    // openssl and python3-cryptography alone make these: one run serves both trees.
    const std::string out = pdf_fixtures::SharedFixtureDir({script}, "signatures");
    const std::string cmd = "/usr/bin/python3 '" + std::string(script) + "' '" + out + "' >'" + out + ".log' 2>&1";
    return vk_fixture_cache::MakeOnceByCommand(out, "made", cmd) ? out : std::string();
  }();
  return dir;
}

std::vector<uint8_t> Bytes(const std::string& name) { return pdf_fixtures::ReadFileBytes(SignatureDir() + "/" + name); }

// What openssl read from the certificate (NAME.expect: "key value" lines).
std::map<std::string, std::string> Expected(const std::string& cert) {
  std::map<std::string, std::string> fields;
  std::ifstream in(SignatureDir() + "/" + cert + ".expect");
  for (std::string line; std::getline(in, line);) {
    // The split is at the first space alone, so a value keeps its own: "subject /CN=A B" gives
    // "/CN=A B". A missing file gives an empty map.
    const size_t space = line.find(' ');
    if (space != std::string::npos) fields[line.substr(0, space)] = line.substr(space + 1);
  }
  return fields;
}

struct ScopedResult {
  // Zeroed at the start, so that clearing is defined even when no check has filled it. The strings
  // in r end with this object; use a new one for each check.
  PdfSignatureResult r{};
  ~ScopedResult() { v_pdf_clear_signature_details(&r); }
};

int Check(const std::vector<uint8_t>& signature, const std::vector<uint8_t>& data, std::string* error,
          PdfSignatureResult* result) {
  // The message is copied out after the call, so the caller's string holds the text of this check
  // and not of an earlier one.
  char text[512];
  const int verdict =
      v_pkcs7_check_detached(signature.data(), signature.size(), data.data(), data.size(), text, sizeof text, result);
  *error = text;
  return verdict;
}

struct SignatureCase {
  const char* file;
  int verdict;
  // An empty string is found in any text, so the cases that should pass accept whatever message
  // comes back.
  const char* error;  // contained in the error text
  const char* cert;   // signer certificate whose details the record holds; null: none
  int keyUsage;
};

}  // namespace pkcs7_verify_test

using pkcs7_verify_test::SignatureCase;

class Pkcs7Signatures : public ::testing::TestWithParam<SignatureCase> {};

TEST_P(Pkcs7Signatures, VerdictAndSignerDetails) {
  ASSERT_FALSE(pkcs7_verify_test::SignatureDir().empty());
  const SignatureCase& k = GetParam();
  pkcs7_verify_test::ScopedResult result;
  std::string error;
  const int verdict =
      pkcs7_verify_test::Check(pkcs7_verify_test::Bytes(k.file), pkcs7_verify_test::Bytes("data.bin"), &error, &result.r);
  EXPECT_EQ(verdict, k.verdict) << error;
  EXPECT_NE(error.find(k.error), std::string::npos) << error;
  // Without a signer certificate nothing may be recorded, and there is nothing further to compare.
  if (!k.cert) {
    EXPECT_EQ(result.r.detailsPresent, 0);
    return;
  }
  ASSERT_EQ(result.r.detailsPresent, 1);
  const auto want = pkcs7_verify_test::Expected(k.cert);
  // Reports a missing .expect file as a plain failure, before at() would throw on the first key.
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(result.r.version, 3);
  EXPECT_STREQ(result.r.serialNumber, want.at("serial").c_str());
  EXPECT_STREQ(result.r.fingerprint, want.at("fingerprint").c_str());
  EXPECT_STREQ(result.r.subjectName, want.at("subject").c_str());
  EXPECT_STREQ(result.r.issuerName, want.at("issuer").c_str());
  EXPECT_EQ(result.r.validFrom, std::stoll(want.at("from")));
  EXPECT_EQ(result.r.validTo, std::stoll(want.at("to")));
  EXPECT_EQ(result.r.keyBits, std::stoi(want.at("bits")));
  EXPECT_EQ(result.r.keyUsage, k.keyUsage);
  // The whole key: a 2048-bit key's bit string is 270 bytes, 540 digits.
  ASSERT_NE(result.r.publicKey, nullptr);
  // Four bits make a hex digit, so the modulus alone needs keyBits / 4 digits: 512 for 2048 bits,
  // below the 540 of the whole encoding.
  EXPECT_GE(strlen(result.r.publicKey), size_t(result.r.keyBits / 4));
  // Two hex digits stand for one byte, so an odd length would mean a cut text.
  EXPECT_EQ(strlen(result.r.subjectNameBytes) % 2, 0u);
}

// Verdict 1 is a good signature, 0 a refused one. The expired and nosigning cases fail yet name a
// certificate: signer details are expected even when the check refuses.
INSTANTIATE_TEST_SUITE_P(
    Script, Pkcs7Signatures,
    ::testing::Values(SignatureCase{"selfsigned-sha256.p7s", 1, "", "selfsigned", 6},
                      SignatureCase{"selfsigned-sha1.p7s", 1, "", "selfsigned", 6},
                      SignatureCase{"nokeyusage.p7s", 1, "", "nokeyusage", 0},
                      SignatureCase{"rsa4096.p7s", 1, "", "rsa4096", 2},
                      SignatureCase{"chain.p7s", 1, "", "leaf", 6},
                      // An 8 KB serial number (our own DER): read whole, its text sized from it.
                      SignatureCase{"bigserial.p7s", 1, "", "bigserial", 2},
                      // Expired: the chain check goes on, the recorded error fails it.
                      SignatureCase{"expired.p7s", 0, "(10): /C=DE/O=Vk Test/CN=expired", "expired", 6},
                      // A key usage that forbids signing is kept, so the check fails.
                      SignatureCase{"nosigning.p7s", 0, "(26): /C=DE/O=Vk Test/CN=nosigning", "nosigning", 8},
                      SignatureCase{"nocerts.p7s", 0, "Certificate missing", nullptr, 0},
                      SignatureCase{"nosigners.p7s", 0, "No signatures", nullptr, 0}));

TEST(Pkcs7Verify, AlteredDataOrSignatureFails) {
  ASSERT_FALSE(pkcs7_verify_test::SignatureDir().empty());
  std::vector<uint8_t> data = pkcs7_verify_test::Bytes("data.bin");
  const std::vector<uint8_t> signature = pkcs7_verify_test::Bytes("selfsigned-sha256.p7s");
  std::string error;
  {
    pkcs7_verify_test::ScopedResult result;
    data[10] ^= 1;
    EXPECT_EQ(pkcs7_verify_test::Check(signature, data, &error, &result.r), 0);
    EXPECT_FALSE(error.empty());
    // Turns the same bit back, so that the signatures below are checked against the true data.
    data[10] ^= 1;
  }
  // Truncated and bit-flipped signatures: refused without a crash or leak.
  for (size_t cut : {size_t(1), signature.size() / 3, signature.size() - 1}) {
    pkcs7_verify_test::ScopedResult result;
    std::vector<uint8_t> shorter(signature.begin(), signature.begin() + cut);
    EXPECT_EQ(pkcs7_verify_test::Check(shorter, data, &error, &result.r), 0) << cut;
  }
  for (size_t at = 0; at < signature.size(); at += 97) {
    pkcs7_verify_test::ScopedResult result;
    std::vector<uint8_t> flipped = signature;
    flipped[at] ^= 0x40;
    // No exact verdict is asked for, as a flipped bit may fall in a byte that does not affect the
    // check. What counts is that the call returns for each position.
    EXPECT_LE(pkcs7_verify_test::Check(flipped, data, &error, &result.r), 1) << at;
  }
}

TEST(Pkcs7Verify, RefusesBadArguments) {
  char text[16];
  EXPECT_EQ(v_pkcs7_check_detached(nullptr, 10, nullptr, 0, text, sizeof text, nullptr), VK_ERR_INVALID_PARAMETER);
  // A real byte for the signature, so that the null data with length 5 is the one bad argument.
  const uint8_t one = 0x30;
  EXPECT_EQ(v_pkcs7_check_detached(&one, 1, nullptr, 5, text, sizeof text, nullptr), VK_ERR_INVALID_PARAMETER);
  // This function answers null input with 0 and an empty text, not with an error code as the one
  // above does.
  EXPECT_EQ(pkcs7_verify_signers(nullptr, nullptr, nullptr, text, sizeof text, nullptr), 0);
  EXPECT_STREQ(text, "");
  // Escapes with two hex digits become bytes; the last one has a single digit and stays as text.
  // The expected literal is split before the e because C++ would take it as a further digit of
  // \x9F.
  EXPECT_EQ(decode_dn_hex_escapes("/CN=Gr\\xC3\\xBC\\xC3\\x9Fe\\x4"), "/CN=Gr\xC3\xBC\xC3\x9F" "e\\x4");
}

namespace pkcs7_verify_test {

std::string PdfsigOf(const std::string& path) {
  const std::string out = pdf_fixtures::ScratchDir() + "/pdfsig.txt";
  // The exit status is ignored, as the text is what gets compared. Error output goes into it too
  // and so appears in the failure messages.
  pdf_fixtures::RunCommand("pdfsig '" + path + "' >'" + out + "' 2>&1");
  const std::vector<uint8_t> bytes = pdf_fixtures::ReadFileBytes(out);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace pkcs7_verify_test

// Signed PDFs from the script: our verdict is pdfsig's "Signature is Valid"
// with a certificate that has not expired, and the signer is the one it names.
TEST(Pkcs7Verify, SignedDocumentsAgreeWithPdfsig) {
  ASSERT_FALSE(pkcs7_verify_test::SignatureDir().empty());
  pdf_fixtures::ScopedContext c;
  // What pdfsig's validation line says for each, as failure kind and coverage.
  struct Case {
    const char* name;
    int failureKind, coverage;
  };
  // signed-expired has failure kind 0 although an expired certificate is refused, so kind 0 alone
  // does not mean that a check passed.
  for (const Case& want : {Case{"signed-selfsigned", 0, kCoversDocument}, Case{"signed-sha1", 0, kCoversDocument},
                        Case{"signed-chain", 0, kCoversDocument}, Case{"signed-expired", 0, kCoversDocument},
                        Case{"signed-tampered", kFailureDigest, kCoversDocument},
                        Case{"signed-partial", 0, kCoversPart}}) {
    const char* name = want.name;
    SCOPED_TRACE(name);
    const std::string path = pkcs7_verify_test::SignatureDir() + "/" + name + ".pdf";
    const std::string theirs = pkcs7_verify_test::PdfsigOf(path);
    // pdfsig judges signature and certificate on separate lines: it can call a signature valid and
    // the certificate expired. Our single verdict needs both to be good.
    const bool valid = theirs.find("Signature is Valid.") != std::string::npos &&
                       theirs.find("Certificate has Expired") == std::string::npos;
    pdf_document* doc = nullptr;
    fz_try(c.ctx) { doc = pdf_open_document(c.ctx, path.c_str()); }
    fz_catch(c.ctx) { doc = nullptr; }
    ASSERT_NE(doc, nullptr);
    // The first form field is the signature. The reference is borrowed from the document, so it is
    // not dropped here and must not be used after the document is.
    pdf_obj* field = pdf_array_get(c.ctx, pdf_dict_getp(c.ctx, pdf_trailer(c.ctx, doc), "Root/AcroForm/Fields"), 0);
    pkcs7_verify_test::ScopedResult result;
    char error[512];
    const int verdict = v_pdf_check_signature(c.ctx, doc, field, error, sizeof error, &result.r);
    EXPECT_EQ(verdict, valid ? 1 : 0) << error << "\n" << theirs;
    EXPECT_EQ(result.r.failureKind, want.failureKind) << error;
    // Holds in both directions: a digest failure needs pdfsig's mismatch line, and without that
    // line another kind is required.
    EXPECT_EQ(result.r.failureKind == kFailureDigest, theirs.find("Digest Mismatch") != std::string::npos) << theirs;
    EXPECT_EQ(result.r.coverage, want.coverage);
    ASSERT_EQ(result.r.detailsPresent, 1);
    const std::string subject = result.r.subjectName;
    // The 4 skips "/CN=": "/C=DE/O=Vk Test/CN=expired" gives "expired". The line feed in the
    // search below keeps a name from matching the start of a longer one.
    const std::string cn = subject.substr(subject.rfind("/CN=") + 4);
    EXPECT_NE(theirs.find("Signer Certificate Common Name: " + cn + "\n"), std::string::npos) << subject;
    pdf_drop_document(c.ctx, doc);
  }
  EXPECT_EQ(v_pdf_check_signature(c.ctx, nullptr, nullptr, nullptr, 0, nullptr), VK_ERR_INVALID_PARAMETER);
}

// A 64 KB distinguished name is recorded whole; 10,000 signer infos are
// refused after a bounded number of signers.
TEST(Pkcs7Verify, HostileNamesAndSignerCounts) {
  ASSERT_FALSE(pkcs7_verify_test::SignatureDir().empty());
  const std::vector<uint8_t> data = pkcs7_verify_test::Bytes("data.bin");
  std::string error;
  {
    pkcs7_verify_test::ScopedResult result;
    EXPECT_EQ(pkcs7_verify_test::Check(pkcs7_verify_test::Bytes("bigname.p7s"), data, &error, &result.r), 1) << error;
    ASSERT_NE(result.r.subjectName, nullptr);
    EXPECT_GT(strlen(result.r.subjectName), 64000u);
    EXPECT_NE(strstr(result.r.subjectName, "/OU=0999"), nullptr);
    // Hex text of the same name, two digits a byte, hence twice the bound of 64000 above.
    EXPECT_GT(strlen(result.r.subjectNameBytes), 128000u);
  }
  {
    pkcs7_verify_test::ScopedResult result;
    EXPECT_EQ(pkcs7_verify_test::Check(pkcs7_verify_test::Bytes("manysigners.p7s"), data, &error, &result.r), 0);
    EXPECT_EQ(error, "Too many signers");
    // The refusal for too many signers comes with details already recorded, so a caller must go by
    // the verdict and not by detailsPresent.
    EXPECT_EQ(result.r.detailsPresent, 1);
  }
}
