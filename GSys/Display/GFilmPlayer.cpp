#include "GSys/Display/GFilmPlayer.h"

#include <chrono>
#include <string>
#include <thread>

#include "GSys/Cache/GCache.h"
#include "GSys/Core/GMem.h"
#include "GSys/Files/GPack.h"
#include "GSys/Films/GSurfAVI.h"
#include "GSys/Input/GInput.h"
#include "GSys/Lua/GWatchdog.h"
#include "GSys/Input/GTimer.h"
#include "GSys/Pictures/GDisplay.h"
#include "GSys/Sprites/GSpr.h"

namespace {

// The film is a cache entry like any sprite, so scripts see it registered.
GSpr* FilmSprite(const char* path)
{
    const int index = GCache::Instance().Register(path, [] { return static_cast<CacheObj*>(G_NEW(GSpr)); }, nullptr,
                                                 true, false);
    CacheObj* entry = GCache::Instance().Get(index);
    return entry && entry->IsSprite() ? static_cast<GSpr*>(entry) : nullptr;
}

bool Skipped()
{
    const GKeyboard& keys = GKeyboard::Instance();
    return keys.IsDown(27) || keys.IsDown(32) || keys.IsDown(13);
}

void Run(GSurfAVI& film)
{
    GDisplay& display = GDisplay::Instance();
    GTimer& timer = GTimer::Instance();
    const double previousRate = timer.Rate();
    timer.Setup(30);
    for (;;) {
        display.PumpEvents();
        timer.Update();
        const int ticks = timer.LogicCount();
        if (ticks < 1) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        if (film.Advance(ticks) || Skipped())
            break;
        film.Put((display.Target().width - film.Width()) / 2, (display.Target().height - film.Height()) / 2, 0,
                 nullptr, true, 50);
        display.Flip();
    }
    display.SetDefaultRenderTarget();
    timer.Setup(previousRate);
}

}  // namespace

void GFilmPlayer::Play(const char* path)
{
    GDisplay& display = GDisplay::Instance();
    display.Clear();
    display.Flip();
    display.Clear();
    const std::string lower = GameName_Lower(path);
    if (lower.find(".avi") == std::string::npos && lower.find(".flm") == std::string::npos)
        return;
    GSpr* sprite = FilmSprite(path);
    GSurface* frame = sprite ? sprite->GetFrame(0, 0) : nullptr;
    if (!frame || !frame->IsVideo())
        return;
    {
        // The film's length is no script's running time.
        const GWatchdog::Wait playing;
        Run(*static_cast<GSurfAVI*>(frame));
    }
    sprite->Evict();
}
