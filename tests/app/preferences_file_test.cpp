/*
 * Tests the binary preferences file: its bytes, and how load and save behave on short, oversized,
 * unreadable, FIFO and leftover files. The fixture brings up only the runtime and the preferences
 * file type, not the application. Loaded presets the key to f3 and the modifier to none before
 * loading, so any field the file does not supply shows up as those values. The sizes checked in
 * the overlong test give the layout: a 4-byte header, the modifier and key each after a one-byte
 * length, a two-byte macro count, then per macro a name after a one-byte length and a body after a
 * two-byte length.
 */
#include "app/store/preferences_file.h"

#include <sys/stat.h>

#include <optional>

#include "app/store/preferences_ft.h"
#include "app_fixture.h"
#include "tests/plugin/file_fixtures.h"
#include "tests/runtime/fifo_watch.h"

namespace {

// What this process has read from files so far, as the kernel counts it.
std::optional<uint64_t> BytesReadSoFar() {
  // rchar counts every byte this process has read through read calls; nullopt when the file or the
  // key is absent.
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return std::nullopt;
}

using tovra::Preferences;

class PreferencesFile : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    rt::RuntimeInit(backend);
    tovra::PreferencesFT::_Initialize();
  }
  void TearDown() override {
    tovra::PreferencesFT::Release();
    rt::RuntimeExit();
    rt::ForgetFileTypes();
    AppFixture::TearDown();
  }
  Preferences Loaded() {
    Preferences p;
    p.hotkey = "f3";
    p.hotkeyModifier = "none";
    p.LoadPreferences();
    return p;
  }
};

const std::string kEmptyStore("\x00\x00\x00\x01\x04none\x02" "f3\x00\x00", 14);

TEST_F(PreferencesFile, EmptyStoreIsTheFourteenByteExample) {
  Preferences p;
  p.hotkey = "f3";
  p.hotkeyModifier = "none";
  p.SavePreferences();
  EXPECT_EQ(ReadPreferencesFile(), kEmptyStore);
}

TEST_F(PreferencesFile, EmptyTextsAreSingleZeroBytes) {
  Preferences p;
  p.DefineMacro("", "");
  p.SavePreferences();
  // 11 = 4 header + 1 modifier length + 1 key length + 2 count + 1 name length + 2 body length.
  EXPECT_EQ(ReadPreferencesFile(), std::string("\0\0\0\1\0\0\0\1\0\0\0", 11));
}

TEST_F(PreferencesFile, SaveThenLoadGivesBackEveryByte) {
  Preferences p;
  p.hotkey = "F3";
  p.hotkeyModifier = "Shift-Command";
  p.AddDefaultSearches();
  // Bytes that are not valid UTF-8 and a body with an inner zero byte must come back unchanged.
  p.DefineMacro(rt::String(std::string_view("\xff\xfe bad", 6)), rt::String(std::string_view("\x80\0x", 3)));
  p.DefineMacro("google", "again");  // duplicate-free: replaces in place
  // Pushed directly, bypassing DefineMacro, so the file holds two names differing only in case;
  // LookupMacro then returns the first.
  p.macroName.push_back("dup");
  p.macroBody.push_back("first");
  p.macroName.push_back("DUP");
  p.macroBody.push_back("second");
  p.SavePreferences();
  Preferences back = Loaded();
  EXPECT_EQ(back.hotkey.Bytes(), "F3");
  EXPECT_EQ(back.hotkeyModifier.Bytes(), "Shift-Command");
  ASSERT_EQ(back.macroName.size(), p.macroName.size());
  for (size_t i = 0; i < p.macroName.size(); ++i) {
    EXPECT_EQ(back.macroName[i].Bytes(), p.macroName[i].Bytes());
    EXPECT_EQ(back.macroBody[i].Bytes(), p.macroBody[i].Bytes());
  }
  // Loaded texts carry no encoding, whatever their bytes.
  EXPECT_EQ(back.macroName[0].Encoding(), rt::kEncodingNone);
  EXPECT_EQ(back.LookupMacro("dup").Bytes(), "first");
}

