#!/usr/bin/env python3
"""Builds the components of the English recognition language data.

  langdata.py --out DIR --words FILE... --freq FILE...

writes DIR/eng.<component> in the plain forms (text character set and
ambiguities) and DIR/binary/eng.<component> in the forms that go behind the
binary header. Word lists are read as UTF-8; words with a character outside
the set are left out. Outputs are written beside their names and renamed when
complete, so a failed run leaves nothing that looks finished."""
import argparse
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ldbuild import ambigs, charset, dawg, patterns  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
CONFIG = b"# English recognition data; the engine reads no settings from here.\n"


def read_words(paths, chars):
    words = set()
    skipped = 0
    for path in paths:
        with open(path, encoding="utf-8", errors="strict") as f:
            for line in f:
                word = line.strip()
                if not word:
                    continue
                ids = chars.encode_word(word)
                if ids is None:
                    skipped += 1
                    continue
                words.add(tuple(ids))
    return words, skipped


def write_atomic(path, data):
    temp = f"{path}.{os.getpid()}.tmp"
    with open(temp, "wb") as f:
        f.write(data)
    os.replace(temp, path)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True)
    parser.add_argument("--order", default=os.path.join(HERE, "eng_charset_order.tsv"))
    parser.add_argument("--ambiguities", default=os.path.join(HERE, "eng_ambiguities.txt"))
    parser.add_argument("--words", nargs="+", required=True)
    parser.add_argument("--freq", nargs="+", required=True)
    args = parser.parse_args(argv)

    started = time.monotonic()
    try:
        chars = charset.Charset.from_order_table(args.order)
        entries = ambigs.read_table(args.ambiguities, chars)
        words, skipped = read_words(args.words, chars)
        freq, freq_skipped = read_words(args.freq, chars)
    except (charset.CharsetError, ambigs.AmbigError, OSError, UnicodeDecodeError) as error:
        print(f"langdata: {error}", file=sys.stderr)
        return 1
    size = len(chars)
    word_dawg, word_count = dawg.build(words, size)
    freq_dawg, freq_count = dawg.build(freq, size)
    number_dawg, _ = dawg.build(patterns.encode(patterns.number_patterns(), chars), size)
    punc_dawg, _ = dawg.build(patterns.encode(patterns.punctuation_patterns(), chars), size)

    binary_dir = os.path.join(args.out, "binary")
    os.makedirs(binary_dir, exist_ok=True)
    shared = {"config": CONFIG, "punc-dawg": punc_dawg, "word-dawg": word_dawg,
              "number-dawg": number_dawg, "freq-dawg": freq_dawg}
    plain = dict(shared, unicharset=chars.text_form(), unicharambigs=ambigs.text_form(entries))
    binary = dict(shared, unicharset=chars.binary_form(), unicharambigs=ambigs.binary_form(entries))
    for name, data in plain.items():
        write_atomic(os.path.join(args.out, "eng." + name), data)
    for name, data in binary.items():
        write_atomic(os.path.join(binary_dir, "eng." + name), data)
    print(f"langdata: {size} characters, {len(entries)} ambiguities, {word_count} words "
          f"({skipped} left out), {freq_count} frequent words ({freq_skipped} left out) "
          f"in {time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
