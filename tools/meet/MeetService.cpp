#include "MeetService.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <nettle/base64.h>
#include <nettle/hmac.h>

namespace {

bool sameToken(const std::uint8_t* a, const std::uint8_t* b) {
    std::uint8_t diff = 0; // every byte looked at: the time says nothing of where they differ
    for (int i = 0; i < MEET_TOKEN_SIZE; ++i)
        diff = static_cast<std::uint8_t>(diff | (a[i] ^ b[i]));
    return diff == 0;
}

// The part of an address that rate limits count by: the host, not its port.
MeetAddress hostOf(const MeetAddress& a) {
    MeetAddress h = a;
    // Requests from ports 4000 and 4001 of one host thus share one limit.
    h.port = 0;
    return h;
}

// Each step can be undone, so two different inputs never give the same result, while a change in
// one bit spreads over the whole value.
std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ull;
    x ^= x >> 33;
    return x;
}

// The first byte becomes the highest, whatever the byte order of the machine: seven zero bytes and
// then 5 give 5.
std::uint64_t read64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = v << 8 | p[i];
    return v;
}

} // namespace

void hmacSha1Base64(const std::string& key, const char* text, char out[MEET_MAX_LOGIN + 1]) {
    hmac_sha1_ctx ctx;
    hmac_sha1_set_key(&ctx, key.size(), reinterpret_cast<const std::uint8_t*>(key.data()));
    hmac_sha1_update(&ctx, std::strlen(text), reinterpret_cast<const std::uint8_t*>(text));
    std::uint8_t digest[SHA1_DIGEST_SIZE];
    hmac_sha1_digest(&ctx, sizeof digest, digest);
    // The 20-byte digest becomes 28 characters. The encoder writes no terminator, so the extra
    // zeroed byte ends the string.
    char encoded[BASE64_ENCODE_RAW_LENGTH(SHA1_DIGEST_SIZE) + 1] = {};
    base64_encode_raw(encoded, sizeof digest, digest);
    std::snprintf(out, MEET_MAX_LOGIN + 1, "%s", encoded);
}

// The password is a keyed hash of the user name, which itself holds the expiry. A relay with the
// same secret can check both without a list of accounts. The user name must be complete before it
// is hashed.
void relayLogin(const std::string& secret, std::uint64_t expiry, const char* tag,
                char user[MEET_MAX_LOGIN + 1], char password[MEET_MAX_LOGIN + 1]) {
    std::snprintf(user, MEET_MAX_LOGIN + 1, "%llu:%s", static_cast<unsigned long long>(expiry),
                  tag);
    hmacSha1Base64(secret, user, password);
}

MeetService::MeetService(const MeetConfig& config, MeetRandom& random, const MeetTime& started)
    : config_(config), random_(random), started_(started), rooms_(config.capacity),
      limits_(config.limiterSlots), prefixCounts_(2 * std::size_t{config.capacity}) {
    std::uint8_t key[8];
    random_.fill(key, sizeof key);
    hashKey_ = read64(key);
    const char* purpose = "ferrovox-meet room tokens";
    hmac_sha256_ctx ctx;
    hmac_sha256_set_key(&ctx, config_.relaySecret.size(),
                        reinterpret_cast<const std::uint8_t*>(config_.relaySecret.data()));
    hmac_sha256_update(&ctx, std::strlen(purpose), reinterpret_cast<const std::uint8_t*>(purpose));
    hmac_sha256_digest(&ctx, sizeof tokenKey_, tokenKey_);
    roomsPerPrefix_ = config_.roomsPerPrefix ? config_.roomsPerPrefix
                                             : std::max<std::uint32_t>(16, config_.capacity / 64);
}

MeetAddress MeetService::prefixOf(const MeetAddress& a) {
    MeetAddress p;
    p.family = a.family;
    const std::size_t keep = a.family == 4 ? 3 : 8;
    std::memcpy(p.bytes, a.bytes, keep);
    p.port = a.family == 4 ? 24 : 64;
    return p;
}

std::uint32_t MeetService::liveRooms(const MeetTime& now) const {
    std::uint32_t n = 0;
    for (const Room& r : rooms_)
        n += r.state == State::Live && !expired(r, now);
    return n;
}

