#ifdef _WIN32

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "system.h"

namespace kit::os {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr size_t kLongestTransfer = size_t{1} << 30;

// A UTF-8 path as the system wants it. One that cannot be converted is empty, and names nothing.
struct WidePath {
  explicit WidePath(const char* path) {
    if (!MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, text, Y_PATH_SIZE)) {
      text[0] = L'\0';
    }
  }
  wchar_t text[Y_PATH_SIZE];
};

bool Narrow(const wchar_t* wide, std::span<char, Y_PATH_SIZE> path) {
  return WideCharToMultiByte(CP_UTF8, 0, wide, -1, path.data(), Y_PATH_SIZE, nullptr, nullptr) != 0;
}

HANDLE Native(Handle file) { return reinterpret_cast<HANDLE>(file); }

uint64_t Join(DWORD high, DWORD low) { return uint64_t{high} << 32 | low; }

OVERLAPPED At(uint64_t offset) {
  OVERLAPPED place{};
  place.Offset = static_cast<DWORD>(offset);
  place.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return place;
}

DWORD Disposition(Access access) {
  switch (access) {
    case Access::kReplace:
      return CREATE_ALWAYS;
    case Access::kCreateNew:
      return CREATE_NEW;
    case Access::kOpenAlways:
      return OPEN_ALWAYS;
    default:
      return OPEN_EXISTING;
  }
}

// A deleted file keeps its name for as long as anybody has it open. It is therefore first moved to
// a name of no interest in the same directory.
WidePath DiscardName(const char* path) {
  static std::atomic<uint32_t> serial;
  size_t directory = std::strlen(path);
  while (directory > 0 && !IsSeparator(path[directory - 1])) --directory;
  char name[Y_PATH_SIZE];
  std::snprintf(name, sizeof name, "%.*s~%X~%X", static_cast<int>(directory), path, ProcessId(),
                ++serial);
  return WidePath(name);
}

