// The recorder that fills a RunRecord (recorder.h).
#include "platform/runlayer/recorder.h"

#include <utility>

namespace runlayer {

namespace {

// The last spare, its storage with it, or a fresh one once the spares are used up.
template <class T>
T TakeSpare(std::vector<T>& spares) {
  if (spares.empty()) return T{};
  T spare = std::move(spares.back());
  spares.pop_back();
  return spare;
}

}  // namespace

void RunRecorder::reserve(std::size_t records, std::size_t textLength, std::size_t keyEvents) {
  record_.keyEvents.reserve(keyEvents);
  record_.registryWrites.reserve(records);
  record_.processesStarted.reserve(records);
  spareWrites_.resize(records);
  for (RecordedWrite& write : spareWrites_) {
    write.key.reserve(textLength);
    write.name.reserve(textLength / 2);
  }
  spareTexts_.resize(records);
  for (std::u16string& text : spareTexts_) text.reserve(textLength);
}

RunRecord RunRecorder::take() { return std::exchange(record_, {}); }

void RunRecorder::registryWrite(std::uint32_t tick, std::u16string_view key,
                                std::u16string_view name,
                                const std::variant<std::uint32_t, std::u16string>& value) {
  RecordedWrite& write = record_.registryWrites.emplace_back(TakeSpare(spareWrites_));
  write.tick = tick;
  write.key.assign(key);
  write.name.assign(name);
  write.value = value;
}

std::size_t RunRecorder::messageBox(std::uint32_t tick, std::u16string_view caption,
                                    std::u16string_view text) {
  record_.messageBoxes.push_back(
      {tick, std::u16string(caption), std::u16string(text), std::nullopt});
  return record_.messageBoxes.size() - 1;
}

void RunRecorder::messageBoxAnswered(std::size_t index, int answer) {
  if (index < record_.messageBoxes.size()) record_.messageBoxes[index].answer = answer;
}

void RunRecorder::processStarted(std::u16string_view image) {
  record_.processesStarted.emplace_back(TakeSpare(spareTexts_)).assign(image);
}

std::size_t RunRecorder::keyEvent(std::uint32_t tick, std::uint32_t code, std::uint32_t scan,
                                  bool down) {
  record_.keyEvents.push_back({tick, code, scan, down, false});
  return record_.keyEvents.size() - 1;
}

void RunRecorder::keyConsumed(std::size_t index) {
  if (index < record_.keyEvents.size()) record_.keyEvents[index].consumed = true;
}

}  // namespace runlayer
