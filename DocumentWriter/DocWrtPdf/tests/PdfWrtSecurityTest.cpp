/*
 * Checks password protection at two levels: the permission, owner, user and object encryption
 * routines are called directly, then whole files are opened by qpdf, pdfinfo, MuPDF and the page
 * renderer. WriteEncrypted produces the files, all with the same author string and red square, so
 * that the tests vary only passwords, strength and permissions. ReportValue and FirstId pull the
 * key and the file identifier out of the results, which lets the last tests compare files written
 * from equal input.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DocWrtPdf/PdfWrtAssembly.h"
#include "DocWrtPdf/PdfWrtDoc.h"
#include "DocWrtPdf/PdfWrtSecurity.h"
#include "PdfTestSupport.h"

namespace {

// Runs the full sequence of open, page, content, write, save and close, and returns the path. Null
// for both passwords writes an unprotected file. Failures are reported with EXPECT because the
// function returns a value, so a path comes back even then.
std::string WriteEncrypted(const std::string& name, const char* user, const char* owner, int strong,
                           int permissions) {
  PDFWRTDoc* doc = pdfwrt_create(0, nullptr, 0, 0, 0, 0, 0, 0, 0, 1);
  EXPECT_EQ(pdfwrt_open(doc, "Secret (author)"), 1);
  pdfwrt_setCompression(doc, 1);
  EXPECT_EQ(pdfwrt_initPage(doc, 1, 0, "0 0 200 100", "0 0 200 100"), 0);
  // A red square from (20, 20) to (60, 60), which a test later looks for in the rendered page.
  pdfwrt_content_puts(doc, "1 0 0 rg 20 20 40 40 re f\n");
  EXPECT_EQ(pdfwrt_writeFile(doc, user, owner, strong, permissions), 1);
  const std::string path = TempPath(name);
  EXPECT_EQ(pdfwrt_saveOutputAs(doc, path.c_str()), 1);
  pdfwrt_close(doc);
  return path;
}

}  // namespace

TEST(PdfWrtSecurity, PermissionValues) {
  // The base value -3904 has the permission bits clear, and each granted right adds its bit, here
  // 4 and 16.
  EXPECT_EQ(pdfwrt_permissions(0, 1, 0, 1, 0, 0, 0), -3904 + 4 + 16);
  // The strong form with every flag set adds 4 + 8 + 16 + 32 + 512 + 1024 + 2048 = 3644, and -3904
  // + 3644 = -260.
  EXPECT_EQ(pdfwrt_permissions(1, 1, 1, 1, 1, 1, 1), -260);
  // The third and the last flag have no effect without the strong form, so the base value comes
  // back unchanged.
  EXPECT_EQ(pdfwrt_permissions(0, 0, 1, 0, 0, 0, 1), -3904);
}

TEST(PdfWrtSecurity, EntriesFollowTheHandler) {
  uint8_t o[32], u[32], o2[32];
  // The owner entry has to come first, since the user entry is computed from it along with the
  // permissions and the file identifier.
  pdfwrt_computeOwnerEntry(1, 16, "owner", "user", o);
  pdfwrt_computeUserEntry(1, 16, "user", o, -3904, kPdfFileId, u);
  // In the strong form only the first 16 bytes of the user entry carry a value; this writer fills
  // the rest with zeros.
  for (int i = 16; i < 32; ++i) EXPECT_EQ(u[i], 0);
  // Passwords agreeing in their first 32 bytes give the same entries.
  const std::string a(40, 'a');
  // The two passwords are 40 characters long and differ only from the 33rd on.
  std::string b(32, 'a');
  b += "bbbbbbbb";
  pdfwrt_computeOwnerEntry(0, 5, a.c_str(), "u", o);
  pdfwrt_computeOwnerEntry(0, 5, b.c_str(), "u", o2);
  EXPECT_EQ(std::memcmp(o, o2, 32), 0);
  // Empty owner: computed from the user password.
  pdfwrt_computeOwnerEntry(0, 5, "", "pw", o);
  pdfwrt_computeOwnerEntry(0, 5, "pw", "pw", o2);
  EXPECT_EQ(std::memcmp(o, o2, 32), 0);
  uint8_t key[16] = {1, 2, 3, 4, 5};
  uint8_t data[] = "some (data)\r";
  uint8_t copy[sizeof data];
  std::memcpy(copy, data, sizeof data);
  // RC4 XORs the data with a keystream, so a second call with the same object number, generation
  // and key restores it. The length is 13 bytes, as sizeof includes the closing zero.
  pdfwrt_encryptObjectData(7, 0, key, 5, data, sizeof data);
  EXPECT_NE(std::memcmp(copy, data, sizeof data), 0);
  pdfwrt_encryptObjectData(7, 0, key, 5, data, sizeof data);
  EXPECT_EQ(std::memcmp(copy, data, sizeof data), 0);
}

TEST(PdfWrtSecurity, QpdfOpensOnlyWithTheRightPassword) {
  struct Case {
    int strong;
    const char* revision;
  };
  // The weak form must be written as revision 2 and the strong one as revision 3. The strong one
  // also needs a PDF 1.4 header, which is checked below. The lone parenthesis in the user password
  // is quoted for the shell in each command.
  for (const Case& c : {Case{0, "/R 2"}, Case{1, "/R 3"}}) {
    const std::string path = WriteEncrypted("enc" + std::to_string(c.strong) + ".pdf", "us(er", "owner", c.strong,
                                            pdfwrt_permissions(c.strong, 1, 1, 0, 0, 0, 0));
    const std::string bytes = ReadFileBytes(path);
    EXPECT_NE(bytes.find(c.revision), std::string::npos);
    if (c.strong) {
      EXPECT_EQ(bytes.compare(0, 9, "%PDF-1.4\n"), 0);
    }
    EXPECT_EQ(bytes.find("Secret"), std::string::npos) << "information strings are encrypted";
    std::string out;
    EXPECT_EQ(RunCommand("qpdf --check --password='us(er' '" + path + "'", &out), 0) << out;
    EXPECT_EQ(RunCommand("qpdf --check --password=owner '" + path + "'", &out), 0) << out;
    EXPECT_NE(RunCommand("qpdf --check --password=wrong '" + path + "'", &out), 0) << out;
    EXPECT_NE(out.find("invalid password"), std::string::npos) << out;
    const std::string plain = path + ".plain.pdf";
    // Decrypting to a plain copy shows that the author string is intact and not merely unreadable
    // in the protected file.
    EXPECT_EQ(RunCommand("qpdf --password='us(er' --decrypt '" + path + "' '" + plain + "'", &out), 0) << out;
    EXPECT_EQ(RunCommand("pdfinfo '" + plain + "'", &out), 0);
    EXPECT_NE(out.find("Author:          Secret (author)"), std::string::npos) << out;
    Raster r = RenderPage(path, 1, 72, "us(er");
    ASSERT_EQ(r.width, 200);
    // The page is 100 points high, so row 60 from the top is y = 40. The pixel (40, 60) is the
    // middle of the red square.
    const Rgb c1 = r.At(40, 60);
    EXPECT_TRUE(c1.r > 200 && c1.g < 60) << c1.r << "," << c1.g << "," << c1.b;
  }
}

TEST(PdfWrtSecurity, EmptyPasswordsOpenWithoutAsking) {
  const std::string path = WriteEncrypted("empty_pw.pdf", "", "", 1, -3904);
  std::string out;
  EXPECT_EQ(RunCommand("qpdf --check '" + path + "'", &out), 0) << out;
  // The report still names revision 3, so the file is encrypted although no password was given on
  // the command line.
  EXPECT_NE(out.find("R = 3"), std::string::npos) << out;
}

namespace {

// The value after "label" on its line of qpdf's encryption report.
std::string ReportValue(const std::string& report, const std::string& label) {
  // Returns an empty string if the label is missing, and the rest of the text if no newline
  // follows. With "Encryption key = ab" the label takes 17 characters, the newline is at 19, and
  // 19 - 0 - 17 = 2 characters are returned.
  const size_t at = report.find(label);
  if (at == std::string::npos) return "";
  const size_t end = report.find('\n', at);
  return report.substr(at + label.size(), end == std::string::npos ? std::string::npos : end - at - label.size());
}

std::string FirstId(const std::string& bytes) {
  // Searches from the end, as the trailer comes last in the file. The offset 5 skips "/ID[<", and
  // 32 hex digits make a 16-byte identifier.
  const size_t at = bytes.rfind("/ID[<");
  return at == std::string::npos ? "" : bytes.substr(at + 5, 32);
}

}  // namespace

// Two files protected with one password must not share their RC4 key: with
// the same object numbers their keystreams would repeat, and XOR-ing the two
// files would give away the plain text.
TEST(PdfWrtSecurity, EveryFileHasItsOwnIdentifierAndKey) {
  for (int strong : {0, 1}) {
    std::string ids[2], keys[2];
    for (int i = 0; i < 2; ++i) {
      // Both files of a pair get the same passwords, permissions and content, so different keys
      // can only come from the identifier.
      const std::string path = WriteEncrypted("same_pw_" + std::to_string(strong) + std::to_string(i) + ".pdf",
                                              "same", "same-owner", strong, -3904);
      ids[i] = FirstId(ReadFileBytes(path));
      ASSERT_EQ(ids[i].size(), 32u);
      std::string out;
      ASSERT_EQ(RunCommand("qpdf --show-encryption --show-encryption-key --password=same '" + path + "'", &out), 0)
          << out;
      keys[i] = ReportValue(out, "Encryption key = ");
      // The key is reported in hex: 16 bytes give 32 digits in the strong form, 5 bytes give 10 in
      // the weak one.
      EXPECT_EQ(keys[i].size(), strong ? 32u : 10u) << out;
      EXPECT_NE(RunCommand("qpdf --check --password=other '" + path + "'", &out), 0) << out;
      EXPECT_NE(RunCommand("mutool draw -q -p other -o /dev/null '" + path + "' 1 2>&1", &out), 0) << out;
      EXPECT_EQ(RunCommand("mutool draw -q -p same -o '" + path + ".png' '" + path + "' 1", &out), 0) << out;
      EXPECT_TRUE(FileExists(path + ".png"));
    }
    EXPECT_NE(ids[0], ids[1]) << strong;
    EXPECT_NE(keys[0], keys[1]) << strong;
  }
}

// A file without protection gets a fresh identifier too, and both elements
// of /ID are that identifier.
TEST(PdfWrtSecurity, PlainFilesHaveFreshIdentifiers) {
  std::string ids[2];
  for (int i = 0; i < 2; ++i) {
    const std::string path = WriteEncrypted("plain_id" + std::to_string(i) + ".pdf", nullptr, nullptr, 0, 0);
    const std::string bytes = ReadFileBytes(path);
    ids[i] = FirstId(bytes);
    ASSERT_EQ(ids[i].size(), 32u);
    EXPECT_NE(bytes.find("/ID[<" + ids[i] + "><" + ids[i] + ">]"), std::string::npos);
    std::string out;
    EXPECT_EQ(RunCommand("qpdf --check '" + path + "'", &out), 0) << out;
  }
  EXPECT_NE(ids[0], ids[1]);
}
