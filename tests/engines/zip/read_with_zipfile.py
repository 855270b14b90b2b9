"""Prints what Python's zipfile sees in an archive, one line per entry:
name method flags size compressed-size crc host mode content, where content
is "same" when the entry's bytes equal the file it came from (looked up under
the root folder given, by its stored name) and "differs" otherwise."""
import os
import sys
import zipfile

archive, root = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(archive) as z:
    bad = z.testzip()
    print("testzip", "ok" if bad is None else bad)
    print("comment", z.comment.decode("utf-8", "replace"))
    for info in z.infolist():
        with open(os.path.join(root, info.filename), "rb") as source:
            same = z.read(info) == source.read()
        print(info.filename, info.compress_type, "0x%04x" % info.flag_bits, info.file_size,
              info.compress_size, "%08x" % info.CRC, info.create_system,
              oct(info.external_attr >> 16), "same" if same else "differs")
