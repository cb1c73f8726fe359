// The desktop backend's translations, which need no display: hot keys into keybinder
// accelerators, GDK keys into the core's key texts, menu texts into GTK mnemonic labels, strings
// into text GTK can show. Then the backend on an X server of its own (on_private_display.sh):
// keyboard order, the keys that press buttons, control sizes, dialog icons, hot keys the server
// keeps, and keys as keyboard layouts type them.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/hotkey_menu.h"
#include "app/store/preferences.h"
#include "app/windows/about_window.h"
#include "app/windows/ask_for_text_window.h"
#include "app/windows/preferences_window.h"
#include "runtime/core/clipboard.h"
#include "runtime/core/runtime.h"
#include "runtime/core/string.h"
#include "runtime/core/window_list.h"
#include "runtime/gtk/display_text.h"
#include "runtime/gtk/gtk_backend.h"
#include "runtime/gtk/gtk_dialogs.h"
#include "runtime/gtk/key_text.h"
#include "runtime/gtk/mac_key_codes.h"
#include "runtime/gtk/menu_bar_view.h"

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's runtime, which takes malloc over, counts the heap in use itself.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
constexpr int kMemoryRounds = 100;  // each allocation is slow there: its stack is unwound in full
#else
constexpr int kMemoryRounds = 1000;
#endif

