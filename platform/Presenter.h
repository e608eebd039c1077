// Where finished frames go: a window on the screen, or nothing (tests, the
// script runner). The display hands over its back buffer once per frame.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

class Presenter {
public:
    // 256 levels per channel, 0..65535, the same for red, green and blue.
    using GammaRamp = std::array<std::uint16_t, 256>;

    virtual ~Presenter() = default;
    // Gets ready to show frames of this size on the window (a handle the
    // shell gave the scripts); false when there is nothing to show them on.
    virtual bool Open(std::uintptr_t window, int width, int height, bool fullScreen) = 0;
    virtual void Close() = 0;
    // Shows a frame of 16-bit pixels (5-6-5, or 5-5-5), rows `pitch` pixels
    // apart, with the gamma ramp applied.
    virtual void Present(const std::uint16_t* pixels, int width, int height, int pitch, bool is565) = 0;
    virtual void SetGamma(const GammaRamp& ramp) = 0;
    // The size of the area frames are shown in.
    virtual int ClientWidth() const = 0;
    virtual int ClientHeight() const = 0;
};

// Keeps the last frame in memory and shows it nowhere.
class HeadlessPresenter : public Presenter {
public:
    bool Open(std::uintptr_t window, int width, int height, bool fullScreen) override;
    void Close() override;
    void Present(const std::uint16_t* pixels, int width, int height, int pitch, bool is565) override;
    void SetGamma(const GammaRamp& ramp) override { gamma_ = ramp; }
    int ClientWidth() const override { return width_; }
    int ClientHeight() const override { return height_; }

    // The last frame as shown: rows packed, the gamma ramp applied.
    const std::vector<std::uint16_t>& LastFrame() const { return frame_; }
    int Frames() const { return frames_; }
    const GammaRamp& Gamma() const { return gamma_; }

private:
    std::vector<std::uint16_t> frame_;
    int width_ = 0;
    int height_ = 0;
    int frames_ = 0;
    GammaRamp gamma_{};
};

// Each 16-bit pixel with the ramp applied to its channels.
void Presenter_ApplyGamma(std::uint16_t* pixels, std::size_t count, bool is565, const Presenter::GammaRamp& ramp);
