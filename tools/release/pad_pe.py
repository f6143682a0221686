"""pad_pe.py IMAGE...: pads each PE image with zeros to a multiple of 8 bytes
and writes its header checksum again.

An Authenticode signature is appended at an 8-byte boundary: osslsigncode
pads an image first, and removing the signature leaves that padding. A
release image that is padded already signs without padding, so removing its
signature gives back its very bytes. An image of the right length is left
as it is.
"""

import struct
import sys


def pe_checksum(data: bytes, checksum_offset: int) -> int:
    """The PE header checksum: 16-bit words summed with the carries folded
    back in, the checksum field counting as zero, plus the file's length."""
    data = data[:checksum_offset] + b"\0\0\0\0" + data[checksum_offset + 4:]
    if len(data) % 2:
        data += b"\0"
    total = 0
    for (word,) in struct.iter_unpack("<H", data):
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    return ((total & 0xFFFF) + (total >> 16)) + len(data)


def pad(path: str) -> None:
    with open(path, "rb") as handle:
        data = handle.read()
    if data[:2] != b"MZ":
        sys.exit("pad_pe.py: %s is not a PE image" % path)
    (pe_offset,) = struct.unpack_from("<I", data, 0x3C)
    if data[pe_offset:pe_offset + 4] != b"PE\0\0":
        sys.exit("pad_pe.py: %s has no PE header" % path)
    if len(data) % 8 == 0:
        return
    checksum_offset = pe_offset + 24 + 64
    data += b"\0" * (8 - len(data) % 8)
    data = data[:checksum_offset] + struct.pack("<I", pe_checksum(data, checksum_offset)) + data[checksum_offset + 4:]
    with open(path, "wb") as handle:
        handle.write(data)
    print("pad_pe.py: %s padded to %d bytes" % (path, len(data)))


if __name__ == "__main__":
    for image in sys.argv[1:]:
        pad(image)
