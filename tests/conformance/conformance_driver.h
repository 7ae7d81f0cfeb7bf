// The window-manager conformance suite: facts the programs rely on, written once against
// harness::Platform and run on every backend through a small driver that plays the user (keys,
// taps, another program coming to the front) and the passing of time.
//
// A backend that cannot follow a fact the way the handset does marks the case or row with
// Known::On(backend, reason): it still runs, and its result must differ from the expectation,
// so that a difference that goes away is noticed and its marker removed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "harness/platform.h"

namespace conformance {

enum class Backend { Emulator, Wine };

// PeekMessageW's flags.
inline constexpr std::uint32_t kPeekNoRemove = 0;
inline constexpr std::uint32_t kPeekRemove = 1;

std::string_view BackendName(Backend backend);

class ConformanceDriver {
 public:
  virtual ~ConformanceDriver() = default;

  virtual Backend backend() const = 0;
  virtual harness::Platform& platform() = 0;
  // The program's module: resources (the accelerator table) come from here.
  virtual harness::Hinstance instance() = 0;

  // Runs body as the program, on the platform's thread with the platform installed. False when
  // the run had to be stopped because the program waited for something that never came.
  virtual bool run(const std::function<void()>& body) = 0;

  // Key events on the device's input path: the low-level hooks, then the queue of the thread
  // with the focus window. Each returns once the hooks have seen the event and its message, if
  // none consumed it, is waiting in the queue. repeat > 1: the key held, auto-repeating.
  virtual void keyDown(std::uint32_t vk, std::uint32_t scan, std::uint32_t repeat = 1) = 0;
  virtual void keyUp(std::uint32_t vk, std::uint32_t scan) = 0;
  // A press and release at a point of the window's client area; returns once both are queued.
  virtual void tap(harness::Hwnd window, int x, int y) = 0;
  // Another program's window comes to the front and takes the activation.
  virtual void activateOther() = 0;
  // Time passes while the program is busy: nothing is retrieved meanwhile.
  virtual void busy(std::uint32_t ms) = 0;
  // Answers the message box on top (1 OK, 2 Cancel) as its user would; false when none is shown.
  virtual bool answerMessageBox(int answer) = 0;

  // ms pass while the program retrieves and dispatches what comes (a loop of its own).
  void pass(std::uint32_t ms);
  // Dispatches what is waiting now, without letting time pass on purpose.
  void drain();
  // Runs action once, after ms, from whatever message loop the program is in then (a message
  // box's own, for instance).
  void later(std::uint32_t ms, std::function<void()> action);
  // Drops a later() action that has not run (its timer would otherwise outlive the case).
  void cancelLater();

 private:
  static void Fire(harness::Hwnd, std::uint32_t, std::uintptr_t id, std::uint32_t);
  std::function<void()> pending_;
  std::uintptr_t pendingTimer_ = 0;
};

// The driver of the backend this suite was built for.
std::unique_ptr<ConformanceDriver> MakeDriver();

// A per-backend marker: the case is known to differ there, for the reason given.
struct Known {
  struct Entry {
    Backend backend;
    std::string reason;
  };
  std::vector<Entry> entries;

  static Known None() { return {}; }
  static Known OnWine(std::string reason) { return {{{Backend::Wine, std::move(reason)}}}; }
  static Known OnEmulator(std::string reason) { return {{{Backend::Emulator, std::move(reason)}}}; }
  const Entry* on(Backend backend) const {
    for (const Entry& e : entries) {
      if (e.backend == backend) return &e;
    }
    return nullptr;
  }
};

// The comparisons of one case, collected rather than asserted, so that a case marked known can
// be judged as a whole.
class Check {
 public:
  template <typename T, typename U>
  void equal(std::string_view what, const T& actual, const U& expected) {
    if (actual == expected) return;
    std::ostringstream out;
    out << what << ": got " << Show(actual) << ", expected " << Show(expected);
    mismatches_.push_back(out.str());
  }
  void that(std::string_view what, bool holds) {
    if (!holds) mismatches_.emplace_back(what);
  }
  bool ok() const { return mismatches_.empty(); }
  std::string report() const;

 private:
  template <typename T>
  static std::string Show(const T& value) {
    return ::testing::PrintToString(value);
  }
  std::vector<std::string> mismatches_;
};

// Judges a case: a mismatch fails it unless marked known for this backend; a case marked known
// that matches fails too (the marker is stale), as a test expected to fail that passes.
void Judge(std::string_view name, const Check& check, const Known& known, Backend backend);

}  // namespace conformance
