// Sound kits: for each animation of a sprite, the sound effects that go
// with its frames. Kits are made by ".snd" scripts and live until the
// engine stops.
#pragma once

#include "GSys/Core/GMem.h"

#include <cstdint>
#include <string>
#include <vector>

class GSoundKit {
public:
    // Makes a kit named after the path and runs the path as a script that
    // fills it; with `single`, none when the file cannot be opened. A kit of
    // that name is filled again instead (a sprite loaded again): its handle
    // stays valid and kits never pile up.
    static GSoundKit* Load(const char* path, bool single);
    // Every "data/graphic/animdesc/*.snd" file, as shared kits.
    static void LoadAll();
    // The kit of that name (any case), or none.
    static GSoundKit* Find(const std::string& name);
    // How many kits are loaded.
    static std::size_t Count();
    // Whether the handle is a live kit.
    static bool IsKit(const GSoundKit* kit);
    // The kit whose script is running, or none.
    static GSoundKit* Current();
    // Frees every kit: a restarted engine loads its kits afresh instead of
    // finding the previous run's first.
    static void Reset();

    // Animation names compare exactly (in case too).
    void AddEffect(std::string_view animation, int frame, std::string_view sound);
    // A sound of the frames passed since the previous frame (previous <= f <
    // frame), chosen at random; empty when there is none or the frame did
    // not change.
    std::string PickEffect(std::string_view animation, int frame, int previous) const;

    const GString& Name() const { return name_; }

private:
    struct Effect {
        std::uint16_t frame;
        GString sound;
    };
    struct Entry {
        GString animation;
        GVector<Effect> effects;
    };

    GString name_;
    GVector<Entry> entries_;
};
