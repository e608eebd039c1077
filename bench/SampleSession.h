// The sample game started headless as the program starts it, in a copy of
// its built tree that the session removes again.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

class SampleSession {
public:
    // name: a word for the copy's folder. Ok() is false when the sample tree
    // is not built.
    explicit SampleSession(const std::string& name);
    ~SampleSession();
    SampleSession(const SampleSession&) = delete;
    SampleSession& operator=(const SampleSession&) = delete;

    bool Ok() const { return ok_; }
    const std::filesystem::path& Folder() const { return folder_; }
    // When the engine began to start (after the tree was copied).
    std::chrono::steady_clock::time_point Started() const { return started_; }
    // Writes the level "Crowd": the village's map and ground with `count`
    // villagers spread over its walkable cells.
    void MakeCrowd(int count) const;
    // Frames the headless presenter has shown since the engine started.
    static int PresentedFrames();

private:
    bool ok_ = false;
    std::filesystem::path previous_;
    std::filesystem::path folder_;
    std::chrono::steady_clock::time_point started_;
};
