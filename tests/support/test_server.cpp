/*
 * Loads a catalog into a temporary home, starts the engine on it and turns each request into a
 * line for host::AnswerLine. Search, Must and Fetch go through Call, which fills in the default
 * user; Ids chains a search, a fetch and a sort. Checked turns an error in a reply into an
 * exception, so a test that expects an error uses Call or Search, which return the reply as it is.
 */
#include "support/test_server.h"

#include <algorithm>
#include <stdexcept>

#include "batch.h"

namespace {

// Members of `extra` replace those of the same name. A null `extra` counts as empty and is
// skipped, since update throws on it.
Json With(Json request, const Json& extra) {
  if (!extra.empty()) request.update(extra);
  return request;
}

const Json& Checked(const Json& reply) {
  if (!reply.at("ok").get<bool>() || ErrorOf(reply) != 0) throw std::runtime_error(reply.dump());
  return reply;
}

Json FirstError(const Json& reply) {
  // An error of the whole reply comes before those of its entries.
  if (reply.contains("error")) return reply.at("error");
  for (const Json& entry : reply.value("entries", Json::array())) {
    if (entry.at("error") != 0)
      return {{"code", entry.at("error")}, {"prompt", entry.at("prompt")}};
  }
  return {{"code", 0}, {"prompt", ""}};
}

}  // namespace

TestServer::TestServer(Json catalog, uint32_t threads) : threads_(threads) {
  if (!catalog.contains("users")) {
    catalog["users"] = Json::array({{{"name", "admin"}, {"administrator", true}}});
  }
  // Both names are read before the catalog is moved from.
  user_name_ = catalog.value("/users/0/name"_json_pointer, "");
  database_ = catalog.value("/databases/0/name"_json_pointer, "");
  home_.Load(std::move(catalog));
  Start();
  tagYKS_UserDict user{};
  YKF_GetUserDict(0, user_name_.c_str(), &user);
  user_id_ = user.id;
}

TestServer::~TestServer() { host::StopServer(server_); }

void TestServer::Start() {
  if (!host::StartServer(server_, home_.path(), threads_)) {
    throw std::runtime_error("the engine did not start: " + std::to_string(Y_GetLastError()));
  }
}

void TestServer::Restart() {
  host::StopServer(server_);
  Start();
}

Json TestServer::Call(Json request) const {
  if (!request.contains("user")) request["user"] = user_name_;
  return Json::parse(host::AnswerLine(server_, request.dump()));
}

Json TestServer::Must(Json request) const { return Checked(Call(std::move(request))); }

Json TestServer::Search(const std::string& query, const Json& extra) const {
  return Call(
      With({{"op", "search"}, {"databases", Json::array({database_})}, {"query", query}}, extra));
}

IdList TestServer::Ids(const std::string& query, const Json& extra) const {
  // The fetch goes out under the user of the search: With lets a "user" in `extra` win over the
  // default, and that member alone is passed on.
  IdList ids =
      FetchIds(Search(query, extra), {{"user", With({{"user", user_name_}}, extra)["user"]}});
  std::sort(ids.begin(), ids.end());
  return ids;
}

Json TestServer::Fetch(const Json& result, const Json& extra) const {
  // A report is checked for errors before its number is used; a bare number is taken as it is.
  const Json number = result.is_object() ? Checked(result).at("result") : result;
  if (result.is_object() && result.at("hits") == 0) return Json::array();
  Json request =
      With({{"op", "fetch"}, {"user", user_name_}, {"result", number}, {"first", 1}}, extra);
  if (!request.contains("count")) {
    // When the caller gives no count, the reply to a lock request supplies it.
    request["count"] =
        Must({{"op", "lock"}, {"user", request["user"]}, {"result", number}})["count"];
    if (request["count"] == 0) return Json::array();
  }
  return std::move(Must(std::move(request))["records"]);
}

IdList TestServer::FetchIds(const Json& result, const Json& extra) const {
  IdList ids;
  for (const Json& record : Fetch(result, With({{"length", -1}}, extra))) {
    ids.push_back(record.at("id"));
  }
  return ids;
}

int ErrorOf(const Json& reply) { return FirstError(reply).at("code"); }

std::string PromptOf(const Json& reply) { return FirstError(reply).at("prompt"); }
