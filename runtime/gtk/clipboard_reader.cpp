/*
 * Reads the desktop clipboard through GTK's asynchronous requests. The offered targets are asked
 * at construction and on each owner change, and only the newest answer sets hasText_. A text
 * request is answered once, through the core gate, by whichever comes first: GTK's reply or the
 * give-up timer. TargetsAsk and TextRequest objects are handed to GTK and freed in its callbacks.
 * The destructor only marks them as having no reader, so a late callback frees them and delivers
 * nothing.
 */
#include "runtime/gtk/clipboard_reader.h"

#include <malloc.h>

namespace rt::gtk {

namespace {
constexpr guint kGiveUpMilliseconds = 1000;
// A text this long has passed through buffers of its size on its way (the X property, GTK's
// copies of it, the line's own): the allocator keeps their pages unless it is told to give them
// back.
constexpr size_t kLargeText = 1 << 20;
}  // namespace

struct ClipboardReader::TextRequest {
  ClipboardReader *reader;  // null once the reader is gone
  std::function<void(std::optional<String>)> arrived;
  guint giveUp = 0;
  // Set by whichever of OnText and OnGiveUp reaches Deliver first; the later one then delivers
  // nothing.
  bool answered = false;
};

ClipboardReader::ClipboardReader(CoreGate &gate)
    : gate_(gate), clipboard_(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD)) {
  g_signal_connect(clipboard_, "owner-change", G_CALLBACK(OnOwnerChange), this);
  AskTargets();
}

ClipboardReader::~ClipboardReader() {
  g_signal_handlers_disconnect_by_data(clipboard_, this);
  for (TargetsAsk *ask : targetsAsks_) ask->reader = nullptr;
  for (TextRequest *request : textRequests_) {
    request->reader = nullptr;
    if (request->giveUp) g_source_remove(request->giveUp);
    request->giveUp = 0;
  }
}

void ClipboardReader::AskTargets() {
  auto *ask = new TargetsAsk{this, ++generation_};
  targetsAsks_.insert(ask);
  gtk_clipboard_request_targets(clipboard_, OnTargets, ask);
}

void ClipboardReader::OnOwnerChange(GtkClipboard *, GdkEvent *, gpointer self) {
  auto *reader = static_cast<ClipboardReader *>(self);
  reader->hasText_ = true;
  reader->AskTargets();
}

void ClipboardReader::OnTargets(GtkClipboard *, GdkAtom *targets, gint count, gpointer data) {
  auto *ask = static_cast<TargetsAsk *>(data);
  if (ClipboardReader *reader = ask->reader) {
    reader->targetsAsks_.erase(ask);
    // With asks 1 and 2 pending after two owner changes, the answer to ask 1 carries generation 1
    // against the reader's 2 and changes nothing.
    if (ask->generation == reader->generation_) {
      reader->hasText_ = targets && count > 0 && gtk_targets_include_text(targets, count);
    }
  }
  delete ask;
}

void ClipboardReader::RequestText(std::function<void(std::optional<String>)> arrived) {
  auto *request = new TextRequest{this, std::move(arrived)};
  textRequests_.insert(request);
  // The timer is set before asking, so a reply given at once finds it and removes it before the
  // request is deleted.
  request->giveUp = g_timeout_add(kGiveUpMilliseconds, OnGiveUp, request);
  // GTK may answer at once, when the clipboard is ours.
  gtk_clipboard_request_text(clipboard_, OnText, request);
}

void ClipboardReader::Deliver(TextRequest &request, std::optional<String> text) {
  if (request.answered || !request.reader) return;
  request.answered = true;
  auto arrived = std::move(request.arrived);
  request.reader->gate_.Run([arrived = std::move(arrived), text = std::move(text)]() mutable {
    bool large = text && text->Bytes().size() >= kLargeText;
    arrived(std::move(text));
    // Trimmed only after the callback has run, and only for texts of 1 << 20 bytes or more.
    if (large) malloc_trim(0);
  });
}

void ClipboardReader::OnText(GtkClipboard *, const gchar *text, gpointer data) {
  auto *request = static_cast<TextRequest *>(data);
  if (request->giveUp) g_source_remove(request->giveUp);
  request->giveUp = 0;
  Deliver(*request, text ? std::optional<String>(String(text)) : std::nullopt);
  if (request->reader) request->reader->textRequests_.erase(request);
  delete request;
}

gboolean ClipboardReader::OnGiveUp(gpointer data) {
  // The request is not freed here: GTK still holds it, and OnText deletes it when the owner's
  // reply, or GTK's own time-out, finally comes.
  auto *request = static_cast<TextRequest *>(data);
  request->giveUp = 0;
  Deliver(*request, std::nullopt);
  return G_SOURCE_REMOVE;
}

}  // namespace rt::gtk
