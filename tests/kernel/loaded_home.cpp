/*
 * Loads a one-database home for the tests and turns what the kernel returns into plain lists and
 * strings. LoadDatabase comes first, since it also opens the home that the handles read. Find and
 * WalkFrom then list words, and RecordsWith goes through PostingsOf to list record ids.
 */
#include "kernel/loaded_home.h"

#include <algorithm>

nlohmann::json Json(std::string text) {
  // Every single quote is replaced, so a value cannot contain an apostrophe.
  std::replace(text.begin(), text.end(), '\'', '"');
  return nlohmann::json::parse(text);
}

void LoadDatabase(TestHome& home, nlohmann::json columns, nlohmann::json records,
                  nlohmann::json options) {
  // These three members replace any of the same name in the options.
  options["name"] = "db";
  options["columns"] = std::move(columns);
  options["records"] = std::move(records);
  nlohmann::json catalog = Json("{'users': [{'name': 'Ann'}]}");
  catalog["databases"].push_back(std::move(options));
  home.Load(std::move(catalog));
  home.Open();
}

nlohmann::json RecordsOf(const nlohmann::json& values) {
  nlohmann::json records = nlohmann::json::array();
  for (const nlohmann::json& value : values) records.emplace_back()["v"] = value;
  return records;
}

Words WalkFrom(const IndexHandle& index, const char* word) {
  Words words;
  for (; word != nullptr && *word != '\0'; word = YKF_FindDBIndexNext(index.get(), nullptr)) {
    words.emplace_back(word);
  }
  // An empty string ends a walk normally; null means that it failed, even after some words.
  if (word == nullptr) words.push_back("error " + std::to_string(Y_GetLastError()));
  return words;
}

Words Find(const IndexHandle& index, const char* word, int32_t mode) {
  return WalkFrom(index, YKF_FindDBIndexFirst(index.get(), word, mode, nullptr));
}

ObjectHandle PostingsOf(const IndexHandle& index, const char* word) {
  tagYKS_INDEXInfo info = {};
  YKF_FindDBIndexFirst(index.get(), word, YKS_FIND_EXACT, &info);
  return {YKF_MakeDBIndexObject(index.get(), nullptr, &info), YKF_FreeDBIndexObject};
}

Ids RecordsWith(const IndexHandle& index, const char* word) {
  const ObjectHandle object = PostingsOf(index, word);
  Ids records;
  // The batch is small, so a longer list takes several calls; a count of 0 ends it.
  uint32_t batch[7];
  while (const int32_t count = object ? YKF_GetDBIndexRecords(object.get(), batch, 7) : 0) {
    records.insert(records.end(), batch, batch + count);
  }
  return records;
}

std::string StoredValue(const DataHandle& data, uint32_t column, uint32_t record) {
  tagYKS_DATAValue value;
  if (!YKF_GetDBDataColumn(data.get(), column, &record, 1, &value)) {
    return "error " + std::to_string(Y_GetLastError());
  }
  // The length is used because a value may contain zero bytes.
  return value.bytes != nullptr ? std::string(value.bytes, value.length) : "none";
}
