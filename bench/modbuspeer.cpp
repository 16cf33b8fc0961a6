// The peer: a libmodbus RTU client reading the six live registers of unit 1 at
// a fixed interval, printing its CPU and wake-ups per transaction and its longest
// transaction (how long it stood still). Used by bench_line.
//   bench_libmodbus DEVICE BAUD INTERVAL_MS SECONDS
#include "processusage.h"

#include <modbus.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>


namespace {

void Advance(timespec &at, long ms)
{
    at.tv_nsec += ms * 1000000L;
    at.tv_sec += at.tv_nsec / 1000000000L;
    at.tv_nsec %= 1000000000L;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s DEVICE BAUD INTERVAL_MS SECONDS\n", argv[0]);
        return 2;
    }
    const int baud = std::atoi(argv[2]);
    const long interval = std::atol(argv[3]);
    const long polls = std::atol(argv[4]) * 1000 / interval;
    modbus_t *ctx = modbus_new_rtu(argv[1], baud, 'N', 8, 1);
    if (!ctx || modbus_set_slave(ctx, 1) != 0 || modbus_connect(ctx) != 0) {
        std::fprintf(stderr, "libmodbus: %s\n", modbus_strerror(errno));
        return 1;
    }
    modbus_set_response_timeout(ctx, 0, 500000);
    uint16_t registers[6];
    long answered = 0;
    timespec at{};
    clock_gettime(CLOCK_MONOTONIC, &at);
    const double cpuBefore = CpuMs();
    const long wakeUpsBefore = WakeUps();
    double longestMs = 0;
    for (long i = 0; i < polls; ++i) {
        timespec before{};
        clock_gettime(CLOCK_MONOTONIC, &before);
        if (modbus_read_registers(ctx, 0, 6, registers) == 6)
            ++answered;
        timespec after{};
        clock_gettime(CLOCK_MONOTONIC, &after);
        const double ms = double(after.tv_sec - before.tv_sec) * 1e3 + double(after.tv_nsec - before.tv_nsec) / 1e6;
        longestMs = ms > longestMs ? ms : longestMs;
        Advance(at, interval);
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
    }
    const double cpu = CpuMs() - cpuBefore;
    const long wakeUps = WakeUps() - wakeUpsBefore;
    std::printf("libmodbus %ld %ld %.4f %.2f %.1f\n", polls, answered, cpu / double(polls), double(wakeUps) / double(polls),
                longestMs);
    modbus_close(ctx);
    modbus_free(ctx);
    return 0;
}
