// The host's clock and name, which the JUnit file carries: asked through this seam so that the
// run layer itself makes no host calls (POSIX on the emulator's host, platform/emu/host_files;
// Win32 on the desktop, platform/win32/runner).
#pragma once

#include <string>

namespace runlayer {

class HostInfo {
 public:
  virtual ~HostInfo() = default;
  // The present moment in UTC as JUnit writes it (2026-12-13T09:30:00).
  virtual std::string junitTimestamp() = 0;
  // This machine's name; "localhost" when it has none.
  virtual std::string hostName() = 0;
};

}  // namespace runlayer
