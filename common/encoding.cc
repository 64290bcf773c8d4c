#include "common/encoding.h"

#include <algorithm>

namespace tarvo {

std::string GetLengthPrefixed(const uint8_t* field, size_t n) {
  // A damaged length byte never reads past the field.
  size_t length = std::min<size_t>(field[0], n);
  return std::string(reinterpret_cast<const char*>(field + 1), length);
}

void PutLengthPrefixed(uint8_t* field, size_t n, const std::string& value) {
  // The length byte holds at most 255, whatever the field's capacity.
  size_t length = std::min({value.size(), n, size_t{255}});
  field[0] = static_cast<uint8_t>(length);
  std::copy_n(value.data(), length, reinterpret_cast<char*>(field + 1));
}

std::string GetFixed(const uint8_t* field, size_t n) {
  const uint8_t* end = std::find(field, field + std::min<size_t>(n, 255), uint8_t{0});
  return std::string(reinterpret_cast<const char*>(field), static_cast<size_t>(end - field));
}

void PutFixed(uint8_t* field, size_t n, const std::string& value) {
  if (n == 0) return;
  // Always NUL-terminated: a value that fills the field loses its last
  // character to the terminator.
  size_t length = std::min(value.size(), n - 1);
  std::copy_n(value.data(), length, reinterpret_cast<char*>(field));
  field[length] = 0;
}

}  // namespace tarvo