// Last: Xlib's macros (Status, None, Bool) would clash with the names above.
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace {

using rt::gtk::HotKeyAccelerator;
using rt::gtk::KeyText;

// Every key the preferences editor offers, by its Mac key code.
constexpr uint32_t kHotKeyCodes[] = {122, 120, 99,  118, 96,  97,  98,  100, 101, 109, 103,
                                     111, 105, 107, 113, 106, 53,  48,  49,  126, 125, 123,
                                     124, 51,  36,  117, 114, 116, 121, 115, 119};

TEST(HotKeyAccelerator, EveryKeyOfTheEditorNamesAnX11Key) {
  for (uint32_t code : kHotKeyCodes) {
    std::string accelerator = HotKeyAccelerator(code, 0);
    guint keyval = 0;
    GdkModifierType mods = GdkModifierType(0);
    gtk_accelerator_parse(accelerator.c_str(), &keyval, &mods);
    EXPECT_NE(keyval, 0u) << "key code " << code << " gives \"" << accelerator << "\"";
    EXPECT_EQ(mods, 0) << accelerator;
  }
}

TEST(HotKeyAccelerator, MacModifiersBecomeTheirX11Modifiers) {
  guint keyval = 0;
  GdkModifierType mods = GdkModifierType(0);
  // command 0x100, shift 0x200, option 0x800, control 0x1000
  gtk_accelerator_parse(HotKeyAccelerator(99, 0x100 | 0x200 | 0x800 | 0x1000).c_str(), &keyval, &mods);
  EXPECT_EQ(keyval, static_cast<guint>(GDK_KEY_F3));
  EXPECT_EQ(mods, GDK_SUPER_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK | GDK_CONTROL_MASK);

  gtk_accelerator_parse(HotKeyAccelerator(122, 0x800).c_str(), &keyval, &mods);
  EXPECT_EQ(keyval, static_cast<guint>(GDK_KEY_F1));
  EXPECT_EQ(mods, GDK_MOD1_MASK) << "option alone is Alt";

  // The Mac's caps lock (0x400) and the mouse button bit are no hot key modifiers.
  EXPECT_EQ(HotKeyAccelerator(99, 0x400 | 0x80), "F3");
}

TEST(HotKeyAccelerator, UnknownKeyCodeGivesNothing) {
  EXPECT_EQ(HotKeyAccelerator(0, 0), "");
  EXPECT_EQ(HotKeyAccelerator(200, 0x100), "");
}

TEST(KeyText, EditingKeysBecomeTheCoresControlCharacters) {
  const std::pair<guint, char> keys[] = {
      {GDK_KEY_Return, 13},   {GDK_KEY_KP_Enter, 3}, {GDK_KEY_Escape, 27},      {GDK_KEY_BackSpace, 8},
      {GDK_KEY_Tab, 9},       {GDK_KEY_ISO_Left_Tab, 9}, {GDK_KEY_Left, 28},    {GDK_KEY_Right, 29},
      {GDK_KEY_Up, 30},       {GDK_KEY_Down, 31},    {GDK_KEY_Delete, 127},     {GDK_KEY_KP_Left, 28},
  };
  for (const auto &[keyval, code] : keys) {
    EXPECT_EQ(KeyText(keyval), std::string(1, code)) << gdk_keyval_name(keyval);
  }
}

TEST(KeyText, TypedCharactersComeAsUtf8AndKeysWithoutTextAsNothing) {
  EXPECT_EQ(KeyText(GDK_KEY_w), "w");
  EXPECT_EQ(KeyText(GDK_KEY_W), "W");
  EXPECT_EQ(KeyText(GDK_KEY_space), " ");
  EXPECT_EQ(KeyText(GDK_KEY_KP_5), "5");
  EXPECT_EQ(KeyText(GDK_KEY_eacute), "\xC3\xA9");
  EXPECT_EQ(KeyText(GDK_KEY_EuroSign), "\xE2\x82\xAC");
  for (guint keyval : {GDK_KEY_Shift_L, GDK_KEY_Control_L, GDK_KEY_F3, GDK_KEY_Home, GDK_KEY_Page_Down,
                       GDK_KEY_dead_acute}) {
    EXPECT_FALSE(KeyText(keyval).has_value()) << gdk_keyval_name(keyval);
  }
}

// What an input method commits (IBus is another program) reaches KeyDown a character at a time.
TEST(KeyText, CommittedTextComesOneCharacterAtATimeAndBrokenBytesNotAtAll) {
  using rt::gtk::CommittedKeyTexts;
  using Texts = std::vector<std::string>;
  EXPECT_EQ(CommittedKeyTexts("\xC3\xA9"), Texts{"\xC3\xA9"});
  EXPECT_EQ(CommittedKeyTexts("a\xE6\x97\xA5\xF0\x9F\x98\x80 "), (Texts{"a", "\xE6\x97\xA5", "\xF0\x9F\x98\x80", " "}));
  EXPECT_EQ(CommittedKeyTexts("ok\xE6\x97"), (Texts{"o", "k"}));
  EXPECT_EQ(CommittedKeyTexts("x\xFFy"), Texts{"x"});
  EXPECT_EQ(CommittedKeyTexts(""), Texts{});
}

TEST(MnemonicLabel, AmpersandMarksTheMnemonicAndUnderscoresStayText) {
  EXPECT_EQ(rt::gtk::MnemonicLabel("&File"), "_File");
  EXPECT_EQ(rt::gtk::MnemonicLabel("Cu&t"), "Cu_t");
  EXPECT_EQ(rt::gtk::MnemonicLabel("Select &All"), "Select _All");
  EXPECT_EQ(rt::gtk::MnemonicLabel("About Tovra!"), "About Tovra!");
  EXPECT_EQ(rt::gtk::MnemonicLabel("Save && Quit"), "Save & Quit");
  EXPECT_EQ(rt::gtk::MnemonicLabel("snake_case"), "snake__case");
}

TEST(DisplayText, BrokenBytesShowAsReplacementAndOtherEncodingsAsUtf8) {
  using rt::gtk::DisplayText;
  EXPECT_EQ(DisplayText(rt::String("caf\xC3\xA9 \xE6\x97\xA5")), "caf\xC3\xA9 \xE6\x97\xA5");
  // A name from a damaged file: stray bytes and a cut-off character.
  EXPECT_EQ(DisplayText(rt::String(std::string_view("q\xFF\xFEz\xE6\x97", 6), rt::kEncodingNone)),
            "q\xEF\xBF\xBD\xEF\xBF\xBDz\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(DisplayText(rt::String(std::string_view("caf\x8E", 4), rt::kEncodingMacRoman)), "caf\xC3\xA9");
  EXPECT_EQ(DisplayText(rt::String()), "");
}

// A label is given only as many characters as it can show, from the end it shows: whole
// characters, however many bytes they take.
TEST(DisplayText, LongTextIsCutToWholeCharactersFromTheEndShown) {
  using rt::gtk::DisplayText;
  rt::String text("a\xC3\xA9z\xE6\x97\xA5");  // a, e acute, z, a three-byte character
  EXPECT_EQ(DisplayText(text, 2, true), "z\xE6\x97\xA5");
  EXPECT_EQ(DisplayText(text, 3, true), "\xC3\xA9z\xE6\x97\xA5");
  EXPECT_EQ(DisplayText(text, 2, false), "a\xC3\xA9");
  EXPECT_EQ(DisplayText(text, 10, false), DisplayText(text));
  EXPECT_EQ(DisplayText(rt::String(std::string_view("caf\x8E", 4), rt::kEncodingMacRoman), 1, true), "\xC3\xA9");
}

// The backend on the private display, opened once for the process. Without one these cases
// skip: they grab keys and put windows on the display.
class OnDisplay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static rt::GtkBackend *opened = [] {
      if (!std::getenv("TOVRA_PRIVATE_DISPLAY")) return static_cast<rt::GtkBackend *>(nullptr);
      int argc = 0;
      char **argv = nullptr;
      rt::GtkBackend *backend = rt::GtkBackend::Open(&argc, &argv).release();
      if (backend) rt::RuntimeInit(*backend);
      return backend;
    }();
    backend = opened;
  }

  void SetUp() override {
    if (!backend) GTEST_SKIP() << "needs an X server of its own (on_private_display.sh)";
  }

  void TearDown() override {
    if (!backend) return;
    while (!rt::OpenWindows().empty()) rt::OpenWindows().front()->Close();
    Settle(50);
  }

  // Runs the GTK loop until `done` holds; false when `milliseconds` pass first.
  static bool RunUntil(const std::function<bool()> &done, int milliseconds = 3000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      while (gtk_events_pending()) gtk_main_iteration();
      g_usleep(1000);
    }
    return true;
  }

  // Lets GTK and the core handle what comes in for `milliseconds`.
  static void Settle(int milliseconds) { RunUntil([] { return false; }, milliseconds); }

  // Calls `visit` on the widget and everything inside it.
  static void ForEachWidget(GtkWidget *widget, const std::function<void(GtkWidget *)> &visit) {
    visit(widget);
    if (!GTK_IS_CONTAINER(widget)) return;
    GList *children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList *c = children; c; c = c->next) ForEachWidget(GTK_WIDGET(c->data), visit);
    g_list_free(children);
  }

  static GtkWindow *ToplevelTitled(const char *title) {
    GList *all = gtk_window_list_toplevels();
    GtkWindow *found = nullptr;
    for (GList *w = all; w && !found; w = w->next) {
      const char *shown = gtk_window_get_title(GTK_WINDOW(w->data));
      if (shown && std::string(shown) == title && gtk_widget_get_visible(GTK_WIDGET(w->data))) {
        found = GTK_WINDOW(w->data);
      }
    }
    g_list_free(all);
    return found;
  }

  // An editor on a store with the built-in searches, on screen; its first search selected unless
  // `noSelection`, as the editor opens.
  std::shared_ptr<tovra::PreferencesWindow> OpenEditor(bool noSelection = false) {
    auto prefs = std::make_shared<tovra::Preferences>();
    prefs->AddDefaultSearches();
    auto editor = rt::Window::Create<tovra::PreferencesWindow>();
    editor->SetPreferences(prefs);
    if (!noSelection) editor->ListOfSearches->SetListIndex(0);
    EXPECT_TRUE(RunUntil([] {
      GtkWindow *top = ToplevelTitled("Tovra! Preferences");
      return top && gtk_widget_get_mapped(GTK_WIDGET(top));
    }));
    Settle(100);
    return editor;
  }

  // A key pressed and let go, as the X server would deliver it to the window: a button pressed
  // by GTK itself is clicked when its key comes up.
  static void PressKey(GtkWindow *window, guint keyval, GdkModifierType state) {
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
      GdkEvent *event = gdk_event_new(type);
      event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window))));
      event->key.send_event = TRUE;
      event->key.time = GDK_CURRENT_TIME;
      event->key.keyval = keyval;
      event->key.state = state;
      GdkKeymapKey *keys = nullptr;
      gint count = 0;
      guint typed = keyval == GDK_KEY_ISO_Left_Tab ? GDK_KEY_Tab : keyval;
      GdkDisplay *display = gdk_display_get_default();
      if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), typed, &keys, &count) && count > 0) {
        event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
      }
      g_free(keys);
      gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
      gtk_main_do_event(event);
      gdk_event_free(event);
      Settle(20);
    }
  }

  // The names of the controls the focus goes to in `presses` presses of Tab (Shift+Tab).
  static std::vector<std::string> FocusWalk(rt::Window &window, int presses, bool backwards) {
    GtkWindow *top = ToplevelTitled(window.Title.ToStd().c_str());
    std::vector<std::string> names;
    for (int i = 0; i < presses; ++i) {
      PressKey(top, backwards ? GDK_KEY_ISO_Left_Tab : GDK_KEY_Tab, backwards ? GDK_SHIFT_MASK : GdkModifierType(0));
      rt::Control *focused = window.FocusedControl();
      names.push_back(focused ? focused->Name.ToStd() : "(none)");
    }
    return names;
  }

  // Tabs through the window until the focus is on `control`; false when it never comes there.
  static bool TabTo(rt::Window &window, const rt::Control &control) {
    for (int i = 0; i < 20 && window.FocusedControl() != &control; ++i) FocusWalk(window, 1, false);
    return window.FocusedControl() == &control;
  }

  static std::string FocusedName(const rt::Window &window) {
    return window.FocusedControl() ? window.FocusedControl()->Name.ToStd() : "(none)";
  }

  static rt::GtkBackend *backend;
};

