/*
 * Routes menu choices and key presses to whoever handles them. UpdateMenus sets each item's
 * Enabled state from the bound handlers and the built-in defaults. It then lets the front window
 * and the application adjust that state, and finally passes the result to the backend.
 * ChooseMenuItem and command-key shortcuts re-run UpdateMenus and act only on enabled items.
 * Handlers are tried in order: the front window's, then the application's, then the framework's
 * default action. Pasting waits for clipboard text from another program, and plain keys typed
 * meanwhile are held until the pending pastes finish.
 */
#include "runtime/core/dispatch.h"

#include <optional>
#include <utility>

#include "runtime/core/application.h"
#include "runtime/core/clipboard.h"
#include "runtime/core/runtime.h"
#include "runtime/core/string_functions.h"
#include "runtime/core/window.h"
#include "runtime/core/window_list.h"

namespace rt {
namespace {

// The Edit menu's standard items that act on a text field; Undo, the other one, has nothing to
// undo here.
constexpr std::pair<const char *, EditCommand> kEditItems[] = {
    {"EditCut", EditCommand::kCut},     {"EditCopy", EditCommand::kCopy},
    {"EditPaste", EditCommand::kPaste}, {"EditClear", EditCommand::kClear},
    {"EditSelectAll", EditCommand::kSelectAll}};

std::optional<EditCommand> EditCommandOf(const String &name) {
  for (const auto &[itemName, command] : kEditItems) {
    if (name == String(itemName)) return command;
  }
  return std::nullopt;
}

// Undo counts as standard so it is enabled whenever an edit field has focus, although
// DefaultAction does nothing for it.
bool IsStandardEditItem(const String &name) { return name == String("EditUndo") || EditCommandOf(name); }

EditField *FocusedEditField(Window *w) {
  if (!w || !w->FocusedControl()) return nullptr;
  Control *c = w->FocusedControl();
  // Any other kind of focused control gives null, so the edit defaults neither enable nor act.
  return c->ControlKind() == Control::Kind::kEditField ? static_cast<EditField *>(c) : nullptr;
}

// The framework's own behaviour for items no handler took.
bool DefaultAction(const MenuItem &item, Window *front) {
  // Quit needs no focused field, so it is checked before the field lookup.
  if (item.ItemRole() == MenuItem::Role::kQuit) {
    Quit();
    return true;
  }
  EditField *field = FocusedEditField(front);
  if (!field) return false;
  // Undo is reported as handled without doing anything.
  if (item.Name == String("EditUndo")) return true;
  std::optional<EditCommand> command = EditCommandOf(item.Name);
  if (!command) return false;
  // The backend gets the first chance and can act on the real selection; the whole-text fallback
  // runs only when it returns false.
  if (CurrentBackend().EditNatively(*field, *command)) return true;
  // Without the platform's field there is no selection: the command acts on the whole text.
  switch (*command) {
    case EditCommand::kPaste:
      // The window is kept alive until the text arrives, but it may have closed by then. For
      // example, field "ab" with clipboard "cd" becomes "abcd".
      WithClipboardText([keep = front->shared_from_this(), field] {
        Clipboard c;
        if (keep->IsOpen() && c.TextAvailable()) field->SetText(field->Text() + c.Text());
      });
      break;
    case EditCommand::kCopy:
      Clipboard().SetText(field->Text());
      break;
    case EditCommand::kCut:
      Clipboard().SetText(field->Text());
      field->SetText(String(""));
      break;
    case EditCommand::kClear:
      field->SetText(String(""));
      break;
    // With no selection, Select All has nothing to change, yet it still counts as handled.
    case EditCommand::kSelectAll:
      break;
  }
  return true;
}

// The handlers bound to the item, the front window's first, then the framework's own action.
bool RunItem(const MenuItem &item, Window *front) {
  if (front && front->menuHandlers.Run(item.Name)) return true;
  auto app = RuntimeAppObject();
  if (app && app->menuHandlers.Run(item.Name)) return true;
  return DefaultAction(item, front);
}

void EnableDefaults(MenuItem &menu, Window *front, const Application *app) {
  for (int i = 0; i < menu.Count(); ++i) {
    MenuItem &item = *menu.Item(i);
    // Items with AutoEnable off keep their state, but their children are still visited by the
    // recursion below.
    if (item.AutoEnable) {
      bool handled = (front && front->menuHandlers.Has(item.Name)) ||
                     (app && app->menuHandlers.Has(item.Name));
      bool standard = item.ItemRole() == MenuItem::Role::kQuit ||
                      (IsStandardEditItem(item.Name) && FocusedEditField(front) != nullptr);
      // Menus themselves stay enabled; their items decide.
      item.Enabled = item.Count() > 0 || handled || standard;
    }
    EnableDefaults(item, front, app);
  }
}

}  // namespace

MenuBar *CurrentMenuBar() {
  std::shared_ptr<Window> front = FrontWindow();
  if (front && front->MenuBar) return front->MenuBar.get();
  auto app = RuntimeAppObject();
  return app ? app->MenuBar.get() : nullptr;
}

void UpdateMenus() {
  std::shared_ptr<Window> front = FrontWindow();
  auto app = RuntimeAppObject();
  MenuBar *bar = CurrentMenuBar();
  // Defaults come first so that the Event_EnableMenuItems handlers can override them. The backend
  // is told last, so it shows the final state.
  if (bar) EnableDefaults(*bar, front.get(), app.get());
  if (front) front->Event_EnableMenuItems();
  if (app) app->Event_EnableMenuItems();
  if (bar) CurrentBackend().MenusChanged(*bar);
}

bool ChooseMenuItem(const String &itemName) {
  // Refreshing first makes the Enabled check below reflect the current focus.
  UpdateMenus();
  MenuBar *bar = CurrentMenuBar();
  std::shared_ptr<MenuItem> item = bar ? bar->Find(itemName) : nullptr;
  if (!item || !item->Enabled) return false;
  std::shared_ptr<Window> front = FrontWindow();
  auto app = RuntimeAppObject();
  bool bound = (front && front->menuHandlers.Has(itemName)) || (app && app->menuHandlers.Has(itemName));
  if (bound && EditCommandOf(item->Name) == EditCommand::kPaste) {
    // A handler of Paste reads the clipboard, whose owner is another program: it runs once the
    // text has come, for the window that was in front when Paste was chosen.
    std::weak_ptr<Window> chosenIn = front;
    // This separates "no window at the start", where the item still runs with no window, from
    // "window gone since", where it is dropped.
    bool hadFront = front != nullptr;
    WithClipboardText([item, chosenIn, hadFront] {
      std::shared_ptr<Window> w = chosenIn.lock();
      if (hadFront && (!w || !w->IsOpen())) return;
      RunItem(*item, w.get());
    });
    return true;
  }
  return RunItem(*item, front.get());
}

bool KeyPressed(Window &window, const String &key, bool command) {
  auto keep = window.shared_from_this();
  // A plain key typed while a paste is waiting is replayed after the paste, so it lands after the
  // pasted text. The replay drops it if the window has closed by then.
  if (!command && PasteWaiting()) {
    AfterPastes([keep, key] {
      if (keep->IsOpen()) KeyPressed(*keep, key);
    });
    return true;
  }
  if (command) {
    UpdateMenus();
    MenuBar *bar = CurrentMenuBar();
    std::shared_ptr<MenuItem> item = bar ? FindShortcut(*bar, key) : nullptr;
    // A shortcut goes through ChooseMenuItem, so it obeys the same enabling and paste deferral as
    // a menu choice.
    if (item && item->Enabled) return ChooseMenuItem(item->Name);
    return false;
  }
  if (window.Event_KeyDown(key)) return true;
  // The key handler may have closed the window; the key then counts as used.
  if (!window.IsOpen()) return true;
  Control *focused = window.FocusedControl();
  int code = Asc(key);
  if (focused && focused->Enabled()) {
    if (focused->HandleKey(key)) return true;
    // Code 13 (carriage return) and 3 are treated alike. A control that keeps them returns false
    // so the platform's widget receives the key.
    if ((code == 13 || code == 3) && focused->KeepsReturn()) return false;  // for the platform's widget
  }
  if (code == 13 || code == 3) {
    if (PushButton *b = window.DefaultButton()) {
      b->Push();
      return true;
    }
  }
  // Code 27 (Escape) pushes the cancel button when the window has one.
  if (code == 27) {
    if (PushButton *b = window.CancelButton()) {
      b->Push();
      return true;
    }
  }
  return false;
}

}  // namespace rt
