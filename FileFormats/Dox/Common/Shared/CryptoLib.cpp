/*
 * Binds OpenSSL's libcrypto at run time and builds AES decryption, named digests and password
 * encoding on it. A wrapper call goes through Bound to CryptoLib_Load, which on first use fills
 * two pointer tables indexed by the enums and keeps the outcome in g_state. AES decryption prefers
 * the EVP cipher contexts and turns to the older AES calls when those are absent or fail. The hash
 * functions sit on NamedDigest, which picks a wrapper family by name. Tables and state are shared
 * by the whole process, and a spin lock guards the loading.
 */
#define OPENSSL_SUPPRESS_DEPRECATED
#include "CryptoLib.h"

#include <openssl/aes.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/md5.h>
#include <openssl/sha.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "vkkrn_loader.h"
#include "vkkrn_memory.h"
#include "vkkrn_sync.h"
#include "vkkrn_text.h"
#include "vkstatus.h"

namespace {

// g_state holds either this or the status of the last load, so the value must differ from both
// statuses that CryptoLib_Load can store.
constexpr int kStateUnbound = 2;
constexpr const char* kLibraryName = "libcrypto.so";
constexpr const char* kVersionedLibraryName = "libcrypto.so.3";

// The bound names, in binding order.
constexpr const char* kFunctionNames[] = {
    "SHA1_Init",           "SHA1_Update",     "SHA1_Final",      "SHA256_Init",
    "SHA256_Update",       "SHA256_Final",    "SHA384_Init",     "SHA384_Update",
    "SHA384_Final",        "SHA512_Init",     "SHA512_Update",   "SHA512_Final",
    "MD5_Init",            "MD5_Update",      "MD5_Final",       "AES_set_decrypt_key",
    "AES_cbc_encrypt",     "AES_cfb8_encrypt", "AES_ecb_encrypt", "HMAC_CTX_new",
    "HMAC_Init_ex",        "HMAC_Update",     "HMAC_Final",      "HMAC_CTX_free",
    "EVP_sha1",            "EVP_sha256",      "EVP_sha384",      "EVP_sha512",
};
constexpr int kFunctionCount = sizeof(kFunctionNames) / sizeof(kFunctionNames[0]);
// Checks the count, not the order: the names must stand in the same order as the Fn enumerators,
// which index g_functions.
static_assert(kFunctionCount == 28, "28 bound functions");

// Cipher contexts: optional, for the bulk decryption of packages.
constexpr const char* kCipherNames[] = {
    "EVP_CIPHER_CTX_new", "EVP_CIPHER_CTX_free", "EVP_DecryptInit_ex", "EVP_DecryptUpdate",
    "EVP_CIPHER_CTX_set_padding", "EVP_aes_128_cbc", "EVP_aes_192_cbc", "EVP_aes_256_cbc",
    "EVP_aes_128_cfb8", "EVP_aes_192_cfb8", "EVP_aes_256_cfb8", "EVP_aes_128_ecb",
    "EVP_aes_192_ecb", "EVP_aes_256_ecb",
};
constexpr int kCipherCount = sizeof(kCipherNames) / sizeof(kCipherNames[0]);

// Positions in kFunctionNames. A new function has to be added at the same place in both lists, or
// a wrapper would call another function through the wrong signature.
enum Fn {
  kSha1Init, kSha1Update, kSha1Final, kSha256Init, kSha256Update, kSha256Final, kSha384Init,
  kSha384Update, kSha384Final, kSha512Init, kSha512Update, kSha512Final, kMd5Init, kMd5Update,
  kMd5Final, kAesSetDecryptKey, kAesCbc, kAesCfb8, kAesEcb, kHmacNew, kHmacInit, kHmacUpdate,
  kHmacFinal, kHmacFree, kEvpSha1, kEvpSha256, kEvpSha384, kEvpSha512,
};
// Positions in kCipherNames. Within a mode the key sizes must stay in the order 128, 192, 256,
// because NewCipherContext adds 0, 1 or 2 to the mode's first entry.
enum CipherFn {
  kCtxNew, kCtxFree, kDecryptInit, kDecryptUpdate, kSetPadding, kAes128Cbc, kAes192Cbc,
  kAes256Cbc, kAes128Cfb8, kAes192Cfb8, kAes256Cfb8, kAes128Ecb, kAes192Ecb, kAes256Ecb,
};

int32_t g_state = kStateUnbound;
void* g_library = nullptr;
void* g_functions[kFunctionCount];
void* g_ciphers[kCipherCount];
// True when all names in kCipherNames were found; a single missing one turns the whole cipher path
// off.
bool g_haveCiphers = false;
volatile int32_t g_spin = 0;

// A lock held by whoever raises g_spin from 0 to 1. Others take their increment back, sleep for a
// millisecond and try again. It is not recursive: a thread that took it twice would wait for
// itself forever.
class SpinGuard {
public:
  SpinGuard() {
    while (InterlockedIncrement(&g_spin) > 1) {
      InterlockedDecrement(&g_spin);
      timespec pause{0, 1000000};
      nanosleep(&pause, nullptr);
    }
  }
  ~SpinGuard() { InterlockedDecrement(&g_spin); }
  SpinGuard(const SpinGuard&) = delete;
  SpinGuard& operator=(const SpinGuard&) = delete;
};

template <typename T>
T Bound(int index) {
  // Loads on first use, so the wrappers need no set-up call; later calls return early with the
  // stored state.
  CryptoLib_Load();
  return reinterpret_cast<T>(g_functions[index]);
}

template <typename T>
T Cipher(int index) {
  // Unlike Bound this does not load anything. Its pointers are usable when g_haveCiphers is set,
  // which NewCipherContext checks before it creates a context.
  return reinterpret_cast<T>(g_ciphers[index]);
}

}  // namespace

