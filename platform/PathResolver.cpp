#include "platform/PathResolver.h"
#include "platform/GameName.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A name the original platform would store: without trailing blanks and dots.
std::string trimName(std::string_view name)
{
    if (name == "." || name == "..")
        return std::string(name);
    std::size_t end = name.size();
    while (end > 0 && (name[end - 1] == ' ' || name[end - 1] == '.'))
        --end;
    return std::string(name.substr(0, end));
}

std::vector<std::string> splitParts(const std::string& normalized)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= normalized.size()) {
        std::size_t slash = normalized.find('/', start);
        if (slash == std::string::npos)
            slash = normalized.size();
        if (slash > start)
            parts.push_back(normalized.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

}  // namespace

std::optional<std::string> PathResolver::nameProblem(std::string_view name, std::size_t longest)
{
    if (name.empty())
        return "it is empty";
    if (name == "." || name == "..")
        return "\"" + std::string(name) + "\" names a folder already";
    if (name.size() > longest)
        return "it would be " + std::to_string(name.size()) + " bytes long, longer than the " +
               std::to_string(longest) + " bytes the file system takes";
    for (const char c : name) {
        if (c == '/' || c == '\\')
            return "it holds a folder separator";
        if (static_cast<unsigned char>(c) < 32 || c == 127)
            return "it holds a control character";
        if (std::strchr("<>:\"|?*", c))
            return std::string("it holds \"") + c + "\", which Windows file names cannot";
    }
    if (name.back() == '.' || name.back() == ' ')
        return "it ends in a dot or a blank, which the data tree's names drop";
    return std::nullopt;
}

std::size_t PathResolver::longestName(std::string_view path)
{
    fs::path at = forWrite(path);
    std::error_code error;
    while (at.has_relative_path() && !fs::is_directory(at, error))
        at = at.parent_path();
    const long longest = ::pathconf(at.empty() ? "." : at.c_str(), _PC_NAME_MAX);
    return longest > 0 ? static_cast<std::size_t>(longest) : NAME_MAX;
}

PathResolver& PathResolver::instance()
{
    static PathResolver resolver;
    return resolver;
}

std::string PathResolver::normalize(std::string_view path)
{
    const std::string slashed = GameName_Slashed(path);
    std::string out;
    if (!slashed.empty() && slashed[0] == '/')
        out.push_back('/');
    bool first = true;
    for (const std::string& part : splitParts(slashed)) {
        std::string name = trimName(part);
        if (name.empty())
            continue;
        if (!first)
            out += '/';
        out += name;
        first = false;
    }
    if (out.empty() && !slashed.empty())
        out.assign(1, slashed[0] == '/' ? '/' : '.');
    return out;
}

const PathResolver::Listing* PathResolver::listing(const fs::path& dir)
{
    std::error_code ec;
    const fs::path key = dir.empty() ? fs::path(".") : dir;
    const auto stamp = fs::last_write_time(key, ec);
    if (ec)
        return nullptr;
    auto it = cache_.find(key.string());
    // A directory's time changes when an entry is added, renamed or removed,
    // so a listing with the same time is still right.
    if (it != cache_.end() && it->second.stamp == stamp)
        return &it->second;
    Listing fresh;
    fresh.stamp = stamp;
    for (fs::directory_iterator entry(key, ec), end; !ec && entry != end; entry.increment(ec)) {
        const std::string name = entry->path().filename().string();
        // Two names that differ only in case: the smaller in byte order wins,
        // so the choice does not depend on the directory's order.
        auto [slot, added] = fresh.byLowerName.try_emplace(HeapString(GameName_Lower(name)), HeapString(name));
        if (!added && name < slot->second)
            slot->second = name;
    }
    if (ec)
        return nullptr;
    return &cache_.insert_or_assign(HeapString(key.string()), std::move(fresh)).first->second;
}

std::optional<std::string> PathResolver::match(const fs::path& dir, const std::string& name)
{
    if (name == "." || name == "..")
        return name;
    std::error_code ec;
    if (fs::exists(dir.empty() ? fs::path(name) : dir / name, ec))
        return name;
    const Listing* entries = listing(dir);
    if (!entries)
        return std::nullopt;
    auto it = entries->byLowerName.find(GameName_Lower(name));
    if (it == entries->byLowerName.end())
        return std::nullopt;
    return it->second.Str();
}

std::size_t PathResolver::walk(const std::vector<std::string>& parts, bool absolute, fs::path& real)
{
    real = absolute ? fs::path("/") : fs::path();
    std::size_t matched = 0;
    for (const std::string& part : parts) {
        auto name = match(real, part);
        if (!name)
            break;
        real = real.empty() ? fs::path(*name) : real / *name;
        ++matched;
    }
    return matched;
}

void PathResolver::redirect(std::string_view folder, const fs::path& target)
{
    std::lock_guard lock(mutex_);
    redirectFrom_ = GameName_Lower(normalize(folder));
    redirectTo_ = target;
}

PathRedirect::PathRedirect(std::string_view folder, const fs::path& target)
{
    PathResolver::instance().redirect(folder, target);
    PathResolver::instance().invalidate();
}

PathRedirect::~PathRedirect()
{
    PathResolver::instance().redirect("", {});
    PathResolver::instance().invalidate();
}

std::string PathResolver::redirected(const std::string& normalized)
{
    std::lock_guard lock(mutex_);
    if (redirectFrom_.empty() || normalized.size() < redirectFrom_.size())
        return normalized;
    const std::string lower = GameName_Lower(normalized);
    if (lower.compare(0, redirectFrom_.size(), redirectFrom_) != 0)
        return normalized;
    if (lower.size() == redirectFrom_.size())
        return redirectTo_.string();
    if (lower[redirectFrom_.size()] != '/')
        return normalized;
    return (redirectTo_ / normalized.substr(redirectFrom_.size() + 1)).string();
}

std::optional<fs::path> PathResolver::find(std::string_view path)
{
    const std::string normalized = redirected(normalize(path));
    if (normalized.empty())
        return std::nullopt;
    std::error_code ec;
    if (fs::exists(normalized, ec))
        return fs::path(normalized);
    std::lock_guard lock(mutex_);
    const std::vector<std::string> parts = splitParts(normalized);
    fs::path real;
    if (walk(parts, normalized[0] == '/', real) != parts.size())
        return std::nullopt;
    return real;
}

fs::path PathResolver::forWrite(std::string_view path)
{
    const std::string normalized = redirected(normalize(path));
    std::error_code ec;
    if (normalized.empty() || fs::exists(normalized, ec))
        return fs::path(normalized);
    std::lock_guard lock(mutex_);
    const std::vector<std::string> parts = splitParts(normalized);
    fs::path real;
    std::size_t matched = walk(parts, normalized[0] == '/', real);
    for (std::size_t i = matched; i < parts.size(); ++i)
        real = real.empty() ? fs::path(parts[i]) : real / parts[i];
    return real;
}

std::string PathResolver::resolve(std::string_view path)
{
    if (auto found = find(path))
        return found->string();
    return forWrite(path).string();
}

void PathResolver::invalidate()
{
    std::lock_guard lock(mutex_);
    cache_.clear();
}
