#!/usr/bin/env python3
"""Seeds of fuzz/rtf_fields: field instructions at the limits of the field
computation: nesting 20 and more deep, IF operands of 1000 bytes, formulas of
10^5 characters and past the double range, DATE pictures of 300 letters or
holding '%', SYMBOL codes 0 and 65535, and one of each kind."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "seeds")
os.makedirs(OUT, exist_ok=True)


def save(name, text):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(text.encode("latin-1"))


save("page_roman", "{PAGE \\* ROMAN}")
save("numpages", "{NUMPAGES \\* roman \\* MERGEFORMAT}")
save("date_picture", 'DATE \\@ "dddd, d MMMM yyyy HH:mm:ss"')
save("date_ampm", 'DATE \\@ "h:mm am/pm"')
save("date_300_letters", 'DATE \\@ "' + "y" * 300 + '"')
save("date_percent", 'DATE \\@ "%n%s%%%Y yyyy %"')
save("if_texts", 'IF "a" = "a" "yes" "no"')
save("if_1000", "IF " + "7" * 1000 + " = " + "7" * 1000 + ' "' + "y" * 1000 + '" "' + "n" * 1000 + '"')
save("compare", "COMPARE 2 >= 3")
save("formula_sum", "= SUM(1,2,3)*4 \\# \"0.00\"")
save("formula_1e5", "= " + "1+" * 50000 + "1")
save("formula_overflow", "= 1e308 * 10")
save("formula_power", "= 10^12")
save("formula_parens", "= " + "(" * 5000 + "1" + ")" * 5000)
save("symbol_0", 'SYMBOL 0 \\f "Symbol" \\s 12')
save("symbol_65535", 'SYMBOL 65535 \\f "Wingdings" \\s 99999999')
save("symbol_unclosed", 'SYMBOL 183 \\f "' + "F" * 500)
save("nested_20", "{IF " + "{PAGE " * 20 + "}" * 20 + ' = 1 "a" "b"}')
save("nested_64", "{" * 64 + "PAGE" + "}" * 64)
save("nested_unbalanced", "{IF {PAGE = {{{ 1 }" + "}" * 40)
save("hyperlink", '{HYPERLINK "https://example.com/a" \\o "tip"}')
