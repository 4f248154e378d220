/*
 * Gives a test a directory of its own under the system's temporary one, where the input files lie
 * beside the home that is built from them. Load goes through TryLoad, which writes the records and
 * then the catalog before host::Load reads them. Open makes that home the kernel's, and the
 * destructor closes it before it deletes the directory.
 */
#include "support/test_home.h"

#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

#include "kvokernel.h"

namespace fs = std::filesystem;

TestHome::TestHome() {
  std::random_device random;
  do {
    // create_directory answers false for a directory that exists already, and then another number
    // is drawn.
    root_ = fs::temp_directory_path() / ("kvo-test-" + std::to_string(random()));
  } while (!fs::create_directory(root_));
  home_ = root_ / "home";
}

TestHome::~TestHome() {
  if (is_open_) YKF_CloseHome();
  std::error_code ignored;
  // With an error code remove_all reports a failure instead of throwing, which a destructor must
  // not do.
  fs::remove_all(root_, ignored);
}

void TestHome::Load(nlohmann::json catalog) {
  const host::LoadResult result = TryLoad(std::move(catalog));
  if (!result.ok) throw std::runtime_error(result.fault);
}

host::LoadResult TestHome::TryLoad(nlohmann::json catalog) {
  if (catalog.contains("databases")) {
    for (nlohmann::json& database : catalog["databases"]) {
      if (!database.contains("records") || !database["records"].is_array()) continue;
      std::string lines;
      for (const nlohmann::json& record : database["records"]) {
        lines += record.is_null() ? "{}" : record.dump();
        lines += '\n';
      }
      const std::string name = database.value("name", "records") + ".jsonl";
      WriteInput(name, lines);
      // The array gives way to the name of its file, so databases need different names: two
      // without one would share records.jsonl.
      database["records"] = name;
    }
  }
  return host::Load(home_, WriteInput("catalog.json", catalog.dump(1)));
}

fs::path TestHome::WriteInput(std::string_view name, std::string_view content) {
  const fs::path path = root_ / std::u8string(name.begin(), name.end());
  std::ofstream file(path, std::ios::binary);
  file << content;
  if (!file.flush()) throw std::runtime_error("cannot write " + std::string(name));
  return path;
}

void TestHome::Open() {
  if (!YKF_OpenHome(reinterpret_cast<const char*>(home_.u8string().c_str()))) {
    throw std::runtime_error("cannot open the home: " + std::to_string(Y_GetLastError()));
  }
  is_open_ = true;
}
