// Start-up of whole processes on an X display: exec to first paint (the first
// damage the X server reports anywhere on the screen) and peak memory, of
// kx4816n-tool beside a bare Qt window of the same size with one Chinese
// caption; then the tool's idle CPU and wake-ups with its port open on the
// simulated sensor. Run under Xvfb without a window manager:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench/bench_startup [runs]
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Run
{
    double firstPaintMs = -1;
    double cpuMs = 0;
    double peakMiB = 0;
};

struct Screen
{
    xcb_connection_t *connection = nullptr;
    xcb_damage_damage_t damage = 0;
    uint8_t damageEvent = 0;

    bool open()
    {
        connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection))
            return false;
        const xcb_query_extension_reply_t *ext = xcb_get_extension_data(connection, &xcb_damage_id);
        if (!ext || !ext->present)
            return false;
        damageEvent = ext->first_event + XCB_DAMAGE_NOTIFY;
        free(xcb_damage_query_version_reply(connection, xcb_damage_query_version(connection, 1, 1), nullptr));
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        damage = xcb_generate_id(connection);
        xcb_damage_create(connection, damage, root, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        xcb_flush(connection);
        return true;
    }

    void forget()
    {
        xcb_damage_subtract(connection, damage, XCB_NONE, XCB_NONE);
        free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection))
            free(event);
    }

    // Waits for the first damage; false after the time-out.
    bool waitForPaint(int timeoutMs)
    {
        const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < until) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
                const bool painted = (event->response_type & 0x7f) == damageEvent;
                free(event);
                if (painted)
                    return true;
            }
            pollfd fd{xcb_get_file_descriptor(connection), POLLIN, 0};
            poll(&fd, 1, 5);
        }
        return false;
    }
};

pid_t Start(const std::vector<std::string> &command, bool quiet = false)
{
    std::fflush(stdout); // a child that reopens stdout must not print our lines again
    const pid_t pid = fork();
    if (pid == 0) {
        if (quiet && (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)))
            _exit(126);
        std::vector<char *> argv;
        for (const std::string &arg : command)
            argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// VmHWM, which the kernel sums exactly. wait4's ru_maxrss is taken from the
// per-CPU counts without folding them in: up to 0.7 MiB short here for a
// process whose threads ran on several cores, less for one that stayed on one.
double PeakResidentMiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

Run Measure(Screen &screen, const std::vector<std::string> &command)
{
    Run run;
    screen.forget();
    const auto start = Clock::now();
    const pid_t pid = Start(command, true);
    if (screen.waitForPaint(10000))
        run.firstPaintMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // What the process still does right after its first paint belongs to its start-up.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    run.peakMiB = PeakResidentMiB(pid);
    kill(pid, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    return run;
}

double Quantile(std::vector<double> values, double q)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[std::size_t(q * double(values.size() - 1) + 0.5)];
}

double Median(const std::vector<double> &values)
{
    return Quantile(values, 0.5);
}

// "median (first quartile-third quartile)": the spread of the runs beside the figure.
std::string Spread(const std::vector<double> &values)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.1f (%.1f-%.1f)", Median(values), Quantile(values, 0.25), Quantile(values, 0.75));
    return text;
}

struct Figures
{
    std::vector<double> paint, cpu, peak;
    void add(const Run &run)
    {
        if (run.firstPaintMs >= 0)
            paint.push_back(run.firstPaintMs);
        cpu.push_back(run.cpuMs);
        peak.push_back(run.peakMiB);
    }
};

// Context switches of every thread, and CPU ticks, of a running process.
struct Activity
{
    long long switches = 0;
    long long ticks = 0;
};

