// Reading the history's files as bytes, apart from the engine.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/file_content.h"
#include "support/test_records.h"
#include "support/test_server.h"

namespace history_test {

using Bytes = std::string;

// The sizes of the stored structures, as their layouts have them: the start of "HEAD", one of its
// entries, a database's part of a result, and an index object's record.
constexpr size_t kHeadHeaderSize = 72;
constexpr size_t kHeadEntrySize = 140;
constexpr size_t kDatabaseRecordSize = 188;
constexpr size_t kIndexRecordSize = 728;

inline Bytes ReadBytes(const std::filesystem::path& path) { return FileContent(path); }

inline void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Little-endian words at a byte offset.
inline uint32_t U32(const Bytes& bytes, size_t offset) {
  uint32_t word = 0;
  for (size_t i = 4; i-- > 0;) word = word << 8 | static_cast<uint8_t>(bytes.at(offset + i));
  return word;
}

inline uint16_t U16(const Bytes& bytes, size_t offset) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes.at(offset)) |
                               static_cast<uint8_t>(bytes.at(offset + 1)) << 8);
}

inline float F32(const Bytes& bytes, size_t offset) {
  const uint32_t word = U32(bytes, offset);
  float value = 0;
  std::memcpy(&value, &word, sizeof(value));
  return value;
}

inline void PutU16(Bytes& bytes, size_t offset, uint16_t word) {
  bytes.at(offset) = static_cast<char>(word & 0xFF);
  bytes.at(offset + 1) = static_cast<char>(word >> 8);
}

// The directory of the catalog's first user's history.
inline std::filesystem::path HistoryDir(const TestServer& server, const std::string& user = "") {
  Json request = {{"op", "history_dir"}};
  if (!user.empty()) request["user"] = user;
  return std::filesystem::path(server.Must(request).at("path").get<std::string>());
}

// A database of colours whose record i also holds its number.
inline Json Colours(const std::string& name, int records) {
  Json lines = Json::array();
  for (int i = 1; i <= records; ++i) {
    lines.push_back({{"body", ColourWords(i)}, {"n", i}});
  }
  return {{"name", name},
          {"owner", "ann"},
          {"default_column", "body"},
          {"columns", {{{"name", "body"}, {"type", "text"}}, {{"name", "n"}, {"type", "int32"}}}},
          {"records", lines}};
}

// The ids of the records that a fetch request delivers, in that order, or its error code as the
// only element.
inline IdList FetchedIdsOr(const TestServer& server, Json fetch) {
  fetch["op"] = "fetch";
  const Json reply = server.Call(fetch);
  if (reply["ok"] != true) return {static_cast<uint32_t>(ErrorOf(reply))};
  IdList ids;
  for (const Json& record : reply["records"]) ids.push_back(record["id"]);
  return ids;
}

// The ids of a result in delivered order, or its error code as the only element.
inline IdList IdsOr(const TestServer& server, int number, const std::string& user = "") {
  Json check = {{"op", "check"}, {"result", number}};
  Json fetch = {{"count", 100}};
  if (!user.empty()) check["user"] = fetch["user"] = user;
  check = server.Call(check);
  if (check["ok"] != true) return {static_cast<uint32_t>(ErrorOf(check))};
  return server.FetchIds(number, fetch);
}

}  // namespace history_test
