/*
 * Translates one entry of the catalog's "databases" into a kernel definition and loads its records
 * between YKF_BeginDatabase and YKF_EndDatabase. ReadDatabase first reads all columns into a
 * Columns object, which owns what the JSON cannot supply, and then points the definition at it.
 * That object therefore has to stay alive and unchanged while the definition and the record schema
 * built from it are in use. The observer hears of the finished database after the kernel has ended
 * it.
 */
#include "load/database.h"

#include <list>

#include "load/input.h"
#include "load/record_file.h"

namespace host {
namespace {

// Taken when a column leaves out "positions".
constexpr uint8_t kDefaultUnitKind = 7;
// A lexicon has a range of kinds. The first one also marks "lexicon" in kKinds, and ReadKind then
// picks the exact kind.
constexpr int32_t kFirstLexiconKind = 2;
constexpr int32_t kLastLexiconKind = 32;
// Serves only inside this code, as a value apart from YKS_LIMIT_OBJECTS; ReadTextOptions splits it
// into that limit and a flag before the kernel sees it.
constexpr int32_t kMaskedObjects = YKS_LIMIT_OBJECTS + 1;

// The first entry is what a database without "kind" gets, so the order matters here, as it does
// for the charsets, limits and operators below.
constexpr Choice kKinds[] = {
    {"records", YKS_KIND_RECORDS},   {"thesaurus", YKS_KIND_THESAURUS},
    {"synonyms", YKS_KIND_SYNONYMS}, {"antonyms", YKS_KIND_ANTONYMS},
    {"lexicon", kFirstLexiconKind},  {"suggestions", YKS_KIND_SUGGESTIONS}};
constexpr Choice kCharsets[] = {
    {"utf-8", Y_CHARSET_UTF8}, {"gb18030", Y_CHARSET_GB18030}, {"big5", Y_CHARSET_BIG5}};
// "type" is required, so the first entry is no default here.
constexpr Choice kTypes[] = {{"text", YKS_COLUMN_TEXT},         {"string", YKS_COLUMN_STRING},
                             {"int32", YKS_COLUMN_INT32},       {"int64", YKS_COLUMN_INT64},
                             {"float", YKS_COLUMN_FLOAT},       {"double", YKS_COLUMN_DOUBLE},
                             {"decimal", YKS_COLUMN_DECIMAL},   {"date", YKS_COLUMN_DATE},
                             {"document", YKS_COLUMN_DOCUMENT}, {"binary", YKS_COLUMN_BINARY},
                             {"group", YKS_COLUMN_GROUP}};
constexpr Choice kLimits[] = {{"bits", YKS_LIMIT_BITS},
                              {"value", YKS_LIMIT_VALUE},
                              {"objects", YKS_LIMIT_OBJECTS},
                              {"masked_objects", kMaskedObjects}};
constexpr Choice kOperators[] = {{"+", '+'}, {"*", '*'}, {"-", '-'}, {"^", '^'}};

// The definitions point into the catalog's JSON and into these lists.
struct Columns {
  std::vector<tagYKS_ColumnDef> defs;
  // Runs parallel to `defs`: formats[i] belongs to defs[i].
  std::vector<const char*> formats;
  std::list<std::vector<tagYKS_Attribute>> attributes;
  // Has to be a list: a growing vector would move its strings, and short ones that are stored
  // inside the string object would leave the c_str pointers in `defs` dangling.
  std::list<std::string> members;
};

std::vector<tagYKS_Attribute> ReadAttributes(const JsonNode& list) {
  std::vector<tagYKS_Attribute> attributes;
  for (const JsonNode& item : AsList(list)) {
    if (item.kind == JsonNode::Kind::kObject) {
      ExpectObject(item, {"name", "valued"});
      attributes.push_back({AsText(RequiredMember(item, "name")), AsFlag(Member(item, "valued"))});
    } else {
      // A plain string is the name alone; the remaining fields are zero, so the attribute has no
      // value.
      attributes.push_back({AsText(item)});
    }
  }
  return attributes;
}

// Puts a semicolon after each name and the operator at the end: "title" and "author" with "*" give
// "title;author;*". Without columns or operator the result is just "+".
std::string ReadGroupMembers(const JsonNode& column) {
  std::string members;
  for (const char* member : AsTexts(Member(column, "columns"))) members.append(member).append(";");
  return members + static_cast<char>(AsChoice(Member(column, "operator"), kOperators));
}

void ReadTextOptions(const JsonNode& column, Columns& columns, tagYKS_ColumnDef& def) {
  def.unit_kind = AsNumber<uint8_t>(Member(column, "positions"), kDefaultUnitKind);
  // "masked_objects" comes out as YKS_LIMIT_OBJECTS with masks_limit_keys set, and "objects" as
  // the same limit without the flag.
  const int32_t limits = AsChoice(Member(column, "limits"), kLimits);
  def.masks_limit_keys = limits == kMaskedObjects;
  def.limit_kind = static_cast<uint8_t>(def.masks_limit_keys ? int32_t{YKS_LIMIT_OBJECTS} : limits);
  def.has_weight_bytes = AsFlag(Member(column, "weight_bytes"), true);
  def.marked_forms = AsNumber<uint8_t>(Member(column, "marked_forms"));
  def.ideograph_variants = AsFlag(Member(column, "ideograph_variants"));
  // The attributes are moved into the list first and pointed to afterwards, so the pointer
  // outlives this call.
  const auto& attributes =
      columns.attributes.emplace_back(ReadAttributes(Member(column, "attributes")));
  def.attributes = attributes.data();
  def.attribute_count = attributes.size();
}

void ReadColumn(const JsonNode& column, Columns& columns) {
  ExpectObject(column,
               {"name", "type", "public", "hidden", "indexed", "stored", "weight", "positions",
                "weight_bytes", "marked_forms", "ideograph_variants", "join_ideographs", "limits",
                "attributes", "format", "marked_keys", "columns", "operator", "together"});
  // This reference holds until the next column is added, so nothing called from here may add to
  // `defs`.
  tagYKS_ColumnDef& def = columns.defs.emplace_back();
  def.name = AsText(RequiredMember(column, "name"));
  def.type = static_cast<uint8_t>(AsChoice(RequiredMember(column, "type"), kTypes));
  const bool holds_text = def.type == YKS_COLUMN_TEXT || def.type == YKS_COLUMN_DOCUMENT;
  def.is_public = AsFlag(Member(column, "public"));
  def.is_hidden = AsFlag(Member(column, "hidden"));
  def.is_indexed = AsFlag(Member(column, "indexed"), true);
  def.is_stored = AsFlag(Member(column, "stored"), true);
  // Text and document columns weigh 1 unless told otherwise, the rest 0. An explicit 0 is kept.
  def.weight = AsNumber<uint32_t>(Member(column, "weight"), holds_text ? 1 : 0);
  def.marks_keys = AsFlag(Member(column, "marked_keys"));
  // The catalog's flag has the opposite sense, so leaving it out keeps ideographs apart.
  def.keeps_ideographs_apart = !AsFlag(Member(column, "join_ideographs"));
  def.group = AsFlag(Member(column, "together")) ? YKS_GROUP_TOGETHER : YKS_GROUP_EACH;
  // Stored before its c_str is taken; the text of a temporary would be gone after this statement.
  def.members = columns.members.emplace_back(ReadGroupMembers(column)).c_str();
  ReadTextOptions(column, columns, def);
  // Added for every column, with an empty text where no format is given, because AddDocument finds
  // the format by the column's position.
  columns.formats.push_back(AsText(Member(column, "format")));
}

uint32_t ReadKind(const JsonNode& database) {
  const int64_t kind = AsChoice(Member(database, "kind"), kKinds);
  if (kind != kFirstLexiconKind) return static_cast<uint32_t>(kind);
  // Left out, "lexicon_kind" gives the first kind, 2. Values from 2 to 32 pass and 33 is rejected.
  // For databases of other kinds it is not read.
  return static_cast<uint32_t>(
      AsInteger(Member(database, "lexicon_kind"), kFirstLexiconKind, kLastLexiconKind, kind));
}

tagYKS_DatabaseDef ReadDatabase(const JsonNode& database, Columns& columns) {
  ExpectObject(database, {"name", "owner", "kind", "lexicon_kind", "charset", "columns",
                          "default_column", "records", "public", "case_sensitive",
                          "group_ideographs", "update_by_date", "unusable"});
  // All columns come first: reading another one could move `defs` and spoil the pointer taken from
  // it below.
  for (const JsonNode& column : AsList(Member(database, "columns"))) ReadColumn(column, columns);
  tagYKS_DatabaseDef def = {};
  def.name = AsText(RequiredMember(database, "name"));
  def.owner = AsText(Member(database, "owner"));
  def.kind = ReadKind(database);
  def.charset = AsChoice(Member(database, "charset"), kCharsets);
  def.is_public = AsFlag(Member(database, "public"));
  def.is_unusable = AsFlag(Member(database, "unusable"));
  def.is_case_sensitive = AsFlag(Member(database, "case_sensitive"));
  def.groups_ideographs = AsFlag(Member(database, "group_ideographs"));
  def.updates_by_date = AsFlag(Member(database, "update_by_date"));
  def.default_column = AsText(Member(database, "default_column"));
  def.columns = columns.defs.data();
  def.column_count = columns.defs.size();
  return def;
}

}  // namespace

void LoadDatabase(tagYKS_LOAD* load, const JsonNode& database, const std::filesystem::path& folder,
                  const LoadObserver& observer) {
  // Lives to the end of this function because `def` points into it.
  Columns columns;
  const tagYKS_DatabaseDef def = ReadDatabase(database, columns);
  Check(YKF_BeginDatabase(load, &def), database);
  LoadProgress progress = {def.name};
  // A database without "records" is still defined and ended, just with nothing in it, and its
  // progress counts stay 0.
  if (const JsonNode& records = Member(database, "records"); !IsNull(records)) {
    progress = LoadRecords(load, {def, columns.formats, folder}, records, observer);
  }
  // A rejected record skips this call: the exception leaves the function and LoadCatalog closes
  // the whole load.
  Check(YKF_EndDatabase(load), database);
  progress.finished = true;
  // Calling an empty std::function would throw, hence the test.
  if (observer) observer(progress);
}

}  // namespace host
