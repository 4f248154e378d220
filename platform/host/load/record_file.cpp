/*
 * Reads a file of JSON Lines and passes each line to the kernel as one record. LoadRecords splits
 * the file and keeps count, LoadRecord parses a line, and AddMembers breaks it into pieces, each
 * with a column number that starts at 1, in the way the database's kind calls for. Pieces borrow
 * their bytes from the line's JSON or from lists in Record, so both stay alive until YKF_AddRecord
 * has returned. Faults in a line are rethrown with the record file and the line number.
 */
#include "load/record_file.h"

#include <algorithm>
#include <list>

#include "load/input.h"

namespace host {
namespace {

using Kind = JsonNode::Kind;

// Reports come at records 4096, 8192 and so on; a shorter file gets only the final report from
// LoadDatabase.
constexpr uint64_t kRecordsPerReport = 4096;
// Not a column: AddMembers passes over it, and LoadRecord reads it for every kind of database.
constexpr std::string_view kStateMember = "$state";
constexpr Choice kStates[] = {{"readable", 0},
                              {"deleted", YKE_NO_VALUE},
                              {"locked", YKE_RECORD_LOCKED},
                              {"withheld", YKE_RECORD_WITHHELD},
                              {"pending", YKE_RECORD_PENDING}};
// In the order of a thesaurus's columns, from the second on.
constexpr std::string_view kRelations[] = {"BT", "NT", "PT", "UF", "AB", "ABF", "RT", "LE"};

// One record as the kernel takes it. It points into the record's JSON and into these lists.
struct Record {
  const RecordSchema& schema;
  std::vector<tagYKS_LoadPiece> pieces = {};
  std::list<std::vector<tagYKS_Attribute>> attributes = {};
  // File contents that pieces point into. A list keeps each string in place when another is added.
  std::list<std::string> files = {};
};

// The reference holds only until the next piece is added, so callers fill in the other fields at
// once.
tagYKS_LoadPiece& AddPiece(Record& record, uint32_t column, std::string_view bytes) {
  return record.pieces.emplace_back(tagYKS_LoadPiece{column, bytes.data(), bytes.size()});
}

// One value, or those of a list.
std::span<const JsonNode> OneOrMany(const JsonNode& value) {
  // Null gives an empty span and a single value a span of one over the value itself, without a
  // copy.
  return value.kind == Kind::kList || IsNull(value) ? AsList(value) : std::span(&value, 1);
}

// Answers how many there were.
size_t AddStrings(Record& record, uint32_t column, const JsonNode& value) {
  const size_t before = record.pieces.size();
  for (const JsonNode& item : OneOrMany(value)) {
    // Empty strings are dropped and not counted: "a", "", "b" add two pieces.
    if (*AsText(item) != '\0') AddPiece(record, column, item.text);
  }
  return record.pieces.size() - before;
}

void AddStretch(Record& record, uint32_t column, const JsonNode& stretch) {
  // A plain string is text without attributes.
  if (stretch.kind != Kind::kObject) {
    AddPiece(record, column, AsText(stretch));
    return;
  }
  std::vector<tagYKS_Attribute>& attributes = record.attributes.emplace_back();
  for (const JsonNode& member : stretch.items) {
    if (member.name == "text") continue;
    // A number makes an attribute with a value, true makes one without, and false or null makes
    // none. So {"text": "x", "bold": true, "size": 3} yields "bold" and "size" with the value 3.
    // Other types are rejected by AsFlag.
    if (member.kind == Kind::kNumber) {
      attributes.push_back({member.name.c_str(), true, AsNumber<uint32_t>(member)});
    } else if (AsFlag(member)) {
      attributes.push_back({member.name.c_str(), false, 0});
    }
  }
  tagYKS_LoadPiece& piece = AddPiece(record, column, AsText(RequiredMember(stretch, "text")));
  // Set after the loop, because adding attributes can move the array.
  piece.attributes = attributes.data();
  piece.attribute_count = attributes.size();
}

std::string_view ReadFile(Record& record, const JsonNode& name) {
  return record.files.emplace_back(ReadInput(NamedPath(record.schema.folder, name), name));
}

void AddDocument(Record& record, uint32_t column, const JsonNode& value) {
  // Columns count from 1, formats from 0.
  const char* format = record.schema.formats[column - 1];
  if (value.kind != Kind::kObject) {
    AddPiece(record, column, AsText(value)).format = format;
    return;
  }
  ExpectObject(value, {"format", "text", "file", "external", "beside"});
  const JsonNode& text = Member(value, "text");
  const JsonNode& file = Member(value, "file");
  const JsonNode& external = Member(value, "external");
  // Adds up the three tests, so exactly one source must be given: none makes 0, "text" with "file"
  // makes 2, and both are rejected.
  if (!IsNull(text) + !IsNull(file) + !IsNull(external) != 1) {
    Reject(value, Quoted(value.name) + R"( needs one of "text", "file" and "external")");
  }
  tagYKS_LoadPiece& piece =
      AddPiece(record, column,
               IsNull(file) ? AsText(IsNull(text) ? external : text) : ReadFile(record, file));
  // The value's own format goes before the column's.
  piece.format = AsText(Member(value, "format"), format);
  piece.is_verbatim = !IsNull(file);
  piece.is_beside = AsFlag(Member(value, "beside"), !IsNull(file));
  piece.is_external = !IsNull(external);
}

void AddBinary(Record& record, uint32_t column, const JsonNode& value) {
  if (value.kind == Kind::kString) {
    // Uses the node's text directly, since AsText would reject a string with zero bytes, which
    // binary data may hold.
    AddPiece(record, column, value.text);
    return;
  }
  ExpectObject(value, {"file"});
  AddPiece(record, column, ReadFile(record, RequiredMember(value, "file")));
}

void AddValue(Record& record, const JsonNode& value) {
  const std::span columns(record.schema.database.columns, record.schema.database.column_count);
  const auto found = std::find_if(columns.begin(), columns.end(), [&](const tagYKS_ColumnDef& def) {
    return YSTRCMPI(def.name, value.name.c_str()) == 0;
  });
  if (found == columns.end()) Reject(value, "unknown column " + Quoted(value.name));
  const auto column = static_cast<uint32_t>(found - columns.begin() + 1);
  // Null and an empty list add nothing, but only after the name was found, so an unknown column is
  // a fault even when its value is null.
  if (OneOrMany(value).empty()) return;
  switch (found->type) {
    case YKS_COLUMN_TEXT:
      for (const JsonNode& stretch : OneOrMany(value)) AddStretch(record, column, stretch);
      break;
    case YKS_COLUMN_STRING:
      AddStrings(record, column, value);
      break;
    case YKS_COLUMN_DOCUMENT:
      // Takes a single value; a list ends up in AsText and is rejected.
      AddDocument(record, column, value);
      break;
    case YKS_COLUMN_BINARY:
      AddBinary(record, column, value);
      break;
    default:
      if (value.kind != Kind::kNumber && value.kind != Kind::kString) {
        Reject(value, Quoted(value.name) + " must be a single number or string");
      }
      // Numbers go to the kernel as text, so a decimal keeps the digits it was written with.
      AddPiece(record, column, value.text);
  }
}

void AddRequiredWords(Record& record, const JsonNode& line, std::string_view name) {
  // An empty list or only empty strings count as missing too.
  if (AddStrings(record, 1, Member(line, name)) == 0) Reject(line, Quoted(name) + " is missing");
}

void AddMembers(Record& record, const JsonNode& line) {
  switch (record.schema.database.kind) {
    case YKS_KIND_RECORDS:
      // ExpectObject cannot serve here, because the permitted names are the database's columns;
      // AddValue checks them one by one.
      if (line.kind != Kind::kObject) Reject(line, "a record must be an object");
      for (const JsonNode& member : line.items) {
        if (member.name != kStateMember) AddValue(record, member);
      }
      break;
    case YKS_KIND_THESAURUS:
      ExpectObject(line, {kStateMember, "word", "BT", "NT", "PT", "UF", "AB", "ABF", "RT", "LE"});
      AddRequiredWords(record, line, "word");
      for (uint32_t i = 0; i < std::size(kRelations); ++i) {
        // "BT" at index 0 goes to column 2, and "LE" at index 7 to column 9. Column 1 holds the
        // word.
        AddStrings(record, i + 2, Member(line, kRelations[i]));
      }
      break;
    case YKS_KIND_SYNONYMS:
      ExpectObject(line, {kStateMember, "words"});
      AddRequiredWords(record, line, "words");
      break;
    case YKS_KIND_ANTONYMS:
      ExpectObject(line, {kStateMember, "words", "opposite"});
      AddRequiredWords(record, line, "words");
      // Both sets share column 1, and this empty piece divides them: "hot", "", "cold". AddStrings
      // drops empty strings, so none of the words can be mistaken for it.
      AddPiece(record, 1, "");
      AddRequiredWords(record, line, "opposite");
      break;
    default:
      ExpectObject(line, {kStateMember, "word"});
      AddRequiredWords(record, line, "word");
  }
}

void LoadRecord(tagYKS_LOAD* load, const RecordSchema& schema, std::string_view text) {
  // Must outlive the kernel call below, since the pieces point into it.
  const JsonNode line = ParseJson(text);
  Record record = {schema};
  AddMembers(record, line);
  const int32_t state = AsChoice(Member(line, kStateMember), kStates);
  Check(YKF_AddRecord(load, record.pieces.data(), record.pieces.size(), state), line);
}

}  // namespace

LoadProgress LoadRecords(tagYKS_LOAD* load, const RecordSchema& schema, const JsonNode& name,
                         const LoadObserver& observer) {
  const std::filesystem::path path = NamedPath(schema.folder, name);
  std::ifstream file = OpenInput(path, name);
  std::error_code no_size;
  const uint64_t size = std::filesystem::file_size(path, no_size);
  // If the size cannot be found the total is 0, and the cap below then holds bytes_read at 0 too.
  LoadProgress progress = {schema.database.name, 0, 0, no_size ? 0 : size};
  bool follows_blank = false;  // only the end of the file may be blank: line n is record n
  for (std::string line; std::getline(file, line);) {
    if (line.find_first_not_of(" \t\r") == line.npos) {
      follows_blank = true;
      continue;
    }
    ++progress.records;
    // A blank line becomes a fault only when a record follows. With a record, a blank line and
    // another record, the count is 2 here, which is the number of the blank line.
    if (follows_blank) throw LoadFault{path, progress.records, "the line is blank"};
    try {
      LoadRecord(load, schema, line);
    } catch (const JsonFault& fault) {
      // The offset within the line is dropped, as one record is one line and its number is place
      // enough.
      throw LoadFault{path, progress.records, fault.reason};
    }
    // The 1 is for the newline that getline removes. A last line without one would overshoot by a
    // byte, so the sum is capped at the total.
    progress.bytes_read = std::min(progress.bytes_read + line.size() + 1, progress.bytes_total);
    if (observer && progress.records % kRecordsPerReport == 0) observer(progress);
  }
  // Reaching the end does not set bad, so this reports only a real read error, on the line after
  // the last record.
  if (file.bad()) throw LoadFault{path, progress.records + 1, "the line cannot be read"};
  return progress;
}

}  // namespace host
