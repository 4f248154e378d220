"""Writes the collation tables: each ideograph's place by its reading and by its strokes."""

import sys
import unicodedata

from unicode_data import array, unihan, write

FIRST_CODE_POINT, LAST_CODE_POINT = 0x3000, 0x9FFF
FIRST_DOUBLE_BYTE, LAST_DOUBLE_BYTE = 0x8140, 0xFEFE
FORMS = (("gb18030", 2), ("cp950", 2), ("utf-8", 3))
TONE_MARKS = {"\u0304": 1, "\u0301": 2, "\u030c": 3, "\u0300": 4}
NEUTRAL_TONE = 5
NO_READING = ("~", 0)  # after every syllable

# Words in which a character is not read as it usually is: for each reading, the characters that
# take it, simplified and traditional, and the words.
PHRASES = (
    ("chóng", "重", "重庆 重慶 重新 重复 重複 重阳 重陽 重叠 重疊 重建 重逢 重申"),
    ("cháng", "长長", "长沙 長沙 长春 長春 长江 長江 长城 長城 长安 長安 长期 長期 长度 長度 "
                      "长治 長治 长白 長白 长途 長途 延长 延長"),
    ("xià", "厦廈", "厦门 廈門"),
    ("háng", "行", "银行 銀行 行业 行業 行情 行列 行家 排行 商行"),
    ("dì", "地", "地球 地方 地区 地區 地图 地圖 地理 地址 地铁 地鐵 地下 地震 土地 基地 大地"),
    ("yuè", "乐樂", "音乐 音樂 乐器 樂器 乐队 樂隊 乐团 樂團 乐清 樂清"),
    ("dū", "都", "成都 首都 都市 都江堰"),
    ("kuài", "会會", "会计 會計"),
    ("zhāo", "朝", "朝气 朝氣 朝霞 朝夕"),
    ("zàng", "藏", "西藏 藏族 藏语 藏語 宝藏 寶藏"),
    ("bèng", "蚌", "蚌埠"),
    ("lù", "六", "六安"),
    ("pān", "番", "番禺"),
    ("guǎn", "莞", "东莞 東莞"),
    ("tiáo", "调調", "调整 調整 调节 調節 调解 調解 空调 空調 协调 協調"),
    ("zhuàn", "传傳", "传记 傳記 自传 自傳"),
    ("huán", "还還", "还原 還原 还款 還款 归还 歸還"),
    ("shēn", "参參", "人参 人參 海参 海參"),
    ("chāi", "差", "出差 差事"),
    ("jiào", "觉覺", "睡觉 睡覺"),
    ("pián", "便", "便宜"),
    ("shuài", "率", "率领 率領 率先"),
)


def pinyin(text):
    """A syllable such as "lǜ" as it sorts: ("lv", 4)."""
    letters = unicodedata.normalize("NFD", text).replace("u\u0308", "v")
    tone = next((TONE_MARKS[mark] for mark in letters if mark in TONE_MARKS), NEUTRAL_TONE)
    return "".join(letter for letter in letters if letter.isascii()), tone


def read_ideographs(folder):
    """The usual reading of each ideograph, and its strokes, radical and code point."""
    (mandarin,) = unihan(folder, "Readings", "kMandarin")
    strokes, radicals = unihan(folder, "IRGSources", "kTotalStrokes", "kRSUnicode")
    readings, shapes = {}, {}
    for point in strokes:
        if FIRST_CODE_POINT <= point <= LAST_CODE_POINT:
            radical = int(radicals[point].partition(".")[0].rstrip("'"))
            shapes[chr(point)] = (int(strokes[point].split()[0]), radical, point)
            usual = pinyin(mandarin[point].split()[0]) if point in mandarin else NO_READING
            readings[chr(point)] = usual
    return readings, shapes


def read_phrases(readings):
    """Each word as the (character, reading) pairs that it is spoken as."""
    phrases = {}
    for reading, characters, words in PHRASES:
        for word in words.split():
            assert set(word) & set(characters), word
            phrases[word] = [(c, pinyin(reading) if c in characters else readings[c]) for c in word]
    return phrases


def codes_in_order(items, key):
    """Numbers the items with codes in which neither byte is zero, so that keys stay C strings."""
    ranked = enumerate(sorted(items, key=key))
    return {item: (1 + rank // 255) << 8 | (1 + rank % 255) for rank, item in ranked}


def encoded(text, codec, width):
    """The text in a character set; zeros, which match nothing, when the set lacks some of it."""
    data = text.encode(codec, errors="ignore")
    return data if len(data) == width * len(text) else bytes(width * len(text))


def phrase_tables(phrases, codes):
    """The phrase index of each first character, the offsets of the entries, and the entries."""
    indexes, offsets, entries = {}, [0], bytearray()
    for first in sorted({word[0] for word in phrases}):
        words = sorted((word for word in phrases if word[0] == first), key=lambda w: (-len(w), w))
        indexes[first] = len(offsets)
        offsets.append(len(entries))
        entries += bytes((0, len(words)))
        for word in words:
            entries.append(len(word) - 1)
            for codec, width in FORMS:
                entries += encoded(word[1:], codec, width)
            for spoken in phrases[word]:
                entries += b"\x7f" + codes[spoken].to_bytes(2, "big")
    return indexes, offsets, entries


def double_byte_characters(codec):
    pairs = range(FIRST_DOUBLE_BYTE, LAST_DOUBLE_BYTE + 1)
    return [pair.to_bytes(2, "big").decode(codec, errors="replace") for pair in pairs]


def main(folder, output):
    readings, shapes = read_ideographs(folder)
    phrases = read_phrases(readings)
    spoken = set(readings.items()).union(*phrases.values())
    by_reading = codes_in_order(spoken, key=lambda pair: (pair[1], shapes[pair[0]]))
    by_strokes = codes_in_order(shapes, key=shapes.get)
    numbers = {character: number for number, character in enumerate(sorted(shapes), 1)}
    indexes, offsets, entries = phrase_tables(phrases, by_reading)

    tables = [
        array("uint32_t", "kPhraseOffsets", offsets),
        array("uint8_t", "kPhraseList", entries),
        array("uint16_t", "kStrokeCodes", [0] + [by_strokes[c] for c in numbers]),
    ]
    for name, characters in (
        ("Gbk", double_byte_characters("gb18030")),
        ("Big5", double_byte_characters("cp950")),
        ("Utf8", [chr(point) for point in range(FIRST_CODE_POINT, LAST_CODE_POINT + 1)]),
    ):
        pairs = ((by_reading.get((c, readings.get(c)), 0), indexes.get(c, 0)) for c in characters)
        tables.append(array("Reading", f"k{name}Readings", ("{%d, %d}" % pair for pair in pairs)))
        tables.append(array("uint16_t", f"k{name}Strokes", (numbers.get(c, 0) for c in characters)))
    write(output, *tables)


if __name__ == "__main__":
    main(*sys.argv[1:])
