#include "platform/locale_text.h"

#include <langinfo.h>

#include <climits>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "platform/cp437.h"
#include "platform/utf8.h"

namespace platform {
namespace {

bool IsControl(uint32_t cp) { return cp < 0x20 || cp == 0x7F; }

// One strict UTF-8 character at text[*pos]; false for bytes that are
// none, a character cut short by the end of the text included.
bool DecodeUtf8At(std::string_view text, size_t* pos, uint32_t* cp) {
  const size_t used = DecodeUtf8(text.substr(*pos), cp);
  if (used == 0 || *cp == kNotACharacter) return false;
  *pos += used;
  return true;
}

// One character in the process's locale; false for bytes that are none.
bool DecodeOther(std::string_view text, size_t* pos, uint32_t* cp) {
  std::mbstate_t state{};
  wchar_t wide = 0;
  const size_t used = std::mbrtowc(&wide, text.data() + *pos, text.size() - *pos, &state);
  if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2)) return false;
  *cp = static_cast<uint32_t>(wide);
  *pos += used == 0 ? 1 : used;  // a NUL is one byte
  return true;
}

}  // namespace

LocaleCharset UserLocaleCharset() {
  if (std::setlocale(LC_CTYPE, "") == nullptr) return LocaleCharset::kBytes;
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr || std::strcmp(codeset, "ANSI_X3.4-1968") == 0) {
    return LocaleCharset::kBytes;
  }
  if (std::strcmp(codeset, "UTF-8") == 0) return LocaleCharset::kUtf8;
  return LocaleCharset::kOther;
}

std::string Cp437ToLocale(std::string_view cp437, LocaleCharset charset) {
  if (charset == LocaleCharset::kBytes) return std::string(cp437);
  std::string out;
  out.reserve(cp437.size());
  for (const char c : cp437) {
    const uint8_t ch = static_cast<uint8_t>(c);
    const uint16_t cp = ch < 0x80 ? ch : Cp437CodePoint(ch);
    if (charset == LocaleCharset::kUtf8) {
      AppendUtf8(cp, &out);
      continue;
    }
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    const size_t n = std::wcrtomb(bytes, static_cast<wchar_t>(cp), &state);
    if (n == static_cast<size_t>(-1)) {
      out.push_back('?');
    } else {
      out.append(bytes, n);
    }
  }
  return out;
}

std::string RefusalText(const LocaleRefusal& refusal) {
  if (refusal.notACharacter) {
    std::string bytes;
    for (const char c : refusal.written) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%02Xh", static_cast<unsigned>(static_cast<uint8_t>(c)));
      bytes += (bytes.empty() ? "" : " ") + std::string(hex);
    }
    return "byte " + bytes + " is no character of the locale's character set";
  }
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(refusal.codePoint));
  return "the character '" + refusal.written + "' (" + code + ") has no code page 437 form";
}

bool LocaleToCp437(std::string_view text, LocaleCharset charset, std::string* cp437,
                   LocaleRefusal* refusal) {
  cp437->clear();
  if (charset == LocaleCharset::kBytes) {
    cp437->assign(text);
    return true;
  }
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t start = pos;
    uint32_t cp = 0;
    const bool decoded = charset == LocaleCharset::kUtf8 ? DecodeUtf8At(text, &pos, &cp)
                                                         : DecodeOther(text, &pos, &cp);
    if (!decoded) {
      *refusal = LocaleRefusal{};
      refusal->notACharacter = true;
      refusal->written = std::string(text.substr(start, 1));
      return false;
    }
    const uint8_t ch = cp < 0x80 || IsControl(cp) ? static_cast<uint8_t>(cp) : Cp437FromCodePoint(cp);
    if (ch == 0 && cp != 0) {
      *refusal = LocaleRefusal{};
      refusal->written = std::string(text.substr(start, pos - start));
      refusal->codePoint = cp;
      return false;
    }
    cp437->push_back(static_cast<char>(ch));
  }
  return true;
}

}  // namespace platform
