// The exports that tell what a home defines, and who may read it.
#include <algorithm>
#include <iterator>
#include <string>

#include "catalog/home.h"
#include "failure.h"

using namespace kernel;

namespace {

// Names a column that no catalog stores. It is made up on request and stands for all the text
// columns that can be searched.
constexpr std::string_view kAllTextsName = "$DUMMY";

// By `id` unless that is 0, else by name. Fails with `error` when there is no such item.
template <typename Item>
const Item* LookUp(const std::vector<Item>& items, uint32_t id, const char* name, int32_t error) {
  const Item* item = id != 0 ? FindById(items, id) : FindByName(items, TextOrEmpty(name));
  // The prompt repeats what was asked for, the number or the name, whichever was used.
  if (item == nullptr) Fail(error, id != 0 ? std::to_string(id) : std::string(TextOrEmpty(name)));
  return item;
}

// Passes on a failed lookup: for a null item it leaves `dict` as it was and answers false, and the
// error that the lookup recorded stands.
template <typename Item, typename Dict>
bool CopyDict(const Item* item, Dict& dict) {
  if (item != nullptr) dict = item->dict;
  return item != nullptr;
}

// A database or a view.
template <typename Source>
const Source* LookUpSource(const std::vector<Source>& sources, uint32_t id, const char* name,
                           const char* owner_name, int32_t error) {
  const Source* source = LookUp(sources, id, name, error);
  const std::string_view owner = TextOrEmpty(owner_name);
  // The owner matters just for a lookup by name. A number already settles which source is meant,
  // so an owner given along with it is ignored.
  if (source == nullptr || id != 0 || owner.empty() || SameName(owner, source->dict.owner_name)) {
    return source;
  }
  Fail(error, std::string(owner) + '.' + name);
  return nullptr;
}

// These run the body of an export on a part of the home, and answer `failed` when there is none.
template <typename Body>
int WithFreshCatalog(Body body) {
  // The snapshot is held until the body returns, which keeps pointers into its catalog valid for
  // that long. A body must therefore copy out what it answers. Asking for a fresh snapshot means a
  // look at the catalog's file on each call.
  return Guarded(false, [&] {
    const auto snapshot = FreshSnapshot();
    return snapshot != nullptr && body(snapshot->catalog);
  });
}

// Works on the snapshot last read, without a look at the file, so changes made since by another
// process do not show here. `failed` is also the answer when memory runs out, so callers that step
// through a list pass -1 to keep that apart from the end of the list.
template <typename Result, typename Body>
Result WithDatabase(uint32_t id, Result failed, Body body) {
  return Guarded(failed, [&]() -> Result {
    const auto snapshot = CurrentSnapshot();
    const Database* database = snapshot ? RequireDatabase(snapshot->catalog, id) : nullptr;
    return database != nullptr ? body(*database) : failed;
  });
}

template <typename Body>
int WithView(uint32_t id, int failed, Body body) {
  return Guarded(failed, [&]() -> int {
    const auto snapshot = CurrentSnapshot();
    const View* view = snapshot ? LookUp(snapshot->catalog.views, id, "", YKE_NO_VIEW) : nullptr;
    return view != nullptr ? body(snapshot->catalog, *view) : failed;
  });
}

// One past the last real column: a database of 12 columns has it at 13.
uint32_t AllTextsId(const Database& database) { return database.dict.column_count + 1; }

tagYKS_ColumnDict AllTextsDict(const Database& database) {
  tagYKS_ColumnDict dict = {};
  dict.id = AllTextsId(database);
  dict.group = YKS_GROUP_EACH;
  dict.is_public = true;  // each member is checked for itself
  CopyText(dict.type, "GROUP");
  CopyText(dict.name, kAllTextsName);
  return dict;
}

// Each name is followed by a semicolon and the whole list by a plus, so the columns TI and AB give
// "TI;AB;+". Without a fitting column the text is empty and gets no plus.
std::string AllTextsMembers(const Database& database) {
  std::string members;
  for (const Column& column : database.columns) {
    if (HoldsText(column) && column.dict.is_indexed && !column.dict.is_hidden) {
      members.append(column.dict.name).push_back(';');
    }
  }
  return members.empty() ? members : members + '+';
}

// Describes a view's column as one member database has it. The place of the database among the
// view's members is also its place in the column's sources. With members 7, 3 and sources 2, 0,
// database 7 supplies its column 2, while database 3 has no such column.
bool GetOnticColumn(const Catalog& catalog, const View& view, const ViewColumn& column,
                    uint32_t database_id, tagYKS_ColumnDict& dict) {
  const uint32_t* members = view.dict.members;
  const auto place =
      static_cast<size_t>(std::find(members, std::end(view.dict.members), database_id) - members);
  // An id that is not a member gets the length of the member array as its place, so this one test
  // also covers it.
  if (place >= column.sources.size()) return Fail(YKE_NO_DATABASE, std::to_string(database_id));
  dict = column.dict;
  dict.id = 0;
  // The member has nothing for this column. That is a success, told by the id 0 in the view's own
  // description.
  if (column.sources[place] == 0) return true;

  const Database* database = RequireDatabase(catalog, database_id);
  if (database == nullptr || !CopyDict(RequireColumn(*database, column.sources[place]), dict)) {
    return false;
  }
  // The copy above replaced the whole description, so the view's part is put back now. A column is
  // public or hidden when either the view or the database says so.
  dict.is_public |= column.dict.is_public;
  dict.is_hidden |= column.dict.is_hidden;
  dict.view_column_id = column.dict.id;
  CopyText(dict.view_column_name, column.dict.name);
  return true;
}

// Whether a grant covers the column, or all columns when that is null.
bool IsGranted(const std::vector<Grant>& grants, uint32_t source, const char* column) {
  // A grant without a list of columns covers the whole source. When `column` is null, such a grant
  // is the one kind that will do.
  return std::any_of(grants.begin(), grants.end(), [&](const Grant& grant) {
    const auto is_column = [&](const std::string& name) { return SameName(name, column); };
    return grant.source == source &&
           (grant.columns.empty() ||
            (column && std::any_of(grant.columns.begin(), grant.columns.end(), is_column)));
  });
}

// Rights to the whole source are tried first, then those to the column, and the first that holds
// decides. A column id that is not found leaves `name` null, so a grant must then cover the whole
// source.
template <typename Source>
bool MayRead(const Catalog& catalog, const User& user, uint32_t group_id, const Source* source,
             uint32_t column_id) {
  if (source == nullptr) return false;
  const auto& dict = source->dict;
  if (dict.is_public || user.dict.is_administrator || dict.owner == user.dict.id) return true;

  const User* owner = FindById(catalog.users, dict.owner);
  // A group of 0 is no group; without that test, a reader without one would match every owner
  // without one.
  if (user.dict.shares_group && group_id != 0 && owner && owner->dict.group == group_id)
    return true;

  const auto* column = FindById(source->columns, column_id);
  if (column != nullptr && column->dict.is_public) return true;
  const char* name = column != nullptr ? column->dict.name : nullptr;
  const Group* group = FindById(catalog.groups, group_id);
  return IsGranted(user.grants, dict.id, name) ||
         (group != nullptr && IsGranted(group->grants, dict.id, name));
}

}  // namespace

