// Rewrites a file the designer keeps (a template, the item descriptions)
// without ever leaving it half written.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Writes the bytes whole to `work` and renames it over `target`; on failure
// `work` is removed, `target` stays as it was and `reason` says why.
bool ReplaceFile(const std::filesystem::path& target, const std::filesystem::path& work, std::string_view bytes,
                 std::string& reason);
