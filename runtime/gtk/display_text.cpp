/*
 * Makes a core String showable by GTK: Mac Roman and UTF-16 strings are converted to UTF-8, others
 * are taken as their bytes, and GLib replaces any invalid sequence with U+FFFD.
 */
#include "runtime/gtk/display_text.h"

#include <glib.h>

#include "runtime/core/encoding.h"

namespace rt::gtk {

namespace {

String InUtf8(const String &text) {
  uint32_t encoding = text.Encoding();
  return encoding == kEncodingMacRoman || encoding == kEncodingUTF16 ? ConvertEncoding(text, kEncodingUTF8) : text;
}

std::string Valid(std::string_view bytes) {
  if (g_utf8_validate_len(bytes.data(), bytes.size(), nullptr)) return std::string(bytes);
  gchar *valid = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
  std::string result(valid);
  g_free(valid);
  return result;
}

// UTF-8 continuation bytes have the form 10xxxxxx; every other byte begins a character or stands
// alone.
bool StartsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

}  // namespace

std::string DisplayText(const String &text) { return Valid(InUtf8(text).Bytes()); }

std::string DisplayText(const String &text, size_t count, bool end) {
  String utf8 = InUtf8(text);
  std::string_view bytes = utf8.Bytes();
  // Characters are counted by their first bytes; a stray byte counts as one, as it shows as one.
  size_t seen = 0;
  if (end) {
    size_t from = bytes.size();
    while (from > 0 && seen < count) {
      --from;
      if (StartsCharacter(bytes[from])) ++seen;
    }
    bytes.remove_prefix(from);
  } else {
    size_t to = 0;
    // After `count` characters the loop still takes their continuation bytes: for "héllo" and a
    // count of 2 it takes h, C3 and A9, and stops at the first l.
    while (to < bytes.size() && (seen < count || !StartsCharacter(bytes[to]))) {
      if (StartsCharacter(bytes[to])) ++seen;
      ++to;
    }
    bytes = bytes.substr(0, to);
  }
  return Valid(bytes);
}

}  // namespace rt::gtk
