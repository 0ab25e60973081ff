// Signing with a PKCS#12 certificate (a detached PKCS#7 with SHA-256 over
// the byte ranges, through the engine's crypto table), and the signature
// records of a page range.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "PdfAdaptations.h"
#include "PdfContentFilter.h"
#include "PdfEngineCrypto.h"
#include "PdfEngineFrame.h"
#include "PdfEngineSave.h"
#include "PdfEngineSignatures.h"
#include "vkkrn_text.h"
#include "vkpdf.h"
#include "vkpdfpsengine_sign.h"
#include "vkstatus.h"

namespace pdf_engine_signatures_detail {

// Bounds on what a hostile file or certificate may make us do.
constexpr int32_t kMaxSignatureRecords = 100000;
// Keeps the length within int, which BIO_new_mem_buf takes; longer input gets no BIO in
// CreateDigest and so no signature.
constexpr size_t kMaxSignedBytes = size_t(1) << 30;
// Caps both the chain certificates embedded by CreateDigest and those counted into maxDigest by
// NewSigner. The two loops must share this limit, or the signature could outgrow the room reserved
// for it.
constexpr int kMaxChainCertificates = 32;

// A reference-counted signer that owns its certificate, key and chain and borrows the crypto
// table. NewSigner fills it with one reference, and the last DropSigner frees it.
struct EngineSigner {
  // Must stay the first member: the library passes back a pointer to this base, and the callbacks
  // cast it to EngineSigner.
  pdf_pkcs7_signer base;
  int refs;
  const pdfengine::CryptoTable* c;
  X509* cert;
  EVP_PKEY* key;
  STACK_OF(X509) * chain;
  // Upper bound in bytes for the encoded PKCS#7, fixed at creation because the space in the file
  // is reserved before the signature exists.
  size_t maxDigest;
};

// Frees the stack together with the certificates in it. A null chain, as with a PKCS#12 file that
// carries no extra certificates, is accepted.
void FreeCertificateStack(const pdfengine::CryptoTable& c, STACK_OF(X509) * chain) {
  if (chain)
    c.OPENSSL_sk_pop_free(reinterpret_cast<OPENSSL_STACK*>(chain),
                          reinterpret_cast<void (*)(void*)>(c.X509_free));
}

pdf_pkcs7_signer* KeepSigner(fz_context*, pdf_pkcs7_signer* signer) {
  if (signer) ++reinterpret_cast<EngineSigner*>(signer)->refs;
  return signer;
}

void DropSigner(fz_context* ctx, pdf_pkcs7_signer* base) {
  auto* s = reinterpret_cast<EngineSigner*>(base);
  // Each drop takes one reference away, and only the one that reaches zero goes on to free the
  // members.
  if (!s || --s->refs > 0) return;
  s->c->X509_free(s->cert);
  s->c->EVP_PKEY_free(s->key);
  FreeCertificateStack(*s->c, s->chain);
  fz_free(ctx, s);
}

// Returns the first entry of the given kind as UTF-8 allocated from the context, or null when the
// name has none or it cannot be converted. Raises when the copy cannot be allocated.
char* NamePart(fz_context* ctx, const pdfengine::CryptoTable& c, X509_NAME* name, int nid) {
  const int at = c.X509_NAME_get_index_by_NID(name, nid, -1);
  if (at < 0) return nullptr;
  ASN1_STRING* data = c.X509_NAME_ENTRY_get_data(c.X509_NAME_get_entry(name, at));
  unsigned char* utf8 = nullptr;
  if (!data || c.ASN1_STRING_to_UTF8(&utf8, data) < 0 || !utf8) return nullptr;
  // The text is copied because it comes from the crypto library's allocator, while the
  // distinguished name is released with the context's. The original is freed even when the copy
  // raises.
  char* out = nullptr;
  fz_try(ctx) out = fz_strdup(ctx, reinterpret_cast<char*>(utf8));
  fz_always(ctx) c.CRYPTO_free(utf8, __FILE__, __LINE__);
  fz_catch(ctx) fz_rethrow(ctx);
  return out;
}

pdf_pkcs7_distinguished_name* SigningName(fz_context* ctx, pdf_pkcs7_signer* base) {
  auto* s = reinterpret_cast<EngineSigner*>(base);
  // The struct starts zeroed, so a failure part way through leaves null parts that the drop in the
  // catch block can handle. On success the caller owns the result.
  pdf_pkcs7_distinguished_name* dn = fz_malloc_struct(ctx, pdf_pkcs7_distinguished_name);
  fz_try(ctx) {
    X509_NAME* name = s->c->X509_get_subject_name(s->cert);
    dn->cn = NamePart(ctx, *s->c, name, NID_commonName);
    dn->o = NamePart(ctx, *s->c, name, NID_organizationName);
    dn->ou = NamePart(ctx, *s->c, name, NID_organizationalUnitName);
    dn->email = NamePart(ctx, *s->c, name, NID_pkcs9_emailAddress);
    dn->c = NamePart(ctx, *s->c, name, NID_countryName);
  }
  fz_catch(ctx) {
    pdf_signature_drop_distinguished_name(ctx, dn);
    fz_rethrow(ctx);
  }
  return dn;
}

size_t MaxDigestSize(fz_context*, pdf_pkcs7_signer* base) { return reinterpret_cast<EngineSigner*>(base)->maxDigest; }

// Builds the detached signature over the whole stream and returns its encoded length, or 0 on any
// crypto failure or when it does not fit digestLength. Only reading the stream can raise, and that
// happens before any crypto object exists, so the cleanup below needs no try block.
int CreateDigest(fz_context* ctx, pdf_pkcs7_signer* base, fz_stream* in, unsigned char* digest, size_t digestLength) {
  auto* s = reinterpret_cast<EngineSigner*>(base);
  const pdfengine::CryptoTable& c = *s->c;
  fz_buffer* bytes = fz_read_all(ctx, in, 1 << 16);
  unsigned char* data = nullptr;
  const size_t length = fz_buffer_storage(ctx, bytes, &data);
  int written = 0;
  BIO* bio = length <= kMaxSignedBytes ? c.BIO_new_mem_buf(data, int(length)) : nullptr;
  const int flags = PKCS7_BINARY | PKCS7_DETACHED;
  // PKCS7_PARTIAL leaves the structure open, so that the signer can be added with SHA-256 chosen
  // explicitly and the chain after it. PKCS7_final then hashes the data and signs.
  PKCS7* p7 = bio ? c.PKCS7_sign(nullptr, nullptr, nullptr, nullptr, flags | PKCS7_PARTIAL) : nullptr;
  if (p7 && c.PKCS7_sign_add_signer(p7, s->cert, s->key, c.EVP_sha256(), flags)) {
    bool ok = true;
    const int n = s->chain ? c.OPENSSL_sk_num(reinterpret_cast<OPENSSL_STACK*>(s->chain)) : 0;
    for (int i = 0; i < n && i < kMaxChainCertificates && ok; ++i)
      ok = c.PKCS7_add_certificate(
               p7, static_cast<X509*>(c.OPENSSL_sk_value(reinterpret_cast<OPENSSL_STACK*>(s->chain), i))) == 1;
    if (ok && c.PKCS7_final(p7, bio, flags) == 1) {
      // With a null output the encoder only reports the length, so the size is checked before a
      // byte is written to digest.
      const int need = c.i2d_PKCS7(p7, nullptr);
      if (need > 0 && size_t(need) <= digestLength) {
        // The encoder advances the pointer it is given, hence a copy of digest.
        unsigned char* out = digest;
        written = c.i2d_PKCS7(p7, &out);
      }
    }
  }
  if (p7) c.PKCS7_free(p7);
  if (bio) c.BIO_free(bio);
  // Empties the library's error queue, so that a failure here is not mistaken for one of a later
  // call.
  c.ERR_clear_error();
  fz_drop_buffer(ctx, bytes);
  return written > 0 ? written : 0;
}

// The signer of a PKCS#12 file: VK_SUCCESS, -1864, -14 when it cannot be
// read, -912 when the password does not open it, -16 when the password is
// right but its ciphers (RC2 of older writers) need the crypto library's
// legacy provider and that cannot be loaded, -9 when it still does not
// decode.
int NewSigner(fz_context* ctx, const char* path, const char* password, EngineSigner** out) {
  *out = nullptr;
  const pdfengine::CryptoTable* c = pdfengine::BoundCrypto();
  if (!c) return VK_ERR_NO_CRYPTO;
  BIO* file = c->BIO_new_file(path, "rb");
  if (!file) {
    c->ERR_clear_error();
    return VK_ERR_FILE_OPEN;
  }
  PKCS12* p12 = c->d2i_PKCS12_bio(file, nullptr);
  c->BIO_free(file);
  if (!p12) {
    c->ERR_clear_error();
    return VK_ERR_FILE_OPEN;
  }
  X509* cert = nullptr;
  EVP_PKEY* key = nullptr;
  STACK_OF(X509)* chain = nullptr;
  const char* secret = password ? password : "";
  // Returns true with cert and key set, or false with all three outputs released and null again.
  // The reset matters for the second attempt: PKCS12_parse appends to a chain that is not null.
  auto parse = [&] {
    const int parsed = c->PKCS12_parse(p12, secret, &key, &cert, &chain);
    c->ERR_clear_error();
    if (parsed == 1 && cert && key) return true;
    if (cert) c->X509_free(cert);
    if (key) c->EVP_PKEY_free(key);
    FreeCertificateStack(*c, chain);
    cert = nullptr, key = nullptr, chain = nullptr;
    return false;
  };
  int status = VK_SUCCESS;
  // A failed parse does not tell a wrong password from an unsupported cipher, so the MAC is
  // checked separately. Only when it opens are the legacy ciphers loaded and the parse tried once
  // more. A library without OSSL_PROVIDER_load has no provider to load, so the failure is then
  // reported as a format error.
  if (!parse()) {
    // A MAC the password opens: the bags' cipher is what failed.
    const bool macOpens = c->PKCS12_verify_mac && c->PKCS12_verify_mac(p12, secret, -1) == 1;
    c->ERR_clear_error();
    if (!macOpens)
      status = VK_ERR_WRONG_PASSWORD;
    else if (!c->OSSL_PROVIDER_load)
      status = VK_ERR_FORMAT;
    else if (pdfengine::LoadLegacyCiphers(*c) != VK_SUCCESS)
      status = VK_ERR_NOT_AVAILABLE;
    else if (!parse())
      status = VK_ERR_FORMAT;
  }
  // The certificate, key and chain are objects of their own by now and outlive the container.
  c->PKCS12_free(p12);
  if (status != VK_SUCCESS) {
    if (status == VK_ERR_NOT_AVAILABLE)
      fz_warn(ctx, "the certificate's ciphers need the crypto library's legacy provider, which cannot be loaded");
    return status;
  }
  EngineSigner* s = nullptr;
  // An allocation error is turned into a null pointer instead of being passed on, because the
  // crypto objects still have to be freed here and callers expect a status.
  fz_try(ctx) s = fz_malloc_struct(ctx, EngineSigner);
  fz_catch(ctx) s = nullptr;
  if (!s) {
    c->X509_free(cert);
    c->EVP_PKEY_free(key);
    FreeCertificateStack(*c, chain);
    return VK_ERR_NO_MEMORY;
  }
  s->base.keep = KeepSigner;
  s->base.drop = DropSigner;
  s->base.get_signing_name = SigningName;
  s->base.max_digest_size = MaxDigestSize;
  s->base.create_digest = CreateDigest;
  // The caller holds this first reference. From here on the certificate, key and chain belong to
  // the signer and are freed by DropSigner.
  s->refs = 1;
  s->c = c;
  s->cert = cert;
  s->key = key;
  s->chain = chain;
  // The certificates, the signature value and room for the attributes.
  size_t size = size_t(c->i2d_X509(cert, nullptr)) + size_t(c->EVP_PKEY_size(key)) + 1024;
  const int n = chain ? c->OPENSSL_sk_num(reinterpret_cast<OPENSSL_STACK*>(chain)) : 0;
  for (int i = 0; i < n && i < kMaxChainCertificates; ++i)
    size += size_t(c->i2d_X509(static_cast<X509*>(c->OPENSSL_sk_value(reinterpret_cast<OPENSSL_STACK*>(chain), i)),
                               nullptr));
  // For example, a 700-byte certificate with a 256-byte signature and no chain gives 700 + 256 +
  // 1024 = 1980, raised to 2048; a 900-byte one gives 2180 and is kept.
  s->maxDigest = size < 2048 ? 2048 : size;
  *out = s;
  return VK_SUCCESS;
}

// The record's status: undecodable data first, then what the check found
// wrong with the signed bytes, then what the byte range leaves out.
int RecordStatus(int verdict, bool signedField, const PdfSignatureResult& r) {
  // The first match wins, so the order ranks the findings: a signature with a digest mismatch that
  // also covers just an earlier revision is reported as a mismatch, not as changed afterwards.
  if (r.failureKind == kFailureCrypto) return VK_PDF_SIGNATURE_UNREADABLE;
  if (r.failureKind == kFailureDigest) return VK_PDF_SIGNATURE_DIGEST_MISMATCH;
  if (r.failureKind == kFailureSignature) return VK_PDF_SIGNATURE_INVALID;
  if (r.coverage == kCoversPart) return VK_PDF_SIGNATURE_PARTIAL_RANGE;
  // The check raised no objection, yet a signed field yielded no certificate details. Unsigned
  // fields have none to yield and are left out of this test.
  if (verdict == 0 && signedField && !r.detailsPresent) return VK_PDF_SIGNATURE_UNREADABLE;
  if (r.coverage == kCoversEarlierRevision) return VK_PDF_SIGNATURE_CHANGED_AFTER;
  return VK_PDF_SIGNATURE_INTACT;
}

bool IsSignatureWidget(fz_context* ctx, pdf_annot* widget) {
  return pdf_widget_type(ctx, widget) == PDF_WIDGET_TYPE_SIGNATURE;
}

bool WidgetNamed(fz_context* ctx, pdf_annot* widget, const char* name) {
  char* full = pdf_field_name(ctx, pdf_annot_obj(ctx, widget));
  const bool same = full && strcmp(full, name) == 0;
  // The full name is allocated for the caller, so it is freed after the comparison.
  fz_free(ctx, full);
  return same;
}

// "DigitalSignature", or the first "DigitalSignatureN" no signature widget
// of the page is named.
std::string FreeFieldName(fz_context* ctx, pdf_page* page) {
  std::string candidate = "DigitalSignature";
  int counter = 1;
  for (pdf_annot* w = pdf_first_widget(ctx, page); w;) {
    if (IsSignatureWidget(ctx, w) && WidgetNamed(ctx, w, candidate.c_str())) {
      candidate = "DigitalSignature" + std::to_string(counter++);
      // Starts over, because a widget already passed may bear the new candidate. With widgets
      // DigitalSignature1 and DigitalSignature in that order, the second match moves the candidate
      // to DigitalSignature1, the restart finds that taken too, and the result is
      // DigitalSignature2. The counter only rises, so the loop ends.
      w = pdf_first_widget(ctx, page);
      continue;
    }
    w = pdf_next_widget(ctx, w);
  }
  return candidate;
}


}  // namespace pdf_engine_signatures_detail

