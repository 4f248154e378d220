/*
 * Turns a document into plain text by having a filter write to a temporary file, then loads that
 * file and makes it the column's value in the record. HTML and XML each have a filter function of
 * their own, while other formats are looked up by name among the OEM filters. The temporary file
 * lasts no longer than the call.
 */
#include "deliver/document_filter.h"

#include "base/guards.h"

namespace kvo {
namespace {

bool IsMarkup(uint16_t format) { return format == YKS_FORMAT_HTML || format == YKS_FORMAT_XML; }

// A document that is cut short or empty has given what text it has.
bool FilterMarkup(const tagYKS_DATAColumn& document, Charset charset, const char* path) {
  const auto filter = document.format == YKS_FORMAT_HTML ? YKF_FilterHTML : YKF_FilterXML;
  return filter(document.value, document.length, charset, path) ||
         Y_GetLastError() == YKE_FILTER_TRUNCATED || Y_GetLastError() == YKE_FILTER_EMPTY;
}

bool ReferToFile(tagYKS_DATADesc& data, tagYKS_DATAColumn& column, const char* path) {
  tagHYFSTATUS status{};
  if (!Y_GetFileStatus(path, &status, Y_ERROR_FILE_OPEN)) return false;
  // Comes before the allocation, which takes its size from the file.
  if (status.size > INT32_MAX) return Fail(ErrorCode::kFileTooLarge, path);
  std::string text(static_cast<size_t>(status.size), '\0');
  const int64_t length = Y_UploadFromFile(path, text.data(), text.size());
  // A negative length is a failed read; zero passes and gives the column an empty text.
  return length >= 0 &&
         YKF_ReferDBDataRecord(&data, &column, text.data(), static_cast<size_t>(length));
}

}  // namespace

bool ColumnTextFilter(tagYKS_DATADesc& data, tagYKS_DATAColumn& document, Charset charset) {
  tagYKS_FormatDict format{};
  if (!IsMarkup(document.format)) {
    if (!YKF_GetFormatDict(document.format, &format)) return false;
    if (!Y_OEMFilterExist(format.name)) return true;
  }
  char path[Y_PATH_SIZE];
  if (!Y_MakeTempFileName(nullptr, path)) return false;
  // Set up once the file name exists, so that each later return, failed ones included, removes the
  // file.
  const ScopeExit remove_file([&path] {
    const ErrorLock lock;
    Y_DeleteFile(path);
  });
  const bool is_filtered =
      IsMarkup(document.format)
          ? FilterMarkup(document, charset, path)
          : Y_OEMFilterDoc(format.name, document.value, document.length, charset, path) != 0;
  return is_filtered && ReferToFile(data, document, path);
}

}  // namespace kvo