void* CryptoLib_Symbol(const char* name) {
  // CryptoLib_Load takes and releases the lock itself, so it has to run before the guard below is
  // created.
  if (!name || CryptoLib_Load() != VK_SUCCESS) return nullptr;
  SpinGuard guard;
  return g_library ? GetProcAddress(g_library, name) : nullptr;
}

const char* CryptoLib_PrimaryName() {
  const char* name = std::getenv("VK_CRYPTO_LIBRARY");
  // An environment variable that is set but empty counts as not given.
  return name && *name ? name : kLibraryName;
}

int CryptoLib_Load() {
  SpinGuard guard;
  // A failure is remembered too: once no library was found, later calls return the same error
  // without searching again.
  if (g_state != kStateUnbound) return g_state;
  void* library = LoadLibrary(CryptoLib_PrimaryName());
  // The versioned name is a second try for the default only. A library named through the
  // environment is not replaced by another one when it cannot be loaded.
  if (!library && !std::getenv("VK_CRYPTO_LIBRARY")) library = LoadLibrary(kVersionedLibraryName);
  if (!library) {
    g_state = VK_ERR_NO_CRYPTO;
    return g_state;
  }
  // Kept even if functions turn out to be missing, so that CryptoLib_Unload can still release it.
  g_library = library;
  bool complete = true;
  for (int i = 0; i < kFunctionCount; ++i) {
    g_functions[i] = GetProcAddress(library, kFunctionNames[i]);
    if (!g_functions[i]) complete = false;
  }
  // Missing cipher names do not fail the load; they just leave AES to the older calls.
  g_haveCiphers = true;
  for (int i = 0; i < kCipherCount; ++i) {
    g_ciphers[i] = GetProcAddress(library, kCipherNames[i]);
    if (!g_ciphers[i]) g_haveCiphers = false;
  }
  g_state = complete ? VK_SUCCESS : VK_ERR_NO_CRYPTO;
  return g_state;
}

// Going back to the unbound state lets the next wrapper call load afresh. Cipher contexts must be
// freed before this, as the pointer that frees them is cleared here. After a load that found no
// library there is nothing to release and the stored error stays.
void CryptoLib_Unload() {
  if (g_state == kStateUnbound || !g_library) return;
  FreeLibrary(g_library);
  g_library = nullptr;
  std::memset(g_functions, 0, sizeof(g_functions));
  std::memset(g_ciphers, 0, sizeof(g_ciphers));
  g_haveCiphers = false;
  g_state = kStateUnbound;
}

