#!/usr/bin/env python3
"""Writes vorksuite/ocr/Vkocr.java, the Java class of the OCR library's
natives, from the binding's sources: one static native per exported
Java_vorksuite_ocr_Vkocr_* function, with the JNI types turned into Java
ones. Usage: make_vkocr_java.py <output> <source.cpp>..."""
import re
import sys

TYPES = {
    "jint": "int", "jlong": "long", "jboolean": "boolean", "jdouble": "double", "jfloat": "float",
    "jstring": "String", "jobject": "Object", "jintArray": "int[]", "jlongArray": "long[]",
    "jbooleanArray": "boolean[]", "jdoubleArray": "double[]", "jobjectArray": "Object[]", "void": "void",
}

# Natives made by the sources' macros: (macro, return type, parameter types after the name).
MACROS = {
    "VK_ENGINE_GETTER": ("jint", ["jlong", "jlongArray"]),
    "VK_SETTING_SET": ("jint", ["jlong", "jstring", "{1}"]),
    "VK_SETTING_GET": ("jint", ["jlong", "jstring", "{1}"]),
    "VK_SETTING_TEXT_GET": ("jstring", ["jlong", "jstring"]),
    "VK_SETTING_TEXT_SET": ("jint", ["jlong", "jstring", "jstring"]),
    "VK_PAGE_FIELD": ("jint", ["jlong"]),
}


def main():
    natives = {}
    for path in sys.argv[2:]:
        text = open(path, encoding="utf-8").read()
        for m in re.finditer(r"VKOCR_NATIVE\((\w+),\s*(\w+)\)\s*\(([^)]*)\)", text):
            ret, name, params = m.group(1), m.group(2), m.group(3)
            if "##" in name or name in ("name", "Name"):
                continue
            parts = [p.strip() for p in params.split(",")][2:]
            natives[name] = (ret, [(p.rsplit(None, 1)[0].replace("*", "").strip(), p.rsplit(None, 1)[1]) for p in parts])
        for macro, (ret, types) in MACROS.items():
            for m in re.finditer(r"^" + macro + r"\((\w+),\s*([^,)]+)", text, re.M):
                name, second = m.group(1), m.group(2).strip()
                if name in ("Name",):
                    continue
                ts = [t.replace("{1}", second) for t in types]
                natives[name] = (ret, [(t, "a%d" % i) for i, t in enumerate(ts)])
    out = ["// Made by make_vkocr_java.py from the binding's sources.", "package vorksuite.ocr;", "",
           "public final class Vkocr {", "  private Vkocr() {}", ""]
    for name in sorted(natives):
        ret, params = natives[name]
        args = ", ".join("%s %s" % (TYPES[t], n) for t, n in params)
        out.append("  public static native %s %s(%s);" % (TYPES[ret], name, args))
    out.append("}")
    open(sys.argv[1], "w", encoding="utf-8").write("\n".join(out) + "\n")
    print("Vkocr.java: %d natives" % len(natives))


if __name__ == "__main__":
    main()
