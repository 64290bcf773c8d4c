#include "setup/address_field.h"

#include <cstdint>

namespace tarvo {
namespace {

constexpr size_t kPartChars = 6;

// The text from begin up to end (npos: the end of the text); empty when end
// comes before begin.
std::string Between(const std::string& text, size_t begin, size_t end) {
  if (end == std::string::npos) end = text.size();
  if (begin >= end || begin >= text.size()) return {};
  return text.substr(begin, end - begin);
}

// A part's value: 0 unless it is all digits; false when it is above 65535.
bool PartValue(const std::string& part, uint16_t* value) {
  *value = 0;
  const std::string digits = part.substr(0, kPartChars);
  if (digits.empty()) return true;
  uint32_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return true;
    n = n * 10 + static_cast<uint32_t>(c - '0');
  }
  if (n > 0xFFFF) return false;
  *value = static_cast<uint16_t>(n);
  return true;
}

}  // namespace

std::string AddressFieldText(const FidoAddress& address) {
  if (address.zone == 0) return {};
  return AddressText(address);
}

bool ParseAddressField(const std::string& text, FidoAddress* address) {
  const size_t colon = text.find(':');
  const size_t slash = text.find('/');
  const size_t dot = text.find('.');
  const std::string zone = colon == std::string::npos ? text : text.substr(0, colon);
  const std::string net = colon == std::string::npos || slash == std::string::npos
                              ? std::string()
                              : Between(text, colon + 1, slash);
  const std::string node = slash == std::string::npos ? Between(text, 0, dot)
                                                      : Between(text, slash + 1, dot);
  const std::string point = dot == std::string::npos ? text : text.substr(dot + 1);

  uint16_t parts[4];
  const std::string* texts[4] = {&zone, &net, &node, &point};
  for (int i = 0; i < 4; ++i) {
    if (!PartValue(*texts[i], &parts[i])) return false;
  }
  // The record keeps each part as 16 bits.
  address->zone = static_cast<int16_t>(parts[0]);
  address->net = static_cast<int16_t>(parts[1]);
  address->node = static_cast<int16_t>(parts[2]);
  address->point = static_cast<int16_t>(parts[3]);
  return true;
}

}  // namespace tarvo
