// A sound card made of a FIFO: SDL's ALSA driver plays into ALSA's `file`
// plugin (over `null`), which writes the sound into the FIFO, and this reads
// it as a card would play it: a byte is heard at the card's own clock, 48 kHz
// stereo float from the first byte on, and it takes no more than 1 ms ahead
// of that clock, so the pipe fills and its back-pressure paces the writer.
// What the pipe and ALSA hold is therefore latency the program waits for, as
// it would wait for a card's buffer.
#pragma once

#include "support/run_figures.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bench
{

class FifoCard
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr double kBytesPerSecond = 48000.0 * 2 * sizeof(float);
    static constexpr std::size_t kFrameBytes = 2 * sizeof(float);
    // The card's own buffer: how far ahead of its clock it takes bytes.
    static constexpr std::size_t kReadAheadBytes = 48 * kFrameBytes;

    static Clock::duration Bytes(std::size_t n)
    {
        return std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(double(n) / kBytesPerSecond));
    }

    // An .asoundrc that makes ALSA's default device write into fifo, in the
    // program's own format (48 kHz stereo float: `raw` writes it as it comes).
    static std::string AlsaConfig(const std::string &fifo)
    {
        return "pcm.!default {\n  type file\n  slave.pcm \"null\"\n  file \"" + fifo +
               "\"\n  format \"raw\"\n}\n";
    }

    // Opens the FIFO's read end, before any writer, so its open never
    // blocks; pipeBytes > 0 sizes the pipe.
    FifoCard(const std::string &fifo, int pipeBytes) : fifo_(fifo), pipeBytes_(pipeBytes)
    {
        Open();
    }
    ~FifoCard()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    FifoCard(const FifoCard &) = delete;
    FifoCard &operator=(const FifoCard &) = delete;

    int Fd() const { return fd_; }

    // Whether the card takes bytes now.
    bool MayRead(Clock::time_point now) const
    {
        return !clock_ || *clock_ - Bytes(kReadAheadBytes) <= now;
    }

    // Reads what waits, at most the read-ahead; each frame is handed to heard
    // with the moment the card plays it.  Gives the bytes read; 0 when the
    // writer closed (the card then waits for the next one: a program may
    // open the device more than once), -1 when nothing waited.
    ssize_t Read(const std::function<void(Clock::time_point at, const float *frame)> &heard)
    {
        std::vector<unsigned char> buf(kReadAheadBytes);
        const ssize_t n = read(fd_, buf.data(), buf.size());
        if (n == 0) {
            close(fd_);
            Open();
            return 0;
        }
        if (n < 0)
            return -1;
        // A full read found the bytes waiting: were this reader late, a card
        // would not have been, so its clock holds.  A short one is the writer
        // late (an underrun): the card plays on from now.
        const auto readAt = Clock::now();
        auto at = clock_.value_or(readAt);
        if (readAt > at && std::size_t(n) < buf.size()) {
            slip_ += readAt - at;
            at = readAt;
        }
        for (std::size_t i = 0; i + kFrameBytes <= std::size_t(n); i += kFrameBytes) {
            float frame[2];
            std::memcpy(frame, buf.data() + i, sizeof frame);
            heard(at + Bytes(i), frame);
        }
        clock_ = at + Bytes(std::size_t(n));
        return n;
    }

    // The time the card's clock lost to underruns.
    Clock::duration Slip() const { return slip_; }

private:
    void Open()
    {
        fd_ = open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0)
            Die("cannot open the FIFO");
        if (pipeBytes_ > 0 && fcntl(fd_, F_SETPIPE_SZ, pipeBytes_) < 0)
            Die("F_SETPIPE_SZ failed");
    }

    std::string fifo_;
    int pipeBytes_;
    int fd_ = -1;
    std::optional<Clock::time_point> clock_; // when the next byte is heard
    Clock::duration slip_{};
};

} // namespace bench
