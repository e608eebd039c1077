// Finds files of a data tree written on a case-insensitive file system.
// Every disk access of the engine goes through here: backslashes become "/",
// each path component matches its directory entry without regard to case, and
// trailing blanks and dots of a name are ignored, as on the original platform.
#pragma once

#include "platform/Heap.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class PathResolver {
public:
    static PathResolver& instance();

    // The existing file or directory the path names, or none.
    std::optional<std::filesystem::path> find(std::string_view path);

    // Where to create or write the path: components that exist keep their real
    // case, the others the case given.
    std::filesystem::path forWrite(std::string_view path);

    // The existing path when there is one, otherwise the path for writing: for
    // calls that open in any mode.
    std::string resolve(std::string_view path);

    // Drops the directory cache; called after the program itself created,
    // renamed or deleted files.
    void invalidate();

    // While set, every relative path inside `folder` (matched without regard
    // to case) names the same path inside `target` instead, for reading and
    // writing alike: a level saved or loaded this way lives elsewhere (the
    // editor's autosave). An empty `folder` ends it.
    void redirect(std::string_view folder, const std::filesystem::path& target);

    // Backslashes turned into "/" and trailing blanks and dots of every
    // component removed ("." and ".." stay).
    static std::string normalize(std::string_view path);

    // Why `name` cannot be one file or folder name of the data tree, which
    // this resolver must find again and a Windows file system must hold
    // ("it ends in a dot or a blank"); none when it can be. `longest` is the
    // file system's longest name, in bytes.
    static std::optional<std::string> nameProblem(std::string_view name, std::size_t longest);
    // The longest name, in bytes, that the file system of the path (or of
    // its nearest existing folder) takes.
    std::size_t longestName(std::string_view path);

private:
    struct Listing {
        std::filesystem::file_time_type stamp;
        HeapTextMap<HeapString> byLowerName;  // lower-case name -> real name
    };

    // Real name of `name` inside `dir`, matched without regard to case.
    std::optional<std::string> match(const std::filesystem::path& dir, const std::string& name);
    const Listing* listing(const std::filesystem::path& dir);
    // The path inside the redirect's target when it lies in the redirected folder.
    std::string redirected(const std::string& normalized);
    // Walks the components; returns how many matched and the real path of that prefix.
    std::size_t walk(const std::vector<std::string>& parts, bool absolute, std::filesystem::path& real);

    std::mutex mutex_;
    HeapTextMap<Listing> cache_;  // directory path -> its entries
    std::string redirectFrom_;    // normalized and lowered; empty for none
    std::filesystem::path redirectTo_;
};

// A folder redirected (PathResolver::redirect) while this lives, the cache
// dropped at both ends; the redirect ends with it.
class PathRedirect {
public:
    PathRedirect(std::string_view folder, const std::filesystem::path& target);
    ~PathRedirect();
    PathRedirect(const PathRedirect&) = delete;
    PathRedirect& operator=(const PathRedirect&) = delete;
};
