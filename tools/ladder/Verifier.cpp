/*
 * Judges one recording for the ladder, going from the cheap checks to the costly one: it reads the
 * file, compares names, arena and tuning with the pairing, then plays it back in a child process
 * under a time bound. The first check that fails ends the work with a reason in the report. After
 * a successful playback the report takes the tanks' armour from the child's output and the winner,
 * updates and controls from the recording, and a clip may be drawn.
 */
#include "Verifier.h"

#include "replay/Replay.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// status is the exit code, or -1 when the child was never started or did not exit by itself, so 0
// alone means success.
struct Child {
    int status = -1;
    bool timedOut = false;
    std::string out;
    double cpu = 0;
};

// Runs argv with stdout read into out, killed after `seconds`.
Child runBounded(const std::vector<std::string>& argv, int seconds) {
    Child c;
    int pipefd[2];
    // O_CLOEXEC keeps the pipe out of children that other workers start meanwhile; a copy of the
    // write end held there would put off the end of file.
    if (pipe2(pipefd, O_CLOEXEC) != 0)
        return c;
    const pid_t pid = fork();
    if (pid < 0) {
        close(pipefd[0]);
        close(pipefd[1]);
        return c;
    }
    if (pid == 0) {
        // dup2 leaves descriptor 1 without the close-on-exec flag, so it outlives execv while the
        // two pipe ends close.
        dup2(pipefd[1], 1);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0)
            dup2(null, 2);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only when execv failed; _exit ends the child without running the parent's exit
        // handlers or flushing its buffers.
        _exit(127);
    }
    close(pipefd[1]);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    char buffer[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              end - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            c.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd p{pipefd[0], POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0)
            continue;
        const ssize_t n = read(pipefd[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        // Output past 1 MiB is read and thrown away, since a child facing a full pipe would block
        // until its time ran out.
        if (c.out.size() < (1u << 20))
            c.out.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipefd[0]);
    int status = 0;
    rusage usage;
    wait4(pid, &status, 0, &usage);
    c.cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
            (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    c.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return c;
}

bool sameTuning(const Constants& a, const Constants& b) {
    for (const TuningKey& k : TUNING_KEYS) {
        if (!k.matchValue)
            continue;
        switch (k.kind) {
        case TuningKind::Bool:
            if (a.*k.boolField != b.*k.boolField)
                return false;
            break;
        case TuningKind::Int:
            if (a.*k.intField != b.*k.intField)
                return false;
            break;
        case TuningKind::Float:
            // Bytes are compared, so 0.0 and -0.0 differ, and equal NaN patterns match.
            if (std::memcmp(&(a.*k.floatField), &(b.*k.floatField), sizeof(float)) != 0)
                return false;
            break;
        }
    }
    return true;
}

// The arena as drawn: every tile's kind and both start cells (mirror flags
// are drawn at random by each loading, and a match may run with any).
bool sameArena(const Arena& a, const Arena& b) {
    return std::memcmp(a.tiles, b.tiles, sizeof a.tiles) == 0 &&
           a.greenStart.row == b.greenStart.row && a.greenStart.column == b.greenStart.column &&
           a.redStart.row == b.redStart.row && a.redStart.column == b.redStart.column;
}

} // namespace

VerifyResult verifyRecording(const VerifyJob& job) {
    VerifyResult out;
    out.matchId = job.matchId;
    out.side = job.side;
    RecordingReport& r = out.report;
    // Set before the checks: a recording refused below still counts as one that was sent.
    r.received = true;
    r.ending = job.ending;
    auto fail = [&](const std::string& why) {
        r.verified = false;
        r.why = why;
        return out;
    };
    Replay replay;
    const ReplayReadResult read = readReplayFile(job.path, replay);
    if (!read.ok)
        return fail("it cannot be read (" + read.text() + ")");
    for (int t = 0; t < 2; ++t)
        if (replay.players[t].name != job.names[t])
            return fail("it names " + replay.players[t].name + " where " + job.names[t] +
                        " was paired");
    if (!sameArena(replay.arena, job.arena))
        return fail("it was played on another arena than the one drawn");
    if (!sameTuning(replay.constants, job.tuning))
        return fail("it was played with other tuning values than the ladder's");
    const Child run =
        runBounded({job.sim, "--replay", job.path, "--every", "1000000000"}, job.seconds);
    out.cpuSeconds = run.cpu;
    if (run.timedOut)
        return fail("its playback took longer than " + std::to_string(job.seconds) + " s");
    if (run.status != 0)
        return fail(run.out.find("mismatch result") != std::string::npos
                        ? "it ends otherwise than it says"
                        : "it plays otherwise than recorded");
    // The last tick line gives both tanks' armour.
    std::istringstream lines(run.out);
    std::string line, lastTick;
    while (std::getline(lines, line))
        if (line.rfind("tick ", 0) == 0)
            lastTick = line;
    std::istringstream words(lastTick);
    std::vector<std::string> w;
    for (std::string x; words >> x;)
        w.push_back(x);
    // tick I left L green X Y BODY GUN SPEED LEVER HEAT ARMOR RELOAD red ...
    if (w.size() >= 24) {
        // Words count from 0: green is word 4 and its ARMOR word 12; red is word 14 and its ARMOR
        // word 22, ten further on.
        r.armor[0] = std::strtof(w[12].c_str(), nullptr);
        r.armor[1] = std::strtof(w[22].c_str(), nullptr);
    }
    r.verified = true;
    r.over = replay.result.over && replay.result.ending == ENDING_DECIDED;
    r.winner = replay.result.winner;
    r.updates = replay.updates;
    r.controls.reserve(static_cast<std::size_t>(replay.updates));
    for (const ReplayRun& run : replay.runs)
        r.controls.insert(r.controls.end(), run.count, run.controls);
    // A clip already there is kept. One that fails to draw changes nothing in the verdict, as the
    // result is ignored.
    if (!job.clip.empty() && access(job.clip.c_str(), F_OK) != 0) {
        const double seconds = replay.updates / double(replay.constants.logicUpdatesPerSecond);
        char from[32];
        // 3000 updates at 50 a second last 60 s and give "50.0", the last ten seconds; a match of
        // ten seconds or less gives "0.0".
        std::snprintf(from, sizeof from, "%.1f", seconds > 10 ? seconds - 10 : 0.0);
        runBounded({job.sim, "--replay", job.path, "--gif", job.clip, "--from", from},
                   job.seconds * 3);
    }
    return out;
}
