#include "history/users.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>
#include <unordered_set>

#include "history/result_files.h"
#include "history/rethistkit.h"

namespace kvo {
namespace {

// With so many results in memory, further users get a "HEAD" file.
constexpr size_t kMemoryEntryLimit = 65536;

// The table of users lasts as long as the process: a request may hold a user's node while the cache
// is shut, and the node must outlive it.
struct HistMemState {
  Mutex mutex{OrUnwind(Y_CreateCritMutex())};
  std::unordered_map<uint32_t, HistUserNode> users;
  std::unordered_set<uint32_t> opened_users;  // whose history this process has opened
  std::atomic<size_t> entries_held = 0;
  std::atomic<bool> is_enabled = false;
};

std::atomic<HistMemState*> g_state;

// Made when it is first needed.
HistMemState& State() {
  HistMemState* state = g_state.load();
  if (state != nullptr) return *state;
  auto made = std::make_unique<HistMemState>();
  return g_state.compare_exchange_strong(state, made.get()) ? *made.release() : *state;
}

HistUser Refer(HistUserNode& node) {
  ++node.references;
  return HistUser(&node);
}

}  // namespace

bool HistMemInit(bool enable) {
  return Guarded(false, [&] {
    HistMemState& state = State();  // its lock is made at the engine's first start
    if (enable) state.is_enabled = true;
    return true;
  });
}

// Each list is dropped under its user's lock, so a request that is using it finishes that step
// first. A request that holds the user on finds no history in memory afterwards, and fails.
void HistMemFree() {
  if (g_state.load() == nullptr) return;
  State().is_enabled = false;
  for (const HistUser& user : HistUsersAll()) {
    const MutexLock lock(user->mutex.get());
    if (!user->memory_list) continue;
    HistLeftoversDelete(user->memory_list->directory);
    HistMemRemoveUser(*user);
  }
}

HistUser HistUserInsert(uint32_t user) {
  HistMemState& state = State();
  const MutexLock lock(state.mutex.get());
  auto found = state.users.find(user);
  if (found == state.users.end()) {
    HistUserNode node{.user = user, .mutex = Mutex(OrUnwind(Y_CreateCritMutex()))};
    found = state.users.emplace(user, std::move(node)).first;
  }
  return Refer(found->second);
}

std::vector<HistUser> HistUsersAll() {
  HistMemState& state = State();
  const MutexLock lock(state.mutex.get());
  std::vector<HistUser> users;
  users.reserve(state.users.size());
  for (auto& [user, node] : state.users) users.push_back(Refer(node));
  return users;
}

void HistUserRelease(HistUserNode* node) {
  HistMemState& state = State();
  const MutexLock lock(state.mutex.get());
  const uint32_t user = node->user;
  if (--node->references == 0 && !node->memory_list) state.users.erase(user);
}

bool HistUserIsFirstOpen(uint32_t user) {
  HistMemState& state = State();
  const MutexLock lock(state.mutex.get());
  return state.opened_users.insert(user).second;
}

bool HistMemTakesUsers() { return State().is_enabled && State().entries_held < kMemoryEntryLimit; }

void HistMemResize(HistMemList& list, size_t entry_count) {
  const size_t before = list.entries.size();
  list.entries.resize(entry_count);
  State().entries_held += entry_count;
  State().entries_held -= before;
}

void HistUserForget(HistUserNode& node) {
  for (const std::weak_ptr<HistOpenResult>& open : node.open_results) {
    if (const auto result = open.lock()) result->is_gone = true;
  }
  node.open_results.clear();
  ++node.removals;
}

void HistMemRemoveUser(HistUserNode& node) {
  if (node.memory_list) HistMemResize(*node.memory_list, 0);
  node.memory_list.reset();
  HistUserForget(node);
}

std::shared_ptr<HistOpenResult> HistOpenResultJoin(HistUserNode& node, ResultNumber number) {
  std::erase_if(node.open_results, [](const auto& open) { return open.expired(); });
  for (const std::weak_ptr<HistOpenResult>& open : node.open_results) {
    auto result = open.lock();
    if (result && result->number == number && !result->is_gone) return result;
  }
  auto result = std::make_shared<HistOpenResult>();
  result->number = number;
  result->mutex.reset(OrUnwind(Y_CreateCritMutex()));
  node.open_results.push_back(result);
  return result;
}

void HistOpenResultEnd(HistUserNode& node, ResultNumber number) {
  for (const std::weak_ptr<HistOpenResult>& open : node.open_results) {
    const auto result = open.lock();
    if (result && result->number == number) result->is_gone = true;
  }
}

bool HistNumberIsReserved(const HistUserNode& node, ResultNumber number) {
  const std::vector<ResultNumber>& numbers = node.reserved_numbers;
  return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
}

}  // namespace kvo
