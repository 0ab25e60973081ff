#!/usr/bin/env python3
"""Seeds: the codes the cell formatter's checks use, with ordinary and
hostile values, widths and font heights."""
import os
import struct
import sys

CODES = ['General', '0', '0.00', '#,##0', '#,##0;(#,##0)', '0;-0;"zero"', '???', '00000', '0%', '0.00%',
         '0.00E+00', '# ?/?', '@', 'd-mmm-yy', 'mm/dd/yyyy', 'h:mm AM/PM', 'mm:ss', 'ddd', 'dddd', 'mmmm',
         'dddd, mmmm d, yyyy', '[$-411]ggge"/"m"/"d', '0' * 300, '"unterminated', '[Red', '0\\',
         'dddddddd mmmmmmmm yyyyyyyy hhhhhhh sssssss AM/PM', '0.00_);[Red](0.00)', '#,##0.00 "kg"']
VALUES = [0.0, -0.0, 1.5, -1234.0, 12345.678, 44260.5, 1e308, -1e308, float('inf'), float('-inf'),
          float('nan'), -700000.0, 3e6]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), 'seeds')
    os.makedirs(out, exist_ok=True)
    n = 0
    for i, code in enumerate(CODES):
        for j, value in enumerate(VALUES):
            if (i + j) % 3:
                continue
            width, height = [(12, 15), (3, 15), (40, 0), (1, 200)][(i + j) % 4]
            with open(os.path.join(out, 'code%02d_%02d' % (i, j)), 'wb') as f:
                f.write(struct.pack('<dBBB', value, width, height, (i + j) % 2) + code.encode('latin-1'))
            n += 1
    print(n, 'seeds')


if __name__ == '__main__':
    main()