void CryptoLib_ResetForTests() {
  SpinGuard guard;
  // Forgets just a failed search. While a library is held the state stays, since its pointers are
  // still in the tables.
  if (!g_library) g_state = kStateUnbound;
}

// ---- Wrappers ---------------------------------------------------------------

int CryptoLib_SHA1_Init(SHAstate_st* c) { return Bound<int (*)(SHA_CTX*)>(kSha1Init)(c); }
// The cast restores the OpenSSL signature of the untyped pointer. SHAstate_st is the struct behind
// SHA_CTX, so the context passes through without a cast; the wrappers below follow the same
// pattern.
int CryptoLib_SHA1_Update(SHAstate_st* c, const void* d, size_t n) {
  return Bound<int (*)(SHA_CTX*, const void*, size_t)>(kSha1Update)(c, d, n);
}
int CryptoLib_SHA1_Final(unsigned char* md, SHAstate_st* c) {
  return Bound<int (*)(unsigned char*, SHA_CTX*)>(kSha1Final)(md, c);
}
int CryptoLib_SHA256_Init(SHA256state_st* c) { return Bound<int (*)(SHA256_CTX*)>(kSha256Init)(c); }
int CryptoLib_SHA256_Update(SHA256state_st* c, const void* d, size_t n) {
  return Bound<int (*)(SHA256_CTX*, const void*, size_t)>(kSha256Update)(c, d, n);
}
int CryptoLib_SHA256_Final(unsigned char* md, SHA256state_st* c) {
  return Bound<int (*)(unsigned char*, SHA256_CTX*)>(kSha256Final)(md, c);
}
// SHA-384 shares the context type of SHA-512, so the compiler cannot notice when calls of the two
// families are mixed on one context.
int CryptoLib_SHA384_Init(SHA512state_st* c) { return Bound<int (*)(SHA512_CTX*)>(kSha384Init)(c); }
int CryptoLib_SHA384_Update(SHA512state_st* c, const void* d, size_t n) {
  return Bound<int (*)(SHA512_CTX*, const void*, size_t)>(kSha384Update)(c, d, n);
}
int CryptoLib_SHA384_Final(unsigned char* md, SHA512state_st* c) {
  return Bound<int (*)(unsigned char*, SHA512_CTX*)>(kSha384Final)(md, c);
}
int CryptoLib_SHA512_Init(SHA512state_st* c) { return Bound<int (*)(SHA512_CTX*)>(kSha512Init)(c); }
int CryptoLib_SHA512_Update(SHA512state_st* c, const void* d, size_t n) {
  return Bound<int (*)(SHA512_CTX*, const void*, size_t)>(kSha512Update)(c, d, n);
}
int CryptoLib_SHA512_Final(unsigned char* md, SHA512state_st* c) {
  return Bound<int (*)(unsigned char*, SHA512_CTX*)>(kSha512Final)(md, c);
}
int CryptoLib_MD5_Init(MD5state_st* c) { return Bound<int (*)(MD5_CTX*)>(kMd5Init)(c); }
int CryptoLib_MD5_Update(MD5state_st* c, const void* d, size_t n) {
  return Bound<int (*)(MD5_CTX*, const void*, size_t)>(kMd5Update)(c, d, n);
}
int CryptoLib_MD5_Final(unsigned char* md, MD5state_st* c) {
  return Bound<int (*)(unsigned char*, MD5_CTX*)>(kMd5Final)(md, c);
}
// Returns 0 on success, unlike the digest functions, which return 1.
int CryptoLib_AES_set_decrypt_key(const unsigned char* userKey, int bits, aes_key_st* key) {
  return Bound<int (*)(const unsigned char*, int, AES_KEY*)>(kAesSetDecryptKey)(userKey, bits, key);
}
// Updates ivec as it goes, so the caller has to pass a buffer that may change.
void CryptoLib_AES_cbc_encrypt(const unsigned char* in, unsigned char* out, size_t length,
                               const aes_key_st* key, unsigned char* ivec, int enc) {
  Bound<void (*)(const unsigned char*, unsigned char*, size_t, const AES_KEY*, unsigned char*,
                 int)>(kAesCbc)(in, out, length, key, ivec, enc);
}
void CryptoLib_AES_cfb8_encrypt(const unsigned char* in, unsigned char* out, size_t length,
                                const aes_key_st* key, unsigned char* ivec, int* num, int enc) {
  Bound<void (*)(const unsigned char*, unsigned char*, size_t, const AES_KEY*, unsigned char*,
                 int*, int)>(kAesCfb8)(in, out, length, key, ivec, num, enc);
}
void CryptoLib_AES_ecb_encrypt(const unsigned char* in, unsigned char* out, const aes_key_st* key,
                               int enc) {
  Bound<void (*)(const unsigned char*, unsigned char*, const AES_KEY*, int)>(kAesEcb)(in, out, key,
                                                                                      enc);
}
hmac_ctx_st* CryptoLib_HMAC_CTX_new() { return Bound<HMAC_CTX* (*)()>(kHmacNew)(); }
int CryptoLib_HMAC_Init_ex(hmac_ctx_st* ctx, const void* key, int len, const evp_md_st* md,
                           engine_st* impl) {
  return Bound<int (*)(HMAC_CTX*, const void*, int, const EVP_MD*, ENGINE*)>(kHmacInit)(ctx, key, len,
                                                                                       md, impl);
}
int CryptoLib_HMAC_Update(hmac_ctx_st* ctx, const unsigned char* data, size_t len) {
  return Bound<int (*)(HMAC_CTX*, const unsigned char*, size_t)>(kHmacUpdate)(ctx, data, len);
}
int CryptoLib_HMAC_Final(hmac_ctx_st* ctx, unsigned char* md, unsigned int* len) {
  return Bound<int (*)(HMAC_CTX*, unsigned char*, unsigned int*)>(kHmacFinal)(ctx, md, len);
}
void CryptoLib_HMAC_CTX_free(hmac_ctx_st* ctx) { Bound<void (*)(HMAC_CTX*)>(kHmacFree)(ctx); }
const evp_md_st* CryptoLib_EVP_sha1() { return Bound<const EVP_MD* (*)()>(kEvpSha1)(); }
const evp_md_st* CryptoLib_EVP_sha256() { return Bound<const EVP_MD* (*)()>(kEvpSha256)(); }
const evp_md_st* CryptoLib_EVP_sha384() { return Bound<const EVP_MD* (*)()>(kEvpSha384)(); }
const evp_md_st* CryptoLib_EVP_sha512() { return Bound<const EVP_MD* (*)()>(kEvpSha512)(); }

