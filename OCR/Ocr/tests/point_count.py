#!/usr/bin/python3
"""Points of a page's truth against a reading: prints the truth's numbers
with a decimal point, those read with the point lost (the figures run
together or split by a space), the full stops of the truth and of the
reading.

    point_count.py PAGE.json READING.txt
"""
import json
import re
import sys


def main():
    truth = json.load(open(sys.argv[1], encoding="utf-8"))["text"]
    reading = open(sys.argv[2], encoding="utf-8", errors="replace").read()
    words = reading.split()
    numbers = re.findall(r"(\d+)\.(\d+)", truth)
    lost = 0
    for whole, part in numbers:
        joined = re.compile(r"\W*" + whole + part + r"\W*$")
        if any(joined.match(w) for w in words) or re.search(r"\b" + whole + r" " + part + r"\b", reading):
            lost += 1
    stops = lambda text: len(re.findall(r"\.", text))
    print(len(numbers), lost, stops(truth), stops(reading))
    return 0


if __name__ == "__main__":
    sys.exit(main())
