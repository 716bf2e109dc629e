// The fields of one file's contents, read in order by the readers of what the files hold. The first fault
// (the record ending inside a field, or whatever a reader finds wrong) is kept, as the file's damage, and
// every read after it gives zeros and empty bytes, so that a reader reads its layout straight through and
// asks once, before it uses a value for more than the next read, whether the record is still intact.
#pragma once

#include "contents/layer.hpp"

#include "tools/counted.hpp"
#include "tools/hex.hpp"
#include "tools/record_reader.hpp"

#include <fernhollow-tools/dat_faults.hpp>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace fernhollow {

class ContentReader {
public:
    ContentReader(std::uint32_t id, std::span<const std::byte> record) : id_(id), in_(record, "file " + hex_id(id)) {}

    std::uint32_t id() const { return id_; }
    std::size_t remaining() const { return in_.remaining(); }
    std::size_t position() const { return in_.position(); }

    std::uint32_t u32(std::string_view field)
    {
        const auto bytes = take(4, field);
        return bytes.empty() ? 0 : load_u32(bytes.data());
    }
    std::int32_t i32(std::string_view field) { return static_cast<std::int32_t>(u32(field)); }
    std::uint16_t u16(std::string_view field)
    {
        const auto bytes = take(2, field);
        return bytes.empty() ? std::uint16_t{0}
                             : static_cast<std::uint16_t>(std::to_integer<unsigned>(bytes[0]) |
                                                          (std::to_integer<unsigned>(bytes[1]) << 8U));
    }
    std::int16_t i16(std::string_view field) { return static_cast<std::int16_t>(u16(field)); }
    std::uint8_t u8(std::string_view field)
    {
        const auto bytes = take(1, field);
        return bytes.empty() ? std::uint8_t{0} : std::to_integer<std::uint8_t>(bytes[0]);
    }
    float f32(std::string_view field) { return std::bit_cast<float>(u32(field)); }

    // `size` bytes, or none once the record is damaged (a size past its end damages it).
    std::span<const std::byte> take(std::size_t size, std::string_view field)
    {
        if (fault_) return {};
        const auto end = in_.position() + in_.remaining();
        auto bytes = in_.take(size, field);
        if (!bytes) {
            damaged_it("ends at byte " + std::to_string(end) + ", inside its " + std::string{field});
            return {};
        }
        return *bytes;
    }

    // Whether `count` items of at least `least_bytes` each can be there, checked against the bytes left before
    // anything is made of them: where they cannot (or the count is below 0), the record is damaged: it
    // "counts 300 colours, which would take 1200 bytes where 8 are left".
    bool counts(std::int64_t count, std::size_t least_bytes, std::string_view one, std::string_view many)
    {
        if (fault_) return false;
        if (count < 0) {
            damaged_it("counts " + std::to_string(count) + " " + std::string{many});
            return false;
        }
        const auto needs = static_cast<std::uint64_t>(count) * least_bytes;  // a count is at most 2^32
        if (needs <= remaining()) return true;
        damaged_it("counts " + counted(static_cast<std::uint64_t>(count), one, many) + ", which would take " +
                   counted_bytes(needs) + " where " + std::to_string(remaining()) +
                   (remaining() == 1 ? " is left" : " are left"));
        return false;
    }

    // The record's first field, its own id, which is the directory's.
    void own_id()
    {
        const auto own = u32("id");
        if (!fault_ && own != id_) damaged_it("says it is file " + hex_id(own));
    }

    // Marks the record damaged, said of something it has ("width is 0": its width is 0) or of what it does
    // ("counts 300 colours, ...": it counts ...). The first damage found is the one kept.
    void damaged_its(std::string what) { damaged(DatDamage::Form::Its, std::move(what)); }
    void damaged_it(std::string what) { damaged(DatDamage::Form::It, std::move(what)); }
    void damaged(DatDamage::Form form, std::string what)
    {
        if (!fault_) fault_ = DatFileFault::damaged({id_, form, std::move(what)});
    }

    bool intact() const { return !fault_.has_value(); }

    // The record's value once its layout has ended with its last byte; its fault otherwise.
    template <typename Value>
    std::expected<Value, DatFileFault> ends_with(Value value)
    {
        if (!fault_ && remaining() != 0)
            damaged_it("goes on for " + counted_bytes(remaining()) + " past its layout's end");
        if (fault_) return std::unexpected(std::move(*fault_));
        return value;
    }

    // The fault, once intact() has said there is one.
    std::unexpected<DatFileFault> fault()
    {
        return std::unexpected(
            std::move(fault_).value_or(DatFileFault::damaged({id_, DatDamage::Form::It, "is damaged"})));
    }

private:
    std::uint32_t id_;
    RecordReader in_;
    std::optional<DatFileFault> fault_;
};

}  // namespace fernhollow