bool MeetService::expired(const Room& room, const MeetTime& now) const {
    return now.steady >= room.lastUsed + config_.roomLifetime ||
           now.steady >= room.created + config_.roomMaxLife;
}

std::size_t MeetService::answer(const MeetMessage& m, std::size_t requestSize, std::uint8_t* out) {
    // Encoded before the length is compared, so out must have room for the longest message even if
    // nothing is sent. A client has to make its request at least as long as the answer it wants.
    const std::size_t n = encodeMeet(m, out);
    if (n > requestSize) { // never more than was sent, whatever it was
        ++counts_.ignored;
        return 0;
    }
    return n;
}

// A refusal too long for its request is dropped by answer and then counts as both refused and
// ignored.
std::size_t MeetService::refuse(std::uint64_t nonce, std::uint8_t reason, std::size_t requestSize,
                                std::uint8_t* out) {
    ++counts_.refused;
    return answer(meetError(nonce, reason), requestSize, out);
}

std::uint64_t MeetService::hashOf(const MeetAddress& a) const {
    std::uint64_t h = hashKey_ ^ (std::uint64_t{a.family} << 16 | a.port);
    for (int i = 0; i < 16; i += 8)
        h = mix(h ^ read64(a.bytes + i));
    return h;
}

// Four ways per set, chosen by a keyed hash of the address or prefix (a
// sender cannot pick which others it pushes out); a full set gives up its
// oldest window.
MeetService::Limit& MeetService::limitFor(const MeetAddress& key, const MeetTime& now) {
    const std::size_t sets = limits_.size() / 4;
    Limit* set = &limits_[(hashOf(key) % sets) * 4];
    Limit* pick = nullptr;
    for (int i = 0; i < 4; ++i)
        if (set[i].used && set[i].address == key) {
            pick = &set[i];
            break;
        }
    if (!pick) {
        pick = &set[0];
        for (int i = 0; i < 4; ++i) {
            if (!set[i].used || now.steady >= set[i].windowStart + config_.limitWindow) {
                pick = &set[i];
                break;
            }
            if (set[i].windowStart < pick->windowStart)
                pick = &set[i];
        }
        *pick = Limit{};
        pick->used = true;
        pick->address = key;
        pick->windowStart = now.steady;
    }
    if (now.steady >= pick->windowStart + config_.limitWindow) {
        pick->windowStart = now.steady;
        pick->joins = 0;
        pick->creates = 0;
    }
    return *pick;
}

// Where a network's count is, or the free entry that ends its probe. The
// table is never more than three quarters full (open() rebuilds it first),
// so every probe ends.
std::size_t MeetService::countSlot(const MeetAddress& prefix) const {
    const std::size_t mask = prefixCounts_.size() - 1;
    std::size_t at = hashOf(prefix) & mask;
    while (prefixCounts_[at].used && !(prefixCounts_[at].prefix == prefix))
        at = (at + 1) & mask;
    return at;
}

std::uint32_t MeetService::roomsOf(const MeetAddress& prefix) const {
    const PrefixCount& c = prefixCounts_[countSlot(prefix)];
    return c.used ? c.rooms : 0;
}

// Only a room being opened adds an entry: a request that makes no room
// (refused, or from a network never seen) leaves the table as it was.
void MeetService::addRoomOf(const MeetAddress& prefix) {
    PrefixCount& c = prefixCounts_[countSlot(prefix)];
    if (!c.used) {
        c.used = true;
        c.prefix = prefix;
        c.rooms = 0;
        ++prefixEntries_;
    }
    ++c.rooms;
}

// Counts again from the rooms (ending the expired ones), once the table
// holds more entries than three quarters of its size.
void MeetService::rebuildCounts(const MeetTime& now) {
    for (PrefixCount& c : prefixCounts_)
        c = PrefixCount{};
    prefixEntries_ = 0;
    for (Room& r : rooms_) {
        if (r.state != State::Live)
            continue;
        if (expired(r, now))
            r.state = State::Ended;
        else
            addRoomOf(r.prefix);
    }
}