rt::GtkBackend *OnDisplay::backend = nullptr;

// The suites that need the display end in "OnDisplay": only their run on an X server of its own
// lists them (tests/e2e/CMakeLists.txt).
using KeyboardOrderOnDisplay = OnDisplay;

TEST_F(KeyboardOrderOnDisplay, TabFollowsTheTabIndicesOfThePageThenOfTheWindow) {
  auto editor = OpenEditor();
  ASSERT_EQ(editor->FocusedControl(), editor->ListOfSearches.get());
  EXPECT_EQ(FocusWalk(*editor, 9, false),
            (std::vector<std::string>{"NewSearchButton", "RemoveSearchButton", "SearchText", "RenameSearchButton",
                                      "DoneButton", "CancelButton", "DefaultsButton", "thePanel", "ListOfSearches"}));
  EXPECT_EQ(FocusWalk(*editor, 4, true),
            (std::vector<std::string>{"thePanel", "DefaultsButton", "CancelButton", "DoneButton"}));

  editor->thePanel->SetValue(0);  // the Hot Key page
  Settle(50);
  EXPECT_EQ(FocusWalk(*editor, 5, false),
            (std::vector<std::string>{"CancelButton", "DefaultsButton", "thePanel", "ModifierMenu", "HotKeyMenu"}));
}

TEST_F(KeyboardOrderOnDisplay, DisabledControlsArePassedOver) {
  auto editor = OpenEditor();
  editor->ListOfSearches->SetListIndex(-1);  // Remove, the template and Rename go grey
  Settle(50);
  EXPECT_EQ(FocusWalk(*editor, 6, false),
            (std::vector<std::string>{"NewSearchButton", "DoneButton", "CancelButton", "DefaultsButton", "thePanel",
                                      "ListOfSearches"}));
}

// The arrows on the tab strip, and Ctrl+Page Up and Down from the strip or a control of a page,
// turn the pages; the focus stays in the panel, on the strip or on the new page.
TEST_F(KeyboardOrderOnDisplay, PagesTurnByKeyboardFromAnywhereInThePanel) {
  auto editor = OpenEditor();
  GtkWindow *top = ToplevelTitled("Tovra! Preferences");
  GtkNotebook *notebook = nullptr;
  ForEachWidget(GTK_WIDGET(top), [&notebook](GtkWidget *w) {
    if (GTK_IS_NOTEBOOK(w)) notebook = GTK_NOTEBOOK(w);
  });
  ASSERT_NE(notebook, nullptr);
  auto page = [&] { return std::pair{editor->thePanel->Value(), gtk_notebook_get_current_page(notebook)}; };
  auto focused = [&] { return editor->FocusedControl() ? editor->FocusedControl()->Name.ToStd() : "(none)"; };

  PressKey(top, GDK_KEY_Page_Down, GDK_CONTROL_MASK);  // from the list
  EXPECT_EQ(page(), std::pair(0, 0));
  EXPECT_EQ(focused(), "ModifierMenu");
  PressKey(top, GDK_KEY_Page_Up, GDK_CONTROL_MASK);  // from the Hot Key page
  EXPECT_EQ(page(), std::pair(1, 1));
  EXPECT_EQ(focused(), "ListOfSearches");

  EXPECT_EQ(FocusWalk(*editor, 1, true), std::vector<std::string>{"thePanel"});
  PressKey(top, GDK_KEY_Left, GdkModifierType(0));
  EXPECT_EQ(page(), std::pair(0, 0));
  PressKey(top, GDK_KEY_Left, GdkModifierType(0));  // past the first page to the last
  EXPECT_EQ(page(), std::pair(1, 1));
  PressKey(top, GDK_KEY_Right, GdkModifierType(0));
  PressKey(top, GDK_KEY_Page_Down, GDK_CONTROL_MASK);
  EXPECT_EQ(page(), std::pair(1, 1));
  EXPECT_EQ(focused(), "thePanel");
}

