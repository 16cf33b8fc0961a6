// The peer of active upload: a plain POSIX reader of the sensor's 11-byte upload
// frames, as a small C program would listen (raw line, VMIN of a frame, a blocking
// read per frame, no frame finding, no window), printing its CPU per frame and
// its wake-ups per frame. Used by bench_line --upload.
//   bench_uploadreader DEVICE BAUD SECONDS
#include "processusage.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int FrameLength = 11;

speed_t Speed(int baud)
{
    return baud == 19200 ? B19200 : baud == 4800 ? B4800 : B9600;
}

double NowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s DEVICE BAUD SECONDS\n", argv[0]);
        return 2;
    }
    const int fd = ::open(argv[1], O_RDWR | O_NOCTTY);
    termios tio{};
    if (fd < 0 || ::tcgetattr(fd, &tio) != 0) {
        std::perror("uploadreader");
        return 1;
    }
    cfmakeraw(&tio);
    cfsetspeed(&tio, Speed(std::atoi(argv[2])));
    tio.c_cc[VMIN] = FrameLength;
    tio.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &tio);
    const double endMs = NowMs() + std::atof(argv[3]) * 1e3;
    const double cpuBefore = CpuMs();
    const long wakeUpsBefore = WakeUps();
    long bytes = 0;
    char buffer[256];
    while (NowMs() < endMs) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        bytes += n;
    }
    const long frames = bytes / FrameLength;
    const double cpu = CpuMs() - cpuBefore;
    std::printf("reader %ld %.4f %.2f %.3f\n", frames, cpu / double(frames > 0 ? frames : 1),
                double(WakeUps() - wakeUpsBefore) / double(frames > 0 ? frames : 1), 100 * cpu / (std::atof(argv[3]) * 1e3));
    ::close(fd);
    return 0;
}