void MeetService::open(Room& room, std::uint64_t key, const MeetAddress& prefix,
                       const MeetTime& now) {
    if (prefixEntries_ >= prefixCounts_.size() * 3 / 4)
        rebuildCounts(now);
    room = Room{};
    room.state = State::Live;
    room.key = key;
    room.lastUsed = now.steady;
    room.created = now.steady;
    room.endUnix = now.unix + config_.roomMaxLife;
    room.prefix = prefix;
    addRoomOf(prefix);
}

void MeetService::end(Room& room, State state) {
    if (room.state == State::Live) {
        PrefixCount& c = prefixCounts_[countSlot(room.prefix)];
        if (c.used && c.rooms > 0)
            --c.rooms;
    }
    room.state = state;
}

// A few slots a request: rooms that expired give their share back.
void MeetService::sweep(const MeetTime& now) {
    for (int i = 0; i < 4; ++i) {
        Room& r = rooms_[sweepAt_];
        sweepAt_ = (sweepAt_ + 1) & (rooms_.size() - 1);
        if (r.state == State::Live && expired(r, now))
            end(r, State::Ended);
    }
}

// A slot for a new room of this network: a code's random bits pick it, and a
// few draws find a free one while the table is less than full. When every
// draw finds a live room, the room never joined whose network holds the most
// rooms makes way, as long as that network holds at least two more than the
// newcomer's (so the busiest give way, and equals never push each other out).
MeetService::Room* MeetService::freeSlot(const MeetAddress& prefix, const MeetTime& now,
                                         std::uint64_t& key) {
    Room* victim = nullptr;
    std::uint64_t victimKey = 0;
    std::uint32_t victimRooms = 0;
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::uint8_t bytes[5];
        random_.fill(bytes, sizeof bytes);
        std::uint64_t k = 0;
        for (std::uint8_t b : bytes)
            k = k << 8 | b;
        Room& r = rooms_[k & (rooms_.size() - 1)];
        if (r.state == State::Live && expired(r, now))
            end(r, State::Ended);
        if (r.state != State::Live) {
            key = k;
            return &r;
        }
        if (r.hasGuest)
            continue;
        const std::uint32_t n = roomsOf(r.prefix);
        if (n > victimRooms) {
            victim = &r;
            victimKey = k;
            victimRooms = n;
        }
    }
    if (!victim || victimRooms < roomsOf(prefix) + 2)
        return nullptr;
    end(*victim, State::Ended);
    ++counts_.evicted;
    key = victimKey;
    return victim;
}

MeetService::Room* MeetService::find(const char* code, const MeetTime& now, std::uint8_t& reason) {
    reason = MEET_ERR_UNKNOWN_CODE;
    if (meetCodeInstance(code) != config_.instance)
        return nullptr;
    const std::uint64_t key = meetCodeRandom(code);
    Room& room = rooms_[key & (rooms_.size() - 1)];
    if (room.state == State::Free || room.state == State::Left || room.key != key)
        return nullptr;
    if (room.state == State::Live && expired(room, now))
        end(room, State::Ended);
    if (room.state == State::Ended) {
        reason = MEET_ERR_EXPIRED;
        return nullptr;
    }
    return &room;
}

// A side's token: when it was made (unix seconds, 4 bytes) and 12 bytes of
// HMAC-SHA256 over the code, the side and that time, keyed from the
// operator's secret. Any instance holding the secret can check it, so a
// restarted one knows its earlier run's rooms by their sides' requests.
void MeetService::makeToken(const char* code, std::uint8_t which, std::uint64_t unix,
                            std::uint8_t token[MEET_TOKEN_SIZE]) const {
    const std::uint32_t t = static_cast<std::uint32_t>(unix);
    std::uint8_t text[MEET_CODE_LENGTH + 5];
    std::memcpy(text, code, MEET_CODE_LENGTH);
    text[MEET_CODE_LENGTH] = which;
    for (int i = 0; i < 4; ++i)
        text[MEET_CODE_LENGTH + 1 + i] = token[i] = static_cast<std::uint8_t>(t >> (24 - 8 * i));
    hmac_sha256_ctx ctx;
    hmac_sha256_set_key(&ctx, sizeof tokenKey_, tokenKey_);
    hmac_sha256_update(&ctx, sizeof text, text);
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    hmac_sha256_digest(&ctx, sizeof digest, digest);
    std::memcpy(token + 4, digest, MEET_TOKEN_SIZE - 4);
}

