#include "platform/SoundMixer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

// 16-bit samples are copied from little-endian files straight into the block.
static_assert(std::endian::native == std::endian::little);

struct SoundMixer::Shared {
    std::mutex mutex;
    HeapVector<SoundBuffer*> buffers;  // every live buffer of this mixer
};

namespace {

constexpr std::uint64_t kOne = std::uint64_t{1} << 32;  // one frame in 32.32 fixed point
constexpr float kFraction = 1.0F / 4294967296.0F;
constexpr int kChunkFrames = 1024;                      // output frames summed at a time

// The limits a hardware buffer accepts.
constexpr int kMinRate = 100;
constexpr int kMaxRate = 200000;

float Gain(int hundredthsOfDb)
{
    return hundredthsOfDb <= kSoundVolumeMin ? 0.0F : static_cast<float>(std::pow(10.0, hundredthsOfDb / 2000.0));
}

inline float Level(std::int16_t sample) { return sample; }
inline float Level(std::uint8_t sample) { return static_cast<float>((sample - 128) * 256); }

// Adds frame i, drawn `f` of the way towards frame j, into one output frame.
template <int Channels, typename Sample>
inline void AddFrame(const Sample* s, std::size_t i, std::size_t j, float f, float* sum, float left, float right)
{
    const float l0 = Level(s[i * Channels]);
    const float l = l0 + (Level(s[j * Channels]) - l0) * f;
    float r = l;
    if constexpr (Channels == 2) {
        const float r0 = Level(s[i * Channels + 1]);
        r = r0 + (Level(s[j * Channels + 1]) - r0) * f;
    }
    sum[0] += l * left;
    sum[1] += r * right;
}

// Frames at the output rate, from `first` on: no interpolation needed.
template <int Channels, typename Sample>
void AddDirect(const Sample* s, std::size_t first, float* sums, int count, float left, float right)
{
    s += first * Channels;
    for (int k = 0; k < count; ++k) {
        const float l = Level(s[k * Channels]);
        float r = l;
        if constexpr (Channels == 2)
            r = Level(s[k * Channels + 1]);
        sums[2 * k] += l * left;
        sums[2 * k + 1] += r * right;
    }
}

// Frames drawn between neighbours; every frame read lies below the end.
template <int Channels, typename Sample>
void AddLinear(const Sample* s, std::uint64_t& position, std::uint64_t step, float* sums, int count, float left,
               float right)
{
    std::uint64_t p = position;
    for (int k = 0; k < count; ++k, p += step) {
        const std::size_t i = p >> 32;
        AddFrame<Channels>(s, i, i + 1, static_cast<float>(p & 0xFFFFFFFFU) * kFraction, sums + 2 * k, left, right);
    }
    position = p;
}

std::int16_t Clip(float sum)
{
    return static_cast<std::int16_t>(std::clamp(sum, -32768.0F, 32767.0F));
}

}  // namespace

bool SoundFormat_Playable(const SoundFormat& format)
{
    return (format.channels == 1 || format.channels == 2) && (format.bitsPerSample == 8 || format.bitsPerSample == 16) &&
           format.sampleRate >= kMinRate && format.sampleRate <= kMaxRate;
}

SoundMixer::SoundMixer() : shared_(std::allocate_shared<Shared>(HeapAllocator<Shared>(HeapOwner()))) {}

SoundMixer::~SoundMixer() = default;

HeapUnique<SoundBuffer> SoundMixer::CreateBuffer(const SoundFormat& format, std::size_t bytes)
{
    if (!SoundFormat_Playable(format) || bytes == 0 || bytes > kMaxBufferBytes ||
        bytes % static_cast<std::size_t>(format.BlockAlign()) != 0)
        return nullptr;
    auto block = std::allocate_shared<SoundBuffer::Block>(HeapAllocator<SoundBuffer::Block>(HeapOwner()),
                                                          (bytes + 1) / 2, HeapOwner());
    if (format.bitsPerSample == 8)
        std::memset(block->data(), 128, bytes);
    return HEAP_MAKE(SoundBuffer, SoundBuffer::Key(), shared_, format, bytes, std::move(block));
}

void SoundMixer::Mix(std::int16_t* out, int frames)
{
    std::array<float, 2 * kChunkFrames> sums;
    const std::lock_guard lock(shared_->mutex);
    for (int done = 0; done < frames;) {
        const int count = std::min(frames - done, kChunkFrames);
        std::fill_n(sums.begin(), 2 * count, 0.0F);
        for (SoundBuffer* buffer : shared_->buffers)
            if (buffer->playing_)
                buffer->MixInto(sums.data(), count);
        std::int16_t* to = out + 2 * static_cast<std::ptrdiff_t>(done);
        for (int k = 0; k < 2 * count; ++k)
            to[k] = Clip(sums[k]);
        done += count;
    }
}

SoundBuffer::SoundBuffer(Key, std::shared_ptr<SoundMixer::Shared> shared, const SoundFormat& format, std::size_t bytes,
                         std::shared_ptr<Block> block)
    : shared_(std::move(shared)),
      format_(format),
      bytes_(bytes),
      frames_(bytes / static_cast<std::size_t>(format.BlockAlign())),
      step_((static_cast<std::uint64_t>(format.sampleRate) << 32) / SoundMixer::kRate),
      block_(std::move(block))
{
    const std::lock_guard lock(shared_->mutex);
    shared_->buffers.push_back(this);
}

SoundBuffer::~SoundBuffer()
{
    const std::lock_guard lock(shared_->mutex);
    std::erase(shared_->buffers, this);
}

void SoundBuffer::Play(bool loop)
{
    const std::lock_guard lock(shared_->mutex);
    playing_ = true;
    looping_ = loop;
}

