// The dialog manager and the built-in classes' window procedures: dialogs built from template
// bytes, dialog procedures and the dialog class's own handling, the dialog keys (Escape, Return,
// Tab and the arrows), EndDialog, push buttons, static text, and the emulator's modal message box.
// The message loop, the thread's key state and the record of the run are the device's: the
// dialog manager reaches them through its Host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "harness/platform_types.h"
#include "platform/emu/gdi.h"
#include "platform/emu/window_manager.h"

namespace emu {

class DialogManager {
 public:
  class Host {
   public:
    // The next message for any window, waiting as long as it takes; 0 when it is WM_QUIT.
    virtual int getMessage(harness::Msg* msg) = 0;
    virtual harness::Lresult dispatch(const harness::Msg* msg) = 0;
    virtual int post(harness::Hwnd window, std::uint32_t message, harness::Wparam wParam,
                     harness::Lparam lParam) = 0;
    virtual void postQuit(int exitCode) = 0;
    // The key's state as of the key messages retrieved.
    virtual bool threadKeyDown(std::uint8_t vk) const = 0;
    // A message box is shown: its record's index, or SIZE_MAX when the run records none.
    virtual std::size_t boxShown(const std::u16string& caption, const std::u16string& text) = 0;
    virtual void boxAnswered(std::size_t record, int answer) = 0;

   protected:
    ~Host() = default;
  };

  DialogManager(Host& host, WindowManager& wm, Gdi& gdi);
  DialogManager(const DialogManager&) = delete;
  DialogManager& operator=(const DialogManager&) = delete;

  // A message to the window's class procedure: the dialog class, "button", "static", the
  // message box, the default procedure for the other program windows; none for the windows
  // drawn by the window manager itself.
  harness::Lresult send(Window* w, std::uint32_t message, harness::Wparam wParam,
                        harness::Lparam lParam);

  // ---- Dialogs ----
  // Built from template bytes, with its controls; WM_INITDIALOG decides the first focus.
  harness::Hwnd createDialog(const void* dialogTemplate, harness::Hwnd parent,
                             harness::DlgProc dialogProc, harness::Lparam initParam);
  int endDialog(harness::Hwnd dialog, std::intptr_t result);
  // The result EndDialog gave the dialog; nullopt while it has not ended.
  std::optional<std::intptr_t> dialogResult(harness::Hwnd dialog) const;
  // The dialog keys for a message to the dialog or its controls; any other message dispatched.
  int isDialogMessage(harness::Hwnd dialog, harness::Msg* msg);
  harness::Lresult defDlgProc(harness::Hwnd dialog, std::uint32_t message, harness::Wparam wParam,
                              harness::Lparam lParam);

  // ---- Message boxes ----
  // Shows the box and runs its modal loop until it is answered; a WM_QUIT met on the way ends
  // it with 0 and is posted again.
  int messageBox(harness::Hwnd owner, const harness::Wchar* text, const harness::Wchar* caption,
                 std::uint32_t type);
  // Answers the innermost box still waiting, as its buttons would; false when it has no such
  // button or no box waits.
  bool answerMessageBox(int answer);
  bool messageBoxShown() const;

  // The window is destroyed: its class's data goes with it.
  void windowGone(const Window* w);

 private:
  // A message box being shown.
  struct Box {
    Window* window = nullptr;
    std::optional<int> answer;  // once answered
    bool hasOk = true;
    std::u16string text;
  };
  Box* boxOf(const Window* w);
  bool pressed(const Window* button) const;
  void setPressed(const Window* button, bool pressed);

  harness::Lresult dialogProc(Window* w, std::uint32_t message, harness::Wparam wParam,
                              harness::Lparam lParam);
  harness::Lresult dialogDefault(Window* w, std::uint32_t message, harness::Wparam wParam,
                                 harness::Lparam lParam);
  harness::Lresult buttonProc(Window* w, std::uint32_t message, harness::Wparam wParam,
                              harness::Lparam lParam);
  harness::Lresult staticProc(Window* w, std::uint32_t message, harness::Wparam wParam,
                              harness::Lparam lParam);
  harness::Lresult boxProc(Window* w, std::uint32_t message, harness::Wparam wParam,
                           harness::Lparam lParam);

  Host& host_;
  WindowManager& wm_;
  Gdi& gdi_;
  std::vector<Box> boxes_;              // message boxes being shown, innermost last
  std::vector<const Window*> pressed_;  // push buttons pressed and not yet released
  std::vector<std::pair<const Window*, std::intptr_t>> ended_;  // dialogs ended, with results
};

}  // namespace emu
