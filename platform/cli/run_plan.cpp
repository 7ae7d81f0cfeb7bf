// The executables' command line: options, then the program's command-line words.

#include "platform/cli/run_plan.h"

#include <algorithm>
#include <filesystem>

#include "harness/wide_text.h"
#include "platform/runlayer/quote.h"
#include "platform/runlayer/reg_text.h"

namespace cli {

// The command line reads what the run layer parses.

namespace {

struct OptionInfo {
  const char* name;
  bool takesValue;
  bool repeatable;
  bool emulatorOnly;  // refused by the desktop backend
};

constexpr OptionInfo kOptions[] = {
    {"--headless", false, false, false},     {"--help", false, false, false},
    {"--keys", true, false, false},          {"--profile", true, false, false},
    {"--registry", true, false, false},      {"--screen", true, false, false},
    {"--start-tick", true, false, false},    {"--until-ms", true, false, false},
    {"--foreign-window", true, true, false}, {"--log", true, false, false},
    {"--screenshot", true, false, false},    {"--report", true, false, false},
    {"--cmdline", true, false, false},       {"--fault", true, true, false},
    {"--chatter-ms", true, false, false},    {"--summary", false, false, false},
    {"--junit", true, false, false},         {"--scale", true, false, true},
    {"--keymap", true, false, true},         {"--record", true, false, true},
};

// --fault names and the flag each sets.
struct FaultInfo {
  const char* name;
  bool Faults::*flag;
  const char* meaning;
};

constexpr FaultInfo kFaults[] = {
    {"no-core-library", &Faults::noCoreLibrary, "loading the core library fails"},
    {"no-hook-functions", &Faults::noHookFunctions,
     "the core library lacks the two hook functions"},
    {"hook-refused", &Faults::hookRefused, "installing the keyboard hook fails"},
    {"registry-writes-fail", &Faults::registryWritesFail, "every registry write fails"},
    {"no-sound", &Faults::noSound, "playing a sound fails"},
};

// The options that name an output file. Every one is checked before the run (a plain writable
// file or none yet, in a writable folder, distinct from every other file of the run); a new
// output joins the checks with one line here.
struct OutputOption {
  const char* name;
  std::string RunPlan::*file;
};

constexpr OutputOption kOutputOptions[] = {
    {"--registry", &RunPlan::registryFile},     {"--log", &RunPlan::logFile},
    {"--screenshot", &RunPlan::screenshotFile}, {"--report", &RunPlan::reportFile},
    {"--junit", &RunPlan::junitFile},           {"--record", &RunPlan::recordFile},
};

// The --fault lines, the same on every backend.
std::string FaultUsage() {
  std::string text = "  --fault NAME             a handset fault (repeatable):\n";
  for (const FaultInfo& f : kFaults) {
    std::string line = std::string("                             ") + f.name;
    line.resize(std::max<std::size_t>(line.size() + 1, 52), ' ');
    text += line + f.meaning + "\n";
  }
  return text;
}

// The result options' lines, the same on every backend.
std::string ResultUsage() {
  return "  --report FILE.json       JSON report of the run\n"
         "  --junit FILE.xml         JUnit XML: a test case per key, the harness\n"
         "                           flags at the end and the exit\n"
         "  --summary                a short summary of the run on standard output\n"
         "  --chatter-ms N           a key released again within N ms chatters\n"
         "                           (default 130)\n";
}

std::string EmulatorUsage() {
  return "  --headless               no window; virtual clock, driven by --keys\n"
         "  --keys FILE              key script (one action per line)\n"
         "  --profile FILE           .reg file merged into the registry at start\n"
         "  --registry FILE          device registry: read at start if it exists,\n"
         "                           rewritten after every change, locked for the run\n"
         "  --screen WxH             screen size (default 320x320)\n"
         "  --start-tick N           virtual clock at start (default 100000)\n"
         "  --until-ms N             ms allowed after the script's last line\n"
         "                           (default 5000); then the program is stopped\n"
         "  --foreign-window CLASS[:TITLE]\n"
         "                           another program's top-level window (repeatable)\n"
         "  --log FILE               debug output (default standard error)\n"
         "  --screenshot FILE.png    the screen at the end\n" +
         ResultUsage() +
         "  --scale N                window: screen pixels per handset pixel (1..8;\n"
         "                           default the largest that fits, at most 3)\n"
         "  --keymap FILE            window: PC keys to handset keys (KEY NAME = VK)\n"
         "  --record FILE            window: the session as a key script\n" +
         FaultUsage();
}

std::string DesktopUsage() {
  return "  --keys FILE              key script, played in real time as real input\n"
         "  --profile FILE           .reg file applied to the registry at start\n"
         "  --registry FILE          .reg file: applied at start if it exists; the keys\n"
         "                           the programs use are exported to it after the run\n"
         "  --screen WxH             the screen size the program is told (default\n"
         "                           320x320); the desktop's own is not changed\n"
         "  --start-tick N           the tick the program sees at the start, counting\n"
         "                           on in real time, so that logs line up\n"
         "  --until-ms N             ms allowed after the script's last line (default\n"
         "                           5000 with --keys; without either, the program runs\n"
         "                           until it ends); then the program is stopped\n"
         "  --foreign-window CLASS[:TITLE]\n"
         "                           a real top-level window of that class (repeatable)\n"
         "  --log FILE               debug output (default standard error)\n"
         "  --screenshot FILE.png    the program's window at the end\n" +
         ResultUsage() +
         "  --headless               accepted; no effect here (the window is a real one)\n" +
         FaultUsage();
}

}  // namespace

runlayer::Result<void> RunFiles::checkRegText(const std::string& bytes, const std::string& file) {
  if (const runlayer::Result<std::vector<runlayer::RegSection>> sections =
          runlayer::ParseRegText(bytes, file);
      !sections) {
    return sections.problem();
  }
  return {};
}

runlayer::Result<void> RunFiles::readKeymap(const std::string&, const std::string& file) {
  return runlayer::Problem{{}, 0, "--keymap " + file + ": not supported here"};
}

std::string UsageText(const CommandLineProgram& program, const Backend& backend) {
  std::string name = program.name;
  std::string text = "usage: " + name + " [OPTIONS]" +
                     (program.readsCommandLine ? " [COMMAND LINE WORDS...]" : "") + "\n" + "Runs " +
                     name + " on " + backend.runsOn + ".\n\n" +
                     (backend.desktop ? DesktopUsage() : EmulatorUsage());
  if (program.readsCommandLine) {
    text += "  --cmdline STRING         the exact command line instead of the words\n";
  }
  text += "  --help                   this text\n";
  if (backend.desktop) {
    text += "Refused here (they need the emulated handset): --scale, --keymap, --record.\n";
  }
  text +=
      "\n"
      "Key script actions: wait MS | down VK [scan=N] [repeat=N] | up VK [scan=N] [repeat=N] |\n"
      "press VK [scan=N] [hold=MS] | tap X Y | activate-other | repaint | screenshot FILE.png |\n"
      "answer ok|cancel; expect lines checked at the end. '#' starts a comment.\n"
      "\n"
      "Options go before the command line words; after '--' every argument is a word.\n"
      "\n";
  if (backend.desktop) {
    text +=
        "Exit status: the program's exit code; 3 when stopped at --until-ms, by ctrl-c or\n"
        "ctrl-break, or when the console was closed (every output written); 2 for bad options,\n"
        "a bad key script or .reg file, an input or output that cannot be used, a script line\n"
        "that could not be carried out, or standard output or error refusing what is written.\n"
        "With expect lines in the key script: 0 when they all hold, 1 when one does not (flags\n"
        "are read from the desktop's registry; a run stopped from outside: 3).\n";
  } else {
    text +=
        "Exit status: the program's exit code; 3 when stopped at --until-ms, by SIGTERM, SIGINT,\n"
        "SIGHUP or SIGQUIT, or when the window was closed or its display went away (every\n"
        "output written); 2 for bad options, a bad key script, keymap or .reg file, an input or\n"
        "output that cannot be used safely, no display for the window, a registry file still\n"
        "in use by another run after " +
        std::to_string(kRegistryWaitMs / 1000) +
        " s, or standard output or error refusing what is\n"
        "written. With expect lines in the key script: 0 when they all hold, 1 when one does\n"
        "not (a run stopped from outside: 3).\n";
  }
  return text;
}

std::string DeviceName(const RunPlan& plan) {
  std::string name = std::to_string(plan.screenWidth) + "x" + std::to_string(plan.screenHeight);
  // Printed by --summary and written into JUnit: a file name's control bytes must not reach
  // either raw.
  if (!plan.profileFile.empty())
    name += " " + runlayer::PrintableText(std::filesystem::path(plan.profileFile).stem().string());
  for (const FaultInfo& f : kFaults) {
    if (plan.faults.*(f.flag)) name += std::string(" ") + f.name;
  }
  return name;
}

runlayer::Result<RunPlan> ParseRunPlan(const std::vector<std::string>& args,
                                       const CommandLineProgram& program, const Backend& backend,
                                       RunFiles& files) {
  const std::string self = program.name;
  // A problem with the options themselves, named by the program.
  const auto fail = [&](const std::string& problem) {
    return runlayer::Problem{{}, 0, self + ": " + problem};
  };

  RunPlan plan;
  std::vector<std::string> seen;
  std::vector<std::string> words;
  std::optional<std::string> cmdline;
  std::string keysFile;
  bool optionsDone = false;
  bool afterDashes = false;  // "--" was given: every later argument is a word
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool optionLike = arg.size() >= 2 && arg.compare(0, 2, "--") == 0;
    if (optionsDone && optionLike && !afterDashes) {
      // Most likely an option given too late, which would otherwise be lost in the command line.
      return fail("'" + runlayer::QuoteForMessage(arg) + "' after the command line word '" +
                  runlayer::QuoteForMessage(words[0]) +
                  "': options go before the words (put '--' before words that begin with '--')");
    }
    if (optionsDone || !optionLike) {
      optionsDone = true;
      words.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsDone = true;
      afterDashes = true;
      continue;
    }
    const std::size_t eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    const OptionInfo* info = nullptr;
    for (const OptionInfo& o : kOptions) {
      if (name == o.name) info = &o;
    }
    if (!info) return fail("unknown option '" + runlayer::QuoteForMessage(name) + "' (see --help)");
    if (info->emulatorOnly && backend.desktop) {
      return fail(name + " needs the emulated handset; it is not supported here (see --help)");
    }
    if (!info->repeatable) {
      for (const std::string& s : seen) {
        if (s == name) return fail(name + " given twice");
      }
      seen.push_back(name);
    }
    std::string value;
    if (info->takesValue) {
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        return fail(name + " needs a value");
      }
    } else if (eq != std::string::npos) {
      return fail(name + " takes no value");
    }