// Focus that comes into the list leaves its selection as it was: no row, and the controls that
// act on a row stay grey. Space then selects the row the keyboard focus rests on.
TEST_F(KeyboardOrderOnDisplay, FocusArrivingInTheListSelectsNothing) {
  auto editor = OpenEditor(true);
  GtkWindow *top = ToplevelTitled("Tovra! Preferences");
  EXPECT_EQ(FocusWalk(*editor, 2, true), (std::vector<std::string>{"thePanel", "DefaultsButton"}));
  EXPECT_EQ(FocusWalk(*editor, 2, false), (std::vector<std::string>{"thePanel", "ListOfSearches"}));
  Settle(50);
  EXPECT_EQ(editor->ListOfSearches->ListIndex(), -1);
  EXPECT_FALSE(editor->RemoveSearchButton->Enabled());
  EXPECT_FALSE(editor->SearchText->Enabled());
  EXPECT_EQ(editor->SearchText->Text().ToStd(), "");

  PressKey(top, GDK_KEY_space, GdkModifierType(0));
  Settle(50);
  EXPECT_EQ(editor->ListOfSearches->Text().ToStd(), "amazon");
  EXPECT_TRUE(editor->RemoveSearchButton->Enabled());
}

// Keys that take the focused control off screen or grey it: the focus goes on to the first control
// that can have it, and Tab goes on from there.
TEST_F(KeyboardOrderOnDisplay, FocusLeavesAControlThatGoesGreyOrHidden) {
  auto editor = OpenEditor();
  GtkWindow *top = ToplevelTitled("Tovra! Preferences");
  ASSERT_TRUE(TabTo(*editor, *editor->RemoveSearchButton));
  PressKey(top, GDK_KEY_space, GdkModifierType(0));  // Remove greys itself
  Settle(50);
  ASSERT_FALSE(editor->RemoveSearchButton->Enabled());
  EXPECT_EQ(FocusedName(*editor), "ListOfSearches");
  EXPECT_TRUE(GTK_IS_TREE_VIEW(gtk_window_get_focus(top))) << "no widget has the keyboard focus";
  EXPECT_EQ(FocusWalk(*editor, 1, false), std::vector<std::string>{"NewSearchButton"});

  editor->NewSearchButton->SetVisible(false);
  Settle(50);
  EXPECT_EQ(FocusedName(*editor), "ListOfSearches");
  EXPECT_TRUE(GTK_IS_TREE_VIEW(gtk_window_get_focus(top))) << "no widget has the keyboard focus";
}

using ButtonKeysOnDisplay = OnDisplay;

// Return, Enter and Space press the button with the focus. Return and Enter press the default
// button only from a control that does not take them itself: a popup opens with them, and the
// template breaks its line.
TEST_F(ButtonKeysOnDisplay, KeysPressTheFocusedButtonAndReturnElseTheDefault) {
  struct Case {
    const char *window, *focus;
    guint keyval;
    const char *pressed;  // a button's name, "(popup)" for a popup opened, or "(none)"
  };
  const Case cases[] = {
      {"editor", "CancelButton", GDK_KEY_Return, "CancelButton"},
      {"editor", "CancelButton", GDK_KEY_KP_Enter, "CancelButton"},
      {"editor", "CancelButton", GDK_KEY_space, "CancelButton"},
      {"editor", "NewSearchButton", GDK_KEY_Return, "NewSearchButton"},
      {"editor", "RemoveSearchButton", GDK_KEY_Return, "RemoveSearchButton"},
      {"editor", "DefaultsButton", GDK_KEY_Return, "DefaultsButton"},
      {"editor", "DoneButton", GDK_KEY_space, "DoneButton"},
      {"editor", "ListOfSearches", GDK_KEY_Return, "DoneButton"},
      {"editor", "ListOfSearches", GDK_KEY_KP_Enter, "DoneButton"},
      {"editor", "SearchText", GDK_KEY_Return, "(none)"},
      {"editor", "SearchText", GDK_KEY_KP_Enter, "(none)"},
      {"editor", "HotKeyMenu", GDK_KEY_Return, "(popup)"},
      {"editor", "ModifierMenu", GDK_KEY_KP_Enter, "(popup)"},
      {"editor", "ModifierMenu", GDK_KEY_space, "(popup)"},
      {"prompt", "theText", GDK_KEY_Return, "OKButton"},
      {"prompt", "CancelButton", GDK_KEY_Return, "CancelButton"},
      {"prompt", "CancelButton", GDK_KEY_space, "CancelButton"},
      {"prompt", "OKButton", GDK_KEY_KP_Enter, "OKButton"},
      {"about", "DoneButton", GDK_KEY_Return, "DoneButton"},
  };
  auto editor = OpenEditor();
  auto prompt = rt::Window::Create<tovra::AskForTextWindow>();
  prompt->Title = "prompt";  // untitled, it would not be found
  prompt->SetLeft(prompt->Left());
  auto about = rt::Window::Create<tovra::AboutWindow>();
  Settle(100);
  const std::pair<const char *, rt::Window *> windows[] = {
      {"editor", editor.get()}, {"prompt", prompt.get()}, {"about", about.get()}};
  std::string pressed;
  for (const auto &[name, window] : windows) {
    for (const auto &c : window->Controls()) {
      if (c->ControlKind() != rt::Control::Kind::kPushButton) continue;
      static_cast<rt::PushButton &>(*c).Action = [&pressed, c = c.get()] { pressed = c->Name.ToStd(); };
    }
  }

  for (const Case &c : cases) {
    rt::Window *window = nullptr;
    for (const auto &[name, w] : windows) {
      if (std::string(name) == c.window) window = w;
    }
    rt::Control *focus = window->FindControl(c.focus).get();
    if (focus->PanelIndex > 0) editor->thePanel->SetValue(focus->PanelIndex - 1);
    if (rt::ActiveWindow() != window) {
      window->Show();
      Settle(50);
    }
    std::string what = std::string(c.window) + ", " + c.focus + ", " + gdk_keyval_name(c.keyval);
    ASSERT_TRUE(TabTo(*window, *focus)) << what;
    GtkWindow *top = ToplevelTitled(window->Title.ToStd().c_str());
    pressed = "(none)";
    PressKey(top, c.keyval, GdkModifierType(0));
    Settle(50);
    GtkWidget *combo = gtk_widget_get_ancestor(gtk_window_get_focus(top), GTK_TYPE_COMBO_BOX);
    gboolean popupShown = FALSE;
    if (combo) g_object_get(combo, "popup-shown", &popupShown, nullptr);
    if (popupShown) {
      gtk_combo_box_popdown(GTK_COMBO_BOX(combo));
      Settle(50);
      if (pressed == "(none)") pressed = "(popup)";
    }
    EXPECT_EQ(pressed, c.pressed) << what;
  }
  std::string text = editor->SearchText->Text().ToStd();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << "Return and Enter broke no line of the template";
}

