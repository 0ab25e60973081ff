# The binary-format decryption is judged by msoffcrypto-tool and
# python3-olefile (Debian's python3) over fixtures of
# scripts/fixtures/make_cryptoapi_xls.py and make_detect_fixtures.py.
find_package(OpenSSL REQUIRED)
vk_add_test(dox_shared_decrypter_binary SOURCES DecrypterBinaryTest.cpp LIBS cfb_test_support OpenSSL::Crypto
  ENV VK_PYTHON=${CFB_PYTHON} VK_FIXTURE_SCRIPTS=${CMAKE_SOURCE_DIR}/scripts/fixtures)