    for (const OutputOption& o : kOutputOptions) {
      if (name == o.name) plan.*o.file = value;
    }
    if (name == "--help") {
      plan.help = true;
      return plan;
    } else if (name == "--headless") {
      plan.headless = true;
    } else if (name == "--keys") {
      keysFile = value;
    } else if (name == "--profile") {
      plan.profileFile = value;
    } else if (name == "--screen") {
      const std::size_t x = value.find_first_of("xX");
      std::optional<std::uint64_t> w, h;
      if (x != std::string::npos) {
        w = runlayer::ParseNumber(std::string_view(value).substr(0, x), 1, 4096);
        h = runlayer::ParseNumber(std::string_view(value).substr(x + 1), 1, 4096);
      }
      if (!w || !h)
        return fail("bad --screen '" + runlayer::QuoteForMessage(value) + "' (WxH, each 1..4096)");
      plan.screenWidth = static_cast<int>(*w);
      plan.screenHeight = static_cast<int>(*h);
    } else if (name == "--start-tick" || name == "--until-ms") {
      std::optional<std::uint64_t> n = runlayer::ParseNumber(value, 0, UINT32_MAX);
      if (!n)
        return fail("bad " + name + " '" + runlayer::QuoteForMessage(value) + "' (0..4294967295)");
      (name == "--start-tick" ? plan.startTick : plan.untilMs) = static_cast<std::uint32_t>(*n);
      (name == "--start-tick" ? plan.startTickGiven : plan.untilMsGiven) = true;
    } else if (name == "--foreign-window") {
      const std::size_t colon = value.find(':');
      const std::string className = value.substr(0, colon);
      if (className.empty())
        return fail("bad --foreign-window '" + runlayer::QuoteForMessage(value) +
                    "' (CLASS[:TITLE])");
      plan.foreignWindows.push_back(
          {harness::Utf8ToUtf16(className),
           colon == std::string::npos ? u"" : harness::Utf8ToUtf16(value.substr(colon + 1))});
    } else if (name == "--cmdline") {
      cmdline = value;
    } else if (name == "--chatter-ms") {
      std::optional<std::uint64_t> n = runlayer::ParseNumber(value, 1, 60000);
      if (!n) return fail("bad --chatter-ms '" + runlayer::QuoteForMessage(value) + "' (1..60000)");
      plan.chatterMs = static_cast<std::uint32_t>(*n);
    } else if (name == "--summary") {
      plan.summary = true;
    } else if (name == "--scale") {
      std::optional<std::uint64_t> n = runlayer::ParseNumber(value, 1, 8);
      if (!n) return fail("bad --scale '" + runlayer::QuoteForMessage(value) + "' (1..8)");
      plan.scale = static_cast<int>(*n);
    } else if (name == "--keymap") {
      plan.keymapFile = value;
    } else if (name == "--record") {
      plan.recordFile = value;
    } else if (name == "--fault") {
      const FaultInfo* fault = nullptr;
      for (const FaultInfo& f : kFaults) {
        if (value == f.name) fault = &f;
      }
      if (!fault)
        return fail("unknown --fault '" + runlayer::QuoteForMessage(value) + "' (see --help)");
      plan.faults.*(fault->flag) = true;
    }
  }

  const auto has = [&](const char* option) {
    return std::find(seen.begin(), seen.end(), option) != seen.end();
  };

  // The program's command line.
  if (cmdline && !words.empty()) {
    return fail("both --cmdline and command line words given ('" +
                runlayer::QuoteForMessage(words[0]) + "')");
  }
  std::string line;
  if (cmdline) {
    line = *cmdline;
  } else {
    for (const std::string& w : words) line += (line.empty() ? "" : " ") + w;
  }
  plan.commandLine = harness::Utf8ToUtf16(line);

  // Input files, read and checked now, and every output checked: a problem stops the run
  // before anything is written.
  std::vector<RunFile> inputs;
  std::vector<RunFile> outputs;
  if (has("--keys")) {
    runlayer::Result<std::string> text = files.readInput(keysFile);
    if (!text) return text.problem();
    runlayer::Result<runlayer::KeyScript> script = runlayer::ParseKeyScript(*text, keysFile);
    if (!script) return script.problem();
    plan.script = std::move(*script);
    inputs.push_back({keysFile, "--keys"});
    if (plan.script.startTick) {
      plan.startTick = *plan.script.startTick;
      plan.startTickGiven = true;
    }
  }
  for (const runlayer::ScriptAction& a : plan.script.actions) {
    // Named only for the lines that need it: a key or a wait costs no allocation.
    auto where = [&] { return plan.script.file + ":" + std::to_string(a.line) + ": "; };
    if (a.kind == runlayer::ActionKind::Tap &&
        (a.x >= plan.screenWidth || a.y >= plan.screenHeight)) {
      return runlayer::Problem{plan.script.file, a.line,
                               "tap (" + std::to_string(a.x) + ", " + std::to_string(a.y) +
                                   ") is outside the " + std::to_string(plan.screenWidth) + "x" +
                                   std::to_string(plan.screenHeight) + " screen"};
    }
    if (a.kind == runlayer::ActionKind::Screenshot)
      outputs.push_back({a.path, where() + "screenshot", true});
  }
  if (has("--profile")) {
    runlayer::Result<std::string> text = files.readInput(plan.profileFile);
    if (!text) return text.problem();
    plan.profileText = std::move(*text);
    if (runlayer::Result<void> checked = files.checkRegText(plan.profileText, plan.profileFile);
        !checked) {
      return checked.problem();
    }
    inputs.push_back({plan.profileFile, "--profile"});
  }
  if (has("--keymap")) {
    const runlayer::Result<std::string> text = files.readInput(plan.keymapFile);
    if (!text) return text.problem();
    if (runlayer::Result<void> read = files.readKeymap(*text, plan.keymapFile); !read)
      return read.problem();
    inputs.push_back({plan.keymapFile, "--keymap"});
  }
  if (has("--record") && plan.headless) {
    return fail("--record writes a window session; it cannot be used with --headless");
  }
  for (const OutputOption& o : kOutputOptions) {
    if (has(o.name)) outputs.push_back({plan.*o.file, o.name});
  }
  if (std::string problem = files.checkRunFiles(outputs, inputs); !problem.empty()) {
    return runlayer::Problem{{}, 0, problem};
  }
  if (has("--registry")) {
    // A registry file that is not there yet starts empty; so does an empty one.
    if (files.exists(plan.registryFile)) {
      runlayer::Result<std::string> text = files.readInput(plan.registryFile);
      if (!text) return text.problem();
      plan.registryText = std::move(*text);
      if (!plan.registryText->empty()) {
        const runlayer::Result<void> checked =
            files.checkRegText(*plan.registryText, plan.registryFile);
        if (!checked) return checked.problem();
      }
    }
  }
  return plan;
}

}  // namespace cli
