#!/usr/bin/env python3
"""Writes the seed dictionaries of the dictionary fuzzer."""
import os

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'seeds')
os.makedirs(here, exist_ok=True)
seeds = {
    'small.dic': '[Try]\nesiarntolcdugmphbyfvkwz\n[Replace]\nf ph\n[Map]\naeiou\n'
                 '[InputConversion]\n\u2019 \'\n[Aliases]\n1\n2\n1,2\n'
                 '[Prefix]\n1 Y 1\n1 0 re .\n[Suffix]\n2 Y 2\n2 0 s [^sy]\n2 y ies [^aeiou]y\n'
                 '[Words]\nword/3//50\ncat/2//60\ncity/2//40\nthe/2//90\nhouse/2//55\n',
    'letters.dic': '[Suffix]\nS Y 1\nS 0 s .\nAa N 1\nAa 0 ed .\n[Words]\r\nword/SAa/\ncat/S/\nlast/S/\n',
    # A word list cut short: refused as a whole.
    'cut.dic': '[Try]\nab\n[Words]\nword/\nstra\u00df',
    'bom_crlf.dic': '\ufeff[Copyright]\r\nx\r\n[Try]\r\nab\r\n[Words]\r\nab/1//2\r\nba/\r\n',
    'bad_rule.dic': '[Suffix]\nA Y 1\nA 0 s [^\n[Prefix]\nB\nB 0\n[Words]\nx/A\n',
}
for name, text in seeds.items():
    with open(os.path.join(here, name), 'w', encoding='utf-8', newline='') as f:
        f.write(text)
