#!/usr/bin/env python3
"""Reads the built word graphs with a reader of our own, written from the
compacted graph format alone, and checks them against their sources.

  check_graphs.py DIR --words FILE... --freq FILE...

DIR holds eng.unicharset (text form) and the four eng.*-dawg components."""
import argparse
import math
import os
import random
import struct
import sys


class Graph:
    def __init__(self, data):
        mark, self.charset_size, count = struct.unpack_from("<hii", data, 0)
        if mark != 42:
            raise ValueError(f"byte-order mark {mark}")
        if len(data) != 10 + 8 * count:
            raise ValueError(f"{len(data)} bytes for {count} records")
        self.records = struct.unpack_from(f"<{count}Q", data, 10)
        self.flag_shift = int(math.ceil(math.log(self.charset_size) / math.log(2)))
        self.node_shift = self.flag_shift + 3
        self.char_mask = (1 << self.flag_shift) - 1
        self.node_mask = ((1 << 64) - 1) ^ ((1 << self.node_shift) - 1)
        self.root_count = self.forward_edges(0)

    def unoccupied(self, ref):
        return self.records[ref] == self.node_mask

    def letter(self, ref):
        return self.records[ref] & self.char_mask

    def flags(self, ref):
        return (self.records[ref] >> self.flag_shift) & 7

    def next_node(self, ref):
        return (self.records[ref] & self.node_mask) >> self.node_shift

    def forward_edges(self, node):
        if self.unoccupied(node) or self.flags(node) & 2:
            return 0
        ref = node
        while not self.flags(ref) & 1:
            ref += 1
        return ref - node + 1

    def edges(self, node):
        return range(node, node + self.forward_edges(node))

    def find(self, node, letter, word_end):
        def matches(ref):
            return self.letter(ref) == letter and (not word_end or self.flags(ref) & 4)
        if node == 0:
            low, high = 0, self.root_count - 1
            while low <= high:
                mid = (low + high) // 2
                if letter < self.letter(mid):
                    high = mid - 1
                elif letter > self.letter(mid):
                    low = mid + 1
                elif matches(mid):
                    return mid
                else:
                    high = mid - 1
            return -1
        for ref in self.edges(node):
            if matches(ref):
                return ref
        return -1

    def contains(self, word):
        node = 0
        if not word:
            return False
        for i, letter in enumerate(word):
            if node == -1:
                return False
            ref = self.find(node, letter, i == len(word) - 1)
            if ref == -1:
                return False
            node = self.next_node(ref) or -1
        return True

    def words(self):
        out = set()
        stack = [(0, ())]
        while stack:
            node, prefix = stack.pop()
            for ref in self.edges(node):
                word = prefix + (self.letter(ref),)
                if self.flags(ref) & 4:
                    out.add(word)
                if self.next_node(ref):
                    stack.append((self.next_node(ref), word))
        return out

    def check_shape(self, name):
        problems = []
        root = [self.letter(r) for r in self.edges(0)]
        if root != sorted(root):
            problems.append(f"{name}: root edges not sorted")
        starts = {0}
        for ref in range(len(self.records)):
            if not self.unoccupied(ref) and self.next_node(ref):
                starts.add(self.next_node(ref))
        runs = {}
        for node in sorted(starts):
            if node == 0 and len(self.records) and self.unoccupied(0):
                continue
            if node <= 0 and node != 0:
                problems.append(f"{name}: edge back to the root")
            if node >= len(self.records):
                problems.append(f"{name}: node {node} beyond the records")
                continue
            run = tuple(sorted(self.records[r] & ~(1 << self.flag_shift) for r in self.edges(node)))
            if node and run in runs:
                problems.append(f"{name}: nodes {runs[run]} and {node} are equal (graph not minimal)")
            runs[run] = node
        covered = sum(self.forward_edges(n) for n in starts)
        if covered != len(self.records) and not (len(self.records) == 1 and self.unoccupied(0)):
            problems.append(f"{name}: {len(self.records) - covered} records belong to no node")
        return problems


