// Little-endian fields of a record held in memory, each read checked against the record's end.
#pragma once

#include <fernhollow-tools/errors.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace fernhollow {

// A u32 from four bytes the caller knows are there.
inline std::uint32_t load_u32(const std::byte* bytes)
{
    std::array<unsigned char, 4> b{};
    std::memcpy(b.data(), bytes, b.size());
    return b[0] | (std::uint32_t{b[1]} << 8U) | (std::uint32_t{b[2]} << 16U) | (std::uint32_t{b[3]} << 24U);
}

class RecordReader {
public:
    // `name` says what the record is in an error's message.
    RecordReader(std::span<const std::byte> record, std::string name) : record_(record), name_(std::move(name)) {}

    std::size_t position() const { return position_; }
    std::size_t remaining() const { return record_.size() - position_; }

    // `field` says what was being read when the record ended.
    std::expected<std::uint32_t, BinaryReadError> u32(std::string_view field)
    {
        auto bytes = take(4, field);
        if (!bytes) return std::unexpected(std::move(bytes.error()));
        return load_u32(bytes->data());
    }

    std::expected<std::int32_t, BinaryReadError> i32(std::string_view field)
    {
        auto value = u32(field);
        if (!value) return std::unexpected(std::move(value.error()));
        return static_cast<std::int32_t>(*value);
    }

    std::expected<std::span<const std::byte>, BinaryReadError> take(std::size_t size, std::string_view field)
    {
        if (size > remaining()) {
            return std::unexpected(BinaryReadError{name_ + " ends at byte " + std::to_string(record_.size()) +
                                                       ", inside its " + std::string{field},
                                                   position_});
        }
        const auto bytes = record_.subspan(position_, size);
        position_ += size;
        return bytes;
    }

private:
    std::span<const std::byte> record_;
    std::string name_;
    std::size_t position_ = 0;
};

}  // namespace fernhollow
