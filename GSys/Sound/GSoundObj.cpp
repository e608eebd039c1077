#include "GSys/Sound/GSoundObj.h"
#include "GSys/Core/GMem.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "GSys/Core/GError.h"
#include "GSys/Files/GFile.h"
#include "GSys/Files/GFileManager.h"
#include "GSys/Files/GMemFile.h"
#include "GSys/Sound/GSoundOutput.h"
#include "platform/WavFile.h"

namespace {

// A buffer holding the samples of the WAV file `bytes`.
GUnique<SoundBuffer> MakeBuffer(SoundMixer& mixer, std::span<const std::uint8_t> bytes, std::string& error)
{
    WavSound sound;
    if (!ParseWavFile(bytes, sound, error))
        return nullptr;
    GUnique<SoundBuffer> buffer = mixer.CreateBuffer(sound.format, sound.samples.size());
    SoundLock lock;
    if (!buffer || !buffer->Lock(0, sound.samples.size(), lock)) {
        error = sound.samples.empty() ? "it holds no samples" : "its samples cannot be played";
        return nullptr;
    }
    std::memcpy(lock.first, sound.samples.data(), lock.firstBytes);
    buffer->Unlock();
    return buffer;
}

// The file's bytes in one block: a pack entry as it is, a disk file mapped.
// The file must stay open while the block is read.
GFile* OpenWhole(const char* path)
{
    GFileManager& files = GFileManager::Instance();
    GFile* file = files.Open(path, "rb");
    if (file && !file->IsMemory()) {
        files.Close(file);
        file = files.Open(path, "rm");
    }
    return file;
}

}  // namespace

GSoundObj::GSoundObj() = default;

GSoundObj::~GSoundObj()
{
    Unload();
}

const GString& GSoundObj::GetPath() const
{
    return name_.empty() ? CacheObj::GetPath() : name_;
}

bool GSoundObj::Load()
{
    Unload();
    SoundMixer* mixer = GSoundOutput::Instance().Mixer();
    if (!mixer)
        return false;
    const std::string path(std::string_view(GetPath()).substr(0, GetPath().find(':')));
    GFile* file = OpenWhole(path.c_str());
    std::string error = "the file cannot be opened";
    if (file && file->IsMemory()) {
        const auto& memory = static_cast<const GMemFile&>(*file);
        buffer_ = MakeBuffer(*mixer, {memory.GetData(), memory.Size()}, error);
    }
    GFileManager::Instance().Close(file);
    if (!buffer_)
        GSys_Log("Sound \"%s\" is not loaded: %s\n", path.c_str(), error.c_str());
    return HasBuffer();
}

void GSoundObj::Unload()
{
    if (buffer_)
        buffer_->Stop();
    buffer_.reset();
}

void GSoundObj::Share(const GSoundObj& source)
{
    // Copied before this voice lets go of its own buffer: the source may be
    // this very voice (every voice busy and the holder started longest ago).
    GUnique<SoundBuffer> copy = source.buffer_ ? source.buffer_->Duplicate() : nullptr;
    Unload();
    buffer_ = std::move(copy);
}

bool GSoundObj::IsPlaying() const
{
    return buffer_ && buffer_->Status().playing;
}

void GSoundObj::Start(bool loop, double effectsMaster, std::uint32_t now)
{
    if (!buffer_)
        return;
    ApplyVolume(effectsMaster);
    buffer_->SetPan(GSound_PanLevel(pan_));
    buffer_->Play(loop);
    started_ = now;
}

void GSoundObj::Stop()
{
    if (!buffer_)
        return;
    buffer_->Stop();
    buffer_->SetCurrentPosition(0);
}

void GSoundObj::SetVolume(int volume, double effectsMaster)
{
    volume_ = std::clamp(volume, 0, kMaxVolume);
    ApplyVolume(effectsMaster);
}

void GSoundObj::SetPan(int pan)
{
    pan_ = std::clamp(pan, -kMaxPan, kMaxPan);
    if (buffer_)
        buffer_->SetPan(GSound_PanLevel(pan_));
}

void GSoundObj::ApplyVolume(double effectsMaster)
{
    if (buffer_)
        buffer_->SetVolume(GSound_EffectLevel(volume_, effectsMaster));
}
