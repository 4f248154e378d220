/*
 * Maps paths to memory files through two trees, one from names to links and one of files kept by
 * key. Calls that need the state take their own reference to it, so a close can drop it while they
 * run. Ownership is by shared pointer: a name holds a link, the link holds the file, and a kept
 * file is held by its tree as well. The trim looks for kept files that nobody else holds and lets
 * their last reference go outside the mutex.
 */
#include "store/retcachefs.h"

#include <algorithm>

#include "base/avl_tree.h"
#include "store/budget.h"
#include "store/cache_file.h"
#include "store/memory_file.h"
#include "store/running_part.h"

namespace kvo {
namespace {

// A share of the budget is set aside for what names and files cost beside their blocks.
constexpr uint64_t kReserveShare = 64;
// These bounds matter when the configured budget is below 1 GiB or above 32 GiB; between them a
// 64th lies within the range.
constexpr uint64_t kLeastReserve = 16 << 20;
constexpr uint64_t kMostReserve = 512 << 20;
constexpr uint64_t kBytesPerName = 344;
constexpr uint64_t kNameLimitStep = 1024;

// The trim frees files in passes, outside the mutex.
constexpr size_t kTrimPasses = 32;
// One trim thus frees at most 32 * 512 = 16384 files.
constexpr size_t kFilesPerPass = 512;

// The fuller the cache, the sooner an unused file goes.
struct TrimRule {
  double pressure;
  int64_t idle_seconds;
};
// One matching rule is enough. At a pressure of 0.6 the first two are in play, so a file idle for
// more than 300 seconds goes; both comparisons are strict.
constexpr TrimRule kTrimRules[] = {{0.25, 600}, {0.5, 300}, {0.75, 120}};
constexpr double kCriticalPressure = 0.8;
constexpr int64_t kIdleSecondsWithoutBlocks = 300;

// Equal to every name that begins with it.
struct NamePrefix {
  std::string_view text;
};

struct MemFileNameCompare {
  int operator()(std::string_view wanted, std::string_view name) const {
    return wanted.compare(name);
  }
  // Cuts the name to the prefix's length before comparing. Names that share a prefix lie next to
  // each other in the tree's order, so this agrees with the comparison of whole names.
  int operator()(NamePrefix wanted, std::string_view name) const {
    return wanted.text.compare(name.substr(0, wanted.text.size()));
  }
};

struct CacheFsState {
  std::string root;
  size_t name_limit = 0;
  CacheCharge reserve;

