/*
 * Answers a batch of JSON requests, one reply line for each input line. RunBatch passes a line to
 * AnswerLine, which parses it and gives it a Call of its own, and Dispatch runs the operation that
 * the request names. Operations fill call.reply and fail by throwing a Refusal, which becomes the
 * error in the reply, so the batch goes on after it.
 */
#include "batch.h"

#include <istream>
#include <ostream>

#include "batch/operations.h"

namespace host {
namespace {

struct Operation {
  std::string_view name;
  void (*run)(Call&);
};

constexpr Operation kOperations[] = {{"search", SearchOperation},
                                     {"words", WordsOperation},
                                     {"report", ReportOperation},
                                     {"classify", ClassifyOperation},
                                     {"sort", SortOperation},
                                     {"sort_keys", SortKeysOperation},
                                     {"fetch", FetchOperation},
                                     {"direct", DirectOperation},
                                     {"retrace", RetraceOperation},
                                     {"check", CheckOperation},
                                     {"resume", ResumeOperation},
                                     {"lock", LockOperation},
                                     {"unlock", UnlockOperation},
                                     {"remove", RemoveOperation},
                                     {"history_dir", HistoryDirOperation},
                                     {"set_history_dir", SetHistoryDirOperation},
                                     {"cache_start", CacheStartOperation},
                                     {"cache_load", CacheLoadOperation},
                                     {"cache_idle", CacheIdleOperation},
                                     {"cache_shut", CacheShutOperation},
                                     {"delete", DeleteOperation}};

void Dispatch(Call& call) {
  if (!call.request.is_object()) throw Refusal{Y_ERROR_ARGUMENT, "not a JSON object"};
  // A missing or null op reads as the empty name, which matches no entry and is refused like an
  // unknown one.
  const std::string_view name = ReadMember<const char*>(call, "op", "");
  for (const Operation& operation : kOperations) {
    if (operation.name == name) return operation.run(call);
  }
  RefuseMember("op");
}

void ReplyRefusal(Call& call, const Refusal& refusal) {
  call.reply["ok"] = false;
  call.reply["error"] = {{"code", refusal.code}, {"prompt", refusal.prompt}};
}

}  // namespace

std::string AnswerLine(const Server& server, std::string_view line) {
  // A line that does not parse, such as an empty one, becomes a discarded value instead of an
  // exception; it is not an object, so Dispatch refuses it.
  const Json request = Json::parse(line, nullptr, /*allow_exceptions=*/false);
  Call call{server, request};
  try {
    Dispatch(call);
    call.reply["ok"] = true;
    call.reply["micros"] = call.time_inside.count();
  } catch (const Refusal& refusal) {
    ReplyRefusal(call, refusal);
  } catch (const std::bad_alloc&) {
    call.reply.clear();
    ReplyRefusal(call, {Y_ERROR_MEMORY, ""});
  }
  // Invalid UTF-8 is replaced because the strict handler would throw here, outside the try block.
  return call.reply.dump(-1, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
}

void RunBatch(const Server& server, std::istream& in, std::ostream& out) {
  for (std::string line; out && std::getline(in, line);) {
    // std::endl flushes, so a caller can wait for each reply before writing its next request.
    out << AnswerLine(server, line) << std::endl;
  }
}

}  // namespace host
