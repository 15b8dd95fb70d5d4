// WAYFARER: paints the role-selection menu and ends at once, leaving it on
// the screen for whatever runs next to read the player's key.
//
//   rows 1-25    light grey on blue     the clear
//   rows 3-5     yellow / white on green, columns 29-53: title, credit, contact
//   rows 7-19    white on red, columns 14-67: the box
//   rows 8-16    light grey on magenta: the items, two a row, with a red gap
//   row 18       black on magenta: QUIT; light grey on magenta: the last item
#include "wayfarer.h"

#include "console.h"
#include "program.h"

namespace {

// ---- Texts ----------------------------------------------------------------

enum : uint8_t { TITLE_LEN = 25, BOX_LEN = 54, GAP_LEN = 2, ITEM_LEN = 24 };

const char TITLE[] = " -= Wayfarer: Ver 3.0 =- ";
const char CREDIT[] = "  Written by its author  ";
const char CONTACT[] = " Send comments to author ";
const char BOX[] = "                                                      ";
const char GAP[] = "  ";

// An item: "(K) ", four small centred dots (F9h), a blank, and the name
// filled out with blanks to 15 characters.
#define DOTS "\xF9\xF9\xF9\xF9"
const char ITEM_A[] = "(A) " DOTS " Archaeologist  ";
const char ITEM_B[] = "(B) " DOTS " Barbarian      ";
const char ITEM_C[] = "(C) " DOTS " Caveman        ";
const char ITEM_D[] = "(D) " DOTS " Doppelganger   ";
const char ITEM_E[] = "(E) " DOTS " Elf            ";
const char ITEM_F[] = "(F) " DOTS " Flame Mage     ";
const char ITEM_H[] = "(H) " DOTS " Healer         ";
const char ITEM_I[] = "(I) " DOTS " Ice Mage       ";
const char ITEM_K[] = "(K) " DOTS " Knight         ";
const char ITEM_L[] = "(L) " DOTS " Lycanthrope    ";
const char ITEM_M[] = "(M) " DOTS " Monk           ";
const char ITEM_P[] = "(P) " DOTS " Priest         ";
const char ITEM_R[] = "(R) " DOTS " Rogue          ";
const char ITEM_S[] = "(S) " DOTS " Samurai        ";
const char ITEM_T[] = "(T) " DOTS " Tourist        ";
const char ITEM_U[] = "(U) " DOTS " Undead Slayer  ";
const char ITEM_V[] = "(V) " DOTS " Valkyrie       ";
const char ITEM_W[] = "(W) " DOTS " Wizard         ";
const char ITEM_Q[] = "(Q) " DOTS " QUIT           ";
#undef DOTS
const char LAST_ITEM[] = "(Y) None (Z) Wizard Mode";

static_assert(sizeof TITLE - 1 == TITLE_LEN && sizeof CREDIT - 1 == TITLE_LEN &&
                  sizeof CONTACT - 1 == TITLE_LEN,
              "the three heading lines are 25 characters");
static_assert(sizeof BOX - 1 == BOX_LEN && sizeof GAP - 1 == GAP_LEN, "box and gap");
static_assert(sizeof ITEM_A - 1 == ITEM_LEN && sizeof ITEM_B - 1 == ITEM_LEN &&
                  sizeof ITEM_C - 1 == ITEM_LEN && sizeof ITEM_D - 1 == ITEM_LEN &&
                  sizeof ITEM_E - 1 == ITEM_LEN && sizeof ITEM_F - 1 == ITEM_LEN &&
                  sizeof ITEM_H - 1 == ITEM_LEN && sizeof ITEM_I - 1 == ITEM_LEN &&
                  sizeof ITEM_K - 1 == ITEM_LEN && sizeof ITEM_L - 1 == ITEM_LEN &&
                  sizeof ITEM_M - 1 == ITEM_LEN && sizeof ITEM_P - 1 == ITEM_LEN &&
                  sizeof ITEM_R - 1 == ITEM_LEN && sizeof ITEM_S - 1 == ITEM_LEN &&
                  sizeof ITEM_T - 1 == ITEM_LEN && sizeof ITEM_U - 1 == ITEM_LEN &&
                  sizeof ITEM_V - 1 == ITEM_LEN && sizeof ITEM_W - 1 == ITEM_LEN &&
                  sizeof ITEM_Q - 1 == ITEM_LEN && sizeof LAST_ITEM - 1 == ITEM_LEN,
              "every item is 24 bytes on the screen");

// ---- Layout -----------------------------------------------------------

enum : uint8_t {
    HEAD_COL = 29, TITLE_ROW = 3, CREDIT_ROW = 4, CONTACT_ROW = 5,
    BOX_COL = 14, BOX_TOP = 7, BOX_BOTTOM = 19,
    ITEM_COL = 16, ITEM_TOP = 8, ITEM_ROWS = 9, QUIT_ROW = 18,
};

// Each heading line sets its own colours before it is placed, so that a
// change to one line's colours never carries over to the next: the credit
// and contact lines set the same colours twice.
struct Heading {
    uint8_t fg, row;
    const char* text;
};
const Heading HEADINGS[] = {{YELLOW, TITLE_ROW, TITLE}, {WHITE, CREDIT_ROW, CREDIT}, {WHITE, CONTACT_ROW, CONTACT}};

struct ItemRow {
    const char* left;
    const char* right;
};
const ItemRow ITEM_ROW[ITEM_ROWS] = {
    {ITEM_A, ITEM_L}, {ITEM_B, ITEM_M}, {ITEM_C, ITEM_P}, {ITEM_D, ITEM_R}, {ITEM_E, ITEM_S},
    {ITEM_F, ITEM_T}, {ITEM_H, ITEM_U}, {ITEM_I, ITEM_V}, {ITEM_K, ITEM_W},
};

void text(const char* s, uint8_t len) { write_text(reinterpret_cast<const uint8_t*>(s), len); }
void line(const char* s, uint8_t len) { write_line(reinterpret_cast<const uint8_t*>(s), len); }

}  // namespace

void paint_menu() {
    TEXTBACKGROUND(BLUE);
    CLRSCR();

    for (const Heading& h : HEADINGS) {
        TEXTCOLOR(h.fg);
        TEXTBACKGROUND(GREEN);
        GOTOXY(HEAD_COL, h.row);
        line(h.text, TITLE_LEN);
    }

    TEXTBACKGROUND(RED);
    for (uint8_t row = BOX_TOP; row <= BOX_BOTTOM; ++row) {
        GOTOXY(BOX_COL, row);
        write_line(BOX);
    }

    TEXTCOLOR(LIGHTGRAY);
    TEXTBACKGROUND(MAGENTA);
    for (uint8_t i = 0; i < ITEM_ROWS; ++i) {
        GOTOXY(ITEM_COL, uint8_t(ITEM_TOP + i));
        text(ITEM_ROW[i].left, ITEM_LEN);
        TEXTBACKGROUND(RED);
        write_text(GAP);
        TEXTCOLOR(LIGHTGRAY);
        TEXTBACKGROUND(MAGENTA);
        line(ITEM_ROW[i].right, ITEM_LEN);
    }

    TEXTCOLOR(BLACK);
    GOTOXY(ITEM_COL, QUIT_ROW);
    write_text(ITEM_Q);
    TEXTBACKGROUND(RED);
    write_text(GAP);
    TEXTCOLOR(LIGHTGRAY);
    TEXTBACKGROUND(MAGENTA);
    write_line(LAST_ITEM);
}

void WAYFARER() {
    console_start(ConsoleMode::Painter);
    paint_menu();
    program_exit(0);
}
