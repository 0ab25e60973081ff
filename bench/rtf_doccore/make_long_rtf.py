#!/usr/bin/env python3
"""make_long_rtf.py OUT: a 300-page RTF of 3,000 paragraphs of mixed runs
(bold, italic, sizes, two fonts) with a small table every 100 paragraphs."""
import sys

WORDS = 'alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu'.split()


def main():
    out = [r'{\rtf1\ansi\deff0{\fonttbl{\f0 Times New Roman;}{\f1 Arial;}}\paperw12240\paperh15840 ']
    for i in range(3000):
        if i % 100 == 50:
            out.append(r'\trowd\cellx3000\cellx6000\cellx9000 \intbl a\cell b\cell c\cell\row')
        out.append(r'\pard\sa120 ')
        for k in range(6):
            text = ' '.join(WORDS[(i + k + j) % 12] for j in range(4)) + ' '
            out.append('{%s%s\\fs%d\\f%d %s}' % ('\\b' if k == 1 else '', '\\i' if k == 3 else '', 20 + 2 * k,
                                                k % 2, text))
        out.append(r'\par ')
    out.append('}')
    with open(sys.argv[1], 'w', encoding='ascii') as f:
        f.write(''.join(out))


if __name__ == '__main__':
    main()