namespace psd = pdf_engine_signatures_detail;

// Rewrites "\xHH" escapes of the first value of a one-line name, read as
// big-endian UTF-16, into UTF-8 in place; anything else stays as it was.
void decode_dn_hex_escapes(char* text, size_t capacity) {
  if (!text || !capacity) return;
  char* equals = strchr(text, '=');
  if (!equals) return;
  char* value = equals + 1;
  const size_t valueLength = strlen(value);
  // One escape is four characters and yields a single byte, half a UTF-16 unit, so a value that
  // short cannot be decoded.
  if (valueLength <= 4 || value[0] != '\\' || value[1] != 'x') return;
  auto hex = [](char ch) {
    return ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10 : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
  };
  std::string bytes;
  for (const char* p = value; *p;) {
    if (p[0] == '\\' && p[1] == 'x') {
      // The digits are tested in order, so a string ending inside an escape is not read past its
      // terminator.
      if (!p[2] || !p[3] || hex(p[2]) < 0 || hex(p[3]) < 0) return;
      bytes += char(hex(p[2]) * 16 + hex(p[3]));
      p += 4;
    } else {
      // Characters outside an escape count as bytes themselves: in CN=\x00A\x00B the value gives
      // the bytes 00 41 00 42, which decode to AB.
      bytes += *p++;
    }
  }
  if (bytes.empty() || bytes.size() % 2) return;
  std::wstring wide;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    uint32_t unit = uint32_t(uint8_t(bytes[i])) << 8 | uint8_t(bytes[i + 1]);
    // A high surrogate followed by a low one becomes one code point: D83D DE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600. The extra step of i then skips the second unit.
    if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
      const uint32_t low = uint32_t(uint8_t(bytes[i + 2])) << 8 | uint8_t(bytes[i + 3]);
      if (low >= 0xDC00 && low < 0xE000) {
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    wide += wchar_t(unit);
  }
  // Space left from the value to the end of the buffer: with a capacity of 16 and the value at
  // offset 3 it is 13, enough for 12 bytes and the terminator.
  const size_t room = capacity - size_t(value - text);
  // A code point takes at most four bytes in UTF-8, plus one for a terminator.
  std::string utf8(wide.size() * 4 + 1, '\0');
  const int n = V_WideToUTF8(wide.c_str(), int(wide.size()), &utf8[0], int(utf8.size()));
  if (n <= 0 || size_t(n) + 1 > room) return;
  // The first write to text; every earlier return leaves it untouched.
  memcpy(value, utf8.data(), size_t(n));
  value[n] = 0;
}

