#pragma once
// Runs written in order to a descriptor that cannot seek (a pipe, a
// terminal, a device): what a file saved to standard output or a FIFO gets.
#include "byte_run.h"

#include <span>

namespace sbf {

// As writeRunsAt, but each byte once and in order, from where fd stands.
bool writeRunsToStream(int fd, std::span<const ByteRun> runs, RangeCopier* source = nullptr);

} // namespace sbf