  Mutex mutex;  // guards the trees
  AvlTree<std::string, std::shared_ptr<MemFileLink>, MemFileNameCompare> names;
  AvlTree<uint64_t, std::shared_ptr<MemFile>> kept;  // by key, so the oldest come first
};

// A shut drops the state while requests may still use it; each holds its own reference.
// Made when first used, so that loading the library runs nothing.
RunningPart<CacheFsState>& RunningState() {
  static RunningPart<CacheFsState> slot;
  return slot;
}

// Never the same twice in a process, so that a file that outlives a shut cache does not share its
// spill file with one of the next.
constinit std::atomic<uint64_t> last_key = 0;

// False when the name is new and there are too many.
bool NameSet(CacheFsState& fs, const std::string& path, std::shared_ptr<MemFileLink> link) {
  const MutexLock lock(fs.mutex.get());
  if (std::shared_ptr<MemFileLink>* earlier = fs.names.Find(path)) {
    // Replacing a name works even at the limit, since the count stays the same. The earlier link
    // ends up in the parameter, which is destroyed after the lock, so freeing a file and its spill
    // file does not hold up the tree.
    earlier->swap(link);
    return true;
  }
  return fs.names.size() < fs.name_limit && fs.names.Insert(path, std::move(link)).second;
}

void Seal(MemFile& file) {
  const MutexLock lock(file.mutex.get());
  file.is_sealed = true;
}

// Reads the blocks without the file's mutex, which rests on the caller having found the tree to be
// the only holder.
bool IsDue(const CacheFsState& fs, const MemFile& file, double pressure, int64_t now) {
  const int64_t idle_seconds = now - file.last_use;
  const auto applies = [&](const TrimRule& rule) {
    return pressure > rule.pressure && idle_seconds > rule.idle_seconds;
  };
  return pressure >= kCriticalPressure || MemFileCount() > fs.name_limit ||
         (file.blocks.empty() && idle_seconds > kIdleSecondsWithoutBlocks) ||
         std::any_of(std::begin(kTrimRules), std::end(kTrimRules), applies);
}

std::vector<std::shared_ptr<MemFile>> TakeDueFiles(CacheFsState& fs) {
  const int64_t now = y_time();
  const auto configured = static_cast<double>(cache_budget.configured);
  auto held = static_cast<double>(cache_budget.total + cache_budget.files);
  std::vector<std::shared_ptr<MemFile>> due;

  const MutexLock lock(fs.mutex.get());
  fs.kept.ForEach([&](uint64_t, const std::shared_ptr<MemFile>& file) {
    // A second reference means that a name's link, a handle or a running request still has the
    // file.
    if (due.size() == kFilesPerPass || file.use_count() > 1) return;
    if (!IsDue(fs, *file, held / configured, now)) return;
    // Each chosen file lowers the pressure that the next one is judged by. With 850 held of 1000,
    // a file of 100 brings 0.85 down to 0.75, where the next needs more than 300 idle seconds
    // unless another condition applies.
    held -= static_cast<double>(MemFileExtent(*file));
    due.push_back(file);
  });
  // Erased after the walk, so the tree does not change under ForEach. `due` still holds the files,
  // so none is destroyed under the mutex.
  for (const std::shared_ptr<MemFile>& file : due) fs.kept.Erase(file->key);
  return due;
}

}  // namespace

bool CacheFsStart(const std::string& root, bool memory_files) {
  auto fresh = std::make_shared<CacheFsState>();
  const uint64_t reserve =
      std::clamp(cache_budget.configured / kReserveShare, kLeastReserve, kMostReserve);
  fresh->root = root;
  // Rounded down to a multiple of 1024: a reserve of 16 MiB pays for 48770 names and gives a limit
  // of 48128.
  fresh->name_limit =
      static_cast<size_t>(reserve / kBytesPerName / kNameLimitStep * kNameLimitStep);
  fresh->reserve.Add(reserve);
  fresh->mutex.reset(Y_CreateCritMutex());
  if (!fresh->mutex || !SpillDirectoriesCreate(root)) return false;
  // The steps above that can fail come before this one, so a failed start replaces neither the
  // running state nor the table. The state is set before the table, so that lookups made through
  // the memory versions find it.
  RunningState().Set(std::move(fresh));
  if (memory_files) ResultFileOpsSet(MemoryFileOps());
  return true;
}

void CacheFsClose() {
  // The reverse order of the start: new result files go to disk before the names disappear.
  ResultFileOpsSet(DiskFileOps());
  RunningState().Set(nullptr);
}

CacheFsFigures CacheFsCount() {
  const std::shared_ptr<CacheFsState> fs = RunningState().Get();
  if (!fs) return {};
  const MutexLock lock(fs->mutex.get());
  return {fs->names.size(), fs->name_limit, MemFileCount()};
}

uint64_t CacheFsReserve() {
  const std::shared_ptr<CacheFsState> fs = RunningState().Get();
  return fs ? fs->reserve.bytes() : 0;
}

std::shared_ptr<MemFile> MemFileSeal(const std::string& path) {
  const std::shared_ptr<MemFileLink> link = MemFileFind(path);
  if (!link) return nullptr;
  // Held until the file is returned, so that the link cannot be given another file between the
  // seal and the answer.
  const MutexLock lock(link->mutex.get());
  Seal(*link->file);
  return link->file;
}

void MemFileKeep(const std::shared_ptr<MemFile>& file) {
  Seal(*file);
  const std::shared_ptr<CacheFsState> fs = RunningState().Get();
  if (!fs) return;
  const MutexLock lock(fs->mutex.get());
  fs->kept.Insert(file->key, file);
}

bool MemFileRegister(const std::string& path, std::shared_ptr<MemFile> file) {
  const std::shared_ptr<CacheFsState> fs = RunningState().Get();
  if (!fs) return false;
  file->last_use = y_time();
  // The file must be sealed already. It gets a link of its own, so that a later change of file
  // under this name leaves the other names alone. If the disk file of that name cannot be deleted,
  // no name is set.
  return CacheDiskFileDelete(path.c_str()) && NameSet(*fs, path, MemFileLinkTo(std::move(file)));
}

void MemFileTrim() {
  const std::shared_ptr<CacheFsState> fs = RunningState().Get();
  if (!fs) return;
  // The vector of a pass dies at the end of the condition, and the files are freed there, after
  // TakeDueFiles has released the mutex. An empty pass ends the trim early.
  for (size_t pass = 0; pass < kTrimPasses && !TakeDueFiles(*fs).empty(); ++pass) {
  }
}

std::vector<std::string> MemFileNames() {
  std::vector<std::string> paths;
  const std::shared_ptr<CacheFsState> fs = RunningState().Get();
  if (!fs) return paths;
  const MutexLock lock(fs->mutex.get());
  fs->names.ForEach([&](const std::string& path, const auto&) { paths.push_back(path); });
  return paths;
}

std::shared_ptr<MemFileLink> MemFileLinkTo(std::shared_ptr<MemFile> file) {
  return std::make_shared<MemFileLink>(
      MemFileLink{Mutex(OrUnwind(Y_CreateCritMutex())), std::move(file)});
}

std::shared_ptr<MemFile> MemFileNew(const std::string& root) {
  return std::make_shared<MemFile>(++last_key, root);
}

std::shared_ptr<MemFileLink> MemFileFind(std::string_view path) {
  const std::shared_ptr<CacheFsState> fs = RunningState().Get();
  if (!fs) return nullptr;
  const MutexLock lock(fs->mutex.get());
  const std::shared_ptr<MemFileLink>* link = fs->names.Find(path);
  return link != nullptr ? *link : nullptr;
}

std::shared_ptr<MemFileLink> MemFileCreate(const std::string& path) {
  const std::shared_ptr<CacheFsState> fs = RunningState().Get();
  if (!fs) return nullptr;
  if (CacheHasRoom()) {
    std::shared_ptr<MemFileLink> link = MemFileLinkTo(MemFileNew(fs->root));
    if (NameSet(*fs, path, link)) return link;
  }
  // Without this an earlier memory file would still answer to the name after the caller has turned
  // to a disk file.
  MemFileNameDrop(path);
  return nullptr;
}

bool MemFileNameDrop(std::string_view path) {
  const std::shared_ptr<CacheFsState> fs = RunningState().Get();
  if (!fs) return false;
  const MutexLock lock(fs->mutex.get());
  return fs->names.Erase(path);
}

void MemFileNamesDrop(std::string_view prefix) {
  const std::shared_ptr<CacheFsState> fs = RunningState().Get();
  if (!fs) return;
  const MutexLock lock(fs->mutex.get());
  // Erases one match per turn until no name with the prefix is left.
  while (fs->names.Erase(NamePrefix{prefix})) {
  }
  // When all histories go, the spill files of the kept files go with them.
  const std::string_view directory = prefix.substr(0, prefix.size() - 1);
  // The prefix is expected to end in a separator. With root "/d/all", both "/d/" and "/d/all/"
  // clear the kept files, while "/d/all/x/" leaves them.
  if (fs->root.starts_with(prefix) || fs->root == directory) fs->kept.Clear();
}

}  // namespace kvo
