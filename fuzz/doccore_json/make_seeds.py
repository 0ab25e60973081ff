#!/usr/bin/env python3
"""Writes the seed corpus of the JSON import fuzzer: documents in the whole
and segmented forms as the document core writes them, and damaged variants."""
import json
import os

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "seeds")


def triple(kind, value, key):
    return {"type": kind, "value": value, "key": key}


TEXT_PROPS = [triple("string", "#000000", "color"), triple("uint32", "11", "fontSize"),
              triple("boolean", "false", "bold"), triple("string", "", "highlightColor"),
              triple("string", "Arial", "fontFamily")]


def paragraph(text, list_id=""):
    return {"type": 1, "blockType": 0, "attributes": TEXT_PROPS, "listId": list_id,
            "stops": [{"left": 1.5}],
            "content": [{"attributes": TEXT_PROPS, "type": 0, "text": text},
                        {"objectType": 0, "attributes": [], "type": 2},
                        {"objectType": 1, "attributes": [triple("string", "data:image/png;base64,AA==", "imageUrl")],
                         "type": 2}]}


def cell(row, column, link=None, blocks=None):
    return {"attributes": [triple("double", "0.07", "marginTop"), triple("string", "rgba(1, 2, 3, 0.5)", "backgroundColor")],
            "colSpan": 1, "rowSpan": 1, "status": 1 if link else 0, "point": {"row": row, "column": column},
            "linkPoint": {"row": link[0], "column": link[1]} if link else None,
            "content": blocks or [], "lists": []}


def table():
    return {"type": 1, "blockType": 2, "attributes": [triple("uint32", "0", "alignment")], "id": "3", "rows": 2,
            "columns": 2, "cells": [cell(0, 0, blocks=[paragraph("in a cell")]), cell(0, 1, (0, 0)),
                                    cell(1, 0), cell(1, 1)]}


def section(content, with_attributes=True):
    s = {"type": 1, "blockType": 1}
    if with_attributes:
        s["attributes"] = [triple("string", "#ffffff", "color"), triple("double", "8.5", "width")]
    s["marginals"] = [{"type": t, "position": p, "lists": [], "content": []} for t in (0, 1) for p in (0, 1, 2)]
    s["content"] = content
    s["id"] = "1"
    return s


LIST = {"id": "2", "attributes": [triple("uint32", "4", "listPreset")],
        "levels": [{"attributes": [], "level": i} for i in range(9)]}


def compact(value):
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False)


def main():
    os.makedirs(HERE, exist_ok=True)
    whole = {"version": "1.0", "main": [section([paragraph("Hello", "2"), table(), {"type": 1, "blockType": 3,
                                                                                     "attributes": []}])],
             "lists": [LIST]}
    segmented = {"segments": [
        {"segmentBegin": "0", "version": "1.0", "main": [section([paragraph("one")])], "lists": [LIST],
         "segmentEnd": "0"},
        {"segmentBegin": "1", "main": [section([table(), paragraph("two")], False)], "lists": [],
         "segmentEnd": "1"}]}
    seeds = {
        "whole.json": compact(whole),
        "segmented.json": compact(segmented),
        "pretty.json": json.dumps(whole, indent=2),
        "empty-array.json": "[]",
        "empty-segments.json": '{"segments":[]}',
        "bad-triples.json": compact({"version": "1", "main": [section([{"type": 1, "blockType": 4, "attributes": [
            triple("uint32", "", "a"), triple("string", "Arial", "textColor"), triple("int64", "9" * 30, "b"),
            {"type": 5}]}])], "lists": []}),
        "wrong-types.json": '{"version":1,"main":{"a":[]},"lists":"x","segments":null}',
        "truncated.json": compact(whole)[:200],
        "deep.json": "[" * 300 + "]" * 300,
        "huge-table.json": compact({"main": [section([{"type": 1, "blockType": 2, "rows": 2147483647,
                                                        "columns": 2147483647, "cells": []}])]}),
        # Numbers that once crashed a full-precision reader: fractions behind
        # hundreds of zeros; integers beyond 64 bits. The fuzzed-number-crash-*
        # seeds are what fuzzing found from these.
        "number-fraction-zeros.json": '{"version":"1","main":[{"type":1,"blockType":1,"stops":[{"left":0.%s1}],'
                                      '"content":[]}],"lists":[]}' % ("0" * 400),
        "number-fraction-zeros-exp.json": '{"main":[{"type":0.%s5e3,"blockType":1}]}' % ("0" * 1000),
        "number-negative-tiny.json": "[-0.%s7E-2]" % ("0" * 700),
        "number-long-integer.json": '{"main":[{"type":%s,"blockType":1,"stops":[{"left":-%s}]}]}'
                                    % ("9" * 40, "12345678901234567890123"),
    }
    for name, text in seeds.items():
        with open(os.path.join(HERE, name), "w", encoding="utf-8") as out:
            out.write(text)


if __name__ == "__main__":
    main()
