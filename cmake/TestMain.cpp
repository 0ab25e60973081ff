// Main of every test executable. One executable holds the tests of a whole
// folder (one link instead of one per unit); each CTest entry passes
// --vk_sources=<file>,<file> and runs only the cases those files define, so
// entries keep their own environment and run side by side under ctest -j.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// gtest's own wildcard rules: '*' any run, '?' one character.
bool WildcardMatch(const char* pattern, const char* name) {
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name) {
    if (*pattern == '?' || *pattern == *name) {
      ++pattern;
      ++name;
    } else if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (star) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

bool AnyPatternMatches(const std::string& patterns, const std::string& name) {
  size_t start = 0;
  while (start <= patterns.size()) {
    size_t end = patterns.find(':', start);
    if (end == std::string::npos) end = patterns.size();
    std::string one = patterns.substr(start, end - start);
    if (!one.empty() && WildcardMatch(one.c_str(), name.c_str())) return true;
    start = end + 1;
  }
  return false;
}

// "positive[-negative]", as --gtest_filter reads it.
bool FilterSelects(const std::string& filter, const std::string& name) {
  size_t dash = filter.find('-');
  std::string positive = filter.substr(0, dash);
  std::string negative = dash == std::string::npos ? std::string() : filter.substr(dash + 1);
  if (positive.empty()) positive = "*";
  return AnyPatternMatches(positive, name) && !AnyPatternMatches(negative, name);
}

bool EndsWithPath(const std::string& path, const std::string& tail) {
  if (tail.empty() || path.size() < tail.size()) return false;
  size_t at = path.size() - tail.size();
  return path.compare(at, tail.size(), tail) == 0 && (at == 0 || path[at - 1] == '/');
}

// __FILE__ is absolute, or relative to the build folder when ccache rewrote
// it ("../../Folder/tests/X.cpp"); entries name files by absolute path.
bool IsSourceFile(std::string file, const std::string& source) {
  while (file.compare(0, 3, "../") == 0 || file.compare(0, 2, "./") == 0) file.erase(0, file[0] == '.' && file[1] == '/' ? 2 : 3);
  return EndsWithPath(source, file) || EndsWithPath(file, source);
}

std::vector<std::string> SplitList(const char* text) {
  std::vector<std::string> items;
  std::string item;
  for (const char* c = text;; ++c) {
    if (*c == ',' || *c == '\0') {
      if (!item.empty()) items.push_back(item);
      item.clear();
      if (*c == '\0') break;
    } else {
      item += *c;
    }
  }
  return items;
}

}  // namespace

int main(int argc, char** argv) {
  static const char kSourcesFlag[] = "--vk_sources=";
  std::vector<std::string> sources;
  bool sourcesGiven = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], kSourcesFlag, sizeof kSourcesFlag - 1) == 0) {
      sourcesGiven = true;
      for (std::string& s : SplitList(argv[i] + sizeof kSourcesFlag - 1)) sources.push_back(s);
      continue;
    }
    argv[kept++] = argv[i];
  }
  argc = kept;
  argv[argc] = nullptr;
  testing::InitGoogleTest(&argc, argv);

  if (sourcesGiven) {
    const std::string userFilter = GTEST_FLAG_GET(filter);
    std::string chosen;
    testing::UnitTest* unit = testing::UnitTest::GetInstance();
    for (int i = 0; i < unit->total_test_suite_count(); ++i) {
      const testing::TestSuite* suite = unit->GetTestSuite(i);
      for (int j = 0; j < suite->total_test_count(); ++j) {
        const testing::TestInfo* info = suite->GetTestInfo(j);
        bool ours = false;
        for (const std::string& s : sources) ours = ours || IsSourceFile(info->file(), s);
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        if (!ours || !FilterSelects(userFilter, name)) continue;
        if (!chosen.empty()) chosen += ':';
        chosen += name;
      }
    }
    // No case of ours: a filter that selects nothing.
    GTEST_FLAG_SET(filter, chosen.empty() ? std::string("-*") : chosen);
  }
  return RUN_ALL_TESTS();
}
