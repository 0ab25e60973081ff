#!/usr/bin/env python3
"""Lists every GoogleTest case that the CTest entries of a build tree run.

usage: list_gtests.py <build-dir> > cases.txt
One line per case, "Suite.Case", sorted, with repeats when two entries run
cases of the same name; plus "# entries" lines counting the other entries
(seed replays, scripts), so two trees' lists can be compared with diff.
"""
import json
import os
import subprocess
import sys


def is_gtest(path):
    try:
        with open(path, "rb") as f:
            return b"gtest_list_tests" in f.read()
    except OSError:
        return False


def main():
    build = os.path.abspath(sys.argv[1])
    info = json.loads(subprocess.run(["ctest", "--show-only=json-v1"], cwd=build,
                                     check=True, capture_output=True, text=True).stdout)
    cases, others, failed = [], [], []
    for test in info["tests"]:
        command = test.get("command") or []
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        if not command or not is_gtest(command[0]):
            others.append(test["name"])
            continue
        env = dict(os.environ)
        for item in props.get("ENVIRONMENT", []):
            key, _, value = item.partition("=")
            env[key] = value
        run = subprocess.run(command + ["--gtest_list_tests"], cwd=props.get("WORKING_DIRECTORY", build),
                             env=env, capture_output=True, text=True, timeout=120)
        if run.returncode != 0:
            failed.append(test["name"])
        out = run.stdout
        suite = None
        for line in out.splitlines():
            if not line.strip():
                continue
            if not line.startswith(" "):
                suite = line.split("#")[0].strip()
            else:
                cases.append(suite + line.split("#")[0].strip())
    for case in sorted(cases):
        print(case)
    print("# cases: %d" % len(cases))
    print("# gtest entries: %d" % (len(info["tests"]) - len(others)))
    print("# other entries: %d" % len(others))
    for name in sorted(failed):
        print("# listing failed: " + name)
    for name in sorted(others):
        print("# other: " + name)


if __name__ == "__main__":
    main()
