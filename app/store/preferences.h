// The search macro store: the hot key and the macros, each a name with a URL template, kept in
// two parallel lists in insertion or file order. Names compare without regard to letter case;
// every lookup finds the first equal name.
#pragma once

#include <memory>
#include <vector>

#include "runtime/core/string.h"

namespace tovra {

class Preferences {
 public:
  rt::String hotkey;
  rt::String hotkeyModifier;
  std::vector<rt::String> macroName;
  std::vector<rt::String> macroBody;

  void LoadPreferences();
  // False when the file could not be written, or when the load found a file it could not read;
  // the old file is then left as it was.
  bool SavePreferences();
  void DefineMacro(const rt::String &name, const rt::String &body);
  rt::String LookupMacro(const rt::String &name) const;
  void DeleteMacro(const rt::String &name);
  // Empties `results`, then appends every name whose first characters, as many as `prefix` has
  // (the whole name when it is shorter), equal `prefix`; returns their number.
  int CompleteMacro(const rt::String &prefix, std::vector<rt::String> &results) const;
  void copyFrom(const Preferences &other);
  std::shared_ptr<Preferences> clone() const;
  bool MacroExists(const rt::String &name) const;
  void RenameMacro(const rt::String &oldName, const rt::String &newName);
  void AddDefaultSearches();

 private:
  // Index of the first name equal to `name`, or -1.
  long FindMacro(const rt::String &name) const;
  // Says that the file could not be read and goes on with the built-in searches.
  void KeepUnreadFile();

  // The load found a file it could not read: whatever the user stored there is still in it, and
  // no save of this store may write over it. Copies do not carry it; the store that loaded does.
  bool fileUnread_ = false;
};

}  // namespace tovra
