// What the page asks of the engine: vxt's runs over the page's files, the options its controls
// show for a settings file and a style, and a settings file written from its controls. Every
// answer comes from vxt's and the desktop program's own code, so that the page and vxt agree.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/conversion_options.h"
#include "core/text.h"
#include "web/binding/page_files.h"

namespace vx {

// The settings file's name in the page's files.
inline constexpr char16_t kPageSettingsName[] = u"vxt.ini";

// Receives the bytes that a run writes to standard output; false stops the run as a closed
// output would.
using PageOutput = std::function<bool(std::string_view bytes)>;

struct PageRunResult {
  int exitCode = 0;
  std::vector<Text> errors;  // the lines vxt writes to standard error
};

// Runs vxt over arguments (those after the program's name) on files, with no standard input.
PageRunResult RunInPage(std::span<const Text> arguments, PageFileSystem& files,
                        const PageOutput& output);

// The options that the page's controls show: those a run with arguments converts with (the
// style's, or the stored ones with the flags on top), and the stored lists.
struct PageOptions {
  ConversionOptions options;
  int32_t maxLine = 0;
  bool styleChosen = false;        // a style was named, so the lists are the style's
  std::vector<Text> dataPrefixes;  // the data directive list
  std::vector<Text> hexTemplates;  // the hexadecimal templates, "%s" standing for the digits
  Text error;                      // not empty: the arguments are unusable, and why
};

// The options of a run with arguments (flags only, no input) on files.
PageOptions OptionsShown(std::span<const Text> arguments, PageFileSystem& files);

// The controls of the desktop program that a settings file keeps, as the page holds them.
struct PageControls {
  Text dataPrefix;
  std::vector<Text> dataPrefixes;  // the list kept as "dbstyle"; dataPrefix joins it when new
  Text hexTemplate;                // empty: none selected
  std::vector<Text> hexTemplates;  // kept as "hext"; hexTemplate joins it when new
  int32_t numberBase = 0;          // list positions, -1: none
  int32_t lineNumberMode = 0;
  Text bytesPerLine, lineStart, lineStep, binaryPrefix, decimalWidth;
  bool arrayMode = false;
};

// The bytes of the settings file vxt.ini of files (none: an empty one) with the controls written
// into it as the desktop program writes them when it closes, and the two lists; every other
// key and group (styles among them) stays as it was. extra: more keys, written into the group
// named by its first text, as (key, value) pairs.
std::string SettingsWithControls(PageFileSystem& files, const PageControls& controls,
                                 const Text& extraGroup,
                                 std::span<const std::pair<Text, Text>> extra);

// The names of the groups "[style NAME]" in the settings file of files, in file order.
std::vector<Text> UserStyleNames(PageFileSystem& files);

}  // namespace vx
