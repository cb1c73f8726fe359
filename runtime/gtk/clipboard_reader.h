// The desktop's clipboard, read without waiting: its owner is another program, and one that is
// frozen must not freeze Tovra. What the owner offers is asked when ownership changes and kept;
// the text is asked for when a paste wants it, and given up after about a second.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <set>

#include "runtime/core/string.h"
#include "runtime/gtk/core_gate.h"

namespace rt::gtk {

class ClipboardReader {
 public:
  explicit ClipboardReader(CoreGate &gate);
  ~ClipboardReader();
  ClipboardReader(const ClipboardReader &) = delete;
  ClipboardReader &operator=(const ClipboardReader &) = delete;

  // Whether the owner offers text. A new owner counts as offering it until it has said what it
  // offers; a paste then finds out.
  bool HasText() const { return hasText_; }
  // `arrived` runs through the gate, once.
  void RequestText(std::function<void(std::optional<String>)> arrived);

 private:
  struct TextRequest;
  void AskTargets();
  static void OnOwnerChange(GtkClipboard *, GdkEvent *, gpointer self);
  static void OnTargets(GtkClipboard *, GdkAtom *targets, gint count, gpointer data);
  static void OnText(GtkClipboard *, const gchar *text, gpointer data);
  static gboolean OnGiveUp(gpointer data);
  static void Deliver(TextRequest &request, std::optional<String> text);

  CoreGate &gate_;
  GtkClipboard *clipboard_;
  bool hasText_ = false;
  // Each ask of the offered formats carries the generation it was made in; an answer to an older
  // one, from an owner since replaced, is ignored.
  unsigned generation_ = 0;
  struct TargetsAsk {
    ClipboardReader *reader;
    unsigned generation;
  };
  std::set<TargetsAsk *> targetsAsks_;
  // Requests GTK still has to answer; GTK keeps them past a give-up, until the owner answers or
  // its own, much longer, time runs out.
  std::set<TextRequest *> textRequests_;
};

}  // namespace rt::gtk
