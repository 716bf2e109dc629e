// kilndat verify: every fault of each archive, and a line of what was found.
#include "bin/kilndat/archives.hpp"
#include "bin/kilndat/help_texts.hpp"
#include "bin/kilndat/output.hpp"
#include "bin/kilndat/subcommands.hpp"
#include "cli/messages.hpp"
#include "cli/platform.hpp"
#include "tools/counted.hpp"
#include "tools/escape.hpp"

#include <fernhollow-tools/dat_verify.hpp>

#include <chrono>
#include <string>
#include <tuple>

namespace kilndat {
namespace {

using fernhollow::cli::platform::Stream;

// The line on a terminal that says how far a verification has got, drawn over itself and gone when done.
class ProgressLine {
public:
    ProgressLine(std::string name, bool shown) : name_(std::move(name)), shown_(shown) {}
    // A copy would have its own count of drawn characters and wipe the line a second time when
    // destroyed.
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    // Wipes the line on any way out of the scope; after an explicit clear() it writes nothing, as
    // drawn_ is 0 by then.
    ~ProgressLine() { clear(); }

    void draw(const fernhollow::DatVerifyProgress& progress)
    {
        if (!shown_) return;
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
        constexpr double mb = 1e6;
        // The first call may come before the clock has moved, and would divide by zero. 50,000,000
        // bytes in 2 seconds make 25 MB/s.
        const auto rate = seconds > 0 ? static_cast<double>(progress.bytes_done) / mb / seconds : 0.0;
        std::string text = name_ + ": " + std::to_string(progress.files_done) + " files, " +
                           std::to_string(progress.bytes_done / 1'000'000) + " MB, " +
                           std::to_string(static_cast<std::uint64_t>(rate)) + " MB/s";
        // Measured before the padding: a text of 37 characters after one of 40 gets 3 spaces to
        // cover the old tail, yet 37 is what the next call has to cover.
        const auto width = text.size();
        if (text.size() < drawn_) text += std::string(drawn_ - text.size(), ' ');
        drawn_ = width;
        // A failed write is ignored, so that trouble with the progress line does not change the
        // outcome of verifying.
        std::ignore = fernhollow::cli::platform::write(Stream::Error, "\r" + text);
    }

    void clear()
    {
        if (!shown_ || drawn_ == 0) return;
        std::ignore = fernhollow::cli::platform::write(Stream::Error, "\r" + std::string(drawn_, ' ') + "\r");
        drawn_ = 0;
    }

private:
    std::string name_;
    bool shown_;
    std::size_t drawn_ = 0;
    // Starts with the object, which verify_one makes anew for each archive, so the rate is that
    // archive's own.
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

// Whether the archive is sound; its faults and its summary written out.
bool verify_one(const std::string& path, const CommandLine& args, Output& out)
{
    const auto archive = open_archive(path);
    if (!archive) return false;
    const auto name = fernhollow::escape_text(path);
    ProgressLine progress{name, !args.quiet && fernhollow::cli::platform::is_terminal(Stream::Error)};
    const auto verification = fernhollow::verify(
        *archive, {.threads = args.jobs,
                   .progress = [&progress](const fernhollow::DatVerifyProgress& done) { progress.draw(done); }});
    // Wiped before anything else is written: on a terminal the error or the faults would otherwise
    // land on the half-drawn line.
    progress.clear();
    if (!verification) {
        fernhollow::cli::tell(fernhollow::cli::error_line(sentence_about_archive(path, verification.error())));
        return false;
    }
    for (const auto& fault : verification->faults) {
        out << name << (fault.kind == fernhollow::DatFaultKind::Damage ? ": damaged: " : ": warning: ")
            << fernhollow::escape_text(fault.what) << "\n";
    }
    // Files damaged, then the faults of damage and the warnings, each a line above.
    out << name << ": " << fernhollow::counted(verification->files, "file", "files") << " read, "
        << std::to_string(verification->damaged_files) << " damaged; "
        << fernhollow::counted(verification->damage, "fault", "faults") << ", "
        << fernhollow::counted(verification->warnings, "warning", "warnings");
    // Tells the reader that the lines above are not the whole list.
    if (verification->faults_not_kept > 0) {
        out << " (" << std::to_string(verification->faults_not_kept) << " not shown)";
    }
    out << "\n";
    // Decides this archive's part of the exit status.
    return verification->sound();
}

}  // namespace

int run_verify(const CommandLine& args)
{
    Output out;
    bool sound = true;
    // verify_one stands on the left of && so that it runs for every archive; the other way round,
    // the first unsound one would keep the rest from being verified.
    for (const auto& path : args.archives) sound = verify_one(path, args, out) && sound;
    // Finished in a statement of its own, since within the && below it would be skipped after an
    // unsound archive. Output that could not be written fails the run even when all archives are
    // sound.
    const bool written = out.finish();
    return code(sound && written ? ExitStatus::Done : ExitStatus::Failed);
}

}  // namespace kilndat
