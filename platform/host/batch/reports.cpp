// The operations that answer with a report.
#include <mutex>

#include "batch/operations.h"
#include "charsets.h"
#include "sources.h"

namespace host {
namespace {

// A name that a request may use, and the engine's bit for it. The name has to come from a literal,
// since ReadBits compares through data() and relies on the closing NUL.
struct NamedBit {
  std::string_view name;
  uint32_t bit;
};

// The names accepted in "switches". Clients send them, so once one is renamed here, ReadBits
// refuses the requests that still use the old name.
constexpr NamedBit kSwitches[] = {{"lenient", YKS_SWITCH_LENIENT},
                                  {"sequential", YKS_SWITCH_SEQUENTIAL},
                                  {"skip_value_check", YKS_SWITCH_SKIP_VALUE_CHECK},
                                  {"hit_weighting", YKS_SWITCH_HIT_WEIGHTING},
                                  {"tolerate_interrupt", YKS_SWITCH_TOLERATE_INTERRUPT},
                                  {"ideographs_apart", YKS_SWITCH_IDEOGRAPHS_APART},
                                  {"ideograph_options", YKS_SWITCH_IDEOGRAPH_OPTIONS},
                                  {"marked_forms", YKS_SWITCH_MARKED_FORMS},
                                  {"split_phrases", YKS_SWITCH_SPLIT_PHRASES},
                                  {"text_finder", YKS_SWITCH_TEXT_FINDER},
                                  {"column_weights", YKS_SWITCH_COLUMN_WEIGHTS},
                                  {"top_weights", YKS_SWITCH_TOP_WEIGHTS},
                                  {"mark_coverage", YKS_SWITCH_MARK_COVERAGE}};

// The names accepted in "variants". They add up: ["rt", "bt"] gives YKS_VARIANT_RT |
// YKS_VARIANT_BT.
constexpr NamedBit kVariants[] = {{"synonyms", YKS_VARIANT_SYNONYMS},
                                  {"antonyms", YKS_VARIANT_ANTONYMS},
                                  {"pt", YKS_VARIANT_PT},
                                  {"uf", YKS_VARIANT_UF},
                                  {"ab", YKS_VARIANT_AB},
                                  {"abf", YKS_VARIANT_ABF},
                                  {"rt", YKS_VARIANT_RT},
                                  {"bt", YKS_VARIANT_BT},
                                  {"nt", YKS_VARIANT_NT},
                                  {"allbt", YKS_VARIANT_ALLBT},
                                  {"allnt", YKS_VARIANT_ALLNT},
                                  {"le", YKS_VARIANT_LE},
                                  {"cognates", YKS_VARIANT_COGNATES},
                                  {"script", YKS_VARIANT_SCRIPT},
                                  {"width", YKS_VARIANT_WIDTH}};

// Bits are given as a number, or as a list of their names.
uint32_t ReadBits(Call& call, const char* member, std::span<const NamedBit> names) {
  uint32_t bits = 0;
  // Names and numbers may be mixed in one list. As the bits are ORed, neither order nor repetition
  // matters, and a list without items gives 0.
  for (const Json* item : ListItems(call, member)) {
    uint32_t bit = 0;
    if (item->is_string()) {
      const auto named = std::find_if(names.begin(), names.end(), [item](const NamedBit& known) {
        return YSTRCMPI(known.name.data(), item->get_ref<const std::string&>().c_str()) == 0;
      });
      // A misspelt name refuses the request instead of being passed over. RefuseMember must not
      // return, because the next line would then read behind the table.
      if (named == names.end()) RefuseMember(member);
      bit = named->bit;
    } else {
      ReadField(call, member, *item, &bit);
    }
    bits |= bit;
  }
  return bits;
}

// A null pointer gives an empty array whatever the count says, for then 0 is added to it and
// nothing is read.
Json Values(const double* values, uint32_t count) {
  return std::vector<double>(values, values + (values != nullptr ? count : 0));
}

// The common end of the four operations below, which is why their replies have the same shape.
// Whatever the reply needs is copied out of the report here, so the reply holds no pointer into
// it.
void ReplyReport(Call& call, tagYKS_RETReport* answer) {
  // A missing report is refused here, before any of its members reaches the reply.
  const Report report(OrRefuse(answer));
  Json classes = Json::array();
  // Each class has a character set of its own and is converted by it. One without a text is sent
  // as an empty string and keeps its count.
  for (const ReportClass& item : std::span(report->classes, report->class_count)) {
    classes.push_back({{"value", ToUtf8(item.text != nullptr ? item.text : "", item.charset)},
                       {"count", item.count}});
  }
  Json entries = Json::array();
  // Errors are told for each source separately, so a report that arrived can still hold entries
  // that failed. The entries' values have no count of their own: report->value_count holds for
  // them as well.
  for (const ReportDatabaseEntry& entry : Entries(*report)) {
    entries.push_back({{"name", entry.name},
                       {"hits", entry.hits},
                       {"positions", entry.positions},
                       {"error", entry.error},
                       {"prompt", entry.prompt != nullptr ? entry.prompt : ""},
                       {"values", Values(entry.values, report->value_count)}});
  }
  // update adds to the reply, where assigning a new object would drop the members already in it.
  call.reply.update({{"result", report->result},
                     {"hits", report->hits},
                     {"ordered", report->ordered},
                     {"positions", report->positions},
                     {"history_count", report->history_count},
                     {"cache_state", report->cache_state},
                     {"tag", report->tag},
                     {"values", Values(report->values, report->value_count)},
                     {"classes", std::move(classes)},
                     {"entries", std::move(entries)}});
}

std::vector<RequestDatabaseEntry> ReadSources(Call& call) {
  return ParseSources(ReadMember<const char*>(call, "databases", ""));
}

// Runs after the caller has put in its defaults, so that a request can replace charset, user_name
// and history_mode. The members user, databases, database_count and deliver_ids are not in the
// list because SearchOperation reads them itself and turns them into pointers, counts and a
// callback.
void ReadSearchMembers(Call& call, tagYKS_RetrieveDBRec& request) {
  ReadMembers(call, {KVO_MEMBER(tag),
                     KVO_MEMBER(charset),
                     KVO_MEMBER(threads),
                     KVO_MEMBER(user_name),
                     KVO_MEMBER(query),
                     KVO_MEMBER(statistics),
                     KVO_MEMBER(sort),
                     KVO_MEMBER(columns),
                     KVO_MEMBER(column_operator),
                     KVO_MEMBER(column_mode),
                     KVO_MEMBER(relevance_word),
                     KVO_MEMBER(thesaurus),
                     KVO_MEMBER(synonyms),
                     KVO_MEMBER(antonyms),
                     KVO_MEMBER(frequent_percent),
                     KVO_MEMBER(sort_limit),
                     KVO_MEMBER(top),
                     KVO_MEMBER(depth_limit),
                     KVO_MEMBER(variant_limit),
                     KVO_MEMBER(time_limit),
                     KVO_MEMBER(limit_records),
                     KVO_MEMBER(record_limit),
                     KVO_MEMBER(id_window),
                     KVO_MEMBER(collect_floor),
                     KVO_MEMBER(window_count),
                     KVO_MEMBER(term_rarity),
                     KVO_MEMBER(ranking_mode),
                     KVO_MEMBER(position_power),
                     KVO_MEMBER(collation),
                     KVO_MEMBER(incremental),
                     KVO_MEMBER(keep_positions),
                     KVO_MEMBER(extended_limit),
                     KVO_MEMBER(tolerate_missing),
                     KVO_MEMBER(lower_case),
                     KVO_MEMBER(vector),
                     KVO_MEMBER(coverage),
                     KVO_MEMBER(variant_weight),
                     KVO_MEMBER(cut_backward),
                     KVO_MEMBER(lexical_option),
                     KVO_MEMBER(lexical_dictionary),
                     KVO_MEMBER(wanted_count),
                     KVO_MEMBER(index_word_limit),
                     KVO_MEMBER(no_limits),
                     KVO_MEMBER(databases_only),
                     KVO_MEMBER(compile_mode),
                     KVO_MEMBER(rank_sign),
                     KVO_MEMBER(history_mode)});
  // Read apart from the rest because these two may be lists of names, which a plain number field
  // could not take.
  request.variants = ReadBits(call, "variants", kVariants);
  request.switches = ReadBits(call, "switches", kSwitches);
}

// What the record-id callback was given. Databases may be searched side by side.
struct DeliveredIds {
  // Guards ids, whose storage may move when it grows while another thread is adding.
  std::mutex mutex;
  std::vector<uint32_t> ids;
};

// The lock covers the whole insert, so the ids of one call stay together. Calls from different
// databases follow one another in the order in which they get the lock, so the list need not
// follow the order of the sources.
int Y_CALLBACK CollectIds(void* argument, uint32_t, uint32_t, const uint32_t* ids, uint32_t count) {
  auto& delivered = *static_cast<DeliveredIds*>(argument);
  const std::lock_guard lock(delivered.mutex);
  return CallbackOutcome([&] { delivered.ids.insert(delivered.ids.end(), ids, ids + count); });
}

// One value a line, as the engine wants them.
const char* ReadClassValues(Call& call) {
  std::string lines;
  for (const Json* value : ListItems(call, "values")) {
    // Booleans, null, lists and objects cannot serve as class values.
    if (!value->is_string() && !value->is_number()) RefuseMember("values");
    // The values ["red", 12] become the lines red and 12. A string is fetched with get because
    // dump would put quotes around it.
    lines += (value->is_string() ? value->get<std::string>() : value->dump()) + '\n';
  }
  // Null tells ClassifyOperation that no values were given, which leaves the field free for a
  // regex. The text goes to KeepText because lines ends with this function, while the request
  // holds just a pointer.
  return lines.empty() ? nullptr : KeepText(call, std::move(lines));
}

}  // namespace

void SearchOperation(Call& call) {
  const User user = ReadUser(call);
  // Kept in a variable because request.databases points into it until the call is over.
  const std::vector<RequestDatabaseEntry> sources = ReadSources(call);
  tagYKS_RetrieveDBRec request{.user = user.id,
                               .charset = Y_CHARSET_UTF8,
                               .user_name = user.name,
                               .database_count = ReadCount(call, "database_count", sources.size()),
                               .databases = sources.data(),
                               .history_mode = 1};
  ReadSearchMembers(call, request);
  // Has to wait until the members are read, as both the query and the charset may come from the
  // request. The text arrives in UTF-8 and leaves in the character set that the request names.
  request.query = KeepTextIn(call, request.query, request.charset);

  // The callback fills this through a pointer, so it stands outside the if and outlasts the call.
  DeliveredIds delivered;
  const bool delivers_ids = ReadMember<uint32_t>(call, "deliver_ids") != 0;
  if (delivers_ids) {
    request.deliver_ids = CollectIds;
    request.deliver_argument = &delivered;
  }
  ReplyReport(call, Timed(call, YKF_RetrieveDBRecords, &request, call.server.group));
  // ReplyReport has refused a search without a report by now, so ids are sent only beside one. If
  // they were asked for and none came, the member is an empty array; if not, it is absent.
  if (delivers_ids) call.reply["ids"] = delivered.ids;
}

// Takes a single database by its name instead of a list of sources. As in SearchOperation, the
// query is converted only after the charset has been read.
void WordsOperation(Call& call) {
  const User user = ReadUser(call);
  tagYKS_RetrieveDBWord request{.user = user.id, .charset = Y_CHARSET_UTF8, .user_name = user.name};
  ReadMembers(call, {KVO_MEMBER(charset), KVO_MEMBER(user_name), KVO_MEMBER(database),
                     KVO_MEMBER(owner_name), KVO_MEMBER(query), KVO_MEMBER(order),
                     KVO_MEMBER(result_limit), KVO_MEMBER(limit)});
  request.query = KeepTextIn(call, request.query, request.charset);
  ReplyReport(call, Timed(call, YKF_RetrieveDBWords, &request));
}

// Runs no search: it asks for the report of a result that already has a number.
void ReportOperation(Call& call) {
  const User user = ReadUser(call);
  ReplyReport(call,
              Timed(call, YKF_GetRetrievalReport, user.id, ReadMember<uint16_t>(call, "result")));
}

void ClassifyOperation(Call& call) {
  // The specification can come from three members: "values", joined into lines here, "regex", or
  // "specification", which is read last and takes the place of the others. The limit of UINT16_MAX
  // classes is a default that the request may change.
  tagYKS_ClassDBRec request{.user = ReadUser(call).id,
                            .charset = Y_CHARSET_UTF8,
                            .result = ReadMember<uint16_t>(call, "result"),
                            .max_classes = UINT16_MAX,
                            .specification = ReadClassValues(call)};
  if (const char* regex = ReadMember<const char*>(call, "regex")) {
    // Values and a regex would fill the same field, so a request with both is refused.
    if (request.specification != nullptr) RefuseMember("regex");
    request.specification = regex;
    request.is_regex = 1;
  }
  ReadMembers(call, {KVO_MEMBER(charset), KVO_MEMBER(threads), KVO_MEMBER(max_classes),
                     KVO_MEMBER(class_order), KVO_MEMBER(class_limit), KVO_MEMBER(column),
                     KVO_MEMBER(specification), KVO_MEMBER(sort), KVO_MEMBER(vector),
                     KVO_MEMBER(tolerate_missing), KVO_MEMBER(keep_positions),
                     KVO_MEMBER(ascending), KVO_MEMBER(is_regex), KVO_MEMBER(match_case),
                     KVO_MEMBER(by_count), KVO_MEMBER(sort_limit), KVO_MEMBER(top)});
  // One conversion serves whichever member the text came from, and it needs the final charset.
  request.specification = KeepTextIn(call, request.specification, request.charset);
  ReplyReport(call, Timed(call, YKF_ClassRetrievalResult, &request, call.server.group));
}

}  // namespace host
