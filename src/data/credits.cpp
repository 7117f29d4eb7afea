/*
 * Fixed table of credit lines; only the closing one goes through FontText, because it alone
 * contains digits, and its constant keeps the converted bytes alive.
 */
#include "data/credits.h"

#include "data/font_text.h"

namespace {
constexpr FontText kClosing = "(c) 1996 Kaldora";
} // namespace

const CreditLine creditLines[kCreditLineCount] = {
    {63, 60, "We hope you have enjoyed this little Kaldora production"},
    {233, 85, "brought to you by :"},
    {249, 150, "Zefyr and Quasar"},
    {234, 175, "(coding and design)"},
    {281, 225, "Mirage"},
    {289, 250, "(logos)"},
    {287, 300, "Tundra"},
    {288, 325, "(music)"},
    {245, 400, kClosing.bytes},
};
