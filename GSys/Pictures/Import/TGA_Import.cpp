// Truevision TGA: indexed (24-bit colour map), true colour (15, 16, 24 or
// 32 bits) and grey pictures, plain or run-length coded. Rows are always
// taken as stored bottom-up; the descriptor's horizontal bit mirrors them.
#include "GSys/Pictures/Import/GImport.h"
#include "GSys/Core/ByteReader.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr std::size_t kFooterBytes = 26;
constexpr char kSignature[] = "TRUEVISION-XFILE";
constexpr std::uint8_t kMirrored = 0x10;  // descriptor: pixels run right to left

enum ImageType { kIndexed = 1, kTrueColour = 2, kGrey = 3, kRunLength = 8 };

struct TgaHeader {
    std::uint8_t idLength = 0;
    std::uint8_t mapType = 0;
    std::uint8_t imageType = 0;
    std::uint16_t mapFirst = 0;
    std::uint16_t mapLength = 0;
    std::uint8_t mapEntryBits = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t pixelBits = 0;
    std::uint8_t descriptor = 0;

    // Strips the run-length bit, so type 10 gives kTrueColour.
    int Kind() const { return imageType & ~kRunLength; }
    // Rounds the bit count up to whole bytes: 15 bits give 2, 24 give 3 and 32 give 4.
    std::size_t PixelBytes() const { return (pixelBits + 7u) / 8; }
};

// Repeats the top bits in the low ones, so 5-bit 31 becomes 255, 16 becomes 132 and 0 stays 0.
std::uint8_t Expand5(unsigned value)
{
    return static_cast<std::uint8_t>(value << 3 | value >> 2);
}

// Run calls each step in order and stops at the first failure; every failing step writes its
// reason into error_ through Fail, and ImportTGA then empties the picture.
class TgaImport {
public:
    TgaImport(std::span<const std::uint8_t> file, const PixelFormat& format, GRawImage& out, std::string& error,
              const char* fileName)
        : file_(file), format_(format), out_(out), error_(error), fileName_(fileName ? fileName : "")
    {
    }

    bool Run()
    {
        // The footer is read first because it can replace reader_ with one that starts again at
        // offset 0 and ends before the footer; doing this after the header would lose the reading
        // position.
        return ReadFooter() && ReadHeader() && CheckPixels() && ReadColourMap() && ReadPixels();
    }

private:
    // Always returns false, so a step can end with return Fail(...).
    bool Fail(const std::string& text)
    {
        error_ = text;
        return false;
    }
    std::string Quoted() const { return "\"" + fileName_ + "\""; }
    // Pixel data that fails: at the reading position, or at the end of the data when it ran out.
    bool ReadError()
    {
        return Fail("TGA: error reading (ftell == " + std::to_string(reader_.Position()) +
                    ", width=" + std::to_string(header_.width) + ")\n");
    }
    // Moves the reader to the end so that the reported position is where the data ran out.
    bool ShortData()
    {
        reader_.Skip(reader_.Remaining());
        return ReadError();
    }
    static std::string Unimplemented() { return "TGA: channel sizes other than 8 bits are unimplemented"; }

    // A new-style file ends in a footer: extension and developer area offsets,
    // then the signature. The pixels never reach into it.
    bool ReadFooter()
    {
        // A file shorter than a footer is taken as old-style, with no footer.
        if (file_.size() < kFooterBytes)
            return true;
        const auto footer = file_.last(kFooterBytes);
        if (std::memcmp(footer.data() + 8, kSignature, sizeof kSignature - 1) != 0)
            return true;
        std::uint32_t extension = 0;
        // The extension area offset is the footer's first four bytes. An offset of 0, meaning no
        // extension area, always passes the check below.
        ByteReader(footer).U32LE(extension);
        if (extension > file_.size() - kFooterBytes)
            return Fail("TGA: Cannot read footer from " + Quoted());
        // From here on, header, map and pixels are read only from the bytes before the footer.
        reader_ = ByteReader(file_.first(file_.size() - kFooterBytes));
        return true;
    }

