// Run-time binding of OpenSSL's libcrypto (never linked: a missing library
// only costs the decryption of protected files), the wrappers the decryption
// calls, and the digest operations built on them.
#ifndef VK_DOX_CRYPTOLIB_H
#define VK_DOX_CRYPTOLIB_H

#include <cstddef>
#include <cstdint>

// libcrypto's own types, used only through pointers here.
struct SHAstate_st;
struct SHA256state_st;
struct SHA512state_st;
struct MD5state_st;
struct aes_key_st;
struct hmac_ctx_st;
struct evp_md_st;
struct engine_st;

// 1 bound, -1864 unavailable; binds on first use.
int CryptoLib_Load();
// Releases the library when a handle is held (also after a partial binding).
void CryptoLib_Unload();

// Library file names tried in turn (the second when the first does not open).
// The environment variable VK_CRYPTO_LIBRARY replaces the first name.
const char* CryptoLib_PrimaryName();
// Any other function of the bound library by name (binding it first); null
// when the library or the name is missing. For callers with their own tables.
void* CryptoLib_Symbol(const char* name);
// Tests: forget a failed binding so that the next load tries again.
void CryptoLib_ResetForTests();

int CryptoLib_SHA1_Init(SHAstate_st* c);
int CryptoLib_SHA1_Update(SHAstate_st* c, const void* data, size_t len);
int CryptoLib_SHA1_Final(unsigned char* md, SHAstate_st* c);
int CryptoLib_SHA256_Init(SHA256state_st* c);
int CryptoLib_SHA256_Update(SHA256state_st* c, const void* data, size_t len);
int CryptoLib_SHA256_Final(unsigned char* md, SHA256state_st* c);
int CryptoLib_SHA384_Init(SHA512state_st* c);
int CryptoLib_SHA384_Update(SHA512state_st* c, const void* data, size_t len);
int CryptoLib_SHA384_Final(unsigned char* md, SHA512state_st* c);
int CryptoLib_SHA512_Init(SHA512state_st* c);
int CryptoLib_SHA512_Update(SHA512state_st* c, const void* data, size_t len);
int CryptoLib_SHA512_Final(unsigned char* md, SHA512state_st* c);
int CryptoLib_MD5_Init(MD5state_st* c);
int CryptoLib_MD5_Update(MD5state_st* c, const void* data, size_t len);
int CryptoLib_MD5_Final(unsigned char* md, MD5state_st* c);
int CryptoLib_AES_set_decrypt_key(const unsigned char* userKey, int bits, aes_key_st* key);
void CryptoLib_AES_cbc_encrypt(const unsigned char* in, unsigned char* out, size_t length,
                               const aes_key_st* key, unsigned char* ivec, int enc);
void CryptoLib_AES_cfb8_encrypt(const unsigned char* in, unsigned char* out, size_t length,
                                const aes_key_st* key, unsigned char* ivec, int* num, int enc);
void CryptoLib_AES_ecb_encrypt(const unsigned char* in, unsigned char* out, const aes_key_st* key,
                               int enc);
hmac_ctx_st* CryptoLib_HMAC_CTX_new();
int CryptoLib_HMAC_Init_ex(hmac_ctx_st* ctx, const void* key, int len, const evp_md_st* md,
                           engine_st* impl);
int CryptoLib_HMAC_Update(hmac_ctx_st* ctx, const unsigned char* data, size_t len);
int CryptoLib_HMAC_Final(hmac_ctx_st* ctx, unsigned char* md, unsigned int* len);
void CryptoLib_HMAC_CTX_free(hmac_ctx_st* ctx);
const evp_md_st* CryptoLib_EVP_sha1();
const evp_md_st* CryptoLib_EVP_sha256();
const evp_md_st* CryptoLib_EVP_sha384();
const evp_md_st* CryptoLib_EVP_sha512();

// AES decryption of whole buffers (CBC, CFB-8 or ECB; n a multiple of 16 for
// CBC and ECB). Uses the library's cipher contexts when it has them, which
// run the processor's AES instructions, else the low-level calls above.
// Returns 1, or -9 for a key length AES does not accept. in may equal out.
enum class AesMode { Cbc, Cfb8, Ecb };
int CryptoLib_AesDecrypt(AesMode mode, const uint8_t* key, int keyBits, const uint8_t* iv,
                         const uint8_t* in, uint8_t* out, size_t n);

// One key for many buffers, each with its own IV (the segments of a
// package): the cipher context and key schedule are set up once.
class AesDecryptor {
public:
  AesDecryptor(AesMode mode, const uint8_t* key, int keyBits);
  ~AesDecryptor();
  AesDecryptor(const AesDecryptor&) = delete;
  AesDecryptor& operator=(const AesDecryptor&) = delete;
  int Decrypt(const uint8_t* iv, const uint8_t* in, uint8_t* out, size_t n);

private:
  AesMode mode_;
  int keyBits_;
  uint8_t key_[32] = {};
  void* context_ = nullptr;  // the library's cipher context, when it has them
};

// Digests by name: "SHA1", "SHA256", "SHA384", "SHA512", "MD5" (exact). Length
// of the named digest, 0 for any other name.
int Decrypter_DigestLength(const char* name);
// Incremental digest over the bound functions.
class NamedDigest {
public:
  explicit NamedDigest(const char* name);
  bool Valid() const { return kind_ != 0; }
  void Update(const void* data, size_t length);
  // Writes the whole digest into out.
  void Final(uint8_t* out);

private:
  int kind_ = 0;
  alignas(16) unsigned char context_[256];
};

int Decrypter_HashNamed(const uint8_t* bytes, int32_t length, uint8_t** output, int32_t outputSize,
                        const char* name);
int Decrypter_HashConcat(const uint8_t* a, int32_t lengthA, const uint8_t* b, int32_t lengthB,
                         uint8_t** output, int32_t outputSize, const char* name);
// UTF-16LE bytes of a UTF-8 password (no terminator); free with V_LocalFree.
int Decrypter_PasswordBytes(const char* password, uint8_t** out, int32_t* length);
int Decrypter_StrCopy(char** out, size_t size, const char* source, int32_t allocate);

#endif
