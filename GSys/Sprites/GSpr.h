// A sprite: a cached resource holding named animations, each a sequence of
// frames, each frame a surface. Loaded from pictures (one frame), from
// ".sp8" files (8-bit frames inline, or an index whose compressed frames lie
// in the sprite data file "animdata.pck"; GSprFormat reads both) and from
// ".spx" files (16-bit frames as surface records).
#pragma once

#include "GSys/Core/GMem.h"

#include <array>
#include <functional>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "GSys/Cache/GCache.h"
#include "GSys/Pictures/GSurface.h"

class GFile;
class GMemFile;
class GSoundKit;

struct GAnimation {
    GString name;
    int offsetX = 0;
    int offsetY = 0;
    int fps = 15;
    GVector<GUnique<GSurface>> frames;
};

class GSpr : public CacheObj {
public:
    GSpr() = default;
    ~GSpr() override;

    bool Load() override;
    void Unload() override;
    const char* GetTypeName() const override { return "GSpr"; }
    bool IsSprite() const override { return true; }

    // A sprite's name as a script or a tool gives it, brought to the tree's
    // rule once, where it is given: ASCII letters lowered, "\" as "/". The
    // cache's key, the index's files and the sound kit's name all come from
    // this text.
    static std::string Name(std::string_view given);
    // The sprite at the path in the cache, loaded; its index, or -1.
    static int Register(const std::string& path);
    // The sprite a script names (under the graphics folder): an animdata
    // sprite is served by its index in animdesc when there is one.
    static int RegisterNamed(std::string_view name);
    // Loads from `path` without the cache (the cache calls Load).
    bool LoadFrom(const std::string& path);
    // Reads a ".sp8" file held in memory, running no script and taking no
    // sound kit (a preview of bytes about to be written).
    bool LoadBytes(std::string_view bytes);
    // Animation and frame numbers are taken modulo 65536; null when absent.
    GSurface* GetFrame(int animation, int frame) const;
    // Draws at (x, y) plus the animation's offset; `absolute` adds no offset
    // and places the frame's top-left corner.
    int PutFrame(int x, int y, int animation, int frame, int mode, const GRect* source, bool absolute, int value);
    int PutFrameZ(int x, int y, int z, int animation, int frame, int mode, int value);
    bool HitTest(int animation, int frame, bool absolute, int x, int y) const;
    // The frame repeated over the area (left and top inclusive, right and
    // bottom exclusive) from its top-left corner, row after row, the last
    // copies of a row or column cut to the area. Only copies that can reach
    // the display's clip rectangle are drawn, so any area costs at most a
    // screenful of copies.
    void FillArea(const GRect& area, int animation, int frame, int mode, bool absolute);
    // A grid of tiles the size of frame 0 of animation 0 with its top-left
    // corner at (x, y); tile k (from 1, row by row) shows the frame
    // frameOf(k) names (none when negative). Only visible tiles are asked for.
    void PutGrid(int x, int y, int animation, std::int64_t columns, std::int64_t rows, int mode, int value,
                 const std::function<int(std::int64_t tile)>& frameOf);

    int AnimationCount() const { return static_cast<int>(animations_.size()); }
    const GAnimation* Animation(int index) const;
    GAnimation* Animation(int index);
    // Any letter case; -1 when absent.
    int FindAnimation(const std::string& name) const;
    void SetFPSAll(int fps);

    // One animation "Default" holding one frame copied from the buffer.
    void FromBuffer(const GBuffer16& buffer, const GRect& area);
    // A new cached sprite copied from the back buffer's `area` (kept on the
    // screen); its cache index, or -1 when the cache is full.
    static int AddScreenCopy(GRect area);
    // Writes this sprite's index to `path` and each frame's compressed
    // pixels to the end of `data`; false when a frame does not fit.
    bool WriteIndex(const std::string& path, std::FILE* data) const;

    GSoundKit* kit = nullptr;
    // The sprite whose ".inf" scripts are running (scripts name it -5).
    static GSpr* Loading();

private:
    // False with `error` set when the file is malformed (nothing is kept then).
    bool ReadSP8(std::span<const std::uint8_t> bytes, std::string& error);
    bool ReadSPX(GMemFile& file, std::string& error);
    void RunScripts(const std::string& path);

    GVector<GAnimation> animations_;
    std::array<std::uint8_t, 768> rgbPalette_{};
    std::array<std::uint16_t, 256> palette_{};
};