TEST_F(PreferencesFile, MissingFileAddsTheBuiltinsAndWritesNothing) {
  Preferences p = Loaded();
  // With no file, the 17 built-in searches are added and the load creates nothing.
  EXPECT_EQ(p.macroName.size(), 17u);
  EXPECT_EQ(p.hotkey.Bytes(), "f3");
  EXPECT_FALSE(std::filesystem::exists(PreferencesPath()));
}

TEST_F(PreferencesFile, ZeroMacrosStaysEmpty) {
  WritePreferencesFile(kEmptyStore);
  EXPECT_TRUE(Loaded().macroName.empty());
}

TEST_F(PreferencesFile, OtherVersionIsReportedAndLeftUntouched) {
  std::string other = kEmptyStore;
  // The fourth byte changed to 2 gives a header the load rejects: one message, defaults kept, and
  // the file is not rewritten.
  other[3] = 2;
  WritePreferencesFile(other);
  Preferences p = Loaded();
  EXPECT_EQ(backend.messages, std::vector<std::string>{"The Tovra preferences have been corrupted"});
  EXPECT_TRUE(p.macroName.empty());
  EXPECT_EQ(p.hotkey.Bytes(), "f3");
  EXPECT_EQ(ReadPreferencesFile(), other);
}

TEST_F(PreferencesFile, ShortFileKeepsWholeRecords) {
  Preferences p;
  p.hotkey = "F5";
  p.hotkeyModifier = "Option";
  p.DefineMacro("one", "body one");
  p.DefineMacro("two", "body two");
  p.SavePreferences();
  std::string full = ReadPreferencesFile();
  // Cut inside the second record's body, then inside its name, then inside the key.
  for (size_t cut : {full.size() - 2, full.size() - 12, size_t{12}}) {
    WritePreferencesFile(full.substr(0, cut));
    Preferences back = Loaded();
    if (cut == 12) {
      EXPECT_EQ(back.hotkeyModifier.Bytes(), "Option");
      EXPECT_EQ(back.hotkey.Bytes(), "f3") << "a half-read key is not taken";
      EXPECT_EQ(back.macroName.size(), 0u);
    } else {
      EXPECT_EQ(back.hotkey.Bytes(), "F5");
      ASSERT_EQ(back.macroName.size(), 1u) << "cut at " << cut;
      EXPECT_EQ(back.macroBody[0].Bytes(), "body one");
    }
  }
  // A short file is not reported: complete fields are kept and the rest is dropped silently.
  EXPECT_TRUE(backend.messages.empty());
}

// Lengths are capped at 255 for one-byte fields and 65535 for two-byte ones. The modifier is 254 +
// 2 bytes for é, cut to 254 rather than 255 so é is not split; the key 300 becomes 255, the name
// 256 becomes 255, and the body 65534 + 3 bytes for € becomes 65534 rather than 65535.
TEST_F(PreferencesFile, OverlongValuesAreCutNotWrapped) {
  Preferences p;
  p.hotkey = rt::String(std::string(300, 'k'));
  p.hotkeyModifier = rt::String(std::string(254, 'm') + "é");
  std::string longBody = std::string(65534, 'b') + "€";
  p.DefineMacro(rt::String(std::string(256, 'n')), rt::String(longBody));
  p.SavePreferences();
  std::string bytes = ReadPreferencesFile();
  EXPECT_EQ(static_cast<unsigned char>(bytes[4]), 254) << "cut before the split character";
  Preferences back = Loaded();
  EXPECT_EQ(back.hotkeyModifier.ByteLength(), 254u);
  EXPECT_EQ(back.hotkey.ByteLength(), 255u);
  ASSERT_EQ(back.macroName.size(), 1u);
  EXPECT_EQ(back.macroName[0].ByteLength(), 255u);
  EXPECT_EQ(back.macroBody[0].ByteLength(), 65534u);
  EXPECT_EQ(bytes.size(), 4 + 1 + 254 + 1 + 255 + 2 + 1 + 255 + 2 + 65534u);
}