MeetService::Side* MeetService::sideOf(const char* code, const std::uint8_t* token,
                                       const MeetAddress& from, const MeetTime& now, Room*& room,
                                       std::uint8_t& which, std::uint8_t& reason) {
    room = find(code, now, reason);
    if (room) {
        which = MEET_HOST;
        if (room->host.seen.family != 0 && sameToken(token, room->host.token))
            return &room->host;
        which = MEET_GUEST;
        if (room->hasGuest && !room->guestLeft && room->guest.seen.family != 0 &&
            sameToken(token, room->guest.token))
            return &room->guest;
        reason = MEET_ERR_UNKNOWN_CODE;
    }
    // A room of an earlier run of this instance, shortly after the start: the
    // token was made by the secret, for a room made before the start and
    // within its whole life.
    if (reason != MEET_ERR_UNKNOWN_CODE || meetCodeInstance(code) != config_.instance ||
        now.steady >= started_.steady + config_.recoverWindow)
        return nullptr;
    const std::uint64_t made = std::uint64_t{token[0]} << 24 | std::uint64_t{token[1]} << 16 |
                               std::uint64_t{token[2]} << 8 | token[3];
    if (made > started_.unix || made + config_.roomMaxLife <= now.unix)
        return nullptr;
    for (std::uint8_t side : {MEET_HOST, MEET_GUEST}) {
        std::uint8_t expected[MEET_TOKEN_SIZE];
        makeToken(code, side, made, expected);
        if (!sameToken(token, expected))
            continue;
        if (room && (side == MEET_HOST ? room->host.seen.family != 0 : room->hasGuest))
            return nullptr; // that side is back already, with another token
        if (!room) {
            const std::uint64_t key = meetCodeRandom(code);
            Room& r = rooms_[key & (rooms_.size() - 1)];
            if (r.state == State::Live || (r.state == State::Left && r.key == key))
                return nullptr; // its slot holds another room now, or it ended here
            open(r, key, prefixOf(from), now);
            r.created = now.steady - std::min<std::uint64_t>(now.steady, now.unix - made);
            r.endUnix = made + config_.roomMaxLife;
            r.relayExpiry = std::min(now.unix + config_.relayLifetime, r.endUnix);
            room = &r;
            ++counts_.recovered;
        }
        Side& s = side == MEET_HOST ? room->host : room->guest;
        s = Side{};
        std::memcpy(s.token, token, MEET_TOKEN_SIZE);
        s.seen = from; // as the service sees it now; its local addresses are lost
        room->hasGuest = room->hasGuest || side == MEET_GUEST;
        which = side;
        return &s;
    }
    return nullptr;
}

MeetMessage MeetService::roomAnswer(const Room& room, std::uint64_t nonce, const Side& side,
                                    std::uint8_t which) const {
    MeetMessage a;
    a.type = MEET_ROOM;
    a.nonce = nonce;
    meetMakeCode(config_.instance, room.key, a.code);
    a.side = which;
    std::memcpy(a.token, side.token, MEET_TOKEN_SIZE);
    a.seen = side.seen;
    a.roomPort = config_.roomPort;
    a.relayPort = config_.relayPort;
    a.relayTcpPort = config_.relayTcpPort;
    a.relayTlsPort = config_.relayTlsPort;
    a.roomLifetime = static_cast<std::uint16_t>(config_.roomLifetime);
    char tag[MEET_RELAY_TAG_LENGTH + 1];
    relayTag(side.seen, tag);
    relayLogin(config_.relaySecret, room.relayExpiry, tag, a.relayUser, a.relayPassword);
    return a;
}

// The relay counts allocations by the part of the user name after the
// expiry, so every login of one network carries the same tag: what one
// network holds of the relay is bounded there, however many rooms it makes.
// A keyed hash of the network, the key from the secret (the same tag at
// every instance and after a restart; nobody can choose another network's).
void MeetService::relayTag(const MeetAddress& seen, char out[MEET_RELAY_TAG_LENGTH + 1]) const {
    const MeetAddress network = prefixOf(seen);
    std::uint64_t h = read64(tokenKey_ + 16) ^ network.family;
    for (int i = 0; i < 16; i += 8)
        h = mix(h ^ read64(network.bytes + i));
    h = mix(h ^ read64(tokenKey_ + 24));
    for (int i = 0; i < MEET_RELAY_TAG_LENGTH; ++i)
        out[i] = MEET_CODE_ALPHABET[(h >> (5 * i)) & 31];
    out[MEET_RELAY_TAG_LENGTH] = '\0';
}

