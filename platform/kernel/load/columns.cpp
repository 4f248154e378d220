/*
 * Builds the column list of a new database from its definition and refuses definitions that
 * contradict themselves. A database of records gets the columns that the caller describes, while
 * dictionaries and lexicons get a fixed set by kind. Both ways go through AddColumn, which numbers
 * the columns in order, and text columns go on to their position kind and attributes. Groups are
 * checked once the whole list stands. A refusal can leave the database partly filled, so it must
 * not be used after a failure.
 */
#include "load/columns.h"

#include <algorithm>
#include <iterator>
#include <span>

#include "load/refusal.h"
#include "storage/database_format.h"

namespace kernel {
namespace {

// What a column type of a definition stands for; the type's number is its row in kColumnTypes. The
// defaults serve the rows that name only a kind.
struct ColumnType {
  const char* name;
  ColumnKind kind;
  uint8_t key_type = YKS_KEY_STRING;
  uint8_t number_type = 0;
};

// By YKS_COLUMN_TEXT and its kin.
constexpr ColumnType kColumnTypes[] = {
    {"PHRASE", ColumnKind::kText},
    {"CHAR", ColumnKind::kString},
    {"NUMBER", ColumnKind::kNumber, YKS_KEY_INT32, YKS_NUMBER_INT32},
    {"NUMBER", ColumnKind::kNumber, YKS_KEY_LARGE, YKS_NUMBER_LARGE},
    {"NUMBER", ColumnKind::kNumber, YKS_KEY_FLOAT, YKS_NUMBER_FLOAT},
    {"NUMBER", ColumnKind::kNumber, YKS_KEY_DOUBLE, YKS_NUMBER_DOUBLE_LAST},
    {"NUMBER", ColumnKind::kNumber, YKS_KEY_BCD32, YKS_NUMBER_BCD32},
    {"DATE", ColumnKind::kDate, YKS_KEY_DATE},
    {"DOCUMENT", ColumnKind::kDocument},
    {"BIT", ColumnKind::kBinary},
    {"GROUP", ColumnKind::kGroup}};

// The order fixes the column ids: CTM is added first as 1, so CBT is 2 and CLE is 9.
constexpr const char* kThesaurusRelations[] = {"CBT", "CNT",  "CPT", "CUF",
                                               "CAB", "CABF", "CRT", "CLE"};
constexpr uint8_t kMaxMarkedForms = 4;
// The most attributes of a column, by limit kind.
constexpr size_t kMaxAttributes[] = {0, 32, UINT8_MAX, UINT16_MAX};

bool DefineAttributes(const tagYKS_ColumnDef& def, Column& column) {
  if (LayOutUnit(def.unit_kind).has_attribute) {
    // A limit kind out of range is moved to the nearest valid one, not refused. This also keeps
    // the index into kMaxAttributes inside the table.
    column.limit_kind = std::clamp<uint8_t>(def.limit_kind, YKS_LIMIT_BITS, YKS_LIMIT_OBJECTS);
    column.masks_limit_keys = column.limit_kind == YKS_LIMIT_OBJECTS && def.masks_limit_keys;
  } else if (def.attribute_count != 0) {
    return Refuse("attributes need an even position kind");
  }
  // A position kind without attributes got past the check above only with a count of 0.
  if (def.attribute_count > kMaxAttributes[column.limit_kind]) {
    return Refuse("there are too many attributes for this kind of limits");
  }
  for (const tagYKS_Attribute& attribute : std::span(def.attributes, def.attribute_count)) {
    const std::string_view name = TextOrEmpty(attribute.name);
    std::string_view second_name = name;
    // TakePiece cuts the first part off and leaves the rest in `second_name`, so "A$B" is checked
    // as "A" and then "B". A name without "$" is checked once.
    if (!CheckName(TakePiece(second_name, '$'))) return false;
    if (name.find('$') != name.npos && !CheckName(second_name)) return false;
    // FindAttribute answers the size of the list for an unknown name, so anything lower is a
    // duplicate.
    if (FindAttribute(column, name) < column.attributes.size()) {
      return Refuse("attribute " + Quoted(name) + " is defined twice");
    }
    // Each attribute has a single bit in this kind, which says that it is there and no more.
    if (attribute.has_value && column.limit_kind == YKS_LIMIT_BITS) {
      return Refuse("attribute " + Quoted(name) + " has a value, which bits cannot hold");
    }
    column.attributes.push_back({std::string(name), attribute.has_value != 0});
  }
  return true;
}

bool DefineText(const tagYKS_ColumnDef& def, Column& column) {
  // A size of 0 marks a position kind that LayOutUnit does not know. This comes first, as
  // DefineAttributes relies on the layout too.
  if (LayOutUnit(def.unit_kind).size == 0) {
    return Refuse("there is no position kind " + std::to_string(def.unit_kind));
  }
  if (def.marked_forms > kMaxMarkedForms) return Refuse("the modes of marked forms are 1 to 4");
  column.dict.unit_kind = def.unit_kind;
  column.dict.marked_forms = def.marked_forms;
  column.dict.ideograph_variants = def.ideograph_variants != 0;
  column.has_weight_bytes = def.has_weight_bytes != 0;
  return DefineAttributes(def, column);
}

bool AddColumn(const tagYKS_ColumnDef& def, Database& database) {
  const std::string_view name = TextOrEmpty(def.name);
  if (!CheckName(name)) return false;
  if (FindByName(database.columns, name) != nullptr) return Refuse("it is defined twice");
  if (def.type >= std::size(kColumnTypes)) return Refuse("there is no such type");
  // Ids are places counted from 1, so the size of the list is also the highest id given out.
  if (database.columns.size() == YKS_MAX_COLUMN_ID) return Refuse("there are too many columns");

  const ColumnType& type = kColumnTypes[def.type];
  const bool is_group = type.kind == ColumnKind::kGroup;
  // The reference holds until the next column is added, which may move the list.
  Column& column = database.columns.emplace_back();
  column.kind = type.kind;
  column.key_type = type.key_type;
  tagYKS_ColumnDict& dict = column.dict;
  dict.id = static_cast<uint32_t>(database.columns.size());
  CopyText(dict.name, name);
  CopyText(dict.type, type.name);
  dict.number_type = type.number_type;
  // Flags that do not suit the column's type are dropped without a refusal, here and for indexing
  // and storing below.
  dict.marks_keys = def.marks_keys && type.kind == ColumnKind::kString;
  dict.keeps_ideographs_apart = def.keeps_ideographs_apart != 0;
  dict.is_public = def.is_public != 0;
  dict.is_hidden = def.is_hidden != 0;
  dict.is_indexed = def.is_indexed && !is_group && type.kind != ColumnKind::kBinary;
  dict.is_stored = def.is_stored && !is_group;
  dict.weight = def.weight;
  if (is_group) {
    // Any value other than YKS_GROUP_TOGETHER counts as YKS_GROUP_EACH.
    dict.group = def.group == YKS_GROUP_TOGETHER ? YKS_GROUP_TOGETHER : YKS_GROUP_EACH;
    column.members = TextOrEmpty(def.members);
  }
  return !HoldsText(column) || DefineText(def, column);
}

// A group can hold only groups that come before it, so that none holds itself.
bool CheckGroup(const Database& database, const Column& group) {
  // Members are separated by ";" and may carry a weight after "/", as in "TITLE/3;BODY;+".
  // Counting them here lets a list without any column be refused at the end.
  size_t members = 0;
  for (std::string_view rest = group.members; !rest.empty(); ++members) {
    std::string_view item = TakePiece(rest, ';');
    // A single sign in last place is not a column and ends the list uncounted, so a group of just
    // "+" has no members. Anywhere else a sign is looked up as a name, and refused if no column
    // has it.
    if (rest.empty() && item.size() == 1 && item.find_first_of("+*-^") == 0) break;
    const std::string_view name = TakePiece(item, '/');
    const Column* member = FindByName(database.columns, name);
    if (member == nullptr) return Refuse("there is no column " + Quoted(name));
    // A name without "/" leaves `item` empty, which passes as no weight given.
    if (item.find_first_not_of("0123456789") != item.npos) {
      return Refuse(Quoted(item) + " is no weight");
    }
    // Equality is included, so that a group cannot name itself.
    if (member->kind == ColumnKind::kGroup && member->dict.id >= group.dict.id) {
      return Refuse("group " + Quoted(name) + " must be defined before it");
    }
  }
  return members != 0 || Refuse("a group needs members");
}

bool DefineOwnColumns(const tagYKS_DatabaseDef& def, Database& database) {
  for (const tagYKS_ColumnDef& column : std::span(def.columns, def.column_count)) {
    if (!AddColumn(column, database)) return BlameColumn(TextOrEmpty(column.name));
  }
  // A second pass, so that a group may name ordinary columns that are defined after it.
  for (const Column& column : database.columns) {
    if (column.dict.group && !CheckGroup(database, column)) return BlameColumn(column.dict.name);
  }
  return !database.columns.empty() || Refuse("a database needs columns");
}

void DefineWordColumns(Database& database) {
  // No row of kColumnTypes makes a relation, so each column is set up as a string and its kind is
  // replaced afterwards.
  const auto add = [&](const char* name, ColumnKind kind) {
    tagYKS_ColumnDef def = {};
    def.name = name;
    def.type = YKS_COLUMN_STRING;
    def.keeps_ideographs_apart = def.is_indexed = def.is_stored = true;
    AddColumn(def, database);
    database.columns.back().kind = kind;
  };
  switch (database.dict.kind) {
    case YKS_KIND_THESAURUS:
      add("CTM", ColumnKind::kString);
      for (const char* relation : kThesaurusRelations) add(relation, ColumnKind::kRelation);
      break;
    case YKS_KIND_SYNONYMS:
      add("STM", ColumnKind::kRelation);
      break;
    case YKS_KIND_ANTONYMS:
      add("ATM", ColumnKind::kRelation);
      break;
    default:
      add("WORD", ColumnKind::kString);
  }
  // The first column added is the default, and it is the one whose index YKF_OpenLexicon opens.
  database.dict.default_column = 1;
}

}  // namespace

bool DefineColumns(const tagYKS_DatabaseDef& def, Database& database) {
  if (database.dict.kind == YKS_KIND_RECORDS) {
    if (!DefineOwnColumns(def, database)) return false;
  } else if (def.column_count != 0) {
    // Refused rather than ignored, so that a caller does not take its columns for accepted.
    return Refuse("a dictionary or a lexicon has its own columns");
  } else {
    DefineWordColumns(database);
  }
  database.dict.column_count = static_cast<uint32_t>(database.columns.size());

  const std::string_view default_name = TextOrEmpty(def.default_column);
  // Without a name the default stays as it was, which is column 1 for dictionaries and lexicons.
  if (default_name.empty()) return true;
  const Column* column = FindByName(database.columns, default_name);
  if (column == nullptr) return Refuse("there is no column " + Quoted(default_name));
  // A named default replaces that one, in databases of either sort.
  database.dict.default_column = column->dict.id;
  return true;
}

}  // namespace kernel
