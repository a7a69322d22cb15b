// How many rooms one meeting service instance registers and matches on one
// core, its sockets aside: each iteration is a whole room's life through the
// service's datagram handler (decoding, rooms, rate limits, relay logins and
// encoding included): the host creates, the guest joins, both publish a
// description of typical size, the host learns the guest, the host leaves.
#include "MeetService.h"

#include <benchmark/benchmark.h>
#include <cstring>

namespace {

struct Exchange {
    explicit Exchange(MeetService& s) : service(s) {}
    MeetService& service;
    MeetTime now{1000, 1800000000};
    std::uint8_t in[MEET_MAX_PACKET];
    std::uint8_t out[MEET_MAX_PACKET];
    MeetMessage request;
    MeetMessage answer;

    bool ask(const MeetAddress& from) {
        const std::size_t n = encodeMeet(request, in);
        const std::size_t a = service.handle(in, n, from, now, out);
        return a > 0 && decodeMeet(out, a, answer) == MeetFault::None;
    }
};

void BM_RoomLife(benchmark::State& state) {
    MeetConfig config;
    config.relaySecret = "benchmark secret";
    config.roomPort = 27533;
    config.capacity = 65536;
    config.createsPerWindow = 1u << 30;
    config.joinsPerWindow = 1u << 30;
    config.prefixCreatesPerWindow = 1u << 30;
    config.prefixJoinsPerWindow = 1u << 30;
    SeededMeetRandom random{99};
    static MeetService* service = nullptr;
    service = new MeetService(config, random, MeetTime{1000, 1800000000});
    Exchange x(*service);
    static char description[600];
    std::memset(description, 'a', sizeof description);
    std::uint32_t sender = 0;
    std::uint64_t nonce = 0;
    char code[MEET_CODE_LENGTH + 1];
    std::uint8_t hostToken[MEET_TOKEN_SIZE], guestToken[MEET_TOKEN_SIZE];
    for (auto _ : state) {
        // Each room from two new addresses, as rooms from many homes would come.
        const MeetAddress host = meetIpv4(0x0B000000 + (sender++ & 0xFFFFFF), 40000);
        const MeetAddress guest = meetIpv4(0x0C000000 + (sender & 0xFFFFFF), 40001);
        x.request = MeetMessage{};
        x.request.type = MEET_CREATE;
        x.request.nonce = ++nonce;
        x.request.localCount = 2;
        x.request.locals[0] = meetIpv4(0xC0A80102, 27531);
        x.request.locals[1] = meetIpv4(0x0A000002, 27531);
        if (!x.ask(host) || x.answer.type != MEET_ROOM) {
            state.SkipWithError("create failed");
            break;
        }
        std::memcpy(code, x.answer.code, sizeof code);
        std::memcpy(hostToken, x.answer.token, MEET_TOKEN_SIZE);
        x.request.type = MEET_JOIN;
        x.request.nonce = ++nonce;
        std::memcpy(x.request.code, code, sizeof code);
        if (!x.ask(guest) || x.answer.type != MEET_ROOM) {
            state.SkipWithError("join failed");
            break;
        }
        std::memcpy(guestToken, x.answer.token, MEET_TOKEN_SIZE);
        const struct {
            const MeetAddress* from;
            const std::uint8_t* token;
            bool publish;
        } updates[] = {
            {&host, hostToken, true}, {&guest, guestToken, true}, {&host, hostToken, false}};
        for (const auto& u : updates) {
            x.request = MeetMessage{};
            x.request.type = MEET_UPDATE;
            x.request.nonce = ++nonce;
            std::memcpy(x.request.code, code, sizeof code);
            std::memcpy(x.request.token, u.token, MEET_TOKEN_SIZE);
            if (u.publish) {
                x.request.descriptionLength = sizeof description;
                std::memcpy(x.request.description, description, sizeof description);
            }
            x.ask(*u.from);
        }
        x.request.type = MEET_LEAVE;
        x.request.nonce = ++nonce;
        x.request.descriptionLength = 0;
        std::memcpy(x.request.token, hostToken, MEET_TOKEN_SIZE);
        if (!x.ask(host) || x.answer.type != MEET_LEFT) {
            state.SkipWithError("leave failed");
            break;
        }
        x.now.steady += (sender & 1023) == 0; // a second passes now and then
    }
    state.counters["rooms/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    delete service;
}
BENCHMARK(BM_RoomLife);

} // namespace

BENCHMARK_MAIN();