    bool ReadHeader()
    {
        auto& h = header_;
        // The four skipped bytes are the x and y origin, which the picture does not use.
        const bool read = reader_.U8(h.idLength) && reader_.U8(h.mapType) && reader_.U8(h.imageType) &&
                          reader_.U16LE(h.mapFirst) && reader_.U16LE(h.mapLength) && reader_.U8(h.mapEntryBits) &&
                          reader_.Skip(4) && reader_.U16LE(h.width) && reader_.U16LE(h.height) &&
                          reader_.U8(h.pixelBits) && reader_.U8(h.descriptor);
        // ImageSizeAllowed also refuses a width or height of 0.
        if (!read || !ImageSizeAllowed(h.width, h.height))
            return Fail("TGA: Cannot read header from " + Quoted());
        if (!reader_.Skip(h.idLength))
            return Fail("TGA: Cannot skip ID field in " + Quoted());
        return true;
    }

    bool CheckPixels()
    {
        const auto& h = header_;
        const int type = h.imageType;
        // Types 1, 2 and 3 are plain; 9, 10 and 11 are the same kinds run-length coded.
        if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11)
            return Fail("TGA: unrecognized image type " + std::to_string(type) + "\n");
        // Only true colour has a choice of depths. Indexed and grey pixels must be 8 bits.
        const bool sized = h.Kind() == kTrueColour
                               ? h.pixelBits == 15 || h.pixelBits == 16 || h.pixelBits == 24 || h.pixelBits == 32
                               : h.pixelBits == 8;
        if (!sized || (h.Kind() == kIndexed && (h.mapType != 1 || h.mapEntryBits != 24)))
            return Fail(Unimplemented());
        // At most 256 entries, so the map fits map_ (256 × 3 bytes).
        if (h.Kind() == kIndexed && (h.mapLength == 0 || h.mapLength > 256))
            return Fail("TGA: invalid color map length " + std::to_string(h.mapLength));
        return true;
    }

    // Indexed pictures keep their map (blue, green, red per entry); the others skip any map.
    bool ReadColourMap()
    {
        if (header_.mapType != 1)
            return true;
        // The size is entries times bytes per entry, for example 256 entries of 24 bits give 768
        // bytes. A map on a non-indexed picture is skipped whatever its entry size.
        const std::size_t size = header_.mapLength * ((header_.mapEntryBits + 7u) / 8);
        const auto map = reader_.Take(size);
        if (map.size() != size)
            return Fail("TGA: error reading colormap (ftell == " + std::to_string(reader_.Position()) + ")\n");
        if (header_.Kind() == kIndexed)
            std::copy(map.begin(), map.end(), map_.begin());
        return true;
    }

    bool ReadPixels()
    {
        // Run-length data needs at least one header byte and one pixel for every 128 pixels. For
        // example, 300 pixels of 3 bytes need 3 packets of 4 bytes, so 12 bytes.
        const std::size_t pixels = std::size_t{header_.width} * header_.height;
        const std::size_t sourceBytes = header_.PixelBytes();
        // The fewest bytes that can hold the pixels: refuse short files before allocating.
        const std::size_t least = header_.imageType & kRunLength ? (pixels + 127) / 128 * (1 + sourceBytes)
                                                                 : pixels * sourceBytes;
        if (least > reader_.Remaining())
            return ShortData();
        // Only 32-bit pixels carry alpha. In that case the fourth source byte becomes the alpha
        // byte.
        const bool alpha = header_.pixelBits == 32;
        out_.width = header_.width;
        out_.height = header_.height;
        out_.bytesPerPixel = alpha ? 3 : 2;
        out_.hasAlpha = alpha;
        out_.format = alpha ? "r5g6b5a8" : "r5g6b5";
        out_.pixels.assign(pixels * static_cast<std::size_t>(out_.bytesPerPixel), 0);
        return header_.imageType & kRunLength ? ReadRunLength(pixels) : ReadPlain(pixels);
    }

    bool ReadPlain(std::size_t pixels)
    {
        // The check in ReadPixels has already made sure that this many bytes remain.
        const auto bytes = reader_.Take(pixels * header_.PixelBytes());
        for (std::size_t i = 0; i < pixels; ++i)
            if (!Put(i, &bytes[i * header_.PixelBytes()]))
                return false;
        return true;
    }

    // Packets: a header byte h, then (h & 127) + 1 pixels when h < 128, or one
    // pixel repeated (h & 127) + 1 times. Packets may cross rows, not the picture's end.
    bool ReadRunLength(std::size_t pixels)
    {
        const std::size_t size = header_.PixelBytes();
        std::uint8_t packet = 0;
        for (std::size_t done = 0; done < pixels;) {
            if (!reader_.U8(packet))
                return ShortData();
            const std::size_t count = (packet & 0x7Fu) + 1;
            // A packet that runs past the picture's end is refused. The reader steps back one byte
            // so that the error reports the packet byte's offset.
            if (count > pixels - done) {
                reader_.Seek(reader_.Position() - 1);
                return ReadError();
            }
            // A repeat packet holds one pixel; a raw packet holds count pixels.
            const auto bytes = reader_.Take(packet & 0x80 ? size : count * size);
            if (bytes.empty())
                return ShortData();
            for (std::size_t i = 0; i < count; ++i, ++done)
                if (!Put(done, &bytes[packet & 0x80 ? 0 : i * size]))
                    return false;
        }
        return true;
    }

    // Stores pixel index (in file order: rows bottom-up) from its source bytes.
    bool Put(std::size_t index, const std::uint8_t* source)
    {
        const std::size_t width = header_.width;
        // File index 0 is the bottom-left pixel. For example, with width 4 and height 3, index 5
        // goes to row 1, column 1, or column 2 when mirrored.
        const std::size_t row = header_.height - 1 - index / width;
        const std::size_t column = header_.descriptor & kMirrored ? width - 1 - index % width : index % width;
        std::uint8_t red = 0, green = 0, blue = 0;
        switch (header_.Kind()) {
        case kIndexed: {
            // Stored indexes start at mapFirst. For example, with mapFirst 16 a byte of 20 is
            // entry 4, whose bytes 12 to 14 are blue, green and red.
            const int entry = source[0] - header_.mapFirst;
            if (entry < 0 || entry >= header_.mapLength)
                return Fail("TGA: invalid color map length " + std::to_string(header_.mapLength));
            blue = map_[entry * 3u];
            green = map_[entry * 3u + 1];
            red = map_[entry * 3u + 2];
            break;
        }
        case kGrey:
            red = green = blue = source[0];
            break;
        default:
            if (header_.pixelBits <= 16) {
                // Red is in bits 10 to 14, green in bits 5 to 9 and blue in bits 0 to 4.
                const unsigned value = source[0] | (source[1] << 8);  // 5-5-5, top bit an attribute
                red = Expand5((value >> 10) & 31);
                green = Expand5((value >> 5) & 31);
                blue = Expand5(value & 31);
            } else {
                blue = source[0];
                green = source[1];
                red = source[2];
            }
        }
        std::uint8_t* pixel = &out_.pixels[(row * width + column) * static_cast<std::size_t>(out_.bytesPerPixel)];
        const std::uint16_t colour = format_.Pack(red, green, blue);
        pixel[0] = static_cast<std::uint8_t>(colour);
        pixel[1] = static_cast<std::uint8_t>(colour >> 8);
        if (out_.hasAlpha)
            pixel[2] = source[3];
        return true;
    }

    std::span<const std::uint8_t> file_;
    // Must be declared after file_, because members are initialised in declaration order and this
    // one reads file_.
    ByteReader reader_{file_};
    const PixelFormat& format_;
    GRawImage& out_;
    std::string& error_;
    std::string fileName_;
    TgaHeader header_;
    std::array<std::uint8_t, 768> map_{};
};

}  // namespace

bool ImportTGA(std::span<const std::uint8_t> file, const PixelFormat& format, GRawImage& out, std::string& error,
               const char* fileName)
{
    // Both outputs are cleared first, so a success reports no stale error.
    out = GRawImage{};
    error.clear();
    if (TgaImport(file, format, out, error, fileName).Run())
        return true;
    // A failure part-way through the pixels leaves no half-filled picture behind.
    out = GRawImage{};
    return false;
}
