// Zip packs: archives written by Info-ZIP, Python and BuildZipPack read back
// byte for byte, plain and disguised; malformed archives are refused with a
// line in the log.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <set>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "GSys/Core/GError.h"
#include "GSys/Core/GMem.h"
#include "GSys/Files/GMemFile.h"
#include "GSys/Files/GZipPack.h"
#include "platform/PathResolver.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

struct FileDeleter {
    void operator()(GMemFile* file) const { GMem_Delete(file); }
};
using FilePtr = std::unique_ptr<GMemFile, FileDeleter>;

Bytes ReadFile(const fs::path& name)
{
    std::ifstream file(name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& name, const Bytes& bytes)
{
    fs::create_directories(fs::absolute(name).parent_path());
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Bytes that deflate partly: runs of text between stretches of noise.
Bytes Mixed(std::size_t size, std::uint32_t seed)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        seed = seed * 1664525u + 1013904223u;
        bytes[i] = (i / 512) % 2 ? static_cast<std::uint8_t>(seed >> 24) : static_cast<std::uint8_t>("ruins "[i % 6]);
    }
    return bytes;
}

std::uint32_t Get32(const Bytes& b, std::size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

void Put16(Bytes& b, std::size_t at, std::uint16_t value)
{
    b[at] = static_cast<std::uint8_t>(value);
    b[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(Bytes& b, std::size_t at, std::uint32_t value)
{
    Put16(b, at, static_cast<std::uint16_t>(value));
    Put16(b, at + 2, static_cast<std::uint16_t>(value >> 16));
}

bool HaveTool(const char* tool)
{
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

bool Shell(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

class ZipPackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = fs::current_path();
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        folder_ = fs::temp_directory_path() / ("kre_zip_" + std::to_string(::getpid()) + "_" + name);
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        fs::current_path(folder_);
        PathResolver::instance().invalidate();
        GErrorReporter::Instance().Reset();
        // Reports far apart: the error brake must not close the program.
        GErrorReporter::Instance().SetClock([this] { return now_ += 10000; });
    }

    void TearDown() override
    {
        GErrorReporter::Instance().SetClock(nullptr);
        GErrorReporter::Instance().Reset();
        fs::current_path(previous_);
        fs::remove_all(folder_);
        PathResolver::instance().invalidate();
    }

    static std::string Log()
    {
        std::ifstream file("gsys.log", std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // A small data tree under "src": mixed case, nesting, an empty file and
    // one large enough to be deflated by every tool.
    static std::map<std::string, Bytes> WriteTree()
    {
        const std::map<std::string, Bytes> tree = {
            {"ALPHA.TXT", Text("-- the first line\nreturn 1\n")},
            {"empty.dat", {}},
            {"sub/Beta.bin", Mixed(100000, 7)},
            {"sub/deeper/gamma.lua", Text(std::string(3000, 'g'))},
        };
        for (const auto& [name, bytes] : tree)
            WriteFile("src/" + name, bytes);
        PathResolver::instance().invalidate();
        return tree;
    }

    std::filesystem::path previous_;
    std::filesystem::path folder_;
    std::uint32_t now_ = 0;
};

// Every file of the tree is an entry with the same bytes, a zero after them,
// found under its lower-case name; entries follow the central directory.
void ExpectPackHolds(const char* zipName, const std::map<std::string, Bytes>& tree)
{
    GZipPack pack;
    ASSERT_TRUE(pack.OpenPack(zipName, "data"));
    EXPECT_EQ(pack.Prefix(), "data");
    const Bytes archive = ReadFile(zipName);
    std::size_t files = 0;
    for (std::size_t i = 0; i < pack.Entries().size(); ++i) {
        const GPackEntry& entry = pack.Entries()[i];
        EXPECT_EQ(entry.ordinal, i);
        ASSERT_LT(entry.offset + 4, archive.size());
        EXPECT_EQ(Get32(archive, entry.offset) >> 16, 0x0201u) << entry.name << ": not a central record";
        files += entry.name.back() != '/';
    }
    EXPECT_EQ(files, tree.size());
    for (const auto& [name, bytes] : tree) {
        std::string lower = name;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        FilePtr file(pack.OpenEntry(lower.c_str()));
        ASSERT_NE(file, nullptr) << name;
        ASSERT_NE(file->GetData(), nullptr) << name;
        ASSERT_EQ(file->Size(), bytes.size()) << name;
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), file->GetData())) << name;
        EXPECT_EQ(file->GetData()[bytes.size()], 0) << name;
    }
}

// The disguise, checked at every offset of the original: the start and the
// end record are marked, and each local or central header of version 2.0
// (outside those) has "KR" for "PK"; nothing else changes.
void ExpectDisguised(const Bytes& original, const Bytes& disguised)
{
    ASSERT_EQ(disguised.size(), original.size());
    Bytes expected = original;
    const std::size_t end = original.size() - 22;
    for (std::size_t i = 8; i + 5 <= original.size(); ++i) {
        const std::uint8_t* w = original.data() + i;
        const bool header = w[0] == 'P' && w[1] == 'K' && w[4] == 20 &&
                            ((w[2] == 3 && w[3] == 4) || (w[2] == 1 && w[3] == 2));
        if (header && (i + 5 <= end || i >= end + 4)) {
            expected[i] = 'K';
            expected[i + 1] = 'R';
        }
    }
    std::memcpy(expected.data(), "MLH Oqxn", 8);
    std::memcpy(expected.data() + end, "KRED", 4);
    EXPECT_EQ(disguised, expected);
}

struct Producer {
    const char* name;
    const char* tool;  // null when built in
    std::function<bool()> make;  // writes "pack.zip" from "src"
};

void PrintTo(const Producer& producer, std::ostream* out)
{
    *out << producer.name;
}

std::string PythonZip(const char* method)
{
    return std::string("python3 -c 'import zipfile, os\n"
                       "with zipfile.ZipFile(\"pack.zip\", \"w\", zipfile.") +
           method +
           ") as z:\n"
           "    for root, dirs, files in os.walk(\"src\"):\n"
           "        for f in files:\n"
           "            p = os.path.join(root, f)\n"
           "            z.write(p, os.path.relpath(p, \"src\"))\n'";
}

const Producer kProducers[] = {
    {"InfoZipStored", "zip", [] { return Shell("cd src && zip -q -r -X -D -0 ../pack.zip ."); }},
    // Default options: extra fields in the local headers and directory entries.
    {"InfoZipDeflated", "zip", [] { return Shell("cd src && zip -q -r ../pack.zip ."); }},
    {"PythonStored", "python3", [] { return Shell(PythonZip("ZIP_STORED")); }},
    {"PythonDeflated", "python3", [] { return Shell(PythonZip("ZIP_DEFLATED")); }},
    {"BuildZipPack", nullptr, [] {
         BuildZipPack("pack.zip", "src");
         return fs::exists("pack.zip");
     }},
};

class ZipProducerTest : public ZipPackTest, public ::testing::WithParamInterface<Producer> {};

TEST_P(ZipProducerTest, ReadsBackPlainAndDisguised)
{
    const Producer& producer = GetParam();
    if (producer.tool && !HaveTool(producer.tool))
        GTEST_SKIP() << producer.tool << " is not installed";
    const auto tree = WriteTree();
    ASSERT_TRUE(producer.make());
    PathResolver::instance().invalidate();
    ExpectPackHolds("pack.zip", tree);

    const Bytes original = ReadFile("pack.zip");
    DisguiseZip("pack.zip");
    const Bytes disguised = ReadFile("pack.zip");
    ExpectDisguised(original, disguised);
    ExpectPackHolds("pack.zip", tree);

    DisguiseZip("pack.zip");
    EXPECT_EQ(ReadFile("pack.zip"), disguised);
    EXPECT_EQ(Log(), "");
}

INSTANTIATE_TEST_SUITE_P(Tools, ZipProducerTest, ::testing::ValuesIn(kProducers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ZipPackTest, DirectoryEntriesAreListed)
{
    if (!HaveTool("zip"))
        GTEST_SKIP() << "zip is not installed";
    WriteTree();
    ASSERT_TRUE(Shell("cd src && zip -q -r ../pack.zip ."));
    GZipPack pack;
    ASSERT_TRUE(pack.OpenPack("pack.zip", ""));
    std::vector<std::string> names;
    for (const GPackEntry& entry : pack.Entries())
        names.push_back(entry.name.Str());
    EXPECT_NE(std::find(names.begin(), names.end(), "sub/deeper/"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "alpha.txt"), names.end());
    FilePtr directory(pack.OpenEntry("sub/"));
    ASSERT_NE(directory, nullptr);
    EXPECT_EQ(directory->Size(), 0u);
}

TEST_F(ZipPackTest, OpenPackAnswersAtOnceWhenOpen)
{
    WriteTree();
    BuildZipPack("pack.zip", "src");
    GZipPack pack;
    ASSERT_TRUE(pack.OpenPack("pack.zip", "one"));
    fs::remove("pack.zip");
    PathResolver::instance().invalidate();
    EXPECT_TRUE(pack.OpenPack("pack.zip", "two"));
    EXPECT_EQ(pack.Prefix(), "two");
    FilePtr file(pack.OpenEntry("alpha.txt"));
    EXPECT_NE(file, nullptr);
    EXPECT_EQ(pack.OpenEntry("missing.txt"), nullptr);
    EXPECT_EQ(Log(), "");
}

TEST_F(ZipPackTest, MissingOrEmptyArchiveIsRefused)
{
    GZipPack missing;
    EXPECT_FALSE(missing.OpenPack("missing.zip", ""));
    EXPECT_EQ(missing.OpenEntry("anything"), nullptr);

    // An end record and nothing else: a valid archive without entries.
    Bytes empty(22, 0);
    std::memcpy(empty.data(), "PK\5\6", 4);
    WriteFile("empty.zip", empty);
    GZipPack pack;
    EXPECT_FALSE(pack.OpenPack("empty.zip", ""));
}

TEST_F(ZipPackTest, ArchiveWithCommentOpens)
{
    if (!HaveTool("python3"))
        GTEST_SKIP() << "python3 is not installed";
    ASSERT_TRUE(Shell("python3 -c 'import zipfile\n"
                    "with zipfile.ZipFile(\"pack.zip\", \"w\", zipfile.ZIP_DEFLATED) as z:\n"
                    "    z.writestr(\"Note.txt\", \"note \" * 100)\n"
                    "    z.comment = b\"PK written by hand \" * 50\n'"));
    GZipPack pack;
    ASSERT_TRUE(pack.OpenPack("pack.zip", ""));
    FilePtr file(pack.OpenEntry("note.txt"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Size(), 500u);
}

TEST_F(ZipPackTest, NameLengthLimit)
{
    if (!HaveTool("python3"))
        GTEST_SKIP() << "python3 is not installed";
    const auto make = [](const char* zip, int length) {
        return Shell(std::string("python3 -c 'import zipfile\n") + "with zipfile.ZipFile(\"" + zip +
                   "\", \"w\") as z:\n    z.writestr(\"n\" * " + std::to_string(length) + ", \"x\")\n'");
    };
    ASSERT_TRUE(make("longest.zip", 256));
    ASSERT_TRUE(make("too_long.zip", 257));
    GZipPack longest;
    ASSERT_TRUE(longest.OpenPack("longest.zip", ""));
    FilePtr file(longest.OpenEntry(std::string(256, 'n').c_str()));
    EXPECT_NE(file, nullptr);
    EXPECT_EQ(Log(), "");

    GZipPack tooLong;
    EXPECT_FALSE(tooLong.OpenPack("too_long.zip", ""));
    EXPECT_NE(Log().find("257"), std::string::npos) << Log();
}

TEST_F(ZipPackTest, OpenEntriesKeepTheirOwnBytes)
{
    const auto tree = WriteTree();
    BuildZipPack("pack.zip", "src");
    GZipPack pack;
    ASSERT_TRUE(pack.OpenPack("pack.zip", ""));
    const auto expectHolds = [&](const FilePtr& file, const std::string& name) {
        const Bytes& bytes = tree.at(name);
        ASSERT_EQ(file->Size(), bytes.size()) << name;
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), file->GetData())) << name;
    };

    FilePtr beta(pack.OpenEntry("sub/beta.bin"));
    FilePtr gamma(pack.OpenEntry("sub/deeper/gamma.lua"));
    FilePtr alpha(pack.OpenEntry("alpha.txt"));
    expectHolds(beta, "sub/Beta.bin");
    expectHolds(gamma, "sub/deeper/gamma.lua");
    // Buffers given back on close go to the next entries opened.
    beta.reset();
    gamma.reset();
    FilePtr again(pack.OpenEntry("sub/beta.bin"));
    FilePtr gammaAgain(pack.OpenEntry("sub/deeper/gamma.lua"));
    expectHolds(alpha, "ALPHA.TXT");
    expectHolds(again, "sub/Beta.bin");
    expectHolds(gammaAgain, "sub/deeper/gamma.lua");
}

// Either side of the size where entries stop sharing pooled buffers.
TEST_F(ZipPackTest, LargeEntriesReadBack)
{
    const std::size_t sizes[] = {GZipPack::kPooledLimit - 1, GZipPack::kPooledLimit};
    for (const std::size_t size : sizes)
        WriteFile("src/" + std::to_string(size) + ".bin", Mixed(size, static_cast<std::uint32_t>(size)));
    PathResolver::instance().invalidate();
    BuildZipPack("pack.zip", "src");
    GZipPack pack;
    ASSERT_TRUE(pack.OpenPack("pack.zip", ""));
    for (const std::size_t size : sizes) {
        const Bytes expected = Mixed(size, static_cast<std::uint32_t>(size));
        FilePtr file(pack.OpenEntry((std::to_string(size) + ".bin").c_str()));
        ASSERT_NE(file, nullptr) << size;
        ASSERT_EQ(file->Size(), size);
        EXPECT_EQ(std::memcmp(file->GetData(), expected.data(), size), 0) << size;
        EXPECT_EQ(file->GetData()[size], 0) << size;
    }
}

TEST_F(ZipPackTest, BuildIsReproducible)
{
    WriteTree();
    BuildZipPack("first.zip", "src");
    BuildZipPack("second.zip", "src");
    const Bytes first = ReadFile("first.zip");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, ReadFile("second.zip"));
}

