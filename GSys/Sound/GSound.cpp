/*
 * Runs the game's sound as one process-wide object over the shared output device. Init builds the
 * effect voices and music players once the device opens; Reset destroys them, evicts loaded cached
 * sounds and closes the device. PlaySound reuses or claims a voice by path and start time. The
 * music calls map a channel number to its player, scale its level by the master music volume, and
 * do nothing while the players are null.
 */
#include "GSys/Sound/GSound.h"
#include "GSys/Core/GMem.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

#include "GSys/Cache/GCache.h"
#include "GSys/Core/GClock.h"
#include "GSys/Core/GError.h"
#include "GSys/Core/GException.h"
#include "GSys/Files/GFileManager.h"
#include "GSys/Sound/GMusicPlayer.h"
#include "GSys/Sound/GSoundObj.h"

namespace {

// Below this music volume a new track is not started at all.
constexpr double kAudibleMusic = 0.05;

bool SameName(const char* a, const char* b)
{
    return strcasecmp(a, b) == 0;
}

}  // namespace

GSound& GSound::Instance()
{
    static GSound sound;
    return sound;
}

// The output is made first so that it outlives the players at exit.
GSound::GSound()
{
    GSoundOutput::Instance();
}

GSound::~GSound() = default;

void GSound::Init()
{
    // Clears whatever an earlier Init made and closes the device, so Open starts fresh and no old
    // voice or player keeps a buffer of the old mixer.
    Reset();
    effectsVolume_ = musicVolume_ = 1.0F;
    GSoundOutput& output = GSoundOutput::Instance();
    // On failure the voices and channels stay null, so Voice and Channel answer null and the music
    // calls do nothing.
    if (!output.Open()) {
        std::fprintf(stderr, "No audio device could be opened: the game plays without sound.\n");
        return;
    }
    for (auto& voice : voices_)
        voice = G_MAKE_UNIQUE(GSoundObj);
    try {
        for (auto& channel : channels_)
            channel = G_MAKE_UNIQUE(GMusicPlayer, *output.Mixer());
    } catch (const Exception&) {
        Reset();
        throw;
    }
}

void GSound::Reset()
{
    for (auto& voice : voices_)
        voice.reset();
    for (auto& channel : channels_)
        channel.reset();
    // Their buffers belong to the mixer that goes now.
    GCache& cache = GCache::Instance();
    for (int index = 0; index < cache.Count(); ++index)
        if (CacheObj* object = cache.Peek(index); object->IsSound() && object->IsLoaded())
            object->Evict();
    GSoundOutput::Instance().Close();
}

void GSound::SetDeviceFactory(GSoundDeviceFactory factory)
{
    GSoundOutput::Instance().SetDeviceFactory(std::move(factory));
}

void GSound::SetClock(std::function<std::uint32_t()> clock)
{
    clock_ = std::move(clock);
}

std::uint32_t GSound::Now() const
{
    return clock_ ? clock_() : GSys_GetSysTime();
}

void GSound::PlaySound(const std::string& name, int volume, int pan)
{
    if (!IsOpen())
        return;
    const std::string path = GFileManager::Resolve(GFileManager::kSound, name);
    // An idle voice that holds the sound plays it again; a busy one lends
    // its samples to another voice, so the running sound is not cut off.
    GSoundObj* holder = nullptr;
    // Names match without regard to case. The first idle match is restarted at once; if every
    // match is busy, holder ends as the last busy one and the sound goes to a picked voice.
    for (const auto& voice : voices_) {
        if (!SameName(voice->GetPath().c_str(), path.c_str()))
            continue;
        if (!voice->IsPlaying()) {
            voice->Stop();
            voice->SetVolume(volume, effectsVolume_);
            voice->SetPan(pan);
            voice->Start(false, effectsVolume_, Now());
            return;
        }
        holder = voice.get();
    }
    GSoundObj* target = PickVoice();
    target->SetName(path);
    if (holder)
        target->Share(*holder);
    else
        target->Load();
    target->SetVolume(volume, effectsVolume_);
    target->SetPan(pan);
    target->Start(false, effectsVolume_, Now());
}

