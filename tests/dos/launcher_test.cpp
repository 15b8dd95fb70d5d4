// NH.BAT as INSTALL writes it, run by DOSBox's shell in a game directory
// that lacks the character set's loader FNLOAD: the shell says so and goes
// on, and the game starts without the character set.  NETHACK is a
// stand-in (TAILS.COM) that notes how it was started.
#include <gtest/gtest.h>

#include "dosbox.h"
#include "expected_files.h"
#include "support/files.h"

namespace {

const char TAILS_LOG[] = "TAILS.TXT";

TEST(Launcher, WithoutFnloadTheShellSaysSoAndTheGameStartsAnyway) {
    dos::Session dos("launcher-no-fnload");
    dos.put("NH.BAT", expected::NH_BAT);
    dos.put("NETHACK.COM", read_file(std::string(DOS_HELPER_DIR) + "/TAILS.COM"));
    dos.keys({dos::KEY_ENTER});   // for the pause after the game
    dos.program("call NH -v", "NH");
    dos.screen("NH");
    dos.run();

    EXPECT_EQ(dos.get(TAILS_LOG), "C:\\NETHACK.COM| -v\r\n") << "the game was not started as NH.BAT starts it";
    dos::Screen s = dos.screen_dump("NH");
    int said = 0;
    for (int r = 1; r <= 25; ++r) said += s.text(r) == "Illegal command: fnload.";
    EXPECT_EQ(said, 1) << "DOSBox's shell does not say that FNLOAD is missing";
}

}  // namespace