std::size_t MeetService::create(const MeetMessage& m, const MeetAddress& from, const MeetTime& now,
                                std::size_t size, std::uint8_t* out) {
    const MeetAddress prefix = prefixOf(from);
    Limit& limit = limitFor(hostOf(from), now);
    // Its answer was lost: the same room. From the same address, not
    // necessarily the same port (a game that asked over UDP and then over
    // TCP, a router that mapped the request anew).
    if (limit.hasCreate && limit.createNonce == m.nonce) {
        Room& room = rooms_[limit.createKey & (rooms_.size() - 1)];
        if (room.state == State::Live && room.key == limit.createKey &&
            hostOf(room.host.seen) == hostOf(from) && !expired(room, now))
            return answer(roomAnswer(room, m.nonce, room.host, MEET_HOST), size, out);
    }
    if (limit.creates >= config_.createsPerWindow)
        return refuse(m.nonce, MEET_ERR_RATE_LIMITED, size, out);
    Limit& network = limitFor(prefix, now);
    if (network.creates >= config_.prefixCreatesPerWindow)
        return refuse(m.nonce, MEET_ERR_RATE_LIMITED, size, out);
    ++limit.creates;
    ++network.creates;
    if (roomsOf(prefix) >= roomsPerPrefix_)
        return refuse(m.nonce, MEET_ERR_RATE_LIMITED, size, out); // its share of the table
    std::uint64_t key = 0;
    Room* room = freeSlot(prefix, now, key);
    if (!room)
        return refuse(m.nonce, MEET_ERR_FULL, size, out);
    open(*room, key, prefix, now);
    room->relayExpiry = std::min(now.unix + config_.relayLifetime, room->endUnix);
    Side& host = room->host;
    char code[MEET_CODE_LENGTH + 1];
    meetMakeCode(config_.instance, key, code);
    makeToken(code, MEET_HOST, now.unix, host.token);
    host.seen = from;
    host.localCount = m.localCount;
    std::memcpy(host.locals, m.locals, sizeof host.locals);
    host.descriptionLength = 0;
    host.nonce = m.nonce;
    // Limits are looked up anew: the prefix's entry may share the address's set.
    Limit& again = limitFor(hostOf(from), now);
    again.hasCreate = true;
    again.createNonce = m.nonce;
    again.createKey = key;
    ++counts_.created;
    return answer(roomAnswer(*room, m.nonce, host, MEET_HOST), size, out);
}

std::size_t MeetService::join(const MeetMessage& m, const MeetAddress& from, const MeetTime& now,
                              std::size_t size, std::uint8_t* out) {
    std::uint8_t reason = 0;
    Room* room = find(m.code, now, reason);
    if (room && room->hasGuest && !room->guestLeft && room->guest.nonce == m.nonce &&
        hostOf(room->guest.seen) == hostOf(from))
        return answer(roomAnswer(*room, m.nonce, room->guest, MEET_GUEST), size, out);
    // Just after a start, a code this instance does not know may be a room of
    // its earlier run whose host has not spoken yet: no answer; the guest
    // asks again, and by then the host has brought the room back.
    if (!room && reason == MEET_ERR_UNKNOWN_CODE && meetCodeInstance(m.code) == config_.instance &&
        now.steady < started_.steady + config_.restartGrace) {
        ++counts_.ignored;
        return 0;
    }
    Limit& limit = limitFor(hostOf(from), now);
    if (limit.joins >= config_.joinsPerWindow)
        return refuse(m.nonce, MEET_ERR_RATE_LIMITED, size, out);
    Limit& network = limitFor(prefixOf(from), now);
    if (network.joins >= config_.prefixJoinsPerWindow)
        return refuse(m.nonce, MEET_ERR_RATE_LIMITED, size, out);
    ++limit.joins;
    ++network.joins;
    if (!room)
        return refuse(m.nonce, reason, size, out);
    if (room->hasGuest)
        return refuse(m.nonce, MEET_ERR_TAKEN, size, out);
    room->hasGuest = true;
    room->lastUsed = now.steady;
    Side& guest = room->guest;
    makeToken(m.code, MEET_GUEST, now.unix, guest.token);
    guest.seen = from;
    guest.localCount = m.localCount;
    std::memcpy(guest.locals, m.locals, sizeof guest.locals);
    guest.descriptionLength = 0;
    guest.nonce = m.nonce;
    ++counts_.joined;
    return answer(roomAnswer(*room, m.nonce, guest, MEET_GUEST), size, out);
}

