// Usage: kvo_bench DATA [SECTION...]
// Prints the tables of docs/performance.md. A section is a kind of query, "misses", "scale",
// "threads", "memory" or "cache"; without any, all are run. Fails when the two sides disagree on a
// count. With "alone", the kinds named are asked of the engine only, once, on an eighth of the
// records (and "misses" the query without hits): a run short enough to profile.

#include <malloc.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <set>
#include <thread>

#include "engine.h"
#include "yardstick.h"

namespace bench {
namespace {

constexpr int kRounds = 3;
constexpr size_t kMissCount = 200;
constexpr uint32_t kCacheMegabytes = 128;
constexpr double kMegabyte = 1024 * 1024;

struct NamedKind {
  const char* name;
  Kind kind;
};

// The names serve both as sections on the command line and as labels of the rows, which are
// printed in this order.
constexpr std::array<NamedKind, 6> kKinds = {{{"term", Kind::kTerm},
                                              {"and", Kind::kAnd},
                                              {"or", Kind::kOr},
                                              {"phrase", Kind::kPhrase},
                                              {"sort", Kind::kSort},
                                              {"class", Kind::kClass}}};

double Micros(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
      .count();
}

// Runs the work kRounds times in all and keeps the fastest, since disturbance from other processes
// only adds time. Work that changes what a repeat costs, such as filling a cache, must use Micros
// instead.
double BestMicros(const std::function<void()>& work) {
  double best = Micros(work);
  for (int round = 1; round < kRounds; ++round) best = std::min(best, Micros(work));
  return best;
}

struct Timing {
  double micros = 0;  // for one query, in the best round
  // One count for each query, in the order of the queries; CompareKind relies on that order.
  std::vector<uint64_t> hits;
};

// The hits have their full size before the clock starts, and each round overwrites them. The time
// is divided by the number of queries, which must not be 0: 200 queries in 50,000 µs give 250.
Timing Time(const std::vector<Query>& queries, const std::function<uint64_t(const Query&)>& ask) {
  Timing timing{.hits = std::vector<uint64_t>(queries.size())};
  timing.micros = BestMicros([&] {
                    std::transform(queries.begin(), queries.end(), timing.hits.begin(), ask);
                  }) /
                  static_cast<double>(queries.size());
  return timing;
}

Timing TimeEngine(const char* source, const std::vector<Query>& queries,
                  tagHYTGROUP* group = nullptr) {
  return Time(queries, [&](const Query& query) { return AskEngine(source, query, group); });
}

// The most that the heap grows by during the work.
double PeakMegabytes(const std::function<void()>& work) {
  // Large blocks are mapped on their own and are missing from uordblks, so hblkhd is added;
  // without it the big buffers of a sort could go unseen.
  const auto in_use = [] {
    const struct mallinfo2 heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
  };
  const size_t before = in_use();
  // Starting from the level before the work keeps the difference from falling below zero when the
  // heap only shrinks.
  size_t peak = before;
  {
    // The sampler looks about once a millisecond, so a shorter peak can be missed. The end of the
    // block asks the thread to stop and joins it, also when the work throws; only then is `peak`
    // read, which keeps the two threads from touching it at once.
    const std::jthread sampler([&](const std::stop_token& stop) {
      while (!stop.stop_requested()) {
        peak = std::max(peak, in_use());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    work();
  }
  return static_cast<double>(peak - before) / kMegabyte;
}

void CompareKind(const Corpus& corpus, const Xapian::Database& yardstick, const NamedKind& named) {
  const std::vector<Query> queries = DrawQueries(corpus, named.kind);
  const Timing ours = TimeEngine(kWhole, queries);
  const Timing theirs =
      Time(queries, [&](const Query& query) { return AskYardstick(yardstick, query); });
  // Compares query by query, not just the sums, so two errors cannot cancel out. The refusal ends
  // the whole run, as times for different answers would mean nothing.
  if (ours.hits != theirs.hits) throw host::Refusal{0, std::string(named.name) + ": counts differ"};
  std::printf("| %s | %.0f | %.0f | %.2f |\n", named.name, ours.micros, theirs.micros,
              ours.micros / theirs.micros);
}

// Both sizes get the same queries. A growth near 8 means that the time follows the number of
// records, and one near 1 that it hardly depends on it.
void ShowScaling(const Corpus& corpus) {
  std::printf("\n| kind | an eighth, µs | all, µs | growth |\n|---|---|---|---|\n");
  for (const NamedKind& named : kKinds) {
    const std::vector<Query> queries = DrawQueries(corpus, named.kind);
    const double part = TimeEngine(kFirstPart, queries).micros;
    const double whole = TimeEngine(kWhole, queries).micros;
    std::printf("| %s | %.0f | %.0f | %.1f |\n", named.name, part, whole, whole / part);
  }
}

// A word that the text does not hold, so that only the request itself is measured.
std::vector<Query> Misses() { return std::vector<Query>(kMissCount, {Kind::kTerm, {"qqqqqq"}}); }

void ShowMisses() {
  std::printf("\nA query without hits: %.0f µs\n", TimeEngine(kWhole, Misses()).micros);
}

void ShowThreads(const Corpus& corpus, tagHYTGROUP* group) {
  // The gain is the first time divided by the second: 800 µs against 200 µs gives 4.0.
  const auto row = [](const char* name, double one, double eight) {
    std::printf("| %s | %.0f | %.0f | %.1f |\n", name, one, eight, one / eight);
  };
  std::printf("\n| view of eight | one thread, µs | eight, µs | gain |\n|---|---|---|---|\n");
  const std::vector<Query> queries = DrawQueries(corpus, Kind::kOr);
  row("or", TimeEngine(kAllParts, queries).micros, TimeEngine(kAllParts, queries, group).micros);
  row("full sort", BestMicros([] { SortEverything(kAllParts, nullptr); }),
      BestMicros([&] { SortEverything(kAllParts, group); }));
}

// The first sort runs over the single database without a thread group, the second over the view of
// eight parts with one.
void ShowMemory(tagHYTGROUP* group) {
  std::printf("\nA full sort takes %.0f MB, and on eight threads %.0f MB\n",
              PeakMegabytes([] { SortEverything(kWhole, nullptr); }),
              PeakMegabytes([&] { SortEverything(kAllParts, group); }));
}

// Each query is asked twice in a row.
void ShowCache(const Corpus& corpus) {
  const std::vector<Query> queries = DrawQueries(corpus, Kind::kOr);
  double first = 0;
  double again = 0;
  // The cache is started and shut inside the measured work, so that its own memory counts towards
  // the peak.
  const double peak = PeakMegabytes([&] {
    const tagYKS_RETCacheCFG config{.memory_files = 1, .megabytes = kCacheMegabytes};
    host::OrRefuse(YKF_StartRetrievalCache(&config) > 0);
    for (const Query& query : queries) {
      // Timed once rather than by BestMicros, because a second round would find its queries asked
      // before. The repeat follows at once, before other queries can push the answer out.
      first += Micros([&] { AskEngine(kWhole, query); });
      again += Micros([&] { AskEngine(kWhole, query); });
    }
    YKF_LoadRetrievalCache(std::array{tagYKS_RETSource{"whole"}}.data(), "DATA", nullptr, nullptr);
    YKF_ShutRetrievalCache();
  });
  const double count = static_cast<double>(queries.size());
  std::printf(
      "\nWith a cache of %u MB an OR takes %.0f µs, and repeated %.0f µs; with the records "
      "loaded as well the heap grew by %.0f MB\n",
      kCacheMegabytes, first / count, again / count, peak);
}

// The engine alone, for a profiler: each query once, on an eighth of the records.
void RunAlone(const Corpus& corpus, const std::set<std::string>& sections) {
  // Prints and times nothing. Sections other than the kinds and "misses" have no effect here, and
  // "alone" by itself asks no query.
  for (const NamedKind& named : kKinds) {
    if (!sections.contains(named.name)) continue;
    for (const Query& query : DrawQueries(corpus, named.kind)) AskEngine(kFirstPart, query);
  }
  if (sections.contains("misses")) {
    for (const Query& query : Misses()) AskEngine(kFirstPart, query);
  }
}

void Run(const std::filesystem::path& data, const std::set<std::string>& sections) {
  const auto wants = [&](const char* name) { return sections.empty() || sections.contains(name); };
  const Corpus corpus = ReadCorpus(data);
  // Decided before the yardstick is opened, so that a profile holds no work of Xapian and no
  // building of its index.
  if (sections.contains("alone")) {
    host::Server server;
    host::OrRefuse(host::StartServer(server, LoadHome(corpus, data), kCopies));
    RunAlone(corpus, sections);
    host::OrRefuse(YKF_RemoveRetrievalHist(0, 0));
    host::StopServer(server);
    return;
  }
  const Xapian::Database yardstick = OpenYardstick(corpus, data);
  host::Server server;
  // LoadHome is an argument, so the home is loaded before the server starts on it.
  host::OrRefuse(host::StartServer(server, LoadHome(corpus, data), kCopies));
  host::OrRefuse(YKF_RemoveRetrievalHist(0, 0));

  std::printf("%zu records\n\n| kind | kvosearch, µs | Xapian, µs | ratio |\n|---|---|---|---|\n",
              corpus.records.size());
  for (const NamedKind& named : kKinds) {
    if (wants(named.name)) CompareKind(corpus, yardstick, named);
  }
  if (wants("misses")) ShowMisses();
  if (wants("scale")) ShowScaling(corpus);
  if (wants("threads")) ShowThreads(corpus, server.group);
  if (wants("memory")) ShowMemory(server.group);
  host::OrRefuse(YKF_RemoveRetrievalHist(0, 0));
  // Comes last, so that the other sections are measured before any retrieval cache has been
  // started.
  if (wants("cache")) ShowCache(corpus);
  host::StopServer(server);
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("Usage: kvo_bench DATA [SECTION...]\n", stderr);
    return 2;
  }
  // Line buffering shows each row as soon as it is measured, even when the output goes to a file
  // or a pipe.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  try {
    // The braces build the set from the range of arguments after DATA. Without any the range is
    // empty, which Run takes as a wish for all sections.
    bench::Run(argv[1], {argv + 2, argv + argc});
  } catch (const host::Refusal& refusal) {
    std::fprintf(stderr, "kvo_bench: %d %s\n", refusal.code, refusal.prompt.c_str());
    return 1;
  }
}
