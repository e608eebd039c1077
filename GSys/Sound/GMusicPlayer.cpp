#include "GSys/Sound/GMusicPlayer.h"
#include "GSys/Core/GMem.h"

#include <chrono>
#include <cstring>
#include <system_error>

#include "GSys/Core/GError.h"
#include "GSys/Core/GException.h"
#include "GSys/Files/GFile.h"
#include "GSys/Files/GFileManager.h"

namespace {

// Near the end of a track the worker looks more often, so that the track
// stops close behind its last sample.
constexpr std::chrono::milliseconds kPoll{20};
constexpr std::chrono::milliseconds kPollNearEnd{1};

OggSource SourceOf(GFile* file)
{
    return {[file](std::uint8_t* into, std::size_t bytes) { return file->Read(into, bytes); },
            [file] { return file->Seek(0, SEEK_SET) == 0; }};
}

}  // namespace

void GMusicPlayer::FileCloser::operator()(GFile* file) const
{
    GFileManager::Instance().Close(file);
}

GMusicPlayer::GMusicPlayer(SoundMixer& mixer) : mixer_(mixer)
{
    // The worker would ask for a raised priority here; an ordinary process
    // may not raise one, and the 20 ms poll leaves ample room anyway.
    try {
        worker_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        throw Exception(kNoThread);
    }
}

GMusicPlayer::~GMusicPlayer()
{
    {
        const std::lock_guard lock(mutex_);
        running_ = false;
    }
    wake_.notify_all();
    worker_.join();
    Close();
}

void GMusicPlayer::Run()
{
    std::unique_lock lock(mutex_);
    while (running_) {
        if (playing_)
            FillLocked();
        const bool nearEnd = playing_ && endPending_;
        wake_.wait_for(lock, nearEnd ? kPollNearEnd : kPoll, [this] { return !running_; });
    }
}

bool GMusicPlayer::Play(const std::string& path, bool loop, int level)
{
    Close();
    std::unique_ptr<GFile, FileCloser> file(GFileManager::Instance().Open(path.c_str(), "rb"));
    if (!file)
        return false;
    auto stream = G_MAKE_UNIQUE(OggStream);
    std::string error;
    if (!stream->Open(SourceOf(file.get()), error))
        throw Exception(error);
    // The track's own rate: the mixer converts it, so music keeps its pitch.
    const SoundFormat format{stream->Channels(), 16, stream->SampleRate()};
    GUnique<SoundBuffer> buffer =
        mixer_.CreateBuffer(format, static_cast<std::size_t>(format.channels) * kBytesPerChannel);
    if (!buffer)
        throw Exception(kNoBuffer);

    const std::lock_guard lock(mutex_);
    path_ = path;
    problem_.clear();
    reported_ = false;
    file_ = std::move(file);
    stream_ = std::move(stream);
    buffer_ = std::move(buffer);
    loop_ = loop;
    ended_ = endPending_ = false;
    toEnd_ = lastPlay_ = write_ = 0;
    level_ = level;
    buffer_->SetVolume(level);
    buffer_->SetPan(0);
    // Primed from the first byte on, so the track's first samples are heard.
    // A track without a single sample ends during the priming and stays
    // silent. What went wrong in the priming is logged now, as for a refused
    // file, so a track that damage silenced says so as it starts.
    playing_ = true;
    FillLocked();
    if (playing_)
        buffer_->Play(true);
    ReportProblem();
    return true;
}

void GMusicPlayer::Pause()
{
    const std::lock_guard lock(mutex_);
    playing_ = false;
    if (buffer_)
        buffer_->Stop();
}

void GMusicPlayer::Continue()
{
    const std::lock_guard lock(mutex_);
    if (!buffer_)
        return;
    buffer_->Play(true);
    playing_ = true;
}

void GMusicPlayer::Close()
{
    const std::lock_guard lock(mutex_);
    ReportProblem();
    playing_ = false;
    if (buffer_)
        buffer_->Stop();
    buffer_.reset();
    // The decoder reads the file: it goes first.
    stream_.reset();
    file_.reset();
}

