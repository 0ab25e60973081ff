// PKCS#7 signature check over libcrypto, bound at run time by name through
// the shared crypto binding: digests over the signed bytes, every signer
// verified against the store, the signer certificate's details recorded.
#include <algorithm>
#include <cctype>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include "CryptoLib.h"
#include "PdfAdaptations.h"
#include "vkstatus.h"

namespace pkcs7_verify_detail {

// This one list yields both the members and the lookups of CryptoCalls, so a newly called function
// needs only an entry here. Entries must be exported functions, not header macros, which is why
// stacks go through OPENSSL_sk_num and OPENSSL_sk_value. One name missing from the library makes
// Bind fail, and with it the whole check.
#define VK_PKCS7_FUNCTIONS(X)                                                                                     \
  X(X509_STORE_CTX_new) X(X509_STORE_CTX_free) X(X509_STORE_CTX_cleanup) X(OPENSSL_init_crypto) X(EVP_add_digest) \
  X(EVP_md5) X(EVP_sha1) X(ERR_clear_error) X(X509_STORE_set_verify_cb) X(PKCS7_dataInit) X(BIO_read)           \
  X(BIO_free_all) X(PKCS7_get_signer_info) X(OPENSSL_sk_num) X(OPENSSL_sk_value)                                 \
  X(X509_find_by_issuer_and_serial) X(PKCS7_dataVerify) X(X509_STORE_CTX_get_error)                              \
  X(X509_STORE_CTX_get_error_depth) X(X509_STORE_CTX_set_error) X(X509_STORE_CTX_get0_cert) X(X509_get_version)  \
  X(X509_get0_pubkey) X(EVP_PKEY_get_bits) X(X509_get0_pubkey_bitstr) X(X509_get_serialNumber)                   \
  X(ASN1_STRING_length) X(ASN1_STRING_get0_data) X(ASN1_STRING_type) X(X509_get_issuer_name)                     \
  X(X509_get_subject_name) X(i2d_X509_NAME) X(X509_digest) X(X509_get_extension_flags)     \
  X(X509_get_key_usage) X(X509_get0_notBefore) X(X509_get0_notAfter) X(ERR_peek_error) X(ERR_error_string_n)    \
  X(ERR_peek_last_error)                                                                                         \
  X(X509_verify_cert_error_string) X(OBJ_obj2nid) X(CRYPTO_free) X(d2i_PKCS7) X(PKCS7_free) X(BIO_new_mem_buf)  \
  X(X509_STORE_new) X(X509_STORE_free) X(X509_STORE_add_cert) X(BIO_pop) X(BIO_free) X(X509_NAME_entry_count)     \
  X(X509_NAME_get_entry) X(X509_NAME_ENTRY_get_object) X(X509_NAME_ENTRY_get_data) X(OBJ_nid2sn) X(OBJ_obj2txt)  \
  X(ASN1_STRING_to_UTF8)

// The functions this check calls, looked up for each check so that an
// unloaded library never leaves stale pointers behind.
struct CryptoCalls {
// The pointer type comes from the header's own declaration, so a call with wrong arguments fails
// to compile although the address is found at run time.
#define VK_PKCS7_MEMBER(name) decltype(&::name) name = nullptr;
  VK_PKCS7_FUNCTIONS(VK_PKCS7_MEMBER)
#undef VK_PKCS7_MEMBER
  bool Bind() {
    bool all = true;
#define VK_PKCS7_BIND(name)                                                   \
  name = reinterpret_cast<decltype(&::name)>(CryptoLib_Symbol(#name));        \
  all = all && name != nullptr;
    VK_PKCS7_FUNCTIONS(VK_PKCS7_BIND)
#undef VK_PKCS7_BIND
    return all;
  }
};

// The verification callback has no user pointer: it reads these calls.
thread_local const CryptoCalls* t_calls = nullptr;

// Runs inside PKCS7_dataVerify, so t_calls must point at bound calls on this thread;
// pkcs7_verify_signers sets it beforehand.
int VerifyCallback(int ok, X509_STORE_CTX* ctx) {
  const CryptoCalls& c = *t_calls;
  // A failure at depth 6 or more is renamed to a too-long chain. That code is not in the list
  // below, so ok (0) is returned and the chain check stops.
  if (!ok && c.X509_STORE_CTX_get_error_depth(ctx) > 5) c.X509_STORE_CTX_set_error(ctx, X509_V_ERR_CERT_CHAIN_TOO_LONG);
  switch (c.X509_STORE_CTX_get_error(ctx)) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_INVALID_PURPOSE:
    case X509_V_ERR_KEYUSAGE_NO_CERTSIGN:
      // Returning 1 lets the library go on to the signature itself. The error code stays in the
      // context, where VerifySigners finds it and still refuses the signer.
      return 1;  // recorded, and reported after the chain check
    default:
      return ok;
  }
}

// Cuts the text to fit and ends it with a zero byte: a buffer of 4 bytes receives "Dig" from
// "Digest mismatch". A null or empty buffer is left alone.
void CopyText(char* out, size_t size, const std::string& text) {
  if (!out || size == 0) return;
  const size_t n = std::min(size - 1, text.size());
  memcpy(out, text.data(), n);
  out[n] = 0;
}

// Lowercase hexadecimal of any length (long serials and keys included).
char* HexCopy(const unsigned char* bytes, size_t length) {
  static const char kDigits[] = "0123456789abcdef";
  // Plain malloc is used because v_pdf_clear_signature_details releases these strings with free.
  // Null means out of memory.
  char* text = static_cast<char*>(malloc(length * 2 + 1));
  if (!text) return nullptr;
  for (size_t i = 0; i < length; ++i) {
    // Each byte gives two digits, so leading zeros survive: 0x0A becomes "0a".
    text[2 * i] = kDigits[bytes[i] >> 4];
    text[2 * i + 1] = kDigits[bytes[i] & 15];
  }
  text[length * 2] = 0;
  return text;
}

// The copy is released with free, like the one from HexCopy, and is null when memory runs out.
char* StringCopy(const std::string& s) {
  char* text = static_cast<char*>(malloc(s.size() + 1));
  if (text) memcpy(text, s.c_str(), s.size() + 1);
  return text;
}

// The one-line form of a name ("/C=../CN=..") of any length, built entry by
// entry as the library's one-line form is, but with the value bytes
// themselves rather than \xHH escapes: UTF-16 and UTF-32 values (BMPString,
// UniversalString) become UTF-8, the others are kept as their bytes (UTF-8
// names read as text). Escaped text would cut UTF-16 names at their first
// zero byte once turned back into bytes.
std::string OneLineName(const CryptoCalls& c, const X509_NAME* name) {
  std::string out;
  // A null name has no entries and gives an empty string.
  const int count = name ? c.X509_NAME_entry_count(name) : 0;
  for (int i = 0; i < count; ++i) {
    const X509_NAME_ENTRY* entry = c.X509_NAME_get_entry(name, i);
    if (!entry) continue;
    const ASN1_OBJECT* object = c.X509_NAME_ENTRY_get_object(entry);
    const int nid = c.OBJ_obj2nid(object);
    const char* key = nid != NID_undef ? c.OBJ_nid2sn(nid) : nullptr;
    char numeric[80] = "";
    if (!key) {
      c.OBJ_obj2txt(numeric, sizeof numeric, object, 0);
      key = numeric;
    }
    out += '/';
    out += key;
    out += '=';
    const ASN1_STRING* value = c.X509_NAME_ENTRY_get_data(entry);
    // An entry without a value still leaves its "/key=" in the text.
    if (!value) continue;
    const int type = c.ASN1_STRING_type(value);
    if (type == V_ASN1_BMPSTRING || type == V_ASN1_UNIVERSALSTRING) {
      unsigned char* utf8 = nullptr;
      const int n = c.ASN1_STRING_to_UTF8(&utf8, value);
      if (n >= 0 && utf8) {
        out.append(reinterpret_cast<const char*>(utf8), size_t(n));
        // The converted text was allocated by libcrypto and must go back to its allocator.
        // OPENSSL_free is only a macro over CRYPTO_free, hence the explicit file and line
        // arguments.
        c.CRYPTO_free(utf8, __FILE__, __LINE__);
        continue;
      }
      // The conversion failed, so the value falls through to being copied as raw bytes. Releasing
      // a null pointer does nothing here.
      c.CRYPTO_free(utf8, __FILE__, __LINE__);
    }
    const int length = c.ASN1_STRING_length(value);
    // ASN.1 strings carry a length and need not end in a zero byte, so exactly that many bytes are
    // appended.
    const unsigned char* bytes = c.ASN1_STRING_get0_data(value);
    if (bytes && length > 0) out.append(reinterpret_cast<const char*>(bytes), size_t(length));
  }
  return out;
}

// Keeps the encoded form of the name, including the string types that the readable form loses.
// Given a null der, i2d_X509_NAME allocates the buffer itself, so it is released through
// CRYPTO_free.
char* NameBytesHex(const CryptoCalls& c, const X509_NAME* name) {
  unsigned char* der = nullptr;
  const int n = c.i2d_X509_NAME(name, &der);
  if (n <= 0 || !der) return nullptr;
  char* hex = HexCopy(der, size_t(n));
  c.CRYPTO_free(der, __FILE__, __LINE__);
  return hex;
}

// Reads exactly n decimal digits, so the caller must have checked the length. Any other character
// gives -1: "07" is 7 and "7Z" is -1.
int Digits(const unsigned char* p, int n) {
  int v = 0;
  for (int i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return -1;
    v = v * 10 + (p[i] - '0');
  }
  return v;
}

// Seconds since 1970 (UTC) of an ASN.1 time: UTCTime, GeneralizedTime, or
// else MMDDHHMMSS with the year 1900.
int64_t TimeSeconds(const CryptoCalls& c, const ASN1_TIME* t) {
  // Zero stands for a missing or unreadable time, and equally for the first second of 1970.
  if (!t) return 0;
  const unsigned char* p = c.ASN1_STRING_get0_data(t);
  const int n = c.ASN1_STRING_length(t);
  const int type = c.ASN1_STRING_type(t);
  int year = 1900, at = 0;
  if (type == V_ASN1_UTCTIME && n >= 12) {
    const int yy = Digits(p, 2);
    year = yy >= 70 ? 1900 + yy : 2000 + yy;
    at = 2;
  } else if (type == V_ASN1_GENERALIZEDTIME && n >= 14) {
    year = Digits(p, 4);
    // at is the offset of the month digits: 4 after a four-digit year, 2 after a two-digit one,
    // and 0 when the text has no year. Ten digits must follow it, which gives the minimum lengths
    // 14, 12 and 10.
    at = 4;
  } else if (n < 10) {
    return 0;
  }
  // For the UTCTime "250102030405Z", at is 2, so this reads month 1, day 2 and the time 03:04:05.
  const int month = Digits(p + at, 2), day = Digits(p + at + 2, 2), hour = Digits(p + at + 4, 2),
            minute = Digits(p + at + 6, 2), second = Digits(p + at + 8, 2);
  // Digits gives -1 for a malformed field, so one bad character from the month to the seconds
  // turns the whole time into 0.
  if (year < 0 || month < 1 || month > 12 || day < 1 || hour < 0 || minute < 0 || second < 0) return 0;
  // Days from the civil date (proleptic Gregorian), no time-zone tables.
  const int y = year - (month <= 2);
  // Years are counted from March, so a leap day falls at the end of its year and January and
  // February belong to the year before. For 1 January 1970, y is 1969, era 4, yoe 369, doy 306 and
  // doe 135080, and 4 * 146097 + 135080 - 719468 gives day 0. The y - 399 makes the division round
  // down for negative years.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t days = int64_t(era) * 146097 + doe - 719468;
  return days * 86400 + hour * 3600 + minute * 60 + second;
}

// Runs once per signer on the same record, so the record ends up describing the last signer
// examined.
void FillResult(const CryptoCalls& c, X509* cert, PdfSignatureResult* r) {
  if (!cert || !r) return;
  // Releases the strings of the signer before; overwriting the pointers below would leak them.
  v_pdf_clear_signature_details(r);
  // The certificate stores its version counted from zero, so a stored 2 is reported as version 3.
  r->version = int(c.X509_get_version(cert)) + 1;
  if (EVP_PKEY* key = c.X509_get0_pubkey(cert)) {
    r->keyBits = c.EVP_PKEY_get_bits(key);
    if (ASN1_BIT_STRING* bits = c.X509_get0_pubkey_bitstr(cert))
      r->publicKey = HexCopy(c.ASN1_STRING_get0_data(bits), size_t(c.ASN1_STRING_length(bits)));
  }
  if (const ASN1_INTEGER* serial = c.X509_get_serialNumber(cert))
    r->serialNumber = HexCopy(c.ASN1_STRING_get0_data(serial), size_t(c.ASN1_STRING_length(serial)));
  const X509_NAME* issuer = c.X509_get_issuer_name(cert);
  const X509_NAME* subject = c.X509_get_subject_name(cert);
  r->issuerName = StringCopy(OneLineName(c, issuer));
  r->subjectName = StringCopy(OneLineName(c, subject));
  r->issuerNameBytes = NameBytesHex(c, issuer);
  r->subjectNameBytes = NameBytesHex(c, subject);
  unsigned char sha1[EVP_MAX_MD_SIZE];
  unsigned int sha1Length = 0;
  // The digest covers the whole encoded certificate: 20 bytes, so 40 hexadecimal digits. If it
  // fails, fingerprint stays null from the clearing above.
  if (c.X509_digest(cert, c.EVP_sha1(), sha1, &sha1Length) == 1) r->fingerprint = HexCopy(sha1, sha1Length);
  // Without a key-usage extension, X509_get_key_usage returns a value with all bits set, which
  // would read as every usage allowed. The flag is tested first so that such a certificate reports
  // 0.
  const uint32_t usage = (c.X509_get_extension_flags(cert) & EXFLAG_KUSAGE) ? c.X509_get_key_usage(cert) : 0;
  // libcrypto's bits (digitalSignature 0x80 ... decipherOnly 0x8000) in the record's order.
  static const uint32_t kBits[][2] = {{KU_DIGITAL_SIGNATURE, 2}, {KU_NON_REPUDIATION, 4}, {KU_KEY_ENCIPHERMENT, 8},
                                      {KU_DATA_ENCIPHERMENT, 0x10}, {KU_KEY_AGREEMENT, 0x20}, {KU_KEY_CERT_SIGN, 0x40},
                                      {KU_CRL_SIGN, 0x80}, {KU_ENCIPHER_ONLY, 0x100}, {KU_DECIPHER_ONLY, 0x200}};
  r->keyUsage = 0;
  // A certificate for digital signature and non-repudiation has 0x80 | 0x40 and is recorded as 2 |
  // 4 = 6.
  for (const auto& b : kBits)
    if (usage & b[0]) r->keyUsage |= int(b[1]);
  r->validFrom = TimeSeconds(c, c.X509_get0_notBefore(cert));
  r->validTo = TimeSeconds(c, c.X509_get0_notAfter(cert));
  // Set only after the fields are filled. A string may still be null, for instance when its
  // allocation failed.
  r->detailsPresent = 1;
}

// Bounds on what a hostile signature may make us do.
constexpr int kMaxSigners = 64;

// Gives 1 only when every signer passes, and 0 otherwise. The do block runs once, so that each
// break reaches the release code at the end. A failure during set-up leaves the error text empty.
int VerifySigners(const CryptoCalls& c, X509_STORE* store, PKCS7* p7, BIO* signedData, char* error, size_t errorSize,
                  PdfSignatureResult* result) {
  X509_STORE_CTX* ctx = c.X509_STORE_CTX_new();
  if (!ctx) return 0;
  int verdict = 0;
  BIO* digests = nullptr;
  do {
    if (c.OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_CIPHERS | OPENSSL_INIT_ADD_ALL_DIGESTS, nullptr) != 1) break;
    if (c.EVP_add_digest(c.EVP_md5()) != 1 || c.EVP_add_digest(c.EVP_sha1()) != 1) break;
    if (c.OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr) != 1) break;
    // Error texts are later taken from this thread's queue, so entries left by earlier work would
    // be reported as the reason for this signature.
    c.ERR_clear_error();
    // PKCS7_dataVerify sets up its context from the store, and the context takes the callback over
    // from there.
    c.X509_STORE_set_verify_cb(store, VerifyCallback);
    // Puts one digest filter for each digest algorithm of the message on top of signedData.
    digests = c.PKCS7_dataInit(p7, signedData);
    if (!digests) break;
    unsigned char block[4096];
    // The bytes themselves are thrown away. Reading to the end is what drives them through the
    // digest filters, and PKCS7_dataVerify later compares those digests.
    while (c.BIO_read(digests, block, sizeof block) > 0) {
    }
    STACK_OF(PKCS7_SIGNER_INFO)* signers = c.PKCS7_get_signer_info(p7);
    const int count = signers ? c.OPENSSL_sk_num(reinterpret_cast<OPENSSL_STACK*>(signers)) : 0;
    if (count <= 0) {
      CopyText(error, errorSize, "No signatures");
      break;
    }
    // The message type decides which member of the union p7->d is valid, so it has to be checked
    // before the certificates are reached. The list stays owned by p7.
    const int nid = c.OBJ_obj2nid(p7->type);
    STACK_OF(X509)* certs = nid == NID_pkcs7_signed              ? p7->d.sign->cert
                            : nid == NID_pkcs7_signedAndEnveloped ? p7->d.signed_and_enveloped->cert
                                                                   : nullptr;
    verdict = 1;
    for (int i = 0; i < count && verdict; ++i) {
      // The first 64 signers are checked; a message with a 65th fails even when all of those
      // passed.
      if (i >= kMaxSigners) {
        CopyText(error, errorSize, "Too many signers");
        verdict = 0;
        break;
      }
      auto* si = static_cast<PKCS7_SIGNER_INFO*>(c.OPENSSL_sk_value(reinterpret_cast<OPENSSL_STACK*>(signers), i));
      // A signer names its certificate by issuer and serial number, and that certificate must be
      // carried in the message itself.
      X509* cert = certs && si && si->issuer_and_serial
                       ? c.X509_find_by_issuer_and_serial(certs, si->issuer_and_serial->issuer,
                                                          si->issuer_and_serial->serial)
                       : nullptr;
      if (!cert) {
        CopyText(error, errorSize, "Certificate missing");
        verdict = 0;
        break;
      }
      // The key-usage extension stays: a certificate that may not sign fails.
      const int rc = c.PKCS7_dataVerify(store, ctx, digests, p7, si);
      // This can be non-zero even when rc is positive, because VerifyCallback lets some errors
      // pass. It must be read before the next signer reuses the context.
      const int chainError = c.X509_STORE_CTX_get_error(ctx);
      X509* verified = c.X509_STORE_CTX_get0_cert(ctx);
      // Filled before the verdict on this signer is known, so a refused signature still shows
      // whose it was.
      FillResult(c, verified ? verified : cert, result);
      // Both are needed: rc covers the signature and chainError the errors that the callback let
      // through, such as an expired certificate.
      if (rc > 0 && chainError == 0) continue;
      verdict = 0;
      if (result) result->failureKind = 0;
      if (rc <= 0 && chainError != 0) {
        // The chain check itself stopped. The message is the oldest entry in the queue, the first
        // thing that went wrong.
        char text[256] = {};
        c.ERR_error_string_n(c.ERR_peek_error(), text, sizeof text);
        CopyText(error, errorSize, text);
        if (result) result->failureKind = 2;
      } else if (rc <= 0) {
        // The chain held: the signed bytes' digest differs from the signed
        // attributes' message digest, or the signature over them is wrong.
        const unsigned long last = c.ERR_peek_last_error();
        // The newest queue entry tells the two cases apart. Library and reason are compared
        // together, since reason numbers are only unique within one library.
        const bool digest = ERR_GET_LIB(last) == ERR_LIB_PKCS7 && ERR_GET_REASON(last) == PKCS7_R_DIGEST_FAILURE;
        CopyText(error, errorSize, digest ? "Digest mismatch" : "Signature mismatch");
        if (result) result->failureKind = digest ? kFailureDigest : kFailureSignature;
      } else {
        // The signature is right but the chain has an error that the callback let pass. The text
        // joins the reason, its code and the signer, as in "certificate has expired(10): /C=..",
        // and failureKind stays 0.
        char head[300];
        snprintf(head, sizeof head, "%s(%d): ", c.X509_verify_cert_error_string(chainError), chainError);
        CopyText(error, errorSize, head + OneLineName(c, c.X509_get_subject_name(cert)));
      }
    }
  } while (false);
  // The digest readers sit on the caller's reader, which stays the caller's.
  for (BIO* b = digests; b && b != signedData;) {
    // BIO_pop detaches the filter and returns the next one, so it must come before the release.
    // The loop ends at signedData, or at once when no filters were made.
    BIO* next = c.BIO_pop(b);
    c.BIO_free(b);
    b = next;
  }
  c.X509_STORE_CTX_cleanup(ctx);
  c.X509_STORE_CTX_free(ctx);
  return verdict;
}

