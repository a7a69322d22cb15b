// The ladder's readers: whatever arrives, decodeLadder returns a fault or a
// message that is written back byte for byte as it came (a request with the
// sequence, key and signature it came with); a request's signature is checked
// without harm; the stream framer cuts the same bytes, fed in two pieces, into
// frames no larger than it allows; and a key file's text that reads gives a
// key whose own file reads back to the same key.
#include "FuzzInput.h"
#include "ladder/Identity.h"
#include "ladder/LadderProtocol.h"

#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::uint8_t challenge[LADDER_CHALLENGE_SIZE] = {7, 1, 7};

    LadderMessage m;
    const LadderFault fault = decodeLadder(data, size, m);
    FUZZ_CHECK(fault >= LadderFault::None && fault < LadderFault::Count);
    if (fault == LadderFault::None) {
        const std::vector<std::uint8_t> again = encodeLadderAsRead(m);
        FUZZ_CHECK(again.size() == size + 4 && std::memcmp(again.data() + 4, data, size) == 0);
        if (ladderIsRequest(m.type)) {
            FUZZ_CHECK(m.signedSize + LADDER_SIGNATURE_SIZE == size);
            // A signature of the fuzzer's making is never a valid one.
            FUZZ_CHECK(!ladderSignatureValid(data, m, challenge));
        }
    }

    // The same bytes as a stream, cut at a point the first byte picks.
    LadderFramer framer;
    const std::size_t cut = size > 0 ? data[0] % (size + 1) : 0;
    framer.add(data, cut);
    std::vector<std::uint8_t> body;
    std::size_t taken = 0;
    while (framer.next(body)) {
        FUZZ_CHECK(body.size() >= LADDER_HEADER_SIZE && body.size() <= LADDER_MAX_FRAME);
        taken += 4 + body.size();
    }
    framer.add(data + cut, size - cut);
    while (framer.next(body)) {
        FUZZ_CHECK(body.size() >= LADDER_HEADER_SIZE && body.size() <= LADDER_MAX_FRAME);
        taken += 4 + body.size();
    }
    FUZZ_CHECK(taken + framer.buffered() == size);

    // The key file.
    LadderKey key;
    if (parseLadderKeyFile(std::string(reinterpret_cast<const char*>(data), size), key)) {
        LadderKey back;
        FUZZ_CHECK(parseLadderKeyFile(ladderKeyFileText(key), back));
        FUZZ_CHECK(std::memcmp(back.publicKey, key.publicKey, sizeof key.publicKey) == 0);
    }
    return 0;
}
