#include "runtime/core/clipboard.h"

#include "runtime/core/runtime.h"

namespace rt {

namespace {
// The text that came for the paste running now; nothing outside a paste.
const std::optional<String> *arrivedText = nullptr;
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
  CurrentBackend().RequestClipboardText([paste = std::move(paste)](std::optional<String> text) {
    struct Arrived {
      const std::optional<String> *outer = arrivedText;
      explicit Arrived(const std::optional<String> &t) { arrivedText = &t; }
      ~Arrived() { arrivedText = outer; }
    } arrived(text);
    paste();
  });
}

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