int YKF_GetUserDict(uint32_t id, const char* name, tagYKS_UserDict* user) {
  return WithFreshCatalog([&](const Catalog& catalog) {
    return CopyDict(LookUp(catalog.users, id, name, YKE_NO_USER), *user);
  });
}

int YKF_GetDatabaseDict(uint32_t id, const char* name, const char* owner_name,
                        tagYKS_DatabaseDict* database) {
  return WithFreshCatalog([&](const Catalog& catalog) {
    return CopyDict(LookUpSource(catalog.databases, id, name, owner_name, YKE_NO_DATABASE),
                    *database);
  });
}

int YKF_GetViewDict(uint32_t id, const char* name, const char* owner_name, tagYKS_ViewDict* view) {
  return WithFreshCatalog([&](const Catalog& catalog) {
    return CopyDict(LookUpSource(catalog.views, id, name, owner_name, YKE_NO_VIEW), *view);
  });
}

int YKF_GetConfigDictionary(uint32_t kind, int32_t charset, tagYKS_DatabaseDict* database) {
  return WithFreshCatalog([&](const Catalog& catalog) {
    // A charset of 0 accepts any. A null `found`, from a configured id whose database is gone, is
    // passed over like one of the wrong kind.
    const auto take = [&](const Database* found) {
      return found != nullptr && found->dict.kind == kind &&
             (charset == 0 || found->dict.charset == charset) && CopyDict(found, *database);
    };
    // The configured dictionaries go first, in their order, so they win over other databases of
    // the same kind that the second loop would find.
    for (const uint32_t id : catalog.config.dictionaries) {
      if (take(FindById(catalog.databases, id))) return true;
    }
    for (const Database& candidate : catalog.databases) {
      if (take(&candidate)) return true;
    }
    return Fail(YKE_NO_DATABASE, kind == YKS_KIND_THESAURUS  ? "thesaurus"
                                 : kind == YKS_KIND_SYNONYMS ? "synonyms"
                                                             : "antonyms");
  });
}