TEST_F(ZipPackTest, FailedBuildKeepsTheOldPack)
{
    WriteTree();
    WriteFile("pack.zip", Text("the old pack"));
    fs::create_symlink("nowhere", "src/broken");
    PathResolver::instance().invalidate();
    BuildZipPack("pack.zip", "src");
    EXPECT_EQ(ReadFile("pack.zip"), Text("the old pack"));
    EXPECT_NE(Log().find("broken"), std::string::npos) << Log();
    // No temporary file left behind.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator("."))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"gsys.log", "pack.zip", "src"}));
}

TEST_F(ZipPackTest, DisguiseLeavesOtherFilesAlone)
{
    DisguiseZip("missing.zip");
    EXPECT_NE(Log().find("File not found: missing.zip"), std::string::npos) << Log();

    const Bytes text = Text("PLAIN TEXT, not a zip at all, long enough for an end record");
    WriteFile("plain.zip", text);
    DisguiseZip("plain.zip");
    EXPECT_EQ(ReadFile("plain.zip"), text);

    WriteFile("empty.zip", Bytes{});
    DisguiseZip("empty.zip");
    EXPECT_EQ(ReadFile("empty.zip"), Bytes{});
    EXPECT_EQ(Log().find("empty.zip"), std::string::npos) << Log();
}