bool GMusicPlayer::IsOpen() const
{
    const std::lock_guard lock(mutex_);
    return stream_ != nullptr;
}

bool GMusicPlayer::IsPlaying() const
{
    const std::lock_guard lock(mutex_);
    ReportProblem();
    return stream_ && playing_ && buffer_->Status().playing;
}

void GMusicPlayer::SetLevel(int level)
{
    const std::lock_guard lock(mutex_);
    if (!buffer_)
        return;
    level_ = level;
    buffer_->SetVolume(level);
}

void GMusicPlayer::SetPan(int pan)
{
    const std::lock_guard lock(mutex_);
    if (buffer_)
        buffer_->SetPan(pan);
}

int GMusicPlayer::AppliedLevel() const
{
    const std::lock_guard lock(mutex_);
    return level_;
}

void GMusicPlayer::Fill()
{
    const std::lock_guard lock(mutex_);
    if (playing_)
        FillLocked();
}

// Fills the bytes the play cursor has left behind, up to kGap bytes short of
// it, then sees whether a track that does not loop has played out.
void GMusicPlayer::FillLocked()
{
    const std::size_t size = buffer_->Size();
    const std::size_t play = buffer_->Positions().play;
    const std::size_t free = (play + size - write_ - 1) % size + 1;  // a full turn when they meet
    if (free > 2 * kGap) {
        const std::size_t bytes = free - kGap;
        SoundLock lock;
        if (buffer_->Lock(write_, bytes, lock)) {
            const bool ended = ended_;
            std::size_t sound = Feed(lock.first, lock.firstBytes);
            sound += Feed(lock.second, lock.secondBytes);
            buffer_->Unlock();
            if (!ended && !endPending_ && (ended_ || (!loop_ && stream_->AtEnd()))) {
                MarkEnd(sound, play);
            }
            write_ = (write_ + bytes) % size;
        }
    }
    if (endPending_)
        FollowEnd(play);
}

std::size_t GMusicPlayer::Feed(std::uint8_t* at, std::size_t bytes)
{
    if (bytes == 0)
        return 0;
    std::size_t done = 0;
    bool rewound = false;  // back at the start, and nothing decoded since
    while (!ended_ && done < bytes) {
        const std::size_t got = stream_->Decode(at + done, bytes - done);
        done += got;
        rewound = rewound && got == 0;
        if (done == bytes)
            break;
        // A track that gives nothing even from its start has no sound to loop.
        if (loop_ && !rewound && Rewind())
            rewound = true;
        else
            ended_ = true;
    }
    std::memset(at + done, 0, bytes - done);
    return done;
}

// The rewind makes the stream forget its problem: the track keeps the first.
bool GMusicPlayer::Rewind()
{
    if (problem_.empty())
        problem_ = stream_->Problem();
    std::string error;
    if (stream_->Rewind(error))
        return true;
    if (problem_.empty())
        problem_ = error;
    return false;
}

void GMusicPlayer::MarkEnd(std::size_t bytes, std::size_t play)
{
    const std::size_t size = buffer_->Size();
    const std::size_t end = (write_ + bytes) % size;
    toEnd_ = (end + size - play) % size;
    lastPlay_ = play;
    endPending_ = true;
}

void GMusicPlayer::FollowEnd(std::size_t play)
{
    const std::size_t size = buffer_->Size();
    const std::size_t moved = (play + size - lastPlay_) % size;
    lastPlay_ = play;
    toEnd_ -= std::min(moved, toEnd_);
    if (toEnd_ > 0)
        return;
    buffer_->Stop();
    playing_ = false;
}

void GMusicPlayer::ReportProblem() const
{
    const GString& problem = !problem_.empty() ? problem_ : stream_ ? stream_->Problem() : problem_;
    if (problem.empty() || reported_)
        return;
    GSys_Log("Music \"%s\": %s\n", path_.c_str(), problem.c_str());
    reported_ = true;
}
