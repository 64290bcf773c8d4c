// Reading the entries of the configured net from one nodelist edition.
#ifndef TARVO_REPORT_READING_NODELIST_READER_H_
#define TARVO_REPORT_READING_NODELIST_READER_H_

#include <string>
#include <string_view>

#include "report/editions/edition.h"
#include "report/reading/node_table.h"
#include "report/text_file.h"
#include "report/run_context.h"

namespace tarvo {

enum class Edition { kNew, kOld };

// Fills *entry from one line (at most 255 characters) and moves the
// reader's zone/net state; answers true when the line is to be skipped.
bool ParseNodelistLine(std::string_view line, std::string_view zoneText,
                       std::string_view netText, ReaderState* state, NodeEntry* entry);

// The configured net's entries from an edition's text into its table (and,
// after the new edition, the old one's limit): the reading of LoadNodelist
// without its progress lines. file names the text in an error.
RunStatus ReadNetEntries(RunContext& ctx, TextFileReader& text, const std::string& file,
                         Edition edition);

// Reads the configured net of one edition into its table, from the edition's
// text file, archive member or nodediff.
RunStatus LoadNodelist(RunContext& ctx, const EditionSource& source, Edition edition);

}  // namespace tarvo

#endif  // TARVO_REPORT_READING_NODELIST_READER_H_
