/*
 * Builds the new contents of one database in memory, record by record, and then writes them out in
 * one go. StartDatabase makes a builder for each column, AddRecord sends a record's pieces through
 * TakeValue, which picks a handler by column kind, and WriteDatabase stores values, indexes and
 * states. A Cell carries one column's input and results through these handlers, and Keep appends
 * the results. The arrays that go by record begin with an item for id 0, so an item's position is
 * its record id. Ids only rise, and AddOccurrence relies on that order.
 */
#include "load/database_builder.h"

#include <algorithm>
#include <array>
#include <string>

#include "load/definitions.h"
#include "load/refusal.h"
#include "load/text_indexer.h"
#include "storage/record_weight.h"
#include "text/document_text.h"
#include "text/keys.h"

namespace kernel {
namespace {

constexpr uint32_t kMaxRecords = INT32_MAX;
constexpr size_t kMaxValueSize = INT32_MAX;
constexpr int kPartsOfDay = 3;

using Pieces = std::span<const tagYKS_LoadPiece>;

// One column of the record being added.
struct Cell {
  Catalog& catalog;
  const Database& database;
  const Column& column;
  IndexBuilder& index;
  Pieces pieces;
  Pieces first_pieces;  // of the record's first column
  // What is made of them.
  std::string value = {};
  StoredDocument document = {};
  // Stays 0 unless IndexWords indexes text for this column.
  uint64_t word_count = 0;
};

uint32_t RecordOf(const Cell& cell) { return cell.database.max_id; }
int32_t CharsetOf(const Cell& cell) { return cell.database.dict.charset; }
std::string_view BytesOf(const tagYKS_LoadPiece& piece) { return {piece.bytes, piece.length}; }

// Finds the first unbroken run of the column's pieces, which may be empty. A later run is left
// out, and AddRecord notices by counting: pieces for columns 1, 1, 2, 1 give runs of 2 and 1, so 3
// of 4 are taken and the record is refused.
Pieces PiecesOf(Pieces all, uint32_t column) {
  const auto belongs = [=](const tagYKS_LoadPiece& piece) { return piece.column == column; };
  const auto first = std::find_if(all.begin(), all.end(), belongs);
  return {first, std::find_if_not(first, all.end(), belongs)};
}

// Appends a piece in the database's character set.
bool AppendText(const Cell& cell, const tagYKS_LoadPiece& piece, std::string& out) {
  const std::string_view text = BytesOf(piece);
  // TakeRelation ends each piece with a zero byte, so none may occur inside one.
  if (text.find('\0') != text.npos) return Refuse("the text holds a zero byte");
  if (CharsetOf(cell) == Y_CHARSET_UTF8 || text.empty()) {
    out += text;
    return true;
  }
  const size_t start = out.size();
  // Makes room for four bytes per input byte and one more, behind what `out` already holds. The
  // second resize cuts this to the converted length.
  out.resize(start + 4 * text.size() + 1);
  const ptrdiff_t length =
      Y_ConvertStream(text.data(), static_cast<ptrdiff_t>(text.size()), Y_CHARSET_UTF8, &out[start],
                      out.size() - start, CharsetOf(cell), 0);
  if (length < 0) return Refuse("the text has a character that the character set lacks");
  out.resize(start + static_cast<size_t>(length));
  return true;
}

bool IndexWords(Cell& cell, std::string_view text, std::span<const Stretch> stretches) {
  return !cell.column.dict.is_indexed ||
         IndexText(cell.index, cell.column, cell.database.dict.parse,
                   {RecordOf(cell), text, stretches}, cell.word_count);
}

// The whole value becomes one word, cut at a character boundary, so long values with the same
// beginning share a word. The stored value is not cut. With marks_keys the word is entered a
// second time, between two marks.
void IndexWhole(Cell& cell, std::string_view value) {
  if (!cell.column.dict.is_indexed || value.empty()) return;
  std::string word(CutAtCharacter(value, kMaxStringWord, CharsetOf(cell)));
  if (!cell.database.dict.parse.case_sensitive) LowerCase(word, CharsetOf(cell));
  AddOccurrence(FindOrAdd(cell.index.words, word), RecordOf(cell));
  if (cell.column.dict.marks_keys) {
    AddOccurrence(FindOrAdd(cell.index.words, kFirstMark + word + kFirstMark), RecordOf(cell));
  }
}

bool TakeText(Cell& cell) {
  std::vector<Stretch> stretches;
  for (const tagYKS_LoadPiece& piece : cell.pieces) {
    if (!AppendText(cell, piece, cell.value)) return false;
    // A stretch ends where the value ends so far, counted in converted bytes: pieces of 2 and 3
    // bytes end at 2 and 5.
    stretches.push_back({cell.value.size(), {piece.attributes, piece.attribute_count}});
  }
  return IndexWords(cell, cell.value, stretches);
}

bool TakeStrings(Cell& cell) {
  for (const tagYKS_LoadPiece& piece : cell.pieces) {
    // Empty pieces add no separator, so "a", "", "b" are stored as two strings.
    if (piece.length != 0 && !cell.value.empty()) cell.value += kValueSeparator;
    if (!AppendText(cell, piece, cell.value)) return false;
  }
  // Splitting the joined value, rather than going by pieces, also parts the strings of a piece
  // that holds separators itself.
  for (std::string_view rest = cell.value; !rest.empty();) {
    IndexWhole(cell, TakePiece(rest, kValueSeparator));
  }
  return true;
}

// In every dictionary the words to look up are those of the first column.
bool TakeRelation(Cell& cell) {
  for (const tagYKS_LoadPiece& piece : cell.pieces) {
    if (!AppendText(cell, piece, cell.value)) return false;
    cell.value += '\0';
  }
  // These words enter this column's index although they come from column 1. A record without
  // pieces for this column adds none, because TakeValue returns before this.
  for (const tagYKS_LoadPiece& piece : cell.first_pieces) {
    std::string word;
    if (!AppendText(cell, piece, word)) return false;
    IndexWhole(cell, word);
  }
  return true;
}

bool ComposeKey(const Column& column, const std::string& text, uint8_t* key) {
  // The functions below take a C string and would see only what precedes a zero byte.
  if (text.find('\0') != text.npos) return false;
  if (column.kind == ColumnKind::kNumber) {
    return YKF_InputNumber(key, text.c_str(), column.key_type, Y_CHARSET_UTF8) != 0;
  }
  tagYKS_Date date;
  const bool is_relative = text.find('$') != text.npos;
  // A date short of its three parts is refused. So is one with '$', such as "$DATE" for the
  // current day, whose key would depend on the day of the load.
  if (is_relative || YKF_ParseDate(text.c_str(), Y_CHARSET_UTF8, &date) < kPartsOfDay) return false;
  YKF_ComposeDate(key, &date);
  return true;
}

bool TakeKey(Cell& cell) {
  const std::string text(BytesOf(cell.pieces.front()));
  if (text.empty()) return true;
  std::array<uint8_t, YKS_BCD32_SIZE> key;
  if (!ComposeKey(cell.column, text, key.data())) {
    const bool is_date = cell.column.kind == ColumnKind::kDate;
    return Refuse(Quoted(text) + (is_date ? " is no date" : " is no number of the column's type"));
  }
  cell.value.assign(reinterpret_cast<const char*>(key.data()), KeySize(cell.column.key_type));
  if (cell.column.dict.is_indexed) {
    // The word is the raw key. KeyWord prints it only when the index is written, after sorting by
    // the key type's own order.
    AddOccurrence(FindOrAdd(cell.index.words, cell.value), RecordOf(cell));
  }
  return true;
}

bool TakeDocument(Cell& cell) {
  const tagYKS_LoadPiece& piece = cell.pieces.front();
  if (piece.length == 0) return true;
  const Format* format = DefineFormat(cell.catalog, TextOrEmpty(piece.format));
  if (format == nullptr) return false;
  // is_external overrides is_beside, so at most one of the two flags is set.
  cell.document = {format->dict.id, piece.is_beside && !piece.is_external, piece.is_external != 0};
  // Verbatim bytes are kept unconverted and may include zero bytes, which AppendText refuses.
  if (piece.is_verbatim) {
    cell.value = BytesOf(piece);
  } else if (!AppendText(cell, piece, cell.value)) {
    return false;
  }
  if (piece.is_external || !cell.column.dict.is_indexed) return true;
  std::string text;
  return DocumentText(format->dict.id, format->dict.name, cell.value, CharsetOf(cell), text) &&
         IndexWords(cell, text, {});
}

// The order of the tests matters. Having no pieces is fine for any kind, even a group, and the
// kinds that join pieces return before the single-value test. The code after it can rely on
// exactly one piece.
bool TakeValue(Cell& cell) {
  const ColumnKind kind = cell.column.kind;
  if (cell.pieces.empty()) return true;
  if (kind == ColumnKind::kText) return TakeText(cell);
  if (kind == ColumnKind::kString) return TakeStrings(cell);
  if (kind == ColumnKind::kRelation) return TakeRelation(cell);
  if (kind == ColumnKind::kGroup) return Refuse("a group has no value");
  if (cell.pieces.size() > 1) return Refuse("it takes a single value");
  if (kind == ColumnKind::kDocument) return TakeDocument(cell);
  if (kind != ColumnKind::kBinary) return TakeKey(cell);
  cell.value = BytesOf(cell.pieces.front());
  return true;
}

// Every column gets an item for every record, and for the unused id 0.
void Keep(ColumnBuilder& builder, const Column& column, std::string_view value,
          StoredDocument document, uint64_t word_count) {
  AddValue(builder.values, column, value, document);
  if (HoldsText(column)) builder.index.weight_bytes.push_back(WeightByte(word_count));
}

}  // namespace

DatabaseBuilder StartDatabase(Database database) {
  // Id 0 stands as a deleted record. AddRecord must number the first real one 1 to line up with
  // these arrays, so max_id has to be 0 here.
  DatabaseBuilder builder = {std::move(database), {}, {RecordState::kDeleted}, {0}};
  for (const Column& column : builder.database.columns) {
    ColumnBuilder& own = builder.columns.emplace_back();
    if (column.limit_kind == YKS_LIMIT_OBJECTS) own.index.limits.resize(column.attributes.size());
    Keep(own, column, {}, {}, 0);
  }
  return builder;
}

// A refusal can leave max_id raised and some columns an item longer than others, so the builder
// must not be used after one.
bool AddRecord(DatabaseBuilder& builder, Catalog& catalog, std::span<const tagYKS_LoadPiece> pieces,
               RecordState state) {
  Database& database = builder.database;
  if (database.max_id == kMaxRecords) return Refuse("the database has too many records");
  ++database.max_id;
  uint64_t word_count = 0;
  size_t pieces_taken = 0;
  const Pieces first_pieces = PiecesOf(pieces, 1);
  for (const Column& column : database.columns) {
    // Column ids run from 1 in the order in which StartDatabase made the builders.
    ColumnBuilder& own = builder.columns[column.dict.id - 1];
    const Pieces own_pieces = PiecesOf(pieces, column.dict.id);
    Cell cell = {catalog, database, column, own.index, own_pieces, first_pieces};
    const bool ok =
        TakeValue(cell) && (cell.value.size() <= kMaxValueSize || Refuse("the value is too long"));
    if (!ok) return BlameColumn(column.dict.name);
    Keep(own, column, cell.value, cell.document, cell.word_count);
    word_count += cell.word_count;
    pieces_taken += own_pieces.size();
  }
  builder.states.push_back(state);
  builder.weight_bytes.push_back(WeightByte(word_count));
  return pieces_taken == pieces.size() || Refuse("a column is given twice, or does not exist");
}

// Can run only once for a builder, because WriteIndex empties the indexes.
bool WriteDatabase(DatabaseBuilder& builder, Change& change) {
  Database& database = builder.database;
  SealedWriter writer;
  if (!CreateSuccessor(change, database.data_file, writer)) return false;
  // The extra last item belongs to no column and carries the weight bytes of whole records.
  std::vector<StoredColumn> stored(database.columns.size() + 1);
  for (size_t i = 0; i < database.columns.size(); ++i) {
    WriteValues(writer, builder.columns[i].values, stored[i]);
    if (!WriteIndex(writer, database.columns[i], builder.columns[i].index, stored[i])) {
      return BlameColumn(database.columns[i].dict.name);
    }
  }
  stored.back().weight_bytes = WriteArray(writer, builder.weight_bytes);
  // The column table goes last because it holds the places of the arrays before it. The states are
  // updated only once the data file is sealed.
  return Seal(writer, WriteArray(writer, stored), database.data_file.seal) &&
         UpdateStates(change, database, builder.states);
}

}  // namespace kernel
