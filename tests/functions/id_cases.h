// Queries over a small database, with the record ids or the error worked out for each by hand.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "support/test_server.h"

struct Case {
  const char* query;
  IdList ids;
};

inline void ExpectIds(const TestServer& server, std::span<const Case> cases,
                      const Json& extra = Json::object()) {
  for (const auto& [query, ids] : cases) {
    try {
      EXPECT_EQ(server.Ids(query, extra), ids) << query;
    } catch (const std::exception& failure) {
      ADD_FAILURE() << query << ": " << failure.what();
    }
  }
}

inline void ExpectError(const TestServer& server, const std::string& query, int code,
                        const std::string& prompt) {
  const Json reply = server.Search(query);
  EXPECT_EQ(ErrorOf(reply), code) << query;
  EXPECT_EQ(PromptOf(reply), prompt) << query;
}

// A suite whose tests share one server on the catalog that `catalog` makes: started before the
// first of them, stopped after the last.
template <Json (*catalog)()>
class SharedServerSuite : public testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new TestServer(catalog()); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  static void ExpectIds(std::span<const Case> cases, const Json& extra = Json::object()) {
    ::ExpectIds(*server_, cases, extra);
  }
  static void ExpectError(const std::string& query, int code, const std::string& prompt) {
    ::ExpectError(*server_, query, code, prompt);
  }

  inline static TestServer* server_ = nullptr;
};
