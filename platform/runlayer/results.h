// What a run tells a production line besides its report, the same on every backend: the JUnit
// file (--junit) and the one-screen summary (--summary), both made from the run's record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/runlayer/expectations.h"
#include "platform/runlayer/host_info.h"
#include "platform/runlayer/run_report.h"

namespace runlayer {

// The run's facts that are not in its record: how it was asked for.
struct RunDescription {
  std::string program;  // "vantor", "vantor1"
  std::string device;   // "240x400 german no-sound" (cli::DeviceName)
  std::uint32_t chatterMs = 0;
  std::string keyScript;        // the key script's file; empty without one
  std::uint32_t startTick = 0;  // the tick the run started at: its time is endTick - startTick
  // The script's expect lines, checked: when given, they are the JUnit file's test cases (a
  // scenario says itself what the run must do); null for a run without expect lines.
  const std::vector<ExpectationResult>* expectations = nullptr;
};

// JUnit XML of the run: one testsuite named after the program and device, with a test case per
// key, the harness flags and the exit, or one per expect line. Written without an XML library
// (the desktop's build has none); its names and messages are escaped for XML.
std::string JunitXml(const RunDescription& run, const RunRecord& record, HostInfo& host);

// The one-screen text summary of --summary.
std::string SummaryText(const RunDescription& run, const RunRecord& record);

}  // namespace runlayer
