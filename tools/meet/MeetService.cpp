#include "MeetService.h"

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
    h.port = 0;
    return h;
}

std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ull;
    x ^= x >> 33;
    return x;
}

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
    char encoded[BASE64_ENCODE_RAW_LENGTH(SHA1_DIGEST_SIZE) + 1] = {};
    base64_encode_raw(encoded, sizeof digest, digest);
    std::snprintf(out, MEET_MAX_LOGIN + 1, "%s", encoded);
}

void relayLogin(const std::string& secret, std::uint64_t expiry, const char* tag,
                char user[MEET_MAX_LOGIN + 1], char password[MEET_MAX_LOGIN + 1]) {
    std::snprintf(user, MEET_MAX_LOGIN + 1, "%llu:%s", static_cast<unsigned long long>(expiry),
                  tag);
    hmacSha1Base64(secret, user, password);
}

MeetService::MeetService(const MeetConfig& config, MeetRandom& random)
    : config_(config), random_(random), rooms_(config.capacity), limits_(config.limiterSlots) {
    std::uint8_t key[8];
    random_.fill(key, sizeof key);
    limiterKey_ = read64(key);
}

std::uint32_t MeetService::liveRooms(const MeetTime& now) const {
    std::uint32_t n = 0;
    for (const Room& r : rooms_)
        n += r.used && !expired(r, now);
    return n;
}

bool MeetService::expired(const Room& room, const MeetTime& now) const {
    return now.steady >= room.lastUsed + config_.roomLifetime;
}

std::size_t MeetService::answer(const MeetMessage& m, std::size_t requestSize, std::uint8_t* out) {
    const std::size_t n = encodeMeet(m, out);
    if (n > requestSize) { // never more than was sent, whatever it was
        ++counts_.ignored;
        return 0;
    }
    return n;
}

std::size_t MeetService::refuse(std::uint64_t nonce, std::uint8_t reason, std::size_t requestSize,
                                std::uint8_t* out) {
    ++counts_.refused;
    return answer(meetError(nonce, reason), requestSize, out);
}

// Four ways per set, chosen by a keyed hash of the address (a sender cannot
// pick which others it pushes out); a full set gives up its oldest window.
MeetService::Limit& MeetService::limitFor(const MeetAddress& from, const MeetTime& now) {
    const MeetAddress host = hostOf(from);
    std::uint64_t h = limiterKey_ ^ host.family;
    for (int i = 0; i < 16; i += 8)
        h = mix(h ^ read64(host.bytes + i));
    const std::size_t sets = limits_.size() / 4;
    Limit* set = &limits_[(h % sets) * 4];
    Limit* pick = nullptr;
    for (int i = 0; i < 4; ++i)
        if (set[i].used && set[i].address == host) {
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
        pick->address = host;
        pick->windowStart = now.steady;
    }
    if (now.steady >= pick->windowStart + config_.limitWindow) {
        pick->windowStart = now.steady;
        pick->joins = 0;
        pick->creates = 0;
    }
    return *pick;
}

MeetService::Room* MeetService::find(const char* code, const MeetTime& now, std::uint8_t& reason) {
    reason = MEET_ERR_UNKNOWN_CODE;
    if (meetCodeInstance(code) != config_.instance)
        return nullptr;
    const std::uint64_t key = meetCodeRandom(code);
    Room& room = rooms_[key & (rooms_.size() - 1)];
    if (!room.used || room.key != key)
        return nullptr;
    if (expired(room, now)) {
        reason = MEET_ERR_EXPIRED;
        return nullptr;
    }
    return &room;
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
    char tag[MEET_CODE_LENGTH + 2];
    std::snprintf(tag, sizeof tag, "%s%c", a.code, which == MEET_HOST ? 'h' : 'g');
    relayLogin(config_.relaySecret, room.relayExpiry, tag, a.relayUser, a.relayPassword);
    return a;
}

std::size_t MeetService::create(const MeetMessage& m, const MeetAddress& from, const MeetTime& now,
                                std::size_t size, std::uint8_t* out) {
    Limit& limit = limitFor(from, now);
    if (limit.hasCreate && limit.createNonce == m.nonce) { // its answer was lost: the same room
        Room& room = rooms_[limit.createKey & (rooms_.size() - 1)];
        if (room.used && room.key == limit.createKey && room.host.seen == from &&
            !expired(room, now))
            return answer(roomAnswer(room, m.nonce, room.host, MEET_HOST), size, out);
    }
    if (limit.creates >= config_.createsPerWindow)
        return refuse(m.nonce, MEET_ERR_RATE_LIMITED, size, out);
    ++limit.creates;
    // A code's random bits pick its slot; a few draws find a free one while
    // the table is less than full.
    Room* room = nullptr;
    std::uint64_t key = 0;
    for (int attempt = 0; attempt < 16 && !room; ++attempt) {
        std::uint8_t bytes[5];
        random_.fill(bytes, sizeof bytes);
        key = 0;
        for (std::uint8_t b : bytes)
            key = key << 8 | b;
        Room& r = rooms_[key & (rooms_.size() - 1)];
        if (!r.used || expired(r, now))
            room = &r;
    }
    if (!room)
        return refuse(m.nonce, MEET_ERR_FULL, size, out);
    room->used = true;
    room->hasGuest = false;
    room->guestLeft = false;
    room->key = key;
    room->lastUsed = now.steady;
    room->relayExpiry = now.unix + config_.relayLifetime;
    Side& host = room->host;
    random_.fill(host.token, MEET_TOKEN_SIZE);
    host.seen = from;
    host.localCount = m.localCount;
    std::memcpy(host.locals, m.locals, sizeof host.locals);
    host.descriptionLength = 0;
    host.nonce = m.nonce;
    limit.hasCreate = true;
    limit.createNonce = m.nonce;
    limit.createKey = key;
    ++counts_.created;
    return answer(roomAnswer(*room, m.nonce, host, MEET_HOST), size, out);
}