Activity ActivityOf(pid_t pid)
{
    Activity activity;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    if (DIR *dir = opendir(tasks.c_str())) {
        while (dirent *entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            std::ifstream status(tasks + "/" + entry->d_name + "/status");
            std::string line;
            while (std::getline(status, line)) {
                if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                    activity.switches += std::atoll(line.substr(line.find(':') + 1).c_str());
            }
        }
        closedir(dir);
    }
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close != std::string::npos) {
        std::vector<std::string> fields;
        std::size_t at = close + 2;
        while (at < text.size()) {
            const std::size_t space = text.find(' ', at);
            fields.push_back(text.substr(at, space - at));
            if (space == std::string::npos)
                break;
            at = space + 1;
        }
        if (fields.size() > 13)
            activity.ticks = std::atoll(fields[11].c_str()) + std::atoll(fields[12].c_str());
    }
    return activity;
}

void Idle(Screen &screen, int seconds)
{
    const pid_t sim = Start({SIM_BINARY, "--com", "1"}, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    screen.forget();
    const pid_t tool = Start({TOOL_BINARY}, true);
    screen.waitForPaint(10000);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const Activity before = ActivityOf(tool);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const Activity after = ActivityOf(tool);
    screen.forget();
    const bool painted = screen.waitForPaint(10);
    std::printf("idle, port open on the simulated sensor, %d s: %lld wake-ups (context switches), %lld CPU ticks, %s\n",
                seconds, after.switches - before.switches, after.ticks - before.ticks,
                painted ? "painted" : "no paint");
    kill(tool, SIGTERM);
    waitpid(tool, nullptr, 0);
    kill(sim, SIGTERM);
    waitpid(sim, nullptr, 0);
}

} // namespace

int main(int argc, char *argv[])
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 20;
    // No ports of ours: the tool starts as on a PC with no sensor attached, silently.
    char runtime[] = "/tmp/bench-startup-XXXXXX";
    if (!mkdtemp(runtime))
        return 1;
    setenv("XDG_RUNTIME_DIR", runtime, 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    Screen screen;
    if (!screen.open()) {
        std::fprintf(stderr, "needs an X display with the DAMAGE extension (run under xvfb-run)\n");
        return 1;
    }
    Figures tool, bare;
    Measure(screen, {TOOL_BINARY}); // warm the file cache for both
    Measure(screen, {BARE_BINARY});
    for (int i = 0; i < runs; ++i) {
        tool.add(Measure(screen, {TOOL_BINARY}));
        bare.add(Measure(screen, {BARE_BINARY}));
    }
    std::printf("median (quartiles) of %d runs, each of ours followed by one of the bare window\n", runs);
    std::printf("start-up, exec to first paint: kx4816n-tool %s ms, bare window %s ms (%.2f x)\n",
                Spread(tool.paint).c_str(), Spread(bare.paint).c_str(), Median(tool.paint) / Median(bare.paint));
    std::printf("start-up CPU to 300 ms after first paint: kx4816n-tool %s ms, bare window %s ms (%.2f x)\n",
                Spread(tool.cpu).c_str(), Spread(bare.cpu).c_str(), Median(tool.cpu) / Median(bare.cpu));
    std::printf("peak memory: kx4816n-tool %s MiB, bare window %s MiB (%.2f x)\n", Spread(tool.peak).c_str(),
                Spread(bare.peak).c_str(), Median(tool.peak) / Median(bare.peak));
    // With COM1 linked (the simulator, or an operator's ln -s) the port is opened
    // without the system's port list being enumerated.
    const pid_t sim = Start({SIM_BINARY, "--com", "1"}, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Figures linked, linkedBare;
    for (int i = 0; i < runs; ++i) {
        linked.add(Measure(screen, {TOOL_BINARY}));
        linkedBare.add(Measure(screen, {BARE_BINARY}));
    }
    kill(sim, SIGTERM);
    waitpid(sim, nullptr, 0);
    std::printf("start-up with COM1 linked to the simulated sensor: kx4816n-tool %s ms to first paint "
                "(%.2f x the bare window's %s ms), %s ms CPU, %s MiB peak (%.2f x)\n",
                Spread(linked.paint).c_str(), Median(linked.paint) / Median(linkedBare.paint),
                Spread(linkedBare.paint).c_str(), Spread(linked.cpu).c_str(), Spread(linked.peak).c_str(),
                Median(linked.peak) / Median(linkedBare.peak));
    Idle(screen, 10);
    rmdir(runtime);
    return 0;
}
