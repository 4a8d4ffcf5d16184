"""Writes Word packages (ZIP archives) for the scripts: the examples, the
fuzz seeds and the release check's test document.

The entries go in the order given, each deflated or stored, all with one
fixed time and no attributes of the system that wrote them, so that the
bytes follow from the entries alone: the committed examples change only
when their texts do, and a seed named by its hash keeps its name.
"""

import io
import zipfile

# Any fixed time would do; this one is what the examples have always carried.
ENTRY_TIME = (2019, 4, 2, 8, 15, 0)


def package_bytes(entries, stored=()):
    """The package of `entries`, (name, data) pairs in order or a dict, data
    text (written as UTF-8) or bytes; the names in `stored` uncompressed,
    every other entry deflated."""
    if isinstance(entries, dict):
        entries = entries.items()
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as archive:
        for name, data in entries:
            info = zipfile.ZipInfo(name, date_time=ENTRY_TIME)
            info.compress_type = zipfile.ZIP_STORED if name in stored else zipfile.ZIP_DEFLATED
            info.create_system = 0
            info.external_attr = 0  # zipfile makes it read and write for the owner alone
            archive.writestr(info, data.encode("utf-8") if isinstance(data, str) else data)
    return buffer.getvalue()


def write_package(path, entries, stored=()):
    """Writes package_bytes(entries, stored) to path."""
    with open(path, "wb") as out:
        out.write(package_bytes(entries, stored))
