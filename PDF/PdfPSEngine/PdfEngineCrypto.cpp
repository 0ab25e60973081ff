#include "PdfEngineCrypto.h"

#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <utility>

#include "CryptoLib.h"
#include "vkkrn_io.h"
#include "vkkrn_loader.h"
#include "vkkrn_sync.h"
#include "vkpdfpsengine_sign.h"
#include "vkstatus.h"

namespace pdf_engine_crypto_detail {

constexpr int32_t kCryptoUnbound = 2;
// Only the development package has the unversioned name.
constexpr const char* kCryptoVersionedName = "libcrypto.so.3";

volatile int32_t g_cryptoState = kCryptoUnbound;
volatile int32_t g_cryptoGuard = 0;
pdfengine::CryptoTable g_cryptoTable;

class CryptoSpin {
 public:
  CryptoSpin() {
    while (InterlockedIncrement(&g_cryptoGuard) > 1) {
      InterlockedDecrement(&g_cryptoGuard);
      timespec pause{0, 1000000};
      nanosleep(&pause, nullptr);
    }
  }
  ~CryptoSpin() { InterlockedDecrement(&g_cryptoGuard); }
  CryptoSpin(const CryptoSpin&) = delete;
  CryptoSpin& operator=(const CryptoSpin&) = delete;
};

}  // namespace pdf_engine_crypto_detail

namespace pdfengine {

namespace pecd = pdf_engine_crypto_detail;

void* load_library_from_resource_directory(const char* fileName) {
  if (!fileName || !*fileName) return nullptr;
  char directory[260] = {};
  if (fileName[0] != '/' && V_GetResourceDirectoryA(2, directory, sizeof directory) == VK_SUCCESS && directory[0]) {
    char path[260];
    const size_t d = strlen(directory), f = strlen(fileName);
    if (d + 1 + f < sizeof path) {
      memcpy(path, directory, d);
      path[d] = '/';
      memcpy(path + d + 1, fileName, f + 1);
      if (void* library = LoadLibrary(path)) return library;
    }
  }
  return LoadLibrary(fileName);
}

int LoadCryptoLibrary() {
  pecd::CryptoSpin guard;
  if (pecd::g_cryptoState != pecd::kCryptoUnbound) return pecd::g_cryptoState;
  // The same first name as the Office decrypter's binding (its setting too).
  const char* primary = CryptoLib_PrimaryName();
  void* library = load_library_from_resource_directory(primary);
  if (!library && strcmp(primary, "libcrypto.so") == 0) library = load_library_from_resource_directory(pecd::kCryptoVersionedName);
  if (!library) {
    pecd::g_cryptoState = VK_ERR_NO_CRYPTO;
    return pecd::g_cryptoState;
  }
  CryptoTable& t = pecd::g_cryptoTable;
  bool complete = true;
#define VK_PDF_CRYPTO_BIND(name)                                                 \
  t.name = reinterpret_cast<decltype(&::name)>(GetProcAddress(library, #name)); \
  complete = complete && t.name != nullptr;
  VK_PDF_CRYPTO_FUNCTIONS(VK_PDF_CRYPTO_BIND)
#undef VK_PDF_CRYPTO_BIND
  for (auto alias : {std::make_pair(&t.EVP_PKEY_bits, "EVP_PKEY_bits"), std::make_pair(&t.EVP_PKEY_size, "EVP_PKEY_size")}) {
    void* f = GetProcAddress(library, alias.second);
    if (!f) f = GetProcAddress(library, (std::string("EVP_PKEY_get_") + (alias.second + 9)).c_str());
    *alias.first = reinterpret_cast<int (*)(const EVP_PKEY*)>(f);
    complete = complete && f != nullptr;
  }
  t.PKCS12_verify_mac = reinterpret_cast<int (*)(PKCS12*, const char*, int)>(GetProcAddress(library, "PKCS12_verify_mac"));
  t.OSSL_PROVIDER_load = reinterpret_cast<void* (*)(void*, const char*)>(GetProcAddress(library, "OSSL_PROVIDER_load"));
  // The library stays loaded for the process, bound or not.
  pecd::g_cryptoState = complete ? VK_SUCCESS : VK_ERR_NO_CRYPTO;
  return pecd::g_cryptoState;
}

int LoadLegacyCiphers(const CryptoTable& table) {
  if (!table.OSSL_PROVIDER_load) return VK_SUCCESS;
  static std::mutex lock;
  static int state = 0;
  // Providers stay loaded for the process, as the library itself is; their
  // handles are kept.
  static void* providers[2] = {nullptr, nullptr};
  std::lock_guard<std::mutex> hold(lock);
  if (state == 0) {
    providers[0] = table.OSSL_PROVIDER_load(nullptr, "legacy");
    providers[1] = table.OSSL_PROVIDER_load(nullptr, "default");
    table.ERR_clear_error();
    state = providers[0] && providers[1] ? VK_SUCCESS : VK_ERR_NOT_AVAILABLE;
  }
  return state;
}

const CryptoTable* BoundCrypto() {
  return LoadCryptoLibrary() == VK_SUCCESS ? &pecd::g_cryptoTable : nullptr;
}

}  // namespace pdfengine

VK_API(int) V_PdfEngineDigitalSignatureSupportedStatus(void) { return pdfengine::LoadCryptoLibrary(); }
