// Reading data packs: every entry of a zip pack of about 2,000 files (about
// 50 MB unpacked) beside raw zlib inflate of the same streams (the limit) and
// beside minizip's own unzip reader; plain-pack entries opened beside the
// same files opened from disk.
#include <benchmark/benchmark.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <minizip/unzip.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "GSys/Core/GMem.h"
#include "GSys/Files/GFile.h"
#include "GSys/Files/GMemFile.h"
#include "GSys/Files/GPack.h"
#include "GSys/Files/GZipPack.h"
#include "Ratio.h"

namespace fs = std::filesystem;

namespace {

// Each of the 2,000 files is exactly this size, so one buffer of kFileSize + 1 bytes holds any
// entry whole.
constexpr int kFiles = 2000;
constexpr std::size_t kFileSize = 25 * 1024;  // 2,000 x 25 KB = about 50 MB

// A folder of text-like files, packed once as a zip and as a plain pack.
struct Fixture {
    // The process id in the folder name keeps runs that overlap apart.
    fs::path root = fs::temp_directory_path() / ("kre_bench_packs_" + std::to_string(::getpid()));
    std::vector<std::string> names;
    // zip and plain are built from root, which works only because root is declared above them and
    // so is set first.
    std::string zip = (root / "data.zip").string();
    std::string plain = (root / "data.kre").string();

    Fixture()
    {
        fs::create_directories(root / "src");
        // A fixed seed makes the same text on every run, so the packs and their compressed sizes
        // repeat from run to run.
        std::uint32_t seed = 12345;
        const char* const words[] = {"door ", "wall ", "hero ", "sprite ", "level ", "sound ", "\n", "12 ", "map "};
        for (int i = 0; i < kFiles; ++i) {
            // File i goes to folder dir(i % 20), so each of the 20 folders holds 100 files.
            const std::string name = "dir" + std::to_string(i % 20) + "/file" + std::to_string(i) + ".txt";
            std::string text;
            while (text.size() < kFileSize) {
                seed = seed * 1664525u + 1013904223u;
                // A word is picked from the seed's upper bits; when its low byte is 7 (about one
                // step in 256) a number is added, which keeps the text from being too easy to
                // compress.
                text += words[(seed >> 16) % 9];
                if ((seed & 0xFF) == 7)
                    text += std::to_string(seed);
            }
            // Cuts the last word short so every file ends at exactly kFileSize bytes.
            text.resize(kFileSize);
            fs::create_directories((root / "src" / name).parent_path());
            std::ofstream(root / "src" / name, std::ios::binary) << text;
            names.push_back(name);
        }
        BuildZipPack(zip.c_str(), (root / "src").c_str());
        BuildPlainPack(plain.c_str(), (root / "src").c_str());
    }
    ~Fixture() { fs::remove_all(root); }
};

Fixture& Data()
{
    // Built on the first call from any benchmark and shared by all of them; its destructor removes
    // the folder when the program exits.
    static Fixture fixture;
    return fixture;
}

// Little-endian reads. The top byte is cast before its shift because p[3] << 24 as an int can go
// past the sign bit.
std::uint32_t U32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24; }
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

struct Stream {
    std::size_t offset, packed, size;
};

// The deflate streams of the zip, found by walking its central directory.
std::vector<Stream> Streams(const std::vector<std::uint8_t>& zip)
{
    // Takes the end-of-central-directory record to be the last 22 bytes, so the zip must have no
    // comment. Offset 16 holds where the central directory starts and offset 10 the number of
    // entries.
    const std::uint8_t* end = zip.data() + zip.size() - 22;
    std::size_t at = U32(end + 16);
    std::vector<Stream> streams;
    for (int i = 0; i < U16(end + 10); ++i) {
        const std::uint8_t* c = zip.data() + at;
        const std::uint8_t* local = zip.data() + U32(c + 42);
        // Data starts after the 30-byte local header plus its name and extra lengths: a 20-byte
        // name with no extra gives local + 50. The packed and unpacked sizes come from offsets 20
        // and 24 of the central record.
        streams.push_back({static_cast<std::size_t>(local - zip.data()) + 30 + U16(local + 26) + U16(local + 28),
                           U32(c + 20), U32(c + 24)});
        // Each central record is 46 bytes plus its name, extra and comment lengths.
        at += 46 + U16(c + 28) + U16(c + 30) + U16(c + 32);
    }
    return streams;
}

