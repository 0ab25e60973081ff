#!/usr/bin/env python3
"""Converts a Hunspell dictionary (.aff and .dic) into the spell checker's
sectioned dictionary file.

Every Hunspell flag becomes a number, every distinct flag list of the word
list one line of [Aliases], and every word names its list by number, so the
flag syntax of the source (single characters, pairs, numbers, alias tables)
does not matter. Every word carries at least one flag: the similarity search
offers only flagged words. English words get weights from SCOWL size
levels (common words weigh more).

usage: make_dictionary.py AFF DIC OUT [--scowl DIR]
"""
import argparse
import glob
import os
import re
import sys


def read_lines(path, encoding):
    with open(path, 'rb') as f:
        data = f.read()
    if data.startswith(b'\xef\xbb\xbf'):
        data = data[3:]
    return data.decode(encoding, errors='replace').splitlines()


def detect_encoding(path):
    with open(path, 'rb') as f:
        for raw in f:
            m = re.match(rb'^\s*SET\s+(\S+)', raw)
            if m:
                name = m.group(1).decode('ascii', 'replace')
                return {'microsoft-cp1251': 'cp1251', 'ISCII-DEVANAGARI': 'latin-1'}.get(name, name)
    return 'latin-1'


class Aff:
    def __init__(self, path):
        self.encoding = detect_encoding(path)
        self.flag_type = 'char'
        self.aliases = []
        self.try_chars = ''
        self.rep = []
        self.maps = []
        self.iconv = []
        self.oconv = []
        self.special = {}
        # kind -> list of (flag, cross, rules[(strip, affix, cond)])
        self.affixes = {'PFX': [], 'SFX': []}
        lines = read_lines(path, self.encoding)
        current = {}
        for line in lines:
            parts = line.split()
            if not parts or parts[0].startswith('#'):
                continue
            key = parts[0]
            if key == 'FLAG' and len(parts) > 1:
                self.flag_type = parts[1]
            elif key == 'AF' and len(parts) > 1:
                if not self.aliases and parts[1].isdigit() and len(parts) == 2 and not current.get('af_started'):
                    current['af_started'] = True
                    continue
                self.aliases.append(parts[1])
            elif key == 'TRY' and len(parts) > 1:
                self.try_chars = parts[1]
            elif key in ('REP', 'ICONV', 'OCONV') and len(parts) >= 3:
                target = {'REP': self.rep, 'ICONV': self.iconv, 'OCONV': self.oconv}[key]
                target.append((parts[1], parts[2]))
            elif key == 'MAP' and len(parts) >= 2 and not parts[1].isdigit():
                self.maps.append(re.sub(r'\([^)]*\)', '', parts[1]))
            elif key in ('NEEDAFFIX', 'FORBIDDENWORD', 'NOSUGGEST', 'ONLYINCOMPOUND', 'KEEPCASE',
                         'CIRCUMFIX', 'COMPOUNDFLAG', 'COMPOUNDBEGIN', 'COMPOUNDMIDDLE', 'COMPOUNDEND',
                         'COMPOUNDPERMITFLAG', 'COMPOUNDFORBIDFLAG', 'LEMMA_PRESENT', 'SUBSTANDARD') and len(parts) > 1:
                self.special[key] = parts[1]
            elif key in ('PFX', 'SFX') and len(parts) >= 4:
                flag = parts[1]
                if len(parts) == 4 and parts[3].isdigit() and parts[2] in ('Y', 'N'):
                    entry = (flag, parts[2] == 'Y', [])
                    self.affixes[key].append(entry)
                    current[(key, flag)] = entry
                elif (key, flag) in current and len(parts) >= 4:
                    strip = parts[2]
                    affix, _, more = parts[3].partition('/')
                    cond = parts[4] if len(parts) > 4 else '.'
                    current[(key, flag)][2].append((strip, affix, cond, more))

    def split_flags(self, text):
        if self.aliases and text.isdigit():
            index = int(text)
            if 1 <= index <= len(self.aliases):
                text = self.aliases[index - 1]
            else:
                return []
        if self.flag_type == 'long':
            return [text[i:i + 2] for i in range(0, len(text) - 1, 2)]
        if self.flag_type == 'num':
            return [f for f in text.split(',') if f]
        return list(text)


def condition_positions(cond):
    """The condition as a list of character classes, one per position."""
    if cond == '.':
        return []
    out = []
    i = 0
    while i < len(cond):
        if cond[i] == '[':
            j = cond.find(']', i)
            if j < 0:
                return None
            body = cond[i + 1:j]
            out.append(('^', body[1:]) if body.startswith('^') else ('', body))
            i = j + 1
        else:
            out.append(('', None if cond[i] == '.' else cond[i]))
            i += 1
    return out


def condition_holds(positions, text):
    """Whether the end of text satisfies the condition (None: undecidable)."""
    if len(positions) > len(text):
        return None
    for (kind, chars), c in zip(positions, text[len(text) - len(positions):]):
        if chars is None:
            continue
        if (c in chars) == (kind == '^'):
            return False
    return True


