/*
 * Builds the test stores once per process by running an external script, then loads the JSON
 * models that describe them. The first GetFixtures call does the work and later calls return the
 * same object, which lives until exit. Failures don't throw but leave ok false with a reason in
 * error, so callers must check ok before reading the models.
 */
#include "PstFixtures.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace psttest {

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> FromHex(const char* hex) {
  std::vector<uint8_t> out;
  for (const char* p = hex; p[0] && p[1]; p += 2) out.push_back(static_cast<uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
  return out;
}

static std::string g_dir;

static void RemoveDir() {
  if (!g_dir.empty()) std::system(("rm -rf '" + g_dir + "'").c_str());
}

static Fixtures* Make() {
  Fixtures* fx = new Fixtures;
  char tmpl[] = "/tmp/pst_fixtures_XXXXXX";
  if (!mkdtemp(tmpl)) {
    fx->error = "mkdtemp";
    return fx;
  }
  fx->dir = tmpl;
  g_dir = fx->dir;
  // The handler deletes the directory named in g_dir at normal exit. It is registered before the
  // script runs, so a failed run is cleaned up too.
  std::atexit(RemoveDir);
  const char* py = std::getenv("VK_PYTHON");
  const char* writer = std::getenv("VK_PST_WRITER");
  if (!py || !writer) {
    fx->error = "VK_PYTHON/VK_PST_WRITER not set";
    return fx;
  }
  std::string cmd = std::string(py) + " " + writer + " " + fx->dir;
  if (std::system(cmd.c_str()) != 0) {
    fx->error = "fixture script failed";
    return fx;
  }
  std::vector<uint8_t> m = ReadFile(fx->dir + "/model.json");
  std::vector<uint8_t> s = ReadFile(fx->dir + "/stores.json");
  fx->model.Parse(reinterpret_cast<const char*>(m.data()), m.size());
  fx->stores.Parse(reinterpret_cast<const char*>(s.data()), s.size());
  fx->ok = !fx->model.HasParseError() && !fx->stores.HasParseError();
  if (!fx->ok) fx->error = "model parse";
  return fx;
}

const Fixtures& GetFixtures() {
  static Fixtures* fx = Make();
  return *fx;
}

}  // namespace psttest
