#include "tests/conformance/conformance_driver.h"

#include <gtest/gtest.h>

#include <iostream>

#include "harness/platform_constants.h"

namespace conformance {

using namespace harness;

namespace {
// The driver whose later() action is pending: timer procedures are plain functions.
ConformanceDriver* g_laterDriver = nullptr;
}  // namespace

std::string_view BackendName(Backend backend) {
  return backend == Backend::Emulator ? "emulator" : "wine";
}

void ConformanceDriver::pass(std::uint32_t ms) {
  Platform& p = platform();
  // A thread timer of our own marks the end: being the lowest-priority message, it comes once
  // everything else that is due has been handled.
  const std::uintptr_t marker = p.SetTimer(nullptr, 0, ms, nullptr);
  Msg m;
  while (p.GetMessageW(&m, nullptr, 0, 0) > 0) {
    if (m.message == WM_TIMER && m.hwnd == nullptr && m.wParam == marker) break;
    p.DispatchMessageW(&m);
  }
  p.KillTimer(nullptr, marker);
}

void ConformanceDriver::drain() {
  Platform& p = platform();
  Msg m;
  while (p.PeekMessageW(&m, nullptr, 0, 0, kPeekRemove)) p.DispatchMessageW(&m);
}

void ConformanceDriver::later(std::uint32_t ms, std::function<void()> action) {
  pending_ = std::move(action);
  g_laterDriver = this;
  pendingTimer_ = platform().SetTimer(nullptr, 0, ms, &ConformanceDriver::Fire);
}

void ConformanceDriver::cancelLater() {
  if (pendingTimer_ != 0) platform().KillTimer(nullptr, pendingTimer_);
  pendingTimer_ = 0;
  pending_ = nullptr;
  if (g_laterDriver == this) g_laterDriver = nullptr;
}

void ConformanceDriver::Fire(Hwnd, std::uint32_t, std::uintptr_t id, std::uint32_t) {
  ConformanceDriver* d = g_laterDriver;
  if (d == nullptr || id != d->pendingTimer_) return;
  d->platform().KillTimer(nullptr, id);
  d->pendingTimer_ = 0;
  g_laterDriver = nullptr;
  const std::function<void()> action = std::move(d->pending_);
  d->pending_ = nullptr;
  if (action) action();
}

std::string Check::report() const {
  std::string out;
  for (const std::string& m : mismatches_) out += "\n  " + m;
  return out;
}

void Judge(std::string_view name, const Check& check, const Known& known, Backend backend) {
  const Known::Entry* marked = known.on(backend);
  if (marked == nullptr) {
    if (!check.ok())
      ADD_FAILURE() << name << " [" << BackendName(backend) << "]:" << check.report();
    return;
  }
  if (check.ok()) {
    ADD_FAILURE() << name << " [" << BackendName(backend) << "]: marked as a known difference ("
                  << marked->reason << ") but conforms now: remove the marker";
    return;
  }
  std::cout << "[ KNOWN    ] " << name << " [" << BackendName(backend) << "]: " << marked->reason
            << check.report() << "\n";
}

}  // namespace conformance
