// kvo: the smallest host that lets a person try the engine and a script reach all of it.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <iostream>

#include "batch.h"
#include "explain.h"
#include "load.h"
#include "search.h"

namespace host {
namespace {

// kBadUsage comes only from arguments that do not parse. A load, start or search that fails,
// output that cannot be flushed and an exception caught in main all give kRefused.
enum ExitStatus { kDone = 0, kRefused = 1, kBadUsage = 2 };

constexpr uint32_t kMostThreads = 256;

struct Arguments {
  std::string home;
  std::string catalog;
  SearchOptions search;
  uint32_t threads = 0;
};

// Going through char8_t makes the path take the bytes as UTF-8 on every platform, whatever its
// narrow encoding is.
std::filesystem::path PathOf(const std::string& text) {
  return std::u8string(text.begin(), text.end());
}

void ShowProgress(const LoadProgress& progress) {
  // The carriage return without a newline lets each call draw over the line before it.
  std::cerr << '\r' << progress.database << ": " << progress.records << " records";
  if (progress.finished) {
    // The seven spaces are as wide as " (100%)", so no earlier percentage stays visible behind the
    // final count.
    std::cerr << "       \n";
  } else if (progress.bytes_total > 0) {
    // Multiplying first keeps the integer division useful: 50 of 200 bytes gives 5000 / 200 = 25,
    // where 50 / 200 would be 0.
    std::cerr << " (" << progress.bytes_read * 100 / progress.bytes_total << "%)";
  }
}

ExitStatus LoadCommand(const Arguments& arguments) {
  const bool on_terminal = isatty(STDERR_FILENO) != 0;
  // Without a terminal the observer is empty, so a redirected error stream gets no progress lines.
  const LoadResult result = Load(PathOf(arguments.home), PathOf(arguments.catalog),
                                 on_terminal ? ShowProgress : LoadObserver());
  if (result.ok) return kDone;
  // On a terminal the unfinished progress line is erased before the fault takes its place.
  std::cerr << (on_terminal ? "\r\x1B[K" : "") << result.fault << '\n'
            << "Nothing was loaded. Mend the file and load again; docs/catalog.md describes the "
               "catalog and its records.\n";
  return kRefused;
}

ExitStatus ServeCommand(Arguments& arguments, bool is_batch) {
  Server server;
  if (!StartServer(server, PathOf(arguments.home), arguments.threads)) {
    std::cerr << Explain(LastRefusal());
    return kRefused;
  }
  bool is_served = true;
  if (is_batch) {
    RunBatch(server, std::cin, std::cout);
  } else {
    arguments.search.colour = isatty(STDOUT_FILENO) != 0;
    is_served = RunSearch(server, arguments.search, std::cout, std::cerr);
  }
  StopServer(server);
  // Flushing here lets a failed write, say to a full disk, change the exit status. A batch depends
  // on this alone, since is_served stays true for it.
  return is_served && std::cout.flush() ? kDone : kRefused;
}

CLI::App& AddCommand(CLI::App& app, const char* name, const char* purpose, Arguments& arguments) {
  CLI::App& command = *app.add_subcommand(name, purpose);
  command.add_option("HOME", arguments.home, "The folder of the databases and histories")
      ->required();
  return command;
}

void AddSearchOptions(CLI::App& command, SearchOptions& options) {
  command.add_option("NAMES", options.sources, "Databases and views, separated by commas")
      ->required();
  command.add_option("QUERY", options.query, "Such as: river AND day >= 2020.01.01")->required();
  command.add_option("--sort", options.sort, "Sort keys, such as -day,+title (default: RELEVANCE)")
      ->type_name("KEYS");
  // ShowPage subtracts 1 from the page, so 0 has to be turned away here. The empty description
  // keeps the range out of the help.
  command.add_option("--page", options.page, "Which page of ten records to show")
      ->type_name("N")
      ->check(CLI::Range(uint32_t{1}, UINT32_MAX).description(""));
  command.add_option("--class", options.class_column, "Count the hits by the values of a column")
      ->type_name("COLUMN");
  command.add_option("--stats", options.statistics, "Compute statistics, such as SUM(price)")
      ->type_name("EXPR");
  command.add_option("--user", options.user, "Whose rights apply (default: the first user)")
      ->type_name("NAME");
}

ExitStatus Main(int argc, char** argv) {
  Arguments arguments;
  CLI::App app("Loads and searches full-text databases.", "kvo");
  app.require_subcommand(1);
  app.allow_windows_style_options(false);
  CLI::App& load = AddCommand(app, "load", "Build what a catalog names", arguments);
  load.add_option("CATALOG", arguments.catalog, "A JSON file; see docs/catalog.md")->required();
  AddSearchOptions(AddCommand(app, "search", "Show a page of hits", arguments), arguments.search);
  CLI::App& batch = AddCommand(app, "batch", "Answer JSON requests, one a line", arguments);
  batch.add_option("--threads", arguments.threads, "Lend the engine so many threads")
      ->type_name("N")
      ->check(CLI::Range(uint32_t{0}, kMostThreads).description(""));
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // A request for help also arrives as a ParseError; exit prints the text and returns 0 for it,
    // which becomes kDone.
    return app.exit(error) == 0 ? kDone : kBadUsage;
  }
  // require_subcommand(1) lets exactly one command through, so what is neither load nor batch is
  // search.
  return load.parsed() ? LoadCommand(arguments) : ServeCommand(arguments, batch.parsed());
}

}  // namespace
}  // namespace host

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  try {
    return host::Main(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "kvo: " << error.what() << '\n';
    return host::kRefused;
  }
}
