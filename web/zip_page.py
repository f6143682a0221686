"""Writes the web page's ZIP so that the same files give the same bytes.

    zip_page.py ZIP FOLDER MEMBER...

Each MEMBER (a path relative to FOLDER) goes in in the order given, with the
time 2000-01-01 00:00:00, mode 0644 and no extra fields: CMake's own ZIP
writer adds the files' access and change times, which differ between builds.
Standard library only.
"""

import os
import sys
import zipfile


def main() -> None:
    target, folder, members = sys.argv[1], sys.argv[2], sys.argv[3:]
    with zipfile.ZipFile(target + ".part", "w") as archive:
        for member in members:
            info = zipfile.ZipInfo(member, date_time=(2000, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3  # Unix, so that the mode below is read
            info.external_attr = 0o100644 << 16
            with open(os.path.join(folder, member), "rb") as handle:
                archive.writestr(info, handle.read(), compresslevel=9)
    os.replace(target + ".part", target)


if __name__ == "__main__":
    main()
