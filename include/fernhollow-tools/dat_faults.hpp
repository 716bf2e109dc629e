// What is wrong with one file of an archive, as a value: found where the file was read, carried to where a
// person is told, and said there in the words the sentence needs. C++20.
#pragma once

#include <fernhollow-tools/errors.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace fernhollow {

// What is wrong with one file, said of it: `what` in the form its sentence takes, so that the same damage
// reads "file 0x06000164's width is 0" where the file must be named (text(): what DatError::Corruption says
// of it) and "its width is 0" where a sentence names it already (of_it()).
struct DatDamage {
    enum class Form : std::uint8_t {
        Its,     // of something the file has: "width is 0"
        It,      // of what the file does: "ends at byte 200, inside its heights"
        Clause,  // a clause whole, naming the file itself: "the block at 0x1400 is claimed by file ... and by ..."
    };
    std::uint32_t file_id;
    Form form;
    std::string what;

    std::string text() const;
    std::string of_it() const;

    friend bool operator==(const DatDamage&, const DatDamage&) = default;
};

// Why one file could not be read, or what it holds could not be: which file, the error the DAT reader gives
// for it, and where the file itself is damaged, what is wrong with it.
struct DatFileFault {
    std::uint32_t file_id;
    DatError error;                   // Corruption with the damage's text, DecompressionFailed, NotFound, Io
    std::optional<DatDamage> damage;  // the file's own damage; none for memory, or for the archive's own fault

    // The damage found, and its error: Corruption with the damage's text.
    static DatFileFault damaged(DatDamage damage);
    // Memory the system would not give for this file: Io (not_enough_memory).
    static DatFileFault out_of_memory(std::uint32_t file_id);

    // Whether the reading of the whole archive ends with it (ends_reading() of its error).
    bool ends_reading() const;

    friend bool operator==(const DatFileFault&, const DatFileFault&) = default;
};

// Whether an error met in reading one file ends the reading of its archive: the archive itself can no longer
// be read (cut short while it was read, or the system failing to read it), and no other file would fare
// better. A file's own damage, a file not found, or memory refused for it concern that file alone.
bool ends_reading(const DatError& error);

}  // namespace fernhollow
