#!/usr/bin/python3
"""A workbook with form controls, from flat ODS this script writes and
LibreOffice headless converts to BIFF8: a check box, an option button, a
push button and a combo box, each in its own band of rows.

usage: make_controls_fixture.py OUTDIR
"""
import os
import sys

import fods_to_xls

OUT = os.path.abspath(sys.argv[1])

NS = fods_to_xls.namespaces("office", "table", "text", "draw", "svg", "form", "xlink")

CONTROLS = [('<form:checkbox form:name="Check" form:id="control1" xml:id="control1" form:label="Check me" '
             'form:current-state="checked"/>', 3.5, 0.6),
            ('<form:radio form:name="Option" form:id="control2" xml:id="control2" form:label="Pick me" '
             'form:current-selected="true"/>', 3.5, 0.6),
            ('<form:button form:name="Push" form:id="control3" xml:id="control3" form:label="Press"/>', 3, 0.8),
            ('<form:combobox form:name="Combo" form:id="control4" xml:id="control4" form:dropdown="true"/>', 3, 0.6)]


def main():
    forms = "".join(c[0] for c in CONTROLS)
    rows = []
    for i, (_, width, height) in enumerate(CONTROLS):
        if i:
            rows.append('<table:table-row table:number-rows-repeated="2"><table:table-cell/></table:table-row>')
        rows.append('<table:table-row><table:table-cell><draw:control draw:control="control%d" '
                    'table:end-cell-address="Controls.C%d" table:end-x="0cm" table:end-y="0cm" svg:x="0.2cm" '
                    'svg:y="0.1cm" svg:width="%scm" svg:height="%scm"/></table:table-cell></table:table-row>'
                    % (i + 1, 3 * i + 2, width, height))
    body = ('<table:table table:name="Controls"><office:forms form:automatic-focus="false" '
            'form:apply-design-mode="false"><form:form form:name="Form">%s</form:form></office:forms>'
            '<table:table-column table:number-columns-repeated="6"/>%s</table:table>' % (forms, "".join(rows)))
    fods_to_xls.convert(NS, body, "controls", OUT)


if __name__ == "__main__":
    main()
