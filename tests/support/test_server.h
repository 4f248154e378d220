// A running engine on a temporary home, driven by the requests of `kvo batch` (docs/host.md).
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "server.h"
#include "support/test_home.h"

using Json = nlohmann::json;
using IdList = std::vector<uint32_t>;

// The engine is one to a process, so only one of these may live at a time. Once it is constructed,
// any thread may make calls, as long as it has no thread group.
class TestServer {
 public:
  // The catalog is one for TestHome::Load; without "users" it gets the administrator "admin".
  // `threads` is the size of the thread group that every request is lent.
  explicit TestServer(Json catalog, uint32_t threads = 0);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  // For loading again, and for looking at files.
  TestHome& home() { return home_; }
  // For calling an export directly: the catalog's first user, and the thread group or null.
  uint32_t user_id() const { return user_id_; }
  const std::string& user_name() const { return user_name_; }
  tagHYTGROUP* group() const { return server_.group; }

  // Stops the engine and starts it again, as a new process would find the home.
  void Restart();

  // The reply of `kvo batch`. The request's "user" defaults to the catalog's first.
  Json Call(Json request) const;
  // The same, but throws std::runtime_error with the reply when ErrorOf finds an error in it.
  Json Must(Json request) const;

  // The reply to a search. The members of `extra` are added to the request, whose "databases"
  // default to the catalog's first.
  Json Search(const std::string& query, const Json& extra = Json::object()) const;
  // The ids of the records that match, ascending. Throws as Must does.
  IdList Ids(const std::string& query, const Json& extra = Json::object()) const;

  // All the records of a result, in the order in which they are delivered; an empty list when it
  // has none. `result` is a result number or a report, and `extra` is added to the fetch request.
  // Both throw as Must does.
  Json Fetch(const Json& result, const Json& extra = Json::object()) const;
  IdList FetchIds(const Json& result, const Json& extra = Json::object()) const;

 private:
  void Start();

  TestHome home_;
  uint32_t threads_;
  host::Server server_;
  uint32_t user_id_ = 0;
  std::string user_name_;
  std::string database_;
};

// The code of a reply's error, else that of the first of its report's entries that has one, else 0.
int ErrorOf(const Json& reply);
// The prompt of that error.
std::string PromptOf(const Json& reply);
