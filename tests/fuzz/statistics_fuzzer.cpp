// The statistics expression of a search, compiled and computed over the records found.
#include "fuzz/fuzz_home.h"

namespace {

constexpr const char* kQueries[] = {"apple OR car OR pear OR taxi", "red", "nothingatall"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputReader input{{data, size}};
  const char* query = kQueries[input.Byte() % std::size(kQueries)];
  const std::string statistics = input.Text();
  tagYKS_RetrieveDBRec request = fuzz::SearchRequest(query);
  request.statistics = statistics.c_str();
  host::Report report(YKF_RetrieveDBRecords(&request, nullptr));
  if (report && report->result != 0)
    host::Report again(YKF_GetRetrievalReport(request.user, report->result));
  return 0;
}