// A Contents string longer than this is not a signature's hole.
constexpr int64_t kMaxContentsHole = int64_t(16) << 20;

// These are the six white-space characters of PDF syntax, the zero byte among them.
bool IsPdfWhitespace(unsigned char b) {
  return b == ' ' || b == '\r' || b == '\n' || b == '\t' || b == '\f' || b == 0;
}

// True when accept(byte, offset) holds for every byte of the file from
// from to to (stops at the first that fails).
template <typename Accept>
bool BytesAre(fz_context* ctx, fz_stream* file, int64_t from, int64_t to, Accept accept) {
  unsigned char block[4096];
  // This moves the document's shared read position, so code that reads the file afterwards must
  // seek first. An empty range is true without reading anything.
  fz_seek(ctx, file, from, SEEK_SET);
  for (int64_t at = from; at < to;) {
    const size_t want = size_t(std::min<int64_t>(to - at, int64_t(sizeof block)));
    const size_t got = fz_read(ctx, file, block, want);
    // The file ended before to was reached, so the bytes cannot all be accepted.
    if (got == 0) return false;
    for (size_t i = 0; i < got; ++i)
      if (!accept(block[i], at + int64_t(i))) return false;
    at += int64_t(got);
  }
  return true;
}

// What two ranges [0, a) and [b, end) cover: the whole file but a hole that
// is exactly the Contents string <...>, the same for an earlier revision
// (more than whitespace follows end), or less.
int RangeCoverage(fz_context* ctx, pdf_document* doc, const fz_range* ranges, int count) {
  // The ranges must already be known to lie inside the file, as v_pdf_check_signature ensures; the
  // sums below rely on it.
  if (count != 2 || ranges[0].offset != 0) return kCoversPart;
  const int64_t a = int64_t(ranges[0].length), b = ranges[1].offset;
  const int64_t end = b + int64_t(ranges[1].length);
  // The hole needs room for "<" and ">" at least. Overlapping ranges give a negative size and fail
  // here too, and the upper bound limits how much is scanned.
  if (b - a < 2 || b - a > kMaxContentsHole) return kCoversPart;
  // With a = 1000 and b = 3000, byte 1000 must be "<", byte 2999 ">", and everything between them
  // hexadecimal digits or white space. Any other content in the hole would be outside the
  // signature, so the result is then kCoversPart.
  const bool hole = BytesAre(ctx, doc->file, a, b, [a, b](unsigned char c, int64_t at) {
    if (at == a) return c == '<';
    if (at == b - 1) return c == '>';
    return isxdigit(c) != 0 || IsPdfWhitespace(c);
  });
  if (!hole) return kCoversPart;
  // When the second range ends at the end of the file this range is empty and counts as true. A
  // line break after the signed part does not make it an earlier revision.
  const bool tail = BytesAre(ctx, doc->file, end, doc->file_size, [](unsigned char c, int64_t) {
    return IsPdfWhitespace(c);
  });
  return tail ? kCoversDocument : kCoversEarlierRevision;
}

}  // namespace pkcs7_verify_detail

