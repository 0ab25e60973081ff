#!/usr/bin/python3
"""No held-out face is trained: neither the trainer's own held-out list nor
the bench's held-out faces (tools/ocrtruth) appear in a list of training
faces, and every training face file is listed once with its features.

usage: check_heldout_faces.py TRAINER_DIR OCRTRUTH_DIR
"""
import os
import sys


def face_lines(path):
    with open(path, encoding="utf-8") as f:
        return [l.rstrip("\n").split("\t") for l in f if l.strip() and not l.startswith("#")]


def main():
    trainer_dir, ocrtruth_dir = sys.argv[1], sys.argv[2]
    sys.path.insert(0, ocrtruth_dir)
    from ocrtruth import sources  # noqa: E402
    held = {fields[0] for fields in face_lines(os.path.join(trainer_dir, "heldout_faces.tsv"))}
    held |= {os.path.basename(path.partition("#")[0]) for path in sources.HELD_OUT.values()}
    for name in ("eng_faces.tsv",):
        trained = face_lines(os.path.join(trainer_dir, name))
        bad = sorted(held & {fields[0] for fields in trained})
        if bad:
            sys.exit("%s: held-out faces are trained: %s" % (name, ", ".join(bad)))
        keys = [(fields[0], fields[3] if len(fields) > 3 else "") for fields in trained]
        if len(keys) != len(set(keys)):
            sys.exit("%s: a training face is listed twice" % name)
        if any(len(fields) not in (3, 4, 5) for fields in trained):
            sys.exit("%s: a training face line has the wrong number of fields" % name)
        print("%s: %d training faces, %d held-out faces, none trained" % (name, len(trained), len(held)))


if __name__ == "__main__":
    main()
