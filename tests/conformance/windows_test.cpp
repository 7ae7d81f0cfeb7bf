// Conformance: buttons under a tap, dialog creation and the initial focus, focus and activation
// order, destruction, FindWindowW, the dialog manager's keys and message boxes.
#include "tests/conformance/conformance_support.h"

namespace conformance {
namespace {

using namespace harness;

using ConformanceWindows = Conformance;

TEST_F(ConformanceWindows, ATapOnAButtonFocusesItAndSendsItsCommand) {
  struct Row {
    const char* name;
    bool onButton;
    int x, y;  // client point of the tapped window
    bool buttonFocused;
  };
  const Row rows[] = {
      {"a tap on a push button", true, 5, 5, true},
      {"a tap on the dialog itself", false, 4, 40, false},  // below the handset's task bar
  };
  Run([&] {
    for (const Row& row : rows) {
      const Hwnd d = Dialog(u"Test", {{1030, BS_PUSHBUTTON, u"RESET", 10, 40, 60, 20}});
      ASSERT_NE(d, nullptr);
      const Hwnd b = p_.GetDlgItem(d, 1030);
      driver_->drain();
      log_.watch({WM_KILLFOCUS, WM_SETFOCUS, WM_COMMAND, WM_LBUTTONDOWN, WM_LBUTTONUP});
      driver_->tap(row.onButton ? b : d, row.x, row.y);
      driver_->drain();
      const Lparam point = (row.y << 16) | row.x;
      const std::vector<Entry> expected =
          row.onButton
              ? std::vector<Entry>{{d, WM_KILLFOCUS, W(b), 0},
                                   {d, WM_COMMAND, MakeWparam(1030, BN_CLICKED), L(b)}}
              : std::vector<Entry>{{d, WM_LBUTTONDOWN, 1, point}, {d, WM_LBUTTONUP, 0, point}};
      Check check;
      check.equal("messages", log_.entries, expected);
      check.equal("focus", p_.GetFocus(), row.buttonFocused ? b : d);
      Judge(row.name, check, Known::None(), backend());
      p_.DestroyWindow(d);
    }
  });
}

TEST_F(ConformanceWindows, DialogCreationGivesTheInitialFocus) {
  struct Row {
    const char* name;
    std::vector<Control> controls;
    std::intptr_t initResult;
    bool focusOnButton;  // the control with id 11; otherwise the dialog itself
    Known known;
  };
  const Row rows[] = {
      {"no controls: the dialog", {}, 1, false, Known::None()},
      {"the first tab stop",
       {{10, 0, u"plain"}, {11, WS_TABSTOP, u"tab", 4, 24}},
       1,
       true,
       Known::None()},
      {"WM_INITDIALOG answering 0: the dialog keeps the focus",
       {{11, WS_TABSTOP, u"tab"}},
       0,
       false,
       Known::OnWine("the desktop's dialog manager focuses the first tab stop when the dialog is "
                     "activated, whatever WM_INITDIALOG answered")},
  };
  Run([&] {
    for (const Row& row : rows) {
      log_.watch({WM_INITDIALOG});
      log_.initResult = row.initResult;
      const Hwnd d = Dialog(u"Test", row.controls);
      ASSERT_NE(d, nullptr);
      Check check;
      check.equal("WM_INITDIALOG with the creation parameter", log_.entries.size(), std::size_t{1});
      if (!log_.entries.empty()) check.equal("its lParam", log_.entries[0].lParam, Lparam{42});
      check.equal("focus", p_.GetFocus(), row.focusOnButton ? p_.GetDlgItem(d, 11) : d);
      check.equal("active", p_.GetActiveWindow(), d);
      check.equal("foreground", p_.GetForegroundWindow(), d);
      Judge(row.name, check, row.known, backend());
      p_.DestroyWindow(d);
      driver_->drain();
    }
    log_.initResult = 1;
  });
}

TEST_F(ConformanceWindows, FocusMovesKillFocusFirst) {
  Run([&] {
    const Hwnd d = Dialog();
    const Hwnd c = Dialog(u"Child", {}, d, WS_CHILD | WS_VISIBLE);
    ASSERT_NE(c, nullptr);
    p_.SetFocus(d);
    driver_->drain();
    struct Row {
      const char* name;
      Hwnd to;
      std::vector<Entry> expected;
      Hwnd previous;
    };
    const Row rows[] = {
        {"to a child", c, {{d, WM_KILLFOCUS, W(c), 0}, {c, WM_SETFOCUS, W(d), 0}}, d},
        {"back to the parent", d, {{c, WM_KILLFOCUS, W(d), 0}, {d, WM_SETFOCUS, W(c), 0}}, c},
        {"to nobody", nullptr, {{d, WM_KILLFOCUS, 0, 0}}, d},
        {"from nobody", d, {{d, WM_SETFOCUS, 0, 0}}, nullptr},
    };
    for (const Row& row : rows) {
      log_.watch({WM_KILLFOCUS, WM_SETFOCUS});
      Check check;
      check.equal("SetFocus's result", p_.SetFocus(row.to), row.previous);
      check.equal("messages", log_.entries, row.expected);
      check.equal("focus", p_.GetFocus(), row.to);
      Judge(row.name, check, Known::None(), backend());
    }
  });
}

TEST_F(ConformanceWindows, ActivationChanges) {
  Run([&] {
    const Hwnd a = Dialog(u"A");
    const Hwnd b = Dialog(u"B");  // takes the activation from a
    driver_->drain();
    {
      log_.watch({WM_ACTIVATE, WM_KILLFOCUS, WM_SETFOCUS});
      Check check;
      check.equal("SetForegroundWindow", p_.SetForegroundWindow(a), 1);
      check.equal("messages", log_.entries,
                  std::vector<Entry>{{b, WM_ACTIVATE, MakeWparam(WA_INACTIVE, 0), L(a)},
                                     {a, WM_ACTIVATE, MakeWparam(WA_ACTIVE, 0), L(b)},
                                     {b, WM_KILLFOCUS, W(a), 0},
                                     {a, WM_SETFOCUS, W(b), 0}});
      log_.watch({WM_ACTIVATE, WM_KILLFOCUS, WM_SETFOCUS});
      p_.SetForegroundWindow(a);
      check.equal("activating the active window again", log_.entries.size(), std::size_t{0});
      Judge("from one dialog to another", check, Known::None(), backend());
    }

    log_.watch({WM_ACTIVATE, WM_KILLFOCUS, WM_SETFOCUS});
    driver_->activateOther();
    driver_->drain();
    const std::vector<Entry> seen = log_.entries;
    {
      Check check;
      std::vector<std::pair<std::uint32_t, Wparam>> kinds;
      // Which window gets the focus is judged below; 9 marks a message to another window.
      for (const Entry& e : seen) {
        const Wparam param = e.message == WM_ACTIVATE ? LoWord(e.wParam) : 0;
        kinds.emplace_back(e.message, e.hwnd == a ? param : 9);
      }
      check.equal("messages", kinds,
                  std::vector<std::pair<std::uint32_t, Wparam>>{{WM_ACTIVATE, WA_INACTIVE},
                                                                {WM_KILLFOCUS, 0}});
      check.that("another window in front", p_.GetForegroundWindow() != a);
      check.that("the focus gone", p_.GetFocus() != a);
      Judge("to another program", check, Known::None(), backend());
    }
    {
      Check check;
      for (const Entry& e : seen) {
        if (e.message == WM_KILLFOCUS) check.equal("WM_KILLFOCUS's window", e.wParam, Wparam{0});
      }
      Judge("the focus going to another program's window", check,
            Known::OnWine("the stand-in for another program's window is a window of the test's "
                          "own thread, so the focus moves to it by handle"),
            backend());
    }

    // Staying in front: a window bringing itself back while it is being deactivated.
    p_.SetForegroundWindow(a);
    driver_->drain();
    log_.react = [&](Hwnd h, std::uint32_t m, Wparam w, Lparam) -> std::optional<std::intptr_t> {
      if (m == WM_ACTIVATE && LoWord(w) == WA_INACTIVE && h == a) {
        p_.SetForegroundWindow(WithOwnedWindows(h));
      }
      return std::nullopt;
    };
    driver_->activateOther();
    driver_->drain();
    log_.react = nullptr;
    Check check;
    check.equal("foreground", p_.GetForegroundWindow(), a);
    check.equal("focus", p_.GetFocus(), a);
    Judge("SetForegroundWindow while being deactivated", check,
          Known::OnWine("a SetForegroundWindow made while the activation is leaving does not "
                        "win: the switch in progress completes after it"),
          backend());
  });
}

TEST_F(ConformanceWindows, DestroyWindow) {
  Run([&] {
    struct Row {
      const char* name;
      bool focusOnChild;
      std::vector<std::uint32_t> expected;
      Known known;
    };
    const Row rows[] = {
        {"the active dialog, focus on a control", true, {WM_ACTIVATE, WM_DESTROY}, Known::None()},
        {"the active dialog, focus on itself",
         false,
         {WM_ACTIVATE, WM_KILLFOCUS, WM_DESTROY},
         Known::OnWine("with no other window to activate, the focus is dropped without "
                       "WM_KILLFOCUS")},
    };
    for (const Row& row : rows) {
      const Hwnd d = Dialog(u"Test", {{11, WS_TABSTOP, u"b"}});
      const Hwnd button = p_.GetDlgItem(d, 11);
      if (!row.focusOnChild) p_.SetFocus(d);
      driver_->drain();
      log_.watch({WM_ACTIVATE, WM_KILLFOCUS, WM_DESTROY});
      bool aliveInDestroy = false;
      bool childAliveInDestroy = false;
      log_.react = [&](Hwnd h, std::uint32_t m, Wparam, Lparam) -> std::optional<std::intptr_t> {
        if (m == WM_DESTROY && h == d) {
          aliveInDestroy = p_.IsWindow(d) != 0;
          childAliveInDestroy = p_.IsWindow(button) != 0;
        }
        return std::nullopt;
      };
      Check check;
      check.equal("DestroyWindow", p_.DestroyWindow(d), 1);
      log_.react = nullptr;
      std::vector<std::uint32_t> seen;
      for (const Entry& e : log_.entries) seen.push_back(e.message);
      check.equal("messages", seen, row.expected);
      if (!log_.entries.empty()) {
        check.equal("deactivated", LoWord(log_.entries[0].wParam), WA_INACTIVE);
      }
      check.that("a window during its WM_DESTROY", aliveInDestroy);
      check.that("its children too", childAliveInDestroy);
      check.equal("gone", p_.IsWindow(d), 0);
      check.equal("its children gone", p_.IsWindow(button), 0);
      check.equal("destroying it again", p_.DestroyWindow(d), 0);
      check.that("no focus left on it", p_.GetFocus() != d && p_.GetFocus() != button);
      Judge(row.name, check, row.known, backend());
    }

    // A child dialog hears of it after its parent; an owned one goes with its owner.
    const Hwnd owner = Dialog(u"Owner");
    const Hwnd child = Dialog(u"Child", {}, owner, WS_CHILD | WS_VISIBLE);
    const Hwnd owned = Dialog(u"Owned", {}, owner);
    driver_->drain();
    log_.watch({WM_DESTROY});
    p_.DestroyWindow(owner);
    Check check;
    std::vector<Hwnd> order;
    for (const Entry& e : log_.entries) order.push_back(e.hwnd);
    std::erase(order, owned);
    check.equal("WM_DESTROY, parent first", order, std::vector<Hwnd>{owner, child});
    check.equal("the owned dialog's WM_DESTROY", static_cast<int>(log_.entries.size()), 3);
    check.equal("the child gone", p_.IsWindow(child), 0);
    check.equal("the owned dialog gone", p_.IsWindow(owned), 0);
    Judge("children and owned windows", check, Known::None(), backend());
  });
}

TEST_F(ConformanceWindows, FindWindowSearchesTopLevelWindowsOnly) {
  Run([&] {
    const Hwnd top = Dialog(u"Conformance top", {{5, 0, u"Conformance button"}});
    Dialog(u"Conformance child", {}, top, WS_CHILD | WS_VISIBLE);
    struct Row {
      const char* name;
      const Wchar* className;
      const Wchar* title;
      Hwnd expected;
    };
    const Row rows[] = {
        {"a top-level dialog by class and title", u"Dialog", u"Conformance top", top},
        {"any title", u"Dialog", nullptr, top},
        {"a child dialog", u"Dialog", u"Conformance child", nullptr},
        {"a control", u"button", u"Conformance button", nullptr},
        {"no such title", u"Dialog", u"Conformance nothing", nullptr},
    };
    for (const Row& row : rows) {
      Check check;
      check.equal("found", p_.FindWindowW(row.className, row.title), row.expected);
      Judge(row.name, check, Known::None(), backend());
    }
  });
}

TEST_F(ConformanceWindows, DialogManagerKeys) {
  struct Row {
    const char* name;
    std::vector<Control> controls;
    std::uint32_t vk;
    std::vector<Entry> expected;  // hwnd null: the dialog; lParam 1: the control with id 7
    Known known;
  };
  const Row rows[] = {
      {"Escape: Cancel", {}, VK_ESCAPE, {{nullptr, WM_COMMAND, IDCANCEL, 0}}, Known::None()},
      {"Enter without a default button: OK",
       {},
       VK_RETURN,
       {{nullptr, WM_COMMAND, IDOK, 0}},
       Known::None()},
      {"Enter: the default button",
       {{7, BS_DEFPUSHBUTTON, u"Go"}},
       VK_RETURN,
       {{nullptr, WM_COMMAND, MakeWparam(7, BN_CLICKED), 1}},
       Known::None()},
      {"Tab without controls: nothing moves", {}, VK_TAB, {}, Known::None()},
      {"an arrow without controls: nothing moves", {}, VK_DOWN, {}, Known::None()},
      {"any other key: dispatched",
       {},
       'K',
       {{nullptr, WM_KEYDOWN, 'K', 0x00250001}},
       Known::None()},
  };
  Run([&] {
    for (const Row& row : rows) {
      const Hwnd d = Dialog(u"Test", row.controls);
      p_.SetFocus(d);
      driver_->drain();
      log_.watch({WM_COMMAND, WM_KEYDOWN});
      driver_->keyDown(row.vk, row.vk == 'K' ? 0x25 : 0);
      Check check;
      Msg m;
      if (p_.PeekMessageW(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, kPeekRemove)) {
        check.equal("IsDialogMessageW", p_.IsDialogMessageW(d, &m), 1);
      } else {
        check.that("the key-down queued", false);
      }
      std::vector<Entry> expected = row.expected;
      for (Entry& e : expected) {
        e.hwnd = d;
        if (e.message == WM_COMMAND && e.lParam == 1) e.lParam = L(p_.GetDlgItem(d, 7));
      }
      check.equal("messages", log_.entries, expected);
      check.equal("focus", p_.GetFocus(), d);
      Judge(row.name, check, row.known, backend());
      driver_->keyUp(row.vk, row.vk == 'K' ? 0x25 : 0);
      driver_->drain();
      p_.DestroyWindow(d);
    }

    // Ending a modal dialog hides it and takes the focus away from it.
    const Hwnd d = Dialog();
    driver_->drain();
    Check check;
    check.equal("EndDialog", p_.EndDialog(d, 5), 1);
    driver_->drain();
    check.equal("visible", p_.IsWindowVisible(d), 0);
    check.that("the focus elsewhere", p_.GetFocus() != d);
    Judge("EndDialog", check, Known::None(), backend());
  });
}

TEST_F(ConformanceWindows, MessageBoxIsOwnedModalAndReturnsTheAnswer) {
  enum class Then { AnswerOk, AnswerCancel, DestroyOwner };
  struct Row {
    const char* name;
    std::uint32_t type;
    Then then;
    int expected;
    Known known;
  };
  const Row rows[] = {
      {"OK answered", MB_OK, Then::AnswerOk, IDOK, Known::None()},
      {"a box with OK only dismissed with Cancel", MB_OK, Then::AnswerCancel, IDCANCEL,
       Known::None()},
      {"OK and Cancel, Cancel answered", MB_OKCANCEL, Then::AnswerCancel, IDCANCEL, Known::None()},
      {"its owner destroyed while it is shown", MB_OK, Then::DestroyOwner, 0, Known::None()},
  };
  Run([&] {
    for (const Row& row : rows) {
      const Hwnd d = Dialog();
      driver_->drain();
      Check check;
      driver_->later(20, [&] {
        const Hwnd box = p_.GetActiveWindow();
        check.that("the box active", box != nullptr && box != d);
        check.that("the box has the focus", p_.GetFocus() != d && p_.GetFocus() != nullptr);
        check.equal("the box's owner", p_.GetParent(box), d);
        if (row.then == Then::DestroyOwner) {
          p_.DestroyWindow(d);
        } else if (!driver_->answerMessageBox(row.then == Then::AnswerOk ? IDOK : IDCANCEL)) {
          check.that("answered", false);
          p_.DestroyWindow(d);  // ends the box all the same: the case must not hang
        }
      });
      const int answer = p_.MessageBoxW(d, u"Conformance", u"Box", row.type);
      check.equal("MessageBoxW's result", answer, row.expected);
      if (row.then == Then::DestroyOwner) {
        check.equal("the owner gone", p_.IsWindow(d), 0);
      } else {
        check.equal("active again", p_.GetActiveWindow(), d);
        check.equal("the focus back", p_.GetFocus(), d);
      }
      Judge(row.name, check, row.known, backend());
      if (p_.IsWindow(d)) p_.DestroyWindow(d);
      driver_->drain();
    }
  });
}

}  // namespace
}  // namespace conformance
