#include "platform/AudioDevice.h"

#include <algorithm>
#include <array>
#include <chrono>

namespace {

constexpr int kBlockAlign = SoundMixer::kChannels * 2;
constexpr int kWavHeaderBytes = 44;
// The real-time device wakes this often and takes the frames that fell due.
constexpr std::chrono::milliseconds kTick{10};

void PutLe(std::uint8_t* at, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A canonical 44-byte header of a 44,100 Hz stereo 16-bit file of `frames` frames.
std::array<std::uint8_t, kWavHeaderBytes> WavHeader(std::uint64_t frames)
{
    // Sizes past 4 GiB cannot be written; they stay at the largest the fields hold.
    const std::uint64_t data = std::min<std::uint64_t>(frames * kBlockAlign, 0xFFFFFFFFU - 36);
    std::array<std::uint8_t, kWavHeaderBytes> h{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E',
                                                'f', 'm', 't', ' ', 16, 0, 0, 0};
    PutLe(&h[4], static_cast<std::uint32_t>(data + 36), 4);
    PutLe(&h[20], 1, 2);  // PCM
    PutLe(&h[22], SoundMixer::kChannels, 2);
    PutLe(&h[24], SoundMixer::kRate, 4);
    PutLe(&h[28], SoundMixer::kRate * kBlockAlign, 4);
    PutLe(&h[32], kBlockAlign, 2);
    PutLe(&h[34], 16, 2);
    h[36] = 'd';
    h[37] = 'a';
    h[38] = 't';
    h[39] = 'a';
    PutLe(&h[40], static_cast<std::uint32_t>(data), 4);
    return h;
}

}  // namespace

NullAudioDevice::NullAudioDevice(SoundMixer& mixer, Pace pace) : mixer_(mixer)
{
    if (pace == Pace::RealTime)
        thread_ = std::thread([this] { Run(); });
}

NullAudioDevice::~NullAudioDevice()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void NullAudioDevice::Pump(int frames)
{
    if (frames <= 0)
        return;
    HeapVector<std::int16_t> out(static_cast<std::size_t>(frames) * SoundMixer::kChannels);
    mixer_.Mix(out.data(), frames);
    const std::lock_guard lock(mutex_);
    played_ += static_cast<std::uint64_t>(frames);
}

std::uint64_t NullAudioDevice::FramesPlayed() const
{
    const std::lock_guard lock(mutex_);
    return played_;
}

// Takes as many frames as the clock says have played since the start, so
// late wake-ups do not slow the streams down.
void NullAudioDevice::Run()
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    std::uint64_t taken = 0;
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, kTick, [this] { return stopping_; })) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
        const std::uint64_t due = static_cast<std::uint64_t>(elapsed) * SoundMixer::kRate / 1000000;
        const int frames = static_cast<int>(std::min<std::uint64_t>(due - taken, SoundMixer::kRate));
        taken = due;
        lock.unlock();
        Pump(frames);
        lock.lock();
    }
}

HeapUnique<WavFileAudioDevice> OpenWavFileAudioDevice(SoundMixer& mixer, const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return nullptr;
    HeapUnique<WavFileAudioDevice> device = HEAP_MAKE(WavFileAudioDevice, WavFileAudioDevice::Key(), mixer, file, path);
    if (!device->WriteHeader())
        return nullptr;
    return device;
}

WavFileAudioDevice::WavFileAudioDevice(Key, SoundMixer& mixer, std::FILE* file, std::string_view path)
    : mixer_(mixer), file_(file), path_(path)
{
}

WavFileAudioDevice::~WavFileAudioDevice()
{
    std::fclose(file_);
}

bool WavFileAudioDevice::Pump(int frames)
{
    if (failed_ || frames <= 0)
        return !failed_;
    frames_.resize(static_cast<std::size_t>(frames) * SoundMixer::kChannels);
    mixer_.Mix(frames_.data(), frames);
    failed_ = std::fseek(file_, 0, SEEK_END) != 0 ||
              std::fwrite(frames_.data(), sizeof(std::int16_t), frames_.size(), file_) != frames_.size();
    if (!failed_)
        played_ += static_cast<std::uint64_t>(frames);
    return WriteHeader();
}

// Rewrites the header with the frames written so far and flushes, so that
// the file can be read at any moment.
bool WavFileAudioDevice::WriteHeader()
{
    const auto header = WavHeader(played_);
    failed_ = failed_ || std::fseek(file_, 0, SEEK_SET) != 0 ||
              std::fwrite(header.data(), 1, header.size(), file_) != header.size() || std::fflush(file_) != 0;
    return !failed_;
}