// A FIFO at the path, or at the end of a link from it: the start gives the built-in searches and
// a save fails, both without waiting on it or replacing it.
TEST_F(PreferencesFile, FifoAtThePathGivesTheBuiltinsWithoutWaiting) {
  const std::filesystem::path fifo = configDir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Stop reports whether anything opened the FIFO while watched, which would have blocked the load
  // or the save.
  FifoWatch watch(fifo);
  for (bool throughLink : {false, true}) {
    std::filesystem::remove(PreferencesPath());
    if (throughLink) {
      std::filesystem::create_symlink(fifo, PreferencesPath());
    } else {
      std::filesystem::rename(fifo, PreferencesPath());
    }
    // Through the link, the FIFO itself is checked, since a save could replace the link without
    // touching it.
    const std::filesystem::path node = throughLink ? fifo : PreferencesPath();
    Preferences p = Loaded();
    EXPECT_EQ(p.macroName.size(), 17u);
    EXPECT_FALSE(p.SavePreferences());
    EXPECT_TRUE(std::filesystem::is_fifo(node)) << "the save replaced the FIFO";
    EXPECT_TRUE(backend.messages.empty());
    // The FIFO is moved back so the link case finds it at its own path.
    if (!throughLink) std::filesystem::rename(PreferencesPath(), fifo);
  }
  EXPECT_FALSE(watch.Stop()) << "the load or the save opened the FIFO";
}

// A file that is there but cannot be read (its user may not read it; the disk or the network
// under it fails, at the open or at a read): the load says so once and gives the built-in
// searches, and no save of that run writes over the file, not even once it can be read again.
TEST_F(PreferencesFile, AFileThatCannotBeReadIsReportedAndNeverReplaced) {
  // A valid file with one macro, so a load that read it would show one macro instead of the 17
  // built-ins.
  const std::string stored = kEmptyStore.substr(0, 13) + std::string("\x01\x03one\x00\x03" "abc", 10);
  // What differs from that, "" when nothing; `heal` makes the file readable again before the save.
  auto loadAndSave = [&](const std::function<void()> &heal) {
    Preferences p = Loaded();
    std::string wrong;
    if (backend.messages != std::vector<std::string>{"The Tovra preferences could not be read"}) {
      wrong = backend.messages.empty() ? " said nothing" : " said:";
      for (const std::string &m : backend.messages) wrong += " \"" + m + "\"";
    }
    if (p.macroName.size() != 17u || p.hotkey.Bytes() != "f3" || p.hotkeyModifier.Bytes() != "none") {
      wrong += " loaded other than the built-in searches";
    }
    if (!heal) return wrong + (p.SavePreferences() ? " the save counted" : "");
    heal();
    if (p.SavePreferences()) wrong += " the save counted";
    if (ReadPreferencesFile() != stored) wrong += " the file was replaced";
    return wrong;
  };
  // Root reads every file: the run is nobody's, on a folder and file of nobody's.
  WritePreferencesFile(stored);
  ::chmod(PreferencesPath().c_str(), 0);
  // Mode 0 stops nobody but root, so the check runs in a child process switched to nobody.
  std::optional<std::string> forbidden = fake::BytesFromOtherProcess([&]() -> std::optional<std::string> {
    if (!RunAsThePreferencesOwnerWhoIsNotRoot()) return "could not become nobody";
    return loadAndSave([&] { ::chmod(PreferencesPath().c_str(), 0600); });
  });
  EXPECT_EQ(forbidden.value_or("the run did not finish"), "") << "a file its user may not read";
  std::filesystem::remove(PreferencesPath());
  if (::geteuid() != 0) GTEST_SKIP() << "only root can mount a file system that fails";
  for (bool atTheOpen : {true, false}) {
    // One case shuts the ext4 image down after it is filled so the open fails; the other mounts a
    // layer whose reads fail. A "skip: " prefix carries a setup failure back out of the namespace.
    std::optional<std::string> failed = fake::InOwnMountNamespace([&]() -> std::string {
      const std::string scratch = configDir.string() + "-layers";
      auto fill = [&](const std::string &) { WritePreferencesFile(stored); };
      std::string why = atTheOpen ? fake::MountExt4Image(scratch + "/ext4.img", configDir.string())
                                  : fake::MountExt4FailingReads(scratch, configDir.string(), fill);
      if (why.empty() && atTheOpen) {
        fill(configDir.string());
        why = fake::ShutDownExt4(configDir.string());
      }
      return why.empty() ? loadAndSave(nullptr) : "skip: " + why;
    });
    std::filesystem::remove_all(configDir.string() + "-layers");
    if (failed && failed->starts_with("skip: ")) GTEST_SKIP() << failed->substr(6);
    EXPECT_EQ(failed.value_or("no mount namespace"), "") << (atTheOpen ? "an open" : "a read") << " that fails";
  }
}

