// Where things lie in a DAT archive of the last retail layout. Every offset is absolute, every integer a
// little-endian u32 unless said otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fernhollow::dat_layout {

inline constexpr std::uint32_t magic = 0x00005442;  // the bytes "BT\0\0"
inline constexpr std::size_t header_offset = 0x140;
inline constexpr std::size_t header_end = 0x190;  // blocks begin at the first multiple of the block size from here
// The older layout's shorter header: magic, block size, file size, then its iteration number.
inline constexpr std::size_t old_header_offset = 0x12C;
inline constexpr std::size_t old_header_iteration = old_header_offset + 0x0C;

// Each block begins with the offset of the next block of its record's chain; 0 ends a chain.
inline constexpr std::size_t block_link_size = 4;
// A link with this bit set marks a free block: no record's chain may reach one.
inline constexpr std::uint32_t free_mark = 0x80000000;
// Block sizes this reader accepts: powers of two in this range (archives use 256 and 1024).
inline constexpr std::uint32_t smallest_block = 64;
inline constexpr std::uint32_t largest_block = 65536;

// A directory node: 62 child offsets, an entry count, 61 entries of six u32 each.
inline constexpr std::size_t node_children = 62;
inline constexpr std::size_t node_entries = 61;
inline constexpr std::size_t entry_size = 24;
inline constexpr std::size_t node_count_at = node_children * 4;
inline constexpr std::size_t node_entries_at = node_count_at + 4;
inline constexpr std::size_t node_size = node_entries_at + (node_entries * entry_size);  // 1716
// What an editor writes into unused child slots, a leaf's first among them.
inline constexpr std::uint32_t unused_slot = 0xCDCDCDCD;
// A B-tree of every possible id with two children to a node is 32 levels deep; deeper is damage.
inline constexpr std::size_t deepest_directory = 32;

// A compressed file's stored bytes: the inflated length, then a zlib stream.
inline constexpr std::size_t compressed_length_size = 4;

}  // namespace fernhollow::dat_layout
