// Fuzzes the scenario runner's rules: a scenario's header, and the combined JUnit file of runs
// with any names, messages and JUnit text. A header's option words written back read as the same
// words (and as the same header); the combined file parses and is well-formed XML whatever the
// runs held.
#include <fuzzer/FuzzedDataProvider.h>

#include <tinyxml2.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/runlayer/quote.h"
#include "scenario.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void FuzzHeader(std::string_view text) {
  std::string problem;
  const std::optional<scenario::Header> header = scenario::ParseHeader(text, &problem);
  if (!header) {
    Check(!problem.empty());
    return;
  }
  const std::string joined = scenario::JoinWords(header->options);
  Check(scenario::SplitWords(joined, &problem) == header->options);
  const std::optional<scenario::Header> again =
      scenario::ParseHeader("# program: " + header->program + "\n# options: " + joined, &problem);
  Check(again && again->program == header->program && again->options == header->options);
}

void FuzzCombined(FuzzedDataProvider& in) {
  std::vector<scenario::Outcome> outcomes;
  for (int i = in.ConsumeIntegralInRange(1, 4); i > 0; --i) {
    scenario::Outcome o;
    o.name = in.ConsumeRandomLengthString(32);
    o.exitStatus = in.ConsumeIntegralInRange(0, 255);
    o.timedOut = in.ConsumeBool();
    o.timeLimitSeconds = 60;
    o.errors = in.ConsumeRandomLengthString(64);
    o.suiteXml = in.ConsumeRandomLengthString(512);
    scenario::Judge(o);
    outcomes.push_back(std::move(o));
  }
  const std::string xml = scenario::CombinedJunit(outcomes, in.ConsumeRandomLengthString(24),
                                                  in.ConsumeRemainingBytesAsString());
  std::string_view rest = xml;
  while (!rest.empty()) {
    const std::size_t nl = rest.find('\n');
    Check(runlayer::FirstUnprintableByte(rest.substr(0, nl)) == std::string_view::npos);
    rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
  }
  tinyxml2::XMLDocument doc;
  Check(doc.Parse(xml.c_str(), xml.size()) == tinyxml2::XML_SUCCESS);
  std::size_t suites = 0;
  for (const tinyxml2::XMLElement* s = doc.RootElement()->FirstChildElement("testsuite"); s;
       s = s->NextSiblingElement("testsuite")) {
    ++suites;
  }
  Check(suites == outcomes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if ((data[0] & 1) == 0) {
    FuzzHeader(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  } else {
    FuzzedDataProvider in(data + 1, size - 1);
    FuzzCombined(in);
  }
  return 0;
}
