"""Writes the simplified form of each traditional ideograph, and the other way round."""

import sys

from unicode_data import array, code_point, unihan, write

RAREST = "9"


def is_common_simplified(character):
    return bool(chr(character).encode("gb2312", "ignore"))


def is_common_traditional(character):
    return b"\xa4\x40" <= chr(character).encode("big5", "ignore") <= b"\xc6\x7e"


def forms(variants, is_common, frequencies):
    """Of several forms the common one wins, the character itself first, then the most frequent."""
    for character, listed in sorted(variants.items()):
        best = min(map(code_point, listed.split()),
                   key=lambda form: (not is_common(form), (form == character) != is_common(form),
                                     frequencies.get(form, RAREST)))
        if best != character:
            yield f"{{{character}, {best}}}"


def main(folder, output):
    simplified, traditional = unihan(folder, "Variants", "kSimplifiedVariant", "kTraditionalVariant")
    [frequencies] = unihan(folder, "DictionaryLikeData", "kFrequency")
    write(output,
          array("Variant", "kSimplifiedForms", forms(simplified, is_common_simplified, frequencies)),
          array("Variant", "kTraditionalForms",
                forms(traditional, is_common_traditional, frequencies)))


main(*sys.argv[1:])
