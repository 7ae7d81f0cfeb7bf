#include "platform/runlayer/quote.h"

#include <cstdio>

namespace runlayer {

namespace {

// Length of the well-formed UTF-8 sequence at the start of s (no overlong forms, no surrogates,
// nothing above U+10FFFF), or 0.
std::size_t Utf8SequenceLength(std::string_view s, unsigned* codePoint = nullptr) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  std::size_t n = 0;
  unsigned min = 0;
  if (b0 < 0x80) {
    if (codePoint) *codePoint = b0;
    return 1;
  }
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
    min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  unsigned cp = b0 & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  if (codePoint) *codePoint = cp;
  return n;
}

}  // namespace

std::string QuoteForMessage(std::string_view text, std::size_t maxChars) {
  std::string out;
  std::size_t chars = 0;
  std::size_t i = 0;
  while (i < text.size() && chars < maxChars) {
    const auto b = static_cast<unsigned char>(text[i]);
    unsigned cp = 0;
    const std::size_t n = Utf8SequenceLength(text.substr(i), &cp);
    // XML cannot carry controls (even as references) nor U+FFFE and U+FFFF.
    if (n > 0 && cp >= 0x20 && cp != 0x7F && cp != 0xFFFE && cp != 0xFFFF) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", b);
      out += buf;
      ++i;
    }
    ++chars;
  }
  if (i < text.size()) out += "...";
  return out;
}

std::string PrintableText(std::string_view text) {
  return QuoteForMessage(text, std::string_view::npos);
}

std::size_t FirstUnprintableByte(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    unsigned cp = 0;
    const std::size_t n = Utf8SequenceLength(text.substr(i), &cp);
    if (n == 0 || (cp < 0x20 && cp != '\t') || cp == 0x7F) return i;
    i += n;
  }
  return std::string_view::npos;
}

int FirstBadUtf8Line(std::string_view text) {
  int line = 1;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '\n') ++line;
    const std::size_t n = Utf8SequenceLength(text.substr(i));
    if (n == 0) return line;
    i += n;
  }
  return 0;
}

}  // namespace runlayer
