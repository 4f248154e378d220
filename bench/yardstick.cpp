/*
 * Indexes the same records with Xapian once, and later answers the same queries from that index,
 * so that counts and times can be set against the engine's. Words become postings with positions,
 * while number and tag go into value slots that the queries read back. As the index is reused
 * while its path exists, it must be deleted when the records or slots change.
 */
#include "yardstick.h"

#include <sstream>
#include <thread>

namespace bench {
namespace {

constexpr Xapian::valueno kNumberSlot = 0;
constexpr Xapian::valueno kTagSlot = 1;

void IndexRecords(std::span<const Record> records, const std::filesystem::path& path) {
  Xapian::WritableDatabase database(path, Xapian::DB_CREATE_OR_OVERWRITE | Xapian::DB_NO_SYNC);
  for (const Record& record : records) {
    Xapian::Document document;
    std::istringstream text(*record.text);
    // Positions rise by one from word to word; OP_PHRASE needs them to tell neighbours.
    Xapian::termpos position = 0;
    for (std::string word; text >> word;) document.add_posting(word, ++position);
    // The serialised form sorts as bytes in the order of the numbers, negative ones included.
    document.add_value(kNumberSlot, Xapian::sortable_serialise(record.number));
    document.add_value(kTagSlot, record.tag);
    database.add_document(document);
  }
  database.commit();
}

void BuildIndex(const Corpus& corpus, const std::filesystem::path& path) {
  const std::filesystem::path parts = path.string() + "-parts";
  std::filesystem::create_directories(parts);
  {
    // A Xapian database takes one writer at a time, so each thread fills its own. The end of the
    // block joins them all before the parts are opened.
    std::vector<std::jthread> writers;
    for (size_t part = 0; part < kCopies; ++part) {
      writers.emplace_back(IndexRecords, PartOf(corpus, part), parts / std::to_string(part));
    }
  }
  Xapian::Database all;
  for (size_t part = 0; part < kCopies; ++part) {
    all.add_database(Xapian::Database(parts / std::to_string(part)));
  }
  all.compact(parts / "all");
  // The path appears only when the index is complete, so a build that was broken off is repeated.
  std::filesystem::rename(parts / "all", path);
  std::filesystem::remove_all(parts);
}

Xapian::Query::op OperatorOf(Kind kind) {
  if (kind == Kind::kPhrase) return Xapian::Query::OP_PHRASE;
  // With a single word, OP_AND matches just the records that hold it, which suits the remaining
  // kinds.
  return kind == Kind::kOr ? Xapian::Query::OP_OR : Xapian::Query::OP_AND;
}

}  // namespace

Xapian::Database OpenYardstick(const Corpus& corpus, const std::filesystem::path& data) {
  const std::filesystem::path path = data / "xapian";
  if (!std::filesystem::exists(path)) BuildIndex(corpus, path);
  return Xapian::Database(path);
}

uint64_t AskYardstick(const Xapian::Database& database, const Query& query) {
  Xapian::Enquire enquire(database);
  enquire.set_query(Xapian::Query(OperatorOf(query.kind), query.words.begin(), query.words.end()));
  Xapian::ValueCountMatchSpy tags(kTagSlot);
  if (query.kind == Kind::kSort || query.kind == Kind::kClass) {
    enquire.set_weighting_scheme(Xapian::BoolWeight());
  }
  // True means descending, the counterpart of "-number" in AskEngine.
  if (query.kind == Kind::kSort) enquire.set_sort_by_value(kNumberSlot, true);
  if (query.kind == Kind::kClass) enquire.add_matchspy(&tags);
  const Xapian::doccount wanted = query.kind == Kind::kClass ? 0 : kBestCount;
  // The count of one word is known without looking at its records, so those may be skipped.
  const Xapian::doccount to_count = query.kind == Kind::kTerm ? 0 : database.get_doccount();
  // Having to check as many records as the database holds makes the estimate an exact count, and
  // lets the spy see every match even though kClass wants no records back.
  const Xapian::MSet best = enquire.get_mset(0, wanted, to_count);
  return query.kind == Kind::kClass ? tags.get_total() : best.get_matches_estimated();
}

}  // namespace bench
