/*
 * Turns documents into plain text and offers the HTML and XML readers to outside callers.
 * DocumentText chooses by format: plain text is copied, markup goes to its reader, and other
 * formats pass through a temporary file that the filter module writes. The filter entry points
 * write the text to a file, and the trace procedures hand it to a callback.
 */
#include "text/document_text.h"

#include <memory>

#include "failure.h"
#include "kvokernel.h"

namespace kernel {
namespace {

using MarkupReader = bool (*)(std::string_view document, int32_t charset, std::string& text);

// Serves as the deleter in ModuleText, so it also runs after a failure whose error the caller
// still has to see.
void DeleteQuietly(const char* path) {
  Y_LockupError();
  Y_DeleteFile(path);
  Y_UnlockError();
}

bool ModuleText(const char* format_name, std::string_view document, int32_t charset,
                std::string& text) {
  char path[Y_PATH_SIZE];
  if (!Y_MakeTempFileName(nullptr, path)) return false;
  // Owns the file, not the memory: `path` is a local array, declared earlier so that it still
  // exists when the deleter runs.
  const std::unique_ptr<const char, void (*)(const char*)> temporary(path, DeleteQuietly);
  tagHYFSTATUS status;
  if (!Y_OEMFilterDoc(format_name, document.data(), document.size(), charset, path) ||
      !Y_GetFileStatus(path, &status, Y_ERROR_FILE_OPEN)) {
    return false;
  }
  text.resize(static_cast<size_t>(status.size));
  const int64_t length = Y_UploadFromFile(path, text.data(), text.size());
  // Cuts the buffer to what was really read; a failed read leaves it empty.
  text.resize(length < 0 ? 0 : static_cast<size_t>(length));
  return length >= 0;
}

bool WriteTextFile(const char* path, std::string_view text) {
  tagHYFILE* file = Y_CreateFile(path, Y_FILE_UPDATE);
  if (file == nullptr) return false;
  Y_WriteFile(file, text.data(), text.size());
  return Y_CloseFile(file) != 0;
}

// The file is written before the outcome is judged, so a document that ends inside markup still
// delivers the text that came before.
bool FilterMarkup(MarkupReader read, std::string_view document, int32_t charset,
                  const char* text_path) {
  return Guarded(false, [&] {
    std::string text;
    const bool is_whole = read(document, charset, text);
    if (!WriteTextFile(text_path, text)) return false;
    if (!is_whole) return Fail(YKE_FILTER_TRUNCATED);
    return !text.empty() || Fail(YKE_FILTER_EMPTY);
  });
}

// The reader is a template argument so that each instance has the plain signature of a trace
// procedure. The callback gets a pointer that is valid only during the call.
template <MarkupReader kRead>
int TraceMarkup(const char* document, size_t size, int32_t charset, YKF_TraceCallback callback,
                void* argument) {
  return Guarded(-1, [&] {
    std::string text;
    kRead({document, size}, charset, text);
    return callback(argument, text.c_str(), text.size());
  });
}

}  // namespace

bool DocumentText(uint16_t format, const char* format_name, std::string_view document,
                  int32_t charset, std::string& text) {
  text.clear();
  if (format == YKS_FORMAT_TEXT) {
    text = document;
  } else if (format == YKS_FORMAT_HTML) {
    // The result is dropped on purpose of the contract here: a document cut off inside markup
    // still counts as a success, with the text up to there.
    HtmlText(document, charset, text);
  } else if (format == YKS_FORMAT_XML) {
    XmlText(document, charset, text);
  } else if (Y_OEMFilterExist(format_name)) {
    return ModuleText(format_name, document, charset, text);
  }
  return true;
}

}  // namespace kernel

YKF_TraceProc YKF_CheckTraceProc(uint16_t format) {
  if (format == YKS_FORMAT_HTML) return kernel::TraceMarkup<kernel::HtmlText>;
  if (format == YKS_FORMAT_XML) return kernel::TraceMarkup<kernel::XmlText>;
  return nullptr;
}

int YKF_FilterHTML(const char* document, size_t size, int32_t charset, const char* text_path) {
  return kernel::FilterMarkup(kernel::HtmlText, {document, size}, charset, text_path);
}

int YKF_FilterXML(const char* document, size_t size, int32_t charset, const char* text_path) {
  return kernel::FilterMarkup(kernel::XmlText, {document, size}, charset, text_path);
}
