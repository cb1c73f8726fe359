#include "runtime/core/clipboard.h"

#include <deque>

#include "runtime/core/runtime.h"

namespace rt {

namespace {
// The text that came for the paste running now; nothing outside a paste.
const std::optional<String> *arrivedText = nullptr;

// Pastes whose text has not come yet, and the keys typed since: those come after the pasted text,
// as they would had the text been there at once (Ctrl+V then Return searches for what was pasted).
struct WaitingPastes {
  int count = 0;
  std::deque<std::function<void()>> keys;
};
WaitingPastes &Waiting() {
  static WaitingPastes waiting;
  return waiting;
}

void RunKeysTypedDuringPastes() {
  WaitingPastes &waiting = Waiting();
  while (waiting.count == 0 && !waiting.keys.empty()) {  // a key may start a paste of its own
    std::function<void()> key = std::move(waiting.keys.front());
    waiting.keys.pop_front();
    key();
  }
}
}  // namespace

Clipboard::Clipboard() {
  if (arrivedText) {
    text_ = *arrivedText;
    available_ = text_.has_value();
  } else {
    available_ = CurrentBackend().ClipboardHasText();
  }
}

void Clipboard::SetText(const String &text) {
  text_ = text;
  available_ = true;
  CurrentBackend().SetClipboardText(text);
}

void WithClipboardText(std::function<void()> paste) {
  ++Waiting().count;
  CurrentBackend().RequestClipboardText([paste = std::move(paste)](std::optional<String> text) {
    {
      struct Arrived {
        const std::optional<String> *outer = arrivedText;
        explicit Arrived(const std::optional<String> &t) { arrivedText = &t; }
        ~Arrived() { arrivedText = outer; }
      } arrived(text);
      --Waiting().count;
      paste();
    }
    RunKeysTypedDuringPastes();
  });
}

bool PasteWaiting() { return Waiting().count > 0; }

void AfterPastes(std::function<void()> key) { Waiting().keys.push_back(std::move(key)); }

void ForgetWaitingPastes() { Waiting() = WaitingPastes(); }

ScreenSize Screen(int index) {
  (void)index;  // one main screen is all the application asks for
  return CurrentBackend().MainScreen();
}

MessageDialog::MessageDialog() {
  ActionButton.Caption = "OK";
  ActionButton.Default = true;
  CancelButton.Caption = "Cancel";
  CancelButton.Visible = false;
  CancelButton.Cancel = true;
  AlternateActionButton.Caption = "Don't Save";
  AlternateActionButton.Visible = false;
}

MessageDialogButton *MessageDialog::ShowModal() {
  switch (CurrentBackend().ShowMessageDialog(*this)) {
    case 1: return &CancelButton;
    case 2: return &AlternateActionButton;
    default: return &ActionButton;
  }
}

}  // namespace rt
