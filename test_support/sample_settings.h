// A settings file as the tool saves it after the user wrote "dbstyle" and "hext" by hand; the
// tests of loading, saving and the program's flow share it.
#pragma once

namespace vx {

inline constexpr char kSampleSettings[] =
    "\xEF\xBB\xBF\r\n"
    "[general]\r\n"
    "dbstyle = db |dw |dd \r\n"
    "hext = $%s|0%sh|0x%s\r\n"
    "binprefix = %\r\n"
    "[user]\r\n"
    "linenum = 1\r\n"
    "nbase = 2\r\n"
    "dprefix = 1\r\n"
    "hexf = 1\r\n"
    "autosave = 1\r\n"
    "ontop = 0\r\n"
    "array = 0\r\n"
    "decimalz = 0\r\n"
    "bpl = 16\r\n"
    "numberstart = 100\r\n"
    "numberstep = 10\r\n";

}  // namespace vx
