// Posting into a full Squish base against an empty one, and reading speed.
// Run by bench/squish.sh; prints figures, asserts nothing.
//   squish_bench EMPTY-DIRECTORY   the in-process figures
//   squish_bench fill BASE COUNT   a new base with maximum 0 (no purge)
//                                  holding COUNT messages, for timing the
//                                  report program against it
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "msgarea/squish/squish_area.h"
#include "platform/dir.h"

namespace {

using Clock = std::chrono::steady_clock;

std::unique_ptr<tarvo::SquishArea> NewBase(const std::string& path) {
  std::unique_ptr<tarvo::SquishArea> area = tarvo::SquishArea::New();
  area->AssignPath(path);
  if (area->CreateArea(0, 0) != 0 || area->OpenArea() != 0) return nullptr;
  return area;
}

bool PostMany(tarvo::MessageArea& area, int count, const std::string& text) {
  for (int i = 0; i < count; ++i) {
    area.BeginMessage();
    area.MarkLocal(true);
    area.PutSender("Tarvo");
    area.PutRecipient("Sysop");
    area.PutSubject("Nodelist Changes");
    area.PutDateText("01/02/24");
    area.PutTimeText("03:04:05");
    area.AppendText(text);
    uint16_t r = area.SaveMessage();
    if (r != 0) {
      std::fprintf(stderr, "message %d: SaveMessage answered %u\n", i + 1, static_cast<unsigned>(r));
      return false;
    }
  }
  return true;
}

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

std::string ReportSizedText() {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "2:250/" + std::to_string(i) + " changed its flags\r";
  return text;
}

int Fill(const std::string& base, int count) {
  auto area = NewBase(base);
  if (!area || !PostMany(*area, count, ReportSizedText())) {
    std::fprintf(stderr, "could not build %s\n", base.c_str());
    return 1;
  }
  return area->CloseArea() == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "fill") return Fill(argv[2], std::atoi(argv[3]));
  if (argc != 2) {
    std::fprintf(stderr, "usage: squish_bench EMPTY-DIRECTORY | squish_bench fill BASE COUNT\n");
    return 2;
  }
  std::string dir = platform::FullPath(argv[1]);
  if (dir.find('.') != std::string::npos) {
    std::fprintf(stderr, "the directory name must not contain a dot (a base name ends there)\n");
    return 2;
  }
  const std::string text = ReportSizedText();
  const int kFill = 5000;
  const int kTimed = 150;

  auto full = NewBase(dir + "/full");
  auto empty = NewBase(dir + "/empty");
  if (!full || !empty || !PostMany(*full, kFill, text)) {
    std::fprintf(stderr, "could not build the bases\n");
    return 1;
  }
  Clock::time_point t0 = Clock::now();
  if (!PostMany(*full, kTimed, text)) return 1;
  double fullTime = Seconds(t0);
  t0 = Clock::now();
  if (!PostMany(*empty, kTimed, text)) return 1;
  double emptyTime = Seconds(t0);

  t0 = Clock::now();
  long lines = 0;
  int messages = 0;
  full->GoToNumber(0);
  while (full->PositionValid()) {
    full->LoadHeader();
    full->RewindText();
    while (!full->TextExhausted()) {
      full->ReadTextLine(79);
      ++lines;
    }
    ++messages;
    full->GoToNext();
  }
  double readTime = Seconds(t0);

  std::printf("post into %d messages: %.3f ms each\n", kFill, fullTime * 1000 / kTimed);
  std::printf("post into an empty base: %.3f ms each\n", emptyTime * 1000 / kTimed);
  std::printf("ratio full/empty: %.2f (target <= 1.2)\n", fullTime / emptyTime);
  std::printf("read %d messages (%ld lines) in %.3f s: %.0f messages/s\n", messages, lines,
              readTime, messages / readTime);
  return 0;
}