std::size_t MeetService::join(const MeetMessage& m, const MeetAddress& from, const MeetTime& now,
                              std::size_t size, std::uint8_t* out) {
    Limit& limit = limitFor(from, now);
    std::uint8_t reason = 0;
    Room* room = find(m.code, now, reason);
    if (room && room->hasGuest && !room->guestLeft && room->guest.nonce == m.nonce &&
        room->guest.seen == from)
        return answer(roomAnswer(*room, m.nonce, room->guest, MEET_GUEST), size, out);
    if (limit.joins >= config_.joinsPerWindow)
        return refuse(m.nonce, MEET_ERR_RATE_LIMITED, size, out);
    ++limit.joins;
    if (!room)
        return refuse(m.nonce, reason, size, out);
    if (room->hasGuest)
        return refuse(m.nonce, MEET_ERR_TAKEN, size, out);
    room->hasGuest = true;
    room->lastUsed = now.steady;
    Side& guest = room->guest;
    random_.fill(guest.token, MEET_TOKEN_SIZE);
    guest.seen = from;
    guest.localCount = m.localCount;
    std::memcpy(guest.locals, m.locals, sizeof guest.locals);
    guest.descriptionLength = 0;
    guest.nonce = m.nonce;
    ++counts_.joined;
    return answer(roomAnswer(*room, m.nonce, guest, MEET_GUEST), size, out);
}

std::size_t MeetService::update(const MeetMessage& m, const MeetTime& now, std::size_t size,
                                std::uint8_t* out) {
    std::uint8_t reason = 0;
    Room* room = find(m.code, now, reason);
    if (!room)
        return refuse(m.nonce, reason, size, out);
    Side* self = nullptr;
    const Side* other = nullptr;
    if (sameToken(m.token, room->host.token)) {
        self = &room->host;
        other = room->hasGuest ? &room->guest : nullptr;
    } else if (room->hasGuest && !room->guestLeft && sameToken(m.token, room->guest.token)) {
        self = &room->guest;
        other = &room->host;
    } else {
        return refuse(m.nonce, MEET_ERR_UNKNOWN_CODE, size, out);
    }
    room->lastUsed = now.steady;
    if (m.descriptionLength > 0) {
        self->descriptionLength = m.descriptionLength;
        std::memcpy(self->description, m.description, m.descriptionLength);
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

std::size_t MeetService::leave(const MeetMessage& m, const MeetTime& now, std::size_t size,
                               std::uint8_t* out) {
    std::uint8_t reason = 0;
    Room* room = find(m.code, now, reason);
    if (!room)
        return refuse(m.nonce, reason, size, out);
    if (sameToken(m.token, room->host.token)) {
        room->used = false; // the host is gone: so is the room
    } else if (room->hasGuest && !room->guestLeft && sameToken(m.token, room->guest.token)) {
        // The guest is done with the room (connected, or gave up); the room
        // keeps its one guest: nobody else joins a host already in a match.
        room->guestLeft = true;
        room->lastUsed = now.steady;
    } else {
        return refuse(m.nonce, MEET_ERR_UNKNOWN_CODE, size, out);
    }
    ++counts_.left;
    MeetMessage a;
    a.type = MEET_LEFT;
    a.nonce = m.nonce;
    return answer(a, size, out);
}

std::size_t MeetService::renew(const MeetMessage& m, const MeetTime& now, std::size_t size,
                               std::uint8_t* out) {
    std::uint8_t reason = 0;
    Room* room = find(m.code, now, reason);
    if (!room)
        return refuse(m.nonce, reason, size, out);
    const bool host = sameToken(m.token, room->host.token);
    if (!host && !(room->hasGuest && !room->guestLeft && sameToken(m.token, room->guest.token)))
        return refuse(m.nonce, MEET_ERR_UNKNOWN_CODE, size, out);
    room->lastUsed = now.steady;
    room->relayExpiry = now.unix + config_.relayLifetime;
    const Side& side = host ? room->host : room->guest;
    return answer(roomAnswer(*room, m.nonce, side, host ? MEET_HOST : MEET_GUEST), size, out);
}

std::size_t MeetService::handle(const std::uint8_t* data, std::size_t size, const MeetAddress& from,
                                const MeetTime& now, std::uint8_t* out) {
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
        return update(m, now, size, out);
    case MEET_LEAVE:
        return leave(m, now, size, out);
    case MEET_RENEW:
        return renew(m, now, size, out);
    default:
        break;
    }
    ++counts_.ignored;
    return 0;
}