void SoundBuffer::Stop()
{
    const std::lock_guard lock(shared_->mutex);
    playing_ = false;
}

SoundStatus SoundBuffer::Status() const
{
    const std::lock_guard lock(shared_->mutex);
    return {playing_, playing_ && looping_};
}

SoundPositions SoundBuffer::Positions() const
{
    const std::lock_guard lock(shared_->mutex);
    const std::size_t frame = position_ >> 32;
    // The next mix reads the frame under the play cursor and the one after it.
    const std::size_t block = static_cast<std::size_t>(format_.BlockAlign());
    return {frame * block, (frame + 2) % frames_ * block};
}

bool SoundBuffer::SetCurrentPosition(std::size_t offset)
{
    if (offset >= bytes_)
        return false;
    const std::lock_guard lock(shared_->mutex);
    position_ = static_cast<std::uint64_t>(offset / static_cast<std::size_t>(format_.BlockAlign())) << 32;
    return true;
}

void SoundBuffer::SetVolume(int volume)
{
    const std::lock_guard lock(shared_->mutex);
    volume_ = std::clamp(volume, kSoundVolumeMin, kSoundVolumeMax);
    ApplyGains();
}

int SoundBuffer::Volume() const
{
    const std::lock_guard lock(shared_->mutex);
    return volume_;
}

void SoundBuffer::SetPan(int pan)
{
    const std::lock_guard lock(shared_->mutex);
    pan_ = std::clamp(pan, kSoundPanLeft, kSoundPanRight);
    ApplyGains();
}

int SoundBuffer::Pan() const
{
    const std::lock_guard lock(shared_->mutex);
    return pan_;
}

void SoundBuffer::ApplyGains()
{
    const float gain = Gain(volume_);
    leftGain_ = gain * (pan_ > 0 ? Gain(-pan_) : 1.0F);
    rightGain_ = gain * (pan_ < 0 ? Gain(pan_) : 1.0F);
}

bool SoundBuffer::Lock(std::size_t offset, std::size_t bytes, SoundLock& lock)
{
    if (offset >= bytes_ || bytes == 0 || bytes > bytes_)
        return false;
    const std::lock_guard guard(shared_->mutex);
    if (locked_)
        return false;
    locked_ = true;
    lockOffset_ = offset;
    const std::size_t first = std::min(bytes, bytes_ - offset);
    staging_.resize(bytes);
    std::memcpy(staging_.data(), Bytes() + offset, first);
    std::memcpy(staging_.data() + first, Bytes(), bytes - first);
    lock = {staging_.data(), first, bytes > first ? staging_.data() + first : nullptr, bytes - first};
    return true;
}

void SoundBuffer::Unlock()
{
    const std::lock_guard guard(shared_->mutex);
    if (!locked_)
        return;
    locked_ = false;
    const std::size_t first = std::min(staging_.size(), bytes_ - lockOffset_);
    std::memcpy(Bytes() + lockOffset_, staging_.data(), first);
    std::memcpy(Bytes(), staging_.data() + first, staging_.size() - first);
}

HeapUnique<SoundBuffer> SoundBuffer::Duplicate() const
{
    std::shared_ptr<Block> block;
    int volume = 0, pan = 0;
    {
        const std::lock_guard lock(shared_->mutex);
        block = block_;
        volume = volume_;
        pan = pan_;
    }
    HeapUnique<SoundBuffer> copy = HEAP_MAKE(SoundBuffer, Key(), shared_, format_, bytes_, std::move(block));
    copy->SetVolume(volume);
    copy->SetPan(pan);
    return copy;
}

void SoundBuffer::MixInto(float* sums, int frames)
{
    const std::uint8_t* bytes = Bytes();
    const std::int16_t* words = block_->data();
    if (format_.bitsPerSample == 8)
        format_.channels == 1 ? MixFrames<1>(bytes, sums, frames) : MixFrames<2>(bytes, sums, frames);
    else
        format_.channels == 1 ? MixFrames<1>(words, sums, frames) : MixFrames<2>(words, sums, frames);
}

// Runs of frames that need no end check go through the tight loops; the last
// frame goes alone, drawn towards the first frame when looping and held
// otherwise.
template <int Channels, typename Sample>
void SoundBuffer::MixFrames(const Sample* s, float* sums, int frames)
{
    const std::uint64_t last = static_cast<std::uint64_t>(frames_ - 1) << 32;
    for (int done = 0; done < frames && playing_;) {
        const std::size_t i = position_ >> 32;
        float* at = sums + 2 * done;
        const int left = frames - done;
        if (step_ == kOne && (position_ & 0xFFFFFFFFU) == 0) {
            const int count = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(left), frames_ - i));
            AddDirect<Channels>(s, i, at, count, leftGain_, rightGain_);
            position_ += static_cast<std::uint64_t>(count) << 32;
            done += count;
        } else if (position_ < last) {
            const std::uint64_t safe = (last - position_ + step_ - 1) / step_;
            const int count = static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(left), safe));
            AddLinear<Channels>(s, position_, step_, at, count, leftGain_, rightGain_);
            done += count;
        } else {
            const std::size_t next = looping_ ? 0 : i;
            AddFrame<Channels>(s, i, next, static_cast<float>(position_ & 0xFFFFFFFFU) * kFraction, at, leftGain_,
                               rightGain_);
            position_ += step_;
            ++done;
        }
        PassEnd();
    }
}

void SoundBuffer::PassEnd()
{
    const std::uint64_t end = static_cast<std::uint64_t>(frames_) << 32;
    if (position_ < end)
        return;
    if (looping_) {
        position_ %= end;
    } else {
        playing_ = false;
        position_ = 0;
    }
}
