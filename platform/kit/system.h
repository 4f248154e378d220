// All that the kit asks of the operating system; system_posix.cpp and system_windows.cpp answer.
//
// A call that fails leaves the reason in LastError and records nothing in the kit's last error.
#pragma once

#include <ctime>
#include <initializer_list>
#include <optional>
#include <span>

#include "jxrkit.h"

namespace kit::os {

// ---- Errors ----

inline constexpr int32_t kNoSuchFile = 2;
inline constexpr int32_t kInputOutputError = 5;
inline constexpr int32_t kAlreadyExists = 17;

int32_t LastError();
void SetError(int32_t error);
uint32_t ExchangeErrorMode(uint32_t mode);

// ---- Open files ----

using Handle = intptr_t;
inline constexpr Handle kNoHandle = -1;

enum class Access {
  kRead,
  kUpdate,
  kReplace,     // update a file that is created or emptied
  kCreateNew,   // update a private file that must not exist yet
  kOpenAlways,  // update a file that is created when missing
};

Handle Open(const char* path, Access access);
bool Close(Handle file);
// Answers the bytes read, fewer than asked for only at the end of the file.
std::optional<size_t> ReadAt(Handle file, uint64_t offset, std::span<uint8_t> bytes);
bool WriteAt(Handle file, uint64_t offset, std::span<const uint8_t> bytes);
std::optional<uint64_t> Size(Handle file);
bool Resize(Handle file, uint64_t size);
// Waits for the file's lock, which lasts until the handle is closed.
bool Lock(Handle file);
// The mapping outlives the handle.
const uint8_t* Map(Handle file, size_t size);
void Unmap(const uint8_t* bytes, size_t size);

// ---- Names ----

extern const char kSeparator;
bool IsSeparator(char c);

// Mixes a file's identity, size and time of writing into one number.
inline uint64_t Stamp(std::initializer_list<uint64_t> facts) {
  constexpr uint64_t kMixer = 0x9E3779B97F4A7C15;
  uint64_t stamp = 0;
  for (const uint64_t fact : facts) stamp = stamp * kMixer + fact;
  return stamp;
}

std::optional<tagHYFSTATUS> Status(const char* path);
bool Delete(const char* path);
bool Rename(const char* from, const char* to);
bool MakeDirectory(const char* path);
bool DeleteEmptyDirectory(const char* path);

// A link to a directory is not a directory.
using EntryVisitor = void (*)(const char* name, bool is_directory, void* context);
bool ListDirectory(const char* path, EntryVisitor visit, void* context);

bool TemporaryDirectory(std::span<char, Y_PATH_SIZE> path);
bool ProgramPath(std::span<char, Y_PATH_SIZE> path);

// ---- The process ----

uint32_t ProcessId();
// Ends the process at once, as a kill from outside would: nothing is flushed, closed or undone.
[[noreturn]] void Kill();
uint32_t OpenFileLimit();
uint64_t PhysicalMemory();
int64_t Now();
bool LocalTime(int64_t seconds, std::tm& local);

// What stands before and after a module's name in the name of its file.
extern const char kModulePrefix[];
extern const char kModuleSuffix[];
// The library stays loaded.
Y_ModuleFunc FindFunction(const char* library_path, const char* function);

// ---- Character sets ----

// Stores the code point of every two-byte character of GB18030 or Big5 under its two bytes, the
// first one high. Leaves the other places alone.
inline constexpr size_t kBytePairs = 0x10000;
inline constexpr uint32_t kFirstLeadPair = 0x8140;
bool ReadDoubleByteTable(int32_t charset, std::span<char32_t, kBytePairs> code_points);

}  // namespace kit::os
