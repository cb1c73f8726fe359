// A GDK key as the runtime core's key text.
#pragma once

#include <gdk/gdk.h>

#include <optional>
#include <string>
#include <vector>

namespace rt::gtk {

// Return chr(13), keypad Enter chr(3), Escape chr(27), Backspace chr(8), Tab chr(9), the arrows
// chr(28) to chr(31) (left, right, up, down), forward Delete chr(127), a key that types a
// character that character in UTF-8; nothing for keys without text (Shift, F1, Home and the like).
std::optional<std::string> KeyText(unsigned keyval);

// Text an input method committed, one key text per character; an invalid tail is dropped.
std::vector<std::string> CommittedKeyTexts(const char *utf8);

// The key text the event's key gives in the first layout group that types Latin letters, when
// the event's own group is another one: the key a shortcut falls back to.
std::optional<std::string> LatinGroupKeyText(const GdkEventKey &event);

}  // namespace rt::gtk