// A one-entry deflated archive laid out without extra fields: local header
// at 0, name "a.txt", then the data, the central record and the end record.
Bytes SmallZip()
{
    WriteFile("src/a.txt", Text(std::string(200, 'a') + "end"));
    PathResolver::instance().invalidate();
    BuildZipPack("small.zip", "src");
    return ReadFile("small.zip");
}

struct Layout {
    std::size_t end;      // end record
    std::size_t central;  // the central record
    std::size_t data;     // the entry's compressed bytes
    std::uint32_t compressed;
};

Layout Locate(const Bytes& zip)
{
    Layout at{};
    at.end = zip.size() - 22;
    at.central = Get32(zip, at.end + 16);
    at.data = 30 + 5;
    at.compressed = Get32(zip, at.central + 20);
    return at;
}

enum class Refused { Pack, Entry };

struct Corruption {
    const char* name;
    Refused refused;
    std::function<void(Bytes&, const Layout&)> apply;
};

const Corruption kCorruptions[] = {
    {"TruncatedInHalf", Refused::Pack, [](Bytes& z, const Layout&) { z.resize(z.size() / 2); }},
    {"TruncatedBelowEndRecord", Refused::Pack, [](Bytes& z, const Layout&) { z.resize(10); }},
    {"CountLargerThanFile", Refused::Pack,
     [](Bytes& z, const Layout& at) {
         Put16(z, at.end + 8, 5000);
         Put16(z, at.end + 10, 5000);
     }},
    {"CentralDirectoryPastEnd", Refused::Pack,
     [](Bytes& z, const Layout& at) { Put32(z, at.end + 16, static_cast<std::uint32_t>(z.size()) + 100); }},
    {"NameRunsPastDirectory", Refused::Pack, [](Bytes& z, const Layout& at) { Put16(z, at.central + 28, 200); }},
    {"NameOver256Bytes", Refused::Pack, [](Bytes& z, const Layout& at) { Put16(z, at.central + 28, 0xFFFF); }},
    {"LocalHeaderPastEnd", Refused::Pack,
     [](Bytes& z, const Layout& at) { Put32(z, at.central + 42, static_cast<std::uint32_t>(z.size()) + 10); }},
    {"LocalHeaderAcrossEnd", Refused::Pack,
     [](Bytes& z, const Layout& at) { Put32(z, at.central + 42, static_cast<std::uint32_t>(z.size()) - 10); }},
    {"Zip64Count", Refused::Pack,
     [](Bytes& z, const Layout& at) {
         Put16(z, at.end + 8, 0xFFFF);
         Put16(z, at.end + 10, 0xFFFF);
     }},
    {"Zip64Offset", Refused::Pack, [](Bytes& z, const Layout& at) { Put32(z, at.end + 16, 0xFFFFFFFF); }},
    {"Zip64Locator", Refused::Pack,
     [](Bytes& z, const Layout& at) {
         Bytes locator(20, 0);
         std::memcpy(locator.data(), "PK\6\7", 4);
         z.insert(z.begin() + static_cast<std::ptrdiff_t>(at.end), locator.begin(), locator.end());
     }},
    {"CompressedSizeLargerThanFile", Refused::Entry,
     [](Bytes& z, const Layout& at) { Put32(z, at.central + 20, 0x7FFFFFFF); }},
    {"LocalExtraPastEnd", Refused::Entry, [](Bytes& z, const Layout&) { Put16(z, 28, 0xFFFF); }},
    {"ClaimsFourGigabytes", Refused::Entry,
     [](Bytes& z, const Layout& at) { Put32(z, at.central + 24, 0xFFFFFFFE); }},
    {"ClaimsMoreThanDeflateCanGive", Refused::Entry,
     [](Bytes& z, const Layout& at) { Put32(z, at.central + 24, at.compressed * 1032 + 1); }},
    {"DeclaredSizeTooLarge", Refused::Entry,
     [](Bytes& z, const Layout& at) { Put32(z, at.central + 24, 204); }},
    {"DeclaredSizeTooSmall", Refused::Entry,
     [](Bytes& z, const Layout& at) { Put32(z, at.central + 24, 202); }},
    {"DeflateDataCorrupt", Refused::Entry, [](Bytes& z, const Layout& at) { z[at.data] = 0xFF; }},
    {"DeflateDataCutShort", Refused::Entry,
     [](Bytes& z, const Layout& at) { Put32(z, at.central + 20, at.compressed - 2); }},
    {"StoredSizeDisagrees", Refused::Entry, [](Bytes& z, const Layout& at) { Put16(z, at.central + 10, 0); }},
    {"UnknownMethod", Refused::Entry, [](Bytes& z, const Layout& at) { Put16(z, at.central + 10, 12); }},
};