// The desktop's own alerts keep the same rule.
TEST_F(ButtonKeysOnDisplay, AlertKeysPressTheFocusedButton) {
  struct Case {
    const char *focus;  // the caption of the button given the focus; nullptr leaves it as it opens
    guint keyval;
    int answer;  // 0 the action, 1 Cancel
  };
  static const Case *current = nullptr;
  const Case cases[] = {
      {nullptr, GDK_KEY_Return, 0}, {"Cancel", GDK_KEY_Return, 1}, {"Cancel", GDK_KEY_space, 1},
      {"Set Defaults", GDK_KEY_KP_Enter, 0}};
  for (const Case &c : cases) {
    current = &c;
    g_timeout_add(
        100,
        [](gpointer) -> gboolean {
          GtkWindow *alert = rt::gtk::WaitingAlert();
          if (!alert) return G_SOURCE_CONTINUE;
          ForEachWidget(GTK_WIDGET(alert), [](GtkWidget *w) {
            if (current->focus && GTK_IS_BUTTON(w) && gtk_button_get_label(GTK_BUTTON(w)) &&
                std::string(gtk_button_get_label(GTK_BUTTON(w))) == current->focus) {
              gtk_widget_grab_focus(w);
            }
          });
          PressKey(alert, current->keyval, GdkModifierType(0));
          return G_SOURCE_REMOVE;
        },
        nullptr);
    rt::MessageDialog dialog;
    dialog.ActionButton.Caption = "Set Defaults";
    dialog.CancelButton.Visible = true;
    dialog.Message = "Sure?";
    EXPECT_EQ(backend->ShowMessageDialog(dialog), c.answer)
        << (c.focus ? c.focus : "as it opens") << ", " << gdk_keyval_name(c.keyval);
  }
}

using ControlSizeOnDisplay = OnDisplay;

// Each control the window shows, as GTK placed it, beside its layout. At the text scale of 1 only
// the popups' longest row needs more room: they grow, the panel around them, and the window, with
// Done at its right edge, Defaults in its middle and the template, locked to both sides, as wide
// again; everything else keeps its laid-out place and size.
TEST_F(ControlSizeOnDisplay, EveryControlOfTheEditorKeepsItsLaidOutSizeWhereItsTextFits) {
  auto editor = OpenEditor();
  editor->ModifierMenu->SetListIndex(12);  // "Shift-Option-Command-Control", the longest row
  GtkWidget *content = nullptr;
  ForEachWidget(GTK_WIDGET(ToplevelTitled("Tovra! Preferences")), [&content](GtkWidget *w) {
    if (!content && GTK_IS_FIXED(w)) content = w;
  });
  ASSERT_NE(content, nullptr);
  const std::vector<std::string> grown = {"thePanel", "ModifierMenu", "HotKeyMenu", "DoneButton", "DefaultsButton",
                                          "SearchText"};
  for (int page : {0, 1}) {
    editor->thePanel->SetValue(page);
    Settle(100);
    GList *children = gtk_container_get_children(GTK_CONTAINER(content));
    ASSERT_EQ(g_list_length(children), editor->Controls().size());
    GList *child = children;
    for (const auto &control : editor->Controls()) {
      GtkWidget *placed = GTK_WIDGET(child->data);
      child = child->next;
      if (!editor->Shows(*control)) continue;
      std::string name = control->Name.ToStd();
      int x = 0, y = 0;
      gtk_container_child_get(GTK_CONTAINER(content), placed, "x", &x, "y", &y, nullptr);
      EXPECT_EQ(y, control->Top) << name << " on page " << page;
      EXPECT_EQ(gtk_widget_get_allocated_height(placed), control->Height) << name << " on page " << page;
      if (std::find(grown.begin(), grown.end(), name) != grown.end()) {
        EXPECT_GT(gtk_widget_get_allocated_width(placed) + x, control->Width + control->Left) << name;
        continue;
      }
      EXPECT_EQ(x, control->Left) << name << " on page " << page;
      EXPECT_EQ(gtk_widget_get_allocated_width(placed), control->Width) << name << " on page " << page;
    }
    g_list_free(children);
  }
}

using MessageDialogIconOnDisplay = OnDisplay;

TEST_F(MessageDialogIconOnDisplay, DefaultsQuestionShowsTheCautionIcon) {
  auto editor = OpenEditor();
  bool cautionShown = false;
  // Looks at the question while it waits for its answer, then answers Cancel.
  g_timeout_add(
      100,
      [](gpointer shown) -> gboolean {
        GtkWindow *alert = rt::gtk::WaitingAlert();
        if (!alert) return G_SOURCE_CONTINUE;
        ForEachWidget(GTK_WIDGET(alert), [shown](GtkWidget *w) {
          if (!GTK_IS_IMAGE(w) || !gtk_widget_is_visible(w)) return;
          const char *name = nullptr;
          gtk_image_get_icon_name(GTK_IMAGE(w), &name, nullptr);
          if (name && std::string(name) == "dialog-warning" &&
              gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), name)) {
            *static_cast<bool *>(shown) = true;
          }
        });
        gtk_dialog_response(GTK_DIALOG(alert), 1);
        return G_SOURCE_REMOVE;
      },
      &cautionShown);
  editor->DefaultsButton->Push();
  EXPECT_TRUE(cautionShown);
}

using ServerKeptHotKeyOnDisplay = OnDisplay;

