// Quoting a piece of an input file inside an error message: a hostile line (megabytes long, with
// NUL or terminal control bytes) must give a short, printable, single-line message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace runlayer {

// At most maxChars characters of text (UTF-8; a cut never splits a character), followed by
// "..." when text was longer. Bytes below 0x20, 0x7F, bytes that are not well-formed UTF-8 and
// the noncharacters U+FFFE and U+FFFF are written as \xNN, so the result prints on one line
// whatever the input held, and any XML or JSON writer carries it.
std::string QuoteForMessage(std::string_view text, std::size_t maxChars = 80);

// The whole of text, escaped as QuoteForMessage does: for names and messages in results files
// (JUnit, summaries), which must be well-formed whatever the file names or outputs held.
std::string PrintableText(std::string_view text);

// The offset of the first byte of text that is a control character (below 0x20 except tab, or
// 0x7F) or not part of well-formed UTF-8; npos when there is none.
std::size_t FirstUnprintableByte(std::string_view text);

// The line (from 1) of the first byte sequence that is not well-formed UTF-8; 0 when all are.
int FirstBadUtf8Line(std::string_view text);

}  // namespace runlayer
