/*
 * Drives the search window as a user would, typing through the driver, pressing keys given as
 * control characters (13 Return, 9 Tab, 8 backspace, 27 Escape), choosing menus and pressing the
 * close box. Results are read from the backend's urls and messages and from the status line. The
 * fixture starts the application, defines macro t with placeholders $1 to $3 and $*, and shows the
 * window.
 */
#include "app_fixture.h"
#include "runtime/core/dispatch.h"
#include "runtime/core/string_functions.h"

namespace {

class SearchWindow : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    StartApp();
    Store().DefineMacro("t", "q=$1&r=$2&s=$3&all=$*");
    ShowSearchWindow();
  }
  void SearchFor(const std::string &line) {
    // Showing hides and reshows an already visible window, and a fresh showing starts with an
    // empty line, so each search starts from nothing.
    ShowSearchWindow();
    driver.Type(line);
    driver.PressKey(rt::Chr(13));
  }
};

// Missing words leave their placeholders empty, and $* joins the words with '+'; leading, trailing
// and doubled blanks do not add words.
TEST_F(SearchWindow, ReturnFillsPlaceholdersInOrder) {
  SearchFor("t new york");
  SearchFor("t");
  SearchFor("   t   new    york  ");
  EXPECT_EQ(backend.urls, (std::vector<std::string>{"q=new&r=york&s=&all=new+york", "q=&r=&s=&all=",
                                                    "q=new&r=york&s=&all=new+york"}));
}

TEST_F(SearchWindow, FiveBlanksLeaveAnEmptyWord) {
  SearchFor("t new     york");
  // The five blanks leave one empty word, so "york" is $3 and $* holds two '+' in a row.
  EXPECT_EQ(backend.urls.back(), "q=new&r=&s=york&all=new++york");
}

TEST_F(SearchWindow, WordsPastTheNinthReachOnlyTheStar) {
  Store().DefineMacro("n", "$1,$9,$10|$*");
  SearchFor("n a b c d e f g h i j k");
  // "$10" is $1 followed by a literal 0, giving "a0"; the tenth and eleventh words appear only in
  // $*.
  EXPECT_EQ(backend.urls.back(), "a,i,a0|a+b+c+d+e+f+g+h+i+j+k");
}

TEST_F(SearchWindow, WordsGoInAsTypedAndNameIgnoresCase) {
  SearchFor("T a&b #%é");
  // The words go into the URL without any escaping.
  EXPECT_EQ(backend.urls.back(), "q=a&b&r=#%é&s=&all=a&b+#%é");
}

TEST_F(SearchWindow, UnknownMacroIsReportedWithTheNameAsTyped) {
  SearchFor("Nope foo");
  // An empty line looks up an empty name; neither search opens a URL or changes the line.
  SearchFor("");
  EXPECT_EQ(backend.messages, (std::vector<std::string>{"There is no Nope search macro",
                                                        "There is no  search macro"}));
  EXPECT_TRUE(backend.urls.empty());
  EXPECT_EQ(Line(), "");
  // A macro with an empty body is reported as if it did not exist.
  Store().DefineMacro("empty", "");
  SearchFor("empty");
  EXPECT_EQ(backend.messages.back(), "There is no empty search macro");
}

TEST_F(SearchWindow, NameAndTabIgnoreCaseOfEveryLetter) {
  Store().DefineMacro("météo", "w=$1");
  SearchFor("MÉTÉO paris");
  EXPECT_TRUE(backend.messages.empty());
  EXPECT_EQ(backend.urls, (std::vector<std::string>{"w=paris"}));
  ShowSearchWindow();
  driver.Type("MÉT");
  driver.PressKey(rt::Chr(9));
  // Completion gives the stored name with its own case and appends a blank.
  EXPECT_EQ(Line(), "météo ");
}

TEST_F(SearchWindow, ReturnLeavesTheWindowAndLineAlone) {
  SearchFor("t x");
  EXPECT_TRUE(Search()->Visible());
  EXPECT_EQ(Line(), "t x");
  driver.BringOtherApplicationToFront();
  EXPECT_FALSE(Search()->Visible());
}

