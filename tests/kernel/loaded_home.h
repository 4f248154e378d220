// What the tests of the catalog, the records and the indexes share.
#pragma once

#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

#include "kvokernel.h"
#include "support/test_home.h"

using Ids = std::vector<uint32_t>;
using Words = std::vector<std::string>;
using IndexHandle = std::unique_ptr<tagYKS_INDEXDesc, decltype(&YKF_CloseDBIndex)>;
using DataHandle = std::unique_ptr<tagYKS_DATADesc, decltype(&YKF_CloseDBData)>;
using ObjectHandle = std::unique_ptr<tagIDXOBJECT, decltype(&YKF_FreeDBIndexObject)>;

// JSON with single quotes, which reads better inside a string literal.
nlohmann::json Json(std::string text);

// Loads the database "db", whose id is 1, and opens the home.
void LoadDatabase(TestHome& home, nlohmann::json columns, nlohmann::json records,
                  nlohmann::json options = nlohmann::json::object());

// The records whose column "v" has these values.
nlohmann::json RecordsOf(const nlohmann::json& values);

inline IndexHandle OpenIndex(uint32_t column = 1, uint32_t database = 1) {
  return {YKF_OpenDBIndex(database, column), YKF_CloseDBIndex};
}
inline DataHandle OpenData(uint32_t database = 1) {
  return {YKF_OpenDBData(database), YKF_CloseDBData};
}

// The words of a walk from its first one on; a failure is the word "error N".
Words WalkFrom(const IndexHandle& index, const char* first);
Words Find(const IndexHandle& index, const char* word, int32_t mode = YKS_FIND_PATTERN);

ObjectHandle PostingsOf(const IndexHandle& index, const char* word);
Ids RecordsWith(const IndexHandle& index, const char* word);

// A stored value; "none" when there is none.
std::string StoredValue(const DataHandle& data, uint32_t column, uint32_t record);
