/*
 * Opens and reads the files a load needs and puts the kernel's last error into words. Faults are
 * raised with Reject at the node that led to them, which gives the caller their place.
 */
#include "load/input.h"

#include "kvokernel.h"

namespace host {

namespace fs = std::filesystem;

std::string PathText(const fs::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

// An absolute name replaces the folder, as the path operator works.
fs::path NamedPath(const fs::path& folder, const JsonNode& name) {
  const std::string_view text = AsText(name);
  return folder / std::u8string(text.begin(), text.end());
}

std::ifstream OpenInput(const fs::path& path, const JsonNode& name) {
  std::error_code ignored;
  std::ifstream file(path, std::ios::binary);
  // Opening a directory can succeed on some platforms and fail only when read, so it is ruled out
  // here.
  if (!file || fs::is_directory(path, ignored)) Reject(name, "cannot read " + PathText(path));
  return file;
}

std::string ReadInput(const fs::path& path, const JsonNode& name) {
  std::ifstream file = OpenInput(path, name);
  std::string content;
  // The last, partly filled block makes read fail yet has a positive count, so the loop goes by
  // the count.
  for (char block[1 << 14]; file.read(block, sizeof block).gcount() > 0;) {
    content.append(block, static_cast<size_t>(file.gcount()));
  }
  if (file.bad()) Reject(name, "cannot read " + PathText(path));
  return content;
}

std::string KernelReason() {
  char prompt[Y_PROMPT_SIZE];
  Y_GetLastErrorPrompt(prompt, sizeof prompt);
  const int32_t code = Y_GetLastError();
  // For a bad definition the prompt alone is the reason; other errors also show their code.
  if (code == YKE_BAD_DEFINITION) return prompt;
  return "error " + std::to_string(code) + (*prompt != '\0' ? ": " : "") + prompt;
}

void Check(int succeeded, const JsonNode& node) {
  if (!succeeded) Reject(node, KernelReason());
}

}  // namespace host
