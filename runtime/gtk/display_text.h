// Text as GTK may show it. Widgets take UTF-8 only; a name read from a damaged preferences file,
// or a string in another encoding, would otherwise make Pango complain and show nothing useful.
#pragma once

#include <cstddef>
#include <string>

#include "runtime/core/string.h"

namespace rt::gtk {

// The string in UTF-8, each byte that is not part of a character shown as U+FFFD.
std::string DisplayText(const String &text);
// The same, of at most `count` characters of the string: its last ones when `end`, else its
// first. A label lays out all it is given, so a long text gets only what its box can show.
std::string DisplayText(const String &text, size_t count, bool end);

}  // namespace rt::gtk