def read_charset(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    texts = [line.split(" ")[0] for line in lines[1:1 + int(lines[0])]]
    return {(" " if t == "NULL" else t): i for i, t in enumerate(texts)}


def source_words(paths, ids):
    out = set()
    for path in paths:
        with open(path, encoding="utf-8") as f:
            for line in f:
                word = line.strip()
                if word and all(c in ids and c != " " for c in word):
                    out.add(tuple(ids[c] for c in word))
    return out


def non_words(words, letters, count, seed):
    rng = random.Random(seed)
    out = set()
    pool = sorted(words)
    while len(out) < count:
        kind = rng.randrange(4)
        base = list(pool[rng.randrange(len(pool))])
        if kind == 0:  # one letter changed
            base[rng.randrange(len(base))] = rng.choice(letters)
        elif kind == 1:  # one letter added
            base.insert(rng.randrange(len(base) + 1), rng.choice(letters))
        elif kind == 2 and len(base) > 1:  # one letter dropped
            del base[rng.randrange(len(base))]
        else:  # random string
            base = [rng.choice(letters) for _ in range(rng.randint(1, 12))]
        word = tuple(base)
        if word and word not in words:
            out.add(word)
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("dir")
    parser.add_argument("--words", nargs="+", required=True)
    parser.add_argument("--freq", nargs="+", required=True)
    args = parser.parse_args()
    ids = read_charset(os.path.join(args.dir, "eng.unicharset"))
    problems = []

    def load(name):
        with open(os.path.join(args.dir, "eng." + name), "rb") as f:
            graph = Graph(f.read())
        if graph.charset_size != len(ids):
            problems.append(f"{name}: charset size {graph.charset_size}, set has {len(ids)}")
        problems.extend(graph.check_shape(name))
        return graph

    letters = [ids[c] for c in "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ'-"]
    for name, sources in (("word-dawg", args.words), ("freq-dawg", args.freq)):
        graph = load(name)
        expected = source_words(sources, ids)
        found = graph.words()
        missing = [w for w in expected if not graph.contains(w)]
        if missing or found != expected:
            problems.append(f"{name}: {len(missing)} source words not found, "
                            f"{len(found - expected)} extra, {len(expected - found)} not enumerated")
        false_hits = [w for w in non_words(expected, letters, 10000, 7) if graph.contains(w)]
        if false_hits:
            problems.append(f"{name}: {len(false_hits)} of 10000 non-words accepted")
        print(f"{name}: {len(expected)} words, {len(graph.records)} edges")

    number = load("number-dawg")
    digit = 0  # every digit is looked up as id 0 in the number graph
    for text in ("0", "1997", "3.14", "1,000,000", "$12.50", "-7", "50%", "10:45", "12/31/1999", "2nd", "(42)",
                 "1.234,56", "-12.345.678,90", "€2.049,18"):
        word = tuple(digit if c.isdigit() else ids[c] for c in text)
        if not number.contains(word):
            problems.append(f"number-dawg: {text} not accepted")
    for text in ("1.2.3.4.5.6", "12:3", "$%", "1,00", "1.23,45", "1.234,5"):
        word = tuple(digit if c.isdigit() else ids[c] for c in text)
        if number.contains(word):
            problems.append(f"number-dawg: {text} accepted")
    punc = load("punc-dawg")
    for text in ("w", "(w)", "w.", "\"w,\"", "“w”", "w-w", "w'w", "[w]:", "w?!"):
        word = tuple(0 if c == "w" else ids[c] for c in text)
        if not punc.contains(word):
            problems.append(f"punc-dawg: {text} not accepted")
    for text in ("((w", "w))", ".w", "w,,"):
        word = tuple(0 if c == "w" else ids[c] for c in text)
        if punc.contains(word):
            problems.append(f"punc-dawg: {text} accepted")
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
