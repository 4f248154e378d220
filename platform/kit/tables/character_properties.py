"""Writes the kind and the other cases of every code point."""

import string
import sys

from unicode_data import array, code_point, rows, write

PAGE_SIZE = 256
FULL_WIDTH = 0xFEE0
# The ASCII marks that Chinese and typographic ones stand for.
STANDS_FOR = {
    ".": "。｡…", ",": "、､", "'": "‘’", '"': "“”「」『』", "-": "‐–—―",
    "<": "〈《", ">": "〉》", "[": "【〔〖", "]": "】〕〗",
}


def ascii_marks():
    marks = {ord(form): ord(mark) for mark, forms in STANDS_FOR.items() for form in forms}
    for mark in map(ord, string.punctuation):
        marks[mark] = marks[mark + FULL_WIDTH] = mark
    return marks


def ideographs(folder):
    for span, name in rows(folder, "PropList.txt"):
        if name == "Ideographic":
            first, _, last = span.partition("..")
            yield from range(code_point(first), code_point(last or first) + 1)


def characters(folder):
    """Yields code point, category, upper and lower case. A long range is given by its ends."""
    previous = 0
    for row in rows(folder, "UnicodeData.txt"):
        last = code_point(row[0])
        for character in range(previous + 1 if row[1].endswith("Last>") else last, last + 1):
            upper, lower = (code_point(case) if case else character for case in row[12:14])
            yield character, row[2], upper, lower
        previous = last


def kind(character, category, marks):
    if chr(character) in "0123456789０１２３４５６７８９":
        return "kDigit"
    # Combining marks and the digits of other scripts belong to the words that they stand in.
    if category[0] in "LM" or category in ("Nd", "Nl"):
        return "kLetter"
    if category == "Zs" or character == ord("\t"):
        return "kBlank"
    return "kPunctuation" if category[0] == "P" or character in marks else "kOther"


def main(folder, output):
    marks = ascii_marks()
    numbers = {("kOther", 0, 0, 0): 0}
    table = [0] * (sys.maxunicode + 1)
    for character, category, upper, lower in characters(folder):
        properties = (kind(character, category, marks), marks.get(character, 0),
                      lower - character, upper - character)
        table[character] = numbers.setdefault(properties, len(numbers))
    for character in ideographs(folder):
        table[character] = numbers.setdefault(("kIdeograph", 0, 0, 0), len(numbers))

    pages = {}
    page_numbers = [pages.setdefault(tuple(table[at : at + PAGE_SIZE]), len(pages))
                    for at in range(0, len(table), PAGE_SIZE)]
    write(output,
          f"constexpr size_t kPageSize = {PAGE_SIZE};\n",
          array("Properties", "kProperties", ("{Kind::%s, %d, %d, %d}" % p for p in numbers), 1),
          array("uint8_t", "kPageNumbers", page_numbers),
          array("uint16_t", "kPages", (number for page in pages for number in page)))


main(*sys.argv[1:])
