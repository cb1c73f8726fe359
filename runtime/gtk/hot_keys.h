// System-wide hot keys through keybinder-3.0, which grabs the key on the X11 root window with
// every combination of Caps Lock and Num Lock. A held key is one press: the X server repeats it
// to the grab as further presses, which count only once the key has been let go.
#pragma once

#include <gdk/gdk.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "runtime/gtk/core_gate.h"
#include "runtime/gtk/focus_tracker.h"

namespace rt::gtk {

class HotKeys {
 public:
  HotKeys(CoreGate &gate, FocusTracker &focus);
  ~HotKeys();
  HotKeys(const HotKeys &) = delete;
  HotKeys &operator=(const HotKeys &) = delete;

  // A handle, or 0 when the key has no X11 key, is held already, cannot be grabbed, or is one
  // the X server keeps for an action of its own.
  int Register(uint32_t macKeyCode, uint32_t macModifierMask, std::function<void()> pressed);
  void Unregister(int handle);

 private:
  struct Binding {
    HotKeys *owner;
    std::string accelerator;
    guint keyval;
    std::function<void()> pressed;
    bool held = false;  // pressed, and not let go since
  };
  static void OnPressed(const char *keystring, void *binding);
  // Sees the grabbed keys' releases, which keybinder passes over.
  static GdkFilterReturn OnRootEvent(GdkXEvent *xevent, GdkEvent *, gpointer self);

  CoreGate &gate_;
  FocusTracker &focus_;
  std::map<int, std::unique_ptr<Binding>> bindings_;
  GdkWindow *root_ = nullptr;
  int nextHandle_ = 1;
};

}  // namespace rt::gtk
