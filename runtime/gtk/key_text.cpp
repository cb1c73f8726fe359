/*
 * Turns GDK keys into the core's key texts: fixed codes for Enter, Escape, Backspace, Tab, the
 * arrows and Delete, and otherwise the key's Unicode character in UTF-8. Input method commits are
 * split into one text per character. For shortcuts, the key's text is looked up again in the
 * lowest layout group that types any Latin letter, found by scanning a to z.
 */
#include "runtime/gtk/key_text.h"

namespace rt::gtk {
namespace {

// The lowest group in which some key types a Latin letter; -1 when none does.
int FirstLatinGroup(GdkKeymap *keymap) {
  int first = -1;
  for (guint letter = GDK_KEY_a; letter <= GDK_KEY_z; ++letter) {
    GdkKeymapKey *keys = nullptr;
    gint count = 0;
    if (!gdk_keymap_get_entries_for_keyval(keymap, letter, &keys, &count)) continue;
    for (gint i = 0; i < count; ++i) {
      if (first < 0 || keys[i].group < first) first = keys[i].group;
    }
    g_free(keys);
    // No group is lower than 0, so the scan can stop at once.
    if (first == 0) break;
  }
  return first;
}

}  // namespace

std::optional<std::string> KeyText(unsigned keyval) {
  auto code = [](char c) { return std::optional<std::string>(std::string(1, c)); };
  switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_ISO_Enter:
      return code(13);
    case GDK_KEY_KP_Enter:
      return code(3);
    case GDK_KEY_Escape:
      return code(27);
    case GDK_KEY_BackSpace:
      return code(8);
    case GDK_KEY_Tab:
    case GDK_KEY_KP_Tab:
    case GDK_KEY_ISO_Left_Tab:  // Shift+Tab
      return code(9);
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      return code(28);
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      return code(29);
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
      return code(30);
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
      return code(31);
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete:
      return code(127);
    default:
      break;
  }
  gunichar c = gdk_keyval_to_unicode(keyval);
  // A keyval with no Unicode character maps to 0, which this test also rejects.
  if (c < 32 || c == 127) return std::nullopt;  // no text, or a control character
  char utf8[8];
  int length = g_unichar_to_utf8(c, utf8);
  return std::string(utf8, static_cast<size_t>(length));
}

std::vector<std::string> CommittedKeyTexts(const char *utf8) {
  std::vector<std::string> texts;
  const char *end = nullptr;
  // `end` lands on the first invalid byte or the terminator, so only the valid prefix is split;
  // "é!" gives two texts, "é" of two bytes and "!".
  g_utf8_validate(utf8, -1, &end);
  for (const char *c = utf8; c < end;) {
    const char *next = g_utf8_next_char(c);
    texts.emplace_back(c, next);
    c = next;
  }
  return texts;
}

std::optional<std::string> LatinGroupKeyText(const GdkEventKey &event) {
  GdkKeymap *keymap = gdk_keymap_get_for_display(gdk_display_get_default());
  int group = FirstLatinGroup(keymap);
  // In the Latin group already, the key's own text is the one the shortcut uses.
  if (group < 0 || group == event.group) return std::nullopt;
  guint keyval = 0;
  if (!gdk_keymap_translate_keyboard_state(keymap, event.hardware_keycode, static_cast<GdkModifierType>(event.state),
                                           group, &keyval, nullptr, nullptr, nullptr)) {
    return std::nullopt;
  }
  return KeyText(keyval);
}

}  // namespace rt::gtk
