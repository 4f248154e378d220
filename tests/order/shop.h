// Databases of goods whose values the tests know, and what they need to check an order against
// them.
#pragma once

#include <algorithm>
#include <optional>
#include <random>
#include <set>

#include "support/test_server.h"

struct Good {
  int shop;  // from 0
  uint32_t id;
  bool is_red;
  std::optional<int> amount;  // few enough values for many ties
  std::optional<double> price;
  std::optional<int> day;  // of January 2020
  std::vector<std::string> tags;
  std::optional<std::string> name;  // many begin with the same eight letters
};

// A record as its database, from 0, and its id.
using Hit = std::pair<int, uint32_t>;
using Hits = std::vector<Hit>;

inline Json Columns(const std::vector<std::pair<std::string, std::string>>& names_and_types) {
  Json columns = Json::array({{{"name", "body"}, {"type", "text"}}});
  for (const auto& [name, type] : names_and_types) {
    columns.push_back({{"name", name}, {"type", type}});
  }
  return columns;
}

// A database of "ann" in which every record without a "body" has the word "goods".
inline Json Database(const std::string& name, const Json& columns, Json records,
                     const std::string& charset = "utf-8") {
  for (Json& record : records) record.emplace("body", "goods");
  return {{"name", name},       {"owner", "ann"},     {"default_column", "body"},
          {"charset", charset}, {"columns", columns}, {"records", records}};
}

// Such a database with the one column "v".
inline Json ValueDatabase(const std::string& name, const std::string& type, const Json& values,
                          const std::string& charset = "utf-8") {
  Json records = Json::array();
  for (const Json& value : values) records.push_back({{"v", value}});
  return Database(name, Columns({{"v", type}}), records, charset);
}

// The databases and the view "every" of them all. "bob" may read only these columns, in each
// database and through the view.
inline Json Catalog(const std::vector<Json>& databases,
                    const std::vector<std::string>& bob_reads = {"body"}) {
  Json catalog = {{"databases", databases}, {"config", {{"memory_megabytes", 64}}}};
  Json view = {{"name", "every"}, {"owner", "ann"}};
  Json bob = {{"name", "bob"}};
  for (const Json& database : databases) {
    view["members"].push_back(database["name"]);
    bob["grants"].push_back({{"on", database["name"]}, {"columns", bob_reads}});
  }
  bob["grants"].push_back({{"on", "every"}, {"columns", bob_reads}});
  catalog["views"].push_back(view);
  catalog["users"] = {{{"name", "ann"}, {"virtual_history", 200}}, bob};
  return catalog;
}

inline Json With(Json request, const Json& more) {
  request.update(more);
  return request;
}

inline Json InEvery(const Json& more = Json::object()) {
  return With({{"databases", {"every"}}}, more);
}

inline Json Request(const char* op, const Json& report, const Json& more) {
  return With({{"op", op}, {"result", report.at("result")}}, more);
}

// The delivered order of a result over databases whose names end in their number.
inline Hits HitsOf(const TestServer& server, const Json& report) {
  Hits hits;
  for (const Json& record : server.Fetch(report, {{"length", -1}})) {
    hits.emplace_back(record["database"].get<std::string>().back() - '0', record["id"]);
  }
  return hits;
}

inline Hits HitsOf(const std::vector<Good>& goods) {
  Hits hits;
  for (const Good& good : goods) hits.emplace_back(good.shop, good.id);
  return hits;
}

struct Shops {
  std::vector<Good> goods;  // without the deleted ones
  Json catalog;
};

inline Good RandomGood(int shop, uint32_t id, std::mt19937& random) {
  const auto below = [&](uint32_t limit) { return static_cast<int>(random() % limit); };
  Good good{shop, id, below(3) > 0};
  if (below(9) > 0) good.amount = below(41) - 20;
  if (below(9) > 0) good.price = (below(4001) - 2000) / 4.0;
  if (below(9) > 0) good.day = 10 + below(20);
  for (int left = below(3); left > 0; --left) good.tags.push_back("t" + std::to_string(below(9)));
  if (below(9) > 0) good.name = (below(2) ? "standard" : "") + std::to_string(below(300));
  return good;
}

inline Json RecordOf(const Good& good) {
  Json record = {{"body", good.is_red ? "goods red" : "goods blue"}, {"tags", good.tags}};
  if (good.amount) record["amount"] = *good.amount;
  if (good.amount) record["large"] = *good.amount * int64_t{1'000'000'000'000};
  if (good.price) record["price"] = record["single"] = record["exact"] = *good.price;
  if (good.day) record["day"] = "2020.01." + std::to_string(*good.day);
  if (good.name) record["name"] = *good.name;
  return record;
}

// The databases "shop0", "shop1", ... of these sizes, in which every seventh record is deleted.
inline Shops MakeShops(const std::vector<uint32_t>& sizes) {
  const Json columns = Columns({{"amount", "int32"},
                                {"large", "int64"},
                                {"price", "double"},
                                {"single", "float"},
                                {"exact", "decimal"},
                                {"day", "date"},
                                {"tags", "string"},
                                {"name", "string"},
                                {"blob", "binary"}});
  std::mt19937 random(1);
  Shops shops;
  std::vector<Json> databases;
  for (const uint32_t size : sizes) {
    const auto shop = static_cast<int>(databases.size());
    Json records = Json::array();
    for (uint32_t id = 1; id <= size; ++id) {
      const Good good = RandomGood(shop, id, random);
      records.push_back(RecordOf(good));
      if (id % 7 == 3) {
        records.back()["$state"] = "deleted";
      } else {
        shops.goods.push_back(good);
      }
    }
    databases.push_back(Database("shop" + std::to_string(shop), columns, records));
  }
  shops.catalog = Catalog(databases);
  return shops;
}

inline std::vector<Good> RedOnes(std::vector<Good> goods) {
  std::erase_if(goods, [](const Good& good) { return !good.is_red; });
  return goods;
}

// Negative when `a` comes first.
using GoodOrder = std::function<int(const Good& a, const Good& b)>;

template <typename T>
GoodOrder By(std::optional<T> Good::*member, int direction) {
  return [=](const Good& a, const Good& b) {
    const std::optional<T>& x = a.*member;
    const std::optional<T>& y = b.*member;
    return x && y ? direction * ((*x > *y) - (*x < *y)) : !x - !y;
  };
}

inline std::vector<Good> Sorted(std::vector<Good> goods, const std::vector<GoodOrder>& keys) {
  std::sort(goods.begin(), goods.end(), [&](const Good& a, const Good& b) {
    for (const GoodOrder& key : keys) {
      if (const int order = key(a, b)) return order < 0;
    }
    return a.id != b.id ? a.id > b.id : a.shop < b.shop;
  });
  return goods;
}

// The keys in a window of a result's vector, a row's joined by '|'.
inline std::vector<std::string> KeyRows(const TestServer& server, const Json& report,
                                        const Json& window = {{"first", 1}, {"count", 100000}}) {
  const Json reply = server.Must(Request("sort_keys", report, window));
  std::vector<std::string> rows;
  for (const Json& row : reply["rows"]) {
    rows.push_back(row["position"].dump());
    for (const Json& key : row["keys"]) rows.back() += "|" + key.get<std::string>();
  }
  return rows;
}

inline std::filesystem::path HistoryDirectory(const TestServer& server) {
  return server.Must({{"op", "history_dir"}})["path"].get<std::string>();
}