int YKF_GetColumnDict(uint32_t database, uint32_t id, const char* name, tagYKS_ColumnDict* column) {
  return WithDatabase(database, false, [&](const Database& found) {
    // Must come before the lookup, which would fail with YKE_NO_COLUMN since no stored column has
    // this number or name. As in LookUp, the name counts just when the id is 0.
    if (id != 0 ? id == AllTextsId(found) : SameName(TextOrEmpty(name), kAllTextsName)) {
      *column = AllTextsDict(found);
      return true;
    }
    return CopyDict(LookUp(found.columns, id, name, YKE_NO_COLUMN), *column);
  });
}

int YKF_GetViewColumnDict(uint32_t view, uint32_t id, const char* name, tagYKS_ColumnDict* column) {
  return WithView(view, 0, [&](const Catalog&, const View& found) {
    return CopyDict(LookUp(found.columns, id, name, YKE_NO_COLUMN), *column);
  });
}

int YKF_GetOnticColumnDict(uint32_t view, uint32_t id, const char* name, uint32_t database,
                           tagYKS_ColumnDict* column) {
  return WithView(view, 0, [&](const Catalog& catalog, const View& found) {
    const ViewColumn* own = LookUp(found.columns, id, name, YKE_NO_COLUMN);
    return own != nullptr && GetOnticColumn(catalog, found, *own, database, *column);
  });
}

// `column` is both the question and the answer: its id tells where the caller stands, and 0 starts
// the list. Answers 1 for a column, 0 after the last and -1 on failure. With 12 columns, the id 12
// asks for 13 and gets 0, so the made-up column is not part of the list.
int YKF_GetColumnNext(uint32_t database, tagYKS_ColumnDict* column) {
  return WithDatabase(database, -1, [&](const Database& found) {
    return CopyDict(FindById(found.columns, column->id + 1), *column);
  });
}

int YKF_GetViewColumnNext(uint32_t view, tagYKS_ColumnDict* column) {
  return WithView(view, -1, [&](const Catalog&, const View& found) {
    return CopyDict(FindById(found.columns, column->id + 1), *column);
  });
}

int YKF_GetOnticColumnNext(uint32_t view, uint32_t database, tagYKS_ColumnDict* column) {
  return WithView(view, -1, [&](const Catalog& catalog, const View& found) {
    // Goes on from the view's number, because `id` holds the number in the member database, or 0
    // where that has no such column.
    const ViewColumn* next = FindById(found.columns, column->view_column_id + 1);
    if (next == nullptr) return 0;
    // GetOnticColumn answers false for an error, which must not look like the 0 that ends the
    // list.
    return GetOnticColumn(catalog, found, *next, database, *column) ? 1 : -1;
  });
}

// Answers the member list of a group column, or of the made-up one, in a block from Y_MemAlloc
// that belongs to the caller. Null means failure.
char* YKF_GetColumnAttrib(uint32_t database, uint32_t column) {
  return WithDatabase<char*>(database, nullptr, [&](const Database& found) -> char* {
    const bool is_all_texts = column == AllTextsId(found);
    const Column* group = is_all_texts ? nullptr : RequireColumn(found, column);
    if (!is_all_texts && group == nullptr) return nullptr;
    const std::string members = is_all_texts ? AllTextsMembers(found) : group->members;
    // The extra byte is for the terminator, which std::string::copy does not write.
    auto* copy = static_cast<char*>(Y_MemAlloc(members.size() + 1, true));
    if (copy != nullptr) members.copy(copy, members.size());
    return copy;
  });
}

int YKF_GetFormatDict(uint16_t id, tagYKS_FormatDict* format) {
  const auto snapshot = CurrentSnapshot();
  return snapshot != nullptr &&
         (CopyDict(FindById(snapshot->catalog.formats, id), *format) || Fail(YKE_NO_FORMAT));
}

int YKF_GetDBMaintDate(uint32_t database, uint32_t* date) {
  // The date is read from a fresh catalog, so a change made by another process shows at once.
  return WithFreshCatalog([&](const Catalog& catalog) {
    const Database* found = RequireDatabase(catalog, database);
    if (found != nullptr) *date = found->maintenance_date;
    return found != nullptr;
  });
}

int YKF_CheckAccessToken(uint32_t user, uint32_t group, uint32_t view, uint32_t database,
                         uint32_t column) {
  // A refusal is an answer and not an error, so the thread's last error stays as the caller left
  // it, even when no home is open.
  const ErrorLock no_error;
  const auto snapshot = CurrentSnapshot();
  if (snapshot == nullptr) return false;
  const Catalog& catalog = snapshot->catalog;
  const User* reader = FindById(catalog.users, user);
  // A user that the catalog does not know is refused even what is public.
  if (reader == nullptr) return false;
  // A view takes precedence when both are given, and `column` is then a number within the view.
  return view != 0
             ? MayRead(catalog, *reader, group, FindById(catalog.views, view), column)
             : MayRead(catalog, *reader, group, FindById(catalog.databases, database), column);
}
