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