// ---- AES of whole buffers -----------------------------------------------------

namespace {

bool AesKeyBitsValid(int bits) { return bits == 128 || bits == 192 || bits == 256; }

using DecryptInitFn = int (*)(EVP_CIPHER_CTX*, const EVP_CIPHER*, ENGINE*, const unsigned char*,
                              const unsigned char*);

// A cipher context keyed for mode and key; null when the library has none.
EVP_CIPHER_CTX* NewCipherContext(AesMode mode, const uint8_t* key, int keyBits) {
  // Must come first: without the full set of names the pointers used below may be null.
  if (!g_haveCiphers) return nullptr;
  const int sizeIndex = keyBits == 128 ? 0 : keyBits == 192 ? 1 : 2;
  // The base is the mode's 128-bit entry. Cfb8 with a 192-bit key gives kAes128Cfb8 + 1, which is
  // kAes192Cfb8.
  const int base = mode == AesMode::Cbc ? kAes128Cbc : mode == AesMode::Cfb8 ? kAes128Cfb8 : kAes128Ecb;
  const EVP_CIPHER* cipher = Cipher<const EVP_CIPHER* (*)()>(base + sizeIndex)();
  EVP_CIPHER_CTX* context = cipher ? Cipher<EVP_CIPHER_CTX* (*)()>(kCtxNew)() : nullptr;
  if (!context) return nullptr;
  // Sets cipher and key but no IV; ContextDecrypt supplies that for each run.
  if (Cipher<DecryptInitFn>(kDecryptInit)(context, cipher, nullptr, key, nullptr) != 1) {
    Cipher<void (*)(EVP_CIPHER_CTX*)>(kCtxFree)(context);
    return nullptr;
  }
  // With padding on, DecryptUpdate would hold back the last block and the length check in
  // ContextDecrypt would fail.
  Cipher<int (*)(EVP_CIPHER_CTX*, int)>(kSetPadding)(context, 0);
  return context;
}

// Runs a keyed context over n bytes from the given IV.
bool ContextDecrypt(EVP_CIPHER_CTX* context, AesMode mode, const uint8_t* iv, const uint8_t* in, uint8_t* out,
                    size_t n) {
  // Null cipher and key keep those already set, so this call just restarts the context at the
  // given IV. That lets one keyed context serve many buffers without repeating the key set-up.
  bool ok = Cipher<DecryptInitFn>(kDecryptInit)(context, nullptr, nullptr, nullptr,
                                                mode == AesMode::Ecb ? nullptr : iv) == 1;
  // Updates of at most 1 GiB keep the int length in range.
  while (ok && n > 0) {
    const size_t chunk = n < (size_t{1} << 30) ? n : (size_t{1} << 30);
    int written = 0;
    // Each update must return as many bytes as it took. In Cbc and Ecb a length that is no
    // multiple of 16 leaves a partial block inside the context, so the count falls short and the
    // run is reported as failed. The 1 GiB limit is itself a multiple of 16, so splitting a large
    // buffer does not cause this.
    ok = Cipher<int (*)(EVP_CIPHER_CTX*, unsigned char*, int*, const unsigned char*, int)>(
             kDecryptUpdate)(context, out, &written, in, static_cast<int>(chunk)) == 1 &&
         static_cast<size_t>(written) == chunk;
    in += chunk;
    out += chunk;
    n -= chunk;
  }
  return ok;
}

bool CipherDecrypt(AesMode mode, const uint8_t* key, int keyBits, const uint8_t* iv, const uint8_t* in,
                   uint8_t* out, size_t n) {
  // The context lives for this one call; AesDecryptor keeps one instead when many buffers share a
  // key.
  EVP_CIPHER_CTX* context = NewCipherContext(mode, key, keyBits);
  if (!context) return false;
  const bool ok = ContextDecrypt(context, mode, iv, in, out, n);
  Cipher<void (*)(EVP_CIPHER_CTX*)>(kCtxFree)(context);
  return ok;
}

}  // namespace

