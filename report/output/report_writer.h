// The change report: what changed between the editions, formatted into the
// work file, and its copy to the output file.
#ifndef TARVO_REPORT_OUTPUT_REPORT_WRITER_H_
#define TARVO_REPORT_OUTPUT_REPORT_WRITER_H_

#include <string>

#include "report/reading/compare_editions.h"
#include "report/run_context.h"
#include "report/text_file.h"

namespace tarvo {

// Writes the report of the changes (between ctx's tables) into the work
// file: the header, the sections, the totals of both editions and the
// signature.
RunStatus BuildReport(RunContext& ctx, const EditionChanges& changes);
// Copies a text file into the report; an empty name or a file that cannot
// be opened adds nothing. A name that leads to anything but a regular file,
// or to the work file, is refused.
RunStatus InsertTextFile(TextFileWriter& out, const std::string& name);
RunStatus CopyReport(RunContext& ctx);
// --dry-run: the report to standard output, as the output file would get it.
RunStatus PrintReport(RunContext& ctx);

}  // namespace tarvo

#endif  // TARVO_REPORT_OUTPUT_REPORT_WRITER_H_