void PrintTo(const Corruption& corruption, std::ostream* out)
{
    *out << corruption.name;
}

class CorruptionTest : public ZipPackTest, public ::testing::WithParamInterface<Corruption> {};

TEST_P(CorruptionTest, IsRefusedWithALogLine)
{
    Bytes zip = SmallZip();
    {
        GZipPack pack;
        ASSERT_TRUE(pack.OpenPack("small.zip", ""));
        FilePtr file(pack.OpenEntry("a.txt"));
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(file->Size(), 203u);
    }
    ASSERT_EQ(Log(), "");

    const Corruption& corruption = GetParam();
    corruption.apply(zip, Locate(zip));
    WriteFile("bad.zip", zip);
    PathResolver::instance().invalidate();
    GZipPack pack;
    const bool opened = pack.OpenPack("bad.zip", "");
    if (corruption.refused == Refused::Pack) {
        EXPECT_FALSE(opened);
        EXPECT_EQ(pack.OpenEntry("a.txt"), nullptr);
    } else {
        ASSERT_TRUE(opened);
        EXPECT_EQ(pack.OpenEntry("a.txt"), nullptr);
    }
    EXPECT_NE(Log().find("GZipPack::"), std::string::npos) << Log();
}

INSTANTIATE_TEST_SUITE_P(Corruptions, CorruptionTest, ::testing::ValuesIn(kCorruptions),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