TEST_F(SearchWindow, EditingKeys) {
  driver.Type("aé");
  // One backspace removes the two-byte é whole, and another on an empty line does nothing.
  driver.PressKey(rt::Chr(8));
  EXPECT_EQ(Line(), "a");
  driver.PressKey(rt::Chr(8));
  driver.PressKey(rt::Chr(8));
  EXPECT_EQ(Line(), "");
  // These codes are handled, so PressKey returns true, but they insert nothing; 127 is then
  // inserted literally.
  for (int code : {3, 28, 29, 30, 31}) EXPECT_TRUE(driver.PressKey(rt::Chr(code)));
  EXPECT_EQ(Line(), "");
  driver.PressKey(rt::Chr(127));
  EXPECT_EQ(Line(), "\x7f");
}

TEST_F(SearchWindow, EscapeHidesAndTheNextShowingStartsEmpty) {
  driver.Type("wiki x");
  driver.PressKey(rt::Chr(27));
  EXPECT_FALSE(Search()->Visible());
  EXPECT_EQ(Line(), "wiki x");
  ShowSearchWindow();
  EXPECT_EQ(Line(), "");
}

TEST_F(SearchWindow, TabCompletesASingleMatch) {
  driver.Type("wik");
  driver.PressKey(rt::Chr(9));
  EXPECT_EQ(Line(), "wiki ");
  ShowSearchWindow();
  driver.Type("WIK");
  driver.PressKey(rt::Chr(9));
  EXPECT_EQ(Line(), "wiki ");
}

TEST_F(SearchWindow, TabDoesNothingAfterTwoWordsOrWithoutMatch) {
  driver.Type("wiki new");
  driver.PressKey(rt::Chr(9));
  EXPECT_EQ(Line(), "wiki new");
  ShowSearchWindow();
  driver.Type("zzz");
  driver.PressKey(rt::Chr(9));
  EXPECT_EQ(Line(), "zzz");
  EXPECT_TRUE(backend.modalTitles.empty());
}

TEST_F(SearchWindow, PasteAppendsClipboardTextWithLineBreaks) {
  driver.Type("t ");
  backend.SetClipboard(rt::String("a\nb"));
  // The true flag presses v with the command modifier; the pasted line break stays in the line.
  EXPECT_TRUE(driver.PressKey("v", true));
  EXPECT_EQ(Line(), "t a\nb");
}

// The clipboard's owner, another program, answers when it will: the text goes to the end of the
// line when it comes, and keys typed meanwhile follow it, as typed after it; an owner that gives
// nothing changes nothing, and the keys waiting for it go on.
TEST_F(SearchWindow, PasteAppendsTheTextWhenItComes) {
  backend.SetClipboard(rt::String("x"));
  backend.HoldClipboardAnswers();
  // While the answer is held, the typed keys wait behind the paste rather than reaching the line.
  EXPECT_TRUE(driver.PressKey("v", true));
  driver.Type("t ");
  EXPECT_EQ(Line(), "");
  backend.AnswerClipboard(rt::String("a\tb"));
  driver.Settle();
  EXPECT_EQ(Line(), "a\tbt ");

  backend.HoldClipboardAnswers();
  EXPECT_TRUE(driver.PressKey("v", true));
  driver.Type("u");
  // With no text, the line stays as it was and the waiting "u" goes in.
  backend.AnswerClipboard(std::nullopt);
  driver.Settle();
  EXPECT_EQ(Line(), "a\tbt u");
}

TEST_F(SearchWindow, MenuCommands) {
  rt::UpdateMenus();
  // Paste is enabled only while the backend's clipboard holds text.
  EXPECT_FALSE(Search()->EditPaste()->Enabled);
  EXPECT_TRUE(Search()->FilePreferences()->Enabled);
  backend.SetClipboard(rt::String("x"));
  rt::UpdateMenus();
  EXPECT_TRUE(Search()->EditPaste()->Enabled);
  EXPECT_TRUE(driver.ChooseMenu("FileClose"));
  EXPECT_FALSE(Search()->Visible());
  EXPECT_TRUE(Search()->IsOpen()) << "Close hides the search window rather than closing it";
}

// The close box really closes the window; the accessor then builds a new one that starts hidden.
TEST_F(SearchWindow, CloseBoxClosesAndTheAccessorMakesANewHiddenWindow) {
  auto old = Search();
  driver.PressCloseBox(*old);
  EXPECT_FALSE(old->IsOpen());
  auto fresh = Search();
  EXPECT_NE(fresh, old);
  EXPECT_FALSE(fresh->Visible());
}

}  // namespace
