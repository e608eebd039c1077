// Rewrites a file without ever leaving it half written: the new bytes go to a
// temporary file beside the target, which is renamed over the target once
// complete. A failed or interrupted write leaves the target as it was.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

// The name a new version of `target` is written under: hidden, so directory
// walks (which skip hidden names) never take a partial file in, and in the
// target's own folder, so the rename stays on one file system.
std::filesystem::path FileReplace_Temporary(const std::filesystem::path& target);

// Ends a replacement: a complete temporary is renamed over `target`, any
// other is removed. True when `target` now holds the new file; otherwise the
// temporary is gone too and, when the rename failed, `reason` says why.
bool FileReplace_Finish(const std::filesystem::path& temporary, const std::filesystem::path& target, bool complete,
                        std::string* reason = nullptr);

// Writes the bytes whole under the temporary name and renames them over
// `target`; on failure `target` stays as it was and `reason` says why.
bool FileReplace_Write(const std::filesystem::path& target, std::string_view bytes, std::string* reason = nullptr);
inline bool FileReplace_Write(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                              std::string* reason = nullptr)
{
    return FileReplace_Write(target, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, reason);
}
// Whether `target` is a file holding exactly these bytes: a writer that finds
// it so can leave the file alone (its time stays, version control sees no change).
bool FileReplace_Holds(const std::filesystem::path& target, std::string_view bytes);

// The same through a temporary of the caller's choosing, for files whose
// working name is known to their users.
bool FileReplace_WriteVia(const std::filesystem::path& target, const std::filesystem::path& temporary,
                          std::string_view bytes, std::string* reason = nullptr);
