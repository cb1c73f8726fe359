/*
 * Provides a Backend with no display for tests. Each action the application shows or opens is
 * appended to a public record, and each modal window, message dialog and clipboard request is
 * answered from state the test scripted beforehand. Work reaches it through Post and
 * RunPendingEvents, and RunLoop only drains what is queued, so it never blocks. A missing scripted
 * answer is written to failures instead of waited for. Watched descriptors are polled only when
 * QueueReadableWatches is called, which posts at most one handler per ready descriptor.
 */
#include "runtime/headless/headless_backend.h"

#include <poll.h>

#include "runtime/core/clipboard.h"
#include "runtime/core/runtime.h"
#include "runtime/core/window.h"

namespace rt {

// Ends as soon as nothing is pending, even if finished() is still false, so a test that queues
// nothing cannot hang here.
void HeadlessBackend::RunLoop(const std::function<bool()> &finished) {
  while (!finished() && HasPendingEvents()) RunPendingEvents();
}

void HeadlessBackend::ShowMessage(const String &text) { messages.push_back(text.ToStd()); }

int HeadlessBackend::ShowMessageDialog(const MessageDialog &dialog) {
  dialogMessages.push_back(dialog.Message.ToStd());
  // Answers are used first in, first out; with none left the call still returns 1 and records the
  // fault for TearDown to report.
  if (dialogAnswers_.empty()) {
    failures.push_back("message dialog \"" + dialog.Message.ToStd() + "\" found no scripted answer");
    return 1;
  }
  int answer = dialogAnswers_.front();
  dialogAnswers_.pop_front();
  return answer;
}

void HeadlessBackend::OpenURL(const String &url) { urls.push_back(url.ToStd()); }

void HeadlessBackend::RequestClipboardText(std::function<void(std::optional<String>)> arrived) {
  if (holdClipboard_) {
    clipboardAsks_.push_back(std::move(arrived));
    return;
  }
  // The answer is posted rather than called here, so it arrives on a later RunPendingEvents; the
  // text is captured now, so a later SetClipboard does not change it.
  Post([arrived = std::move(arrived), text = clipboard_] { arrived(text); });
}

void HeadlessBackend::AnswerClipboard(std::optional<String> text) {
  // The hold is lifted first so that asks made after this call are answered from clipboard_; every
  // held ask gets the same text, posted in the order it was asked.
  holdClipboard_ = false;
  for (auto &arrived : clipboardAsks_) Post([arrived = std::move(arrived), text] { arrived(text); });
  clipboardAsks_.clear();
}

void HeadlessBackend::RunModal(Window &window) {
  modalTitles.push_back(window.Title.ToStd());
  // Keeps the window alive while a reaction closes it, even if that drops its last other owner.
  auto keep = window.shared_from_this();
  while (window.IsOpen() && !QuitRequested()) {
    // Events run before each reaction so work posted by the window's opening is done; if they
    // close the window, no reaction is used.
    RunPendingEvents();
    if (!window.IsOpen()) break;
    if (modalReactions_.empty()) {
      failures.push_back("modal window \"" + window.Title.ToStd() + "\" found no scripted reaction");
      // Closing ends the loop, so a missing reaction becomes a failure, not a hang.
      window.Close();
      break;
    }
    ModalReaction reaction = std::move(modalReactions_.front());
    modalReactions_.pop_front();
    RunHandler([&] { reaction(window); });
  }
}

int HeadlessBackend::RegisterHotKey(uint32_t macKeyCode, uint32_t macModifierMask,
                                    std::function<void()> pressed) {
  // A refusal returns 0 and uses no handle; handles start at 1, so 0 never names a registration.
  if (refuseNextHotKey_) {
    refuseNextHotKey_ = false;
    return 0;
  }
  int handle = nextHotKeyHandle_++;
  hotKeys_[handle] = HotKeyRegistration{macKeyCode, macModifierMask, std::move(pressed)};
  return handle;
}

void HeadlessBackend::UnregisterHotKey(int handle) { hotKeys_.erase(handle); }

void HeadlessBackend::WatchReadable(int fd, std::function<void()> readable) {
  // Watching a descriptor again replaces its handler and clears its queued flag.
  watches_[fd] = Watch{std::move(readable), false};
}

void HeadlessBackend::QueueReadableWatches() {
  std::vector<pollfd> fds;
  for (const auto &[fd, watch] : watches_) {
    // Descriptors whose handler is already posted are skipped, so a readable descriptor has at
    // most one pending handler.
    if (!watch.queued) fds.push_back(pollfd{fd, POLLIN, 0});
  }
  // A zero timeout means poll never waits; an error or nothing ready posts nothing.
  if (fds.empty() || ::poll(fds.data(), fds.size(), 0) <= 0) return;
  for (const pollfd &p : fds) {
    if (!(p.revents & POLLIN)) continue;
    watches_[p.fd].queued = true;
    Post([this, fd = p.fd] {
      auto it = watches_.find(fd);
      // The watch may have been stopped between the post and the run.
      if (it == watches_.end()) return;
      it->second.queued = false;
      // The flag is cleared first so the descriptor can be queued again, and the handler is copied
      // so it may stop or replace its own watch while it runs.
      std::function<void()> readable = it->second.readable;
      readable();
    });
  }
}

}  // namespace rt