int CryptoLib_AesDecrypt(AesMode mode, const uint8_t* key, int keyBits, const uint8_t* iv,
                         const uint8_t* in, uint8_t* out, size_t n) {
  // Checked before anything else, as the key size selection in NewCipherContext treats whatever is
  // not 128 or 192 as 256.
  if (!AesKeyBitsValid(keyBits)) return VK_ERR_FORMAT;
  if (n == 0) return VK_SUCCESS;
  // A false result covers both a context that could not be made and a failed run; either way the
  // older calls below get their turn.
  if (g_haveCiphers && CipherDecrypt(mode, key, keyBits, iv, in, out, n)) return VK_SUCCESS;
  AES_KEY schedule;
  unsigned char chain[16];
  // The CBC call advances its IV in place, so it works on this copy and the caller's IV stays
  // unchanged.
  if (iv) std::memcpy(chain, iv, 16);
  switch (mode) {
    case AesMode::Cbc:
      if (CryptoLib_AES_set_decrypt_key(key, keyBits, &schedule) != 0) return VK_ERR_FORMAT;
      CryptoLib_AES_cbc_encrypt(in, out, n, &schedule, chain, AES_DECRYPT);
      break;
    case AesMode::Ecb:
      if (CryptoLib_AES_set_decrypt_key(key, keyBits, &schedule) != 0) return VK_ERR_FORMAT;
      // The ECB call handles one 16-byte block at a time: n = 48 runs with i at 0, 16 and 32.
      for (size_t i = 0; i + 16 <= n; i += 16) CryptoLib_AES_ecb_encrypt(in + i, out + i, &schedule, AES_DECRYPT);
      break;
    case AesMode::Cfb8:
      // CFB runs the forward cipher, whose key schedule only the cipher
      // contexts provide.
      return VK_ERR_FORMAT;
  }
  return VK_SUCCESS;
}

