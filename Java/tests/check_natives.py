#!/usr/bin/env python3
"""Every native declared by the generated Java class is exported by the
library, and every export has its declaration. Usage: check_natives.py <lib> <Vkocr.java>"""
import re
import subprocess
import sys

exported = set(re.findall(r" T Java_vorksuite_ocr_Vkocr_(\w+)", subprocess.run(
    ["nm", "-D", "--defined-only", sys.argv[1]], capture_output=True, text=True, check=True).stdout))
declared = set(re.findall(r"static native \S+ (\w+)\(", open(sys.argv[2], encoding="utf-8").read()))
missing, extra = sorted(declared - exported), sorted(exported - declared)
print("%d natives exported, %d declared" % (len(exported), len(declared)))
if missing or extra or len(exported) < 150:
    print("declared but not exported:", missing)
    print("exported but not declared:", extra)
    sys.exit(1)
