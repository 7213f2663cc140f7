#pragma once
// The system calls on a release archive (opening and reading it to check or unpack it) and on
// the files unpacked from it (writing them), in one place so that a test can stand in for a
// failing disk or a process out of file handles.
#include <sys/types.h>

#include <memory>

#include "updates/updates.h"

namespace updates {

// The calls in force, each the system's own unless a test put another in; taken once for each
// file worked on.
std::shared_ptr<const testing::FileCalls> fileCalls();

// Opens a file for reading; -1 with errno set when it can't be.
int openForReading(const testing::FileCalls& calls, const char* path);
// Reads, trying again when a signal interrupts; -1 with errno set on failure.
ssize_t readSome(const testing::FileCalls& calls, int fd, void* buf, size_t size);
// Writes, trying again when a signal interrupts; -1 with errno set on failure.
ssize_t writeSome(const testing::FileCalls& calls, int fd, const void* buf, size_t size);

}  // namespace updates
