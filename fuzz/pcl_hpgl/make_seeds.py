#!/usr/bin/env python3
"""Seeds of fuzz/pcl_hpgl: plots of what plotters commonly read (pens, lines,
arcs, circles, wedges, polygons with fill types 1, 3, 4 and 10, PE in both
forms, scaling, rotation, labels) and hostile parameters (pen numbers of a
billion, PS of 10^12 units, a PE without end, equal window corners). The
first byte of a seed chooses a block run inside a PCL state (0) or a plot
file through the entries (1)."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "seeds")


def pe(values, seven=False):
    out = bytearray()
    for v in values:
        u = -v * 2 + 1 if v < 0 else v * 2
        base = 32 if seven else 64
        while u >= base:
            out.append(63 + u % base)
            u //= base
        out.append((95 if seven else 191) + u)
    return bytes(out)


def plots():
    yield "lines", b"IN;SP1;PW0.5;LT;PU100,100;PD2000,100,2000,1500,100,1500,100,100;PU;SP2;LT2;PA500,500;PD1500,1200;PU;"
    yield "arcs", b"IN;SP1;PA1000,1000;CI400;PA2000,1000;PD;AA2000,1400,120;AR-200,0,-90;PU;EA2500,1500;ER-300,-300;"
    yield "wedges", b"IN;SP1;FT3,50,45;PA1000,1000;WG500,0,90;EW500,90,90;FT10,30;RA1500,1500;RR200,200;"
    yield "polygons", (b"IN;SP1;PM0;PD1000,0,1000,1000,0,1000;PM1;PU200,200;PD800,200,800,800;PM2;"
                       b"FT1;FP;FT4,40,30;FP1;EP;")
    yield "pe8", b"IN;SP1;PE<=" + pe([100, 100]) + pe([500, 0, 0, 500, -500, 0, 0, 0]) + b";"
    yield "pe7", b"IN;SP1;PE7<=" + pe([100, 100], True) + pe([500, 0, 0, 500], True) + b";"
    yield "scaled", b"IN;IP0,0,4000,3000;SC0,100,0,100;SP1;PA10,10;PD90,10,90,90;SC0,100,0,50,1;PA0,0;PD100,50;"
    yield "rotated", b"IN;RO90;IR10,10,90,90;SP1;PA0,0;PD1000,1000;RO180;PA0,0;PD500,0;RO270;PA0,0;PD0,500;"
    yield "labels", b"IN;SP1;SI0.3,0.4;PA500,500;DT*;LBHello plot*DI0,1;SR1,2;LO5;LBUp*LO1;DR1,1;LBSlant*"
    yield "bezier", b"IN;SP1;PA0,0;PD;BZ100,300,300,300,400,0;BR10,0,20,0,30,0,10,0,20,0,30,0;"
    yield "pens", b"IN;NP16;PC9,255,0,0;PC2000000000,255,0,0;SP9;PD100,100;SP1000000000;PD200,200;WU1;PW5;"
    yield "page", b"IN;PS10160,7620;SP1;PA0,0;PD10000,7000;PG;IN;SP1;PD100,100;PG;"
    yield "symbols", b"IN;SP1;SM*;PA100,100;PD200,200,300,100;PU;SM;PA400,400;SM\x03PD500,500;SM"
    yield "label_lines", b"IN;SP1;SI0.3,0.5;PA500,500;LBOne\r\nTwo\rThree\n\n\x03;DI;DI0,1;LB\r\n\r\n\x03;RA900,900;RR-50,-50;"


def hostile():
    yield "pen_billion", b"IN;SP1000000000;PC2000000000,255,0,0;NP1e300;PD1,1;"
    yield "ps_huge", b"IN;PS1000000000000,1000000000000;SP1;PD100,100;"
    yield "pe_unended", b"IN;SP1;PE" + b"\xc1" * 200000
    yield "equal_corners", b"IN;IW5,5,5,5;SC3,3,3,3;IP1,1,1,1;IR50,50,50,50;SP1;PD10,10;"
    yield "int_range", b"IN;LT1e30;FT1e30,1e30;CF1e30,1e30;LO-1e30;RO1e30;PM1e30;SP-1e30;PD1e300,-1e300;"
    yield "angles", b"IN;SP1;PA0,0;AA1e10,1e10,1e300;WG1e300,1e300,1e300;CI1e300;"
    yield "escapes", b"IN;SP1;PD10,10\x1b%1A\x1bE\x1b%-1B\x1b%9B\x1b%xB;"
    yield "label_feeds", b"IN;SP1;SC0,1,0,1;SR1e30,1e30;PA0,0;LB" + b"\n" * 50000 + b"\x03;"


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, data in list(plots()) + list(hostile()):
        for kind, prefix in (("block", b"\x00"), ("plot", b"\x01")):
            with open(os.path.join(OUT, "%s_%s" % (kind, name)), "wb") as f:
                f.write(prefix + data)


if __name__ == "__main__":
    main()
