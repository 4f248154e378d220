/*
 * Turns a catalog's JSON into kernel definitions between YKF_BeginLoad and YKF_CommitLoad. Load
 * reads and parses the catalog, LoadCatalog walks its lists in a fixed order, and the smaller
 * loaders each fill one kernel structure and hand it over through Check. Those structures borrow
 * their texts from the JSON tree, so the tree has to outlive the calls. Faults travel as
 * exceptions up to Load, which turns them into a LoadResult with a file and, where known, a line.
 */
#include "load.h"

#include <algorithm>
#include <list>
#include <memory>
#include <new>

#include "kvokernel.h"
#include "load/database.h"
#include "load/input.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// Stands in when a user leaves out "history" or gives null; an explicit 0 stays 0.
constexpr uint16_t kDefaultHistory = 100;

// Gives an empty text when the name is left out and rejects a name that is not a string. The
// pointer is good as long as the node.
const char* NameOf(const JsonNode& item) { return AsText(Member(item, "name")); }

// The items of one of the catalog's lists, which must all have different names.
std::span<const JsonNode> NamedItems(const JsonNode& catalog, std::string_view list) {
  const std::span<const JsonNode> items = AsList(Member(catalog, list));
  for (const JsonNode& item : items) {
    const auto is_namesake = [&](const JsonNode& other) {
      return YSTRCMPI(NameOf(other), NameOf(item)) == 0;
    };
    // The range ends just before the item itself, so each item is compared with the earlier ones
    // only and the fault lands on the later namesake: of A, B, A the third is rejected. Items
    // without a name compare as empty texts, so two of them clash as well.
    if (std::any_of(items.data(), &item, is_namesake)) {
      Reject(item, Quoted(NameOf(item)) + " is defined twice");
    }
  }
  return items;
}

void LoadGroup(tagYKS_LOAD* load, const JsonNode& group) {
  // "grants" is allowed here but read later by LoadGrants, once the databases and views are
  // defined.
  ExpectObject(group, {"name", "grants"});
  Check(YKF_DefineGroup(load, NameOf(group)), group);
}

void LoadUser(tagYKS_LOAD* load, const JsonNode& user) {
  ExpectObject(user, {"name", "history", "virtual_history", "administrator", "group",
                      "shares_group", "grants"});
  tagYKS_UserDef def = {};
  def.name = NameOf(user);
  def.group = AsText(Member(user, "group"));
  def.is_administrator = AsFlag(Member(user, "administrator"));
  def.shares_group = AsFlag(Member(user, "shares_group"));
  // The target type sets the range: 0 to 65535 here, so 70000 is rejected instead of being cut to
  // 16 bits.
  def.history = AsNumber<uint16_t>(Member(user, "history"), kDefaultHistory);
  def.virtual_history = AsNumber<uint16_t>(Member(user, "virtual_history"));
  Check(YKF_DefineUser(load, &def), user);
}

void LoadGrants(tagYKS_LOAD* load, const JsonNode& holder, bool is_group) {
  for (const JsonNode& grant : AsList(Member(holder, "grants"))) {
    ExpectObject(grant, {"on", "columns"});
    const JsonNode& list = Member(grant, "columns");
    const std::vector<const char*> columns = AsTexts(list);
    // The kernel would get a count of 0 both for an empty list and for one left out. Only the one
    // left out may reach it, so an empty list is skipped here.
    if (!IsNull(list) && columns.empty()) continue;  // it covers nothing
    const tagYKS_GrantDef def = {NameOf(holder), is_group, AsText(RequiredMember(grant, "on")),
                                 columns.data(), columns.size()};
    Check(YKF_DefineGrant(load, &def), grant);
  }
}

// `sources` receives the column's name in each member.
tagYKS_ViewColumnDef ReadViewColumn(const JsonNode& column, std::span<const char* const> members,
                                    std::vector<const char*>& sources) {
  // A column is either just its name or an object. For a plain name every Member call below finds
  // nothing and yields null, so the flags are false and the sources are the name itself.
  const bool is_plain = column.kind != JsonNode::Kind::kObject;
  if (!is_plain) ExpectObject(column, {"name", "from", "public", "hidden"});
  const char* name = is_plain ? AsText(column) : NameOf(column);
  const JsonNode& from = Member(column, "from");
  // Without "from" each member uses the column's own name, and a string replaces that name in all
  // of them. An object starts from the own name and overrides single members: for members A and B,
  // column "title" and from {"B": "heading"}, the sources become "title", "heading".
  sources.assign(members.size(), from.kind == JsonNode::Kind::kObject ? name : AsText(from, name));
  for (const JsonNode& source : from.items) {
    const auto member = std::find_if(members.begin(), members.end(), [&](const char* database) {
      return YSTRCMPI(database, source.name.c_str()) == 0;
    });
    if (member == members.end()) Reject(source, Quoted(source.name) + " is no member of the view");
    sources[static_cast<size_t>(member - members.begin())] = AsText(source);
  }
  // The result points into `sources`, which must stay unchanged until the view has been defined.
  return {name, AsFlag(Member(column, "public")), AsFlag(Member(column, "hidden")), sources.data()};
}

