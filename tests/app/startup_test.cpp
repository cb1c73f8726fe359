/*
 * Start-up cases of the application, each on AppFixture: a case prepares the preferences folder,
 * the environment or the plugin registration, calls StartApp, then checks the store, the backend's
 * messages and the open windows. Cases that change process-wide state, such as the user, HOME or
 * the working directory, either run in another process or put it back before their checks.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "app/hotkey_menu.h"
#include "app/plugin_entries.h"
#include "app/windows/preferences_window.h"
#include "app_fixture.h"
#include "runtime/core/errors.h"
#include "tests/plugin/file_fixtures.h"

namespace {

using StartUp = AppFixture;

TEST_F(StartUp, FirstStartLoadsBuiltinsAndShowsNothing) {
  StartApp();
  // With no preferences file the built-ins give the F3 hot key with no modifier and 17 searches;
  // the later cases expect that same count wherever the built-ins are loaded.
  EXPECT_EQ(Store().hotkey.Bytes(), "f3");
  EXPECT_EQ(Store().hotkeyModifier.Bytes(), "none");
  EXPECT_EQ(Store().macroName.size(), 17u);
  EXPECT_TRUE(backend.messages.empty());
  // Every window must be hidden; the streamed title names any one that is not.
  for (const auto &w : rt::OpenWindows()) EXPECT_FALSE(w->Visible()) << w->Title.ToStd();
  EXPECT_EQ(rt::OpenWindows().size(), 1u) << "the search window exists, hidden";
  // Starting alone writes no preferences file.
  EXPECT_FALSE(std::filesystem::exists(PreferencesPath()));
  EXPECT_EQ(tovra::the::App()->MenuBar, tovra::the::HotKeyMenu());
}

TEST_F(StartUp, UnusablePreferencesFolderStillGivesTheBuiltins) {
  std::ofstream(configDir / "plain-file") << "x";
  // XDG_CONFIG_HOME points below a plain file, so no folder can be made or read there; the
  // built-ins still load, and no message is shown.
  setenv("XDG_CONFIG_HOME", (configDir / "plain-file" / "config").c_str(), 1);
  StartApp();
  EXPECT_EQ(Store().macroName.size(), 17u);
  EXPECT_TRUE(backend.messages.empty());
}

TEST_F(StartUp, FileOfAnotherVersionGivesTheMessageAndNoSearches) {
  WritePreferencesFile(std::string("\0\0\0\2\0\0\0\0", 8));
  StartApp();
  EXPECT_EQ(backend.messages.front(), "The Tovra preferences have been corrupted");
  // Unlike the first start no searches are loaded here, yet the hot key still falls back to its
  // built-in key and modifier.
  EXPECT_TRUE(Store().macroName.empty());
  EXPECT_EQ(Store().hotkey.Bytes(), "f3");
  EXPECT_EQ(Store().hotkeyModifier.Bytes(), "none");
}

// The file is there, but its user may not read it (the run is nobody's when root, who reads every
// file): one message, the built-in searches, and Done leaves the file alone even once it may be
// read again.
TEST_F(StartUp, AFileThatCannotBeReadIsSaidOnceAndDoneLeavesIt) {
  const std::string stored("\0\0\0\1\0\0\0\0", 8);
  WritePreferencesFile(stored);
  ::chmod(PreferencesPath().c_str(), 0);
  // Runs in another process because it changes its user; the returned string gathers what the run
  // saw, and an empty result reads as "the run did not finish".
  std::optional<std::string> run = fake::BytesFromOtherProcess([&]() -> std::optional<std::string> {
    if (!RunAsThePreferencesOwnerWhoIsNotRoot()) return "could not become nobody";
    StartApp();
    std::string seen = std::to_string(Store().macroName.size()) + " searches;";
    ::chmod(PreferencesPath().c_str(), 0600);
    ShowSearchWindow();
    driver.ChooseMenu("FilePreferences");
    auto editor = std::dynamic_pointer_cast<tovra::PreferencesWindow>(driver.FindWindow("Tovra! Preferences"));
    if (!editor) return seen + " no editor";
    // Done tries to save, which gives the second message.
    editor->DoneButton->Push();
    driver.Settle();
    for (const std::string &m : backend.messages) seen += " " + m + ";";
    return seen;
  });
  EXPECT_EQ(run.value_or("the run did not finish"),
            "17 searches; The Tovra preferences could not be read; The Tovra preferences could not be saved;");
  // Compared with the bytes written before the run: the failed save left them untouched.
  EXPECT_TRUE(ReadPreferencesFile() == stored) << "Done replaced the file";
}

// The base-directory rules call a relative $XDG_CONFIG_HOME invalid: the store is the one in
// ~/.config, wherever Tovra was started.
TEST_F(StartUp, ARelativeXdgConfigHomeIsIgnored) {
  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::create_directories(configDir / "home" / ".config");
  std::filesystem::create_directory(configDir / "started-here");
  std::ofstream(configDir / "home" / ".config" / tovra::kPreferencesFileName, std::ios::binary)
      << std::string("\0\0\0\1\0\2f5\0\0", 10);
  const char *oldHome = getenv("HOME");
  const std::string savedHome = oldHome ? oldHome : "";
  setenv("HOME", (configDir / "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", "config", 1);
  // Starting in an empty folder shows that nothing is written relative to the working directory;
  // the last check keeps that folder empty.
  std::filesystem::current_path(configDir / "started-here");
  StartApp();
  std::filesystem::current_path(here);
  // HOME is set back to its old value, or unset if it had none.
  oldHome ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
  // F5 and no searches come from the file under HOME's .config, not from the built-ins.
  EXPECT_EQ(Store().hotkey.Bytes(), "f5");
  EXPECT_TRUE(Store().macroName.empty());
  EXPECT_TRUE(std::filesystem::is_empty(configDir / "started-here"));
}

TEST_F(StartUp, NewDocumentOpensNothing) {
  StartApp();
  size_t windows = rt::OpenWindows().size();
  tovra::the::App()->Event_NewDocument();
  // A new-document event adds no window.
  EXPECT_EQ(rt::OpenWindows().size(), windows);
}

TEST_F(StartUp, EntryTableBindsEveryDeclarationAndEmptyEntriesAreAnError) {
  registerOSTypeDouble = false;  // QRVUtil is not loaded: its entry stays empty
  StartApp();
  EXPECT_EQ(tovra::PluginEntryPoint(tovra::kUseQRVCFPlugin), rt::RuntimeLookupPluginEntrypoint("UseQRVCFPlugin"));
  // Looking up the unbound entry throws rt::RuntimeError, and the start's last message names the
  // missing entry.
  EXPECT_THROW(tovra::PluginEntryPoint(tovra::kOSTypeFromString), rt::RuntimeError);
  EXPECT_NE(backend.messages.back().find("OSTypeFromStringQRV"), std::string::npos) << "the start names it";
}

TEST_F(StartUp, EveryAboutCommandOpensOneMoreAboutBox) {
  StartApp();
  EXPECT_TRUE(driver.ChooseMenu("FileAboutTovra"));
  EXPECT_TRUE(driver.ChooseMenu("FileAboutTovra"));
  int abouts = 0;
  // The bool adds as 0 or 1, so only visible windows titled "About Tovra!" are counted.
  for (const auto &w : rt::OpenWindows()) abouts += w->Title.Bytes() == "About Tovra!" && w->Visible();
  EXPECT_EQ(abouts, 2);
}

TEST_F(StartUp, ReleasingTheAppDropsItsObjects) {
  StartApp();
  // A weak_ptr, so the test itself keeps no reference to the store.
  std::weak_ptr<tovra::Preferences> store = tovra::the::App()->thePreferences;
  rt::ForgetAllWindows();
  // After the windows are forgotten, exiting the runtime must release the last owner of the
  // preferences.
  rt::RuntimeExit();
  EXPECT_TRUE(store.expired());
  rt::RuntimeInit(backend);  // the fixture's tear-down stops it again
}

}  // namespace
