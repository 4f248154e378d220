// A temporary home for one test. docs/catalog.md lists what a catalog can hold.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string_view>

#include "load.h"

class TestHome {
 public:
  TestHome();
  // Closes the home if Open was called, and removes it.
  ~TestHome();
  TestHome(const TestHome&) = delete;
  TestHome& operator=(const TestHome&) = delete;

  const std::filesystem::path& path() const { return home_; }

  // Loads a catalog in which the "records" of a database may be an array of the records
  // themselves. May be called again to reload. Throws std::runtime_error with the fault.
  void Load(nlohmann::json catalog);
  // The same, but answers the fault.
  host::LoadResult TryLoad(nlohmann::json catalog);

  // Writes a file beside the catalog, which can then name it, and answers its path.
  std::filesystem::path WriteInput(std::string_view name, std::string_view content);

  // Makes this the kernel's home. Throws when that fails.
  void Open();

 private:
  std::filesystem::path root_;  // holds the input files and the home
  std::filesystem::path home_;
  bool is_open_ = false;
};
