#include "credentials/locale_text.h"

#include <cwchar>

#include "credentials/utf8.h"

namespace pkigen::credentials {

std::u32string decodeLocaleText(std::string_view bytes) {
  static_assert(sizeof(wchar_t) == sizeof(char32_t), "wide characters must hold any code point");
  std::u32string text;
  std::mbstate_t state{};
  std::size_t at = 0;
  while (at < bytes.size()) {
    wchar_t character = 0;
    const std::size_t used = std::mbrtowc(&character, bytes.data() + at, bytes.size() - at, &state);
    // glibc's UTF-8 takes the old five- and six-byte forms and values past U+10FFFF, which
    // are no characters; like any other undecodable bytes they are kept one by one.
    const auto decoded = static_cast<char32_t>(character);
    const bool noCharacter = !isScalarValue(decoded);
    if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2) || noCharacter) {
      // Undecodable here, or cut short by the end of the text: keep the one byte and go on.
      text.push_back(0xDC00 + static_cast<unsigned char>(bytes[at]));
      state = std::mbstate_t{};
      ++at;
      continue;
    }
    text.push_back(decoded);
    at += used == 0 ? 1 : used;  // 0: the byte was NUL
  }
  return text;
}

}  // namespace pkigen::credentials
