// The platform's vector hooks beyond what the programs reach (HOOKS.COM):
// a program hooks at most three vectors, and one more ends it at once,
// with every vector it had hooked given back.
#include <gtest/gtest.h>

#include <string>

#include "dosbox.h"
#include "platform/dos/vectors.h"

namespace {

enum : uint8_t { FIRST_USER_VECTOR = 0x60, MOST_HOOKS = 3 };

struct HookCase {
    unsigned hooks;
    int status;
};

TEST(DosVectors, AtMostThreeHooksAndEveryVectorGivenBack) {
    const HookCase cases[] = {{MOST_HOOKS, 0}, {MOST_HOOKS + 1, EXIT_TOO_MANY_HOOKS}};
    const std::initializer_list<uint8_t> watched = {FIRST_USER_VECTOR, FIRST_USER_VECTOR + 1,
                                                    FIRST_USER_VECTOR + 2, FIRST_USER_VECTOR + 3};
    dos::Session dos("hooks");
    dos.vectors("BEFORE", watched);
    for (const HookCase& c : cases) {
        std::string tag = "HOOKS" + std::to_string(c.hooks);
        dos.helper("HOOKS", {c.hooks}, tag + ".OUT");
        dos.command("call E:\\RC.BAT E:\\" + tag + ".RC");
        dos.vectors(tag, watched);
    }
    dos.run();

    const std::string before = dos.output("BEFORE.VEC");
    for (const HookCase& c : cases) {
        std::string tag = "HOOKS" + std::to_string(c.hooks);
        EXPECT_EQ(dos.rc(tag), c.status) << c.hooks << " hooks";
        EXPECT_EQ(dos.output(tag + ".VEC"), before) << "the vectors after " << c.hooks << " hooks";
    }
    // While hooked, the three vectors pointed into the program.
    std::string hooked = dos.output("HOOKS3.OUT");
    ASSERT_EQ(hooked.size(), MOST_HOOKS * 4u);
    EXPECT_NE(hooked, before.substr(0, hooked.size()));
    EXPECT_EQ(dos.output("HOOKS4.OUT"), "") << "the fourth hook ends the program before it writes";
}

}  // namespace
