// The engine's run-time binding of libcrypto: one process-wide table of the
// functions the signer calls, reached only through it (no forwarding entry
// points that could interpose on another module's libcrypto).
#ifndef VK_PDF_ENGINE_CRYPTO_H
#define VK_PDF_ENGINE_CRYPTO_H

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

// EVP_PKEY_bits and EVP_PKEY_size are macros for EVP_PKEY_get_bits and
// EVP_PKEY_get_size in OpenSSL 3: the members keep the older names and the
// binding resolves either.
#define VK_PDF_CRYPTO_FUNCTIONS(X)                                                                                  \
  X(OPENSSL_init_crypto) X(ERR_clear_error) X(ERR_get_error) X(ERR_error_string_n) X(BIO_new_file) X(BIO_free)     \
  X(BIO_new_mem_buf) X(d2i_PKCS12_bio) X(PKCS12_parse) X(PKCS12_free) X(X509_free) X(EVP_PKEY_free)              \
  X(OPENSSL_sk_pop_free) X(OPENSSL_sk_num) X(OPENSSL_sk_value) X(PKCS7_sign) X(PKCS7_sign_add_signer)            \
  X(PKCS7_add_certificate) X(PKCS7_final) X(PKCS7_free) X(i2d_PKCS7) X(i2d_X509) X(EVP_sha256) \
  X(X509_get_subject_name) X(X509_NAME_get_index_by_NID) X(X509_NAME_get_entry) X(X509_NAME_ENTRY_get_data)      \
  X(ASN1_STRING_to_UTF8) X(CRYPTO_free)

namespace pdfengine {

struct CryptoTable {
#define VK_PDF_CRYPTO_MEMBER(name) decltype(&::name) name;
  VK_PDF_CRYPTO_FUNCTIONS(VK_PDF_CRYPTO_MEMBER)
#undef VK_PDF_CRYPTO_MEMBER
  int (*EVP_PKEY_bits)(const EVP_PKEY*);
  int (*EVP_PKEY_size)(const EVP_PKEY*);
  // Optional (null when the library lacks them): the MAC check that tells a
  // wrong password from a cipher the library does not run, and OpenSSL 3's
  // provider loader.
  int (*PKCS12_verify_mac)(PKCS12*, const char*, int);
  void* (*OSSL_PROVIDER_load)(void*, const char*);
};

// OpenSSL 3 keeps RC2 and the other ciphers of older PKCS#12 writers in its
// legacy provider: loads it once per process with the default provider
// (which an explicit load would otherwise displace). 1 when it is loaded,
// or when the library has no providers (its ciphers are all built in);
// -16 when the provider cannot be had.
int LoadLegacyCiphers(const CryptoTable& table);

// Binds once per process (the library lookup prefers the toolkit's resource
// directory): 1, or -1864 for good.
int LoadCryptoLibrary();
// The table, null unless the binding state is 1.
const CryptoTable* BoundCrypto();
// The resource directory's copy of the file, else the system's search.
void* load_library_from_resource_directory(const char* fileName);

}  // namespace pdfengine

#endif
