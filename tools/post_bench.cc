// Posting speed of the message bases, in-process, for the benchmarks in
// bench/ (run on demand; asserts nothing).
//   post_bench pair RUNS AREA-A AREA-B
//        RUNS pairs of posts, A and B alternately: each post opens the area
//        as the report program does (created when missing), stores one
//        report-sized message and closes it. B is made empty (removed and
//        created again) before each of its posts, untimed. Prints the
//        minimum and median of the ratios A/B of the pairs and the median
//        time of each side in microseconds.
//   post_bench fill AREA COUNT
//        a new area holding COUNT small messages, written in one go through
//        the record codecs (posting them one by one, each flushed to disk,
//        would take many minutes): Squish with maximum 0, *.MSG as 1.msg
//        to COUNT.msg.
//   post_bench readall AREA
//        reads every header and text line, prints the rate.
// AREA is an area specifier: S, F or J and a path. Exit code 0 when all
// went well.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/text.h"
#include "common/version.h"
#include "msgarea/area_factory.h"
#include "testing/msgdir_test_util.h"
#include "testing/squish_test_util.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

char Letter(const std::string& areaSpecifier) {
  return areaSpecifier.empty() ? '?' : static_cast<char>(areaSpecifier[0] & ~0x20);
}

std::string PathOf(const std::string& areaSpecifier) { return areaSpecifier.substr(1); }

std::string ReportText() {
  std::string text;
  for (int i = 0; i < 120; ++i) {
    text += "2:250/" + std::to_string(i) + "  Some Node Name, Some City, Sysop Name, -Unpublished-\r";
  }
  return text;
}

// What the report program does for one posting, from opening to closing.
bool PostOnce(const std::string& areaSpecifier, const std::string& report) {
  std::unique_ptr<tarvo::MessageArea> area;
  if (!tarvo::OpenOrCreateArea(area, areaSpecifier)) return false;
  area->BeginMessage();
  area->SetMessageKind(1);
  area->MarkLocal(true);
  area->AppendControlLine("\x01MSGID: 2:250/0 218548e1");
  area->PutOrigAddress({2, 250, 0, 0});
  area->PutSender("Tarvo");
  area->PutRecipient("All");
  area->PutSubject("Nodelist Changes for 12/05/96");
  area->PutDateText("12/05/96");
  area->PutTimeText("09:07:03");
  area->AppendControlLine("\x01PID: Tarvo 0.99");
  area->AppendText(report);
  area->AppendLine("");
  area->AppendLine(std::string("--- Tarvo ") + tarvo::kVersion);
  area->AppendLine(" * Origin: Bench (2:250/0)");
  uint16_t code = area->SaveMessage();
  area->CloseArea();
  if (code != 0) std::fprintf(stderr, "%s: SaveMessage answered %u\n", areaSpecifier.c_str(), code);
  return code == 0;
}

// The files of the area removed, then an empty one created (Squish with
// maximum 0, as the filled bases have).
bool MakeEmpty(const std::string& areaSpecifier) {
  fs::path path = fs::absolute(PathOf(areaSpecifier));
  std::error_code ec;
  if (Letter(areaSpecifier) == 'F') {
    fs::remove_all(path, ec);
  } else {
    const std::string stem = tarvo::LowerText(path.filename().string()) + ".";
    for (const auto& entry : fs::directory_iterator(path.parent_path(), ec)) {
      if (tarvo::LowerText(entry.path().filename().string()).rfind(stem, 0) == 0) {
        fs::remove(entry.path(), ec);
      }
    }
  }
  std::unique_ptr<tarvo::MessageArea> area;
  if (!tarvo::MakeArea(area, areaSpecifier)) return false;
  return area->CreateArea(0, 0) == 0;
}

double Micros(Clock::time_point from) {
  return std::chrono::duration<double, std::micro>(Clock::now() - from).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

int Pair(int runs, const std::string& a, const std::string& b) {
  const std::string report = ReportText();
  // One untimed post each: files and directories are in the cache.
  if (!PostOnce(a, report) || !MakeEmpty(b) || !PostOnce(b, report)) return 1;
  std::vector<double> ta, tb, ratios;
  for (int r = 0; r < runs; ++r) {
    Clock::time_point t0 = Clock::now();
    if (!PostOnce(a, report)) return 1;
    ta.push_back(Micros(t0));
    if (!MakeEmpty(b)) return 1;
    t0 = Clock::now();
    if (!PostOnce(b, report)) return 1;
    tb.push_back(Micros(t0));
    ratios.push_back(tb.back() > 0 ? ta.back() / tb.back() : 0.0);
  }
  std::printf("ratio min %.2f median %.2f; A median %.0f us, B median %.0f us\n",
              *std::min_element(ratios.begin(), ratios.end()), Median(ratios), Median(ta),
              Median(tb));
  return 0;
}

int Fill(const std::string& areaSpecifier, int count) {
  const std::string path = PathOf(areaSpecifier);
  const std::string text = "A message of the filled area.\rIts second line.\r";
  if (Letter(areaSpecifier) == 'S') {
    std::vector<tarvo::squish::HandMessage> messages;
    messages.reserve(static_cast<size_t>(count));
    for (int i = 1; i <= count; ++i) messages.push_back({i, "All", "", text + '\0'});
    tarvo::squish::BuildBase(path, messages);
    return tarvo::FileSizeByName(path + ".SQD") > 0 ? 0 : 1;
  }
  if (Letter(areaSpecifier) == 'F') {
    std::error_code ec;
    fs::create_directories(path, ec);
    tarvo::msgdir::RawMessage m;
    m.from = "Filler";
    m.to = "All";
    m.attribute = 0x0100;
    for (int i = 1; i <= count; ++i) {
      m.subject = "Message " + std::to_string(i);
      m.text = text + '\0';
      tarvo::msgdir::WriteRawMessage(path + "/" + std::to_string(i) + ".msg", m);
    }
    return 0;
  }
  std::fprintf(stderr, "fill knows S and F areas\n");
  return 64;
}

int ReadAll(const std::string& areaSpecifier) {
  std::unique_ptr<tarvo::MessageArea> area;
  if (!tarvo::OpenOrCreateArea(area, areaSpecifier)) return 1;
  Clock::time_point t0 = Clock::now();
  long messages = 0;
  long lines = 0;
  for (area->GoToNumber(0); area->PositionValid(); area->GoToNext()) {
    area->LoadHeader();
    area->RewindText();
    while (!area->TextExhausted()) {
      area->ReadTextLine(79);
      ++lines;
    }
    ++messages;
  }
  double seconds = Micros(t0) / 1e6;
  std::printf("read %ld messages (%ld lines) in %.3f s: %.0f messages per second\n", messages,
              lines, seconds, seconds > 0 ? static_cast<double>(messages) / seconds : 0.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 4 && args[0] == "pair") return Pair(std::atoi(args[1].c_str()), args[2], args[3]);
  if (args.size() == 3 && args[0] == "fill") return Fill(args[1], std::atoi(args[2].c_str()));
  if (args.size() == 2 && args[0] == "readall") return ReadAll(args[1]);
  std::fprintf(stderr,
               "usage: post_bench pair RUNS AREA-A AREA-B | fill AREA COUNT | readall AREA\n");
  return 64;
}
