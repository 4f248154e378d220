#ifndef _WIN32

// Offsets and times have 64 bits in 32-bit builds too.
#define _FILE_OFFSET_BITS 64
#define _TIME_BITS 64

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <iconv.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "system.h"

namespace kit::os {
namespace {

static_assert(kNoSuchFile == ENOENT && kInputOutputError == EIO && kAlreadyExists == EEXIST);

constexpr mode_t kSharedFile = 0666;
constexpr mode_t kPrivateFile = 0600;
constexpr mode_t kSharedDirectory = 0777;

int Descriptor(Handle file) { return static_cast<int>(file); }

// Repeats a call that a signal has interrupted.
template <typename Call>
auto Uninterrupted(Call call) {
  auto result = call();
  while (result < 0 && errno == EINTR) result = call();
  return result;
}

int OpenFlags(Access access) {
  switch (access) {
    case Access::kRead:
      return O_RDONLY;
    case Access::kUpdate:
      return O_RDWR;
    case Access::kReplace:
      return O_RDWR | O_CREAT | O_TRUNC;
    case Access::kCreateNew:
      return O_RDWR | O_CREAT | O_EXCL;
    case Access::kOpenAlways:
      return O_RDWR | O_CREAT;
  }
  return O_RDONLY;
}

bool IsDirectory(DIR* directory, const dirent& entry) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
  struct stat status;
  return fstatat(dirfd(directory), entry.d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISDIR(status.st_mode);
}

}  // namespace

const char kSeparator = '/';
const char kModulePrefix[] = "lib";
const char kModuleSuffix[] = ".so";

int32_t LastError() { return errno; }
void SetError(int32_t error) { errno = error; }
uint32_t ExchangeErrorMode(uint32_t) { return 0; }

Handle Open(const char* path, Access access) {
  const mode_t mode = access == Access::kCreateNew ? kPrivateFile : kSharedFile;
  return Uninterrupted([&] { return open(path, OpenFlags(access) | O_CLOEXEC, mode); });
}

bool Close(Handle file) { return close(Descriptor(file)) == 0 || errno == EINTR; }

std::optional<size_t> ReadAt(Handle file, uint64_t offset, std::span<uint8_t> bytes) {
  // One call reads a regular file to its end, but never much more than this.
  constexpr size_t kLongestRead = size_t{1} << 30;
  size_t done = 0;
  while (done < bytes.size()) {
    const size_t wanted = std::min(bytes.size() - done, kLongestRead);
    const ssize_t count = Uninterrupted([&] {
      return pread(Descriptor(file), &bytes[done], wanted, static_cast<off_t>(offset + done));
    });
    if (count < 0) return std::nullopt;
    done += static_cast<size_t>(count);
    if (static_cast<size_t>(count) < wanted) break;
  }
  return done;
}

bool WriteAt(Handle file, uint64_t offset, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t count = Uninterrupted([&] {
      return pwrite(Descriptor(file), bytes.data(), bytes.size(), static_cast<off_t>(offset));
    });
    if (count <= 0) return false;
    bytes = bytes.subspan(static_cast<size_t>(count));
    offset += static_cast<size_t>(count);
  }
  return true;
}

std::optional<uint64_t> Size(Handle file) {
  struct stat status;
  if (fstat(Descriptor(file), &status) != 0) return std::nullopt;
  return status.st_size;
}

bool Resize(Handle file, uint64_t size) {
  return Uninterrupted([&] { return ftruncate(Descriptor(file), static_cast<off_t>(size)); }) == 0;
}

bool Lock(Handle file) {
  return Uninterrupted([&] { return flock(Descriptor(file), LOCK_EX); }) == 0;
}

const uint8_t* Map(Handle file, size_t size) {
  void* bytes = mmap(nullptr, size, PROT_READ, MAP_SHARED, Descriptor(file), 0);
  return bytes == MAP_FAILED ? nullptr : static_cast<const uint8_t*>(bytes);
}

void Unmap(const uint8_t* bytes, size_t size) { munmap(const_cast<uint8_t*>(bytes), size); }

bool IsSeparator(char c) { return c == '/'; }

std::optional<tagHYFSTATUS> Status(const char* path) {
  struct stat status;
  if (stat(path, &status) != 0) return std::nullopt;
  const auto size = static_cast<uint64_t>(status.st_size);
  return tagHYFSTATUS{
      .is_directory = S_ISDIR(status.st_mode),
      .size = size,
      .stamp = Stamp({status.st_ino, size, static_cast<uint64_t>(status.st_mtim.tv_sec),
                      static_cast<uint64_t>(status.st_mtim.tv_nsec)})};
}

bool Delete(const char* path) { return unlink(path) == 0; }
bool Rename(const char* from, const char* to) { return rename(from, to) == 0; }
bool MakeDirectory(const char* path) { return mkdir(path, kSharedDirectory) == 0; }
bool DeleteEmptyDirectory(const char* path) { return rmdir(path) == 0; }

bool ListDirectory(const char* path, EntryVisitor visit, void* context) {
  DIR* directory = opendir(path);
  if (!directory) return false;
  while (const dirent* entry = readdir(directory)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    visit(entry->d_name, IsDirectory(directory, *entry), context);
  }
  closedir(directory);
  return true;
}

bool TemporaryDirectory(std::span<char, Y_PATH_SIZE> path) {
  const char* chosen = std::getenv("TMPDIR");
  return std::snprintf(path.data(), path.size(), "%s", chosen && *chosen ? chosen : P_tmpdir) <
         Y_PATH_SIZE;
}

bool ProgramPath(std::span<char, Y_PATH_SIZE> path) {
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length < 0 || length == Y_PATH_SIZE) return false;
  path[static_cast<size_t>(length)] = '\0';
  return true;
}

uint32_t ProcessId() { return static_cast<uint32_t>(getpid()); }

void Kill() {
  kill(getpid(), SIGKILL);
  std::_Exit(EXIT_FAILURE);  // not reached: a signal to its own process arrives before kill returns
}

uint32_t OpenFileLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  return static_cast<uint32_t>(std::min<rlim_t>(limit.rlim_cur, INT32_MAX));
}

uint64_t PhysicalMemory() {
  return static_cast<uint64_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<uint64_t>(getpagesize());
}

int64_t Now() { return time(nullptr); }

bool LocalTime(int64_t seconds, std::tm& local) {
  const time_t moment = seconds;
  return localtime_r(&moment, &local) != nullptr;
}

Y_ModuleFunc FindFunction(const char* library_path, const char* function) {
  void* library = dlopen(library_path, RTLD_NOW | RTLD_LOCAL);
  return library ? reinterpret_cast<Y_ModuleFunc>(dlsym(library, function)) : nullptr;
}

bool ReadDoubleByteTable(int32_t charset, std::span<char32_t, kBytePairs> code_points) {
  const iconv_t converter = iconv_open("UTF-32LE", charset == Y_CHARSET_BIG5 ? "BIG5" : "GB18030");
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  for (uint32_t pair = kFirstLeadPair; pair < kBytePairs; ++pair) {
    char bytes[] = {static_cast<char>(pair >> 8), static_cast<char>(pair)};
    char32_t code_point = 0;
    char* in = bytes;
    char* out = reinterpret_cast<char*>(&code_point);
    size_t in_left = sizeof bytes;
    size_t out_left = sizeof code_point;
    iconv(converter, &in, &in_left, &out, &out_left);
    if (in_left == 0 && out_left == 0) code_points[pair] = code_point;
  }
  iconv_close(converter);
  return true;
}

}  // namespace kit::os

#endif
