// The batch job of the command line: "-pack [pack file] [source directory]"
// packs a directory into a plain data pack and ends, with no window.
#pragma once

#include <optional>
#include <string>
#include <utility>

// The pack file and source directory named by a command line that holds
// "-pack": the texts inside the first two "[...]" of the whole line. None
// when a bracket is missing.
std::optional<std::pair<std::string, std::string>> PackJob_Parse(const std::string& commandLine);

// Packs, showing progress on a terminal and a one-line summary; returns the
// process exit status.
int PackJob_Run(const std::string& packFile, const std::string& directory);
