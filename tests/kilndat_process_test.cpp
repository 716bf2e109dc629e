// The kilndat program as people run it: each subcommand's output and exit statuses, on archives of the
// tests' writer.
#include <fernhollow-tools/dat_types.hpp>

#include "support/contents_samples.hpp"
#include "support/dat_writer.hpp"
#include "support/exit_codes.hpp"
#include "support/file_contents.hpp"
#include "support/run_process.hpp"
#include "support/scratch_folder.hpp"
#include "tools/hex.hpp"
#include "tools/path_text.hpp"
#include "tools/version.hpp"

#include <doctest/doctest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;
using fernhollow::hex_id;
using fernhollow::tests::EntryField;
using fernhollow::tests::file_contents;
using fernhollow::tests::ProcessResult;
using fernhollow::tests::run_process;
using fernhollow::tests::ScratchFolder;
using fernhollow::tests::StandardOutput;
using fernhollow::tests::WrittenArchive;
using Argv = std::vector<std::string>;

namespace {

using namespace fernhollow::tests::exit_code;

// Runs the built kilndat once and hands back its exit status and both streams. The names in args
// are relative, so they resolve against the working folder: a test creates its ScratchFolder
// before the first run that reads or writes files, and then uses the same bare names for its own
// look-ups.
ProcessResult kilndat(const Argv& args, StandardOutput output = StandardOutput::Captured)
{
    return run_process(KILNDAT_EXECUTABLE, args, output);
}

// A plain substring search: the order of parts and how often they occur go unchecked. An empty
// part is found in any text, so a caller must pass a real phrase for the check to mean something.
bool holds(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// The whole shape of a refused command line: its own exit status, nothing on standard output, and
// an error that contains the reason and closes with the pointer to the help. Trouble met while
// working on an archive looks different, as the list test shows where it compares such an error in
// full: that one ends after its own line.
void check_rejected(const ProcessResult& result, std::string_view reason)
{
    CAPTURE(result.err);
    CHECK(result.exit_status == refused);
    CHECK(result.out.empty());
    CHECK(result.err.starts_with("error: "));
    CHECK(holds(result.err, reason));
    CHECK(result.err.ends_with("\n\nFor more information, try '--help'.\n"));
}

// Counts line ends, not lines: "a\nb" gives 1, because a last line without its newline is not
// counted. A count that matches therefore also says that the output ended its last line.
std::size_t lines_in(std::string_view text)
{
    return static_cast<std::size_t>(std::ranges::count(text, '\n'));
}

// Where extract puts a file of a portal archive: a folder named for its type.
std::string type_folder(std::uint32_t id)
{
    // An id is turned into a type together with a kind of archive, fixed to Portal here, so this
    // helper does not serve files of cell archives. For example 0x06000001 gives "Texture", and
    // its file is then looked for at Texture/0x06000001.bin.
    return std::string{fernhollow::type_name(fernhollow::type_of(fernhollow::DatKind::Portal, id))};
}

// The small archive of the tests, at a block size, with its files' places.
WrittenArchive small_archive(std::uint32_t block_size = 1024)
{
    // What comes back holds the archive's bytes along with each file's id, size, contents and
    // block offsets, so a test can damage one known place and expect one known message. The seed
    // and the number of free blocks are fixed, so two calls with the same block size ask the
    // writer for the same archive.
    auto spec = fernhollow::tests::small_archive_spec(block_size);
    spec.scatter_seed = 2;
    spec.free_blocks = 2;
    return fernhollow::tests::write_dat(spec);
}

}  // namespace

TEST_CASE("kilndat: help and version exit 0, and a command line refused exits 2 with the pointer to the help")
{
    const auto help = kilndat({"--help"});
    CHECK(help.exit_status == done);
    for (const auto* part :
         {"Usage: kilndat <COMMAND>", "info", "list", "show", "verify", "compare", "extract", "map", "Exit status"})
        CHECK(holds(help.out, part));
    // The number comes from the package's own constant, so a new release needs no change here; the
    // program's name and the layout of the line are what is pinned.
    CHECK(kilndat({"--version"}).out ==
          "kilndat (fernhollow-tools) " + std::string{fernhollow::package_version} + "\n");
    // No archive is named in these runs, so a subcommand has to answer --help before it asks for
    // its required arguments. CAPTURE puts the subcommand's name beside a failed check.
    for (const auto* command : {"info", "list", "show", "verify", "compare", "extract", "map"}) {
        CAPTURE(command);
        const auto sub = kilndat({command, "--help"});
        CHECK(sub.exit_status == done);
        CHECK(holds(sub.out, "Usage: kilndat " + std::string{command} + " [OPTIONS]"));
        CHECK(holds(sub.out, "\nExit status:\n  0  "));
        CHECK(sub.err.empty());
    }
    const ScratchFolder scratch;
    // a.dat is a sound archive, so a refusal below cannot be put down to its contents. The b.dat
    // and c.dat named further down are not created: those refusals have to come from the words of
    // the command line alone.
    scratch.file("a.dat", small_archive().bytes);
    check_rejected(kilndat({}), "kilndat needs a command: info, list, show, verify, compare, extract or map");
    check_rejected(kilndat({"inspect", "a.dat"}), R"("inspect" is no command of kilndat)");
    check_rejected(kilndat({"verfy", "a.dat"}), "tip: a similar command exists: verify");
    check_rejected(kilndat({"info"}), "ARCHIVE");
    check_rejected(kilndat({"verify", "--jobs", "0", "a.dat"}), "jobs");
    check_rejected(kilndat({"list", "a.dat", "--colour"}), "--colour");
    check_rejected(kilndat({"list", "a.dat", "Textur"}), "tip: a similar type exists: Texture");
    // Both ends of this range are readable, and only their order is wrong. The id in the next
    // check has nine hexadecimal digits, one more than 32 bits can hold.
    check_rejected(kilndat({"list", "a.dat", "0x06-0x05"}), "ends below where it begins");
    check_rejected(kilndat({"list", "a.dat", "0x123456789"}), "is no id");
    check_rejected(kilndat({"extract", "a.dat"}), "--to DIR");
    check_rejected(kilndat({"extract", "a.dat", "--to", "x", "--stdout"}), "--to");
    // In kilndat's own words, with a tip where one helps.
    const std::vector<std::pair<Argv, std::string_view>> refusals{
        {{"help"}, "tip: kilndat --help shows the help"},
        {{"-x"}, "unexpected argument \"-x\" found"},
        {{"info", "-old.dat"}, "tip: to pass '-old.dat' as a value, use '-- -old.dat'"},
        {{"info"}, "info needs ARCHIVE, the archives to describe"},
        {{"list", "a.dat", "--jsn"}, "tip: a similar option exists: --json"},
        {{"show", "a.dat", "Texture", "--stdout"}, "tip: --stdout is an option of extract"},
        {{"verify", "a.dat", "--json"}, "tip: --json is an option of list, show and compare"},
        {{"verify", "--jobs", "abc", "a.dat"},
         "invalid value \"abc\" for '--jobs <N>': a number of threads from 1 to 1024"},
        {{"extract", "a.dat", "--to", "x", "--to", "y"}, "--to is given 2 times, and takes one DIR"},
        {{"extract", "a.dat", "--to"}, "--to needs a value: --to <DIR>"},
        {{"map", "a.dat", "--to", "x.png", "--to", "y.png"}, "--to is given 2 times, and takes one FILE"},
        {{"map", "a.dat"}, "map needs --to, the PNG file to write the map into"},
        {{"map", "a.dat", "--to", ""}, "map writes its picture into a file: --to FILE.png"},
        {{"compare", "a.dat", "a.dat", "c.dat"}, "compare takes OLD and NEW, and \"c.dat\" is one argument more"},
        {{"list", "a.dat", "b.dat"}, "it looks like an archive, and one archive is read here"},
        {{"list", "a.dat", "100663553"}, "tip: ids are written in hexadecimal after 0x: 100663553 is 0x06000101"},
    };
    // Every row needs at least one word, because front() of an empty vector is undefined; the
    // empty command line is checked on its own above. The decimal id of the last row works out as
    // 0x06000000, which is 100663296, plus 0x101, which is 257: together 100663553.
    for (const auto& [args, said] : refusals) {
        CAPTURE(args.front());
        check_rejected(kilndat(args), said);
    }

    // A word that begins with '-' after an option that takes a value is its value, as the parser takes it,
    // in what kilndat says before the parser and after it alike; after a flag, it is an option of its own.
    scratch.file("-w.dat", fernhollow::tests::textures_sample());
    // "-x" is unknown as an option, as the table above shows, yet here it follows --to and becomes
    // the folder's name. The file below it proves that the word was used as the value and not
    // merely tolerated.
    const auto folder = kilndat({"extract", "a.dat", "0x01000001", "--to", "-x"});
    CHECK(folder.exit_status == done);
    CHECK(fs::exists(fs::path{"-x"} / "GfxObj" / "0x01000001.bin"));
    // The same rule for an option that names an input: --with takes "-w.dat", which exists, so the
    // run can succeed only if the word reached it as a file name.
    CHECK(kilndat({"extract", "a.dat", "0x31000001", "--decode", "--with", "-w.dat", "--to", "w"}).exit_status == done);
    // The error speaks of an invalid value for --jobs, not of an unexpected argument, which shows
    // that -5 was consumed as the value before its range was looked at.
    check_rejected(kilndat({"verify", "a.dat", "--jobs", "-5"}),
                   "invalid value \"-5\" for '--jobs <N>': a number of threads from 1 to 1024");
    // Even a word that is an option of verify is taken as the value once it follows -j. The
    // message names the long form --jobs although the short one was typed.
    check_rejected(kilndat({"verify", "a.dat", "-j", "--quiet"}),
                   "invalid value \"--quiet\" for '--jobs <N>': a number of threads from 1 to 1024");
    scratch.file("cell.dat", fernhollow::tests::world_sample());
    const auto map = kilndat({"map", "cell.dat", "--to", "-m.png"});
    CHECK(map.exit_status == done);
    CHECK(fs::exists("-m.png"));
    // These flags take no value, so the -7 after them stands by itself and is refused as an
    // option. The tip has to offer '--', the way to pass such a word as a name. Two archives are
    // given so that compare already has its OLD and NEW and can complain of nothing else.
    for (const auto& [subcommand, flag] : std::vector<std::pair<std::string, std::string>>{
             {"list", "--ids"}, {"show", "--json"}, {"compare", "--json"}}) {
        CAPTURE(subcommand);
        check_rejected(kilndat({subcommand, "a.dat", "a.dat", flag, "-7"}),
                       "tip: to pass '-7' as a value, use '-- -7'");
    }
    // The same refusal with no flag in front: a word after a plain archive name is not a value of
    // anything either.
    check_rejected(kilndat({"info", "a.dat", "-7"}), "tip: to pass '-7' as a value, use '-- -7'");
}

TEST_CASE("kilndat info: each archive's kind, sizes, iteration against the last retail one, and files by type")
{
    const ScratchFolder scratch;
    scratch.file("portal.dat", fernhollow::tests::portal_sample());
    scratch.file("cell.dat", fernhollow::tests::cell_sample());
    // A local archive with a gap in its iterations. The expected line adds up: 1-977 are 977
    // iterations and 981-983 are three more, 980 in all, which is the number given here. The last
    // retail one is 994, so the archive is 994 - 980 = 14 behind. Its one file holds "local", the
    // 5 bytes of the UiLayout line.
    const fernhollow::tests::DatArchiveSpec patched{.data_set = 3,
                                                    .subset = 1,
                                                    .files = {{0x21000001, "local"}},
                                                    .iteration = fernhollow::tests::IterationSpec{980, false}};
    scratch.file("local.dat", write_dat(patched).bytes);
    scratch.file("notes.txt", "not an archive");

    // Three kinds of archive in one run. The parts are searched for separately, so a failed check
    // names the missing piece, while the columns and line ends inside each part still have to
    // match exactly.
    const auto shown = kilndat({"info", "portal.dat", "cell.dat", "local.dat"});
    CAPTURE(shown.err);
    CHECK(shown.exit_status == done);
    const std::string dash = "-";  // a hyphen, which a terminal of any character set shows
    const std::vector<std::string> parts{"portal.dat\n  kind: portal",
                                         "  block size: 1024\n",
                                         "  iteration 2072, complete; the last retail iteration\n",
                                         "cell.dat\n  kind: cell",
                                         "  block size: 256\n",
                                         "  iteration 982, complete; the last retail iteration\n",
                                         "  iteration 980: 1" + dash + "977 and 981" + dash + "983 applied, 978" +
                                             dash + "980 missing; 14 behind the last retail iteration, 994\n",
                                         "    UiLayout                       1 file              5 bytes\n"};
    for (const auto& part : parts) {
        CAPTURE(part);
        CHECK(holds(shown.out, part));
    }
    // The unreadable archive is given first on purpose: the description of portal.dat can appear
    // only if kilndat goes on after the error. The exit status still reports the failure.
    const auto not_one = kilndat({"info", "notes.txt", "portal.dat"});
    CHECK(not_one.exit_status == failed);
    CHECK(holds(not_one.err, R"(error: archive "notes.txt" is not a DAT archive)"));
    CHECK(holds(not_one.out, "portal.dat\n  kind: portal"));  // the others still described
}

TEST_CASE("kilndat list: a line per file in id order with totals, ids alone, JSON Lines, and selections")
{
    const ScratchFolder scratch;
    const auto written = small_archive();
    scratch.file("a.dat", written.bytes);
    const auto all = kilndat({"list", "a.dat"});
    CHECK(all.exit_status == done);
    // With only two lines beyond the files, the note on the asterisk has to share the totals'
    // line; a note on a line of its own would make the count one too high.
    CHECK(lines_in(all.out) == written.files.size() + 2);  // a heading and the totals
    CHECK(holds(all.out, "0x04000001  Palette                        "));
    CHECK(holds(all.out, "compressed"));
    // A compressed file's inflated size is what its bytes claim, marked, and the totals say so.
    CHECK(holds(all.out, "        3000* compressed"));
    CHECK(holds(all.out, std::to_string(written.files.size()) + " files, "));
    CHECK(holds(all.out, "(*: as a compressed file's bytes claim; verify inflates them)\n"));

    const auto ids = kilndat({"list", "a.dat", "--ids"});
    // The expectation follows the order of the writer's own record of its files, so the record has
    // to be in ascending id order for this to state the rule in the test's name.
    std::string expected;
    for (const auto& file : written.files) expected += hex_id(file.id) + "\n";
    CHECK(ids.out == expected);

    // Compared whole, so the names and order of the fields are pinned for programs that read them.
    // Only the stored size comes from the writer, since it depends on how well the contents
    // compress; inflated_claimed is the JSON form of the asterisk in the table.
    const auto json = kilndat({"list", "a.dat", "--json", "0x04000001"});
    CHECK(json.out == R"({"archive":"a.dat","id":"0x04000001","type":"Palette","stored":)" +
                          std::to_string(written.file(0x04000001).size) +
                          R"(,"inflated":3000,"inflated_claimed":true,"compressed":true,"iteration":1,)"
                          R"("date":"2020-07-04T04:19:45Z"})" +
                          "\n");
    // Ties the date written out above to the writer's number. Midnight of that day is 1593820800,
    // and 04:19:45 is 15585 seconds more, which gives 1593836385. If the writer's date changes,
    // this line says why the text no longer fits.
    REQUIRE(written.file(0x04000001).date == 1593836385);  // the writer's date for it, 2020-07-04T04:19:45Z

    // The words given after --ids, and the ids that must come back in exactly this order.
    struct Row {
        Argv selection;
        std::vector<std::uint32_t> ids;
    };
    // In turn: one id; a range that includes its end, with 0x01000003 in and 0x01000004 out, and
    // whose start need not be a file; type names in any case of letters; and a type mixed with a
    // single id. Where several words select files, the result is one ascending list and not one
    // list per word.
    const std::vector<Row> table{
        {{"0x06000001"}, {0x06000001}},
        {{"0x01000000-0x01000003"}, {0x01000001, 0x01000002, 0x01000003}},
        {{"palette", "STRING"}, {0x04000001, 0x04000002, 0x31000001}},
        {{"Unknown", "0xFFFF0001"}, {0x0E000001, 0x0E000005, 0x0E000006, 0xFFFF0001, 0xFFFFFFFE}},
    };
    for (const auto& row : table) {
        Argv args{"list", "a.dat", "--ids"};
        args.insert(args.end(), row.selection.begin(), row.selection.end());
        std::string wanted;
        for (const auto id : row.ids) wanted += hex_id(id) + "\n";
        CAPTURE(row.selection.front());
        CHECK(kilndat(args).out == wanted);
    }
    // Nothing selected: no table's header or totals before the error, and a word where a type named is of
    // another kind of archive.
    const auto none = kilndat({"list", "a.dat", "0x7F000000"});
    CHECK(none.exit_status == failed);
    CHECK(none.out.empty());
    CHECK(none.err == "error: archive \"a.dat\" holds no file the selection names\n");
    // Landblock is a known type, so it is not refused as a misspelling such as "Textur" is. It
    // cannot match in a portal archive, and the error adds that reason.
    const auto cell_type = kilndat({"list", "a.dat", "Landblock"});
    CHECK(cell_type.exit_status == failed);
    CHECK(cell_type.out.empty());
    CHECK(holds(cell_type.err, "holds no file the selection names: Landblock is a type of cell archives, and this is "
                               "a portal archive"));
}

TEST_CASE(
    "kilndat verify: sound archives exit 0, damaged ones 1 with a line per fault, never a progress line into a pipe")
{
    const ScratchFolder scratch;
    const auto sound = small_archive(256);
    scratch.file("sound.dat", sound.bytes);
    // A copy, so that the sound archive's bytes and record stay as they were for the comparisons
    // below.
    auto damaged = sound;
    // The archive's size is the first offset past its last byte. Written as the link of the file's
    // second block, it sends the chain to a block that is not there.
    const auto end = static_cast<std::uint32_t>(damaged.bytes.size());
    damaged.put_u32(damaged.file(fernhollow::tests::small_archive::long_file).blocks.at(1), end);
    // A block begins with the link to the next one, as the change above uses. Ten bytes in, the
    // link stays whole, so the file can still be read along its chain and the damage shows only
    // when its contents are inflated.
    damaged.put_u32(damaged.file(fernhollow::tests::small_archive::compressed_file).blocks.at(0) + 10, 0xDEADBEEF);
    scratch.file("damaged.dat", damaged.bytes);
    scratch.file("notes.txt", "text");

    // The report is compared whole although two threads share the work, so neither the counts nor
    // the line may depend on how the files were divided.
    const auto fine = kilndat({"verify", "sound.dat", "--jobs", "2"});
    CHECK(fine.exit_status == done);
    CHECK(fine.out ==
          "sound.dat: " + std::to_string(sound.files.size()) + " files read, 0 damaged; 0 faults, 0 warnings\n");
    CHECK(fine.err.empty());

    // The damaged archive comes first and the text file last, so the run has to go on past both
    // kinds of trouble and still report sound.dat between them.
    const auto bad = kilndat({"verify", "damaged.dat", "sound.dat", "notes.txt"});
    CAPTURE(bad.out);
    CHECK(bad.exit_status == failed);
    CHECK(holds(bad.out, "damaged.dat: damaged: file 0x02000001's chain leads from the block at"));
    CHECK(holds(bad.out, "damaged.dat: damaged: the archive holds file 0x04000001, which cannot be inflated to the "
                         "length it claims\n"));
    CHECK(holds(bad.out, "damaged.dat: warning: "));
    // Damaged files stay in the count of files read: the number is the same as for the sound
    // archive, and the two changes above account for the 2 damaged and the 2 faults.
    CHECK(holds(bad.out, "damaged.dat: " + std::to_string(sound.files.size()) +
                             " files read, 2 damaged; 2 faults, 1 warning\n"));
    CHECK(holds(bad.out, "sound.dat: "));
    // Faults inside an archive belong to the report on standard output; only the file that is no
    // archive at all is named on standard error. The exact comparison shows that nothing else is
    // written there.
    CHECK(bad.err == "error: archive \"notes.txt\" is not a DAT archive: no archive signature at offset 0x140\n");
}

TEST_CASE("kilndat verify: on a terminal, a progress line drawn over itself on standard error and gone when done")
{
    // Where the platform offers no pseudo-terminal the test ends here and passes without having
    // checked anything.
    if (!fernhollow::tests::this_platform.pseudo_terminals) return;
    const ScratchFolder scratch;
    const auto sound = small_archive();
    scratch.file("sound.dat", sound.bytes);
    const auto files = std::to_string(sound.files.size());

    const auto shown = kilndat({"verify", "sound.dat"}, StandardOutput::Terminal);
    CAPTURE(shown.err);
    CHECK(shown.exit_status == done);
    CHECK(holds(shown.out, "sound.dat: " + files + " files read, 0 damaged; 0 faults, 0 warnings"));
    // Drawn from the start of the line, then written over with spaces, the cursor left where it began.
    const auto drawn = "\rsound.dat: " + files + " files, 0 MB, ";
    // REQUIRE and not CHECK: the search below starts at size() - 2 and would wrap around on an
    // empty text. The prefix proves that there is enough text for it.
    REQUIRE(shown.err.starts_with(drawn));
    // The text ends with a carriage return. Starting one character before it finds the previous
    // one, so the piece from there on is the last thing drawn: return, spaces, return.
    const auto last = shown.err.rfind('\r', shown.err.size() - 2);
    REQUIRE(last != std::string::npos);
    const auto cleared = std::string_view{shown.err}.substr(last);
    // The blanks have to reach at least as far as the known start of the progress line, or some of
    // its letters would stay on the screen.
    CHECK(cleared.size() >= drawn.size());
    CHECK(cleared.find_first_not_of(" \r") == std::string_view::npos);
    CHECK(cleared.ends_with("\r"));
    // A newline would move the cursor on and leave a finished progress line behind, where a later
    // carriage return cannot reach it.
    CHECK_FALSE(holds(shown.err, "\n"));

    // The same terminal with --quiet: no progress line is drawn, and so none has to be wiped away
    // either.
    const auto quiet = kilndat({"verify", "--quiet", "sound.dat"}, StandardOutput::Terminal);
    CHECK(quiet.exit_status == done);
    CHECK(quiet.err.empty());
}

TEST_CASE("kilndat compare: the same files exit 0, differences 1 with a line each, archives that cannot be compared 2")
{
    const ScratchFolder scratch;
    // Three files are listed here, yet the outputs below count 4 in each archive, so one more is
    // in the archive than the spec names. It is the same on both sides and shows up in no
    // difference.
    const fernhollow::tests::DatArchiveSpec old_spec{
        .files = {{0x01000001, "same"}, {0x01000002, "gone"}, {0x06000001, "before"}}};
    auto new_spec = old_spec;
    new_spec.scatter_seed = 3;
    // "before" and "after!" are both six bytes long, so the change to 0x06000001 can be found only
    // by comparing contents. The other two changes are a file dropped and a file added.
    new_spec.files = {{0x01000001, "same"}, {0x06000001, "after!"}, {0x31000001, "new"}};
    scratch.file("old.dat", write_dat(old_spec).bytes);
    auto copy_spec = old_spec;  // the same files in other blocks
    copy_spec.scatter_seed = 5;
    copy_spec.free_blocks = 2;
    scratch.file("copy.dat", write_dat(copy_spec).bytes);
    scratch.file("new.dat", write_dat(new_spec).bytes);
    scratch.file("cell.dat", fernhollow::tests::cell_sample());

    // The two archives differ as bytes, since the blocks lie elsewhere and some are free, but hold
    // the same files. Exit status 0 therefore speaks of the files and not of the archives' layout.
    const auto same = kilndat({"compare", "old.dat", "copy.dat"});
    CHECK(same.exit_status == done);
    CHECK(same.out == "the same files with the same contents (4 files in OLD, 4 in NEW)\n");

    // Differences come in id order across all three marks, then a line for each type that has one,
    // then the total. The status is the value that means failure in the other subcommands; compare
    // uses it for "they differ".
    const auto differ = kilndat({"compare", "old.dat", "new.dat"});
    CHECK(differ.exit_status == failed);
    CHECK(differ.out == "- 0x01000002  GfxObj  4 bytes, iteration 1\n"
                        "~ 0x06000001  Texture  6 -> 6 bytes, iteration 1 -> 1\n"
                        "+ 0x31000001  String  3 bytes, iteration 1\n"
                        "GfxObj: 1 only in OLD, 0 only in NEW, 0 changed\n"
                        "Texture: 0 only in OLD, 0 only in NEW, 1 changed\n"
                        "String: 0 only in OLD, 1 only in NEW, 0 changed\n"
                        "3 differences (4 files in OLD, 4 in NEW)\n");
    // Three lines for three differences: the totals by type and the closing count are left out, so
    // each line can be read as one JSON object.
    const auto json = kilndat({"compare", "old.dat", "new.dat", "--json"});
    CHECK(lines_in(json.out) == 3);
    CHECK(json.out.starts_with(R"({"change":"-","id":"0x01000002","type":"GfxObj","old":{"stored":4,)"));

    const auto kinds = kilndat({"compare", "old.dat", "cell.dat"});
    CHECK(kinds.exit_status == refused);
    CHECK(holds(kinds.err, "are of different kinds (portal, cell)"));
    // An archive that is missing answers 2, like two kinds that do not match. A script can
    // therefore read 1 as "they differ" and nothing else.
    CHECK(kilndat({"compare", "old.dat", "missing.dat"}).exit_status == refused);
}

TEST_CASE("kilndat extract: files written whole and named by type and id, nothing written over without --force")
{
    const ScratchFolder scratch;
    auto written = small_archive();
    scratch.file("a.dat", written.bytes);
    // kilndat is given the name as UTF-8. The test's own look-ups go through path_from_utf8,
    // because a path made straight from narrow text is read in the code page on Windows and could
    // name another folder.
    const auto folder = fernhollow::path_from_utf8("caf\u00e9");

    const auto all = kilndat({"extract", "a.dat", "--to", "caf\u00e9"});
    CAPTURE(all.err);
    CHECK(all.exit_status == done);
    CHECK(all.out == std::to_string(written.files.size()) + " files extracted to \"caf\u00e9\"\n");
    // Goes through the writer's record and not through the folder, so a file that was left out
    // fails here. The contents are those before compression, which makes this a check of the
    // inflating too.
    for (const auto& file : written.files) {
        const auto type = type_folder(file.id);
        CAPTURE(file.id);
        CHECK(file_contents(folder / type / (hex_id(file.id) + ".bin")) == file.contents);
    }
    const auto listing = scratch.listing();
    CHECK(std::ranges::none_of(listing, [](const fs::path& p) { return p.filename().string().ends_with(".partial"); }));

    // A file of that name is there already: kept, unless --force.
    const auto texture = folder / "Texture" / "0x06000001.bin";
    // Puts other contents in place of the file just extracted, so that a file kept and a file
    // written again can be told apart.
    scratch.file(fernhollow::path_to_utf8(texture), "mine");
    const auto kept = kilndat({"extract", "a.dat", "Texture", "--to", "caf\u00e9"});
    CHECK(kept.exit_status == failed);
    CHECK(holds(kept.err, "exists; --force writes over it"));
    CHECK(file_contents(texture) == "mine");
    CHECK(kilndat({"extract", "a.dat", "Texture", "--to", "caf\u00e9", "--force"}).exit_status == done);
    CHECK(file_contents(texture) == written.file(0x06000001).contents);

    // A damaged file is named and passed over; the rest are extracted.
    auto damaged = written;
    // A link of 0 ends the chain at the second block, before the file has all the bytes its entry
    // claims. The verify test breaks the same link with an offset past the end and expects a
    // different message.
    damaged.put_u32(damaged.file(fernhollow::tests::small_archive::long_file).blocks.at(1), 0);
    damaged.put_u32(damaged.file(fernhollow::tests::small_archive::compressed_file).blocks.at(0) + 10, 0xDEADBEEF);
    scratch.file("damaged.dat", damaged.bytes);
    // A compressed file that does not inflate, said once of the file; nothing written, no folder made.
    const auto stream = kilndat({"extract", "damaged.dat", "0x04000001", "--to", "none"});
    // Compared whole, so the damage is reported once even though both reading and inflating take
    // part. The folder named with --to is not made when there is nothing to put into it.
    CHECK(stream.exit_status == failed);
    CHECK(stream.err == "error: file 0x04000001 of archive \"damaged.dat\" is damaged and not extracted: its stored "
                        "bytes do not inflate to the length they claim\n");
    CHECK_FALSE(fs::exists("none"));
    // Two types are chosen so that one has a damaged file and the other has none: the GfxObj files
    // must arrive although Setup fails, and the exit status still tells of the failure.
    const auto partly = kilndat({"extract", "damaged.dat", "GfxObj", "Setup", "--to", "out"});
    CHECK(partly.exit_status == failed);
    CHECK(holds(partly.err, "file 0x02000001 of archive \"damaged.dat\" is damaged and not extracted: its chain ends "
                            "at the block at"));
    CHECK(file_contents(fs::path{"out"} / "GfxObj" / "0x01000004.bin") == written.file(0x01000004).contents);
    CHECK_FALSE(fs::exists(fs::path{"out"} / "Setup" / "0x02000001.bin"));

    // One file's bytes on standard output, and only one.
    const auto one = kilndat({"extract", "a.dat", "0x04000001", "--stdout"});
    CHECK(one.exit_status == done);
    CHECK(one.out == written.file(0x04000001).contents);
    // Palette selects two files, 0x04000001 and 0x04000002. On one stream nothing would show where
    // the first ends, so the request is refused in the way a command line is.
    check_rejected(kilndat({"extract", "a.dat", "Palette", "--stdout"}), "more than one");
    if (fernhollow::tests::this_platform.pseudo_terminals) {
        const auto terminal = kilndat({"extract", "a.dat", "0x04000001", "--stdout"}, StandardOutput::Terminal);
        CHECK(terminal.exit_status == refused);
        CHECK(holds(terminal.err, "a terminal does not show"));
        // Refused before any archive is opened: the one named here is not there.
        const auto before = kilndat({"extract", "missing.dat", "0x1", "--stdout"}, StandardOutput::Terminal);
        CHECK(before.exit_status == refused);
        CHECK(holds(before.err, "a terminal does not show"));
        CHECK_FALSE(holds(before.err, "missing.dat"));
    }
}

TEST_CASE("kilndat: past a damaged entry, list, info and extract go on with the rest, name it and exit 1")
{
    using fernhollow::tests::small_archive::long_file;
    const ScratchFolder scratch;
    auto written = small_archive();
    // The size is changed in the directory entry, and the file's blocks stay as they were.
    // 0xFFFFFFF0 is 4294967280, the number the message repeats.
    written.put_entry(long_file, EntryField::Size, 0xFFFFFFF0);  // runs past the file
    scratch.file("a.dat", written.bytes);
    const std::string named = "error: archive \"a.dat\" is damaged: file 0x02000001 claims 4294967280 bytes";

    // The count is one short because just the damaged entry is left out. With --ids there is no
    // heading and no totals line, so the lines equal the files.
    const auto ids = kilndat({"list", "a.dat", "--ids"});
    CHECK(ids.exit_status == failed);
    CHECK(lines_in(ids.out) == written.files.size() - 1);
    CHECK_FALSE(holds(ids.out, "0x02000001"));
    CHECK(ids.err.starts_with(named));
    // A selection that leaves the damaged entry out is whole.
    CHECK(kilndat({"list", "a.dat", "GfxObj"}).exit_status == done);

    const auto info = kilndat({"info", "a.dat"});
    CHECK(info.exit_status == failed);
    CHECK(holds(info.out, "  files: " + std::to_string(written.files.size() - 1) +
                              ", and the directory is damaged where it could not be read (1 fault)\n"));
    CHECK(holds(info.out, "  iteration 2072, complete"));
    CHECK(info.err.starts_with(named));

    // Extracting follows the same rule: one sound file out of the damaged archive is a full
    // success, while the run below without a selection misses a file and fails.
    const auto extract = kilndat({"extract", "a.dat", "0x01000004", "--to", "out"});
    CHECK(extract.exit_status == done);
    CHECK(file_contents(fs::path{"out"} / "GfxObj" / "0x01000004.bin") == written.file(0x01000004).contents);
    const auto all = kilndat({"extract", "a.dat", "--to", "all"});
    CHECK(all.exit_status == failed);
    CHECK(all.out == std::to_string(written.files.size() - 1) + " files extracted to \"all\"\n");
    CHECK(all.err.starts_with(named));
}

TEST_CASE("kilndat: files sharing blocks are named once a pair and never extracted, an unreadable one compares as 2")
{
    using fernhollow::tests::small_archive::long_file;
    using fernhollow::tests::small_archive::two_block_file;
    const ScratchFolder scratch;
    const auto sound = small_archive();
    auto crossed = sound;
    // Points the first block of one file at the second block of the other, so from there on both
    // chains run through the same blocks.
    crossed.put_u32(crossed.file(two_block_file).blocks.at(0), crossed.file(long_file).blocks.at(1));
    scratch.file("sound.dat", sound.bytes);
    scratch.file("crossed.dat", crossed.bytes);

    const auto verified = kilndat({"verify", "crossed.dat"});
    CAPTURE(verified.out);
    CHECK(verified.exit_status == failed);
    CHECK(holds(verified.out, "is claimed by file 0x01000004 and by file 0x02000001\n"));
    // One crossing makes two files damaged but is a single fault, reported for the pair. Nothing
    // in the archive tells which of the two files the shared block belongs to.
    CHECK(holds(verified.out, std::to_string(sound.files.size()) + " files read, 2 damaged; 1 fault, "));

    const auto extracted = kilndat({"extract", "crossed.dat", "GfxObj", "Setup", "--to", "out"});
    CHECK(extracted.exit_status == failed);
    // Both files are refused, not only the one whose link was changed, since the contents of
    // either could be the other's.
    for (const auto* id : {"0x01000004", "0x02000001"}) {
        CHECK(holds(extracted.err, "file " + std::string{id} +
                                       " of archive \"crossed.dat\" is damaged and not extracted: the block at"));
    }
    CHECK_FALSE(fs::exists(fs::path{"out"} / "GfxObj" / "0x01000004.bin"));
    CHECK_FALSE(fs::exists(fs::path{"out"} / "Setup" / "0x02000001.bin"));
    // A file of the same type that shares no block is still extracted, so the refusal is limited
    // to the pair.
    CHECK(file_contents(fs::path{"out"} / "GfxObj" / "0x01000001.bin") == sound.file(0x01000001).contents);
    CHECK(kilndat({"extract", "crossed.dat", "0x01000004", "--stdout"}).exit_status == failed);

    // A file that cannot be read is trouble, not a difference: here its size differs from OLD's too.
    auto longer = sound;
    // Claims 5000 bytes more than the file has, with its chain unchanged, so reading runs out of
    // blocks. The sizes of the two entries now differ as well, which on its own would look like an
    // ordinary difference.
    longer.put_entry(long_file, EntryField::Size, sound.file(long_file).size + 5000);
    scratch.file("longer.dat", longer.bytes);
    const auto compared = kilndat({"compare", "sound.dat", "longer.dat"});
    CHECK(compared.exit_status == refused);
    CHECK(holds(compared.err, "archive \"longer.dat\" is damaged: file 0x02000001's chain"));
}

TEST_CASE("kilndat extract: nothing written through a link below DIR, over a link or a FIFO, or left half made")
{
    const ScratchFolder scratch;
    const auto written = small_archive();
    scratch.file("a.dat", written.bytes);
    scratch.file("secret", "keep");
    scratch.folder("elsewhere");
    scratch.folder("out");
    scratch.folder("links/Texture");
    // Reads the file afresh at each call, so the check after the forced run sees what is on the
    // disk at that moment.
    const auto before = [&] { return file_contents("secret"); };

    // A type folder that is a link: refused with one line, nothing written where it leads.
    if (scratch.directory_symlink("../elsewhere", "out/Texture")) {
        // Both rounds expect the same outcome, so --force lets kilndat replace files but not
        // follow a linked folder. One error line for the whole run shows that it is not repeated
        // for each file or type.
        for (const bool force : {false, true}) {
            Argv args{"extract", "a.dat", "--to", "out"};
            if (force) args.emplace_back("--force");
            const auto refused_link = kilndat(args);
            CAPTURE(refused_link.err);
            CHECK(refused_link.exit_status == failed);
            CHECK(lines_in(refused_link.err) == 1);
            CHECK(holds(refused_link.err, "Texture\" is a symbolic link"));
            CHECK(fs::is_empty("elsewhere"));
        }
    }
    // Links at the names of files, and at every name of a partial file there once was: never written through.
    if (scratch.symlink("../../secret", "links/Texture/0x06000001.bin")) {
        // A link is laid at a temporary name as well, so a program that wrote to that name first
        // and renamed afterwards would change the file named secret.
        scratch.symlink("../../secret", "links/Texture/.0x06000001.bin.partial");
        const auto kept = kilndat({"extract", "a.dat", "Texture", "--to", "links"});
        CHECK(kept.exit_status == failed);
        CHECK(holds(kept.err, "exists; --force writes over it"));
        const auto forced = kilndat({"extract", "a.dat", "Texture", "--to", "links", "--force"});
        // With --force the link itself is replaced: the name becomes a regular file with the
        // texture's contents, and the file the link pointed to keeps its own.
        CHECK(forced.exit_status == done);
        CHECK(before() == "keep");
        CHECK_FALSE(fs::is_symlink(fs::path{"links"} / "Texture" / "0x06000001.bin"));
        CHECK(file_contents(fs::path{"links"} / "Texture" / "0x06000001.bin") == written.file(0x06000001).contents);
    }
    // A type folder that cannot be made (a file stands there): one line, and the extraction ends.
    scratch.file("blocked/GfxObj", "a file");
    // The archive has several GfxObj files, and each would meet the same obstacle. The single line
    // shows that the folder is tried once and not once per file.
    const auto blocked = kilndat({"extract", "a.dat", "GfxObj", "--to", "blocked"});
    CHECK(blocked.exit_status == failed);
    CHECK(lines_in(blocked.err) == 1);
    CHECK(holds(blocked.err, "GfxObj\" cannot be made"));
    // Nothing of a name of kilndat's own is left anywhere.
    CHECK(std::ranges::none_of(scratch.listing(),
                               [](const fs::path& p) { return p.filename().string().starts_with(".kilndat-"); }));
}
