// Writes one compound file from a manifest on standard input, one stream a
// line: "<path> <hex bytes>". The MSG fixture script drives it, since
// python3-olefile cannot create files or grow streams.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "CompoundFile.h"

namespace {

bool FromHex(const std::string& hex, std::string& out) {
  if (hex.size() % 2) return false;
  out.clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int v = std::stoi(hex.substr(i, 2), nullptr, 16);
    out += static_cast<char>(v);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT < manifest\n", argv[0]);
    return 2;
  }
  unlink(argv[1]);
  CfbFile* f = nullptr;
  CfbFile_NewFromPath(&f, argv[1]);
  if (!f || !CfbFile_OpenPtr(&f, true, true)) return 1;
  bool ok = true;
  std::string line, bytes;
  while (ok && std::getline(std::cin, line)) {
    if (line.empty()) continue;
    const size_t sp = line.find(' ');
    const std::string path = line.substr(0, sp);
    ok = FromHex(sp == std::string::npos ? "" : line.substr(sp + 1), bytes);
    CfbStream* s = nullptr;
    CfbFile_OpenStreamTo(&s, &f, path, true, static_cast<int32_t>(bytes.size()));
    ok = ok && s && (bytes.empty() || CfbStream_WriteIfOpen(s, bytes.data(), bytes.size()) == bytes.size());
    if (s) CfbStream_Free(s);
    if (!ok) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  }
  ok = ok && CfbFile_Flush(&f);
  CfbFile_Delete(&f);
  if (!ok) unlink(argv[1]);
  return ok ? 0 : 1;
}