void ZipPackReadAll(benchmark::State& state)
{
    GZipPack pack;
    pack.OpenPack(Data().zip.c_str(), "data/");
    std::int64_t bytes = 0;
    for (auto _ : state) {
        for (const std::string& name : Data().names) {
            GMemFile* file = pack.OpenEntry(name.c_str());
            benchmark::DoNotOptimize(file->GetData());
            // bytes adds up over every iteration, so SetBytesProcessed turns it into a rate per
            // second.
            bytes += file->GetSize();
            GMem_Delete(file);
        }
    }
    state.SetBytesProcessed(bytes);
}

void RawInflateAll(benchmark::State& state)
{
    std::ifstream in(Data().zip, std::ios::binary);
    const std::vector<std::uint8_t> zip((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<Stream> streams = Streams(zip);
    std::vector<std::uint8_t> out(kFileSize + 1);
    std::int64_t bytes = 0;
    for (auto _ : state) {
        for (const Stream& s : streams) {
            z_stream z{};
            // A negative window size reads raw deflate with no zlib header, which is how zip
            // stores its entries.
            inflateInit2(&z, -MAX_WBITS);
            z.next_in = const_cast<Bytef*>(zip.data() + s.offset);
            z.avail_in = static_cast<uInt>(s.packed);
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(s.size);
            // One Z_FINISH call is enough because avail_out is the entry's whole unpacked size.
            inflate(&z, Z_FINISH);
            inflateEnd(&z);
            bytes += static_cast<std::int64_t>(s.size);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(bytes);
}

void MinizipReadAll(benchmark::State& state)
{
    std::vector<char> out(kFileSize + 1);
    std::int64_t bytes = 0;
    for (auto _ : state) {
        // Unlike the zip pack, the archive is opened and closed again on every iteration.
        unzFile zip = unzOpen(Data().zip.c_str());
        for (int more = unzGoToFirstFile(zip); more == UNZ_OK; more = unzGoToNextFile(zip)) {
            unzOpenCurrentFile(zip);
            // The buffer is one byte larger than any entry, so one read takes the whole entry.
            bytes += unzReadCurrentFile(zip, out.data(), static_cast<unsigned>(out.size()));
            unzCloseCurrentFile(zip);
        }
        unzClose(zip);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(bytes);
}

void PlainPackOpenEntry(benchmark::State& state)
{
    GPack pack;
    pack.OpenPack(Data().plain.c_str(), "data/");
    std::size_t i = 0;
    for (auto _ : state) {
        // One entry per iteration, cycling through all the names, so the figure is the time per
        // open.
        GMemFile* file = pack.OpenEntry(Data().names[i++ % kFiles].c_str());
        benchmark::DoNotOptimize(file->GetData());
        GMem_Delete(file);
    }
}

void DiskOpenFile(benchmark::State& state)
{
    std::size_t i = 0;
    for (auto _ : state) {
        GFile file;
        // The same file as the pack's entry, opened from the src folder on disk.
        file.Open((Data().root / "src" / Data().names[i++ % kFiles]).c_str(), "rb");
        benchmark::DoNotOptimize(file.GetHandle());
    }
}

BENCHMARK(ZipPackReadAll)->Unit(benchmark::kMillisecond);
BENCHMARK(RawInflateAll)->Unit(benchmark::kMillisecond);
BENCHMARK(MinizipReadAll)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainPackOpenEntry);
BENCHMARK(DiskOpenFile);

// Runs during static initialisation and registers the three subject/peer pairs.
const bool kRatios = AddBenchRatio("ZipPackReadAll", "RawInflateAll") &&
                     AddBenchRatio("ZipPackReadAll", "MinizipReadAll") &&
                     AddBenchRatio("PlainPackOpenEntry", "DiskOpenFile");

}  // namespace