std::string decode_dn_hex_escapes(const char* text) {
  std::string out;
  if (!text) return out;
  // Gives the value of one hexadecimal digit in either case, or -1 for any other character.
  auto hex = [](char ch) {
    return ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10 : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
  };
  for (const char* p = text; *p; ++p) {
    // The characters are tested from left to right, so the check stops at the terminating zero and
    // never reads beyond it. An incomplete escape is copied as it stands.
    if (p[0] == '\\' && p[1] == 'x' && p[2] && p[3] && hex(p[2]) >= 0 && hex(p[3]) >= 0) {
      out += static_cast<char>(hex(p[2]) * 16 + hex(p[3]));
      // Three characters are skipped here and the loop skips the fourth: \x41 becomes the single
      // byte "A".
      p += 3;
    } else {
      out += *p;
    }
  }
  return out;
}

// The string fields must be null or come from malloc, so a new record has to be zeroed before its
// first use. Numbers such as keyBits keep their old values, and detailsPresent tells whether they
// count.
void v_pdf_clear_signature_details(PdfSignatureResult* r) {
  if (!r) return;
  for (char** field : {&r->issuerName, &r->subjectName, &r->serialNumber, &r->issuerNameBytes, &r->subjectNameBytes,
                       &r->fingerprint, &r->publicKey}) {
    free(*field);
    *field = nullptr;
  }
  r->detailsPresent = 0;
}

