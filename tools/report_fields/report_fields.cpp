// Prints fields of a run's report (--report FILE) for scripts and tests, read with the JSON
// library rather than matched as text, so that a change of layout cannot make a check pass or
// fail by accident. Values are written on one line as the report writes them inline: ", "
// between items and ": " after names, strings escaped, UTF-8 kept.
//
//   report_fields REPORT field NAME    a top-level field ("missing", "foreground", ...)
//   report_fields REPORT writes        each registry write without its tick, one a line
//   report_fields REPORT counts        each counted key ("LABEL" COUNT, or slot N), then the
//                                      missing and double-pressed keys and the verdict
//   report_fields REPORT key LABEL     a key's presses and its first and last tick
//   report_fields REPORT downs         the number of key-downs among the key events
//
// Exit status 2 with a message when the report cannot be read or lacks the field.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

using Json = nlohmann::ordered_json;

std::string Inline(const Json& value) {
  if (value.is_array()) {
    std::string out = "[";
    for (std::size_t i = 0; i < value.size(); ++i) out += (i ? ", " : "") + Inline(value[i]);
    return out + "]";
  }
  if (value.is_object()) {
    std::string out = "{";
    bool first = true;
    for (const auto& [name, item] : value.items()) {
      out += (first ? "" : ", ") + Json(name).dump() + ": " + Inline(item);
      first = false;
    }
    return out + "}";
  }
  return value.dump();
}

const Json& Field(const Json& report, const std::string& name) {
  if (!report.is_object() || !report.contains(name)) {
    throw std::runtime_error("the report has no field \"" + name + "\"");
  }
  return report.at(name);
}

int Usage() {
  std::cerr << "usage: report_fields REPORT field NAME | writes | counts | key LABEL | downs\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string path = argv[1], what = argv[2];
  try {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open it");
    const Json report = Json::parse(in);
    if (what == "field" && argc == 4) {
      std::cout << Inline(Field(report, argv[3])) << '\n';
    } else if (what == "writes" && argc == 3) {
      for (const Json& write : Field(report, "registry_writes")) {
        Json rest = write;
        rest.erase("tick");
        const std::string line = Inline(rest);
        std::cout << line.substr(1, line.size() - 2) << '\n';
      }
    } else if (what == "counts" && argc == 3) {
      for (const Json& key : Field(report, "keys")) {
        if (key.contains("slot")) {
          if (key.at("pressed").get<bool>()) std::cout << "slot " << key.at("slot") << '\n';
        } else if (key.at("count").get<int>() > 0) {
          std::cout << key.at("label").dump() << ' ' << key.at("count") << '\n';
        }
      }
      for (const char* name : {"missing", "double_pressed", "passed"}) {
        std::cout << name << ' ' << Inline(Field(report, name)) << '\n';
      }
    } else if (what == "key" && argc == 4) {
      for (const Json& key : Field(report, "keys")) {
        if (key.value("label", "") == argv[3]) {
          std::cout << key.at("presses") << ' ' << key.at("first_tick") << ' '
                    << key.at("last_tick") << '\n';
          return 0;
        }
      }
      throw std::runtime_error(std::string("no key labelled \"") + argv[3] + "\"");
    } else if (what == "downs" && argc == 3) {
      int downs = 0;
      for (const Json& event : Field(report, "key_events")) downs += event.at("down").get<bool>();
      std::cout << downs << '\n';
    } else {
      return Usage();
    }
  } catch (const std::exception& e) {
    std::cerr << "report_fields: " << path << ": " << e.what() << '\n';
    return 2;
  }
  return 0;
}