GSoundObj* GSound::PickVoice() const
{
    const std::uint32_t now = Now();
    // Ages by unsigned difference: right across the clock's wrap.
    const auto age = [now](const GSoundObj* voice) { return now - voice->Started(); };
    GSoundObj* free = nullptr;
    GSoundObj* idle = nullptr;
    GSoundObj* oldest = nullptr;
    for (const auto& voice : voices_) {
        GSoundObj* v = voice.get();
        // A voice with no buffer is free, and ties go to the last one found. Every voice competes
        // for oldest whether it is playing or not, so a full pool cuts the longest-running sound.
        if (!v->HasBuffer())
            free = v;
        else if (!v->IsPlaying() && (!idle || age(v) > age(idle)))
            idle = v;
        if (!oldest || age(v) > age(oldest))
            oldest = v;
    }
    return free ? free : idle ? idle : oldest;
}

void GSound::Play(GSoundObj& sound, bool loop) const
{
    sound.Start(loop, effectsVolume_, Now());
}

void GSound::SetVolume(GSoundObj& sound, int volume) const
{
    sound.SetVolume(volume, effectsVolume_);
}

void GSound::SetVolumes(int effects, int music)
{
    // Out-of-range settings clamp: 150 gives 1.0, -5 gives 0 and 40 gives 0.4.
    effectsVolume_ = static_cast<float>(std::clamp(effects, 0, kMaxVolume)) / kMaxVolume;
    musicVolume_ = static_cast<float>(std::clamp(music, 0, kMaxVolume)) / kMaxVolume;
    ApplyToCachedSounds();
    for (const auto& voice : voices_)
        if (voice)
            voice->ApplyVolume(effectsVolume_);
    for (const auto& channel : channels_)
        if (channel && channel->IsOpen())
            channel->SetLevel(GSound_MusicLevel(channel->Volume() * musicVolume_));
}

void GSound::ApplyToCachedSounds() const
{
    const GCache& cache = GCache::Instance();
    for (int index = 0; index < cache.Count(); ++index)
        if (CacheObj* object = cache.Peek(index); object->IsSound())
            static_cast<GSoundObj*>(object)->ApplyVolume(effectsVolume_);
}

void GSound::PlayMusic(int channel, const std::string& name, bool loop)
{
    GMusicPlayer* player = Channel(channel);
    if (!player)
        return;
    // The old track pauses before the volume test, so a request made while music is nearly muted
    // stops the current track without starting the new one.
    player->Pause();
    // With the master at 4 of 100 (0.04), nothing starts.
    if (musicVolume_ < kAudibleMusic)
        return;
    const std::string path =
        GFileManager::ChangeExtension(GFileManager::Resolve(GFileManager::kMusic, name), "ogg");
    // Play answers false only for a missing file. The level uses the master alone because the
    // channel's own volume is reset to full just after.
    if (!player->Play(path, loop, GSound_MusicLevel(musicVolume_))) {
        GSys_Log("Music \"%s\" is not found\n", path.c_str());
        return;
    }
    player->SetVolume(1.0);
}

bool GSound::IsMusicPlaying(int channel) const
{
    const GMusicPlayer* player = Channel(channel);
    return player && player->IsPlaying();
}

void GSound::SetMusicVolume(int channel, int volume)
{
    GMusicPlayer* player = Channel(channel);
    if (!player)
        return;
    // For example, 50 with the master at 0.8 gives the level for 0.4.
    const double v = static_cast<double>(std::clamp(volume, 0, kMaxVolume)) / kMaxVolume;
    player->SetLevel(GSound_MusicLevel(v * musicVolume_));
    player->SetVolume(v);
}

void GSound::SetMusicPan(int channel, int pan)
{
    if (GMusicPlayer* player = Channel(channel))
        player->SetPan(GSound_PanLevel(std::clamp(pan, -kMaxPan, kMaxPan)));
}

void GSound::PauseMusic(int channel)
{
    if (GMusicPlayer* player = Channel(channel))
        player->Pause();
}

void GSound::ContinueMusic(int channel)
{
    if (GMusicPlayer* player = Channel(channel))
        player->Continue();
}

GSoundObj* GSound::Voice(int index) const
{
    return index >= 0 && index < kVoices ? voices_[static_cast<std::size_t>(index)].get() : nullptr;
}

GMusicPlayer* GSound::Channel(int channel) const
{
    return IsChannel(channel) ? channels_[static_cast<std::size_t>(channel)].get() : nullptr;
}
