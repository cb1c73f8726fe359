// The clipboard, the screens and the framework's message dialog.
#pragma once

#include <functional>

#include "runtime/core/backend.h"
#include "runtime/core/string.h"

namespace rt {

// The clipboard's text belongs to another program, which may be slow or frozen. Outside a paste,
// a Clipboard knows only whether text is on offer; inside one (WithClipboardText) it holds the
// text that came.
class Clipboard {
 public:
  Clipboard();
  bool TextAvailable() const { return available_; }
  String Text() const { return text_ ? *text_ : String(""); }
  void SetText(const String &text);

 private:
  bool available_ = false;
  std::optional<String> text_;
};

// Asks for the clipboard's text and runs `paste` when it has come, or once the owner has not
// answered within about a second; every Clipboard made while `paste` runs holds what came.
void WithClipboardText(std::function<void()> paste);
// True while a paste waits for its text. Keys typed meanwhile go to AfterPastes, which runs them
// in order once every paste has run (or given up).
bool PasteWaiting();
void AfterPastes(std::function<void()> key);
// A new runtime waits for no paste of the one before it.
void ForgetWaitingPastes();

// Screen(0) is the main screen.
ScreenSize Screen(int index);

class MessageDialogButton {
 public:
  String Caption;
  bool Visible = true;
  bool Default = false;
  bool Cancel = false;
};

class MessageDialog {
 public:
  MessageDialog();
  String Title;
  String Message;
  String Explanation;
  int Icon = 0;  // 1 is the caution icon
  MessageDialogButton ActionButton;
  MessageDialogButton CancelButton;
  MessageDialogButton AlternateActionButton;
  // Modal; the button the user pressed.
  MessageDialogButton *ShowModal();
};

}  // namespace rt