// The store, message and reader stay with the caller. 0 also covers missing arguments and a
// library that cannot be bound, both with an empty error text.
int pkcs7_verify_signers(X509_STORE* store, PKCS7* p7, BIO* signedData, char* error, size_t errorSize,
                         PdfSignatureResult* result) {
  if (error && errorSize) error[0] = 0;
  if (!store || !p7 || !signedData) return 0;
  pkcs7_verify_detail::CryptoCalls calls;
  if (!calls.Bind()) return 0;
  // calls lives on this stack frame, so the pointer is valid only during the check and is cleared
  // again before returning.
  pkcs7_verify_detail::t_calls = &calls;
  const int verdict = pkcs7_verify_detail::VerifySigners(calls, store, p7, signedData, error, errorSize, result);
  pkcs7_verify_detail::t_calls = nullptr;
  return verdict;
}

int v_pkcs7_check_detached(const uint8_t* signature, size_t signatureLength, const uint8_t* data, size_t dataLength,
                           char* error, size_t errorSize, PdfSignatureResult* result) {
  if (error && errorSize) error[0] = 0;
  // The library takes the data length as an int, hence the upper limit. Null data is accepted only
  // together with length 0.
  if (!signature || !signatureLength || (!data && dataLength) || signatureLength > INT32_MAX || dataLength > INT32_MAX)
    return VK_ERR_INVALID_PARAMETER;
  pkcs7_verify_detail::CryptoCalls c;
  if (!c.Bind()) return VK_ERR_NO_CRYPTO;
  // d2i_PKCS7 moves the pointer it is given past what it read, so it gets a copy.
  const unsigned char* p = signature;
  PKCS7* p7 = c.d2i_PKCS7(nullptr, &p, long(signatureLength));
  if (!p7) {
    pkcs7_verify_detail::CopyText(error, errorSize, "Not a PKCS#7 signature");
    return 0;
  }
  int verdict = 0;
  X509_STORE* store = c.X509_STORE_new();
  // The reader does not copy the bytes, so data must stay alive until the reader is released.
  // BIO_new_mem_buf refuses a null pointer even for length 0, hence the substitute.
  BIO* bio = c.BIO_new_mem_buf(data ? data : reinterpret_cast<const uint8_t*>(""), int(dataLength));
  if (store && bio) {
    // The certificates the signature carries make its store.
    const int nid = c.OBJ_obj2nid(p7->type);
    // Borrowed from p7. The store takes its own reference to each certificate it is given, so both
    // can be released independently below.
    STACK_OF(X509)* certs = nid == NID_pkcs7_signed && p7->d.sign ? p7->d.sign->cert : nullptr;
    const int n = certs ? c.OPENSSL_sk_num(reinterpret_cast<OPENSSL_STACK*>(certs)) : 0;
    for (int i = 0; i < n && i < 256; ++i)
      c.X509_STORE_add_cert(store, static_cast<X509*>(c.OPENSSL_sk_value(reinterpret_cast<OPENSSL_STACK*>(certs), i)));
    verdict = pkcs7_verify_signers(store, p7, bio, error, errorSize, result);
  }
  // The verification released only its digest filters, so the reader is still ours to free.
  if (bio) c.BIO_free(bio);
  if (store) c.X509_STORE_free(store);
  c.PKCS7_free(p7);
  // Empties this thread's error queue so that later users of the library do not find errors from
  // this check.
  c.ERR_clear_error();
  return verdict;
}

