// Query text through compilation and evaluation: a search of the small database, then its first
// records fetched with their hits traced, and the same text as a word request.
#include "fuzz/fuzz_home.h"

namespace {

constexpr uint32_t kVariantBits = 0xFFFF;
constexpr uint32_t kRankModes = 6;
constexpr int32_t kRecordsFetched = 3;
constexpr int32_t kExcerptBytes = 120;

void SearchRecords(fuzz::InputReader& input, const std::string& query) {
  tagYKS_RetrieveDBRec request = fuzz::SearchRequest(query.c_str());
  const uint8_t options = input.Byte();
  request.switches = input.Word();
  request.variants = (options & 1) ? input.Word() & kVariantBits : 0;
  request.column_mode = (options >> 1) & 1;
  // The bits overlap with those of the columns and the operator, so one byte sets them together:
  // 0x2C gives mode 11 % 6 = 5, the columns "title,body" and the operator "+".
  request.ranking_mode = (options >> 2) % kRankModes;
  request.columns = (options & 0x20) ? "title,body" : nullptr;
  request.column_operator = "+*-^"[(options >> 6) & 3];
  // The signed remainder keeps its sign, so modes run from -3 to 3: the byte 0xFF gives -1.
  request.compile_mode = int8_t(input.Byte()) % 4;
  host::Report report(YKF_RetrieveDBRecords(&request, nullptr));
  // Without a result or a hit there is nothing to fetch or trace.
  if (!report || report->result == 0 || report->hits == 0) return;
  tagYKS_RETResultGet fetch{};
  fetch.length = kExcerptBytes;
  fetch.trace = YKS_TRACE_BYTES;
  fuzz::Fetch(fetch, report->result, 1, kRecordsFetched);
}

// Sends the same text as a word request, which takes none of the option bytes.
void SearchWords(const std::string& query) {
  tagYKS_RetrieveDBWord request{};
  request.user = fuzz::Server().user_id();
  request.user_name = fuzz::Server().user_name().c_str();
  std::snprintf(request.database, sizeof request.database, "news");
  request.query = query.c_str();
  request.limit = 50;
  host::Report report(YKF_RetrieveDBWords(&request));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputReader input{{data, size}};
  const bool words = (input.Byte() & 1) != 0;
  // A copy of the reader stays at the option bytes while `input` moves on to the query.
  fuzz::InputReader options = input;
  // Six bytes are skipped in both modes, so a query starts at the same place in either. The
  // minimum keeps a shorter input within its bounds. When SearchRecords also reads variants it
  // needs ten bytes, and the last four are then the first of the query as well.
  input.rest = input.rest.subspan(std::min<size_t>(input.rest.size(), 6));
  const std::string query = input.Text();
  fuzz::Server();
  if (words) {
    SearchWords(query);
  } else {
    SearchRecords(options, query);
  }
  return 0;
}
