// The JSON report, built with nlohmann::json (structure and escaping are the library's).

#include "platform/runlayer/run_report.h"

#include <nlohmann/json.hpp>
#include <tuple>

#include "harness/wide_text.h"

namespace runlayer {

namespace {

using Json = nlohmann::ordered_json;

std::string Utf8(std::u16string_view text) { return harness::Utf16ToUtf8(text); }

// A value on one line: the library's text for scalars, ", " and ": " between members.
std::string Inline(const Json& value) {
  if (value.is_object()) {
    std::string out = "{";
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (it != value.begin()) out += ", ";
      out += Json(it.key()).dump() + ": " + Inline(it.value());
    }
    return out + "}";
  }
  if (value.is_array()) {
    std::string out = "[";
    for (std::size_t i = 0; i < value.size(); ++i) out += (i ? ", " : "") + Inline(value[i]);
    return out + "]";
  }
  // Text that is not well-formed UTF-8 gets U+FFFD instead of failing the report.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A list with one entry per line.
std::string Lines(const Json& list) {
  if (list.empty()) return "[]";
  std::string out = "[\n";
  for (std::size_t i = 0; i < list.size(); ++i) {
    out += "    " + Inline(list[i]) + (i + 1 < list.size() ? ",\n" : "\n");
  }
  return out + "  ]";
}

Json Optional(const std::optional<std::uint32_t>& value) {
  return value ? Json(*value) : Json(nullptr);
}

Json KeyJson(const RecordedKey& k) {
  Json key;
  if (k.label) key["label"] = *k.label;
  if (k.slot) key["slot"] = *k.slot;
  key["code"] = k.code;
  key["rect"] = Json::array({k.rect.left, k.rect.top, k.rect.right, k.rect.bottom});
  if (k.count) key["count"] = *k.count;
  if (k.pressed) key["pressed"] = *k.pressed;
  if (k.events) {
    key["presses"] = k.events->presses;
    key["first_tick"] = Optional(k.events->firstTick);
    key["last_tick"] = Optional(k.events->lastTick);
    key["chatter"] = k.events->chatter;
    key["held"] = k.events->held;
  }
  return key;
}

}  // namespace

void WriteReportJson(const RunRecord& r, const std::function<void(std::string_view)>& write) {
  // Each field with whether it is a list laid out one entry per line.
  std::vector<std::tuple<std::string, Json, bool>> fields;
  const auto field = [&](std::string name, Json value, bool lines = false) {
    fields.emplace_back(std::move(name), std::move(value), lines);
  };
  field("exited", r.exited);
  field("exit_code", r.exitCode ? Json(*r.exitCode) : Json(nullptr));
  field("stopped", r.stopped);
  field("end_tick", r.endTick);
  Json foreground = nullptr;
  if (r.foreground) {
    foreground = {{"class", Utf8(r.foreground->first)}, {"title", Utf8(r.foreground->second)}};
  }
  field("foreground", foreground);
  Json processes = Json::array();
  for (const std::u16string& p : r.processesStarted) processes.push_back(Utf8(p));
  field("processes_started", processes, true);
  field("sounds", r.soundsPlayed);
  field("activity_pulses", r.activityPulses);
  field("task_bar_visible", r.taskBarVisible);
  field("sip_button_visible", r.sipButtonVisible);
  field("shell_switch",
        r.shellSwitch ? Json::array({r.shellSwitch->first, r.shellSwitch->second}) : Json(nullptr));
  field("system_switch", Optional(r.systemSwitch));
  Json writes = Json::array();
  for (const RecordedWrite& w : r.registryWrites) {
    Json value = std::holds_alternative<std::uint32_t>(w.value)
                     ? Json(std::get<std::uint32_t>(w.value))
                     : Json(Utf8(std::get<std::u16string>(w.value)));
    writes.push_back(
        {{"tick", w.tick}, {"key", Utf8(w.key)}, {"name", Utf8(w.name)}, {"value", value}});
  }
  field("registry_writes", writes, true);
  Json boxes = Json::array();
  for (const RecordedMessageBox& m : r.messageBoxes) {
    Json answer = nullptr;
    if (m.answer == 1) answer = "ok";
    if (m.answer == 2) answer = "cancel";
    boxes.push_back({{"tick", m.tick},
                     {"caption", Utf8(m.caption)},
                     {"text", Utf8(m.text)},
                     {"answer", answer}});
  }
  field("message_boxes", boxes, true);

  if (r.keys) {
    Json keys = Json::array();
    for (const RecordedKey& k : r.keys->keys) keys.push_back(KeyJson(k));
    field("keys", keys, true);
    field("missing", r.keys->missing);
    field("double_pressed", r.keys->doublePressed);
    field("passed", r.keys->passed);
    field("time_to_pass_ms", Optional(r.keys->timeToPassMs));
  }
  // Every key event on a line of its own, written as it is made: a long run has millions, and
  // as a document they would take many times the memory of the record.
  const std::vector<RecordedKeyEvent>* events =
      r.keys && r.keys->events ? &*r.keys->events : nullptr;
  write("{\n");
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto& [name, value, lines] = fields[i];
    const bool last = i + 1 == fields.size() && !events;
    write("  " + Json(name).dump() + ": " + (lines ? Lines(value) : Inline(value)) +
          (last ? "\n" : ",\n"));
  }
  if (events) {
    write("  \"key_events\": ");
    if (events->empty()) write("[]");
    std::string chunk;
    for (std::size_t i = 0; i < events->size(); ++i) {
      const RecordedKeyEvent& e = (*events)[i];
      chunk += i == 0 ? "[\n    " : ",\n    ";
      chunk += "{\"tick\": " + std::to_string(e.tick) + ", \"code\": " + std::to_string(e.code) +
               ", \"scan\": " + std::to_string(e.scan) +
               ", \"down\": " + (e.down ? "true" : "false") +
               ", \"consumed\": " + (e.consumed ? "true" : "false") + "}";
      if (chunk.size() >= 64 * 1024) {
        write(chunk);
        chunk.clear();
      }
    }
    if (!events->empty()) chunk += "\n  ]";
    write(chunk + "\n");
  }
  write("}\n");
}

std::string ReportJson(const RunRecord& record) {
  std::string out;
  WriteReportJson(record, [&](std::string_view text) { out += text; });
  return out;
}

}  // namespace runlayer
