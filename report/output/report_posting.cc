#include "report/output/report_posting.h"

#include <vector>

#include "common/file_services.h"
#include "common/text.h"
#include "common/version.h"
#include "msgarea/area_factory.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "report/state/run_state.h"

namespace tarvo {

namespace {

constexpr uint16_t kMaxColumn = 80;
constexpr uint32_t kReadChunk = 4096;
constexpr char kCtrlZ = '\x1A';
constexpr const char kMsgIdPrefix[] = "MSGID: ";
// The control lines of a message come first; a MSGID is among the first few.
constexpr int kControlLinesLooked = 16;

// A date text as MM/DD/YY whichever separator the format gives back.
std::string SlashDate(std::string text) {
  for (char& c : text) {
    if (c == '-') c = '/';
  }
  return text;
}

// Whether the loaded message carries the MSGID key, as a field of its
// header (MsgIdText) or as a control line of its text.
bool CarriesMsgId(MessageArea& area, const std::string& key) {
  if (area.MsgIdText() == key) return true;
  area.RewindText();
  const std::string line = std::string(1, kKludge) + kMsgIdPrefix + key;
  for (int i = 0; i < kControlLinesLooked && !area.TextExhausted(); ++i) {
    const std::string text = area.ReadTextLine(255);
    if (text == line) return true;
    if (text.empty() || text[0] != kKludge) break;
  }
  return area.MsgIdText() == key;
}

// Whether the loaded message is the Local message posted from config at the
// date and time of key ("MM/DD/YY HH:MM:SS"): the bases keep the time to the
// minute, the names and the subject as far as their fields go.
bool IsLocalPost(MessageArea& area, const ConfigRecord& config, const std::string& key) {
  auto cutEqual = [](const std::string& stored, const std::string& put) {
    return stored == put.substr(0, stored.size());
  };
  const std::string subject = config.messageSubject;
  // A key of another shape (a state file made by hand) tells nothing.
  if (key.size() < 14) return false;
  return area.TestLocal() && SlashDate(area.DateText()) == key.substr(0, 8) &&
         area.TimeText().substr(0, 5) == key.substr(9, 5) &&
         cutEqual(area.SenderName(), config.messageFrom) &&
         cutEqual(area.RecipientName(), config.messageTo) &&
         (subject.empty() ? area.SubjectText().rfind("Nodelist Changes for ", 0) == 0
                          : cutEqual(area.SubjectText(), subject));
}

// The second half of PostReport, below it: the report as the message's
// text, the message composed and saved, and the pair's record around the
// save.
RunStatus SaveReportMessage(RunContext& ctx, ReportedPair* record, Message& m);

}  // namespace

std::string ReportAreaSpecifier(const ConfigRecord& config) {
  static const char kLetters[] = {'F', 'J', 'S'};
  // A hand-made format byte above 2 names no area type.
  if (config.messageFormat > 2) return {};
  return kLetters[config.messageFormat] + config.messageBase;
}

bool OpenReportArea(const ConfigRecord& config, std::unique_ptr<MessageArea>& area,
                    std::string* problem) {
  area.reset();
  if (problem != nullptr) problem->clear();
  const std::string specifier = ReportAreaSpecifier(config);
  if (specifier.empty()) return false;
  return OpenOrCreateArea(area, specifier, problem);
}

RunStatus ReadReportBody(WorkFile& workFile, Message* m) {
  if (workFile.Rewind() != 0) return RunStatus::GoOn();
  const platform::Handle handle = workFile.handle();
  m->controlLines.push_back(std::string(1, kKludge) + kPidText);
  std::string& body = m->body;
  uint16_t column = 0;
  std::vector<char> buffer(kReadChunk);
  bool ended = false;
  while (!ended) {
    uint32_t got = 0;
    const uint16_t rc = platform::ReadFile(handle, buffer.data(), kReadChunk, &got);
    if (rc != 0) return RunStatus::FileError(rc, kWorkFileName);
    if (got == 0) break;
    for (uint32_t i = 0; i < got && !ended; ++i) {
      char c = buffer[i];
      // The bases end their text at a NUL: the rest of the report would be lost.
      if (c == '\0') c = ' ';
      if (c == kCtrlZ) {
        ended = true;
      } else if (c == '\n') {
        // CR alone ends a line in a message.
      } else if (c == kCr) {
        body += kCr;
        column = 0;
      } else if (c == kSoftCr) {
        if (column < kMaxColumn) body += ' ';
        body += kSoftCr;
        column = 0;
      } else {
        if (column < UINT16_MAX) ++column;
        body += c;
      }
    }
  }
  return RunStatus::GoOn();
}

bool FindPostedMessage(const ConfigRecord& config, const ReportedPair& record) {
  const std::string specifier = ReportAreaSpecifier(config);
  if (record.messageKey.empty() || specifier.empty()) return false;
  std::unique_ptr<MessageArea> area;
  if (!AreaSpecifierProblem(specifier).empty() || !MakeArea(area, specifier) ||
      !area->AreaExists() || area->OpenArea() != 0) {
    return false;
  }
  // The message took a number above the highest before its save; a Squish
  // base numbers its messages by place, and a purge moves them down.
  const bool numberedByPlace = config.messageFormat == 2;
  for (area->GoToNumber(0); area->PositionValid(); area->GoToNext()) {
    area->LoadHeader();
    if (!numberedByPlace && area->MessageNumber() <= record.highestBefore) continue;
    if (record.keyIsMsgId ? CarriesMsgId(*area, record.messageKey)
                          : IsLocalPost(*area, config, record.messageKey)) {
      return true;
    }
  }
  return false;
}

RunStatus PostReport(RunContext& ctx, ReportedPair* record) {
  const ConfigRecord& config = ctx.config;
  platform::Console& console = *ctx.console;
  const std::string shown = ShownPath(config.messageBase);
  console.Write("Sending message (" + shown + ") ...");
  std::unique_ptr<MessageArea>& area = ctx.postedArea;
  platform::ClearLastError();
  std::string problem;
  if (!OpenReportArea(config, area, &problem)) {
    console.WriteLine("Error opening Message Base!");
    // What the name says comes first; else what the system said.
    std::string reason = problem.empty() ? platform::LastErrorReason() : "the name " + problem;
    if (config.messageFormat > 2) {
      reason = "no message format " + std::to_string(config.messageFormat);
    } else if (reason.empty()) {
      reason = "not a message base of that format";
    }
    NoteFailure(ctx, kExitIoError, "cannot open message base " + shown + ": " + reason);
    return RunStatus::GoOn();
  }

  const uint8_t type = config.messageType;
  const bool addressed = type == kKindEchomail || type == kKindNetmail;
  const FidoAddress origin = config.originAddress;
  uint32_t serial = 0;
  if (addressed) {
    std::string file;
    const uint16_t rc = NextMessageSerial(ctx.state, &serial, &file);
    if (rc != 0) {
      console.WriteLine(" ERROR!");
      DisposeArea(area);
      return RunStatus::FileError(rc, file);
    }
  }
  Message m;
  m.kind = type;
  m.attributes.Set(Attribute::kLocal, true);
  m.attributes.Set(Attribute::kNotScanned, true);
  if (addressed) {
    m.msgId = AddressText4D(origin) + " " + LowerText(HexLong(serial));
    m.origAddress = origin;
    if (type == kKindNetmail) m.destAddress = config.destinationAddress;
  }
  m.sender = config.messageFrom;
  m.recipient = config.messageTo;
  m.subject = !config.messageSubject.empty() ? config.messageSubject
                                             : "Nodelist Changes for " + TodayText();
  m.dateText = TodayText();
  m.timeText = NowText();
  return SaveReportMessage(ctx, record, m);
}

namespace {

// The report as the message's text, its tear line and origin, and the
// message saved, the pair recorded around the save.
RunStatus SaveReportMessage(RunContext& ctx, ReportedPair* record, Message& m) {
  const ConfigRecord& config = ctx.config;
  platform::Console& console = *ctx.console;
  const std::string shown = ShownPath(config.messageBase);
  std::unique_ptr<MessageArea>& area = ctx.postedArea;
  const uint8_t type = config.messageType;
  const bool addressed = type == kKindEchomail || type == kKindNetmail;
  const FidoAddress origin = config.originAddress;
  RunStatus status = ReadReportBody(ctx.workFile, &m);
  if (!status.goOn()) {
    // The run ends here: nothing of the message is made.
    DisposeArea(area);
    return status;
  }
  m.body += kCr;
  m.body += std::string("--- Tarvo ") + kVersion + kCr;
  if (addressed) {
    m.body += " * Origin: " + config.originLine + " (" +
              OriginAddressText(origin.zone, origin.net, origin.node, origin.point) + kCr;
  }
  // What fails from here on, from the message's temporary file to its
  // save, is the save's failure.
  platform::ClearLastError();
  area->ClearStatus();
  area->ComposeMessage(m);
  uint16_t saved = 0;
  {
    // Held from the highest number to the save, so the number the message
    // takes is the one after it.
    const bool locked = record != nullptr && area->LockArea();
    if (record != nullptr) {
      record->progress = PairProgress::kBeingPosted;
      record->keyIsMsgId = addressed;
      record->messageKey = addressed ? m.msgId : m.dateText + " " + m.timeText;
      record->highestBefore = area->HighestNumber();
      std::string file;
      const uint16_t rc = RecordReportedPair(ctx.state, *record, &file);
      if (rc != 0) {
        if (locked) area->UnlockArea();
        console.WriteLine(" ERROR!");
        DisposeArea(area);
        return RunStatus::FileError(rc, file);
      }
    }
    saved = area->SaveMessage();
    if (locked) area->UnlockArea();
  }
  console.WriteLine(saved == 0 ? " Finished!" : " ERROR!");
  if (saved == 0 && record != nullptr) {
    record->progress = record->copyPending ? PairProgress::kPosted : PairProgress::kDone;
    std::string file;
    const uint16_t rc = RecordReportedPair(ctx.state, *record, &file);
    if (rc != 0) return RunStatus::FileError(rc, file);
  }
  if (saved != 0) {
    // The area's own record of the file step that failed, where it has
    // one; else the layer's.
    const platform::Status& failed = area->LastStatus();
    std::string reason = !failed.ok() && failed.code == saved ? failed.Reason()
                         : platform::IsLayerError(saved)     ? platform::ErrorReason(saved)
                                                             : platform::LastErrorReason();
    if (saved == platform::kErrLockViolation) {
      // The base's lock was held by another program through every try.
      reason = "locked by another program (waited " +
               std::to_string((LockRetryMilliseconds() + 500) / 1000) + " seconds)";
    }
    if (reason.empty()) reason = "the base answered error " + std::to_string(saved);
    NoteFailure(ctx, kExitIoError, "cannot save the message in " + shown + ": " + reason);
  }
  return RunStatus::GoOn();
}

}  // namespace
}  // namespace tarvo
