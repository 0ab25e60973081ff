#!/usr/bin/env python3
"""Writes the three byte tables of the store's block encodings as C++.

They are taken from the decoder of the independent reader library (libpff1):
permute decoding of 0..255 gives mpbbI, its inverse is mpbbR, and cyclic
decoding with key 0, one byte at a time, gives S through S[R[b]] = R[out]."""
import ctypes
import sys


def load_tables():
    lib = ctypes.CDLL("libpff.so.1")
    fn = lib.libpff_encryption_decrypt
    fn.argtypes = [ctypes.c_uint8, ctypes.c_uint32, ctypes.c_char_p,
                   ctypes.c_size_t, ctypes.c_void_p]
    fn.restype = ctypes.c_ssize_t

    def decrypt(method, key, data):
        buf = ctypes.create_string_buffer(bytes(data), len(data))
        err = ctypes.c_void_p(0)
        if fn(method, key, buf, len(data), ctypes.byref(err)) < 0:
            raise SystemExit("libpff decryption failed")
        return buf.raw[:len(data)]

    table_i = list(decrypt(1, 0, bytes(range(256))))
    table_r = [0] * 256
    for b, v in enumerate(table_i):
        table_r[v] = b
    table_s = [0] * 256
    for b in range(256):
        out = decrypt(2, 0, bytes([b]))[0]
        table_s[table_r[b]] = table_r[out]
    return table_r, table_s, table_i


def emit(name, values):
    rows = []
    for i in range(0, 256, 16):
        rows.append("  " + ", ".join("0x%02X" % v for v in values[i:i + 16]) + ",")
    return "const uint8_t %s[256] = {\n%s\n};\n" % (name, "\n".join(rows))


def main():
    r, s, i = load_tables()
    text = ("// Generated at build time; do not edit.\n"
            + emit("kPstTableR", r) + emit("kPstTableS", s) + emit("kPstTableI", i))
    if len(sys.argv) > 1:
        with open(sys.argv[1], "w") as f:
            f.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