void LoadView(tagYKS_LOAD* load, const JsonNode& view) {
  ExpectObject(view, {"name", "owner", "public", "members", "filter", "columns", "default_column"});
  const std::vector<const char*> members = AsTexts(Member(view, "members"));
  // A list leaves its elements in place as it grows, so the column definitions can keep pointing
  // into them.
  std::list<std::vector<const char*>> sources;
  std::vector<tagYKS_ViewColumnDef> columns;
  for (const JsonNode& column : AsList(Member(view, "columns"))) {
    columns.push_back(ReadViewColumn(column, members, sources.emplace_back()));
  }
  tagYKS_ViewDef def = {};
  def.name = NameOf(view);
  def.owner = AsText(Member(view, "owner"));
  def.is_public = AsFlag(Member(view, "public"));
  def.filter = AsText(Member(view, "filter"));
  def.default_column = AsText(Member(view, "default_column"));
  def.members = members.data();
  def.member_count = members.size();
  // Taken only after the last push_back, since growing the vector moves its elements.
  def.columns = columns.data();
  def.column_count = columns.size();
  Check(YKF_DefineView(load, &def), view);
}

void LoadConfig(tagYKS_LOAD* load, const JsonNode& config) {
  ExpectObject(config, {"result_limit", "extended_result_limit", "time_limit", "memory_megabytes",
                        "thread_divisor", "thesaurus", "synonyms", "antonyms"});
  tagYKS_ConfigDef def = {};
  def.result_limit = AsNumber<uint32_t>(Member(config, "result_limit"));
  // Left out gives -1, which keeps it apart from an explicit 0; the other numbers here fall back
  // to 0.
  def.extended_result_limit = AsNumber<int32_t>(Member(config, "extended_result_limit"), -1);
  def.time_limit = AsNumber<uint32_t>(Member(config, "time_limit"));
  def.memory_megabytes = AsNumber<uint32_t>(Member(config, "memory_megabytes"));
  def.thread_divisor = AsNumber<uint32_t>(Member(config, "thread_divisor"));
  def.thesaurus = AsText(Member(config, "thesaurus"));
  def.synonyms = AsText(Member(config, "synonyms"));
  def.antonyms = AsText(Member(config, "antonyms"));
  Check(YKF_DefineConfig(load, &def), config);
}

// Each step defines what the later ones may name.
void LoadCatalog(const fs::path& home, const JsonNode& catalog, const fs::path& folder,
                 const LoadObserver& observer) {
  ExpectObject(catalog, {"config", "groups", "users", "databases", "views"});
  // Closes the load on every way out, by exception as well as after a commit. A null pointer is
  // not closed.
  const std::unique_ptr<tagYKS_LOAD, decltype(&YKF_CloseLoad)> owner(
      YKF_BeginLoad(PathText(home).c_str()), YKF_CloseLoad);
  tagYKS_LOAD* load = owner.get();
  if (load == nullptr) throw LoadFault{home, 0, KernelReason()};

  // Groups and users are walked twice: defined first, then given their grants at the end, when the
  // databases and views exist.
  const std::span<const JsonNode> groups = NamedItems(catalog, "groups");
  const std::span<const JsonNode> users = NamedItems(catalog, "users");
  for (const JsonNode& group : groups) LoadGroup(load, group);
  for (const JsonNode& user : users) LoadUser(load, user);
  for (const JsonNode& database : NamedItems(catalog, "databases")) {
    LoadDatabase(load, database, folder, observer);
  }
  for (const JsonNode& view : NamedItems(catalog, "views")) LoadView(load, view);
  for (const JsonNode& group : groups) LoadGrants(load, group, true);
  for (const JsonNode& user : users) LoadGrants(load, user, false);
  if (const JsonNode& config = Member(catalog, "config"); !IsNull(config)) LoadConfig(load, config);
  // The reason is fetched before the stack unwinds and closes the load, so the close cannot
  // replace the kernel's last error.
  if (!YKF_CommitLoad(load)) throw LoadFault{home, 0, KernelReason()};
}

// 0 in a text that could not be read.
uint64_t LineAt(std::string_view text, size_t offset) {
  const std::string_view before = text.substr(0, offset);
  return text.empty() ? 0
                      : 1 + static_cast<uint64_t>(std::count(before.begin(), before.end(), '\n'));
}

LoadResult Failure(const LoadFault& fault) {
  const std::string line = fault.line != 0 ? ':' + std::to_string(fault.line) : "";
  return {false, PathText(fault.file) + line + ": " + fault.reason};
}

}  // namespace

LoadResult Load(const fs::path& home, const fs::path& catalog_path, const LoadObserver& progress) {
  // Declared outside the try block because the handler for JsonFault counts lines in it.
  std::string text;
  try {
    // The empty node has offset 0 and `text` is still empty if the read fails, so that fault names
    // the catalog as a whole.
    text = ReadInput(catalog_path, {});
    // The parsed tree is a temporary that lives until LoadCatalog returns, which covers all the
    // pointers taken into it.
    LoadCatalog(home, ParseJson(text), catalog_path.parent_path(), progress);
    return {true, {}};
  } catch (const JsonFault& fault) {
    // Offsets that arrive here belong to the catalog: LoadRecords has already turned those of its
    // record lines into a LoadFault.
    return Failure({catalog_path, LineAt(text, fault.offset), fault.reason});
  } catch (const LoadFault& fault) {
    return Failure(fault);
  } catch (const std::bad_alloc&) {
    return Failure({catalog_path, 0, "there is not enough memory"});
  }
}

}  // namespace host
