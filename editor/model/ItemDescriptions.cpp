#include "editor/model/ItemDescriptions.h"

#include <filesystem>
#include <system_error>

#include "GSys/Files/GFileManager.h"
#include "platform/FileReplace.h"
#include "platform/PathResolver.h"

namespace fs = std::filesystem;

namespace ItemDescriptions {

namespace {

// Splits into lines, each keeping its "\n" (the last may have none).
std::vector<std::string_view> Lines(std::string_view bytes)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find('\n', start);
        const std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
        lines.push_back(bytes.substr(start, next - start));
        start = next;
    }
    return lines;
}

bool IsKeyLine(std::string_view line)
{
    return !line.empty() && line.front() == ':';
}

std::string_view CutEnd(std::string_view text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

std::string_view KeyOf(std::string_view keyLine)
{
    return CutEnd(keyLine.substr(1));
}

bool SameKey(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

std::string WithoutCarriageReturns(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\r')
            out += c;
    return out;
}

}  // namespace

std::vector<Entry> Parse(std::string_view bytes)
{
    std::vector<Entry> entries;
    for (std::string_view line : Lines(bytes)) {
        if (IsKeyLine(line)) {
            entries.push_back({std::string(KeyOf(line)), {}});
            continue;
        }
        if (entries.empty())
            continue;
        std::string_view content = line;
        if (!content.empty() && content.back() == '\n')
            content.remove_suffix(1);
        if (!content.empty() && content.back() == '\r')
            content.remove_suffix(1);
        std::string& text = entries.back().text;
        text.append(content);
        text += '\n';
    }
    for (Entry& entry : entries)
        while (!entry.text.empty() && entry.text.back() == '\n')
            entry.text.pop_back();
    return entries;
}

std::string Replace(std::string_view bytes, const std::string& key, const std::string& text)
{
    const std::string wanted(CutEnd(key));
    const std::string fresh = WithoutCarriageReturns(text);
    std::string out;
    out.reserve(bytes.size() + fresh.size() + key.size() + 4);
    bool matched = false, skipping = false;
    for (std::string_view line : Lines(bytes)) {
        if (IsKeyLine(line)) {
            skipping = false;
            out.append(line);
            if (!line.empty() && line.back() != '\n')
                out += '\n';
            if (SameKey(KeyOf(line), wanted)) {
                out += fresh;
                out += "\n\n";
                matched = skipping = true;
            }
            continue;
        }
        if (!skipping)
            out.append(line);
    }
    if (!matched) {
        out += "\n:";
        out += wanted;
        out += '\n';
        out += fresh;
        out += '\n';
    }
    return out;
}

std::optional<GString> Read()
{
    return GFileManager::Instance().ReadWhole(kPath);
}

bool Save(const std::string& key, const std::string& text, std::string& reason)
{
    const std::optional<GString> old = Read();
    if (!old) {
        reason = std::string(kPath) + " cannot be read";
        return false;
    }
    const std::string bytes = Replace(*old, key, text);
    PathResolver& resolver = PathResolver::instance();
    const fs::path target = resolver.forWrite(kPath);
    const fs::path work = resolver.forWrite(kWorkPath);
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    return FileReplace_WriteVia(target, work, bytes, &reason);
}

}  // namespace ItemDescriptions