// Unlike DeleteFile, this also takes a file that is mapped.
bool DeleteOnLastClose(const WidePath& path) {
  const HANDLE file =
      CreateFileW(path.text, DELETE, kShareAll, nullptr, OPEN_EXISTING,
                  FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  return file != INVALID_HANDLE_VALUE && CloseHandle(file);
}

bool IsDirectory(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Moves the file `path` to `aside`; a directory stays where it is.
bool MoveAside(const WidePath& path, const WidePath& aside) {
  if (!IsDirectory(GetFileAttributesW(path.text))) return MoveFileW(path.text, aside.text);
  SetLastError(ERROR_ACCESS_DENIED);
  return false;
}

// Where GB18030 gives a two-byte code a standard character, GBK gives it a private-use one. A
// system without GB18030 converts with GBK and these, so that every build reads stored text alike.
struct GbkAmendment {
  uint16_t pair;
  char32_t code_point;
};

constexpr GbkAmendment kGbkAmendments[] = {
    {0xA2E3, 0x20AC},  {0xA6D9, 0xFE10}, {0xA6DA, 0xFE12},  {0xA6DB, 0xFE11},  {0xA6DC, 0xFE13},
    {0xA6DD, 0xFE14},  {0xA6DE, 0xFE15}, {0xA6DF, 0xFE16},  {0xA6EC, 0xFE17},  {0xA6ED, 0xFE18},
    {0xA6F3, 0xFE19},  {0xA8BC, 0x1E3F}, {0xA8BF, 0x01F9},  {0xA989, 0x303E},  {0xA98A, 0x2FF0},
    {0xA98B, 0x2FF1},  {0xA98C, 0x2FF2}, {0xA98D, 0x2FF3},  {0xA98E, 0x2FF4},  {0xA98F, 0x2FF5},
    {0xA990, 0x2FF6},  {0xA991, 0x2FF7}, {0xA992, 0x2FF8},  {0xA993, 0x2FF9},  {0xA994, 0x2FFA},
    {0xA995, 0x2FFB},  {0xFE50, 0x2E81}, {0xFE51, 0x20087}, {0xFE52, 0x20089}, {0xFE53, 0x200CC},
    {0xFE54, 0x2E84},  {0xFE55, 0x3473}, {0xFE56, 0x3447},  {0xFE57, 0x2E88},  {0xFE58, 0x2E8B},
    {0xFE59, 0x9FB4},  {0xFE5A, 0x359E}, {0xFE5B, 0x361A},  {0xFE5C, 0x360E},  {0xFE5D, 0x2E8C},
    {0xFE5E, 0x2E97},  {0xFE5F, 0x396E}, {0xFE60, 0x3918},  {0xFE61, 0x9FB5},  {0xFE62, 0x39CF},
    {0xFE63, 0x39DF},  {0xFE64, 0x3A73}, {0xFE65, 0x39D0},  {0xFE66, 0x9FB6},  {0xFE67, 0x9FB7},
    {0xFE68, 0x3B4E},  {0xFE69, 0x3C6E}, {0xFE6A, 0x3CE0},  {0xFE6B, 0x2EA7},  {0xFE6C, 0x215D7},
    {0xFE6D, 0x9FB8},  {0xFE6E, 0x2EAA}, {0xFE6F, 0x4056},  {0xFE70, 0x415F},  {0xFE71, 0x2EAE},
    {0xFE72, 0x4337},  {0xFE73, 0x2EB3}, {0xFE74, 0x2EB6},  {0xFE75, 0x2EB7},  {0xFE76, 0x2298F},
    {0xFE77, 0x43B1},  {0xFE78, 0x43AC}, {0xFE79, 0x2EBB},  {0xFE7A, 0x43DD},  {0xFE7B, 0x44D6},
    {0xFE7C, 0x4661},  {0xFE7D, 0x464C}, {0xFE7E, 0x9FB9},  {0xFE80, 0x4723},  {0xFE81, 0x4729},
    {0xFE82, 0x477C},  {0xFE83, 0x478D}, {0xFE84, 0x2ECA},  {0xFE85, 0x4947},  {0xFE86, 0x497A},
    {0xFE87, 0x497D},  {0xFE88, 0x4982}, {0xFE89, 0x4983},  {0xFE8A, 0x4985},  {0xFE8B, 0x4986},
    {0xFE8C, 0x499F},  {0xFE8D, 0x499B}, {0xFE8E, 0x49B7},  {0xFE8F, 0x49B6},  {0xFE90, 0x9FBA},
    {0xFE91, 0x241FE}, {0xFE92, 0x4CA3}, {0xFE93, 0x4C9F},  {0xFE94, 0x4CA0},  {0xFE95, 0x4CA1},
    {0xFE96, 0x4C77},  {0xFE97, 0x4CA2}, {0xFE98, 0x4D13},  {0xFE99, 0x4D14},  {0xFE9A, 0x4D15},
    {0xFE9B, 0x4D16},  {0xFE9C, 0x4D17}, {0xFE9D, 0x4D18},  {0xFE9E, 0x4D19},  {0xFE9F, 0x4DAE},
    {0xFEA0, 0x9FBB}};

}  // namespace

const char kSeparator = '\\';
const char kModulePrefix[] = "";
const char kModuleSuffix[] = ".dll";

int32_t LastError() {
  switch (const DWORD error = GetLastError()) {
    case ERROR_PATH_NOT_FOUND:
      return kNoSuchFile;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return kAlreadyExists;
    default:
      return static_cast<int32_t>(error);
  }
}

void SetError(int32_t error) { SetLastError(static_cast<DWORD>(error)); }
uint32_t ExchangeErrorMode(uint32_t mode) { return SetErrorMode(mode); }

Handle Open(const char* path, Access access) {
  const DWORD rights = access == Access::kRead ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  return reinterpret_cast<Handle>(CreateFileW(WidePath(path).text, rights, kShareAll, nullptr,
                                              Disposition(access), FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool Close(Handle file) { return CloseHandle(Native(file)); }

std::optional<size_t> ReadAt(Handle file, uint64_t offset, std::span<uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const auto wanted = static_cast<DWORD>(std::min(bytes.size() - done, kLongestTransfer));
    OVERLAPPED place = At(offset + done);
    DWORD count = 0;
    if (!ReadFile(Native(file), &bytes[done], wanted, &count, &place) &&
        GetLastError() != ERROR_HANDLE_EOF) {
      return std::nullopt;
    }
    done += count;
    if (count < wanted) break;
  }
  return done;
}

bool WriteAt(Handle file, uint64_t offset, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const auto wanted = static_cast<DWORD>(std::min(bytes.size(), kLongestTransfer));
    OVERLAPPED place = At(offset);
    DWORD count = 0;
    if (!WriteFile(Native(file), bytes.data(), wanted, &count, &place) || count == 0) return false;
    bytes = bytes.subspan(count);
    offset += count;
  }
  return true;
}

std::optional<uint64_t> Size(Handle file) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(Native(file), &size)) return std::nullopt;
  return size.QuadPart;
}