// Keeps a copy of the key beside the context, because Decrypt needs it when it has to go through
// CryptoLib_AesDecrypt. With an invalid key size nothing is copied and no context is made; Decrypt
// then reports VK_ERR_FORMAT through that same route.
AesDecryptor::AesDecryptor(AesMode mode, const uint8_t* key, int keyBits) : mode_(mode), keyBits_(keyBits) {
  if (!AesKeyBitsValid(keyBits)) return;
  std::memcpy(key_, key, static_cast<size_t>(keyBits / 8));
  context_ = NewCipherContext(mode, key, keyBits);
}

AesDecryptor::~AesDecryptor() {
  // Goes through the cipher table, so the object must be destroyed before CryptoLib_Unload.
  if (context_) Cipher<void (*)(EVP_CIPHER_CTX*)>(kCtxFree)(static_cast<EVP_CIPHER_CTX*>(context_));
  std::memset(key_, 0, sizeof(key_));
}

// Every call starts again from the IV it is given; nothing carries over from the buffer before. An
// empty buffer skips the context and gets its status from CryptoLib_AesDecrypt.
int AesDecryptor::Decrypt(const uint8_t* iv, const uint8_t* in, uint8_t* out, size_t n) {
  if (context_ && n > 0 && ContextDecrypt(static_cast<EVP_CIPHER_CTX*>(context_), mode_, iv, in, out, n))
    return VK_SUCCESS;
  return CryptoLib_AesDecrypt(mode_, key_, keyBits_, iv, in, out, n);
}

// ---- Digests ---------------------------------------------------------------------

namespace {
// The values index kLengths in Decrypter_DigestLength, so both must keep the same order.
enum DigestKind { kNone, kSha1, kSha256, kSha384, kSha512, kMd5 };

// Names are matched exactly: "sha1" or "SHA-1" gives kNone, as does null.
int DigestKindOf(const char* name) {
  if (!name) return kNone;
  if (std::strcmp(name, "SHA1") == 0) return kSha1;
  if (std::strcmp(name, "SHA256") == 0) return kSha256;
  if (std::strcmp(name, "SHA384") == 0) return kSha384;
  if (std::strcmp(name, "SHA512") == 0) return kSha512;
  if (std::strcmp(name, "MD5") == 0) return kMd5;
  return kNone;
}
}  // namespace

int Decrypter_DigestLength(const char* name) {
  // The first entry belongs to kNone, so an unknown name has length 0.
  static const int kLengths[] = {0, 20, 32, 48, 64, 16};
  return kLengths[DigestKindOf(name)];
}

NamedDigest::NamedDigest(const char* name) : kind_(DigestKindOf(name)) {
  // context_ is plain storage shared by all kinds, so it has to be large enough for the biggest
  // OpenSSL context.
  static_assert(sizeof(SHA512_CTX) <= sizeof(context_) && sizeof(SHA_CTX) <= sizeof(context_) &&
                    sizeof(MD5_CTX) <= sizeof(context_) && sizeof(SHA256_CTX) <= sizeof(context_),
                "digest contexts fit");
  std::memset(context_, 0, sizeof(context_));
  void* c = context_;
  switch (kind_) {
    case kSha1: CryptoLib_SHA1_Init(static_cast<SHA_CTX*>(c)); break;
    case kSha256: CryptoLib_SHA256_Init(static_cast<SHA256_CTX*>(c)); break;
    case kSha384: CryptoLib_SHA384_Init(static_cast<SHA512_CTX*>(c)); break;
    case kSha512: CryptoLib_SHA512_Init(static_cast<SHA512_CTX*>(c)); break;
    case kMd5: CryptoLib_MD5_Init(static_cast<MD5_CTX*>(c)); break;
    // Without a known kind the object stays inert: Update and Final do nothing either.
    default: break;
  }
}

