// The audio output the preview player writes interleaved signed 16-bit PCM blocks to.
#pragma once

namespace vel {

class AudioRender {
public:
    virtual void Configure(int channels, int sampleRate) = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Rewind() = 0;
    // Releases the device; the render configures itself again on the next Write.
    virtual void Stop() = 0;
    virtual bool Write(const unsigned char* data, int bytes) = 0;
    // Queued audio not heard yet.
    virtual int GetLantencyUs() = 0;
    // Queued audio not played yet, to the device's played count: the playing buffer counts only
    // its part still to play.
    virtual int GetPendingUs() { return GetLantencyUs(); }
    virtual void SetVolume(double gain) = 0;
    virtual double GetVolume() = 0;
    virtual ~AudioRender() = default;
};

}  // namespace vel
