// Delivery: retracing stored points over any text, excerpts of a result with any lengths, leads,
// markers and columns, and records fetched directly by any ids.
#include <cstring>
#include <vector>

#include "fuzz/fuzz_home.h"

namespace {

constexpr int32_t kCharsets[] = {0, 1, 2, 3, 65001, 936, 950, -1};
constexpr const char* kQueries[] = {"apple", "red AND car", "苹果", "apple OR taxi OR pear"};
// Beside real columns these hold a null list, an empty one and a name that the database does not
// have.
constexpr const char* kColumns[] = {nullptr,          "*",      "title", "body,title",
                                    "day,price,tags", "nosuch", ""};
constexpr size_t kMostPoints = 64;

// Builds the points straight from the input, eight bytes each, with no search behind them, so they
// need not fit the text at all.
void Retrace(fuzz::InputReader& input) {
  tagYKS_RETRetrace request{};
  request.charset = kCharsets[input.Byte() % std::size(kCharsets)];
  request.trace = input.Byte() % 16;
  const size_t count = input.Byte() % kMostPoints;
  // One point more than the count, so that there are 1 to 64 of them and back() below is valid
  // even when the count is 0.
  std::vector<tagYKU_HitPoint> points(count + 1);
  for (tagYKU_HitPoint& point : points) {
    point.stored.unit = uint16_t(input.Byte() | input.Byte() << 8);
    point.stored.word = uint16_t(input.Byte() | input.Byte() << 8);
    point.stored.offset = uint16_t(input.Byte() | input.Byte() << 8);
    point.stored.length = uint16_t(input.Byte() | input.Byte() << 8);
  }
  // An even byte leaves the last point unmarked, and then point_count alone tells where the points
  // end.
  if (input.Byte() & 1) points.back().trailer.mark = 0xFFFFFFFF;
  request.point_count = int32_t(points.size());
  // Text() stops at a zero byte, so the length and the terminated string agree. The string must
  // live until the call below.
  const std::string text = input.Text();
  request.text = text.c_str();
  request.length = int32_t(text.size());
  YKF_RetraceRetrievalHit(&request, points.data());
}

void Excerpts(fuzz::InputReader& input) {
  const uint16_t result = fuzz::Search(kQueries[input.Byte() % std::size(kQueries)]);
  if (result == 0) return;
  tagYKS_RETResultGet request{};
  // The whole 32-bit range is let through, so lengths and leads can be negative or huge.
  request.length = int32_t(input.Word());
  request.lead = int32_t(input.Word());
  request.trace = input.Byte() % 16;
  // One bit for each switch, the top two unused: 0x05 sets tolerate_missing and raw_weights.
  const uint8_t flags = input.Byte();
  request.tolerate_missing = flags & 1;
  request.bypass_cache = (flags >> 1) & 1;
  request.raw_weights = (flags >> 2) & 1;
  request.join_lines = (flags >> 3) & 1;
  request.keep_lines = (flags >> 4) & 1;
  request.skip_document_head = (flags >> 5) & 1;
  request.charset = kCharsets[input.Byte() % std::size(kCharsets)];
  const std::string line_marker = input.Text();
  const std::string value_marker = input.Text();
  // The request starts zeroed and the copy leaves out the last byte, so a marker that is too long
  // is cut but still terminated.
  std::strncpy(request.line_marker, line_marker.c_str(), sizeof request.line_marker - 1);
  std::strncpy(request.value_marker, value_marker.c_str(), sizeof request.value_marker - 1);
  const std::string columns = input.Text();
  // One byte value in eight takes the column list from the input, the others a prepared one: 33 %
  // 7 is 5, which is "nosuch".
  const uint8_t column_choice = input.Byte();
  request.columns =
      column_choice < 32 ? columns.c_str() : kColumns[column_choice % std::size(kColumns)];
  // Positions start at 0 to 11 and run for 1 to 10 records. The database has eight, so some
  // requests begin before the first position or run past the last.
  const uint32_t first = input.Byte() % 12;
  fuzz::Fetch(request, result, first, 1 + input.Byte() % 10);
}

void Direct(fuzz::InputReader& input) {
  tagYKS_RETDirect request{};
  request.user_name = fuzz::Server().user_name().c_str();
  std::strcpy(request.database, "news");
  request.length = int32_t(input.Word());
  request.charset = kCharsets[input.Byte() % std::size(kCharsets)];
  request.columns = kColumns[input.Byte() % std::size(kColumns)];
  std::vector<uint32_t> ids(input.Byte() % 16);
  // Bytes below 200 give an id from 0 to 11, near the eight that exist; the others give any 32-bit
  // id. An id thus uses up two or five bytes, and the list may repeat ids or be empty.
  for (uint32_t& id : ids) id = input.Byte() < 200 ? input.Byte() % 12 : input.Word();
  request.id_count = int32_t(ids.size());
  request.ids = ids.data();
  uint32_t sum = 0;
  // A lambda without captures converts to the plain function pointer of the callback, so the sum
  // has to travel through `argument`.
  request.callback = [](void* argument, const ResultFetchRecord* record) -> int {
    *static_cast<uint32_t*>(argument) += record->id;
    return 1;
  };
  request.argument = &sum;
  YKF_RetrieveDBDirect(&request);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputReader input{{data, size}};
  // Retrace does not ask for the server itself, so the engine is started here, before any of the
  // three runs.
  fuzz::Server();
  switch (input.Byte() % 3) {
    case 0:
      Retrace(input);
      break;
    case 1:
      Excerpts(input);
      break;
    default:
      Direct(input);
      break;
  }
  return 0;
}
