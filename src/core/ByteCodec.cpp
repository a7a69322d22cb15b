/*
 * Turns numbers and text into bytes and back. Numbers are written one byte at a time through u8,
 * while bytes and zeros move whole blocks; both ways either grow the vector or check the room
 * left, and the text writers are built on them. Each read first passes through need, which refuses
 * once a fault is set, so at_ only moves over bytes that exist. The first fault is the one kept,
 * and it holds for the rest of the reader's life.
 */
#include "core/ByteCodec.h"

#include <cstring>

// ------------------------------------------------------------------ writing

ByteWriter::ByteWriter(std::uint8_t* out, std::size_t room, ByteOrder order)
    : out_(out), room_(room), order_(order) {}

ByteWriter::ByteWriter(std::vector<std::uint8_t>& out, ByteOrder order)
    : grow_(&out), order_(order) {}

void ByteWriter::u8(std::uint8_t v) {
    if (grow_) {
        grow_->push_back(v);
    } else if (size_ < room_) {
        out_[size_] = v;
    } else {
        // size_ stays as it is, so a number that only partly fits leaves its first bytes in the
        // buffer; the flag is the sign that the output is incomplete.
        overflowed_ = true;
        return;
    }
    ++size_;
}

namespace {

template <typename Put> void putNumber(Put put, std::uint64_t v, int bytes, ByteOrder order) {
    for (int i = 0; i < bytes; ++i) {
        // 0x1234 in two bytes goes out as 34 12 with the low byte first (shifts 0, 8) and as 12 34
        // with the high byte first (shifts 8, 0).
        const int shift = order == ByteOrder::LowFirst ? 8 * i : 8 * (bytes - 1 - i);
        put(static_cast<std::uint8_t>(v >> shift));
    }
}

} // namespace

void ByteWriter::u16(std::uint16_t v) {
    putNumber([this](std::uint8_t b) { u8(b); }, v, 2, order_);
}

void ByteWriter::u32(std::uint32_t v) {
    putNumber([this](std::uint8_t b) { u8(b); }, v, 4, order_);
}

void ByteWriter::u64(std::uint64_t v) {
    putNumber([this](std::uint8_t b) { u8(b); }, v, 8, order_);
}

void ByteWriter::f32(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    u32(bits);
}