// Walks the widgets twice, first to count the signatures so that the array grows once, then to
// fill the new records. Unsigned signature fields get a record too.
int collect_page_signatures(fz_context* ctx, pdf_document* doc, PdfEngineFileObject*, pdf_page* page, int pageNumber,
                            PdfEngineSignatureList* list) {
  int count = 0;
  for (pdf_annot* w = pdf_first_widget(ctx, page); w; w = pdf_next_widget(ctx, w))
    if (psd::IsSignatureWidget(ctx, w)) ++count;
  if (count == 0) return VK_SUCCESS;
  // Subtracting from the limit avoids overflow in the sum: with 99990 records held, 10 more are
  // accepted and 11 are refused.
  if (list->count < 0 || count > psd::kMaxSignatureRecords - list->count) return VK_ERR_NO_MEMORY;
  const size_t total = size_t(list->count) + size_t(count);
  auto* grown = static_cast<PdfEngineSignature*>(realloc(list->items, total * sizeof(PdfEngineSignature)));
  if (!grown) {
    // A failed realloc leaves the old block valid, so the records collected so far are still there
    // to be freed.
    V_PdfEngineFreeSignatures(list);
    return VK_ERR_NO_MEMORY;
  }
  // Zeroed before use, so that text pointers not set below are null and the list can be freed at
  // any point.
  memset(grown + list->count, 0, size_t(count) * sizeof(PdfEngineSignature));
  list->items = grown;
  for (pdf_annot* w = pdf_first_widget(ctx, page); w; w = pdf_next_widget(ctx, w)) {
    if (!psd::IsSignatureWidget(ctx, w)) continue;
    // The count rises before the record is filled. If a call below raises, the record is already
    // part of the list and is freed with it.
    PdfEngineSignature& item = list->items[list->count++];
    item.size = sizeof(PdfEngineSignature);
    const fz_rect r = pdf_bound_widget(ctx, w);
    item.rect[0] = r.x0, item.rect[1] = r.y0, item.rect[2] = r.x1, item.rect[3] = r.y1;
    item.page = pageNumber;
    pdf_obj* field = pdf_annot_obj(ctx, w);
    PdfSignatureResult result{};
    char message[1000];
    const int verdict = v_pdf_check_signature(ctx, doc, field, message, sizeof message, &result);
    const bool signedField = pdf_signature_is_signed(ctx, doc, field) != 0;
    item.status = psd::RecordStatus(verdict, signedField, result);
    if (result.detailsPresent) {
      item.examined = 1;
      item.certificateVersion = result.version;
      item.issuer = result.issuerName;
      item.subject = result.subjectName;
      item.serialNumber = result.serialNumber;
      item.issuerBytes = result.issuerNameBytes;
      item.subjectBytes = result.subjectNameBytes;
      item.publicKey = result.publicKey;
      // The strings now belong to the record. Clearing the pointers keeps
      // v_pdf_clear_signature_details from releasing them as well.
      result.issuerName = result.subjectName = result.serialNumber = nullptr;
      result.issuerNameBytes = result.subjectNameBytes = result.publicKey = nullptr;
      item.keyBits = result.keyBits;
      item.keyUsage = result.keyUsage;
      item.notBefore = result.validFrom;
      item.notAfter = result.validTo;
    }
    // The thumbprint field stays null.
    v_pdf_clear_signature_details(&result);
  }
  return VK_SUCCESS;
}

