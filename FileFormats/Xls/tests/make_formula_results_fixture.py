#!/usr/bin/python3
"""Formula cells whose cached results are texts, booleans, errors and the
empty text, written as BIFF8 by LibreOffice (driven through python3-uno:
formulas set and calculated before the file is stored, so each text result
is a FORMULA record followed by its STRING record).

usage: make_formula_results_fixture.py OUT.xls
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import uno
from com.sun.star.beans import PropertyValue


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def main():
    out = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp()
    pipe = "vkformulas%d" % os.getpid()
    office = subprocess.Popen(["soffice", "--headless", "--norestore", "--invisible",
                               "-env:UserInstallation=file://" + work + "/profile",
                               "--accept=pipe,name=%s;urp;" % pipe],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    desktop = None
    try:
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        context = None
        for _ in range(150):
            try:
                context = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
                break
            except Exception:
                time.sleep(0.2)
        if context is None:
            raise SystemExit("LibreOffice did not start")
        desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)
        doc = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (prop("Hidden", True),))
        sheet = doc.getSheets().getByIndex(0)
        for column, title in enumerate(["Key", "Name", "Lookup", "Level", "Big", "Ratio", "Empty"]):
            sheet.getCellByPosition(column, 0).setString(title)
        for i in range(1, 7):
            row = i + 1
            sheet.getCellByPosition(0, i).setValue(i)
            sheet.getCellByPosition(1, i).setString("Item %d" % i)
            sheet.getCellByPosition(2, i).setFormula("=VLOOKUP(A%d;$A$2:$B$7;2;0)" % row)
            sheet.getCellByPosition(3, i).setFormula('=IF(A%d>3;"High";"Low")' % row)
            sheet.getCellByPosition(4, i).setFormula("=A%d>4" % row)
            sheet.getCellByPosition(5, i).setFormula("=A%d/(A%d-3)" % (row, row))
            sheet.getCellByPosition(6, i).setFormula('=IF(A%d>2;"";"short")' % row)
        doc.calculateAll()
        doc.storeToURL(uno.systemPathToFileUrl(out), (prop("FilterName", "MS Excel 97"),))
        doc.close(True)
    finally:
        if desktop is not None:
            try:
                desktop.terminate()
            except Exception:
                pass
        try:
            office.wait(30)
        except subprocess.TimeoutExpired:
            office.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