// Ctrl+Alt with F1 to F12 switches terminals: the server's keymap keeps it, with Super or without.
TEST_F(ServerKeptHotKeyOnDisplay, CombinationTheServerActsOnIsRefused) {
  constexpr uint32_t kF1ToF12[] = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111};
  constexpr uint32_t kOptionCommandControl = 0x1900, kOptionControl = 0x1800;
  for (uint32_t key : kF1ToF12) {
    EXPECT_EQ(backend->RegisterHotKey(key, kOptionCommandControl, [] {}), 0) << "key code " << key;
    EXPECT_EQ(backend->RegisterHotKey(key, kOptionControl, [] {}), 0) << "key code " << key;
  }
}

TEST_F(ServerKeptHotKeyOnDisplay, OtherCombinationsOfTheSameKeysAreRegistered) {
  constexpr uint32_t kF1 = 122, kF6 = 97;
  const std::pair<uint32_t, uint32_t> keys[] = {
      {kF6, 0x1B00},  // Shift-Option-Command-Control: shifted, the key is F6 again
      {kF1, 0x900},   // Option-Command
      {kF1, 0x1100},  // Command-Control
  };
  for (const auto &[key, mask] : keys) {
    int handle = backend->RegisterHotKey(key, mask, [] {});
    EXPECT_NE(handle, 0) << "key code " << key << " mask " << mask;
    backend->UnregisterHotKey(handle);
  }
}

using KeyboardLayoutOnDisplay = OnDisplay;

// Keys reach the server by key code, as from a keyboard, so the layout set with setxkbmap decides
// what they type. A key is named by what it types on a US layout.
class KeyboardLayout {
 public:
  KeyboardLayout() : display_(gdk_x11_display_get_xdisplay(gdk_display_get_default())) {
    Set({"-layout", "us", "-option", ""});
    int first = 0, last = 0;
    XDisplayKeycodes(display_, &first, &last);
    for (int code = last; code >= first; --code) {  // the lowest code of a symbol stays
      KeySym sym = XkbKeycodeToKeysym(display_, static_cast<KeyCode>(code), 0, 0);
      if (const char *name = sym != NoSymbol ? XKeysymToString(sym) : nullptr) codes_[name] = static_cast<KeyCode>(code);
    }
  }
  ~KeyboardLayout() { Set({"-layout", "us", "-option", ""}); }
  KeyboardLayout(const KeyboardLayout &) = delete;
  KeyboardLayout &operator=(const KeyboardLayout &) = delete;

  // False when setxkbmap is missing or refuses the arguments.
  bool Set(std::vector<const char *> arguments, int lockedGroup = 0) {
    std::vector<char *> argv{const_cast<char *>("setxkbmap")};
    for (const char *a : arguments) argv.push_back(const_cast<char *>(a));
    argv.push_back(nullptr);
    gint status = -1;
    bool ran = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                            nullptr, &status, nullptr) &&
               g_spawn_check_wait_status(status, nullptr);
    XkbLockGroup(display_, XkbUseCoreKbd, static_cast<unsigned>(lockedGroup));
    XSync(display_, False);
    return ran;
  }

  // Presses the keys in order, then lets them go in reverse order.
  void Press(const std::vector<const char *> &keys) {
    for (const char *k : keys) XTestFakeKeyEvent(display_, Code(k), True, CurrentTime);
    for (auto k = keys.rbegin(); k != keys.rend(); ++k) XTestFakeKeyEvent(display_, Code(*k), False, CurrentTime);
    XFlush(display_);
  }
  void Hold(const char *key, bool down) {
    XTestFakeKeyEvent(display_, Code(key), down, CurrentTime);
    XFlush(display_);
  }

 private:
  KeyCode Code(const char *key) const {
    auto it = codes_.find(key);
    EXPECT_NE(it, codes_.end()) << key << " is on no key of the US layout";
    return it == codes_.end() ? 0 : it->second;
  }

  Display *display_;
  std::map<std::string, KeyCode> codes_;  // what each key types on the US layout, unshifted
};

// A window without controls, as the search window is, on the application's menu bar: it keeps
// what its KeyDown gets and the menu items chosen while it is in front.
class KeyRecorder : public rt::Window {
 public:
  std::vector<std::string> keys, chosen;
  bool Event_KeyDown(const rt::String &key) override {
    keys.push_back(key.ToStd());
    return true;
  }

 protected:
  void Layout() override {
    Title = "keys";
    MenuBar = tovra::the::HotKeyMenu();
    SetSize(334, 64);
  }
  void AddMenuHandlers() override {
    for (const char *name : {"FilePreferences", "FileClose", "FileQuit", "EditUndo", "EditPaste", "EditSelectAll"}) {
      menuHandlers.Bind(name, [this, name] {
        chosen.emplace_back(name);
        return true;
      });
    }
  }
};

