// Posting the finished report as one message into the configured message
// area: a *.MSG directory, a JAM base or a Squish base.
#ifndef TARVO_REPORT_OUTPUT_REPORT_POSTING_H_
#define TARVO_REPORT_OUTPUT_REPORT_POSTING_H_

#include <memory>

#include "config/config_record.h"
#include "msgarea/message_area.h"
#include "report/run_context.h"
#include "report/output/work_file.h"

namespace tarvo {

// The PID line carries the version 0.99 while the tear line and the
// report's signature carry 1.00: each text is written exactly as the
// system has always written it, and tools downstream that know the PID
// line by its text keep knowing it.
constexpr const char kPidText[] = "PID: Tarvo 0.99";

// Posts the work file as a message and reports on the console. The run goes
// on whatever the outcome, except when reading the work file or writing the
// state fails. With record (the run's pair), the pair is recorded as being
// posted, with what tells its message, before the message is stored, and
// as posted (kPosted while record->copyPending, else kDone) once it is.
RunStatus PostReport(RunContext& ctx, ReportedPair* record = nullptr);

// Whether the message that record says was being posted is in the base the
// configuration names; a base that is missing or does not open holds none.
// Nothing is created.
bool FindPostedMessage(const ConfigRecord& config, const ReportedPair& record);

// The area specifier of the configured base: its format's type letter and
// messageBase; empty for a format without an area type.
std::string ReportAreaSpecifier(const ConfigRecord& config);

// Opens (creating when missing) the area the configuration names; false for
// a format without an area type and for an area that does not open.
bool OpenReportArea(const ConfigRecord& config, std::unique_ptr<MessageArea>& area,
                    std::string* problem = nullptr);

// Adds the PID line and the work file's text, read from its start through
// the run's open work file, to the message's control lines and text, as a
// message carries them (CR line ends, soft breaks, no NUL, up to a Ctrl-Z).
// A work file that is not open (or does not go back to its start) adds
// nothing.
RunStatus ReadReportBody(WorkFile& workFile, Message* m);

}  // namespace tarvo

#endif  // TARVO_REPORT_OUTPUT_REPORT_POSTING_H_
