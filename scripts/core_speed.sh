#!/usr/bin/env bash
# scripts/core_speed.sh [core] : seconds one core takes for a fixed compile
# (best of three). The cores of a shared machine run at different speeds on
# different days; this figure beside a timing run tells a slower machine
# from a costlier tree.
set -euo pipefail
core=${1:-0}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cat > "$dir/probe.cpp" <<'CPP'
#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>
template <int N> struct Probe {
  static std::string Run(const std::string& s) {
    std::map<std::string, std::vector<int>> m;
    std::regex r("([a-z]+)([0-9]*)");
    for (std::sregex_iterator i(s.begin(), s.end(), r), e; i != e; ++i) m[(*i)[1]].push_back(N);
    std::string out;
    for (auto& kv : m) out += kv.first + std::to_string(kv.second.size());
    std::sort(out.begin(), out.end());
    return out + Probe<N - 1>::Run(s);
  }
};
template <> struct Probe<0> {
  static std::string Run(const std::string&) { return {}; }
};
int main(int argc, char** argv) { return int(Probe<24>::Run(argc > 1 ? argv[1] : "ab1 cd2").size()); }
CPP
best=0
for _ in 1 2 3; do
  start=$(date +%s%N)
  taskset -c "$core" g++ -std=c++17 -O2 -c "$dir/probe.cpp" -o "$dir/probe.o"
  t=$(( $(date +%s%N) - start ))
  if [ "$best" -eq 0 ] || [ "$t" -lt "$best" ]; then best=$t; fi
done
printf '%d.%02d\n' $(( best / 1000000000 )) $(( best / 10000000 % 100 ))
