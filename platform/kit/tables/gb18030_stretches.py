"""Writes the stretches in which the four-byte characters of GB18030 run parallel to Unicode."""

import sys

from unicode_data import array, write

SUPPLEMENTARY = 0x10000


def number(character):
    """The place of a character among the four-byte ones, or None."""
    code = chr(character).encode("gb18030", "ignore")
    if len(code) != 4:
        return None
    return (((code[0] - 0x81) * 10 + code[1] - 0x30) * 126 + code[2] - 0x81) * 10 + code[3] - 0x30


def main(_, output):
    stretches = []
    for character in range(SUPPLEMENTARY):
        if (place := number(character)) is None:
            continue
        if stretches and stretches[-1][1] + stretches[-1][2] == character:
            stretches[-1][2] += 1
        else:
            stretches.append([place, character, 1])
    stretches.append([number(SUPPLEMENTARY), SUPPLEMENTARY, sys.maxunicode + 1 - SUPPLEMENTARY])
    write(output, array("Stretch", "kStretches", ("{%d, %d, %d}" % (*s,) for s in stretches), 4))


main(*sys.argv[1:])