// Frees the texts and the array but not the list structure itself. The list is left empty, so a
// second call does nothing.
VK_API(void) V_PdfEngineFreeSignatures(PdfEngineSignatureList* list) {
  if (!list || !list->items) return;
  for (int32_t i = 0; i < list->count; ++i) {
    PdfEngineSignature& s = list->items[i];
    for (char* text : {s.issuer, s.subject, s.serialNumber, s.issuerBytes, s.subjectBytes, s.thumbprint, s.publicKey})
      free(text);
  }
  free(list->items);
  list->items = nullptr;
  list->count = 0;
}

VK_API(int) V_PdfEngineLoadAndVerifySignatures(PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                               void* passwordUser, PdfEngineSignatureList* list, int32_t firstPage,
                                               int32_t lastPage) {
  if (!file) return VK_ERR_NULL_POINTER;
  if (!list) {
    // The file object is consumed even when the arguments are rejected, so the caller must not use
    // it afterwards.
    V_PdfFileFreeFile(file);
    return VK_ERR_NULL_POINTER;
  }
  int first = firstPage, last = lastPage;
  pdfengine::EntryDocument entry;
  const int status = entry.Open(file, password, passwordUser, &first, &last);
  if (status != VK_SUCCESS) return status;
  fz_context* ctx = entry.ctx;
  list->structSize = sizeof(PdfEngineSignatureList);
  // Earlier contents are overwritten, not freed, so a list that still holds records must be
  // released by the caller first. The list is not touched when opening fails.
  list->items = nullptr;
  list->count = 0;
  int result = VK_SUCCESS;
  for (int index = first; index <= last && result == VK_SUCCESS; ++index) {
    // Asked before each page, so a stop request takes effect between pages.
    if ((result = v_pdf_stop_status()) != VK_SUCCESS) break;
    fz_page* page = pdfengine::LoadPageWithFlags(ctx, entry.doc, index, 0);
    if (!page) {
      result = VK_ERR_PDF_NO_PAGES;
      break;
    }
    // Pages are loaded by 0-based index, while the records carry the number from 1.
    fz_try(ctx) result = collect_page_signatures(ctx, entry.doc, file, reinterpret_cast<pdf_page*>(page), index + 1,
                                                 list);
    fz_always(ctx) fz_drop_page(ctx, page);
    fz_catch(ctx) result = v_pdf_status_from_error(ctx);
  }
  // All or nothing: an error on a later page also discards the records of the earlier ones.
  if (result != VK_SUCCESS) V_PdfEngineFreeSignatures(list);
  return result;
}

