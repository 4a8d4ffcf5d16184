#!/usr/bin/env python3
"""The scripts' package writer: entries as given, in order, with the method
asked for, and bytes that follow from the entries alone; and the committed
examples are exactly what make-examples writes with it today."""

import io
import os
import subprocess
import sys
import tempfile
import unittest
import zipfile

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import docx_package  # noqa: E402


def read_back(data):
    with zipfile.ZipFile(io.BytesIO(data)) as archive:
        return [(info.filename, info.compress_type, archive.read(info)) for info in archive.infolist()]


class PackageBytes(unittest.TestCase):
    def test_entries_come_back_in_order_with_their_method(self):
        cases = [
            ("text is written as UTF-8",
             [("word/document.xml", "<w:t>Zürich</w:t>")], (),
             [("word/document.xml", zipfile.ZIP_DEFLATED, "<w:t>Zürich</w:t>".encode("utf-8"))]),
            ("bytes are written as they are",
             [("docProps/core.xml", "\ufeff<a/>".encode("utf-16"))], (),
             [("docProps/core.xml", zipfile.ZIP_DEFLATED, "\ufeff<a/>".encode("utf-16"))]),
            ("the order given, not the names' order",
             [("z.xml", "1"), ("[Content_Types].xml", "2"), ("a.xml", "3")], (),
             [("z.xml", 8, b"1"), ("[Content_Types].xml", 8, b"2"), ("a.xml", 8, b"3")]),
            ("stored names uncompressed, every other deflated",
             [("word/media/image1.png", b"\x89PNG" + bytes(100)), ("word/document.xml", "<d/>")],
             ("word/media/image1.png",),
             [("word/media/image1.png", zipfile.ZIP_STORED, b"\x89PNG" + bytes(100)),
              ("word/document.xml", zipfile.ZIP_DEFLATED, b"<d/>")]),
            ("an empty entry", [("customXml/item1.xml", "")], (), [("customXml/item1.xml", 8, b"")]),
        ]
        for what, entries, stored, expected in cases:
            with self.subTest(what):
                self.assertEqual(read_back(docx_package.package_bytes(entries, stored)), expected)

    def test_a_dict_keeps_its_order(self):
        entries = {"b.xml": "1", "a.xml": "2"}
        self.assertEqual([name for name, _, _ in read_back(docx_package.package_bytes(entries))], ["b.xml", "a.xml"])

    def test_the_bytes_follow_from_the_entries_alone(self):
        entries = [("[Content_Types].xml", "<Types/>"), ("word/document.xml", "<w:document/>")]
        first = docx_package.package_bytes(entries)
        self.assertEqual(first, docx_package.package_bytes(list(entries)))
        with zipfile.ZipFile(io.BytesIO(first)) as archive:
            for info in archive.infolist():
                self.assertEqual(info.date_time, docx_package.ENTRY_TIME, info.filename)
                self.assertEqual(info.create_system, 0, info.filename)

    def test_write_package_writes_the_same_bytes(self):
        entries = [("word/document.xml", "<w:document/>")]
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "a.docx")
            docx_package.write_package(path, entries)
            with open(path, "rb") as written:
                self.assertEqual(written.read(), docx_package.package_bytes(entries))


class Examples(unittest.TestCase):
    def test_make_examples_writes_the_committed_documents(self):
        committed = os.path.join(os.path.dirname(HERE), "examples")
        with tempfile.TemporaryDirectory() as folder:
            subprocess.run([sys.executable, os.path.join(HERE, "make-examples"), folder], check=True,
                           stdout=subprocess.DEVNULL)
            made = sorted(os.listdir(folder))
            self.assertEqual(made, sorted(n for n in os.listdir(committed) if n.endswith(".docx")))
            for name in made:
                with open(os.path.join(folder, name), "rb") as new, open(os.path.join(committed, name), "rb") as old:
                    self.assertTrue(new.read() == old.read(), name + " differs from what make-examples writes")


if __name__ == "__main__":
    unittest.main()
