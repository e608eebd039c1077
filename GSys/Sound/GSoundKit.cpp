#include "GSys/Sound/GSoundKit.h"
#include "GSys/Core/GMem.h"

#include <cstdlib>
#include <memory>

#include "GSys/Files/GFile.h"
#include "GSys/Files/GFileManager.h"
#include "GSys/Files/GPack.h"
#include "GSys/Lua/GLua.h"

namespace {

GVector<GUnique<GSoundKit>>& Kits()
{
    static GVector<GUnique<GSoundKit>> kits;
    return kits;
}

GSoundKit* gCurrent = nullptr;

}  // namespace

GSoundKit* GSoundKit::Load(const char* path, bool single)
{
    if (single) {
        GFile* file = GFileManager::Instance().Open(path, "rb");
        if (!file)
            return nullptr;
        GFileManager::Instance().Close(file);
    }
    GSoundKit* loaded = Find(path);
    if (loaded) {
        loaded->entries_.clear();
    } else {
        auto kit = G_MAKE_UNIQUE(GSoundKit);
        kit->name_ = path;
        Kits().push_back(std::move(kit));
        loaded = Kits().back().get();
    }
    gCurrent = loaded;
    LuaDoFile(path);
    gCurrent = nullptr;
    return loaded;
}

void GSoundKit::LoadAll()
{
    GFileManager& files = GFileManager::Instance();
    GFindHandle* find = files.FindFirst("data/graphic/animdesc/*.snd");
    for (bool more = find != nullptr; more; more = files.FindNext(find))
        if (!files.FindIsDirectory(find))
            Load(("data/graphic/animdesc/" + files.FindGetName(find)).c_str(), false);
    files.FindClose(find);
}

void GSoundKit::Reset()
{
    Kits().clear();
    gCurrent = nullptr;
}

GSoundKit* GSoundKit::Find(const std::string& name)
{
    const std::string wanted = GameName_Lower(name);
    for (const auto& kit : Kits())
        if (GameName_Lower(kit->name_) == wanted)
            return kit.get();
    return nullptr;
}

std::size_t GSoundKit::Count()
{
    return Kits().size();
}

bool GSoundKit::IsKit(const GSoundKit* kit)
{
    for (const auto& live : Kits())
        if (live.get() == kit)
            return true;
    return false;
}

GSoundKit* GSoundKit::Current()
{
    return gCurrent;
}

void GSoundKit::AddEffect(std::string_view animation, int frame, std::string_view sound)
{
    Entry* entry = nullptr;
    for (Entry& e : entries_) {
        if (e.animation == animation) {
            entry = &e;
            break;
        }
    }
    if (!entry) {
        entries_.push_back({animation, {}});
        entry = &entries_.back();
    }
    entry->effects.push_back({static_cast<std::uint16_t>(frame), sound});
}

std::string GSoundKit::PickEffect(std::string_view animation, int frame, int previous) const
{
    if (previous != -1 && previous == frame)
        return {};
    for (const Entry& e : entries_) {
        if (e.animation != animation)
            continue;
        GVector<const GString*> candidates;
        for (const Effect& effect : e.effects)
            if (previous <= effect.frame && effect.frame < frame)
                candidates.push_back(&effect.sound);
        if (candidates.empty())
            return {};
        return candidates[static_cast<std::size_t>(std::rand()) % candidates.size()]->Str();
    }
    return {};
}