def flatten_suffixes(aff):
    """Second-level suffixes (a suffix rule's continuation flags naming more
    suffix rules) become one-level rules under a flag of their own, given to
    every stem that has the first flag. Combinations whose second condition
    reaches into the stem are left out."""
    suffix_flags = {flag: (cross, rules) for flag, cross, rules in aff.affixes['SFX']}
    combined = {}  # first flag -> [(new flag, cross, rules)]
    for flag, cross, rules in aff.affixes['SFX']:
        made = {}
        for strip, affix, cond, more in rules:
            if not more:
                continue
            stem_strip = '' if strip == '0' else strip
            first_affix = '' if affix == '0' else affix
            for second in aff.split_flags(more):
                if second not in suffix_flags or second == flag:
                    continue
                cross2, rules2 = suffix_flags[second]
                for strip2, affix2, cond2, _ in rules2:
                    s2 = '' if strip2 == '0' else strip2
                    a2 = '' if affix2 == '0' else affix2
                    if s2 and not first_affix.endswith(s2):
                        continue
                    positions = condition_positions(cond2)
                    if positions is None or condition_holds(positions, first_affix) is not True:
                        continue
                    new_affix = first_affix[:len(first_affix) - len(s2)] + a2
                    if not new_affix:
                        continue
                    made.setdefault(second, []).append((strip, new_affix, cond, ''))
        if made:
            combined[flag] = [('%s+%s' % (flag, second), cross and suffix_flags[second][0], rules2)
                              for second, rules2 in made.items()]
    for flag, entries in combined.items():
        aff.affixes['SFX'].extend(entries)
    return {flag: [name for name, _, _ in entries] for flag, entries in combined.items()}


def load_scowl(directory):
    levels = {}
    if not directory:
        return levels
    for path in glob.glob(os.path.join(directory, '*-words.*')) + glob.glob(os.path.join(directory, '*-upper.*')) + \
            glob.glob(os.path.join(directory, '*-contractions.*')):
        name = os.path.basename(path)
        if not (name.startswith('english') or name.startswith('american')):
            continue
        try:
            level = int(name.rsplit('.', 1)[1])
        except ValueError:
            continue
        for word in read_lines(path, 'latin-1'):
            word = word.strip()
            if word and (word not in levels or levels[word] > level):
                levels[word] = level
    return levels


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('aff')
    ap.add_argument('dic')
    ap.add_argument('out')
    ap.add_argument('--scowl')
    args = ap.parse_args()

    aff = Aff(args.aff)
    second_level = flatten_suffixes(aff)
    numbers = {}
    for kind in ('PFX', 'SFX'):
        for flag, _, _ in aff.affixes[kind]:
            numbers.setdefault(flag, len(numbers) + 1)
    no_rule = len(numbers) + 1
    assert no_rule < 65536
    dropped = {aff.special.get(k) for k in ('FORBIDDENWORD', 'ONLYINCOMPOUND')} - {None}
    levels = load_scowl(args.scowl)

    sets = {}
    words = []
    entries = {}
    order = []
    dic_lines = read_lines(args.dic, aff.encoding)
    for line in dic_lines[1:]:
        if not line or line[0] in ' \t':
            continue
        entry = line.split('\t')[0].split(' ')[0] if '\t' in line else line.split(' ')[0]
        # A slash escaped with a backslash belongs to the word.
        m = re.match(r'^((?:\\/|[^/])+)(?:/(.*))?$', entry)
        if not m:
            continue
        word = m.group(1).replace('\\/', '/')
        if '/' in word or not word:
            continue
        flags = aff.split_flags(m.group(2) or '')
        if dropped.intersection(flags):
            continue
        flags = flags + [c for f in flags for c in second_level.get(f, [])]
        # A word listed twice (homonyms) takes the flags of every listing:
        # the checker finds one entry per spelling.
        numbered = {numbers[f] for f in flags if f in numbers}
        if word in entries:
            entries[word] |= numbered
            continue
        entries[word] = numbered
        order.append(word)
    for word in order:
        key = tuple(sorted(entries[word])) or (no_rule,)
        if key not in sets:
            sets[key] = len(sets) + 1
        weight = 1
        if levels:
            level = levels.get(word, levels.get(word.lower()))
            if level is not None:
                weight = 100 - level
        words.append((word, sets[key], weight))

    out = []
    out.append('[Copyright]')
    out.append('Made by make_dictionary.py from ' + os.path.basename(args.dic))
    if aff.try_chars:
        out.append('[Try]')
        out.append(aff.try_chars[:1023])
    if aff.rep:
        out.append('[Replace]')
        for a, b in aff.rep:
            a = a.strip('^$').replace('_', ' ')
            b = b.strip('^$').replace('_', ' ')
            if a and ' ' not in a:
                out.append(a + ' ' + b)
    if aff.maps:
        out.append('[Map]')
        out.extend(m[:15] for m in aff.maps if m)
    for name, pairs in (('[InputConversion]', aff.iconv), ('[OutputConversion]', aff.oconv)):
        if pairs:
            out.append(name)
            out.extend(a + ' ' + b for a, b in sorted(pairs))
    out.append('[Aliases]')
    for key, _ in sorted(sets.items(), key=lambda kv: kv[1]):
        out.append(','.join(str(n) for n in key))
    for kind, section in (('PFX', '[Prefix]'), ('SFX', '[Suffix]')):
        if not aff.affixes[kind]:
            continue
        out.append(section)
        for flag, cross, rules in aff.affixes[kind]:
            number = numbers[flag]
            out.append('%d %s %d' % (number, 'Y' if cross else 'N', len(rules)))
            for strip, affix, cond, _ in rules:
                strip = strip if strip != '0' else '0'
                affix = '/' if affix == '0' else affix
                out.append('%d %s %s %s' % (number, strip, affix, cond))
    out.append('[Words]')
    # The weight field is left out where it is the default 1.
    text = '\n'.join(out) + '\n' + ''.join(
        ('%s/%d/\n' % w[:2]) if w[2] == 1 else ('%s/%d//%d\n' % w) for w in words)
    tmp = args.out + '.tmp'
    with open(tmp, 'w', encoding='utf-8', newline='\n') as f:
        f.write(text)
    os.replace(tmp, args.out)


main()
