// What a program makes sure of before it opens anything: that none of its
// own files can become its standard input, output or error, and that a
// reader gone away or a file-size limit fails a write instead of ending
// the process.
#ifndef TARVO_PLATFORM_PROCESS_H_
#define TARVO_PLATFORM_PROCESS_H_

namespace platform {

// Opens each of descriptors 0-2 that is closed on /dev/null (a cron wrapper
// may close standard output: the next file opened would get descriptor 1,
// and every console line would land in it), and ignores SIGPIPE and
// SIGXFSZ, so a write to a pipe nobody reads, or past `ulimit -f`, answers
// its error. Call first thing in main.
void PrepareProcess();

}  // namespace platform

#endif  // TARVO_PLATFORM_PROCESS_H_
