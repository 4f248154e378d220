/*
 * Builds the MD5 keys under which answers are stored and found again. QuerySignaturePrepare has to
 * run first: it writes two digests into the request, which the other two functions hash instead of
 * going through the options again. QuerySignatureBuild covers all sources of a request,
 * QuerySignatureAddTree a single database. A database goes in with its version, so once it changes
 * the key differs and the old answer is no longer found.
 */
#include "cache/digest.h"

#include <algorithm>
#include <functional>

#include "cache/entry.h"
#include "order/sort_spec.h"

namespace kvo {
namespace {

// Stands before each part of a key that may or may not be there.
enum class Tag : uint8_t { kNoText, kText, kDatabase, kView, kExpression, kSection };

void AddTexts(Md5& md5, std::initializer_list<const char*> texts) {
  for (const char* text : texts) {
    // The tag keeps a null text apart from an empty one.
    Md5Add(md5, text != nullptr ? Tag::kText : Tag::kNoText);
    Md5AddText(md5, TextOf(text));
  }
}

void StoreDigest(const Md5& md5, uint8_t (&area)[YKS_DIGEST_AREA]) {
  const Digest digest = Md5Final(md5);
  // The rest of the area is zeroed so that equal digests give equal areas.
  std::fill(std::copy(digest.begin(), digest.end(), area), std::end(area), uint8_t{0});
}

// Everything that can change an answer. What only says where the answer goes, or how long it may
// take, is left out.
void QueryParamDigest(tagYKS_RetrieveDBRec& request) {
  const tagYKS_RetrieveDBRec& r = request;
  Md5 md5;
  AddTexts(md5, {r.user_name, r.columns, r.relevance_word, r.thesaurus, r.synonyms, r.antonyms});
  // An option that changes answers but is missing here would let two requests that differ only in
  // it share a key.
  Md5Add(md5, r.charset, r.column_operator, r.column_mode, r.variants, r.frequent_percent,
         r.sort_limit, r.top, r.depth_limit, r.variant_limit, r.limit_records, r.record_limit,
         r.id_window, r.collect_floor, r.window_count, r.term_rarity, r.ranking_mode,
         r.position_power, r.collation, r.incremental, r.keep_positions, r.extended_limit,
         r.tolerate_missing, r.lower_case, r.vector, r.coverage, r.variant_weight, r.cut_backward,
         r.lexical_option, r.lexical_dictionary, r.wanted_count, r.index_word_limit, r.no_limits,
         r.databases_only, r.switches, r.compile_mode, r.rank_sign);
  StoreDigest(md5, request.request_digest);
}

// The catalog's stamp stands for the user's rights, and for the definitions of columns and views.
Md5 StartKey(const SearchPlan& plan) {
  Md5 md5;
  // Both kinds of key hold the user's id and the result limit, so requests that differ in either
  // do not share an answer.
  Md5Add(md5, plan.request.request_digest, plan.user.id, plan.catalog_stamp, plan.result_limit);
  return md5;
}

bool AddDatabase(Md5& md5, const tagYKS_DatabaseDict& database) {
  const std::optional<DatabaseVersion> version = VersionOf(database);
  if (version) Md5Add(md5, Tag::kDatabase, *version);
  return version.has_value();
}

void AddView(Md5& md5, const tagYKS_ViewDict& view) {
  Md5Add(md5, Tag::kView, view.id, view.default_column);
  Md5AddText(md5, FieldText(view.filter));
}

// Tries the name as a database first, then as a view, whose member databases each add their
// version. One member that cannot be looked up leaves the whole request without a key.
bool AddSource(Md5& md5, const RequestDatabaseEntry& source) {
  // The report repeats the names as they were written.
  const std::string name(FieldText(source.name));
  const std::string owner(FieldText(source.owner_name));
  AddTexts(md5, {name.c_str(), owner.c_str()});

  tagYKS_DatabaseDict database;
  if (YKF_GetDatabaseDict(0, name.c_str(), owner.c_str(), &database)) {
    return AddDatabase(md5, database);
  }
  tagYKS_ViewDict view;
  if (!YKF_GetViewDict(0, name.c_str(), owner.c_str(), &view)) return false;
  AddView(md5, view);
  for (const uint32_t member : view.members) {
    // The list of members ends at the first 0.
    if (member == 0) break;
    if (!YKF_GetDatabaseDict(member, nullptr, nullptr, &database) || !AddDatabase(md5, database)) {
      return false;
    }
  }
  return true;
}

// Dates in buckets, and relevance that fades with age, are measured from the present.
bool OrderDependsOnTime(const SearchPlan& plan) {
  if (plan.sort_keys.empty()) return false;
  tagYKS_SortDBRec sort{.sort = plan.sort_keys.c_str()};
  const std::optional<SortSpec> spec = SortSpecParse(sort);
  const auto has_buckets = [](const SortKeyName& key) { return !key.bucket_ages.empty(); };
  // A sort that does not parse counts as dependent on time, so no key is made for it.
  return !spec || (spec->uses_relevance && !spec->modifiers.empty()) ||
         std::any_of(spec->keys.begin(), spec->keys.end(), has_buckets);
}

}  // namespace

void QuerySignaturePrepare(tagYKS_RetrieveDBRec& request) {
  QueryParamDigest(request);
  Md5 md5;
  // Needs the request_digest that QueryParamDigest has just written, so the two steps cannot
  // change places.
  Md5Add(md5, request.request_digest);
  AddTexts(md5, {request.query, request.sort, request.statistics});
  StoreDigest(md5, request.query_digest);
}

std::optional<Digest> QuerySignatureBuild(const SearchPlan& plan) {
  const ErrorLock lock;
  if (OrderDependsOnTime(plan)) return std::nullopt;
  Md5 md5 = StartKey(plan);
  Md5Add(md5, plan.request.query_digest);
  // Sources go in as listed: the same databases in another order make another key.
  for (int32_t i = 0; i < plan.request.database_count; ++i) {
    if (!AddSource(md5, plan.request.databases[i])) return std::nullopt;
  }
  return Md5Final(md5);
}

std::optional<Digest> QuerySignatureAddTree(const SearchContext& context, const Digest* signature) {
  const tagYKS_RetrieveDBRec& request = context.plan.request;
  if (std::all_of(std::begin(request.request_digest), std::end(request.request_digest),
                  std::logical_not())) {
    return std::nullopt;
  }
  Md5 md5 = StartKey(context.plan);
  if (context.view != nullptr) AddView(md5, *context.view);
  if (!AddDatabase(md5, context.database)) return std::nullopt;
  // The tags keep an expression's key apart from a whole section's, even if both digests held the
  // same bytes.
  if (signature != nullptr) {
    Md5Add(md5, Tag::kExpression, *signature);
  } else {
    Md5Add(md5, Tag::kSection, request.query_digest);
  }
  return Md5Final(md5);
}

}  // namespace kvo
