/*
 * Loads whole files into memory and writes them back, with ImageReplace going through a draft that
 * is renamed over the old file only once it is written and closed.
 */
#include "history/file_image.h"

namespace kvo {
namespace {

void DeleteQuietly(const std::string& path) {
  const ErrorLock lock;
  Y_DeleteFile(path.c_str());
}

}  // namespace

std::optional<std::string_view> ImageTakeText(std::string_view& rest) {
  const size_t length = rest.find('\0');
  // Without a zero `rest` stays untouched; an empty text is a valid answer. The view points into
  // the caller's image and lives no longer.
  if (length == std::string_view::npos) return std::nullopt;
  const std::string_view text = rest.substr(0, length);
  rest.remove_prefix(length + 1);
  return text;
}

std::optional<std::string> ImageLoad(const std::string& path) {
  const File file = FileOpen(DiskFileOps(), path, Y_FILE_READ);
  const std::optional<uint32_t> size = file ? FileSeekEnd(file) : std::nullopt;
  if (!size) return std::nullopt;
  std::string image(*size, '\0');
  if (!FileReadArray(file, 0, std::span(image))) return std::nullopt;
  return image;
}

bool ImageCreate(const std::string& path, std::string_view image) {
  File file = FileCreate(DiskFileOps(), path);
  if (!file) return false;
  if (FileWriteBytes(file, std::as_bytes(std::span(image))) && FileClose(file)) return true;
  // Closed before the delete, as some systems will not delete an open file.
  file.reset();
  DeleteQuietly(path);
  return false;
}

bool ImageReplace(const std::string& path, std::string_view image) {
  const std::string draft = ImageDraftPath(path);
  if (!ImageCreate(draft, image)) return false;
  if (Y_RenameFile(draft.c_str(), path.c_str())) return true;
  DeleteQuietly(draft);
  return false;
}

}  // namespace kvo
