// A small catalog that the tests of delivery share.
#pragma once

#include "support/test_server.h"

// "ann" owns it; "bob" may read the titles, and "eve" nothing.
inline Json NewsCatalog() {
  return R"({
    "users": [{"name": "ann"}, {"name": "bob", "grants": [{"on": "news", "columns": ["title"]}]},
              {"name": "eve"}],
    "databases": [
      {"name": "news", "owner": "ann", "default_column": "body",
       "columns": [{"name": "title", "type": "text"}, {"name": "body", "type": "text"},
                   {"name": "tags", "type": "string"}, {"name": "price", "type": "decimal"},
                   {"name": "day", "type": "date"}],
       "records": [
         {"title": "Red fox", "body": "A fox ran. The red fox\r\nhid in a red, red barn.",
          "tags": ["wild", "two\nlines"], "price": "10.50", "day": "2020.01.31"},
         {"title": "Owls", "body": "An owl saw the fox, and then a long and quiet night went by."},
         {"title": "Fox", "body": "fox", "$state": "locked"}]},
      {"name": "notes", "owner": "ann", "charset": "big5", "default_column": "body",
       "columns": [{"name": "tags", "type": "string"}, {"name": "body", "type": "text"}],
       "records": [{"body": "成功的 fox", "tags": ["甲", "乙"]}]}],
    "views": [{"name": "both", "owner": "ann", "members": ["news", "notes"], "default_column": "story",
               "columns": [{"name": "story", "from": "body"}, "title"]}]})"_json;
}

// One member of each column of a record, by the column's name.
inline Json ByColumn(const Json& record, const char* member) {
  Json members = Json::object();
  for (const Json& column : record.at("columns")) members[column.at("name")] = column.at(member);
  return members;
}
