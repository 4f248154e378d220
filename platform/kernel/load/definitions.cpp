/*
 * Turns the definitions of a load into catalog entries, checking names and references on the way.
 * Users and groups are found by name or appended, while databases and views are built aside by way
 * of DefineSource and put in by Enter, so that a redefined one keeps its id. References between
 * entries are ids, which outlast a replacement. They are looked up at once, so databases must be
 * in the catalog before the views, grants and configuration that name them. BindView ties a view's
 * columns to those of its members, and EnterDatabase runs it again when a member is replaced.
 */
#include "load/definitions.h"

#include <algorithm>
#include <bit>
#include <span>

#include "load/columns.h"
#include "load/refusal.h"

namespace kernel {
namespace {

constexpr uint32_t kParseVersion = 4;
constexpr uint32_t kTraceFormat = 3;

// Ids run from 1 in a list from which nothing is ever taken.
template <typename Item>
Item& FindOrAppend(std::vector<Item>& items, std::string_view name) {
  if (Item* found = FindByName(items, name)) return *found;
  // Growing the list can move its items, so references taken from it earlier do not survive this.
  Item& item = items.emplace_back();
  item.dict.id = static_cast<uint32_t>(items.size());
  CopyText(item.dict.name, name);
  return item;
}

// An item whose id is already in the list is replaced where it stands; otherwise the new one is
// appended.
template <typename Item>
void Enter(std::vector<Item>& items, Item item) {
  Item* namesake = FindById(items, item.dict.id);
  (namesake != nullptr ? *namesake : items.emplace_back()) = std::move(item);
}

// Null, after a refusal that calls it a `what`, when there is no such item.
template <typename Items>
auto Require(Items& items, std::string_view name, const std::string& what) {
  const auto item = FindByName(items, name);
  if (item == nullptr) Refuse("there is no " + what + ' ' + Quoted(name));
  return item;
}

// What databases and views have in common. `others` are the sources of the other sort.
template <typename Def, typename Source, typename Other>
bool DefineSource(Catalog& catalog, const Def& def, const std::vector<Source>& peers,
                  const std::vector<Other>& others, Source& source) {
  const std::string_view name = TextOrEmpty(def.name);
  if (!CheckName(name)) return false;
  if (FindByName(others, name) != nullptr) {
    return Refuse("a database and a view cannot both be named " + Quoted(name));
  }
  const Source* namesake = FindByName(peers, name);
  // Databases and views draw ids from one counter, so an id alone tells which source a grant
  // means. A redefined source keeps its id, and what refers to it stays valid. For a new name, a
  // refusal further on leaves a gap in the numbers.
  source.dict.id = namesake != nullptr ? namesake->dict.id : ++catalog.last_source_id;
  source.dict.is_public = def.is_public != 0;
  CopyText(source.dict.name, name);
  if (TextOrEmpty(def.owner).empty()) return true;

  const User* owner = Require(catalog.users, def.owner, "user");
  if (owner == nullptr) return false;
  source.dict.owner = owner->dict.id;
  CopyText(source.dict.owner_name, owner->dict.name);
  return true;
}

// The grant is appended only when all its columns are known, so a refusal leaves the list as it
// was. Columns are kept by name, and a second grant on the same source becomes an entry of its
// own.
template <typename Source>
bool AddGrant(const Source& source, const tagYKS_GrantDef& def, std::vector<Grant>& grants) {
  Grant grant = {source.dict.id, {}};
  for (const char* name : std::span(def.columns, def.column_count)) {
    if (Require(source.columns, TextOrEmpty(name), "column") == nullptr) return false;
    grant.columns.emplace_back(name);
  }
  grants.push_back(std::move(grant));
  return true;
}

std::string Today() {
  tagYKS_Date date = {};
  YKF_ParseDate("$DATE", Y_CHARSET_UTF8, &date);
  char text[YKS_VALUE_TEXT_SIZE];
  return {text, YKF_PrintDate(text, &date)};
}

// Keeps the order of the definition and skips the unused slots, which are 0. BindColumn pairs
// member i with source i of a rule, so the order must not change.
std::vector<const Database*> MembersOf(const Catalog& catalog, const View& view) {
  std::vector<const Database*> members;
  for (const uint32_t id : view.dict.members) {
    if (id != 0) members.push_back(FindById(catalog.databases, id));
  }
  return members;
}

// One rule for each name that a column has in any member.
std::vector<ViewColumnRule> RulesForAllColumns(std::span<const Database* const> members) {
  std::vector<ViewColumnRule> rules;
  for (const Database* member : members) {
    for (const Column& column : member->columns) {
      const char* name = column.dict.name;
      const auto has_name = [&](const ViewColumnRule& rule) { return SameName(rule.name, name); };
      // A name is taken at its first appearance, and names beyond YKS_MAX_COLUMN_ID are dropped
      // without a refusal. Members with columns A, B and B, C give the rules A, B, C. Each rule
      // asks all members for its name, so C gets source 0 in the first member.
      if (rules.size() < YKS_MAX_COLUMN_ID && std::none_of(rules.begin(), rules.end(), has_name)) {
        rules.push_back({name, false, false, std::vector<std::string>(members.size(), name)});
      }
    }
  }
  return rules;
}

// A view's column is described by the first of the columns behind it, and is public when it is
// declared so or when they all are.
ViewColumn BindColumn(const ViewColumnRule& rule, std::span<const Database* const> members,
                      uint32_t id) {
  ViewColumn bound;
  // This type stands only if no member has the column, which can come about when EnterDatabase
  // binds a view to changed columns.
  CopyText(bound.dict.type, "CHAR");
  for (size_t i = 0; i < members.size(); ++i) {
    const Column* source = FindByName(members[i]->columns, rule.sources[i]);
    bound.sources.push_back(source != nullptr ? source->dict.id : 0);
    if (source == nullptr) continue;
    // Id 0 shows that no source has been found yet, so the view's own id may be set only after the
    // loop.
    if (bound.dict.id == 0) bound.dict = source->dict;
    bound.dict.is_public &= source->dict.is_public;
  }
  bound.dict.id = bound.dict.view_column_id = id;
  bound.dict.is_public |= rule.is_public;
  bound.dict.is_hidden |= rule.is_hidden;
  CopyText(bound.dict.name, rule.name);
  CopyText(bound.dict.view_column_name, rule.name);
  return bound;
}

// Starts from nothing and uses only the rules and the members' present columns, so it can be
// repeated whenever a member changes. It needs at least one member, which DefineMembers ensures.
void BindView(const Catalog& catalog, View& view) {
  const std::vector<const Database*> members = MembersOf(catalog, view);
  view.columns.clear();
  view.dict.column_count = view.dict.default_column = 0;
  const uint32_t first_default = members.front()->dict.default_column;
  for (const ViewColumnRule& rule : view.rules.empty() ? RulesForAllColumns(members) : view.rules) {
    const ViewColumn& column =
        view.columns.emplace_back(BindColumn(rule, members, ++view.dict.column_count));
    // Without a named default, the view takes the column that lies over the first member's
    // default. The test against 0 is needed because a missing column also has source 0 and would
    // match a member that has no default. The first match wins.
    const bool is_default = view.default_column.empty()
                                ? first_default != 0 && column.sources.front() == first_default
                                : SameName(rule.name, view.default_column);
    if (is_default && view.dict.default_column == 0) view.dict.default_column = column.dict.id;
  }
}

// Searches the unused slots too, so it must not be asked for id 0.
bool HasMember(const View& view, uint32_t database) {
  const std::span members(view.dict.members);
  return std::find(members.begin(), members.end(), database) != members.end();
}

bool DefineMembers(const Catalog& catalog, const tagYKS_ViewDef& def, View& view) {
  // Tested before the ids go into the array of fixed size. DefineRules also relies on this count,
  // as the length of each column's list of sources.
  if (def.member_count == 0 || def.member_count > YKS_VIEW_MEMBERS) {
    return Refuse("a view needs from 1 to 512 members");
  }
  uint32_t* next = view.dict.members;
  for (const char* name : std::span(def.members, def.member_count)) {
    const Database* member = Require(catalog.databases, TextOrEmpty(name), "database");
    if (member == nullptr) return false;
    if (HasMember(view, member->dict.id)) return Refuse(Quoted(name) + " is a member twice");
    *next++ = member->dict.id;
  }
  return true;
}

// Each column names one source per member, in the members' order. A name that its member lacks is
// not refused here but bound to 0 later. With no columns given the rules stay empty, and BindView
// takes all columns of the members.
bool DefineRules(const tagYKS_ViewDef& def, View& view) {
  if (def.column_count > YKS_MAX_COLUMN_ID) return Refuse("there are too many columns");
  for (const tagYKS_ViewColumnDef& column : std::span(def.columns, def.column_count)) {
    if (!CheckName(TextOrEmpty(column.name))) return false;
    ViewColumnRule rule = {column.name, column.is_public != 0, column.is_hidden != 0, {}};
    for (const char* source : std::span(column.sources, def.member_count)) {
      rule.sources.emplace_back(TextOrEmpty(source));
    }
    view.rules.push_back(std::move(rule));
  }
  return true;
}

// Runs when a view is defined, not when EnterDatabase binds it again.
bool CheckViewColumns(const View& view) {
  for (const ViewColumn& column : view.columns) {
    const char* name = column.dict.name;
    // The search stops at the first column of that name, so a later namesake finds another column
    // than itself.
    if (FindByName(view.columns, name) != &column) {
      return Refuse("column " + Quoted(name) + " is defined twice");
    }
    // The largest source id is 0 only when all of them are.
    if (*std::max_element(column.sources.begin(), column.sources.end()) == 0) {
      return Refuse("no member has a column for " + Quoted(name));
    }
  }
  return view.default_column.empty() || Require(view.columns, view.default_column, "column");
}

}  // namespace

bool DefineConfig(Catalog& catalog, const tagYKS_ConfigDef& def) {
  Config& config = catalog.config;
  // The old configuration is gone before any name is looked up, so a refusal leaves the new one
  // partly filled.
  config = {def.memory_megabytes,      def.time_limit,     def.result_limit,
            def.extended_result_limit, def.thread_divisor, {}};
  // An empty name takes no place in the list, so a position does not tell the kind: with only
  // synonyms given, their id comes first.
  const auto configure = [&](const char* name, uint32_t kind) {
    if (TextOrEmpty(name).empty()) return true;
    const Database* dictionary = Require(catalog.databases, name, "database");
    if (dictionary == nullptr) return false;
    config.dictionaries.push_back(dictionary->dict.id);
    return dictionary->dict.kind == kind || Refuse(Quoted(name) + " is of another kind");
  };
  return configure(def.thesaurus, YKS_KIND_THESAURUS) &&
         configure(def.synonyms, YKS_KIND_SYNONYMS) && configure(def.antonyms, YKS_KIND_ANTONYMS);
}

// Names are checked before anything is entered, so a refusal changes nothing. A redefined user
// loses all grants, which means that grants must be defined after their holder. A missing group is
// created, but an existing one keeps its grants here.
bool DefineUser(Catalog& catalog, const tagYKS_UserDef& def) {
  const std::string_view group = TextOrEmpty(def.group);
  if (!CheckName(TextOrEmpty(def.name)) || (!group.empty() && !CheckName(group))) return false;
  User& user = FindOrAppend(catalog.users, def.name);
  user.grants.clear();
  // Appending a group does not move `user`, which lives in another list.
  user.dict.group = group.empty() ? 0 : FindOrAppend(catalog.groups, group).dict.id;
  user.dict.is_administrator = def.is_administrator != 0;
  user.dict.shares_group = def.shares_group && !group.empty();
  user.dict.history = def.history;
  user.dict.virtual_history = def.virtual_history;
  return true;
}

// An existing group keeps its id, and so its users, but loses its grants.
bool DefineGroup(Catalog& catalog, std::string_view name) {
  if (!CheckName(name)) return false;
  FindOrAppend(catalog.groups, name).grants.clear();
  return true;
}

bool DefineGrant(Catalog& catalog, const tagYKS_GrantDef& def) {
  const auto grants_of = [&](auto& holders, const char* what) {
    auto* holder = Require(holders, TextOrEmpty(def.holder), what);
    return holder != nullptr ? &holder->grants : nullptr;
  };
  std::vector<Grant>* grants =
      def.to_group ? grants_of(catalog.groups, "group") : grants_of(catalog.users, "user");
  if (grants == nullptr) return false;
  const std::string_view source = TextOrEmpty(def.source);
  // The order of the two searches decides nothing, since DefineSource keeps a database and a view
  // from sharing a name.
  if (const View* view = FindByName(catalog.views, source)) return AddGrant(*view, def, *grants);
  const Database* database = Require(catalog.databases, source, "database or view");
  return database != nullptr && AddGrant(*database, def, *grants);
}

// The view is entered last, so a refusal leaves its namesake in place. DefineMembers must precede
// DefineRules, which trusts the member count, and BindView needs the results of both.
bool DefineView(Catalog& catalog, const tagYKS_ViewDef& def) {
  View view;
  if (!DefineSource(catalog, def, catalog.views, catalog.databases, view) ||
      !DefineMembers(catalog, def, view) || !DefineRules(def, view)) {
    return false;
  }
  // The filter must be shorter than its array, which leaves a byte for the closing zero.
  if (TextOrEmpty(def.filter).size() >= YKS_FILTER_SIZE) return Refuse("the filter is too long");
  CopyText(view.dict.filter, TextOrEmpty(def.filter));
  view.default_column = TextOrEmpty(def.default_column);
  BindView(catalog, view);
  if (!CheckViewColumns(view)) return false;
  Enter(catalog.views, std::move(view));
  return true;
}

bool DefineDatabase(Catalog& catalog, const tagYKS_DatabaseDef& def, Database& database) {
  // A kind is a single bit: 4 passes the first test, while 0 and 6 fail it.
  if (!std::has_single_bit(def.kind) || def.kind > YKS_KIND_SUGGESTIONS) {
    return Refuse("there is no such kind of database");
  }
  if (def.charset < Y_CHARSET_GB18030 || def.charset > Y_CHARSET_UTF8) {
    return Refuse("there is no such character set");
  }
  if (!DefineSource(catalog, def, catalog.databases, catalog.views, database)) return false;
  // Finds the namesake by the id that DefineSource took from it. Its files are carried over
  // because WriteDatabase creates the new data file as the successor of data_file.
  if (const Database* namesake = FindById(catalog.databases, database.dict.id)) {
    database.maintenance_date = namesake->maintenance_date;
    database.data_file = namesake->data_file;
    database.state_file = namesake->state_file;
  }
  database.load_day = Today();
  tagYKS_DatabaseDict& dict = database.dict;
  dict.kind = def.kind;
  dict.charset = dict.parse.charset = def.charset;
  dict.is_unusable = def.is_unusable != 0;
  dict.update_word = def.updates_by_date ? YKS_UPDATE_BY_DATE : 0;
  dict.parse.version = kParseVersion;
  dict.parse.trace_format = kTraceFormat;
  dict.parse.dictionary = def.groups_ideographs != 0;
  dict.parse.case_sensitive = def.is_case_sensitive != 0;
  dict.parse.build_stamp = catalog.generation;
  return DefineColumns(def, database);
}

void EnterDatabase(Catalog& catalog, Database database) {
  // Read before the database is moved away.
  const uint32_t id = database.dict.id;
  Enter(catalog.databases, std::move(database));
  // Views hold the column ids of their members, and the new definition may have changed these.
  for (View& view : catalog.views) {
    if (HasMember(view, id)) BindView(catalog, view);
  }
}

// Formats are numbered from 0, unlike the other lists, so an id is also an index. With 65535
// formats the next gets id 65535, the last that fits, and with 65536 a new one is refused. The
// pointer holds only until another format is added.
const Format* DefineFormat(Catalog& catalog, std::string_view name) {
  std::vector<Format>& formats = catalog.formats;
  if (name.empty()) return &formats[YKS_FORMAT_TEXT];
  if (const Format* known = FindByName(formats, name)) return known;
  const bool ok =
      CheckName(name) && (formats.size() <= UINT16_MAX || Refuse("there are too many formats"));
  if (!ok) return nullptr;
  Format& format = formats.emplace_back();
  format.dict.id = static_cast<uint16_t>(formats.size() - 1);
  CopyText(format.dict.name, name);
  return &format;
}

}  // namespace kernel
