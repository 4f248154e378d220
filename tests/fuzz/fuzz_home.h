// What the fuzzers share: one small database, started once for the process, and ways to cut an
// input into the parts of a request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "kvosearch.h"
#include "support/test_server.h"

namespace fuzz {

// The engine on the database "news" (title, body, day, price, tags; eight records) and the
// thesaurus "terms", as the administrator "admin". Started by the first call.
const TestServer& Server();

// Takes the parts of a request off the front of an input; what is missing reads as 0.
struct InputReader {
  std::span<const uint8_t> rest;

  uint8_t Byte();
  uint32_t Word();
  // Up to the next zero byte (which is dropped), or the rest.
  std::string Text();
};

// A search of "news" for `query`; the other members are 0.
tagYKS_RetrieveDBRec SearchRequest(const char* query);
// Searches and answers the result number, or 0 with the kit's last error.
uint16_t Search(const char* query, const char* sort = nullptr);
// Fetches `count` records from position `first` of a result with `request`'s other members, and
// answers whether anything was delivered. Touches every byte of what is delivered.
int Fetch(tagYKS_RETResultGet request, uint16_t result, uint32_t first, int32_t count);
// The same with no columns: answers how many positions the result can deliver.
uint32_t CountOf(uint16_t result);

}  // namespace fuzz