void NamedDigest::Update(const void* data, size_t length) {
  void* c = context_;
  switch (kind_) {
    case kSha1: CryptoLib_SHA1_Update(static_cast<SHA_CTX*>(c), data, length); break;
    case kSha256: CryptoLib_SHA256_Update(static_cast<SHA256_CTX*>(c), data, length); break;
    case kSha384: CryptoLib_SHA384_Update(static_cast<SHA512_CTX*>(c), data, length); break;
    case kSha512: CryptoLib_SHA512_Update(static_cast<SHA512_CTX*>(c), data, length); break;
    case kMd5: CryptoLib_MD5_Update(static_cast<MD5_CTX*>(c), data, length); break;
    default: break;
  }
}

// Writes the full digest whatever the caller wants of it, so out needs room for up to 64 bytes.
void NamedDigest::Final(uint8_t* out) {
  void* c = context_;
  switch (kind_) {
    case kSha1: CryptoLib_SHA1_Final(out, static_cast<SHA_CTX*>(c)); break;
    case kSha256: CryptoLib_SHA256_Final(out, static_cast<SHA256_CTX*>(c)); break;
    case kSha384: CryptoLib_SHA384_Final(out, static_cast<SHA512_CTX*>(c)); break;
    case kSha512: CryptoLib_SHA512_Final(out, static_cast<SHA512_CTX*>(c)); break;
    case kMd5: CryptoLib_MD5_Final(out, static_cast<MD5_CTX*>(c)); break;
    default: break;
  }
}

namespace {
// The digest is written whole, so a short output gets it through a local copy.
void HashInto(const uint8_t* a, size_t lengthA, const uint8_t* b, size_t lengthB, uint8_t* output,
              int32_t outputSize, const char* name) {
  NamedDigest digest(name);
  // An unknown name leaves output untouched.
  if (!digest.Valid()) return;
  uint8_t full[64];
  digest.Update(a, lengthA);
  if (lengthB) digest.Update(b, lengthB);
  digest.Final(full);
  const int length = Decrypter_DigestLength(name);
  // Copies the shorter of the two lengths. For SHA1, an outputSize of 16 takes the first 16 of 20
  // bytes, while 32 takes all 20 and leaves the other 12 bytes as they were.
  std::memcpy(output, full, static_cast<size_t>(length < outputSize ? length : outputSize));
}
}  // namespace

int Decrypter_HashNamed(const uint8_t* bytes, int32_t length, uint8_t** output, int32_t outputSize,
                        const char* name) {
  if (!output || length < 0 || outputSize < 0) return VK_ERR_INVALID_PARAMETER;
  // A null *output asks for a buffer, which then belongs to the caller. Otherwise *output must
  // already have room for outputSize bytes.
  if (!*output) {
    *output = static_cast<uint8_t*>(V_LocalAllocInit(static_cast<size_t>(outputSize) + 1, 1, __LINE__, __FILE__));
    if (!*output) return VK_ERR_NO_MEMORY;
  }
  HashInto(bytes, static_cast<size_t>(length), nullptr, 0, *output, outputSize, name);
  return VK_SUCCESS;
}

int Decrypter_HashConcat(const uint8_t* a, int32_t lengthA, const uint8_t* b, int32_t lengthB,
                         uint8_t** output, int32_t outputSize, const char* name) {
  // Either part may be empty, but a negative length would turn into a huge size_t in the casts
  // below.
  if (!output || lengthA < 0 || lengthB < 0 || outputSize < 0) return VK_ERR_INVALID_PARAMETER;
  if (!*output) {
    *output = static_cast<uint8_t*>(V_LocalAllocInit(static_cast<size_t>(outputSize) + 1, 1, __LINE__, __FILE__));
    if (!*output) return VK_ERR_NO_MEMORY;
  }
  // Hashing the two parts in turn equals hashing their concatenation and
  // needs no copy; the output is written only after both are read.
  HashInto(a, static_cast<size_t>(lengthA), b, static_cast<size_t>(lengthB), *output, outputSize, name);
  return VK_SUCCESS;
}

