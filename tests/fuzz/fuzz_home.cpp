/*
 * Runs one server for the whole process and aims each search and fetch at its "news" database and
 * its user. A fuzzer cuts its input with InputReader, whose reads shorten `rest`, so the order of
 * the reads decides what each byte means. Search gives the result number that Fetch and CountOf
 * take. Fetch passes TouchRecord as the callback, which reads what was delivered while the record
 * is still at hand.
 */
#include "fuzz/fuzz_home.h"

#include <cstring>
#include <vector>

#include "faults/news_catalog.h"

namespace fuzz {
namespace {

// Requests point to this entry after SearchRequest has returned, so it must have static storage.
const RequestDatabaseEntry kNews = {"news", ""};

// The sum itself is not used; adding it up forces a read of each delivered byte, so that a memory
// checker notices a wrong pointer or length.
int Y_CALLBACK TouchRecord(void* argument, const ResultFetchRecord* record) {
  auto& sum = *static_cast<uint32_t*>(argument);
  for (int32_t column = 0; column < record->column_count; ++column) {
    const ResultFetchColumn& value = record->columns[column];
    if (value.text != nullptr) {
      // Without a positive length the text is taken to end at its zero byte.
      const size_t length = value.length > 0 ? size_t(value.length) : std::strlen(value.text);
      for (size_t at = 0; at < length; ++at) sum += uint8_t(value.text[at]);
    }
    for (int32_t point = 0; point < value.point_count; ++point)
      sum += value.points[point].bytes.offset;
  }
  return 1;
}

}  // namespace

const TestServer& Server() {
  // Allocated once and never deleted, so no destructor of the server runs while the process exits.
  static const TestServer* server = new TestServer(faults::NewsCatalog());
  return *server;
}

uint8_t InputReader::Byte() {
  // A short input thus still yields a complete request, with zeros for the rest.
  if (rest.empty()) return 0;
  const uint8_t value = rest.front();
  rest = rest.subspan(1);
  return value;
}

uint32_t InputReader::Word() {
  uint32_t value = 0;
  // The lowest byte comes first: 01 02 00 00 gives 513.
  for (int byte = 0; byte < 4; ++byte) value |= uint32_t(Byte()) << (8 * byte);
  return value;
}

std::string InputReader::Text() {
  size_t end = 0;
  while (end < rest.size() && rest[end] != 0) ++end;
  std::string text(reinterpret_cast<const char*>(rest.data()), end);
  // The zero byte is skipped only if one was found; at the end of the input there is nothing more
  // to drop.
  rest = rest.subspan(end < rest.size() ? end + 1 : end);
  return text;
}

// The request keeps the caller's pointer, so the query must outlive each use of the request.
tagYKS_RetrieveDBRec SearchRequest(const char* query) {
  tagYKS_RetrieveDBRec request{};
  request.user = Server().user_id();
  request.user_name = Server().user_name().c_str();
  request.database_count = 1;
  request.databases = &kNews;
  request.query = query;
  request.time_limit = 5;
  return request;
}

uint16_t Search(const char* query, const char* sort) {
  tagYKS_RetrieveDBRec request = SearchRequest(query);
  request.sort = sort;
  host::Report report(YKF_RetrieveDBRecords(&request, nullptr));
  return report ? report->result : 0;
}

// Works on a copy of the request and overwrites its user, result, positions and callback; the
// caller's settings for these are lost. From position 3, a count of 2 asks for 3 and 4.
int Fetch(tagYKS_RETResultGet request, uint16_t result, uint32_t first, int32_t count) {
  std::vector<uint32_t> positions;
  for (int32_t at = 0; at < count; ++at) positions.push_back(first + uint32_t(at));
  uint32_t sum = 0;
  request.user = Server().user_id();
  request.result = result;
  request.position_count = count;
  request.positions = positions.data();
  request.callback = TouchRecord;
  request.argument = &sum;
  return YKF_GetRetrievalResult(&request);
}

uint32_t CountOf(uint16_t result) {
  tagYKS_RETResultLock lock{Server().user_id(), result, 0, 0};
  const int32_t count = YKF_LockupRetrievalResult(&lock);
  YKF_UnlockRetrievalResult(Server().user_id(), result);
  // A negative answer is a failure and counts as no positions.
  return count > 0 ? uint32_t(count) : 0;
}

}  // namespace fuzz
