// INSTALL.COM run again and again in one game directory, on a FAT image in
// DOSBox, with what a user does between the runs (tests/run_sequences.h,
// the table of the POSIX build's test): the original configuration stays
// whole in NET-CNF.BAK, each run leaves what the POSIX build leaves with
// the same files, and a run that has nothing to change leaves every entry
// of the disk as it was.  Each run is a DOSBox session of its own; the
// edits are made on the image between them.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "dos_expect.h"
#include "dosbox.h"
#include "expected_files.h"
#include "run_sequences.h"
#include "support/case_name.h"

namespace {

using dos::Session;

const char NETHACK_CNF[] = "NETHACK.CNF";
const char NET_CNF_BAK[] = "NET-CNF.BAK";
const char NH_BAT[] = "NH.BAT";
const char GAME[] = "GAME.IMG";

using Files = std::map<std::string, std::string>;

// The user's edit, made with mtools on the image.
void edit(Session& dos, sequences::Edit e) {
    using sequences::Edit;
    if (e == Edit::DeleteBackup) dos.image_delete(GAME, NET_CNF_BAK);
    else if (e != Edit::None)
        dos.image_put(GAME, NETHACK_CNF, sequences::edited(e, dos.image_files(GAME).at(NETHACK_CNF)));
}

// One run, answered Y, its status, output and screen kept under a tag of
// its own: a session that ran nothing leaves no result of an earlier run to
// be read for its own.
void install(Session& dos, const std::string& tag) {
    dos.mount_image(GAME);
    dos.keys({dos::KEY_Y});
    dos.program("INSTALL > E:\\" + tag + ".OUT", tag);
    dos.screen(tag);
    dos.run();
}

class InstallRunsAgain : public ::testing::TestWithParam<sequences::Sequence> {};

// Before each run every file is dated back, so that one the run writes,
// even with the bytes it had, shows in its entry.
TEST_P(InstallRunsAgain, KeepsTheOriginalAsTheBackup) {
    const sequences::Sequence& seq = GetParam();
    Session dos("again");
    Files first = {{NETHACK_CNF, seq.original}};
    if (seq.older_backup) first[NET_CNF_BAK] = *seq.older_backup;
    dos.make_image(GAME, first);
    Files found;
    for (size_t i = 0; i < seq.steps.size(); ++i) {
        const std::string run = "run " + std::to_string(i + 1), tag = "RUN" + std::to_string(i + 1);
        SCOPED_TRACE(run);
        edit(dos, seq.steps[i].edit);
        dos.image_date_back(GAME);
        found = dos.image_files(GAME);
        const dos::ImageEntries before = dos.image_entries(GAME);
        for (const auto& [name, entry] : before)
            ASSERT_EQ(entry.date, dos::OLD_FILE_DATE) << name << " was not dated back: a rewrite would not show";
        install(dos, tag);
        dos::PosixRun posix = dos::run_posix_install(found, "y");

        ASSERT_EQ(dos.rc(tag), 0) << dos.output(tag + ".OUT");
        EXPECT_EQ(dos.output(tag + ".OUT"), "");
        const Files left = dos.image_files(GAME);
        EXPECT_EQ(left.at(NH_BAT), expected::NH_BAT);
        EXPECT_EQ(left, posix.files) << "as the POSIX build leaves the same files";
        dos::expect_rows_as_posix(dos.screen_dump(tag), posix.screen_text, run);
        if (seq.steps[i].changes_nothing) EXPECT_EQ(dos.image_entries(GAME), before) << "nothing to change";
        else EXPECT_NE(dos.image_entries(GAME), before);
    }
    EXPECT_EQ(dos.image_files(GAME).at(NET_CNF_BAK), seq.backup_is_last_found ? found.at(NETHACK_CNF) : seq.original);
}

INSTANTIATE_TEST_SUITE_P(Sequences, InstallRunsAgain, ::testing::ValuesIn(sequences::SEQUENCES),
                         CaseNamed<&sequences::Sequence::name>());

// What the screen says of the backup: kept where NETHACK.CNF was converted
// before, on its own line after the conversion's, the lines after it one
// row down; a first run's screen has no such line.
TEST(InstallRunsAgain, SaysWhenItKeepsTheBackup) {
    Session dos("kept");
    dos.put(NETHACK_CNF, sequences::SAMPLE);
    for (const char* tag : {"FIRST", "SECOND"}) {
        dos.keys({dos::KEY_Y});
        dos.program("INSTALL", tag);
        dos.screen(tag);
    }
    dos.run();

    ASSERT_EQ(dos.rc("FIRST"), 0);
    ASSERT_EQ(dos.rc("SECOND"), 0);
    dos::expect_kept_line(dos.screen_dump("FIRST"), false, "the first run");
    dos::expect_kept_line(dos.screen_dump("SECOND"), true, "the second run");
}

}  // namespace