// Turns a UTF-8 password into UTF-16 little-endian bytes without a terminator: "A" becomes 41 00
// with a length of 2. On success the caller owns the buffer; on a failure after the parameter
// check, *out is null and *length 0.
int Decrypter_PasswordBytes(const char* password, uint8_t** out, int32_t* length) {
  if (!password || !out || !length) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  *length = 0;
  // The source length of -1 makes the count include the terminator, so even an empty password
  // gives 1 and a result of 0 or less means failure.
  const int units = MultiByteToWideChar(VK_CP_UTF8, 0, password, -1, nullptr, 0);
  if (units <= 0) return VK_ERR_FORMAT;
  wchar_t* wide = static_cast<wchar_t*>(V_LocalAllocInit(static_cast<size_t>(units), sizeof(wchar_t), __LINE__, __FILE__));
  if (!wide) return VK_ERR_NO_MEMORY;
  const int converted = MultiByteToWideChar(VK_CP_UTF8, 0, password, -1, wide, units);
  if (converted <= 0) {
    V_LocalFree(wide, __LINE__, __FILE__);
    return VK_ERR_FORMAT;
  }
  const int characters = converted - 1;  // without the terminator
  // A character takes at most 4 bytes, as a surrogate pair. The extra byte keeps the request above
  // zero for an empty password.
  uint8_t* bytes = static_cast<uint8_t*>(V_LocalAllocInit(static_cast<size_t>(characters) * 4 + 1, 1, __LINE__, __FILE__));
  if (!bytes) {
    V_LocalFree(wide, __LINE__, __FILE__);
    return VK_ERR_NO_MEMORY;
  }
  int32_t n = 0;
  for (int i = 0; i < characters; ++i) {
    uint32_t c = static_cast<uint32_t>(wide[i]);
    // wchar_t can hold a whole code point here, so those above 0xFFFF are split into a surrogate
    // pair. U+1F600 leaves 0xF600, which gives D83D and DE00, stored as 3D D8 00 DE.
    if (c > 0xFFFF && c <= 0x10FFFF) {
      c -= 0x10000;
      const uint32_t high = 0xD800 + (c >> 10), low = 0xDC00 + (c & 0x3FF);
      bytes[n++] = static_cast<uint8_t>(high);
      bytes[n++] = static_cast<uint8_t>(high >> 8);
      bytes[n++] = static_cast<uint8_t>(low);
      bytes[n++] = static_cast<uint8_t>(low >> 8);
    } else {
      // Values beyond the Unicode range become U+FFFD, the replacement character.
      if (c > 0xFFFF) c = 0xFFFD;
      bytes[n++] = static_cast<uint8_t>(c);
      bytes[n++] = static_cast<uint8_t>(c >> 8);
    }
  }
  // The text held the password: wipe the working copy before it goes.
  std::memset(wide, 0, static_cast<size_t>(units) * sizeof(wchar_t));
  V_LocalFree(wide, __LINE__, __FILE__);
  *out = bytes;
  *length = n;
  return VK_SUCCESS;
}

// Copies the string whole or not at all: "abc" needs a size of at least 4, and a smaller one is
// refused rather than cut off.
int Decrypter_StrCopy(char** out, size_t size, const char* source, int32_t allocate) {
  if (!out || !source || size == 0) return VK_ERR_INVALID_PARAMETER;
  const size_t length = std::strlen(source);
  if (length + 1 > size) return VK_ERR_INVALID_PARAMETER;
  // The new buffer has the full size, not just the string's length, and belongs to the caller. The
  // pointer that *out held before is overwritten, not freed.
  if (allocate == 1) {
    *out = static_cast<char*>(V_LocalAlloc(size, 1, __LINE__, __FILE__));
    if (!*out) return VK_ERR_NO_MEMORY;
  }
  // Without allocation *out must already point to a buffer of size bytes.
  if (!*out) return VK_ERR_INVALID_PARAMETER;
  std::memcpy(*out, source, length + 1);
  return VK_SUCCESS;
}
