# RC4 and RC4 CryptoAPI of the binary Office formats (workbooks, documents,
# presentations).
target_sources(vk_dox_shared PRIVATE DecrypterBinary.cpp)