VK_API(int) V_PdfEngineSignDocument(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* passwordUser,
                                    const char* outputPath, const char* certificatePath,
                                    const char* certificatePassword) {
  if (!file) return VK_ERR_NULL_POINTER;
  if (!outputPath || !*outputPath || !certificatePath || !*certificatePath) {
    V_PdfFileFreeFile(file);
    return VK_ERR_INVALID_PARAMETER;
  }
  // NewSigner only picks up the bound crypto table and does not load it, so the library has to be
  // loaded before.
  if (pdfengine::LoadCryptoLibrary() != VK_SUCCESS) {
    V_PdfFileFreeFile(file);
    return VK_ERR_NO_CRYPTO;
  }
  int first = 0, last = 0;
  pdfengine::WriterEntry entry;
  int status = entry.Open(file, password, passwordUser, &first, &last);
  if (status == VK_SUCCESS) status = entry.InstallFonts();
  if (status != VK_SUCCESS) return status;
  fz_context* ctx = entry.ctx;
  pdf_document* doc = entry.doc;
  psd::EngineSigner* signer = nullptr;
  status = psd::NewSigner(ctx, certificatePath, certificatePassword, &signer);
  if (status != VK_SUCCESS) return status;
  // The signature field goes on the first page, index 0.
  fz_page* page = pdfengine::LoadPageWithFlags(ctx, doc, 0, 0);
  if (!page) {
    psd::DropSigner(ctx, &signer->base);
    return VK_ERR_PDF_NO_PAGES;
  }
  pdf_annot* widget = nullptr;
  // Both are assigned inside the try block and read after it, so they must survive the longjmp of
  // a raised error.
  fz_var(status);
  fz_var(widget);
  fz_try(ctx) {
    pdf_page* pdfPage = reinterpret_cast<pdf_page*>(page);
    std::string name = psd::FreeFieldName(ctx, pdfPage);
    widget = pdf_create_signature_widget(ctx, pdfPage, &name[0]);
    // The field is invisible (empty rectangle): it gets the layered forms
    // without text. Drawn before the value is set, which must come last.
    pdf_pkcs7_distinguished_name* dn = psd::SigningName(ctx, &signer->base);
    char* formatted = nullptr;
    fz_var(formatted);
    fz_try(ctx) {
      formatted = pdf_signature_format_distinguished_name(ctx, dn);
      build_signature_appearance(ctx, doc, widget, dn->cn ? dn->cn : "", formatted, nullptr);
    }
    fz_always(ctx) {
      fz_free(ctx, formatted);
      pdf_signature_drop_distinguished_name(ctx, dn);
    }
    fz_catch(ctx) fz_rethrow(ctx);
    // The library keeps its own reference to the signer and asks it for the digest when the
    // document is written, so the signer has to stay usable through the save.
    pdf_sign_signature_with_appearance(ctx, widget, &signer->base, int64_t(time(nullptr)), nullptr);
    status = pdfengine::SaveEngineDocument(ctx, doc, outputPath, nullptr);
  }
  fz_always(ctx) {
    pdf_drop_annot(ctx, widget);
    fz_drop_page(ctx, page);
    // Gives up the reference from NewSigner; the signer lives on while the document still holds
    // one.
    psd::DropSigner(ctx, &signer->base);
  }
  fz_catch(ctx) status = v_pdf_status_from_error(ctx);
  return status;
}