int v_pdf_check_signature(fz_context* ctx, pdf_document* doc, pdf_obj* signature, char* error, size_t errorSize,
                          PdfSignatureResult* result) {
  if (error && errorSize) error[0] = 0;
  if (!ctx || !doc || !signature) return VK_ERR_INVALID_PARAMETER;
  constexpr int kMaxRanges = 16;
  fz_range ranges[kMaxRanges];
  char* contents = nullptr;
  unsigned char* signedBytes = nullptr;
  size_t contentsLength = 0, signedLength = 0;
  int status = VK_SUCCESS;
  // These are changed inside fz_try and read after it, so without fz_var an error could leave
  // stale values for the release at the end.
  fz_var(contents);
  fz_var(signedBytes);
  fz_var(signedLength);
  fz_var(contentsLength);
  fz_var(status);
  // A range that cannot be read covers less than the document.
  if (result) result->coverage = kCoversPart;
  fz_try(ctx) {
    // With a null array the call only counts the ranges. The count must be checked before the
    // second call, which fills the fixed array of 16.
    const int count = pdf_signature_byte_range(ctx, doc, signature, nullptr);
    if (count <= 0 || count > kMaxRanges) fz_throw(ctx, FZ_ERROR_GENERIC, "bad byte range");
    pdf_signature_byte_range(ctx, doc, signature, ranges);
    const int64_t fileSize = doc->file_size;
    int64_t total = 0;
    for (int i = 0; i < count; ++i) {
      // The length is compared with what remains after the offset, which cannot overflow as offset
      // + length could. In a file of 1000 bytes, a range at 900 may have 100 bytes but not 101.
      if (ranges[i].offset < 0 || ranges[i].offset > fileSize ||
          ranges[i].length > uint64_t(fileSize - ranges[i].offset))
        fz_throw(ctx, FZ_ERROR_GENERIC, "byte range outside the file");
      // Two ranges of 600 bytes in a file of 1000 add up to 1200, so they must overlap. The limit
      // also keeps the allocation below no larger than the file, apart from its extra byte.
      total += int64_t(ranges[i].length);
      if (total > fileSize) fz_throw(ctx, FZ_ERROR_GENERIC, "byte ranges overlap");
    }
    // Stored before the signature is checked, so the coverage is known even when the verification
    // fails.
    const int coverage = pkcs7_verify_detail::RangeCoverage(ctx, doc, ranges, count);
    if (result) result->coverage = coverage;
    // The extra byte keeps the pointer non-null for a total of 0, since fz_malloc returns null for
    // size 0.
    signedBytes = static_cast<unsigned char*>(fz_malloc(ctx, size_t(total) + 1));
    for (int i = 0; i < count; ++i) {
      // RangeCoverage has moved the read position, so each range starts with its own seek.
      fz_seek(ctx, doc->file, ranges[i].offset, SEEK_SET);
      // The ranges are joined without the hole between them, because the signature's digest is
      // taken over exactly these bytes in this order.
      const size_t got = fz_read(ctx, doc->file, signedBytes + signedLength, size_t(ranges[i].length));
      if (got != size_t(ranges[i].length)) fz_throw(ctx, FZ_ERROR_GENERIC, "short read in the signed bytes");
      signedLength += got;
    }
    contentsLength = pdf_signature_contents(ctx, doc, signature, &contents);
  }
  fz_catch(ctx) { status = v_pdf_status_from_error(ctx); }
  // An error status from the block above is returned as it is; otherwise the verdict replaces it.
  int verdict = status;
  if (status == VK_SUCCESS) {
    verdict = contents && contentsLength
                  ? v_pkcs7_check_detached(reinterpret_cast<const uint8_t*>(contents), contentsLength, signedBytes,
                                           signedLength, error, errorSize, result)
                  : 0;
    // A more precise message from the check is kept; this text only fills an empty one.
    if (verdict == 0 && error && errorSize && !error[0]) pkcs7_verify_detail::CopyText(error, errorSize, "No signatures");
  }
  fz_free(ctx, contents);
  fz_free(ctx, signedBytes);
  return verdict;
}
