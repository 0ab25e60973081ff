#!/usr/bin/env python3
"""Reads a DOCX package the way independent consumers do and prints what
they see, one fact per line, for the C++ tests to compare."""
import json
import posixpath
import re
import sys
import warnings
import zipfile
import xml.etree.ElementTree as ET

W = '{http://schemas.openxmlformats.org/wordprocessingml/2006/main}'
REL = '{http://schemas.openxmlformats.org/package/2006/relationships}'


def check_zip(path):
    with warnings.catch_warnings():
        warnings.simplefilter('error')
        with zipfile.ZipFile(path) as z:
            bad = z.testzip()
            if bad:
                print('bad-entry', bad)
            names = set(z.namelist())
            print('content-types', '[Content_Types].xml' in names)
            missing = []
            for name in sorted(names):
                if not name.endswith('.rels'):
                    continue
                base = posixpath.dirname(posixpath.dirname(name))
                for rel in ET.fromstring(z.read(name)).iter(REL + 'Relationship'):
                    if rel.get('TargetMode') == 'External':
                        continue
                    target = rel.get('Target')
                    full = target[1:] if target.startswith('/') else posixpath.normpath(posixpath.join(base, target))
                    if full not in names:
                        missing.append(full)
            print('missing-targets', len(missing), ' '.join(missing))
            for name in sorted(names):
                if name.endswith('.xml') or name.endswith('.rels'):
                    ET.fromstring(z.read(name))
            print('entries', len(names))


INTEGER_ATTRS = {'w', 'h', 'top', 'bottom', 'left', 'right', 'header', 'footer', 'gutter', 'after', 'before',
                 'line', 'pos', 'firstLine', 'hanging', 'start', 'end', 'x', 'y', 'sz', 'val', 'space', 'linePitch'}
NUMERIC_ELEMENTS = {'pgSz', 'pgMar', 'spacing', 'ind', 'tab', 'tcW', 'tblInd', 'sz', 'framePr', 'cols', 'docGrid',
                    'gridCol', 'ilvl', 'numId', 'gridSpan'}


def check_schema(path):
    problems = []
    with zipfile.ZipFile(path) as z:
        for name in z.namelist():
            if not re.match(r'word/(document|header\d|footer\d)\.xml$', name):
                continue
            root = ET.fromstring(z.read(name))
            for el in root.iter():
                tag = el.tag.replace(W, '')
                kids = [k.tag.replace(W, '') for k in el]
                if tag in ('p', 'r'):
                    props = 'pPr' if tag == 'p' else 'rPr'
                    if kids.count(props) > 1 or (props in kids and kids[0] != props):
                        problems.append('%s: %s' % (tag, ','.join(kids)))
                if tag == 'body' and any(k in ('r', 'br', 't') for k in kids):
                    problems.append('body holds ' + ','.join(kids))
                if tag in NUMERIC_ELEMENTS:
                    for key, value in el.attrib.items():
                        local = key.replace(W, '')
                        if local in INTEGER_ATTRS and tag != 'tab' or local in ('pos',):
                            if local == 'val' and tag not in ('sz', 'ilvl', 'numId', 'gridSpan'):
                                continue
                            if not re.fullmatch(r'-?\d+', value or ''):
                                problems.append('%s@%s="%s"' % (tag, local, value))
                if tag == 'tc' and not any(k in ('p', 'tbl') for k in kids):
                    problems.append('tc without paragraph')
    print('schema-problems', len(problems), '; '.join(problems[:8]))


def dump_docx(path):
    import docx
    d = docx.Document(path)
    out = {}
    out['paragraphs'] = [p.text for p in d.paragraphs]
    runs = []
    for p in d.paragraphs:
        for r in p.runs:
            runs.append([r.text, bool(r.bold), bool(r.italic), r.font.size.pt if r.font.size else 0])
    out['runs'] = runs
    tables = []
    for t in d.tables:
        tables.append({'rows': len(t.rows), 'columns': len(t.columns),
                       'cells': [[c.text for c in row.cells] for row in t.rows]})
    out['tables'] = tables
    s = d.sections[0]
    out['section'] = [s.page_width.twips if s.page_width else 0, s.page_height.twips if s.page_height else 0,
                      s.top_margin.twips if s.top_margin is not None else -1,
                      s.left_margin.twips if s.left_margin is not None else -1]
    out['pictures'] = len(d.inline_shapes)
    out['sections'] = len(d.sections)
    print(json.dumps(out))


if __name__ == '__main__':
    mode, path = sys.argv[1], sys.argv[2]
    {'zip': check_zip, 'schema': check_schema, 'docx': dump_docx}[mode](path)