// One record, then a hole of zeros: the load reads the record, not the file.
TEST_F(PreferencesFile, HugeFileIsReadOnlyAsFarAsItsRecords) {
  const std::string oneMacro = kEmptyStore.substr(0, 13) + std::string("\x01\x03one\x00\x03" "abc", 10);
  // Sparse files of 256 MiB and 64 GiB; the load must read under 1 MiB of either.
  for (uintmax_t size : {uintmax_t{256} << 20, uintmax_t{64} << 30}) {
    WritePreferencesFile(oneMacro);
    std::filesystem::resize_file(PreferencesPath(), size);
    std::optional<uint64_t> before = BytesReadSoFar();
    if (!before) GTEST_SKIP() << "the kernel gives no read count";
    Preferences p = Loaded();
    uint64_t read = *BytesReadSoFar() - *before;
    ASSERT_EQ(p.macroName.size(), 1u);
    EXPECT_EQ(p.macroBody[0].Bytes(), "abc");
    EXPECT_LT(read, uint64_t{1} << 20) << "of a file of " << size << " bytes";
  }
}

TEST_F(PreferencesFile, StartClearsWhatAKilledSaveLeftAndNothingElse) {
  // Only names with the save's tovra-save- suffix are removed; lookalikes, including one with the
  // same random tail, stay.
  std::string prefix = std::string(".") + tovra::kPreferencesFileName + ".";
  std::ofstream(configDir / (prefix + "tovra-save-Xy12Ab")) << "a torn save";
  for (const char *mine : {"backup", "261209", "Xy12Ab", "kept"}) {
    std::ofstream(configDir / (prefix + mine)) << "the user's own";
  }
  WritePreferencesFile(kEmptyStore);
  Loaded();
  EXPECT_FALSE(std::filesystem::exists(configDir / (prefix + "tovra-save-Xy12Ab")));
  for (const char *mine : {"backup", "261209", "Xy12Ab", "kept"}) {
    EXPECT_TRUE(std::filesystem::exists(configDir / (prefix + mine))) << mine;
  }
  EXPECT_EQ(ReadPreferencesFile(), kEmptyStore);
}

TEST_F(PreferencesFile, AtMostTheCountFieldsWorthOfMacrosIsWritten) {
  Preferences p;
  // Two macros more than the count field's limit are written, and only kMaxMacros come back.
  for (size_t i = 0; i < tovra::kMaxMacros + 2; ++i) {
    p.macroName.push_back("m");
    p.macroBody.push_back("b");
  }
  p.SavePreferences();
  Preferences back = Loaded();
  EXPECT_EQ(back.macroName.size(), tovra::kMaxMacros);
}

}  // namespace
