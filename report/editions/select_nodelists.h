// The choice of the two editions a run compares.
#ifndef TARVO_REPORT_EDITIONS_SELECT_NODELISTS_H_
#define TARVO_REPORT_EDITIONS_SELECT_NODELISTS_H_

#include "report/run_context.h"

namespace tarvo {

// The newest and the second newest edition of the configuration's
// nodelistPath, as text, archive or nodediff result, into ctx.newEdition
// and ctx.oldEdition. Ends the run when there is none.
RunStatus SelectNodelists(RunContext& ctx);
// --old and --new: the editions named instead of the two newest. Ends the
// run when one is a file the choice would skip (a damaged archive, say).
RunStatus UseGivenEditions(RunContext& ctx);

}  // namespace tarvo

#endif  // TARVO_REPORT_EDITIONS_SELECT_NODELISTS_H_
