// The operations that look after the histories, the cache and the databases.
#include "batch/operations.h"

namespace host {
namespace {

// Joined to the server's home when a request names no directory, so it begins with the slash.
constexpr char kCacheFolder[] = "/CACHE";

struct ResultAddress {
  uint32_t user;
  uint16_t result;
};

ResultAddress ReadAddress(Call& call) {
  return {ReadUser(call).id, ReadMember<uint16_t>(call, "result")};
}

// A negative value is a failure; any other is the reply.
void ReplyValue(Call& call, int32_t value) {
  // Set before the check, so a negative value is in the reply too when the call is refused.
  call.reply["value"] = value;
  OrRefuse(value >= 0);
}

}  // namespace

void CheckOperation(Call& call) {
  const auto [user, result] = ReadAddress(call);
  // OrRefuse hands back what it was given, so the result number is checked and stored in one step.
  call.reply["result"] = OrRefuse(Timed(call, YKF_CheckRetrievalHist, user, result));
}

void ResumeOperation(Call& call) {
  const auto [user, result] = ReadAddress(call);
  const auto threads = ReadMember<uint32_t>(call, "threads");
  call.reply["result"] =
      OrRefuse(Timed(call, YKF_ResumeRetrievalHist, user, result, threads, call.server.group));
}

void LockOperation(Call& call) {
  tagYKS_RETResultLock request{.user = ReadUser(call).id};
  ReadMembers(call, {KVO_MEMBER(result), KVO_MEMBER(count), KVO_MEMBER(keep_count)});
  const int32_t count = Timed(call, YKF_LockupRetrievalResult, &request);
  // Compared with 0 because a count of 0 is an answer, not a failure.
  OrRefuse(count >= 0);
  call.reply["count"] = count;
}

void UnlockOperation(Call& call) {
  const auto [user, result] = ReadAddress(call);
  Timed(call, YKF_UnlockRetrievalResult, user, result);
}

void RemoveOperation(Call& call) {
  // User 0 stands for every history, which a request that names a result cannot have meant.
  const bool names_nothing = !FindMember(call, "user") && ReadMember<uint16_t>(call, "result") == 0;
  // An empty request gives user 0 and result 0, which removes every history. With {"result": 5}
  // the address is read in the usual way, so ReadUser settles whose result 5 is meant.
  const auto [user, result] = names_nothing ? ResultAddress{} : ReadAddress(call);
  OrRefuse(Timed(call, YKF_RemoveRetrievalHist, user, result));
}

void HistoryDirOperation(Call& call) {
  char path[Y_PATH_SIZE];
  // ReadUser is asked only when the request names a user; otherwise the engine gets 0.
  const uint32_t user = FindMember(call, "user") != nullptr ? ReadUser(call).id : 0;
  OrRefuse(Timed(call, YKF_GetRetievalHistDir, path, user, ReadMember<int32_t>(call, "create")));
  call.reply["path"] = path;
}

void SetHistoryDirOperation(Call& call) {
  OrRefuse(Timed(call, YKF_SetRetievalTempDir, ReadMember<const char*>(call, "directory")));
}

void CacheStartOperation(Call& call) {
  // Defaults, set before the members are read so that a request can switch either of them off.
  tagYKS_RETCacheCFG request{.memory_files = 1, .create_directory = 1};
  ReadMembers(call, {KVO_MEMBER(memory_files), KVO_MEMBER(megabytes), KVO_MEMBER(idle_purge),
                     KVO_MEMBER(directory), KVO_MEMBER(create_directory)});
  // Looks for the member itself. With the home /srv/kvo, a request without it gets /srv/kvo/CACHE.
  if (FindMember(call, "directory") == nullptr) {
    ReadField(call, "directory", call.server.home + kCacheFolder, FieldOf(request.directory));
  }
  ReplyValue(call, Timed(call, YKF_StartRetrievalCache, &request));
}

void CacheLoadOperation(Call& call) {
  tagYKS_RETSource request{};
  // The members "database" and "name" fill the same field, so a request needs just one of them.
  ReadMembers(call,
              {{"database", FieldOf(request.name)}, KVO_MEMBER(name), KVO_MEMBER(owner_name)});
  const char* column = ReadMember<const char*>(call, "column");
  ReplyValue(call, Timed(call, YKF_LoadRetrievalCache, &request, column, nullptr, nullptr));
}

void CacheIdleOperation(Call& call) { Timed(call, YKF_IdleRetrievalCache); }

void CacheShutOperation(Call& call) { Timed(call, YKF_ShutRetrievalCache); }

void DeleteOperation(Call& call) {
  const std::vector<uint32_t> ids = ReadNumbers(call, "ids");
  tagYKS_DatabaseDict database;
  // The deletion takes an id, so the name is looked up first, and an unknown database is refused
  // before any record is touched. Only the deletion itself is timed.
  OrRefuse(
      YKF_GetDatabaseDict(0, ReadMember<const char*>(call, "database", ""), nullptr, &database));
  OrRefuse(Timed(call, YKF_DeleteDBRecords, database.id, ids.data(), ids.size()));
}

}  // namespace host