bool Resize(Handle file, uint64_t size) {
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  return SetFilePointerEx(Native(file), end, nullptr, FILE_BEGIN) && SetEndOfFile(Native(file));
}

bool Lock(Handle file) {
  OVERLAPPED start{};
  return LockFileEx(Native(file), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &start);
}

const uint8_t* Map(Handle file, size_t size) {
  const HANDLE mapping = CreateFileMappingW(Native(file), nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (!mapping) return nullptr;
  const void* bytes = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, size);
  CloseHandle(mapping);
  return static_cast<const uint8_t*>(bytes);
}

void Unmap(const uint8_t* bytes, size_t) { UnmapViewOfFile(bytes); }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::optional<tagHYFSTATUS> Status(const char* path) {
  const HANDLE file = CreateFileW(WidePath(path).text, FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION facts;
  const bool known = GetFileInformationByHandle(file, &facts);
  CloseHandle(file);
  if (!known) return std::nullopt;
  const uint64_t size = Join(facts.nFileSizeHigh, facts.nFileSizeLow);
  return tagHYFSTATUS{
      .is_directory = IsDirectory(facts.dwFileAttributes),
      .size = size,
      .stamp =
          Stamp({Join(facts.nFileIndexHigh, facts.nFileIndexLow), size,
                 Join(facts.ftLastWriteTime.dwHighDateTime, facts.ftLastWriteTime.dwLowDateTime)})};
}

bool Delete(const char* path) {
  const WidePath aside = DiscardName(path);
  return MoveAside(WidePath(path), aside) && DeleteOnLastClose(aside);
}

bool Rename(const char* from, const char* to) {
  const WidePath source(from);
  const WidePath target(to);
  // A file that is open cannot be replaced. Most openers of a file that is renamed over only read
  // it for a moment, so the replacement is tried again for a while: it leaves no moment at which
  // the name is missing.
  constexpr int kTries = 20;
  for (int tried = 1;; ++tried) {
    if (MoveFileExW(source.text, target.text, MOVEFILE_REPLACE_EXISTING)) return true;
    if (GetLastError() != ERROR_ACCESS_DENIED && GetLastError() != ERROR_SHARING_VIOLATION) {
      return false;
    }
    if (tried == kTries) break;
    Sleep(1);
  }
  // A file held open for longer can still be moved out of the way.
  const WidePath aside = DiscardName(to);
  if (!MoveAside(target, aside)) return false;
  if (MoveFileW(source.text, target.text)) {
    DeleteOnLastClose(aside);
    return true;
  }
  const DWORD error = GetLastError();
  MoveFileW(aside.text, target.text);
  SetLastError(error);
  return false;
}

bool MakeDirectory(const char* path) { return CreateDirectoryW(WidePath(path).text, nullptr); }
bool DeleteEmptyDirectory(const char* path) { return RemoveDirectoryW(WidePath(path).text); }

bool ListDirectory(const char* path, EntryVisitor visit, void* context) {
  char name[Y_PATH_SIZE];
  if (std::snprintf(name, sizeof name, "%s\\*", path) >= Y_PATH_SIZE) return false;
  WIN32_FIND_DATAW entry;
  const HANDLE listing = FindFirstFileW(WidePath(name).text, &entry);
  if (listing == INVALID_HANDLE_VALUE) return false;
  do {
    if (!std::wcscmp(entry.cFileName, L".") || !std::wcscmp(entry.cFileName, L"..")) continue;
    const bool is_link = entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
    if (Narrow(entry.cFileName, name)) {
      visit(name, IsDirectory(entry.dwFileAttributes) && !is_link, context);
    }
  } while (FindNextFileW(listing, &entry));
  FindClose(listing);
  return true;
}

bool TemporaryDirectory(std::span<char, Y_PATH_SIZE> path) {
  wchar_t wide[Y_PATH_SIZE];
  const DWORD length = GetTempPathW(Y_PATH_SIZE, wide);
  return length > 0 && length < Y_PATH_SIZE && Narrow(wide, path);
}

bool ProgramPath(std::span<char, Y_PATH_SIZE> path) {
  wchar_t wide[Y_PATH_SIZE];
  const DWORD length = GetModuleFileNameW(nullptr, wide, Y_PATH_SIZE);
  return length > 0 && length < Y_PATH_SIZE && Narrow(wide, path);
}

uint32_t ProcessId() { return GetCurrentProcessId(); }

void Kill() {
  constexpr UINT kKilledStatus = 137;  // what a POSIX shell shows for a process ended by SIGKILL
  TerminateProcess(GetCurrentProcess(), kKilledStatus);
  std::abort();
}

uint32_t OpenFileLimit() {
  constexpr uint32_t kSensibleLimit = 2048;  // the system itself sets none worth the name
  return kSensibleLimit;
}

uint64_t PhysicalMemory() {
  MEMORYSTATUSEX memory{.dwLength = sizeof memory};
  GlobalMemoryStatusEx(&memory);
  return memory.ullTotalPhys;
}

int64_t Now() { return _time64(nullptr); }

bool LocalTime(int64_t seconds, std::tm& local) { return _localtime64_s(&local, &seconds) == 0; }

Y_ModuleFunc FindFunction(const char* library_path, const char* function) {
  const HMODULE library = LoadLibraryW(WidePath(library_path).text);
  return library ? reinterpret_cast<Y_ModuleFunc>(GetProcAddress(library, function)) : nullptr;
}

bool ReadDoubleByteTable(int32_t charset, std::span<char32_t, kBytePairs> code_points) {
  constexpr UINT kBig5 = 950;
  constexpr UINT kGb18030 = 54936;
  constexpr UINT kGbk = 936;
  const bool is_gbk = charset != Y_CHARSET_BIG5 && !IsValidCodePage(kGb18030);
  const UINT page = charset == Y_CHARSET_BIG5 ? kBig5 : is_gbk ? kGbk : kGb18030;
  if (!IsValidCodePage(page)) return false;
  for (uint32_t pair = kFirstLeadPair; pair < kBytePairs; ++pair) {
    const char bytes[] = {static_cast<char>(pair >> 8), static_cast<char>(pair)};
    wchar_t wide[2];
    if (MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes, 2, wide, 2) == 1) {
      code_points[pair] = wide[0];
    }
  }
  if (is_gbk) {
    for (const GbkAmendment& amendment : kGbkAmendments) {
      code_points[amendment.pair] = amendment.code_point;
    }
  }
  return true;
}

}  // namespace kit::os

#endif