// Dead keys and Compose type through the input method, one character per KeyDown and nothing
// while a character is half composed; shortcuts follow the key to the first group that types
// Latin letters when the active group has no such shortcut, while letters type in that group.
TEST_F(KeyboardLayoutOnDisplay, KeysTypeWhatTheLayoutMakesOfThem) {
  using Keys = std::vector<std::vector<const char *>>;
  using Texts = std::vector<std::string>;
  struct Case {
    const char *what;
    std::vector<const char *> layout;
    int group;
    Keys keys;
    Texts keyDown, chosen;
  };
  const Case cases[] = {
      {"German dead acute, e", {"-layout", "de"}, 0, {{"c"}, {"a"}, {"f"}, {"equal"}, {"e"}},
       {"c", "a", "f", "\xC3\xA9"}, {}},
      {"German dead acute, Shift+e", {"-layout", "de"}, 0, {{"equal"}, {"Shift_L", "e"}, {"y"}},
       {"\xC3\x89", "z"}, {}},
      {"Compose ' e", {"-layout", "us", "-option", "compose:ralt"}, 0, {{"Alt_R"}, {"apostrophe"}, {"e"}, {"o"}},
       {"\xC3\xA9", "o"}, {}},
      {"US shortcuts", {"-layout", "us"}, 0, {{"Control_L", "comma"}, {"Control_L", "v"}, {"v"}},
       {"v"}, {"FilePreferences", "EditPaste"}},
      {"German Ctrl+Z on the key that types z", {"-layout", "de"}, 0, {{"Control_L", "y"}}, {}, {"EditUndo"}},
      {"Russian group locked", {"-layout", "us,ru"}, 1,
       {{"v"}, {"Control_L", "comma"}, {"Control_L", "w"}, {"Control_L", "q"}, {"Control_L", "Shift_L", "a"},
        {"Control_L", "v"}, {"comma"}},
       {"\xD0\xBC", "\xD0\xB1"}, {"FilePreferences", "FileClose", "FileQuit", "EditSelectAll", "EditPaste"}},
  };
  KeyboardLayout keyboard;
  auto window = rt::Window::Create<KeyRecorder>();
  ASSERT_TRUE(RunUntil([] {
    GtkWindow *top = ToplevelTitled("keys");
    return top && gtk_window_has_toplevel_focus(top);
  })) << "the window never had the keyboard focus";
  for (const Case &c : cases) {
    if (!keyboard.Set(c.layout, c.group)) GTEST_SKIP() << "setxkbmap is missing (tools/install-deps.sh installs it)";
    Settle(50);
    window->keys.clear();
    window->chosen.clear();
    for (const auto &stroke : c.keys) keyboard.Press(stroke);
    RunUntil([&] { return window->keys.size() >= c.keyDown.size() && window->chosen.size() >= c.chosen.size(); });
    Settle(50);
    EXPECT_EQ(window->keys, c.keyDown) << c.what;
    EXPECT_EQ(window->chosen, c.chosen) << c.what;
  }
}

// The server repeats a held key to the grab as presses; held, a hot key is one press all the
// same, and the next press after it is let go is the next one.
TEST_F(KeyboardLayoutOnDisplay, AHeldHotKeyIsOnePress) {
  struct Case {
    uint32_t macKey, macModifiers;
    std::vector<const char *> modifiers;
    const char *key;
  };
  const Case cases[] = {{99, 0, {}, "F3"}, {118, 0x200, {"Shift_L"}, "F4"}, {96, 0x1100, {"Super_L", "Control_L"}, "F5"}};
  KeyboardLayout keyboard;
  Settle(100);  // keybinder grabs its keys anew for the new layout: not while one is down
  for (const Case &c : cases) {
    auto counted = std::make_shared<int>(0);  // a press queued in the core may run after the case
    int &presses = *counted;
    int handle = backend->RegisterHotKey(c.macKey, c.macModifiers, [counted] { ++*counted; });
    ASSERT_NE(handle, 0) << c.key;
    for (const char *m : c.modifiers) keyboard.Hold(m, true);
    keyboard.Hold(c.key, true);
    Settle(1500);  // past the server's delay before repeating, and several repeats
    keyboard.Hold(c.key, false);
    for (const char *m : c.modifiers) keyboard.Hold(m, false);
    Settle(100);
    EXPECT_EQ(presses, 1) << c.key << " held";
    std::vector<const char *> stroke = c.modifiers;
    stroke.push_back(c.key);
    keyboard.Press(stroke);
    RunUntil([&presses] { return presses >= 2; }, 1000);
    EXPECT_EQ(presses, 2) << c.key << " pressed again";
    backend->UnregisterHotKey(handle);
  }
}

size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

using WindowMemoryOnDisplay = OnDisplay;

// A window shown and hidden a thousand times, as the hot key does with the search window, and an
// editor opened and cancelled a thousand times leave nothing behind: what they take the first
// time (the toolkit's caches) they do not take again.
TEST_F(WindowMemoryOnDisplay, WindowsShownAgainAndEditorsOpenedLeaveTheHeapFlat) {
  auto prefs = std::make_shared<tovra::Preferences>();
  prefs->AddDefaultSearches();
  auto shownAgain = rt::Window::Create<tovra::AboutWindow>();
  auto runPending = [] {
    while (gtk_events_pending()) gtk_main_iteration();
  };
  auto rounds = [&](int times) {
    for (int i = 0; i < times; ++i) {
      shownAgain->Hide();
      runPending();
      shownAgain->Show();
      auto editor = rt::Window::Create<tovra::PreferencesWindow>();
      editor->SetPreferences(prefs);
      runPending();
      editor->CancelButton->Push();
      editor.reset();
      runPending();
    }
  };
  rounds(kMemoryRounds / 20);
  size_t before = HeapInUse();
  rounds(kMemoryRounds);
  size_t after = HeapInUse();
  EXPECT_LT(after, before + 50 * kMemoryRounds) << (after - before) / kMemoryRounds << " bytes stay per round";
}

// A label laid out over a line of megabytes would take hundreds of them: it is given the end of
// the line it shows, cut short with its ellipsis.
TEST_F(WindowMemoryOnDisplay, LongLineLabelLaysOutOnlyItsShownEnd) {
  auto prefs = std::make_shared<tovra::Preferences>();
  auto editor = rt::Window::Create<tovra::PreferencesWindow>();
  editor->SetPreferences(prefs);
  std::string line;
  for (int i = 0; line.size() < 3000000; ++i) line += "word" + std::to_string(i) + " ";
  line += "\xC3\xA9nd";
  editor->StaticText1->ShowsEnd = true;
  editor->StaticText1->SetText(rt::String(line));
  Settle(50);
  GtkLabel *label = nullptr;
  ForEachWidget(GTK_WIDGET(ToplevelTitled("Tovra! Preferences")), [&label](GtkWidget *w) {
    if (GTK_IS_LABEL(w) && std::string(gtk_label_get_text(GTK_LABEL(w))).find("word") != std::string::npos) {
      label = GTK_LABEL(w);
    }
  });
  ASSERT_NE(label, nullptr);
  std::string shown = gtk_label_get_text(label);
  EXPECT_LT(shown.size(), 4000u) << "the label lays out the whole line";
  EXPECT_GT(shown.size(), 2u * 79) << "the label has less than it can show";
  EXPECT_EQ(shown, line.substr(line.size() - shown.size())) << "the label shows no end of the line";
  editor->thePanel->SetValue(0);
  Settle(50);
  EXPECT_TRUE(pango_layout_is_ellipsized(gtk_label_get_layout(label))) << "the cut shows no ellipsis";
  editor->StaticText1->SetText(rt::String("Modifier"));
  Settle(50);
  EXPECT_STREQ(gtk_label_get_text(label), "Modifier");
}

