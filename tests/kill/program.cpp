/*
 * Runs the program through the system shell with its standard streams redirected to files in the
 * scratch folder, then reads those files back into an `Ending`. The kill point reaches the child
 * through an environment variable, which belongs to the whole test process, and the stream files
 * have fixed names, so runs that share a scratch folder must follow one another. A kill is told
 * from other failures by its mark in the error output, not by the exit status.
 */
#include "kill/program.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/file_content.h"

namespace kill_test {
namespace {

namespace fs = std::filesystem;

constexpr char kKillVariable[] = "JXR_KILL_AT_WRITE";
constexpr char kKillMark[] = "killed before file call";

std::string Quoted(fs::path path) { return '"' + path.make_preferred().string() + '"'; }

void SetKillPoint(long long kill_at) {
  const std::string value = std::to_string(kill_at);
#ifdef _WIN32
  // On Windows an empty value removes the variable.
  _putenv_s(kKillVariable, kill_at > 0 ? value.c_str() : "");
#else
  if (kill_at > 0) {
    setenv(kKillVariable, value.c_str(), 1);
  } else {
    unsetenv(kKillVariable);
  }
#endif
}

}  // namespace

Ending RunBatch(const fs::path& home, const fs::path& scratch, const std::vector<Json>& requests,
                long long kill_at) {
  const fs::path in = scratch / "in";
  const fs::path out = scratch / "out";
  const fs::path errors = scratch / "errors";
  {
    // The enclosing block closes the stream, so the requests are on disk before the child opens
    // them.
    std::ofstream lines(in, std::ios::binary | std::ios::trunc);
    for (const Json& request : requests) lines << request.dump() << '\n';
  }
  const std::string command = Quoted(KVO_PROGRAM) + " batch " + Quoted(home) + " <" + Quoted(in) +
                              " >" + Quoted(out) + " 2>" + Quoted(errors);
  // The Windows shell strips the outermost quotes from such a command, so an extra pair keeps
  // those around the paths.
  const bool is_windows = fs::path::preferred_separator == '\\';
  SetKillPoint(kill_at);
  const int status = std::system((is_windows ? '"' + command + '"' : command).c_str());
  // Later child processes would otherwise inherit the kill point.
  SetKillPoint(0);

  Ending run;
  run.errors = FileContent(errors);
  run.was_killed = run.errors.find(kKillMark) != std::string::npos;
  if (status != 0 && !run.was_killed) {
    throw std::runtime_error("the program failed with status " + std::to_string(status) + ": " +
                             run.errors);
  }
  std::istringstream replies(FileContent(out));
  for (std::string line; std::getline(replies, line);) {
    // A line cut by the kill was never read by anyone.
    Json reply = Json::parse(line, nullptr, /*allow_exceptions=*/false);
    if (reply.is_discarded()) break;
    run.replies.push_back(std::move(reply));
  }
  return run;
}

void CopyFolder(const fs::path& from, const fs::path& to) {
  // Files found only in an older copy would otherwise survive in `to`.
  fs::remove_all(to);
  fs::copy(from, to, fs::copy_options::recursive);
}

}  // namespace kill_test
