#include "app/store/preferences_file.h"

#include <algorithm>
#include <cerrno>

#include "app/store/preferences.h"
#include "app/store/preferences_ft.h"
#include "runtime/core/files.h"
#include "runtime/core/runtime.h"
#include "runtime/core/string_functions.h"

namespace tovra {

void Preferences::LoadPreferences() {
  // No folder to look in is a missing file too: the built-in searches are there to use.
  auto folder = rt::SpecialFolder::Preferences();
  auto file = folder ? folder->Child(kPreferencesFileName) : nullptr;
  // A save killed part-way leaves its temporary file behind; the next start clears it away.
  if (file) file->RemoveInterruptedSaves();
  auto stream = file ? file->OpenAsBinaryFile(false) : nullptr;
  if (!stream) {
    // Only a file that is not there is missing; one on a network or disk that failed, or that the
    // user may not read, still holds the user's searches.
    if (file && file->LastErrorCode() != ENOENT) {
      KeepUnreadFile();
    } else {
      AddDefaultSearches();
    }
    return;
  }
  int32_t version = stream->ReadLong();
  if (stream->LastErrorCode() != 0) {
    KeepUnreadFile();
    return;
  }
  if (version != kPreferencesFormatVersion) {
    rt::MsgBox("The Tovra preferences have been corrupted");
    stream->Close();
    return;
  }
  // A short file keeps every field read in full and stops at its end: nothing half-read is
  // taken in. A read that fails takes nothing in.
  rt::String modifier = stream->ReadPString();
  bool whole = !stream->ReadPastEnd();
  rt::String key = whole ? stream->ReadPString() : rt::String();
  bool keyWhole = whole && !stream->ReadPastEnd();
  uint16_t count = keyWhole ? stream->ReadUInt16() : 0;
  bool countWhole = keyWhole && !stream->ReadPastEnd();
  std::vector<rt::String> names, bodies;
  names.reserve(count);
  bodies.reserve(count);
  for (uint16_t i = 0; countWhole && i < count; ++i) {
    rt::YieldPoint();
    rt::String name = stream->ReadPString();
    uint16_t bodyLength = stream->ReadUInt16();
    rt::String body = stream->Read(bodyLength);
    if (stream->ReadPastEnd()) break;
    names.push_back(std::move(name));
    bodies.push_back(std::move(body));
  }
  if (stream->LastErrorCode() != 0) {
    KeepUnreadFile();
    return;
  }
  stream->Close();
  if (whole) hotkeyModifier = modifier;
  if (keyWhole) hotkey = key;
  if (!countWhole) return;
  macroName = std::move(names);
  macroBody = std::move(bodies);
}

// Nothing of the file has been taken in: the hot key stays the caller's.
void Preferences::KeepUnreadFile() {
  fileUnread_ = true;
  macroName.clear();
  macroBody.clear();
  AddDefaultSearches();
  rt::MsgBox("The Tovra preferences could not be read");
}

bool Preferences::SavePreferences() {
  if (fileUnread_) return false;
  auto folder = rt::SpecialFolder::Preferences();
  if (!folder) return false;
  auto file = folder->Child(kPreferencesFileName);
  if (!file) return false;
  auto stream = file->CreateBinaryFile(PreferencesFT::Preferences().ToName());
  if (!stream) return false;
  stream->WriteLong(kPreferencesFormatVersion);
  stream->WritePString(hotkeyModifier);
  stream->WritePString(hotkey);
  // Values beyond the length fields are cut, never wrapped, so every length agrees with the
  // bytes after it.
  size_t count = std::min({macroName.size(), macroBody.size(), kMaxMacros});
  stream->WriteUInt16(static_cast<uint16_t>(count));
  for (size_t i = 0; i < count; ++i) {
    rt::YieldPoint();
    stream->WritePString(macroName[i]);
    std::string_view body = rt::CutAtCharacterBoundary(macroBody[i].Bytes(), kMaxBodyBytes);
    stream->WriteUInt16(static_cast<uint16_t>(body.size()));
    stream->Write(body);
  }
  return stream->Close();
}

}  // namespace tovra