std::size_t MeetService::update(const MeetMessage& m, Room& room, Side& self, std::uint8_t which,
                                std::size_t size, std::uint8_t* out) {
    const Side* other = which == MEET_HOST ? (room.hasGuest ? &room.guest : nullptr) : &room.host;
    if (other && other->seen.family == 0)
        other = nullptr; // not back yet
    if (m.descriptionLength > 0) {
        self.descriptionLength = m.descriptionLength;
        std::memcpy(self.description, m.description, m.descriptionLength);
    }
    ++counts_.updates;
    MeetMessage& a = request_; // the request is read: its room holds the answer
    const std::uint64_t nonce = m.nonce;
    a = MeetMessage{};
    a.type = MEET_PEER;
    a.nonce = nonce;
    if (other) {
        a.peerPresent = 1;
        a.seen = other->seen;
        a.localCount = other->localCount;
        std::memcpy(a.locals, other->locals, sizeof a.locals);
        a.descriptionLength = other->descriptionLength;
        std::memcpy(a.description, other->description, other->descriptionLength);
    }
    return answer(a, size, out);
}

std::size_t MeetService::renew(const MeetMessage& m, Room& room, const Side& self,
                               std::uint8_t which, const MeetTime& now, std::size_t size,
                               std::uint8_t* out) {
    room.relayExpiry = std::min(now.unix + config_.relayLifetime, room.endUnix);
    ++counts_.renewed;
    return answer(roomAnswer(room, m.nonce, self, which), size, out);
}

std::size_t MeetService::leave(const MeetMessage& m, Room& room, std::uint8_t which,
                               std::size_t size, std::uint8_t* out) {
    if (which == MEET_HOST) {
        end(room, State::Left); // the host is gone: so is the room
    } else {
        // The guest is done with the room (connected, or gave up); the room
        // keeps its one guest: nobody else joins a host already in a match.
        room.guestLeft = true;
    }
    ++counts_.left;
    MeetMessage a;
    a.type = MEET_LEFT;
    a.nonce = m.nonce;
    return answer(a, size, out);
}

std::size_t MeetService::handle(const std::uint8_t* data, std::size_t size, const MeetAddress& from,
                                const MeetTime& now, std::uint8_t* out) {
    sweep(now);
    MeetMessage& m = request_;
    const MeetFault fault = decodeMeet(data, size, m);
    if (fault == MeetFault::NotMeeting || !meetIsRequest(m.type) ||
        (from.family != 4 && from.family != 6)) {
        ++counts_.ignored; // junk, or an answer: never answered, so two services never chat
        return 0;
    }
    if (fault == MeetFault::Version)
        return refuse(m.nonce, MEET_ERR_VERSION, size, out);
    if (fault != MeetFault::None)
        return refuse(m.nonce, MEET_ERR_MALFORMED, size, out);
    switch (m.type) {
    case MEET_CREATE:
        return create(m, from, now, size, out);
    case MEET_JOIN:
        return join(m, from, now, size, out);
    case MEET_UPDATE:
    case MEET_RENEW:
    case MEET_LEAVE: {
        // A side of a room, by its token; each keeps the room alive.
        Room* room = nullptr;
        std::uint8_t which = 0, reason = 0;
        Side* self = sideOf(m.code, m.token, from, now, room, which, reason);
        if (!self)
            return refuse(m.nonce, reason, size, out);
        room->lastUsed = now.steady;
        if (m.type == MEET_UPDATE)
            return update(m, *room, *self, which, size, out);
        if (m.type == MEET_RENEW)
            return renew(m, *room, *self, which, now, size, out);
        return leave(m, *room, which, size, out);
    }
    default:
        break;
    }
    ++counts_.ignored;
    return 0;
}