void ByteWriter::varint(std::uint64_t v) {
    // 300 (0x12C) is written as AC 02: the cast keeps the low eight bits, with the top one set
    // because more follows. Zero skips the loop and still takes one byte.
    while (v >= 0x80) {
        u8(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    u8(static_cast<std::uint8_t>(v));
}

void ByteWriter::bytes(const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (grow_) {
        grow_->insert(grow_->end(), p, p + n);
        size_ += n;
        return;
    }
    // size_ never exceeds room_, so this subtraction cannot wrap, while size_ + n could for a huge
    // n. A block that does not fit is dropped whole, unlike a number.
    if (room_ - size_ < n) {
        overflowed_ = true;
        return;
    }
    if (n > 0)
        std::memcpy(out_ + size_, p, n);
    size_ += n;
}

void ByteWriter::zeros(std::size_t n) {
    // At once, not byte by byte: a meeting request's padding is a kilobyte.
    if (grow_) {
        grow_->insert(grow_->end(), n, 0);
        size_ += n;
        return;
    }
    if (room_ - size_ < n) {
        overflowed_ = true;
        return;
    }
    std::memset(out_ + size_, 0, n);
    size_ += n;
}

void ByteWriter::fixedText(const char* text, std::size_t width) {
    // strnlen looks at no more than width characters, so a text that fills the field needs no
    // terminating zero, and none is written for it.
    const std::size_t n = strnlen(text, width);
    bytes(text, n);
    zeros(width - n);
}

void ByteWriter::shortText(const char* text, std::size_t length, std::size_t longest) {
    // The length must fit its single byte. A longer text is cut, not refused.
    if (longest > 255)
        longest = 255;
    const std::size_t n = length < longest ? length : longest;
    u8(static_cast<std::uint8_t>(n));
    bytes(text, n);
}

// ------------------------------------------------------------------ reading

ByteReader::ByteReader(const std::uint8_t* data, std::size_t size, ByteOrder order)
    : data_(data), size_(data ? size : 0), order_(order) {}

bool ByteReader::fail(Fault fault, std::size_t at, const char* what) {
    if (fault_ == Fault::None) {
        fault_ = fault;
        faultAt_ = at;
        faultWhat_ = what ? what : "";
    }
    return false;
}

bool ByteReader::need(std::size_t n, const char* what) {
    if (failed())
        return false;
    // The fault is placed at the end of the data, while at_ stays before the field that did not
    // fit.
    if (left() < n)
        return fail(Fault::Short, size_, what);
    return true;
}

void ByteReader::stop(std::size_t at) {
    fail(Fault::Stopped, at, "");
}

void ByteReader::skip(std::size_t n) {
    if (need(n, ""))
        at_ += n;
}

std::uint64_t ByteReader::number(int bytes, const char* what) {
    if (!need(static_cast<std::size_t>(bytes), what))
        return 0;
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        const int shift = order_ == ByteOrder::LowFirst ? 8 * i : 8 * (bytes - 1 - i);
        v |= static_cast<std::uint64_t>(data_[at_ + static_cast<std::size_t>(i)]) << shift;
    }
    at_ += static_cast<std::size_t>(bytes);
    return v;
}

std::uint8_t ByteReader::u8(const char* what) {
    return static_cast<std::uint8_t>(number(1, what));
}

std::uint16_t ByteReader::u16(const char* what) {
    return static_cast<std::uint16_t>(number(2, what));
}

std::uint32_t ByteReader::u32(const char* what) {
    return static_cast<std::uint32_t>(number(4, what));
}

std::uint64_t ByteReader::u64(const char* what) {
    return number(8, what);
}

float ByteReader::f32(const char* what) {
    const std::uint32_t bits = u32(what);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

std::uint64_t ByteReader::varint(const char* what) {
    // Remembered because at_ moves on with each byte, and a number that is too large is reported
    // where it begins.
    const std::size_t start = at_;
    std::uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        const std::uint8_t b = u8(what);
        if (failed())
            return 0;
        // The tenth byte lands on bit 63, so only its lowest bit fits. The test also refuses a
        // continuation mark here, since 0x80 is above 1.
        if (shift == 63 && b > 1) {
            fail(Fault::TooLarge, start, what);
            return 0;
        }
        v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
        if (!(b & 0x80))
            return v;
    }
    fail(Fault::TooLarge, start, what);
    return 0;
}

const std::uint8_t* ByteReader::take(std::size_t n, const char* what) {
    if (!need(n, what))
        return nullptr;
    const std::uint8_t* p = data_ + at_;
    at_ += n;
    return p;
}

void ByteReader::bytes(void* out, std::size_t n, const char* what) {
    const std::uint8_t* p = take(n, what);
    if (p) {
        if (n > 0)
            std::memcpy(out, p, n);
    } else if (n > 0) {
        // Cleared as a whole, so the caller never sees a partly filled or uninitialised buffer.
        std::memset(out, 0, n);
    }
}

bool ByteReader::fixedText(char* out, std::size_t width, const char* what) {
    const std::uint8_t* p = take(width, what);
    bool ended = false;
    bool oneWay = true;
    for (std::size_t i = 0; i < width; ++i) {
        const char c = p ? static_cast<char>(p[i]) : '\0';
        // The bytes A, 0, B, 0 in a field of four give the text "A" and the result false. No fault
        // is noted for that, so the caller has to look at the result.
        if (c == '\0')
            ended = true;
        else if (ended)
            oneWay = false;
        out[i] = ended ? '\0' : c;
    }
    out[width] = '\0';
    return p && oneWay;
}

std::string ByteReader::shortText(const char* what, std::size_t longest) {
    const std::size_t lengthAt = at_;
    const std::size_t n = u8(what);
    if (failed())
        return std::string();
    if (n > longest) {
        // The length byte has already been read, hence the saved position.
        stop(lengthAt);
        return std::string();
    }
    const std::uint8_t* p = take(n, what);
    return p ? std::string(reinterpret_cast<const char*>(p), n) : std::string();
}
