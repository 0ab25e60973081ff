// Stores written once per test binary by our fixture script, and their models.
#pragma once
#include <rapidjson/document.h>

#include <cstdint>
#include <string>
#include <vector>

namespace psttest {

struct Fixtures {
  std::string dir;
  rapidjson::Document model;   // model.json: folders, messages, named props
  rapidjson::Document stores;  // stores.json: every node and block per store
  bool ok = false;
  std::string error;
};

const Fixtures& GetFixtures();
std::vector<uint8_t> ReadFile(const std::string& path);
std::vector<uint8_t> FromHex(const char* hex);

}  // namespace psttest
