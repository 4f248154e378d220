// A document filter for the tests. The text of the format "mirror" is the document read backwards.
#include <iterator>
#include <string>

#include "jxrkit.h"

extern "C" Y_EXPORT int FilterExist(const char* format) { return YSTRCMPI(format, "mirror") == 0; }

extern "C" Y_EXPORT int FilterDoc(const char*, const void* document, size_t size, int32_t,
                                  const char* text_path) {
  const auto* bytes = static_cast<const char*>(document);
  const std::string text(std::make_reverse_iterator(bytes + size),
                         std::make_reverse_iterator(bytes));
  tagHYFILE* file = Y_CreateFile(text_path, Y_FILE_UPDATE);
  if (file == nullptr) return 0;
  Y_WriteFile(file, text.data(), text.size());
  return Y_CloseFile(file);
}
