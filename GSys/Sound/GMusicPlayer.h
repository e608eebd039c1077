// One music channel: an Ogg Vorbis file streamed into a small looping mixer
// buffer by a worker thread of its own. The worker refills the part of the
// buffer that has been played, a little behind the play cursor, every 20 ms
// (every millisecond while the end of a track is near).
//
// Threads: the worker and the main thread share the buffer, the decoder, the
// file and the positions; one mutex per player makes every fill exclusive of
// the main thread's open, start, pause, continue and close. The worker fills
// only while `playing_` is set; the main thread clears it before it changes
// the stream and sets it once the buffer is primed and playing. Only the main
// thread writes to the log and opens or closes files.
#pragma once

#include "GSys/Core/GMem.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/OggStream.h"
#include "platform/SoundMixer.h"

class GFile;

class GMusicPlayer {
public:
    // Bytes of buffer per audio channel: about 0.2 s of 44,100 Hz sound.
    static constexpr std::size_t kBytesPerChannel = 18432;
    // Bytes kept clear in front of the play cursor.
    static constexpr std::size_t kGap = 512;
    static constexpr const char* kNoThread = "Cannot create music thread!";
    static constexpr const char* kNoBuffer = "Cannot create sound buffer for music!";

    // Starts the worker; throws Exception with kNoThread when it cannot.
    explicit GMusicPlayer(SoundMixer& mixer);
    // Stops the worker, waiting for it, and closes the stream.
    ~GMusicPlayer();
    GMusicPlayer(const GMusicPlayer&) = delete;
    GMusicPlayer& operator=(const GMusicPlayer&) = delete;

    // Closes what was open, opens the Ogg Vorbis file at `path`, primes the
    // buffer from the start of the track and plays it at `level` (hundredths
    // of a decibel), centred. A looping track starts again at its end without
    // a pause; any other stops after its last sample. False, with the channel
    // closed, when there is no such file; throws Exception with the decoder's
    // message when the file is not Ogg Vorbis, or kNoBuffer. A problem met
    // while priming (a track whose audio is all damaged) is logged at once.
    bool Play(const std::string& path, bool loop, int level);
    // Stops the buffer and the feeding; the positions stay.
    void Pause();
    // Plays the buffer on from where it stands and feeds it again.
    void Continue();
    // Stops and drops the buffer, the decoder and the file.
    void Close();

    bool IsOpen() const;
    // Open, fed, and the buffer playing.
    bool IsPlaying() const;
    // Both apply only while a track is open.
    void SetLevel(int level);
    void SetPan(int pan);
    // The level last given to the buffer.
    int AppliedLevel() const;

    // The channel's own volume, 0..1; kept by the main thread.
    double Volume() const { return volume_; }
    void SetVolume(double volume) { volume_ = volume; }

    // One pass of the worker, now: tests that move the device by hand keep
    // the stream up with it.
    void Fill();

private:
    struct FileCloser {
        void operator()(GFile* file) const;
    };

    void Run();
    void FillLocked();
    // Decodes into `bytes` bytes at `at`; the rest is zeroed once the track
    // has ended. Answers the bytes of sound written.
    std::size_t Feed(std::uint8_t* at, std::size_t bytes);
    // Back to the start of the track for the next loop; false when it cannot.
    bool Rewind();
    // Notes where the last sample lies, `bytes` after the write position,
    // seen from the play cursor at `play`.
    void MarkEnd(std::size_t bytes, std::size_t play);
    // Counts the play cursor's way to the end mark; stops at it.
    void FollowEnd(std::size_t play);
    // Writes what went wrong while streaming to the log (main thread only).
    void ReportProblem() const;

    SoundMixer& mixer_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::thread worker_;

    // Guarded by mutex_.
    bool running_ = true;
    bool playing_ = false;
    bool loop_ = false;
    bool ended_ = false;        // the decoder ran dry and the rest is silence
    bool endPending_ = false;   // the end is marked; the buffer stops when it is reached
    std::size_t toEnd_ = 0;     // bytes from the last seen play cursor to the end
    std::size_t lastPlay_ = 0;  // play cursor at the last pass
    std::size_t write_ = 0;     // the next byte of the buffer to fill
    int level_ = kSoundVolumeMin;
    GString path_;
    GString problem_;               // the first problem of an earlier turn, or a failed rewind
    mutable bool reported_ = false;  // the track's problem is in the log
    std::unique_ptr<GFile, FileCloser> file_;
    GUnique<OggStream> stream_;
    GUnique<SoundBuffer> buffer_;

    double volume_ = 1.0;  // main thread only
};
