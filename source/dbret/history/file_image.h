// Small disk files that are put together, and taken apart, in memory.
#pragma once

#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "store/file.h"

namespace kvo {

template <Stored T>
void ImageAppendArray(std::string& image, std::span<T> items) {
  if (!items.empty()) image.append(reinterpret_cast<const char*>(items.data()), items.size_bytes());
}

template <Stored T>
void ImageAppend(std::string& image, const T& item) {
  ImageAppendArray(image, std::span(&item, 1));
}

inline void ImageAppendText(std::string& image, std::string_view text) {
  image.append(text).push_back('\0');
}

// These take from the front of `rest`, or answer that it is too short without raising an error.
template <Stored T>
bool ImageTakeArray(std::string_view& rest, std::span<T> items) {
  if (rest.size() < items.size_bytes()) return false;
  if (!items.empty()) std::memcpy(items.data(), rest.data(), items.size_bytes());
  rest.remove_prefix(items.size_bytes());
  return true;
}

template <Stored T>
bool ImageTake(std::string_view& rest, T& item) {
  return ImageTakeArray(rest, std::span(&item, 1));
}

// The zero that ends the text is taken too.
std::optional<std::string_view> ImageTakeText(std::string_view& rest);

std::optional<std::string> ImageLoad(const std::string& path);
// A failure leaves no file.
bool ImageCreate(const std::string& path, std::string_view image);
// Whenever the process dies, the file is as it was or holds the whole image.
bool ImageReplace(const std::string& path, std::string_view image);
// Where ImageReplace writes the new image before it takes the file's name. A process that dies in
// between leaves it there.
inline std::string ImageDraftPath(const std::string& path) { return path + ".NEW"; }

}  // namespace kvo
