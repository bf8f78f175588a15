#!/usr/bin/python3
# Reads a CAN database with canmatrix (an independent reader) and decodes frames with it.
# Usage: dbc_values.py DATABASE.dbc FRAMES; FRAMES holds one frame a line, tab-separated:
# the BO_ identifier (extended flag included), the data in hexadecimal, the signal's name.
# Prints the signal's physical value, one a line.
import contextlib
import io
import sys
import warnings

warnings.simplefilter("ignore")
values = []
# canmatrix tells which formats it cannot read.
with contextlib.redirect_stdout(io.StringIO()), contextlib.redirect_stderr(io.StringIO()):
    import canmatrix
    import canmatrix.formats

    db = canmatrix.formats.loadp_flat(sys.argv[1], dbcImportEncoding="cp1252")
    with open(sys.argv[2], encoding="utf-8") as frames:
        for line in frames:
            key, data, name = line.rstrip("\n").split("\t")
            key = int(key)
            frame = db.frame_by_id(
                canmatrix.ArbitrationId(key & 0x1FFFFFFF, extended=bool(key & 0x80000000)))
            values.append(float(frame.decode(bytes.fromhex(data))[name].phys_value))
print("\n".join(repr(v) for v in values))