class TextScaleOnDisplay : public OnDisplay {
 protected:
  // Every label and popup row shown in the window has room for its whole text.
  static void ExpectWholeTexts(GtkWidget *window, const std::string &where) {
    ForEachWidget(window, [&where](GtkWidget *w) {
      if (!gtk_widget_is_drawable(w)) return;
      GtkAllocation box;
      gtk_widget_get_allocation(w, &box);
      PangoLayout *layout = nullptr;
      std::string text;
      if (GTK_IS_LABEL(w)) {
        layout = PANGO_LAYOUT(g_object_ref(gtk_label_get_layout(GTK_LABEL(w))));
        text = gtk_label_get_text(GTK_LABEL(w));
        EXPECT_FALSE(pango_layout_is_ellipsized(layout)) << "\"" << text << "\" in " << where;
      } else if (GTK_IS_CELL_VIEW(w)) {
        GtkWidget *combo = gtk_widget_get_ancestor(w, GTK_TYPE_COMBO_BOX_TEXT);
        gchar *row = combo ? gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(combo)) : nullptr;
        text = row ? row : "";
        g_free(row);
        layout = gtk_widget_create_pango_layout(w, text.c_str());
      }
      if (!layout) return;
      int width = 0, height = 0;
      pango_layout_get_pixel_size(layout, &width, &height);
      EXPECT_GE(box.width, width) << "\"" << text << "\" in " << where;
      EXPECT_GE(box.height, height) << "\"" << text << "\" in " << where;
      g_object_unref(layout);
    });
  }
};

// At the desktop's text scales from 1 to 1.5 (Xft.dpi 96 to 144) every label, popup and button of
// the editor shows its whole text. A control whose text needs more room grows, and the window with
// it: labels stay one column, popups the next, and the buttons at the bottom's corners and centre.
TEST_F(TextScaleOnDisplay, EditorShowsEveryTextWholeInItsArrangement) {
  GtkSettings *settings = gtk_settings_get_default();
  for (double scale : {1.0, 1.25, 1.5}) {
    g_object_set(settings, "gtk-xft-dpi", static_cast<int>(96 * 1024 * scale), nullptr);
    Settle(100);  // the toolkit takes the new scale to its styles
    auto editor = OpenEditor();
    editor->ModifierMenu->SetListIndex(12);  // "Shift-Option-Command-Control", the longest row
    GtkWidget *top = GTK_WIDGET(ToplevelTitled("Tovra! Preferences"));
    GtkWidget *content = nullptr;
    ForEachWidget(top, [&content](GtkWidget *w) {
      if (!content && GTK_IS_FIXED(w)) content = w;
    });
    ASSERT_NE(content, nullptr);
    for (int page : {0, 1}) {
      editor->thePanel->SetValue(page);
      Settle(100);
      ExpectWholeTexts(content, "the editor at scale " + std::to_string(scale));
    }
    // The content box holds the controls in the order they were made.
    GList *children = gtk_container_get_children(GTK_CONTAINER(content));
    std::vector<GtkAllocation> boxes;
    for (GList *c = children; c; c = c->next) {
      GtkAllocation box;
      gtk_widget_get_allocation(GTK_WIDGET(c->data), &box);
      boxes.push_back(box);
    }
    g_list_free(children);
    ASSERT_EQ(boxes.size(), editor->Controls().size());
    auto box = [&](const std::shared_ptr<rt::Control> &c) {
      for (size_t i = 0; i < boxes.size(); ++i) {
        if (editor->Controls()[i] == c) return boxes[i];
      }
      return GtkAllocation{};
    };
    int width = gtk_widget_get_allocated_width(content);
    std::string at = "at scale " + std::to_string(scale);
    EXPECT_GE(width, 400) << at;
    GtkAllocation label1 = box(editor->StaticText1), label2 = box(editor->StaticText2);
    GtkAllocation popup1 = box(editor->ModifierMenu), popup2 = box(editor->HotKeyMenu);
    EXPECT_EQ(std::pair(label1.x, label1.width), std::pair(label2.x, label2.width)) << at;
    EXPECT_EQ(std::pair(popup1.x, popup1.width), std::pair(popup2.x, popup2.width)) << at;
    EXPECT_GE(popup1.x, label1.x + label1.width) << at;
    EXPECT_GE(popup2.y, popup1.y + popup1.height) << at;
    GtkAllocation panel = box(editor->thePanel);
    EXPECT_GE(panel.x + panel.width, popup1.x + popup1.width) << at;
    GtkAllocation cancel = box(editor->CancelButton), defaults = box(editor->DefaultsButton), done = box(editor->DoneButton);
    EXPECT_EQ(cancel.x, 20) << at;
    EXPECT_EQ(done.x + done.width, width - 20) << at;
    EXPECT_LE(std::abs(2 * defaults.x + defaults.width - width), 1) << at;
    EXPECT_GE(cancel.y, panel.y + panel.height) << at;
    editor->Close();
    // The other windows with texts of their own.
    auto about = rt::Window::Create<tovra::AboutWindow>();
    auto prompt = rt::Window::Create<tovra::AskForTextWindow>();
    prompt->Title = "prompt";  // untitled, it would not be found
    prompt->theQuery->SetText("What should the new search be called?");
    prompt->SetLeft(prompt->Left());
    Settle(100);
    ExpectWholeTexts(GTK_WIDGET(ToplevelTitled("About Tovra!")), "the About box " + at);
    ExpectWholeTexts(GTK_WIDGET(ToplevelTitled("prompt")), "the text prompt " + at);
    about->Close();
    prompt->Close();
    Settle(50);
  }
  g_object_set(settings, "gtk-xft-dpi", 96 * 1024, nullptr);
}

}  // namespace
